// The memory-saving routes of the loader against the routes through a full copy: a picture read
// into a bitmap directly, a thumbnail scaled without a second full image, and FreeImage's rows
// given back while the picture is made. The pictures are large enough for rows to be given back
// on the way; ImageMagick writes them and is the referee of the colours.
#include <gtest/gtest.h>

#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/browse/picture_loader.h"
#include "platform/graphics/qimage_view.h"
#include "tests/graphics/referee.h"

// Named: the test files are compiled together.
namespace picture_routes {

using velmora_test::ScratchDir;

constexpr uint32_t kBackground = 0x3080C0;  // 0x00BBGGRR, neither white nor black

const browse::QtLoadRoute kFailingQtRoute = [](const QString&, browse::ScaleMode, int32_t, int32_t,
                                               uint32_t, bool, int32_t&,
                                               int32_t&) { return QImage(); };
const browse::QtReadRoute kFailingQtRead = [](const QString&, int32_t&, int32_t&) {
  return QImage();
};

std::vector<uint8_t> BytesOf(const plat::TBitmap& bitmap) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    bytes.insert(bytes.end(), row, row + bitmap.RowBytes());
  }
  return bytes;
}

int LargestDifference(const QImage& picture, const velmora_test::RgbaImage& referee) {
  int largest = 0;
  for (int y = 0; y < referee.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < referee.width; ++x) {
      const uint8_t* want = referee.At(x, y);
      largest = std::max({largest, std::abs(qRed(row[x]) - want[0]),
                          std::abs(qGreen(row[x]) - want[1]), std::abs(qBlue(row[x]) - want[2])});
    }
  }
  return largest;
}

// Each file is made from one noisy picture, so that every row differs.
struct Fixture {
  const char* file;
  const char* options;  // ImageMagick's, between the source and the target
  int tolerance;        // FreeImage and ImageMagick reduce 16-bit samples differently
};

const Fixture kFixtures[] = {
    {"rgb.png", "PNG24:", 0},
    {"rgba.png", "-alpha set -channel A -evaluate set 40% +channel PNG32:", 0},
    {"palette.png", "-transparent '#33aa99' -colors 60 PNG8:", 0},
    {"grey.png", "-colorspace Gray PNG8:", 0},
    {"grey16.png", "-colorspace Gray -depth 16 PNG:", 1},
    {"deep.png", "-depth 16 PNG48:", 1},
    {"interlaced.png", "-interlace PNG PNG24:", 0},
    {"photo.psd", "-type TrueColor -depth 8 PSD:", 0},
    {"photo.ppm", "-depth 8 PPM:", 0},
    {"bilevel.wbmp", "-monochrome WBMP:", 0},
};

// More types that Qt's readers take first. Only the bitmap for the viewer is checked with them:
// FreeImage's own decoders of some (JPEG, premultiplied TIFF) differ from ImageMagick's.
const Fixture kQtFixtures[] = {
    {"rgb.bmp", "-type TrueColor BMP3:", 0},
    {"rgba.bmp", "-alpha set -channel A -evaluate set 40% +channel BMP:", 0},
    {"palette.bmp", "-colors 200 -type Palette BMP3:", 0},
    {"sixteen.bmp", "-colors 16 -type Palette BMP3:", 0},
    {"bilevel.bmp", "-monochrome BMP3:", 0},
    {"transparent.gif", "-transparent '#33aa99' -colors 120 GIF:", 0},
    {"interlaced.gif", "-interlace GIF -colors 30 GIF:", 0},
    {"rgb.tif", "-compress LZW TIFF:", 0},
    {"rgba.tif", "-alpha set -channel A -evaluate set 60% +channel -compress Zip TIFF:", 0},
    {"grey16.tif", "-colorspace Gray -depth 16 TIFF:", 0},
    {"palette.tif", "-colors 50 -type Palette TIFF:", 0},
    {"bilevel.tif", "-monochrome -compress Group4 TIFF:", 0},
    {"deep.tif",
     "-depth 16 -alpha set -channel A -evaluate set 30% +channel -define tiff:alpha=associated "
     "TIFF:",
     0},
    {"photo.jpg", "-quality 85 JPEG:", 0},
    {"grey.jpg", "-colorspace Gray -quality 90 JPEG:", 0},
};

class PictureRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    const std::string source = dir_->File("source.miff");
    // 2200 x 1400 holds more rows than the loader reads before giving pages back.
    ASSERT_TRUE(
        velmora_test::Run("convert -size 1400x2200 gradient:black-white -rotate 90 "
                          "-seed 7 -attenuate 0.4 +noise Uniform -fill '#3a9' "
                          "-draw 'circle 700,500 900,900' '" +
                          source + "'"));
    for (const Fixture& fixture : AllFixtures()) {
      const std::string options = fixture.options;
      const size_t split = options.find_last_of(' ');
      const std::string conversion = split == std::string::npos ? "" : options.substr(0, split);
      // Noise hardly compresses: zlib's fastest level writes the same pixels in a fraction of
      // the time of its default.
      const std::string fastest =
          Target(fixture).rfind("PNG", 0) == 0 ? " -define png:compression-level=1" : "";
      ASSERT_TRUE(velmora_test::Run("convert '" + source + "' " + conversion + fastest + " '" +
                                    Target(fixture) + "'"));
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string Written(const Fixture& fixture) { return dir_->File(fixture.file); }

  static std::vector<Fixture> AllFixtures() {
    std::vector<Fixture> all(std::begin(kFixtures), std::end(kFixtures));
    all.insert(all.end(), std::begin(kQtFixtures), std::end(kQtFixtures));
    return all;
  }

  // The file with ImageMagick's name of its format in front, which it needs for the
  // signature-less WBMP.
  static std::string Target(const Fixture& fixture) {
    const std::string options = fixture.options;
    const size_t split = options.find_last_of(' ');
    return options.substr(split == std::string::npos ? 0 : split + 1) + Written(fixture);
  }

  static ScratchDir* dir_;
};

ScratchDir* PictureRoutes::dir_ = nullptr;

// The bitmap the viewer hands the control: the same bytes as the loader's picture made into a
// bitmap, whichever route reads the file.
TEST_F(PictureRoutes, OwnSizeBitmapMatchesThePictureMadeIntoABitmap) {
  for (const Fixture& fixture : AllFixtures()) {
    SCOPED_TRACE(fixture.file);
    const QString path = QString::fromStdString(Written(fixture));
    // FreeImage's route is taken by PSD, PPM and WBMP, and by PNG when Qt gives nothing; the
    // other types stay on Qt's route (FreeImage reads no BMP with alpha).
    const std::vector<bool> qtFailing =
        path.endsWith(".png") ? std::vector<bool>{false, true} : std::vector<bool>{false};
    for (const bool qtFails : qtFailing) {
      SCOPED_TRACE(qtFails ? "Qt route failing" : "Qt route working");
      const browse::QtLoadRoute qtRoute =
          qtFails ? kFailingQtRoute : browse::QtLoadRoute(browse::fncLoadScaledPicture);
      const browse::QtReadRoute qtRead =
          qtFails ? kFailingQtRead : browse::QtReadRoute(browse::fncReadPicture);
      int32_t width = 0;
      int32_t height = 0;
      const QImage picture =
          browse::LoadPic(path, browse::kOwnSize, -1, -1, kBackground, width, height, qtRoute);
      ASSERT_EQ(picture.size(), QSize(2200, 1400));
      int32_t bitmapWidth = 0;
      int32_t bitmapHeight = 0;
      const plat::TBitmap bitmap =
          browse::LoadOwnSizeBitmap(path, kBackground, bitmapWidth, bitmapHeight, qtRead);
      EXPECT_EQ(QSize(bitmapWidth, bitmapHeight), QSize(width, height));
      ASSERT_EQ(bitmap.PixelFormat(), plat::TPixelFormat::pf24bit);
      EXPECT_TRUE(BytesOf(bitmap) == BytesOf(plat::FromQImage(picture)));
    }
  }
}

// FreeImage's rows are given back while the picture is made from them: every row must have been
// read before, which ImageMagick's view of the file shows.
TEST_F(PictureRoutes, FreeImagePictureKeepsEveryRow) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    const std::string path = Written(fixture);
    // [0]: a PSD's merged image, without its layers.
    const velmora_test::RgbaImage referee =
        velmora_test::ReadWithImageMagick(*dir_, Target(fixture) + "[0]");
    ASSERT_EQ(referee.width, 2200);
    int32_t width = 0;
    int32_t height = 0;
    const QImage picture = browse::LoadPic(QString::fromStdString(path), browse::kOwnSize, -1, -1,
                                           kBackground, width, height, kFailingQtRoute);
    ASSERT_EQ(picture.format(), QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(referee.width, referee.height));
    EXPECT_LE(LargestDifference(picture, referee), fixture.tolerance);
  }
}

// A copy in 32-bit colour with alpha; 16-bit samples keep their high byte, as the README says.
QImage WidenedCopy(const QImage& picture) {
  if (picture.depth() < 64 && picture.format() != QImage::Format_Grayscale16)
    return picture.convertToFormat(QImage::Format_ARGB32);
  const QImage deep = picture.convertToFormat(QImage::Format_RGBA64);
  QImage copy(picture.size(), QImage::Format_ARGB32);
  for (int y = 0; y < deep.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgba64*>(deep.constScanLine(y));
    for (int x = 0; x < deep.width(); ++x)
      copy.setPixel(x, y,
                    qRgba(from[x].red() >> 8, from[x].green() >> 8, from[x].blue() >> 8,
                          from[x].alpha() >> 8));
  }
  return copy;
}

// The picture at its own size, widened to 32-bit colour with alpha as a copy, is the route the
// thumbnails took before they were scaled without a second full image.
QImage ThroughFullCopy(const QImage& picture, browse::ScaleMode mode, QSize box) {
  const QSize canvas = browse::CanvasSize(picture.size(), mode, box.width(), box.height());
  return browse::DrawOnCanvas(WidenedCopy(picture), canvas, kBackground, true);
}

QImage QtReadsAsTheLoaderDoes(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  return reader.read();
}

TEST_F(PictureRoutes, ThumbnailsMatchTheRouteThroughAFullCopy) {
  const struct {
    browse::ScaleMode mode;
    QSize box;
  } boxes[] = {{browse::kExactBox, {120, 120}}, {browse::kFitBox, {300, 90}}};
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    const QString path = QString::fromStdString(Written(fixture));
    int32_t width = 0;
    int32_t height = 0;
    const QImage throughFreeImage = browse::LoadPic(path, browse::kOwnSize, -1, -1, kBackground,
                                                    width, height, kFailingQtRoute);
    // Qt's readers take the PNG files first; the other types go to FreeImage.
    const QImage throughQt = path.endsWith(".png") ? QtReadsAsTheLoaderDoes(path) : QImage();
    for (const auto& box : boxes) {
      SCOPED_TRACE(box.mode);
      EXPECT_EQ(browse::LoadPic(path, box.mode, box.box.width(), box.box.height(), kBackground,
                                width, height, kFailingQtRoute),
                ThroughFullCopy(throughFreeImage, box.mode, box.box));
      if (throughQt.isNull()) continue;
      EXPECT_EQ(browse::LoadPic(path, box.mode, box.box.width(), box.box.height(), kBackground,
                                width, height),
                ThroughFullCopy(throughQt, box.mode, box.box));
    }
  }
}

// An opaque 32-bit picture moved in is scaled as it is; one lent keeps its own pixels.
TEST(DrawOnCanvas, OpaquePictureDrawsAsItsFullColourCopy) {
  QImage picture(301, 199, QImage::Format_RGB32);
  std::mt19937 random(11);
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFF);
  }
  const QImage lent = picture.copy();
  const struct {
    QSize canvas;
    bool keepAspect;
  } cases[] = {{{100, 100}, true},  {{100, 100}, false}, {{301, 199}, true},
               {{301, 199}, false}, {{640, 480}, true},  {{45, 300}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.canvas.width()) + "x" + std::to_string(c.canvas.height()));
    const QImage expected = browse::DrawOnCanvas(picture.convertToFormat(QImage::Format_ARGB32),
                                                 c.canvas, kBackground, c.keepAspect);
    EXPECT_EQ(browse::DrawOnCanvas(picture, c.canvas, kBackground, c.keepAspect), expected);
    EXPECT_EQ(browse::DrawOnCanvas(picture.copy(), c.canvas, kBackground, c.keepAspect), expected);
  }
  EXPECT_EQ(picture, lent);
}

}  // namespace picture_routes
