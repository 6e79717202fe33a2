// Metadata written back into JPEG files through the control (LoadFromFile, a change,
// OverwriteMetaData), as the workbench's metadata pane does it: the write edits only what the
// change touches. Other programs referee: exiftool reads the further images of a multi-picture
// index and the Photoshop resources, djpeg the image.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "activex/member_client.h"
#include "jpeg/jpeg_fixtures.h"
#include "support/mpf_fixture.h"

namespace pictavo::write_back_test {
namespace {

using namespace pictavo::jpegtest;
using Bytes = TBytes;

// What a write-back changes: the caption, the artist, or both.
enum class TRoad { Caption, Exif, Both };
constexpr TRoad kRoads[] = {TRoad::Caption, TRoad::Exif, TRoad::Both};
const char* NameOf(TRoad road) {
  return road == TRoad::Caption ? "caption" : road == TRoad::Exif ? "artist" : "both";
}

// The file loaded into a control, changed as the road says and written back into itself.
void WriteBack(const std::string& path, TRoad road) {
  velmora_test::TestImageBox box;
  velmora_test::MemberClient control{box};
  control.Call("LoadFromFile", {Wide(path)});
  if (road != TRoad::Exif) control.Put("FFO_Caption", std::u16string(u"Both eyes"));
  if (road != TRoad::Caption) {
    EXPECT_EQ(control.Call("ExifSetAttribute", {std::u16string(u"Artist"), std::u16string(u"Ann")}),
              velmora_test::TCallValue(true));
  }
  control.Call("OverwriteMetaData", {Wide(path)});
}

void ExpectWritten(const TScratch& scratch, const std::string& file, TRoad road) {
  if (road != TRoad::Exif) {
    EXPECT_EQ(ExifTool(scratch, "-s3 -IPTC:Caption-Abstract " + file), "Both eyes\n");
  }
  if (road != TRoad::Caption) {
    EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist " + file), "Ann\n");
  }
}

// exiftool's warnings about a file, its count line left out.
std::string Warnings(const TScratch& scratch, const std::string& file) {
  std::istringstream lines(ExifTool(scratch, "-validate -warning -a -s " + file));
  std::string warnings;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("Validate")) warnings += line + "\n";
  return warnings;
}

// ---- A multi-picture index

// A caption, an artist or both written into multi-picture files: every image the index lists
// reads as before, whichever segments the write adds or changes in front of the index or
// behind it.
TEST(JpegWriteBack, EveryImageOfAMultiPictureIndexReadsAsBefore) {
  TScratch scratch;
  const TPicture left = Picture(scratch, "left", 48, 32);
  const TPicture right = Picture(scratch, "right", 40, 30);
  const Bytes exif = ExifSegmentOf(scratch, left, "-EXIF:Make=Maker -EXIF:Model=3D");
  const Bytes resources =
      SegmentBytes(0xED, std::string("Photoshop 3.0\0"
                                     "8BIM\x04\x04\0\0\0\0\0\x08\x1C\x02\x78\0\x03old\0",
                                     34));
  const struct {
    const char* name;
    std::vector<Bytes> front, behind;
    bool big;
  } layouts[] = {
      {"3D camera: EXIF, then the index", {exif}, {}, true},
      {"phone: the index in front of the JFIF header", {}, {left.jfif}, false},
      {"phone: EXIF, the index, the JFIF header", {exif}, {left.jfif}, false},
      {"EXIF and resources behind the index", {left.jfif}, {exif, resources}, true},
  };
  for (const auto& layout : layouts) {
    for (TRoad road : kRoads) {
      SCOPED_TRACE(std::string(layout.name) + ", " + NameOf(road));
      WriteBytes(scratch.Path("f.jpg"),
                 velmora::test::MpfFile(layout.front, layout.behind, left.coded, right.Whole(),
                                        layout.big));
      Shell(scratch, "exiftool -b -MPImage2 f.jpg > before.jpg && djpeg f.jpg > before.ppm");
      ASSERT_EQ(ReadBytes(scratch.Path("before.jpg")), right.Whole());
      const std::string warnings = Warnings(scratch, "f.jpg");

      WriteBack(scratch.Path("f.jpg"), road);
      ExpectWritten(scratch, "f.jpg", road);
      Shell(scratch, "exiftool -b -MPImage2 f.jpg > after.jpg && djpeg f.jpg > after.ppm");
      EXPECT_EQ(ReadBytes(scratch.Path("after.jpg")), right.Whole());
      EXPECT_EQ(ReadBytes(scratch.Path("after.ppm")), ReadBytes(scratch.Path("before.ppm")));
      const Bytes after = ReadBytes(scratch.Path("f.jpg"));
      EXPECT_EQ(ExifTool(scratch, "-a -s3 -MPImageLength f.jpg"),
                std::to_string(after.size() - right.Whole().size()) + "\n" +
                    std::to_string(right.Whole().size()) + "\n");
      EXPECT_EQ(Warnings(scratch, "f.jpg"), warnings);
    }
  }
}

// ---- Photoshop resources

// The resources as APP13 segments, each as full as `room` allows, as large sets are split.
std::vector<Bytes> ResourceSegments(const std::string& resources, size_t room = 65533 - 14) {
  std::vector<Bytes> segments;
  for (size_t at = 0; at < resources.size(); at += room)
    segments.push_back(
        SegmentBytes(0xED, std::string("Photoshop 3.0\0", 14) + resources.substr(at, room)));
  return segments;
}

// The resource sequence of a file's Photoshop segments, joined as readers join them.
std::string JoinedResources(const Bytes& file) {
  std::string joined;
  for (const Bytes& segment : velmora::test::JpegParts(file).metadata)
    if (segment[1] == 0xED) joined.append(segment.begin() + 4 + 14, segment.end());
  return joined;
}

// Blocks exiftool lists as tags of their own, each with data of its own.
std::string SmallBlocks(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += ResourceBlock(0x0FA0 + i, "plug-in " + std::to_string(i));
  return out;
}

// A caption, an artist or both written into files whose Photoshop resources are not what one
// segment of the control's own writing holds: an EXIF write leaves every Photoshop segment as it
// was; a caption replaces the IPTC block alone, and every other block, in any segment, stays
// byte for byte.
TEST(JpegWriteBack, PhotoshopBlocksTheWriteDoesNotChangeStayByteForByte) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 48, 32);
  const std::string iptc =
      ResourceBlock(0x0404, IptcDataSet(0, std::string("\0\x02", 2)) +
                                IptcDataSet(120, "Old caption") + IptcDataSet(25, "kept keyword"));
  const std::string resolution =
      ResourceBlock(0x03ED, std::string("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16));
  const std::string quality = ResourceBlock(0x0406, std::string("\0\x0A\0\0\0\x01\0", 7));
  const std::string large = ResourceBlock(0x0FF0, std::string(70000, 'x'));
  const std::string empty_record = ResourceBlock(0x0404, "");
  const struct {
    const char* name;
    std::vector<Bytes> segments;
    std::vector<std::string> blocks;  // the whole blocks that must stay
  } files[] = {
      {"a large set in two segments, a block running on into the second",
       ResourceSegments(iptc + resolution + SmallBlocks(16) + large + quality),
       {resolution, SmallBlocks(16), large, quality}},
      {"the last resource header cut short",
       ResourceSegments(resolution + iptc + SmallBlocks(21) + "8BIM"),
       {resolution, SmallBlocks(21)}},
      {"an empty IPTC record",
       ResourceSegments(resolution + empty_record + quality),
       {resolution, quality}},
  };
  for (const auto& file : files) {
    for (TRoad road : kRoads) {
      SCOPED_TRACE(std::string(file.name) + ", " + NameOf(road));
      Bytes source = {0xFF, 0xD8};
      Append(source, picture.jfif);
      for (const Bytes& segment : file.segments) Append(source, segment);
      Append(source, picture.coded);
      WriteBytes(scratch.Path("f.jpg"), source);
      // A record the control writes states its version.
      const std::string listing =
          std::string("-a -u -G1 -s -Photoshop:all -IPTC:all --Caption-Abstract ") +
          (road == TRoad::Exif ? "" : "--ApplicationRecordVersion ");
      const std::string before = ExifTool(scratch, listing + "f.jpg");
      const std::string warnings = Warnings(scratch, "f.jpg");

      WriteBack(scratch.Path("f.jpg"), road);
      ExpectWritten(scratch, "f.jpg", road);
      const Bytes after = ReadBytes(scratch.Path("f.jpg"));
      EXPECT_EQ(ExifTool(scratch, listing + "f.jpg"), before);
      if (road == TRoad::Exif) {
        EXPECT_EQ(SegmentsOfKind(after, 0xED, ""), SegmentsOfKind(source, 0xED, ""));
        EXPECT_EQ(Warnings(scratch, "f.jpg"), warnings);
      }
      const std::string joined = JoinedResources(after);
      for (const std::string& block : file.blocks)
        EXPECT_NE(joined.find(block), std::string::npos)
            << "a block of " << block.size() << " bytes";
      EXPECT_EQ(ScanData(after), ScanData(source));
    }
  }
}

// A caption written into a file whose EXIF segment the control cannot read leaves that segment
// as it was.
TEST(JpegWriteBack, AnExifSegmentTheControlCannotReadStaysForACaption) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 32, 24);
  const struct {
    const char* name;
    std::string payload;
  } segments[] = {
      {"first directory outside the block",
       std::string("Exif\0\0II\x2A\0\xF0\xFF\0\0", 14) + std::string(1098, '\x11')},
      {"no byte order", std::string("Exif\0\0XX\x2A\0\x08\0\0\0", 14) + std::string(40, '\x22')},
      {"shorter than a header", std::string("Exif\0\0II\x2A\0", 10)},
  };
  for (const auto& segment : segments) {
    SCOPED_TRACE(segment.name);
    Bytes source = {0xFF, 0xD8};
    Append(source, picture.jfif);
    Append(source, SegmentBytes(0xE1, segment.payload));
    Append(source, picture.coded);
    WriteBytes(scratch.Path("f.jpg"), source);
    WriteBack(scratch.Path("f.jpg"), TRoad::Caption);
    ExpectWritten(scratch, "f.jpg", TRoad::Caption);
    const Bytes after = ReadBytes(scratch.Path("f.jpg"));
    EXPECT_EQ(SegmentsOfKind(after, 0xE1, ""), SegmentBytes(0xE1, segment.payload));
    EXPECT_EQ(ScanData(after), ScanData(source));
  }
}

// A file with two EXIF segments: the control reads the first, and a write-back replaces only that
// one when the EXIF changes; the second stays as it is.
TEST(JpegWriteBack, OfTwoExifSegmentsTheFirstIsReadAndReplacedAndTheSecondStays) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 32, 24);
  const Bytes first = ExifSegmentOf(scratch, picture, "-EXIF:Make=First");
  const Bytes second = ExifSegmentOf(scratch, picture, "-EXIF:Make=Second -EXIF:Model=Two");
  Bytes source = {0xFF, 0xD8};
  for (const Bytes& segment : {picture.jfif, first, second}) Append(source, segment);
  Append(source, picture.coded);
  for (TRoad road : kRoads) {
    SCOPED_TRACE(NameOf(road));
    WriteBytes(scratch.Path("f.jpg"), source);
    WriteBack(scratch.Path("f.jpg"), road);
    ExpectWritten(scratch, "f.jpg", road);
    const Bytes exif = SegmentsOfKind(ReadBytes(scratch.Path("f.jpg")), 0xE1, "Exif");
    ASSERT_GE(exif.size(), second.size());
    EXPECT_EQ(Bytes(exif.end() - static_cast<std::ptrdiff_t>(second.size()), exif.end()), second);
    if (road == TRoad::Caption) {
      EXPECT_EQ(exif, SegmentsOfKind(source, 0xE1, "Exif"));
    }
    EXPECT_EQ(ExifTool(scratch, "-a -s3 -EXIF:Make f.jpg"), "First\nSecond\n");
  }
}

// ---- An EXIF block as the load and the write read it

// The TIFF structure of an EXIF block, edited in place as a camera or another program might have
// written it; numbers in the block's byte order.
class TExifEdit {
 public:
  explicit TExifEdit(std::string tiff) : tiff_(std::move(tiff)), big_(tiff_.starts_with("MM")) {}
  uint32_t Get(size_t at, int bytes) const {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= uint32_t{static_cast<uint8_t>(tiff_.at(at + i))} << 8 * (big_ ? bytes - 1 - i : i);
    return value;
  }
  void Put(size_t at, int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i)
      tiff_.at(at + i) = static_cast<char>(value >> 8 * (big_ ? bytes - 1 - i : i));
  }
  // The position of the first directory's entry for `tag`.
  size_t EntryOf(uint16_t tag) const { return EntryIn(Get(4, 4), tag); }
  // The position of the entry for `tag` of the directory at `directory`.
  size_t EntryIn(size_t directory, uint16_t tag) const {
    for (size_t at = directory + 2; at < directory + 2 + 12 * Get(directory, 2); at += 12)
      if (Get(at, 2) == tag) return at;
    ADD_FAILURE() << "no entry " << tag;
    return 0;
  }
  std::string& Tiff() { return tiff_; }
  const std::string& Tiff() const { return tiff_; }
  std::string Order() const { return tiff_.substr(0, 2); }

 private:
  std::string tiff_;
  bool big_;
};

// The file with the TIFF structure of its EXIF segment edited.
Bytes WithExifEdited(const Bytes& file, const std::function<void(TExifEdit&)>& edit) {
  const Bytes old = SegmentsOfKind(file, 0xE1, "Exif");
  const auto at = std::search(file.begin(), file.end(), old.begin(), old.end());
  TExifEdit tiff(std::string(old.begin() + 10, old.end()));
  edit(tiff);
  Bytes out(file.begin(), at);
  Append(out, SegmentBytes(0xE1, std::string("Exif\0\0", 6) + tiff.Tiff()));
  out.insert(out.end(), at + static_cast<std::ptrdiff_t>(old.size()), file.end());
  return out;
}

constexpr uint16_t kExifPointer = 0x8769;
constexpr uint16_t kGpsPointer = 0x8825;
constexpr uint16_t kInteropPointer = 0xA005;

// The first directory moved to the block's end, then cut behind the EXIF pointer: its count
// claims one entry more, and the link to the next directory is gone.
void CutFirstDirectoryBehindTheExifPointer(TExifEdit& tiff) {
  const size_t first = tiff.Get(4, 4), pointer = tiff.EntryOf(kExifPointer);
  std::string moved = tiff.Tiff().substr(first, pointer + 12 - first);
  const size_t at = tiff.Tiff().size() + tiff.Tiff().size() % 2;
  tiff.Tiff().resize(at);
  tiff.Tiff() += moved;
  tiff.Put(at, 2, static_cast<uint32_t>((pointer + 12 - first - 2) / 12 + 1));
  tiff.Put(4, 4, static_cast<uint32_t>(at));
}

// Every entry exiftool reads in the EXIF block and the maker note, a line "group tag: value" each,
// but for the artist the write sets, and for the thumbnail's offset, which moves with what the
// write lays out before it (its bytes are compared apart). Entries of a group that begins with
// `but` are left out.
std::set<std::string> ExifEntries(const TScratch& scratch, const std::string& file,
                                  const std::string& but = "none") {
  std::istringstream lines(ExifTool(scratch,
                                    "-a -G1 -s -n -EXIF:all -MakerNotes:all --ThumbnailImage "
                                    "--ThumbnailOffset --Artist " +
                                        file));
  std::set<std::string> entries;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("[" + but)) entries.insert(line);
  return entries;
}

std::set<std::string> Missing(const std::set<std::string>& from, const std::set<std::string>& in) {
  std::set<std::string> missing;
  std::ranges::set_difference(from, in, std::inserter(missing, missing.end()));
  return missing;
}

// The load and the write read an EXIF block alike: a block whose header, pointers or first
// directory a camera or program wrote unusually is read by the load (the store is not empty),
// and an artist written back keeps every entry, the maker note and the thumbnail exiftool found
// in it; a caption leaves the block byte for byte.
TEST(JpegWriteBack, TheLoadAndTheWriteReadAnExifBlockAlike) {
  TScratch scratch;
  const auto camera = [&scratch](bool motorola) {
    MakeCameraFile(scratch, {.motorola = motorola, .fullExif = true}, "camera.jpg");
    return ReadBytes(scratch.Path("camera.jpg"));
  };
  const Bytes intel = camera(false), motorola = camera(true);
  // A block exiftool cannot read is judged by what it reads in the camera's own, less the
  // directories the damage cuts off.
  WriteBytes(scratch.Path("intel.jpg"), intel);
  const struct {
    const char* name;
    Bytes file;
    const char* referee = "source.jpg";
    const char* cutOff = "none";
  } sources[] = {
      {"as the camera wrote it", intel},
      {"43 where TIFF has 42", WithExifEdited(intel, [](TExifEdit& t) { t.Put(2, 2, 43); })},
      {"43 where TIFF has 42, big-endian",
       WithExifEdited(motorola, [](TExifEdit& t) { t.Put(2, 2, 43); })},
      {"the EXIF pointer of type IFD",
       WithExifEdited(intel, [](TExifEdit& t) { t.Put(t.EntryOf(kExifPointer) + 2, 2, 13); })},
      {"the EXIF pointer of type SHORT, big-endian", WithExifEdited(motorola,
                                                                    [](TExifEdit& t) {
                                                                      const size_t entry =
                                                                          t.EntryOf(kExifPointer);
                                                                      const uint32_t at =
                                                                          t.Get(entry + 8, 4);
                                                                      t.Put(entry + 2, 2, 3);
                                                                      t.Put(entry + 8, 4, at << 16);
                                                                    })},
      {"the first directory cut short behind the EXIF pointer",
       WithExifEdited(intel, CutFirstDirectoryBehindTheExifPointer), "intel.jpg", "IFD1"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    WriteBytes(scratch.Path("source.jpg"), source.file);
    const std::set<std::string> found = ExifEntries(scratch, source.referee, source.cutOff);
    ASSERT_TRUE(std::ranges::any_of(found, [](const std::string& entry) {
      return entry.starts_with("[Canon]");
    })) << "exiftool finds the maker note";
    {
      velmora_test::TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Call("LoadFromFile", {Wide(scratch.Path("source.jpg"))});
      EXPECT_EQ(control.Get("ExifValueByName", {std::u16string(u"Make")}),
                velmora_test::TCallValue(std::u16string(u"Canon")));
    }
    for (TRoad road : {TRoad::Exif, TRoad::Caption}) {
      SCOPED_TRACE(NameOf(road));
      WriteBytes(scratch.Path("f.jpg"), source.file);
      WriteBack(scratch.Path("f.jpg"), road);
      ExpectWritten(scratch, "f.jpg", road);
      const Bytes after = ReadBytes(scratch.Path("f.jpg"));
      EXPECT_EQ(ScanData(after), ScanData(source.file));
      if (road == TRoad::Caption) {
        EXPECT_EQ(SegmentsOfKind(after, 0xE1, "Exif"), SegmentsOfKind(source.file, 0xE1, "Exif"));
        continue;
      }
      EXPECT_EQ(Missing(found, ExifEntries(scratch, "f.jpg")), std::set<std::string>{});
      EXPECT_EQ(ExifTool(scratch, "-b -ThumbnailImage f.jpg"),
                ExifTool(scratch, "-b -ThumbnailImage source.jpg"));
    }
  }
}

// ---- A directory that counts more entries than its block holds

// The entries of the EXIF block of a file, "directory tag: type" each, its directories found
// through their pointers (LONG, as the control writes them) and IFD0's link.
std::vector<std::pair<std::string, uint32_t>> EntryTypes(const Bytes& file) {
  const Bytes segment = SegmentsOfKind(file, 0xE1, "Exif");
  if (segment.size() < 10) return {};
  TExifEdit tiff(std::string(segment.begin() + 10, segment.end()));
  std::vector<std::pair<std::string, uint32_t>> types;
  std::vector<std::pair<std::string, size_t>> directories{{"IFD0", tiff.Get(4, 4)}};
  for (size_t d = 0; d < directories.size(); ++d) {
    const auto [name, at] = directories[d];
    const size_t count = tiff.Get(at, 2);
    for (size_t entry = at + 2; entry < at + 2 + 12 * count; entry += 12) {
      const uint32_t tag = tiff.Get(entry, 2);
      types.emplace_back(name + " " + std::to_string(tag), tiff.Get(entry + 2, 2));
      const char* pointed = tag == kExifPointer      ? "EXIF"
                            : tag == kGpsPointer     ? "GPS"
                            : tag == kInteropPointer ? "interoperability"
                                                     : nullptr;
      if (pointed) directories.emplace_back(pointed, tiff.Get(entry + 8, 4));
    }
    if (name == "IFD0" && tiff.Get(at + 2 + 12 * count, 4) != 0)
      directories.emplace_back("IFD1", tiff.Get(at + 2 + 12 * count, 4));
  }
  return types;
}

void ExpectTiffEntriesOnly(const Bytes& file) {
  const auto types = EntryTypes(file);
  EXPECT_FALSE(types.empty());
  for (const auto& [entry, type] : types)
    EXPECT_TRUE(type >= 1 && type <= 13) << entry << " has type " << type;
}

// What the control lists of a file's EXIF, "name=value" a line.
std::set<std::string> Listed(velmora_test::MemberClient& control) {
  std::set<std::string> lines;
  const auto count = std::get<int64_t>(control.Get("ExifCount"));
  for (int64_t i = 0; i < count; ++i)
    lines.insert(
        QString::fromStdU16String(std::get<std::u16string>(control.Get("ExifName", {i})) + u"=" +
                                  std::get<std::u16string>(control.Get("ExifValueByIndex", {i})))
            .toStdString());
  return lines;
}

// exiftool's warnings about a file, a line each.
std::string ExifWarnings(const TScratch& scratch, const std::string& file) {
  return ExifTool(scratch, "-a -s3 -warning " + file);
}

// The byte positions at which two files of one size differ.
std::vector<size_t> Differing(const Bytes& a, const Bytes& b) {
  std::vector<size_t> at;
  if (a.size() != b.size()) return {SIZE_MAX};
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

// The file loaded into a control, its artist set, and written to each target: the file itself
// written back, another path saved as a new file.
void WithArtist(const std::string& path, const std::u16string& artist,
                const std::vector<std::string>& targets) {
  velmora_test::TestImageBox box;
  velmora_test::MemberClient control{box};
  control.Call("LoadFromFile", {Wide(path)});
  EXPECT_EQ(control.Call("ExifSetAttribute", {std::u16string(u"Artist"), artist}),
            velmora_test::TCallValue(true));
  for (const std::string& target : targets)
    control.Call(target == path ? "OverwriteMetaData" : "SaveToFile", {Wide(target)});
}

// A camera file whose first, EXIF or interoperability directory counts more entries than it has,
// a few more that its block still holds (its link and values then read as entries), or 2,000 more,
// which run past the block; and the header with 43 where TIFF has 42, or with IFD0 at 0 besides,
// where its count (the byte-order mark) runs past the block. The load lists the entries the
// camera wrote; a write gives a block whose entries all have a TIFF type, and in which exiftool
// reads the artist written and every entry it reads in the camera's own (or in the source, where
// the count fits); a second write changes only the artist's bytes; new JPEG and TIFF files made
// of it open in other programs.
TEST(JpegWriteBack, ADirectoryThatCountsPastItsBlockIsReadAsFarAsItsEntriesGo) {
  TScratch scratch;
  MakeCameraFile(scratch, {.motorola = true, .fullExif = true}, "camera.jpg");
  const Bytes motorola = ReadBytes(scratch.Path("camera.jpg"));
  MakeCameraFile(scratch, {.fullExif = true}, "camera.jpg");
  const Bytes camera = ReadBytes(scratch.Path("camera.jpg"));
  const auto listed = [&scratch](const std::string& file) {
    velmora_test::TestImageBox box;
    velmora_test::MemberClient control{box};
    control.Call("LoadFromFile", {Wide(scratch.Path(file))});
    return Listed(control);
  };
  const std::string size = Shell(scratch, "identify -format '%w %h' camera.jpg");
  ASSERT_TRUE(listed("camera.jpg").contains("Make=Canon")) << "the camera's entries list";
  enum class TDirectory { First, Exif, Interop };
  const auto directory_at = [](const TExifEdit& t, TDirectory directory) -> size_t {
    const size_t first = t.Get(4, 4);
    if (directory == TDirectory::First) return first;
    const size_t exif = t.Get(t.EntryIn(first, kExifPointer) + 8, 4);
    if (directory == TDirectory::Exif) return exif;
    return t.Get(t.EntryIn(exif, kInteropPointer) + 8, 4);
  };
  const auto counted = [&](TDirectory directory, uint16_t more, int header, const Bytes& source) {
    return WithExifEdited(source, [=](TExifEdit& t) {
      const size_t at = directory_at(t, directory);
      t.Put(at, 2, t.Get(at, 2) + more);
      if (header != 42) t.Put(2, 2, header);
    });
  };
  // The referee: a file in which exiftool reads what the write must keep, the source itself where
  // its count fits; the camera's own file where the count runs past the block (exiftool then
  // reads nothing of the directory); none where IFD0 is the header.
  struct TRow {
    std::string name;
    Bytes file;
    bool fits;  // the count fits in the block
    Bytes referee;
  };
  std::vector<TRow> rows;
  for (auto [directory, name] :
       {std::pair{TDirectory::First, "IFD0"}, std::pair{TDirectory::Exif, "the EXIF directory"},
        std::pair{TDirectory::Interop, "the interoperability one"}}) {
    for (int header : {42, 43}) {
      const std::string head = " (" + std::to_string(header) + " where TIFF has 42)";
      rows.push_back({name + std::string(" counting one more") + head,
                      counted(directory, 1, header, camera), true,
                      counted(directory, 1, 42, camera)});
      rows.push_back({name + std::string(" counting 2,000 more") + head,
                      counted(directory, 2000, header, camera), false, camera});
    }
    rows.push_back({name + std::string(" counting 2,000 more, big-endian"),
                    counted(directory, 2000, 42, motorola), false, motorola});
  }
  rows.push_back({"IFD0 counting 65,535",
                  WithExifEdited(camera, [](TExifEdit& t) { t.Put(t.Get(4, 4), 2, 65535); }), false,
                  camera});
  rows.push_back({"43 where TIFF has 42, IFD0 at 0",
                  WithExifEdited(camera,
                                 [](TExifEdit& t) {
                                   t.Put(2, 2, 43);
                                   t.Put(4, 4, 0);
                                 }),
                  false,
                  {}});
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(scratch.Path("source.jpg"), row.file);
    WriteBytes(scratch.Path("f.jpg"), row.file);
    // What the load lists: the camera's entries where the count runs past the block; nothing
    // where IFD0 is the header.
    const std::set<std::string> shown = listed("source.jpg");
    WriteBytes(scratch.Path("referee.jpg"), row.referee);
    if (!row.fits) {
      EXPECT_EQ(shown, row.referee.empty() ? std::set<std::string>{} : listed("referee.jpg"));
    }
    const std::set<std::string> found =
        row.referee.empty() ? std::set<std::string>{} : ExifEntries(scratch, "referee.jpg");

    WriteBack(scratch.Path("f.jpg"), TRoad::Exif);
    const Bytes once = ReadBytes(scratch.Path("f.jpg"));
    ExpectTiffEntriesOnly(once);
    EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist f.jpg"), "Ann\n");
    EXPECT_EQ(ExifWarnings(scratch, "f.jpg"), "");
    EXPECT_EQ(Missing(found, ExifEntries(scratch, "f.jpg")), std::set<std::string>{});
    std::set<std::string> expected = shown;
    std::erase_if(expected, [](const std::string& line) { return line.starts_with("Artist="); });
    expected.insert("Artist=Ann");
    EXPECT_EQ(Missing(expected, listed("f.jpg")), std::set<std::string>{});
    EXPECT_EQ(ScanData(once), ScanData(row.file));

    // A second write changes the artist's three bytes alone.
    WithArtist(scratch.Path("f.jpg"), u"Bob", {scratch.Path("f.jpg")});
    const std::vector<size_t> changed = Differing(once, ReadBytes(scratch.Path("f.jpg")));
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed.back() - changed.front(), 2u);

    // New files made of the source open in other programs and read as the write-back does.
    WithArtist(scratch.Path("source.jpg"), u"Ann",
               {scratch.Path("new.jpg"), scratch.Path("new.tif")});
    ExpectTiffEntriesOnly(ReadBytes(scratch.Path("new.jpg")));
    EXPECT_EQ(Shell(scratch, "identify -format '%m %w %h\\n' new.jpg new.tif"),
              "JPEG " + size + "\nTIFF " + size + "\n");
    Shell(scratch, "tiffinfo new.tif > /dev/null");
    for (const char* file : {"new.jpg", "new.tif"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(ExifTool(scratch, std::string("-s3 -EXIF:Artist ") + file), "Ann\n");
      EXPECT_EQ(ExifTool(scratch, std::string("-s3 -EXIF:Make ") + file),
                row.referee.empty() ? "" : "Canon\n");
      EXPECT_EQ(ExifWarnings(scratch, file), "");
    }
  }
}

// ---- Directory pointers as other readers follow them

// A pointer rewritten in another form: its type, its count, and its value's bytes (inline when
// four or fewer, else appended to the block and pointed at).
struct TPointerForm {
  uint16_t type;
  uint32_t count;
  std::function<std::string(const TExifEdit&, uint32_t at)> value;
};

// The number `value` in `size` bytes of the block's byte order, then `size` zero bytes for each
// further value.
std::string Numbers(const TExifEdit& t, int size, uint32_t value, uint32_t count = 1) {
  TExifEdit number(t.Order() + std::string(size * count, '\0'));
  number.Put(2, size, value);
  return number.Tiff().substr(2);
}

void SetPointer(TExifEdit& t, size_t entry, const TPointerForm& form) {
  const uint32_t at = t.Get(entry + 8, 4);
  std::string value = form.value(t, at);
  t.Put(entry + 2, 2, form.type);
  t.Put(entry + 4, 4, form.count);
  if (value.size() > 4) {
    const size_t end = t.Tiff().size() + t.Tiff().size() % 2;
    t.Tiff().resize(end);
    t.Tiff() += value;
    t.Put(entry + 8, 4, static_cast<uint32_t>(end));
  } else {
    value.resize(4, '\0');
    t.Tiff().replace(entry + 8, 4, value);
  }
}

// The EXIF, GPS and interoperability pointers of a small block (made by exiftool, either byte
// order) rewritten in the forms cameras and programs use. Where exiftool follows the pointer, the
// load lists every entry it lists in the block as exiftool wrote it, and an artist written back,
// or a new file, keeps every entry exiftool read there, with pointers readers take without a
// word. So does a text whose bytes are the directory (exiftool warns and reads nothing of it). A
// pointer no reader follows is not lost without a word: the control says why its EXIF is read
// in part and refuses EXIF changes, and a caption written back keeps the block byte for byte.
TEST(JpegWriteBack, APointerIsFollowedAsOtherReadersFollowIt) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 48, 32);
  const std::string tags =
      "-Make=Canon -Model=Pointer -DateTimeOriginal='2008:07:14 10:00:00' -ExposureTime=1/250 "
      "-ISO=200 -InteropIndex=R98 -GPSLatitude=10.5 -GPSLatitudeRef=N -GPSAltitude=100";
  const auto whole = [&picture](const Bytes& exif) {
    Bytes out = {0xFF, 0xD8};
    Append(out, picture.jfif);
    Append(out, exif);
    Append(out, picture.coded);
    return out;
  };
  const Bytes intel = whole(ExifSegmentOf(scratch, picture, "-ExifByteOrder=II " + tags));
  const Bytes motorola = whole(ExifSegmentOf(scratch, picture, "-ExifByteOrder=MM " + tags));
  const auto number = [](int size, uint32_t count = 1) {
    return [=](const TExifEdit& t, uint32_t at) { return Numbers(t, size, at, count); };
  };
  // The directory's own bytes: its count, entries and link.
  const auto directory = [](const TExifEdit& t, uint32_t at) {
    return t.Tiff().substr(at, 2 + 12 * t.Get(at, 2) + 4);
  };
  enum class TReads { Followed, Unfollowed };
  const struct {
    const char* name;
    uint16_t pointer;
    TPointerForm form;
    TReads reads = TReads::Followed;
  } rows[] = {
      {"EXIF, LONG", kExifPointer, {4, 1, number(4)}},
      {"EXIF, IFD", kExifPointer, {13, 1, number(4)}},
      {"EXIF, SLONG", kExifPointer, {9, 1, number(4)}},
      {"EXIF, SHORT", kExifPointer, {3, 1, number(2)}},
      {"EXIF, SSHORT", kExifPointer, {8, 1, number(2)}},
      {"EXIF, BYTE", kExifPointer, {1, 1, number(1)}},
      {"EXIF, UNDEFINED", kExifPointer, {7, 1, number(1)}},
      {"GPS, SLONG", kGpsPointer, {9, 1, number(4)}},
      {"GPS, IFD", kGpsPointer, {13, 1, number(4)}},
      {"GPS, SHORT, two", kGpsPointer, {3, 2, number(2, 2)}},
      {"GPS, LONG, two", kGpsPointer, {4, 2, number(4, 2)}},
      {"interoperability, SSHORT", kInteropPointer, {8, 1, number(2)}},
      {"interoperability, SHORT, two", kInteropPointer, {3, 2, number(2, 2)}},
      {"EXIF, a text that is the directory", kExifPointer, {2, 0, directory}},
      {"GPS, a text that is the directory", kGpsPointer, {2, 0, directory}},
      {"EXIF, RATIONAL", kExifPointer, {5, 1, number(4, 2)}, TReads::Unfollowed},
      {"EXIF, LONG, two", kExifPointer, {4, 2, number(4, 2)}, TReads::Unfollowed},
      {"GPS, FLOAT", kGpsPointer, {11, 1, number(4)}, TReads::Unfollowed},
      {"GPS, UNDEFINED, four", kGpsPointer, {7, 4, number(4)}, TReads::Unfollowed},
      {"interoperability, a short text", kInteropPointer, {2, 4, number(4)}, TReads::Unfollowed},
  };
  const auto load = [&scratch](velmora_test::MemberClient& control, const std::string& file) {
    control.Call("LoadFromFile", {Wide(scratch.Path(file))});
  };
  for (const Bytes& camera : {intel, motorola}) {
    WriteBytes(scratch.Path("camera.jpg"), camera);
    const std::set<std::string> found = ExifEntries(scratch, "camera.jpg");
    velmora_test::TestImageBox camera_box;
    velmora_test::MemberClient camera_control{camera_box};
    load(camera_control, "camera.jpg");
    const std::set<std::string> listed = Listed(camera_control);
    ASSERT_TRUE(listed.contains("GPSAltitude=100/1"));
    for (const auto& row : rows) {
      const bool big = camera == motorola;
      SCOPED_TRACE(std::string(row.name) + (big ? ", big-endian" : ""));
      const Bytes source = WithExifEdited(camera, [&row](TExifEdit& t) {
        const size_t first = t.Get(4, 4);
        const size_t in =
            row.pointer == kInteropPointer ? t.Get(t.EntryIn(first, kExifPointer) + 8, 4) : first;
        const size_t entry = t.EntryIn(in, row.pointer);
        TPointerForm form = row.form;
        // A text's count is its bytes'.
        if (form.count == 0)
          form.count = static_cast<uint32_t>(form.value(t, t.Get(entry + 8, 4)).size());
        SetPointer(t, entry, form);
      });
      // Pointers of one byte reach only so far.
      if (row.form.count == 1 && (row.form.type == 1 || row.form.type == 7)) {
        const Bytes segment = SegmentsOfKind(camera, 0xE1, "Exif");
        const TExifEdit t(std::string(segment.begin() + 10, segment.end()));
        if (t.Get(t.EntryOf(row.pointer) + 8, 4) > 255) continue;
      }
      WriteBytes(scratch.Path("source.jpg"), source);
      velmora_test::TestImageBox box;
      velmora_test::MemberClient control{box};
      load(control, "source.jpg");
      const auto reason = std::get<std::u16string>(control.Get("ExifIncompleteReason"));
      if (row.reads == TReads::Unfollowed) {
        const std::string why = QString::fromStdU16String(reason).toStdString();
        EXPECT_NE(why.find("points at its directory"), std::string::npos) << why;
        EXPECT_EQ(
            control.Call("ExifSetAttribute", {std::u16string(u"Artist"), std::u16string(u"Ann")}),
            velmora_test::TCallValue(false));
        WriteBytes(scratch.Path("f.jpg"), source);
        WriteBack(scratch.Path("f.jpg"), TRoad::Caption);
        ExpectWritten(scratch, "f.jpg", TRoad::Caption);
        EXPECT_EQ(SegmentsOfKind(ReadBytes(scratch.Path("f.jpg")), 0xE1, "Exif"),
                  SegmentsOfKind(source, 0xE1, "Exif"));
        continue;
      }
      EXPECT_EQ(reason, u"");
      EXPECT_EQ(Listed(control), listed);
      EXPECT_EQ(
          control.Call("ExifSetAttribute", {std::u16string(u"Artist"), std::u16string(u"Ann")}),
          velmora_test::TCallValue(true));
      control.Call("SaveToFile", {Wide(scratch.Path("new.jpg"))});
      WriteBytes(scratch.Path("f.jpg"), source);
      WriteBack(scratch.Path("f.jpg"), TRoad::Exif);
      for (const char* file : {"f.jpg", "new.jpg"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ExifTool(scratch, std::string("-s3 -EXIF:Artist ") + file), "Ann\n");
        EXPECT_EQ(Missing(found, ExifEntries(scratch, file)), std::set<std::string>{});
        EXPECT_EQ(ExifWarnings(scratch, file), "");
      }
    }
  }
}

// The directory whose offset stands at `pointerAt` moved to the block's end with one more entry
// (first or last; its values stay where they are): `tag` as a LONG that leads to `leads`.
void AddPointer(TExifEdit& t, size_t pointerAt, uint16_t tag, uint32_t leads, bool first) {
  const size_t from = t.Get(pointerAt, 4), count = t.Get(from, 2);
  std::string entry = t.Tiff().substr(from + 2, 12);
  {
    TExifEdit number(t.Order() + entry);
    number.Put(2, 2, tag);
    number.Put(4, 2, 4);
    number.Put(6, 4, 1);
    number.Put(10, 4, leads);
    entry = number.Tiff().substr(2);
  }
  std::string entries = t.Tiff().substr(from + 2, 12 * count);
  entries.insert(first ? 0 : entries.size(), entry);
  const size_t at = t.Tiff().size() + t.Tiff().size() % 2;
  t.Tiff().resize(at);
  t.Tiff() += t.Tiff().substr(from, 2) + entries + t.Tiff().substr(from + 2 + 12 * count, 4);
  t.Put(at, 2, static_cast<uint32_t>(count + 1));
  t.Put(pointerAt, 4, static_cast<uint32_t>(at));
}

// A camera's file (camera.jpg in the folder) given a GPS directory; its bytes.
Bytes CameraFileWithGps(const TScratch& scratch, const velmora::test::TCameraBlock& block) {
  MakeCameraFile(scratch, block, "camera.jpg");
  Shell(scratch,
        "exiftool -q -overwrite_original -GPSLatitudeRef=N -GPSLatitude=10.5 -GPSAltitude=100 "
        "-GPSTimeStamp=10:20:30 camera.jpg");
  return ReadBytes(scratch.Path("camera.jpg"));
}

// Two pointers of one tag that lead to two directories, as damaged or merged blocks hold them:
// exiftool reads both directories, and warns of the duplicate. The control holds one directory
// of a kind: it lists the first, says why its EXIF is read in part, refuses EXIF changes and a
// save as a new JPEG or TIFF file, and a caption written back keeps the block byte for byte, so
// that neither directory, the maker note nor the interoperability directory is lost or moved.
// So does a GPS pointer in a text whose bytes are a directory of EXIF entries, which no reader
// reads as GPS. Two pointers that lead to one directory are one, and so are two of which one
// leads nowhere (past the block, or where no directory stands: exiftool says it reads no
// directory there); a pointer back to a directory read already leads nowhere new. For each an
// artist written back keeps every entry exiftool read, adds none (no directory is written
// twice), and exiftool finds nothing to warn of; an artist set in the control is saved in new
// JPEG and TIFF files.
TEST(JpegWriteBack, TwoPointersOfOneTagLoseNothing) {
  TScratch scratch;
  const auto exif = [](const TExifEdit& t) { return t.Get(t.EntryOf(kExifPointer) + 8, 4); };
  const auto gps = [](const TExifEdit& t) { return t.Get(t.EntryOf(kGpsPointer) + 8, 4); };
  const struct {
    const char* name;
    std::function<void(TExifEdit&)> edit;
    const char* unread;  // the entry the control names, nothing where it follows the block
  } rows[] = {
      {"two EXIF pointers, the GPS directory's first",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, gps(t), true); }, "ExifOffset"},
      {"two EXIF pointers, the camera's first",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, gps(t), false); }, "ExifOffset"},
      {"a GPS pointer in a text that holds the EXIF directory",
       [&](TExifEdit& t) {
         const uint32_t from = exif(t);
         const std::string directory = t.Tiff().substr(from, 2 + 12 * t.Get(from, 2) + 4);
         SetPointer(t, t.EntryOf(kGpsPointer),
                    {2, static_cast<uint32_t>(directory.size()),
                     [directory](const TExifEdit&, uint32_t) { return directory; }});
       },
       "GPSInfo"},
      {"two EXIF pointers to one directory",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, exif(t), false); }, nullptr},
      {"two EXIF pointers, the first at 0xFFFFFFFF",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, 0xFFFFFFFF, true); }, nullptr},
      {"two EXIF pointers, the second past the block",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, 0x10000, false); }, nullptr},
      {"two GPS pointers, the first one byte into the GPS directory",
       [&](TExifEdit& t) { AddPointer(t, 4, kGpsPointer, gps(t) + 1, true); }, nullptr},
      {"two EXIF pointers, the second one byte into the EXIF directory",
       [&](TExifEdit& t) { AddPointer(t, 4, kExifPointer, exif(t) + 1, false); }, nullptr},
      {"an interoperability pointer to the EXIF directory",
       [&](TExifEdit& t) { t.Put(t.EntryIn(exif(t), kInteropPointer) + 8, 4, exif(t)); }, nullptr},
      {"two GPS pointers, the second back to the EXIF directory",
       [&](TExifEdit& t) { AddPointer(t, 4, kGpsPointer, exif(t), false); }, nullptr},
      {"a GPS pointer to the EXIF directory",
       [&](TExifEdit& t) { t.Put(t.EntryOf(kGpsPointer) + 8, 4, exif(t)); }, nullptr},
  };
  for (const char* note : {"canon", "nikon"}) {
    const Bytes camera = CameraFileWithGps(scratch, {.note = note, .fullExif = true});
    const std::set<std::string> found = ExifEntries(scratch, "camera.jpg");
    ASSERT_TRUE(found.contains("[GPS]           GPSAltitude                     : 100"));
    ASSERT_TRUE(std::ranges::any_of(found, [note](const std::string& entry) {
      return entry.starts_with(note == std::string("canon") ? "[Canon]" : "[Nikon]");
    })) << "exiftool finds the maker note";
    velmora_test::TestImageBox camera_box;
    velmora_test::MemberClient camera_control{camera_box};
    camera_control.Call("LoadFromFile", {Wide(scratch.Path("camera.jpg"))});
    const std::set<std::string> listed = Listed(camera_control);
    ASSERT_TRUE(listed.contains("GPSAltitude=100/1"));

    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", " + note);
      const Bytes source = WithExifEdited(camera, row.edit);
      WriteBytes(scratch.Path("source.jpg"), source);
      velmora_test::TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Call("LoadFromFile", {Wide(scratch.Path("source.jpg"))});
      const std::string why =
          QString::fromStdU16String(std::get<std::u16string>(control.Get("ExifIncompleteReason")))
              .toStdString();
      const bool followed = !row.unread;
      if (followed) {
        EXPECT_EQ(why, "");
        std::set<std::string> shown = listed;
        // A GPS pointer led elsewhere leaves no GPS directory.
        if (!ExifTool(scratch, "-s3 -GPS:GPSAltitude source.jpg").starts_with("100"))
          std::erase_if(shown, [](const std::string& line) { return line.starts_with("GPS"); });
        EXPECT_EQ(Listed(control), shown);
        WriteBytes(scratch.Path("f.jpg"), source);
        WriteBack(scratch.Path("f.jpg"), TRoad::Exif);
        EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist f.jpg"), "Ann\n");
        const std::set<std::string> read = ExifEntries(scratch, "source.jpg");
        const std::set<std::string> written = ExifEntries(scratch, "f.jpg");
        EXPECT_EQ(Missing(read, written), std::set<std::string>{});
        EXPECT_EQ(Missing(written, read), std::set<std::string>{});
        EXPECT_EQ(ExifWarnings(scratch, "f.jpg"), "");
      } else {
        EXPECT_NE(why.find(std::string("The EXIF entry ") + row.unread), std::string::npos) << why;
      }
      EXPECT_EQ(
          control.Call("ExifSetAttribute", {std::u16string(u"Artist"), std::u16string(u"Ann")}),
          velmora_test::TCallValue(followed));
      for (const char* copy : {"new.jpg", "new.tif"}) {
        SCOPED_TRACE(copy);
        std::filesystem::remove(scratch.Path(copy));
        velmora_test::MemberCall call;
        call.args = {Wide(scratch.Path(copy))};
        const pictavo::MemberOutcome outcome =
            control.Try("SaveToFile", pictavo::Accessor::Call, call);
        if (followed) {
          EXPECT_EQ(ExifTool(scratch, std::string("-s3 -EXIF:Artist ") + copy), "Ann\n");
          EXPECT_EQ(ExifWarnings(scratch, copy), "");
        } else {
          EXPECT_NE(outcome.message.find(why), std::string::npos) << outcome.message;
          EXPECT_FALSE(std::filesystem::exists(scratch.Path(copy)));
        }
      }
      if (followed) continue;
      WriteBytes(scratch.Path("f.jpg"), source);
      WriteBack(scratch.Path("f.jpg"), TRoad::Caption);
      ExpectWritten(scratch, "f.jpg", TRoad::Caption);
      EXPECT_EQ(SegmentsOfKind(ReadBytes(scratch.Path("f.jpg")), 0xE1, "Exif"),
                SegmentsOfKind(source, 0xE1, "Exif"));
    }
  }
}

// A camera's file with a GPS and an interoperability directory (camera.jpg in the folder): its
// bytes, every entry exiftool reads in it and what the control lists of it.
struct TCameraRead {
  Bytes bytes;
  std::set<std::string> found, listed;
};
TCameraRead CameraWithGpsRead(const TScratch& scratch, bool motorola) {
  TCameraRead camera{CameraFileWithGps(scratch, {.motorola = motorola, .fullExif = true}), {}, {}};
  camera.found = ExifEntries(scratch, "camera.jpg");
  velmora_test::TestImageBox box;
  velmora_test::MemberClient control{box};
  control.Call("LoadFromFile", {Wide(scratch.Path("camera.jpg"))});
  camera.listed = Listed(control);
  return camera;
}

// The directories of a camera's block a pointer can be led into.
enum class TDirectory { Ifd0, Exif, Gps, Interop };

// A second entry of `tag` (first or last in its directory) that leads `into` bytes into a
// directory of the block; the directory holding the entry moves to the block's end. Spare bytes
// behind the block let a count misread at an odd offset fit it, as in a camera's larger block.
void AddPointerInto(TExifEdit& t, uint16_t tag, bool first, TDirectory directory, uint32_t into) {
  const uint32_t ifd0 = t.Get(4, 4), gps = t.Get(t.EntryOf(kGpsPointer) + 8, 4);
  const size_t exif_pointer = t.EntryOf(kExifPointer) + 8;
  const uint32_t exif = t.Get(exif_pointer, 4);
  const uint32_t interop = t.Get(t.EntryIn(exif, kInteropPointer) + 8, 4);
  const size_t holder = tag == kInteropPointer ? exif_pointer : 4;
  AddPointer(t, holder, tag, 0, first);
  const uint32_t moved = t.Get(holder, 4);
  const uint32_t leads[] = {tag == kInteropPointer ? ifd0 : moved,
                            tag == kInteropPointer ? moved : exif, gps, interop};
  const size_t entry = moved + 2 + 12 * (first ? 0 : t.Get(moved, 2) - 1);
  t.Put(entry + 8, 4, leads[static_cast<int>(directory)] + into);
  t.Tiff().append(4096, '\0');
}

// A second EXIF, GPS or interoperability pointer that leads into a directory read already (at the
// start of an entry, or one byte in, where no reader reads a directory) or back to one, standing
// before the camera's entry or behind it, in either byte order. exiftool reads the camera's
// directories once where the entry leads into one, as it reads them in the camera's own file, and
// so does every road of the control wherever it leads: the load lists the camera's entries and says
// nothing is unread; an artist written back keeps every entry exiftool reads in the camera's file,
// adds none, and leaves nothing to warn of; new JPEG and TIFF files carry the artist.
TEST(JpegWriteBack, APointerIntoADirectoryReadAlreadyCountsAsNone) {
  TScratch scratch;
  const struct {
    const char* name;
    uint16_t tag;
    TDirectory directory;
    uint32_t into;
  } shapes[] = {
      {"EXIF pointer, the EXIF directory + 14", kExifPointer, TDirectory::Exif, 14},
      {"EXIF pointer, IFD0 + 2", kExifPointer, TDirectory::Ifd0, 2},
      {"EXIF pointer, the EXIF directory + 1", kExifPointer, TDirectory::Exif, 1},
      {"EXIF pointer, back to IFD0", kExifPointer, TDirectory::Ifd0, 0},
      {"GPS pointer, the EXIF directory + 14", kGpsPointer, TDirectory::Exif, 14},
      {"GPS pointer, IFD0 + 2", kGpsPointer, TDirectory::Ifd0, 2},
      {"GPS pointer, the GPS directory + 14", kGpsPointer, TDirectory::Gps, 14},
      {"GPS pointer, the GPS directory + 1", kGpsPointer, TDirectory::Gps, 1},
      {"GPS pointer, back to IFD0", kGpsPointer, TDirectory::Ifd0, 0},
      {"GPS pointer, back to the EXIF directory", kGpsPointer, TDirectory::Exif, 0},
      {"interoperability pointer, the EXIF directory + 14", kInteropPointer, TDirectory::Exif, 14},
      {"interoperability pointer, IFD0 + 2", kInteropPointer, TDirectory::Ifd0, 2},
      {"interoperability pointer, its directory + 14", kInteropPointer, TDirectory::Interop, 14},
      {"interoperability pointer, its directory + 1", kInteropPointer, TDirectory::Interop, 1},
      {"interoperability pointer, back to the EXIF directory", kInteropPointer, TDirectory::Exif,
       0},
      {"interoperability pointer, back to IFD0", kInteropPointer, TDirectory::Ifd0, 0},
  };
  for (const bool motorola : {false, true}) {
    const auto [camera, found, listed] = CameraWithGpsRead(scratch, motorola);
    ASSERT_TRUE(found.contains("[InteropIFD]    InteropIndex                    : R98"));
    ASSERT_TRUE(found.contains("[GPS]           GPSAltitude                     : 100"));
    for (const auto& shape : shapes) {
      for (const bool first : {true, false}) {
        SCOPED_TRACE(std::string(shape.name) + (first ? ", standing first" : ", standing last") +
                     (motorola ? ", big-endian" : ""));
        const Bytes source = WithExifEdited(camera, [&](TExifEdit& t) {
          AddPointerInto(t, shape.tag, first, shape.directory, shape.into);
        });
        WriteBytes(scratch.Path("source.jpg"), source);
        // Where the entry leads back to a directory, exiftool reads that directory again, as
        // what the entry says it is, wherever the entry stands.
        if (shape.into != 0) {
          EXPECT_EQ(ExifEntries(scratch, "source.jpg"), found) << "exiftool reads it once";
        }
        velmora_test::TestImageBox box;
        velmora_test::MemberClient control{box};
        control.Call("LoadFromFile", {Wide(scratch.Path("source.jpg"))});
        EXPECT_EQ(control.Get("ExifIncompleteReason"), velmora_test::TCallValue(std::u16string()));
        EXPECT_EQ(Listed(control), listed);
        EXPECT_EQ(
            control.Call("ExifSetAttribute", {std::u16string(u"Artist"), std::u16string(u"Ann")}),
            velmora_test::TCallValue(true));
        for (const char* copy : {"new.jpg", "new.tif"}) {
          std::filesystem::remove(scratch.Path(copy));
          control.Call("SaveToFile", {Wide(scratch.Path(copy))});
          EXPECT_EQ(ExifTool(scratch, std::string("-s3 -EXIF:Artist -EXIF:Make ") + copy),
                    "Ann\nCanon\n")
              << copy;
          EXPECT_EQ(ExifWarnings(scratch, copy), "") << copy;
        }
        WriteBytes(scratch.Path("f.jpg"), source);
        WriteBack(scratch.Path("f.jpg"), TRoad::Exif);
        EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist f.jpg"), "Ann\n");
        const std::set<std::string> written = ExifEntries(scratch, "f.jpg");
        EXPECT_EQ(Missing(found, written), std::set<std::string>{});
        EXPECT_EQ(Missing(written, found), std::set<std::string>{});
        EXPECT_EQ(ExifWarnings(scratch, "f.jpg"), "");
      }
    }
  }
}

// The directory whose offset stands at `pointerAt` and the one whose offset stands where
// `nextAt` says moved to the block's end, the second right behind the first, whose count is
// raised by `by`; `pad` zero bytes behind them.
void RaisedBeforeItsNext(TExifEdit& t, size_t pointerAt,
                         const std::function<size_t(const TExifEdit&)>& nextAt, uint16_t by,
                         size_t pad) {
  const auto move = [&t](size_t at) {
    const uint32_t from = t.Get(at, 4);
    const std::string directory = t.Tiff().substr(from, 2 + 12 * t.Get(from, 2) + 4);
    const size_t to = t.Tiff().size() + t.Tiff().size() % 2;
    t.Tiff().resize(to);
    t.Tiff() += directory;
    t.Put(at, 4, static_cast<uint32_t>(to));
    return to;
  };
  const size_t raised = move(pointerAt);
  move(nextAt(t));
  t.Put(raised, 2, t.Get(raised, 2) + by);
  t.Tiff().append(pad, '\0');
}

// A camera's block in the shapes damaged and merged files take, in either byte order: IFD0, the
// EXIF or the interoperability directory counting 1, 2 or 2000 entries more than it holds, the
// next directory right behind it (the EXIF, interoperability and GPS directory) and the block
// long enough for the count or not; the interoperability pointer led to the GPS directory, or a
// second one beside it; a second EXIF, GPS or interoperability pointer at even offsets into its
// directory that are no entry's start, standing before the camera's entry or behind it. Each
// directory is read where its pointer leads: the load lists the camera's entries and says nothing
// is unread, and an artist written back keeps every entry exiftool reads in the camera's own file
// (the GPS position, the interoperability directory and the maker note in their places) and adds
// none, with nothing to warn of.
TEST(JpegWriteBack, ADirectoryIsReadWhereItsPointerLeads) {
  TScratch scratch;
  const auto exif_at = [](const TExifEdit& t) { return t.EntryOf(kExifPointer) + 8; };
  const auto interop_at = [](const TExifEdit& t) {
    return t.EntryIn(t.Get(t.EntryOf(kExifPointer) + 8, 4), kInteropPointer) + 8;
  };
  const auto gps_at = [](const TExifEdit& t) { return t.EntryOf(kGpsPointer) + 8; };
  const auto header_at = [](const TExifEdit&) { return size_t{4}; };
  struct TShape {
    std::string name;
    std::function<void(TExifEdit&)> edit;
    // exiftool reads the GPS position: not where IFD0's count runs past the block ("Bad IFD0
    // directory"), which this reads as far as its entries go.
    bool refereed = true;
    // The group whose directory no pointer leads to any more.
    const char* missed = "none";
  };
  std::vector<TShape> shapes;
  const std::pair<const char*, std::function<size_t(const TExifEdit&)>> raised[][2] = {
      {{"IFD0", header_at}, {"EXIF", exif_at}},
      {{"the EXIF directory", exif_at}, {"interoperability", interop_at}},
      {{"the interoperability directory", interop_at}, {"GPS", gps_at}},
  };
  for (const auto& [directory, next] : raised)
    for (const uint16_t by : {1, 2, 2000})
      for (const bool past : {false, true}) {
        if (past && by != 2000) continue;
        shapes.push_back(
            {std::string(directory.first) + " counting " + std::to_string(by) + " more, the " +
                 next.first + " directory right behind" + (past ? ", past the block" : ""),
             [at = directory.second, next_at = next.second, by, past](TExifEdit& t) {
               RaisedBeforeItsNext(t, at(t), next_at, by, past ? 0 : 12 * size_t{by} + 64);
             },
             !past || directory.first != std::string_view("IFD0")});
      }
  shapes.push_back({"the interoperability pointer to the GPS directory",
                    [=](TExifEdit& t) { t.Put(interop_at(t), 4, t.Get(gps_at(t), 4)); }, true,
                    "InteropIFD"});
  for (const bool first : {true, false}) {
    const std::string standing = first ? ", standing first" : ", standing last";
    shapes.push_back(
        {"a second interoperability pointer to the GPS directory" + standing, [=](TExifEdit& t) {
           AddPointer(t, exif_at(t), kInteropPointer, t.Get(gps_at(t), 4), first);
         }});
    for (const uint32_t into : {4, 10, 12, 24, 30, 36})
      shapes.push_back(
          {"a second EXIF pointer " + std::to_string(into) + " bytes into its directory" + standing,
           [=](TExifEdit& t) { AddPointerInto(t, kExifPointer, first, TDirectory::Exif, into); }});
    shapes.push_back(
        {"a second GPS pointer 12 bytes into its directory" + standing,
         [=](TExifEdit& t) { AddPointerInto(t, kGpsPointer, first, TDirectory::Gps, 12); }});
    shapes.push_back({"a second interoperability pointer 12 bytes into its directory" + standing,
                      [=](TExifEdit& t) {
                        AddPointerInto(t, kInteropPointer, first, TDirectory::Interop, 12);
                      }});
  }
  for (const bool motorola : {false, true}) {
    const auto [camera, found, listed] = CameraWithGpsRead(scratch, motorola);
    ASSERT_TRUE(found.contains("[InteropIFD]    InteropIndex                    : R98"));
    ASSERT_TRUE(found.contains("[GPS]           GPSAltitude                     : 100"));
    for (const TShape& shape : shapes) {
      SCOPED_TRACE(shape.name + (motorola ? ", big-endian" : ""));
      const Bytes source = WithExifEdited(camera, shape.edit);
      WriteBytes(scratch.Path("source.jpg"), source);
      if (shape.refereed) {
        EXPECT_TRUE(ExifEntries(scratch, "source.jpg")
                        .contains("[GPS]           GPSAltitude                     : 100"))
            << "exiftool reads the GPS position";
      }
      velmora_test::TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Call("LoadFromFile", {Wide(scratch.Path("source.jpg"))});
      EXPECT_EQ(control.Get("ExifIncompleteReason"), velmora_test::TCallValue(std::u16string()));
      EXPECT_EQ(Listed(control), listed);
      WriteBytes(scratch.Path("f.jpg"), source);
      WriteBack(scratch.Path("f.jpg"), TRoad::Exif);
      EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist f.jpg"), "Ann\n");
      const std::set<std::string> expected = ExifEntries(scratch, "camera.jpg", shape.missed);
      const std::set<std::string> written = ExifEntries(scratch, "f.jpg");
      EXPECT_EQ(Missing(expected, written), std::set<std::string>{});
      EXPECT_EQ(Missing(written, expected), std::set<std::string>{});
      EXPECT_EQ(ExifWarnings(scratch, "f.jpg"), "");
    }
  }
}

// An artist written back into a file, or the picture saved as a new JPEG, keeps the GPS version
// the file states, whatever it is; a GPS directory that states none gets 2.2.0.0.
TEST(JpegWriteBack, AWriteKeepsTheGpsVersionTheFileStates) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 32, 24);
  WriteBytes(scratch.Path("p.jpg"), picture.Whole());
  const struct {
    const char* version;  // exiftool's argument for the file's version
    const char* written;  // the version exiftool reads after the write
  } rows[] = {
      {"0.0.0.1", "0.0.0.1"}, {"2.0.0.0", "2.0.0.0"}, {"2.3.0.0", "2.3.0.0"}, {"", "2.2.0.0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("GPSVersionID ") + row.version);
    Shell(scratch, std::string("rm -f f.jpg new.jpg && exiftool -q -o f.jpg -GPSLatitudeRef=N "
                               "-GPSLatitude=10.5 '-GPSVersionID=") +
                       row.version + "' p.jpg");
    ASSERT_EQ(ExifTool(scratch, "-s3 -GPSVersionID f.jpg"),
              *row.version ? row.version + std::string("\n") : "");
    WithArtist(scratch.Path("f.jpg"), u"Ann", {scratch.Path("f.jpg"), scratch.Path("new.jpg")});
    for (const char* file : {"f.jpg", "new.jpg"}) {
      EXPECT_EQ(
          ExifTool(scratch, std::string("-s3 -EXIF:Artist -GPSVersionID -GPSLatitude# ") + file),
          "Ann\n" + std::string(row.written) + "\n10.5\n")
          << file;
    }
  }
}

// An artist written back into a file keeps the entries its first directory states of how its
// pixels are stored, which the store lists but writes into no file (BitsPerSample as three
// SHORTs, as some cameras write it, the sides, the subsampling), and every other entry; a new
// TIFF made of it states its own.
TEST(JpegWriteBack, AWriteKeepsTheLayoutEntriesTheFileStates) {
  TScratch scratch;
  WriteBytes(scratch.Path("p.jpg"), Picture(scratch, "p", 32, 24).Whole());
  Shell(scratch,
        "exiftool -q -o f.jpg '-IFD0:BitsPerSample=24 24 24' -IFD0:ImageWidth=32 "
        "-IFD0:ImageHeight=24 -IFD0:Compression#=6 -IFD0:PhotometricInterpretation#=6 "
        "-IFD0:SamplesPerPixel=3 -IFD0:PlanarConfiguration#=1 '-IFD0:YCbCrSubSampling=2 1' "
        "-IFD0:Make=Maker -GPSVersionID=0.0.0.1 p.jpg");
  const std::set<std::string> before = ExifEntries(scratch, "f.jpg");
  const std::string layout = "-s3 -IFD0:BitsPerSample -IFD0:ImageWidth ";
  ASSERT_EQ(ExifTool(scratch, layout + "f.jpg"), "24 24 24\n32\n");

  WithArtist(scratch.Path("f.jpg"), u"Ann", {scratch.Path("f.jpg"), scratch.Path("new.tif")});
  EXPECT_EQ(ExifTool(scratch, "-s3 -EXIF:Artist f.jpg"), "Ann\n");
  EXPECT_EQ(Missing(before, ExifEntries(scratch, "f.jpg")), std::set<std::string>{});
  const auto types = EntryTypes(ReadBytes(scratch.Path("f.jpg")));
  EXPECT_EQ(std::ranges::count(types, std::pair<std::string, uint32_t>("IFD0 258", 3)), 1);
  EXPECT_EQ(ExifTool(scratch, layout + "new.tif"), "8 8 8\n32\n");
}

// A date written into a file whose EXIF has no EXIF directory makes one that holds what readers
// require of it, the picture's size and components among it, whether the file held IFD0 alone or
// no EXIF at all; into a directory the file has (exiftool's, without the size), the date goes
// alone.
TEST(JpegWriteBack, AnExifDirectoryAWriteAddsHoldsWhatReadersRequire) {
  TScratch scratch;
  const TPicture picture = Picture(scratch, "p", 40, 30);
  WriteBytes(scratch.Path("p.jpg"), picture.Whole());
  const struct {
    const char* name;
    const char* tags;  // exiftool's arguments for the file's EXIF; none for no EXIF
    bool madeAnew;     // the directory is new
  } rows[] = {
      {"none.jpg", nullptr, true},
      {"ifd0.jpg", "-Artist=Ann", true},
      {"exif.jpg", "-Artist=Ann -ExifVersion=0230 -ExposureTime=0.01", false},
  };
  const std::string required =
      "-ExifIFD:ComponentsConfiguration# -ExifIFD:FlashpixVersion -ExifIFD:ColorSpace# "
      "-ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Shell(scratch, std::string("cp p.jpg ") + row.name);
    if (row.tags)
      Shell(scratch, std::string("exiftool -q -overwrite_original ") + row.tags + " " + row.name);
    const std::string before = ExifTool(scratch, "-s3 " + required + row.name);
    ASSERT_EQ(before.empty(), row.madeAnew) << before;
    {
      velmora_test::TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Call("LoadFromFile", {Wide(scratch.Path(row.name))});
      EXPECT_EQ(control.Call("ExifSetAttribute", {std::u16string(u"DateTimeOriginal"),
                                                  std::u16string(u"2003:07:04 13:05:09")}),
                velmora_test::TCallValue(true));
      control.Call("OverwriteMetaData", {Wide(scratch.Path(row.name))});
    }
    EXPECT_EQ(ExifTool(scratch, std::string("-s3 -ExifIFD:DateTimeOriginal ") + row.name),
              "2003:07:04 13:05:09\n");
    EXPECT_EQ(ExifTool(scratch, "-s3 " + required + row.name),
              row.madeAnew ? "1 2 3 0\n0100\n1\n40\n30\n" : before);
    if (row.madeAnew) {
      EXPECT_EQ(Warnings(scratch, row.name), "");
    }
  }
}

}  // namespace
}  // namespace pictavo::write_back_test
