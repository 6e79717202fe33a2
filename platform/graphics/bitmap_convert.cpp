// Pixel access by colour, pixel-format conversion and palette re-mapping.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/worker_pool.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bitmap_image.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/system_colors.h"

namespace plat {

int NearestPaletteIndex(const TColorTable& palette, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  int64_t best_distance = INT64_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    int64_t dr = int64_t{palette[i].rgbRed} - r;
    int64_t dg = int64_t{palette[i].rgbGreen} - g;
    int64_t db = int64_t{palette[i].rgbBlue} - b;
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

bool IsGreyPalette(const TColorTable& palette) {
  return !palette.empty() && std::all_of(palette.begin(), palette.end(), [](const TRGBQuad& q) {
    return q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue;
  });
}

TRGBQuad PaletteEntryAt(const TColorTable& palette, size_t index) {
  return index < palette.size() ? palette[index] : TRGBQuad{};
}

void CMYKToRGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  auto channel = [k](uint8_t ink) {
    const int covered = (ink * (255 - k) + 255 * k + 127) / 255;
    return static_cast<uint8_t>(255 - std::min(255, covered));
  };
  r = channel(c);
  g = channel(m);
  b = channel(y);
}

TColorTable DefaultPalette(TPixelFormat format) {
  TColorTable table;
  switch (format) {
    case TPixelFormat::pf1bit:
      table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      break;
    case TPixelFormat::pf4bit: {
      // The 16 colours of the classic VGA palette, in its order.
      static const TColor vga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                     0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                     0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
      for (TColor c : vga) table.push_back(TRGBQuad::FromColor(c));
      break;
    }
    case TPixelFormat::pf8bit:
      // A 6x6x6 colour cube followed by a grey ramp.
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            table.push_back({static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                             static_cast<uint8_t>(r * 51), 0});
      for (int i = 0; i < 40; ++i) {
        auto v = static_cast<uint8_t>(i * 255 / 39);
        table.push_back({v, v, v, 0});
      }
      break;
    default:
      break;
  }
  return table;
}

namespace {

TColor ReadPixel(const TBitmap::Image& img, int x, int y);
void WritePixel(TBitmap::Image& img, int x, int y, TColor color);
void RemapRows(const TBitmap::Image& from, TBitmap::Image& to, const TIndexMap& map);
bool AnyPixelMoves(const TBitmap::Image& img, const TIndexMap& map);
int HighestIndexInUse(const TBitmap::Image& img);
void ConvertRows(const TBitmap& from, TBitmap::Image& to);

}  // namespace

TColor TBitmap::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return ReadPixel(Shared(), x, y);
}

void TBitmap::SetPixelColor(int x, int y, TColor color) {
  FillRect({x, y, x + 1, y + 1}, color);
}

void TBitmap::FillRect(const TRect& rect, TColor color) {
  const int left = std::max(rect.Left, 0), right = std::min(rect.Right, Width());
  const int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, Height());
  if (left >= right || top >= bottom) return;
  Image& img = Mutable();
  // Encode the colour once (the palette search is the costly part), then copy that pixel.
  WritePixel(img, left, top, ColorToRGB(color));
  const int bits = BitsPerPixel(img.format);
  const uint8_t* first = img.pixels.data() + top * img.row_bytes;
  const uint8_t index = bits < 8 ? IndexAt(first, left, bits) : first[left];
  const int64_t bytes = bits / 8;
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = img.pixels.data() + y * img.row_bytes;
    for (int64_t x = left; x < right; ++x) {
      if (bits <= 8)
        SetIndexAt(row, x, bits, index);
      else
        std::memcpy(row + x * bytes, first + left * bytes, static_cast<size_t>(bytes));
    }
  }
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == PixelFormat()) return;
  const Image& old = Shared();
  Image converted;
  // Every byte of a direct-colour row is written below; packed indices leave bits to keep at 0.
  converted.Allocate(old.width, old.height, format,
                     PaletteSizeOf(format) > 0 ? Image::TFill::kZero : Image::TFill::kPaddingOnly);
  converted.palette = DefaultPalette(format);
  // Between palettes every pixel of one index becomes the same new index, so the search runs
  // once an index instead of once a pixel.
  if (PaletteSizeOf(old.format) > 0 && PaletteSizeOf(format) > 0)
    RemapRows(old, converted, NearestIndices(old.palette, converted.palette));
  else
    ConvertRows(*this, converted);
  Mutable() = std::move(converted);
  Changed();
}

void TBitmap::SetPalette(const TColorTable& palette) {
  if (PaletteSizeOf(PixelFormat()) == 0) return;
  TColorTable kept = palette;
  kept.resize(std::min<size_t>(palette.size(), PaletteSizeOf(PixelFormat())));
  const TIndexMap map = NearestIndices(Shared().palette, kept);
  // The palette a picture already has (a working copy given its own colours) leaves every pixel
  // where it is, unless some pixel holds an index past the end of a short palette: no copy of
  // the pixels is made for it.
  const bool moves = !IsIdentity(map, BitsPerPixel(PixelFormat())) && AnyPixelMoves(Shared(), map);
  if (!moves && SamePaletteBytes(Shared().palette, kept)) return;
  Image& img = Mutable();
  img.palette = std::move(kept);
  if (moves) RemapRows(img, img, map);
  Changed();
}

void TBitmap::CoverIndicesInUse() {
  const int entries = PaletteSizeOf(PixelFormat());
  if (static_cast<int>(Palette().size()) >= entries) return;
  const int highest = HighestIndexInUse(Shared());
  if (highest < static_cast<int>(Palette().size())) return;
  Mutable().palette.resize(static_cast<size_t>(highest) + 1, TRGBQuad{});
  Changed();
}

TIndexMap NearestIndices(const TColorTable& from, const TColorTable& to) {
  TIndexMap map{};
  for (size_t i = 0; i < map.size(); ++i) {
    const TRGBQuad c = PaletteEntryAt(from, i);
    map[i] = static_cast<uint8_t>(NearestPaletteIndex(to, c.rgbRed, c.rgbGreen, c.rgbBlue));
  }
  return map;
}

bool IsIdentity(const TIndexMap& map, int bits) {
  const size_t used = bits >= 8 ? map.size() : size_t{1} << bits;
  for (size_t i = 0; i < used; ++i)
    if (map[i] != i) return false;
  return true;
}

bool SamePaletteBytes(const TColorTable& a, const TColorTable& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TRGBQuad)) == 0);
}

void UnpackIndices(const uint8_t* row, int width, int bits, uint8_t* indices) {
  if (width <= 0) return;
  switch (bits) {
    case 1:
      for (int x = 0; x < width; ++x) indices[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case 4:
      for (int x = 0; x < width; ++x)
        indices[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      break;
    default:
      std::memcpy(indices, row, static_cast<size_t>(width));
  }
}

const uint8_t* IndicesOf(const uint8_t* row, int width, int bits, uint8_t* scratch) {
  if (bits >= 8) return row;
  UnpackIndices(row, width, bits, scratch);
  return scratch;
}

void PackIndices(const uint8_t* indices, int width, int bits, uint8_t* row) {
  if (width <= 0) return;
  if (bits >= 8) {
    std::memcpy(row, indices, static_cast<size_t>(width));
    return;
  }
  const int per_byte = 8 / bits;
  const int mask = (1 << bits) - 1;
  // 64-bit, so that the step past the last byte of a row 2^31 - 1 pixels wide does not wrap.
  for (int64_t x = 0; x < width; x += per_byte) {
    const int count = static_cast<int>(std::min<int64_t>(per_byte, width - x));
    int packed = 0;
    for (int i = 0; i < count; ++i) packed |= (indices[x + i] & mask) << (8 - bits * (i + 1));
    // Bits past the last pixel keep what the row held there.
    const int written = 0xFF & ~(0xFF >> (bits * count));
    uint8_t& out = row[x / per_byte];
    out = static_cast<uint8_t>((out & ~written) | packed);
  }
}

void DirectRowToBgr(TPixelFormat format, const uint8_t* row, int width, uint8_t* bgr) {
  // An empty row may come without storage: nothing to copy, and no null pointer to hand memcpy.
  if (width <= 0) return;
  switch (format) {
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: {
      const bool six = format == TPixelFormat::pf16bit;
      for (int64_t x = 0; x < width; ++x, bgr += 3) {
        const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        const uint32_t r = six ? (v >> 11) & 31 : (v >> 10) & 31;
        const uint32_t g = six ? (v >> 5) & 63 : (v >> 5) & 31;
        bgr[0] = ExpandToByte(v & 31, 5);
        bgr[1] = ExpandToByte(g, six ? 6 : 5);
        bgr[2] = ExpandToByte(r, 5);
      }
      break;
    }
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfCustom:
      for (int64_t x = 0; x < width; ++x, bgr += 3) std::memcpy(bgr, row + 4 * x, 3);
      break;
    default:
      std::memcpy(bgr, row, static_cast<size_t>(width) * 3);
  }
}

void BgrToDirectRow(TPixelFormat format, const uint8_t* bgr, int width, uint8_t* row) {
  if (width <= 0) return;
  switch (format) {
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: {
      const bool six = format == TPixelFormat::pf16bit;
      for (int64_t x = 0; x < width; ++x, bgr += 3) {
        const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
        const auto v = six ? static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                           : static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        row[2 * x] = static_cast<uint8_t>(v & 0xFF);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    }
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfCustom:
      for (int64_t x = 0; x < width; ++x, bgr += 3) {
        std::memcpy(row + 4 * x, bgr, 3);
        row[4 * x + 3] = 0;
      }
      break;
    default:
      std::memcpy(row, bgr, static_cast<size_t>(width) * 3);
  }
}

TBgrRows::TBgrRows(const TBitmap& bitmap) : bitmap_(bitmap) {
  if (PaletteSizeOf(bitmap.PixelFormat()) == 0) return;
  for (size_t i = 0; i < colours_.size(); ++i) {
    const TRGBQuad c = PaletteEntryAt(bitmap.Palette(), i);
    colours_[i] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
  }
  indices_.resize(static_cast<size_t>(bitmap.Width()));
}

void TBgrRows::Row(int y, uint8_t* bgr) {
  const TPixelFormat format = bitmap_.PixelFormat();
  const int width = bitmap_.Width();
  if (width == 0) return;
  const uint8_t* row = bitmap_.ScanLine(y);
  if (PaletteSizeOf(format) == 0) {
    DirectRowToBgr(format, row, width, bgr);
    return;
  }
  const uint8_t* indices = IndicesOf(row, width, BitsPerPixel(format), indices_.data());
  // Four bytes a pixel stored, three kept: the next pixel overwrites the fourth. The last pixel
  // is written three bytes wide, so nothing lands past the row.
  for (int64_t x = 0; x + 1 < width; ++x) std::memcpy(bgr + 3 * x, colours_[indices[x]].data(), 4);
  std::memcpy(bgr + 3 * (int64_t{width} - 1), colours_[indices[width - 1]].data(), 3);
}

namespace {

// The nearest palette index of colours met before, so a picture of few colours (a colour photo
// of a grey page, a screenshot) searches the palette once a colour, not once a pixel. Each slot
// keeps the whole colour it answers for, so a hit is the search's own answer.
class TNearestMemo {
 public:
  explicit TNearestMemo(const TColorTable& palette) : palette_(palette) {}
  uint8_t IndexOf(uint8_t b, uint8_t g, uint8_t r) {
    const uint32_t key = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    Slot& slot = slots_[(key * 2654435761u) >> (32 - kSlotBits)];
    if (slot.key != key + 1) {
      slot.key = key + 1;
      slot.index = static_cast<uint8_t>(NearestPaletteIndex(palette_, r, g, b));
    }
    return slot.index;
  }

 private:
  static constexpr int kSlotBits = 12;
  struct Slot {
    uint32_t key = 0;  // the colour plus 1; 0 for an empty slot
    uint8_t index = 0;
  };
  const TColorTable& palette_;
  std::vector<Slot> slots_ = std::vector<Slot>(size_t{1} << kSlotBits);
};

// Rows in bands on the worker pool: every row's result depends only on its source row.
void ForRowBands(const TBitmap::Image& img, const std::function<void(int, int)>& rows) {
  const int64_t min_rows = std::max<int64_t>(1, 65536 / std::max(img.width, 1));
  ParallelFor(img.height, min_rows,
              [&](int64_t y0, int64_t y1) { rows(static_cast<int>(y0), static_cast<int>(y1)); });
}

// The highest of a row's indices, sixteen at a time: an export of a palette picture scans every
// pixel here.
uint8_t HighestIndex(const uint8_t* indices, int count) {
  __m128i lanes = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= count; x += 16)
    lanes = _mm_max_epu8(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + x)));
  alignas(16) std::array<uint8_t, 16> held;
  _mm_store_si128(reinterpret_cast<__m128i*>(held.data()), lanes);
  uint8_t highest = *std::max_element(held.begin(), held.end());
  for (; x < count; ++x) highest = std::max(highest, indices[x]);
  return highest;
}

// Indices are unpacked a stretch of a row at a time, so the scratch a remap takes stays small
// however wide the picture: a row of 2^30 pixels that a header of a few bytes states costs no
// more scratch than a narrow one. A stretch starts on a whole byte at every indexed depth.
constexpr int kIndexStretch = 4096;

// Calls each(x, count) for the pixels x .. x + count - 1 of a row, one stretch after the other;
// a false from each ends the walk, and is returned.
template <typename Each>
bool ForIndexStretches(int width, const Each& each) {
  // 64-bit: the step past the last stretch of a row wider than 2^31 - 4096 pixels must not wrap.
  for (int64_t x = 0; x < width; x += kIndexStretch) {
    const auto count = static_cast<int>(std::min<int64_t>(kIndexStretch, width - x));
    if (!each(static_cast<int>(x), count)) return false;
  }
  return true;
}

// The byte of a row where the stretch of pixel x starts.
int64_t StretchByte(int x, int bits) {
  return int64_t{x} * bits / 8;
}

// True when some pixel holds an index the map gives another value. A stretch whose highest index
// lies below the first index that moves (the end of a short palette, mostly) needs no look-up.
bool AnyPixelMoves(const TBitmap::Image& img, const TIndexMap& map) {
  int first_moved = 0;
  while (first_moved < 256 && map[first_moved] == first_moved) ++first_moved;
  const int bits = BitsPerPixel(img.format);
  std::vector<uint8_t> indices(static_cast<size_t>(std::min(img.width, kIndexStretch)));
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* row = img.pixels.data() + y * img.row_bytes;
    const bool none_moves = ForIndexStretches(img.width, [&](int x, int count) {
      const uint8_t* held = IndicesOf(row + StretchByte(x, bits), count, bits, indices.data());
      if (HighestIndex(held, count) < first_moved) return true;
      for (int i = 0; i < count; ++i)
        if (map[held[i]] != held[i]) return false;
      return true;
    });
    if (!none_moves) return true;
  }
  return false;
}

// The highest index any pixel holds; -1 for a picture without pixels.
int HighestIndexInUse(const TBitmap::Image& img) {
  const int bits = BitsPerPixel(img.format);
  const int all = (1 << std::min(bits, 8)) - 1;
  int highest = img.width > 0 && img.height > 0 ? 0 : -1;
  std::vector<uint8_t> indices(kIndexStretch);
  for (int y = 0; y < img.height && highest < all; ++y) {
    const uint8_t* row = img.pixels.data() + y * img.row_bytes;
    ForIndexStretches(img.width, [&](int x, int count) {
      const uint8_t* held = IndicesOf(row + StretchByte(x, bits), count, bits, indices.data());
      highest = std::max<int>(highest, HighestIndex(held, count));
      return highest < all;
    });
  }
  return highest;
}

// The byte each byte of packed indices (1 or 4 bits a pixel) becomes with every index in it
// mapped.
std::array<uint8_t, 256> MappedPackedBytes(const TIndexMap& map, int bits) {
  std::array<uint8_t, 256> bytes{};
  const int per_byte = 8 / bits;
  uint8_t indices[8];
  for (size_t b = 0; b < bytes.size(); ++b) {
    const auto packed = static_cast<uint8_t>(b);
    UnpackIndices(&packed, per_byte, bits, indices);
    for (int i = 0; i < per_byte; ++i) indices[i] = map[indices[i]];
    PackIndices(indices, per_byte, bits, &bytes[b]);
  }
  return bytes;
}

void RemapRows(const TBitmap::Image& from, TBitmap::Image& to, const TIndexMap& map) {
  const int from_bits = BitsPerPixel(from.format), to_bits = BitsPerPixel(to.format);
  // Between rows of one packed depth every byte whose pixels all lie in the row maps through a
  // table, a byte at a time instead of a pixel at a time (a row of 2^31 pixels in a fraction of
  // a second); the pixels of a last byte the row ends inside, and all other rows, in stretches.
  const bool bytewise = from_bits == to_bits && from_bits < 8;
  const std::array<uint8_t, 256> mapped =
      bytewise ? MappedPackedBytes(map, from_bits) : std::array<uint8_t, 256>{};
  const int64_t whole_bytes = bytewise ? int64_t{from.width} * from_bits / 8 : 0;
  const auto first_in_stretches = static_cast<int>(whole_bytes * 8 / from_bits);
  ForRowBands(from, [&](int y0, int y1) {
    std::vector<uint8_t> indices(kIndexStretch);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* source = from.pixels.data() + y * from.row_bytes;
      uint8_t* dest = to.pixels.data() + y * to.row_bytes;
      for (int64_t i = 0; i < whole_bytes; ++i) dest[i] = mapped[source[i]];
      ForIndexStretches(from.width - first_in_stretches, [&](int stretch, int count) {
        const int x = first_in_stretches + stretch;
        UnpackIndices(source + StretchByte(x, from_bits), count, from_bits, indices.data());
        for (int i = 0; i < count; ++i) indices[i] = map[indices[i]];
        PackIndices(indices.data(), count, to_bits, dest + StretchByte(x, to_bits));
        return true;
      });
    }
  });
}

void ConvertRows(const TBitmap& from, TBitmap::Image& to) {
  const int width = from.Width(), to_bits = BitsPerPixel(to.format);
  const bool to_indexed = PaletteSizeOf(to.format) > 0;
  ForRowBands(to, [&](int y0, int y1) {
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    TNearestMemo nearest(to.palette);
    ForBgrRows(from, y0, y1, [&](int y, const uint8_t* bgr) {
      uint8_t* out = to.pixels.data() + y * to.row_bytes;
      if (!to_indexed) return BgrToDirectRow(to.format, bgr, width, out);
      for (int64_t x = 0; x < width; ++x)
        indices[x] = nearest.IndexOf(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
      PackIndices(indices.data(), width, to_bits, out);
    });
  });
}

TColor ReadPixel(const TBitmap::Image& img, int x, int y) {
  const uint8_t* row = img.pixels.data() + y * img.row_bytes;
  const int bits = BitsPerPixel(img.format);
  if (PaletteSizeOf(img.format) > 0)
    return PaletteEntryAt(img.palette, IndexAt(row, x, bits)).ToColor();
  uint8_t bgr[3];
  DirectRowToBgr(img.format, row + int64_t{x} * (bits / 8), 1, bgr);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

void WritePixel(TBitmap::Image& img, int x, int y, TColor color) {
  uint8_t* row = img.pixels.data() + y * img.row_bytes;
  const uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const int bits = BitsPerPixel(img.format);
  if (PaletteSizeOf(img.format) > 0) {
    SetIndexAt(row, x, bits, static_cast<uint8_t>(NearestPaletteIndex(img.palette, r, g, b)));
    return;
  }
  const uint8_t bgr[3] = {b, g, r};
  BgrToDirectRow(img.format, bgr, 1, row + int64_t{x} * (bits / 8));
}

}  // namespace

}  // namespace plat
