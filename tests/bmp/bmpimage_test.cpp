/*
 * Checks how TBMPImage writes and reads BMP data, using in-memory streams only. Each test builds
 * an image with Image, saves it with Saved, and checks the bytes at fixed little-endian header
 * offsets. Two parameterized suites cover 24-bit row padding and the resolution round trip for
 * each listed pixel format. Single tests cover saving after existing stream data, a headers-only
 * file, the 12-byte core header, grey-palette detection and handing pixels to a TBitmap.
 */
#include "control/formats/bmp/bmpimage.h"

#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

namespace pictavo {
namespace {

using plat::TPixelFormat;

// Reads bytes at..at+3 as one little-endian value, so 46 00 00 00 gives 70; the caller keeps at +
// 3 inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

// The resolution arguments default to 0, so tests that do not care about resolution save zeros
// there.
TBMPImage Image(TPixelFormat format, int width, int height, int32_t x_ppm = 0, int32_t y_ppm = 0) {
  TBMPImage image;
  image.SetPixelFormat(format);
  image.SetSize(width, height);
  image.SetXPelsPerMeter(x_ppm);
  image.SetYPelsPerMeter(y_ppm);
  return image;
}

std::vector<uint8_t> Saved(const TBMPImage& image) {
  plat::TMemoryStream out;
  image.SaveToStream(out);
  return out.Bytes();
}

// row_size is the padded byte count of one 24-bit row, which the file size and the image-size
// field are both built from.
struct RowCase {
  int width;
  int height;
  int64_t row_size;
};

class Bmp24RowSizes : public testing::TestWithParam<RowCase> {};

TEST_P(Bmp24RowSizes, FileAndImageSizeFollowTheRowSize) {
  const RowCase c = GetParam();
  // A row holds 3 bytes a pixel, rounded up to a multiple of 4: width 5 gives 15, then 16; width 7
  // gives 21, then 24. Width 0 still reports 4.
  EXPECT_EQ(Bmp24RowSize(c.width), c.row_size);
  TBMPImage image = Image(TPixelFormat::pf24bit, c.width, c.height);
  if (c.width == 0) {
    // Programs refuse a BMP without pixels, so none is written.
    EXPECT_THROW(Saved(image), plat::EInvalidGraphic);
    return;
  }
  const std::vector<uint8_t> file = Saved(image);
  // For 5 x 3 this is 54 + 16 * 3 = 102, and it must match both the byte count and the size field
  // at offset 2. Offset 10 holds where the pixels start, 14 the 40-byte info header size, and 34
  // the pixel data size.
  const int64_t expected = 54 + c.row_size * c.height;
  EXPECT_EQ(static_cast<int64_t>(file.size()), expected);
  EXPECT_EQ(Le32(file, 2), expected);
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 34), c.row_size * c.height);
}

INSTANTIATE_TEST_SUITE_P(Widths, Bmp24RowSizes,
                         testing::Values(RowCase{0, 1, 4}, RowCase{1, 1, 4}, RowCase{4, 1, 12},
                                         RowCase{2, 2, 8}, RowCase{5, 3, 16}, RowCase{7, 2, 24}));

// Each row is 6 bytes padded to 8, so the file is 54 + 2 * 8 = 70 bytes. Rows are stored bottom
// first, so the bottom row starts at 54 and the top row at 62.
TEST(BMPImage, TwoByTwo24BitFileIsSeventyBytesWithRowsBottomUp) {
  TBMPImage image = Image(TPixelFormat::pf24bit, 2, 2);
  image.ScanLine(0)[0] = 0x11;  // top row, first blue byte
  image.ScanLine(1)[0] = 0x22;  // bottom row
  const std::vector<uint8_t> file = Saved(image);
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Le32(file, 2), 70u);
  EXPECT_EQ(Le32(file, 34), 16u);
  EXPECT_EQ(file[54], 0x22);
  EXPECT_EQ(file[62], 0x11);
}

class ResolutionRoundTrip : public testing::TestWithParam<TPixelFormat> {};

TEST_P(ResolutionRoundTrip, SaveAndLoadKeepBothFields) {
  TBMPImage image = Image(GetParam(), 3, 2, 3780, 2835);
  plat::TMemoryStream stream;
  image.SaveToStream(stream);
  stream.SetPosition(0);
  TBMPImage back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.GetXPelsPerMeter(), 3780);
  EXPECT_EQ(back.GetYPelsPerMeter(), 2835);
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, ResolutionRoundTrip,
                         testing::Values(TPixelFormat::pf1bit, TPixelFormat::pf4bit,
                                         TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                                         TPixelFormat::pf24bit, TPixelFormat::pf32bit));

// The 50 prefix bytes must survive, and the resolution fields must land at 38 and 42 relative to
// where this file starts, not to the start of the stream.
TEST(BMPImage, SavingBehindOtherDataPatchesTheResolutionOfItsOwnFile) {
  TBMPImage image = Image(TPixelFormat::pf8bit, 2, 2, 0x01020304, 0x05060708);
  const std::vector<uint8_t> prefix(50, 0xEE);
  plat::TMemoryStream stream(prefix);
  stream.SetPosition(50);
  image.SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50), prefix);
  EXPECT_EQ(Le32(bytes, 50 + 38), 0x01020304u);
  EXPECT_EQ(Le32(bytes, 50 + 42), 0x05060708u);
  EXPECT_EQ(stream.Position(), 50);
}

// Offset 22, the height, is left zero, so the load must throw. The resolution set beforehand must
// stay as it was, not take the header's 1 x 1.
TEST(BMPImage, FileOfExactly54BytesLeavesResolutionAlone) {
  // The headers of a 24-bit image 3 pixels wide and 0 high, resolution 1 x 1: no pixels follow.
  std::vector<uint8_t> file(54, 0);
  const std::pair<size_t, uint32_t> fields[] = {{2, 54}, {10, 54}, {14, 40}, {18, 3},
                                                {26, 1}, {28, 24}, {38, 1},  {42, 1}};
  file[0] = 'B';
  file[1] = 'M';
  for (const auto& [at, value] : fields)
    for (size_t k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(value >> (8 * k));
  TBMPImage image;
  image.SetXPelsPerMeter(77);
  image.SetYPelsPerMeter(88);
  plat::TMemoryStream stream(file);
  EXPECT_THROW(image.LoadFromStream(stream), plat::EInvalidGraphic);
  EXPECT_EQ(image.GetXPelsPerMeter(), 77);
  EXPECT_EQ(image.GetYPelsPerMeter(), 88);
}

// The core header stores 16-bit width, height, planes and bits, and 3-byte palette entries. Pixels
// start at 14 + 12 + 768 = 794, and two 2-pixel rows padded to 4 bytes add 8.
TEST(BMPImage, CoreHeaderGivesNoResolution) {
  // 12-byte core header, 8 bits, 2 x 2: the palette occupies bytes 26 onwards.
  std::vector<uint8_t> file(14 + 12 + 256 * 3 + 8, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[2] = static_cast<uint8_t>(file.size());
  file[3] = static_cast<uint8_t>(file.size() >> 8);
  file[10] = static_cast<uint8_t>((14 + 12 + 768) & 0xFF);
  file[11] = static_cast<uint8_t>((14 + 12 + 768) >> 8);
  file[14] = 12;
  file[18] = 2;  // width
  file[20] = 2;  // height
  file[22] = 1;  // planes
  file[24] = 8;  // bits
  for (size_t i = 26; i < 26 + 768; ++i) file[i] = 0x5A;
  TBMPImage image;
  plat::TMemoryStream stream(file);
  image.LoadFromStream(stream);
  EXPECT_EQ(image.GetXPelsPerMeter(), 0);
  EXPECT_EQ(image.GetYPelsPerMeter(), 0);
  EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf8bit);
}

// A palette counts as grey only when every entry has equal red, green and blue. A default 1-bit
// image passes and a default 4-bit one does not.
TEST(BMPImage, IsGrayscalePalette) {
  TBMPImage grey = Image(TPixelFormat::pf8bit, 2, 2);
  plat::TColorTable ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  grey.SetColorTable(ramp);
  EXPECT_TRUE(grey.IsGrayscalePalette());

  ramp[200].rgbRed = 1;
  grey.SetColorTable(ramp);
  EXPECT_FALSE(grey.IsGrayscalePalette());

  TBMPImage mono;
  mono.SetPixelFormat(TPixelFormat::pf1bit);
  EXPECT_TRUE(mono.IsGrayscalePalette());
  TBMPImage vga;
  vga.SetPixelFormat(TPixelFormat::pf4bit);
  EXPECT_FALSE(vga.IsGrayscalePalette());

  // A black pixel still does not make a grey palette.
  TBMPImage direct = Image(TPixelFormat::pf24bit, 1, 1);
  // A 24-bit image has no palette, so it is never grey.
  EXPECT_FALSE(direct.IsGrayscalePalette());
}

// The test checks that dest takes the width and that the pixel byte written before the call reads
// back from it.
TEST(BMPImage, AssignToABitmapSharesThePixels) {
  TBMPImage image = Image(TPixelFormat::pf24bit, 2, 1);
  image.ScanLine(0)[0] = 42;
  plat::TBitmap dest;
  image.AssignTo(dest);
  EXPECT_EQ(dest.Width(), 2);
  EXPECT_EQ(dest.ScanLine(0)[0], 42);
}

}  // namespace
}  // namespace pictavo
