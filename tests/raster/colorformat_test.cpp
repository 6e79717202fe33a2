// Colour-depth conversion: SetColorFormat and the exact-colour remapping.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "control/engine/raster/colorformat.h"
#include "control/engine/raster/pixels.h"
#include "raster_images.h"

namespace pictavo {
namespace {

using testing::Make24;
using testing::MakeIndexed;
using testing::MakeRandom24;
using testing::SetRGB;

std::set<plat::TColor> ColoursOf(const plat::TBitmap& bmp) {
  std::set<plat::TColor> colours;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) colours.insert(bmp.PixelColor(x, y));
  return colours;
}

std::string OutputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// A random 160 x 120 picture is cut to 256 colours and saved as BMP; ImageMagick's identify
// (format %k) then counts the colours of the saved file, so the limit is checked as an outside
// reader sees it, not through this code's own reading.
TEST(ColorFormat, QuantisedImageHasAtMost256ColoursForAnOutsideReader) {
  TicBitmap bmp;
  MakeRandom24(bmp, 160, 120, 5);
  // The picture must start with far more than 256 colours, so the conversion has to reduce them
  // rather than take the exact-colour path.
  ASSERT_GT(ColoursOf(bmp).size(), 10000u);
  bmp.SetColorFormat(cf256Color);
  EXPECT_EQ(bmp.ColorFormat, cf256Color);
  EXPECT_EQ(bmp.PixelFormat(), plat::TPixelFormat::pf8bit);

  // The process id in the folder name keeps test processes that run at once from sharing a file.
  const auto dir =
      std::filesystem::temp_directory_path() / ("raster_cf_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "quantised.bmp").string();
  bmp.SaveToFile(file);
  const std::string count = OutputOf("identify -format %k " + file + " 2>/dev/null");
  // The folder goes before the assertions, since a failing ASSERT returns at once and would leave
  // it behind.
  std::filesystem::remove_all(dir);
  // identify's errors are discarded, so a missing tool gives empty output; std::stoi would throw
  // on that, and this assertion stops the test first.
  ASSERT_FALSE(count.empty()) << "identify did not run";
  EXPECT_LE(std::stoi(count), 256);
  // The lower bound shows the quantiser spread the colours over its table instead of collapsing
  // them into a few.
  EXPECT_GT(std::stoi(count), 100);
}

TEST(ColorFormat, FewColoursAreKeptExactly) {
  TicBitmap bmp;
  Make24(bmp, 30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)  // 200 distinct colours, many close together
      SetRGB(bmp, x, y, uint8_t((x * y) % 200), uint8_t(((x * y) % 200) / 2 + 1), uint8_t(3));
  const std::set<plat::TColor> before = ColoursOf(bmp);
  ASSERT_LE(before.size(), 256u);
  // The copy keeps the 24-bit pixels, and each pixel is compared with its own old colour, which is
  // stricter than comparing the two colour sets.
  plat::TBitmap original = bmp;
  bmp.SetColorFormat(cf256Color);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(bmp.PixelColor(x, y), original.PixelColor(x, y));

  TicBitmap sixteen;
  Make24(sixteen, 16, 1);
  // Red runs 0, 16, ..., 240 and green 255 down to 240: 16 distinct colours, as many as a 4-bit
  // palette holds.
  for (int x = 0; x < 16; ++x) SetRGB(sixteen, x, 0, uint8_t(16 * x), uint8_t(255 - x), 0);
  original = sixteen;
  sixteen.SetColorFormat(cf16Color);
  EXPECT_EQ(sixteen.PixelFormat(), plat::TPixelFormat::pf4bit);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(sixteen.PixelColor(x, 0), original.PixelColor(x, 0));
}

// The first two cases differ by one unit of red, with channel sums 382 and 381, and the third also
// sums to 382. The split therefore follows all channels together, not any single one. Entry 0 is
// always black and entry 1 white.
TEST(ColorFormat, BlackAndWhiteThreshold) {
  struct Case {
    plat::TColor in;
    uint8_t bit;
  } cases[] = {{plat::RGB(128, 127, 127), 1},
               {plat::RGB(127, 127, 127), 0},
               {plat::RGB(255, 0, 127), 1},
               {plat::RGB(0, 0, 0), 0}};
  for (const Case& c : cases) {
    TicBitmap bmp;
    Make24(bmp, 1, 1, c.in);
    bmp.SetColorFormat(cfMonoBW);
    ASSERT_EQ(bmp.PixelFormat(), plat::TPixelFormat::pf1bit);
    EXPECT_EQ(bmp.Palette()[0].ToColor(), 0x000000u);
    EXPECT_EQ(bmp.Palette()[1].ToColor(), 0xFFFFFFu);
    EXPECT_EQ(IndexAt(bmp.ScanLine(0), 0, 1), c.bit) << std::hex << c.in;
  }
}

// The two dark pixels form one class and the bright one the other; each palette entry is its
// class's channel mean, rounded up at a half.
TEST(ColorFormat, TwoColoursTakeTheRoundedMeanOfEachClass) {
  TicBitmap bmp;
  Make24(bmp, 3, 1);
  SetRGB(bmp, 0, 0, 10, 20, 31);
  SetRGB(bmp, 1, 0, 11, 20, 30);
  SetRGB(bmp, 2, 0, 200, 210, 220);
  bmp.SetColorFormat(cfMono);
  EXPECT_EQ(bmp.ColorFormat, cfMono);
  EXPECT_EQ(bmp.Palette()[0].ToColor(), plat::RGB(11, 20, 31));  // (21 + 1) div 2, (61 + 1) div 2
  EXPECT_EQ(bmp.Palette()[1].ToColor(), plat::RGB(200, 210, 220));

  // All four pixels are equal, so every one falls into class 0.
  TicBitmap dark;
  Make24(dark, 2, 2, plat::RGB(5, 6, 7));
  dark.SetColorFormat(cfMono);
  EXPECT_EQ(dark.Palette()[1].ToColor(), 0xFFFFFFu);  // empty class 1
}

TEST(ColorFormat, MeanBrightnessModeSplitsAroundTheMean) {
  TicBitmap bmp;
  Make24(bmp, 4, 1, plat::RGB(20, 20, 20));
  SetRGB(bmp, 3, 0, 60, 60, 60);  // mean 30: only the last pixel is above
  // ConvertColorFormat is called directly so that the two trailing arguments can be given. Against
  // the fixed threshold tested above, both 20 and 60 would map to 0, so index 1 on the last pixel
  // shows that the split used the image's mean.
  ConvertColorFormat(bmp, cfMonoBW, 1, 0);
  EXPECT_EQ(IndexAt(bmp.ScanLine(0), 2, 1), 0);
  EXPECT_EQ(IndexAt(bmp.ScanLine(0), 3, 1), 1);
}

TEST(ColorFormat, SixteenGreysPickTheNearestGrey) {
  TicBitmap bmp;
  Make24(bmp, 2, 1, plat::RGB(196, 196, 196));
  SetRGB(bmp, 1, 0, 250, 250, 250);
  bmp.SetColorFormat(cf16Grayscale);
  ASSERT_EQ(bmp.PixelFormat(), plat::TPixelFormat::pf4bit);
  // 196 lies 4 above entry 12's grey of 192, and 250 lies 5 below entry 15's white.
  EXPECT_EQ(IndexAt(bmp.ScanLine(0), 0, 4), 12);
  EXPECT_EQ(bmp.Palette()[12].ToColor(), plat::RGB(192, 192, 192));
  EXPECT_EQ(IndexAt(bmp.ScanLine(0), 1, 4), 15);
  EXPECT_EQ(bmp.Palette()[15].ToColor(), 0xFFFFFFu);
}

// Each pixel takes the first of the palette entries nearest to its old colour, as the plain
// search over the whole palette finds it; the greys tie halfway between two entries.
TEST(ColorFormat, EveryPixelTakesTheFirstNearestEntryOfItsNewPalette) {
  for (uint8_t code : {cf256Color, cf16Color, cf16Grayscale}) {
    TicBitmap bmp;
    MakeRandom24(bmp, 96, 64, 3);
    for (int x = 0; x < 96; ++x) {  // greys, some halfway between two of the 16
      // 8 * x passes 255 from x = 32 on and the cast wraps it, so the row runs through 0, 8, ...,
      // 248 three times.
      const auto grey = static_cast<uint8_t>(8 * x);
      SetRGB(bmp, x, 0, grey, grey, grey);
    }
    const plat::TBitmap old = bmp;
    bmp.SetColorFormat(code);
    // The bit depth after conversion, 8 or 4, tells IndexAt how the row is packed.
    const int bits = plat::BitsPerPixel(bmp.PixelFormat());
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const plat::TColor c = old.PixelColor(x, y);
        // NearestPaletteIndex is searched over the palette the conversion itself built, so the
        // test checks the remapping rather than the palette choice.
        const int want = plat::NearestPaletteIndex(bmp.Palette(), plat::GetRValue(c),
                                                   plat::GetGValue(c), plat::GetBValue(c));
        ASSERT_EQ(IndexAt(bmp.ScanLine(y), x, bits), want) << int{code} << " at " << x << "," << y;
      }
  }
}

TEST(ColorFormat, Grey256UsesTheChannelMean) {
  TicBitmap bmp;
  Make24(bmp, 1, 1, plat::RGB(10, 20, 31));
  bmp.SetColorFormat(cf256Grayscale);
  // The channel mean rounded: (10 + 20 + 31 + 1) / 3 is 62 / 3, which truncates to 20; the same
  // index is checked again after the second conversion.
  EXPECT_EQ(bmp.ScanLine(0)[0], (10 + 20 + 31 + 1) / 3);
  bmp.SetColorFormat(cf256Color);  // from greys only the code changes
  EXPECT_EQ(bmp.ColorFormat, cf256Color);
  // Entry 77 holding grey 77 shows that the grey ramp palette was kept, with each index equal to
  // its grey level.
  EXPECT_EQ(bmp.Palette()[77].ToColor(), plat::RGB(77, 77, 77));
  EXPECT_EQ(bmp.ScanLine(0)[0], 20);
}

TEST(ColorFormat, NoneAndTheCurrentCodeChangeNothing) {
  TicBitmap bmp;
  MakeRandom24(bmp, 4, 4, 9);
  const plat::TBitmap before = bmp;
  bmp.SetColorFormat(cfNone);
  bmp.SetColorFormat(cf24bit);
  EXPECT_EQ(bmp.ColorFormat, cf24bit);
  // Colour sets are compared, so the test shows no colour was added or lost by either call.
  EXPECT_EQ(ColoursOf(bmp), ColoursOf(before));
}

TEST(ColorFormat, TwoColourImageKeepsItsColoursIn16Colours) {
  TicBitmap bmp;
  MakeIndexed(bmp, 4, 2, plat::TPixelFormat::pf1bit, {{1, 2, 250, 0}, {3, 4, 5, 0}});
  ASSERT_EQ(bmp.ColorFormat, cfMono);
  bmp.SetColorFormat(cf16Color);
  ASSERT_EQ(bmp.PixelFormat(), plat::TPixelFormat::pf4bit);
  // The expected RGB(250, 2, 1) is entry 0 with its first and third bytes swapped, so table
  // entries list blue first.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.PixelColor(x, 1), plat::RGB(250, 2, 1));

  // Two near colours that the fixed 16-colour table would merge stay two colours.
  TicBitmap near;
  MakeIndexed(near, 2, 1, plat::TPixelFormat::pf1bit, {{0, 0, 250, 0}, {0, 0, 240, 0}});
  near.ScanLine(0)[0] = 0x40;  // pixel 1 uses entry 1
  near.SetColorFormat(cf16Color);
  EXPECT_EQ(near.PixelColor(0, 0), plat::RGB(250, 0, 0));
  EXPECT_EQ(near.PixelColor(1, 0), plat::RGB(240, 0, 0));
}

TEST(ColorFormat, BlackAndWhiteBecomesTheTableColours) {
  TicBitmap bmp;
  MakeIndexed(bmp, 2, 1, plat::TPixelFormat::pf1bit, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  bmp.ScanLine(0)[0] = 0x40;
  bmp.SetColorFormat(cf16Color);
  EXPECT_EQ(bmp.PixelColor(0, 0), 0u);
  EXPECT_EQ(bmp.PixelColor(1, 0), 0xFFFFFFu);
  bmp.SetColorFormat(cfMonoBW);
  EXPECT_EQ(IndexAt(bmp.ScanLine(0), 1, 1), 1);
}

TEST(ColorFormat, LargeUniformImagesKeepTheirColour) {
  // 20 million pixels: the octree's leaf sums and the two-colour class sums pass 2^32.
  TicBitmap bmp;
  Make24(bmp, 5000, 4000, plat::RGB(201, 202, 203));
  bmp.SetColorFormat(cf256Color);
  EXPECT_EQ(bmp.PixelColor(4999, 3999), plat::RGB(201, 202, 203));
  EXPECT_EQ(bmp.PixelColor(0, 0), plat::RGB(201, 202, 203));

  TicBitmap mono;
  Make24(mono, 5000, 4000, plat::RGB(211, 212, 213));
  mono.SetColorFormat(cfMono);
  EXPECT_EQ(mono.Palette()[1].ToColor(), plat::RGB(211, 212, 213));
}

// Every code from cf256Color through cfMonoBW is tried, which treats the codes as consecutive
// numbers. Each conversion of a picture with a zero side must still record the new code and leave
// the picture empty.
TEST(ColorFormat, EmptyImageConverts) {
  const int sizes[][2] = {{0, 0}, {0, 32}, {32, 0}};
  for (const auto& size : sizes)
    for (uint8_t code = cf256Color; code <= cfMonoBW; ++code) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " to " +
                   std::to_string(code));
      TicBitmap bmp;
      Make24(bmp, size[0], size[1]);
      bmp.SetColorFormat(code);
      EXPECT_EQ(bmp.ColorFormat, code);
      EXPECT_TRUE(bmp.GetEmpty());
    }
}

TEST(RemapToPalette, ExactColoursTakeTheirFirstIndex) {
  plat::TBitmap copy(3, 1, plat::TPixelFormat::pf24bit);
  SetRGB(copy, 0, 0, 1, 2, 3);
  SetRGB(copy, 1, 0, 9, 9, 9);
  SetRGB(copy, 2, 0, 4, 5, 6);
  plat::TBitmap target(3, 1, plat::TPixelFormat::pf8bit);
  target.ScanLine(0)[1] = 77;
  const plat::TColorTable table = {{6, 5, 4, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}};
  RemapToPalette(copy, target, table, 3);
  // The table entries list blue first, so {3, 2, 1} is RGB(1, 2, 3), which sits at index 1 and
  // again at index 2; pixel 0 gets the lower index.
  EXPECT_EQ(target.ScanLine(0)[0], 1);   // duplicate colour: first index
  EXPECT_EQ(target.ScanLine(0)[1], 77);  // not in the table: kept
  EXPECT_EQ(target.ScanLine(0)[2], 0);

  plat::TBitmap four(3, 1, plat::TPixelFormat::pf4bit);
  // Only the first two entries are searched here, which still include entry 1, so pixel 0 gets 1
  // again, now packed as a 4-bit index.
  RemapToPalette(copy, four, table, 2);
  EXPECT_EQ(IndexAt(four.ScanLine(0), 0, 4), 1);

  plat::TBitmap unhandled(3, 1, plat::TPixelFormat::pf1bit);
  RemapToPalette(copy, unhandled, table, 3);
  // A 1-bit target gets no index written: pixel 0's match, entry 1, would have set the top bit,
  // yet the first byte stays 0.
  EXPECT_EQ(unhandled.ScanLine(0)[0], 0);
}

}  // namespace
}  // namespace pictavo
