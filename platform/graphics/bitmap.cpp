/*
 * Implements TBitmap over one Image held by shared_ptr: copies, Assign, TakeSealed and handles
 * share it, and every write goes through Mutable, which clones a shared Image and breaks its seal.
 * Resizing, clearing and decoding instead build a fresh Image with Allocate, swap it in, then call
 * Changed. For in-place decoding the order is SetSizeForDecodingInPlace, the decoder's writes into
 * the returned block, then EndDecodingInPlace. GetHandle and SetHandle tie the Image to a bitmap
 * handle that this bitmap owns until ReleaseHandle.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/exceptions.h"
#include "platform/base/worker_pool.h"
#include "platform/graphics/bitmap_image.h"
#include "platform/graphics/bmp_format.h"
#include "platform/graphics/canvas.h"

namespace plat {

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
    case TPixelFormat::pfDevice:
      return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfCustom:
      return 32;
  }
  // Reached only by a value outside the enumerators, which is then treated like pfDevice.
  return 24;
}

int PaletteSizeOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 2;
    case TPixelFormat::pf4bit:
      return 16;
    case TPixelFormat::pf8bit:
      return 256;
    default:
      return 0;
  }
}

int64_t BytesPerRow(int64_t width, int bits) {
  // Rows round up to whole 32-bit words: 10 pixels at 24 bits is 240 bits, (240 + 31) / 32 = 8
  // words, 32 bytes.
  return ((width * bits + 31) / 32) * 4;
}

namespace {

// Clears bytes in blocks of 1 MiB shared by the worker pool, so the page faults of a large fresh
// block are taken by all workers; a block below 1 MiB is cleared on the calling thread.
void ClearOnWorkers(TPixelBytes& bytes) {
  constexpr int64_t kBlock = int64_t{1} << 20;
  const auto size = static_cast<int64_t>(bytes.size());
  // Block count rounds up, so 2.5 MiB gives 3 blocks, and the min below cuts the last range at
  // size.
  ParallelFor((size + kBlock - 1) / kBlock, 1, [&](int64_t first, int64_t last) {
    const int64_t begin = first * kBlock, end = std::min(size, last * kBlock);
    std::memset(bytes.data() + begin, 0, static_cast<size_t>(end - begin));
  });
}

// The bytes after each row's last pixel, which no decoder writes: a reused block must not show
// what an earlier image left there when the bitmap is saved or copied whole.
void ClearRowPadding(TPixelBytes& bytes, int width, int height, int bits, int64_t row_bytes) {
  // Bytes the pixels occupy, rounded up. At 4 bits and width 10: 47 / 8 = 5 of the 8 stored bytes,
  // so 3 padding bytes per row are cleared.
  const int64_t used = (int64_t{width} * bits + 7) / 8;
  if (used == row_bytes) return;
  for (int y = 0; y < height; ++y)
    std::memset(bytes.data() + y * row_bytes + used, 0, static_cast<size_t>(row_bytes - used));
}

}  // namespace

void TBitmap::Image::Allocate(int w, int h, TPixelFormat f, TFill fill, int64_t block_bytes) {
  if (w < 0 || h < 0) throw EInvalidGraphicOperation("Invalid image size");
  const int64_t new_row_bytes = BytesPerRow(w, BitsPerPixel(f));
  // No budget holds more than 64 bits can count, and the product must not overflow first.
  if (h > 0 && new_row_bytes > INT64_MAX / h) throw EImageTooLarge(kImageTooLarge);
  // A block_bytes above the rows' size gives a larger block, which in-place decoders stage their
  // input in.
  const int64_t bytes = std::max(new_row_bytes * h, block_bytes);
  // The fields are set only after the reservation and the storage are both made, so a throw from
  // either leaves this Image as it was.
  TPixelReservation held(bytes);
  TPixelBytes storage(static_cast<size_t>(bytes));
  if (fill == TFill::kZero)
    ClearOnWorkers(storage);
  else
    ClearRowPadding(storage, w, h, BitsPerPixel(f), new_row_bytes);
  width = w;
  height = h;
  format = f;
  row_bytes = new_row_bytes;
  pixels = std::move(storage);
  reservation = std::move(held);
}

TBitmap::TBitmap() : image_(std::make_shared<Image>()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
  image_->Allocate(width, height, format);
  image_->palette = DefaultPalette(format);
}

TBitmap::TBitmap(const TBitmap& other) : TGraphic(other), image_(other.image_) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  TGraphic::operator=(other);
  image_ = other.image_;
  return *this;
}

TBitmap::~TBitmap() {
  DeleteOwnedHandle();
}

TBitmap::Image& TBitmap::Mutable() {
  // Cloning only while another bitmap or handle shares the Image keeps their pixels as they were.
  // Breaking the seal of the Image about to be written makes TakeSealed refuse it from now on.
  if (image_.use_count() > 1) image_ = std::make_shared<Image>(*image_);
  image_->seal.Break();
  return *image_;
}

TBitmap::TSealedPixels TBitmap::SealPixels() {
  // TSealedPixels keeps only a weak_ptr, so sealing does not keep the pixels alive.
  image_->seal.Set();
  return {image_};
}

bool TBitmap::TSealedPixels::Unwritten() const {
  const std::shared_ptr<Image> held = image.lock();
  return held && held->seal.Holds();
}

bool TBitmap::TakeSealed(const TSealedPixels& sealed) {
  std::shared_ptr<Image> held = sealed.image.lock();
  // lock fails once no bitmap holds the Image, and Holds is false after any write through Mutable.
  if (!held || !held->seal.Holds()) return false;
  image_ = std::move(held);
  Changed();
  return true;
}

void TBitmap::Assign(const TGraphic& source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    // Shares the source's Image without copying pixels; copy on write keeps the two apart
    // afterwards.
    image_ = bitmap->image_;
    SetTransparent(bitmap->GetTransparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

bool TBitmap::GetEmpty() const {
  return image_->width == 0 || image_->height == 0;
}
int TBitmap::GetWidth() const {
  return image_->width;
}
int TBitmap::GetHeight() const {
  return image_->height;
}
void TBitmap::SetWidth(int width) {
  SetSize(width, image_->height);
}
void TBitmap::SetHeight(int height) {
  SetSize(image_->width, height);
}

void TBitmap::SetSize(int width, int height) {
  // Same size returns early, so no new block and no Changed.
  if (width == image_->width && height == image_->height) return;
  Image resized;
  resized.Allocate(width, height, image_->format);
  resized.palette = image_->palette;
  // Copies the rows both sizes have, each cut to the shorter stored row; a zero width on either
  // side gives copy 0 and no row is copied.
  int64_t copy = std::min(resized.row_bytes, image_->row_bytes);
  for (int y = 0; y < std::min(height, image_->height) && copy > 0; ++y)
    std::memcpy(resized.pixels.data() + y * resized.row_bytes,
                image_->pixels.data() + y * image_->row_bytes, static_cast<size_t>(copy));
  // Replaced rather than written in place, so other holders of the old Image keep it.
  image_ = std::make_shared<Image>(std::move(resized));
  Changed();
}

void TBitmap::SetSizeForDecoding(int width, int height) {
  // A block of just the rows is one EndDecodingInPlace would leave as it is.
  SetSizeForDecodingInPlace(width, height, 0);
}

uint8_t* TBitmap::SetSizeForDecodingInPlace(int width, int height, int64_t block_bytes) {
  Image fresh;
  // kPaddingOnly skips clearing the rows, which the decoder writes itself.
  fresh.Allocate(width, height, image_->format, Image::TFill::kPaddingOnly, block_bytes);
  fresh.palette = image_->palette;
  image_ = std::make_shared<Image>(std::move(fresh));
  Changed();
  return image_->pixels.data();
}

void TBitmap::EndDecodingInPlace() {
  Image& img = Mutable();
  // A smaller size keeps the block, which the reservation goes on counting.
  img.pixels.resize(static_cast<size_t>(img.height * img.row_bytes));
  // The staged input may have overwritten the padding, so it is cleared again after the trim.
  ClearRowPadding(img.pixels, img.width, img.height, BitsPerPixel(img.format), img.row_bytes);
}

void TBitmap::ClearRowsFrom(int row) {
  // An index out of range does nothing here, whereas ScanLine throws.
  if (row < 0 || row >= image_->height) return;
  Image& img = Mutable();
  // row_bytes is 64-bit, so the offset and the length are computed without int overflow.
  std::memset(img.pixels.data() + row * img.row_bytes, 0,
              static_cast<size_t>((img.height - row) * img.row_bytes));
}

TPixelFormat TBitmap::PixelFormat() const {
  return image_->format;
}

int64_t TBitmap::RowBytes() const {
  return image_->row_bytes;
}

uint8_t* TBitmap::ScanLine(int row) {
  // Checked before Mutable, so a bad index neither clones the Image nor breaks its seal.
  if (row < 0 || row >= image_->height)
    throw EInvalidGraphicOperation("Scan line index out of range");
  // Even a caller that only reads through this pointer unshares the Image and breaks its seal;
  // reads should use the const overload.
  Image& img = Mutable();
  return img.pixels.data() + row * img.row_bytes;
}

const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= image_->height)
    throw EInvalidGraphicOperation("Scan line index out of range");
  return image_->pixels.data() + row * image_->row_bytes;
}

const TColorTable& TBitmap::Palette() const {
  return image_->palette;
}

void TBitmap::SetColorTable(const TColorTable& palette) {
  Mutable().palette = palette;
  Changed();
}

void TBitmap::Clear() {
  // Keeps the format and palette, as in SetSize.
  Image empty;
  empty.Allocate(0, 0, image_->format);
  empty.palette = image_->palette;
  image_ = std::make_shared<Image>(std::move(empty));
  Changed();
}

void TBitmap::DeleteOwnedHandle() {
  if (owned_handle_ != 0) DeleteBitmapHandle(owned_handle_);
  owned_handle_ = 0;
}

THandle TBitmap::GetHandle() {
  std::shared_ptr<TBitmap> held = BitmapOfHandle(owned_handle_);
  // A live handle's bitmap is pointed at the current Image; otherwise a new handle is made from
  // this bitmap and owned.
  if (held)
    held->image_ = image_;
  else
    owned_handle_ = NewBitmapHandle(*this);
  return owned_handle_;
}

void TBitmap::SetHandle(THandle handle) {
  // Re-setting the owned handle is a no-op; any other value first deletes the handle owned so far.
  if (handle == owned_handle_ && handle != 0) return;
  DeleteOwnedHandle();
  std::shared_ptr<TBitmap> held = BitmapOfHandle(handle);
  if (held) {
    image_ = held->image_;
    owned_handle_ = handle;
  } else {
    Image empty;
    empty.Allocate(0, 0, image_->format);
    image_ = std::make_shared<Image>(std::move(empty));
  }
  Changed();
}

THandle TBitmap::ReleaseHandle() {
  const THandle handle = GetHandle();
  // Zeroing means the destructor no longer deletes the handle, which the caller now owns.
  owned_handle_ = 0;
  return handle;
}

TCanvas& TBitmap::Canvas() {
  // Made on first use and kept for the bitmap's lifetime.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  canvas.StretchDraw(rect, *this);
}

void TBitmap::LoadFromClipboardFormat(uint16_t format, THandle data, THandle) {
  // Any other format, or a data handle that does not resolve to a bitmap, throws.
  std::shared_ptr<TBitmap> held = format == CF_BITMAP ? BitmapOfHandle(data) : nullptr;
  if (!held) throw EInvalidGraphic("Unsupported clipboard format");
  Assign(*held);
}

void TBitmap::SaveToClipboardFormat(uint16_t& format, THandle& data, THandle& palette) const {
  format = CF_BITMAP;
  // Each call makes a new handle for the caller; no palette handle is produced.
  data = NewBitmapHandle(*this);
  palette = 0;
}

void TBitmap::LoadFromStream(TStream& stream) {
  ReadBmp(stream, *this);
  // Changed follows ReadBmp so listeners see the loaded image.
  Changed();
}

void TBitmap::SaveToStream(TStream& stream) const {
  WriteBmp(*this, stream);
}

}  // namespace plat
