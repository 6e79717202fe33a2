// The save of the shown image over every extension the save dialog accepts, each file checked by
// an outside tool, and the shown image checked to be as it was after every save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/metadata/metadata_tables.h"
#include "app/output/save_preview.h"
#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "app_output/rate_pictures.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using pictavo::ax::ImageBoxProxy;

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// Fails the running test when the shell command exits non-zero, printing the command. Being an
// ASSERT inside a void helper, a failure returns only from Shell, so the calling test keeps going.
void Shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Single quotes keep spaces in the scratch path together as one shell word for every tool command
// built below.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Reads the whole file. A missing or unreadable file gives an empty array, which then differs from
// any expected non-empty content.
QByteArray Bytes(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Formats = decltype(shell::gSetup.SaveFormatOptions.Formats);

// One outside tool's view of the written file: the command's output must hold `expect`, or must
// not when `absent`. "{}" in the command stands for the file.
struct Check {
  // Holds "{}" exactly once. The row test swaps it for the quoted path of the saved file before
  // running it.
  std::string command;
  // Searched as a substring anywhere in the command's combined stdout and stderr, not matched as
  // the whole output.
  std::string expect;
  bool absent = false;
};

// One parameter of the row test: the file name whose extension picks the writer, a mutator applied
// to the freshly reset global save options, and the tool checks run on the written file.
struct SaveRow {
  std::string file;
  std::function<void(Formats&)> options;
  std::vector<Check> checks;
};

// Lets gtest print a row by its file name in failure messages and parameter listings instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const SaveRow& row) {
  return os << row.file;
}

// The format prints format, width, height, type and interlace separated by spaces. A shorter
// expect such as "GIF 64 48" still matches as a leading substring of the longer line. A prefix
// such as "wbmp:" names the reader to use instead of letting the tool detect it from content.
Check Identify(const std::string& expect, const std::string& prefix = "") {
  return {"identify -format '%m %w %h %[type] %[interlace]' " + prefix + "{}", expect};
}
// With present true the program name must appear in the Software tag; with false the check passes
// only when that text is absent from exiftool's output.
Check Software(bool present) {
  return {"exiftool -s3 -Software {}", "VelmoraJPEG2000B", !present};
}
// The label and the trailing newline pin the scheme at both ends, so the expected name must be the
// whole reported scheme, not a part of a longer one.
Check TiffCompression(const std::string& scheme) {
  return {"tiffinfo {}", "Compression Scheme: " + scheme + "\n"};
}

// Mutator for rows that save with the default options from DefaultSetupRecord.
void Nothing(Formats&) {}

// Built once as a function-local static, so ValuesIn copies from a vector that already exists. The
// identify sizes assume the 64×48 picture made in SetUpTestSuite.
const std::vector<SaveRow>& Rows() {
  static const std::vector<SaveRow> rows = {
      {"plain.bmp", Nothing, {Identify("BMP3 64 48 TrueColor")}},
      {"lzw.gif",
       [](Formats& f) { f.Gif.Compression = 1; },
       {Identify("GIF 64 48"), {"giftext {}", "Transparency on: yes", true}}},
      {"transparent.gif",
       [](Formats& f) {
         f.Gif.Compression = 0;  // stored without LZW, still readable
         f.Gif.Transparent = 1;
       },
       {Identify("GIF 64 48"), {"giftext {}", "Transparency on: yes"}}},
      {"standard.jpg",
       [](Formats& f) { f.Jpeg.Quality = 90; },
       {Identify("JPEG 64 48 TrueColor None"), Software(true)}},
      {"grey.jpeg",
       [](Formats& f) { f.Jpeg.ColorDepth = 1; },
       {Identify("JPEG 64 48 Grayscale None"), Software(true)}},
      {"progressive.jpe",
       [](Formats& f) { f.Jpeg.Encoding = 1; },
       {Identify("JPEG 64 48 TrueColor JPEG"), Software(true)}},
      {"upper.JPG", Nothing, {Identify("JPEG 64 48 TrueColor None"), Software(true)}},
      {"full.png",
       [](Formats& f) { f.Png.Transparent = 1; },  // ignored at 24 bits
       {{"pngcheck -v {}", "24-bit RGB"}, {"pngcheck -v {}", "tRNS", true}}},
      {"palette.png",
       [](Formats& f) { f.Png.ColorDepth = 1; },
       {{"pngcheck -v {}", "8-bit palette"}, {"pngcheck -v {}", "tRNS", true}}},
      {"clear.png",
       [](Formats& f) {
         f.Png.ColorDepth = 1;
         f.Png.Transparent = 1;
       },
       {{"pngcheck -v {}", "PLTE"}, {"pngcheck -v {}", "tRNS"}}},
      {"none.tif", Nothing, {TiffCompression("None"), Software(true)}},
      {"packbits.tiff",
       [](Formats& f) { f.Tiff.Compression = 1; },
       {TiffCompression("PackBits"), Software(true)}},
      {"group4.tif",
       [](Formats& f) { f.Tiff.Compression = 2; },
       {TiffCompression("CCITT Group 4"), Software(true)}},
      {"group3.tif",
       [](Formats& f) { f.Tiff.Compression = 3; },
       {TiffCompression("CCITT Group 3"), Software(false)}},
      {"lzw.tif",
       [](Formats& f) { f.Tiff.Compression = 4; },
       {TiffCompression("LZW"), Software(false), Identify("TIFF 64 48")}},
      {"jpeg.TIF",
       [](Formats& f) { f.Tiff.Compression = 5; },
       {TiffCompression("JPEG"), Software(false)}},
      {"deflate.tiff",
       [](Formats& f) { f.Tiff.Compression = 6; },
       {TiffCompression("Deflate"), Software(false)}},
      {"picture.pcx", Nothing, {Identify("PCX 64 48")}},
      {"layers.psd", Nothing, {Identify("PSD 64 48 TrueColor")}},
      {"document.pdf", Nothing, {{"qpdf --check {}", "No syntax or stream encoding errors"}}},
      {"mono.wbm", Nothing, {Identify("WBMP 64 48 Bilevel", "wbmp:")}},
      {"mono.wbmp", Nothing, {Identify("WBMP 64 48 Bilevel", "wbmp:")}},
      {"mono.wap", Nothing, {Identify("WBMP 64 48 Bilevel", "wbmp:")}},
      {"lossy.jp2",
       [](Formats& f) {
         f.Jpeg2000 = {1, 10};
       },
       {{"opj_dump -i {}", "qmfbid=1"}, Identify("JP2 64 48")}},
      {"lossless.jpc",
       [](Formats& f) {
         f.Jpeg2000 = {0, 3};
       },  // the slider's rate does not matter
       {{"opj_dump -i {}", "qmfbid=1"}, {"opj_dump -i {}", "qmfbid=0", true}}},
      {"targa.tga", Nothing, {Identify("TGA 64 48")}},
      {"bits.pbm", Nothing, {{"pnmfile {}", "PBM raw, 64 by 48"}}},
      {"grey.pgm", Nothing, {{"pnmfile {}", "PGM raw, 64 by 48"}}},
      {"colour.ppm", Nothing, {{"pnmfile {}", "PPM raw, 64 by 48"}}},
      {"pixmap.xpm", Nothing, {Identify("XPM 64 48")}},
  };
  return rows;
}

// What the viewer shows, as far as a save could change it.
struct Shown {
  // Whatever the control writes in format 0, compared byte for byte. Any change to the shown
  // pixels after a save shows up here.
  QByteArray pixels;
  int colorFormat;
  bool transparent;
  std::string make;
  int32_t exifCount;
  // Defaulted equality compares every field, so a save that touches pixels, colour format,
  // transparency, the Make tag or the EXIF count fails the row test.
  bool operator==(const Shown&) const = default;
};

class SavePreviewTest : public testing::Test {
 protected:
  // Runs once before any test. It makes the scratch folder, points the XDG config into it,
  // registers the control library, and builds the shown JPEG. Registration must come before SetUp
  // creates the control by its ProgID.
  static void SetUpTestSuite() {
    scratch_ = velmora::test::SuiteScratch("save-preview");
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    Shell(VELMORA_REGSVR " -s " PICTAVO_LIBRARY);
    // 24 bits with EXIF, and a white block: white is the system colour 0x8000000E stands for.
    Shell(
        "convert -size 64x48 gradient:red-blue -swirl 90 -fill white -draw "
        "'rectangle 0,0 23,17' -quality 100 " +
        Quoted(scratch_ / "shown.jpg"));
    // Adds Make and Model, so the shown file carries EXIF that the row test can check survives
    // every save.
    Shell("exiftool -q -overwrite_original -Make=Velmora -Model=Tester " +
          Quoted(scratch_ / "shown.jpg"));
  }
  // Removes the scratch folder, including every per-test work folder inside it.
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  // Runs before each test. The global setup and error text are reset, so options and errors from
  // one test cannot leak into the next.
  void SetUp() override {
    // Set before any save, because the Software checks expect this exact name to be stamped into
    // the written files.
    QCoreApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    metadata::subInitMetadataTables();
    shell::gSetup = shell::DefaultSetupRecord();
    shell::gstrErrorText.clear();
    // A parameterized test's name looks like "WritesThe.../lzw_gif", so its work folder nests one
    // level deeper. create_directories makes both levels.
    work_ = scratch_ / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
    // Each test recreates the control and reloads the same shown picture. Tests that load another
    // picture only affect themselves.
    ibMain_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    Box().LoadFromFile((scratch_ / "shown.jpg").string());
    // Closes the error report the global handler opens, counting it.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++reports_;
        dialog->reject();
      }
    });
    closer_.start(5);
  }

  // Makes a fresh proxy over the hosted control's dispatch on every call. Callers never hold one
  // across a save.
  ImageBoxProxy Box() { return ImageBoxProxy(ibMain_.Dispatch()); }

  // Takes a snapshot through one proxy. The row test compares it before and after a save.
  Shown State() {
    ImageBoxProxy box = Box();
    return {plat::com::ToQVariant(box.WriteBinary(pictavo::ax::TxGraphicsFormat(0))).toByteArray(),
            static_cast<int>(box.get_ColorFormat()), plat::com::IsTrue(box.get_Transparent()),
            box.get_ExifValueByName("Make").Utf8(), box.get_ExifCount()};
  }

  // Hands the hosted control itself to the save routine. True means the save counts as done, which
  // includes an empty path.
  bool Save(const fs::path& path) {
    return output::fncSavePreviewImage(ibMain_, QString::fromStdString(path.string()));
  }

  // Shared by all tests in the suite and defined outside the class. Per-test folders live beneath
  // it.
  static fs::path scratch_;
  fs::path work_;
  plat::com::ControlHost ibMain_;
  RecordingUi ui_;
  QTimer closer_;
  // gtest builds a new fixture for each test, so the count starts at zero. Loops that save several
  // times reset it themselves.
  int reports_ = 0;
};

fs::path SavePreviewTest::scratch_;

class SavePreviewRowTest : public SavePreviewTest, public testing::WithParamInterface<SaveRow> {};

TEST_P(SavePreviewRowTest, WritesTheFormatWithItsOptionsAndLeavesTheShownImageAsItWas) {
  const SaveRow& row = GetParam();
  const Shown before = State();
  // Makes sure the EXIF written in suite setup was read. Otherwise the final state check could not
  // notice lost metadata.
  ASSERT_EQ(before.make, "Velmora");
  // Applied after the snapshot and onto the options SetUp just reset, so only this row's changes
  // are in effect.
  row.options(shell::gSetup.SaveFormatOptions.Formats);
  const fs::path path = work_ / row.file;

  ASSERT_TRUE(Save(path)) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(reports_, 0);
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_TRUE(fs::exists(path));
  // When the folder holds only the saved file, its first entry is that file.
  EXPECT_EQ(fs::directory_iterator(work_)->path(), path) << "nothing else left in the folder";
  for (const Check& check : row.checks) {
    std::string command = check.command;
    // Replaces the single "{}" with the quoted saved path; for example "tiffinfo {}" becomes
    // tiffinfo '<work>/none.tif'.
    command.replace(command.find("{}"), 2, Quoted(path));
    const std::string output = Capture(command);
    if (check.absent)
      EXPECT_EQ(output.find(check.expect), std::string::npos) << command << "\n" << output;
    else
      EXPECT_NE(output.find(check.expect), std::string::npos) << command << "\n" << output;
  }
  // Checked last, after the outside tools ran, so saving in any format must leave what is shown
  // exactly as before.
  EXPECT_TRUE(State() == before) << "the shown image changed";
}

INSTANTIATE_TEST_SUITE_P(EveryExtension, SavePreviewRowTest, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<SaveRow>& info) {
                           // gtest parameter names allow only letters, digits and underscores.
                           // "upper.JPG" becomes "upper_JPG", and "mono.wbm" and "mono.wbmp" stay
                           // distinct.
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// An SGI name is refused: one message with that text, no error report, and no file created.
TEST_F(SavePreviewTest, ReadableButNotWritableFormatIsRefusedWithAMessage) {
  const fs::path path = work_ / "image.sgi";
  EXPECT_FALSE(Save(path));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "This format can be read but not saved.");
  EXPECT_EQ(reports_, 0);
  EXPECT_FALSE(fs::exists(path));
}

// The JPEG 2000 panel's rate over pictures that compress very differently without loss.
TEST_F(SavePreviewTest, LossyJpeg2000IsNeverLargerThanLosslessAndFallsWithTheRate) {
  // Rates run from 1 up to kLosslessRate. Every step below it saves lossy at that rate. The last
  // step saves lossless with rate 20, which the lossless row shows makes no difference.
  auto& jpeg2000 = shell::gSetup.SaveFormatOptions.Formats.Jpeg2000;
  for (const velmora::test::RatePicture& picture : velmora::test::RatePictures()) {
    // Each picture is drawn to PNG in the work folder and loaded, replacing the shown JPEG for the
    // rest of this test.
    const fs::path source = work_ / (picture.name + ".png");
    Shell("convert " + picture.magick + " " + Quoted(source));
    Box().LoadFromFile(source.string());
    std::map<int, uintmax_t> sizes;
    for (int rate = 1; rate <= velmora::test::kLosslessRate; ++rate) {
      const bool lossless = rate == velmora::test::kLosslessRate;
      jpeg2000.Compression = lossless ? 0 : 1;
      jpeg2000.Rate = static_cast<int16_t>(lossless ? 20 : rate);
      // The name holds both the picture and the rate; a picture named p at rate 3 goes to p3.jp2.
      // Sizes are then kept per rate for the helper.
      const fs::path path = work_ / (picture.name + std::to_string(rate) + ".jp2");
      ASSERT_TRUE(Save(path)) << picture.name;
      sizes[rate] = fs::file_size(path);
    }
    velmora::test::ExpectSizesFallWithTheRate(picture.name, sizes);
  }
  EXPECT_EQ(reports_, 0);
}

TEST_F(SavePreviewTest, EmptyPathWritesNothingAndCountsAsDone) {
  // Called directly with a null QString. It must return true, write nothing and open no report.
  EXPECT_TRUE(output::fncSavePreviewImage(ibMain_, QString()));
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_EQ(reports_, 0);
}

// A folder that is a regular file (ENOTDIR; the tests run as root, so no permission stops a
// write): every writer says so once, naming the folder in the way, and nothing else appears.
TEST_F(SavePreviewTest, PathThroughARegularFileIsReportedOnceByEveryWriter) {
  // "plain" is an ordinary file, so every path under it is a folder that cannot exist. Each writer
  // has to fail with a message naming that folder.
  Shell("echo x > " + Quoted(work_ / "plain"));
  for (const char* name : {"a.png", "a.jp2", "a.tga", "a.wap"}) {
    SCOPED_TRACE(name);
    // Counters are cleared on every pass, so each writer is checked for exactly one message on its
    // own.
    reports_ = 0;
    ui_.messages.clear();
    shell::gSetup.SaveFormatOptions.Formats.Tiff.Compression = 4;
    EXPECT_FALSE(Save(work_ / "plain" / name));
    EXPECT_EQ(reports_, 0) << shell::gstrErrorText.toStdString();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].text.contains(QString::fromStdString((work_ / "plain").string())))
        << ui_.messages[0].text.toStdString();
  }
  // The file in the way keeps its bytes, and the folder still holds only it, so no writer left a
  // partial file behind.
  EXPECT_EQ(Bytes(work_ / "plain"), "x\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);
}

TEST_F(SavePreviewTest, FailedSaveLeavesAnExistingFileAsItWas) {
  // PSD holds at most 30000 pixels a side. ImageMagick's limits refuse so wide a picture, so the
  // bitmap is written here: one row of 30001 black pixels.
  const int width = 30001;
  // BMP rows are padded to four bytes: 30001 × 3 = 90003, plus 3 is 90006, masked down to 90004.
  const int rowBytes = (width * 3 + 3) & ~3;
  // A 14-byte file header plus a 40-byte info header come before the single row. Zero fill leaves
  // compression off and every pixel black.
  QByteArray bmp(54 + rowBytes, '\0');
  // Writes value little-endian over size bytes at offset at, as the BMP header fields require.
  auto put = [&](int at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  // The header fields are total size, pixel offset, info header size, width, a height of one row,
  // one plane, and 24 bits per pixel.
  put(2, static_cast<uint32_t>(bmp.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, 1, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  QFile wide(QString::fromStdString((work_ / "wide.bmp").string()));
  ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
  wide.write(bmp);
  wide.close();
  Box().LoadFromFile((work_ / "wide.bmp").string());
  Shell("echo kept > " + Quoted(work_ / "old.psd"));
  EXPECT_FALSE(Save(work_ / "old.psd"));
  // Exactly one report from the global handler. The existing PSD must keep its old bytes, and the
  // error text must name the format.
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(Bytes(work_ / "old.psd"), "kept\n");
  EXPECT_TRUE(shell::gstrErrorText.contains("PSD")) << shell::gstrErrorText.toStdString();
  // Two entries, wide.bmp and old.psd, so the failed save left no other file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 2);
}

TEST_F(SavePreviewTest, SiblingNameOfAnUpperCaseExtensionReplacesAnExistingFileWhole) {
  shell::gSetup.SaveFormatOptions.Formats.Tiff.Compression = 4;
  Shell("echo old > " + Quoted(work_ / "scan.TIFF"));
  ASSERT_TRUE(Save(work_ / "scan.TIFF"));
  // The format string ends without a newline, so exact equality holds when identify prints nothing
  // else.
  EXPECT_EQ(Capture("identify -format '%m %w %h' " + Quoted(work_ / "scan.TIFF")), "TIFF 64 48");
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);
}

// A name the writer wants another extension for is written under a name of the program's own
// first: hidden files of the user's beside it, named like the file with a suffix, stay as they
// were, and nothing else is left.
TEST_F(SavePreviewTest, ANameWrittenUnderAnotherFirstKeepsTheUsersFilesBesideIt) {
  shell::gSetup.SaveFormatOptions.Formats.Tiff.Compression = 4;
  struct Row {
    const char* file;
    const char* format;
  };
  // Each name is hidden and repeats a target name, then adds a suffix and a lower-case extension.
  // A writer that used any of them for its own work would overwrite or remove it. Each file's
  // content is its own name, so a change is caught.
  const std::vector<std::string> users = {".scan.TGA.saving.tga", ".mono.wap.saving.wbm",
                                          ".scan.TIFF.saving.tiff", ".scan.TGA.tga"};
  for (const std::string& name : users) Shell("echo " + name + " > " + Quoted(work_ / name));
  const Row rows[] = {{"scan.TGA", "TGA"}, {"mono.wap", "WBMP"}, {"scan.TIFF", "TIFF"}};
  std::vector<std::string> expected = users;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ASSERT_TRUE(Save(work_ / row.file)) << shell::gstrErrorText.toStdString();
    // WBMP is read only when the reader is named by the prefix.
    const std::string format = row.format == std::string("WBMP") ? "wbmp:" : "";
    EXPECT_EQ(Capture("identify -format '%m' " + format + Quoted(work_ / row.file)), row.format);
    for (const std::string& name : users)
      EXPECT_EQ(Bytes(work_ / name).toStdString(), name + "\n") << name;
    // The expected list grows by one saved file per row. After three rows the folder must hold
    // exactly the four user files and the three saved ones.
    expected.push_back(row.file);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so both lists are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
}

// The save road of a camera-like picture whose EXIF holds texts beyond Windows-1252, Windows
// texts, an interoperability directory and a thumbnail: the new .jpg and .tif read in exiftool
// as the source, stamped with the program's name; the JPEG also keeps the interoperability
// directory, and the thumbnail while the picture is the file's own, leaving it out once the
// picture is turned.
TEST_F(SavePreviewTest, ANewFileCarriesTheTextsAndEntriesOfTheShownFile) {
  const fs::path source = work_ / "camera.jpg";
  // Builds the source picture and a separate thumbnail, then writes non-Latin EXIF texts, the
  // Windows XP texts, an interoperability index and the embedded thumbnail into the source.
  Shell("convert -size 40x30 gradient:red-blue " + Quoted(source) +
        " && convert -size 16x12 gradient:blue-red " + Quoted(work_ / "thumb.jpg") +
        " && exiftool -q -overwrite_original '-EXIF:Artist=東京' '-EXIF:Copyright=Łódź' "
        "-InteropIndex=R98 '-XPTitle=Title ж' '-XPComment=Comment 東京' " +
        "'-ThumbnailImage<=" + (work_ / "thumb.jpg").string() + "' " + Quoted(source));
  const std::string tags = "exiftool -s -G1 -EXIF:Artist -EXIF:Copyright -XPTitle -XPComment ";
  const std::string thumbnail = "exiftool -b -ThumbnailImage ";
  const std::string before = Capture(tags + Quoted(source));
  // Makes sure the thumbnail is present first, so the empty result after rotating shows that the
  // save dropped it.
  ASSERT_NE(Capture(thumbnail + Quoted(source)), "");
  Box().LoadFromFile(source.string());
  for (const char* file : {"same.jpg", "same.tif"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Save(work_ / file)) << shell::gstrErrorText.toStdString();
    // The output carries group names and tag names, so each text must come back in the same
    // directory and with the same value as in the source.
    EXPECT_EQ(Capture(tags + Quoted(work_ / file)), before);
    EXPECT_EQ(Capture("exiftool -s3 -Software " + Quoted(work_ / file)), "VelmoraJPEG2000B\n");
  }
  EXPECT_EQ(Capture(thumbnail + Quoted(work_ / "same.jpg")), Capture(thumbnail + Quoted(source)));
  const std::string interop = "exiftool -s3 -InteropIndex ";
  EXPECT_EQ(Capture(interop + Quoted(work_ / "same.jpg")), Capture(interop + Quoted(source)));

  // Once the picture is turned, the texts must still match the source, but no thumbnail may be
  // written.
  Box().Rotate(90);
  ASSERT_TRUE(Save(work_ / "turned.jpg")) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Capture(tags + Quoted(work_ / "turned.jpg")), before);
  EXPECT_EQ(Capture(thumbnail + Quoted(work_ / "turned.jpg")), "");
  EXPECT_EQ(reports_, 0);
  EXPECT_TRUE(ui_.messages.empty());
}

// The save road of a JPEG, TIFF or PSD whose IPTC holds datasets the control has no field for
// and a time and record version in forms the fields alone do not carry: every new .jpg, .tif and
// .psd reads in exiftool as the source.
TEST_F(SavePreviewTest, ANewFileCarriesTheIptcOfTheShownFile) {
  // -s3 prints only the values, one per line, in the order the tags are listed here.
  const std::string tags =
      "exiftool -s3 -IPTC:ApplicationRecordVersion -IPTC:TimeCreated -IPTC:ExpirationDate "
      "-IPTC:DigitalCreationTime -IPTC:Contact -IPTC:City ";
  for (const char* shown : {"iptc.jpg", "iptc.tif", "iptc.psd"}) {
    SCOPED_TRACE(shown);
    const fs::path source = work_ / shown;
    Shell("convert -size 20x16 xc:red -depth 8 " + Quoted(source) +
          " && exiftool -q -overwrite_original -IPTC:TimeCreated=08:30:00+02:00 "
          "-IPTC:ExpirationDate=2030:01:02 -IPTC:DigitalCreationTime=07:00:00-05:00 "
          "-IPTC:Contact=Bob -IPTC:City=Oslo " +
          Quoted(source));
    const std::string before = Capture(tags + Quoted(source));
    // Pins the source's own values before any save, so a difference later points at the save and
    // not at how the source was made.
    ASSERT_EQ(before, "4\n08:30:00+02:00\n2030:01:02\n07:00:00-05:00\nBob\nOslo\n");
    Box().LoadFromFile(source.string());
    // The same three output names are reused for each shown file, overwriting the previous pass's
    // files. Every format pair, including same-format saves, is compared against the source.
    for (const char* file : {"iptc-new.jpg", "iptc-new.tif", "iptc-new.psd"}) {
      ASSERT_TRUE(Save(work_ / file)) << file << " " << shell::gstrErrorText.toStdString();
      EXPECT_EQ(Capture(tags + Quoted(work_ / file)), before) << file;
    }
  }
  EXPECT_EQ(reports_, 0);
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
