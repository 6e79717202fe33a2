#include "control/formats/jpeg/photoshop_resources.h"

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "platform/base/iptc_datasets.h"

namespace pictavo {

namespace {

// The three (high, low) ID pairs that get a TBIMSegment; any other ID is kept only as raw bytes.
bool IsModelled(uint8_t high, uint8_t low) {
  return high == 4 && (low == 4 || low == 10 || low == 11);
}

// Reads from offset 0 whatever the stream's current position is, so a load always sees the whole
// stream.
std::vector<uint8_t> WholeStream(plat::TStream& stream) {
  stream.SetPosition(0);
  return stream.ReadRest();
}

// Rewinds after writing so the caller can read the result back from its start.
void WriteFromStart(plat::TStream& stream, const std::string& bytes) {
  stream.SetPosition(0);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

// Name field: a length byte and the characters, padded to an even total.
void SkipNamePad(plat::TByteCursor& cursor, size_t name_length) {
  // The length byte plus the name must make an even total, so an even name length gets one pad
  // byte: an empty name takes 2 bytes, a 3-character name 4.
  if (name_length % 2 == 0) cursor.Skip(1);
}

// The data of `size` bytes with their pad byte to an even length. The pad of the last block may
// be missing, its data ending where the data ends: other readers read such a block.
uint64_t PaddedSize(const plat::TByteCursor& cursor, uint64_t size) {
  // Size 5 with 9 bytes left gives 6; size 5 with exactly 5 left gives 5, accepting the missing
  // pad; even sizes stay as they are.
  return size + ((size & 1) != 0 && cursor.Remaining() != size);
}

// Moves past a block's name, size and data; false when they run past the end.
bool SkipBlockBody(plat::TByteCursor& cursor) {
  // A read past the end raises EReadError from the cursor, turned into false here so callers can
  // resume scanning.
  try {
    uint8_t name_length = cursor.Byte();
    cursor.Skip(name_length);
    SkipNamePad(cursor, name_length);
    uint64_t size = cursor.DWord();
    cursor.Skip(PaddedSize(cursor, size));
    return true;
  } catch (const plat::EReadError&) {
    return false;
  }
}

bool StartsBlock(const plat::TByteCursor& cursor) {
  constexpr std::string_view kSignature = "8BIM";
  // The two ID bytes after the signature must also be present, so "8BIM" at the very end does not
  // count as a block.
  if (!cursor.Holds(cursor.Position(), kSignature.size() + 2)) return false;
  for (size_t i = 0; i < kSignature.size(); ++i)
    if (cursor.ByteAt(cursor.Position() + i) != static_cast<uint8_t>(kSignature[i])) return false;
  return true;
}

}  // namespace

std::vector<TResourcePiece> SplitResources(std::span<const uint8_t> blocks) {
  std::vector<TResourcePiece> pieces;
  plat::TByteCursor cursor = JpegCursor(blocks);
  size_t loose = 0;  // where the bytes that begin no block started
  // Empty ranges are dropped, so two adjacent blocks leave no empty loose piece between them.
  const auto take = [&](size_t from, size_t to, bool block, uint16_t id) {
    if (from < to)
      pieces.push_back({std::string(blocks.begin() + from, blocks.begin() + to), block, id});
  };
  while (!cursor.AtEnd()) {
    const size_t start = cursor.Position();
    if (StartsBlock(cursor)) {
      cursor.Skip(4);
      const uint16_t id = cursor.Word();
      // A block whose size runs past the end is not taken: the scan resumes one byte after its
      // signature's first byte, and its bytes stay in the loose run.
      if (SkipBlockBody(cursor)) {
        take(loose, start, false, 0);
        take(start, cursor.Position(), true, id);
        loose = cursor.Position();
        continue;
      }
    }
    cursor.Seek(start + 1);
  }
  // Bytes after the last block become a final loose piece, so the pieces joined in order give back
  // `blocks` exactly.
  take(loose, blocks.size(), false, 0);
  return pieces;
}

TSegmentData& TBIMSegment::AddDataSet() {
  return DataSets.emplace_back();
}

uint64_t TBIMSegment::DataSize() const {
  switch (ID()) {
    case kIptcResourceID: {
      // Records, when filled, is written as is, so its size wins. Otherwise each data set costs 5
      // header bytes (tag, record, number, two-byte length) plus its value. A 3-byte character set
      // and one 10-byte value give 8 + 15 = 23. This must match what DataSetBytes writes, because
      // AppendTo takes its size field from here.
      if (!Records.empty()) return Records.size();
      uint64_t size = CodedCharacterSet.empty() ? 0 : CodedCharacterSet.size() + 5;
      for (const TSegmentData& set : DataSets) size += set.Value.size() + 5;
      return size;
    }
    case kCopyrightFlagResourceID:
    case kImageURLResourceID:
      return Data.size();
    default:
      return 0;
  }
}

void TBIMSegment::ReadData(plat::TByteCursor& cursor) {
  uint64_t size = cursor.DWord();
  // The pad byte is taken with the data so the cursor lands on the next block; IPTC parsing sees
  // only the first `size` bytes.
  std::span<const uint8_t> data = cursor.Bytes(PaddedSize(cursor, size));
  switch (ID()) {
    case kIptcResourceID:
      ReadDataSets(data.first(size));
      break;
    case kCopyrightFlagResourceID:
      Data.append(data.begin(), data.end());
      break;
    case kImageURLResourceID:
      // Zero bytes are dropped, a trailing pad among them.
      for (uint8_t byte : data)
        if (byte != 0) Data += static_cast<char>(byte);
      break;
    default:
      break;
  }
}

void TBIMSegment::ReadDataSets(std::span<const uint8_t> data) {
  // Records keeps each data set whole as read; the loop below parses the same bytes again into
  // CodedCharacterSet and DataSets.
  for (const plat::IptcDataSet& set : plat::ReadIptcDataSets(data))
    Records.append(set.whole.begin(), set.whole.end());
  plat::TByteCursor cursor = JpegCursor(data);
  while (cursor.Remaining() >= 2) {
    uint8_t tag = cursor.Byte();
    uint8_t record = cursor.Byte();
    // Record 1 data sets are read only for the coded character set; the others have their value
    // read and discarded.
    if (tag == kIptcTag && record == kRecord1 && cursor.Remaining() >= 3) {
      const uint8_t number = cursor.Byte();
      const std::string value = cursor.Text(cursor.Word());
      if (number == kCodedCharacterSetDataSet) CodedCharacterSet = value;
      continue;
    }
    // Any other pair of bytes is passed over, two at a time.
    if (tag != kIptcTag || record != kRecord2) continue;
    TSegmentData& set = AddDataSet();
    set.DataSet = cursor.Byte();
    uint16_t length = cursor.Word();
    set.Value = cursor.Text(length);
  }
}

std::string TBIMSegment::DataSetBytes() const {
  // While Records holds bytes, they are returned and neither DataSets nor CodedCharacterSet is
  // written.
  if (!Records.empty()) return Records;
  std::string out;
  if (!CodedCharacterSet.empty()) {
    out += static_cast<char>(kIptcTag);
    out += static_cast<char>(kRecord1);
    out += static_cast<char>(kCodedCharacterSetDataSet);
    PutWordBE(out, static_cast<uint32_t>(CodedCharacterSet.size()));
    out += CodedCharacterSet;
  }
  for (const TSegmentData& set : DataSets) {
    if (set.Value.size() > kMaxDataSetSize)
      throw EJPEG("IPTC data set 2:" + std::to_string(set.DataSet) + " is longer than " +
                  std::to_string(kMaxDataSetSize) + " bytes.");
    out += static_cast<char>(kIptcTag);
    out += static_cast<char>(kRecord2);
    out += static_cast<char>(set.DataSet);
    PutWordBE(out, static_cast<uint32_t>(set.Value.size()));
    out += set.Value;
  }
  return out;
}

void TBIMSegment::AppendTo(std::string& out) const {
  out += "8BIM";
  out += static_cast<char>(IDHigh);
  out += static_cast<char>(IDLow);
  // The length byte holds at most 255, so longer names are cut.
  std::string name = Name.substr(0, 255);
  out += static_cast<char>(name.size());
  out += name;
  if (name.size() % 2 == 0) out += '\0';
  uint64_t size = DataSize();
  PutDWordBE(out, static_cast<uint32_t>(size));
  if (ID() == kIptcResourceID)
    out += DataSetBytes();
  else if (ID() == kCopyrightFlagResourceID || ID() == kImageURLResourceID)
    out += Data;
  // The data is padded to an even length, matching PaddedSize on the reading side.
  if (size % 2 == 1) out += '\0';
}

TBIMSegment& TApp14Segment::AddBlock() {
  return Blocks.emplace_back();
}

void TApp14Segment::LoadFromAPP13(std::span<const uint8_t> payload) {
  plat::TByteCursor cursor = JpegCursor(payload);
  Header.clear();
  // The header is the bytes up to the first zero; that zero is consumed here and written back by
  // APP13Bytes.
  for (uint8_t byte = cursor.Byte(); byte != 0; byte = cursor.Byte())
    Header += static_cast<char>(byte);
  ScanBlocks(cursor);
}

void TApp14Segment::LoadFromResources(std::span<const uint8_t> blocks) {
  plat::TByteCursor cursor = JpegCursor(blocks);
  ScanBlocks(cursor);
}

void TApp14Segment::LoadFromAPP13(plat::TStream& stream) {
  LoadFromAPP13(WholeStream(stream));
}

void TApp14Segment::LoadFromResources(plat::TStream& stream) {
  LoadFromResources(WholeStream(stream));
}

// Looks for "8BIM" byte by byte, so that junk between blocks is passed over.
void TApp14Segment::ScanBlocks(plat::TByteCursor& cursor) {
  while (cursor.Remaining() >= 2) {
    size_t start = cursor.Position();
    if (cursor.Byte() != '8' || cursor.Byte() != 'B' || cursor.Byte() != 'I' ||
        cursor.Byte() != 'M')
      continue;
    uint8_t high = cursor.Byte();
    uint8_t low = cursor.Byte();
    if (IsModelled(high, low)) {
      TBIMSegment& block = AddBlock();
      block.IDHigh = high;
      block.IDLow = low;
      uint8_t name_length = cursor.Byte();
      block.Name = cursor.Text(name_length);
      SkipNamePad(cursor, name_length);
      block.ReadData(cursor);
      const size_t end = cursor.Position();
      cursor.Seek(start);
      // Whole keeps the block's bytes exactly as found, from its signature through its padded
      // data.
      block.Whole = cursor.Text(end - start);
      continue;
    }
    // Other kinds are kept whole when their extent lies inside the data; otherwise the search
    // goes on right after the ID.
    size_t after_id = cursor.Position();
    if (!SkipBlockBody(cursor)) {
      cursor.Seek(after_id);
      continue;
    }
    size_t end = cursor.Position();
    cursor.Seek(start);
    OtherBlocks.push_back(cursor.Text(end - start));
  }
}

std::string TApp14Segment::ResourceBytes() const {
  std::string out;
  for (const TBIMSegment& block : Blocks) block.AppendTo(out);
  for (const std::string& raw : OtherBlocks) out += raw;
  return out;
}

std::string TApp14Segment::APP13Bytes() const {
  std::string out = "\xFF\xED";
  // A zero length field is written first and patched at the end, once the size is known.
  PutWordBE(out, 0);
  out += Header;
  out += '\0';
  out += ResourceBytes();
  if (out.size() - 4 > kMaxSegmentPayload)
    throw ESegmentTooLarge(
        "The file info is too large for one JPEG segment: " + std::to_string(out.size() - 4) +
        " bytes, at most " + std::to_string(kMaxSegmentPayload) +
        ". Shorten or delete fields, keywords or categories to make room.");
  // The length field counts itself but not the marker. A 10-byte header, its zero and 20 resource
  // bytes make out 35 bytes, a 31-byte payload and a length of 33.
  uint32_t length = static_cast<uint32_t>(out.size() - 2);
  out[2] = static_cast<char>(length >> 8);
  out[3] = static_cast<char>(length & 0xFF);
  return out;
}

void TApp14Segment::SaveToAPP13(plat::TStream& stream) const {
  WriteFromStart(stream, APP13Bytes());
}

void TApp14Segment::SaveToResources(plat::TStream& stream) const {
  WriteFromStart(stream, ResourceBytes());
}

}  // namespace pictavo
