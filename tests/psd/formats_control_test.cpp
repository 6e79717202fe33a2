// PSD, PCX and WBMP through the control: files and byte arrays both ways, NewFileSize, and what
// a PSD carries (IPTC file info, DPI, whether it was CMYK).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "activex/member_client.h"
#include "control/activex/imagebox.h"
#include "control/formats/pcx/pcx_image.h"
#include "control/formats/tiff/psd_image.h"
#include "control/formats/wbmp/wbmp_image.h"
#include "platform/graphics/pixel_budget.h"
#include "tiff/tiff_helpers.h"

namespace velmora_test {
namespace {

using pictavo::Accessor;
using pictavo::MemberOutcome;

class Box {
 public:
  MemberOutcome Invoke(const char* name, Accessor accessor, std::vector<TCallValue> args = {},
                       TCallValue* result = nullptr) {
    MemberCall call;
    call.args = std::move(args);
    call.outs.resize(call.args.size());
    MemberOutcome outcome = box_.Invoke(*pictavo::FindMember(name), accessor, call);
    if (result) *result = call.result;
    return outcome;
  }
  // Calls a member that must succeed and returns its result.
  TCallValue Ok(const char* name, Accessor accessor, std::vector<TCallValue> args = {}) {
    TCallValue result;
    const MemberOutcome outcome = Invoke(name, accessor, std::move(args), &result);
    EXPECT_EQ(outcome.hresult, pictavo::kSOk) << name << ": " << outcome.message;
    return result;
  }
  TCallValue Get(const char* name) { return Ok(name, Accessor::Get); }

 private:
  TestImageBox box_;
};

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

class FormatsControl : public testing::Test {
 protected:
  void SetUp() override {
    WriteSources(dir_, 20);
    ASSERT_TRUE(
        Shell(dir_,
              "convert colour.ppm -depth 8 in.psd && "
              "convert colour.ppm -depth 8 -colorspace CMYK cmyk.psd && "
              "(ppmtopcx colour.ppm > in.pcx 2>/dev/null) && (pbmtowbmp mono.pbm > in.wbmp)"));
  }
  ScratchDir dir_;
};

TEST_F(FormatsControl, FilesAndByteArraysOfEachFormat) {
  const struct {
    const char* file;
    const char* saved_as;
    int64_t code;  // TxGraphicsFormat
    int64_t width, height;
  } cases[] = {
      {"in.psd", "out.PSD", 6, 47, 29},
      {"in.pcx", "out.pcx", 3, 47, 29},
      {"in.wbmp", "out.wbm", 5, 20, 41},
      {"in.wbmp", "out.wbmp", 5, 20, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved_as);
    Box box;
    box.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File(c.file))});
    EXPECT_EQ(box.Get("ImageWidth"), TCallValue(c.width));
    EXPECT_EQ(box.Get("ImageHeight"), TCallValue(c.height));
    const TCallValue bytes = box.Ok("WriteBinary", Accessor::Call, {c.code});
    ASSERT_TRUE(std::holds_alternative<pictavo::TBytes>(bytes));
    const size_t size = std::get<pictavo::TBytes>(bytes).size();
    EXPECT_EQ(box.Ok("NewFileSize", Accessor::Call, {c.code}),
              TCallValue(static_cast<int64_t>(size)));
    box.Ok("SaveToFile", Accessor::Call, {Wide(dir_.File(c.saved_as))});
    EXPECT_EQ(ReadBytes(dir_.File(c.saved_as)), std::get<pictavo::TBytes>(bytes));

    Box copy;
    copy.Ok("ReadBinary", Accessor::Call, {c.code, bytes});
    EXPECT_EQ(copy.Get("ImageWidth"), TCallValue(c.width));
    EXPECT_EQ(copy.Ok("WriteBinary", Accessor::Call, {c.code}), bytes);
  }
}

// A GIF whose logical screen is 0 pixels wide and 32 high, its one frame the same. Other
// libraries keep such a file to test that readers refuse it.
const pictavo::TBytes kZeroWidthGif = {'G', 'I', 'F', '8', '9', 'a', 0,   0,    32, 0,  0x80, 0,
                                       0,   0,   0,   0,   255, 255, 255, ',',  0,  0,  0,    0,
                                       0,   0,   32,  0,   0,   2,   1,   0x2C, 0,  ';'};

TEST_F(FormatsControl, AGifWithoutPixelsIsRefusedAndNothingIsWritten) {
  WriteBytes(dir_.File("zero_width.gif"), kZeroWidthGif);
  const std::vector<std::string> outputs = {"out.png", "out.bmp", "out.gif", "out.tif"};
  Box fresh;
  const MemberOutcome refused =
      fresh.Invoke("LoadFromFile", Accessor::Call, {Wide(dir_.File("zero_width.gif"))});
  EXPECT_EQ(refused.hresult, pictavo::kEUnexpected);
  EXPECT_EQ(refused.message, "Invalid image dimensions");
  const MemberOutcome bytes =
      fresh.Invoke("ReadBinary", Accessor::Call, {int64_t{1}, kZeroWidthGif});
  EXPECT_EQ(bytes.hresult, pictavo::kEUnexpected);
  EXPECT_EQ(bytes.message, "The ReadBinary method has failed to read an image.");
  EXPECT_EQ(fresh.Get("ImageWidth"), TCallValue(int64_t{0}));
  for (const std::string& name : outputs) {
    fresh.Invoke("SaveToFile", Accessor::Call, {Wide(dir_.File(name))});
    EXPECT_FALSE(std::filesystem::exists(dir_.File(name))) << name;
  }

  // The picture shown before stays, and it is what a save writes.
  Box shown;
  shown.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("in.pcx"))});
  EXPECT_EQ(
      shown.Invoke("LoadFromFile", Accessor::Call, {Wide(dir_.File("zero_width.gif"))}).message,
      "Invalid image dimensions");
  EXPECT_EQ(shown.Get("ImageWidth"), TCallValue(int64_t{47}));
  for (const std::string& name : outputs) {
    shown.Ok("SaveToFile", Accessor::Call, {Wide(dir_.File(name))});
    EXPECT_EQ(Capture("identify -format '%w %h' '" + dir_.File(name) + "' 2>&1"), "47 29") << name;
  }
  shown.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("in.wbmp"))});
  EXPECT_EQ(shown.Get("ImageWidth"), TCallValue(int64_t{20}));
}

TEST_F(FormatsControl, PsdKeepsFileInfoAndDpiAndTellsCmyk) {
  Box box;
  box.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("cmyk.psd"))});
  EXPECT_EQ(box.Get("WasCMYK"), TCallValue(true));
  box.Ok("FFO_Caption", Accessor::Put, {u"Quay"});
  box.Ok("FFO_KeywordsAdd", Accessor::Call, {u"harbour"});
  box.Ok("XDPI", Accessor::Put, {int64_t{300}});
  box.Ok("YDPI", Accessor::Put, {int64_t{150}});
  box.Ok("SaveToFile", Accessor::Call, {Wide(dir_.File("kept.psd"))});
  // The size count carries the file info but no resolution block (38 bytes).
  const TCallValue bytes = box.Ok("WriteBinary", Accessor::Call, {int64_t{6}});
  EXPECT_EQ(box.Ok("NewFileSize", Accessor::Call, {int64_t{6}}),
            TCallValue(static_cast<int64_t>(std::get<pictavo::TBytes>(bytes).size() - 38)));

  Box back;
  back.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("kept.psd"))});
  EXPECT_EQ(back.Get("FFO_Caption"), TCallValue(std::u16string(u"Quay")));
  EXPECT_EQ(back.Ok("FFO_Keywords", Accessor::Get, {int64_t{0}}),
            TCallValue(std::u16string(u"harbour")));
  EXPECT_EQ(back.Get("XDPI"), TCallValue(int64_t{300}));
  EXPECT_EQ(back.Get("YDPI"), TCallValue(int64_t{150}));
  EXPECT_EQ(back.Get("WasCMYK"), TCallValue(false));  // we write RGB
}

// A PSD's EXIF reads as the file holds it, with or without a resolution block of its own and
// whatever that block says.
TEST_F(FormatsControl, PsdExifResolutionIsWhatTheFileHolds) {
  ASSERT_TRUE(Shell(dir_,
                    "convert colour.ppm -depth 8 bare.psd && "
                    "convert colour.ppm -depth 8 -units PixelsPerInch -density 300 dense.psd && "
                    "exiftool -q -overwrite_original -EXIF:XResolution=72 -EXIF:YResolution=96 "
                    "-EXIF:ResolutionUnit=inches -EXIF:Artist=Ann bare.psd dense.psd"));
  for (const char* name : {"bare.psd", "dense.psd"}) {
    const std::string held =
        Capture("exiftool -s3 -EXIF:XResolution -EXIF:YResolution '" + dir_.File(name) + "'");
    ASSERT_EQ(held, "72\n96\n") << name;
    Box box;
    box.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File(name))});
    std::string shown;
    for (const char16_t* tag : {u"XResolution", u"YResolution"}) {
      const auto value =
          std::get<std::u16string>(box.Ok("ExifValueByName", Accessor::Get, {std::u16string(tag)}));
      shown += std::string(value.begin(), value.end()) + "\n";
    }
    EXPECT_EQ(shown, "72/1\n96/1\n") << name;
  }
}

// What the control lists of the loaded file's EXIF, "name=value" a line.
std::vector<std::string> ExifListed(Box& box) {
  std::vector<std::string> lines;
  const auto count = std::get<int64_t>(box.Get("ExifCount"));
  for (int64_t i = 0; i < count; ++i) {
    const auto name = std::get<std::u16string>(box.Ok("ExifName", Accessor::Get, {i}));
    const auto value = std::get<std::u16string>(box.Ok("ExifValueByIndex", Accessor::Get, {i}));
    lines.push_back(std::string(name.begin(), name.end()) + "=" +
                    std::string(value.begin(), value.end()));
  }
  return lines;
}

// Copies a PSD with a second EXIF or GPS pointer in its EXIF block's IFD0 (first or last; the
// directory moved to the block's end) that leads `into` bytes into the directory the file's own
// pointer leads to: python3 second_pointer.py <from> <to> exif|gps <into> first|last.
constexpr const char* kSecondPointerScript = R"(import struct,sys
src,dst,kind,into,first=sys.argv[1],sys.argv[2],sys.argv[3],int(sys.argv[4]),sys.argv[5]=="first"
d=bytearray(open(src,"rb").read())
at=26; at+=4+struct.unpack(">I",d[at:at+4])[0]
length=struct.unpack(">I",d[at:at+4])[0]; p=at+4
while True:
    rid=struct.unpack(">H",d[p+4:p+6])[0]; n=d[p+6]; q=p+7+n+(n+1)%2
    size=struct.unpack(">I",d[q:q+4])[0]
    if rid==0x0422: break
    p=q+4+size+size%2
t=bytearray(d[q+4:q+4+size]); e=">" if t[:2]==b"MM" else "<"
g=lambda a,k: struct.unpack(e+("H" if k==2 else "I"),t[a:a+k])[0]
ifd0=g(4,4); count=g(ifd0,2); tag={"exif":0x8769,"gps":0x8825}[kind]
own=next(ifd0+2+12*i for i in range(count) if g(ifd0+2+12*i,2)==tag)
entry=struct.pack(e+"HHII",tag,4,1,g(own+8,4)+into)
entries=bytes(t[ifd0+2:ifd0+2+12*count]); entries=entry+entries if first else entries+entry
t+=b"\0"*(len(t)%2); moved=len(t)
t+=struct.pack(e+"H",count+1)+entries+t[ifd0+2+12*count:ifd0+6+12*count]
t[4:8]=struct.pack(e+"I",moved)
t+=b"\0"*(len(t)%2)
d[q:q+4]=struct.pack(">I",len(t)); d[at:at+4]=struct.pack(">I",length+len(t)-size-size%2)
d[q+4:q+4+size+size%2]=t
open(dst,"wb").write(d)
)";

// A PSD whose EXIF block has a second EXIF or GPS pointer that leads into the file's directory
// (at the start of its second entry, or one byte in), before the file's own pointer or behind it:
// exiftool reads the directory once, and the control lists the file's entries, all of them read,
// as it lists them without that pointer.
TEST_F(FormatsControl, PsdExifWithASecondPointerIntoItsDirectoryReadsOnce) {
  velmora::test::WriteAll(dir_.File("second_pointer.py"), kSecondPointerScript);
  ASSERT_TRUE(Shell(dir_,
                    "convert colour.ppm -depth 8 camera.psd && exiftool -q -overwrite_original "
                    "-EXIF:Make=Cam -ExposureTime=1/250 -FNumber=2.8 -ISO=200 -GPSLatitudeRef=N "
                    "-GPSLatitude=10.5 -GPSAltitude=100 camera.psd"));
  const std::string kRead = "exiftool -a -G1 -s -n -EXIF:all '";
  const std::string found = Capture(kRead + dir_.File("camera.psd") + "'");
  ASSERT_NE(found.find("GPSAltitude"), std::string::npos) << found;
  Box camera;
  camera.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("camera.psd"))});
  const std::vector<std::string> listed = ExifListed(camera);
  ASSERT_NE(std::find(listed.begin(), listed.end(), "ExposureTime=1/250"), listed.end());
  for (const char* kind : {"exif", "gps"})
    for (const char* into : {"14", "1"})
      for (const char* order : {"first", "last"}) {
        SCOPED_TRACE(std::string(kind) + " + " + into + ", " + order);
        ASSERT_TRUE(Shell(dir_, std::string("python3 second_pointer.py camera.psd pointer.psd ") +
                                    kind + " " + into + " " + order));
        EXPECT_EQ(Capture(kRead + dir_.File("pointer.psd") + "'"), found);
        Box box;
        box.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File("pointer.psd"))});
        EXPECT_EQ(box.Get("ExifIncompleteReason"), TCallValue(std::u16string()));
        EXPECT_EQ(ExifListed(box), listed);
      }
}

// The pixels of a saved file as an outside reader sees them: netpbm for PCX (ImageMagick shows
// a two-colour PCX as black and white whatever its palette), ImageMagick for the others.
RgbaImage ReadSaved(const ScratchDir& dir, const std::string& path) {
  if (!path.ends_with(".pcx")) return ReadWithImageMagick(dir, path);
  const std::string ppm = path + ".ppm";
  if (!Run("pcxtoppm '" + path + "' > '" + ppm + "' 2>/dev/null")) return {};
  return ReadWithImageMagick(dir, ppm);
}

void ExpectSameColours(const RgbaImage& back, const RgbaImage& original) {
  ASSERT_EQ(back.rgba.size(), original.rgba.size());
  int mismatches = 0;
  for (int y = 0; y < back.height; ++y)
    for (int x = 0; x < back.width; ++x)
      if (!std::equal(back.At(x, y), back.At(x, y) + 3, original.At(x, y)) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(back.At(x, y)[0]) << ","
                      << int(back.At(x, y)[1]) << "," << int(back.At(x, y)[2]) << " for "
                      << int(original.At(x, y)[0]) << "," << int(original.At(x, y)[1]) << ","
                      << int(original.At(x, y)[2]);
  EXPECT_EQ(mismatches, 0);
}

// Pictures in every layout the readers leave, saved in every format. The lossless outputs keep
// each pixel's colour as ImageMagick reads the source (alpha dropped); the others are read back
// at their size.
TEST_F(FormatsControl, EveryLoadedLayoutIsSavedInEveryFormat) {
  // Grey levels that are not multiples of 17, so a 4-bit grey sample cannot hold them.
  std::string grey16 = "P5\n16 3\n255\n", grey4 = "P5\n9 4\n255\n";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) grey16 += static_cast<char>(((x + 5 * y) % 16) * 13 + 5);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) grey4 += "\x07\x64\xb4\xf0"[(x + y) % 4];
  velmora::test::WriteAll(dir_.File("grey16.pgm"), grey16);
  velmora::test::WriteAll(dir_.File("grey4.pgm"), grey4);
  const std::string alpha = " -alpha set -channel A -fx 'i/w' +channel ";
  const std::string indexed = " -strip -define png:exclude-chunk=bKGD -define png:color-type=3 ";
  ASSERT_TRUE(Shell(
      dir_, "convert -size 23x17 gradient:red-blue" + alpha +
                "-define bmp:format=bmp4 bgra.bmp && " + "convert -size 23x17 gradient:red-blue" +
                alpha + "-define bmp3:alpha=true BMP3:v3.bmp && " +
                "convert colour.ppm -define bmp:subtype=RGB555 c555.bmp && "
                "convert colour.ppm -define bmp:subtype=RGB565 c565.bmp && "
                "convert grey16.pgm" +
                indexed +
                "-define png:bit-depth=4 grey16.png && "
                "convert grey4.pgm" +
                indexed +
                "-define png:bit-depth=2 grey4.png && "
                "convert mono.pbm +level-colors navy,orange" +
                indexed +
                "-define png:bit-depth=1 duo.png && "
                "convert colour.ppm -colors 200 palette.gif && convert grey.pgm grey.png"));
  const struct {
    const char* file;
    bool colour_palette;  // saved as an indexed PSD, which ImageMagick 6 cannot read at all
  } sources[] = {{"bgra.bmp", false}, {"v3.bmp", false},     {"c555.bmp", false},
                 {"c565.bmp", false}, {"grey16.png", false}, {"grey4.png", false},
                 {"duo.png", true},   {"palette.gif", true}, {"grey.png", false},
                 {"in.pcx", false}};
  const struct {
    const char* extension;
    bool lossless;
  } outputs[] = {{"bmp", true},  {"png", true},  {"tif", true},   {"psd", true}, {"pcx", true},
                 {"gif", false}, {"jpg", false}, {"wbmp", false}, {"pdf", false}};
  for (const auto& source : sources) {
    const RgbaImage original = ReadWithImageMagick(dir_, dir_.File(source.file));
    ASSERT_GT(original.width, 0) << source.file;
    Box box;
    box.Ok("LoadFromFile", Accessor::Call, {Wide(dir_.File(source.file))});
    for (const auto& output : outputs) {
      const std::string saved = dir_.File(std::string(source.file) + "." + output.extension);
      SCOPED_TRACE(saved);
      box.Ok("SaveToFile", Accessor::Call, {Wide(saved)});
      if (std::string_view(output.extension) == "pdf") {
        EXPECT_TRUE(velmora_test::Run("qpdf --check '" + saved + "' >/dev/null 2>&1"));
        EXPECT_EQ(Capture("pdfimages -list '" + saved + "' | awk 'NR == 3 { print $4, $5 }'"),
                  std::to_string(original.width) + " " + std::to_string(original.height) + "\n");
        continue;
      }
      if (std::string_view(output.extension) == "tif") {
        EXPECT_EQ(Capture("tiffinfo '" + saved + "' 2>&1 >/dev/null"), "");
      }
      if (source.colour_palette && std::string_view(output.extension) == "psd") continue;
      const RgbaImage back = ReadSaved(dir_, saved);
      EXPECT_EQ(back.width, original.width);
      EXPECT_EQ(back.height, original.height);
      if (output.lossless) ExpectSameColours(back, original);
    }
  }
}

// Files whose data justify their pixels still stay within the process-wide pixel budget.
TEST_F(FormatsControl, EachReaderAsksThePixelBudgetFirst) {
  pictavo::TPSDImage psd;
  pictavo::TPCXImage pcx;
  pictavo::TWBMPImage wbmp;
  const struct {
    plat::TGraphic* codec;
    const char* file;
  } cases[] = {{&psd, "in.psd"}, {&pcx, "in.pcx"}, {&wbmp, "in.wbmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    plat::SetPixelBudget(40);  // below each picture, above nothing
    try {
      c.codec->LoadFromFile(dir_.File(c.file));
      ADD_FAILURE() << "loaded";
    } catch (const plat::EImageTooLarge& e) {
      EXPECT_STREQ(e.what(), plat::kImageTooLarge);
    }
    plat::SetPixelBudget(0);
    c.codec->LoadFromFile(dir_.File(c.file));
    EXPECT_FALSE(c.codec->GetEmpty());
  }
}

}  // namespace
}  // namespace velmora_test
