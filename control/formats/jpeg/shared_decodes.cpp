#include "control/formats/jpeg/shared_decodes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pictavo::shared_decodes {

namespace {

// A picture of about 3 megapixels in 24 bits: below it a decode is quick and small.
constexpr int64_t kWorthSharing = int64_t{8} << 20;

struct TRemembered {
  TData data;
  TDecodeWay way;
  plat::TBitmap::TSealedPixels pixels;
  std::string warning;
};

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

std::vector<TRemembered>& Remembered() {
  static std::vector<TRemembered> remembered;
  return remembered;
}

bool SameData(const TData& a, const TData& b) {
  if (a == b) return true;
  return a->size() == b->size() && std::memcmp(a->data(), b->data(), a->size()) == 0;
}

// Data whose pixels no bitmap holds unwritten any more is let go, so that moving on to another
// picture frees it.
void ForgetReleased(std::vector<TRemembered>& remembered) {
  std::erase_if(remembered, [](const TRemembered& entry) { return !entry.pixels.Unwritten(); });
}

}  // namespace

bool WorthSharing(int64_t pixel_bytes) {
  return pixel_bytes >= kWorthSharing;
}

std::optional<std::string> TakeShared(const TData& data, const TDecodeWay& way,
                                      plat::TBitmap& into) {
  const std::lock_guard lock(Guard());
  std::vector<TRemembered>& remembered = Remembered();
  ForgetReleased(remembered);
  for (const TRemembered& entry : remembered)
    if (entry.way == way && SameData(entry.data, data) && into.TakeSealed(entry.pixels))
      return entry.warning;
  return std::nullopt;
}

void Remember(const TData& data, const TDecodeWay& way, plat::TBitmap& decoded,
              const std::string& warning) {
  const std::lock_guard lock(Guard());
  std::vector<TRemembered>& remembered = Remembered();
  ForgetReleased(remembered);
  remembered.push_back({data, way, decoded.SealPixels(), warning});
}

}  // namespace pictavo::shared_decodes
