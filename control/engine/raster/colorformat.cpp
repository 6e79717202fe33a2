/*
 * Converts a TicBitmap between colour formats: 24-bit, 256 or 16 colours, 256 or 16 greys, and two
 * colours. ConvertColorFormat picks a route from the requested and the current code. Most routes
 * read the bitmap as copy, build a target of the new pixel format with its palette, fill it in
 * parallel row bands, and swap it in with ReplacePixels. Palette targets give each pixel its
 * nearest entry through TNearestColour, with a per-band cache; quantised ones then remap exact
 * colours through a hash. Two-colour routes split pixels by brightness.
 */
#include "control/engine/raster/colorformat.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "control/engine/raster/pixels.h"
#include "control/engine/raster/pvclasses.h"
#include "control/formats/support/colorquantizer.h"
#include "platform/graphics/pixel_rows.h"

namespace pictavo {

using plat::TPixelFormat;

namespace {

// Packs a colour as 0xRRGGBB, the key of RemapToPalette's hash: red 1, green 2, blue 3 give
// 0x010203.
int Key(plat::TColor c) {
  return (plat::GetRValue(c) << 16) | (plat::GetGValue(c) << 8) | plat::GetBValue(c);
}

// The palette entry nearest to a colour, the same one NearestPaletteIndex finds (the first of
// the nearest), found among a few candidates: the colour cube is cut into cells, and a cell keeps
// only the entries that can be nearest to some colour inside it (no farther from the cell than
// the nearest entry's farthest point of the cell), in palette order.
class TNearestColour {
 public:
  // Cells are worked out in parallel, then laid end to end: cell c's candidates run from
  // entries_[first_[c]] up to entries_[first_[c + 1]], so first_ needs kCells + 1 slots.
  explicit TNearestColour(const plat::TColorTable& palette) : first_(kCells + 1) {
    std::vector<std::vector<Entry>> cells(kCells);
    plat::ParallelFor(kCells, 64, [&](int64_t c0, int64_t c1) {
      for (int64_t c = c0; c < c1; ++c) cells[c] = CandidatesOfCell(palette, static_cast<int>(c));
    });
    for (int c = 0; c < kCells; ++c) {
      first_[c] = static_cast<uint32_t>(entries_.size());
      entries_.insert(entries_.end(), cells[c].begin(), cells[c].end());
    }
    first_[kCells] = static_cast<uint32_t>(entries_.size());
  }

  // Candidates are in palette order, and only a strictly smaller distance replaces the best, so
  // the first of equally near entries wins; with an empty palette the result is 0.
  uint8_t IndexOf(plat::TColor colour) const {
    const int r = plat::GetRValue(colour), g = plat::GetGValue(colour), b = plat::GetBValue(colour);
    const int cell = CellOf(r, g, b);
    int best = 0, bestDistance = INT_MAX;
    for (uint32_t i = first_[cell]; i < first_[cell + 1]; ++i) {
      const Entry& e = entries_[i];
      const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
      if (d < bestDistance) {
        bestDistance = d;
        best = e.index;
      }
    }
    return static_cast<uint8_t>(best);
  }

 private:
  static constexpr int kCellBits = 4;  // cells of 16 values on each axis
  static constexpr int kCellSide = 256 >> kCellBits;
  static constexpr int kCells = 1 << (3 * kCellBits);

  struct Entry {
    int16_t r, g, b;
    uint16_t index;
  };

  // (200, 100, 50) has top bits 12, 6 and 3, so its cell is (12 << 8) | (6 << 4) | 3 = 3171.
  static int CellOf(int r, int g, int b) {
    const int shift = 8 - kCellBits;
    return ((r >> shift) << (2 * kCellBits)) | ((g >> shift) << kCellBits) | (b >> shift);
  }

  // The squared distances from value v to the nearest and the farthest point of [low, high].
  static std::pair<int, int> AxisDistances(int v, int low, int high) {
    // v 10 against [16, 31] gives 36 and 441; v 20, inside the range, gives 0 and 121.
    const int nearest = v < low ? low - v : v > high ? v - high : 0;
    const int farthest = std::max(std::abs(v - low), std::abs(v - high));
    return {nearest * nearest, farthest * farthest};
  }

  // bound is the least squared distance from any entry to the cell's farthest point. For a colour
  // in the cell, its nearest entry is at most bound away, yet no nearer than that entry's own
  // nearest distance to the cell, so entries with a larger nearest distance can never win there.
  // The entry that set bound always passes, so a non-empty palette leaves no cell empty.
  static std::vector<Entry> CandidatesOfCell(const plat::TColorTable& palette, int cell) {
    // The cell's low corner, undoing CellOf: cell 3171 gives 192, 96 and 48.
    const int low[3] = {(cell >> (2 * kCellBits)) * kCellSide,
                        ((cell >> kCellBits) & (kCellSide - 1)) * kCellSide,
                        (cell & (kCellSide - 1)) * kCellSide};
    std::vector<int> nearest(palette.size());
    int bound = INT_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
      const int v[3] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
      int near = 0, far = 0;
      for (int a = 0; a < 3; ++a) {
        const auto [n, f] = AxisDistances(v[a], low[a], low[a] + kCellSide - 1);
        near += n;
        far += f;
      }
      nearest[i] = near;
      bound = std::min(bound, far);
    }
    std::vector<Entry> candidates;
    for (size_t i = 0; i < palette.size(); ++i)
      if (nearest[i] <= bound)
        candidates.push_back(
            {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue, static_cast<uint16_t>(i)});
    return candidates;
  }

  std::vector<Entry> entries_;
  // first_[c] is where cell c starts in entries_; first_[kCells] is the size of entries_.
  std::vector<uint32_t> first_;
};

// The colour of pixel x of a row read as blue, green, red.
plat::TColor ColourAt(const uint8_t* bgr, int x) {
  const uint8_t* p = bgr + 3 * int64_t{x};
  return plat::RGB(p[2], p[1], p[0]);
}

// Every pixel of target takes the palette colour nearest to its colour in copy.
void DrawNearest(const plat::TBitmap& copy, plat::TBitmap& target) {
  const int bits = plat::BitsPerPixel(target.PixelFormat());
  if (copy.Width() == 0) return;  // rows without pixels: nothing to look up
  // Built once from the target's palette and only read afterwards, so all bands share it.
  const TNearestColour nearest(target.Palette());
  OwnPixels(target);
  ForRowBands(copy.Height(), copy.Width(), [&](int y0, int y1) {
    // The colours last looked up, by a hash of the colour: photographs repeat many of theirs.
    constexpr int kRecentBits = 12;
    // One cache per band, so parallel bands share nothing writable but the target.
    std::vector<plat::TColor> recent(size_t{1} << kRecentBits, 0xFFFFFFFFu);
    std::vector<uint8_t> recentIndex(recent.size());
    auto indexOf = [&](plat::TColor c) {
      // The high bits of the product with 2654435761 pick one of 4096 slots; a colliding colour
      // just evicts the old one, which costs a fresh lookup but never gives a wrong index.
      const size_t slot = (c * 2654435761u) >> (32 - kRecentBits);
      if (recent[slot] != c) {
        recent[slot] = c;
        recentIndex[slot] = nearest.IndexOf(c);
      }
      return recentIndex[slot];
    };
    plat::ForBgrRows(copy, y0, y1, [&](int y, const uint8_t* bgr) {
      uint8_t* row = target.ScanLine(y);
      // Primed with pixel 0, so runs of one colour skip even the cache probe.
      plat::TColor last = ColourAt(bgr, 0);
      uint8_t lastIndex = indexOf(last);
      for (int x = 0; x < copy.Width(); ++x) {
        const plat::TColor c = ColourAt(bgr, x);
        if (c != last) {
          last = c;
          lastIndex = indexOf(c);
        }
        SetIndexAt(row, x, bits, lastIndex);
      }
    });
  });
}

plat::TBitmap IndexedLike(const plat::TBitmap& copy, TPixelFormat format,
                          const plat::TColorTable& palette) {
  plat::TBitmap target(copy.Width(), copy.Height(), format);
  target.SetColorTable(palette);
  return target;
}

// 256 or 16 colours chosen by the octree from the image's own colours.
void QuantiseTo(TicBitmap& bitmap, int colors, int colorBits, TPixelFormat format) {
  const plat::TBitmap copy = bitmap;
  TColorQuantizer quantizer(colors, colorBits);
  quantizer.AddBitmap(copy);
  plat::TColorTable table = quantizer.ExportColorTable();
  table.resize(static_cast<size_t>(colors));  // entries after the last leaf stay black
  plat::TBitmap target = IndexedLike(copy, format, table);
  // Nearest entry first; then every pixel whose colour is exactly one of the first colors entries
  // is set to that entry, as RemapToPalette's hash finds it.
  DrawNearest(copy, target);
  RemapToPalette(copy, target, table, colors);
  ReplacePixels(bitmap, target);
}

plat::TColorTable Greys(int entries) {
  plat::TColorTable greys(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    // 16 entries step by 16 up to 224, but entry 15 is 255, not 240, so white stays white.
    const auto g = static_cast<uint8_t>(entries == 256 ? i : (i == 15 ? 255 : 16 * i));
    greys[i] = {g, g, g, 0};
  }
  return greys;
}

void ToGrey256(TicBitmap& bitmap) {
  const plat::TBitmap copy = bitmap;
  plat::TBitmap target = IndexedLike(copy, TPixelFormat::pf8bit, Greys(256));
  OwnPixels(target);
  ForRowBands(copy.Height(), copy.Width(), [&](int y0, int y1) {
    plat::ForBgrRows(copy, y0, y1, [&](int y, const uint8_t* bgr) {
      uint8_t* row = target.ScanLine(y);
      for (int x = 0; x < copy.Width(); ++x) {
        const uint8_t* p = bgr + 3 * int64_t{x};
        // Rounded mean: channels 10, 11, 11 give 33 / 3 = 11; white gives 766 / 3 = 255.
        row[x] = static_cast<uint8_t>((p[0] + p[1] + p[2] + 1) / 3);
      }
    });
  });
  ReplacePixels(bitmap, target);
}

void ToGrey16(TicBitmap& bitmap) {
  const plat::TBitmap copy = bitmap;
  plat::TBitmap target = IndexedLike(copy, TPixelFormat::pf4bit, Greys(16));
  DrawNearest(copy, target);
  ReplacePixels(bitmap, target);
}

// A two-colour image keeps both of its colours in 16-colour form: the entries its pixels land on
// take the exact colours. Should both colours land on one entry, the second colour's pixels move
// to another entry, so the two stay apart.
void MonoTo16Color(TicBitmap& bitmap) {
  const plat::TBitmap copy = bitmap;
  plat::TBitmap target = copy;
  target.SetPixelFormat(TPixelFormat::pf4bit);
  if (target.GetEmpty()) {
    ReplacePixels(bitmap, target);
    return;
  }
  plat::TColorTable palette = target.Palette();
  // The first pixel's bit names the first colour; every pixel with the other bit is the second
  // colour.
  const uint8_t firstBit = IndexAt(copy.ScanLine(0), 0, 1);
  const uint8_t firstEntry = IndexAt(target.ScanLine(0), 0, 4);
  palette[firstEntry] = plat::TRGBQuad::FromColor(copy.PixelColor(0, 0));
  bool otherSeen = false;
  uint8_t otherEntry = 0;
  for (int y = 0; y < copy.Height(); ++y) {
    const uint8_t* in = copy.ScanLine(y);
    uint8_t* out = target.ScanLine(y);
    for (int x = 0; x < copy.Width(); ++x) {
      if (IndexAt(in, x, 1) == firstBit) continue;
      if (!otherSeen) {
        otherSeen = true;
        otherEntry = IndexAt(out, x, 4);
        // When both land on one entry, the second colour moves to the palette's other end: 15 when
        // the first is 0, else 0.
        if (otherEntry == firstEntry) otherEntry = firstEntry == 0 ? 15 : 0;
        palette[otherEntry] = plat::TRGBQuad::FromColor(copy.PixelColor(x, y));
      }
      SetIndexAt(out, x, 4, otherEntry);
    }
  }
  target.SetColorTable(palette);
  ReplacePixels(bitmap, target);
}

int MeanBrightness(const plat::TBitmap& copy) {
  const int64_t pixels = int64_t{copy.Width()} * copy.Height();
  if (pixels == 0) return 127;
  std::mutex mutex;
  int64_t sum = 0;
  ForRowBands(copy.Height(), copy.Width(), [&](int y0, int y1) {
    int64_t band = 0;
    plat::ForBgrRows(copy, y0, y1, [&](int, const uint8_t* bgr) {
      for (int i = 0; i < 3 * copy.Width(); ++i) band += bgr[i];
    });
    std::lock_guard lock(mutex);
    sum += band;  // whole numbers: the order the bands finish in does not matter
  });
  // sum / 3 is the total of the per-pixel means, and pixels / 2 rounds the division: two pixels
  // with channel sums of 300 each give (1 + 200) / 2 = 100.
  return static_cast<int>((pixels / 2 + sum / 3) / pixels);
}

// Two classes by brightness against the threshold; cfMono takes each class's mean colour.
void ToTwoColours(TicBitmap& bitmap, uint8_t code, int mode, int threshold) {
  const plat::TBitmap copy = bitmap;
  // Mode 0 takes the caller's threshold, mode 1 the mean brightness, and any other mode 127.
  const int t = mode == 0 ? threshold : mode == 1 ? MeanBrightness(copy) : 127;
  plat::TBitmap target(copy.Width(), copy.Height(), TPixelFormat::pf1bit);
  std::mutex mutex;
  int64_t count[2] = {0, 0};
  int64_t sums[2][3] = {{0, 0, 0}, {0, 0, 0}};  // 64-bit: tens of millions of pixels
  OwnPixels(target);
  ForRowBands(copy.Height(), copy.Width(), [&](int y0, int y1) {
    // Per-band tallies, merged once under the lock.
    int64_t bandCount[2] = {0, 0};
    int64_t bandSums[2][3] = {{0, 0, 0}, {0, 0, 0}};
    plat::ForBgrRows(copy, y0, y1, [&](int y, const uint8_t* bgr) {
      uint8_t* row = target.ScanLine(y);
      for (int x = 0; x < copy.Width(); ++x) {
        const uint8_t* p = bgr + 3 * int64_t{x};
        const int r = p[2], g = p[1], b = p[0];
        // Class 1 when the channel mean exceeds t, compared as sums: with t 127, a sum of 382 is
        // class 1 and 381 is class 0.
        const int k = 3 * t < r + g + b ? 1 : 0;
        SetIndexAt(row, x, 1, static_cast<uint8_t>(k));
        ++bandCount[k];
        bandSums[k][0] += r;
        bandSums[k][1] += g;
        bandSums[k][2] += b;
      }
    });
    std::lock_guard lock(mutex);
    for (int k = 0; k < 2; ++k) {
      count[k] += bandCount[k];
      for (int c = 0; c < 3; ++c) sums[k][c] += bandSums[k][c];
    }
  });
  // Class 0 is black and class 1 white; for cfMono each class with pixels takes its rounded mean
  // colour, and an empty class keeps black or white.
  plat::TColorTable palette = {plat::TRGBQuad::FromColor(0x000000),
                               plat::TRGBQuad::FromColor(0xFFFFFF)};
  if (code == cfMono)
    for (int k = 0; k < 2; ++k) {
      if (count[k] == 0) continue;
      auto mean = [&](int c) {
        return static_cast<uint8_t>((sums[k][c] + count[k] / 2) / count[k]);
      };
      // TRGBQuad order is blue, green, red; index 0 of sums is red.
      palette[k] = {mean(2), mean(1), mean(0), 0};
    }
  target.SetColorTable(palette);
  ReplacePixels(bitmap, target);
}

}  // namespace

void RemapToPalette(const plat::TBitmap& copy, plat::TBitmap& target,
                    const plat::TColorTable& table, int count) {
  const TPixelFormat from = copy.PixelFormat(), to = target.PixelFormat();
  // Only 24-bit to 8- or 4-bit and 8-bit to 4-bit are remapped; other pairs leave target as it is.
  const bool handled = (from == TPixelFormat::pf24bit &&
                        (to == TPixelFormat::pf8bit || to == TPixelFormat::pf4bit)) ||
                       (from == TPixelFormat::pf8bit && to == TPixelFormat::pf4bit);
  if (!handled) return;
  TSimpleHash hash;
  // Stops at count or at the table's end, whichever comes first.
  for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i)
    hash.Add(Key(table[i].ToColor()), i);
  const int bits = plat::BitsPerPixel(to);
  OwnPixels(target);
  ForRowBands(copy.Height(), copy.Width(), [&](int y0, int y1) {
    plat::ForBgrRows(copy, y0, y1, [&](int y, const uint8_t* bgr) {
      uint8_t* row = target.ScanLine(y);
      for (int x = 0; x < copy.Width(); ++x) {
        const int32_t index = hash.Find(Key(ColourAt(bgr, x)));
        // With no exact entry, the pixel keeps the index target already has.
        if (index != -1) SetIndexAt(row, x, bits, static_cast<uint8_t>(index));
      }
    });
  });
}

void ConvertColorFormat(TicBitmap& bitmap, uint8_t code, int mode, int threshold) {
  const uint8_t current = bitmap.ColorFormat;
  if (code == current || code > cfMonoBW) return;
  switch (code) {
    case cf24bit:
      bitmap.SetPixelFormat(TPixelFormat::pf24bit);
      break;
    case cf256Color:
      // A 256-grey image already has 256 entries, so only the recorded code changes.
      if (current != cf256Grayscale) QuantiseTo(bitmap, 256, 8, TPixelFormat::pf8bit);
      break;
    case cf256Grayscale:
      ToGrey256(bitmap);
      break;
    case cf16Color:
      // From black and white this is a plain format change; from cfMono both colours are kept
      // exactly; from 16 greys only the code changes; otherwise the image is quantised.
      if (current == cfMonoBW)
        bitmap.SetPixelFormat(TPixelFormat::pf4bit);
      else if (current == cfMono)
        MonoTo16Color(bitmap);
      else if (current != cf16Grayscale)
        QuantiseTo(bitmap, 16, 4, TPixelFormat::pf4bit);
      break;
    case cf16Grayscale:
      ToGrey16(bitmap);
      break;
    default:
      // cfMonoBW to cfMono keeps everything; cfMono to cfMonoBW keeps the bits but resets the
      // palette to black and white; other routes threshold.
      if (code == cfMono && current == cfMonoBW) break;
      if (code == cfMonoBW && current == cfMono)
        bitmap.SetPalette(
            {plat::TRGBQuad::FromColor(0x000000), plat::TRGBQuad::FromColor(0xFFFFFF)});
      else
        ToTwoColours(bitmap, code, mode, threshold);
  }
  bitmap.ColorFormat = code;
}

int TicBitmap::SetColorFormat(uint8_t code) {
  // cfNone is accepted and changes nothing. Mode 2 splits two-colour conversions at 127, so the
  // 128 passed is not read.
  if (code > cfNone) return rcArgument;
  if (code != cfNone) ConvertColorFormat(*this, code, 2, 128);
  return rcDone;
}

}  // namespace pictavo
