// One view's image given to another without its TIFF snapshot, or through a snapshot file: the
// receiving view must hold what reading the snapshot gives it, and every file written from it
// must be the one written from the snapshot's image. The snapshot itself (WriteBinary of TIFF,
// then ReadBinary, what of the EXIF a TIFF has no place for put back with ReadExifBlockOf) is the
// referee; ImageMagick and exiftool make the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/engine/view/pvimage.h"
#include "control/formats/jpeg/exif.h"
#include "platform/base/exceptions.h"
#include "tests/graphics/referee.h"
#include "tests/support/maker_note_fixture.h"
#include "tests/support/test_files.h"

namespace pictavo {
namespace {

using velmora_test::ScratchDir;

struct Picture {
  std::string file;
  std::string make;  // the shell commands that make it; {} is the file
  std::function<void(TpvImage&)> edit;
  bool shares_pixels;  // the 24-bit image itself is handed over
};

std::ostream& operator<<(std::ostream& os, const Picture& p) {
  return os << p.file;
}

void NoEdit(TpvImage&) {}

const std::vector<Picture>& Pictures() {
  static const std::string photo =
      "convert -size 64x48 gradient:red-blue -swirl 90 -density 300 -quality 95 {} && "
      "exiftool -q -overwrite_original -Make=Velmora -Model=Tester -Artist=Someone "
      "-DateTimeOriginal='2024:05:06 07:08:09' -IPTC:Keywords=sea -IPTC:Caption-Abstract=Shore "
      "-Orientation#=1 {}";
  static const std::vector<Picture> pictures = {
      {"photo.jpg", photo, NoEdit, true},
      {"long-comment.jpg",
       photo + " && exiftool -q -overwrite_original -UserComment=\"$(head -c 5000 /dev/zero | "
               "tr '\\0' x)\" {}",
       NoEdit, true},
      {"rotated.jpg", photo, [](TpvImage& v) { v.Rotate(90); }, true},
      {"inverted.jpg", photo, [](TpvImage& v) { v.Invert(); }, true},
      {"new-dpi.jpg", photo, [](TpvImage& v) { v.SetXDPI(150); }, true},
      {"selected.jpg", photo,
       [](TpvImage& v) {
         v.SelectRectangle(5, 7, 40, 30);
         v.SetUseSelection(true);
       },
       false},
      {"odd-resolution.png",
       "convert -size 40x30 plasma:fractal -seed 3 -units PixelsPerCentimeter -density 31.7 {}",
       NoEdit, true},
      {"packbits.jpg", photo, [](TpvImage& v) { v.SetCompression(cmPackBits); }, true},
      {"cmyk.jpg", "convert -size 40x30 gradient:cyan-magenta -colorspace CMYK {}", NoEdit, true},
      {"alpha16.png", "convert -size 40x30 gradient:red-none -depth 16 -define png:color-type=6 {}",
       NoEdit, true},
      {"rgb565.bmp", "convert -size 40x30 gradient:red-blue -define bmp:subtype=RGB565 {}", NoEdit,
       false},
      {"palette.gif", "convert -size 40x30 plasma:fractal -seed 5 -colors 16 {}", NoEdit, false},
      {"grey.png", "convert -size 40x30 gradient:white-black -colorspace Gray {}", NoEdit, false},
      {"mono.png", "convert -size 40x30 pattern:checkerboard -monochrome {}", NoEdit, false},
      {"group4.tif", "convert -size 40x30 pattern:checkerboard -monochrome -compress Group4 {}",
       NoEdit, false},
  };
  return pictures;
}

// A file the save writes, with the settings the save puts on the image first.
struct Output {
  std::string file;
  std::function<void(TpvImage&)> settings;
};

const std::vector<Output>& Outputs() {
  static const std::vector<Output> outputs = {
      {"plain.bmp", NoEdit},
      {"lzw.gif", NoEdit},
      {"clear.gif",
       [](TpvImage& v) {
         v.SetUseLZW(false);
         v.SetTransparent(true);
         v.SetBGColor(0xFFFFFF);
       }},
      {"standard.jpg",
       [](TpvImage& v) {
         v.SetJPEGQuality(90);
         v.ChangeImage([](TicBitmap& i) { i.Exif->SetAttribute("Software", u"Velmora"); });
       }},
      {"grey.jpg",
       [](TpvImage& v) {
         v.SetColorFormat(cf256Grayscale);
         v.SetProgressiveJPEG(true);
       }},
      {"full.png", NoEdit},
      {"palette.png",
       [](TpvImage& v) {
         v.SetColorFormat(cf256Color);
         v.SetTransparent(true);
         v.SetBGColor(0x000000);
       }},
      {"picture.pcx", NoEdit},
      {"layers.psd", [](TpvImage& v) { v.SetColorFormat(cf24bit); }},
      {"document.pdf", NoEdit},
      {"mono.wbm", [](TpvImage& v) { v.SetColorFormat(cfMonoBW); }},
      {"none.tif", [](TpvImage& v) { v.SetCompression(cmNone); }},
      {"packbits.tif", [](TpvImage& v) { v.SetCompression(cmPackBits); }},
      {"group4.tif", [](TpvImage& v) { v.SetCompression(cmGroup4); }},
  };
  return outputs;
}

class SnapshotTest : public testing::TestWithParam<Picture> {
 protected:
  void SetUp() override {
    source_ = scratch_.File(GetParam().file);
    std::string command = GetParam().make;
    for (size_t at; (at = command.find("{}")) != std::string::npos;)
      command.replace(at, 2, "'" + source_ + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  void Show(TpvImage& shown) const {
    shown.LoadFromFile(source_);
    GetParam().edit(shown);
  }

  // The two ways to the same image: the snapshot's bytes, with what of the EXIF a TIFF has no
  // place for put back from the shown image as a host puts it back, and the image given over.
  static void ThroughSnapshot(TpvImage& shown, TpvImage& copy) {
    const std::vector<uint8_t> bytes = *shown.WriteBinary(gfTIF);
    copy.ReadBinary(gfTIF, bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(copy.Metadata().ReadExifBlockOf(shown.Metadata()));
  }
  static void GivenOver(TpvImage& shown, TpvImage& copy) {
    ASSERT_TRUE(copy.ReadSnapshotOf(shown));
  }
  void ThroughFile(TpvImage& shown, TpvImage& copy) const {
    const std::string file = scratch_.File("snapshot.tif");
    ASSERT_TRUE(shown.WriteSnapshotFile(file));
    copy.NewImage(5, 4);  // let go of while the file is read
    copy.ReadSnapshotFile(file);
    ASSERT_TRUE(copy.Metadata().ReadExifBlockOf(shown.Metadata()));
  }

  ScratchDir scratch_;
  std::string source_;
};

std::vector<std::vector<uint8_t>> Rows(const TicBitmap& image) {
  std::vector<std::vector<uint8_t>> rows;
  const size_t bytes = static_cast<size_t>(image.RowBytes());
  for (int y = 0; y < image.Height(); ++y)
    rows.emplace_back(image.ScanLine(y), image.ScanLine(y) + bytes);
  return rows;
}

void ExpectSameImage(const TicBitmap& expected, const TicBitmap& actual) {
  EXPECT_EQ(actual.Width(), expected.Width());
  EXPECT_EQ(actual.Height(), expected.Height());
  EXPECT_EQ(actual.PixelFormat(), expected.PixelFormat());
  EXPECT_EQ(actual.Palette(), expected.Palette());
  EXPECT_EQ(Rows(actual), Rows(expected));
  EXPECT_EQ(actual.ColorFormat, expected.ColorFormat);
  EXPECT_EQ(actual.Transparent, expected.Transparent);
  EXPECT_EQ(actual.BGColor, expected.BGColor);
  EXPECT_EQ(actual.TIFCompression, expected.TIFCompression);
  EXPECT_EQ(actual.WasCMYK, expected.WasCMYK);
  EXPECT_EQ(actual.ProgressiveJPEG, expected.ProgressiveJPEG);
  EXPECT_EQ(actual.JPEGApproxQuality, expected.JPEGApproxQuality);
  EXPECT_EQ(actual.DamageWarning, expected.DamageWarning);
  EXPECT_EQ(actual.GetXPelsPerMeter(), expected.GetXPelsPerMeter());
  EXPECT_EQ(actual.GetYPelsPerMeter(), expected.GetYPelsPerMeter());
  EXPECT_EQ(actual.Exif->Tags, expected.Exif->Tags);
  EXPECT_EQ(actual.Exif->TagsAsRead, expected.Exif->TagsAsRead);
  EXPECT_EQ(actual.Exif->Unread.has_value(), expected.Exif->Unread.has_value());
}

TEST_P(SnapshotTest, TheImageGivenOverIsTheSnapshotsImage) {
  TpvImage shown, snapshot, given;
  Show(shown);
  ThroughSnapshot(shown, snapshot);
  GivenOver(shown, given);
  ASSERT_TRUE(snapshot.ImageLoaded());
  ASSERT_TRUE(given.ImageLoaded());
  ExpectSameImage(*snapshot.CurrentImage(), *given.CurrentImage());
  EXPECT_FALSE(given.CurrentImage()->Exif->Tags.empty());
  // The pixels are the shown image's own, not a copy of them.
  EXPECT_EQ(given.CurrentImage()->ScanLine(0) == shown.CurrentImage()->ScanLine(0),
            GetParam().shares_pixels);
}

TEST_P(SnapshotTest, EveryFileWrittenFromTheImageGivenOverIsTheSnapshotsFile) {
  for (const Output& output : Outputs()) {
    SCOPED_TRACE(output.file);
    const std::function<void(TpvImage&, TpvImage&)> routes[] = {
        ThroughSnapshot, GivenOver, [this](TpvImage& s, TpvImage& c) { ThroughFile(s, c); }};
    std::vector<uint8_t> files[3];
    int route = 0;
    for (const auto& give : routes) {
      TpvImage shown, copy;
      Show(shown);
      give(shown, copy);
      output.settings(copy);
      const std::string path = scratch_.File(std::to_string(route) + output.file);
      copy.SaveToFile(path);
      files[route++] = velmora_test::ReadBytes(path);
    }
    ASSERT_FALSE(files[0].empty());
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_TRUE(files[0] == files[2]) << "through the snapshot file";
  }
}

TEST_P(SnapshotTest, TheSnapshotFileHoldsTheSnapshotsBytesAndGivesItsImage) {
  TpvImage shown, snapshot, read;
  Show(shown);
  const std::vector<uint8_t> bytes = *shown.WriteBinary(gfTIF);
  const std::string file = scratch_.File("snapshot.tif");
  ASSERT_TRUE(shown.WriteSnapshotFile(file));
  EXPECT_TRUE(velmora_test::ReadBytes(file) == bytes);
  ThroughSnapshot(shown, snapshot);
  ThroughFile(shown, read);
  ASSERT_TRUE(read.ImageLoaded());
  ExpectSameImage(*snapshot.CurrentImage(), *read.CurrentImage());
  EXPECT_TRUE(read.LastFileName().empty());
}

TEST(SnapshotOfNothing, GivesNothingAndLeavesTheImageAsItWas) {
  TpvImage empty, copy;
  copy.NewImage(3, 2);
  EXPECT_FALSE(copy.ReadSnapshotOf(empty));
  EXPECT_EQ(copy.ImageWidth(), 3);
}

TEST(SnapshotFile, OfNothingIsNoFile) {
  ScratchDir scratch;
  TpvImage empty;
  EXPECT_FALSE(empty.WriteSnapshotFile(scratch.File("none.tif")));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("none.tif")));
}

TEST(SnapshotFile, AFileThatCannotBeWrittenLeavesTheImageAsItWas) {
  ScratchDir scratch;
  velmora_test::WriteBytes(scratch.File("plain"), {1, 2, 3});
  TpvImage shown;
  shown.NewImage(6, 5);
  const std::vector<uint8_t> before = *shown.WriteBinary(gfTIF);
  EXPECT_THROW(shown.WriteSnapshotFile(scratch.File("plain/snapshot.tif")), plat::Exception);
  EXPECT_TRUE(*shown.WriteBinary(gfTIF) == before);
}

// A file that holds no snapshot fails as ReadBinary of its bytes does, with the same message; the
// image shown before is gone, as the file is decoded only after letting go of it.
TEST(SnapshotFile, AnUnreadableFileFailsAsReadBinaryOfItsBytes) {
  ScratchDir scratch;
  TpvImage picture;
  picture.NewImage(9, 7);
  std::vector<uint8_t> cut = *picture.WriteBinary(gfTIF);
  cut.resize(cut.size() / 3);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"no picture", {'h', 'e', 'l', 'l', 'o'}},
      {"a TIFF cut short", cut},
  };
  const auto failure = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const plat::Exception& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.File("case.tif");
    velmora_test::WriteBytes(file, c.bytes);
    TpvImage fromBytes, fromFile;
    fromBytes.NewImage(3, 2);
    fromFile.NewImage(3, 2);
    const std::string expected = failure(
        [&] { fromBytes.ReadBinary(gfTIF, c.bytes.data(), static_cast<int64_t>(c.bytes.size())); });
    EXPECT_NE(expected, "no failure");
    EXPECT_EQ(failure([&] { fromFile.ReadSnapshotFile(file); }), expected);
    EXPECT_FALSE(fromFile.ImageLoaded());
  }
}

// A snapshot file that cannot be opened (gone, a folder, a pipe never waited for) changes nothing.
TEST(SnapshotFile, OneThatCannotBeOpenedLeavesTheImageAsItWas) {
  ScratchDir scratch;
  std::filesystem::create_directory(scratch.File("folder.tif"));
  ASSERT_EQ(std::system(("mkfifo '" + scratch.File("pipe.tif") + "'").c_str()), 0);
  for (const char* name : {"gone.tif", "folder.tif", "pipe.tif"}) {
    SCOPED_TRACE(name);
    TpvImage shown;
    shown.NewImage(6, 5);
    const std::vector<uint8_t> before = *shown.WriteBinary(gfTIF);
    EXPECT_THROW(shown.ReadSnapshotFile(scratch.File(name)), plat::EFOpenError);
    ASSERT_TRUE(shown.ImageLoaded());
    EXPECT_TRUE(*shown.WriteBinary(gfTIF) == before);
  }
}

// A picture whose EXIF is read in part, which no TIFF file may carry: its snapshot file carries
// none of that EXIF, the image given over has the pixels the file gives and the EXIF whole, as
// read, and the shown image keeps its own.
TEST(SnapshotOfExifReadInPart, TheImageGivenOverHoldsItWholeAndTheSnapshotFileNoneOfIt) {
  ScratchDir scratch;
  const std::string source = scratch.File("partly.jpg");
  velmora::test::Shell("convert -size 24x16 gradient:red-blue '" + source +
                       "' && exiftool -q -overwrite_original -Make=Cam "
                       "'-DateTimeOriginal=2001:01:01 10:00:00' '" +
                       source + "'");
  velmora::test::WriteAll(source,
                          velmora::test::WithExifPointerAsFraction(velmora::test::ReadAll(source)));
  TpvImage shown, given, read;
  shown.LoadFromFile(source);
  const TExif before = *shown.CurrentImage()->Exif;
  ASSERT_TRUE(before.Unread.has_value());
  ASSERT_NE(before.Value("Make"), "");
  const std::string file = scratch.File("snapshot.tif");
  ASSERT_TRUE(shown.WriteSnapshotFile(file));
  ASSERT_TRUE(given.ReadSnapshotOf(shown));
  read.ReadSnapshotFile(file);
  EXPECT_EQ(velmora::test::CommandOutput("exiftool -s -s -s -EXIF:Make '" + file + "'"), "");
  ASSERT_TRUE(read.ImageLoaded());
  EXPECT_EQ(Rows(*given.CurrentImage()), Rows(*read.CurrentImage()));
  EXPECT_FALSE(read.CurrentImage()->Exif->Unread.has_value());
  for (TpvImage* holder : {&given, &shown}) {
    const TExif& exif = *holder->CurrentImage()->Exif;
    EXPECT_EQ(exif.Tags, before.Tags);
    EXPECT_EQ(exif.TagsAsRead, before.TagsAsRead);
    EXPECT_EQ(exif.UnreadReason(), before.UnreadReason());
    EXPECT_EQ(exif.Block, before.Block);
  }
}

// What a new JPEG is to carry of a camera's file that a TIFF has no place for, as exiftool reads
// it: the maker note, the interoperability directory and the thumbnail.
std::string BeyondTheTiff(const std::string& path) {
  return velmora::test::CommandOutput(
      "exiftool -a -G1 -s -Nikon:all -InteropIFD:all -IFD1:ThumbnailImage '" + path + "'");
}

// A camera's JPEG in colour and in grey (held at 24 and at 8 bits): the image given over keeps
// the EXIF block the file was read from, and so does the image read from its snapshot file once
// the block is put back from the shown image; a new JPEG of either carries the maker note, the
// interoperability directory and the thumbnail as the file does.
TEST(SnapshotOfACameraFile, KeepsTheExifBlockANewJpegCarries) {
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    ScratchDir scratch;
    velmora::test::WriteAll(scratch.File("note.py"),
                            velmora::test::CameraBlockScript({.note = "nikon", .fullExif = true}));
    velmora::test::Shell("cd '" + scratch.File("") +
                         "' && convert rose: " + (grey ? "-colorspace Gray " : "") +
                         "-strip note.jpg && convert rose: -resize 16x12 -strip thumb.jpg && "
                         "python3 note.py");
    const std::string source = scratch.File("note.jpg");
    const std::string expected = BeyondTheTiff(source);
    ASSERT_NE(expected.find("[Nikon]"), std::string::npos);
    ASSERT_NE(expected.find("[InteropIFD]"), std::string::npos);
    ASSERT_NE(expected.find("[IFD1]"), std::string::npos);
    TpvImage shown, given, read;
    shown.LoadFromFile(source);
    ASSERT_EQ(shown.CurrentImage()->PixelFormat(),
              grey ? plat::TPixelFormat::pf8bit : plat::TPixelFormat::pf24bit);
    ASSERT_TRUE(given.ReadSnapshotOf(shown));
    const std::string file = scratch.File("snapshot.tif");
    ASSERT_TRUE(shown.WriteSnapshotFile(file));
    read.ReadSnapshotFile(file);
    ASSERT_TRUE(read.Metadata().ReadExifBlockOf(shown.Metadata()));
    for (TpvImage* holder : {&given, &read}) {
      const std::string saved = scratch.File(holder == &given ? "given.jpg" : "read.jpg");
      holder->SaveToFile(saved);
      EXPECT_EQ(BeyondTheTiff(saved), expected) << saved;
    }
  }
}

// The whole EXIF of a file as exiftool reads it, but for the thumbnail's offset, which moves with
// what a write lays out before it.
std::string ExifOf(const std::string& path) {
  return velmora::test::CommandOutput(
      "exiftool -a -G1 -s -n -EXIF:all -MakerNotes:all "
      "--ThumbnailOffset '" +
      path + "'");
}

// A camera's JPEG whose EXIF directory states its compressed bits per pixel, a pixel size other
// than the picture's and its components in another order, entries the TIFF form leaves out: a new
// JPEG of the picture carries the EXIF a save of the picture shown carries, whichever way it was
// handed over (given over, or read from the snapshot file or WriteBinary's bytes with the block
// put back from the shown image).
TEST(SnapshotOfACameraFile, ANewJpegCarriesTheExifASaveOfTheShownPictureCarries) {
  ScratchDir scratch;
  velmora::test::WriteAll(scratch.File("note.py"),
                          velmora::test::CameraBlockScript({.note = "nikon", .fullExif = true}));
  velmora::test::Shell("cd '" + scratch.File("") +
                       "' && convert rose: -strip note.jpg && "
                       "convert rose: -resize 16x12 -strip thumb.jpg && python3 note.py && "
                       "exiftool -q -overwrite_original -CompressedBitsPerPixel=4 "
                       "-ExifImageWidth=3000 -ExifImageHeight=2000 "
                       "'-ComponentsConfiguration#=4 5 6 0' note.jpg");
  TpvImage shown, given, read, bytes;
  shown.LoadFromFile(scratch.File("note.jpg"));
  shown.SaveToFile(scratch.File("shown.jpg"));
  const std::string expected = ExifOf(scratch.File("shown.jpg"));
  for (const char* entry :
       {"CompressedBitsPerPixel          : 4", "ExifImageWidth                  : 3000",
        "ComponentsConfiguration         : 4 5 6 0", "[Nikon]"})
    ASSERT_NE(expected.find(entry), std::string::npos) << entry;
  ASSERT_TRUE(given.ReadSnapshotOf(shown));
  const std::string file = scratch.File("snapshot.tif");
  ASSERT_TRUE(shown.WriteSnapshotFile(file));
  read.ReadSnapshotFile(file);
  ASSERT_TRUE(read.Metadata().ReadExifBlockOf(shown.Metadata()));
  const std::vector<uint8_t> tiff = *shown.WriteBinary(gfTIF);
  bytes.ReadBinary(gfTIF, tiff.data(), static_cast<int64_t>(tiff.size()));
  ASSERT_TRUE(bytes.Metadata().ReadExifBlockOf(shown.Metadata()));
  for (const auto& [holder, name] : {std::pair{&given, "given.jpg"}, std::pair{&read, "read.jpg"},
                                     std::pair{&bytes, "bytes.jpg"}}) {
    holder->SaveToFile(scratch.File(name));
    EXPECT_EQ(ExifOf(scratch.File(name)), expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SnapshotTest, testing::ValuesIn(Pictures()),
                         [](const testing::TestParamInfo<Picture>& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pictavo
