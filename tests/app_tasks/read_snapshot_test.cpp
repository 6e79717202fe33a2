// One ImageBox's image given to another through tasks::ReadSnapshotOf, or kept as a
// tasks::ImageSnapshot (in a file of the program's temporary folder, or in memory where no file
// can be written) and given back, against the referee the program used before: ReadBinary of the
// first control's WriteBinary in TIFF. Real controls created by ProgID; ImageMagick and exiftool
// make the picture.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shell/run_copies.h"
#include "app/tasks/bitmap_merge.h"
#include "app/tasks/image_snapshot.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using pictavo::ax::ImageBoxProxy;
using plat::com::ControlHost;

constexpr auto kTiff = pictavo::ax::TxGraphicsFormat(7);
constexpr auto kBmp = pictavo::ax::TxGraphicsFormat(0);

// What a save reads of the control's image.
struct Held {
  QByteArray pixels;
  int colourFormat;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  std::vector<std::string> exif;
  std::string caption;
  bool wasCmyk;
  int compression;
  bool operator==(const Held&) const = default;
};

Held HeldBy(ImageBoxProxy box) {
  Held held{plat::com::ToQVariant(box.WriteBinary(kBmp)).toByteArray(),
            static_cast<int>(box.get_ColorFormat()),
            box.get_XPelsPerMeter(),
            box.get_YPelsPerMeter(),
            {},
            box.get_FFO_Caption().Utf8(),
            plat::com::IsTrue(box.get_WasCMYK()),
            static_cast<int>(box.get_Compression())};
  for (int32_t i = 0; i < box.get_ExifCount(); ++i)
    held.exif.push_back(box.get_ExifName(i).Utf8() + "=" + box.get_ExifValueByIndex(i).Utf8());
  return held;
}

// The control's message and code of the failure read ends in, or "no failure".
std::string FailureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const plat::com::EOleException& e) {
    return std::string(e.what()) + " " + std::to_string(e.ErrorCode());
  }
  return std::string("no failure");
}

class ReadSnapshot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = velmora::test::SuiteScratch("read-snapshot");
    ::setenv("XDG_CONFIG_HOME", scratch_.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
    const std::string photo = (scratch_ / "photo.jpg").string();
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue -swirl 90 -density 150 " + photo +
                           " && exiftool -q -overwrite_original -Make=Velmora "
                           "-IPTC:Caption-Abstract=Shore " +
                           photo)
                              .c_str()),
              0);
  }
  static void TearDownTestSuite() {
    shell::EndRun();  // its lock lies in the scratch folder
    fs::remove_all(scratch_);
  }

  void SetUp() override {
    for (ControlHost* host : {&shown_, &snapshot_, &given_})
      host->SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  }

  ImageBoxProxy Shown() { return ImageBoxProxy(shown_.Dispatch()); }
  ImageBoxProxy Snapshot() { return ImageBoxProxy(snapshot_.Dispatch()); }
  ImageBoxProxy Given() { return ImageBoxProxy(given_.Dispatch()); }

  static fs::path scratch_;
  ControlHost shown_, snapshot_, given_;
};

fs::path ReadSnapshot::scratch_;

TEST_F(ReadSnapshot, GivesWhatTheTiffSnapshotGivesAndLeavesTheShownImageAsItWas) {
  ImageBoxProxy shown = Shown();
  shown.LoadFromFile((scratch_ / "photo.jpg").string());
  shown.Rotate(90);
  const Held before = HeldBy(shown);
  Snapshot().ReadBinary(kTiff, shown.WriteBinary(kTiff));
  ImageBoxProxy given = Given();
  tasks::ReadSnapshotOf(given, shown);
  const Held expected = HeldBy(Snapshot());
  EXPECT_EQ(expected.caption, "Shore");
  EXPECT_TRUE(HeldBy(given) == expected);
  EXPECT_TRUE(HeldBy(shown) == before);
}

// Without an image the snapshot is empty, and reading it fails: the same failure either way.
TEST_F(ReadSnapshot, FromAControlWithoutAnImageFailsAsReadingItsEmptySnapshotFails) {
  ImageBoxProxy shown = Shown();
  const std::string expected =
      FailureOf([&] { Snapshot().ReadBinary(kTiff, shown.WriteBinary(kTiff)); });
  ImageBoxProxy given = Given();
  given.NewImage(3, 2);
  EXPECT_EQ(FailureOf([&] { tasks::ReadSnapshotOf(given, shown); }), expected);
  EXPECT_NE(expected, "no failure");
  EXPECT_EQ(given.get_ImageWidth(), 3);
}

using tasks::ImageSnapshot;

QStringList SnapshotFiles() {
  return QDir(shell::RunFolder()).entryList({QStringLiteral("snapshot-*")}, QDir::Files);
}

// The shown control holds the picture turned; the expected one what reading its TIFF snapshot
// gives.
class KeptSnapshot : public ReadSnapshot {
 protected:
  void SetUp() override {
    ReadSnapshot::SetUp();
    ImageBoxProxy shown = Shown();
    shown.LoadFromFile((scratch_ / "photo.jpg").string());
    shown.Rotate(90);
    bytes_ = plat::com::ToQVariant(shown.WriteBinary(kTiff)).toByteArray();
    Snapshot().ReadBinary(kTiff, shown.WriteBinary(kTiff));
  }
  // The snapshot holds the snapshot's bytes and gives the image reading them gives.
  void ExpectGivesTheSnapshotsImage(const ImageSnapshot& snapshot) {
    EXPECT_TRUE(snapshot.Bytes() == bytes_);
    ImageBoxProxy given = Given();
    given.NewImage(5, 4);
    snapshot.PutInto(given);
    EXPECT_TRUE(HeldBy(given) == HeldBy(Snapshot()));
  }

  QByteArray bytes_;
};

TEST_F(KeptSnapshot, LiesInAFileOfTheRunsFolderUntilItsLastCopyGoes) {
  const QString other = shell::RunFolder() + QStringLiteral("/snapshot-of-someone.tif");
  QFile file(other);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  ImageBoxProxy shown = Shown();
  ImageSnapshot snapshot = ImageSnapshot::Of(shown);
  EXPECT_EQ(QFileInfo(snapshot.FilePath()).absolutePath(), QDir(shell::RunFolder()).absolutePath());
  ExpectGivesTheSnapshotsImage(snapshot);
  ImageSnapshot copy = snapshot;
  EXPECT_EQ(copy.FilePath(), snapshot.FilePath());
  const QString path = snapshot.FilePath();
  snapshot.clear();
  EXPECT_TRUE(QFile::exists(path));
  ExpectGivesTheSnapshotsImage(copy);
  copy.clear();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QFile::exists(other));
  QFile::remove(other);
}

// Where no file can be written the bytes are kept in memory, and no file is left behind.
TEST_F(KeptSnapshot, WhereNoFileCanBeWrittenTheBytesAreKept) {
  const fs::path plain = scratch_ / "plain";
  ASSERT_TRUE(QFile(QString::fromStdString(plain.string())).open(QIODevice::WriteOnly));
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> mend;
  } cases[] = {
      {"the folder beneath a regular file",
       [&] { ::setenv("XDG_CACHE_HOME", (plain / "cache").c_str(), 1); },
       [] { ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1); }},
      // The write fails as on a full disk: a file may not grow beyond a few bytes.
      {"the file cannot grow",
       [] {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit small{16, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       [] {
         const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &any);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBoxProxy shown = Shown();
    c.spoil();
    const ImageSnapshot snapshot = ImageSnapshot::Of(shown);
    const QStringList left = SnapshotFiles();
    c.mend();
    EXPECT_TRUE(snapshot.FilePath().isEmpty());
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    ExpectGivesTheSnapshotsImage(snapshot);
  }
}

// Without an image there is no snapshot, and giving it back fails as giving back the empty bytes
// kept of it did.
TEST_F(KeptSnapshot, OfNoImageIsNoneAndFailsAsReadingNoBytes) {
  ImageBoxProxy empty = Given();
  const ImageSnapshot none = ImageSnapshot::Of(empty);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_TRUE(SnapshotFiles().isEmpty());
  ImageBoxProxy expected = Snapshot();
  // The bytes as kept before: what WriteBinary gave, handed back as a byte array.
  const plat::com::SharedBytes kept(empty.WriteBinary(tasks::kTiffSnapshot));
  const std::string refused =
      FailureOf([&] { expected.ReadBinary(tasks::kTiffSnapshot, kept.Value()); });
  EXPECT_NE(refused, "no failure");
  ImageBoxProxy shown = Shown();
  EXPECT_EQ(FailureOf([&] { none.PutInto(shown); }), refused);
}

}  // namespace
