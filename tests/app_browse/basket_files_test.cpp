// The basket and task basket files: the record reader against hand-written files, byte-exact
// files we write, and the open routines that must leave the lists alone when a file is bad.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/browse/basket_files.h"
#include "app/browse/cls_file.h"
#include "app/shell/errors.h"
#include "tests/app_shell/modal_helper.h"
#include "tests/app_tasks/sound_records.h"
#include "tests/support/full_disk.h"
#include "tests/support/qstring_print.h"

namespace {

using namespace browse;

class BasketFiles : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }
  // Creates or truncates the file and returns its full path, so a case can write and pass the path
  // in one expression. Cases that reuse a name such as r.txt or bad.tbf overwrite the previous
  // case's bytes. A failed open is only an expectation failure, so the test goes on.
  QString Write(const QString& name, const QByteArray& bytes) const {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // Returns a marker text instead of empty bytes when the file cannot be opened, so a missing file
  // never compares equal to expected empty content.
  QByteArray Bytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  // A real image file the basket can find.
  QString Touch(const QString& name) const { return Write(name, "image"); }

  // Each test gets a fresh temporary folder, removed with its contents when the fixture is
  // destroyed, so files from one test never reach another.
  QTemporaryDir dir_;
};

// Closes the error report a bad file raises; the routine it named stays in gstrErrorRoutine.
void DismissNextReport() {
  // Cleared first so a later check of gstrErrorRoutine sees only what the next failing call sets.
  shell::gstrErrorRoutine.clear();
  // The handler is registered before the call that raises the modal dialog, because that dialog
  // blocks until it is closed.
  WhenModalOpens([](QDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
  });
}

// ---- The record reader ------------------------------------------------------------------------

TEST_F(BasketFiles, RecordReaderTable) {
  // Each case writes its bytes to the same file and asks for the given number of fields. It
  // expects exactly those strings and then end of file, so no case may leave data unread. With
  // "short record continued", asking for 3 fields from a line holding 2 takes the third from the
  // next line.
  struct Case {
    const char* name;
    QByteArray bytes;
    int fields;
    QStringList expected;
  } cases[] = {
      {"quoted with trailing junk", "\"a b\"junk ,\"c\"\r\n", 2, {"a b", "c"}},
      {"unquoted trimmed", "   plain text   ,x  \r\n", 2, {"plain text", "x"}},
      {"comma inside quotes", "\"a,b\",\"c\"\r\n", 2, {"a,b", "c"}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\r\n", 2, {"say \"hi\"", "x"}},
      {"bare quote cuts as before", "\"a\"b\",x\r\n", 2, {"a", "x"}},
      {"short record continued", "\"a\",\"b\"\r\n\"c\"\r\n", 3, {"a", "b", "c"}},
      {"LF-only lines", "\"a\"\n\"b\"\n", 2, {"a", "b"}},
      {"empty fields", "\"\",,\"\"\r\n", 3, {"", "", ""}},
      {"lone CR inside quotes", "\"a\rb\"\"c\",x\r\n", 2, {"a\rb\"c", "x"}},
      {"unclosed quote ends at the line end", "\"ab\"\"\r\n\"c\"\r\n", 2, {"ab\"", "c"}},
      {"doubled quote at the end of the file", "\"a\"\"", 1, {"a\""}},
      {"Windows-1252 bytes",
       "\"caf\xe9 \x80 \x93q\x94\"\r\n",
       1,
       {QString::fromUtf8("caf\u00e9 \u20ac \u201cq\u201d")}},
      {"UTF-8 bytes", "\"caf\xc3\xa9\"\r\n", 1, {QString::fromUtf8("caf\u00e9")}},
  };
  for (const Case& c : cases) {
    clsFile file;
    // An ASSERT inside the loop stops the whole test at the first case that cannot be opened.
    ASSERT_TRUE(file.OpenForRead(Write("r.txt", c.bytes))) << c.name;
    EXPECT_EQ(file.readRecord(c.fields), c.expected) << c.name;
    EXPECT_TRUE(file.fEof()) << c.name;
  }
}

// The line holds one quoted field but two are asked for, and the reader throws AppError rather
// than returning a shorter list.
TEST_F(BasketFiles, ReadingPastTheEndRaises) {
  clsFile file;
  ASSERT_TRUE(file.OpenForRead(Write("short.txt", "\"a\"\r\n")));
  try {
    (void)file.readRecord(2);
    // Reached only if readRecord returned; an exception of another type would escape and also fail
    // the test.
    FAIL() << "no error";
  } catch (const shell::AppError& e) {
    EXPECT_EQ(e.Number(), kErrInputPastEnd);
    EXPECT_STREQ(e.what(), "Input past end of file");
  }
}

// A default-constructed clsFile counts as at end and gives empty results without throwing. A
// failed open sets both the error flag and a text.
TEST_F(BasketFiles, NothingOpenReadsNothing) {
  clsFile file;
  EXPECT_TRUE(file.fEof());
  EXPECT_EQ(file.readLine(), "");
  EXPECT_TRUE(file.readRecord(3).isEmpty());
  EXPECT_FALSE(file.OpenForRead(PathOf("missing.ibf")));
  EXPECT_TRUE(file.ErrorFlag());
  EXPECT_FALSE(file.ErrorText().isEmpty());
}

// The process's peak of address space, in kB.
int64_t VirtualPeakKb() {
  // VmPeak in the Linux proc status file is the highest virtual size the process has reached,
  // given in kB.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmPeak:", 0) == 0) return std::stoll(line.substr(7));
  // Gives -1 when no VmPeak line is found.
  return -1;
}

// How far work raises the peak of address space, in MB (at most 255): run in a child process,
// whose peak starts at what it holds.
int PeakGrowthMb(const std::function<void()>& work) {
  // Forking runs the work in a process of its own, so the runner's earlier peaks do not hide its
  // growth. The child reports through its exit status, which holds only 0 to 255, hence the clamp.
  const pid_t child = fork();
  if (child == 0) {
    const int64_t before = VirtualPeakKb();
    work();
    // For example, a peak going from 200000 kB to 203500 kB gives 3500 / 1024 = 3 MB.
    _exit(static_cast<int>(std::clamp<int64_t>((VirtualPeakKb() - before) / 1024, 0, 255)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that did not exit normally counts as 255, the same as the largest growth, so it fails
  // the check below.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(BasketFiles, OpeningTakesMemoryForWhatTheFileHoldsUpToTheLimit) {
  const QString small = Write("small.ibf", "\"/pictures/a.jpg\"\r\n");
  // The small file must raise the peak by under 4 MB, so opening does not take memory for the
  // whole 16 MB limit.
  EXPECT_LT(PeakGrowthMb([&] {
              clsFile file;
              // Exiting with 255 on a wrong read makes a broken read fail the size check as well.
              if (!file.OpenForRead(small) || file.readLine() != "\"/pictures/a.jpg\"") _exit(255);
            }),
            4);

  // A file of exactly kMaxRecordFileBytes (16777216 bytes, as the message shows) opens and reads
  // back as a single line of that length. One byte more is refused.
  const QByteArray full(kMaxRecordFileBytes, 'x');
  clsFile at_limit;
  ASSERT_TRUE(at_limit.OpenForRead(Write("full.ibf", full)));
  EXPECT_EQ(at_limit.readLine().size(), kMaxRecordFileBytes);
  clsFile over_limit;
  EXPECT_FALSE(over_limit.OpenForRead(Write("over.ibf", full + "x")));
  EXPECT_EQ(over_limit.ErrorText(),
            "File too large: 16777217 bytes, larger than 16 MB (16777216 bytes), the most this "
            "program reads of a list file.");
}

TEST_F(BasketFiles, APipeOrADeviceIsRefusedWithoutBeingOpened) {
  // Opening a named pipe for reading blocks until a writer appears, and /dev/zero never ends, so
  // both must be refused from their file type alone.
  ASSERT_EQ(mkfifo(PathOf("pipe.ibf").toUtf8().constData(), 0600), 0);
  for (const QString& path : {PathOf("pipe.ibf"), QStringLiteral("/dev/zero")}) {
    clsFile file;
    EXPECT_FALSE(file.OpenForRead(path)) << path.toStdString();
    // Only the file name, not the full path, appears in the message.
    EXPECT_EQ(file.ErrorText(), QFileInfo(path).fileName() + " is not a regular file");
  }
}

// ---- Image basket files -----------------------------------------------------------------------

BasketItem Row(const QString& text, const QString& tag, const QString& path) {
  BasketItem row;
  row.Text = text;
  row.Tag = tag;
  row.Path = path;
  return row;
}

// Three rows carry the same TIFF Path, as pages of one file, followed by one JPEG row. The page
// rows' Tag differs from their Path, and the saved bytes show it is Path that gets written.
QList<BasketItem> ThreePagesAndAJpeg(const QString& tiff, const QString& jpeg) {
  QList<BasketItem> rows;
  for (int page = 1; page <= 3; ++page)
    rows.append(Row(QStringLiteral("scan%1").arg(page), "/tmp/page.tif", tiff));
  rows.append(Row("a b", jpeg, jpeg));
  return rows;
}

TEST_F(BasketFiles, PagesOfOneFileSaveOneLineTiffFirst) {
  // The name is passed by reference and comes back with the extension the save added.
  QString name = PathOf("basket");
  ASSERT_TRUE(fncSaveImageBasket(kBasketPaths, name,
                                 ThreePagesAndAJpeg("/photos/scan.tif", "/photos/say \"x\".jpg")));
  EXPECT_EQ(name, PathOf("basket.ibf"));
  // Each path is quoted with its inner quotes doubled and ends in CRLF, and the three pages give a
  // single line.
  EXPECT_EQ(Bytes(name), "\"/photos/scan.tif\"\r\n\"/photos/say \"\"x\"\".jpg\"\r\n");

  QString described = PathOf("basket");
  ASSERT_TRUE(
      fncSaveImageBasket(kBasketDescribed, described, ThreePagesAndAJpeg("/p/s.tif", "/p/a.jpg")));
  EXPECT_EQ(described, PathOf("basket.ibd"));
  // The described kind writes an empty second quoted field after each path.
  EXPECT_EQ(Bytes(described), "\"/p/s.tif\",\"\"\r\n\"/p/a.jpg\",\"\"\r\n");
}

// The extension test ignores case but accepts only the kind's own extension, so a paths basket
// named basket.ibd becomes basket.ibd.ibf.
TEST_F(BasketFiles, ExtensionAppendedUnlessPresentInAnyCase) {
  struct Case {
    int kind;
    const char* given;
    const char* saved;
  } cases[] = {{kBasketPaths, "basket", "basket.ibf"},
               {kBasketPaths, "basket.IBF", "basket.IBF"},
               {kBasketPaths, "basket.ibd", "basket.ibd.ibf"},
               {kBasketDescribed, "list.Ibd", "list.Ibd"},
               {kBasketDescribed, "list", "list.ibd"}};
  for (const Case& c : cases) {
    QString name = PathOf(c.given);
    EXPECT_TRUE(fncSaveImageBasket(c.kind, name, ThreePagesAndAJpeg("/a.tif", "/b.jpg")));
    EXPECT_EQ(name, PathOf(c.saved)) << c.given;
    EXPECT_TRUE(QFile::exists(name)) << c.given;
  }
}

TEST_F(BasketFiles, EmptyBasketOrUnwritablePathSavesNothing) {
  QString name = PathOf("empty");
  // An empty list returns false before any file is created, so the folder stays empty.
  EXPECT_FALSE(fncSaveImageBasket(kBasketPaths, name, {}));
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());

  // Runs through a regular file, so even root cannot create it.
  const QString blocker = Touch("blocker");
  QString through = blocker + "/basket.ibf";
  EXPECT_FALSE(fncSaveImageBasket(kBasketPaths, through, ThreePagesAndAJpeg("/a", "/b")));
}

// Stands in for the basket list: records what the opener does to it.
class RecordingBasket : public BasketFiller {
 public:
  // Clearing also drops the preset "kept row", so that row surviving shows the basket was never
  // cleared.
  void ClearBasket() override {
    added.clear();
    ++clears;
  }
  void subAddEntryToListView(const QString& path) override { added.append(path); }
  void LeaveOut(const QString& path, const QString& why) override {
    leftOut.append(path + QStringLiteral(": ") + why);
  }
  void StartProgress(int count) override { starts.append(count); }
  // Returns false when done equals cancelAfter, which is how a cancel is reported. The default of
  // -1 never matches, because done counts from 1.
  bool ShowProgress(int done, int count) override {
    progress.append({done, count});
    return done != cancelAfter;
  }
  void HideProgress() override { ++hides; }

  // The preset row stands for what the basket held before an open.
  QStringList added{"kept row"};
  QStringList leftOut;
  QList<int> starts;
  QList<std::pair<int, int>> progress;
  int clears = 0, hides = 0, cancelAfter = -1;
};

// A missing file is left out and named with why, for the basket to say.
TEST_F(BasketFiles, OpenAddsExistingFilesAndLeavesOutMissingOnes) {
  // The first line has spaces around its quoted path and the last line ends in LF only, and both
  // still read. gone.png is never created.
  const QString a = Touch("a.jpg"), c = Touch("c d.tif");
  const QString file =
      Write("b.ibf", "  \"" + a.toUtf8() + "\"  \r\n\"" + PathOf("gone.png").toUtf8() + "\"\r\n\"" +
                         c.toUtf8() + "\"\n");
  RecordingBasket basket;
  ASSERT_TRUE(fncOpenImageBasket(file, basket));
  EXPECT_EQ(basket.clears, 1);
  EXPECT_EQ(basket.added, QStringList({a, c}));
  EXPECT_EQ(basket.leftOut, QStringList{PathOf("gone.png") + ": The file no longer exists."});
  // The count covers every line, the missing file included, and progress is reported once per
  // line.
  EXPECT_EQ(basket.starts, QList<int>{3});
  EXPECT_EQ(basket.progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(basket.hides, 1);
}

TEST_F(BasketFiles, DescribedBasketReopensItsPaths) {
  // The comma and quotes in the names check that the described save quotes them and the open reads
  // them back. Only the first page row's path and the JPEG come back, since the TIFF is saved
  // once.
  const QList<BasketItem> rows = ThreePagesAndAJpeg(Touch("s, 1.tif"), Touch("a \"b\".jpg"));
  QString name = PathOf("described");
  ASSERT_TRUE(fncSaveImageBasket(kBasketDescribed, name, rows));
  RecordingBasket basket;
  ASSERT_TRUE(fncOpenImageBasket(name, basket));
  EXPECT_EQ(basket.added, QStringList({rows[0].Path, rows[3].Path}));
}

TEST_F(BasketFiles, LineReaderDropsFirstAndLastCharacter) {
  // The line reader strips one character at each end without checking that they are quotes, so x
  // and y are dropped just as quotes would be.
  const QString file = Write("plain.ibf", "x" + PathOf("a.jpg").toUtf8() + "y\r\n");
  Touch("a.jpg");
  EXPECT_EQ(ReadImageBasketPaths(file), QStringList{PathOf("a.jpg")});
}

TEST_F(BasketFiles, CancelStopsAfterTheCurrentFile) {
  QByteArray lines;
  for (int i = 0; i < 20; ++i)
    lines += "\"" + Touch(QStringLiteral("f%1.jpg").arg(i)).toUtf8() + "\"\r\n";
  RecordingBasket basket;
  // ShowProgress returns false on the fifth file. That file (f4, counting from f0) is still added,
  // no later one is, and the progress is still hidden once.
  basket.cancelAfter = 5;
  ASSERT_TRUE(fncOpenImageBasket(Write("twenty.ibf", lines), basket));
  EXPECT_EQ(basket.added.size(), 5);
  EXPECT_EQ(basket.added.back(), PathOf("f4.jpg"));
  EXPECT_EQ(basket.hides, 1);
}

TEST_F(BasketFiles, BadOrMissingBasketFileLeavesTheBasket) {
  RecordingBasket basket;
  shell::gstrErrorRoutine.clear();
  // A missing file makes the open return false with no error report.
  EXPECT_FALSE(fncOpenImageBasket(PathOf("missing.ibf"), basket));
  EXPECT_EQ(shell::gstrErrorRoutine, "") << "a missing file is not reported";

  DismissNextReport();
  // The file is refused as a whole: the basket is never cleared, the preset row remains, and
  // nothing from the readable first line is added.
  EXPECT_FALSE(fncOpenImageBasket(Write("bad.ibf", "\"/a.jpg\"\r\nx\r\n"), basket));
  EXPECT_EQ(shell::gstrErrorRoutine, "modSaveOpenImageList.fncOpenImageBasket");
  EXPECT_EQ(basket.clears, 0);
  EXPECT_EQ(basket.added, QStringList{"kept row"});
}

// ---- Task basket files ------------------------------------------------------------------------

tasks::TaskList EveryTask() {
  // One sound record per id from tskOrientation to tskShadow; a later check expects 15 of them.
  tasks::TaskList list;
  for (int32_t id = tasks::tskOrientation; id <= tasks::tskShadow; ++id)
    list.Append(tasks_test::SoundRecord(id));
  return list;
}

TEST_F(BasketFiles, TaskRecordIsNineteenQuotedFields) {
  tasks::EditingTask text = tasks::NewEditingTask(tasks::tskText);
  text.p1 = "Hello, \"world\"";
  text.p17 = "-1";
  tasks::TaskList list;
  list.Append(text);
  QString name = PathOf("tasks");
  ASSERT_TRUE(fncSaveTaskBasket(name, list));
  EXPECT_EQ(name, PathOf("tasks.tbf"));
  // The fields are id 10, the name, then p1 to p17 each quoted. The quotes inside p1 are doubled,
  // and its comma stays inside the quotes.
  EXPECT_EQ(Bytes(name),
            "\"10\",\"text\",\"Hello, \"\"world\"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"-1\"\r\n");
}

TEST_F(BasketFiles, EveryTaskRoundTripsWithCommaAndQuote) {
  tasks::TaskList saved = EveryTask();
  saved.Append(tasks_test::SoundRecord(tasks::tskText, {{15, "a, \"quoted\" text"}}));
  // An upper-case .TBF already counts as the extension, so the name is left unchanged.
  QString name = PathOf("all.TBF");
  ASSERT_TRUE(fncSaveTaskBasket(name, saved));
  EXPECT_EQ(name, PathOf("all.TBF"));

  tasks::TaskList opened;
  // The list starts with a blur task. The rows can equal the saved ones only if the open replaces
  // the list rather than appending to it.
  opened.Append(tasks::NewEditingTask(tasks::tskBlur));
  ASSERT_TRUE(fncOpenTaskBasket(name, opened));
  EXPECT_EQ(opened.Rows(), saved.Rows());
}

TEST_F(BasketFiles, EmptyTaskListSavesNothing) {
  QString name = PathOf("none");
  EXPECT_FALSE(fncSaveTaskBasket(name, tasks::TaskList()));
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(BasketFiles, BadTaskBasketLeavesTheList) {
  QString good = PathOf("good");
  ASSERT_TRUE(fncSaveTaskBasket(good, EveryTask()));
  const QByteArray valid = Bytes(good);
  // The bad record follows every task: its row number is one past them.
  const QString bad = "Row " + QString::number(EveryTask().Count() + 1) + ": ";
  // Each case appends one bad record after a valid file, so the fault comes only after all the
  // good rows are read. The million-digit case shows that the message quotes just the first 32
  // characters of a value, followed by "...".
  struct Case {
    const char* name;
    QByteArray bytes;
    QString fault;
  } cases[] = {
      {"id not a number", valid + "\"abc\",\"x\"" + QByteArray(17, ',') + "\r\n",
       bad + "the task id \"abc\" is not a number from -32768 to 32767."},
      {"id beyond 16 bits", valid + "\"40000\",\"x\"" + QByteArray(17, ',') + "\r\n",
       bad + "the task id \"40000\" is not a number from -32768 to 32767."},
      {"id of no task", valid + "\"99\",\"redeye\"" + QByteArray(17, ',') + "\r\n",
       bad + "the task id \"99\" names no task."},
      {"id of no task chosen", valid + "\"0\",\"\"" + QByteArray(17, ',') + "\r\n",
       bad + "the task id \"0\" names no task."},
      {"cut short", valid + "\"1\",\"flip\",\"3\"\r\n",
       bad + "the file ends before the row's 19 fields."},
      {"red-eye bounds no ellipse",
       valid + "\"16\",\"redeye\",\"10\",\"10\",\"5\",\"20\"" + QByteArray(13, ',') + "\r\n",
       bad + "the red-eye bounds 10, 10, 5, 20 are no ellipse."},
      {"a value that is no number",
       valid + "\"5\",\"contrast\",\"abc\",\"1\",\"1\",\"1\"" + QByteArray(13, ',') + "\r\n",
       bad + "the Contrast value (p1) \"abc\" is not a number from 0 to 100."},
      {"a value of a million digits",
       valid + "\"5\",\"contrast\",\"" + QByteArray(1000000, '9') + "\",\"1\",\"1\",\"1\"" +
           QByteArray(13, ',') + "\r\n",
       bad + "the Contrast value (p1) \"" + QString(32, '9') +
           "...\" is not a number from 0 to 100."}};
  // The caller's message is the only word on a bad file: an error report would be closed here.
  int reports = 0;
  // Polls every 5 ms for a modal dialog, rejecting and counting it, so a stray report neither
  // hangs the test nor goes unnoticed.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&reports] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++reports;
      dialog->reject();
    }
  });
  closer.start(5);
  for (const Case& c : cases) {
    tasks::TaskList list;
    list.Append(tasks::NewEditingTask(tasks::tskCrop));
    // The stop row is set so the test can check that a failed open leaves it as well as the rows.
    list.SetStopRow(tasks::StopView::Explorer, 0);
    const QList<tasks::TaskRow> before = list.Rows();
    shell::gstrErrorRoutine.clear();
    QString fault;
    EXPECT_FALSE(fncOpenTaskBasket(Write("bad.tbf", c.bytes), list, &fault)) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    // A bad task basket reports through the fault text alone and sets no error routine.
    EXPECT_EQ(shell::gstrErrorRoutine, QString()) << c.name;
    EXPECT_EQ(reports, 0) << c.name;
    EXPECT_EQ(list.Rows(), before) << c.name;
    EXPECT_EQ(list.StopRow(tasks::StopView::Explorer), 0) << c.name;
  }
  // A missing file gives a read fault and keeps all 15 tasks. The good file then opens and clears
  // the fault to empty.
  tasks::TaskList list = EveryTask();
  QString fault;
  EXPECT_FALSE(fncOpenTaskBasket(PathOf("missing.tbf"), list, &fault));
  EXPECT_EQ(list.Count(), 15);
  EXPECT_TRUE(fault.startsWith("The file cannot be read: ")) << fault.toStdString();
  ASSERT_TRUE(fncOpenTaskBasket(good, list, &fault));
  EXPECT_EQ(fault, QString());
}

TEST_F(BasketFiles, ShortTaskRecordTakesTheNextLine) {
  // The first line holds 3 fields. The next line adds 15 empty ones and "last", making 19: the id,
  // the name, and p1 to p17.
  const QString name =
      Write("split.tbf", "\"4\",\"blur\",\"3\"\r\n" + QByteArray(15, ',') + "\"last\"\r\n");
  tasks::TaskList list;
  ASSERT_TRUE(fncOpenTaskBasket(name, list));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Row(0).Text, "4");
  EXPECT_EQ(list.Row(0).p1, "3");
  EXPECT_EQ(list.Row(0).p17, "last");
}

// ---- Saves on a full disk ---------------------------------------------------------------------

// A list saved over an older one on a disk with no room left: the old file stays byte for byte,
// nothing else is left beside it, and the answer says why. (Written through QSaveFile, some Qt
// versions reported success and left an empty file.)
TEST_F(BasketFiles, ListsSavedOnAFullDiskKeepTheOldFileAndSayWhy) {
  const velmora::test::FullDisk disk(PathOf("disk").toStdString());
  // The test is skipped where no file system can be mounted for it.
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a file system: " << disk.WhyNotMounted();
  struct Case {
    const char* name;
    // Each save takes the name by reference and reports why it failed through the fault pointer.
    std::function<bool(QString&, QString*)> save;
  } cases[] = {
      {"photos.ibf",
       [](QString& name, QString* fault) {
         return fncSaveImageBasket(kBasketPaths, name, ThreePagesAndAJpeg("/n/s.tif", "/n/a.jpg"),
                                   fault);
       }},
      {"photos.ibd",
       [](QString& name, QString* fault) {
         return fncSaveImageBasket(kBasketDescribed, name,
                                   ThreePagesAndAJpeg("/n/s.tif", "/n/a.jpg"), fault);
       }},
      {"tasks.tbf",
       [](QString& name, QString* fault) { return fncSaveTaskBasket(name, EveryTask(), fault); }},
  };
  std::vector<std::string> before;
  for (const Case& c : cases) {
    std::string old;
    // Twenty lines of old content are written before the disk fills, so they can be compared after
    // the failed save.
    for (int n = 0; n < 20; ++n) old += "\"/pictures/holiday/" + std::to_string(n) + ".jpg\"\r\n";
    disk.Put(c.name, old);
    before.push_back(c.name);
  }
  // The expected names are the three lists plus filler, sorted to match the order the comparison
  // with disk.Names() expects.
  before.push_back("filler");
  std::sort(before.begin(), before.end());
  ASSERT_TRUE(disk.Fill());
  for (const Case& c : cases) {
    const QString path = QString::fromStdString((disk.Folder() / c.name).string());
    const QByteArray old = Bytes(path);
    QString name = path;
    QString fault;
    // Every save must fail, keep the name, give the full-disk text, leave the old bytes unchanged,
    // and leave no other file beside them.
    EXPECT_FALSE(c.save(name, &fault)) << c.name;
    EXPECT_EQ(name, path) << c.name;
    EXPECT_EQ(fault, QStringLiteral("Cannot write file \"%1\": the disk is full").arg(path))
        << c.name;
    EXPECT_EQ(Bytes(path), old) << c.name;
    EXPECT_EQ(disk.Names(), before) << c.name;
  }
}

}  // namespace
