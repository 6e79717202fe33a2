#pragma once
// The ways an image arrives in a view control or in the temporary one a merge reads its second
// image with: a file, encoded bytes, or a handle from the host (a bitmap handle or a memory
// handle holding a packed DIB). Each returns a new image and leaves everything else alone, so a
// caller that gets nothing or an exception has changed nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "platform/graphics/handles.h"

namespace pictavo {

// Raised when the pixels of an image handed over by the host do not fit in memory.
VELMORA_EXCEPTION(ETwainError, plat::Exception);

// The page of a file; errors of the codecs pass out unchanged.
std::unique_ptr<TicBitmap> ImageOfFile(const std::string& file_name, bool use_lzw, int page);
// Encoded bytes in a TxGraphicsFormat (the codec follows the data's first byte); GIF data is
// refused without use_lzw. Page read_image_number counts only for gfTIF.
std::unique_ptr<TicBitmap> ImageOfBytes(uint8_t format, const uint8_t* data, int64_t size,
                                        bool use_lzw, int read_image_number);
// The same for the bytes a stream holds from its start.
std::unique_ptr<TicBitmap> ImageOfBytes(uint8_t format, plat::TStream& stream, bool use_lzw,
                                        int read_image_number);

// True when a TIFF snapshot of the image (gfTIF bytes read back) holds its pixels at 24 bits:
// 24-bit pixels kept as they are, or the formats the TIFF writer widens to 24 bits.
bool SnapshotHoldsPixelsAt24Bits(const TicBitmap& image);
// The settings of the control that writes a TIFF snapshot and of the one that reads it.
struct TSnapshotSettings {
  bool write_lzw = false;
  int quality = 75;
  bool read_lzw = true;
  int read_image_number = 1;
};
// What ImageOfBytes makes of image's gfTIF bytes, for an image SnapshotHoldsPixelsAt24Bits
// accepts, without encoding its pixels: they are shared (or widened to 24 bits as the writer
// widens them), and everything else comes from the TIFF codec itself.
std::unique_ptr<TicBitmap> ImageOfSnapshot(const TicBitmap& image,
                                           const TSnapshotSettings& settings);

// While it lives, an image whose EXIF is read in part holds none of it: a TIFF file cannot carry
// such EXIF, and the image's TIFF snapshot, the control's own copy and no new file, is written
// without it. The EXIF comes back whole when it ends; an image made of the snapshot takes a copy.
class TPartlyReadExifAside {
 public:
  explicit TPartlyReadExifAside(TicBitmap& image);
  ~TPartlyReadExifAside();
  TPartlyReadExifAside(const TPartlyReadExifAside&) = delete;
  TPartlyReadExifAside& operator=(const TPartlyReadExifAside&) = delete;

  // A copy of the EXIF set aside; nothing when the image's EXIF was read whole.
  std::unique_ptr<TExif> Copy() const;

 private:
  TicBitmap& image_;
  std::unique_ptr<TExif> aside_;
};

// The image of a host handle, or nullptr when the handle holds none (0, a dead handle, a block
// that is no readable DIB). A bitmap handle stays the caller's when release_bitmap is true and
// is deleted otherwise; a memory handle is always freed.
std::unique_ptr<TicBitmap> ImageOfHandle(plat::THandle handle, bool release_bitmap);

// A packed DIB (info header, colour table, pixels) with the 14-byte BMP file header in front
// that points at its pixels; nothing when the block is too short to say where they are.
std::optional<std::vector<uint8_t>> BmpFileOfPackedDib(const uint8_t* data, int64_t size);
// The image of a packed DIB at 1, 4, 8 or 24 bits, a black-first palette on 1-bit images;
// nullptr when the data is no readable DIB.
std::unique_ptr<TicBitmap> ImageOfPackedDib(const uint8_t* data, int64_t size);

}  // namespace pictavo
