#pragma once
// Large decodes that a bitmap still holds as they were decoded. Decoding the same data the same
// way gives the same pixels, so a second decode of them (the hidden control reading the very
// file the viewer shows) shares the pixels already held instead of making a second copy.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace pictavo::shared_decodes {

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

}  // namespace pictavo::shared_decodes
