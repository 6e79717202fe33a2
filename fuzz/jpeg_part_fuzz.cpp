// The players' JPEG decoding of what can be seen: the first two bytes choose the screen, the rest
// is the picture. Nothing may raise but the decoder's own refusals or read outside the bytes.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "app/output/players/support/jpeg_part.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Small screens keep the decoded parts small; odd sizes cut through blocks.
  const QSize screen(8 + data[0] % 200, 8 + data[1] % 200);
  const std::span<const uint8_t> picture(data + 2, size - 2);
  for (const players::VisiblePart& visible :
       {players::TopLeftPart(screen), players::CentredPart(screen)}) {
    try {
      players::DecodeJpegPart(picture, visible);
    } catch (const std::runtime_error&) {
    }
  }
  try {
    players::DecodeJpegReduced(picture, screen);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
