#include "control/formats/support/shared_pixels.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pictavo::shared_pixels {

namespace {

// A picture of about 3 megapixels in 24 bits: below it a decode is quick and small.
constexpr int64_t kWorthSharing = int64_t{8} << 20;

struct TRemembered {
  TData data;  // none for pixels handed over
  TDecodeWay way;
  int width = 0;
  int height = 0;
  plat::TBitmap::TSealedPixels pixels;
  std::string warning;
};

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

// Pixels no bitmap holds unwritten any more are let go, so that moving on to another picture
// frees their data.
std::vector<TRemembered>& Remembered() {
  static std::vector<TRemembered> remembered;
  std::erase_if(remembered, [](const TRemembered& entry) { return !entry.pixels.Unwritten(); });
  return remembered;
}

bool SameData(const TData& a, const TData& b) {
  if (a == b) return true;
  return a && b && a->size() == b->size() && std::memcmp(a->data(), b->data(), a->size()) == 0;
}

TDecodeWay WayOf(const plat::TBitmap& bitmap) {
  return {static_cast<uint8_t>(bitmap.PixelFormat()), false};
}

}  // namespace

bool WorthSharing(int64_t pixel_bytes) {
  return pixel_bytes >= kWorthSharing;
}

std::optional<std::string> TakeShared(const TData& data, const TDecodeWay& way,
                                      plat::TBitmap& into) {
  const std::lock_guard lock(Guard());
  for (const TRemembered& entry : Remembered())
    if (entry.data && entry.way == way && SameData(entry.data, data) &&
        into.TakeSealed(entry.pixels))
      return entry.warning;
  return std::nullopt;
}

void Remember(const TData& data, const TDecodeWay& way, plat::TBitmap& decoded,
              const std::string& warning) {
  const std::lock_guard lock(Guard());
  Remembered().push_back(
      {data, way, decoded.Width(), decoded.Height(), decoded.SealPixels(), warning});
}

void RememberHanded(plat::TBitmap& handed) {
  // Rows alone say all of a 24-bit picture without a colour table; others have one besides.
  if (handed.PixelFormat() != plat::TPixelFormat::pf24bit || !handed.Palette().empty() ||
      !WorthSharing(handed.RowBytes() * handed.Height()))
    return;
  const std::lock_guard lock(Guard());
  Remembered().push_back(
      {nullptr, WayOf(handed), handed.Width(), handed.Height(), handed.SealPixels(), {}});
}

bool TakeHanded(plat::TBitmap& into, int width, int height) {
  const std::lock_guard lock(Guard());
  for (const TRemembered& entry : Remembered())
    if (!entry.data && entry.way == WayOf(into) && entry.width == width && entry.height == height &&
        into.TakeSealed(entry.pixels))
      return true;
  return false;
}

}  // namespace pictavo::shared_pixels
