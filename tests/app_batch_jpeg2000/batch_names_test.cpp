// Output folders, counters and composed names of the batch conversion, without a control.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/output/batch_jpeg2000.h"
#include "app/output/batch_names.h"
#include "app/output/encode_queue.h"
#include "app/shell/errors.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/handles.h"

namespace {

using output::ComposeOutputPath;
using output::CounterOf;

// The counter is start + position - 1: "[Starting 1001]" at position 3 gives 1003, and " 40000 "
// is trimmed, so at position 2 it gives 40001. Negative starts are accepted.
TEST(BatchCounter, StartsOfEachFormAndTheirLimits) {
  struct Case {
    const char* start;
    int32_t position;
    int32_t counter;
  } cases[] = {{"[Starting 1]", 1, 1},
               {"[Starting 1]", 40000, 40000},
               {"[Starting 1001]", 1, 1001},
               {"[Starting 1001]", 3, 1003},
               {"7", 1, 7},
               {"7", 3, 9},
               {" 40000 ", 2, 40001},
               {"-5", 1, -5}};
  for (const Case& c : cases)
    EXPECT_EQ(CounterOf(QString::fromUtf8(c.start), c.position), c.counter) << c.start;
  // Non-numeric or empty starts throw "Type mismatch". A sum past int32, such as 2147483647 + 1 at
  // position 2, throws "Overflow".
  struct Fault {
    const char* start;
    int32_t position;
    const char* message;
  } faults[] = {{"seven", 1, "Type mismatch"},
                {"", 1, "Type mismatch"},
                {"2147483647", 2, "Overflow"},
                {"9999999999", 1, "Overflow"}};
  for (const Fault& f : faults) {
    try {
      CounterOf(QString::fromUtf8(f.start), f.position);
      ADD_FAILURE() << f.start << " gave a counter";
    } catch (const shell::AppError& e) {
      EXPECT_STREQ(e.what(), f.message) << f.start;
    }
  }
}

// Mode 1 trims the chosen folder and appends a slash only when one is missing. Mode 0 takes the
// entry's own folder. Jpeg2000Format 0 gives jp2 and 3 gives jpc.
TEST(BatchFolder, ChosenFolderTrimmedOrTheEntrysOwnFolder) {
  output::BatchOptions options;
  options.DestinationFolder = QStringLiteral("  /out/here ");
  options.DestinationMode = 1;
  EXPECT_EQ(output::OutputFolder(options, "/pics/a.png"), "/out/here/");
  options.DestinationFolder = QStringLiteral("/out/");
  EXPECT_EQ(output::OutputFolder(options, "/pics/a.png"), "/out/");
  options.DestinationMode = 0;
  EXPECT_EQ(output::OutputFolder(options, "/pics/sub/a.png"), "/pics/sub/");
  options.Jpeg2000Format = 0;
  EXPECT_EQ(output::OutputExtension(options), "jp2");
  options.Jpeg2000Format = 3;
  EXPECT_EQ(output::OutputExtension(options), "jpc");
}

// Parts are joined and each slash, NUL, line break or tab becomes "_". A stem that ends up empty,
// "." or ".." becomes "_", while ".." inside a longer stem survives, as "pre_.._suf" shows.
TEST(BatchNames, HostilePartsStayInsideTheFolder) {
  const QString folder = QStringLiteral("/out/");
  struct Case {
    QStringList parts;
    QString name;
  } cases[] = {
      {{"photo"}, "photo.jp2"},
      {{"../x"}, ".._x.jp2"},
      {{"../../etc/x"}, ".._.._etc_x.jp2"},
      {{"a/b"}, "a_b.jp2"},
      {{".."}, "_.jp2"},
      {{"."}, "_.jp2"},
      {{""}, "_.jp2"},
      {{"", "", ""}, "_.jp2"},
      {{".", "."}, "_.jp2"},
      {{QString("a") + QChar(0) + "b"}, "a_b.jp2"},
      {{"line\nbreak\r\ttab"}, "line_break__tab.jp2"},
      {{"pre", "/", "..", "/", "suf"}, "pre_.._suf.jp2"},
      {{"caf\u00e9"}, "caf\u00e9.jp2"},
  };
  for (const Case& c : cases) {
    const std::optional<QString> path = ComposeOutputPath(folder, c.parts, "jp2");
    ASSERT_TRUE(path) << c.parts.join('|').toStdString();
    EXPECT_EQ(*path, folder + c.name) << c.parts.join('|').toStdString();
    // Whatever the parts, the parent directory stays /out.
    EXPECT_EQ(QFileInfo(*path).path(), "/out");
  }
  // A folder without a trailing slash gets one.
  EXPECT_EQ(ComposeOutputPath("/out", {"x"}, "jpc"), QString("/out/x.jpc"));
  // An empty folder would make the name relative to wherever the program runs.
  EXPECT_FALSE(ComposeOutputPath("", {"x"}, "jp2"));
}

TEST(BatchNames, LongStemsAreCutAtCharacterBoundariesToFitTheNameLimit) {
  const QString folder = QStringLiteral("/out/");
  // 300 bytes of ASCII, of two-byte, three-byte and four-byte characters.
  for (const QString& unit : {QString("a"), QString("\u00e9"), QString("\u20ac"),
                              QString::fromUtf8("\xF0\x9F\x98\x80")}) {
    // The repeat count yields 300 bytes per unit: 300 ASCII letters, 150 two-byte, 100 three-byte
    // or 75 four-byte characters.
    const QString stem = unit.repeated(300 / unit.toUtf8().size());
    const std::optional<QString> path = ComposeOutputPath(folder, {stem}, "jp2");
    ASSERT_TRUE(path);
    const QString name = QFileInfo(*path).fileName();
    const QByteArray bytes = name.toUtf8();
    EXPECT_LE(bytes.size(), output::kLongestFileName) << unit.toStdString();
    // Together with the check above, this means the cut removed less than one character more than
    // the limit required.
    EXPECT_GT(bytes.size(), output::kLongestFileName - unit.toUtf8().size());
    EXPECT_TRUE(name.endsWith(".jp2"));
    // Whole characters only: the bytes read back to the same text.
    EXPECT_EQ(QString::fromUtf8(bytes), name);
    EXPECT_TRUE(stem.startsWith(name.chopped(4)));
  }
}

// The cases set the rule. With 8 workers and room for 4 photos, each gets 2 x 8 / 4 = 4 threads;
// room for 3 gives 16 / 3, rounded up to 6. Room for at least as many images as workers, or tiny
// images, gives 1 thread each. An image past the budget runs alone on all 8.
TEST(EncodeWorkers, EachImageTheBudgetAdmitsTakesTwiceItsShareOfTheCores) {
  constexpr size_t kPhoto = size_t{4000} * 3000 * 3;
  struct Case {
    int workers;
    size_t budget, bytes;
    int threads;
  } cases[] = {
      {8, output::EncodeQueue::kPixelBudget, kPhoto, 4},  // four photos, sixteen threads
      {8, 3 * kPhoto, kPhoto, 6},                         // rounded up
      {8, 8 * kPhoto, kPhoto, 1},                         // as many images as cores
      {8, kPhoto, 40 * 30 * 3, 1},  // small images: one thread each, all cores busy
      {8, kPhoto, 10 * kPhoto, 8},  // beyond the budget: alone, with every core
      {1, kPhoto, kPhoto, 1},
      {2, 4 * kPhoto, kPhoto, 1},
      {6, 4 * kPhoto, kPhoto, 3},
  };
  for (const Case& c : cases) {
    output::EncodeQueue queue(c.workers, c.budget, {});
    EXPECT_EQ(queue.ThreadsFor(c.bytes), c.threads)
        << c.workers << " workers, " << c.budget / kPhoto << " photos";
  }
}

// The batch reads its next image only when that image's encode could start: a picture read
// earlier would wait, whole, beside encodes at their largest.
TEST(EncodeWorkers, RoomForTheNextImageWaitsUntilAnImageOfTheLastSizeFits) {
  plat::TBitmap bitmap;
  bitmap.SetPixelFormat(plat::TPixelFormat::pf24bit);
  bitmap.SetSize(256, 256);
  const size_t bytes = size_t{256} * 256 * 3;
  // The budget is twice one image's bytes, so two submitted encodes fill it.
  output::EncodeQueue queue(8, 2 * bytes, {});
  // With nothing submitted, WaitForRoom returns at once.
  queue.WaitForRoom();  // nothing handed over yet
  EXPECT_EQ(queue.Finished(), 0);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"one.jp2", "two.jp2"}) {
    auto encoder = std::make_unique<velmora::TJpeg2000Encoder>();
    plat::THandle handle = plat::NewBitmapHandle(bitmap);
    encoder->SetBitmap(handle);
    // The handle is freed right after SetBitmap, so the SampleBytes check and the encode depend
    // only on what the encoder took from it.
    plat::DeleteBitmapHandle(handle);
    ASSERT_EQ(encoder->SampleBytes(), bytes);
    queue.Submit(std::move(encoder), velmora::kJp2Format, folder.filePath(QString::fromUtf8(name)));
  }
  queue.WaitForRoom();  // two in flight fill the budget: one must end first
  EXPECT_GE(queue.Finished(), 1);
  queue.WaitForAll();
  EXPECT_EQ(queue.Finished(), 2);
  EXPECT_TRUE(queue.Failures().isEmpty())
      << queue.Failures().join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("two.jp2"))).size() > 0);
}

// Tallies are filled in order: entries, converted, skipped, failure reasons, cancelled flag,
// notes. Entries minus converted, skipped and failed are reported as not converted. Reasons and
// notes each list five, then "and N more".
TEST(BatchSummary, CountsEachOutcomeAndListsTheFirstReasons) {
  using modJPEG2000Common::BatchTally;
  const QStringList seven = {"a: r1", "b: r2", "c: r3", "d: r4", "e: r5", "f: r6", "g: r7"};
  struct Case {
    BatchTally tally;
    const char* summary;
  } cases[] = {
      {{4, 3, 1, {}, false, {}}, "3 converted, 1 skipped (exists), 0 failed"},
      {{5, 2, 0, {"a: unreadable", "b c: taken"}, false, {}},
       "2 converted, 0 skipped (exists), 2 failed\n1 not converted: the run stopped at an "
       "error.\n\na: unreadable\nb c: taken"},
      {{9, 1, 0, {}, true, {}},
       "1 converted, 0 skipped (exists), 0 failed\n8 not converted: the run "
       "was cancelled."},
      // Cancelled after the eighth of twelve, one of them gone from its folder.
      {{12, 7, 0, {"big03: the file no longer exists"}, true, {}},
       "7 converted, 0 skipped (exists), 1 failed\n4 not converted: the run was cancelled.\n\n"
       "big03: the file no longer exists"},
      // Cancelled while the last was being converted: nothing was left to stop.
      {{3, 2, 0, {"c: the picture has no pixels (0 x 11)"}, true, {}},
       "2 converted, 0 skipped (exists), 1 failed\nThe run was cancelled after its last image.\n\n"
       "c: the picture has no pixels (0 x 11)"},
      {{7, 0, 0, seven, false, {}},
       "0 converted, 0 skipped (exists), 7 failed\n\na: r1\nb: r2\nc: r3\nd: r4\ne: r5\nand 2 "
       "more"},
      {{3, 2, 0, {"a: unreadable"}, false, {"b: converted from damaged data: Cut"}},
       "2 converted, 0 skipped (exists), 1 failed\n\na: unreadable\n\nb: converted from damaged "
       "data: Cut"},
      {{7, 7, 0, {}, false, seven},
       "7 converted, 0 skipped (exists), 0 failed\n\na: r1\nb: r2\nc: r3\nd: r4\ne: r5\nand 2 "
       "more"},
  };
  // When a cancelled run has nothing left unconverted, the summary says "after its last image".
  for (const Case& c : cases)
    EXPECT_EQ(modJPEG2000Common::BatchSummary(c.tally), QString::fromUtf8(c.summary));
}

}  // namespace
