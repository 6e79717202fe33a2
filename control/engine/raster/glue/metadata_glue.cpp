// Metadata glue: the image's IPTC file info and EXIF store are the JPEG unit's own classes.
#include <cstring>
#include <utility>
#include <vector>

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

// 64-bit FNV-1a over whole words: quick over a camera's pixels, and any change of a colour or
// of the size changes it.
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

// A digest of the pixels' colours, row by row as blue, green, red, whatever form holds them: a
// grey picture given over in 24 bits is still the picture its thumbnail shows.
uint64_t PixelDigest(const plat::TBitmap& pixels) {
  TDigest digest;
  const int width = pixels.Width();
  digest.Mix(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(pixels.Height()));
  const plat::TPixelFormat format = pixels.PixelFormat();
  const plat::TColorTable& palette = pixels.Palette();
  std::vector<uint8_t> row(3 * static_cast<size_t>(width));
  for (int y = 0; y < pixels.Height(); ++y) {
    const uint8_t* line = pixels.ScanLine(y);
    if (format == plat::TPixelFormat::pf24bit) {
      digest.Add(line, row.size());
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint8_t* bgr = row.data() + 3 * static_cast<size_t>(x);
      if (format == plat::TPixelFormat::pf8bit && line[x] < palette.size()) {
        const plat::TRGBQuad& entry = palette[line[x]];
        bgr[0] = entry.rgbBlue;
        bgr[1] = entry.rgbGreen;
        bgr[2] = entry.rgbRed;
      } else {
        const plat::TColor colour = pixels.PixelColor(x, y);
        bgr[0] = static_cast<uint8_t>(colour >> 16);
        bgr[1] = static_cast<uint8_t>(colour >> 8);
        bgr[2] = static_cast<uint8_t>(colour);
      }
    }
    digest.Add(row.data(), row.size());
  }
  return digest.Value();
}

std::span<const uint8_t> BlockBytes(const TExif& exif) {
  return {reinterpret_cast<const uint8_t*>(exif.Block.data()), exif.Block.size()};
}

}  // namespace

void NoteThumbnailPixels(TExif& exif, const plat::TBitmap& pixels) {
  exif.ThumbnailPixels = ExifPayloadHasThumbnail(BlockBytes(exif)) ? PixelDigest(pixels) : 0;
}

void TakeWrittenExif(TExif& exif, TExif written, const TExif& replaced) {
  const uint64_t thumbnail = replaced.Block == exif.Block ? exif.ThumbnailPixels : 0;
  exif = std::move(written);
  exif.ThumbnailPixels = ExifPayloadHasThumbnail(BlockBytes(exif)) ? thumbnail : 0;
}

void KeepThumbnailOnlyFor(TExif& exif, const plat::TBitmap& pixels) {
  if (exif.ThumbnailPixels != 0 && exif.ThumbnailPixels != PixelDigest(pixels))
    exif.ThumbnailPixels = 0;
}

}  // namespace glue
}  // namespace pictavo
