#pragma once
// Scratch folders, outside tools and PNM files for the JPEG tests. Fixtures are made at test
// time with cjpeg and ImageMagick, and outside tools (djpeg, identify, exiftool) referee.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/maker_note_fixture.h"
#include "support/test_files.h"

namespace pictavo::jpegtest {

class TExifToolProcess;

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TScratch {
 public:
  TScratch();
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }
  // The folder's exiftool, started at the first use and kept open until the folder goes.
  TExifToolProcess& ExifTool() const;

 private:
  std::string dir_;
  mutable std::unique_ptr<TExifToolProcess> exiftool_;
};

// Runs a shell command in the folder; returns its standard output. Fails the test (throws) when
// the command exits with an error.
std::string Shell(const TScratch& scratch, const std::string& command);

// Runs exiftool in the folder with these arguments (blanks between them, none quoted; a file
// named relative to the folder) and returns its standard output, as "exiftool <arguments>" in a
// shell gives it. One exiftool process of the folder answers every call: starting exiftool is
// most of what a check costs. Not for -q, which silences the answer too.
std::string ExifTool(const TScratch& scratch, const std::string& arguments);
std::string ExifTool(const TScratch& scratch, const std::vector<std::string>& arguments);

struct TPnm {
  int Width = 0;
  int Height = 0;
  int Channels = 0;             // 1 for PGM, 3 for PPM
  std::vector<uint8_t> Pixels;  // rows top-down, red-green-blue
};

TPnm ReadPnm(const std::vector<uint8_t>& bytes);
// A 24-bit test picture with gradients and edges in every channel.
void WriteTestPpm(const std::string& path, int width, int height);

// Writes `file` in the folder: the rose picture with a camera's EXIF block (CameraBlockScript)
// behind its SOI, thumb.jpg (the rose made 16 x 12) its thumbnail.
void MakeCameraFile(const TScratch& scratch, const velmora::test::TCameraBlock& block,
                    const std::string& file);

using velmora::test::ReadBytes;
using velmora::test::WriteBytes;

using TBytes = std::vector<uint8_t>;

void Append(TBytes& out, std::string_view bytes);
void Append(TBytes& out, const TBytes& bytes);

// Numbers as JPEG segments and Photoshop resources store them: big-endian.
std::string Word(uint32_t value);
std::string Long(uint32_t value);

// A whole segment: the marker, the length, the payload.
TBytes SegmentBytes(uint8_t marker, std::string_view payload);
// The segments of one marker whose payload starts with `signature`, joined.
TBytes SegmentsOfKind(const TBytes& file, uint8_t marker, std::string_view signature);

// A picture as cjpeg writes it: SOI, the JFIF header, then its coded data.
struct TPicture {
  TBytes jfif;   // the APP0 segment
  TBytes coded;  // the tables, the frame and the scan, to the end
  TBytes Whole() const;
};
// The test picture of that size (WriteTestPpm) as cjpeg writes it, made in the folder.
TPicture Picture(const TScratch& scratch, const std::string& name, int width, int height);
// The EXIF segment exiftool gives a copy of the picture when it sets `tags` (its arguments).
TBytes ExifSegmentOf(const TScratch& scratch, const TPicture& picture, const std::string& tags);

// A resource block in file form: "8BIM", its number, its name (with its length byte, to an even
// length), its size and its data (to an even length).
std::string ResourceBlock(uint16_t id, std::string_view data, std::string_view name = "");
// An IPTC dataset of record 2.
std::string IptcDataSet(uint8_t number, std::string_view value);

// A path as the control's members take it.
std::u16string Wide(const std::string& path);

// The markers of the segments in front of the first SOS, in order (SOI included).
std::vector<uint8_t> SegmentMarkers(const std::vector<uint8_t>& file);
// Everything from the first SOS marker on.
std::vector<uint8_t> ScanData(const std::vector<uint8_t>& file);

}  // namespace pictavo::jpegtest
