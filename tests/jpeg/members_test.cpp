// The EXIF and IPTC members of the control, called by dispatch id through IDispatch::Invoke.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "control/activex/imagebox_interface.h"
#include "control/activex/imagebox_table.h"
#include "jpeg/jpeg_fixtures.h"
#include "platform/base/text.h"
#include "platform/com/errorinfo.h"
#include "platform/com/object.h"
#include "support/maker_note_fixture.h"

extern "C" plat::com::HRESULT DllGetClassObject(const plat::com::CLSID&, const plat::com::IID&,
                                                void**);

namespace pictavo {
namespace {

using namespace pictavo::jpegtest;
using plat::com::Variant;

// What a member answered, in a form tests can compare.
using TValue = std::variant<std::monostate, int64_t, double, bool, std::u16string>;

TValue ValueOf(const Variant& v) {
  switch (v.vt) {
    case plat::com::VT_BSTR:
      return v.ToUtf16();
    case plat::com::VT_BOOL:
      return v.boolVal != 0;
    case plat::com::VT_R8:
      return v.dblVal;
    case plat::com::VT_DATE:
      return static_cast<double>(v.date.value);
    case plat::com::VT_I4:
      return int64_t{v.lVal};
    case plat::com::VT_I2:
      return int64_t{v.iVal};
    default:
      return std::monostate();
  }
}

Variant ArgOf(const TValue& value) {
  if (const auto* text = std::get_if<std::u16string>(&value))
    return Variant(std::u16string_view(*text));
  if (const auto* number = std::get_if<int64_t>(&value))
    return Variant(static_cast<int32_t>(*number));
  if (const auto* real = std::get_if<double>(&value)) return Variant(*real);
  if (const auto* truth = std::get_if<bool>(&value)) return Variant(*truth);
  return Variant();
}

// One ImageBox created through its class factory, called as a late-bound host calls it.
class Control {
 public:
  Control() {
    plat::com::ComPtr<plat::com::IClassFactory> factory;
    EXPECT_EQ(
        DllGetClassObject(ax::kImageBoxClsid, plat::com::IClassFactory::kIid, factory.OutVoid()),
        plat::com::S_OK);
    plat::com::ComPtr<plat::com::IUnknown> object;
    factory->CreateInstance(nullptr, plat::com::IUnknown::kIid, object.OutVoid());
    proxy_ = std::make_unique<ax::ImageBoxProxy>(object);
  }

  TValue Get(const char* name, std::vector<TValue> args = {}) {
    return Invoke(name, plat::com::DISPATCH_PROPERTYGET, std::move(args));
  }
  void Put(const char* name, std::vector<TValue> args) {
    Invoke(name, plat::com::DISPATCH_PROPERTYPUT, std::move(args));
  }
  TValue Call(const char* name, std::vector<TValue> args = {}) {
    return Invoke(name, plat::com::DISPATCH_METHOD, std::move(args));
  }
  // The error message of the last call; empty when it succeeded.
  const std::string& Error() const { return error_; }
  void NewImage() { Call("NewImage", {int64_t{4}, int64_t{4}}); }

 private:
  TValue Invoke(const char* name, uint16_t flags, std::vector<TValue> args) {
    const MemberInfo* member = FindMember(name);
    EXPECT_NE(member, nullptr) << name;
    if (!member) return {};
    std::vector<Variant> packed;
    for (const TValue& arg : args) packed.push_back(ArgOf(arg));
    std::vector<plat::com::VARIANT> raw(packed.begin(), packed.end());
    error_.clear();
    try {
      return ValueOf(proxy_->Invoke(member->dispid, flags, raw));
    } catch (const plat::com::EOleException& e) {
      error_ = e.what();
      EXPECT_EQ(error_.rfind("Not available", 0), std::string::npos) << name;
      return {};
    }
  }

  std::unique_ptr<ax::ImageBoxProxy> proxy_;
  std::string error_;
};

TValue Text(const std::u16string& text) {
  return text;
}
TValue Long(int64_t value) {
  return value;
}

TEST(MetadataMembers, RowsCarryTheirDispatchIds) {
  const std::pair<const char*, int32_t> rows[] = {
      {"FFO_Caption", 96},       {"FFO_AuthorsPosition", 250}, {"FFO_Keywords", 115},
      {"HasFileInfo", 95},       {"ExifSetAttribute", 306},    {"ExifDataType", 313},
      {"OverwriteMetaData", 174}};
  for (const auto& [name, dispid] : rows) {
    ASSERT_NE(FindMember(dispid), nullptr) << name;
    EXPECT_EQ(FindMember(dispid)->name, name);
  }
}

TEST(MetadataMembers, EveryFieldReadsBackWhatWasSet) {
  Control control;
  control.NewImage();
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(false));
  int n = 0;
  for (const MemberInfo& m : ImageBoxMembers()) {
    std::string name = m.name;
    bool indexed = name == "FFO_Keywords" || name == "FFO_SuppCat";
    if (name.rfind("FFO_", 0) != 0 || !m.Has(Accessor::Put) || indexed) continue;
    ++n;
    TValue value;
    // The current value tells the member's type.
    TValue current = control.Get(m.name.c_str());
    if (std::holds_alternative<std::u16string>(current))
      value = Text(u"\u20AC " + std::u16string(name.begin(), name.end()) + u" \u00E9");
    else if (std::holds_alternative<double>(current))
      value = 38113.5 + n;
    else if (std::holds_alternative<bool>(current))
      value = true;
    else
      value = Long(3);
    control.Put(m.name.c_str(), {value});
    EXPECT_EQ(control.Get(m.name.c_str()), value) << name;
  }
  EXPECT_EQ(n, 57);
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(true));
  // Second names share their field.
  control.Put("FFO_Title", {Text(u"t")});
  EXPECT_EQ(control.Get("FFO_ObjectName"), Text(u"t"));
  control.Put("FFO_Byline", {Text(u"b")});
  EXPECT_EQ(control.Get("FFO_Author"), Text(u"b"));
  control.Put("FFO_Urgency", {Long(300)});
  EXPECT_EQ(control.Get("FFO_Urgency"), Long(44));
  // A character without a Windows-1252 equivalent is kept as it is.
  control.Put("FFO_City", {Text(u"\u4E2D")});
  EXPECT_EQ(control.Get("FFO_City"), Text(u"\u4E2D"));
  control.Call("FFO_Clear");
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(false));
  control.Put("FFO_Caption", {Text(u"")});
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(true));
}

TEST(MetadataMembers, KeywordListEdits) {
  Control control;
  control.NewImage();
  EXPECT_EQ(control.Call("FFO_KeywordsAdd", {Text(u"a")}), Long(0));
  EXPECT_EQ(control.Call("FFO_KeywordsAdd", {Text(u"b")}), Long(1));
  EXPECT_EQ(control.Get("FFO_KeywordsCount"), Long(2));
  EXPECT_EQ(control.Get("FFO_Keywords", {Long(5)}), Text(u""));
  control.Get("FFO_Keywords", {Long(-1)});
  EXPECT_EQ(control.Error(), "List index out of bounds (-1)");
  control.Call("FFO_KeywordsInsert", {Long(2), Text(u"c")});
  EXPECT_EQ(control.Error(), "");
  control.Call("FFO_KeywordsInsert", {Long(4), Text(u"d")});
  EXPECT_EQ(control.Error(), "List index out of bounds (4)");
  control.Call("FFO_KeywordsInsert", {Long(0), Text(u"z")});
  control.Put("FFO_Keywords", {Long(1), Text(u"A")});
  control.Put("FFO_Keywords", {Long(9), Text(u"ignored")});
  control.Call("FFO_KeywordsDelete", {Long(3)});
  std::vector<TValue> items;
  for (int64_t i = 0; i < 3; ++i) items.push_back(control.Get("FFO_Keywords", {Long(i)}));
  EXPECT_EQ(items, (std::vector<TValue>{Text(u"z"), Text(u"A"), Text(u"b")}));
  control.Call("FFO_KeywordsDelete", {Long(-2)});
  EXPECT_EQ(control.Error(), "List index out of bounds (-2)");
  control.Call("FFO_KeywordsClear");
  EXPECT_EQ(control.Get("FFO_KeywordsCount"), Long(0));
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(true));
  EXPECT_EQ(control.Call("FFO_SuppCatAdd", {Text(u"s")}), Long(0));
  EXPECT_EQ(control.Get("FFO_SuppCat", {Long(0)}), Text(u"s"));
}

TEST(MetadataMembers, ExifAttributes) {
  Control control;
  control.NewImage();
  EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"make"), Text(u"ACME")}), TValue(true));
  EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Orientation"), Text(u"70000")}),
            TValue(false));
  EXPECT_EQ(control.Get("ExifCount"), Long(2));
  EXPECT_EQ(control.Get("ExifName", {Long(0)}), Text(u"Make"));
  EXPECT_EQ(control.Get("ExifValueByIndex", {Long(1)}), Text(u"30,32,32,30"));
  EXPECT_EQ(control.Get("ExifValueByIndex", {Long(2)}), Text(u""));
  EXPECT_EQ(control.Get("ExifValueByName", {Text(u"MAKE")}), Text(u"ACME"));
  EXPECT_EQ(control.Call("ExifDelete", {Text(u"Make")}), TValue(true));
  EXPECT_EQ(control.Call("ExifDelete", {Text(u"Make")}), TValue(false));
  control.Call("ExifClear");
  EXPECT_EQ(control.Get("ExifCount"), Long(0));
  EXPECT_EQ(control.Get("ExifConvertUTF8"), TValue(true));

  EXPECT_EQ(control.Call("ExifAttributeName", {Long(0x010F)}), Text(u"Make"));
  EXPECT_EQ(control.Call("ExifAttributeName", {Long(70000)}), Text(u""));
  EXPECT_EQ(control.Call("ExifDataType", {Text(u"XResolution")}), Long(5));
  EXPECT_EQ(control.Call("ExifDataCount", {Text(u"GPSLatitude")}), Long(3));
  EXPECT_EQ(control.Call("RationalToReal", {Text(u"1/4")}), TValue(0.25));
  control.Call("RationalToReal", {Text(u"1/0")});
  EXPECT_EQ(control.Error(), "Conversion error - division by zero.");
  EXPECT_EQ(control.Call("ExifDateToString", {0.0}), Text(u"1899:12:30 00:00:00"));
  control.Call("ExifStringToDate", {Text(u"2004:13:06 10:11:12")});
  EXPECT_NE(control.Error(), "");
}

TEST(MetadataMembers, InfoFileSaveAndLoadRoundTrip) {
  TScratch scratch;
  Control control;
  control.NewImage();
  control.Put("FFO_Caption", {Text(u"caption \u00E9")});
  control.Put("FFO_DateCreated", {38113.0});
  control.Put("FFO_CopyrightFlag", {true});
  control.Put("FFO_ImageURL", {Text(u"http://example.invalid/")});
  control.Call("FFO_KeywordsAdd", {Text(u"k1")});
  std::u16string file = std::filesystem::path(scratch.Path("info.ffo")).u16string();
  control.Call("FFO_Save", {Text(file)});
  EXPECT_EQ(control.Error(), "");
  control.Call("FFO_Clear");
  EXPECT_EQ(control.Get("FFO_Caption"), Text(u""));
  control.Call("FFO_Load", {Text(file)});
  EXPECT_EQ(control.Error(), "");
  EXPECT_EQ(control.Get("FFO_Caption"), Text(u"caption \u00E9"));
  EXPECT_EQ(control.Get("FFO_DateCreated"), TValue(38113.0));
  EXPECT_EQ(control.Get("FFO_CopyrightFlag"), TValue(true));
  EXPECT_EQ(control.Get("FFO_ImageURL"), Text(u"http://example.invalid/"));
  EXPECT_EQ(control.Get("FFO_Keywords", {Long(0)}), Text(u"k1"));
  EXPECT_EQ(control.Get("HasFileInfo"), TValue(true));
  control.Call("FFO_Load", {Text(file + u".missing")});
  EXPECT_EQ(control.Error(), "Info file not found.");

  Control empty;  // without an image nothing happens, not even for a missing file
  empty.Call("FFO_Load", {Text(file + u".missing")});
  EXPECT_EQ(empty.Error(), "");
  empty.Put("FFO_Caption", {Text(u"x")});
  EXPECT_EQ(empty.Get("FFO_Caption"), Text(u""));
  EXPECT_EQ(empty.Call("FFO_KeywordsAdd", {Text(u"x")}), Long(0));
  EXPECT_EQ(empty.Call("ExifDelete", {Text(u"Make")}), TValue(false));
}

TEST(MetadataMembers, JpegSaveLoadAndOverwriteThroughTheControl) {
  TScratch scratch;
  std::u16string file = std::filesystem::path(scratch.Path("a.jpg")).u16string();
  Control control;
  control.NewImage();
  control.Put("FFO_Caption", {Text(u"first")});
  control.Call("ExifSetAttribute", {Text(u"Model"), Text(u"M1")});
  control.Call("SaveToFile", {Text(file)});
  ASSERT_EQ(control.Error(), "");
  EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:Caption-Abstract -EXIF:Model a.jpg"), "first\nM1\n");

  Control reader;
  reader.Call("LoadFromFile", {Text(file)});
  ASSERT_EQ(reader.Error(), "");
  EXPECT_EQ(reader.Get("FFO_Caption"), Text(u"first"));
  EXPECT_EQ(reader.Get("ExifValueByName", {Text(u"Model")}), Text(u"M1"));
  reader.Put("FFO_Caption", {Text(u"second")});
  std::vector<uint8_t> scan = ScanData(ReadBytes(scratch.Path("a.jpg")));
  reader.Call("OverwriteMetaData", {Text(file)});
  ASSERT_EQ(reader.Error(), "");
  EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:Caption-Abstract a.jpg"), "second\n");
  EXPECT_EQ(ScanData(ReadBytes(scratch.Path("a.jpg"))), scan);

  Control empty;
  empty.Call("OverwriteMetaData", {Text(file)});
  EXPECT_EQ(empty.Error(), "Error overwriting JPEG Meta Data.");
  empty.Call("OverwriteMetaData", {Text(file + u"x")});
  EXPECT_EQ(empty.Error(), "File not found: a.jpgx");
}

// Files whose EXIF holds an entry longer than the control converts, valid for exiftool: in
// IFD0 before everything else, and in the EXIF directory of a camera-like block with GPS data
// and a thumbnail. The control lists every other entry; saves as new files and a write-back
// after an edit carry the long entry as exiftool reads it in the source.
TEST(MetadataMembers, ExifBehindAnOverlongEntryIsListedAndCarriedByEverySave) {
  const struct {
    const char* what;
    std::string tags;
    std::string entry;               // the overlong one, as exiftool names it
    std::vector<std::string> after;  // attributes standing after it, named alike
  } cases[] = {
      {"long description",
       "'-ImageDescription<=long.txt' -Make=Acme -Artist=Ann -ExifImageWidth=64 "
       "-ExifImageHeight=48 \"-DateTimeOriginal=2024:05:06 "
       "07:08:09\"",
       "ImageDescription",
       {"Make", "Artist", "DateTimeOriginal"}},
      {"long user comment",
       "-Make=Acme -Model=X1 -ExposureTime=0.008 -ExifImageWidth=64 -ExifImageHeight=48 "
       "'-UserComment<=long.txt' -FlashpixVersion=0100 -ColorSpace=sRGB -GPSLatitude=59.9 "
       "-GPSLatitudeRef=N \"-ThumbnailImage<=thumb.jpg\"",
       "UserComment",
       {"FlashpixVersion", "ColorSpace", "GPSLatitudeRef", "GPSLatitude"}},
  };
  // Each way the picture leaves the control: the file it writes and what it does first. The
  // same done to the source without its long entry gives the warnings to expect.
  const struct {
    const char* how;
    const char* file;
    std::u16string artist;  // set before writing; none when empty
  } saves[] = {
      {"save as a new JPEG", "copy.jpg", u""},
      {"save as a new TIFF", "copy.tif", u""},
      {"edit and save as a new JPEG", "edited.jpg", u"Bob"},
      {"edit and write back", "long.jpg", u"Bob"},
  };
  for (const auto& c : cases) {
    TScratch scratch;
    Shell(scratch,
          "convert -size 64x48 gradient:red-blue long.jpg && convert -size 16x12 xc:navy "
          "thumb.jpg && head -c 5000 /dev/urandom | base64 -w0 > long.txt && "
          "exiftool -q -overwrite_original " +
              c.tags + " long.jpg");
    ASSERT_EQ(ExifTool(scratch, "-s3 -validate long.jpg"), "OK\n") << c.what;
    const auto read = [&scratch](const std::string& file, const std::string& tag) {
      return ExifTool(scratch, "-b -n -EXIF:" + tag + " " + file);
    };
    const std::string entry = read("long.jpg", c.entry);
    ASSERT_GT(entry.size(), 5000u) << c.what;
    std::vector<std::string> after;
    for (const std::string& tag : c.after) after.push_back(read("long.jpg", tag));
    const std::u16string source = std::filesystem::path(scratch.Path("long.jpg")).u16string();
    Shell(scratch, "exiftool -q -EXIF:" + c.entry + "= -o short.jpg long.jpg");

    Control listed;
    listed.Call("LoadFromFile", {Text(source)});
    ASSERT_EQ(listed.Error(), "") << c.what;
    EXPECT_EQ(listed.Get("ExifIncompleteReason"), Text(u"")) << c.what;
    const TValue note = listed.Get("ExifKeptNote");
    ASSERT_TRUE(std::holds_alternative<std::u16string>(note)) << c.what;
    EXPECT_NE(plat::com::Bstr(std::get<std::u16string>(note)).Utf8().find(c.entry),
              std::string::npos)
        << c.what;
    const auto listed_value = [&listed](const std::string& tag) {
      const std::string name = tag == "FlashpixVersion" ? "FlashPixVersion" : tag;
      return listed.Get("ExifValueByName", {Text(plat::Utf8ToUtf16(name))});
    };
    EXPECT_EQ(listed_value("Make"), Text(plat::Utf8ToUtf16(read("long.jpg", "Make")))) << c.what;
    for (const std::string& tag : c.after) EXPECT_NE(listed_value(tag), Text(u"")) << tag;

    for (const auto& save : saves) {
      const bool write_back = std::string(save.file) == "long.jpg";
      const auto saved = [&](const std::string& from, const std::string& to) {
        Control control;
        control.Call("LoadFromFile", {Text(plat::Utf8ToUtf16(scratch.Path(from)))});
        if (!save.artist.empty()) {
          EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Artist"), Text(save.artist)}),
                    TValue(true));
        }
        control.Call(write_back ? "OverwriteMetaData" : "SaveToFile",
                     {Text(plat::Utf8ToUtf16(scratch.Path(write_back ? from : to)))});
        EXPECT_EQ(control.Error(), "") << c.what << ", " << save.how << ": " << from;
        return ExifTool(scratch, "-validate -warning -a -s -s " + (write_back ? from : to));
      };
      const std::string expected_warnings = saved("short.jpg", "short-" + std::string(save.file));
      EXPECT_EQ(saved("long.jpg", save.file), expected_warnings) << c.what << ", " << save.how;
      EXPECT_EQ(read(save.file, c.entry), entry) << c.what << ", " << save.how;
      for (size_t i = 0; i < c.after.size(); ++i) {
        const bool edited = !save.artist.empty() && c.after[i] == "Artist";
        EXPECT_EQ(read(save.file, c.after[i]), edited ? plat::Utf16ToUtf8(save.artist) : after[i])
            << c.what << ", " << save.how << ": " << c.after[i];
      }
    }
  }
}

// A TIFF whose EXIF holds an entry past what the control keeps: it is read in part. Changes are
// refused at once, a save as a new file says why and writes nothing, and an IPTC write-back
// keeps the file's EXIF as it was.
TEST(MetadataMembers, ExifReadInPartRefusesChangesAndSavesThatWouldLoseIt) {
  TScratch scratch;
  Shell(scratch,
        "convert -size 24x16 xc:tan -depth 8 big.tif && head -c 1200000 /dev/zero | tr '\\0' d "
        "> long.txt && exiftool -q -overwrite_original '-EXIF:ImageDescription<=long.txt' "
        "-EXIF:Artist=Ann big.tif");
  ASSERT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist big.tif"), "Ann\n");
  const std::u16string file = std::filesystem::path(scratch.Path("big.tif")).u16string();
  Control control;
  control.Call("LoadFromFile", {Text(file)});
  ASSERT_EQ(control.Error(), "");
  EXPECT_EQ(control.Get("ExifValueByName", {Text(u"Artist")}), Text(u"Ann"));
  const TValue reason = control.Get("ExifIncompleteReason");
  ASSERT_TRUE(std::holds_alternative<std::u16string>(reason));
  const std::string why = plat::com::Bstr(std::get<std::u16string>(reason)).Utf8();
  EXPECT_NE(why.find("ImageDescription holds 1200001 values"), std::string::npos) << why;
  const struct {
    const char* member;
    std::vector<TValue> args;
  } changes[] = {
      {"ExifSetAttribute", {Text(u"Artist"), Text(u"Bob")}},
      {"ExifSetAttribute", {Text(u"ImageDescription"), Text(u"short")}},
      {"ExifDelete", {Text(u"Artist")}},
  };
  for (const auto& change : changes) {
    EXPECT_EQ(control.Call(change.member, change.args), TValue(false)) << change.member;
    EXPECT_EQ(control.Get("ExifValueByName", {Text(u"Artist")}), Text(u"Ann")) << change.member;
  }
  for (const char* copy : {"copy.jpg", "copy.tif"}) {
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path(copy)).u16string())});
    EXPECT_NE(control.Error().find(why), std::string::npos) << copy << ": " << control.Error();
    EXPECT_FALSE(std::filesystem::exists(scratch.Path(copy))) << copy;
  }
}

// The warnings exiftool -validate gives for a file, one a line, in the order it gives them.
std::vector<std::string> ValidationWarnings(const TScratch& scratch, const std::string& file) {
  std::vector<std::string> warnings;
  std::istringstream lines(ExifTool(scratch, "-validate -warning -a -s -s " + file));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line.substr(9));
  return warnings;
}

// JPEG and TIFF files saved from pictures with EXIF data: exiftool finds in them no fault their
// source did not have, and reads the attributes the source had. The versions the control states
// for a source without any cover the entries of later versions it carries.
TEST(MetadataMembers, SavedExifRaisesNoWarningItsSourceLacked) {
  TScratch scratch;
  const std::string tags =
      "-Make=Velmora -Model=V1 -Software=Pix -ImageDescription='A rose' -Artist=Jo "
      "-ModifyDate='2024:05:06 07:08:09' -Copyright=Mine -ExposureTime=1/250 "
      "-DateTimeOriginal='2024:05:06 07:08:09' -UserComment=note -GPSLatitude=12.5 "
      "-GPSLatitudeRef=N -GPSProcessingMethod=GPS";
  Shell(scratch,
        "convert rose: -strip plain.jpg && cp plain.jpg exif.jpg && "
        "convert rose: -strip -compress none exif.tif && "
        "exiftool -q -overwrite_original " +
            tags +
            " exif.jpg exif.tif && "
            "exiftool -q -YCbCrPositioning= -ExifImageWidth=70 -ExifImageHeight=46 "
            "-CompressedBitsPerPixel=2 -o unpositioned.jpg exif.jpg && "
            "exiftool -q -o ascii_only.jpg -Software=Pixel -Make=Odd plain.jpg && "
            "exiftool -q -o unversioned.jpg -LensModel=Wide -OffsetTime=+02:00 -GPSAltitude=10 "
            "-GPSHPositioningError=3 -GPSProcessingMethod=GPS plain.jpg && "
            "exiftool -q -overwrite_original -ExifVersion= -GPSVersionID= unversioned.jpg");
  const struct {
    const char* file;
    bool added;  // Artist set to "Jo" by the control before saving
  } sources[] = {{"exif.jpg", false},       {"exif.tif", false}, {"unpositioned.jpg", false},
                 {"ascii_only.jpg", false}, {"plain.jpg", true}, {"unversioned.jpg", true}};
  const std::string compared =
      "-Make -Model -Software -ModifyDate -Artist -ExposureTime -GPSLatitude -GPSProcessingMethod";
  for (const auto& source : sources) {
    const std::vector<std::string> allowed = ValidationWarnings(scratch, source.file);
    Control control;
    control.Call("LoadFromFile",
                 {Text(std::filesystem::path(scratch.Path(source.file)).u16string())});
    ASSERT_EQ(control.Error(), "") << source.file;
    if (source.added) control.Call("ExifSetAttribute", {Text(u"Artist"), Text(u"Jo")});
    for (const char* extension : {".jpg", ".tif"}) {
      const std::string saved = std::string(source.file) + extension;
      SCOPED_TRACE(saved);
      control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path(saved)).u16string())});
      ASSERT_EQ(control.Error(), "");
      for (const std::string& warning : ValidationWarnings(scratch, saved))
        EXPECT_TRUE(std::ranges::count(allowed, warning)) << warning;
      // What exiftool reads of the source with the same change made by exiftool itself.
      const std::string expected =
          Shell(scratch, "exiftool -q -o - " + std::string(source.added ? "-Artist=Jo " : "") +
                             source.file + " | exiftool -s -s " + compared + " -");
      EXPECT_EQ(ExifTool(scratch, "-s -s " + compared + " " + saved), expected);
    }
  }
}

// Texts of every script travel through the control's IPTC members into a JPEG that exiftool reads
// back exactly: Windows-1252 text as before, anything else as UTF-8 under the envelope's
// character set, which then holds every text of the block.
TEST(MetadataMembers, IptcTextsOfEveryScriptAreReadBackByExifToolAsSet) {
  struct Case {
    const char* member;
    std::u16string text;
    const char* tag;
    bool utf8;  // the block needs the UTF-8 character set
  };
  const Case cases[] = {
      {"FFO_Caption", u"Gr\u00FC\u00DFe aus Z\u00FCrich \u20AC", "IPTC:Caption-Abstract", false},
      {"FFO_Byline", u"Jos\u00E9 W\u0105s", "IPTC:By-line", true},
      {"FFO_City", u"\u0141\u00F3d\u017A", "IPTC:City", true},
      {"FFO_Headline", u"\u65E5\u672C\u8A9E\u306E\u898B\u51FA\u3057", "IPTC:Headline", true},
      {"FFO_KeywordsAdd", u"uro \u65E5\u672C", "IPTC:Keywords", true},
  };
  TScratch scratch;
  const std::u16string file = std::filesystem::path(scratch.Path("a.jpg")).u16string();
  for (const Case& c : cases) {
    Control control;
    control.NewImage();
    control.Call("FFO_KeywordsAdd", {Text(u"Grand-m\u00E8re")});
    if (std::string_view(c.member) == "FFO_KeywordsAdd")
      control.Call(c.member, {Text(c.text)});
    else
      control.Put(c.member, {Text(c.text)});
    control.Call("SaveToFile", {Text(file)});
    ASSERT_EQ(control.Error(), "") << c.member;
    const bool keyword = std::string_view(c.member) == "FFO_KeywordsAdd";
    const std::string typed = plat::Utf16ToUtf8(c.text);
    EXPECT_EQ(Shell(scratch, std::string("exiftool -s3 -sep '|' -") + c.tag + " a.jpg"),
              (keyword ? "Grand-m\u00E8re|" + typed : typed) + "\n")
        << c.member;
    if (!keyword) {
      EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:Keywords a.jpg"), "Grand-m\u00E8re\n") << c.member;
    }
    EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:CodedCharacterSet a.jpg"), c.utf8 ? "UTF8\n" : "")
        << c.member;
    // The control reads its own file back as it was set.
    Control reader;
    reader.Call("LoadFromFile", {Text(file)});
    EXPECT_EQ(reader.Get("FFO_Keywords", {Long(0)}), Text(u"Grand-m\u00E8re")) << c.member;
    EXPECT_EQ(keyword ? reader.Get("FFO_Keywords", {Long(1)}) : reader.Get(c.member), Text(c.text))
        << c.member;
  }
}

// A file whose IPTC block is UTF-8 is read as such, and a write-back keeps the whole block in
// UTF-8; a file without the character set is read as Windows-1252 and stays so.
TEST(MetadataMembers, AWriteBackKeepsTheCharacterSetOfTheFile) {
  TScratch scratch;
  ASSERT_EQ(Shell(scratch,
                  "convert -size 8x8 xc:gray utf8.jpg && cp utf8.jpg latin.jpg && "
                  "exiftool -q -overwrite_original -IPTC:CodedCharacterSet=UTF8 "
                  "'-IPTC:City=\u65E5\u672C' utf8.jpg && "
                  "exiftool -q -overwrite_original '-IPTC:City=Z\u00FCrich' latin.jpg && "
                  "exiftool -s3 -IPTC:CodedCharacterSet utf8.jpg"),
            "UTF8\n");
  struct Case {
    const char* name;
    std::u16string city;
    const char* set;  // what exiftool says of the character set afterwards
  };
  const Case cases[] = {{"utf8.jpg", u"\u65E5\u672C", "UTF8\n"}, {"latin.jpg", u"Z\u00FCrich", ""}};
  for (const Case& c : cases) {
    const std::u16string file = std::filesystem::path(scratch.Path(c.name)).u16string();
    Control control;
    control.Call("LoadFromFile", {Text(file)});
    ASSERT_EQ(control.Error(), "") << c.name;
    EXPECT_EQ(control.Get("FFO_City"), Text(c.city)) << c.name;
    control.Put("FFO_Source", {Text(u"Caf\u00E9")});
    control.Call("OverwriteMetaData", {Text(file)});
    ASSERT_EQ(control.Error(), "") << c.name;
    EXPECT_EQ(ExifTool(scratch, std::string("-s3 -IPTC:City -IPTC:Source ") + c.name),
              plat::Utf16ToUtf8(c.city) + "\nCaf\u00E9\n")
        << c.name;
    EXPECT_EQ(ExifTool(scratch, std::string("-s3 -IPTC:CodedCharacterSet ") + c.name), c.set)
        << c.name;
  }
}

// The path of a scratch file as the control's members take it.
std::u16string InScratch(const TScratch& scratch, const std::string& name) {
  return std::filesystem::path(scratch.Path(name)).u16string();
}

// A file-info file (header without URL) holding the given record-2 datasets.
std::string InfoFile(std::initializer_list<std::pair<uint8_t, std::string>> sets) {
  std::string bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9);
  for (const auto& [number, value] : sets)
    bytes += std::string{'\x1C', '\x02', static_cast<char>(number), '\0',
                         static_cast<char>(value.size())} +
             value;
  return bytes;
}

// IPTC times keep the offset from UTC they were given, on every road to a new file: a file's own,
// a file-info file's, and a time set through the member, which keeps its field's. exiftool reads
// TimeCreated, then ReleaseTime (2:35).
TEST(MetadataMembers, IptcTimesKeepTheirOffsetFromUtcInEverySavedFile) {
  enum class Road { SavedAs, InfoFileLoaded, TimeSet, ClearedAndTimeSet };
  struct Case {
    const char* name;
    const char* source;
    Road road;
    std::string info_file;
    const char* read;
  };
  const Case cases[] = {
      {"the file's own offsets", "zoned.jpg", Road::SavedAs, "",
       "08:30:00+02:00\n08:30:00+02:00\n"},
      {"an info file's offsets east and west", "bare.jpg", Road::InfoFileLoaded,
       InfoFile({{60, "101500+0100"}, {35, "111500-0530"}}), "10:15:00+01:00\n11:15:00-05:30\n"},
      {"info-file times without an offset take the image's", "zoned.jpg", Road::InfoFileLoaded,
       InfoFile({{60, "101500"}, {35, "11:15:00"}}), "10:15:00+02:00\n11:15:00+02:00\n"},
      {"a time set keeps its field's offset", "zoned.jpg", Road::TimeSet, "",
       "11:00:00+02:00\n08:30:00+02:00\n"},
      {"a time set after a clear keeps its field's offset", "zoned.jpg", Road::ClearedAndTimeSet,
       "", "11:00:00+02:00\n"},
  };
  TScratch scratch;
  ASSERT_EQ(Shell(scratch,
                  "convert -size 8x8 xc:gray bare.jpg && cp bare.jpg zoned.jpg && "
                  "exiftool -q -overwrite_original -IPTC:TimeCreated=08:30:00+02:00 "
                  "-IPTC:ReleaseTime=08:30:00+02:00 -IPTC:City=Oslo zoned.jpg && "
                  "exiftool -s3 -IPTC:TimeCreated zoned.jpg"),
            "08:30:00+02:00\n");
  for (const Case& c : cases) {
    for (const char* target : {"out.jpg", "out.tif", "out.psd"}) {
      Control control;
      control.Call("LoadFromFile", {Text(InScratch(scratch, c.source))});
      ASSERT_EQ(control.Error(), "") << c.name;
      if (c.road == Road::InfoFileLoaded) {
        velmora::test::WriteAll(scratch.Path("given.ffo"), c.info_file);
        control.Call("FFO_Load", {Text(InScratch(scratch, "given.ffo"))});
        ASSERT_EQ(control.Error(), "") << c.name;
      } else if (c.road != Road::SavedAs) {
        if (c.road == Road::ClearedAndTimeSet) control.Call("FFO_Clear");
        control.Put("FFO_TimeCreated", {11.0 / 24});
      }
      control.Call("SaveToFile", {Text(InScratch(scratch, target))});
      ASSERT_EQ(control.Error(), "") << c.name << " " << target;
      EXPECT_EQ(ExifTool(scratch, std::string("-s3 -IPTC:TimeCreated -IPTC:ReleaseTime ") + target),
                c.read)
          << c.name << " " << target;
    }
  }
}

// A file-info file carries the record version of the image it was saved from, and a file saved
// after loading it carries that version too; clearing the fields leaves the version.
TEST(MetadataMembers, TheRecordVersionSurvivesAnInfoFileRoundTrip) {
  TScratch scratch;
  ASSERT_EQ(Shell(scratch,
                  "convert -size 8x8 xc:gray bare.jpg && cp bare.jpg tagged.jpg && "
                  "exiftool -q -overwrite_original -IPTC:City=Oslo tagged.jpg && "
                  "exiftool -s3 -IPTC:ApplicationRecordVersion tagged.jpg"),
            "4\n");
  Control tagged;
  tagged.Call("LoadFromFile", {Text(InScratch(scratch, "tagged.jpg"))});
  tagged.Call("FFO_Save", {Text(InScratch(scratch, "info.ffo"))});
  ASSERT_EQ(tagged.Error(), "");
  const std::vector<uint8_t> info = ReadBytes(scratch.Path("info.ffo"));
  ASSERT_GE(info.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(info.begin() + 9, info.begin() + 16),
            (std::vector<uint8_t>{0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04}));
  Control bare;
  bare.Call("LoadFromFile", {Text(InScratch(scratch, "bare.jpg"))});
  bare.Call("FFO_Load", {Text(InScratch(scratch, "info.ffo"))});
  bare.Call("SaveToFile", {Text(InScratch(scratch, "out.jpg"))});
  ASSERT_EQ(bare.Error(), "");
  EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:ApplicationRecordVersion -IPTC:City out.jpg"),
            "4\nOslo\n");
  tagged.Call("FFO_Clear");
  tagged.Put("FFO_Caption", {Text(u"new")});
  tagged.Call("OverwriteMetaData", {Text(InScratch(scratch, "tagged.jpg"))});
  ASSERT_EQ(tagged.Error(), "");
  EXPECT_EQ(ExifTool(scratch,
                     "-s3 -IPTC:ApplicationRecordVersion -IPTC:City "
                     "-IPTC:Caption-Abstract tagged.jpg"),
            "4\nnew\n");
}

// EXIF text holds what the 8-bit store can: a text with other characters is refused and nothing
// changes; one it can hold is read back by exiftool as set.
TEST(MetadataMembers, ExifTextTheStoreCannotHoldIsRefused) {
  struct Case {
    std::u16string artist;
    bool taken;
  };
  const Case cases[] = {
      {u"Jos\u00E9 \u20AC", true},
      {u"Jos\u00E9 W\u0105s", false},
      {u"Jos\u00E9 W\u0105s \u65E5\u672C", false},
      {u"\u65E5\u672C", false},
  };
  TScratch scratch;
  const std::u16string file = std::filesystem::path(scratch.Path("a.jpg")).u16string();
  for (const Case& c : cases) {
    Control control;
    control.NewImage();
    control.Call("ExifSetAttribute", {Text(u"Artist"), Text(u"Ann")});
    EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Artist"), Text(c.artist)}), TValue(c.taken));
    control.Call("SaveToFile", {Text(file)});
    ASSERT_EQ(control.Error(), "");
    const std::string artist = c.taken ? plat::Utf16ToUtf8(c.artist) : "Ann";
    EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist a.jpg"), artist + "\n");
  }
}

// A camera-like file with texts beyond Windows-1252 and entries the store does not model: the
// control lists the texts as the file holds them, and SaveToFile writes a new JPEG and TIFF in
// which exiftool reads every one as in the source (and the JPEG's thumbnail); told to write 8-bit
// text, the save says why it cannot and writes nothing.
TEST(MetadataMembers, ASaveAsANewFileCarriesTheTextsAndEntriesOfItsSource) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 40, 30);
  Shell(scratch,
        "cjpeg in.ppm > source.jpg && convert in.ppm -resize 16x12 thumb.jpg && exiftool -q "
        "-overwrite_original '-EXIF:Artist=東京' '-EXIF:ImageDescription=Łódź' -Make=Cam "
        "-InteropIndex=R98 '-XPTitle=Title ж' '-XPAuthor=Łukasz' '-ThumbnailImage<=thumb.jpg' "
        "source.jpg");
  const std::string tags =
      "exiftool -s -G1 -EXIF:Artist -EXIF:ImageDescription -XPTitle -XPAuthor ";
  const std::string before = Shell(scratch, tags + "source.jpg");
  Control control;
  control.Call("LoadFromFile",
               {Text(std::filesystem::path(scratch.Path("source.jpg")).u16string())});
  ASSERT_EQ(control.Error(), "");
  EXPECT_EQ(control.Get("ExifValueByName", {Text(u"Artist")}), Text(u"\u6771\u4EAC"));
  EXPECT_EQ(control.Get("ExifValueByName", {Text(u"ImageDescription")}),
            Text(u"\u0141\u00F3d\u017A"));
  bool listed = false;
  const auto count = std::get<int64_t>(control.Get("ExifCount"));
  for (int64_t i = 0; i < count; ++i)
    if (control.Get("ExifName", {Long(i)}) == Text(u"Artist")) {
      EXPECT_EQ(control.Get("ExifValueByIndex", {Long(i)}), Text(u"\u6771\u4EAC"));
      listed = true;
    }
  EXPECT_TRUE(listed);
  for (const std::string target : {"out.jpg", "out.tif"}) {
    SCOPED_TRACE(target);
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path(target)).u16string())});
    ASSERT_EQ(control.Error(), "");
    EXPECT_EQ(Shell(scratch, tags + target), before);
  }
  EXPECT_EQ(ExifTool(scratch, "-b -ThumbnailImage out.jpg"),
            ExifTool(scratch, "-b -ThumbnailImage source.jpg"));
  EXPECT_EQ(ExifTool(scratch, "-s3 -InteropIndex out.jpg"),
            ExifTool(scratch, "-s3 -InteropIndex source.jpg"));
  // A TIFF's next directory is a page: the thumbnail has no place there; nor has the
  // interoperability directory, a rule of JPEG files (exiftool leaves it out of a TIFF too).
  EXPECT_EQ(Shell(scratch, "identify -format '%p ' out.tif"), "0 ");
  EXPECT_EQ(ExifTool(scratch, "-s3 -InteropIFD:all out.tif"), "");

  Shell(scratch, "rm out.jpg out.tif");
  control.Put("ExifConvertUTF8", {false});
  for (const std::string target : {"out.jpg", "out.tif"}) {
    SCOPED_TRACE(target);
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path(target)).u16string())});
    EXPECT_NE(control.Error().find("The EXIF entry ImageDescription holds characters "
                                   "Windows-1252 has not: it can be written only as UTF-8"),
              std::string::npos)
        << control.Error();
    EXPECT_FALSE(std::filesystem::exists(scratch.Path(target)));
  }
}

// A write-back keeps a text beyond Windows-1252 that was not changed, and writes one that was
// changed as set, even to the question marks an 8-bit copy of the old text would read.
TEST(MetadataMembers, AWriteBackWritesAChangedTextAsSetAndKeepsTheOthers) {
  TScratch scratch;
  WriteTestPpm(scratch.Path("in.ppm"), 16, 12);
  Shell(scratch,
        "cjpeg in.ppm > a.jpg && exiftool -q -overwrite_original '-EXIF:Artist=東京' "
        "'-EXIF:Copyright=Łódź' a.jpg");
  const std::u16string file = std::filesystem::path(scratch.Path("a.jpg")).u16string();
  Control control;
  control.Call("LoadFromFile", {Text(file)});
  EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Artist"), Text(u"??")}), TValue(true));
  control.Call("OverwriteMetaData", {Text(file)});
  ASSERT_EQ(control.Error(), "");
  EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist -EXIF:Copyright a.jpg"), "??\nŁódź\n");
}

// Puts an EXIF block made by hand behind the SOI of the JPEG named by the first argument: IFD0
// holds the entries of `ifd0` and the pointer to an EXIF directory holding those of `exif`, each
// a Python list of (tag, type, count, value bytes); values over four bytes lie out of line.
std::string HandMadeExifScript(const std::string& ifd0, const std::string& exif) {
  return R"(import struct,sys
def lay(entries,at):
    data_at=at+2+12*len(entries)+4; head=struct.pack("<H",len(entries)); data=b""
    for tag,typ,cnt,val in sorted(entries):
        if len(val)<=4: head+=struct.pack("<HHI",tag,typ,cnt)+val.ljust(4,b"\0"); continue
        head+=struct.pack("<HHII",tag,typ,cnt,data_at+len(data)); data+=val+b"\0"*(len(val)%2)
    return head+b"\0\0\0\0"+data
S=lambda v: struct.pack("<H",v)
ifd0=)" + ifd0 +
         "\nexif=" + exif + R"(
size0=len(lay(ifd0+[(0x8769,4,1,b"")],8))
t=b"II*\0"+struct.pack("<I",8)+lay(ifd0+[(0x8769,4,1,struct.pack("<I",8+size0))],8)
t+=lay(exif,len(t))
a=b"Exif\0\0"+t
d=open(sys.argv[1],"rb").read()
open(sys.argv[1],"wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+d[2:])
)";
}

// Camera files whose EXIF a save or a write-back through the control must keep as it reads,
// each entry once, with no fault exiftool did not find in the source: a maker note whose last
// value lies past the note's byte count (and a thumbnail behind it); a maker note in IFD0;
// a thumbnail counted past the block's end; an entry whose value runs past it; EXIF-directory
// entries kept in IFD0; IFD0's ProcessingSoftware, of the GPS DOP's number; empty texts of no
// length; entries of EXIF and GPS versions later than the control's, with those versions or
// without any. A write of the file info alone leaves the EXIF block as it was, byte for byte.
TEST(MetadataMembers, EveryRoadKeepsTheExifOfItsSourceAsExifToolReadsIt) {
  TScratch scratch;
  Shell(scratch, "convert rose: -strip plain.jpg && convert rose: -resize 16x12 -strip thumb.jpg");
  const std::string nikon = velmora::test::NikonMakerNoteScript();
  WriteBytes(scratch.Path("nikon.py"), std::vector<uint8_t>(nikon.begin(), nikon.end()));
  const std::string ifd0_exif_tags = HandMadeExifScript(
      R"([(0x010F,2,7,b"PENTAX\0")]+[(t,3,1,S(0)) for t in (0xA401,0xA402,0xA403,0xA406,0xA408,0xA409,0xA40A,0xA40C)])",
      R"([(0x829A,5,1,struct.pack("<II",1,250)),(0x9000,7,4,b"0221")])");
  const std::string empty_texts =
      HandMadeExifScript(R"([(0x010E,2,0,b""),(0x010F,2,6,b"KODAK\0"),(0x8298,2,0,b"")])",
                         R"([(0x829A,5,1,struct.pack("<II",1,250)),(0x9000,7,4,b"0221")])");
  WriteBytes(scratch.Path("pentax.py"),
             std::vector<uint8_t>(ifd0_exif_tags.begin(), ifd0_exif_tags.end()));
  WriteBytes(scratch.Path("kodak.py"),
             std::vector<uint8_t>(empty_texts.begin(), empty_texts.end()));
  MakeCameraFile(scratch, {.note = "nikon", .noteInFirstDirectory = true, .fullExif = true},
                 "nikon_ifd0.jpg");
  MakeCameraFile(scratch, {.fullExif = true, .thumbnailPastBlock = 40}, "thumbnail_past.jpg");
  MakeCameraFile(scratch, {.fullExif = true, .valueOutside = true}, "value_past.jpg");
  Shell(scratch,
        "cp plain.jpg note.jpg && python3 nikon.py && mv note.jpg nikon.jpg && "
        "cp plain.jpg pentax.jpg && python3 pentax.py pentax.jpg && "
        "cp plain.jpg kodak.jpg && python3 kodak.py kodak.jpg && "
        "exiftool -q -o versions.jpg -Make=Cam -ExifVersion=0231 -LensModel=Wide "
        "-OffsetTime=+02:00 -GPSVersionID=2.3.0.0 -GPSLatitude=59.9 -GPSLatitudeRef=N "
        "-GPSHPositioningError=3 plain.jpg && "
        "exiftool -q -o unversioned.jpg -ExifVersion= -GPSVersionID= versions.jpg && "
        "exiftool -q -o processed.jpg -ProcessingSoftware=7 -GPSDOP=2.5 -GPSLatitude=59.9 "
        "-GPSLatitudeRef=N plain.jpg");
  const struct {
    const char* file;
    const char* tags;  // exiftool arguments reading what every road keeps (-a: each entry once)
  } sources[] = {
      {"nikon_ifd0.jpg",
       "-ExposureTime -FNumber -ExifVersion -InteropIndex -MakerNoteVersion -Quality -Make"},
      {"thumbnail_past.jpg", "-Canon:all -ExposureTime -FNumber -InteropIndex -Make"},
      {"value_past.jpg", "-Canon:all -FNumber -ExifVersion -InteropIndex -FocalPlaneXResolution"},
      {"processed.jpg", "-ProcessingSoftware -GPSDOP -GPSLatitude"},
      {"nikon.jpg", "-Nikon:all -Make -ExifVersion"},
      {"pentax.jpg",
       "-CustomRendered -ExposureMode -WhiteBalance -SceneCaptureType -Contrast -Saturation "
       "-Sharpness -SubjectDistanceRange -ExposureTime -Make"},
      {"kodak.jpg", "-ImageDescription -Copyright -Make -ExposureTime"},
      {"versions.jpg",
       "-ExifVersion -GPSVersionID -LensModel -OffsetTime -GPSHPositioningError -GPSLatitude"},
      {"unversioned.jpg", "-LensModel -OffsetTime -GPSHPositioningError -GPSLatitude"},
  };
  const struct {
    const char* name;
    bool new_file;  // saved as out.jpg, else written back into a copy of the source
    bool stamped;   // the workbench's Software entry set, as its saves and EXIF edits set it
    bool turned;    // the picture turned by 90 degrees first
  } roads[] = {
      {"caption written back", false, false, false},
      {"caption and Software written back", false, true, false},
      {"saved as new", true, false, false},
      {"stamped and saved as new", true, true, false},
      {"turned and saved as new", true, false, true},
  };
  for (const auto& source : sources) {
    const std::string read = std::string("-a -s -s ") + source.tags + " ";
    const std::string before = ExifTool(scratch, read + source.file);
    ASSERT_NE(before, "") << source.file;
    const std::vector<std::string> allowed = ValidationWarnings(scratch, source.file);
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(source.file) + " " + road.name);
      const std::string target = road.new_file ? "out.jpg" : "back.jpg";
      Shell(scratch, "rm -f out.jpg && cp " + std::string(source.file) + " back.jpg");
      Control control;
      control.Call("LoadFromFile",
                   {Text(std::filesystem::path(scratch.Path("back.jpg")).u16string())});
      ASSERT_EQ(control.Error(), "");
      control.Put("FFO_Caption", {Text(u"Family")});
      if (road.stamped) {
        EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Software"), Text(u"VelmoraJPEG2000B")}),
                  TValue(true));
      }
      if (road.turned) control.Call("Rotate", {90.0});
      const std::u16string path = std::filesystem::path(scratch.Path(target)).u16string();
      control.Call(road.new_file ? "SaveToFile" : "OverwriteMetaData", {Text(path)});
      ASSERT_EQ(control.Error(), "");
      EXPECT_EQ(ExifTool(scratch, read + target), before);
      EXPECT_EQ(ExifTool(scratch, "-s3 -Caption-Abstract " + target), "Family\n");
      for (const std::string& warning : ValidationWarnings(scratch, target))
        EXPECT_TRUE(std::ranges::count(allowed, warning)) << warning;
      if (!road.new_file && !road.stamped) {
        EXPECT_EQ(ExifTool(scratch, "-b -EXIF back.jpg"),
                  ExifTool(scratch, std::string("-b -EXIF ") + source.file));
      }
    }
  }
}

// What exiftool reads of a file's EXIF block: its size, the maker note's and the second
// directory's entries, and a digest of the thumbnail's bytes where those entries locate them.
struct TExifRead {
  uint64_t block = 0;
  std::string entries;
  std::string thumbnail;
};

TExifRead ExifRead(const TScratch& scratch, const std::string& file, const std::string& noteTags) {
  TExifRead read;
  read.block = ExifTool(scratch, "-b -EXIF " + file).size();
  read.entries =
      ExifTool(scratch, "-a -G1 -s " + noteTags +
                            " -IFD1:all --IFD1:ThumbnailOffset --IFD1:StripOffsets " + file);
  // exiftool gives the thumbnail's offset in the file.
  std::istringstream numbers(ExifTool(scratch,
                                      "-s3 -n -IFD1:ThumbnailOffset -IFD1:StripOffsets "
                                      "-IFD1:ThumbnailLength -IFD1:StripByteCounts " +
                                          file));
  size_t offset = 0, length = 0;
  if (numbers >> offset >> length) {
    const std::vector<uint8_t> bytes = ReadBytes(scratch.Path(file));
    if (offset < bytes.size())
      read.thumbnail.assign(
          bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), offset + length)));
  }
  return read;
}

// Camera files whose maker note stays where it was, with the thumbnail and other structures
// behind it: an attribute written again and again, each time with a value of the same length,
// costs the file its own entry once and nothing after, and a new JPEG of the written file gets
// no larger a block than it. The maker note, the thumbnail and the attribute read as set.
TEST(MetadataMembers, WritesOfACameraFileLeaveNoDeadSpace) {
  TScratch scratch;
  Shell(scratch, "convert rose: -strip plain.jpg && convert rose: -resize 16x12 -strip thumb.jpg");
  const struct {
    const char* name;
    velmora::test::TCameraBlock block;
    const char* noteTags;
  } cameras[] = {
      {"a maker note followed by the thumbnail", {true, "canon", false, 0}, "-Canon:all"},
      {"a note with a value past its count", {false, "nikon", false, 0}, "-Nikon:all"},
      {"a strip thumbnail, zeros behind it", {false, "canon", true, 300}, "-Canon:all"},
  };
  for (const auto& camera : cameras) {
    SCOPED_TRACE(camera.name);
    const std::string script = velmora::test::CameraBlockScript(camera.block);
    WriteBytes(scratch.Path("camera.py"), std::vector<uint8_t>(script.begin(), script.end()));
    Shell(scratch, "cp plain.jpg note.jpg && python3 camera.py && cp note.jpg back.jpg");
    const TExifRead source = ExifRead(scratch, "note.jpg", camera.noteTags);
    ASSERT_NE(source.entries, "");
    const std::u16string back = std::filesystem::path(scratch.Path("back.jpg")).u16string();
    std::vector<uintmax_t> sizes;
    std::u16string artist;
    for (int write = 1; write <= 10; ++write) {
      Control control;
      control.Call("LoadFromFile", {Text(back)});
      artist = u"Writer " + plat::Utf8ToUtf16(std::to_string(100 + write));
      EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Artist"), Text(artist)}), TValue(true));
      control.Call("OverwriteMetaData", {Text(back)});
      ASSERT_EQ(control.Error(), "") << "write " << write;
      sizes.push_back(std::filesystem::file_size(scratch.Path("back.jpg")));
      if (write == 1) {
        // The Artist entry: 12 bytes and its text with its zero, to an even length.
        const uint64_t entry = 12 + (artist.size() + 2) / 2 * 2;
        EXPECT_LE(ExifRead(scratch, "back.jpg", camera.noteTags).block, source.block + entry);
      }
    }
    for (size_t write = 1; write < sizes.size(); ++write)
      EXPECT_EQ(sizes[write], sizes[0]) << "write " << write + 1;
    const TExifRead written = ExifRead(scratch, "back.jpg", camera.noteTags);
    EXPECT_EQ(written.entries, source.entries);
    EXPECT_EQ(written.thumbnail, source.thumbnail);
    EXPECT_EQ(ExifTool(scratch, "-s3 -Artist back.jpg"), plat::Utf16ToUtf8(artist) + "\n");

    Control control;
    control.Call("LoadFromFile", {Text(back)});
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path("new.jpg")).u16string())});
    ASSERT_EQ(control.Error(), "");
    const TExifRead saved = ExifRead(scratch, "new.jpg", camera.noteTags);
    EXPECT_LE(saved.block, written.block);
    EXPECT_EQ(saved.entries, source.entries);
    EXPECT_EQ(saved.thumbnail, source.thumbnail);
    EXPECT_EQ(ExifTool(scratch, "-s3 -Artist new.jpg"), plat::Utf16ToUtf8(artist) + "\n");
  }
}

// Camera files whose maker note keeps a value behind the thumbnail, where a thumbnail laid anew
// would have to go behind that value and leave its old place dead. It stays where it stood: any
// sequence of writes (a long Artist, short ones, a long one again) leaves the block no larger
// than the source's and the entry written, a second write of a change gives the same bytes, and
// a new JPEG of the written file has no larger a block. The note, its value behind the thumbnail
// and the thumbnail read as they did.
TEST(MetadataMembers, AnySequenceOfWritesKeepsACameraBlockWithinWhatItsValuesAdd) {
  TScratch scratch;
  const struct {
    const char* name;
    velmora::test::TCameraBlock block;
  } cameras[] = {
      {"a JPEG thumbnail", {.noteValueBehindThumbnail = true}},
      {"a JPEG thumbnail, big-endian", {.motorola = true, .noteValueBehindThumbnail = true}},
      {"a strip thumbnail", {.stripThumbnail = true, .noteValueBehindThumbnail = true}},
  };
  const std::u16string artists[] = {std::u16string(300, u'a'), u"Jo", u"Jo",
                                    std::u16string(300, u'b'), u"Jo"};
  const std::u16string back = std::filesystem::path(scratch.Path("back.jpg")).u16string();
  for (const auto& camera : cameras) {
    SCOPED_TRACE(camera.name);
    MakeCameraFile(scratch, camera.block, "back.jpg");
    const TExifRead source = ExifRead(scratch, "back.jpg", "-Canon:all");
    ASSERT_NE(ExifTool(scratch, "-s3 -Canon:OwnerName back.jpg"), "");
    std::vector<uint8_t> previous;
    for (size_t write = 0; write < std::size(artists); ++write) {
      const std::u16string& artist = artists[write];
      Control control;
      control.Call("LoadFromFile", {Text(back)});
      EXPECT_EQ(control.Call("ExifSetAttribute", {Text(u"Artist"), Text(artist)}), TValue(true));
      control.Call("OverwriteMetaData", {Text(back)});
      ASSERT_EQ(control.Error(), "") << "write " << write;
      // The Artist entry: 12 bytes and its text with its zero, to an even length; and the few
      // bytes between pieces that no later piece fits in.
      const uint64_t entry = 12 + (artist.size() + 2) / 2 * 2, gaps = 8;
      const TExifRead written = ExifRead(scratch, "back.jpg", "-Canon:all");
      EXPECT_LE(written.block, source.block + entry + gaps) << "write " << write;
      EXPECT_EQ(written.entries, source.entries) << "write " << write;
      EXPECT_EQ(written.thumbnail, source.thumbnail) << "write " << write;
      const std::vector<uint8_t> bytes = ReadBytes(scratch.Path("back.jpg"));
      if (write > 0 && artist == artists[write - 1]) {
        EXPECT_EQ(bytes, previous) << "write " << write;
      }
      previous = bytes;
    }
    Control control;
    control.Call("LoadFromFile", {Text(back)});
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path("new.jpg")).u16string())});
    ASSERT_EQ(control.Error(), "");
    const TExifRead saved = ExifRead(scratch, "new.jpg", "-Canon:all");
    EXPECT_LE(saved.block, ExifRead(scratch, "back.jpg", "-Canon:all").block);
    EXPECT_EQ(saved.entries, source.entries);
    EXPECT_EQ(saved.thumbnail, source.thumbnail);
  }
}

// Adds a maker note of Nikon's form (64 bytes) to IFD0 of the TIFF file named by the first
// argument, behind everything the file holds.
constexpr std::string_view kTiffNoteScript = R"(import struct,sys
d=bytearray(open(sys.argv[1],"rb").read()); e="<" if d[:2]==b"II" else ">"
U=lambda f,p: struct.unpack_from(e+f,d,p)[0]
ifd=U("I",4); n=U("H",ifd); nxt=U("I",ifd+2+12*n)
entries=[bytes(d[ifd+2+12*i:ifd+14+12*i]) for i in range(n)]
note=(b"Nikon\0\2\x10\0\0II*\0\x08\0\0\0"+struct.pack("<HHHI",1,1,7,4)+b"0210\0\0\0\0").ljust(64,b"\0")
d+=b"\0"*(len(d)%2); entries.append(struct.pack(e+"HHII",0x927C,7,len(note),len(d))); d+=note
entries.sort(key=lambda x: struct.unpack(e+"H",x[:2])[0]); struct.pack_into(e+"I",d,4,len(d))
d+=struct.pack(e+"H",len(entries))+b"".join(entries)+struct.pack(e+"I",nxt)
open(sys.argv[1],"wb").write(d)
)";

// A TIFF whose IFD0 holds ProcessingSoftware (0x000B, the number of the GPS DOP) and a maker note
// far behind the pixels: new JPEG and TIFF files keep the software, the GPS DOP and the EXIF
// directory as exiftool reads them, and the JPEG the interoperability directory. The note is
// left out as the EXIF directory's is: its offsets count from the TIFF file's start, and in a
// block of its own its values would be read at the wrong places.
TEST(MetadataMembers, ATiffsFirstDirectoryReachesNewFilesButForAMakerNote) {
  TScratch scratch;
  WriteBytes(scratch.Path("note.py"),
             std::vector<uint8_t>(kTiffNoteScript.begin(), kTiffNoteScript.end()));
  Shell(scratch,
        "convert rose: -resize '200x120!' -strip -compress none src.tif && "
        "exiftool -q -overwrite_original -ProcessingSoftware=7 -Make=NIKON -ExposureTime=1/250 "
        "-FNumber=2.8 -ExifVersion=0230 -InteropIndex=R98 -GPSDOP=2.5 -GPSLatitude=10.5 "
        "-GPSLatitudeRef=N src.tif && python3 note.py src.tif");
  ASSERT_EQ(ExifTool(scratch, "-s3 -MakerNotes:all src.tif"), "2.10\n");
  const std::string compared =
      "-ProcessingSoftware -Make -ExposureTime -FNumber -ExifVersion -GPSDOP -GPSLatitude";
  const std::string expected = ExifTool(scratch, "-s -s " + compared + " src.tif");
  const std::vector<std::string> allowed = ValidationWarnings(scratch, "src.tif");
  Control control;
  control.Call("LoadFromFile", {Text(std::filesystem::path(scratch.Path("src.tif")).u16string())});
  ASSERT_EQ(control.Error(), "");
  for (const char* saved : {"new.jpg", "new.tif"}) {
    SCOPED_TRACE(saved);
    control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path(saved)).u16string())});
    ASSERT_EQ(control.Error(), "");
    EXPECT_EQ(ExifTool(scratch, "-s -s " + compared + " " + saved), expected);
    EXPECT_EQ(ExifTool(scratch, std::string("-s3 -MakerNotes:all ") + saved), "");
    for (const std::string& warning : ValidationWarnings(scratch, saved))
      EXPECT_TRUE(std::ranges::count(allowed, warning)) << warning;
  }
  EXPECT_EQ(ExifTool(scratch, "-s3 -InteropIndex new.jpg"),
            ExifTool(scratch, "-s3 -InteropIndex src.tif"));
}

// A JPEG whose maker note stands in its first directory, saved as a new TIFF: the note stays out
// of the TIFF's first directory as it stays out of its EXIF directory, since its offsets count
// from the header of the block it came in; the entries around it come along.
TEST(MetadataMembers, AMakerNoteInAJpegsFirstDirectoryStaysOutOfANewTiff) {
  TScratch scratch;
  MakeCameraFile(scratch, {.note = "nikon", .noteInFirstDirectory = true, .fullExif = true},
                 "src.jpg");
  ASSERT_NE(ExifTool(scratch, "-s3 -MakerNotes:all src.jpg"), "");
  const std::string compared = "exiftool -s -s -Make -Model -ExposureTime -FNumber ";
  Control control;
  control.Call("LoadFromFile", {Text(std::filesystem::path(scratch.Path("src.jpg")).u16string())});
  control.Call("SaveToFile", {Text(std::filesystem::path(scratch.Path("new.tif")).u16string())});
  ASSERT_EQ(control.Error(), "");
  EXPECT_EQ(ExifTool(scratch, "-s3 -MakerNotes:all new.tif"), "");
  EXPECT_EQ(Shell(scratch, compared + "new.tif"), Shell(scratch, compared + "src.jpg"));
}

}  // namespace
}  // namespace pictavo
