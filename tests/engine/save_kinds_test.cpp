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

// A BMP of kWidth x kHeight pixels of `bits` bits whose colour table holds only `table`, the
// pixels using every index the depth holds: those past the table show black.
std::vector<uint8_t> BmpWithShortTable(int bits, const plat::TColorTable& table) {
  std::vector<uint8_t> b;
  const auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t row_bytes = (kWidth * bits + 31) / 32 * 4;
  const auto pixels_at = static_cast<uint32_t>(14 + 40 + 4 * table.size());
  b = {'B', 'M'};
  put(pixels_at + row_bytes * kHeight, 4);
  put(0, 4);
  put(pixels_at, 4);
  for (uint32_t v : {40u, uint32_t{kWidth}, uint32_t{kHeight}}) put(v, 4);
  put(1, 2);
  put(static_cast<uint32_t>(bits), 2);
  for (uint32_t v : {0u, 0u, 2835u, 2835u, static_cast<uint32_t>(table.size()), 0u}) put(v, 4);
  for (const plat::TRGBQuad& q : table) b.insert(b.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  for (int y = kHeight - 1; y >= 0; --y) {
    std::vector<uint8_t> row(row_bytes, 0);
    for (int x = 0; x < kWidth; ++x)
      plat::SetIndexAt(row.data(), x, bits, static_cast<uint8_t>((x + 3 * y) % (1 << bits)));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A BMP whose pixels use indices past its colour table (other programs write such files) saved
// in every indexed format: each file has a colour for every index it holds, so other readers
// read it without a word, with the colours the picture shows: black past the table.
TEST(SaveKinds, IndicesPastAShortColourTableAreSavedAsTheBlackTheyShow) {
  velmora_test::ScratchDir dir;
  const struct {
    const char* name;
    int bits;
    plat::TColorTable table;
  } sources[] = {{"8-bit, one colour", 8, {{255, 255, 255, 0}}},
                 {"4-bit, two colours", 4, {{40, 200, 250, 0}, {255, 255, 255, 0}}}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string bmp = dir.File("short.bmp");
    velmora_test::WriteBytes(bmp, BmpWithShortTable(source.bits, source.table));
    TicBitmap loaded;
    loaded.LoadImageFile(bmp, 0);
    const bool grey = plat::IsGreyPalette(source.table);
    for (const char* extension : {".png", ".bmp", ".tif", ".pcx", ".gif", ".psd"}) {
      SCOPED_TRACE(extension);
      // ImageMagick reads no indexed-colour PSD of ours.
      if (std::string(extension) == ".psd" && !grey) continue;
      const std::string path = dir.File(std::string("saved") + extension);
      try {
        SaveAsControlDoes(loaded, path);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "not saved: " << e.what();
        continue;
      }
      EXPECT_EQ(velmora_test::Capture("identify -regard-warnings '" + path + "' 2>&1 >/dev/null"),
                "");
      if (std::string(extension) == ".png") {
        EXPECT_TRUE(velmora_test::Run("pngcheck -q '" + path + "' >/dev/null")) << "pngcheck";
      }
      const velmora_test::RgbaImage read = velmora_test::ReadWithImageMagick(dir, path);
      ASSERT_EQ(read.width, kWidth);
      ASSERT_EQ(read.height, kHeight);
      int wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const size_t index = (x + 3 * y) % (1 << source.bits);
          const plat::TRGBQuad shown =
              index < source.table.size() ? source.table[index] : plat::TRGBQuad{};
          const uint8_t* rgba = read.At(x, y);
          wrong += rgba[0] != shown.rgbRed || rgba[1] != shown.rgbGreen || rgba[2] != shown.rgbBlue;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace pictavo
