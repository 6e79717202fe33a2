// Grey, palette and colour pictures saved the way the control's SaveToFile saves them (the
// document's working copy, by file extension), each file read back by ImageMagick and compared
// pixel for pixel with the colours the picture's palette gives its indices, worked out here. A
// JPEG is lossy, so its bytes are compared with those of a picture made here the plain way: the
// grey of every pixel over the identity grey ramp, or the colours in 24 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "control/engine/view/image_document.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/pixel_access.h"
#include "tests/graphics/referee.h"

namespace pictavo {
namespace {

constexpr int kWidth = 301, kHeight = 233;  // odd: packed rows end in a partial byte

plat::TColorTable Ramp(int entries, bool reversed) {
  plat::TColorTable table;
  for (int i = 0; i < entries; ++i) {
    const int level = i * 255 / (entries - 1);
    const auto v = static_cast<uint8_t>(reversed ? 255 - level : level);
    table.push_back({v, v, v, 0});
  }
  return table;
}

plat::TColorTable Colours(int entries) {
  plat::TColorTable table;
  for (int i = 0; i < entries; ++i)
    table.push_back({static_cast<uint8_t>(i * 53), static_cast<uint8_t>(255 - i * 7),
                     static_cast<uint8_t>(i * 211 + 9), 0});
  return table;
}

struct Kind {
  const char* name;
  plat::TPixelFormat format;
  plat::TColorTable palette;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"grey_ramp", plat::TPixelFormat::pf8bit, Ramp(256, false)},
      {"reversed_grey", plat::TPixelFormat::pf8bit, Ramp(256, true)},
      {"short_grey", plat::TPixelFormat::pf8bit, Ramp(90, false)},
      {"palette", plat::TPixelFormat::pf8bit, Colours(256)},
      {"short_palette", plat::TPixelFormat::pf8bit, Colours(140)},
      {"grey16", plat::TPixelFormat::pf4bit, Ramp(16, false)},
      {"palette16", plat::TPixelFormat::pf4bit, Colours(16)},
      {"colour", plat::TPixelFormat::pf24bit, {}}};
  return kinds;
}

// Pixels of every index the palette has (a colour picture: a pattern of colours).
plat::TBitmap Picture(const Kind& kind) {
  plat::TBitmap bitmap(kWidth, kHeight, kind.format);
  bitmap.SetColorTable(kind.palette);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const int v = (x * 7 + y * 13 + (x * y) % 31) & 0xFFFF;
      if (kind.palette.empty()) {
        row[3 * x] = static_cast<uint8_t>(v), row[3 * x + 1] = static_cast<uint8_t>(v >> 3);
        row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
      } else {
        plat::SetIndexAt(row, x, plat::BitsPerPixel(kind.format),
                         static_cast<uint8_t>(v % kind.palette.size()));
      }
    }
  }
  return bitmap;
}

// The colour pixel (x, y) shows, as blue, green, red.
std::vector<uint8_t> ColourOf(const plat::TBitmap& bitmap, int x, int y) {
  const uint8_t* row = bitmap.ScanLine(y);
  if (bitmap.PixelFormat() == plat::TPixelFormat::pf24bit)
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  const plat::TRGBQuad& e =
      bitmap.Palette()[plat::IndexAt(row, x, plat::BitsPerPixel(bitmap.PixelFormat()))];
  return {e.rgbBlue, e.rgbGreen, e.rgbRed};
}

void SaveAsControlDoes(const plat::TBitmap& pixels, const std::string& path) {
  auto image = std::make_unique<TicBitmap>();
  image->Assign(pixels);
  image->UpdateColorFormat();
  TImageDocument document;
  document.Replace(std::move(image));
  document.WithWorkingCopy([&](TicBitmap& copy) { copy.SaveImageFile(path, false, 75); });
}

TEST(SaveKinds, EveryKindSavesTheColoursItsPaletteGivesInEveryLosslessFormat) {
  velmora_test::ScratchDir dir;
  for (const Kind& kind : Kinds()) {
    const plat::TBitmap picture = Picture(kind);
    for (const char* extension : {".bmp", ".png", ".tif", ".pcx", ".gif", ".psd"}) {
      const std::string path = dir.File(std::string(kind.name) + extension);
      const bool grey_or_colour = kind.palette.empty() || plat::IsGreyPalette(kind.palette);
      // A GIF holds 256 colours at most; ImageMagick reads no indexed-colour PSD of ours.
      if (std::string(extension) == ".gif" && kind.palette.empty()) continue;
      if (std::string(extension) == ".psd" && !grey_or_colour) continue;
      SaveAsControlDoes(picture, path);
      const velmora_test::RgbaImage read = velmora_test::ReadWithImageMagick(dir, path);
      ASSERT_EQ(read.width, kWidth) << path;
      ASSERT_EQ(read.height, kHeight) << path;
      int wrong = 0;
      std::string first;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const std::vector<uint8_t> bgr = ColourOf(picture, x, y);
          const uint8_t* rgba = read.At(x, y);
          if (rgba[0] == bgr[2] && rgba[1] == bgr[1] && rgba[2] == bgr[0]) continue;
          if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
      EXPECT_EQ(wrong, 0) << path << ": first wrong pixel at " << first;
    }
  }
}

// What the JPEG writer is given for a picture, made here the plain way: a grey picture over the
// identity ramp holding (blue + green + red) / 3 of each pixel, or the colours in 24 bits.
plat::TBitmap PlainJpegInput(const plat::TBitmap& picture, bool grey) {
  plat::TBitmap plain(kWidth, kHeight,
                      grey ? plat::TPixelFormat::pf8bit : plat::TPixelFormat::pf24bit);
  if (grey) plain.SetColorTable(Ramp(256, false));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::vector<uint8_t> bgr = ColourOf(picture, x, y);
      if (grey)
        plain.ScanLine(y)[x] = static_cast<uint8_t>((bgr[0] + bgr[1] + bgr[2]) / 3);
      else
        std::copy(bgr.begin(), bgr.end(), plain.ScanLine(y) + 3 * x);
    }
  return plain;
}

TEST(SaveKinds, AJpegOfEveryKindIsTheJpegOfItsPlainGreyOrColourPixels) {
  velmora_test::ScratchDir dir;
  for (const Kind& kind : Kinds()) {
    const plat::TBitmap picture = Picture(kind);
    const bool grey = !kind.palette.empty() && plat::IsGreyPalette(kind.palette);
    for (const char* extension : {".jpg", ".pdf"}) {
      const std::string ours = dir.File(std::string(kind.name) + extension);
      const std::string plain = dir.File(std::string(kind.name) + "_plain" + extension);
      SaveAsControlDoes(picture, ours);
      SaveAsControlDoes(PlainJpegInput(picture, grey), plain);
      const std::vector<uint8_t> bytes = velmora_test::ReadBytes(ours);
      EXPECT_FALSE(bytes.empty()) << ours;
      EXPECT_TRUE(bytes == velmora_test::ReadBytes(plain)) << ours;
    }
  }
}

}  // namespace
}  // namespace pictavo
