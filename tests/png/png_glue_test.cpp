// PNG through the raster image: loaded by its first byte, saved by extension or format code,
// with the transparent colour carried as Transparent and BGColor.
#include <gtest/gtest.h>

#include "control/engine/raster/ticbitmap.h"
#include "control/formats/png/png_image.h"
#include "png_test_util.h"

namespace pictavo {
namespace {

using pngtest::Bytes;

// An ImageMagick palette PNG whose top-left colour is transparent.
std::string MakeTransparentPalettePng(const pngtest::ScratchDir& dir, const std::string& name) {
  std::string src = dir / "src.png", out = dir / name;
  EXPECT_EQ(
      pngtest::Run("convert -size 23x17 -seed 9 plasma:fractal +dither -colors 12 '" + src + "'")
          .status,
      0);
  std::string colour = pngtest::Run("convert '" + src + "' -format '%[pixel:p{0,0}]' info:").output;
  EXPECT_EQ(
      pngtest::Run("convert '" + src + "' -transparent '" + colour + "' PNG8:'" + out + "'").status,
      0);
  return out;
}

TEST(PngGlue, FileNamedJpgLoadsAsPngWithItsTransparentColour) {
  pngtest::ScratchDir dir;
  std::string path = MakeTransparentPalettePng(dir, "picture.jpg");
  TicBitmap image;
  image.LoadImageFile(path, 0);
  Bytes magick = pngtest::MagickPixels(path);
  EXPECT_EQ(pngtest::BitmapPixels(image), magick);
  EXPECT_TRUE(image.Transparent);
  EXPECT_EQ(image.BGColor, plat::RGB(magick[0], magick[1], magick[2]));
  EXPECT_EQ(image.PixelFormat(), plat::TPixelFormat::pf8bit);
}

// Indexed files come in with the palette a BMP of their format holds: the file's PLTE entries,
// then black up to 2, 16 or 256 entries (an 8-bit file read from bytes keeps its PLTE alone).
// Two-bit files are left out: their indices are spread over a repeated four-bit palette.
TEST(PngGlue, IndexedFilesLoadWithTheirFormatsWholePalette) {
  pngtest::ScratchDir dir;
  struct Case {
    int depth;
    int colours;
    plat::TPixelFormat format;
    size_t entries;
  };
  const Case cases[] = {{1, 2, plat::TPixelFormat::pf1bit, 2},
                        {4, 5, plat::TPixelFormat::pf4bit, 16},
                        {8, 7, plat::TPixelFormat::pf8bit, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    const std::string path = dir / "indexed.png";
    ASSERT_EQ(pngtest::Run("convert -size 29x13 -seed 4 plasma:fractal +dither -colors " +
                           std::to_string(c.colours) + " -depth " + std::to_string(c.depth) +
                           " -define png:color-type=3 -define png:bit-depth=" +
                           std::to_string(c.depth) + " PNG:'" + path + "'")
                  .status,
              0);
    const Bytes file = pngtest::ReadBytes(path);
    ASSERT_EQ(file[24], c.depth);
    Bytes plte;
    for (const auto& chunk : pngtest::SplitChunks(file))
      if (chunk.type == "PLTE") plte = chunk.data;
    ASSERT_FALSE(plte.empty());
    TicBitmap fromFile, fromBytes;
    fromFile.LoadImageFile(path, 0);
    fromBytes.LoadFromBytes(file.data(), static_cast<int64_t>(file.size()), 0);
    for (TicBitmap* image : {&fromFile, &fromBytes}) {
      EXPECT_EQ(image->PixelFormat(), c.format);
      EXPECT_EQ(pngtest::BitmapPixels(*image), pngtest::MagickPixels(path));
      const plat::TColorTable& palette = image->Palette();
      const bool whole = image == &fromFile || c.depth < 8;
      EXPECT_EQ(palette.size(), whole ? c.entries : plte.size() / 3);
      for (size_t i = 0; i < palette.size(); ++i) {
        const bool listed = i < plte.size() / 3;
        EXPECT_EQ(palette[i].rgbRed, listed ? plte[3 * i] : 0) << i;
        EXPECT_EQ(palette[i].rgbGreen, listed ? plte[3 * i + 1] : 0) << i;
        EXPECT_EQ(palette[i].rgbBlue, listed ? plte[3 * i + 2] : 0) << i;
        if (whole) {
          EXPECT_EQ(palette[i].rgbReserved, 0) << i;
        }
      }
    }
  }
}

TEST(PngGlue, BytesLoadByTheirFirstByte) {
  pngtest::ScratchDir dir;
  Bytes file = pngtest::ReadBytes(MakeTransparentPalettePng(dir, "p.png"));
  TicBitmap image;
  image.LoadFromBytes(file.data(), static_cast<int64_t>(file.size()), 0);
  EXPECT_EQ(pngtest::BitmapPixels(image), pngtest::MagickPixels(dir / "p.png"));
  EXPECT_TRUE(image.Transparent);
}

TEST(PngGlue, OpaquePngClearsTransparent) {
  pngtest::ScratchDir dir;
  std::string path = dir / "opaque.png";
  ASSERT_EQ(
      pngtest::Run("convert -size 5x4 -seed 2 plasma:fractal -depth 8 -define png:color-type=2 '" +
                   path + "'")
          .status,
      0);
  TicBitmap image;
  image.Transparent = true;
  image.LoadImageFile(path, 0);
  EXPECT_FALSE(image.Transparent);
  EXPECT_EQ(image.PixelFormat(), plat::TPixelFormat::pf24bit);
}

TicBitmap Pattern() {
  TicBitmap image;
  image.SetPixelFormat(plat::TPixelFormat::pf24bit);
  image.SetSize(19, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) {
      uint8_t* p = image.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 13);
      p[1] = static_cast<uint8_t>(y * 23);
      p[2] = static_cast<uint8_t>((x + y) % 3 == 0 ? 200 : 40);
    }
  image.UpdateColorFormat();
  return image;
}

TEST(PngGlue, SavedByUpperCaseExtensionWithTheTransparentColour) {
  pngtest::ScratchDir dir;
  TicBitmap image = Pattern();
  image.Transparent = true;
  image.BGColor = image.PixelColor(0, 0);
  std::string path = dir / "OUT.PNG";
  image.SaveImageFile(path, false, 75);

  pngtest::CommandResult check = pngtest::Run("pngcheck -v '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(pngtest::PngcheckChunkOrder(check.output),
            (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(pngtest::MagickPixels(path), pngtest::BitmapPixels(image));
  TPNGImage png;
  png.LoadFromFile(path);
  EXPECT_TRUE(png.HasTransparentColor);
  EXPECT_EQ(png.TransparentColor, image.BGColor);
}

TEST(PngGlue, FormatCodeGivesPngBytesWithoutTransparency) {
  pngtest::ScratchDir dir;
  TicBitmap image = Pattern();
  Bytes bytes = image.SaveToBytes(gfPNG, false, 75);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[0], 137);
  std::string path = dir / "bytes.png";
  pngtest::WriteBytes(path, bytes);
  EXPECT_EQ(pngtest::MagickPixels(path), pngtest::BitmapPixels(image));
  for (auto& chunk : pngtest::SplitChunks(bytes)) EXPECT_NE(chunk.type, "tRNS");
  EXPECT_EQ(image.EncodedSize(gfPNG, false, 75), static_cast<int64_t>(bytes.size()));
}

// What an outside tool prints for a file of the scratch folder.
std::string Read(const pngtest::ScratchDir& dir, const std::string& command) {
  pngtest::CommandResult result = pngtest::Run("cd '" + dir / "" + "' && " + command);
  EXPECT_EQ(result.status, 0) << command << ": " << result.output;
  return result.output;
}

// A metric pHYs is the picture's dots per inch, one without a unit only the shape of its pixels:
// every save states the first as it is and the second without a unit (an aspect where the format
// can say so, the 72 dpi such files are taken at where it cannot, none in BMP), and a PDF page
// takes its size from the first only. The palette picture takes the indexed way of each side.
TEST(PngGlue, ThePhysicalSizeGoesThroughEverySave) {
  pngtest::ScratchDir dir;
  Read(dir,
       "convert rose: -units PixelsPerInch -density 300 dpi300.png && convert rose: -colors 16 "
       "-units PixelsPerInch -density 300 PNG8:dpi300pal.png && convert rose: -units Undefined "
       "-density 1x4 aspect.png");
  const std::string phys = "pngcheck -v out.png | grep -o 'pHYs.*' | cut -d: -f2-";
  ASSERT_EQ(Read(dir, "pngcheck -v dpi300.png | grep -o 'pHYs.*' | cut -d: -f2-"),
            " 11811x11811 pixels/meter (300 dpi)\n");
  ASSERT_EQ(Read(dir, "pngcheck -v dpi300pal.png | grep -o 'PLTE\\|pHYs.*' | cut -d: -f2-"),
            "PLTE\n 11811x11811 pixels/meter (300 dpi)\n");
  ASSERT_EQ(Read(dir, "pngcheck -v aspect.png | grep -o 'pHYs.*' | cut -d: -f2-"),
            " 1x4 pixels/unit (1:4)\n");

  const char* const sources[] = {"dpi300.png", "dpi300pal.png", "aspect.png"};
  const int dpi[3][2] = {{300, 300}, {300, 300}, {1, 4}};
  const std::string jfif = "exiftool -s3 -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution ";
  struct Case {
    const char* extension;
    std::string referee;  // the outside tool's command on out.<extension>
    const char* sized;    // what it reads of a 300 dpi source saved in the format
    const char* aspect;   // and of the 1:4 one
  };
  const Case cases[] = {
      {"png", phys, " 11811x11811 pixels/meter (300 dpi)\n", " 1x4 pixels/unit (1:4)\n"},
      {"jpg", jfif + "out.jpg", "inches\n300\n300\n", "None\n1\n4\n"},
      {"tif", "tiffinfo out.tif | grep Resolution", "  Resolution: 300, 300 pixels/inch\n",
       "  Resolution: 1, 4 (unitless)\n"},
      {"psd", "exiftool -s3 -Photoshop:XResolution -Photoshop:YResolution out.psd", "300\n300\n",
       "72\n72\n"},
      {"pcx", "identify -format '%x %y %U' out.pcx", "300 300 PixelsPerInch",
       "72 72 PixelsPerInch"},
      {"bmp", "exiftool -s3 -PixelsPerMeterX -PixelsPerMeterY out.bmp", "11811\n11811\n", "0\n0\n"},
      // 70 x 46 pixels: at 300 dpi 16.8 x 11.04 points, without a size a point a pixel
      {"pdf", "pdfinfo out.pdf | grep 'Page size' | tr -s ' '", "Page size: 17 x 11 pts\n",
       "Page size: 70 x 46 pts\n"},
  };
  for (int i = 0; i < 3; ++i) {
    TicBitmap image;
    image.LoadImageFile(dir / sources[i], 0);
    EXPECT_EQ(image.GetXDPI(), dpi[i][0]) << sources[i];
    EXPECT_EQ(image.GetYDPI(), dpi[i][1]) << sources[i];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sources[i]) + " as " + c.extension);
      image.SaveImageFile(dir / (std::string("out.") + c.extension), false, 90);
      EXPECT_EQ(Read(dir, c.referee), i < 2 ? c.sized : c.aspect);
    }
  }
  const std::string valid = Read(dir, "exiftool -validate -warning -a out.png out.jpg out.tif");
  EXPECT_EQ(valid.find("Warning"), std::string::npos) << valid;
}

}  // namespace
}  // namespace pictavo
