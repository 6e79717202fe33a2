#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <optional>

#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "control/formats/jpeg/jpeg_segments.h"
#include "platform/base/datetime.h"
#include "platform/base/exceptions.h"
#include "platform/base/tiff_directories.h"
#include "support/directory_shapes.h"

namespace pictavo {
namespace {

using Bytes = std::string;
using Lines = std::vector<std::string>;

TBEMemoryStream StreamOf(const Bytes& bytes) {
  return TBEMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Lines ReadBack(const Bytes& payload, bool convert_utf8 = true) {
  TBEMemoryStream stream = StreamOf(payload);
  TExif exif;
  exif.ConvertUTF8 = convert_utf8;
  bool found = false;
  exif.ReadFromStream(stream, found, false);
  EXPECT_TRUE(found);
  return exif.Tags;
}

uint32_t LE16(const Bytes& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
uint32_t LE32(const Bytes& b, size_t at) {
  return LE16(b, at) | LE16(b, at + 2) << 16;
}

TEST(ExifTable, HasTheDocumentedShape) {
  auto table = ExifTagTable();
  ASSERT_EQ(table.size(), 111u);
  EXPECT_STREQ(table[0].Name, "ImageDescription");
  EXPECT_STREQ(table[30].Name, "");
  EXPECT_EQ(table[30].Tag, 0xFFFF);
  EXPECT_STREQ(table[110].Name, "GPSDifferential");
  TExif exif;
  EXPECT_EQ(exif.AttributeNameOf(0x9000), "ExifVersion");
  EXPECT_EQ(exif.AttributeNameOf(65535), "");
  EXPECT_EQ(exif.AttributeDataType(""), 1);
  EXPECT_EQ(exif.AttributeDataCount(""), 0);
  EXPECT_EQ(exif.AttributeDataType("datetime"), 2);
  EXPECT_EQ(exif.AttributeDataCount("DATETIME"), 20);
  EXPECT_EQ(exif.AttributeDataType("ShutterSpeedValue"), 10);
  EXPECT_EQ(exif.AttributeDataType("NoSuchTag"), 0);
  EXPECT_FALSE(exif.SetAttribute("", u"1"));
}

// The store gains the version with its first tag, but an EXIF directory holding nothing else
// is not written: IFD0 holds Make alone. An EXIF tag brings the directory with its version.
TEST(ExifStore, MakeGivesTheDocumentedLinesAndPayload) {
  TExif exif;
  ASSERT_TRUE(exif.SetAttribute("make", u"ACME"));
  EXPECT_EQ(exif.Tags, (Lines{"Make=ACME", "ExifVersion=30,32,32,30"}));
  Bytes p = exif.JpegPayload();
  ASSERT_GT(p.size(), 6u);
  EXPECT_EQ(p.substr(0, 6), Bytes("Exif\0\0", 6));
  Bytes t = p.substr(6);
  EXPECT_EQ(t.substr(0, 4), Bytes("II\x2A\x00", 4));
  EXPECT_EQ(LE32(t, 4), 8u);
  ASSERT_EQ(LE16(t, 8), 1u);
  EXPECT_EQ(LE16(t, 10), 0x010Fu);  // Make: 5 bytes out of line, at 12 * 1 + 14
  EXPECT_EQ(LE32(t, 14), 5u);
  EXPECT_EQ(LE32(t, 18), 26u);
  EXPECT_EQ(LE32(t, 22), 0u);  // no next IFD
  // The odd-sized text is followed by a zero so that any value after it starts on an even offset.
  EXPECT_EQ(t.substr(26, 6), Bytes("ACME\0\0", 6));
  EXPECT_EQ(t.size(), 32u);
  EXPECT_EQ(ReadBack(p), (Lines{"Make=ACME"}));

  ASSERT_TRUE(exif.SetAttribute("ExposureTime", u"1/250"));
  p = exif.JpegPayload();
  t = p.substr(6);
  ASSERT_EQ(LE16(t, 8), 2u);
  EXPECT_EQ(LE16(t, 22), 0x8769u);
  const uint32_t exif_ifd = LE32(t, 30);
  ASSERT_EQ(LE16(t, exif_ifd), 2u);
  EXPECT_EQ(LE16(t, exif_ifd + 2), 0x829Au);
  EXPECT_EQ(LE16(t, exif_ifd + 14), 0x9000u);
  EXPECT_EQ(LE16(t, exif_ifd + 16), 7u);
  EXPECT_EQ(LE32(t, exif_ifd + 18), 4u);
  EXPECT_EQ(t.substr(exif_ifd + 22, 4), "0220");
  EXPECT_EQ(ReadBack(p), (Lines{"Make=ACME", "ExposureTime=1/250", "ExifVersion=30,32,32,30"}));
}

TEST(ExifStore, SetAttributeConvertsByTypeAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::u16string value;
    bool accepted;
    const char* stored;
  };
  const Case cases[] = {
      {"XResolution", u"72", true, "72/1"},
      {"XResolution", u"0.5", true, "1/2"},
      {"XResolution", u"300/1", true, "300/1"},
      {"XResolution", u"-1", false, ""},
      {"XResolution", u"1/0", false, ""},
      {"XResolution", u"4294967296/1", false, ""},
      {"XResolution", u"72 72", false, ""},
      {"ShutterSpeedValue", u"-1/3", true, "-1/3"},
      {"ShutterSpeedValue", u"-0.5", true, "-1/2"},
      {"DateTime", u"2004:05:06 10:11:12", true, "2004:05:06 10:11:12"},
      {"DateTime", u"2004", true, "2004               "},
      {"Orientation", u"6", true, "6"},
      {"Orientation", u"70000", false, ""},
      {"Orientation", u"x", false, ""},
      {"ISOSpeedRatings", u"100", true, "100"},
      {"ISOSpeedRatings", u"100, 200", true, "100,200"},
      {"GPSAltitudeRef", u"256", false, ""},
      {"Make", u" ,, ", true, " ,, "},
      {"ImageDescription", u"                               ", true,
       "                               "},
      {"Make", u"", false, ""},
      {"UserComment", u"41,42,4A", true, "41,42,4a"},
      {"UserComment", u"414", false, ""},
      {"SubjectLocation", u"1 2", true, "1,2"},
      {"SubjectLocation", u"1", false, ""},
  };
  for (const Case& c : cases) {
    TExif exif;
    EXPECT_EQ(exif.SetAttribute(c.name, c.value), c.accepted) << c.name;
    EXPECT_EQ(exif.Value(c.name), c.stored) << c.name;
    if (!c.accepted) {
      EXPECT_TRUE(exif.Tags.empty()) << c.name;
      continue;
    }
    // What was accepted can be written and reads back the same.
    Lines read = ReadBack(exif.JpegPayload());
    TExif back;
    back.Tags = read;
    std::string value = back.Value(c.name);
    std::transform(value.begin(), value.end(), value.begin(), ::tolower);  // hex reads upper
    EXPECT_EQ(value, c.stored) << c.name;
  }
}

// A set attribute states the EXIF version the store writes (2.2), a version set by hand included,
// unless the store held a later one, which the entries of that version need. A GPS version the
// store holds stays, a version set by hand included; a store with GPS entries and no GPS version
// (or none that reads as one) gets 2.2.
TEST(ExifStore, VersionsFollowTheAttributes) {
  const struct {
    Lines read;  // what the store holds before an attribute is set
    const char* exif_version;
    const char* gps_version;
  } cases[] = {
      {{}, "30,32,32,30", "2,2,0,0"},
      {{"ExifVersion=30,32,31,30", "GPSVersionID=2,0,0,0"}, "30,32,32,30", "2,0,0,0"},
      {{"GPSVersionID=0,0,0,1"}, "30,32,32,30", "0,0,0,1"},
      {{"ExifVersion=30,32,33,31", "GPSVersionID=2,3,0,0"}, "30,32,33,31", "2,3,0,0"},
      {{"ExifVersion=30,32,32,30", "GPSVersionID=2,2,0,0"}, "30,32,32,30", "2,2,0,0"},
      {{"ExifVersion=", "GPSVersionID=two"}, "30,32,32,30", "2,2,0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exif_version + std::string(" ") + c.gps_version);
    TExif exif;
    exif.Tags = c.read;
    ASSERT_TRUE(exif.SetAttribute("GPSLatitudeRef", u"N"));
    EXPECT_EQ(exif.Value("GPSLatitudeRef"), "N");
    EXPECT_EQ(exif.Value("ExifVersion"), c.exif_version);
    EXPECT_EQ(exif.Value("GPSVersionID"), c.gps_version);
  }
  TExif exif;
  ASSERT_TRUE(exif.SetAttribute("ExifVersion", u"30 32 32 31"));
  EXPECT_EQ(exif.Value("ExifVersion"), "30,32,32,30");
  ASSERT_TRUE(exif.SetAttribute("GPSLatitudeRef", u"N"));
  EXPECT_EQ(exif.Value("GPSLatitudeRef"), "N");
  EXPECT_EQ(exif.Value("GPSVersionID"), "2,2,0,0");
  ASSERT_TRUE(exif.SetAttribute("GPSVersionID", u"2 0 0 0"));
  EXPECT_EQ(exif.Value("GPSVersionID"), "2,0,0,0");
}

TEST(ExifStore, DeleteRemovesALineEvenWhenItsValueIsEmpty) {
  TExif exif;
  exif.Tags = {"Make=", "Model=X"};
  EXPECT_TRUE(exif.DeleteAttribute("make"));
  EXPECT_TRUE(exif.DeleteAttribute("Model"));
  EXPECT_FALSE(exif.DeleteAttribute("Model"));
  EXPECT_TRUE(exif.Tags.empty());
}

TEST(ExifStore, EveryTypeRoundTripsThroughTheJpegForm) {
  TExif exif;
  exif.Tags = {"Make=Caf\xC3\xA9",
               "Orientation=1",
               "XResolution=300/1",
               "ResolutionUnit=2",
               "BitsPerSample=8,8,8",
               "DateTime=2004:05:06 10:11:12",
               "ExposureBiasValue=-1/3",
               "ExifVersion=30,32,32,30",
               "UserComment=41,53,43,49,49,00,00,00,68,69",
               "GPSVersionID=2,2,0,0",
               "GPSLatitudeRef=N",
               "GPSLatitude=48/1,51/1,2400/100",
               "GPSAltitudeRef=0"};
  Lines upper = exif.Tags;
  upper[8] = "UserComment=41,53,43,49,49,00,00,00,68,69";
  upper.erase(upper.begin() + 4);  // BitsPerSample: layout comes from the image, not the store
  Lines read = ReadBack(exif.JpegPayload());
  std::sort(read.begin(), read.end());
  std::sort(upper.begin(), upper.end());
  EXPECT_EQ(read, upper);
  exif.ConvertUTF8 = false;
  EXPECT_NE(exif.JpegPayload().find("Caf\xE9"), Bytes::npos);
}

TEST(ExifStore, ReadsMotorolaOrderWithInlineValues) {
  Bytes p = Bytes("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
  // IFD0: one entry, the Exif pointer (tag 0x8769) and the GPS pointer.
  p += Bytes(
      "\0\x02"
      "\x87\x69\0\x04\0\0\0\x01\0\0\0\x26"
      "\x88\x25\0\x04\0\0\0\x01\0\0\0\x38"
      "\0\0\0\0",
      30);
  p += Bytes(
      "\0\x01"
      "\x90\x00\0\x07\0\0\0\x04"
      "0220"
      "\0\0\0\0",
      18);
  p += Bytes(
      "\0\x01"
      "\0\x01\0\x02\0\0\0\x02"
      "N\0\0\0"
      "\0\0\0\0",
      18);
  EXPECT_EQ(ReadBack(p), (Lines{"ExifVersion=30,32,32,30", "GPSLatitudeRef=N"}));
}

// The position in an APP1 payload of the entry `tag` of the directory at TIFF offset `directory`.
size_t EntryOf(const Bytes& payload, uint32_t directory, uint16_t tag) {
  const size_t at = 6 + directory;
  for (uint32_t i = 0, count = LE16(payload, at); i < count; ++i)
    if (LE16(payload, at + 2 + 12 * i) == tag) return at + 2 + 12 * i;
  ADD_FAILURE() << "no entry " << tag;
  return 0;
}

void PutLE32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> 8 * i);
}

// An entry whose value lies outside the data, or a directory that does, costs the store that
// entry or that directory alone: the entries behind it and the other directories are read. A
// directory cut short inside its entry table keeps the entries before the cut.
TEST(ExifStore, ReadingLeavesOutOnlyWhatLiesOutsideTheData) {
  TExif source;
  source.Tags = {"Make=A", "Model=B", "Software=CCCCCCC", "ExposureTime=1/250", "GPSLatitudeRef=N"};
  const Bytes p = source.JpegPayload();
  const uint32_t exif_ifd = LE32(p, EntryOf(p, 8, 0x8769) + 8);
  const struct {
    const char* what;
    size_t field;  // the count or value of an entry (its position plus 4 or 8)
    uint32_t value;
    const char* lost;  // the one line the store then lacks
  } cases[] = {
      {"a count above 4096 whose values lie outside", EntryOf(p, 8, 0x0110) + 4, 0x1001, "Model=B"},
      {"an offset past the end", EntryOf(p, 8, 0x0131) + 8, 0x7F000000, "Software=CCCCCCC"},
      {"a count that runs past the end", EntryOf(p, exif_ifd, 0x829A) + 4, 500,
       "ExposureTime=1/250"},
      {"the EXIF directory past the end", EntryOf(p, 8, 0x8769) + 8, 0x7FFF, "ExposureTime=1/250"},
  };
  for (const auto& c : cases) {
    Bytes damaged = p;
    PutLE32(damaged, c.field, c.value);
    Lines rest = source.Tags;
    std::erase(rest, c.lost);
    EXPECT_EQ(ReadBack(damaged), rest) << c.what;
  }
  // Cut short inside the entry table.
  EXPECT_EQ(ReadBack(p.substr(0, 6 + 10 + 12 + 6)), (Lines{"Make=A"}));
  // Not EXIF at all.
  TBEMemoryStream other = StreamOf(Bytes("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
  TExif exif;
  exif.Tags = {"Make=kept"};
  bool found = true;
  exif.ReadFromStream(other, found, false);
  EXPECT_FALSE(found);
  EXPECT_EQ(exif.Tags, (Lines{"Make=kept"}));
}

// The GPS directory's numbers are other directories' numbers too: IFD0's 0x000B is the software
// that processed the picture, not the GPS DOP, and the GPS directory's 0x010F is no make. An
// EXIF entry a camera put in IFD0 is still read as the EXIF entry.
TEST(ExifStore, AnEntryIsReadByTheRowOfItsDirectory) {
  const auto ascii = [](uint16_t tag, const std::string& text) {
    return plat::TiffField{tag,
                           2,
                           static_cast<uint32_t>(text.size() + 1),
                           std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1),
                           {}};
  };
  const auto rational = [](uint16_t tag, uint32_t numerator, uint32_t denominator) {
    const uint32_t values[] = {numerator, denominator};
    plat::TiffField field = plat::TiffLongsField(tag, values, false);
    field.type = 5;
    field.count = 1;
    return field;
  };
  std::vector<uint8_t> tiff(8);
  plat::TiffLayout layout(tiff, false, 8);
  plat::TiffDirectory ifd0, exif, gps;
  exif.Set(ascii(0x0001, "R98"));
  exif.Set(ascii(0x9003, "2024:05:06 07:08:09"));
  gps.Set(rational(0x000B, 5, 2));
  gps.Set(ascii(0x010F, "NotAMake"));
  ifd0.Set(ascii(0x000B, "7"));
  ifd0.Set(ascii(0x010F, "Cam"));
  ifd0.Set(rational(0x829A, 1, 250));
  ifd0.Set(plat::TiffLongField(0x8769, static_cast<uint32_t>(layout.PlaceDirectory(exif)), false));
  ifd0.Set(plat::TiffLongField(0x8825, static_cast<uint32_t>(layout.PlaceDirectory(gps)), false));
  const uint64_t first = layout.PlaceDirectory(ifd0);
  layout.Put(0, std::vector<uint8_t>{'I', 'I', 42, 0});
  layout.PutLong(4, static_cast<uint32_t>(first));
  EXPECT_EQ(ReadBack(Bytes("Exif\0\0", 6) + Bytes(tiff.begin(), tiff.end())),
            (Lines{"Make=Cam", "ExposureTime=1/250", "DateTimeOriginal=2024:05:06 07:08:09",
                   "GPSDOP=5/2"}));
}

// The table of directory shapes (see directory_shapes.h) through the store and the JPEG segment
// write: the store lists what the block lists without the shape, the GPS entries included (the
// EXIF ones but where the only EXIF pointer leads into its directory, which is unfollowed with the
// reason where a directory of another kind seems to stand there); an artist set and written as the
// file's segment keeps every entry of the block's IFD0, EXIF, interoperability and GPS directories,
// each in its kind.
TEST(ExifStore, ADirectoryIsReadAndWrittenWhereItsPointerLeads) {
  using namespace velmora::test;
  const auto payload = [](const std::vector<uint8_t>& tiff) {
    return Bytes("Exif\0\0", 6) + Bytes(tiff.begin(), tiff.end());
  };
  // The directories of a JPEG segment's TIFF part, by TShapedDirectory; empty for none.
  const auto directories = [](const Bytes& segment) {
    const std::span<const uint8_t> tiff(reinterpret_cast<const uint8_t*>(segment.data()) + 10,
                                        segment.size() - 10);
    const bool big = tiff[0] == 'M';
    const uint32_t ifd0 = *plat::TiffNumber(
        plat::TiffField{0, plat::kTiffTypeLong, 1, {tiff.begin() + 4, tiff.begin() + 8}, {}}, big);
    const plat::TiffExifPointers pointers = plat::ReadTiffExifPointers(tiff, big, ifd0);
    EXPECT_FALSE(pointers.unfollowed.has_value());
    std::array<plat::TiffDirectory, 4> read;
    const std::optional<uint32_t> places[] = {ifd0, pointers.exif, pointers.interop, pointers.gps};
    for (size_t d = 0; d < read.size(); ++d)
      if (places[d]) read[d] = plat::ReadTiffDirectory(tiff, big, *places[d]);
    return read;
  };
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const TShapedBlock plain = ShapedBlock({}, big, true);
    const Lines listed = ReadBack(payload(plain.tiff));
    ASSERT_TRUE(std::ranges::any_of(
        listed, [](const std::string& line) { return line.starts_with("GPSDifferential="); }));
    for (const TDirectoryShape& shape : DirectoryShapes())
      for (const bool first : {true, false}) {
        if (!first && !shape.TwoOrders()) continue;
        SCOPED_TRACE(shape.what + (first ? ", standing first" : ", standing last"));
        const Bytes block = payload(ShapedBlock(shape, big, first).tiff);
        TBEMemoryStream stream = StreamOf(block);
        TExif exif;
        bool found = false;
        exif.ReadFromStream(stream, found, false);
        if (shape.exifUnfollowed) {
          Lines shown = listed;
          std::erase_if(shown, [&exif](const std::string& line) {
            return exif.Lookup(line.substr(0, line.find('='))).IFD == TExifIFD::Exif;
          });
          EXPECT_EQ(exif.Tags, shown);
          EXPECT_EQ(exif.UnreadReason().find("ExifOffset points at a place that holds no "
                                             "directory of its kind") != std::string::npos,
                    !big)
              << exif.UnreadReason();
          EXPECT_EQ(exif.SetAttribute("Artist", u"Ann"), big);
          continue;
        }
        EXPECT_EQ(exif.Tags, listed);
        EXPECT_EQ(exif.UnreadReason(), "");
        ASSERT_TRUE(exif.SetAttribute("Artist", u"Ann"));
        const std::array<plat::TiffDirectory, 4> written =
            directories(ExifSegment(exif, AsBytes(block)));
        ASSERT_NE(written[kShapedIfd0].Find(0x013B), nullptr);
        for (size_t d = 0; d < written.size(); ++d)
          for (const plat::TiffField& field : plain.directories[d].fields) {
            if (d == kShapedInterop && shape.interopLost) break;
            SCOPED_TRACE(field.tag);
            const bool pointer = field.tag == plat::kTiffExifPointerTag ||
                                 field.tag == plat::kTiffGpsPointerTag ||
                                 field.tag == plat::kTiffInteropPointerTag;
            const plat::TiffField* kept = written[d].Find(field.tag);
            if (shape.interopLost && field.tag == plat::kTiffInteropPointerTag) {
              EXPECT_EQ(kept, nullptr);
              continue;
            }
            ASSERT_NE(kept, nullptr);
            if (!pointer) {
              EXPECT_EQ(kept->value, field.value);
            }
          }
      }
  }
}

// Hex items of `n` bytes counting up, as UNDEFINED values are held.
std::string HexItems(size_t n) {
  std::string items;
  for (size_t i = 0; i < n; ++i) {
    char item[4];
    std::snprintf(item, sizeof item, "%02X", static_cast<unsigned>(i & 0xFF));
    items += (i ? "," : "") + std::string(item);
  }
  return items;
}

// An entry too long to convert is kept as its bytes and reading goes on past it: the lines
// after it are read, the store writes the same payload again, stays editable, and an edit
// carries the kept entry along.
TEST(ExifStore, AnOverlongEntryIsKeptAsItsBytesAndReadingGoesOn) {
  std::string counting;
  for (int i = 0; i < 4097; ++i) counting += (i ? "," : "") + std::to_string(i * 13 % 65536);
  const struct {
    const char* what;
    Lines source;
    std::optional<std::string> kept;
    std::u16string replacement;  // a value SetAttribute takes in its place; none when empty
  } cases[] = {
      {"long text first in IFD0",
       {"ImageDescription=" + std::string(8000, 'd'), "Make=Acme", "Artist=Ann"},
       "ImageDescription",
       u"short"},
      {"long bytes in the EXIF IFD",
       {"Make=Acme", "UserComment=" + HexItems(5000), "FlashPixVersion=30,31,30,30", "ColorSpace=1",
        "GPSLatitudeRef=N", "GPSVersionID=2,2,0,0"},
       "UserComment",
       u"41"},
      {"long numbers", {"ISOSpeedRatings=" + counting, "Model=X1"}, "ISOSpeedRatings", u""},
      {"text at the limit",
       {"Copyright=" + std::string(4095, 'c'), "Make=Acme"},
       std::nullopt,
       u""},
  };
  for (const auto& c : cases) {
    TExif source;
    source.Tags = c.source;
    const Bytes payload = source.JpegPayload();
    TBEMemoryStream stream = StreamOf(payload);
    TExif exif;
    bool found = false;
    exif.ReadFromStream(stream, found, false);
    ASSERT_TRUE(found) << c.what;
    EXPECT_FALSE(exif.Unread.has_value()) << c.what;
    EXPECT_EQ(exif.UnreadReason(), "") << c.what;
    Lines listed = c.source;
    if (c.kept) std::erase_if(listed, [&](const std::string& l) { return l.starts_with(*c.kept); });
    Lines read = exif.Tags;
    std::sort(listed.begin(), listed.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, listed) << c.what;
    EXPECT_EQ(exif.JpegPayload(), payload) << c.what;
    if (!c.kept) {
      EXPECT_TRUE(exif.Kept.empty()) << c.what;
      EXPECT_EQ(exif.KeptNote(), "") << c.what;
      continue;
    }
    ASSERT_EQ(exif.Kept.size(), 1u) << c.what;
    const TExifKeptEntry kept = exif.Kept[0];
    EXPECT_EQ(kept.Name, *c.kept) << c.what;
    EXPECT_EQ(exif.IndexOfName(*c.kept), -1) << c.what;
    const std::string note = exif.KeptNote();
    EXPECT_NE(note.find(*c.kept + " holds " + std::to_string(kept.Field.count) + " values"),
              std::string::npos)
        << note;

    // An edit keeps the entry; reading the edited payload gives it back as it was.
    TExif edited;
    edited.CopyFrom(exif);
    ASSERT_TRUE(edited.SetAttribute("Artist", u"Bob")) << c.what;
    TBEMemoryStream again = StreamOf(edited.JpegPayload());
    TExif reread;
    reread.ReadFromStream(again, found, false);
    ASSERT_EQ(reread.Kept.size(), 1u) << c.what;
    EXPECT_EQ(reread.Kept[0].Field.value, kept.Field.value) << c.what;
    EXPECT_EQ(reread.Value("Artist"), "Bob") << c.what;
    // Deleting it, or setting a value in its place, ends the keeping; a refused value does not.
    TExif deleted = edited;
    EXPECT_TRUE(deleted.DeleteAttribute(*c.kept)) << c.what;
    EXPECT_TRUE(deleted.Kept.empty()) << c.what;
    EXPECT_FALSE(deleted.DeleteAttribute(*c.kept)) << c.what;
    TExif replaced = edited;
    EXPECT_EQ(replaced.SetAttribute(*c.kept, c.replacement), !c.replacement.empty()) << c.what;
    EXPECT_EQ(replaced.Kept.empty(), !c.replacement.empty()) << c.what;
  }
}

// A kept entry of a Motorola-order block holds its numbers in the order the store writes, so
// a payload written from it gives the numbers back.
TEST(ExifStore, AKeptEntryOfAMotorolaBlockKeepsItsNumbers) {
  std::vector<uint16_t> numbers;
  for (uint32_t i = 0; i < 4097; ++i) numbers.push_back(static_cast<uint16_t>(i * 7 + 0x100));
  Bytes p = Bytes("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
  // IFD0 at 8: ISOSpeedRatings (SHORT, 4097 values at 38), Artist "Ann" inline, no next IFD.
  p += Bytes("\0\x02\x88\x27\0\x03\0\0\x10\x01\0\0\0\x26", 14);
  p += Bytes(
      "\x01\x3B\0\x02\0\0\0\x04"
      "Ann\0"
      "\0\0\0\0",
      16);
  for (uint16_t n : numbers) p += {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
  for (int round = 0; round < 2; ++round) {
    TBEMemoryStream stream = StreamOf(p);
    TExif exif;
    bool found = false;
    exif.ReadFromStream(stream, found, false);
    EXPECT_EQ(exif.Tags, (Lines{"Artist=Ann"})) << round;
    ASSERT_EQ(exif.Kept.size(), 1u) << round;
    const std::vector<uint8_t>& kept = exif.Kept[0].Field.value;
    ASSERT_EQ(kept.size(), 2 * numbers.size()) << round;
    for (size_t i = 0; i < numbers.size(); ++i)
      ASSERT_EQ(kept[2 * i] | kept[2 * i + 1] << 8, numbers[i]) << round << " " << i;
    p = exif.JpegPayload();
  }
}

// Past what the store keeps, an entry is left unread: the lines around it are read, the store
// refuses every change at once (it could not be written whole), and a write-back keeps the
// data's own EXIF; damage is no such entry.
TEST(ExifStore, AnEntryPastWhatIsKeptLeavesTheStoreReadOnly) {
  TExif source;
  source.Tags = {"ImageDescription=" + std::string(2 << 20, 'd'), "Make=A", "Artist=Ann"};
  const Bytes huge = source.JpegPayload();
  source.Tags = {"Make=A", "Model=B", "Software=CCCCCCC"};
  Bytes far = source.JpegPayload();
  far[6 + 10 + 24 + 11] = '\x7F';
  const struct {
    const char* what;
    Bytes payload;
    Lines read;
    std::optional<std::string> unread;
  } cases[] = {
      {"entry past what is kept", huge, {"Make=A", "Artist=Ann"}, "ImageDescription"},
      {"offset past the end", far, {"Make=A", "Model=B"}, std::nullopt},
  };
  for (const auto& c : cases) {
    TBEMemoryStream stream = StreamOf(c.payload);
    TExif exif;
    bool found = false;
    exif.ReadFromStream(stream, found, false);
    EXPECT_EQ(exif.Tags, c.read) << c.what;
    EXPECT_TRUE(exif.Kept.empty()) << c.what;
    ASSERT_EQ(exif.Unread.has_value(), c.unread.has_value()) << c.what;
    EXPECT_EQ(exif.KeepsUnreadExif(), c.unread.has_value()) << c.what;
    if (!c.unread) {
      EXPECT_EQ(exif.UnreadReason(), "") << c.what;
      EXPECT_TRUE(exif.SetAttribute("Artist", u"Bob")) << c.what;
      continue;
    }
    EXPECT_EQ(exif.Unread->Name, *c.unread) << c.what;
    EXPECT_NE(exif.UnreadReason().find(*c.unread + " holds "), std::string::npos)
        << exif.UnreadReason();
    EXPECT_FALSE(exif.SetAttribute("Artist", u"Bob")) << c.what;
    EXPECT_FALSE(exif.DeleteAttribute("Make")) << c.what;
    EXPECT_EQ(exif.Tags, c.read) << c.what;
    EXPECT_TRUE(exif.KeepsUnreadExif()) << c.what;
    // Emptied, the store holds no EXIF of the data any more and takes changes again.
    exif.Clear();
    EXPECT_FALSE(exif.KeepsUnreadExif() || exif.ChangedOverUnread()) << c.what;
    EXPECT_TRUE(exif.SetAttribute("Artist", u"Bob")) << c.what;
  }
}

TEST(ExifStore, TiffFormContinuesTheCallersIfd) {
  TExif exif;
  exif.Tags = {"Make=IFD0 only", "ExposureTime=1/250", "ExifVersion=30,32,32,30",
               "GPSLatitudeRef=S"};
  plat::TMemoryStream out;
  Bytes head = Bytes("II\x2A\0\x08\0\0\0\x02\0", 10);  // IFD0 at 8 with the two pointers
  out.WriteBuffer(head.data(), 10);
  int64_t next = 0;
  int pointers = 0;
  exif.WriteToStream(out, true, next, pointers, 10);
  EXPECT_EQ(pointers, 2);
  EXPECT_EQ(next, 10 + 24);
  TBEMemoryStream in(out.Bytes());
  in.SetPosition(8);
  TExif back;
  bool found = false;
  back.ReadFromStream(in, found, true);
  EXPECT_TRUE(found);
  EXPECT_EQ(back.Tags,
            (Lines{"ExposureTime=1/250", "ExifVersion=30,32,32,30", "GPSLatitudeRef=S"}));
}

// The store holds texts as UTF-8, every character read; SetAttribute still takes only what
// Windows-1252 holds, and refuses the rest rather than storing '?'. Written as UTF-8, or in
// Windows-1252 without ConvertUTF8, where a text that code page lacks fails the write, never '?'.
TEST(ExifStore, TextIsHeldAsUtf8AndWrittenInTheStoresForm) {
  TExif exif;
  ASSERT_TRUE(exif.SetAttribute("Artist", u"Caf\u00E9 \u20AC ?"));
  EXPECT_EQ(exif.Value("Artist"), "Caf\xC3\xA9 \xE2\x82\xAC ?");
  for (const char16_t* lacking : {u"Caf\u00E9 \u20AC \u4E2D", u"W\u0105s", u"\U0001F600"}) {
    EXPECT_FALSE(exif.SetAttribute("Artist", lacking));
    EXPECT_FALSE(exif.SetAttribute("Make", lacking));
    EXPECT_EQ(exif.Value("Artist"), "Caf\xC3\xA9 \xE2\x82\xAC ?");
    EXPECT_EQ(exif.IndexOfName("Make"), -1);
  }
  EXPECT_NE(exif.JpegPayload().find("Caf\xC3\xA9 \xE2\x82\xAC ?"), Bytes::npos);
  TExif back;
  back.Tags = ReadBack(exif.JpegPayload());
  EXPECT_EQ(back.Value("Artist"), "Caf\xC3\xA9 \xE2\x82\xAC ?");
  exif.ConvertUTF8 = false;
  EXPECT_NE(exif.JpegPayload().find("Caf\xE9 \x80 ?"), Bytes::npos);

  // Read from a file as UTF-8, a text beyond Windows-1252 is held whole.
  exif.ConvertUTF8 = true;
  exif.Tags = {
      "Artist=\xE6\x9D\xB1\xE4\xBA\xAC \xC5\x81\xC3\xB3"
      "d\xC5\xBA"};
  back.Tags = ReadBack(exif.JpegPayload());
  EXPECT_EQ(back.Value("Artist"),
            "\xE6\x9D\xB1\xE4\xBA\xAC \xC5\x81\xC3\xB3"
            "d\xC5\xBA");
  exif.ConvertUTF8 = false;
  try {
    exif.JpegPayload();
    ADD_FAILURE() << "written as '?'";
  } catch (const EMetadataNotWritable& e) {
    EXPECT_STREQ(e.what(),
                 "The EXIF entry Artist holds characters Windows-1252 has not: it can be written "
                 "only as UTF-8 (ExifConvertUTF8).");
  }
}

// SetAttribute refuses what could not be written; a value that got into the store another way
// and still does not convert is left out alone, in both forms.
TEST(ExifStore, AValueThatDoesNotConvertIsLeftOutAndTheRestWritten) {
  TExif exif;
  EXPECT_FALSE(exif.SetAttribute("FileSource", u"zz"));
  EXPECT_TRUE(exif.SetAttribute("FileSource", u"03"));
  exif.Tags.insert(exif.Tags.begin(), {"XResolution=abc", "Make=Cam", "FNumber=", "Model=M"});
  Lines read = ReadBack(exif.JpegPayload());
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (Lines{"ExifVersion=30,32,32,30", "FileSource=03", "Make=Cam", "Model=M"}));

  plat::TMemoryStream tiff;
  int64_t next = 0;
  int pointers = 0;
  EXPECT_NO_THROW(exif.WriteToStream(tiff, true, next, pointers, 0));
  EXPECT_EQ(pointers, 1);  // the Exif IFD, holding what converted
}

// An ASCII ExifVersion (as some writers store it) is read as the bytes the table's type wants,
// so that it can be written again.
TEST(ExifStore, AValueStoredUnderAnotherTypeIsReadInTheTablesForm) {
  TExif exif;
  exif.Tags = {"ExifVersion=30,32,33,30", "ExposureTime=1/250"};
  std::string payload = exif.JpegPayload();
  const std::string undefined_entry("\x00\x90\x07\x00", 4);
  const size_t at = payload.find(undefined_entry);
  ASSERT_NE(at, std::string::npos);
  payload[at + 2] = 2;  // now ASCII "0230"
  Lines read = ReadBack(payload);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (Lines{"ExifVersion=30,32,33,30", "ExposureTime=1/250"}));
}

TEST(ExifText, RationalsAndDates) {
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_NEAR(RationalToReal("1/3"), 1.0 / 3, 1e-12);
  EXPECT_DOUBLE_EQ(RationalToReal("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(RationalToReal("1/2/3"), 0);
  EXPECT_DOUBLE_EQ(RationalToReal(""), 0);
  if (old) std::setlocale(LC_NUMERIC, "C");
  try {
    RationalToReal("abc");
    ADD_FAILURE();
  } catch (const plat::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Conversion error - value is not a number.");
  }
  try {
    RationalToReal("1/0");
    ADD_FAILURE();
  } catch (const plat::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Conversion error - division by zero.");
  }
  EXPECT_EQ(RealToRational(72), "72/1");
  EXPECT_EQ(RealToRational(0.5), "1/2");
  EXPECT_EQ(RealToRational(-0.75), "-3/4");
  EXPECT_NEAR(RationalToReal(RealToRational(3.14159265358979)), 3.14159265358979, 1e-9);

  double date = plat::EncodeDateTime({2004, 5, 6, 10, 11, 12});
  EXPECT_DOUBLE_EQ(ExifStringToDate("2004:05:06 10:11:12"), date);
  EXPECT_DOUBLE_EQ(ExifStringToDate("2004-05-06T10.11.12"), date);
  EXPECT_DOUBLE_EQ(ExifStringToDate("2004:05:06"), 0);
  EXPECT_DOUBLE_EQ(ExifStringToDate("2004:05:06 10:11:xx"), 0);
  EXPECT_THROW(ExifStringToDate("2004:13:06 10:11:12"), plat::EConvertError);
  EXPECT_EQ(ExifDateToString(0), "1899:12:30 00:00:00");
  EXPECT_EQ(ExifDateToString(date), "2004:05:06 10:11:12");
}

}  // namespace
}  // namespace pictavo
