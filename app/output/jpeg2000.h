#pragma once
// The save binding of the JPEG 2000 output: the batch conversion and the save of the shown image
// both write their ".jp2" and ".jpc" files through it.
#include <cstdint>
#include <string>

#include "app/output/jpeg2000_encoder.h"

namespace velmora::modJPEG2000 {

// The calls that ready the encoder for a write: it takes the image of bitmap, the rate and the
// format of path's extension, which it returns for SaveFile. The callers make these on the GUI
// thread and leave SaveFile to a worker. Nothing is trapped: an encoder failure reaches the
// caller with its message. The caller keeps the bitmap alive until the write has ended.
int32_t PrepareJPEG2000(IJpeg2000Encoder& encoder, plat::THandle bitmap, const std::string& path,
                        int16_t rate);

}  // namespace velmora::modJPEG2000
