#include "control/formats/jpeg/jpeg_image.h"

// libjpeg's header needs size_t and FILE declared first.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "control/formats/jpeg/ycc_squares.h"
#include "control/formats/support/icutils.h"
#include "control/formats/support/shared_pixels.h"
#include "platform/base/large_blocks.h"
#include "platform/base/rounding.h"
#include "platform/base/streams.h"
#include "platform/graphics/pixel_budget.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/resolution.h"

namespace pictavo {

namespace {

// ---- Binding to libjpeg
//
// libjpeg reports errors through error_exit, which must not return. It jumps back to the guard
// around the library call that failed; the guard then raises EJPEG in C++ land, so no C++
// exception ever unwinds through the library's frames. The guarded calls create no objects
// with destructors between the jump and its target.

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char first_warning[JMSG_LENGTH_MAX];
};

extern "C" void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->jump, 1);
}

// A warning (a scan cut short, for example) does not stop the decoder, which goes on with what
// it has; the first one is kept to say what was passed over. Trace messages are dropped.
extern "C" void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* manager = reinterpret_cast<TErrorManager*>(info->err);
  if (manager->pub.num_warnings++ == 0) manager->pub.format_message(info, manager->first_warning);
}
extern "C" void OutputMessage(j_common_ptr) {}

void InstallErrorManager(TErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.first_warning[0] = '\0';
  manager.pub.error_exit = ErrorExit;
  manager.pub.emit_message = EmitMessage;
  manager.pub.output_message = OutputMessage;
}

[[noreturn]] void RaiseLibraryError(const TErrorManager& manager) {
  char text[32];
  std::snprintf(text, sizeof text, "JPEG error #%d", manager.pub.msg_code);
  throw EJPEG(text);
}

template <class Call>
void Guarded(TErrorManager& manager, Call&& call) {
  if (setjmp(manager.jump) != 0) RaiseLibraryError(manager);
  call();
}

// One decompression run over bytes in memory; the library structure is destroyed in every case.
class TDecompressor {
 public:
  TDecompressor() {
    std::memset(&info_, 0, sizeof info_);
    InstallErrorManager(errors_);
    info_.err = &errors_.pub;
    Guarded(errors_, [this] { jpeg_create_decompress(&info_); });
    created_ = true;
  }
  ~TDecompressor() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;

  jpeg_decompress_struct& Info() { return info_; }
  // The text of the first warning of the run; empty when there was none.
  std::string FirstWarning() const { return errors_.first_warning; }
  void ReadHeader(const std::vector<uint8_t>& data) {
    Run([this, &data] {
      jpeg_mem_src(&info_, data.data(), static_cast<unsigned long>(data.size()));
      jpeg_read_header(&info_, TRUE);
    });
  }
  template <class Call>
  void Run(Call&& call) {
    Guarded(errors_, std::forward<Call>(call));
  }

 private:
  TErrorManager errors_;
  jpeg_decompress_struct info_;
  bool created_ = false;
};

// The coded bytes gather in memory. For a large picture they start in a large block that the
// next save takes again: growing from a few kilobytes, the library would take fresh memory at
// each step, and on a virtual machine the first touch of those pages costs more than the
// copying. The library grows the room itself if it runs out.
class TCompressor {
 public:
  explicit TCompressor(size_t expected) {
    std::memset(&info_, 0, sizeof info_);
    InstallErrorManager(errors_);
    info_.err = &errors_.pub;
    Guarded(errors_, [this] { jpeg_create_compress(&info_); });
    created_ = true;
    if (expected >= plat::kLargeBlockBytes) {
      block_ = plat::AllocateBlock(expected);
      block_bytes_ = expected;
      buffer_ = static_cast<unsigned char*>(block_);
      size_ = expected;
    }
    try {
      Run([this] { jpeg_mem_dest(&info_, &buffer_, &size_); });
    } catch (...) {
      jpeg_destroy_compress(&info_);  // the destructor does not run for a failed constructor
      throw;
    }
  }
  ~TCompressor() {
    if (created_) jpeg_destroy_compress(&info_);
    if (buffer_ != block_) std::free(buffer_);
    if (block_ != nullptr) plat::FreeBlock(block_, block_bytes_);
  }
  TCompressor(const TCompressor&) = delete;
  TCompressor& operator=(const TCompressor&) = delete;

  jpeg_compress_struct& Info() { return info_; }
  template <class Call>
  void Run(Call&& call) {
    Guarded(errors_, std::forward<Call>(call));
  }
  std::vector<uint8_t> Output() const { return std::vector<uint8_t>(buffer_, buffer_ + size_); }

 private:
  TErrorManager errors_;
  jpeg_compress_struct info_;
  void* block_ = nullptr;
  size_t block_bytes_ = 0;
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
  bool created_ = false;
};

// ---- Pixels

constexpr int kQuantizedColours = 236;
constexpr int kMaxRowsPerCall = 16;

plat::TColorTable GreyPalette() {
  plat::TColorTable palette(256);
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    palette[i] = {v, v, v, 0};
  }
  return palette;
}

// Adobe CMYK as the library delivers it (inverted ink values) to blue, green, red.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3)
    plat::CMYKToRGB(255 - cmyk[0], 255 - cmyk[1], 255 - cmyk[2], 255 - cmyk[3], bgr[2], bgr[1],
                    bgr[0]);
}

uint8_t KindOfColorSpace(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return kColorSpaceGrayscale;
    case JCS_RGB:
      return kColorSpaceRGB;
    case JCS_YCbCr:
      return kColorSpaceYCbCr;
    case JCS_CMYK:
    case JCS_YCCK:
      return kColorSpaceCMYK;
    default:
      return kColorSpaceOther;
  }
}

uint8_t GreyOf(uint8_t blue, uint8_t green, uint8_t red) {
  return static_cast<uint8_t>((blue + green + red) / 3);
}

// The grey of every pixel of a source's rows: through a table of each index's grey on palette
// rows, made once.
class TGreyRows {
 public:
  explicit TGreyRows(const plat::TBitmap& source) : source_(source) {
    for (size_t i = 0; i < greys_.size(); ++i) {
      const plat::TRGBQuad c = plat::PaletteEntryAt(source.Palette(), i);
      greys_[i] = GreyOf(c.rgbBlue, c.rgbGreen, c.rgbRed);
    }
  }

  void Row(int y, uint8_t* out) {
    const int width = source_.Width();
    const plat::TPixelFormat format = source_.PixelFormat();
    const uint8_t* in = source_.ScanLine(y);
    if (plat::PaletteSizeOf(format) > 0) {
      plat::UnpackIndices(in, width, plat::BitsPerPixel(format), out);
      for (int x = 0; x < width; ++x) out[x] = greys_[out[x]];
      return;
    }
    bgr_.resize(size_t(width) * 3);
    plat::DirectRowToBgr(format, in, width, bgr_.data());
    for (int x = 0; x < width; ++x) out[x] = GreyOf(bgr_[3 * x], bgr_[3 * x + 1], bgr_[3 * x + 2]);
  }

 private:
  const plat::TBitmap& source_;
  plat::TIndexMap greys_{};
  std::vector<uint8_t> bgr_;
};

// (B + G + R) div 3 into an 8-bit image with the identity grey palette.
void ConvertToGrayscale(TBMPImage& bitmap) {
  const plat::TBitmap& source = bitmap;
  TBMPImage grey;
  grey.SetPixelFormat(plat::TPixelFormat::pf8bit);
  if (source.PixelFormat() == plat::TPixelFormat::pf8bit &&
      plat::SamePaletteBytes(source.Palette(), GreyPalette())) {
    // Every index is its own grey already: the pixels are the grey picture as they are.
    grey.plat::TBitmap::Assign(source);
    grey.SetTransparent(false);
  } else {
    grey.SetSizeForDecoding(source.Width(), source.Height());
    grey.SetColorTable(GreyPalette());
    TGreyRows rows(source);
    for (int y = 0; y < source.Height(); ++y) rows.Row(y, grey.ScanLine(y));
  }
  int32_t x_ppm = bitmap.GetXPelsPerMeter(), y_ppm = bitmap.GetYPelsPerMeter();
  bitmap.Assign(grey);
  bitmap.SetXPelsPerMeter(x_ppm);
  bitmap.SetYPelsPerMeter(y_ppm);
}

// ---- Palette pictures as the library's own planes
//
// A palette picture goes to the library as its colour conversion and 2 x 2 sampling would leave
// it (ycc_squares.h), so no colour row is made and the library converts nothing. The edges are
// filled as the library fills them, the last column and the last row repeated: the coded bytes
// are those the same pixels given in colour make.

constexpr int kLumaRowsPerBand = 16;  // one row of 16 x 16 blocks for 2 x 2 sampling
constexpr int kChromaRowsPerBand = kLumaRowsPerBand / 2;

class TPalettePlanes {
 public:
  explicit TPalettePlanes(const plat::TBitmap& source)
      : source_(source),
        width_(source.Width()),
        height_(source.Height()),
        chroma_width_((width_ + 15) / 16 * 8),
        tables_(YccTablesOf(source.Palette())),
        luma_(size_t(kLumaRowsPerBand) * 2 * chroma_width_),
        blue_(size_t(kChromaRowsPerBand) * chroma_width_),
        red_(blue_.size()) {
    if (plat::BitsPerPixel(source.PixelFormat()) < 8)
      for (auto& row : indices_) row.resize(static_cast<size_t>(width_));
    planes_ = {luma_rows_.data(), blue_rows_.data(), red_rows_.data()};
  }

  // The planes of the 16 picture rows from `first`; rows past the picture repeat its last.
  JSAMPIMAGE Band(int first) {
    const int last = height_ - 1 - first;  // the picture's last row, counted in the band
    for (int j = 0; 2 * j <= std::min(last, kLumaRowsPerBand - 1); ++j)
      SampleRowPair(first + 2 * j, j);
    for (int r = 0; r < kLumaRowsPerBand; ++r) luma_rows_[r] = LumaRow(std::min(r, last));
    for (int j = 0; j < kChromaRowsPerBand; ++j) {
      blue_rows_[j] = BlueRow(std::min(j, last / 2));
      red_rows_[j] = RedRow(std::min(j, last / 2));
    }
    return planes_.data();
  }

 private:
  uint8_t* LumaRow(int r) { return luma_.data() + size_t(r) * 2 * chroma_width_; }
  uint8_t* BlueRow(int j) { return blue_.data() + size_t(j) * chroma_width_; }
  uint8_t* RedRow(int j) { return red_.data() + size_t(j) * chroma_width_; }

  const uint8_t* IndexRow(int y, int slot) {
    return plat::IndicesOf(source_.ScanLine(y), width_, plat::BitsPerPixel(source_.PixelFormat()),
                           indices_[slot].data());
  }

  // Luma rows 2j and 2j + 1 of the band and its chroma row j, from picture row `top` and the one
  // below it (the last row stands in for a missing one).
  void SampleRowPair(int top, int j) {
    const uint8_t* upper = IndexRow(top, 0);
    const uint8_t* lower = IndexRow(std::min(top + 1, height_ - 1), 1);
    const int inside = width_ / 2;  // 2 x 2 squares wholly inside the picture
    TSquareRows rows{upper, lower, LumaRow(2 * j), LumaRow(2 * j + 1), BlueRow(j), RedRow(j)};
    SampleSquares(tables_, rows, 0, inside);
    // The squares past the right edge, to a whole block: the last column repeated.
    const int past = chroma_width_ - inside;
    std::array<uint8_t, 16> upper_edge, lower_edge;
    for (int k = 0; k < 2 * past; ++k) {
      const int x = std::min(2 * inside + k, width_ - 1);
      upper_edge[k] = upper[x];
      lower_edge[k] = lower[x];
    }
    TSquareRows edge{upper_edge.data(),
                     lower_edge.data(),
                     rows.luma_upper + 2 * inside,
                     rows.luma_lower + 2 * inside,
                     rows.blue + inside,
                     rows.red + inside};
    SampleSquares(tables_, edge, inside, past);
  }

  const plat::TBitmap& source_;
  const int width_, height_, chroma_width_;
  const TYccTables tables_;
  std::array<std::vector<uint8_t>, 2> indices_;
  std::vector<uint8_t> luma_, blue_, red_;
  std::array<JSAMPROW, kLumaRowsPerBand> luma_rows_{};
  std::array<JSAMPROW, kChromaRowsPerBand> blue_rows_{}, red_rows_{};
  std::array<JSAMPARRAY, 3> planes_{};
};

void WritePlanes(TCompressor& compressor, const plat::TBitmap& pixels) {
  jpeg_compress_struct& info = compressor.Info();
  TPalettePlanes planes(pixels);
  while (static_cast<int>(info.next_scanline) < pixels.Height()) {
    JSAMPIMAGE band = planes.Band(static_cast<int>(info.next_scanline));
    compressor.Run([&] { jpeg_write_raw_data(&info, band, kLumaRowsPerBand); });
  }
}

// Rows of another layout than the library's own are given to it in colour a batch at a time,
// not through a 24-bit copy of the whole picture.
void WriteRows(TCompressor& compressor, const plat::TBitmap& pixels) {
  jpeg_compress_struct& info = compressor.Info();
  const bool asStored = info.in_color_space == JCS_GRAYSCALE ||
                        pixels.PixelFormat() == plat::TPixelFormat::pf24bit ||
                        pixels.PixelFormat() == plat::TPixelFormat::pfDevice;
  JSAMPROW rows[kMaxRowsPerCall];
  plat::TBgrRows colourRows(pixels);
  const size_t colourRowBytes = size_t(pixels.Width()) * 3;
  std::vector<uint8_t> colour(asStored ? 0 : colourRowBytes * kMaxRowsPerCall);
  while (static_cast<int>(info.next_scanline) < pixels.Height()) {
    int first = static_cast<int>(info.next_scanline);
    int count = std::min(kMaxRowsPerCall, pixels.Height() - first);
    for (int i = 0; i < count; ++i) {
      if (asStored) {
        rows[i] = const_cast<JSAMPROW>(pixels.ScanLine(first + i));
      } else {
        rows[i] = colour.data() + colourRowBytes * i;
        colourRows.Row(first + i, rows[i]);
      }
    }
    compressor.Run([&] { jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count)); });
  }
}

// A density in its unit as pixels per metre and back: dots per inch by the codec's factor, dots
// per centimetre exactly.
uint16_t DensityFromPels(int32_t pels, plat::TDensityUnit unit) {
  const int64_t density = unit == plat::TDensityUnit::Centimetre ? plat::RoundHalfEven(pels / 100.0)
                                                                 : plat::DpiByFactor(pels);
  return static_cast<uint16_t>(std::clamp<int64_t>(density, 0, 65535));
}

int32_t PelsFromDensity(uint16_t density, plat::TDensityUnit unit) {
  if (unit == plat::TDensityUnit::Centimetre) return plat::PelsPerMetreOfDpcm(density);
  return static_cast<int32_t>(plat::PelsPerMetreByFactor(density));
}

}  // namespace

TJPEGImageExtra::TJPEGImageExtra() : image_(std::make_shared<TJPEGExtraData>()) {}

TJPEGImageExtra::~TJPEGImageExtra() = default;

void TJPEGImageExtra::NewImage() {
  image_ = std::make_shared<TJPEGExtraData>();
}

// Copy on write: the data is shared by Assign, and a change must never reach the other side.
TJPEGExtraData& TJPEGImageExtra::MutableImage() {
  if (image_.use_count() > 1) image_ = std::make_shared<TJPEGExtraData>(*image_);
  return *image_;
}

void TJPEGImageExtra::Assign(const plat::TGraphic& source) {
  if (const auto* jpeg = dynamic_cast<const TJPEGImageExtra*>(&source)) {
    if (jpeg == this) return;
    image_ = jpeg->image_;
    bitmap_.reset();
    if (jpeg->bitmap_) {
      bitmap_ = std::make_unique<TBMPImage>();
      bitmap_->Assign(*jpeg->bitmap_);
      bitmap_->SetDensityUnit(jpeg->bitmap_->DensityUnit());
      SetDensity(*bitmap_);
    }
    FileInfo.CopyFrom(jpeg->FileInfo);
    Exif.CopyFrom(jpeg->Exif);
    return;
  }
  if (const auto* bitmap = dynamic_cast<const plat::TBitmap*>(&source)) {
    NewImage();
    bitmap_ = std::make_unique<TBMPImage>();
    bitmap_->Assign(*bitmap);
    if (const auto* bmp = dynamic_cast<const TBMPImage*>(bitmap)) {
      bitmap_->SetXPelsPerMeter(bmp->GetXPelsPerMeter());
      bitmap_->SetYPelsPerMeter(bmp->GetYPelsPerMeter());
      bitmap_->SetDensityUnit(bmp->DensityUnit());
      SetDensity(*bmp);
    }
    return;
  }
  plat::TGraphic::Assign(source);
}

void TJPEGImageExtra::AssignTo(plat::TGraphic& dest) const {
  auto* bitmap = dynamic_cast<plat::TBitmap*>(&dest);
  if (!bitmap) return plat::TGraphic::AssignTo(dest);
  bitmap->Assign(static_cast<const plat::TBitmap&>(GetBitmap()));
  if (auto* bmp = dynamic_cast<TBMPImage*>(bitmap)) GiveDensity(*bmp);
}

void TJPEGImageExtra::SetDensity(const TBMPImage& bitmap) {
  TJPEGExtraData& image = MutableImage();
  image.DensityUnit = bitmap.DensityUnit();
  image.XDensity = DensityFromPels(bitmap.GetXPelsPerMeter(), image.DensityUnit);
  image.YDensity = DensityFromPels(bitmap.GetYPelsPerMeter(), image.DensityUnit);
}

void TJPEGImageExtra::GiveDensity(TBMPImage& bitmap) const {
  bitmap.SetXPelsPerMeter(PelsFromDensity(GetXDensity(), GetDensityUnit()));
  bitmap.SetYPelsPerMeter(PelsFromDensity(GetYDensity(), GetDensityUnit()));
  bitmap.SetDensityUnit(GetDensityUnit());
}

bool TJPEGImageExtra::Equals(const plat::TGraphic& other) const {
  const auto* jpeg = dynamic_cast<const TJPEGImageExtra*>(&other);
  if (!jpeg) return false;
  if (image_->Data && jpeg->image_->Data) return *image_->Data == *jpeg->image_->Data;
  return image_ == jpeg->image_;
}

bool TJPEGImageExtra::GetEmpty() const {
  if (image_->Data) return false;
  return !bitmap_ || bitmap_->GetEmpty();
}

int TJPEGImageExtra::GetWidth() const {
  return bitmap_ ? bitmap_->Width() : image_->Width;
}
int TJPEGImageExtra::GetHeight() const {
  return bitmap_ ? bitmap_->Height() : image_->Height;
}

void TJPEGImageExtra::SetWidth(int) {
  throw plat::EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}
void TJPEGImageExtra::SetHeight(int) {
  throw plat::EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImageExtra::SetPixelFormat(TJPEGPixelFormat value) {
  if (value == pixel_format_) return;
  bitmap_.reset();
  pixel_format_ = value;
  Changed();
}

void TJPEGImageExtra::LoadFromStream(plat::TStream& stream) {
  ReadStream(stream.Size() - stream.Position(), stream);
}

void TJPEGImageExtra::ReadStream(int64_t size, plat::TStream& stream) {
  NewImage();
  bitmap_.reset();
  if (size < 0 || size > stream.Size() - stream.Position())
    throw plat::EReadError("JPEG data ends early");
  image_->Data = std::make_shared<std::vector<uint8_t>>(stream.ReadBytes(size));
  if (size == 0) return;
  ReadHeader();
  Changed();
  ReadMetadata();
}

void TJPEGImageExtra::ReadHeader() {
  TDecompressor decompressor;
  decompressor.ReadHeader(*image_->Data);
  jpeg_decompress_struct& info = decompressor.Info();
  image_->Width = static_cast<int>(info.image_width);
  image_->Height = static_cast<int>(info.image_height);
  image_->Grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
  ProgressiveEncoding = jpeg_has_multiple_scans(&info);
  ColorSpaceKind = KindOfColorSpace(info.jpeg_color_space);
  // Unit 1 is dots per inch, 2 dots per centimetre; 0 gives only the pixels' shape, kept as a
  // pair that gives no size. Square pixels (what a file without a JFIF header reports too) count
  // as unknown (1, 1), so that the EXIF resolution can take over.
  image_->DensityUnit = plat::TDensityUnit::Inch;
  image_->AspectOnly = false;
  switch (info.density_unit) {
    case 1:
    case 2:
      image_->XDensity = info.X_density;
      image_->YDensity = info.Y_density;
      if (info.density_unit == 2) image_->DensityUnit = plat::TDensityUnit::Centimetre;
      break;
    default: {
      const plat::TDpiPair aspect = plat::AspectAsUnsizedDpi(info.X_density, info.Y_density);
      image_->AspectOnly = aspect.x != aspect.y;
      image_->XDensity = image_->AspectOnly ? static_cast<uint16_t>(aspect.x) : 1;
      image_->YDensity = image_->AspectOnly ? static_cast<uint16_t>(aspect.y) : 1;
      break;
    }
  }
}

void TJPEGImageExtra::ReadData(plat::TStream& stream) {
  uint8_t length[4];
  stream.ReadBuffer(length, 4);
  int64_t size = length[0] | length[1] << 8 | length[2] << 16 | int64_t{length[3]} << 24;
  ReadStream(size, stream);
}

void TJPEGImageExtra::WriteData(plat::TStream& stream) const {
  uint32_t size = image_->Data ? static_cast<uint32_t>(image_->Data->size()) : 0;
  uint8_t length[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                       static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  stream.WriteBuffer(length, 4);
  if (size) stream.WriteBuffer(image_->Data->data(), size);
}

void TJPEGImageExtra::JPEGNeeded() const {
  if (!image_->Data) Compress();
}

const std::vector<uint8_t>& TJPEGImageExtra::CompressedData() const {
  static const std::vector<uint8_t> kNone;
  JPEGNeeded();
  return image_->Data ? *image_->Data : kNone;
}

const TBMPImage& TJPEGImageExtra::GetBitmap() const {
  if (!bitmap_) Decode();
  return *bitmap_;
}

void TJPEGImageExtra::Decode() const {
  auto bitmap = std::make_unique<TBMPImage>();
  if (!image_->Data || image_->Data->empty()) {
    bitmap_ = std::move(bitmap);
    return;
  }
  TDecompressor decompressor;
  decompressor.ReadHeader(*image_->Data);
  jpeg_decompress_struct& info = decompressor.Info();
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  bool grey = !cmyk && (info.jpeg_color_space == JCS_GRAYSCALE || grayscale_);
  bool quantize = !cmyk && !grey && pixel_format_ == TJPEGPixelFormat::jf8Bit;
  info.scale_num = 1;
  info.scale_denom = 1;
  info.do_block_smoothing = TRUE;
  info.dct_method = JDCT_FLOAT;
  info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : quantize ? JCS_RGB : JCS_EXT_BGR;
  if (quantize) {
    info.quantize_colors = TRUE;
    info.desired_number_of_colors = kQuantizedColours;
  }
  bitmap->SetPixelFormat(grey || quantize ? plat::TPixelFormat::pf8bit
                                          : plat::TPixelFormat::pf24bit);
  const int64_t pixels = int64_t{info.image_width} * info.image_height;
  plat::RequireDataJustifies(static_cast<int64_t>(image_->Data->size()), pixels,
                             plat::kJpegPixelsPerByte);
  const shared_pixels::TDecodeWay way{static_cast<uint8_t>(pixel_format_), grayscale_};
  if (TakeSharedDecode(bitmap, way)) return;
  bitmap->SetSizeForDecoding(static_cast<int>(info.image_width),
                             static_cast<int>(info.image_height));
  // The library's own buffers (a progressive file keeps every coefficient) share the budget.
  info.mem->max_memory_to_use =
      static_cast<long>(std::max<int64_t>(1, plat::PixelBudget() - plat::PixelBytesInUse()));
  decompressor.Run([&info] { jpeg_start_decompress(&info); });
  if (grey) bitmap->SetColorTable(GreyPalette());
  if (quantize) {
    plat::TColorTable palette(static_cast<size_t>(info.actual_number_of_colors));
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = {info.colormap[2][i], info.colormap[1][i], info.colormap[0][i], 0};
    bitmap->SetColorTable(palette);
  }
  int width = static_cast<int>(info.output_width);
  int height = static_cast<int>(info.output_height);
  std::vector<uint8_t> cmyk_row(cmyk ? static_cast<size_t>(width) * 4 : 0);
  // The library refuses an image without rows in its header, so row 0 exists here.
  uint8_t* const top = bitmap->ScanLine(0);
  const int64_t row_bytes = bitmap->RowBytes();
  JSAMPROW rows[kMaxRowsPerCall];
  while (static_cast<int>(info.output_scanline) < height) {
    int first = static_cast<int>(info.output_scanline);
    int count = cmyk ? 1 : std::min(kMaxRowsPerCall, height - first);
    for (int i = 0; i < count; ++i)
      rows[i] = cmyk ? cmyk_row.data() : top + (first + i) * row_bytes;
    JDIMENSION read = 0;
    decompressor.Run(
        [&] { read = jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count)); });
    if (read == 0) break;
    if (cmyk) CmykRowToBgr(cmyk_row.data(), top + first * row_bytes, width);
  }
  bitmap->ClearRowsFrom(static_cast<int>(info.output_scanline));
  try {
    decompressor.Run([&info] { jpeg_finish_decompress(&info); });
  } catch (const EJPEG&) {
    // Trailing garbage after the last scan does not spoil the pixels already decoded.
  }
  const std::string warning = decompressor.FirstWarning();
  if (shared_pixels::WorthSharing(bitmap->RowBytes() * bitmap->Height()))
    shared_pixels::Remember(image_->Data, way, *bitmap, warning);
  FinishDecode(std::move(bitmap), warning);
}

bool TJPEGImageExtra::TakeSharedDecode(std::unique_ptr<TBMPImage>& bitmap,
                                       const shared_pixels::TDecodeWay& way) const {
  const std::optional<std::string> warning = shared_pixels::TakeShared(image_->Data, way, *bitmap);
  if (!warning) return false;
  // A decode of its own would have taken room for the pixels: one the budget refuses still is.
  plat::RequirePixelBudget(bitmap->RowBytes() * bitmap->Height());
  FinishDecode(std::move(bitmap), *warning);
  return true;
}

void TJPEGImageExtra::FinishDecode(std::unique_ptr<TBMPImage> bitmap,
                                   const std::string& warning) const {
  GiveDensity(*bitmap);
  bitmap_ = std::move(bitmap);
  if (!warning.empty() && WarningHandler) WarningHandler(warning);
}

void TJPEGImageExtra::Compress() const {
  if (!bitmap_) return;
  RequirePixelsToWrite(bitmap_->Width(), bitmap_->Height());
  if (grayscale_) ConvertToGrayscale(*bitmap_);
  TBMPImage source;
  source.Assign(static_cast<const plat::TBitmap&>(*bitmap_));
  const bool palette = !grayscale_ && plat::PaletteSizeOf(source.PixelFormat()) > 0;
  // A quarter of the pixels' bytes holds most photos at any quality.
  TCompressor compressor(static_cast<size_t>(source.Width()) * source.Height() *
                         (grayscale_ ? 1 : 3) / 4);
  jpeg_compress_struct& info = compressor.Info();
  info.image_width = static_cast<JDIMENSION>(source.Width());
  info.image_height = static_cast<JDIMENSION>(source.Height());
  info.input_components = grayscale_ ? 1 : 3;
  info.in_color_space = grayscale_ ? JCS_GRAYSCALE : JCS_EXT_BGR;
  int quality = std::clamp<int>(Quality, 1, 100);
  bool progressive = ProgressiveEncoding;
  compressor.Run([&info, quality, progressive, palette] {
    jpeg_set_defaults(&info);
    info.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    info.raw_data_in = palette ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
  });
  // Rows through the const view: source still shares the pixels with the image being saved, and
  // a writable row would copy them all first. The library only reads the rows it is given.
  const plat::TBitmap& pixels = source;
  if (palette)
    WritePlanes(compressor, pixels);
  else
    WriteRows(compressor, pixels);
  compressor.Run([&info] { jpeg_finish_compress(&info); });
  auto data = std::make_shared<std::vector<uint8_t>>(compressor.Output());
  image_ = std::make_shared<TJPEGExtraData>(*image_);
  image_->Data = std::move(data);
  image_->Width = source.Width();
  image_->Height = source.Height();
  image_->Grayscale = grayscale_;
}

void TJPEGImageExtra::SaveToStream(plat::TStream& stream) const {
  std::vector<uint8_t> bytes = FileBytes();
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace pictavo
