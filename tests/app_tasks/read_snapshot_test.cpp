// One ImageBox's image given to another through tasks::ReadSnapshotOf, against the referee the
// program used before: ReadBinary of the first control's WriteBinary in TIFF. Real controls
// created by ProgID; ImageMagick and exiftool make the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tasks/bitmap_merge.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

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

class ReadSnapshot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = fs::temp_directory_path() / ("read-snapshot-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    ::setenv("XDG_CONFIG_HOME", scratch_.c_str(), 1);
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
    const std::string photo = (scratch_ / "photo.jpg").string();
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue -swirl 90 -density 150 " + photo +
                           " && exiftool -q -overwrite_original -Make=Velmora "
                           "-IPTC:Caption-Abstract=Shore " +
                           photo)
                              .c_str()),
              0);
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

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
  const auto failure = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const plat::com::EOleException& e) {
      return std::string(e.what()) + " " + std::to_string(e.ErrorCode());
    }
    return std::string("no failure");
  };
  ImageBoxProxy shown = Shown();
  const std::string expected =
      failure([&] { Snapshot().ReadBinary(kTiff, shown.WriteBinary(kTiff)); });
  ImageBoxProxy given = Given();
  given.NewImage(3, 2);
  EXPECT_EQ(failure([&] { tasks::ReadSnapshotOf(given, shown); }), expected);
  EXPECT_NE(expected, "no failure");
  EXPECT_EQ(given.get_ImageWidth(), 3);
}

}  // namespace
