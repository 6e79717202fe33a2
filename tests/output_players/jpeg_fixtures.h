#pragma once
// JPEG files for the players' tests, written by Qt's encoder: pictures with a pattern, and bombs,
// small files whose header claims a huge picture.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <span>
#include <string>

// A picture whose every pixel differs from its neighbours, so a part in the wrong place shows.
inline QImage Pattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, ((x / 16 + y / 16) % 2) * 200));
  return image;
}

inline std::string Jpeg(const QImage& image, bool progressive = false, int quality = 95) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes.toStdString();
}

// A 16 x 16 picture whose frame header is made to claim `width` x `height`, cut after the scan
// header: a file of a few hundred bytes.
inline std::string Bomb(int width, int height, bool progressive = false) {
  std::string bytes = Jpeg(Pattern({16, 16}), progressive, 50);
  size_t at = 2;
  while (at + 9 < bytes.size()) {
    const auto marker = static_cast<uint8_t>(bytes[at + 1]);
    const size_t length =
        static_cast<uint8_t>(bytes[at + 2]) * 256u + static_cast<uint8_t>(bytes[at + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      bytes[at + 5] = static_cast<char>(height >> 8);
      bytes[at + 6] = static_cast<char>(height & 0xFF);
      bytes[at + 7] = static_cast<char>(width >> 8);
      bytes[at + 8] = static_cast<char>(width & 0xFF);
    }
    if (marker == 0xDA) return bytes.substr(0, at + 2 + length) + std::string(4, '\0') + "\xFF\xD9";
    at += 2 + length;
  }
  return bytes;
}

inline std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
