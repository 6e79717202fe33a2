// A density read from a file and written again, by the image's own load and save: its value and
// unit, or its aspect where it has no unit, as exiftool and libtiff's tiffinfo read the files,
// after one save and after a save of what that save wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "support/test_files.h"

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using velmora::test::CommandOutput;
using velmora::test::Quoted;

// A density as a file states it: per inch, per centimetre, or without a unit (only x : y counts).
struct Density {
  double x = 0;
  double y = 0;
  std::string unit;
};

std::ostream& operator<<(std::ostream& out, const Density& d) {
  return out << d.x << " x " << d.y << " " << d.unit;
}

bool operator==(const Density& a, const Density& b) {
  if (a.unit != b.unit) return false;
  if (a.unit == "none") return a.y > 0 && b.y > 0 && std::abs(a.x / a.y - b.x / b.y) < 1e-9;
  return std::abs(a.x - b.x) < 0.005 && std::abs(a.y - b.y) < 0.005;
}

// What exiftool reads from the file's own density fields: the JFIF header of a JPEG file, IFD0
// of a TIFF file, the pHYs chunk of a PNG file (pixels per metre as per centimetre).
Density StatedByExiftool(const fs::path& path) {
  const std::string ext = path.extension().string();
  const std::string group = ext == ".jpg" ? "JFIF" : ext == ".tif" ? "IFD0" : "PNG-pHYs";
  const std::string fields =
      ext == ".png" ? "PixelsPerUnitX} ${" + group + ":PixelsPerUnitY} ${" + group + ":PixelUnits}"
                    : "XResolution} ${" + group + ":YResolution} ${" + group + ":ResolutionUnit}";
  std::istringstream in(CommandOutput("exiftool -n -f -p '${" + group + ":" + fields + "' " +
                                      Quoted(path) + " 2>/dev/null"));
  Density d;
  int unit = -1;
  in >> d.x >> d.y >> unit;
  // JFIF counts its units from 0, TIFF from 1; PNG has none or the metre.
  if (ext == ".tif") --unit;
  if (ext == ".png") {
    d.unit = unit == 1 ? "cm" : unit == 0 ? "none" : "?";
    if (unit == 1) d.x /= 100, d.y /= 100;
  } else {
    d.unit = unit == 0 ? "none" : unit == 1 ? "inch" : unit == 2 ? "cm" : "?";
  }
  return d;
}

// libtiff's reading of a TIFF file's density.
Density StatedByTiffinfo(const fs::path& path) {
  const std::string out = CommandOutput("tiffinfo " + Quoted(path) + " 2>&1");
  const size_t at = out.find("Resolution: ");
  Density d;
  if (at == std::string::npos) return d;
  std::istringstream in(out.substr(at + 12));
  char comma = 0;
  std::string unit;
  in >> d.x >> comma >> d.y >> unit;
  d.unit = unit == "pixels/inch"  ? "inch"
           : unit == "pixels/cm"  ? "cm"
           : unit == "(unitless)" ? "none"
                                  : "?";
  return d;
}

std::set<std::string> Warnings(const fs::path& path) {
  std::istringstream in(CommandOutput("exiftool -validate -warning -a -s -s -s " + Quoted(path)));
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

struct Case {
  const char* name;
  const char* source;  // the file's name, its type by the extension
  std::string make;    // shell commands that make it in the scratch folder
};

class SavedDensity : public testing::TestWithParam<Case> {};

TEST_P(SavedDensity, StaysItsValueAndUnitOrItsAspectThroughEverySave) {
  const Case& c = GetParam();
  const fs::path dir = fs::temp_directory_path() /
                       ("density_" + std::to_string(::getpid()) + "_" + std::string(c.name));
  fs::create_directories(dir);
  const fs::path source = dir / c.source;
  velmora::test::Shell("cd " + Quoted(dir) + " && " + c.make);
  const Density stated = StatedByExiftool(source);
  ASSERT_NE(stated.unit, "?") << stated;
  const std::set<std::string> source_warnings = Warnings(source);
  for (const char* ext : {".jpg", ".tif", ".png"}) {
    SCOPED_TRACE(ext);
    const fs::path first = dir / (std::string("first") + ext);
    const fs::path second = dir / (std::string("second") + ext);
    TicBitmap image;
    image.LoadImageFile(source.string(), 1);
    image.SaveImageFile(first.string(), true, 90);
    TicBitmap again;
    again.LoadImageFile(first.string(), 1);
    again.SaveImageFile(second.string(), true, 90);
    for (const fs::path& saved : {first, second}) {
      EXPECT_EQ(StatedByExiftool(saved), stated) << saved.filename();
      if (ext == std::string(".tif")) {
        EXPECT_EQ(StatedByTiffinfo(saved), stated) << saved.filename();
      }
      for (const std::string& warning : Warnings(saved))
        EXPECT_TRUE(source_warnings.count(warning)) << saved.filename() << ": " << warning;
    }
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SavedDensity,
    testing::Values(
        Case{"JpegInDotsPerCentimetre", "source.jpg",
             "convert -size 16x12 xc:red -units PixelsPerCentimeter -density 1x2 source.jpg"},
        Case{"JpegWithoutUnit", "source.jpg",
             "convert -size 16x12 xc:red -units Undefined -density 1x4 source.jpg"},
        Case{"TiffWithoutUnit", "source.tif",
             "convert -size 16x12 xc:red -units Undefined -density 1x4 source.tif"},
        Case{"TiffInDotsPerCentimetre", "source.tif",
             "convert -size 16x12 xc:red -units PixelsPerCentimeter -density 118x59 source.tif"},
        Case{"PngWithoutUnit", "source.png",
             "convert -size 16x12 xc:red source.png && exiftool -q -overwrite_original "
             "-PNG-pHYs:PixelsPerUnitX=1 -PNG-pHYs:PixelsPerUnitY=4 -PNG-pHYs:PixelUnits#=0 "
             "source.png"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace pictavo
