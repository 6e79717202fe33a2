#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/base/streams.h"

namespace plat {
namespace {

TBitmap Gradient24(int width, int height) {
  TBitmap bmp(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = static_cast<uint8_t>((x * 41 + y * 73) & 0xFF);
    }
  return bmp;
}

TEST(Bitmap, AssignSharesUntilOneSideWrites) {
  TBitmap a = Gradient24(4, 3);
  TBitmap b;
  b.Assign(a);
  EXPECT_EQ(b.ScanLine(1)[0], a.ScanLine(1)[0]);
  const uint8_t before = a.ScanLine(1)[0];
  b.ScanLine(1)[0] = static_cast<uint8_t>(before + 1);
  EXPECT_EQ(a.ScanLine(1)[0], before);
  a.SetColorTable({});  // writing the other side must not reach b either
  EXPECT_EQ(b.ScanLine(1)[0], static_cast<uint8_t>(before + 1));
}

TColorTable Reversed(const TColorTable& table) {
  return TColorTable(table.rbegin(), table.rend());
}

// Sealed pixels are shared again only as they were sealed: any write to them, through whichever
// bitmap holds them, and letting them go, ends that; a write to a copy leaves them sealed.
TEST(Bitmap, SealedPixelsAreTakenOnlyWhileUnwritten) {
  struct Case {
    const char* what;
    std::function<void(TBitmap& holder, TBitmap& other)> then;
    bool taken;
  } cases[] = {
      {"read through const rows",
       [](TBitmap& holder, TBitmap&) { (void)std::as_const(holder).ScanLine(2)[0]; }, true},
      {"a copy written",
       [](TBitmap& holder, TBitmap& other) {
         other.Assign(holder);
         other.ScanLine(0)[0] ^= 0xFF;
       },
       true},
      {"the holder written while a copy shares them",
       [](TBitmap& holder, TBitmap& other) {
         other.Assign(holder);
         holder.ScanLine(0)[0] ^= 0xFF;
       },
       true},
      {"a row written", [](TBitmap& holder, TBitmap&) { holder.ScanLine(1)[1] ^= 0xFF; }, false},
      {"a pixel set", [](TBitmap& holder, TBitmap&) { holder.SetPixelColor(0, 0, 0x123456); },
       false},
      {"a rectangle filled",
       [](TBitmap& holder, TBitmap&) {
         holder.FillRect({0, 0, 2, 2}, 0x00FF00);
       },
       false},
      {"the colour table set",
       [](TBitmap& holder, TBitmap&) { holder.SetColorTable(Reversed(holder.Palette())); }, false},
      {"the palette remapped",
       [](TBitmap& holder, TBitmap&) { holder.SetPalette(Reversed(holder.Palette())); }, false},
      {"converted", [](TBitmap& holder, TBitmap&) { holder.SetPixelFormat(TPixelFormat::pf24bit); },
       false},
      {"cleared", [](TBitmap& holder, TBitmap&) { holder.Clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap holder = Gradient24(5, 4);
    holder.SetPixelFormat(TPixelFormat::pf8bit);
    TBitmap sealedAs;
    sealedAs.Assign(holder);
    const TBitmap::TSealedPixels sealed = holder.SealPixels();
    sealedAs.ScanLine(0);  // its own copy of the pixels as sealed, never sealed itself
    TBitmap other;
    c.then(holder, other);
    TBitmap taker;
    EXPECT_EQ(taker.TakeSealed(sealed), c.taken);
    EXPECT_EQ(sealed.Unwritten(), c.taken);
    if (!c.taken) {
      EXPECT_TRUE(taker.GetEmpty());
      continue;
    }
    ASSERT_EQ(taker.PixelFormat(), sealedAs.PixelFormat());
    EXPECT_EQ(taker.Palette(), sealedAs.Palette());
    for (int y = 0; y < sealedAs.Height(); ++y)
      EXPECT_EQ(std::memcmp(std::as_const(taker).ScanLine(y), std::as_const(sealedAs).ScanLine(y),
                            static_cast<size_t>(sealedAs.RowBytes())),
                0)
          << y;
  }
}

TEST(Bitmap, RowsArePaddedToFourBytesForEveryFormat) {
  struct Case {
    TPixelFormat format;
    int width;
    int64_t row;
  };
  for (const Case& c : {Case{TPixelFormat::pf1bit, 33, 8}, Case{TPixelFormat::pf4bit, 9, 8},
                        Case{TPixelFormat::pf8bit, 5, 8}, Case{TPixelFormat::pf16bit, 3, 8},
                        Case{TPixelFormat::pf24bit, 5, 16}, Case{TPixelFormat::pf32bit, 3, 12}}) {
    TBitmap bmp(c.width, 2, c.format);
    EXPECT_EQ(bmp.RowBytes(), c.row) << BitsPerPixel(c.format) << " bits, width " << c.width;
    EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), c.row);
  }
}

// A decoder's bitmap skips clearing its rows; the block it gets may be the one an earlier image
// just gave back, so the padding it never writes and the rows it never reached must still be 0.
TEST(Bitmap, DecodingIntoAReusedBlockShowsNothingOfTheImageBefore) {
  constexpr int kWidth = 1001, kHeight = 1500;  // 3003 bytes of pixels in rows of 3004, 4.5 MB
  {
    TBitmap earlier(kWidth, kHeight, TPixelFormat::pf24bit);
    for (int y = 0; y < kHeight; ++y) std::memset(earlier.ScanLine(y), 0xAB, 3004);
  }
  TBitmap decoded;
  decoded.SetSizeForDecoding(kWidth, kHeight);
  ASSERT_EQ(decoded.ScanLine(0)[0], 0xAB) << "the block given back just before is not reused";
  constexpr int kRowsWritten = 40;
  for (int y = 0; y < kRowsWritten; ++y) std::memset(decoded.ScanLine(y), y + 1, 3003);
  decoded.ClearRowsFrom(kRowsWritten);

  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = decoded.ScanLine(y);
    ASSERT_EQ(row[3003], 0) << "padding of row " << y;
    const uint8_t expected = y < kRowsWritten ? static_cast<uint8_t>(y + 1) : 0;
    ASSERT_EQ(std::count(row, row + 3003, expected), 3003) << "row " << y;
  }
}

TEST(Bitmap, IndexedPixelsArePackedMostSignificantFirst) {
  TBitmap mono(9, 1, TPixelFormat::pf1bit);
  mono.ScanLine(0)[0] = 0x80;  // pixel 0 is white in the default black-white table
  EXPECT_EQ(mono.PixelColor(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(mono.PixelColor(1, 0), RGB(0, 0, 0));
  TBitmap nibbles(2, 1, TPixelFormat::pf4bit);
  nibbles.SetColorTable({{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}});
  nibbles.ScanLine(0)[0] = 0x21;
  EXPECT_EQ(nibbles.PixelColor(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(nibbles.PixelColor(1, 0), RGB(255, 0, 0));
}

// Converting to each format and back keeps every colour the narrower format can hold.
TEST(Bitmap, PixelFormatConversionKeepsRepresentableColours) {
  const TBitmap source = Gradient24(16, 4);
  for (TPixelFormat f : {TPixelFormat::pf32bit, TPixelFormat::pf24bit}) {
    TBitmap copy = source;
    copy.SetPixelFormat(f);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(copy.PixelColor(x, y), source.PixelColor(x, y));
  }
  TBitmap high = source;
  high.SetPixelFormat(TPixelFormat::pf16bit);
  for (int x = 0; x < 16; ++x) {
    const TColor a = high.PixelColor(x, 2), b = source.PixelColor(x, 2);
    EXPECT_LE(std::abs(GetRValue(a) - GetRValue(b)), 8);
    EXPECT_LE(std::abs(GetGValue(a) - GetGValue(b)), 4);
  }
}

TEST(Bitmap, ConversionToIndexedPicksTheNearestEntryOfTheNewTable) {
  TBitmap bmp = Gradient24(8, 3);
  const TBitmap source = bmp;
  bmp.SetPixelFormat(TPixelFormat::pf8bit);
  ASSERT_EQ(bmp.Palette().size(), 256u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) {
      const TColor c = source.PixelColor(x, y);
      const int want = NearestPaletteIndex(bmp.Palette(), GetRValue(c), GetGValue(c), GetBValue(c));
      EXPECT_EQ(bmp.ScanLine(y)[x], want);
    }
}

TEST(Bitmap, SetPaletteRemapsEveryPixelToTheNearestNewColour) {
  TBitmap bmp(4, 1, TPixelFormat::pf8bit);
  bmp.SetColorTable({{0, 0, 250, 0}, {250, 0, 0, 0}, {0, 240, 0, 0}, {10, 10, 10, 0}});
  for (int x = 0; x < 4; ++x) bmp.ScanLine(0)[x] = static_cast<uint8_t>(x);
  // red, blue, green, near black: the new table holds them in another order
  bmp.SetPalette({{0, 0, 0, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}});
  const uint8_t expected[4] = {3, 2, 1, 0};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.ScanLine(0)[x], expected[x]) << x;
  EXPECT_EQ(bmp.PixelColor(0, 0), RGB(255, 0, 0));
}

// Rows wider than the stretches a remap works in, ending inside a byte at 1 and 4 bits: with the
// two colours swapped every pixel keeps its colour, the white ones at the start and in the last
// stretch too, and the padding after the last pixel stays 0.
TEST(Bitmap, SetPaletteRemapsRowsWiderThanItsScratch) {
  for (const TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    const int width = 3 * 4096 + 5;
    TBitmap bmp(width, 2, format);
    const TColorTable two = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    bmp.SetColorTable(two);
    const int last = width - 1;
    bmp.SetPixelColor(last, 1, RGB(255, 255, 255));
    bmp.SetPixelColor(7, 0, RGB(255, 255, 255));
    bmp.SetPalette({two[1], two[0]});
    SCOPED_TRACE(BitsPerPixel(format));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) {
        const bool white = (x == last && y == 1) || (x == 7 && y == 0);
        ASSERT_EQ(bmp.PixelColor(x, y), white ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
      }
    const int64_t used = (int64_t{width} * BitsPerPixel(format) + 7) / 8;
    for (int64_t i = used; i < bmp.RowBytes(); ++i) EXPECT_EQ(bmp.ScanLine(1)[i], 0) << i;
  }
}

// One 1-bit row as wide as a header may state, where the stretches a remap and the search for
// the highest index walk end within a stretch of the largest int: with the two colours swapped
// (and one entry added for an index past a one-entry table) each pixel keeps its colour, the
// black ones at the start and at the very end too.
TEST(Bitmap, PaletteWalksReachTheEndOfTheWidestRows) {
  constexpr int width = 0x7FFFFFFF, last = width - 1;
  const TColorTable two = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  const auto expect_black_at_the_ends = [&](const TBitmap& bmp) {
    for (const int x : {0, last}) EXPECT_EQ(bmp.PixelColor(x, 0), RGB(0, 0, 0)) << x;
    for (const int x : {1, last - 1}) EXPECT_EQ(bmp.PixelColor(x, 0), RGB(255, 255, 255)) << x;
  };
  TBitmap bmp(width, 1, TPixelFormat::pf1bit);
  bmp.SetColorTable({two[0]});
  // Index 1, past the table, at both ends.
  bmp.ScanLine(0)[0] |= 0x80;
  bmp.ScanLine(0)[last / 8] |= 0x80 >> (last % 8);
  bmp.CoverIndicesInUse();
  ASSERT_EQ(bmp.Palette(), two);
  expect_black_at_the_ends(bmp);
  bmp.SetPalette({two[1], two[0]});
  expect_black_at_the_ends(bmp);
  // Every other pixel is white, now index 1.
  const uint8_t* row = bmp.ScanLine(0);
  const int64_t whole = last / 8;
  EXPECT_EQ(row[0], 0x7F);
  EXPECT_EQ(std::count(row + 1, row + whole, 0xFF), whole - 1);
}

TEST(Bitmap, SetColorTableKeepsTheIndices) {
  TBitmap bmp(3, 1, TPixelFormat::pf4bit);
  bmp.ScanLine(0)[0] = 0x12;
  bmp.ScanLine(0)[1] = 0x30;
  bmp.SetColorTable({{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}});
  EXPECT_EQ(bmp.ScanLine(0)[0], 0x12);
  EXPECT_EQ(bmp.ScanLine(0)[1], 0x30);
  EXPECT_EQ(bmp.PixelColor(1, 0), RGB(3, 3, 3));
}

TEST(Bitmap, ResizeKeepsFormatAndOverlappingPixels) {
  TBitmap bmp = Gradient24(5, 4);
  const TBitmap before = bmp;
  bmp.SetSize(3, 6);
  EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.PixelColor(x, y), before.PixelColor(x, y));
  EXPECT_EQ(bmp.PixelColor(0, 5), 0u);
}

TEST(Bitmap, BmpRoundTripKeepsEveryFormat) {
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                         TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap bmp = Gradient24(7, 3);
    bmp.SetPixelFormat(f);
    TMemoryStream m;
    bmp.SaveToStream(m);
    m.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(m);
    ASSERT_EQ(back.PixelFormat(), f);
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(back.ScanLine(y), bmp.ScanLine(y), bmp.RowBytes()));
    EXPECT_EQ(back.Palette().size(), bmp.Palette().size());
  }
}

TEST(Color, ExpandToByteRepeatsTheBitPattern) {
  EXPECT_EQ(ExpandToByte(0, 5), 0);
  EXPECT_EQ(ExpandToByte(31, 5), 255);
  EXPECT_EQ(ExpandToByte(25, 5), 206);
  EXPECT_EQ(ExpandToByte(49, 6), 199);
  EXPECT_EQ(ExpandToByte(1, 1), 255);
  EXPECT_EQ(ExpandToByte(2, 3), 0x49);
  EXPECT_EQ(ExpandToByte(0x3FF, 10), 255);
}

}  // namespace
}  // namespace plat
