#pragma once
// The head of a TIFF file whose strips a sparse file's zeros stand for: the header and the pages'
// directories, each page one strip at kStripAt, so that a test can state pages of gigabytes.
#include <cstdint>
#include <vector>

namespace velmora_test {

inline constexpr uint32_t kStripAt = 4096;

// One page of one strip at kStripAt: bilevel, grey or RGB by its bits and samples.
struct Page {
  uint32_t width;
  uint32_t length;
  uint16_t bits;
  uint16_t samples;
  uint32_t strip_bytes;
};

// The header and the pages' directories of a little-endian file, one after the other; an RGB
// page's BitsPerSample stands behind its directory.
inline std::vector<uint8_t> TiffHead(const std::vector<Page>& pages) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  const auto put16 = [&b](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put32(8);
  constexpr uint16_t kEntries = 9;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& p = pages[i];
    const auto ifd = static_cast<uint32_t>(b.size());
    const uint32_t after = ifd + 2 + 12 * kEntries + 4;
    const uint32_t bits_at = after;
    const uint32_t next = i + 1 < pages.size() ? after + (p.samples == 3 ? 6 : 0) : 0;
    put16(kEntries);
    const auto entry = [&put16, &put32](uint16_t tag, uint16_t type, uint32_t count,
                                        uint32_t value) {
      put16(tag);
      put16(type);
      put32(count);
      put32(value);
    };
    entry(256, 4, 1, p.width);
    entry(257, 4, 1, p.length);
    entry(258, 3, p.samples, p.samples == 3 ? bits_at : p.bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, p.samples == 3 ? 2 : p.bits == 1 ? 0 : 1);
    entry(273, 4, 1, kStripAt);
    entry(277, 3, 1, p.samples);
    entry(278, 4, 1, p.length);
    entry(279, 4, 1, p.strip_bytes);
    put32(next);
    if (p.samples == 3)
      for (int s = 0; s < 3; ++s) put16(p.bits);
  }
  return b;
}

}  // namespace velmora_test
