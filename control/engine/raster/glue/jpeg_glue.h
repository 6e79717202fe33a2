#pragma once
// The raster image's in-place JPEG metadata rewrite (the control's OverwriteMetaData).
#include <string>

#include "control/engine/raster/ticbitmap.h"

namespace pictavo::glue {

// Rewrites the IPTC and EXIF segments of an existing JPEG file from the image's file info and
// EXIF store without recompressing. A missing file raises plat::EFOpenError "File not found: "
// and the name without folder; a file the system cannot read or replace raises the stream error
// that names it with the system's reason; any other failure plat::EInvalidGraphic "Error
// overwriting JPEG Meta Data.". The file is left as it was. Once written, the image's IPTC and
// EXIF are what the file holds, as a load reads them (its pixels are not read again).
void OverwriteJpegMetaData(TicBitmap& image, const std::string& file_name);
// Raises plat::EFOpenError "File not found: " and the name when no file is there, or "Cannot open
// file" with the path and the system's reason when the system will not reach it.
void RequireFileToRewrite(const std::string& file_name);

}  // namespace pictavo::glue
