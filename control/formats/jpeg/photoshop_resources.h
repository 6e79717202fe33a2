#pragma once
// The Photoshop image-resource container: "8BIM" blocks, of which this library models the IPTC
// record-2 block (0x0404), the copyright flag (0x040A) and the URL (0x040B). It is read and
// written as a JPEG APP13 segment and as the bare block sequence that TIFF and PSD files carry.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_cursor.h"
#include "platform/base/streams.h"

namespace pictavo {

constexpr uint16_t kIptcResourceID = 0x0404;
constexpr uint16_t kCopyrightFlagResourceID = 0x040A;
constexpr uint16_t kImageURLResourceID = 0x040B;

constexpr uint8_t kIptcTag = 0x1C;
constexpr uint8_t kRecord1 = 0x01;
constexpr uint8_t kRecord2 = 0x02;
// The envelope dataset 1:90 names the character set of the texts that follow; ESC % G is UTF-8.
constexpr uint8_t kCodedCharacterSetDataSet = 90;
inline constexpr char kUtf8CharacterSet[] = "\x1B%G";

// Largest value one standard IPTC dataset can hold: the top bit of its 16-bit length field marks
// an extended dataset, which readers take the length of from the bytes that follow.
constexpr size_t kMaxDataSetSize = 32767;
// Largest payload of one JPEG segment: a 16-bit length that counts itself.
constexpr size_t kMaxSegmentPayload = 65533;

// One IPTC dataset of record 2, its value as stored (no terminator, no conversion).
struct TSegmentData {
  uint8_t DataSet = 0;
  std::string Value;
};

// One image-resource block.
class TBIMSegment {
 public:
  std::vector<TSegmentData> DataSets;  // block 0x0404
  // Block 0x0404: the value of the envelope's coded character set (1:90), written ahead of the
  // record-2 datasets when not empty.
  std::string CodedCharacterSet;
  // Block 0x0404: every dataset of its data as stored, other records and numbers included. The
  // reader fills it; a block that has it is written from it in place of CodedCharacterSet and
  // DataSets, byte for byte.
  std::string Records;
  std::string Data;  // blocks 0x040A and 0x040B
  // A block read from data: all of it as the data holds it, from "8BIM" to its pad byte.
  std::string Whole;
  std::string Name;
  uint8_t IDHigh = 0;
  uint8_t IDLow = 0;

  uint16_t ID() const { return static_cast<uint16_t>(IDHigh << 8 | IDLow); }
  TSegmentData& AddDataSet();
  size_t DataSetCount() const { return DataSets.size(); }
  TSegmentData& DataSetItem(size_t index) { return DataSets.at(index); }
  const std::string& GetData() const { return Data; }
  void SetData(std::string data) { Data = std::move(data); }

  // Bytes of data the block writes: datasets with their 5-byte headers, or Data.
  uint64_t DataSize() const;
  // Reads the 32-bit size and the (even-padded) data that follow at the cursor.
  void ReadData(plat::TByteCursor& cursor);
  // Parses IPTC datasets out of a block's data: record 2 into DataSets and the envelope's coded
  // character set; other envelope datasets are stepped over whole, other pairs passed over.
  void ReadDataSets(std::span<const uint8_t> data);
  // Block 0x0404: its data in file form (the envelope's character set, then the datasets);
  // raises EJPEG for a dataset longer than kMaxDataSetSize.
  std::string DataSetBytes() const;
  // Appends the block in file form; raises EJPEG as DataSetBytes does.
  void AppendTo(std::string& out) const;
};

// One piece of a resource sequence as the data holds it: a whole block (from "8BIM" to its pad
// byte), or a run of bytes that begins no block that reads whole (bytes between blocks, a block
// cut short). The pieces joined are the sequence, byte for byte.
struct TResourcePiece {
  std::string Bytes;
  bool Block = false;
  uint16_t ID = 0;  // of a block
};

// The pieces of a bare block sequence (an APP13 payload after its identification text).
std::vector<TResourcePiece> SplitResources(std::span<const uint8_t> blocks);

class TApp14Segment {
 public:
  std::vector<TBIMSegment> Blocks;
  // Identification text of the APP13 form, "Photoshop 3.0" when built from file info.
  std::string Header;
  // Blocks of other kinds, kept whole (from "8BIM" to their pad byte) so that rewriting a file's
  // metadata does not lose them. Written after the modelled blocks.
  std::vector<std::string> OtherBlocks;

  TBIMSegment& AddBlock();
  size_t BlockCount() const { return Blocks.size(); }
  TBIMSegment& Block(size_t index) { return Blocks.at(index); }

  // Parse the payload of an APP13 segment (after its length field) or a bare block sequence,
  // from position 0, appending to Blocks. A size or length past the end raises
  // plat::EReadError; so does an identification text without its zero byte.
  void LoadFromAPP13(plat::TStream& stream);
  void LoadFromResources(plat::TStream& stream);
  void LoadFromAPP13(std::span<const uint8_t> payload);
  void LoadFromResources(std::span<const uint8_t> blocks);

  // Write a complete APP13 segment (marker included) or the bare blocks from position 0 and
  // leave the position at 0. Content that does not fit its length field raises EJPEG.
  void SaveToAPP13(plat::TStream& stream) const;
  void SaveToResources(plat::TStream& stream) const;
  std::string APP13Bytes() const;
  std::string ResourceBytes() const;

 private:
  void ScanBlocks(plat::TByteCursor& cursor);
};

}  // namespace pictavo
