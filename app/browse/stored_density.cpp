#include "app/browse/stored_density.h"

#include <QFile>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace browse {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kPcxManufacturer = 10;
// A pHYs chunk's pixels per unit across and down, and its unit.
constexpr uint32_t kPngDensityBytes = 9;
// A BMP file header and the start of an info header, up to the resolution; its size field.
constexpr int kBmpResolutionEnd = 46;
constexpr int kBmpHeaderSizeAt = 14;
constexpr int kBmpXPelsAt = 38;
constexpr uint32_t kBmpInfoHeaderSize = 40;
// A PCX header's horizontal and vertical dots per inch.
constexpr int kPcxDpiAt = 12;
constexpr int kPcxDpiEnd = 16;

uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

// Exactly `count` bytes from the file's position, or none.
std::optional<QByteArray> ReadExactly(QIODevice& file, qint64 count) {
  QByteArray bytes = file.read(count);
  if (bytes.size() != count) return std::nullopt;
  return bytes;
}

std::span<const uint8_t> Span(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// The pHYs chunk in front of the image data; the other chunks are skipped unread.
std::optional<plat::TPelsPerMetre> PngDensity(QIODevice& file) {
  for (;;) {
    const std::optional<QByteArray> head = ReadExactly(file, 8);
    if (!head) return std::nullopt;
    const uint32_t length = BigEndian32(Span(*head), 0);
    const std::string_view type(head->constData() + 4, 4);
    if (type == "IDAT" || type == "IEND") return std::nullopt;
    if (type == "pHYs") {
      // Only its first bytes count, whatever length it claims.
      if (length < kPngDensityBytes) return std::nullopt;
      const std::optional<QByteArray> data = ReadExactly(file, kPngDensityBytes);
      if (!data) return std::nullopt;
      return plat::DensityOfPngPhysicalSize(Span(*data)).pels;
    }
    if (!file.seek(file.pos() + qint64{length} + 4)) return std::nullopt;
  }
}

// The info header's resolution as it stands; a core header has none. Like the control, a file
// no longer than its headers gives none.
std::optional<plat::TPelsPerMetre> BmpDensity(std::span<const uint8_t> start, qint64 fileSize) {
  if (fileSize <= kBmpInfoHeaderSize + 14 || start.size() < kBmpResolutionEnd ||
      LittleEndian(start, kBmpHeaderSizeAt, 4) < kBmpInfoHeaderSize)
    return std::nullopt;
  return plat::TPelsPerMetre{static_cast<int32_t>(LittleEndian(start, kBmpXPelsAt, 4)),
                             static_cast<int32_t>(LittleEndian(start, kBmpXPelsAt + 4, 4))};
}

std::optional<plat::TPelsPerMetre> PcxDensity(std::span<const uint8_t> start) {
  if (start.size() < kPcxDpiEnd) return std::nullopt;
  return plat::TPelsPerMetre{
      plat::PelsPerMetreOfDpi(static_cast<int>(LittleEndian(start, kPcxDpiAt, 2))),
      plat::PelsPerMetreOfDpi(static_cast<int>(LittleEndian(start, kPcxDpiAt + 2, 2)))};
}

}  // namespace

std::optional<plat::TPelsPerMetre> StoredDensity(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return StoredDensityIn(file);
}

std::optional<plat::TPelsPerMetre> StoredDensityIn(QIODevice& file) {
  const QByteArray start = file.peek(kBmpResolutionEnd);
  const std::span<const uint8_t> bytes = Span(start);
  if (bytes.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
    if (!file.seek(static_cast<qint64>(kPngSignature.size()))) return std::nullopt;
    return PngDensity(file);
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    return BmpDensity(bytes, file.size());
  if (!bytes.empty() && bytes[0] == kPcxManufacturer) return PcxDensity(bytes);
  return std::nullopt;
}

}  // namespace browse
