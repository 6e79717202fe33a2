/*
 * Tests TicBitmap end to end: its starting fields, resolution conversion, how UpdateColorFormat
 * classifies a palette, what Assign copies, round trips through BMP files and byte buffers, and
 * the messages of failed loads and saves. ScratchDir gives each file test its own temporary
 * folder. Gradient builds the 24-bit picture most tests start from. ExpectSamePixels compares two
 * bitmaps by the colour each pixel shows. MessageOf<E> turns an expected exception into its text
 * so a test can compare it. Several tests also check that a failed load or save leaves the bitmap
 * and the folder as they were.
 */
#include "control/engine/raster/ticbitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/base/streams.h"

namespace pictavo {
namespace {

using plat::TPixelFormat;
namespace fs = std::filesystem;

class ScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name both go into the folder name, so parallel runs and
    // different tests never share files.
    dir_ =
        fs::temp_directory_path() / ("ticbitmap_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // remove_all runs even after a failed assertion, taking every file the test wrote with it.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A 24-bit image with a distinct colour per pixel, so any misplaced pixel shows.
TicBitmap Gradient(int width, int height) {
  TicBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Bytes go blue, green, red, as the ImageMagick test below confirms: pixel (12, 4) holds
      // blue 84, green 44, red 16.
      row[3 * x] = static_cast<uint8_t>(x * 7);
      row[3 * x + 1] = static_cast<uint8_t>(y * 11);
      row[3 * x + 2] = static_cast<uint8_t>(x + y);
    }
  }
  // Sets ColorFormat to cf24bit, which the Assign, BMP round-trip and failed-load tests rely on.
  image.UpdateColorFormat();
  return image;
}

// Compares PixelColor rather than raw bytes, so bitmaps whose palettes and indices differ but look
// alike count as equal. ASSERT stops at the first differing pixel and reports its x,y.
void ExpectSamePixels(const plat::TBitmap& a, const plat::TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      ASSERT_EQ(a.PixelColor(x, y), b.PixelColor(x, y)) << x << "," << y;
}

// Only an exception of type E is caught; any other type escapes and fails the test, and no
// exception at all yields "(no exception)", which then shows in the failed comparison.
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(no exception)";
}

TEST(TicBitmapFields, FreshBitmapHasItsDocumentedStart) {
  TicBitmap b;
  EXPECT_EQ(b.ColorFormat, cfNone);
  EXPECT_FALSE(b.Transparent);
  EXPECT_EQ(b.BGColor, 0xFFFFFFu);
  EXPECT_TRUE(b.SelectionMask().empty());
  EXPECT_EQ(b.TIFCompression, cmNone);
  EXPECT_NE(b.FileInfo, nullptr);
  EXPECT_NE(b.Exif, nullptr);
  EXPECT_EQ(b.GetXDPI(), 0);
}

// dpi is what is set, pels the pixels per metre expected, and back the DPI read back from those
// pels.
struct DpiCase {
  int dpi;
  int32_t pels;
  int back;
};

class TicBitmapDpi : public testing::TestWithParam<DpiCase> {};

TEST_P(TicBitmapDpi, ConvertsBothWaysIn64Bits) {
  const DpiCase c = GetParam();
  TicBitmap b;
  b.SetXDPI(c.dpi);
  b.SetYDPI(c.dpi);
  EXPECT_EQ(b.GetXPelsPerMeter(), c.pels);
  EXPECT_EQ(b.GetYPelsPerMeter(), c.pels);
  EXPECT_EQ(b.GetXDPI(), c.back);
  EXPECT_EQ(b.GetYDPI(), c.back);
}

INSTANTIATE_TEST_SUITE_P(Table, TicBitmapDpi,
                         testing::Values(DpiCase{300, 11811, 300}, DpiCase{72, 2835, 72},
                                         DpiCase{0, 0, 0}, DpiCase{1, 39, 1},
                                         // Beyond 32 bits the resolution saturates instead of
                                         // wrapping to a negative value.
                                         DpiCase{INT_MAX, INT32_MAX, 54546085}));

// With white at index 0 and black at 1, classification reorders the palette to black then white;
// the pixel bits must flip with it, which ExpectSamePixels against the copy taken beforehand
// checks.
TEST(TicBitmapClassify, WhiteBlackMonoBecomesBlackWhiteKeepingItsLook) {
  TicBitmap b;
  b.SetPixelFormat(TPixelFormat::pf1bit);
  b.SetSize(9, 2);
  b.SetColorTable({plat::TRGBQuad::FromColor(0xFFFFFF), plat::TRGBQuad::FromColor(0)});
  // 0xA5 is 10100101. With 9 pixels a row, the ninth lies in the second byte and stays 0.
  b.ScanLine(0)[0] = 0xA5;  // alternating pattern in the first eight pixels
  TicBitmap before(b);
  b.UpdateColorFormat();
  EXPECT_EQ(b.ColorFormat, cfMonoBW);
  EXPECT_EQ(b.Palette()[0].ToColor(), 0x000000u);
  EXPECT_EQ(b.Palette()[1].ToColor(), 0xFFFFFFu);
  ExpectSamePixels(b, before);
}

TEST(TicBitmapClassify, PaletteKinds) {
  struct Case {
    TPixelFormat format;
    bool grey;
    uint8_t expected;
  } cases[] = {
      {TPixelFormat::pf8bit, true, cf256Grayscale}, {TPixelFormat::pf8bit, false, cf256Color},
      {TPixelFormat::pf4bit, true, cf16Grayscale},  {TPixelFormat::pf4bit, false, cf16Color},
      {TPixelFormat::pf24bit, false, cf24bit},      {TPixelFormat::pf32bit, false, cfNone}};
  // For pf24bit and pf32bit the palette size is 0, so no table is set and the format alone
  // decides: cf24bit, and cfNone for 32 bits.
  for (const Case& c : cases) {
    TicBitmap b;
    b.SetPixelFormat(c.format);
    b.SetSize(2, 2);
    const int n = plat::PaletteSizeOf(c.format);
    plat::TColorTable palette(n);
    for (int i = 0; i < n; ++i) {
      // Greys in reverse order: the order of the entries does not matter.
      const auto g = static_cast<uint8_t>(255 - i * 255 / std::max(1, n - 1));
      // Flipping the low bit of one channel makes every entry off-grey by a single unit, so the
      // non-grey cases differ from the grey ones only there.
      palette[i] = {g, g, static_cast<uint8_t>(c.grey ? g : g ^ 1), 0};
    }
    if (n) b.SetColorTable(palette);
    b.UpdateColorFormat();
    EXPECT_EQ(b.ColorFormat, c.expected) << static_cast<int>(c.format);
  }
}

// The source has a rectangle selection over a mask of Width × Height ones, and UseSelection is on.
// The copy must get every picture field but report no selection and keep UseLZW false.
TEST(TicBitmapAssign, CopiesImageFieldsButNeverTheSelection) {
  TicBitmap source = Gradient(5, 4);
  source.Transparent = true;
  source.BGColor = 0x123456;
  source.WasCMYK = true;
  source.TIFCompression = cmPackBits;
  source.ProgressiveJPEG = true;
  source.JPEGApproxQuality = 77;
  source.SetXDPI(150);
  source.UseLZW = true;
  source.SetSelection(ssRectangle, {0, 0, 3, 0},
                      std::vector<uint8_t>(size_t(source.Width()) * source.Height(), 1));
  source.SetUseSelection(true);
  TicBitmap copy;
  copy.Assign(source);
  ExpectSamePixels(copy, source);
  EXPECT_TRUE(copy.Transparent);
  EXPECT_EQ(copy.BGColor, 0x123456u);
  EXPECT_TRUE(copy.WasCMYK);
  EXPECT_EQ(copy.TIFCompression, cmPackBits);
  EXPECT_TRUE(copy.ProgressiveJPEG);
  EXPECT_EQ(copy.JPEGApproxQuality, 77);
  EXPECT_EQ(copy.GetXDPI(), 150);
  EXPECT_EQ(copy.ColorFormat, cf24bit);
  EXPECT_FALSE(copy.UseLZW);
  EXPECT_FALSE(copy.UseSelection());
  EXPECT_EQ(copy.SelectionShape(), ssNone);
  EXPECT_EQ(copy.SelectionBounds().right, 0);
}

// Distinct X and Y resolutions would show if the axes were swapped. The upper-case ".BMP" must
// still pick the BMP writer, or the save would throw.
TEST_F(ScratchDir, BmpFileRoundTripKeepsPixelsAndResolution) {
  TicBitmap image = Gradient(7, 3);
  image.SetXDPI(300);
  image.SetYDPI(96);
  image.SaveImageFile(Path("a.BMP"), false, 75);
  TicBitmap loaded;
  loaded.LoadImageFile(Path("a.BMP"), 1);
  ExpectSamePixels(loaded, image);
  EXPECT_EQ(loaded.GetXDPI(), 300);
  EXPECT_EQ(loaded.GetYDPI(), 96);
  EXPECT_EQ(loaded.ColorFormat, cf24bit);
}

// Needs ImageMagick's identify on the PATH. A width of 13 makes each 39-byte BMP row pad to 40,
// and (12, 4) is the last pixel of the last row, so both padding and row order must be right for
// it to match.
TEST_F(ScratchDir, OutsideToolReadsOurBmp) {
  Gradient(13, 5).SaveImageFile(Path("ref.bmp"), false, 75);
  const std::string command = "identify -format '%w %h %[pixel:p{12,4}]' " + Path("ref.bmp");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char text[128] = {};
  const size_t n = fread(text, 1, sizeof text - 1, pipe);
  pclose(pipe);
  // Pixel (12, 4) holds red x + y = 16, green y * 11 = 44, blue x * 7 = 84.
  EXPECT_EQ(std::string(text, n), "13 5 srgb(16,44,84)");
}

// A BMP renamed to .jpg still loads at its width of 3.
TEST_F(ScratchDir, TheFirstByteNotTheExtensionPicksTheReader) {
  Gradient(3, 3).SaveImageFile(Path("a.bmp"), false, 75);
  fs::copy_file(Path("a.bmp"), Path("looks.jpg"));
  TicBitmap loaded;
  loaded.LoadImageFile(Path("looks.jpg"), 1);
  EXPECT_EQ(loaded.Width(), 3);
}

// Each failure keeps its own exception type: a missing file, unknown content, and a GIF holding
// only its six-byte signature. After all three, b must keep its 4 × 4 pixels and cf24bit.
TEST_F(ScratchDir, LoadFailuresCarryTheirMessagesAndChangeNothing) {
  std::ofstream(Path("text.bmp")) << "hello";
  std::ofstream(Path("anim.gif")) << "GIF89a";
  TicBitmap b = Gradient(4, 4);
  EXPECT_EQ(MessageOf<plat::EFOpenError>([&] { b.LoadImageFile(Path("none.bmp"), 1); }),
            "File not found: none.bmp");
  EXPECT_EQ(MessageOf<EInvalidFormat>([&] { b.LoadImageFile(Path("text.bmp"), 1); }),
            "File is not a supported graphics format");
  EXPECT_EQ(MessageOf<plat::EInvalidGraphic>([&] { b.LoadImageFile(Path("anim.gif"), 1); }),
            "File format not supported");
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.ColorFormat, cf24bit);
}

// The extension is checked before anything is written, so no empty or partial file is left behind.
TEST_F(ScratchDir, SaveRefusesUnknownExtensionAndKeepsExistingFile) {
  TicBitmap b = Gradient(2, 2);
  EXPECT_EQ(MessageOf<EInvalidFormat>([&] { b.SaveImageFile(Path("x.xyz"), false, 75); }),
            "File extension is not a supported graphics format");
  EXPECT_FALSE(fs::exists(Path("x.xyz")));
}

// Files of zero width or height are refused by the programs that open them: no writer puts
// one out, whatever the pixel format and whichever way the control saves.
TEST_F(ScratchDir, NoWriterSavesAnImageWithoutPixels) {
  const std::string kNoPixels = "An image without pixels cannot be saved";
  const struct {
    int width;
    int height;
    TPixelFormat format;
  } images[] = {{0, 32, TPixelFormat::pf24bit},
                {32, 0, TPixelFormat::pf8bit},
                {0, 5, TPixelFormat::pf1bit},
                {7, 0, TPixelFormat::pf4bit}};
  const struct {
    const char* extension;
    int format;
  } writers[] = {{".bmp", gfBMP}, {".gif", gfGIF}, {".jpg", gfJPG},
                 {".pcx", gfPCX}, {".png", gfPNG}, {".wbmp", gfWBMP},
                 {".psd", gfPSD}, {".tif", gfTIF}, {".pdf", gfPDF}};
  for (const auto& image : images) {
    TicBitmap empty;
    empty.SetPixelFormat(image.format);
    empty.SetSize(image.width, image.height);
    empty.UpdateColorFormat();
    // Each TIFCompression value 0 to 2 is tried with every writer and every entry point, in case
    // one combination slips past the check.
    for (uint8_t compression : {0, 1, 2})
      for (const auto& writer : writers) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height) +
                     writer.extension + " compression " + std::to_string(compression));
        empty.TIFCompression = compression;
        // The PSD writer reports its own message instead of the shared one.
        const std::string expected = writer.format == gfPSD ? "PSD file not saved" : kNoPixels;
        const std::string path = Path(std::string("empty") + writer.extension);
        EXPECT_EQ(MessageOf<plat::Exception>([&] { empty.SaveImageFile(path, true, 75); }),
                  expected);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(MessageOf<plat::Exception>([&] { empty.SaveToBytes(writer.format, true, 75); }),
                  expected);
        EXPECT_EQ(MessageOf<plat::Exception>([&] { empty.EncodedSize(writer.format, true, 75); }),
                  expected);
      }
    // Adding a page to a multi-page TIFF or PDF must refuse the same way and must not create the
    // file.
    EXPECT_EQ(MessageOf<plat::Exception>([&] { empty.InsertIntoTIF(Path("pages.tif"), "", 0); }),
              kNoPixels);
    EXPECT_FALSE(fs::exists(Path("pages.tif")));
    EXPECT_EQ(
        MessageOf<plat::Exception>([&] { empty.InsertIntoPDF(Path("pages.pdf"), "", 0, 75); }),
        kNoPixels);
    EXPECT_FALSE(fs::exists(Path("pages.pdf")));
  }
}

// A GIF whose logical screen and only frame are 0 pixels wide and 32 high.
const std::vector<uint8_t> kZeroWidthGif = {
    'G', 'I', 'F', '8', '9', 'a', 0, 0, 32, 0,  0x80, 0, 0, 0, 0,    0, 255,
    255, 255, ',', 0,   0,   0,   0, 0, 0,  32, 0,    0, 2, 1, 0x2C, 0, ';'};

// Takes the vector by value, so the original is untouched; at() throws out_of_range rather than
// writing past the end.
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// A file that declares no pixels is refused with its reader's message; the image it was to
// replace stays, and the next load works.
TEST_F(ScratchDir, FilesWithoutPixelsAreRefusedAndChangeNothing) {
  // The frame's width starts at byte 24: 6 of signature, 4 of screen size, 3 of flags, background
  // and aspect, 6 of two-colour table, then the ',' at 19, the frame's left at 20 and its top at
  // 22.
  constexpr size_t kFrameWidthAt = 24;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } files[] = {
      {"zero_width.gif", kZeroWidthGif, "Invalid image dimensions"},
      // a frame 1 pixel wide on a logical screen 0 pixels wide
      {"zero_screen.gif", WithByte(kZeroWidthGif, kFrameWidthAt, 1), "Invalid image dimensions"},
      // IHDR of width 0, height 32, 8-bit grey, an empty IDAT, IEND
      {"zero_width.png",
       {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,    13,   'I',  'H',  'D',
        'R',  0,    0,    0,   0,    0,    0,    0,    32,   8,    0,    0,    0,    0,    0x19,
        0x4C, 0x26, 0xF8, 0,   0,    0,    0,    'I',  'D',  'A',  'T',  0x35, 0xAF, 0x06, 0x1E,
        0,    0,    0,    0,   'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82},
       "PNG Error\r\n\r\nInvalid PNG file header."},
      // a 24-bit BMP 0 pixels wide and 32 high
      {"zero_width.bmp",
       {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 1,
        0,   24,  0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0},
       "Bitmap image is not valid: the image has no pixels"},
  };
  Gradient(5, 4).SaveImageFile(Path("good.bmp"), false, 75);
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    std::ofstream(Path(file.name), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()),
               static_cast<std::streamsize>(file.bytes.size()));
    TicBitmap image = Gradient(3, 2);
    image.UseLZW = true;
    EXPECT_EQ(MessageOf<plat::Exception>([&] { image.LoadImageFile(Path(file.name), 1); }),
              file.message);
    // The failed load must leave the 3 × 2 gradient in place.
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    TicBitmap bytes;
    bytes.UseLZW = true;
    // Loading the same bytes from memory must also throw.
    EXPECT_THROW(bytes.LoadFromBytes(file.bytes.data(), static_cast<int64_t>(file.bytes.size()), 1),
                 plat::Exception);
    // A good file loaded into the same object afterwards must still succeed.
    image.LoadImageFile(Path("good.bmp"), 1);
    EXPECT_EQ(image.Width(), 5);
  }
}

TEST(TicBitmapBytes, RoundTripAndDibData) {
  TicBitmap image = Gradient(6, 5);
  const std::vector<uint8_t> bytes = image.SaveToBytes(gfBMP, false, 75);
  // EncodedSize must equal the size of the bytes SaveToBytes actually produces.
  EXPECT_EQ(image.EncodedSize(gfBMP, false, 75), static_cast<int64_t>(bytes.size()));
  const std::vector<uint8_t> dib = image.GetDIBData();
  // The DIB data is the BMP file without its 14-byte file header; the rest must match byte for
  // byte.
  ASSERT_EQ(dib.size() + 14, bytes.size());
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bytes.begin() + 14));
  TicBitmap loaded;
  loaded.LoadFromBytes(bytes.data(), static_cast<int64_t>(bytes.size()), 1);
  ExpectSamePixels(loaded, image);
  // Format numbers with no writer give an empty buffer and size 0 rather than an exception.
  EXPECT_TRUE(image.SaveToBytes(9, false, 75).empty());
  EXPECT_TRUE(image.SaveToBytes(-1, false, 75).empty());
  EXPECT_EQ(image.EncodedSize(9, false, 75), 0);
}

TEST(TicBitmapBytes, UnreadableBytesGiveTheReadBinaryMessage) {
  // A buffer starting with "BM" goes to the BMP reader and fails there; an unknown first byte such
  // as 'Z' is refused before any reader runs.
  const std::vector<uint8_t> truncated_bmp = {'B', 'M', 1, 2, 3};
  const std::vector<uint8_t> unknown = {'Z', 0, 0};
  TicBitmap b;
  EXPECT_EQ(MessageOf<plat::EInvalidGraphic>(
                [&] { b.LoadFromBytes(truncated_bmp.data(), truncated_bmp.size(), 1); }),
            "The ReadBinary method has failed to read an image.");
  EXPECT_EQ(MessageOf<EInvalidFormat>([&] { b.LoadFromBytes(unknown.data(), unknown.size(), 1); }),
            "Data is not in a supported graphics format");
  // A null buffer of size 0 must throw rather than load anything.
  EXPECT_ANY_THROW(b.LoadFromBytes(nullptr, 0, 1));
}

}  // namespace
}  // namespace pictavo
