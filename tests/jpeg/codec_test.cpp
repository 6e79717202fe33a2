/*
 * Checks the JPEG decoder against outside tools. Each test builds its input in a TScratch
 * directory, using cjpeg, ImageMagick convert, exiftool, or libjpeg called directly, and loads the
 * result into a TJPEGImageExtra. The decoded size, colour space, progressive flag and pixels are
 * then checked against identify's report and djpeg's float-DCT PNM output. Further tests cover the
 * grey identity palette, 8-bit quantising, density read from JFIF and EXIF, row padding in reused
 * memory, and the errors raised by empty, broken or short input.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <cstdio>
#include <cstring>

#include "control/formats/jpeg/jpeg_image.h"
#include "control/formats/jpeg/jpeg_segments.h"
#include "jpeg/jpeg_fixtures.h"
#include "platform/base/rounding.h"

namespace pictavo {
namespace {

using namespace pictavo::jpegtest;

constexpr int kWidth = 61;  // odd sizes exercise row padding and partial blocks
constexpr int kHeight = 37;

// Returns the image through a unique_ptr so a test can hold references to it and its bitmap for as
// long as the owner lives; errors from LoadFromFile reach the test uncaught.
std::unique_ptr<TJPEGImageExtra> LoadFile(const std::string& path) {
  auto jpeg = std::make_unique<TJPEGImageExtra>();
  jpeg->LoadFromFile(path);
  return jpeg;
}

// Largest difference between our decoded pixels and a PNM decoded by an outside tool.
int LargestDifference(const TBMPImage& bitmap, const TPnm& pnm) {
  int worst = 0;
  for (int y = 0; y < pnm.Height; ++y)
    for (int x = 0; x < pnm.Width; ++x) {
      plat::TColor c = bitmap.PixelColor(x, y);
      // Pixels are row-major with Channels bytes per pixel, e.g. x=2, y=1, width 61, three
      // channels gives (61 + 2) * 3 = 189; a one-channel PNM compares its single grey sample with
      // each of the bitmap's three components.
      const uint8_t* p = &pnm.Pixels[(static_cast<size_t>(y) * pnm.Width + x) * pnm.Channels];
      int channels[3] = {plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)};
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(channels[k] - p[pnm.Channels == 1 ? 0 : k]));
    }
  return worst;
}

// CMYK input encoded as YCCK, which no command-line tool here writes.
void WriteYcckFile(const std::string& path, int width, int height) {
  // libjpeg needs err set before jpeg_create_compress, and in_color_space set before
  // jpeg_set_defaults, whose defaults depend on it; jpeg_set_colorspace then makes the library
  // store the CMYK rows as YCCK.
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // Values stay in range for the 61 by 37 image: C = 4x reaches 240, M = 6 * row reaches 216, Y
  // stays 128, and K falls from 255 to 135 at x = 60.
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(x * 4);
      row[x * 4 + 1] = static_cast<uint8_t>(info.next_scanline * 6);
      row[x * 4 + 2] = 128;
      row[x * 4 + 3] = static_cast<uint8_t>(255 - x * 2);
    }
    JSAMPROW rows[1] = {row.data()};
    // One scanline per call; next_scanline advances by one each time, which ends the loop.
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// One decode case: make is the shell command, or "ycck" to write the file with WriteYcckFile;
// identify_colorspace is identify's name for the colour space; kind and progressive are the values
// the decoder must report.
struct TDecodeCase {
  const char* name;
  const char* make;  // shell command writing f.jpg from in.ppm
  const char* identify_colorspace;
  uint8_t kind;
  bool progressive;
};

class DecodeTable : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTable, AgreesWithDjpegAndIdentify) {
  const TDecodeCase& c = GetParam();
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), kWidth, kHeight);
  // The "ycck" sentinel is not a command and is never passed to Shell.
  if (std::string(c.make) == "ycck")
    WriteYcckFile(scratch.Path("f.jpg"), kWidth, kHeight);
  else
    Shell(scratch, c.make);

  auto owner = LoadFile(scratch.Path("f.jpg"));
  TJPEGImageExtra& jpeg = *owner;
  std::string identified =
      Shell(scratch, "identify -format '%w %h %[colorspace] %[interlace]' f.jpg");
  char colorspace[32] = {}, interlace[32] = {};
  int width = 0, height = 0;
  // All four fields must parse; %31s keeps each word inside its 32-byte buffer.
  ASSERT_EQ(
      std::sscanf(identified.c_str(), "%d %d %31s %31s", &width, &height, colorspace, interlace),
      4);
  EXPECT_EQ(jpeg.GetWidth(), width);
  EXPECT_EQ(jpeg.GetHeight(), height);
  EXPECT_STREQ(colorspace, c.identify_colorspace);
  EXPECT_EQ(jpeg.ColorSpaceKind, c.kind);
  // identify prints "None" only for a non-interlaced file, so its answer and the table's flag must
  // both match the decoder.
  EXPECT_EQ(jpeg.ProgressiveEncoding, std::string(interlace) != "None");
  EXPECT_EQ(jpeg.ProgressiveEncoding, c.progressive);

  const TBMPImage& bitmap = jpeg.GetBitmap();
  bool grey = c.kind == kColorSpaceGrayscale;
  // Grey decodes to an 8-bit bitmap; every other case, CMYK included, must come out as 24-bit RGB.
  EXPECT_EQ(bitmap.PixelFormat(), grey ? plat::TPixelFormat::pf8bit : plat::TPixelFormat::pf24bit);
  // The comma operator runs djpeg first and only then passes the path of its output to ReadBytes.
  TPnm reference = ReadPnm(ReadBytes(
      (Shell(scratch, "djpeg -dct float -pnm -outfile ref.pnm f.jpg"), scratch.Path("ref.pnm"))));
  ASSERT_EQ(reference.Width, bitmap.Width());
  ASSERT_EQ(reference.Height, bitmap.Height());
  EXPECT_LE(LargestDifference(bitmap, reference), 2) << c.name;
}

// The name lambda turns each case's name into the test's suffix, so names must be unique and
// usable as identifiers, which "baseline" and the others are.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeTable,
    ::testing::Values(
        TDecodeCase{"baseline", "cjpeg -quality 90 in.ppm > f.jpg", "sRGB", kColorSpaceYCbCr,
                    false},
        TDecodeCase{"progressive", "cjpeg -progressive in.ppm > f.jpg", "sRGB", kColorSpaceYCbCr,
                    true},
        TDecodeCase{"grey", "cjpeg -grayscale in.ppm > f.jpg", "Gray", kColorSpaceGrayscale, false},
        TDecodeCase{"rgb", "cjpeg -rgb in.ppm > f.jpg", "sRGB", kColorSpaceRGB, false},
        TDecodeCase{"cmyk", "convert in.ppm -colorspace CMYK f.jpg", "CMYK", kColorSpaceCMYK,
                    false},
        TDecodeCase{"ycck", "ycck", "CMYK", kColorSpaceCMYK, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A grey file keeps every one of its grey levels: no quantising to fewer colours on the way.
TEST(JpegDecode, GreyKeepsAllLevelsWithTheIdentityPalette) {
  TScratch scratch;
  // A 256 by 4 binary PGM whose rows each run 0 to 255, so every grey level appears; quality 100
  // keeps the levels close to djpeg's.
  std::string header = "P5\n256 4\n255\n";
  std::vector<uint8_t> pgm(header.begin(), header.end());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x) pgm.push_back(static_cast<uint8_t>(x));
  WriteBytes(scratch.Path("g.pgm"), pgm);
  Shell(scratch,
        "cjpeg -quality 100 g.pgm > g.jpg && djpeg -dct float -pnm -outfile ref.pgm g.jpg");
  auto owner = LoadFile(scratch.Path("g.jpg"));
  TJPEGImageExtra& jpeg = *owner;
  const TBMPImage& bitmap = jpeg.GetBitmap();
  ASSERT_EQ(bitmap.PixelFormat(), plat::TPixelFormat::pf8bit);
  ASSERT_EQ(bitmap.Palette().size(), 256u);
  // The identity palette maps index i to grey i, so a pixel byte equals its grey level.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bitmap.Palette()[i].rgbRed, i);
  TPnm reference = ReadPnm(ReadBytes(scratch.Path("ref.pgm")));
  // With one byte per pixel and width 256, row 1 of the reference starts at 256.
  for (int x = 0; x < 256; ++x) EXPECT_EQ(bitmap.ScanLine(1)[x], reference.Pixels[256 + x]) << x;
}

// Eight-bit output quantises a colour file to at most 236 colours that still look like it.
TEST(JpegDecode, EightBitOutputQuantisesColours) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), kWidth, kHeight);
  Shell(scratch, "cjpeg in.ppm > f.jpg && djpeg -dct float -pnm -outfile ref.pnm f.jpg");
  TJPEGImageExtra jpeg;
  // Chosen before LoadFromFile so this decode produces the 8-bit quantised bitmap.
  jpeg.SetPixelFormat(TJPEGPixelFormat::jf8Bit);
  jpeg.LoadFromFile(scratch.Path("f.jpg"));
  const TBMPImage& bitmap = jpeg.GetBitmap();
  ASSERT_EQ(bitmap.PixelFormat(), plat::TPixelFormat::pf8bit);
  EXPECT_LE(bitmap.Palette().size(), 236u);
  EXPECT_GT(bitmap.Palette().size(), 16u);
  TPnm reference = ReadPnm(ReadBytes(scratch.Path("ref.pnm")));
  int64_t total = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      plat::TColor c = bitmap.PixelColor(x, y);
      const uint8_t* p = &reference.Pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
      total += std::abs(plat::GetRValue(c) - p[0]) + std::abs(plat::GetGValue(c) - p[1]) +
               std::abs(plat::GetBValue(c) - p[2]);
    }
  // Mean absolute error per channel, using integer division: total / (61 * 37 * 3) = total / 6771
  // must be below 24.
  EXPECT_LT(total / (kWidth * kHeight * 3), 24);
}

struct TDensityCase {
  const char* name;
  const char* make;
  uint16_t x, y;
  plat::TDensityUnit unit;
};

// Units 1 and 2 are taken as they stand, in their unit; unit 0 gives the pixels' shape, and when
// that is square (or there is no JFIF header) the EXIF resolution is used.
TEST(JpegDecode, JfifDensityUnits) {
  constexpr plat::TDensityUnit kInch = plat::TDensityUnit::Inch;
  constexpr plat::TDensityUnit kCentimetre = plat::TDensityUnit::Centimetre;
  // In "aspect only, EXIF cm", 118 pixels per centimetre is reported in inches as 118 * 2.54 =
  // 299.72, rounded to 300; with no EXIF, cjpeg's 1:1 aspect is reported as 1 by 1 in inches.
  const TDensityCase cases[] = {
      {"dpi", "convert in.ppm -units PixelsPerInch -density 72x96 f.jpg", 72, 96, kInch},
      {"dpcm", "convert in.ppm -units PixelsPerCentimeter -density 28x40 f.jpg", 28, 40,
       kCentimetre},
      {"aspect only, EXIF inches",
       "cjpeg in.ppm > f.jpg && exiftool -q -overwrite_original "
       "-XResolution=300 -YResolution=150 -ResolutionUnit=inches f.jpg",
       300, 150, kInch},
      {"aspect only, EXIF cm",
       "cjpeg in.ppm > f.jpg && exiftool -q -overwrite_original "
       "-EXIF:XResolution=118 -EXIF:YResolution=118 -EXIF:ResolutionUnit=cm f.jpg",
       300, 300, kInch},
      {"JFIF and EXIF in cm",
       "cjpeg in.ppm > f.jpg && exiftool -q -overwrite_original "
       "-XResolution=118 -YResolution=118 -ResolutionUnit=cm f.jpg",
       118, 118, kCentimetre},
      {"dpi beats EXIF",
       "convert in.ppm -units PixelsPerInch -density 72x72 f.jpg && exiftool -q "
       "-overwrite_original -EXIF:XResolution=300 -EXIF:ResolutionUnit=inches f.jpg",
       72, 72, kInch},
      {"aspect only, no EXIF", "cjpeg in.ppm > f.jpg", 1, 1, kInch},
      {"an aspect that is not square beats EXIF",
       "convert in.ppm -units Undefined -density 1x4 f.jpg && exiftool -q "
       "-overwrite_original -EXIF:XResolution=300 -EXIF:YResolution=300 "
       "-EXIF:ResolutionUnit=inches f.jpg",
       1, 4, kInch},
  };
  for (const TDensityCase& c : cases) {
    // A fresh scratch directory per case keeps one case's f.jpg from being read by the next.
    TScratch scratch;
    WriteTestPpm(scratch.Path("in.ppm"), 16, 16);
    Shell(scratch, c.make);
    auto owner = LoadFile(scratch.Path("f.jpg"));
    TJPEGImageExtra& jpeg = *owner;
    EXPECT_EQ(jpeg.GetXDensity(), c.x) << c.name;
    EXPECT_EQ(jpeg.GetYDensity(), c.y) << c.name;
    EXPECT_EQ(jpeg.GetDensityUnit(), c.unit) << c.name;
  }
}

// Decoding skips clearing the new bitmap; when it gets the block of a picture given back just
// before, the row padding it never writes must not keep that picture's bytes.
TEST(JpegDecode, RowPaddingIsClearedInAReusedBlock) {
  constexpr int kBigWidth = 1001, kBigHeight = 1500;  // 4.5 MB, rows of 3003 bytes padded to 3004
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), kBigWidth, kBigHeight);
  Shell(scratch, "cjpeg -quality 90 in.ppm > f.jpg");
  {
    // Filled with 0xAB, padding byte included, then destroyed at the end of the block, so the
    // decode's allocation may reuse that memory.
    TBMPImage earlier;
    earlier.SetPixelFormat(plat::TPixelFormat::pf24bit);
    earlier.SetSize(kBigWidth, kBigHeight);
    for (int y = 0; y < kBigHeight; ++y) std::memset(earlier.ScanLine(y), 0xAB, 3004);
  }
  auto jpeg = LoadFile(scratch.Path("f.jpg"));
  const TBMPImage& bitmap = jpeg->GetBitmap();
  ASSERT_EQ(bitmap.RowBytes(), 3004);
  // Byte 3003 is the one padding byte of each 3004-byte row and must be zero.
  for (int y = 0; y < kBigHeight; ++y) ASSERT_EQ(bitmap.ScanLine(y)[3003], 0) << "row " << y;
  TPnm reference = ReadPnm(ReadBytes(
      (Shell(scratch, "djpeg -dct float -pnm -outfile ref.pnm f.jpg"), scratch.Path("ref.pnm"))));
  EXPECT_LE(LargestDifference(bitmap, reference), 2);
}

TEST(JpegDecode, FailuresAndEmptyInput) {
  TJPEGImageExtra jpeg;
  plat::TMemoryStream empty;
  // An empty stream leaves a 0 by 0 image without throwing.
  jpeg.LoadFromStream(empty);
  EXPECT_EQ(jpeg.GetWidth(), 0);
  EXPECT_EQ(jpeg.GetHeight(), 0);
  try {
    jpeg.SetWidth(10);
    // Reached only when SetWidth does not throw; a JPEG's size comes from its data alone.
    ADD_FAILURE();
  } catch (const plat::EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Cannot change the size of a JPEG image");
  }
  plat::TMemoryStream junk(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12});
  try {
    jpeg.LoadFromStream(junk);
    ADD_FAILURE();
  } catch (const EJPEG& e) {
    // rfind with position 0 matches only at the start, so this checks the message's prefix.
    EXPECT_EQ(std::string(e.what()).rfind("JPEG error #", 0), 0u) << e.what();
  }
  // Stored data whose length field claims more bytes than follow it.
  plat::TMemoryStream claims_more(std::vector<uint8_t>{0x10, 0, 0, 0, 0xFF, 0xD8});
  try {
    jpeg.ReadData(claims_more);
    ADD_FAILURE();
  } catch (const plat::EReadError& e) {
    EXPECT_STREQ(e.what(), "JPEG data ends early");
  }
}

}  // namespace
}  // namespace pictavo
