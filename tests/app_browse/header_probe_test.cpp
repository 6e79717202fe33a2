// The header probe over files ImageMagick writes, each checked against what `identify` reports,
// and over damaged bytes it must survive.
#include "app/browse/header_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/graphics/referee.h"

namespace {

using velmora_test::Capture;
using velmora_test::ReadBytes;
using velmora_test::ScratchDir;
using velmora_test::WriteBytes;

// One file for ImageMagick to write, with what the probe must report for it; width and height are
// not stored here but taken from identify at run time.
struct ProbeCase {
  const char* name;
  const char* convert;  // ImageMagick arguments that write the file named last
  const char* file;
  // True sends the file to ReadGIF_BMP_Header, which the PSD cases use too; false sends it to
  // ReadJPEG_TIFF_PNG_Header.
  bool gifOrBmp;
  // Expected return of ReadJPEG_TIFF_PNG_Header; when false, as for the big-endian TIFF, nothing
  // else about the file is checked.
  bool read;
  int bitsPerPixel;
  // Compared only on the JPEG/TIFF/PNG route, and 0 in the checked cases that set no density. The
  // cases expect per-centimetre densities converted to per inch and cut down, not rounded: 28
  // gives 71.12, so 71, and 118 gives 299.72, so 299.
  int dpi;
  bool isGray;
};

// The dpi each case must give follows from the density ImageMagick stores; identify's own view
// of size and density is checked beside ours.
const ProbeCase kCases[] = {
    {"jfif_72_dpi", "-size 64x48 xc:red -units PixelsPerInch -density 72", "a.jpg", false, true, 24,
     72, false},
    {"jfif_no_units", "-size 20x10 xc:red -units Undefined -density 5", "b.jpg", false, true, 24, 1,
     false},
    {"jfif_dots_per_cm", "-size 20x10 xc:red -units PixelsPerCentimeter -density 28", "c.jpg",
     false, true, 24, 71, false},
    {"grey_jpeg", "-size 30x20 gradient: -colorspace Gray -units PixelsPerInch -density 96",
     "d.jpg", false, true, 24, 96, true},
    {"progressive_jpeg", "-size 33x17 xc:blue -interlace JPEG -units PixelsPerInch -density 72",
     "e.jpg", false, true, 24, 72, false},
    {"png_2835_per_metre", "-size 12x9 xc:red -units PixelsPerCentimeter -density 28.35",
     "PNG24:f.png", false, true, 24, 72, false},
    {"png_rgba_8_bit", "-size 12x9 xc:red -alpha set", "PNG32:g.png", false, true, 24, 0, false},
    {"png_16_bit", "-size 12x9 xc:red -depth 16", "PNG48:h.png", false, true, 16, 0, false},
    {"png_grey",
     "-size 12x9 gradient: -colorspace Gray -define png:bit-depth=8 -define png:color-type=0",
     "PNG:i.png", false, true, 8, 0, true},
    {"tiff_300_per_inch", "-size 10x7 xc:red -units PixelsPerInch -density 300", "j.tif", false,
     true, 24, 300, false},
    {"tiff_118_per_cm", "-size 10x7 xc:red -units PixelsPerCentimeter -density 118", "k.tif", false,
     true, 24, 299, false},
    {"tiff_big_endian", "-size 10x7 xc:red -define tiff:endian=msb", "l.tif", false, false, 0, 0,
     false},
    {"gif_256_colours", "-size 3x256 gradient:red-blue -colors 256", "m.gif", true, true, 8, 0,
     false},
    {"bmp_8_bit", "-size 21x256 gradient: -type Palette", "BMP3:n.bmp", true, true, 8, 0, false},
    // A PSD tells the depth of the picture shown: its colour planes at 8 bits a sample.
    {"psd_rgb", "-size 300x200 xc:red", "o.psd", true, true, 24, 0, false},
    {"psd_rgb_alpha_16_bit", "-size 31x17 xc:red -alpha set -depth 16", "p.psd", true, true, 24, 0,
     false},
    {"psd_grey", "-size 13x7 gradient: -colorspace Gray", "q.psd", true, true, 8, 0, false},
};

// ImageMagick's "FORMAT:name" target, put inside the scratch folder.
struct Target {
  // The file on disk, without any format prefix.
  std::string path;
  // What convert is given: the path with the format prefix put back.
  std::string argument;
};

// Splits at the first colon of the bare file name, before the folder is joined, so a colon in the
// folder cannot split it. "PNG24:f.png" gives the path dir/f.png and the argument
// "PNG24:dir/f.png"; "a.jpg" gives the same string twice.
Target TargetIn(const ScratchDir& dir, const std::string& file) {
  const auto colon = file.find(':');
  const std::string prefix = colon == std::string::npos ? "" : file.substr(0, colon + 1);
  const std::string path = dir.File(file.substr(colon == std::string::npos ? 0 : colon + 1));
  return {path, prefix + path};
}

TEST(HeaderProbe, ReadsWhatImageMagickWrote) {
  ScratchDir dir;
  for (const ProbeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Target target = TargetIn(dir, c.file);
    const std::string& path = target.path;
    ASSERT_TRUE(
        velmora_test::Run(std::string("convert ") + c.convert + " '" + target.argument + "'"));
    int width = 0, height = 0;
    // head -1 keeps identify's first line, so a file holding several images reports the size of
    // the first one. sscanf must fill both numbers.
    ASSERT_EQ(std::sscanf(Capture("identify -format '%w %h\\n' '" + path + "' | head -1").c_str(),
                          "%d %d", &width, &height),
              2);

    browse::clsImageHeaderInfo probe;
    const QString name = QString::fromStdString(path);
    bool read = true;
    // The GIF/BMP reader returns nothing, so read stays true and these cases always go on to the
    // size checks.
    if (c.gifOrBmp) {
      probe.ReadGIF_BMP_Header(name);
    } else {
      read = probe.ReadJPEG_TIFF_PNG_Header(name);
    }
    EXPECT_EQ(read, c.read);
    // An unread file has no size or depth to compare.
    if (!c.read) continue;
    EXPECT_EQ(probe.Width(), width);
    EXPECT_EQ(probe.Height(), height);
    EXPECT_EQ(probe.BitsPerPixel(), c.bitsPerPixel);
    EXPECT_EQ(probe.IsGray(), c.isGray);
    if (!c.gifOrBmp) {
      EXPECT_EQ(probe.dpi(), c.dpi);
    }
  }
}

// The size fields are signed 32-bit numbers: widths past 32767 and top-down bitmaps (a negative
// height) keep their size.
TEST(HeaderProbe, BmpSizesAreThirtyTwoBit) {
  ScratchDir dir;
  const std::string path = dir.File("base.bmp");
  ASSERT_TRUE(velmora_test::Run("convert -size 9x5 xc:red -type TrueColor BMP3:'" + path + "'"));
  const std::vector<uint8_t> base = ReadBytes(path);
  // The byte offsets 18 to 25 patched below must exist.
  ASSERT_GT(base.size(), 29u);
  // wantHeight is the size of the height, so a negative (top-down) height of -5 must read back as
  // 5.
  struct {
    int32_t width, height, wantHeight;
  } const cases[] = {{40000, 5, 5}, {9, -5, 5}, {70000, -40000, 40000}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = base;
    for (int i = 0; i < 4; ++i) {
      // Writes each 32-bit number little-endian, a byte at a time: 40000 is 0x9C40, giving 40 9C
      // 00 00, and -5 gives FB FF FF FF. Width goes at offset 18 and height at 22.
      bytes[18 + i] = static_cast<uint8_t>(c.width >> (8 * i));
      bytes[22 + i] = static_cast<uint8_t>(c.height >> (8 * i));
    }
    browse::clsImageHeaderInfo probe;
    // Only the header is patched; the pixel bytes still describe 9x5, and only header fields are
    // checked.
    probe.ReadGIF_BMP_Bytes(bytes);
    EXPECT_EQ(probe.Width(), c.width);
    EXPECT_EQ(probe.Height(), c.wantHeight);
    // The depth of the TrueColor file the sizes were patched into.
    EXPECT_EQ(probe.BitsPerPixel(), 24);
  }
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Expected return of ReadJPEG_TIFF_PNG_Bytes. The cases expect true once a JPEG start or a
  // complete TIFF header is seen, even with no size found. They expect false for a short PNG or
  // TIFF signature, for a PNG without image data, and for no bytes at all.
  bool read;
};

TEST(HeaderProbe, DamagedBytesEndTheReader) {
  const DamagedCase cases[] = {
      {"jpeg_ending_at_once", {0xFF, 0xD8}, true},
      {"jpeg_cut_inside_segment", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, true},
      {"jpeg_length_below_two", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xE1, 0x00, 0x00}, true},
      {"png_cut_in_signature", {0x89, 'P', 'N', 'G'}, false},
      {"png_without_image_data", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}, false},
      {"tiff_cut_in_version", {'I', 'I', 42}, false},
      {"tiff_directory_past_end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {"empty", {}, false},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    browse::clsImageHeaderInfo probe;
    EXPECT_EQ(probe.ReadJPEG_TIFF_PNG_Bytes(c.bytes), c.read);
    // Whatever the return value, a damaged file must leave the size at 0.
    EXPECT_EQ(probe.Width(), 0);
    EXPECT_EQ(probe.Height(), 0);
  }
}

TEST(HeaderProbe, UnreadableFilesGiveEmptyResults) {
  ScratchDir dir;
  // A plain file, so any path that goes through it as if it were a folder cannot be opened.
  const std::string blocker = dir.File("plain");
  WriteBytes(blocker, {'G', 'I', 'F'});
  browse::clsImageHeaderInfo probe;
  // An unopenable path leaves the result empty, with width 0.
  probe.ReadGIF_BMP_Header(QString::fromStdString(blocker + "/inside.gif"));
  EXPECT_EQ(probe.Width(), 0);
  probe.ReadGIF_BMP_Header(QString::fromStdString(blocker));  // "GIF" and nothing more
  EXPECT_EQ(probe.BitsPerPixel(), 0);
  // The JPEG/TIFF/PNG reader reports an unopenable path as not read.
  EXPECT_FALSE(probe.ReadJPEG_TIFF_PNG_Header(QString::fromStdString(blocker + "/inside.jpg")));
}

}  // namespace
