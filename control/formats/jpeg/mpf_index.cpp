#include "control/formats/jpeg/mpf_index.h"

#include <limits>
#include <string_view>

#include "control/formats/jpeg/be_stream.h"
#include "platform/base/exceptions.h"
#include "platform/base/tiff_directories.h"

namespace pictavo {

namespace {

constexpr std::string_view kMpfSignature("MPF\0", 4);
constexpr uint16_t kMpEntryTag = 0xB002;
// An entry: attributes, size, offset (each four bytes), then two dependent-image numbers.
constexpr size_t kMpEntrySize = 16;
constexpr size_t kSizeInEntry = 4;
constexpr size_t kOffsetInEntry = 8;

// Where the index's entries stand, counted from its header (the byte order mark).
struct TMpEntries {
  bool BigEndian = false;
  size_t At = 0;
  size_t Count = 0;
};

// The entries of the index whose header starts `header`; raises EReadError for an index that
// does not read.
TMpEntries ReadMpEntries(std::span<const uint8_t> header) {
  plat::TByteCursor cursor = JpegCursor(header);
  if (cursor.WordAt(0) != 0x4D4D && cursor.WordAt(0) != 0x4949)
    throw plat::EReadError("Multi-picture index has no byte order");
  TMpEntries entries;
  entries.BigEndian = cursor.WordAt(0) == 0x4D4D;
  cursor.SetBigEndian(entries.BigEndian);
  if (cursor.WordAt(2) != 42) throw plat::EReadError("Multi-picture index has no TIFF header");
  const plat::TiffDirectory index =
      plat::ReadTiffDirectory(header, entries.BigEndian, cursor.DWordAt(4));
  const plat::TiffField* field = index.Find(kMpEntryTag);
  if (!field || !field->at || field->value.size() % kMpEntrySize != 0)
    throw plat::EReadError("Multi-picture index has no entries");
  entries.At = static_cast<size_t>(*field->at);
  entries.Count = field->value.size() / kMpEntrySize;
  return entries;
}

// A number of the index moved by `by`; nothing when the result would not fit its field.
std::optional<uint32_t> Moved(uint32_t value, int64_t by) {
  const int64_t moved = int64_t{value} + by;
  if (moved < 0 || moved > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(moved);
}

}  // namespace

std::optional<TJpegSegment> MpfIndexSegment(std::span<const uint8_t> data,
                                            const TJpegLayout& layout) {
  for (const TJpegSegment& segment : layout.Segments)
    if (segment.Marker == kMarkerAPP2 && PayloadStartsWith(data, segment, kMpfSignature))
      return segment;
  return std::nullopt;
}

std::optional<TSegmentEdit> RepointedMpfIndex(std::span<const uint8_t> data,
                                              const TJpegSegment& index,
                                              std::span<const TSegmentEdit> edits) {
  int64_t before = 0, behind = 0;
  for (const TSegmentEdit& edit : edits)
    (edit.Start >= index.End() ? behind : before) += edit.Growth();
  if (before == 0 && behind == 0) return std::nullopt;
  const size_t header = index.Payload + kMpfSignature.size();
  const std::span<const uint8_t> bytes = data.subspan(header, index.End() - header);
  TMpEntries entries;
  try {
    entries = ReadMpEntries(bytes);
  } catch (const plat::EReadError&) {
    return std::nullopt;  // no reader finds the images by it either
  }
  const plat::TByteCursor cursor = JpegCursor(bytes, entries.BigEndian);
  TSegmentEdit edit{index.Start, index.End(),
                    std::string(data.begin() + static_cast<std::ptrdiff_t>(index.Start),
                                data.begin() + static_cast<std::ptrdiff_t>(index.End()))};
  const auto put = [&](size_t at, uint32_t value) {
    const std::vector<uint8_t> number = plat::TiffLongField(0, value, entries.BigEndian).value;
    edit.Replacement.replace(header - index.Start + at, number.size(),
                             reinterpret_cast<const char*>(number.data()), number.size());
  };
  for (size_t i = 0; i < entries.Count; ++i) {
    const size_t entry = entries.At + i * kMpEntrySize;
    // The first entry is the image that holds the index, at offset 0; the others are counted
    // from the index's header, and one at 0 stands for an image the file does not hold.
    const bool holdsTheIndex = cursor.DWordAt(entry + kOffsetInEntry) == 0;
    if (holdsTheIndex && i > 0) continue;
    const size_t at = entry + (holdsTheIndex ? kSizeInEntry : kOffsetInEntry);
    const std::optional<uint32_t> moved =
        Moved(cursor.DWordAt(at), holdsTheIndex ? before + behind : behind);
    if (!moved) return std::nullopt;
    put(at, *moved);
  }
  return edit;
}

}  // namespace pictavo
