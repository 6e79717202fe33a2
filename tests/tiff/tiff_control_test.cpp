// TIFF through the control: loading by first byte with ReadImageNumber selecting the page,
// saving by extension with the Compression property, and the page-count members.
#include <gtest/gtest.h>

#include "activex/member_client.h"
#include "control/activex/imagebox.h"
#include "support/peak_memory.h"
#include "tiff/sparse_tiff.h"
#include "tiff/tiff_helpers.h"

namespace velmora_test {
namespace {

using pictavo::Accessor;
using pictavo::MemberOutcome;

MemberOutcome Invoke(TestImageBox& box, const char* name, Accessor accessor,
                     std::vector<TCallValue> args, TCallValue* result = nullptr) {
  MemberCall call;
  call.args = std::move(args);
  call.outs.resize(call.args.size());
  MemberOutcome outcome = box.Invoke(*pictavo::FindMember(name), accessor, call);
  if (result) *result = call.result;
  return outcome;
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

class TiffControl : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WritePageFiles(dir_));
    ASSERT_TRUE(Shell(dir_, "tiffcp a.tif c.tif two.tif"));
  }
  int64_t Count(TestImageBox& box, const std::string& name, std::string* error = nullptr) {
    TCallValue result;
    MemberOutcome outcome = Invoke(box, "ImageCount", Accessor::Get, {Wide(name)}, &result);
    if (error) *error = outcome.message;
    return outcome.hresult == pictavo::kSOk ? std::get<int64_t>(result) : -1;
  }
  ScratchDir dir_;
};

TEST_F(TiffControl, ReadImageNumberSelectsThePageOfEachLoad) {
  TestImageBox box;
  const int widths[] = {173, 53, 47};
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(Invoke(box, "ReadImageNumber", Accessor::Put, {int64_t{page}}).hresult,
              pictavo::kSOk);
    ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("three.tif"))}).hresult,
              pictavo::kSOk);
    TCallValue width;
    Invoke(box, "ImageWidth", Accessor::Get, {}, &width);
    EXPECT_EQ(width, TCallValue(int64_t{widths[page - 1]}));
  }
  Invoke(box, "ReadImageNumber", Accessor::Put, {int64_t{4}});
  MemberOutcome missing =
      Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("three.tif"))});
  EXPECT_EQ(missing.hresult, pictavo::kEUnexpected);
  EXPECT_EQ(missing.message, "TIFF file error - cannot find requested page");
}

TEST_F(TiffControl, SavesByExtensionWithTheCompressionProperty) {
  TestImageBox box;
  ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("c.tif"))}).hresult,
            pictavo::kSOk);
  const struct {
    int64_t code;
    const char* scheme;
    const char* photometric;
  } cases[] = {
      {0, "None", "RGB color"}, {1, "PackBits", "RGB color"}, {2, "CCITT Group 4", "min-is-white"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    ASSERT_EQ(Invoke(box, "Compression", Accessor::Put, {c.code}).hresult, pictavo::kSOk);
    const std::string out = dir_.File("out.TIFF");
    ASSERT_EQ(Invoke(box, "SaveToFile", Accessor::Call, {Wide(out)}).hresult, pictavo::kSOk);
    const std::string info = Capture("tiffinfo '" + out + "' 2>&1");
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme), std::string::npos) << info;
    EXPECT_NE(info.find(c.photometric), std::string::npos) << info;
  }
  // The Group 4 save left the image black and white; it reads back as such.
  ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("out.TIFF"))}).hresult,
            pictavo::kSOk);
  TCallValue compression, format;
  Invoke(box, "Compression", Accessor::Get, {}, &compression);
  Invoke(box, "ColorFormat", Accessor::Get, {}, &format);
  EXPECT_EQ(compression, TCallValue(int64_t{2}));
  EXPECT_EQ(format, TCallValue(int64_t{6}));
}

// Valid files of kinds the control does not read are refused with a message that says why,
// and the image loaded before stays.
TEST_F(TiffControl, KindsItDoesNotReadAreRefusedByName) {
  ASSERT_TRUE(Shell(dir_,
                    "convert rose: -define tiff:tile-geometry=16x16 tiled.tif && "
                    "convert rose: -compress LZMA lzma.tif && convert rose: -compress WebP "
                    "webp.tif && convert rose: -colorspace CMYK -depth 16 -compress None "
                    "cmyk16.tif && printf 'GIF89a\\001\\000\\001\\000\\000\\000\\000"
                    "\\054\\000\\000\\000\\000\\001\\000\\001\\000\\000\\002\\002"
                    "\\104\\001\\000\\073' > nocolour.gif && "
                    "tiffinfo tiled.tif | grep -q 'Tile Width: 16' && "
                    "tiffinfo lzma.tif | grep -q 'Compression Scheme: LZMA' && "
                    "tiffinfo webp.tif | grep -q 'Compression Scheme: WEBP' && "
                    "tiffinfo cmyk16.tif | grep -q 'Bits/Sample: 16' && "
                    "giftext nocolour.gif | grep -q 'No Global Color Map'"));
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"tiled.tif", "TIFF file has tiled pages, which are not read"},
      {"lzma.tif", "Unknown or unsupported Compression method"},
      {"webp.tif", "Unknown or unsupported Compression method"},
      {"cmyk16.tif", "TIFF file Separated image format not supported"},
      {"nocolour.gif", "No global or local color table defined"},
  };
  TestImageBox box;
  ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("a.tif"))}).hresult,
            pictavo::kSOk);
  TCallValue before;
  Invoke(box, "ImageWidth", Accessor::Get, {}, &before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MemberOutcome refused = Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File(c.file))});
    EXPECT_EQ(refused.hresult, pictavo::kEUnexpected);
    EXPECT_EQ(refused.message, c.message);
    TCallValue width;
    Invoke(box, "ImageWidth", Accessor::Get, {}, &width);
    EXPECT_EQ(width, before);
  }
}

// The first value tiffdump shows for `tag` (as "ImageWidth (256) SHORT (3) 1<64>"), -1 when absent.
int64_t DumpedValue(const std::string& dump, const std::string& tag) {
  const size_t line = dump.find("\n" + tag + " (");
  if (line == std::string::npos) return -1;
  const size_t open = dump.find('<', line);
  return open == std::string::npos ? -1 : std::atoll(dump.c_str() + open + 1);
}

// The 8-bit RGB samples a TIFF file holds, taken as bytes from the one uncompressed contiguous
// strip libtiff's tiffcp rewrites it into: no reader's colour handling stands between the file
// and the referee. Further samples (alpha) are left out.
RgbaImage StoredRgbSamples(const ScratchDir& dir, const std::string& file) {
  if (!Shell(dir,
             "rm -f plain.tif && tiffcp -c none -p contig -r 1000000 '" + file + "' plain.tif"))
    return {};
  const std::string dump = Capture("tiffdump '" + dir.File("plain.tif") + "'");
  RgbaImage image;
  image.width = static_cast<int>(DumpedValue(dump, "ImageWidth"));
  image.height = static_cast<int>(DumpedValue(dump, "ImageLength"));
  const int64_t samples = DumpedValue(dump, "SamplesPerPixel");
  const int64_t offset = DumpedValue(dump, "StripOffsets");
  if (DumpedValue(dump, "BitsPerSample") != 8 || samples < 3 || image.width <= 0 ||
      image.height <= 0 || offset < 0)
    return {};
  const std::vector<uint8_t> bytes = ReadBytes(dir.File("plain.tif"));
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  if (bytes.size() < static_cast<size_t>(offset) + pixels * samples) return {};
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* sample = bytes.data() + offset + i * samples;
    image.rgba.insert(image.rgba.end(), {sample[0], sample[1], sample[2], 0xFF});
  }
  return image;
}

// An 8-bit RGB file as ImageMagick writes it carries WhitePoint and PrimaryChromaticities: the
// control shows the samples the file holds, with or without those tags and whatever the layout,
// and saving the picture again as TIFF or PNG keeps them.
TEST_F(TiffControl, RgbPagesShowAndSaveTheSamplesTheFileHolds) {
  ASSERT_TRUE(Shell(dir_,
                    "convert -seed 5 -size 64x48 plasma:fractal -blur 0x2 -depth 8 plasma.tif && "
                    "tiffinfo plasma.tif | grep -q 'White Point' && "
                    "tiffinfo plasma.tif | grep -q PrimaryChromaticities"));
  const char* cases[] = {
      "cp plasma.tif case.tif",
      "cp plasma.tif case.tif && tiffset -u 318 case.tif && tiffset -u 319 case.tif",
      "tiffcp -c lzw:2 -B -r 5 plasma.tif case.tif",
      "tiffcp -c none -p separate -r 5 plasma.tif case.tif",
      ("convert plasma.tif -alpha set -channel A -evaluate set 40% -define "
       "tiff:rows-per-strip=7 case.tif"),
  };
  for (const char* make : cases) {
    SCOPED_TRACE(make);
    ASSERT_TRUE(Shell(dir_, std::string("rm -f case.tif && ") + make));
    const RgbaImage stored = StoredRgbSamples(dir_, dir_.File("case.tif"));
    ASSERT_GT(stored.width, 0);
    TestImageBox box;
    ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(dir_.File("case.tif"))}).hresult,
              pictavo::kSOk);
    ExpectSamePixels(*box.View().CurrentImage(), stored);
    const std::string tif = dir_.File("saved.tif");
    const std::string png = dir_.File("saved.png");
    ASSERT_EQ(Invoke(box, "SaveToFile", Accessor::Call, {Wide(tif)}).hresult, pictavo::kSOk);
    ASSERT_EQ(Invoke(box, "SaveToFile", Accessor::Call, {Wide(png)}).hresult, pictavo::kSOk);
    const RgbaImage savedTif = StoredRgbSamples(dir_, tif);
    const RgbaImage savedPng = ReadWithImageMagick(dir_, png);
    EXPECT_EQ(savedTif.rgba, stored.rgba);
    EXPECT_EQ(savedPng.rgba, stored.rgba);
  }
}

TEST_F(TiffControl, ImageCountAndImageCountBinary) {
  TestImageBox box;
  EXPECT_EQ(Count(box, dir_.File("three.tif")), 3);
  WriteBytes(dir_.File("photo.JPG"), {0xFF, 0xD8});
  EXPECT_EQ(Count(box, dir_.File("photo.JPG")), 1);
  std::string error;
  EXPECT_EQ(Count(box, dir_.File("x.png"), &error), -1);
  EXPECT_EQ(error, "File not found");
  WriteBytes(dir_.File("doc.pdf"), {'%', 'P'});
  EXPECT_EQ(Count(box, dir_.File("doc.pdf"), &error), -1);
  EXPECT_EQ(error, "File is not a recognised graphics format");

  const pictavo::TBytes two = ReadBytes(dir_.File("two.tif"));
  TCallValue pages;
  ASSERT_EQ(Invoke(box, "ImageCountBinary", Accessor::Get, {int64_t{7}, two}, &pages).hresult,
            pictavo::kSOk);
  EXPECT_EQ(pages, TCallValue(int64_t{2}));
  Invoke(box, "ImageCountBinary", Accessor::Get, {int64_t{2}, two}, &pages);
  EXPECT_EQ(pages, TCallValue(int64_t{1}));
  MemberOutcome notTiff = Invoke(box, "ImageCountBinary", Accessor::Get,
                                 {int64_t{7}, pictavo::TBytes{'B', 'M', 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(notTiff.message, "Data is not in TIFF format");
}

// A Group 3 page 0 pixels wide and 2^31 - 1 rows long (a fuzzer's find) opens at once as a
// picture without pixels: its rows are not walked (the load took a quarter of a minute), and the
// control states the size the file does.
TEST_F(TiffControl, APageWithoutPixelsOpensAsAPictureWithoutPixels) {
  const std::string file = VELMORA_SOURCE_DIR "/fuzz/corpus/tiff/g3width0_long.tif";
  ASSERT_NE(Capture("tiffdump '" + file + "'").find("ImageLength (257) LONG (4) 1<2147483647>"),
            std::string::npos);
  TestImageBox box;
  ASSERT_EQ(Invoke(box, "LoadFromFile", Accessor::Call, {Wide(file)}).hresult, pictavo::kSOk);
  TCallValue width, height;
  Invoke(box, "ImageWidth", Accessor::Get, {}, &width);
  Invoke(box, "ImageHeight", Accessor::Get, {}, &height);
  EXPECT_EQ(width, TCallValue(int64_t{0}));
  EXPECT_EQ(height, TCallValue(int64_t{2147483647}));
}

// Through the control, as the workbench's viewer loads a TIFF and its folder list counts a TIFF's
// pages: a file of gigabytes whose page the budget holds at a bit a pixel but not at its 8 is
// refused, and its pages are counted, at what its directories cost.
using TiffControlCost = velmora::test::SparseFileTest;

TEST_F(TiffControlCost, ALoadAndAPageCountCostTheDirectoriesNotTheFile) {
  constexpr int64_t kMebibyte = velmora::test::SparseFileTest::kMebibyte;
  const std::u16string file =
      Wide(Sparse("large.tif", TiffHead({{65536, 65536, 8, 1, 0xFFFFFFFFu}}), 4096 * kMebibyte)
               .string());
  TestImageBox box;
  MemberOutcome load;
  const velmora::test::LoadCost loading = velmora::test::CostOfLoad(
      [&] { load = Invoke(box, "LoadFromFile", Accessor::Call, {file}); });
  TCallValue pages;
  const velmora::test::LoadCost counting =
      velmora::test::CostOfLoad([&] { Invoke(box, "ImageCount", Accessor::Get, {file}, &pages); });
  if (loading.growth < 0) GTEST_SKIP() << "the system cannot reset the peak memory";
  EXPECT_EQ(load.message, "TIFF file image is too large");
  EXPECT_EQ(pages, TCallValue(int64_t{1}));
  EXPECT_LT(loading.growth, 16 * kMebibyte);
  EXPECT_LT(counting.growth, 16 * kMebibyte);
}

}  // namespace
}  // namespace velmora_test
