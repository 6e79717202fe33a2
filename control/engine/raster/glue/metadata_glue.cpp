// Metadata glue: the image's IPTC file info and EXIF store are the JPEG unit's own classes.
#include <cstring>

#include "control/engine/raster/glue/glue.h"
#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/exif_carry.h"
#include "control/formats/jpeg/file_info.h"

namespace pictavo {

void FileInfoDeleter::operator()(TFileInfo* p) const {
  delete p;
}
void ExifDeleter::operator()(TExif* p) const {
  delete p;
}

namespace glue {

TFileInfo* NewFileInfo() {
  return new TFileInfo;
}
TExif* NewExif() {
  return new TExif;
}
void CopyFileInfo(TFileInfo& dest, const TFileInfo& source) {
  dest.CopyFrom(source);
}
void CopyExif(TExif& dest, const TExif& source) {
  dest.CopyFrom(source);
}

namespace {

// Only tags the image already has change: a file without them keeps the EXIF it had.
void ReplaceExistingTag(TExif& exif, const char* name, const std::string& value) {
  const int index = exif.IndexOfName(name);
  if (index >= 0) exif.Tags[index] = std::string(name) + "=" + value;
}

}  // namespace

void UpdateExifResolution(TExif& exif, int x_dpi, int y_dpi) {
  ReplaceExistingTag(exif, "XResolution", std::to_string(x_dpi) + "/1");
  ReplaceExistingTag(exif, "YResolution", std::to_string(y_dpi) + "/1");
  ReplaceExistingTag(exif, "ResolutionUnit", "2");
}

void UpdateExifDimensions(TExif& exif, int width, int height) {
  ReplaceExistingTag(exif, "PixelXDimension", std::to_string(width));
  ReplaceExistingTag(exif, "PixelYDimension", std::to_string(height));
}

namespace {

// 64-bit FNV-1a over whole words: quick over a camera's pixels, and any change of a pixel, a
// palette entry, the size or the format changes it.
class TDigest {
 public:
  void Add(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + i, 8);
      Mix(word);
    }
    for (; i < size; ++i) Mix(bytes[i]);
  }
  void Mix(uint64_t value) { value_ = (value_ ^ value) * 0x100000001B3ull; }
  // Never 0, which stands for no digest.
  uint64_t Value() const { return value_ | 1; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t PixelDigest(const plat::TBitmap& pixels) {
  TDigest digest;
  digest.Mix(static_cast<uint64_t>(pixels.Width()) << 32 | static_cast<uint32_t>(pixels.Height()));
  digest.Mix(static_cast<uint64_t>(pixels.PixelFormat()));
  for (const plat::TRGBQuad& entry : pixels.Palette())
    digest.Mix(uint64_t{entry.rgbRed} << 16 | uint64_t{entry.rgbGreen} << 8 | entry.rgbBlue);
  const auto row_bytes = static_cast<size_t>(pixels.RowBytes());
  for (int y = 0; y < pixels.Height(); ++y) digest.Add(pixels.ScanLine(y), row_bytes);
  return digest.Value();
}

std::span<const uint8_t> BlockBytes(const TExif& exif) {
  return {reinterpret_cast<const uint8_t*>(exif.Block.data()), exif.Block.size()};
}

}  // namespace

void NoteThumbnailPixels(TExif& exif, const plat::TBitmap& pixels) {
  exif.ThumbnailPixels = ExifPayloadHasThumbnail(BlockBytes(exif)) ? PixelDigest(pixels) : 0;
}

void KeepThumbnailOnlyFor(TExif& exif, const plat::TBitmap& pixels) {
  if (exif.ThumbnailPixels != 0 && exif.ThumbnailPixels != PixelDigest(pixels))
    exif.ThumbnailPixels = 0;
}

}  // namespace glue
}  // namespace pictavo
