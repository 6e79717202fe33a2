#pragma once
// The JPEG unit's own error class. It descends the platform's invalid-graphic error, which the
// raster image turns into its own message for a corrupt file.
#include "platform/base/exceptions.h"

namespace pictavo {

VELMORA_EXCEPTION(EJPEG, plat::EInvalidGraphic);
// Metadata the file cannot take as the image holds it; the file itself is fine.
VELMORA_REFUSAL(EMetadataNotWritable, EJPEG);
// Metadata larger than the one segment that has to carry it.
VELMORA_EXCEPTION(ESegmentTooLarge, EMetadataNotWritable);

}  // namespace pictavo
