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

// How far the edits from `from` on move the byte at `at` of the data (an insertion at `at` goes
// in front of it); nothing when the byte lies in a range an edit replaces, or past the data's
// end: an entry that points there points at no image.
std::optional<int64_t> Shift(std::span<const uint8_t> data, size_t from, uint64_t at,
                             std::span<const TSegmentEdit> edits) {
  if (at >= data.size()) return std::nullopt;
  int64_t shift = 0;
  for (const TSegmentEdit& edit : edits) {
    if (edit.Start < from) continue;
    if (edit.Start < at && at < edit.End) return std::nullopt;
    if (edit.End <= at) shift += edit.Growth();
  }
  return shift;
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
  int64_t growth = 0;
  for (const TSegmentEdit& edit : edits) growth += edit.Growth();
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
  bool changed = false;
  for (size_t i = 0; i < entries.Count; ++i) {
    const size_t entry = entries.At + i * kMpEntrySize;
    // The first entry is the image that holds the index, at offset 0: its size grows by all the
    // edits. The others are counted from the index's header and move by the edits behind the
    // index in front of their image; one at 0 stands for an image the file does not hold. An
    // entry that points at no image stays as it is, and costs the others nothing.
    const uint32_t offset = cursor.DWordAt(entry + kOffsetInEntry);
    const bool holdsTheIndex = offset == 0;
    if (holdsTheIndex && i > 0) continue;
    const std::optional<int64_t> by =
        holdsTheIndex ? std::optional(growth) : Shift(data, index.End(), header + offset, edits);
    const size_t at = entry + (holdsTheIndex ? kSizeInEntry : kOffsetInEntry);
    if (const std::optional<uint32_t> moved = by ? Moved(cursor.DWordAt(at), *by) : std::nullopt;
        moved && *moved != cursor.DWordAt(at)) {
      put(at, *moved);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return edit;
}

}  // namespace pictavo
