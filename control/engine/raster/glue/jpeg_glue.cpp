// JPEG glue: TJPEGImageExtra carries the resolution, the CMYK flag, the progressive flag, the
// quality estimate and the IPTC and EXIF data between the file and the bitmap.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "control/engine/raster/glue/glue.h"
#include "control/engine/raster/glue/jpeg_glue.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "control/formats/jpeg/jpeg_image.h"
#include "platform/base/streams.h"

namespace pictavo::glue {

void LoadJpeg(LoadRequest& request) {
  TJPEGImageExtra jpeg;
  jpeg.SetPixelFormat(TJPEGPixelFormat::jf24Bit);
  std::string damage;
  jpeg.WarningHandler = [&damage](const std::string& message) { damage = message; };
  try {
    jpeg.LoadFromStream(request.stream);
    request.target.Assign(static_cast<const plat::TBitmap&>(jpeg.GetBitmap()));
  } catch (const plat::EInvalidGraphic&) {
    if (request.path != LoadPath::File) throw;
    throw plat::EInvalidGraphic("The file " + request.file_name +
                                " is corrupt or not in JPG format.");
  }
  TicBitmap& target = request.target;
  target.DamageWarning = damage;
  // A density in centimetres came with the pixels, exactly and in its unit.
  if (jpeg.GetDensityUnit() == plat::TDensityUnit::Inch) {
    target.SetXDPI(jpeg.GetXDensity());
    target.SetYDPI(jpeg.GetYDensity());
  }
  target.WasCMYK = jpeg.ColorSpaceKind == kColorSpaceCMYK;
  target.FileInfo->CopyFrom(jpeg.FileInfo);
  target.Exif->CopyFrom(jpeg.Exif);
  NoteThumbnailPixels(*target.Exif, target);
  target.ProgressiveJPEG = jpeg.ProgressiveEncoding;
  if (request.path == LoadPath::File) {
    target.JPEGApproxQuality = jpeg.ApproxQuality;
    target.JPEGApproxQualityError = jpeg.ApproxQualityError;
  }
}

void SaveJpeg(SaveRequest& request) {
  TicBitmap& bitmap = request.bitmap;
  TJPEGImageExtra jpeg;
  jpeg.Assign(static_cast<const plat::TBitmap&>(bitmap));
  jpeg.Quality = static_cast<uint8_t>(std::clamp(request.quality, 1, 100));
  // One in centimetres the assignment took as it is.
  if (bitmap.DensityUnit() == plat::TDensityUnit::Inch) {
    jpeg.SetXDensity(static_cast<uint16_t>(std::clamp(bitmap.GetXDPI(), 0, 65535)));
    jpeg.SetYDensity(static_cast<uint16_t>(std::clamp(bitmap.GetYDPI(), 0, 65535)));
  }
  jpeg.FileInfo.CopyFrom(*bitmap.FileInfo);
  jpeg.Exif.CopyFrom(*bitmap.Exif);
  KeepThumbnailOnlyFor(jpeg.Exif, bitmap);
  jpeg.ProgressiveEncoding = bitmap.ProgressiveJPEG;
  jpeg.SetGrayscale(bitmap.IsGrayscalePalette());
  jpeg.SaveToStream(request.stream);
}

void RequireFileToRewrite(const std::string& file_name) {
  struct stat st {};
  const bool there = ::stat(file_name.c_str(), &st) == 0;
  const int error = errno;
  if (there && S_ISREG(st.st_mode)) return;
  if (there || error == ENOENT)
    throw plat::EFOpenError("File not found: " + TicBitmap::NameWithoutFolder(file_name));
  throw plat::EFOpenError("Cannot open file \"" + file_name + "\". " + std::strerror(error));
}

void OverwriteJpegMetaData(TicBitmap& image, const std::string& file_name) {
  RequireFileToRewrite(file_name);
  try {
    TJPEGImageExtra check;  // only files the decoder accepts are rewritten
    check.LoadFromFile(file_name);
    // The image then holds what the file holds, so that the next write starts from the file.
    TJpegMetadata written =
        TJPEGImageExtra::RewriteFileMetadata(file_name, *image.FileInfo, *image.Exif);
    image.FileInfo->CopyFrom(written.FileInfo);
    TakeWrittenExif(*image.Exif, std::move(written.Exif), check.Exif);
  } catch (const plat::EFOpenError&) {
    throw;  // they name the file and the system's reason
  } catch (const plat::EFCreateError&) {
    throw;
  } catch (const plat::EWriteError&) {
    throw;
  } catch (const EMetadataNotWritable& e) {
    // The file is fine; what the image holds is not writable into it.
    throw EMetadataNotWritable(plat::WithReason("Error overwriting JPEG Meta Data.", e.what()));
  } catch (const plat::Exception&) {
    throw plat::EInvalidGraphic("Error overwriting JPEG Meta Data.");
  }
}

}  // namespace pictavo::glue
