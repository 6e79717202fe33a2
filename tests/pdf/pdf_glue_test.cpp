// The raster image saves, measures and returns PDF through the glue: one page, Group 4 for black
// and white, JPEG otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "control/engine/print/image_print.h"
#include "control/engine/raster/ticbitmap.h"
#include "pdf/pdf_test_support.h"

namespace pdftest {
namespace {

using pictavo::TicBitmap;

TEST(PdfGlue, SaveBytesAndSizeAreOneSinglePageDocument) {
  ScratchDir dir;
  struct Case {
    pictavo::TBMPImage pixels;
    std::string row;
  };
  for (const Case& c : {Case{ColourBitmap(64, 48), "1 jpeg rgb 64x48"},
                        Case{GreyBitmap(64, 48), "1 jpeg gray 64x48"},
                        Case{MonoBitmap(64, 48), "1 ccitt gray 64x48"}}) {
    SCOPED_TRACE(c.row);
    TicBitmap image;
    image.Assign(static_cast<const plat::TBitmap&>(c.pixels));
    image.UpdateColorFormat();
    const std::string path = dir.File("saved.pdf");
    image.SaveImageFile(path, false, 80);
    EXPECT_TRUE(QpdfClean(path));
    EXPECT_EQ(ImageRows(path), std::vector<std::string>{c.row});
    const std::vector<uint8_t> file = velmora_test::ReadBytes(path);
    EXPECT_EQ(image.SaveToBytes(pictavo::gfPDF, false, 80), file);
    EXPECT_EQ(image.EncodedSize(pictavo::gfPDF, false, 80), static_cast<int64_t>(file.size()));
  }
}

// A density of a few dots per inch, or one without a unit (only the aspect, as ImageMagick writes
// it), gives no size: the page is a point a pixel, as the print path takes it for 100 dpi, and
// not the yards such a density would make. A true density sizes the page.
TEST(PdfGlue, PageOfAJpegDensityThatGivesNoSizeIsAPointAPixel) {
  ScratchDir dir;
  constexpr int kWidth = 1200, kHeight = 900;
  constexpr double kLargestPageInches = 20;
  struct Case {
    std::string density;  // ImageMagick's options
    std::string jfif;     // exiftool's view of the JFIF header written
    double dpi;           // the size the page must have; 0 for a point a pixel
  };
  for (const Case& c : {Case{"-density 1x1 -units undefined", "None 1 1", 0},
                        Case{"-density 3x2 -units undefined", "None 3 2", 0},
                        Case{"-density 9 -units PixelsPerInch", "inches 9 9", 0},
                        Case{"-density 10 -units PixelsPerInch", "inches 10 10", 10},
                        Case{"-density 300 -units PixelsPerInch", "inches 300 300", 300}}) {
    SCOPED_TRACE(c.density);
    const std::string jpeg = dir.File("density.jpg");
    ASSERT_TRUE(velmora_test::Run("convert -size " + std::to_string(kWidth) + "x" +
                                  std::to_string(kHeight) + " plasma:fractal -seed 7 " + c.density +
                                  " '" + jpeg + "'"));
    ASSERT_EQ(velmora_test::Capture("exiftool -s3 -JFIF:ResolutionUnit -JFIF:XResolution "
                                    "-JFIF:YResolution '" +
                                    jpeg + "' | paste -sd' '"),
              c.jfif + "\n");
    TicBitmap image;
    image.LoadImageFile(jpeg, 0);
    const std::string pdf = dir.File("density.pdf");
    image.SaveImageFile(pdf, false, 80);
    ASSERT_TRUE(QpdfClean(pdf));

    const std::vector<std::string> sizes = PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(sizes[0].c_str(), "%lf x %lf", &w, &h), 2);
    if (c.dpi == 0) {
      EXPECT_LE(w, kLargestPageInches * 72);
      EXPECT_LE(h, kLargestPageInches * 72);
    }
    // The density passes through whole pixels per metre: a few points in thousands.
    const double points_per_pixel = c.dpi == 0 ? 1 : 72 / c.dpi;
    EXPECT_NEAR(w, kWidth * points_per_pixel, 1 + w / 500);
    EXPECT_NEAR(h, kHeight * points_per_pixel, 1 + h / 500);
    // The print path sizes the same image by the same rule.
    const int print_dpi = pictavo::EffectiveDpi(image.GetXPelsPerMeter());
    EXPECT_EQ(print_dpi, c.dpi == 0 ? 100 : c.dpi);
  }
}

}  // namespace
}  // namespace pdftest
