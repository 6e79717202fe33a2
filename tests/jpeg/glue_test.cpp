#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "control/engine/raster/glue/jpeg_glue.h"
#include "control/engine/raster/ticbitmap.h"
#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/file_info.h"
#include "jpeg/jpeg_fixtures.h"

namespace pictavo {
namespace {

using namespace pictavo::jpegtest;

TEST(JpegThroughTheRasterImage, LoadCarriesDensityMetadataAndQualityAndSaveWritesThemBack) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 32, 16);
  Shell(scratch,
        "convert in.ppm -quality 75 -units PixelsPerInch -density 200x200 a.jpg && exiftool -q "
        "-overwrite_original -EXIF:Make=Cam -IPTC:Caption-Abstract=cap a.jpg");
  TicBitmap image;
  image.LoadImageFile(scratch.Path("a.jpg"), 0);
  EXPECT_EQ(image.Width(), 32);
  EXPECT_EQ(image.GetXDPI(), 200);
  EXPECT_EQ(image.Exif->Value("Make"), "Cam");
  EXPECT_EQ(image.FileInfo->Caption, "cap");
  EXPECT_TRUE(image.FileInfo->HasFileInfo);
  EXPECT_EQ(image.JPEGApproxQuality, 75);
  EXPECT_FALSE(image.WasCMYK);

  image.FileInfo->Keywords = {"k"};
  image.ProgressiveJPEG = true;
  image.SaveImageFile(scratch.Path("b.jpg"), false, 60);
  EXPECT_EQ(Shell(scratch, "identify -format '%[interlace] %x' b.jpg"), "JPEG 200");
  EXPECT_EQ(Shell(scratch, "exiftool -s3 -IPTC:Keywords -EXIF:Make b.jpg"), "k\nCam\n");
  TicBitmap back;
  back.LoadImageFile(scratch.Path("b.jpg"), 0);
  EXPECT_EQ(back.JPEGApproxQuality, 60);
}

TEST(JpegThroughTheRasterImage, ACorruptFileIsReportedByName) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 8, 8);
  Shell(scratch,
        "cjpeg in.ppm | head -c -20 > broken.jpg && printf '\\377\\330\\377\\300\\000\\002' > "
        "bad.jpg");
  TicBitmap image;
  try {
    image.LoadImageFile(scratch.Path("bad.jpg"), 0);
    ADD_FAILURE();
  } catch (const plat::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "The file bad.jpg is corrupt or not in JPG format.");
  }
  EXPECT_NO_THROW(image.LoadImageFile(scratch.Path("broken.jpg"), 0));  // a cut scan still shows
  EXPECT_EQ(image.DamageWarning, "Premature end of JPEG file");  // and says what it passed over
  TicBitmap copy(image);
  EXPECT_EQ(copy.DamageWarning, image.DamageWarning);
  Shell(scratch, "cjpeg in.ppm > whole.jpg");
  image.LoadImageFile(scratch.Path("whole.jpg"), 0);
  EXPECT_EQ(image.DamageWarning, "");
}

// A density with only an aspect ratio (no unit, 1:1, what cjpeg writes) is stated by every
// save as "no unit" or, where the format has none, 72 dpi; a picture without any resolution
// states none where it can; a real density goes through as it is. The grey picture is held with
// a palette, the others with 24 bits, so both ways of each writer are taken.
TEST(JpegThroughTheRasterImage, EverySaveStatesADensityWithoutUnitAsNoneAndARealOneAsItIs) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 12, 8);
  Shell(scratch,
        "cjpeg -grayscale in.ppm > nounit.jpg && convert in.ppm -strip none.png && cjpeg in.ppm "
        "> dpi300.jpg && exiftool -q -overwrite_original -JFIF:ResolutionUnit=inches "
        "-JFIF:XResolution=300 -JFIF:YResolution=300 dpi300.jpg");
  const std::string jfif = "exiftool -s3 -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution ";
  ASSERT_EQ(Shell(scratch, jfif + "nounit.jpg"), "None\n1\n1\n");
  ASSERT_EQ(Shell(scratch, jfif + "dpi300.jpg"), "inches\n300\n300\n");
  ASSERT_EQ(Shell(scratch, "exiftool -s3 -PNG-pHYs:all none.png"), "");

  const char* const sources[] = {"nounit.jpg", "none.png", "dpi300.jpg"};
  struct Case {
    const char* extension;
    std::string referee;  // the outside tool's command on out.<extension>
    const char* read[3];  // what it reads of each source saved in the format
  };
  const Case cases[] = {
      {"jpg", jfif + "out.jpg", {"None\n1\n1\n", "None\n1\n1\n", "inches\n300\n300\n"}},
      {"tif",
       "tiffinfo out.tif | grep Resolution",
       {"  Resolution: 1, 1 (unitless)\n", "  Resolution: 1, 1 (unitless)\n",
        "  Resolution: 300, 300 pixels/inch\n"}},
      {"psd",
       "exiftool -s3 -Photoshop:XResolution -Photoshop:YResolution out.psd",
       {"72\n72\n", "", "300\n300\n"}},
      {"pcx",
       "identify -format '%x %y %U' out.pcx",
       // identify takes the zeros written for no resolution as 72 dpi too
       {"72 72 PixelsPerInch", "72 72 PixelsPerInch", "300 300 PixelsPerInch"}},
      {"bmp",
       "exiftool -s3 -PixelsPerMeterX -PixelsPerMeterY out.bmp",
       {"0\n0\n", "0\n0\n", "11811\n11811\n"}},
      {"png",
       "pngcheck -q out.png && exiftool -s3 -PNG-pHYs:all out.png",
       {"", "", "11811\n11811\nmeters\n"}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(sources[i]) + " as " + c.extension);
      TicBitmap image;
      image.LoadImageFile(scratch.Path(sources[i]), 0);
      image.SaveImageFile(scratch.Path(std::string("out.") + c.extension), false, 90);
      EXPECT_EQ(Shell(scratch, c.referee), c.read[i]);
    }
  }
}

// A camera that rewrote a shorter value over a longer one leaves bytes behind the zero that ends
// it; the value is what stands in front of that zero, in a JPEG and in a TIFF alike.
TEST(JpegThroughTheRasterImage, AnExifTextEndsAtItsFirstZero) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 8, 8);
  Shell(scratch,
        "cjpeg in.ppm > a.jpg && convert in.ppm a.tif && exiftool -q -overwrite_original "
        "-IFD0:Model=ION230xF a.jpg a.tif");
  for (const char* name : {"a.jpg", "a.tif"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> file = ReadBytes(scratch.Path(name));
    const std::string model = "ION230xF";
    auto at = std::search(file.begin(), file.end(), model.begin(), model.end());
    ASSERT_NE(at, file.end());
    at[6] = 0;
    WriteBytes(scratch.Path(name), file);
    ASSERT_EQ(Shell(scratch, std::string("exiftool -s3 -IFD0:Model ") + name), "ION230\n");

    TicBitmap image;
    image.LoadImageFile(scratch.Path(name), 0);
    EXPECT_EQ(image.Exif->Value("Model"), "ION230");
  }
}

// Sets the field type of the first directory entry of tag to type, in either byte order.
void RetypeExifEntry(std::vector<uint8_t>& file, uint16_t tag, uint16_t from, uint16_t to) {
  for (size_t i = 0; i + 4 <= file.size(); ++i) {
    const bool little = file[i] == (tag & 0xFF) && file[i + 1] == tag >> 8 && file[i + 2] == from &&
                        file[i + 3] == 0;
    const bool big = file[i] == tag >> 8 && file[i + 1] == (tag & 0xFF) && file[i + 2] == 0 &&
                     file[i + 3] == from;
    if (little || big) {
      file[little ? i + 2 : i + 3] = static_cast<uint8_t>(to);
      return;
    }
  }
  ADD_FAILURE() << "no entry of tag " << tag;
}

// An ExifVersion stored as ASCII (as some writers do), a value SetAttribute must refuse and an
// empty stored value: the JPEG and TIFF saves still succeed with every other tag intact.
TEST(JpegThroughTheRasterImage, AnUnwritableExifEntryCostsOnlyItself) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 16, 16);
  Shell(scratch,
        "convert in.ppm a.jpg && exiftool -q -overwrite_original -EXIF:Make=Cam -EXIF:Model=M1 "
        "-EXIF:ExposureTime=1/250 -EXIF:ExifVersion=0230 a.jpg");
  std::vector<uint8_t> file = ReadBytes(scratch.Path("a.jpg"));
  RetypeExifEntry(file, 0x9000, 7, 2);
  WriteBytes(scratch.Path("ascii.jpg"), file);
  ASSERT_EQ(Shell(scratch, "exiftool -s3 -EXIF:ExifVersion ascii.jpg"), "0230\n");

  TicBitmap image;
  image.LoadImageFile(scratch.Path("ascii.jpg"), 0);
  EXPECT_FALSE(image.Exif->SetAttribute("FileSource", u"zz"));
  image.Exif->Tags.push_back("FNumber=");
  for (const char* out : {"b.jpg", "b.tif"}) {
    SCOPED_TRACE(out);
    image.SaveImageFile(scratch.Path(out), false, 90);
    EXPECT_EQ(Shell(scratch, std::string("exiftool -s3 -EXIF:Make -EXIF:Model -EXIF:ExposureTime "
                                         "-EXIF:ExifVersion -EXIF:FNumber -EXIF:FileSource ") +
                                 out),
              "Cam\nM1\n1/250\n0230\n");
  }
}

// Stores the one-value RATIONAL entry of tag as type, its value field the number value in the
// file's byte order (one-byte, two-byte and four-byte types inline; the signed rational keeps
// the pair where it lies).
void RestoreExifNumber(std::vector<uint8_t>& file, uint16_t tag, uint16_t type, uint32_t value) {
  for (size_t i = 0; i + 12 <= file.size(); ++i) {
    const bool little =
        file[i] == (tag & 0xFF) && file[i + 1] == tag >> 8 && file[i + 2] == 5 && file[i + 3] == 0;
    const bool big =
        file[i] == tag >> 8 && file[i + 1] == (tag & 0xFF) && file[i + 2] == 0 && file[i + 3] == 5;
    if (!little && !big) continue;
    file[little ? i + 2 : i + 3] = static_cast<uint8_t>(type);
    if (type == 10) return;
    const size_t width = type == 1 ? 1 : type == 3 ? 2 : 4;
    uint8_t* field = &file[i + 8];
    std::fill(field, field + 4, 0);
    for (size_t k = 0; k < width; ++k)
      field[little ? k : width - 1 - k] = static_cast<uint8_t>(value >> (8 * k));
    return;
  }
  ADD_FAILURE() << "no rational entry of tag " << tag;
}

// A resolution stored under any numeric type is read by its value: the text the control gives
// for it, the density a JPEG without a JFIF unit takes from it and what a save then states.
TEST(JpegThroughTheRasterImage, AnExifNumberIsReadByItsValueWhateverItsType) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 8, 8);
  const uint32_t dpi = 72;
  Shell(scratch, "cjpeg in.ppm > a.jpg && exiftool -q -overwrite_original -IFD0:XResolution=" +
                     std::to_string(dpi) + " -IFD0:ResolutionUnit=inches a.jpg");
  const std::vector<uint8_t> original = ReadBytes(scratch.Path("a.jpg"));
  struct Case {
    const char* type_name;
    uint16_t type;
  };
  const Case cases[] = {{"BYTE", 1},  {"SHORT", 3},    {"LONG", 4},
                        {"SLONG", 9}, {"RATIONAL", 5}, {"SRATIONAL", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_name);
    std::vector<uint8_t> file = original;
    if (c.type != 5) RestoreExifNumber(file, 0x011A, c.type, dpi);
    WriteBytes(scratch.Path("typed.jpg"), file);
    const std::string stated = Shell(scratch, "exiftool -n -s3 -IFD0:XResolution typed.jpg");
    ASSERT_EQ(stated, std::to_string(dpi) + "\n");

    TicBitmap image;
    image.LoadImageFile(scratch.Path("typed.jpg"), 0);
    EXPECT_EQ(RationalToReal(image.Exif->Value("XResolution")), dpi);
    EXPECT_EQ(image.GetXDPI(), static_cast<int>(dpi));
    image.SaveImageFile(scratch.Path("out.jpg"), false, 90);
    EXPECT_EQ(Shell(scratch, "exiftool -n -s3 -JFIF:XResolution -IFD0:XResolution out.jpg"),
              stated + stated);
  }
}

TEST(JpegThroughTheRasterImage, OverwriteMetaData) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 8, 8);
  Shell(scratch, "cjpeg in.ppm > a.jpg");
  TicBitmap image;
  image.LoadImageFile(scratch.Path("a.jpg"), 0);
  image.FileInfo->Caption = "written in place";
  image.FileInfo->HasFileInfo = true;
  glue::OverwriteJpegMetaData(image, scratch.Path("a.jpg"));
  EXPECT_EQ(Shell(scratch, "exiftool -s3 -IPTC:Caption-Abstract a.jpg"), "written in place\n");

  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {{"missing.jpg", "File not found: missing.jpg"},
                        {"in.ppm", "Error overwriting JPEG Meta Data."}};
  for (const Case& c : cases) {
    std::vector<uint8_t> before = ReadBytes(scratch.Path(c.file));
    try {
      glue::OverwriteJpegMetaData(image, scratch.Path(c.file));
      ADD_FAILURE() << c.file;
    } catch (const plat::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(ReadBytes(scratch.Path(c.file)), before);
  }

  // File info that no JPEG segment can carry is refused by what it is; the file stays as it was.
  image.FileInfo->Keywords.assign(1000000, "keyword");
  const std::vector<uint8_t> before = ReadBytes(scratch.Path("a.jpg"));
  try {
    glue::OverwriteJpegMetaData(image, scratch.Path("a.jpg"));
    ADD_FAILURE();
  } catch (const plat::Exception& e) {
    const std::string_view text = e.what();
    EXPECT_TRUE(text.starts_with("Error overwriting JPEG Meta Data. ")) << text;
    EXPECT_NE(text.find("too large for one JPEG segment"), std::string_view::npos) << text;
    EXPECT_NE(text.find("at most 65533"), std::string_view::npos) << text;
  }
  EXPECT_EQ(ReadBytes(scratch.Path("a.jpg")), before);
}

}  // namespace
}  // namespace pictavo
