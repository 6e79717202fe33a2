#pragma once
// Large pixels that a bitmap still holds unwritten, for a later decode to share instead of
// making a second copy: the hidden control of a package builder reads the very file the viewer
// shows.
//
// Two kinds are remembered. A decode's pixels, with the data they were decoded from: decoding the
// same data the same way gives the same pixels, so they are shared at once. And the pixels the
// program handed over as a bitmap, which it read with a decoder of its own: a decode may share
// those only once it has seen each row it decodes equal the row held.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace pictavo::shared_pixels {

using TData = std::shared_ptr<const std::vector<uint8_t>>;

// Everything besides the data that decides the pixels a decode gives.
struct TDecodeWay {
  uint8_t pixel_format = 0;
  bool grayscale = false;
  friend bool operator==(const TDecodeWay&, const TDecodeWay&) = default;
};

// True for pixels worth sharing: smaller decodes are simply made again, as remembering their
// data would hold more than it saves.
bool WorthSharing(int64_t pixel_bytes);

// Gives `into` the pixels an earlier decode of data, made the same way, still holds unwritten,
// and returns the warning that decode gave (empty when none); nothing when there is none.
std::optional<std::string> TakeShared(const TData& data, const TDecodeWay& way,
                                      plat::TBitmap& into);

// Remembers decoded (just made from data) for later decodes of the same data; its pixels are
// not kept alive by this.
void Remember(const TData& data, const TDecodeWay& way, plat::TBitmap& decoded,
              const std::string& warning);

// Remembers the pixels of handed (just taken over from the program), when 24-bit, while they stay
// unwritten; they are not kept alive by this.
void RememberHanded(plat::TBitmap& handed);

// Gives `into` the pixels of a handed bitmap of its pixel format and of width x height, still
// unwritten: true when taken. The caller compares them with its own decode before it keeps them.
bool TakeHanded(plat::TBitmap& into, int width, int height);

}  // namespace pictavo::shared_pixels
