/*
 * Holds one GIF frame as 8-bit colour indices with its own colour table and extension blocks, and
 * converts it to and from streams and bitmaps. Reading takes the extensions, the image descriptor
 * and the local table, then checks the frame's size against the data present before decoding.
 * Writing emits the same pieces in that order. For display the indices are turned into an 8-bit
 * bitmap, plain or dithered, with a transparency mask built alongside; the cached bitmap, mask and
 * palette are dropped whenever pixels or colours change. The frame list reads frames until the
 * trailer byte.
 */
#include "control/formats/gif/gif_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "control/formats/gif/gif_dib.h"
#include "control/formats/gif/gif_image.h"
#include "control/formats/gif/gif_lzw.h"
#include "control/formats/gif/gif_reduce.h"
#include "platform/graphics/pixel_rows.h"

namespace pictavo {

TGIFSubImage::TGIFSubImage(TGIFImage* owner)
    : TGIFItem(owner), local_map_(this), extensions_(owner) {}

TGIFSubImage::~TGIFSubImage() {
  // Runs ResetFrame while every member still exists, so the extensions are freed before the
  // members they sit beside are destroyed.
  ResetFrame();
}

void TGIFSubImage::SetInterlaced(bool value) {
  // Bit 0x40 of the descriptor's packed byte is the GIF interlace flag; every other bit is kept.
  packed_fields_ = value ? (packed_fields_ | 0x40) : (packed_fields_ & ~0x40);
}

void TGIFSubImage::ResetFrame() {
  extensions_.FreeAll();
  local_map_.ResetColors();
  FreePixels();
  // Left and top are kept; only the size is zeroed, which makes IsEmpty true afterwards.
  height_ = 0;
  width_ = 0;
  is_transparent_ = false;
  control_extension_ = nullptr;
  DropBitmap();
  DropMask();
}

bool TGIFSubImage::IsEmpty() const {
  // A frame that has a size but whose pixel buffer was freed also counts as empty.
  return pixels_.empty() || width_ == 0 || height_ == 0;
}

void TGIFSubImage::NewPixels() {
  FreePixels();
  // Widened to 64 bits because 65535 x 65535 is about 4.29 billion, past the range of int.
  const int64_t count = int64_t{width_} * height_;
  // The pixel budget is reserved before the buffer is allocated, and every index starts at 0.
  pixel_share_ = plat::TPixelReservation(count);
  pixels_.assign(static_cast<size_t>(count), 0);
}

void TGIFSubImage::FreePixels() {
  pixels_.clear();
  // clear alone keeps the capacity, so shrink_to_fit is what releases the memory before the
  // reservation is returned.
  pixels_.shrink_to_fit();
  pixel_share_ = plat::TPixelReservation();
}

void TGIFSubImage::EnsurePixels() {
  if (pixels_.empty()) NewPixels();
  // With a zero width or height NewPixels leaves the buffer empty, so this raises instead of
  // handing out a null row.
  if (pixels_.empty()) RaiseGIFError("Image is empty");
}

// One-based: 1 is left, 2 top, 3 width, 4 height; any other index reads 0.
int TGIFSubImage::BoundsValue(int index) const {
  switch (index) {
    case 1:
      return left_;
    case 2:
      return top_;
    case 3:
      return width_;
    case 4:
      return height_;
    default:
      return 0;
  }
}

void TGIFSubImage::SetBoundsValue(int index, int value) {
  // Goes through SetBounds so a change of size reallocates and grows the screen; an index outside
  // 1 to 4 re-applies the current bounds.
  int bounds[4] = {left_, top_, width_, height_};
  if (index >= 1 && index <= 4) bounds[index - 1] = value;
  SetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
}

void TGIFSubImage::SetBounds(int left, int top, int width, int height) {
  bool resize = width != width_ || height != height_;
  // Each value is truncated to the 16 bits of its descriptor field.
  left_ = static_cast<uint16_t>(left);
  top_ = static_cast<uint16_t>(top);
  width_ = static_cast<uint16_t>(width);
  height_ = static_cast<uint16_t>(height);
  // A new size discards the old indices: the caches are dropped and a zeroed buffer is allocated.
  if (resize) {
    PixelsChanged();
    NewPixels();
  }
  TGIFImage* image = OwnerImage();
  if (!image) return;
  bool too_large = false;
  // The sum is taken as int, so it cannot wrap at 16 bits before being clamped to 65535.
  int right = std::min(65535, left_ + width_);
  int bottom = std::min(65535, top_ + height_);
  // Example: screen width 250, frame at left 100 with width 200 gives right 300, so the screen
  // widens to 300 with a warning; a screen still 0 wide grows silently.
  if (image->GetWidth() < right) {
    if (image->GetWidth() > 0) {
      ReportWarning(kGIFWarning, "Image width too small for contained frames");
      too_large = true;
    }
    image->Header().LogicalScreenWidth = static_cast<uint16_t>(right);
  }
  if (image->GetHeight() < bottom) {
    if (image->GetHeight() > 0) {
      ReportWarning(kGIFWarning, "Image height too small for contained frames");
      too_large = true;
    }
    image->Header().LogicalScreenHeight = static_cast<uint16_t>(bottom);
  }
  if (too_large) ReportWarning(kGIFWarning, "Image exceeds Logical Screen size");
}

uint8_t* TGIFSubImage::RowPointer(int y) {
  // y is checked before the buffer is allocated on first access.
  if (y < 0 || y >= height_) RaiseGIFError("Invalid pixel coordinates");
  EnsurePixels();
  return pixels_.data() + int64_t{y} * width_;
}

uint8_t TGIFSubImage::PixelIndex(int x, int y) {
  // Only x is checked here; RowPointer checks y.
  if (x < 0 || x >= width_) RaiseGIFError("Invalid pixel coordinates");
  return RowPointer(y)[x];
}

void TGIFSubImage::RemapPixels(const TRemapTable& map) {
  for (uint8_t& p : pixels_) p = map[p];
  // The transparent index of each graphic control extension is mapped too, so transparency follows
  // its colour to the new entry.
  for (int i = 0; i < extensions_.ItemCount(); ++i)
    if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extensions_.ItemAt(i)))
      control->TransparentColorIndex = map[control->TransparentColorIndex];
  DropBitmap();
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  TGIFImage* image = OwnerImage();
  // The global map is used only when the local one is empty, an owner exists and the global map
  // has entries; otherwise the local map is returned even if empty.
  if (local_map_.EntryCount() > 0 || !image || image->GlobalColorMap().EntryCount() == 0)
    return local_map_;
  return image->GlobalColorMap();
}

int TGIFSubImage::NeededVersion() const {
  // A sorted local table or any extension block needs 89a.
  return local_map_.IsOptimized() || extensions_.ItemCount() > 0 ? ver89a : ver87a;
}

void TGIFSubImage::PixelsChanged() {
  DropBitmap();
  DropMask();
}

int TGIFSubImage::TransparentIndexOrNone() const {
  // Bytes run 0 to 255, so -1 matches no pixel when rows are compared against it.
  return is_transparent_ && control_extension_ ? control_extension_->TransparentIndex() : -1;
}

// Tried in order: the rendered bitmap's palette, the cached palette, the web-safe palette when
// dithering, the owner's palette when there is no local table (not cached), then the local table.
plat::TColorTable TGIFSubImage::PaletteHandle() {
  if (frame_bitmap_ && !frame_bitmap_->Palette().empty()) return frame_bitmap_->Palette();
  if (cached_palette_) return *cached_palette_;
  TGIFImage* image = OwnerImage();
  if (image && image->ShouldDither()) return *(cached_palette_ = WebSafePalette());
  if (local_map_.EntryCount() == 0) return image ? image->GetPalette() : plat::TColorTable();
  return *(cached_palette_ = local_map_.MakePalette());
}

void TGIFSubImage::SetPaletteHandle(const plat::TColorTable& palette) {
  // Setting the same palette again does nothing; the bitmap is dropped and the owner told only
  // when a rendered bitmap holds a different palette.
  if (cached_palette_ && *cached_palette_ == palette) return;
  cached_palette_ = palette;
  if (!frame_bitmap_ || frame_bitmap_->Palette() == palette) return;
  DropBitmap();
  if (TGIFImage* image = OwnerImage()) {
    image->PaletteModified = true;
    image->Changed();
  }
}

void TGIFSubImage::PaletteChanged() {
  cached_palette_.reset();
  DropBitmap();
  // The owner's rendered picture is built from this frame's bitmap, so it is dropped as well.
  if (OwnerImage()) OwnerImage()->DropRenderedBitmap();
}

bool TGIFSubImage::HasMask() {
  // The mask is made only while rendering, so a transparent frame with a pending mask is rendered
  // again to learn whether it has one.
  if (mask_pending_ && is_transparent_) {
    DropBitmap();
    RenderBitmap();
  }
  return transparency_mask_ != nullptr;
}

void TGIFSubImage::DropMask() {
  transparency_mask_.reset();
  // Pending makes the next render build the mask.
  mask_pending_ = true;
}

const plat::TBitmap* TGIFSubImage::RenderBitmap() {
  // The cached bitmap is returned as is; an empty frame yields null.
  if (frame_bitmap_ || IsEmpty()) return frame_bitmap_.get();
  TGIFImage* image = OwnerImage();
  {
    std::optional<TGIFProgress> progress;
    // The progress object lives only while the bitmap is built.
    if (image) progress.emplace(*image, "Rendering...", image->PaletteModified);
    frame_bitmap_ = image && image->ShouldDither() ? BuildDitheredBitmap() : BuildPlainBitmap();
  }
  if (image && image->PaletteModified) image->Changed();
  return frame_bitmap_.get();
}

plat::TColorTable ColourTable256(const TGIFColorMap& map) {
  // Always 256 entries, whatever the map's size, so any index byte in the pixels falls inside the
  // table.
  plat::TColorTable table(256);
  for (int i = 0; i < map.EntryCount(); ++i)
    table[size_t(i)] =
        plat::TRGBQuad::FromColor(TGIFColorMap::TripleToColor(map.Triples() + i * 3));
  return table;
}

namespace {

TRGBValue RGBOf(const plat::TRGBQuad& quad) {
  // Reorders the quad's fields into red, green, blue.
  return {quad.rgbRed, quad.rgbGreen, quad.rgbBlue};
}

// The 1 bits of a frame's transparency mask, set while its rows are rendered.
class TMaskBuilder {
 public:
  TMaskBuilder(int width, int height, bool wanted) {
    if (wanted) {
      mask_ = std::make_unique<plat::TBitmap>(width, height, plat::TPixelFormat::pf1bit);
      // Black then white, so a set bit shows white.
      mask_->SetColorTable({plat::TRGBQuad::FromColor(0), plat::TRGBQuad::FromColor(0xFFFFFF)});
    }
  }
  bool Wanted() const { return mask_ != nullptr; }
  // Sets the bits of row y where the frame's row holds the transparent index.
  void SetRow(int y, const uint8_t* row, int width, int transparent) {
    uint8_t* bits = mask_->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (row[x] != transparent) continue;
      // The leftmost pixel is the high bit: x = 10 sets bit 0x80 >> 2 = 0x20 of byte 1.
      bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      any_ = true;
    }
  }
  // The mask when a bit was set, else none.
  std::unique_ptr<plat::TBitmap> Take() { return any_ ? std::move(mask_) : nullptr; }

 private:
  std::unique_ptr<plat::TBitmap> mask_;
  bool any_ = false;
};

}  // namespace

std::unique_ptr<plat::TBitmap> TGIFSubImage::BuildPlainBitmap() {
  auto bitmap = std::make_unique<plat::TBitmap>();
  // The mask is wanted only on a transparent frame whose mask is pending.
  TMaskBuilder mask(width_, height_, mask_pending_ && is_transparent_);
  // Cleared whether or not a mask results, so rendering does not retry it until DropMask.
  mask_pending_ = false;
  const int transparent = TransparentIndexOrNone();
  {
    TDIBWriter writer(*bitmap, plat::TPixelFormat::pf8bit, width_, height_, PaletteHandle());
    for (int y = 0; y < height_; ++y) {
      ReportRowProgress(y, "Rendering...");
      const uint8_t* row = pixels_.data() + int64_t{y} * width_;
      // The indices go in unchanged; their colours come from PaletteHandle.
      std::memcpy(writer.RowAddress(y), row, width_);
      if (mask.Wanted()) mask.SetRow(y, row, width_, transparent);
    }
  }
  if (auto built = mask.Take()) transparency_mask_ = std::move(built);
  return bitmap;
}

std::unique_ptr<plat::TBitmap> TGIFSubImage::BuildDitheredBitmap() {
  auto bitmap = std::make_unique<plat::TBitmap>();
  TMaskBuilder mask(width_, height_, mask_pending_ && is_transparent_);
  mask_pending_ = false;
  const int transparent = TransparentIndexOrNone();
  // Each index is turned into its true colour from the active map and then dithered with
  // Floyd-Steinberg onto the web-safe colours that PaletteHandle gives in dithering mode.
  const plat::TColorTable colours = ColourTable256(ActiveColorMap());
  TNetscapeColorLookup lookup;
  TErrorDiffusionDitherer ditherer(width_, lookup,
                                   DiffusionKernelOf(TDitherMethod::dtFloydSteinberg));
  // Masked pixels carry the web-safe entry of the transparent colour, so the bitmap still
  // shows that colour when drawn without its mask.
  uint8_t fill = 0;
  if (mask.Wanted()) {
    TRGBValue exact;
    // The exact colour is not used; only the web-safe index of the transparent colour matters.
    fill = static_cast<uint8_t>(lookup.Lookup(RGBOf(colours[size_t(transparent)]), exact));
  }
  {
    TDIBWriter writer(*bitmap, plat::TPixelFormat::pf8bit, width_, height_, PaletteHandle());
    for (int y = 0; y < height_; ++y) {
      ReportRowProgress(y, "Rendering...");
      const uint8_t* row = pixels_.data() + int64_t{y} * width_;
      uint8_t* out = writer.RowAddress(y);
      if (mask.Wanted()) {
        // Masked pixels are skipped below, so the row is pre-filled for them.
        std::memset(out, fill, width_);
        mask.SetRow(y, row, width_, transparent);
      }
      for (int i = 0; i < width_; ++i) {
        // The ditherer decides which column comes next; the loop only counts one row's width of
        // them.
        const int x = ditherer.Column();
        if (mask.Wanted() && row[x] == transparent) {
          // Skip moves the ditherer past a masked pixel without writing it.
          ditherer.Skip();
          continue;
        }
        TRGBValue shown;
        out[x] = static_cast<uint8_t>(ditherer.Dither(RGBOf(colours[row[x]]), shown));
      }
      ditherer.NextLine();
    }
  }
  if (auto built = mask.Take()) transparency_mask_ = std::move(built);
  return bitmap;
}

void TGIFSubImage::ReportRowProgress(int row, const char* message) const {
  // Reports on every 32nd row: row 64 of 256 gives 64 x 100 / 256 = 25 percent; callers only pass
  // rows below height_, so height_ is not 0.
  if (row % 32 == 0 && OwnerImage())
    OwnerImage()->Progress(plat::TProgressStage::psRunning, row * 100 / height_, false, {},
                           message);
}

void TGIFSubImage::SetHasBitmap(bool value) {
  if (value == HasBitmap()) return;
  if (value)
    RenderBitmap();
  else
    DropBitmap();
}

// ---- reading and writing ----

void TGIFSubImage::LoadFromStream(plat::TStream& stream) {
  // Extensions such as the graphic control block come before the descriptor, so they are read
  // first.
  ResetFrame();
  extensions_.ReadItems(stream, this);
  int next = ReadOneByte(stream);
  if (next < 0) return;
  // The byte is put back so the list, not the frame, consumes a trailer.
  stream.Seek(-1, plat::SeekOrigin::Current);
  // A trailer or zero byte means the frame holds extensions only and keeps no pixels.
  if (next == ';' || next == 0) return;

  uint8_t descriptor[10];
  ReadExact(stream, descriptor, 10);
  // The separator is not checked; a frame is always written with ','.
  left_ = uint16_t(descriptor[1] | descriptor[2] << 8);
  top_ = uint16_t(descriptor[3] | descriptor[4] << 8);
  width_ = uint16_t(descriptor[5] | descriptor[6] << 8);
  height_ = uint16_t(descriptor[7] | descriptor[8] << 8);
  packed_fields_ = descriptor[9];
  // A zero size takes the logical screen's size.
  if (width_ == 0 || height_ == 0) {
    if (OwnerImage()) {
      width_ = static_cast<uint16_t>(OwnerImage()->GetWidth());
      height_ = static_cast<uint16_t>(OwnerImage()->GetHeight());
    }
    ReportWarning(kGIFWarning, "Image exceeds Logical Screen size");
  }
  // The low 3 bits give the table size: packed byte 0x85 gives 2 << 5 = 64 entries.
  if (packed_fields_ & 0x80) local_map_.ReadEntries(stream, 2 << (packed_fields_ & 7));
  DecodePixelData(stream);
}

// Measures the frame's data without consuming it and compares the pixels the header claims with
// what that data can fill; a mismatch throws or raises unless one of the allowances covers it.
void TGIFSubImage::CheckFrameSize(plat::TStream& stream) const {
  // Truncated files still show what they have, but no file makes us allocate far more than
  // its data can fill.
  // Only the frame's own data counts, so many frames cannot share one allowance; only a frame
  // cut off by the end of the file gets the allowance of a frame without data.
  const int64_t pixels = int64_t{width_} * height_;
  const int64_t start = stream.Position();
  // The code size byte is skipped so only the sub-blocks are measured; the position is restored
  // after.
  ReadOneByte(stream);  // the code size comes before the sub-blocks
  const TSubBlockData data = MeasureSubBlocks(stream);
  stream.SetPosition(start);
  const int64_t justified = MaxPixelsInImageData(data.bytes);
  if (pixels <= justified) return;
  // A frame reaching past the logical screen needs data only for the part on it.
  const int64_t on_screen = PixelsOnScreen();
  if (on_screen <= justified && OwnerImage() &&
      OwnerImage()->TakePixelsOffScreen(pixels - justified))
    return;
  // The data is complete yet too short for the claimed size, so the size is refused.
  if (data.terminated) throw plat::EImageTooLarge(plat::kImageTooLarge);
  // A frame cut off by the end of the file shows what it has; its part off the screen still
  // takes from the file's allowance for pixels never shown (a frame has such a part only on the
  // screen of an image).
  const int64_t off_screen = pixels - on_screen;
  if (pixels > kGIFPixelsWithoutData ||
      (off_screen > 0 && !OwnerImage()->TakePixelsOffScreen(off_screen)))
    RaiseGIFError("Premature end of data");
}

int64_t TGIFSubImage::PixelsOnScreen() const {
  // Example: screen 100 x 100, frame at left 80, width 50, top 0, height 40: across = clamp(20, 0,
  // 50) = 20, down = clamp(100, 0, 40) = 40, giving 800 pixels.
  const TGIFImage* image = OwnerImage();
  if (!image) return int64_t{width_} * height_;
  const int64_t across = std::clamp<int64_t>(image->GetWidth() - left_, 0, width_);
  const int64_t down = std::clamp<int64_t>(image->GetHeight() - top_, 0, height_);
  return across * down;
}

void TGIFSubImage::DecodePixelData(plat::TStream& stream) {
  // Checked before NewPixels, so an oversized header fails before anything is allocated.
  CheckFrameSize(stream);
  NewPixels();
  if (is_transparent_ && control_extension_)
    std::fill(pixels_.begin(), pixels_.end(), control_extension_->TransparentColorIndex);
  DecodeImageData(stream, pixels_.data(), width_, height_, Interlaced(),
                  [this](const std::string& message) { ReportWarning(kGIFWarning, message); });
}

void TGIFSubImage::PrepareFlags() {
  // With a local table: table flag 0x80, sort flag 0x20 when optimized, and the size field that
  // LoadFromStream reads back as 2 << field entries.
  if (local_map_.EntryCount() > 0)
    packed_fields_ = static_cast<uint8_t>(0x80 | (local_map_.IsOptimized() ? 0x20 : 0) |
                                          (ResolutionField() & 7));
  else
    packed_fields_ &= 0x58;
}

void TGIFSubImage::SaveToStream(plat::TStream& stream) {
  // Extensions are written even for an empty frame, so a frame of extensions only survives a round
  // trip.
  extensions_.WriteItems(stream);
  if (IsEmpty()) return;
  PrepareFlags();
  uint8_t descriptor[10] = {',',
                            uint8_t(left_),
                            uint8_t(left_ >> 8),
                            uint8_t(top_),
                            uint8_t(top_ >> 8),
                            uint8_t(width_),
                            uint8_t(width_ >> 8),
                            uint8_t(height_),
                            uint8_t(height_ >> 8),
                            packed_fields_};
  stream.WriteBuffer(descriptor, 10);
  local_map_.WriteEntries(stream);
  EncodePixelData(stream);
}

void TGIFSubImage::EncodePixelData(plat::TStream& stream) {
  int bits;
  int color_limit;
  // Without a local table the owner's maximum depth is used, or 8 bits without an owner, and every
  // value of that depth is allowed.
  if (local_map_.EntryCount() > 0) {
    bits = local_map_.IndexBits();
    color_limit = local_map_.EntryCount();
  } else {
    bits = OwnerImage() ? OwnerImage()->MaxBitsPerPixel() : 8;
    color_limit = 1 << bits;
  }
  // Run-length encoding is used only when the owner asks for it; otherwise LZW.
  bool run_length = OwnerImage() && OwnerImage()->CompressionMethod == ecRunLength;
  std::unique_ptr<TGIFEncoder> encoder;
  if (run_length)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  encoder->EncodeFrame(stream, bits, color_limit, pixels_.data(), Interlaced(), height_, width_);
}

// ---- building a frame ----

void TGIFSubImage::Assign(const TGIFSubImage& source) {
  // Without this guard ResetFrame would clear the source before it is copied.
  if (&source == this) return;
  ResetFrame();
  if (source.IsEmpty()) return;
  left_ = source.left_;
  top_ = source.top_;
  width_ = source.width_;
  height_ = source.height_;
  packed_fields_ = source.packed_fields_;
  is_transparent_ = source.is_transparent_;
  pixel_share_ = source.pixel_share_;
  pixels_ = source.pixels_;
  local_map_.Assign(source.local_map_);
  if (source.extensions_.ItemCount() > 0) {
    // Written and read back, so every extension is made anew for this frame.
    plat::TMemoryStream copy;
    source.extensions_.WriteItems(copy);
    copy.SetPosition(0);
    extensions_.ReadItems(copy, this);
  }
  // Only the bitmap is copied; the mask stays pending from ResetFrame.
  if (source.HasBitmap()) frame_bitmap_ = std::make_unique<plat::TBitmap>(*source.frame_bitmap_);
}

namespace {

// The pixels a transparent bitmap leaves out: those of its bottom-left pixel's colour.
plat::TBitmap TransparentColourMask(const plat::TBitmap& bitmap) {
  plat::TBitmap mask(bitmap.Width(), bitmap.Height(), plat::TPixelFormat::pf8bit);
  plat::TColorTable table = {plat::TRGBQuad::FromColor(0), plat::TRGBQuad::FromColor(0xFFFFFF)};
  mask.SetColorTable(table);
  const plat::TColor transparent = bitmap.PixelColor(0, bitmap.Height() - 1);
  // Ordered blue, green, red to match the bytes ForBgrRows gives.
  const uint8_t key[3] = {plat::GetBValue(transparent), plat::GetGValue(transparent),
                          plat::GetRValue(transparent)};
  plat::ForBgrRows(bitmap, 0, bitmap.Height(), [&](int y, const uint8_t* bgr) {
    uint8_t* out = mask.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      out[x] = std::memcmp(bgr + 3 * static_cast<size_t>(x), key, 3) == 0 ? 1 : 0;
  });
  return mask;
}

}  // namespace

void TGIFSubImage::Assign(const plat::TBitmap& source) {
  ResetFrame();
  if (source.GetEmpty()) return;
  // Width then height through SetBoundsValue, so the buffer is sized and the screen grown.
  SetBoundsValue(3, source.Width());
  SetBoundsValue(4, source.Height());
  plat::TBitmap work(source);
  // Deeper bitmaps are first reduced to at most 8 bits with the owner's settings, or the defaults
  // without an owner.
  if (BitsPerPixel(work.PixelFormat()) > 8) {
    TGIFImage* image = OwnerImage();
    std::unique_ptr<plat::TBitmap> reduced =
        ReduceBitmapColors(work, image ? image->ReductionMethod : DefaultReductionMethod,
                           image ? image->DitherMethod : DefaultDitherMethod, {},
                           image ? image->ReductionDepth : DefaultReductionDepth);
    // An unusable method gives nothing to import: say so rather than leave an empty frame.
    if (reduced->GetEmpty()) RaiseGIFError("Invalid reduction method");
    work = *reduced;
  }
  NewPixels();
  {
    std::optional<TGIFProgress> progress;
    if (OwnerImage())
      progress.emplace(*OwnerImage(), "Converting...", OwnerImage()->PaletteModified);
    ImportPixels(work);
    // The platform bitmap's own flag: raster images that keep a transparent colour of their
    // own (and say so through an override) add their control block themselves.
    if (source.plat::TGraphic::GetTransparent()) AddMask(TransparentColourMask(source));
  }
  PixelsChanged();
}

void TGIFSubImage::Assign(const plat::TGraphic& source) {
  // Bitmaps are imported directly; other graphics are drawn onto a 24-bit canvas first.
  if (const auto* bitmap = dynamic_cast<const plat::TBitmap*>(&source)) return Assign(*bitmap);
  ResetFrame();
  if (source.GetEmpty()) return;
  plat::TBitmap canvas(source.GetWidth(), source.GetHeight(), plat::TPixelFormat::pf24bit);
  try {
    canvas.Canvas().Draw(0, 0, source);
  } catch (const plat::Exception&) {
    // A graphic that cannot draw itself may still convert into a bitmap.
    canvas.Assign(source);
  }
  Assign(canvas);
}

void TGIFSubImage::AddMask(const plat::TBitmap& mask) {
  // Needs one free entry: an empty table or a full 256-entry table leaves the frame without a
  // mask.
  local_map_.SortByUsage();
  if (local_map_.EntryCount() == 0 || local_map_.EntryCount() == 256) return;
  // The appended entry becomes the transparent index for every masked pixel.
  const int index = local_map_.AppendColor(0);
  bool used = false;
  // Only the overlap of frame and mask is visited.
  const int height = std::min(height_, static_cast<uint16_t>(mask.Height()));
  const int width = std::min(width_, static_cast<uint16_t>(mask.Width()));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = RowPointer(y);
    for (int x = 0; x < width; ++x) {
      if (mask.PixelColor(x, y) == 0) continue;
      row[x] = static_cast<uint8_t>(index);
      used = true;
    }
  }
  // No pixel was masked, so the spare entry is taken back and no control block is added.
  if (!used) {
    local_map_.RemoveColor(index);
    return;
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(this);
  control->SetTransparencyFlag(true);
  control->SetTransparentIndex(index);
  extensions_.Append(std::move(control));
  PixelsChanged();
}

void TGIFSubImage::ImportPixels(plat::TBitmap& bitmap) {
  switch (bitmap.PixelFormat()) {
    case plat::TPixelFormat::pf1bit:
      local_map_.LoadFromPalette(bitmap.Palette());
      for (int y = 0; y < height_; ++y) {
        ReportRowProgress(y, "Converting...");
        const uint8_t* row = std::as_const(bitmap).ScanLine(y);
        uint8_t* out = RowPointer(y);
        // The high bit is the leftmost pixel: x = 9 reads byte 1 shifted right by 7 - 1 = 6.
        for (int x = 0; x < width_; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
      }
      break;
    case plat::TPixelFormat::pf4bit: {
      plat::TColorTable quads = bitmap.Palette();
      // Padded to 16 so LoadFirst16Quads always reads 16 entries, even from a shorter palette.
      quads.resize(16);
      local_map_.LoadFirst16Quads(quads.data());
      for (int y = 0; y < height_; ++y) {
        ReportRowProgress(y, "Converting...");
        const uint8_t* row = std::as_const(bitmap).ScanLine(y);
        uint8_t* out = RowPointer(y);
        // Even columns use the high nibble, odd columns the low.
        for (int x = 0; x < width_; ++x) out[x] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
      }
      break;
    }
    case plat::TPixelFormat::pf8bit:
      local_map_.LoadFromPalette(bitmap.Palette());
      for (int y = 0; y < height_; ++y) {
        ReportRowProgress(y, "Converting...");
        std::memcpy(RowPointer(y), std::as_const(bitmap).ScanLine(y), width_);
      }
      break;
    default:
      // Any other format goes through the 24-bit path.
      Import24BitPixels(bitmap);
      break;
  }
}

void TGIFSubImage::Import24BitPixels(const plat::TBitmap& source) {
  plat::TBitmap bitmap(source);
  // Rows are read as 24-bit blue, green, red bytes.
  TDIBReader reader(bitmap, plat::TPixelFormat::pf24bit);
  // Neighbouring pixels mostly repeat a recent colour: remember the last eight.
  struct Slot {
    int32_t value = -1;
    int index = 0;
  };
  Slot cache[8];
  int last = 0;
  for (int y = 0; y < height_; ++y) {
    ReportRowProgress(y, "Converting...");
    const uint8_t* row = reader.RowAddress(y);
    uint8_t* out = RowPointer(y);
    for (int x = 0; x < width_; ++x) {
      const uint8_t* bgr = row + x * 3;
      // Blue B=0x10, green G=0x20, red R=0x30 gives 0x302010, with blue in the low byte.
      int32_t value = bgr[0] | bgr[1] << 8 | bgr[2] << 16;
      int slot = last;
      int found = -1;
      do {
        // Slots fill in order, so an unused slot means no older entry exists past it.
        if (cache[slot].value < 0) break;
        if (cache[slot].value == value) {
          found = slot;
          break;
        }
        // Steps back one slot with wrap-around: from 0 to 7.
        slot = (slot + 7) % 8;
      } while (slot != last);
      if (found < 0) {
        // A miss goes into the slot after the last hit, replacing its entry.
        found = (last + 1) % 8;
        cache[found] = {value, local_map_.FindOrAppendColor(static_cast<plat::TColor>(value))};
      }
      last = found;
      out[x] = static_cast<uint8_t>(cache[found].index);
    }
  }
  // The values went in with blue where red belongs.
  std::vector<uint8_t> triples(768, 0);
  std::memcpy(triples.data(), local_map_.Triples(), size_t(local_map_.EntryCount()) * 3);
  for (int i = 0; i < local_map_.EntryCount(); ++i) std::swap(triples[i * 3], triples[i * 3 + 2]);
  local_map_.LoadFromTriples(triples.data(), local_map_.EntryCount());
}

// ---- the frame list ----

namespace {

// The next byte that is not 0, or -1 at the end.
int SkipZeros(plat::TStream& stream) {
  // Zero bytes between blocks are passed over.
  int byte;
  do byte = ReadOneByte(stream);
  while (byte == 0);
  return byte;
}

}  // namespace

void TGIFImageList::ReadItems(plat::TStream& stream, TGIFImage* image) {
  int byte = SkipZeros(stream);
  if (byte < 0) return;
  // Each '!' or ',' begins a frame, which reads its own extensions and then its descriptor.
  while (byte != ';') {
    stream.Seek(-1, plat::SeekOrigin::Current);
    if (byte != '!' && byte != ',') {
      // An unknown byte ends the list with a warning, with the position back on that byte.
      image->ReportWarning(image, kGIFWarning, "Unknown GIF block type");
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(image);
    frame->LoadFromStream(stream);
    Append(std::move(frame));
    image->Progress(plat::TProgressStage::psRunning,
                    static_cast<int>(stream.Position() * 100 / std::max<int64_t>(1, stream.Size())),
                    false, {}, "Loading...");
    byte = SkipZeros(stream);
    if (byte < 0) return;
  }
  // The trailer is put back for the caller to consume.
  stream.Seek(-1, plat::SeekOrigin::Current);
}

void TGIFImageList::WriteItems(plat::TStream& stream) const {
  for (int i = 0; i < ItemCount(); ++i) {
    ItemAt(i)->SaveToStream(stream);
    // Reported after each frame: with 3 frames, 33, 66 and 100 percent.
    OwnerImage()->Progress(plat::TProgressStage::psRunning, (i + 1) * 100 / ItemCount(), false, {},
                           "Saving...");
  }
}

}  // namespace pictavo
