// The PSD codec: files ImageMagick writes load with ImageMagick's pixels; small hand-made files
// cover what it does not write; files we write are read back by ImageMagick and exiftool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/tiff/psd_image.h"
#include "platform/graphics/pixel_access.h"
#include "tiff/tiff_helpers.h"

namespace velmora_test {
namespace {

using pictavo::PutDWordBE;
using pictavo::PutWordBE;
using pictavo::TPSDImage;

// A PSD file put together by hand: header, the three sections, then the image data as given.
struct PsdParts {
  // The header fields default to a version-1, one-channel, 8-bit greyscale picture 9 wide and 2
  // high. RefusesWithTheMessageOfEachFault changes one field at a time from such a base to reach
  // each message.
  uint16_t version = 1;
  uint16_t channels = 1;
  uint32_t height = 2;
  uint32_t width = 9;
  uint16_t depth = 8;
  uint16_t mode = 1;
  // mode_data and resources are written verbatim as the colour mode data and image resources
  // sections, each behind its own 4-byte length. Build adds no padding of its own, so a resource
  // string must already be laid out as the reader expects.
  std::string mode_data;
  std::string resources;
  uint16_t compression = 0;
  // Written as given after the compression word. With compression 1 it must start with the table
  // of 2-byte big-endian row byte counts, one per row of each channel, followed by the packed rows
  // in channel order.
  std::string data;
};

// Only the header fields are set here; both sections and the data stay empty and version stays 1,
// so each test fills in what its case needs.
PsdParts Parts(uint16_t mode, uint16_t channels, uint16_t depth, uint32_t width, uint32_t height,
               uint16_t compression = 0) {
  PsdParts p;
  p.mode = mode;
  p.channels = channels;
  p.depth = depth;
  p.width = width;
  p.height = height;
  p.compression = compression;
  return p;
}

// The header is 26 bytes: "8BPS", version, six reserved zero bytes, channels, height, width, depth
// and mode. With both sections empty the image data begins at byte 40: 26 + 4 + 4 + 4 for the
// three section lengths, plus 2 for compression.
std::vector<uint8_t> Build(const PsdParts& p) {
  std::string out = "8BPS";
  PutWordBE(out, p.version);
  out.append(6, '\0');
  PutWordBE(out, p.channels);
  PutDWordBE(out, p.height);
  PutDWordBE(out, p.width);
  PutWordBE(out, p.depth);
  PutWordBE(out, p.mode);
  for (const std::string* section : {&p.mode_data, &p.resources}) {
    PutDWordBE(out, static_cast<uint32_t>(section->size()));
    out += *section;
  }
  // The layer and mask section is always empty, so the reader's only picture is the merged image
  // that follows.
  PutDWordBE(out, 0);
  PutWordBE(out, p.compression);
  out += p.data;
  return {out.begin(), out.end()};
}

// The stream reads the vector's own storage, so the bytes must stay alive until LoadFromStream
// returns; every caller passes a vector that outlives the call.
void Load(TPSDImage& psd, const std::vector<uint8_t>& bytes) {
  plat::TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  psd.LoadFromStream(stream);
}

// Only EInvalidGraphic is turned into its message. Any other exception escapes and fails the test,
// and "loaded" means no exception at all.
std::string LoadError(const std::vector<uint8_t>& bytes) {
  TPSDImage psd;
  try {
    Load(psd, bytes);
  } catch (const plat::EInvalidGraphic& e) {
    return e.what();
  }
  return "loaded";
}

// The Pascal name is padded so that its length byte plus its text is even. "Resolution" takes 1 +
// 10 = 11 bytes and gets one pad byte, and an empty name takes 2 bytes. The data is also padded to
// even, while the size field keeps the unpadded length.
std::string ResourceBlock(uint16_t id, const std::string& name, const std::string& data) {
  std::string block = "8BIM";
  PutWordBE(block, id);
  block += static_cast<char>(name.size());
  block += name;
  if (name.size() % 2 == 0) block += '\0';
  PutDWordBE(block, static_cast<uint32_t>(data.size()));
  block += data;
  if (data.size() % 2) block += '\0';
  return block;
}

// The resolution payload is 16 bytes: the x value in 16.16 fixed point, a 4-byte units word, the y
// value and the same units word. One DPI case cuts it to 12 bytes and expects 0 for both DPIs, so
// the reader wants the whole block.
std::string Resolution(uint32_t x_fixed, uint32_t y_fixed) {
  std::string data;
  PutDWordBE(data, x_fixed);
  PutDWordBE(data, 0x00010002);
  PutDWordBE(data, y_fixed);
  PutDWordBE(data, 0x00010002);
  return data;
}

class PsdImageMagick : public testing::Test {
 protected:
  void SetUp() override { WriteSources(dir_); }
  // Converts a source with ImageMagick and loads the result with our reader.
  std::string Convert(const std::string& source, const std::string& options,
                      const std::string& name) {
    // EXPECT rather than ASSERT, so a failed conversion is reported and the path is still
    // returned; the load that follows then fails on its own.
    EXPECT_TRUE(Shell(dir_, "convert " + source + " " + options + " " + name));
    return dir_.File(name);
  }
  ScratchDir dir_;
};

// ImageMagick 6.9.11 reads no indexed PSD (not even its own: "improper image header"), and shows
// the merged colours of an image with alpha un-matted from white; for those the referee is the
// picture ImageMagick wrote into the file.
TEST_F(PsdImageMagick, MergedImageOfEveryModeLoadsWithTheirPixels) {
  // tolerance is handed to ExpectSamePixels. It is nonzero only in the CMYK rows, the ones where
  // both sides must turn CMYK into RGB.
  const struct {
    const char* source;
    const char* options;
    uint16_t mode;
    const char* referee_options;  // null: ImageMagick reads the PSD itself
    int tolerance;
  } cases[] = {
      {"colour.ppm", "-depth 8", 3, nullptr, 0},
      {"colour.ppm", "-depth 8 -compress RLE", 3, nullptr, 0},
      {"colour.ppm", "-depth 8 -alpha set -channel A -evaluate set 40% +channel", 3, "-depth 8", 0},
      {"grey.pgm", "-depth 8", 1, nullptr, 0},
      {"grey.pgm", "-depth 8 -compress RLE", 1, nullptr, 0},
      {"colour.ppm", "-depth 8 -colorspace CMYK", 4, nullptr, 1},
      {"colour.ppm", "-depth 8 -colorspace CMYK -compress RLE", 4, nullptr, 1},
      {"colour.ppm", "-depth 8 -colors 20 -type palette", 2, "-depth 8 -colors 20", 0},
      {"colour.ppm", "-depth 16", 3, nullptr, 0},
      {"colour.ppm", "-depth 16 -colorspace CMYK", 4, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string path = Convert(c.source, c.options, "in.psd");
    TPSDImage psd;
    psd.LoadFromFile(path);
    EXPECT_EQ(psd.ColorMode, c.mode);
    EXPECT_EQ(psd.WasCMYK, c.mode == 4);
    // With referee options, ImageMagick converts the source a second time to a PPM, using the same
    // palette reduction where there is one. Without them, "[0]" makes ImageMagick read the first
    // image of the PSD itself.
    const std::string referee =
        c.referee_options ? Convert(c.source, c.referee_options, "referee.ppm") : path + "[0]";
    ExpectSamePixels(psd.Image, ReadWithImageMagick(dir_, referee), c.tolerance);
  }
}

TEST_F(PsdImageMagick, ResolutionBlockWithoutANameGivesTheDpi) {
  TPSDImage psd;
  psd.LoadFromFile(Convert("colour.ppm", "-depth 8 -units PixelsPerInch -density 300", "d.psd"));
  EXPECT_EQ(psd.XDPI, 300);
  EXPECT_EQ(psd.YDPI, 300);
}

// The 16-bit raw cases in the first test load, so the refusal here comes from 16-bit combined with
// RLE.
TEST_F(PsdImageMagick, SixteenBitRleIsRefused) {
  const std::string path = Convert("colour.ppm", "-depth 16 -compress RLE", "rle16.psd");
  EXPECT_EQ(LoadError(ReadBytes(path)), "Unsupported data format in PSD file");
}

TEST(PsdReader, BitmapModeInvertsAndDuotoneReadsItsFirstChannel) {
  // 9 pixels wide: two bytes a row; the format's 1 is black.
  PsdParts bitmap = Parts(0, 1, 1, 9, 2);
  // Row 0 is F0 80: bits 1111 0000 then 1, so pixels 0 to 3 and 8 are black. Row 1 is 0F 7F:
  // pixels 4 to 7 are black, and pixel 8 takes only the 0 top bit of 7F.
  bitmap.data = std::string("\xF0\x80\x0F\x7F", 4);
  PsdParts packed = bitmap;
  packed.compression = 1;
  // Each row's table entry is 3: a PackBits header of 1 copies the next 2 bytes literally, so both
  // rows decode to the same bytes as the raw file.
  packed.data = std::string("\x00\x03\x00\x03", 4) + std::string("\x01\xF0\x80\x01\x0F\x7F", 6);
  for (const PsdParts& parts : {bitmap, packed}) {
    TPSDImage psd;
    Load(psd, Build(parts));
    ASSERT_EQ(psd.Image.PixelFormat(), plat::TPixelFormat::pf1bit);
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(psd.Image.PixelColor(x, 0), x < 4 || x == 8 ? 0x000000u : 0xFFFFFFu) << x;
      EXPECT_EQ(psd.Image.PixelColor(x, 1), x >= 4 && x < 8 ? 0x000000u : 0xFFFFFFu) << x;
    }
  }
  // Raw rows keep no bits after the last pixel.
  TPSDImage raw;
  Load(raw, Build(bitmap));
  // In the file, row 0's second byte is 0x80. Inverting it alone would give 0x7F, so the 0x00 seen
  // here shows the seven bits past pixel 8 were cleared after inversion.
  EXPECT_EQ(raw.Image.ScanLine(0)[1], 0x00);

  // The first channel is 00 40 FF over 10 20 30 and the second is all 0x77. The expected greys
  // come from the first channel only, and the arbitrary mode data is skipped by its length.
  PsdParts duotone = Parts(8, 2, 8, 3, 2);
  duotone.mode_data = "duotone ink settings";
  duotone.data = std::string("\x00\x40\xFF\x10\x20\x30", 6) + std::string(6, '\x77');
  TPSDImage grey;
  Load(grey, Build(duotone));
  EXPECT_EQ(grey.Image.PixelColor(1, 0), plat::RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(grey.Image.PixelColor(2, 1), plat::RGB(0x30, 0x30, 0x30));
}

TEST(PsdReader, IndexedColoursComeFromTheColourModeData) {
  PsdParts indexed = Parts(2, 1, 8, 2, 1);
  // The 768-byte table is planar: 256 reds, then 256 greens, then 256 blues. Entry 0 stays all
  // zero, so the second pixel, index 0, reads as black.
  indexed.mode_data.assign(768, '\0');
  indexed.mode_data[5] = '\x11';        // red of entry 5
  indexed.mode_data[256 + 5] = '\x22';  // green
  indexed.mode_data[512 + 5] = '\x33';  // blue
  indexed.data = std::string("\x05\x00", 2);
  TPSDImage psd;
  Load(psd, Build(indexed));
  EXPECT_EQ(psd.Image.PixelColor(0, 0), plat::RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(psd.Image.PixelColor(1, 0), 0u);
  // A shorter table would take the colours from the resources behind it.
  indexed.mode_data.resize(767);
  EXPECT_EQ(LoadError(Build(indexed)), "Invalid PSD File");
}

TEST(PsdReader, ResolutionIsTheFirstResolutionBlockOfAnyName) {
  PsdParts parts = Parts(1, 1, 8, 1, 1);
  parts.data = "\x01";
  const std::string hidden = ResourceBlock(0x03ED, "Resolution", Resolution(7u << 16, 7u << 16));
  // Worked rounding: 0x012C8000 is 300 with fraction 0x8000, whose top bit is set, so it gives
  // 301. 0x0048FFFF is 72 with fraction 0xFFFF, so it gives 73. With no resources at all, both
  // DPIs stay 0.
  const struct {
    std::string resources;
    int32_t x, y;
  } cases[] = {
      // 16.16 values round to nearest on the top bit of the fraction.
      {ResourceBlock(0x03ED, "Resolution", Resolution(0x012C8000, 0x0048FFFF)), 301, 73},
      {ResourceBlock(0x03ED, "", Resolution(72u << 16, 96u << 16)), 72, 96},
      // "8BIM" inside another block's data is not a block.
      {ResourceBlock(0x0400, "", "xx" + hidden) +
           ResourceBlock(0x03ED, "", Resolution(5u << 16, 6u << 16)),
       5, 6},
      {ResourceBlock(0x03ED, "", Resolution(72u << 16, 96u << 16).substr(0, 12)), 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    parts.resources = c.resources;
    TPSDImage psd;
    Load(psd, Build(parts));
    EXPECT_EQ(psd.XDPI, c.x);
    EXPECT_EQ(psd.YDPI, c.y);
  }
}

TEST(PsdReader, ARowFoundCorruptAfterOthersWereDecodedLeavesNoPixels) {
  // Three planes of two 4-pixel rows; the last row stored decodes to 3 bytes.
  PsdParts p = Parts(3, 3, 8, 4, 2, 1);
  const std::string good(
      "\x03"
      "abcd",
      5),
      short_row(
          "\x02"
          "abc",
          4);
  for (int i = 0; i < 6; ++i) p.data += std::string("\x00", 1) + (i < 5 ? "\x05" : "\x04");
  for (int i = 0; i < 5; ++i) p.data += good;
  p.data += short_row;
  TPSDImage psd;
  EXPECT_THROW(Load(psd, Build(p)), plat::EInvalidGraphic);
  // The exception leaves no partly filled image behind, even though five of the six rows had
  // decoded.
  EXPECT_TRUE(psd.Image.GetEmpty());
  // The same file with the last row whole loads.
  p.data.replace(p.data.size() - short_row.size(), short_row.size(), good);
  // Table entry i sits at bytes 2i and 2i+1, so byte 11 is the low byte of the sixth entry; it
  // changes from 4 to 5 to match the whole row now in place.
  p.data[11] = '\x05';
  Load(psd, Build(p));
  EXPECT_EQ(psd.Image.Width(), 4);
  // The same object loads after its failed load. A 4-pixel row takes 12 bytes, and byte 9 is the
  // first byte of pixel 3, which the comment calls blue and which comes from the third plane's
  // 'd'.
  EXPECT_EQ(psd.Image.ScanLine(1)[9], 'd');  // the last pixel's blue
}

TEST(PsdReader, RefusesWithTheMessageOfEachFault) {
  // Each case starts from a valid 4x1 raw greyscale file holding "abcd" and changes one thing, so
  // only that change can cause the message.
  auto with = [](auto change) {
    PsdParts p = Parts(1, 1, 8, 4, 1);
    p.data = "abcd";
    change(p);
    return Build(p);
  };
  // The table says 4 bytes, but the row as stored is 5 bytes: a header of 3 plus four literal
  // bytes.
  const std::string too_long_row = std::string("\x00\x04", 2) + std::string(
                                                                    "\x03"
                                                                    "abcd",
                                                                    5);
  const struct {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {with([](PsdParts& p) { p.version = 2; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.width = 30001; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.height = 0x10001; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.channels = 25; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.depth = 4; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.mode = 5; }), "Invalid PSD File"},
      {with([](PsdParts& p) { p.mode = 9; }), "Lab mode in PSD file not supported"},
      {with([](PsdParts& p) { p.mode = 7; }), "Multichannel mode in PSD file not supported"},
      {with([](PsdParts& p) { p.mode = 0; }), "Unsupported data format in PSD file"},
      {with([](PsdParts& p) { p.compression = 2; }), "Invalid data in PSD File"},
      {with([](PsdParts& p) { p.data = "abc"; }), "Image data corrupt in PSD File"},
      // A row that decodes to one byte too many, and one whose table entry is one byte off.
      {with([&](PsdParts& p) { p.compression = 1, p.data = too_long_row; }),
       "Image data corrupt in PSD File"},
      {with([](PsdParts& p) {
         p.compression = 1, p.data = std::string("\x00\x06", 2) + std::string(
                                                                      "\x03"
                                                                      "abcdxx",
                                                                      7);
       }),
       "Image data corrupt in PSD File"},
      {with([](PsdParts& p) {
         p.compression = 1, p.data = std::string("\x00\x04", 2) + std::string(
                                                                      "\x03"
                                                                      "abcd",
                                                                      5);
       }),
       "Image data corrupt in PSD File"},
      {with([](PsdParts& p) {
         p.compression = 1, p.data = std::string("\x00\x05", 2) + std::string(
                                                                      "\x03"
                                                                      "abc",
                                                                      4);
       }),
       "Image data corrupt in PSD File"},
      // A section length that runs past the file.
      {[&] {
         std::vector<uint8_t> b = with([](PsdParts&) {});
         // Byte 29 is the low byte of the colour mode data length. Setting it makes that length
         // 240 in a 44-byte file.
         b[29] = 0xF0;
         return b;
       }(),
       "Invalid PSD File"},
      {std::vector<uint8_t>{'8', 'B', 'P', 'S', 0}, "Invalid PSD File"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.bytes), c.message);
  // The well-formed row of the same table decodes.
  PsdParts good = Parts(1, 1, 8, 4, 1, 1);
  // The table entry of 5 equals the stored row, and the row decodes to exactly the 4 bytes the
  // width needs.
  good.data = std::string("\x00\x05", 2) + std::string(
                                               "\x03"
                                               "abcd",
                                               5);
  EXPECT_EQ(LoadError(Build(good)), "loaded");
}

// --- the writer, with ImageMagick and exiftool as referees ---

plat::TBitmap Indexed(plat::TPixelFormat format, const plat::TColorTable& palette) {
  // Pixel (x, y) gets index (x + y) modulo the palette size, packed at the format's bits per
  // pixel. The palette must not be empty.
  plat::TBitmap image(13, 5, format);
  image.SetColorTable(palette);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      plat::SetIndexAt(image.ScanLine(y), x, plat::BitsPerPixel(format),
                       static_cast<uint8_t>((x + y) % palette.size()));
  return image;
}

class PsdWriter : public testing::Test {
 protected:
  // Every call writes the same out.psd, so each save replaces the previous one. XDPI and YDPI both
  // get dpi, and the fixture's file info is copied in.
  std::string Save(const plat::TBitmap& image, int32_t dpi = 0) {
    TPSDImage psd;
    psd.Assign(image);
    psd.XDPI = psd.YDPI = dpi;
    psd.FileInfo = file_info_;
    const std::string path = dir_.File("out.psd");
    psd.SaveToFile(path);
    return path;
  }
  std::string Tag(const std::string& path, const std::string& tag) {
    // exiftool -s3 prints the bare value; the trailing newlines are stripped so it compares with a
    // plain string.
    std::string value = Capture("exiftool -s3 -" + tag + " '" + path + "'");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  pictavo::TFileInfo file_info_;
  ScratchDir dir_;
};

TEST_F(PsdWriter, ModeFollowsThePixelsAndImageMagickReadsOurPixels) {
  // TRGBQuad holds blue, green, red, then a reserved byte, which is why {0, 0, 255, 0} is red.
  const plat::TRGBQuad black{0, 0, 0, 0}, white{255, 255, 255, 0}, red{0, 0, 255, 0},
      blue{255, 0, 0, 0};
  plat::TColorTable greys;
  // Sixteen evenly spaced greys, 0, 17, and so on up to 255. The expected Grayscale mode shows
  // that a 4-bit image with this palette is written as 8-bit grey.
  for (int i = 0; i < 16; ++i)
    greys.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(i * 17),
                     static_cast<uint8_t>(i * 17), 0});
  auto colour = [](plat::TPixelFormat format) {
    plat::TBitmap c(11, 7, plat::TPixelFormat::pf24bit);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 11; ++x) c.SetPixelColor(x, y, plat::RGB(x * 20, y * 30, x * y));
    // Each colour picture is drawn at 24 bits and then converted, so the 15-, 16- and 32-bit cases
    // hold the same picture in another layout.
    c.SetPixelFormat(format);
    return c;
  };
  const struct {
    plat::TBitmap image;
    const char* mode;
    const char* depth;
  } cases[] = {
      {Indexed(plat::TPixelFormat::pf1bit, {black, white}), "Bitmap", "1"},
      {Indexed(plat::TPixelFormat::pf1bit, {white, black}), "Bitmap", "1"},
      {Indexed(plat::TPixelFormat::pf1bit, {red, blue}), "Indexed", "8"},
      {Indexed(plat::TPixelFormat::pf4bit, greys), "Grayscale", "8"},
      {Indexed(plat::TPixelFormat::pf8bit, {red, blue, white, black, red}), "Indexed", "8"},
      {colour(plat::TPixelFormat::pf24bit), "RGB", "8"},
      // Layouts of loaded BMP files, which the format has no mode for.
      {colour(plat::TPixelFormat::pf15bit), "RGB", "8"},
      {colour(plat::TPixelFormat::pf16bit), "RGB", "8"},
      {colour(plat::TPixelFormat::pf32bit), "RGB", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = Save(c.image);
    EXPECT_EQ(Tag(path, "ColorMode"), c.mode);
    EXPECT_EQ(Tag(path, "BitDepth"), c.depth);
    // Non-indexed files are checked against ImageMagick's reading of the first image. Indexed ones
    // are read back with our own reader, one pixel at a time.
    if (std::string(c.mode) != "Indexed") {
      ExpectSamePixels(c.image, ReadWithImageMagick(dir_, path + "[0]"));
      continue;
    }
    TPSDImage back;  // ImageMagick reads no indexed PSD
    back.LoadFromFile(path);
    for (int y = 0; y < c.image.Height(); ++y)
      for (int x = 0; x < c.image.Width(); ++x)
        ASSERT_EQ(back.Image.PixelColor(x, y), c.image.PixelColor(x, y)) << x << "," << y;
  }
}

TEST_F(PsdWriter, ResolutionAndFileInfoReachExiftoolAndComeBack) {
  file_info_.Caption = "Harbour at dawn";
  file_info_.Keywords = {"boats", "fog"};
  // HasFileInfo is set together with the fields; every other file info here is written only with
  // this flag on.
  file_info_.HasFileInfo = true;
  const std::string path = Save(Indexed(plat::TPixelFormat::pf8bit, {{1, 2, 3, 0}}), 300);
  EXPECT_EQ(Tag(path, "XResolution"), "300");
  EXPECT_EQ(Tag(path, "YResolution"), "300");
  EXPECT_EQ(Tag(path, "Caption-Abstract"), "Harbour at dawn");
  EXPECT_EQ(Tag(path, "Keywords"), "boats, fog");
  TPSDImage back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.XDPI, 300);
  EXPECT_EQ(back.FileInfo.Caption, "Harbour at dawn");
  EXPECT_EQ(back.FileInfo.Keywords, file_info_.Keywords);

  // No DPI and no file info: an empty resource section.
  file_info_ = {};
  const std::vector<uint8_t> bare =
      ReadBytes(Save(Indexed(plat::TPixelFormat::pf1bit, {{}, {}}), 0));
  ASSERT_GT(bare.size(), 34u + 768u);
  // Bytes 798 to 801 hold the resource section's length: 26 header bytes, then the 4-byte mode
  // data length, then 768 bytes of table. All four are zero.
  EXPECT_EQ(std::vector<uint8_t>(bare.begin() + 26 + 4 + 768, bare.begin() + 34 + 768),
            std::vector<uint8_t>(4, 0));
}

TEST_F(PsdWriter, ImagesWithoutAPsdFormWriteNothing) {
  // Both pictures have one side of 30001, the width the reader refuses in
  // RefusesWithTheMessageOfEachFault.
  const plat::TBitmap wide(30001, 1, plat::TPixelFormat::pf8bit);
  const plat::TBitmap tall(3, 30001, plat::TPixelFormat::pf32bit);
  for (const plat::TBitmap* image : {&wide, &tall}) {
    TPSDImage psd;
    psd.Assign(*image);
    plat::TMemoryStream out;
    EXPECT_THROW(
        {
          try {
            // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
            // type. The stream must then still be empty: the refusal comes before any byte is
            // written.
            psd.SaveToStream(out);
          } catch (const pictavo::EFileNotSaved& e) {
            EXPECT_STREQ(e.what(), "PSD file not saved");
            throw;
          }
        },
        pictavo::EFileNotSaved);
    EXPECT_EQ(out.Size(), 0);
  }
  uint16_t format = 0;
  plat::THandle data = 0, palette = 0;
  TPSDImage psd;
  // This TPSDImage was never assigned, and putting it on the clipboard raises EInvalidGraphic.
  EXPECT_THROW(psd.SaveToClipboardFormat(format, data, palette), plat::EInvalidGraphic);
}

}  // namespace
}  // namespace velmora_test
