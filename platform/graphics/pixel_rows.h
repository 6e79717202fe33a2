#pragma once
// Whole rows of pixels converted between layouts, and palettes mapped onto palettes once an index:
// what every whole-picture conversion uses instead of reading and writing pixel by pixel.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"

namespace plat {

// A new palette index for every stored index (0..255).
using TIndexMap = std::array<uint8_t, 256>;

// For every stored index, the entry of `to` nearest to the colour it shows in `from` (black past
// the end of a short palette), as NearestPaletteIndex finds it.
TIndexMap NearestIndices(const TColorTable& from, const TColorTable& to);
// True when the map leaves every index a row of `bits` bits a pixel can hold where it is.
bool IsIdentity(const TIndexMap& map, int bits);
// True when both tables hold the same entries byte for byte, reserved bytes too.
bool SamePaletteBytes(const TColorTable& a, const TColorTable& b);

// The width indices of a row of 1, 4 or 8 bits a pixel, one byte each.
void UnpackIndices(const uint8_t* row, int width, int bits, uint8_t* indices);
// The indices of a row of 1, 4 or 8 bits a pixel, one byte each: the row itself at 8 bits,
// otherwise unpacked into `scratch` (width bytes).
const uint8_t* IndicesOf(const uint8_t* row, int width, int bits, uint8_t* scratch);
// The indices packed into a row of 1, 4 or 8 bits a pixel; bits past the last pixel keep what
// the row held there.
void PackIndices(const uint8_t* indices, int width, int bits, uint8_t* row);

// The colours of width pixels of a direct-colour row (15, 16, 24 or 32 bits) as blue, green, red.
void DirectRowToBgr(TPixelFormat format, const uint8_t* row, int width, uint8_t* bgr);

// The rows of a bitmap of any layout as blue, green, red (black for an index past the end of a
// short palette); palette rows go through a table of the palette's colours made once.
class TBgrRows {
 public:
  explicit TBgrRows(const TBitmap& bitmap);
  // Width x 3 bytes of row y into bgr.
  void Row(int y, uint8_t* bgr);

 private:
  const TBitmap& bitmap_;
  std::array<std::array<uint8_t, 4>, 256> colours_{};  // blue, green, red, and a spare byte
  std::vector<uint8_t> indices_;
};
// Calls body(y, bgr) for the rows y0 to y1 - 1 of bitmap, each read as blue, green, red
// (width x 3 bytes) into one buffer.
template <typename Body>
void ForBgrRows(const TBitmap& bitmap, int y0, int y1, Body&& body) {
  // No row, no row buffers: a page read without rows may still state a width of 2^31 - 1.
  if (y0 >= y1) return;
  TBgrRows rows(bitmap);
  std::vector<uint8_t> bgr(size_t(bitmap.Width()) * 3);
  for (int y = y0; y < y1; ++y) {
    rows.Row(y, bgr.data());
    body(y, static_cast<const uint8_t*>(bgr.data()));
  }
}
// Blue, green, red pixels into a direct-colour row (15, 16, 24 or 32 bits; the fourth byte 0).
void BgrToDirectRow(TPixelFormat format, const uint8_t* bgr, int width, uint8_t* row);

}  // namespace plat
