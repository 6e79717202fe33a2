#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/engine/raster/analysis.h"
#include "control/engine/raster/geometry.h"
#include "control/engine/raster/glue/jpeg_glue.h"
#include "control/engine/raster/ticbitmap.h"
#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/file_info.h"
#include "jpeg/jpeg_fixtures.h"
#include "support/maker_note_fixture.h"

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

// ---- EXIF as other programs read it after a save or a write-back

// Words of a TIFF structure, high byte first or low byte first.
void PutWord(std::string& out, uint32_t value, bool big) {
  for (int i = 0; i < 2; ++i) out += static_cast<char>(value >> (big ? 8 - 8 * i : 8 * i));
}
void PutLong(std::string& out, uint32_t value, bool big) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (big ? 24 - 8 * i : 8 * i));
}

struct THandEntry {
  uint16_t tag, type;
  uint32_t count;
  std::string value;  // in the block's byte order
};

// One directory at `at` with its values behind it; `next` links the following directory.
std::string HandDirectory(const std::vector<THandEntry>& entries, uint32_t at, uint32_t next,
                          bool big) {
  std::string ifd, data;
  const uint32_t data_at = at + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  PutWord(ifd, static_cast<uint32_t>(entries.size()), big);
  for (const THandEntry& e : entries) {
    PutWord(ifd, e.tag, big);
    PutWord(ifd, e.type, big);
    PutLong(ifd, e.count, big);
    if (e.value.size() <= 4) {
      ifd += e.value + std::string(4 - e.value.size(), '\0');
    } else {
      PutLong(ifd, data_at + static_cast<uint32_t>(data.size()), big);
      data += e.value;
      if (data.size() % 2) data += '\0';
    }
  }
  PutLong(ifd, next, big);
  return ifd + data;
}

std::string Shorts(std::initializer_list<uint32_t> values, bool big) {
  std::string out;
  for (uint32_t v : values) PutWord(out, v, big);
  return out;
}
std::string Longs(const std::vector<uint32_t>& values, bool big) {
  std::string out;
  for (uint32_t v : values) PutLong(out, v, big);
  return out;
}

// The APP1 payload of an older camera: IFD0, an EXIF directory, and a second directory whose
// thumbnail is uncompressed RGB of width × height in strips of `rows` rows. The tools write only
// JPEG thumbnails, so this one is laid out by hand.
std::string StripThumbnailExif(uint32_t width, uint32_t height, uint32_t rows, bool big) {
  const std::string rational72 = Longs({72, 1}, big);
  const std::vector<THandEntry> ifd0 = {{0x010F, 2, 4, std::string("Cam\0", 4)},
                                        {0x011A, 5, 1, rational72},
                                        {0x011B, 5, 1, rational72},
                                        {0x0128, 3, 1, Shorts({2}, big)},
                                        {0x0213, 3, 1, Shorts({1}, big)},
                                        {0x8769, 4, 1, Longs({0}, big)}};
  const std::vector<THandEntry> exif = {{0x9000, 7, 4, "0230"},
                                        {0x9101, 7, 4, std::string("\1\2\3\0", 4)},
                                        {0xA000, 7, 4, "0100"},
                                        {0xA001, 3, 1, Shorts({1}, big)},
                                        {0xA002, 3, 1, Shorts({640}, big)},
                                        {0xA003, 3, 1, Shorts({480}, big)}};
  const uint32_t strips = (height + rows - 1) / rows;
  std::vector<uint32_t> counts;
  for (uint32_t s = 0; s < strips; ++s)
    counts.push_back(width * 3 * std::min(rows, height - s * rows));
  auto ifd1 = [&](const std::vector<uint32_t>& offsets) {
    return std::vector<THandEntry>{{0x0100, 4, 1, Longs({width}, big)},
                                   {0x0101, 4, 1, Longs({height}, big)},
                                   {0x0102, 3, 3, Shorts({8, 8, 8}, big)},
                                   {0x0103, 3, 1, Shorts({1}, big)},
                                   {0x0106, 3, 1, Shorts({2}, big)},
                                   {0x0111, 4, strips, Longs(offsets, big)},
                                   {0x0115, 3, 1, Shorts({3}, big)},
                                   {0x0116, 4, 1, Longs({rows}, big)},
                                   {0x0117, 4, strips, Longs(counts, big)},
                                   {0x011A, 5, 1, rational72},
                                   {0x011B, 5, 1, rational72},
                                   {0x0128, 3, 1, Shorts({2}, big)}};
  };
  std::string tiff = big ? "MM" : "II";
  PutWord(tiff, 42, big);
  PutLong(tiff, 8, big);
  // Sizes do not depend on the pointer values: lay out once to learn the offsets, then again.
  std::vector<THandEntry> first = ifd0;
  const uint32_t exif_at = 8 + static_cast<uint32_t>(HandDirectory(ifd0, 8, 0, big).size());
  const uint32_t ifd1_at =
      exif_at + static_cast<uint32_t>(HandDirectory(exif, exif_at, 0, big).size());
  first.back().value = Longs({exif_at}, big);
  uint32_t strip_at =
      ifd1_at + static_cast<uint32_t>(HandDirectory(ifd1(counts), ifd1_at, 0, big).size());
  std::vector<uint32_t> offsets;
  std::string pixels;
  for (uint32_t s = 0; s < strips; ++s) {
    offsets.push_back(strip_at);
    for (uint32_t i = 0; i < counts[s]; ++i) pixels += static_cast<char>((i * 7 + s * 31) & 0xFF);
    strip_at += counts[s];
  }
  tiff += HandDirectory(first, 8, ifd1_at, big) + HandDirectory(exif, exif_at, 0, big) +
          HandDirectory(ifd1(offsets), ifd1_at, 0, big) + pixels;
  return std::string("Exif\0\0", 6) + tiff;
}

// `jpeg` with `payload` as an APP1 segment right behind its SOI.
std::vector<uint8_t> WithApp1(std::vector<uint8_t> jpeg, const std::string& payload) {
  std::string segment = "\xFF\xE1";
  PutWord(segment, static_cast<uint32_t>(payload.size() + 2), true);
  segment += payload;
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// The warnings exiftool -validate gives for a file, one a line.
std::set<std::string> ValidationWarnings(const TScratch& scratch, const std::string& file) {
  std::istringstream lines(Shell(scratch, "exiftool -validate -warning -a -s3 " + file +
                                              " | grep -v '^[0-9]* Warnings*$\\|^OK$' || true"));
  std::set<std::string> warnings;
  for (std::string line; std::getline(lines, line);) warnings.insert(line);
  return warnings;
}

// What libtiff says about a TIFF file beyond its directory listing: warnings on standard error.
std::string LibtiffWarnings(const TScratch& scratch, const std::string& file) {
  return Shell(scratch,
               "tiffinfo -D " + file + " 2>&1 >/dev/null | grep -i 'warning\\|ignored' || true");
}

enum class TWrite { SaveJpeg, SaveTiff, WriteBack };

std::string Written(TicBitmap& image, TWrite how, const TScratch& scratch,
                    const std::string& source) {
  switch (how) {
    case TWrite::SaveJpeg:
      image.SaveImageFile(scratch.Path("out.jpg"), false, 90);
      return "out.jpg";
    case TWrite::SaveTiff:
      image.SaveImageFile(scratch.Path("out.tif"), false, 90);
      return "out.tif";
    case TWrite::WriteBack:
      image.FileInfo->Caption = "written back";
      image.FileInfo->HasFileInfo = true;
      glue::OverwriteJpegMetaData(image, scratch.Path(source));
      return source;
  }
  return {};
}

// Saved and written-back EXIF as exiftool and libtiff read it: the tags compared read in the
// output as in the source, the thumbnail's bytes are the source's, and neither tool finds a
// fault in the output that it did not find in the source.
TEST(JpegThroughTheRasterImage, ExifSavedAndWrittenBackReadsAsTheSourceInOtherPrograms) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 64, 48);
  Shell(scratch, "cjpeg in.ppm > plain.jpg && exiftool -q -JFIF:all= -o nojfif.jpg plain.jpg");
  const std::vector<uint8_t> plain = ReadBytes(scratch.Path("plain.jpg"));
  // An empty reference of fixed length, as GPS units write it: exiftool writes "M", the bytes
  // are then set to zero where it wrote them.
  auto empty_gps_ref = [&](const char* tag, uint8_t id, char letter) {
    return [&scratch, tag, id, letter](const std::string& file) {
      Shell(scratch, "cp plain.jpg " + file +
                         " && exiftool -q -overwrite_original -GPSLatitude=59.9 -GPSLongitude=10.7 "
                         "-GPSImgDirection=10 -" +
                         tag + "=" + letter + " " + file);
      std::vector<uint8_t> bytes = ReadBytes(scratch.Path(file));
      const uint8_t entry[] = {0, id, 0, 2, 0, 0, 0, 2, static_cast<uint8_t>(letter), 0};
      auto at = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
      ASSERT_NE(at, bytes.end()) << tag;
      at[8] = 0;
      WriteBytes(scratch.Path(file), bytes);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // makes the source of this name
    TWrite how;
    const char* tags;  // exiftool arguments whose values the output keeps
    std::function<void(TicBitmap&)> change = nullptr;
  };
  auto exiftool = [&](const std::string& args) {
    return [&scratch, args](const std::string& file) {
      Shell(scratch,
            "cp plain.jpg " + file + " && exiftool -q -overwrite_original " + args + " " + file);
    };
  };
  auto strips = [&](uint32_t width, uint32_t height, uint32_t rows, bool big) {
    return [&, width, height, rows, big](const std::string& file) {
      WriteBytes(scratch.Path(file), WithApp1(plain, StripThumbnailExif(width, height, rows, big)));
    };
  };
  const std::string accents = "'-EXIF:Artist=Zürich Grand-mère' '-EXIF:Copyright=© Ægir' ";
  auto editable = [](TicBitmap& image) {
    for (const char* name : {"Make", "Model", "ImageDescription", "Artist", "Copyright"})
      image.Exif->SetAttribute(name, u"Set by hand");
    for (const char* name : {"DateTime", "DateTimeOriginal", "DateTimeDigitized"})
      image.Exif->SetAttribute(name, u"2003:07:04 13:05:09");
    image.Exif->SetAttribute("UserComment", u"41,53,43,49,49,00,00,00,48,69");
    image.Exif->SetAttribute("PixelXDimension", u"64");
    image.Exif->SetAttribute("PixelYDimension", u"48");
    image.Exif->SetAttribute("Software", u"VelmoraJPEG2000B");
  };
  const Case cases[] = {
      {"accents.jpg", exiftool(accents), TWrite::SaveTiff, "-EXIF:Artist -EXIF:Copyright"},
      {"accents.jpg", exiftool(accents), TWrite::SaveJpeg, "-EXIF:Artist -EXIF:Copyright"},
      {"accents.jpg", exiftool(accents), TWrite::WriteBack, "-EXIF:Artist -EXIF:Copyright"},
      // Characters no 8-bit code page has stay as the file has them while they are not changed.
      {"scripts.jpg", exiftool("'-EXIF:Artist=日本の写真家 Łukasz' '-EXIF:Copyright=© Ægir'"),
       TWrite::WriteBack, "-EXIF:Artist -EXIF:Copyright"},
      {"gpsdir.jpg", empty_gps_ref("GPSImgDirectionRef", 0x10, 'M'), TWrite::SaveTiff, "-GPS:all"},
      {"gpsdir.jpg", empty_gps_ref("GPSImgDirectionRef", 0x10, 'M'), TWrite::SaveJpeg, "-GPS:all"},
      {"gpsdir.jpg", empty_gps_ref("GPSImgDirectionRef", 0x10, 'M'), TWrite::WriteBack, "-GPS:all"},
      {"gpslat.jpg", empty_gps_ref("GPSLatitudeRef", 0x01, 'N'), TWrite::SaveTiff, "-GPS:all"},
      {"gpslat.jpg", empty_gps_ref("GPSLatitudeRef", 0x01, 'N'), TWrite::WriteBack, "-GPS:all"},
      {"strips96.jpg", strips(96, 72, 72, true), TWrite::WriteBack,
       "-IFD1:all --IFD1:StripOffsets -EXIF:all"},
      {"strips80.jpg", strips(80, 60, 16, false), TWrite::WriteBack,
       "-IFD1:all --IFD1:StripOffsets -EXIF:all"},
      {"jpegthumb.jpg", exiftool("-Make=Cam '-ThumbnailImage<=plain.jpg'"), TWrite::WriteBack,
       "-IFD1:all --ThumbnailOffset -Make"},
      {"noexif.jpg", exiftool(""), TWrite::WriteBack, "-IFD0:Artist", editable},
      {"nojfif.jpg", [](const std::string&) {}, TWrite::WriteBack, "-IFD0:Artist", editable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " written " + std::to_string(static_cast<int>(c.how)));
    c.make(c.name);
    Shell(scratch, std::string("cp ") + c.name + " source.jpg");
    const std::string thumbnail = "exiftool -b -ThumbnailImage -ThumbnailTIFF ";
    const std::string tags_before =
        Shell(scratch, "exiftool -s -G1 " + std::string(c.tags) + " source.jpg");
    const std::string thumbnail_before = Shell(scratch, thumbnail + "source.jpg");
    std::set<std::string> warnings_before = ValidationWarnings(scratch, "source.jpg");
    std::string libtiff_before;
    if (c.how == TWrite::SaveTiff) {
      // A TIFF has rules of its own: the referee is the TIFF exiftool makes of the source.
      Shell(scratch,
            "rm -f copy.tif && convert source.jpg copy.tif && exiftool -q "
            "-overwrite_original -tagsfromfile source.jpg -EXIF:all copy.tif");
      warnings_before.merge(ValidationWarnings(scratch, "copy.tif"));
      libtiff_before = LibtiffWarnings(scratch, "copy.tif");
    }
    TicBitmap image;
    image.LoadImageFile(scratch.Path(c.name), 0);
    if (c.change) c.change(image);
    const std::string out = Written(image, c.how, scratch, c.name);
    if (!c.change) {
      EXPECT_EQ(Shell(scratch, "exiftool -s -G1 " + std::string(c.tags) + " " + out), tags_before);
    }
    EXPECT_EQ(Shell(scratch, thumbnail + out), thumbnail_before);
    for (const std::string& warning : ValidationWarnings(scratch, out))
      EXPECT_TRUE(warnings_before.contains(warning)) << warning;
    if (c.how == TWrite::SaveTiff) {
      EXPECT_EQ(LibtiffWarnings(scratch, out), libtiff_before);
    }
  }
}

// A save of the file's own picture into a new .jpg or .tif, as exiftool reads it: each entry of
// the source reads in the new file as in the source, texts beyond Windows-1252 and entries the
// store does not model (read as their bytes) included, and a JPEG gets the source's thumbnail.
TEST(JpegThroughTheRasterImage, ANewFileCarriesWhatItsSourceHoldsAsOtherProgramsReadIt) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 64, 48);
  Shell(scratch,
        "cjpeg in.ppm > plain.jpg && convert in.ppm -resize 16x12 thumb.jpg && convert in.ppm "
        "-compress none plain.tif");
  // A Motorola-order block with a maker note of Canon's form, which has no byte order of its own
  // and whose value lies at an offset from the block's header.
  const std::string note = velmora::test::CanonMakerNoteScript(true, "IMG:TEST JPEG");
  WriteBytes(scratch.Path("note.py"), std::vector<uint8_t>(note.begin(), note.end()));
  Shell(scratch, "cp plain.jpg note.jpg && python3 note.py");
  struct Case {
    const char* source;  // plain.jpg, note.jpg or plain.tif, given the arguments below by exiftool
    const char* args;    // exiftool arguments that make the entry
    const char* tags;    // exiftool arguments whose values the new file keeps
    bool thumbnail;      // the source's thumbnail is to be read from the new file
    bool jpeg_only;      // a TIFF has no place for the entry (see exif_carry.h)
  };
  const Case cases[] = {
      {"plain.jpg", "'-EXIF:Artist=東京'", "-EXIF:Artist", false, false},
      {"plain.jpg", "'-EXIF:ImageDescription=Łódź'", "-EXIF:ImageDescription", false, false},
      {"plain.jpg", "'-EXIF:Copyright=© 東京 Łódź'", "-EXIF:Copyright", false, false},
      {"plain.jpg", "-InteropIndex=R98 -Make=Cam", "-InteropIFD:all", false, true},
      {"plain.jpg",
       "'-XPTitle=Title ж' '-XPComment=Comment 東京' '-XPKeywords=one;two' '-XPAuthor=Łukasz'",
       "-XPTitle -XPComment -XPKeywords -XPAuthor", false, false},
      {"plain.jpg", "-LensModel=Wide -OffsetTime=+02:00 -GPSHPositioningError=3",
       "-LensModel -OffsetTime -GPSHPositioningError", false, false},
      {"plain.jpg", "-Make=Cam '-ThumbnailImage<=thumb.jpg'", "-IFD1:all --ThumbnailOffset", true,
       true},
      {"plain.tif", "'-DocumentName=Scan 7' -PageName=Front", "-DocumentName -PageName", false,
       false},
      {"note.jpg", "-Artist=Ann", "-Make -CanonImageType -ExifByteOrder", false, true},
  };
  for (const Case& c : cases) {
    for (const std::string target : {"out.jpg", "out.tif"}) {
      if (c.jpeg_only && target == "out.tif") continue;
      SCOPED_TRACE(std::string(c.args) + " into " + target);
      const std::string source = std::string("source.") + (c.source + 6);
      Shell(scratch, std::string("rm -f out.* && cp ") + c.source + " " + source +
                         " && exiftool -q -overwrite_original " + c.args + " " + source);
      const std::string read = "exiftool -s -G1 " + std::string(c.tags) + " ";
      const std::string before = Shell(scratch, read + source);
      ASSERT_NE(before, "");
      TicBitmap image;
      image.LoadImageFile(scratch.Path(source), 0);
      image.SaveImageFile(scratch.Path(target), false, 90);
      EXPECT_EQ(Shell(scratch, read + target), before);
      if (c.thumbnail) {
        EXPECT_EQ(Shell(scratch, "exiftool -b -ThumbnailImage " + target),
                  Shell(scratch, "exiftool -b -ThumbnailImage " + source));
      }
      // No fault exiftool finds in the new file that it does not find in the source, or in the
      // file of the target's form it makes of the source itself.
      std::set<std::string> allowed = ValidationWarnings(scratch, source);
      Shell(scratch, "convert " + source + " -compress none referee." + target.substr(4) +
                         " && exiftool -q -overwrite_original -tagsfromfile " + source +
                         " -all:all referee." + target.substr(4));
      allowed.merge(ValidationWarnings(scratch, "referee." + target.substr(4)));
      for (const std::string& warning : ValidationWarnings(scratch, target))
        EXPECT_TRUE(allowed.contains(warning)) << warning;
    }
  }
}

// The thumbnail shows the pixels the file was read with: once they changed, a new file leaves it
// out rather than carry it stale; what else the block holds goes on. A picture saved as read, or
// held in another form with the same colours, keeps it.
TEST(JpegThroughTheRasterImage, ANewFileLeavesOutTheThumbnailOfAChangedPicture) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 64, 48);
  Shell(scratch,
        "convert in.ppm -resize 16x12 thumb.jpg && cjpeg in.ppm > colour.jpg && cjpeg "
        "-grayscale in.ppm > grey.jpg && exiftool -q -overwrite_original -Make=Cam "
        "-XPTitle=Kept '-ThumbnailImage<=thumb.jpg' colour.jpg grey.jpg");
  const std::string thumbnail = Shell(scratch, "exiftool -b -ThumbnailImage colour.jpg");
  ASSERT_NE(thumbnail, "");
  struct Change {
    const char* name;
    std::function<void(TicBitmap&)> change;
    bool keeps_colours;  // of a grey picture; every other change alters a colour picture
  };
  const Change changes[] = {
      {"as read", [](TicBitmap&) {}, true},
      {"turned round", [](TicBitmap& image) { Rotate(image, false, 0, 360); }, true},
      {"in 24 bits", [](TicBitmap& image) { image.SetColorFormat(cf24bit); }, true},
      {"in 256 colours", [](TicBitmap& image) { image.SetColorFormat(cf256Color); }, true},
      {"turned", [](TicBitmap& image) { Rotate(image, false, 0, 90); }, false},
      {"inverted", [](TicBitmap& image) { Invert(image); }, false},
      {"cropped", [](TicBitmap& image) { Crop(image, 1, 1, 40, 30); }, false},
      {"resized", [](TicBitmap& image) { Resize(image, 32, 24, 0, false); }, false},
      {"one pixel drawn", [](TicBitmap& image) { image.SetPixelColor(3, 4, 0x123456); }, false},
  };
  for (const std::string source : {"colour.jpg", "grey.jpg"}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(source + " " + c.name);
      TicBitmap image;
      image.LoadImageFile(scratch.Path(source), 0);
      c.change(image);
      image.SaveImageFile(scratch.Path("out.jpg"), false, 90);
      const bool kept = source == "grey.jpg"
                            ? c.keeps_colours
                            : c.keeps_colours && c.name != std::string("in 256 colours");
      EXPECT_EQ(Shell(scratch, "exiftool -b -ThumbnailImage out.jpg"), kept ? thumbnail : "");
      EXPECT_EQ(Shell(scratch, "exiftool -s3 -XPTitle -Make out.jpg"), "Kept\nCam\n");
    }
  }
}

// A text no 8-bit code page holds is written as UTF-8; a store told to write 8-bit text cannot
// write it, and the save says so and writes nothing, rather than writing '?'.
TEST(JpegThroughTheRasterImage, ATextBeyondWindows1252IsNotWrittenAsQuestionMarks) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 16, 12);
  Shell(scratch,
        "cjpeg in.ppm > source.jpg && exiftool -q -overwrite_original "
        "'-EXIF:Artist=東京' '-EXIF:Copyright=Łódź' source.jpg");
  TicBitmap image;
  image.LoadImageFile(scratch.Path("source.jpg"), 0);
  EXPECT_EQ(image.Exif->Value("Artist"), "東京");
  image.Exif->ConvertUTF8 = false;
  for (const std::string target : {"out.jpg", "out.tif"}) {
    SCOPED_TRACE(target);
    try {
      image.SaveImageFile(scratch.Path(target), false, 90);
      ADD_FAILURE() << "saved";
    } catch (const plat::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("The EXIF entry Artist holds characters Windows-1252 "
                                           "has not: it can be written only as UTF-8"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Shell(scratch, "ls"), "in.ppm\nsource.jpg\n");
  }
}

}  // namespace
}  // namespace pictavo
