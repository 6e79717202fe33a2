// The codec against ImageMagick: files it writes are read by us, files we write are read by it
// and checked by pngcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "control/formats/png/png_image.h"
#include "platform/graphics/resolution.h"
#include "png_test_util.h"

namespace pictavo {
namespace {

using pngtest::Bytes;

// One ImageMagick-made PNG: the colour type and bit depth its header must carry, the convert
// options that shape its pixels, and the pixel format the codec must load it into.
struct MagickFixture {
  const char* name;
  int color_type;
  int depth;
  const char* operations;
  plat::TPixelFormat expected_format;
};

// Covers PNG colour types 0, 2, 3, 4 and 6. The 2-bit and 4-bit data load as pf4bit; 16-bit grey
// and both grey-alpha depths load as pf8bit; 16-bit colour and colour with alpha load as pf24bit.
const MagickFixture kFixtures[] = {
    {"grey1", 0, 1, "-colorspace gray -posterize 2", plat::TPixelFormat::pf1bit},
    {"grey2", 0, 2, "-colorspace gray -posterize 4", plat::TPixelFormat::pf4bit},
    {"grey4", 0, 4, "-colorspace gray -posterize 16", plat::TPixelFormat::pf4bit},
    {"grey8", 0, 8, "-colorspace gray -depth 8", plat::TPixelFormat::pf8bit},
    {"grey16", 0, 16, "-colorspace gray -depth 16", plat::TPixelFormat::pf8bit},
    {"rgb8", 2, 8, "-depth 8", plat::TPixelFormat::pf24bit},
    {"rgb16", 2, 16, "-depth 16", plat::TPixelFormat::pf24bit},
    {"palette1", 3, 1, "+dither -colors 2", plat::TPixelFormat::pf1bit},
    {"palette2", 3, 2, "+dither -colors 4", plat::TPixelFormat::pf4bit},
    {"palette4", 3, 4, "+dither -colors 16", plat::TPixelFormat::pf4bit},
    {"palette8", 3, 8, "+dither -colors 200", plat::TPixelFormat::pf8bit},
    {"greyalpha8", 4, 8, "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 8",
     plat::TPixelFormat::pf8bit},
    {"greyalpha16", 4, 16, "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 16",
     plat::TPixelFormat::pf8bit},
    {"rgba8", 6, 8, "-alpha set -channel A -fx j/h +channel -depth 8", plat::TPixelFormat::pf24bit},
    {"rgba16", 6, 16, "-alpha set -channel A -fx j/h +channel -depth 16",
     plat::TPixelFormat::pf24bit},
};

// Makes the fixture with ImageMagick and checks it got the header asked for.
Bytes MakeMagickPng(const pngtest::ScratchDir& dir, const MagickFixture& f, bool interlaced,
                    const std::string& size = "37x21",
                    const std::string& source = "-seed 5 plasma:fractal") {
  std::string path = dir / "magick.png";
  // The png: defines fix the colour type and bit depth instead of leaving the choice to
  // ImageMagick, and bKGD is left out of the file.
  std::string command =
      "convert -size " + size + " " + source + " " + f.operations +
      " -define png:exclude-chunk=bKGD -define png:color-type=" + std::to_string(f.color_type) +
      " -define png:bit-depth=" + std::to_string(f.depth) +
      (interlaced ? " -interlace PNG" : " -interlace none") + " PNG:'" + path + "'";
  pngtest::CommandResult r = pngtest::Run(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
  Bytes file = pngtest::ReadBytes(path);
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 for length, 4 for type, 13 of
  // data, 4 for CRC), so IHDR's data start at byte 16.
  EXPECT_GT(file.size(), 33u);
  if (file.size() > 33) {
    // In IHDR's data, after the 4-byte width and height, byte 24 is the bit depth, byte 25 the
    // colour type and byte 28 the interlace method.
    EXPECT_EQ(file[24], f.depth) << f.name;
    EXPECT_EQ(file[25], f.color_type) << f.name;
    EXPECT_EQ(file[28], interlaced ? 1 : 0) << f.name;
  }
  return file;
}

// Each case runs once per fixture, both plain and Adam7 interlaced.
class MagickFixtureTest : public ::testing::TestWithParam<std::tuple<MagickFixture, bool>> {
 protected:
  pngtest::ScratchDir dir_;
};

TEST_P(MagickFixtureTest, DecodesToTheSamePixelsAsImageMagickReads) {
  const auto& [fixture, interlaced] = GetParam();
  Bytes made = MakeMagickPng(dir_, fixture, interlaced);
  // The image data split over many small IDAT chunks must decode as one stream.
  auto chunks = pngtest::ResplitImageData(pngtest::SplitChunks(made), 16);
  // More than two IDAT chunks remain after the split, so the decoder's joining must really cross
  // chunk boundaries.
  ASSERT_GT(std::count_if(chunks.begin(), chunks.end(), [](auto& c) { return c.type == "IDAT"; }),
            2);
  std::string path = dir_ / "split.png";
  pngtest::WriteBytes(path, pngtest::JoinChunks(chunks));

  TPNGImage png;
  png.LoadFromFile(path);
  EXPECT_EQ(png.Width(), 37);
  EXPECT_EQ(png.Height(), 21);
  EXPECT_EQ(png.PixelFormat(), fixture.expected_format);
  EXPECT_EQ(pngtest::BitmapPixels(png), pngtest::MagickPixels(path));
  // After loading, the chunk list holds a single IDAT, however many the file had.
  int idats = 0;
  for (int i = 0; i < png.Chunks().Count(); ++i)
    idats += dynamic_cast<TChunkIDAT*>(&png.Chunks().Item(i)) != nullptr;
  EXPECT_EQ(idats, 1);
  // The one IDAT keeps the data of all of the file's, joined in file order.
  Bytes joined;
  for (const auto& c : chunks)
    if (c.type == "IDAT") joined.insert(joined.end(), c.data.begin(), c.data.end());
  EXPECT_EQ(png.Chunks().Find<TChunkIDAT>()->ChunkData.Bytes(), joined);
}

// Names each case after its fixture and interlace, such as grey1_adam7.
INSTANTIATE_TEST_SUITE_P(ColourTypeDepthInterlace, MagickFixtureTest,
                         ::testing::Combine(::testing::ValuesIn(kFixtures), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_adam7" : "_plain");
                         });

TEST(MagickFixture, TwoBitGreyBecomesFourBitValuesOverARepeatedPalette) {
  pngtest::ScratchDir dir;
  // A gradient in 2-bit grey uses all four levels, so every palette slot is reached.
  Bytes made = MakeMagickPng(dir, kFixtures[1], false, "37x21", "gradient:");
  TPNGImage png;
  plat::TMemoryStream stream(made);
  png.LoadFromStream(stream);
  ASSERT_EQ(png.PixelFormat(), plat::TPixelFormat::pf4bit);
  // The 16 entries hold the four grey levels over and over: entry k equals entry k mod 4.
  ASSERT_EQ(png.Palette().size(), 16u);
  for (int k = 4; k < 16; ++k) EXPECT_EQ(png.Palette()[k], png.Palette()[k % 4]) << k;
  std::set<int> values;
  for (int y = 0; y < png.Height(); ++y)
    for (int x = 0; x < png.Width(); ++x) {
      // Two pixels share a byte, and the even-numbered pixel sits in the high nibble.
      uint8_t byte = png.ScanLine(y)[x / 2];
      values.insert((x & 1) ? byte & 0x0F : byte >> 4);
    }
  // The 2-bit values 0 to 3 come out as 0, 5, 10 and 15, each multiplied by 5.
  EXPECT_EQ(values, (std::set<int>{0, 5, 10, 15}));
}

TEST(MagickFixture, OnePixelWideInterlacedImageSkipsTheEmptyPasses) {
  pngtest::ScratchDir dir;
  // At width 1, the Adam7 passes that start past column 0 hold no pixels, and the decoder must
  // step over them. The test uses a 4-bit grey fixture and a 16-bit RGB fixture.
  for (const MagickFixture& f : {kFixtures[2], kFixtures[6]}) {
    Bytes made = MakeMagickPng(dir, f, true, "1x9");
    std::string path = dir / "magick.png";
    TPNGImage png;
    png.LoadFromFile(path);
    EXPECT_EQ(png.Width(), 1);
    EXPECT_EQ(png.Height(), 9);
    EXPECT_EQ(pngtest::BitmapPixels(png), pngtest::MagickPixels(path)) << f.name;
  }
}

TEST(MagickFixture, GammaChunkCorrectsTheGreyPalette) {
  pngtest::ScratchDir dir;
  Bytes made = MakeMagickPng(dir, kFixtures[3], false);
  std::string plain = dir / "magick.png";
  Bytes grey_levels = pngtest::MagickPixels(plain);
  // Gamma 1.0 stored instead of ImageMagick's own colour chunks.
  std::vector<pngtest::RawChunk> chunks;
  for (auto& c : pngtest::SplitChunks(made)) {
    if (c.type == "gAMA" || c.type == "cHRM" || c.type == "sRGB") continue;
    chunks.push_back(c);
    if (c.type == "IHDR") chunks.push_back({"gAMA", {0x00, 0x01, 0x86, 0xA0}});
  }
  plat::TMemoryStream stream(pngtest::JoinChunks(chunks));
  TPNGImage png;
  png.LoadFromStream(stream);
  Bytes ours = pngtest::BitmapPixels(png);
  ASSERT_EQ(ours.size(), grey_levels.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    // With gamma 1.0 stored, each level is raised to 1/2.2. For example, level 128 is 0.502 of
    // full scale, and 0.502 to the power 0.4545 is 0.731, which is 186 after multiplying by 255.
    double expected = 255.0 * std::pow(grey_levels[i] / 255.0, 1 / 2.2);
    EXPECT_NEAR(ours[i], expected, 0.5001) << i;
  }
}

// --- tRNS written by ImageMagick -------------------------------------------------------------

struct TransparencyFixture {
  const char* name;
  const char* prepare;  // makes src.png
  const char* write;    // options for the file with the top-left colour made transparent
};

// Three colour types that take a tRNS chunk: 8-bit grey, 16-bit RGB, and a palette of at most 8
// colours.
const TransparencyFixture kTransparency[] = {
    {"grey", "-colorspace gray -posterize 16 -depth 8",
     "-define png:color-type=0 -define png:bit-depth=8 PNG:"},
    {"rgb16", "-depth 8", "-define png:color-type=2 -define png:bit-depth=16 PNG:"},
    {"palette", "+dither -colors 8", "PNG8:"},
};

class TransparencyTest : public ::testing::TestWithParam<TransparencyFixture> {};

TEST_P(TransparencyTest, TopLeftColourBecomesTheTransparentColour) {
  const TransparencyFixture& f = GetParam();
  pngtest::ScratchDir dir;
  std::string src = dir / "src.png", out = dir / "trns.png";
  ASSERT_EQ(pngtest::Run("convert -size 37x21 -seed 5 plasma:fractal " + std::string(f.prepare) +
                         " '" + src + "'")
                .status,
            0);
  // ImageMagick prints the colour of pixel (0,0) in its own notation, which -transparent then
  // takes back as input.
  std::string colour = pngtest::Run("convert '" + src + "' -format '%[pixel:p{0,0}]' info:").output;
  pngtest::CommandResult r =
      pngtest::Run("convert '" + src + "' -transparent '" + colour +
                   "' -define png:exclude-chunk=bKGD " + f.write + "'" + out + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  auto chunks = pngtest::SplitChunks(pngtest::ReadBytes(out));
  // The test only means something if ImageMagick chose a tRNS chunk to hold the transparency.
  ASSERT_TRUE(std::any_of(chunks.begin(), chunks.end(), [](auto& c) { return c.type == "tRNS"; }));

  TPNGImage png;
  png.LoadFromFile(out);
  EXPECT_TRUE(png.HasTransparentColor);
  Bytes magick = pngtest::MagickPixels(out);
  // The transparent colour the codec reports must be the top-left pixel as ImageMagick reads it.
  EXPECT_EQ(png.TransparentColor, plat::RGB(magick[0], magick[1], magick[2]));
  EXPECT_EQ(pngtest::BitmapPixels(png), magick);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransparencyTest, ::testing::ValuesIn(kTransparency),
                         [](const auto& info) { return std::string(info.param.name); });

// Declared here for the netpbm test; it is defined with the written-file tests below.
std::vector<int> RowFilterTypes(const Bytes& file, int64_t row_bytes, int rows);

// One filter type on every row (netpbm's pnmtopng forces it), for each pixel size a filter looks
// back by (1, 2, 3, 4, 6 and 8 bytes): each size has its own Average and Paeth loop.
TEST(NetpbmFixture, EachFilterAtEachPixelSizeDecodesAsImageMagickReads) {
  pngtest::ScratchDir dir;
  const std::string plasma = "convert -size 37x21 -seed 5 plasma:fractal ";
  // Makes PPM and PGM sources at 8 and 16 bits, plus gradients that pnmtopng takes as the alpha
  // channel.
  ASSERT_EQ(
      pngtest::Run(plasma + "-depth 8 '" + (dir / "rgb8.ppm") + "' && " + plasma + "-depth 16 '" +
                   (dir / "rgb16.ppm") + "' && " + plasma + "-colorspace gray -depth 8 '" +
                   (dir / "grey8.pgm") + "' && " + plasma + "-colorspace gray -depth 16 '" +
                   (dir / "grey16.pgm") + "' && " + "convert -size 37x21 gradient: -depth 8 '" +
                   (dir / "alpha8.pgm") + "' && convert -size 37x21 gradient: -depth 16 '" +
                   (dir / "alpha16.pgm") + "'")
          .status,
      0);
  struct Source {
    const char* pnm;
    const char* alpha;  // empty: none
    int bpp;
  };
  // bpp is bytes per pixel in the PNG. Grey with 8-bit alpha takes 2, the same as plain 16-bit
  // grey, and 16-bit RGBA takes 8.
  const Source sources[] = {{"grey8.pgm", "", 1},           {"grey16.pgm", "", 2},
                            {"grey8.pgm", "alpha8.pgm", 2}, {"rgb8.ppm", "", 3},
                            {"rgb8.ppm", "alpha8.pgm", 4},  {"rgb16.ppm", "", 6},
                            {"rgb16.ppm", "alpha16.pgm", 8}};
  // Indexed by PNG filter type, 1 for Sub up to 4 for Paeth; index 0 is never run.
  const char* filters[] = {"", "sub", "up", "avg", "paeth"};
  for (const Source& source : sources)
    for (int filter = 1; filter <= 4; ++filter) {
      SCOPED_TRACE(std::string(source.pnm) + " " + source.alpha + " " + filters[filter]);
      const std::string path = dir / "netpbm.png";
      // No alpha option is given when the source has none.
      const std::string alpha =
          *source.alpha ? " -alpha='" + (dir / source.alpha) + "'" : std::string();
      ASSERT_EQ(pngtest::Run(std::string("pnmtopng -") + filters[filter] + alpha + " '" +
                             (dir / source.pnm) + "' > '" + path + "'")
                    .status,
                0);
      const Bytes made = pngtest::ReadBytes(path);
      // Each row is 37 pixels times the bytes per pixel, for example 37 × 6 = 222 bytes for 16-bit
      // RGB, over 21 rows.
      const std::vector<int> types = RowFilterTypes(made, int64_t{37} * source.bpp, 21);
      // All 21 rows must carry the filter asked for; otherwise the file does not test that filter.
      ASSERT_EQ(std::count(types.begin(), types.end(), filter), 21);
      TPNGImage png;
      png.LoadFromFile(path);
      EXPECT_EQ(pngtest::BitmapPixels(png), pngtest::MagickPixels(path));
    }
}

// --- files we write --------------------------------------------------------------------------

// Gradients with noise: every filter type gets rows it wins on.
plat::TBitmap PatternBitmap(plat::TPixelFormat format, int width, int height) {
  plat::TBitmap bitmap(width, height, format);
  uint32_t state = 99;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int64_t i = 0; i < bitmap.RowBytes(); ++i) {
      // A linear congruential step from a fixed seed, so every run gets the same noise.
      state = state * 1103515245 + 12345;
      // The top half ramps by 3 per byte and by 1 per row; the bottom half is noise from 0 to 15
      // plus the row number.
      row[i] = static_cast<uint8_t>(y < height / 2 ? i * 3 + y : ((state >> 24) & 0x0F) + y);
    }
  }
  return bitmap;
}

// One save: the pixel format, whether a transparent colour is set, and the chunks pngcheck must
// list, in that order.
struct WrittenCase {
  const char* name;
  plat::TPixelFormat format;
  bool transparent;
  std::vector<std::string> chunk_order;
};

// Formats of up to 8 bits carry a PLTE; tRNS comes after any PLTE and before the image data.
const WrittenCase kWritten[] = {
    {"bits1", plat::TPixelFormat::pf1bit, false, {"IHDR", "PLTE", "IDAT", "IEND"}},
    {"bits4", plat::TPixelFormat::pf4bit, false, {"IHDR", "PLTE", "IDAT", "IEND"}},
    {"bits8", plat::TPixelFormat::pf8bit, false, {"IHDR", "PLTE", "IDAT", "IEND"}},
    {"bits24", plat::TPixelFormat::pf24bit, false, {"IHDR", "IDAT", "IEND"}},
    {"bits32", plat::TPixelFormat::pf32bit, false, {"IHDR", "IDAT", "IEND"}},
    {"bits8_transparent",
     plat::TPixelFormat::pf8bit,
     true,
     {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}},
    {"bits24_transparent", plat::TPixelFormat::pf24bit, true, {"IHDR", "tRNS", "IDAT", "IEND"}},
};

class WrittenFileTest : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenFileTest, PassesPngcheckAndImageMagickSeesOurPixels) {
  const WrittenCase& c = GetParam();
  pngtest::ScratchDir dir;
  std::string path = dir / "ours.png";
  TPNGImage png;
  png.Assign(PatternBitmap(c.format, 45, 30));
  png.HasTransparentColor = c.transparent;
  // The transparent colour is taken from pixel (3, 0), so it is a colour the image really holds.
  png.TransparentColor = png.PixelColor(3, 0);
  png.SaveToFile(path);

  pngtest::CommandResult check = pngtest::Run("pngcheck -v '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
  EXPECT_EQ(pngtest::PngcheckChunkOrder(check.output), c.chunk_order) << check.output;
  EXPECT_EQ(pngtest::MagickPixels(path), pngtest::BitmapPixels(png));

  if (c.transparent) {
    for (auto& chunk : pngtest::SplitChunks(pngtest::ReadBytes(path)))
      if (chunk.type == "tRNS" && c.format == plat::TPixelFormat::pf24bit) {
        EXPECT_EQ(chunk.data.size(), 6u);
      }
    TPNGImage back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.HasTransparentColor);
    EXPECT_EQ(back.TransparentColor, png.TransparentColor);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenFileTest, ::testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// The filter type byte of every row in our file's image data.
std::vector<int> RowFilterTypes(const Bytes& file, int64_t row_bytes, int rows) {
  Bytes data;
  // The image data can be split over several IDAT chunks, so all of them are joined before
  // inflating.
  for (auto& c : pngtest::SplitChunks(file))
    if (c.type == "IDAT") data.insert(data.end(), c.data.begin(), c.data.end());
  // Each row inflates to one filter byte plus row_bytes. For 40-byte rows and 2 rows that is 82
  // bytes, with the filter types at offsets 0 and 41. Rows are taken in file order, so this only
  // fits images without interlace.
  Bytes raw = pngtest::Inflate(data, static_cast<size_t>((row_bytes + 1) * rows));
  std::vector<int> types;
  for (int r = 0; r < rows; ++r) types.push_back(raw[static_cast<size_t>(r * (row_bytes + 1))]);
  return types;
}

TEST(WrittenFile, UniformRowsUseNoFilterAndRampsUseSub) {
  // Row 0 is forty 7s, which need no filter. Row 1 is 0, 3, 6 and so on, which Sub turns into a 0
  // followed by 3s.
  plat::TBitmap bitmap(40, 2, plat::TPixelFormat::pf8bit);
  std::fill_n(bitmap.ScanLine(0), 40, uint8_t{7});
  for (int x = 0; x < 40; ++x) bitmap.ScanLine(1)[x] = static_cast<uint8_t>(x * 3);
  TPNGImage png;
  png.Assign(bitmap);
  plat::TMemoryStream out;
  png.SaveToStream(out);
  EXPECT_EQ(RowFilterTypes(out.Bytes(), 40, 2), (std::vector<int>{ftNone, ftSub}));
}

TEST(WrittenFile, EveryFilterSetRoundTrips) {
  plat::TBitmap bitmap = PatternBitmap(plat::TPixelFormat::pf24bit, 33, 20);
  for (uint8_t set : {0x00, 0x02, 0x04, 0x08, 0x10, 0x1F}) {
    TPNGImage png;
    png.Assign(bitmap);
    png.SetFilterSet(set);
    // The value 1 is always ORed into the set, so an empty set reads back as 0x01.
    EXPECT_EQ(png.FilterSet(), set | 1);
    plat::TMemoryStream out;
    png.SaveToStream(out);
    out.SetPosition(0);
    TPNGImage back;
    back.LoadFromStream(out);
    // Whatever the filter set, the pixels must survive a save and a load.
    EXPECT_EQ(pngtest::BitmapPixels(back), pngtest::BitmapPixels(bitmap)) << int{set};
  }
}

// The image data go out as they are compressed, their length filled in afterwards: the chunk
// must land where the stream stood, and its length and CRC must cover data larger than one
// buffer of the compressor.
TEST(WrittenFile, ImageDataWrittenAfterOtherBytesMakeTheSameFile) {
  TPNGImage png;
  // 700 by 500 pixels of 24-bit colour make 500 rows of 2101 bytes, filter byte included, which is
  // over a megabyte before compression.
  png.Assign(PatternBitmap(plat::TPixelFormat::pf24bit, 700, 500));
  plat::TMemoryStream alone;
  png.SaveToStream(alone);
  const Bytes prefix = {'p', 'r', 'e', 'f', 'i', 'x', '!'};
  plat::TMemoryStream after(prefix);
  // The save starts at the end of the 7-byte prefix, not at position 0.
  after.SetPosition(static_cast<int64_t>(prefix.size()));
  png.SaveToStream(after);
  // The stream must stop right after the PNG's last byte, with nothing left beyond it.
  EXPECT_EQ(after.Position(), after.Size());
  const Bytes& bytes = after.Bytes();
  ASSERT_GT(bytes.size(), prefix.size());
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));
  const Bytes file(bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size()), bytes.end());
  // The PNG after the prefix must be the same bytes as one saved into an empty stream.
  EXPECT_TRUE(file == alone.Bytes());

  pngtest::ScratchDir dir;
  const std::string path = dir / "after.png";
  pngtest::WriteBytes(path, file);
  pngtest::CommandResult check = pngtest::Run("pngcheck '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(pngtest::MagickPixels(path), pngtest::BitmapPixels(png));
}

TEST(WrittenFile, LoadedImageSavesBackWithItsPixels) {
  pngtest::ScratchDir dir;
  // Each fixture, loaded from its interlaced form, must save to a file pngcheck accepts and that
  // has the same pixels.
  for (const MagickFixture& f : kFixtures) {
    MakeMagickPng(dir, f, true);
    TPNGImage png;
    png.LoadFromFile(dir / "magick.png");
    std::string path = dir / "again.png";
    png.SaveToFile(path);
    pngtest::CommandResult check = pngtest::Run("pngcheck '" + path + "'");
    EXPECT_EQ(check.status, 0) << f.name << check.output;
    EXPECT_EQ(pngtest::MagickPixels(path), pngtest::BitmapPixels(png)) << f.name;
  }
}

// The pHYs chunk gives whole dots per inch (halves to even) in metres where it states those, any
// other metric density exactly, a pixel shape that gives no size without a unit, and nothing
// when it is cut short or in a unit it does not know; a save states the same again, which
// pngcheck reads.
TEST(Chunks, PhysicalSizeIsReadAndWrittenBack) {
  pngtest::ScratchDir dir;
  const Bytes made = MakeMagickPng(dir, kFixtures[0], false);
  // Builds pHYs data from big-endian x and y followed by the unit byte; a negative unit leaves the
  // unit out, which cuts the chunk short.
  auto phys = [](uint32_t x, uint32_t y, int unit) {
    Bytes data;
    pngtest::PutBE32(data, x);
    pngtest::PutBE32(data, y);
    if (unit >= 0) data.push_back(static_cast<uint8_t>(unit));
    return data;
  };
  // Worked cases: 2834 per metre reads as 72 dpi, and the save then writes 2835, the metre figure
  // for 72 dpi. 11811 stays as it is, since it already is the metre figure for 300 dpi. 5 by 5
  // without a unit is square and is not saved again. A zero x, unit 2, or a missing unit byte
  // gives no density.
  struct Case {
    Bytes data;
    int x_dpi, y_dpi;      // what the image holds, 0 for nothing
    const char* pngcheck;  // what pngcheck -v says of the pHYs of the saved file, "" for none
  } cases[] = {
      {phys(11811, 2835, 1), 300, 72, "11811x2835 pixels/meter"},
      {phys(7500, 2500, 1), 191, 64, "7500x2500 pixels/meter"},
      {phys(2834, 2835, 1), 72, 72, "2835x2835 pixels/meter (72 dpi)"},
      {phys(100, 200, 1), 3, 5, "100x200 pixels/meter"},
      {phys(1000, 4001, 0), 1, 4, "1x4 pixels/unit (1:4)"},
      {phys(3000, 2000, 0), 3, 2, "3x2 pixels/unit (3:2)"},
      {phys(5, 5, 0), 1, 1, ""},
      {phys(0, 100, 0), 0, 0, ""},
      {phys(11811, 11811, 2), 0, 0, ""},
      {phys(11811, 11811, -1), 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pngcheck);
    std::vector<pngtest::RawChunk> chunks;
    // Any pHYs ImageMagick wrote is dropped, and the case's own pHYs is put right after IHDR.
    for (auto& chunk : pngtest::SplitChunks(made)) {
      if (chunk.type == "pHYs") continue;
      chunks.push_back(chunk);
      if (chunk.type == "IHDR") chunks.push_back({"pHYs", c.data});
    }
    plat::TMemoryStream stream(pngtest::JoinChunks(chunks));
    TPNGImage png;
    png.LoadFromStream(stream);
    EXPECT_EQ(plat::DpiOfPelsPerMetre(png.XPelsPerMeter), c.x_dpi);
    EXPECT_EQ(plat::DpiOfPelsPerMetre(png.YPelsPerMeter), c.y_dpi);
    png.SaveToFile(dir / "again.png");
    pngtest::CommandResult check =
        pngtest::Run("pngcheck -v '" + dir / "again.png" + "' | grep -o 'pHYs.*' | cut -d: -f2-");
    EXPECT_EQ(check.output, *c.pngcheck ? " " + std::string(c.pngcheck) + "\n" : "");
  }
}

TEST(Chunks, CorruptCrcGivesTheCrcMessage) {
  pngtest::ScratchDir dir;
  const auto chunks =
      pngtest::ResplitImageData(pngtest::SplitChunks(MakeMagickPng(dir, kFixtures[5], false)), 16);
  // Where each chunk's data start in the file: after the signature and every earlier chunk's
  // length, type, data and CRC.
  std::vector<size_t> data_at;
  // The signature takes 8 bytes. Each chunk wraps its data in 12 bytes of length, type and CRC,
  // and its data start 8 bytes past the chunk's own start.
  size_t at = 8, last_idat = 0;
  for (const auto& c : chunks) {
    if (c.type == "IDAT") last_idat = data_at.size();
    data_at.push_back(at + 8);
    at += 12 + c.data.size();
  }
  // The last IDAT lies beyond index 2, so it is one of the chunks the loader joins onto the first.
  ASSERT_GT(last_idat, 2u);
  // A byte of IHDR's data, and of the data of an IDAT joined onto the first one.
  for (size_t corrupt : {data_at[0] + 1, data_at[last_idat] + 1}) {
    Bytes file = pngtest::JoinChunks(chunks);
    // Flipping one bit means the stored CRC no longer matches the chunk.
    file[corrupt] ^= 0x01;
    plat::TMemoryStream stream(file);
    TPNGImage png;
    try {
      png.LoadFromStream(stream);
      ADD_FAILURE() << "byte " << corrupt;
    } catch (const EPNGImageException& e) {
      // The CRC of IHDR and the CRC of a joined IDAT must give the same message.
      EXPECT_STREQ(e.what(), "PNG Error\r\n\r\nCRC Error.") << "byte " << corrupt;
    }
  }
}

}  // namespace
}  // namespace pictavo
