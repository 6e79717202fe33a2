#pragma once
// Multi-picture JPEG files as 3D cameras and phones write them: a first image whose APP2 "MPF"
// index lists a second image stored behind it, at an offset counted from the index's header.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

using TJpegBytes = std::vector<uint8_t>;

// A JPEG file taken apart: the APPn and COM segments behind SOI, each whole, and the rest from
// the first other segment on (tables, frame, scan).
struct TJpegParts {
  std::vector<TJpegBytes> metadata;
  TJpegBytes coded;
};

inline TJpegParts JpegParts(const TJpegBytes& jpeg) {
  TJpegParts parts;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF &&
         ((jpeg[at + 1] >= 0xE0 && jpeg[at + 1] <= 0xEF) || jpeg[at + 1] == 0xFE)) {
    const size_t end = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    parts.metadata.emplace_back(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                                jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  parts.coded.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return parts;
}

// An entry of the index beyond the second, as it stands: the offset (counted from the index's
// header) and the size of an image.
struct TMpEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// An APP2 "MPF" index in either byte order: the first image (the one holding the index, at offset
// 0), the second, at an offset counted from the index's header, and the `further` entries.
inline TJpegBytes MpfIndex(bool big, uint32_t firstSize, uint32_t secondOffset, uint32_t secondSize,
                           const std::vector<TMpEntry>& further = {}) {
  const auto word = [big](uint32_t v) {
    return big ? std::string{static_cast<char>(v >> 8), static_cast<char>(v)}
               : std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  const auto dword = [&word, big](uint32_t v) {
    return big ? word(v >> 16) + word(v) : word(v) + word(v >> 16);
  };
  const auto images = static_cast<uint32_t>(2 + further.size());
  std::string tiff = (big ? "MM" : "II") + word(42) + dword(8) + word(3);
  tiff += word(0xB000) + word(7) + dword(4) + "0100";
  tiff += word(0xB001) + word(4) + dword(1) + dword(images);
  tiff += word(0xB002) + word(7) + dword(16 * images) + dword(8 + 2 + 3 * 12 + 4) + dword(0);
  tiff += dword(0x20030000) + dword(firstSize) + dword(0) + dword(0);
  tiff += dword(0x00020002) + dword(secondSize) + dword(secondOffset) + dword(0);
  for (const TMpEntry& entry : further)
    tiff += dword(0x00020002) + dword(entry.size) + dword(entry.offset) + dword(0);
  const std::string payload = std::string("MPF\0", 4) + tiff;
  TJpegBytes segment = {0xFF, 0xE2, static_cast<uint8_t>((payload.size() + 2) >> 8),
                        static_cast<uint8_t>(payload.size() + 2)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

// The first image (SOI, the segments `front`, the index, the segments `behind`, its coded data),
// then the second image whole; the index lists the `further` entries after the second.
inline TJpegBytes MpfFile(const std::vector<TJpegBytes>& front,
                          const std::vector<TJpegBytes>& behind, const TJpegBytes& coded,
                          const TJpegBytes& second, bool big,
                          const std::vector<TMpEntry>& further = {}) {
  const auto first_image = [&](const TJpegBytes& index) {
    TJpegBytes out = {0xFF, 0xD8};
    for (const TJpegBytes& segment : front) out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), index.begin(), index.end());
    for (const TJpegBytes& segment : behind) out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
  };
  size_t header = 2 + 4 + 4;  // SOI, the index's marker and length, "MPF\0"
  for (const TJpegBytes& segment : front) header += segment.size();
  const auto size = static_cast<uint32_t>(first_image(MpfIndex(big, 0, 0, 0, further)).size());
  TJpegBytes file = first_image(MpfIndex(big, size, size - static_cast<uint32_t>(header),
                                         static_cast<uint32_t>(second.size()), further));
  file.insert(file.end(), second.begin(), second.end());
  return file;
}

}  // namespace velmora::test
