#include "control/formats/jpeg/jpeg_segments.h"

#include <algorithm>
#include <optional>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/exif_carry.h"
#include "control/formats/jpeg/file_info.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "control/formats/jpeg/photoshop_resources.h"
#include "platform/base/tiff_directories.h"

namespace pictavo {

namespace {

constexpr uint8_t kMarkerEOI = 0xD9;
constexpr uint8_t kMarkerTEM = 0x01;

bool StandsAlone(uint8_t marker) {
  return marker == kMarkerSOI || marker == kMarkerTEM || (marker >= 0xD0 && marker <= 0xD7);
}

// An entry of an EXIF block by its name in the table, or by its number when the table has none.
std::string EntryName(uint16_t tag, TExifIFD ifd) {
  for (const TExifLookupRecord& record : ExifTagTable())
    if (record.Tag == tag && record.IFD == ifd) return record.Name;
  return "tag " + std::to_string(tag);
}

struct TLargestEntry {
  std::string Name;
  uint64_t Bytes = 0;
};

// The entry of the first, EXIF and GPS directories of an APP1 payload whose value takes the most
// bytes: the one to name when the block is too large. Nothing for a payload that does not read.
std::optional<TLargestEntry> LargestEntry(std::string_view payload) {
  constexpr size_t kHeader = 6;  // "Exif\0\0"
  if (payload.size() < kHeader + 8) return std::nullopt;
  const std::span<const uint8_t> tiff(reinterpret_cast<const uint8_t*>(payload.data()) + kHeader,
                                      payload.size() - kHeader);
  const bool big_endian = tiff[0] == 'M';
  std::optional<TLargestEntry> largest;
  const auto consider = [&](const plat::TiffDirectory& directory, TExifIFD ifd) {
    for (const plat::TiffField& field : directory.fields) {
      const uint64_t bytes = uint64_t{field.count} * plat::TiffTypeSize(field.type);
      if (!largest || bytes > largest->Bytes)
        largest = TLargestEntry{EntryName(field.tag, ifd), bytes};
    }
  };
  try {
    const plat::TiffField first{
        0, plat::kTiffTypeLong, 1, {tiff.begin() + 4, tiff.begin() + 8}, {}};
    const uint32_t ifd0 = *plat::TiffNumber(first, big_endian);
    consider(plat::ReadTiffDirectory(tiff, big_endian, ifd0), TExifIFD::IFD0);
    const plat::TiffExifPointers pointers = plat::ReadTiffExifPointers(tiff, big_endian, ifd0);
    for (const auto& [at, ifd] :
         {std::pair{pointers.exif, TExifIFD::Exif}, std::pair{pointers.gps, TExifIFD::GPS}})
      if (at) consider(plat::ReadTiffDirectory(tiff, big_endian, *at), ifd);
  } catch (const plat::Exception&) {
    return std::nullopt;
  }
  return largest;
}

// Says how far over the limit the block is, which entry takes the most of it and what the user
// can do. A file written in place makes room by losing entries or text: the largest one where
// the store lists or keeps it, others where it comes with the file's block. A new file can also
// be a TIFF, which carries EXIF data of any size.
[[noreturn]] void RefuseTooLarge(const std::string& payload, const TExif& exif, TExifCarry carry) {
  std::string message = "The EXIF data does not fit in one JPEG segment: it takes " +
                        std::to_string(payload.size()) + " bytes, a segment holds at most " +
                        std::to_string(kMaxSegmentPayload) + ".";
  const bool in_place = carry == TExifCarry::InPlace;
  std::string way_out = in_place ? "Shorten or delete entries to make room."
                                 : "Save the picture as TIFF, which has no such limit.";
  if (const std::optional<TLargestEntry> largest = LargestEntry(payload)) {
    const bool listed = exif.IndexOfName(largest->Name) >= 0;
    message += " Its largest entry is " + largest->Name + " (" + std::to_string(largest->Bytes) +
               " bytes)" + (listed ? "." : ", which is kept as the file holds it.");
    if (in_place && listed)
      way_out = "Shorten or delete it, or other entries, to make room.";
    else if (in_place && exif.Keeps(largest->Name))
      way_out = "Delete it, or other entries, to make room.";
    else if (in_place)
      way_out = "Shorten or delete other entries, or delete them all, to make room.";
    else if (listed)
      way_out = "Remove the entry, or save the picture as TIFF, which has no such limit.";
  }
  throw ESegmentTooLarge(message + " " + way_out);
}

}  // namespace

TJpegLayout ScanJpegSegments(std::span<const uint8_t> data) {
  TJpegLayout layout;
  size_t pos = 0;
  while (pos < data.size()) {
    if (data[pos] != 0xFF) {
      ++pos;
      continue;
    }
    size_t start = pos;
    while (pos < data.size() && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= data.size()) break;
    uint8_t marker = data[pos++];
    if (marker == 0x00) continue;  // a stuffed zero, not a marker
    if (marker == kMarkerEOI) break;
    if (marker == kMarkerSOS) {
      layout.End = TScanEnd::StartOfScan;
      layout.ScanStart = start;
      return layout;
    }
    TJpegSegment segment{marker, start, pos, 0};
    if (!StandsAlone(marker)) {
      if (data.size() - pos < 2) {
        layout.End = TScanEnd::Truncated;
        layout.Broken = segment;
        return layout;
      }
      size_t length = static_cast<size_t>(data[pos] << 8 | data[pos + 1]);
      segment.Payload = pos + 2;
      segment.PayloadSize = length >= 2 ? length - 2 : 0;
      if (length < 2 || segment.PayloadSize > data.size() - segment.Payload) {
        layout.End = length < 2 ? TScanEnd::BadLength : TScanEnd::Truncated;
        layout.Broken = segment;
        return layout;
      }
    }
    layout.Segments.push_back(segment);
    pos = segment.End();
  }
  layout.End = TScanEnd::EndOfData;
  return layout;
}

std::vector<uint8_t> Edited(std::span<const uint8_t> data, std::vector<TSegmentEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const TSegmentEdit& a, const TSegmentEdit& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
  });
  std::vector<uint8_t> out;
  out.reserve(data.size());
  size_t pos = 0;
  for (const TSegmentEdit& edit : edits) {
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(edit.Start));
    out.insert(out.end(), edit.Replacement.begin(), edit.Replacement.end());
    pos = edit.End;
  }
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  return out;
}

bool PayloadStartsWith(std::span<const uint8_t> data, const TJpegSegment& segment,
                       std::string_view prefix) {
  if (segment.PayloadSize < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), data.begin() + segment.Payload,
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool IsExifSegment(std::span<const uint8_t> data, const TJpegSegment& segment) {
  return segment.Marker == kMarkerAPP1 &&
         PayloadStartsWith(data, segment, std::string_view("Exif\0\0", 6));
}

size_t MetadataInsertionPoint(const TJpegLayout& layout) {
  size_t point = 0;
  for (const TJpegSegment& segment : layout.Segments) {
    if (segment.Marker == kMarkerAPP0) point = segment.End();
    if (segment.Marker == kMarkerSOI && point == 0) point = segment.End();
  }
  return point;
}

std::string ExifSegment(const TExif& exif, std::span<const uint8_t> previous, TExifCarry carry) {
  std::string payload;
  try {
    payload = ExifPayloadKeeping(exif.JpegPayload(), previous, carry);
  } catch (const EMetadataNotWritable&) {
    throw;  // it says what the file cannot take
  } catch (const plat::Exception&) {
    throw EJPEG("Error writing file.");
  }
  if (payload.empty()) return {};
  if (payload.size() > kMaxSegmentPayload) RefuseTooLarge(payload, exif, carry);
  std::string segment = "\xFF\xE1";
  PutWordBE(segment, static_cast<uint32_t>(payload.size() + 2));
  return segment + payload;
}

std::string FileInfoSegment(const TFileInfo& info) {
  return info.ToSegment().APP13Bytes();
}

}  // namespace pictavo
