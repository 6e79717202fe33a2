/*
 * Reads and writes WBMP pictures: a type byte of 0, a header byte without its continuation bit,
 * width and height as 7-bit multi-byte integers, then rows of one bit per pixel padded to whole
 * bytes. Loading checks the header and that every row is present before making the 1-bit bitmap,
 * then copies the rows straight in. Saving and Assign both threshold a colour picture through
 * BlackAndWhite, with different tests for white.
 */
#include "control/formats/wbmp/wbmp_image.h"

#include <climits>
#include <vector>

#include "control/formats/support/icutils.h"
#include "platform/base/byte_cursor.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/graphics/pixel_access.h"
#include "platform/graphics/pixel_budget.h"
#include "platform/graphics/pixel_rows.h"

namespace pictavo {

namespace {

constexpr char kReadError[] = "Error reading WBMP file.";
constexpr int kMaxIntegerBytes = 5;

[[noreturn]] void Fail() {
  throw plat::EInvalidGraphic(kReadError);
}

// Given to the byte cursor; it drops the message so a short file raises the same error as any
// other bad file.
[[noreturn]] void ReadPastTheEnd(std::string_view) {
  Fail();
}

// Up to five bytes (35 bits); a longer integer reads as 0.
uint64_t ReadMultiByteInteger(plat::TByteCursor& cursor) {
  uint64_t value = 0;
  for (int i = 0; i < kMaxIntegerBytes; ++i) {
    const uint8_t b = cursor.Byte();
    // A set high bit means more bytes follow: 0x81 0x00 gives 1, then 1 << 7 | 0 = 128.
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) return value;
  }
  return 0;
}

size_t RowBytes(uint64_t width) {
  // Width must be at least 1: widths 1 to 8 take one byte, and 9 takes (8 / 8) + 1 = 2.
  return static_cast<size_t>((width - 1) / 8 + 1);
}

// A black-and-white copy of source (index 0 black, 1 white), white where is_white(r, g, b).
// The colours are read a row at a time, as a 24-bit copy would hold them, without that copy.
template <typename WhiteTest>
plat::TBitmap BlackAndWhite(const plat::TBitmap& source, WhiteTest is_white) {
  plat::TBitmap mono(source.Width(), source.Height(), plat::TPixelFormat::pf1bit);
  mono.SetColorTable({{0, 0, 0, 0}, {255, 255, 255, 0}});
  plat::ForBgrRows(source, 0, source.Height(), [&](int y, const uint8_t* bgr) {
    uint8_t* out = mono.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) {
      const uint8_t* p = bgr + 3 * static_cast<size_t>(x);
      plat::SetIndexAt(out, x, 1, is_white(p[2], p[1], p[0]) ? 1 : 0);
    }
  });
  return mono;
}

}  // namespace

std::string EncodeMultiByteInteger(uint64_t value) {
  // The last byte has no high bit, the earlier ones have it: 200 = 1 * 128 + 72 gives 0x81 0x48.
  std::string out(1, static_cast<char>(value & 0x7F));
  for (value >>= 7; value != 0; value >>= 7)
    out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

void TWBMPImage::LoadFromStream(plat::TStream& stream) {
  stream.SetPosition(0);
  const std::vector<uint8_t> bytes = stream.ReadRest();
  plat::TByteCursor cursor(bytes, ReadPastTheEnd);
  // Cleared first, so a load that fails from here on leaves no earlier picture behind.
  MonoBitmap = plat::TBitmap();
  uint64_t width = 0;
  uint64_t height = 0;
  if (cursor.Byte() != 0 || (cursor.Byte() & 0x80) != 0) Fail();
  width = ReadMultiByteInteger(cursor);
  height = ReadMultiByteInteger(cursor);
  // Keeps the casts to int below exact.
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) Fail();
  // The rows must all be there before the bitmap is made.
  const size_t row = RowBytes(width);
  // Dividing avoids overflowing height * row: a width of 9 and a height of 3 need 6 bytes left.
  if (height > cursor.Remaining() / row) Fail();
  plat::RequirePixelBudget(plat::BytesPerRow(static_cast<int64_t>(width), 1) *
                           static_cast<int64_t>(height));
  try {
    MonoBitmap = plat::TBitmap(static_cast<int>(width), static_cast<int>(height),
                               plat::TPixelFormat::pf1bit);
  } catch (const plat::Exception&) {
    // A bitmap that cannot be made becomes the file's load error.
    Fail();
  }
  // A set bit is white, as index 1 of the bitmap.
  MonoBitmap.SetColorTable({{0, 0, 0, 0}, {255, 255, 255, 0}});
  for (int y = 0; y < MonoBitmap.Height(); ++y) {
    std::span<const uint8_t> data = cursor.Bytes(row);
    std::copy(data.begin(), data.end(), MonoBitmap.ScanLine(y));
  }
}

void TWBMPImage::SaveToStream(plat::TStream& stream) const {
  RequirePixelsToWrite(MonoBitmap.Width(), MonoBitmap.Height());
  const plat::TBitmap mono = BlackAndWhite(
      MonoBitmap, [](uint8_t r, uint8_t g, uint8_t b) { return r > 126 && g > 126 && b > 126; });
  // The type byte and the header byte, both 0.
  std::string out(2, '\0');
  out += EncodeMultiByteInteger(static_cast<uint64_t>(mono.Width()));
  out += EncodeMultiByteInteger(static_cast<uint64_t>(mono.Height()));
  const size_t row = RowBytes(static_cast<uint64_t>(mono.Width()));
  for (int y = 0; y < mono.Height(); ++y) {
    const uint8_t* line = mono.ScanLine(y);
    // Only the row's own bytes are written, not any padding of the scan line.
    out.append(line, line + row);
  }
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  stream.SetPosition(0);
}

void TWBMPImage::Assign(const plat::TGraphic& source) {
  // A self-assign, or a source that is not a bitmap, leaves the picture unchanged.
  if (&source == this) return;
  const auto* bitmap = dynamic_cast<const plat::TBitmap*>(&source);
  if (bitmap == nullptr) return;
  MonoBitmap =
      BlackAndWhite(*bitmap, [](uint8_t r, uint8_t g, uint8_t b) { return r + g + b >= 384; });
}

void TWBMPImage::AssignTo(plat::TGraphic& dest) const {
  if (auto* bitmap = dynamic_cast<plat::TBitmap*>(&dest)) {
    bitmap->Assign(MonoBitmap);
    return;
  }
  // Destinations other than bitmaps go to the base class.
  TGraphic::AssignTo(dest);
}

void TWBMPImage::Draw(plat::TCanvas&, const plat::TRect&) const {
  throw plat::EInvalidGraphic("Function not supported.");
}

void TWBMPImage::LoadFromClipboardFormat(uint16_t, plat::THandle, plat::THandle) {
  throw plat::EInvalidGraphic("Clipboard functions not supported.");
}

void TWBMPImage::SaveToClipboardFormat(uint16_t&, plat::THandle&, plat::THandle&) const {
  throw plat::EInvalidGraphic("Clipboard functions not supported.");
}

}  // namespace pictavo
