// Whole-picture pixel-format changes and palette re-mapping against a plain per-pixel reference
// computed here: every pixel's colour read from its palette or its bytes, the nearest entry found
// by searching the whole new palette, the value packed by hand. The conversions work on rows
// and tables made once a palette; a wrong table or a row packed wrongly shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace plat {
namespace {

struct Rgb {
  int r, g, b;
};

uint32_t g_seed = 12345;
uint8_t Random() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<uint8_t>(g_seed >> 24);
}

TColorTable Ramp(int entries, bool reversed) {
  TColorTable table;
  for (int i = 0; i < entries; ++i) {
    const int level = i * 255 / (entries - 1);
    const auto v = static_cast<uint8_t>(reversed ? 255 - level : level);
    table.push_back({v, v, v, 0});
  }
  return table;
}

TColorTable Colours(int entries) {
  TColorTable table;
  for (int i = 0; i < entries; ++i) table.push_back({Random(), Random(), Random(), 0});
  return table;
}

// Entries that repeat earlier ones: a pixel of a repeat moves to the first of its colour.
TColorTable WithRepeats() {
  TColorTable table = Colours(40);
  table.insert(table.end(), table.begin(), table.begin() + 20);
  return table;
}

struct Kind {
  std::string name;
  TPixelFormat format;
  TColorTable palette;
};

std::vector<Kind> Kinds() {
  return {{"grey ramp 8", TPixelFormat::pf8bit, Ramp(256, false)},
          {"reversed grey 8", TPixelFormat::pf8bit, Ramp(256, true)},
          {"short grey 8", TPixelFormat::pf8bit, Ramp(100, false)},
          {"colours 8", TPixelFormat::pf8bit, Colours(256)},
          {"short colours 8", TPixelFormat::pf8bit, Colours(150)},
          {"repeated colours 8", TPixelFormat::pf8bit, WithRepeats()},
          {"grey 4", TPixelFormat::pf4bit, Ramp(16, false)},
          {"short colours 4", TPixelFormat::pf4bit, Colours(9)},
          {"black and white 1", TPixelFormat::pf1bit, Ramp(2, false)},
          {"two colours 1", TPixelFormat::pf1bit, Colours(2)},
          {"colour 24", TPixelFormat::pf24bit, {}},
          {"colour 32", TPixelFormat::pf32bit, {}},
          {"colour 16", TPixelFormat::pf16bit, {}},
          {"colour 15", TPixelFormat::pf15bit, {}}};
}

// Every stored byte random (indices past a short palette among them), padding after each row 0
// as a decoder leaves it. Wide enough for the rows to be shared among several workers.
TBitmap Picture(const Kind& kind) {
  // Odd: the last byte of a packed row is partial. Above 65,536 pixels: two bands of rows.
  constexpr int kWidth = 211, kHeight = 317;
  TBitmap bitmap(kWidth, kHeight, kind.format);
  bitmap.SetColorTable(kind.palette);
  const int64_t used = (int64_t{kWidth} * BitsPerPixel(kind.format) + 7) / 8;
  for (int y = 0; y < kHeight; ++y)
    for (int64_t i = 0; i < used; ++i) bitmap.ScanLine(y)[i] = Random();
  return bitmap;
}

int Index(const uint8_t* row, int x, int bits) {
  const int per_byte = 8 / bits;
  const int shift = 8 - bits * (x % per_byte + 1);
  return (row[x / per_byte] >> shift) & ((1 << bits) - 1);
}

Rgb ColourOf(const TBitmap& bitmap, int x, int y) {
  const uint8_t* row = bitmap.ScanLine(y);
  const int bits = BitsPerPixel(bitmap.PixelFormat());
  if (bits <= 8) {
    const size_t i = static_cast<size_t>(Index(row, x, bits));
    if (i >= bitmap.Palette().size()) return {0, 0, 0};
    const TRGBQuad& e = bitmap.Palette()[i];
    return {e.rgbRed, e.rgbGreen, e.rgbBlue};
  }
  if (bits == 16) {
    const int v = row[2 * x] | row[2 * x + 1] << 8;
    const bool six = bitmap.PixelFormat() == TPixelFormat::pf16bit;
    const int r = six ? v >> 11 & 31 : v >> 10 & 31, g = six ? v >> 5 & 63 : v >> 5 & 31;
    const int b = v & 31;
    // Widened by repeating the bit pattern: 5 bits abcde become abcdeabc.
    return {r << 3 | r >> 2, six ? g << 2 | g >> 4 : g << 3 | g >> 2, b << 3 | b >> 2};
  }
  const uint8_t* p = row + x * (bits / 8);
  return {p[2], p[1], p[0]};
}

int Nearest(const TColorTable& palette, const Rgb& c) {
  int best = 0, best_distance = INT_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].rgbRed - c.r, dg = palette[i].rgbGreen - c.g,
              db = palette[i].rgbBlue - c.b;
    if (dr * dr + dg * dg + db * db < best_distance) {
      best_distance = dr * dr + dg * dg + db * db;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The bytes pixel x of a direct-colour row holds for a colour.
std::vector<uint8_t> DirectBytes(TPixelFormat format, const Rgb& c) {
  switch (format) {
    case TPixelFormat::pf16bit:
    case TPixelFormat::pf15bit: {
      const int v = format == TPixelFormat::pf16bit ? (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3
                                                    : (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    case TPixelFormat::pf32bit:
      return {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r), 0};
    default:
      return {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r)};
  }
}

// The first place where converted differs from the reference made from source, or "".
// `rest` gives the bits of each row after the last pixel that the conversion must leave.
std::string FirstDifference(const TBitmap& source, const TBitmap& converted,
                            const std::function<uint8_t(int y, int64_t byte)>& rest) {
  if (converted.Width() != source.Width() || converted.Height() != source.Height())
    return "size changed";
  const int bits = BitsPerPixel(converted.PixelFormat());
  for (int y = 0; y < source.Height(); ++y) {
    std::vector<uint8_t> expected(static_cast<size_t>(converted.RowBytes()), 0);
    for (int64_t i = 0; i < converted.RowBytes(); ++i) expected[i] = rest(y, i);
    for (int x = 0; x < source.Width(); ++x) {
      const Rgb c = ColourOf(source, x, y);
      if (bits <= 8) {
        const int per_byte = 8 / bits, shift = 8 - bits * (x % per_byte + 1);
        uint8_t& byte = expected[x / per_byte];
        byte = static_cast<uint8_t>((byte & ~(((1 << bits) - 1) << shift)) |
                                    Nearest(converted.Palette(), c) << shift);
      } else {
        const std::vector<uint8_t> bytes = DirectBytes(converted.PixelFormat(), c);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + x * (bits / 8));
      }
    }
    const uint8_t* row = converted.ScanLine(y);
    for (size_t i = 0; i < expected.size(); ++i)
      if (row[i] != expected[i])
        return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
               std::to_string(row[i]) + " instead of " + std::to_string(expected[i]);
  }
  return "";
}

const TPixelFormat kFormats[] = {
    TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit, TPixelFormat::pf15bit,
    TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit};

TEST(ConversionReference, EveryPixelFormatChangeGivesTheNearestColourOfEveryPixel) {
  for (const Kind& kind : Kinds()) {
    const TBitmap source = Picture(kind);
    for (const TPixelFormat format : kFormats) {
      if (format == kind.format) continue;
      TBitmap converted(source);
      converted.SetPixelFormat(format);
      EXPECT_EQ(converted.PixelFormat(), format);
      // A new picture: nothing but its pixels is set, the rest of each row is 0.
      EXPECT_EQ(FirstDifference(source, converted, [](int, int64_t) { return uint8_t{0}; }), "")
          << kind.name << " to " << BitsPerPixel(format) << " bits";
    }
  }
}

TEST(ConversionReference, EveryPaletteChangeMovesEveryPixelToTheNearestNewEntry) {
  const std::vector<std::pair<std::string, TColorTable>> palettes = {
      {"its own", {}},
      {"grey ramp", Ramp(256, false)},
      {"reversed grey", Ramp(256, true)},
      {"short colours", Colours(37)},
      {"repeated colours", WithRepeats()},
      {"two colours", Colours(2)},
      {"empty", {}}};
  for (const Kind& kind : Kinds()) {
    if (kind.palette.empty()) continue;
    const TBitmap source = Picture(kind);
    for (size_t p = 0; p < palettes.size(); ++p) {
      const TColorTable& table = p == 0 ? source.Palette() : palettes[p].second;
      TBitmap remapped(source);
      remapped.SetPalette(table);
      const size_t kept = std::min<size_t>(table.size(), PaletteSizeOf(kind.format));
      EXPECT_EQ(remapped.Palette().size(), kept) << kind.name << ", " << palettes[p].first;
      // The bits after the last pixel stay as the picture had them.
      EXPECT_EQ(FirstDifference(source, remapped,
                                [&](int y, int64_t i) { return source.ScanLine(y)[i]; }),
                "")
          << kind.name << " onto " << palettes[p].first;
    }
  }
}

}  // namespace
}  // namespace plat
