#include "app/output/players/support/jpeg_part.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

namespace players {

namespace {

// Largest picture a player takes, in megabytes of 32-bit pixels: room for large photos, but a
// damaged header cannot claim gigabytes.
constexpr int64_t kPictureLimitMB = 1024;
// What the decoder itself may hold, in megabytes: a progressive picture keeps all its
// coefficients while it is decoded, whatever part of it is kept.
constexpr long kDecoderLimitMB = 192;
constexpr int kPixelBytes = 4;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void Jump(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// The decoder's warnings (data cut short) are no reason to refuse what it could decode.
void Quiet(j_common_ptr) {}

// One decompression of `bytes`. Each step runs under the error jump; a step holds no object
// with a destructor, which the jump would skip.
class JpegReader {
 public:
  explicit JpegReader(std::span<const uint8_t> bytes) : bytes_(bytes) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = Jump;
    errors_.manager.output_message = Quiet;
    Guarded([this] {
      jpeg_create_decompress(&info_);
      info_.mem->max_memory_to_use = kDecoderLimitMB * 1024 * 1024;
    });
  }
  ~JpegReader() { jpeg_destroy_decompress(&info_); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the header and checks the claimed size. Answers the picture's size.
  QSize Header() {
    Guarded([this] {
      jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
      jpeg_read_header(&info_, TRUE);
      info_.out_color_space = OutputSpace(info_.jpeg_color_space);
    });
    header_read_ = true;
    const QSize whole(static_cast<int>(info_.image_width), static_cast<int>(info_.image_height));
    if (static_cast<int64_t>(whole.width()) * whole.height() * kPixelBytes >
        kPictureLimitMB * 1024 * 1024)
      throw std::runtime_error("it claims " + std::to_string(whole.width()) + " x " +
                               std::to_string(whole.height()) + " pixels, more than can be shown");
    return whole;
  }

  // Decodes the rows and columns of `area` (in output pixels, after any reduction).
  QImage Decode(QRect area) {
    Guarded([this] { jpeg_start_decompress(&info_); });
    auto left = static_cast<JDIMENSION>(area.x());
    auto width = static_cast<JDIMENSION>(area.width());
    // The decoder starts a row at a block's edge, so it may hand over a few columns more.
    Guarded([this, &left, &width] { jpeg_crop_scanline(&info_, &left, &width); });
    std::vector<uint8_t> row(static_cast<size_t>(width) * kPixelBytes);
    QImage pixels(area.size(), QImage::Format_RGB32);
    if (pixels.isNull()) throw std::runtime_error("there is not enough memory for its pixels");
    const size_t skip = static_cast<size_t>(area.x() - static_cast<int>(left)) * kPixelBytes;
    const size_t keep = static_cast<size_t>(area.width()) * kPixelBytes;
    Guarded([this, &area, &row, &pixels, skip, keep] {
      if (area.y() > 0) jpeg_skip_scanlines(&info_, static_cast<JDIMENSION>(area.y()));
      for (int y = 0; y < area.height(); ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info_, rows, 1);
        if (info_.out_color_space == JCS_CMYK) CmykToRgb(row.data() + skip, area.width());
        std::copy_n(row.data() + skip, keep, pixels.scanLine(y));
      }
    });
    return pixels;
  }

  void Reduce(QSize whole, QSize at_least) {
    int eighths = 1;
    while (eighths < 8 && (whole.width() * eighths / 8 < at_least.width() ||
                           whole.height() * eighths / 8 < at_least.height()))
      eighths *= 2;
    info_.scale_num = static_cast<unsigned>(eighths);
    info_.scale_denom = 8;
    Guarded([this] { jpeg_calc_output_dimensions(&info_); });
  }
  QSize Output() const {
    return {static_cast<int>(info_.output_width), static_cast<int>(info_.output_height)};
  }

 private:
  static J_COLOR_SPACE OutputSpace(J_COLOR_SPACE stored) {
    return stored == JCS_CMYK || stored == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGRX;
  }

  // In place, 4 bytes a pixel. Adobe's files store the inks inverted.
  void CmykToRgb(uint8_t* pixel, int count) const {
    const bool inverted = info_.saw_Adobe_marker;
    for (int i = 0; i < count; ++i, pixel += kPixelBytes) {
      int ink[4];
      for (int c = 0; c < 4; ++c) ink[c] = inverted ? pixel[c] : 255 - pixel[c];
      pixel[0] = static_cast<uint8_t>(ink[2] * ink[3] / 255);
      pixel[1] = static_cast<uint8_t>(ink[1] * ink[3] / 255);
      pixel[2] = static_cast<uint8_t>(ink[0] * ink[3] / 255);
      pixel[3] = 0xFF;
    }
  }

  template <class Step>
  void Guarded(Step&& step) {
    if (setjmp(errors_.jump) == 0) {
      step();
      return;
    }
    Fail();
  }

  [[noreturn]] void Fail() {
    if (errors_.manager.msg_code == JERR_NO_BACKING_STORE ||
        errors_.manager.msg_code == JERR_OUT_OF_MEMORY)
      throw std::runtime_error("it claims " + std::to_string(info_.image_width) + " x " +
                               std::to_string(info_.image_height) +
                               " pixels, more than a player decodes (its decoding needs more "
                               "than " +
                               std::to_string(kDecoderLimitMB) + " MB)");
    char message[JMSG_LENGTH_MAX];
    errors_.manager.format_message(reinterpret_cast<j_common_ptr>(&info_), message);
    if (!header_read_) throw std::runtime_error("it is not a JPEG image");
    throw std::runtime_error(std::string("the JPEG data is damaged (") + message + ")");
  }

  std::span<const uint8_t> bytes_;
  jpeg_decompress_struct info_{};
  JpegErrors errors_{};
  bool header_read_ = false;
};

}  // namespace

PicturePart DecodeJpegPart(std::span<const uint8_t> bytes, const VisiblePart& visible) {
  JpegReader reader(bytes);
  PicturePart part;
  part.Whole = reader.Header();
  const QRect area = visible(part.Whole) & QRect(QPoint(0, 0), part.Whole);
  if (area.isEmpty()) throw std::runtime_error("no part of it can be seen");
  part.Origin = area.topLeft();
  part.Pixels = reader.Decode(area);
  return part;
}

PicturePart DecodeJpegReduced(std::span<const uint8_t> bytes, QSize at_least) {
  JpegReader reader(bytes);
  PicturePart part;
  part.Whole = reader.Header();
  reader.Reduce(part.Whole, at_least);
  part.Pixels = reader.Decode(QRect(QPoint(0, 0), reader.Output()));
  return part;
}

VisiblePart TopLeftPart(QSize screen) {
  return [screen](QSize whole) { return QRect(QPoint(0, 0), whole.boundedTo(screen)); };
}

VisiblePart CentredPart(QSize screen) {
  return [screen](QSize whole) {
    // The picture's left edge lies at (screen - whole) / 2, negative where it is the larger.
    return QRect(QPoint(-std::min((screen.width() - whole.width()) / 2, 0),
                        -std::min((screen.height() - whole.height()) / 2, 0)),
                 whole.boundedTo(screen));
  };
}

}  // namespace players
