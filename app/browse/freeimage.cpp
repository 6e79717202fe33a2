#include "app/browse/freeimage.h"

#include <FreeImage.h>

#include <QFile>
#include <cstring>
#include <functional>
#include <memory>

#include "app/browse/freeimage_bitmap.h"
#include "app/shell/errors.h"
#include "platform/base/exceptions.h"
#include "platform/base/large_blocks.h"
#include "platform/base/size_product.h"
#include "platform/base/streams.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/pixel_budget.h"

namespace browse {

namespace {

[[noreturn]] void RaiseInvalidPicture() {
  throw shell::AppError(kInvalidPicture, "Invalid picture");
}

bool IsGiven(const Side& side) {
  return !std::holds_alternative<std::monostate>(side);
}

// The preparation and rescale both the loader and the saver apply when a size is given.
FiBitmap Resized(FiBitmap bitmap, const Side& width, const Side& height, bool percent,
                 int32_t filter) {
  if (!IsGiven(width) && !IsGiven(height)) return bitmap;
  bitmap.reset(fncConvertColorDepth(bitmap.release(), kBeforeRescale, true));
  FIBITMAP* rescaled = fncRescaleImage(bitmap.get(), width, height, percent, false, filter);
  if (rescaled != bitmap.get()) bitmap.reset(rescaled);
  return bitmap;
}

// Full colour in 8 bits a channel: FreeImage widens bitmaps and 16-bit colour itself; single-
// channel types (16-bit grey, float) are scaled to its standard type first.
FiBitmap FullColor(FIBITMAP* source) {
  if (FiBitmap colour{FreeImage_ConvertTo32Bits(source)}) return colour;
  const FiBitmap standard(FreeImage_ConvertToStandardType(source, TRUE));
  return standard ? FiBitmap(FreeImage_ConvertTo32Bits(standard.get())) : nullptr;
}

// True for a bitmap whose pixels are already blue, green, red (and a fourth byte) in 8 bits each.
bool IsFullColor(FIBITMAP* bitmap) {
  const unsigned bits = FreeImage_GetBPP(bitmap);
  return FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bits == 24 || bits == 32);
}

// The bitmap in full colour: itself when it already is, else a widened copy that replaces it.
FiBitmap InFullColor(FiBitmap bitmap) {
  if (!bitmap || IsFullColor(bitmap.get())) return bitmap;
  return FullColor(bitmap.get());
}

// How many bytes of rows are read before their pages go back to the system.
constexpr size_t kReleaseStep = size_t{8} << 20;

// FreeImage keeps rows bottom-up, so the rows read from the top are the end of its pixel block.
// With `release`, the whole pages of rows already read go back to the system every few
// megabytes: the bitmap is unloaded after the walk, and the new form of a picture of hundreds of
// megapixels would otherwise be written beside all of it. The block holds the pixels alone and
// nothing reads those rows again, so only the bitmap's own memory goes.
void WalkRowsFromTop(FIBITMAP* bitmap, bool release,
                     const std::function<void(int, const BYTE*)>& take) {
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  const size_t pitch = FreeImage_GetPitch(bitmap);
  const BYTE* releasedFrom = FreeImage_GetBits(bitmap) + pitch * height;
  size_t unreleased = 0;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
    take(y, row);
    unreleased += pitch;
    if (!release || unreleased < kReleaseStep) continue;
    plat::ReleaseWholePages(row, releasedFrom);
    releasedFrom = row;
    unreleased = 0;
  }
}

// The alpha byte is set, as a picture has none.
QImage PictureOf(FIBITMAP* colour, bool release) {
  const int width = static_cast<int>(FreeImage_GetWidth(colour));
  const int step = static_cast<int>(FreeImage_GetBPP(colour) / 8);
  QImage picture(width, static_cast<int>(FreeImage_GetHeight(colour)), QImage::Format_RGB32);
  if (picture.isNull()) return {};
  WalkRowsFromTop(colour, release, [&](int y, const BYTE* from) {
    auto* to = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x, from += step)
      to[x] = 0xFF000000u | uint32_t{from[FI_RGBA_RED]} << 16 | uint32_t{from[FI_RGBA_GREEN]} << 8 |
              from[FI_RGBA_BLUE];
  });
  return picture;
}

// A bilevel picture keeps its two colours in a 1-bit bitmap; any other becomes 24 bits.
FiBitmap BitmapOf(const QImage& picture) {
  const bool bilevel = picture.depth() == 1;
  const QImage rows =
      picture.convertToFormat(bilevel ? QImage::Format_Mono : QImage::Format_BGR888);
  FiBitmap bitmap(FreeImage_Allocate(rows.width(), rows.height(), bilevel ? 1 : 24));
  if (!bitmap) return nullptr;
  const size_t rowBytes = (static_cast<size_t>(rows.width()) * (bilevel ? 1 : 24) + 7) / 8;
  for (int y = 0; y < rows.height(); ++y)
    std::memcpy(FreeImage_GetScanLine(bitmap.get(), rows.height() - 1 - y), rows.constScanLine(y),
                rowBytes);
  if (bilevel) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (int i = 0; i < 2; ++i) {
      const QRgb colour = rows.color(i);
      palette[i] = {static_cast<BYTE>(qBlue(colour)), static_cast<BYTE>(qGreen(colour)),
                    static_cast<BYTE>(qRed(colour)), 0};
    }
  }
  return bitmap;
}

// Fax compression holds only black and white: other pictures are thresholded to it, so the
// file carries the compression asked for instead of FreeImage's silent LZW.
// FreeImage's portable-map writer picks the kind by the bitmap's depth alone, so a bitmap of
// the wrong depth would put colour into a ".pgm" or ".pbm" file.
FIBITMAP* SuitedToFlags(FIBITMAP* bitmap, int32_t format, int32_t flags) {
  if (format == FIF_PGM || format == FIF_PGMRAW)
    return fncConvertColorDepth(bitmap, k8BitsGrey, true);
  if (format == FIF_PBM || format == FIF_PBMRAW)
    return fncConvertColorDepth(bitmap, kThreshold1Bit, true);
  if (format == FIF_PPM || format == FIF_PPMRAW) return fncConvertColorDepth(bitmap, k24Bits, true);
  const bool fax = (flags & (TIFF_CCITTFAX3 | TIFF_CCITTFAX4)) != 0;
  if (format != FIF_TIFF || !fax) return bitmap;
  return fncConvertColorDepth(bitmap, kThreshold1Bit, true);
}

// Written beside the target and renamed, so a failed save leaves an existing file whole.
bool WriteReplacing(FIBITMAP* bitmap, int32_t format, int32_t flags, const QString& fileName) {
  const std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(FreeImage_OpenMemory(),
                                                                           FreeImage_CloseMemory);
  if (!memory ||
      !FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(format), bitmap, memory.get(), flags))
    return false;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_AcquireMemory(memory.get(), &data, &size)) return false;
  try {
    plat::WriteFileReplacing(QFile::encodeName(fileName).toStdString(),
                             [&](plat::TStream& out) { out.WriteBuffer(data, size); });
  } catch (const plat::EDiskFull& e) {
    // The caller tells a folder that is missing or cannot be written, not a disk that is full.
    throw shell::AppRefusal(shell::kErrPathFileAccess, e.what());
  } catch (const plat::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

void UnloadBitmap::operator()(FIBITMAP* bitmap) const {
  FreeImage_Unload(bitmap);
}

// A widened copy replaces its source at once. The rows read go back to the system only from a
// bitmap made here, whose pixel block is surely its own (a bitmap handed in may be a view of
// another's pixels).
QImage fncBitmapToPicture(FIBITMAP* Bitmap, bool UnloadSource) {
  if (Bitmap == nullptr) return {};
  if (IsFullColor(Bitmap)) {
    QImage picture = PictureOf(Bitmap, false);
    if (UnloadSource) FreeImage_Unload(Bitmap);
    return picture;
  }
  const FiBitmap widened = FullColor(Bitmap);
  if (UnloadSource) FreeImage_Unload(Bitmap);
  return widened ? PictureOf(widened.get(), true) : QImage();
}

QSize fncBitmapSize(FIBITMAP* Bitmap) {
  return QSize(static_cast<int>(FreeImage_GetWidth(Bitmap)),
               static_cast<int>(FreeImage_GetHeight(Bitmap)));
}

plat::TBitmap fncFullColorToBitmap(FiBitmap Colour) {
  const int width = static_cast<int>(FreeImage_GetWidth(Colour.get()));
  const int step = static_cast<int>(FreeImage_GetBPP(Colour.get()) / 8);
  plat::TBitmap bitmap(0, 0, plat::TPixelFormat::pf24bit);
  bitmap.SetSizeForDecoding(width, static_cast<int>(FreeImage_GetHeight(Colour.get())));
  WalkRowsFromTop(Colour.get(), true, [&](int y, const BYTE* from) {
    uint8_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, from += step, to += 3) {
      to[0] = from[FI_RGBA_BLUE];
      to[1] = from[FI_RGBA_GREEN];
      to[2] = from[FI_RGBA_RED];
    }
  });
  return bitmap;
}

FIBITMAP* fncPictureToBitmap(const QImage& Picture) {
  return Picture.isNull() ? nullptr : BitmapOf(Picture).release();
}

QString fncGetExtensionList(int32_t FormatCode) {
  const char* list = FreeImage_GetFIFExtensionList(static_cast<FREE_IMAGE_FORMAT>(FormatCode));
  return list == nullptr ? QString() : QString::fromLatin1(list);
}

QString fncGetPrimaryExtension(int32_t FormatCode) {
  return fncGetExtensionList(FormatCode).section(',', 0, 0);
}

// Whole entries only: a part of an entry ("ti" of "tif") is no extension of the format.
bool fncIsExtensionValidForFormat(int32_t FormatCode, const QString& FileName,
                                  int32_t CompareMode) {
  const qsizetype dot = FileName.lastIndexOf('.');
  if (dot < 0) return false;
  const Qt::CaseSensitivity sensitivity =
      CompareMode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return fncGetExtensionList(FormatCode).split(',').contains(FileName.mid(dot + 1), sensitivity);
}

int32_t FileTypeByContent(const QString& Path) {
  return FreeImage_GetFileType(QFile::encodeName(Path).constData(), 0);
}

namespace {

// A file whose header states more pixels, at the bits a pixel it states, than the pixel budget
// holds is refused before its pixels are read: the refusal costs what the header costs.
void RequireStatedSizeFits(FREE_IMAGE_FORMAT format, const char* name) {
  if (!FreeImage_FIFSupportsNoPixels(format)) return;
  const FiBitmap header(FreeImage_Load(format, name, FIF_LOAD_NOPIXELS));
  if (!header) RaiseInvalidPicture();
  const int64_t bytes =
      plat::SizeProduct(plat::BytesPerRow(FreeImage_GetWidth(header.get()),
                                          static_cast<int>(FreeImage_GetBPP(header.get()))),
                        FreeImage_GetHeight(header.get()));
  if (!plat::FitsPixelBudget(bytes)) RaiseInvalidPicture();
}

FiBitmap LoadedBitmap(const QString& path, int32_t& formatCode) {
  const QByteArray name = QFile::encodeName(path);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(name.constData());
  formatCode = format;
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) RaiseInvalidPicture();
  RequireStatedSizeFits(format, name.constData());
  FiBitmap bitmap(FreeImage_Load(format, name.constData(), 0));
  if (!bitmap) RaiseInvalidPicture();
  return bitmap;
}

}  // namespace

FiBitmap fncLoadFullColorBitmap(const QString& Path, int32_t& FormatCode) {
  FiBitmap colour = InFullColor(LoadedBitmap(Path, FormatCode));
  if (!colour) RaiseInvalidPicture();
  return colour;
}

QImage fncLoadPictureFromFile(const QString& Path, int32_t& FormatCode, const Side& Width,
                              const Side& Height, bool Percent, int32_t Filter) {
  // Loaded, and rescaled or converted, by FreeImage here: the rows are the bitmap's own.
  const FiBitmap colour =
      InFullColor(Resized(LoadedBitmap(Path, FormatCode), Width, Height, Percent, Filter));
  QImage picture = colour ? PictureOf(colour.get(), true) : QImage();
  if (picture.isNull()) RaiseInvalidPicture();
  return picture;
}

bool fncSavePictureToFile(const QImage& Picture, QString& FileName, int32_t& FormatCode,
                          int32_t Flags, const Side& Width, const Side& Height, bool Percent,
                          int32_t Filter) {
  if (Picture.isNull())
    throw shell::AppError(shell::kErrObjectNotSet,
                          "Object variable or With block variable not set");
  FiBitmap bitmap(fncPictureToBitmap(Picture));
  if (!bitmap) RaiseInvalidPicture();
  bitmap = Resized(std::move(bitmap), Width, Height, Percent, Filter);
  if (FormatCode == FIF_UNKNOWN)
    FormatCode = FreeImage_GetFIFFromFilename(QFile::encodeName(FileName).constData());
  if (FormatCode == FIF_UNKNOWN) return false;
  if (!fncIsExtensionValidForFormat(FormatCode, FileName, 0))
    FileName += QLatin1Char('.') + fncGetPrimaryExtension(FormatCode);
  bitmap.reset(SuitedToFlags(bitmap.release(), FormatCode, Flags));
  return WriteReplacing(bitmap.get(), FormatCode, Flags, FileName);
}

}  // namespace browse
