// TIFF reader: parse a page, decode it both from the page's copy of the bytes and in place (as
// the control opens a file held in memory), count the pages and write the page out again.
#include <algorithm>
#include <cstdint>

#include "control/formats/bmp/bmpimage.h"
#include "control/formats/tiff/tif_image.h"
#include "control/formats/tiff/tif_pages.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

namespace {

bool Decoded(const pictavo::TTIFImage& tif, pictavo::TBMPImage& bmp) {
  try {
    bmp.Assign(tif);
    return true;
  } catch (const plat::Exception&) {
    return false;
  }
}

bool DecodedInPlace(plat::TStream& input, int32_t page, pictavo::TBMPImage& bmp) {
  try {
    pictavo::TTIFImage tif;
    tif.PageNumber = page;
    tif.DecodeFromStream(input, bmp);
    return true;
  } catch (const plat::Exception&) {
    return false;
  }
}

// The pixels of both bitmaps, without the unset bytes that pad a row.
bool SamePixels(pictavo::TBMPImage& a, pictavo::TBMPImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  const size_t rowBytes = (size_t(a.Width()) * plat::BitsPerPixel(a.PixelFormat()) + 7) / 8;
  // Rows without pixels have nothing to compare, however many a page claims.
  if (rowBytes == 0) return true;
  // A bitmap of width 0 has rows without memory: std::equal, unlike memcmp, takes their null.
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + rowBytes, b.ScanLine(y))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TReadOnlyMemoryStream input(data, static_cast<int64_t>(size));
  try {
    pictavo::CountTIFPagesInStream(input);
  } catch (const plat::Exception&) {
  }
  for (int32_t page : {1, 2}) {
    try {
      pictavo::TTIFImage tif;
      tif.PageNumber = page;
      tif.LoadFromStream(input);
      // Decoding a page as large as the reader allows takes a while; keep the runs quick.
      if (uint64_t{tif.ImageWidth()} * tif.ImageLength() > (uint64_t{1} << 22)) continue;
      pictavo::TBMPImage bmp, inPlace;
      const bool decoded = Decoded(tif, bmp);
      if (DecodedInPlace(input, page, inPlace) != decoded) __builtin_trap();
      if (!decoded) continue;
      if (!SamePixels(bmp, inPlace)) __builtin_trap();
      plat::TMemoryStream out;
      tif.SaveToStream(out);
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
