// Metadata written back into JPEG files through the control (LoadFromFile, a change,
// OverwriteMetaData), as the workbench's metadata pane does it: the write edits only what the
// change touches. Other programs referee: exiftool reads the further images of a multi-picture
// index and the Photoshop resources, djpeg the image.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pictavo::write_back_test
