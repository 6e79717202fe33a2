// Metadata written back into a JPEG file twice in one session, through one control, as the
// workbench's metadata pane writes two edits in a row: the file is the one the same two writes
// give with the file loaded again between them, and it holds every image, block and entry a
// reader found in the source. exiftool referees, once for all the files of a case.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "activex/member_client.h"
#include "jpeg/jpeg_fixtures.h"
#include "support/mpf_fixture.h"

namespace pictavo::write_sequence_test {
namespace {

using namespace pictavo::jpegtest;

// What each write changes: the artist (EXIF), or the caption (IPTC).
enum class TRoad { Artist, Caption };
constexpr TRoad kRoads[] = {TRoad::Artist, TRoad::Caption};
const char* NameOf(TRoad road) {
  return road == TRoad::Artist ? "artist" : "caption";
}

// The value the write number `step` (1 or 2) gives.
std::u16string ValueOf(TRoad road, int step) {
  if (road == TRoad::Artist) return step == 1 ? u"Ann" : u"Bob";
  return step == 1 ? u"First caption" : u"Second";
}

void ChangeAndWrite(velmora_test::MemberClient& control, const std::string& path, TRoad road,
                    int step) {
  if (road == TRoad::Artist) {
    EXPECT_EQ(control.Call("ExifSetAttribute", {std::u16string(u"Artist"), ValueOf(road, step)}),
              velmora_test::TCallValue(true));
  } else {
    control.Put("FFO_Caption", ValueOf(road, step));
  }
  control.Call("OverwriteMetaData", {Wide(path)});
}

// Both writes through the control that loaded the file.
void InOneSession(const std::string& path, TRoad road) {
  velmora_test::TestImageBox box;
  velmora_test::MemberClient control{box};
  control.Call("LoadFromFile", {Wide(path)});
  ChangeAndWrite(control, path, road, 1);
  ChangeAndWrite(control, path, road, 2);
}

// Each write through a control that loads the file afresh.
void WithALoadBetween(const std::string& path, TRoad road) {
  for (int step : {1, 2}) {
    velmora_test::TestImageBox box;
    velmora_test::MemberClient control{box};
    control.Call("LoadFromFile", {Wide(path)});
    ChangeAndWrite(control, path, road, step);
  }
}

// What exiftool reads of each file: its warnings and errors, the artist, the captions and the
// keywords, every copy of each (-a), a line each, by file.
std::map<std::string, std::vector<std::string>> ReadersFind(const TScratch& scratch,
                                                            const std::vector<std::string>& files) {
  std::string arguments =
      "-a -G1 -s -validate -warning -error -EXIF:Artist -IPTC:Caption-Abstract -IPTC:Keywords "
      "-ExifIFD:ExifVersion -MPF:MPImageStart";
  for (const std::string& file : files) arguments += " " + file;
  std::istringstream lines(ExifTool(scratch, arguments));
  std::map<std::string, std::vector<std::string>> found;
  std::string file = files.front();
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("======== ")) {
      file = line.substr(9);
      continue;
    }
    // "[group]   Tag   : value", its padding taken out.
    std::istringstream words(line);
    std::string group, tag;
    words >> group >> tag;
    const size_t colon = line.find(": ");
    if (colon == line.npos || tag == "Validate") continue;
    found[file].push_back(group + " " + tag + ": " + line.substr(colon + 2));
  }
  return found;
}

std::vector<std::string> LinesOf(const std::vector<std::string>& lines, std::string_view tag) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find("] " + std::string(tag) + ": ") != line.npos) out.push_back(line);
  return out;
}

// The values of the lines of that tag, every copy.
std::vector<std::string> ValuesOf(const std::vector<std::string>& lines, std::string_view tag) {
  std::vector<std::string> values;
  for (const std::string& line : LinesOf(lines, tag))
    values.push_back(line.substr(line.find(": ") + 2));
  return values;
}

std::vector<std::string> Warnings(const std::vector<std::string>& lines) {
  std::vector<std::string> out = LinesOf(lines, "Warning");
  for (const std::string& error : LinesOf(lines, "Error")) out.push_back(error);
  return out;
}

// ---- The sources: small pictures with what cameras, phones and other programs leave in them

// A little-endian EXIF block laid out by hand: IFD0 (make, resolution, chroma positioning, the
// EXIF pointer) with its two rationals, the EXIF directory (version, components, FlashPix
// version, colour space, pixel size), and, when asked, a second directory whose thumbnail pair
// is empty (offset and length 0), as some programs leave it.
TBytes HandMadeExif(bool empty_thumbnail_pair) {
  const auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  const auto le32 = [&](uint32_t v) { return le16(v) + le16(v >> 16); };
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, std::string value) {
    value.resize(4, '\0');
    return le16(tag) + le16(type) + le32(count) + value;
  };
  const auto number = [&](uint16_t tag, uint16_t type, uint32_t value) {
    return entry(tag, type, 1, type == 3 ? le16(value) : le32(value));
  };
  const std::string rationals = le32(72) + le32(1) + le32(72) + le32(1);
  std::string tiff = "II" + le16(42) + le32(8);
  tiff += le16(6) + entry(0x010F, 2, 4, std::string("HMD", 4)) + number(0x011A, 5, 86) +
          number(0x011B, 5, 94) + number(0x0128, 3, 2) + number(0x0213, 3, 1) +
          number(0x8769, 4, 102) + le32(empty_thumbnail_pair ? 180 : 0) + rationals;
  tiff += le16(6) + entry(0x9000, 7, 4, "0230") + entry(0x9101, 7, 4, std::string("\1\2\3\0", 4)) +
          entry(0xA000, 7, 4, "0100") + number(0xA001, 3, 1) + number(0xA002, 3, 48) +
          number(0xA003, 3, 32) + le32(0);
  if (empty_thumbnail_pair)
    tiff += le16(6) + number(0x0103, 3, 6) + number(0x011A, 5, 258) + number(0x011B, 5, 266) +
            number(0x0128, 3, 2) + number(0x0201, 4, 0) + number(0x0202, 4, 0) + le32(0) +
            rationals;
  return SegmentBytes(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// The segment with its payload cut to `size` bytes.
TBytes Cut(const TBytes& segment, size_t size) {
  return SegmentBytes(segment[1], std::string(segment.begin() + 4, segment.begin() + 4 + size));
}

TBytes File(const TPicture& picture, const std::vector<TBytes>& segments) {
  TBytes out = {0xFF, 0xD8};
  Append(out, picture.jfif);
  for (const TBytes& segment : segments) Append(out, segment);
  Append(out, picture.coded);
  return out;
}

struct TSource {
  std::string name;
  TBytes file;
  // The file has no EXIF block, or one that does not read whole: an EXIF write makes one anew.
  bool exifMadeAnew = false;
  TBytes second = {};  // of a multi-picture file, the image its index lists second
};

std::vector<TSource> Sources(const TScratch& scratch) {
  const TPicture picture = Picture(scratch, "p", 48, 32);
  const TPicture right = Picture(scratch, "right", 40, 30);
  const TBytes xmp = SegmentBytes(
      0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/"
                "02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe."
                "com/xap/1.0/' xmp:Rating='3'/></rdf:RDF></x:xmpmeta>");
  const TBytes offset_times = ExifSegmentOf(
      scratch, picture,
      "-EXIF:Make=HMD -EXIF:DateTimeOriginal='2020:06:01 10:00:00' -EXIF:OffsetTime=+02:00 "
      "-EXIF:OffsetTimeOriginal=+02:00 exif.jpg && exiftool -q -overwrite_original "
      "-EXIF:ExifVersion=");
  // The caption and the keywords in an IPTC block of odd size, the last of its segment, whose
  // data end at the segment's end without the pad byte.
  const std::string records = IptcDataSet(0, std::string("\0\x02", 2)) +
                              IptcDataSet(120, "Old caption!") + IptcDataSet(25, "kept keyword");
  const std::string unpadded = "8BIM" + Word(0x0404) + std::string(2, '\0') +
                               Long(static_cast<uint32_t>(records.size())) + records;
  const TBytes photoshop = SegmentBytes(
      0xED,
      std::string("Photoshop 3.0\0", 14) +
          ResourceBlock(0x03ED, std::string("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16)) +
          unpadded);
  // A resource set whose last block, of another kind and odd size, has no pad byte either; the
  // caption's block goes behind it.
  const TBytes odd_last = SegmentBytes(
      0xED,
      std::string("Photoshop 3.0\0", 14) +
          ResourceBlock(0x03ED, std::string("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16)) +
          "8BIM" + Word(0x2710) + std::string(2, '\0') + Long(7) + "7 bytes");
  const TBytes exif = HandMadeExif(false);
  // Behind the index, blocks the writes make smaller; the index lists, beside the two images,
  // an image past the end of the file, one near 4 GB, and one at 2, inside the index itself.
  const TBytes long_artist =
      ExifSegmentOf(scratch, picture, "-EXIF:Artist='A long name the writes make shorter'");
  const TBytes long_caption = SegmentBytes(
      0xED, std::string("Photoshop 3.0\0", 14) +
                ResourceBlock(0x0404, IptcDataSet(120, "A long caption the writes make shorter")));
  const std::vector<velmora::test::TMpEntry> nowhere = {
      {1u << 20, 500}, {0xFFFFFFF0u, 64}, {2, 64}};
  return {
      {.name = "no EXIF", .file = picture.Whole(), .exifMadeAnew = true},
      {.name = "an XMP packet alone", .file = File(picture, {xmp}), .exifMadeAnew = true},
      {.name = "no EXIF version, times with their offset from UTC",
       .file = File(picture, {offset_times})},
      {.name = "an unpadded IPTC block", .file = File(picture, {photoshop}), .exifMadeAnew = true},
      {.name = "an unpadded last block of another kind",
       .file = File(picture, {odd_last}),
       .exifMadeAnew = true},
      {.name = "a malformed EXIF segment",
       .file = File(picture, {SegmentBytes(0xE1, std::string("Exif\0\0XX\x2A\0\x08\0\0\0", 14) +
                                                     std::string(40, '\x22'))}),
       .exifMadeAnew = true},
      {.name = "a first directory cut short",
       .file = File(picture, {Cut(exif, 6 + 8 + 2 + 12 * 3)}),
       .exifMadeAnew = true},
      {.name = "the EXIF directory cut short",
       .file = File(picture, {Cut(exif, 6 + 102 + 2 + 12 * 2)}),
       .exifMadeAnew = true},
      {.name = "an empty thumbnail pair", .file = File(picture, {HandMadeExif(true)})},
      {.name = "index entries that point nowhere",
       .file = velmora::test::MpfFile({}, {long_artist, long_caption}, picture.coded, right.Whole(),
                                      false, nowhere),
       .second = right.Whole()},
  };
}

// Two writes of one road, in one session and with a load between, on each source: the two give
// one file; a reader finds the second write's value, what the road does not touch as the source
// has it, the keywords as the source has them, every image of a multi-picture index, and no
// warning the source did not have.
TEST(JpegWriteSequence, TwoWritesInOneSessionGiveTheFileOfTwoWritesWithALoadBetween) {
  TScratch scratch;
  for (const TSource& source : Sources(scratch)) {
    for (TRoad road : kRoads) {
      SCOPED_TRACE(source.name + ", " + NameOf(road));
      WriteBytes(scratch.Path("source.jpg"), source.file);
      WriteBytes(scratch.Path("one.jpg"), source.file);
      WriteBytes(scratch.Path("fresh.jpg"), source.file);
      InOneSession(scratch.Path("one.jpg"), road);
      WithALoadBetween(scratch.Path("fresh.jpg"), road);
      const TBytes one = ReadBytes(scratch.Path("one.jpg"));
      EXPECT_EQ(one, ReadBytes(scratch.Path("fresh.jpg")));
      EXPECT_EQ(ScanData(one), ScanData(source.file));

      auto found = ReadersFind(scratch, {"source.jpg", "one.jpg"});
      const std::vector<std::string>& before = found["source.jpg"];
      const std::vector<std::string>& after = found["one.jpg"];
      const std::string second = QString::fromStdU16String(ValueOf(road, 2)).toStdString();
      const std::string written = road == TRoad::Artist ? "Artist" : "Caption-Abstract";
      const std::string untouched = road == TRoad::Artist ? "Caption-Abstract" : "Artist";
      EXPECT_EQ(ValuesOf(after, written), std::vector<std::string>{second});
      EXPECT_EQ(LinesOf(after, untouched), LinesOf(before, untouched));
      EXPECT_EQ(LinesOf(after, "Keywords"), LinesOf(before, "Keywords"));
      std::vector<std::string> added;
      for (const std::string& warning : Warnings(after))
        if (std::ranges::find(before, warning) == before.end()) added.push_back(warning);
      EXPECT_EQ(added, std::vector<std::string>{});
      // A block made anew states what a saved file's does of the picture.
      if (source.exifMadeAnew && road == TRoad::Artist) {
        for (const std::string& warning : Warnings(after))
          EXPECT_EQ(warning.find("Missing required"), warning.npos) << warning;
      }
      if (!source.second.empty()) {
        const std::string image = ExifTool(scratch, "-b -MPImage2 one.jpg");
        EXPECT_EQ(TBytes(image.begin(), image.end()), source.second);
        // The entries that point nowhere stay where they pointed.
        std::vector<std::string> starts = ValuesOf(after, "MPImageStart"),
                                 were = ValuesOf(before, "MPImageStart");
        ASSERT_EQ(starts.size(), 5u);
        ASSERT_EQ(were.size(), 5u);
        starts.erase(starts.begin() + 1);
        were.erase(were.begin() + 1);
        EXPECT_EQ(starts, were);
      }
    }
  }
}

}  // namespace
}  // namespace pictavo::write_sequence_test
