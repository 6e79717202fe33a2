/*
 * Reads TIFF directories out of a byte span through a bounds-checked cursor whose out-of-range
 * handler throws EReadError. It resolves where EXIF, GPS and interoperability pointers lead, and
 * lays directories back out into a buffer. ReadTiffDirectory copies each entry's value into a
 * TiffField, remembering the offset of values stored outside the entry. The two ReadTiffPointer
 * overloads resolve one entry, then all entries of a tag against the TiffExtent ranges already
 * visited that ReadTiffExifPointers collects. TiffLayout writes directories back into word-aligned
 * gaps around the ranges in taken_, leaving values that carry an offset where they were.
 */
#include "platform/base/tiff_directories.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/byte_cursor.h"
#include "platform/base/exceptions.h"

namespace plat {

namespace {

constexpr uint64_t kTiffHeaderSize = 8;

// Ignores its argument: any read past the bytes ends in the same EReadError.
[[noreturn]] void OutsideTheData(std::string_view) {
  throw EReadError("TIFF directory lies outside the data");
}

// The unit a byte-order swap works on: a rational is two longs.
uint32_t SwapUnit(uint16_t type) {
  // Matches TiffTypeSize except for types 5 and 10, which swap as two 4-byte halves.
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 13:
      return 4;
    case 12:
      return 8;
    default:
      return 1;
  }
}

// Entries store offsets in four bytes; 0xFFFFFFFF itself still passes.
uint32_t Offset32(uint64_t offset) {
  if (offset > std::numeric_limits<uint32_t>::max())
    throw EWriteError("TIFF offsets do not reach past 4 GB");
  return static_cast<uint32_t>(offset);
}

}  // namespace

const TiffField* TiffDirectory::Find(uint16_t tag) const {
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [tag](const TiffField& field) { return field.tag == tag; });
  // Returns the first field with the tag; the non-const overload casts this result.
  return found == fields.end() ? nullptr : &*found;
}

TiffField* TiffDirectory::Find(uint16_t tag) {
  return const_cast<TiffField*>(std::as_const(*this).Find(tag));
}

void TiffDirectory::Remove(uint16_t tag) {
  // Removes every field with the tag, duplicates included.
  std::erase_if(fields, [tag](const TiffField& field) { return field.tag == tag; });
}

void TiffDirectory::Set(TiffField field) {
  // Replaces the first field with the tag in its position; a new tag is appended, and
  // PlaceDirectory sorts later.
  if (TiffField* existing = Find(field.tag))
    *existing = std::move(field);
  else
    fields.push_back(std::move(field));
}

// An undefined type counts as one byte, so its count still bounds the value's size.
uint32_t TiffTypeSize(uint16_t type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

bool IsTiffFieldType(uint16_t type) {
  return type >= 1 && type <= 13;
}

// Stops at the first entry not whole in the bytes or of an undefined type. Offsets are 64-bit, so
// 12 times a count of 65535 cannot wrap.
uint16_t TiffEntriesRead(const TByteCursor& cursor, uint64_t offset) {
  const uint16_t count = cursor.WordAt(offset);
  const uint64_t first = offset + 2;
  uint16_t read = 0;
  while (read < count && cursor.Holds(first + 12 * uint64_t{read}, 12) &&
         IsTiffFieldType(cursor.WordAt(first + 12 * uint64_t{read} + 2)))
    ++read;
  return read;
}

TiffDirectory ReadTiffDirectory(std::span<const uint8_t> bytes, bool bigEndian, uint64_t offset,
                                TiffValueOutside outside) {
  TByteCursor cursor(bytes, OutsideTheData, bigEndian);
  const bool leave_out = outside == TiffValueOutside::LeaveOut;
  const uint16_t declared = cursor.WordAt(offset);
  const uint16_t count = TiffEntriesRead(cursor, offset);
  // Refusing, a count above the entries read is damage only when the next 12 bytes are missing;
  // entries that stop at an undefined type make a shorter directory.
  if (!leave_out && count < declared && !cursor.Holds(offset + 2 + 12 * uint64_t{count}, 12))
    OutsideTheData({});
  cursor.Seek(offset + 2);
  TiffDirectory directory;
  directory.fields.reserve(std::min<size_t>(count, cursor.Remaining() / 12));
  // Values of one directory share no bytes: more value bytes than the data holds is damage, and
  // stops entries that all point at one large value from multiplying it in memory.
  uint64_t value_bytes = 0;
  for (uint16_t i = 0; i < count; ++i) {
    TiffField field;
    field.tag = cursor.Word();
    field.type = cursor.Word();
    field.count = cursor.DWord();
    // A 64-bit product, so a huge count cannot wrap. Three SHORTs take 6 bytes and lie at the
    // offset the entry holds; four bytes or fewer lie in the entry itself.
    const uint64_t size = uint64_t{field.count} * TiffTypeSize(field.type);
    const std::span<const uint8_t> inline_value = cursor.Bytes(4);
    std::span<const uint8_t> value;
    if (size <= 4) {
      value = inline_value.first(static_cast<size_t>(size));
    } else {
      // The offset is the entry's last four bytes, already consumed by Bytes(4).
      const uint32_t at = cursor.DWordAt(cursor.Position() - 4);
      if (!cursor.Holds(at, size) || value_bytes + size > bytes.size()) {
        // The entry's 12 bytes are consumed, so skipping it leaves the cursor on the next entry.
        if (leave_out) continue;
        OutsideTheData({});
      }
      value_bytes += size;
      field.at = at;
      value = cursor.BytesAt(at, size);
    }
    field.value.assign(value.begin(), value.end());
    directory.fields.push_back(std::move(field));
  }
  // Entries read to where they end have the link behind them, where a directory lays it; a
  // directory cut short inside an entry or its link has none.
  const bool cut = count < declared ? !cursor.Holds(cursor.Position(), 12)
                                    : leave_out && !cursor.Holds(cursor.Position(), 4);
  // When entries stopped early with 12 bytes still there, the link is read from the bytes of the
  // entry that was no entry. A refusing read of all entries reads the link anyway and throws if it
  // is missing.
  if (!cut) directory.next = cursor.DWord();
  return directory;
}

TiffPointer ReadTiffPointer(const TiffField& field, bool bigEndian) {
  // Only the EXIF pointer must be a single value; other tags take the first of several.
  const bool first_of_several = field.tag != kTiffExifPointerTag;
  TiffPointer pointer;
  const std::vector<uint8_t>& value = field.value;
  // No value, or only zero bytes, is no pointer, and it is not unfollowed either.
  if (field.count == 0 || std::all_of(value.begin(), value.end(), [](uint8_t b) { return b == 0; }))
    return pointer;
  const TByteCursor cursor(value, OutsideTheData, bigEndian);
  const uint32_t size = TiffTypeSize(field.type);
  const auto number = [&]() -> std::optional<int64_t> {
    switch (field.type) {
      case 1:
      case 7:
        return cursor.ByteAt(0);
      case 6:
        return static_cast<int8_t>(cursor.ByteAt(0));
      case 3:
        return cursor.WordAt(0);
      case 8:
        return static_cast<int16_t>(cursor.WordAt(0));
      case 4:
      case 13:
        return cursor.DWordAt(0);
      case 9:
        return static_cast<int32_t>(cursor.DWordAt(0));
      default:
        return std::nullopt;
    }
  };
  // For several values, type 7 is excluded; such values are instead checked below as an embedded
  // directory.
  const bool one = field.count == 1 || (first_of_several && field.type != 7);
  // A first value of 0 gives no pointer and no flag: SHORT values 0 and 0x200 for a GPS pointer
  // give an empty result.
  if (const std::optional<int64_t> at = number(); at && one && value.size() >= size) {
    if (*at < 0)
      pointer.unfollowed = true;
    else if (*at > 0)
      pointer.at = static_cast<uint32_t>(*at);
    return pointer;
  }
  // Text or bytes that are the directory: its count, then its entries of the directory's kind,
  // inside the value.
  const bool bytes = field.type == 2 || field.type == 7;
  // Only a value stored outside the entry has an offset, which then is the directory's own place.
  if (bytes && field.at && value.size() > 4) {
    const uint16_t entries = cursor.WordAt(0);
    // Needs at least one entry, all inside the value, and every tag of the pointed kind.
    bool directory = entries > 0 && 2 + 12 * uint64_t{entries} <= value.size();
    for (uint16_t i = 0; directory && i < entries; ++i)
      directory = BelongsToPointedDirectory(field.tag, cursor.WordAt(2 + 12 * uint64_t{i}));
    if (directory) {
      pointer.at = static_cast<uint32_t>(*field.at);
      return pointer;
    }
  }
  pointer.unfollowed = true;
  return pointer;
}

bool TiffDirectoryCanStandAt(std::span<const uint8_t> bytes, bool bigEndian, uint64_t offset) {
  const TByteCursor cursor(bytes, OutsideTheData, bigEndian);
  // offset + 4 is the first entry's type word, and the 12 bytes from offset + 2 hold that whole
  // entry.
  return offset >= kTiffHeaderSize && cursor.Holds(offset + 2, 12) && cursor.WordAt(offset) > 0 &&
         IsTiffFieldType(cursor.WordAt(offset + 4));
}

namespace {

TiffExtent ExtentAt(const TByteCursor& cursor, uint64_t offset) {
  // The extent covers the count, the accepted entries and the link: 3 entries at 0x100 give
  // [0x100, 0x12A).
  return {offset, offset + 2 + 12 * uint64_t{TiffEntriesRead(cursor, offset)} + 4};
}

// Among the own entries of the directory at `offset` is one of the kind a pointer of `tag` leads
// to. A directory may hold a stray entry of another kind, but one of its own kind too; its bytes
// read at a place inside it (their tags then being types or counts) seldom hold one.
bool HoldsEntriesOf(const TByteCursor& cursor, uint64_t offset, uint16_t tag) {
  const uint16_t entries = TiffEntriesRead(cursor, offset);
  for (uint16_t i = 0; i < entries; ++i)
    if (BelongsToPointedDirectory(tag, cursor.WordAt(offset + 2 + 12 * uint64_t{i}))) return true;
  return false;
}

}  // namespace

TiffPointer ReadTiffPointer(std::span<const uint8_t> bytes, const TiffDirectory& directory,
                            uint16_t tag, bool bigEndian, std::span<const TiffExtent> read) {
  const TByteCursor cursor(bytes, OutsideTheData, bigEndian);
  TiffPointer pointer;
  std::vector<uint32_t> places;  // in the order the entries stand
  for (const TiffField& field : directory.fields) {
    if (field.tag != tag) continue;
    const TiffPointer one = ReadTiffPointer(field, bigEndian);
    // One unfollowed entry marks the whole tag unfollowed, even beside a good one.
    pointer.unfollowed = pointer.unfollowed || one.unfollowed;
    const auto read_already = [&one](const TiffExtent& extent) { return extent.Holds(*one.at); };
    // A place that cannot hold a directory, or lies inside one read already, is dropped without a
    // flag.
    if (one.at && TiffDirectoryCanStandAt(bytes, bigEndian, *one.at) &&
        std::ranges::none_of(read, read_already))
      places.push_back(*one.at);
  }
  // Taken in the order they stand in the bytes, a place inside the entries of a directory another
  // entry leads to reads that directory's bytes at a wrong place, whichever entry stands first.
  // The directories left share no bytes, so each is read once.
  std::vector<uint32_t> ascending = places;
  std::ranges::sort(ascending);
  std::vector<uint32_t> directories;
  TiffExtent last;
  for (const uint32_t at : ascending)
    if (directories.empty() || !last.Holds(at)) {
      directories.push_back(at);
      last = ExtentAt(cursor, at);
    }
  if (directories.empty()) return pointer;
  // Takes the earliest surviving place in entry order, not offset order.
  const auto first = std::ranges::find_if(
      places, [&](uint32_t at) { return std::ranges::binary_search(directories, at); });
  if (directories.size() > 1) {
    pointer.at = *first;
    pointer.several = pointer.unfollowed = true;
  } else if (HoldsEntriesOf(cursor, *first, tag)) {
    pointer.at = *first;
  } else {
    pointer.otherKind = pointer.unfollowed = true;
  }
  return pointer;
}

TiffExifPointers ReadTiffExifPointers(std::span<const uint8_t> bytes, bool bigEndian,
                                      uint64_t ifd0) {
  TiffExifPointers out;
  const TByteCursor cursor(bytes, OutsideTheData, bigEndian);
  // Without IFD0's count in the bytes, every pointer stays empty.
  if (!cursor.Holds(ifd0, 2)) return out;
  std::vector<TiffExtent> read{ExtentAt(cursor, ifd0)};
  const auto follow = [&](const TiffDirectory& from, uint16_t tag,
                          std::span<const TiffExtent> past) {
    const TiffPointer pointer = ReadTiffPointer(bytes, from, tag, bigEndian, past);
    // Keeps only the first unfollowed pointer, in the order EXIF, interoperability, GPS; an
    // unfollowed result implies an entry of the tag, so Find finds one.
    if (pointer.unfollowed && !out.unfollowed)
      out.unfollowed = TiffExifPointers::Unfollowed{tag, from.Find(tag)->count, pointer.several,
                                                    pointer.otherKind};
    // Each followed directory joins read, so later pointers into it are not followed.
    if (pointer.at) read.push_back(ExtentAt(cursor, *pointer.at));
    return pointer.at;
  };
  // Leaving out bad entries keeps one stray value from hiding the pointers.
  const TiffDirectory first = ReadTiffDirectory(bytes, bigEndian, ifd0, TiffValueOutside::LeaveOut);
  out.exif = follow(first, kTiffExifPointerTag, read);
  if (out.exif) {
    // The one GPS directory IFD0 names is read as GPS: an interoperability pointer that leads to it
    // is a second pointer to a directory read already.
    std::vector<TiffExtent> past = read;
    // The GPS pointer is read ahead only to extend past; its flags are recorded later, and several
    // GPS directories add nothing.
    const TiffPointer gps = ReadTiffPointer(bytes, first, kTiffGpsPointerTag, bigEndian, read);
    if (gps.at && !gps.several) past.push_back(ExtentAt(cursor, *gps.at));
    out.interop = follow(ReadTiffDirectory(bytes, bigEndian, *out.exif, TiffValueOutside::LeaveOut),
                         kTiffInteropPointerTag, past);
  }
  // read now holds IFD0, EXIF and interoperability, so a GPS pointer into any of them is not
  // followed.
  out.gps = follow(first, kTiffGpsPointerTag, read);
  return out;
}

bool BelongsToPointedDirectory(uint16_t pointerTag, uint16_t entryTag) {
  constexpr uint16_t kFirstPrivateTag = 0x8000, kFirstTiffTag = 0x00FE;
  // The related image's file format, width and length.
  constexpr uint16_t kFirstRelatedImageTag = 0x1000, kLastRelatedImageTag = 0x1002;
  // For a GPS pointer, entry 0x0100 does not belong: GPS tags must lie below 0x00FE.
  if (pointerTag == kTiffExifPointerTag) return entryTag >= kFirstPrivateTag;
  if (pointerTag == kTiffInteropPointerTag && entryTag >= kFirstRelatedImageTag &&
      entryTag <= kLastRelatedImageTag)
    return true;
  return entryTag < kFirstTiffTag;
}

std::optional<uint32_t> TiffNumber(const TiffField& field, bool bigEndian) {
  if (field.count == 0) return std::nullopt;
  if (field.type == kTiffTypeShort && field.value.size() >= 2)
    return TByteCursor(field.value, OutsideTheData, bigEndian).Word();
  if (field.type == kTiffTypeLong && field.value.size() >= 4)
    return TByteCursor(field.value, OutsideTheData, bigEndian).DWord();
  return std::nullopt;
}

std::vector<uint32_t> TiffNumbers(const TiffField& field, bool bigEndian) {
  const uint32_t size = field.type == kTiffTypeShort ? 2 : field.type == kTiffTypeLong ? 4 : 0;
  // A count of 3 SHORTs with 4 bytes gives 4 / 2 = 2 < 3, hence an empty result.
  if (size == 0 || field.value.size() / size < field.count) return {};
  TByteCursor cursor(field.value, OutsideTheData, bigEndian);
  std::vector<uint32_t> numbers;
  for (uint32_t i = 0; i < field.count; ++i)
    numbers.push_back(size == 2 ? cursor.Word() : cursor.DWord());
  return numbers;
}

TiffField TiffLongsField(uint16_t tag, std::span<const uint32_t> values, bool bigEndian) {
  // at stays empty, so PlaceDirectory allocates a new place for values over four bytes.
  TiffField field{tag, kTiffTypeLong, static_cast<uint32_t>(values.size()),
                  std::vector<uint8_t>(4 * values.size()), std::nullopt};
  for (size_t v = 0; v < values.size(); ++v)
    for (int i = 0; i < 4; ++i) {
      // 0x01020304 becomes 01 02 03 04 big-endian and 04 03 02 01 little-endian.
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      field.value[4 * v + i] = static_cast<uint8_t>(values[v] >> shift);
    }
  return field;
}

TiffField TiffLongField(uint16_t tag, uint32_t value, bool bigEndian) {
  return TiffLongsField(tag, std::span<const uint32_t>(&value, 1), bigEndian);
}

void SwapTiffByteOrder(TiffField& field) {
  const uint32_t unit = SwapUnit(field.type);
  // Leftover bytes after the last whole unit stay as they are; byte-sized types do not change.
  for (size_t i = 0; i + unit <= field.value.size(); i += unit)
    std::reverse(field.value.begin() + static_cast<std::ptrdiff_t>(i),
                 field.value.begin() + static_cast<std::ptrdiff_t>(i + unit));
}

void TiffLayout::Keep(uint64_t at, uint64_t size) {
  taken_.emplace_back(at, at + size);
}

uint64_t TiffLayout::Allocate(uint64_t size, uint64_t notBefore) {
  // Keep and earlier allocations append unsorted, hence the sort on every call.
  std::sort(taken_.begin(), taken_.end());
  // Rounds up to even: 9 becomes 10, and 10 stays.
  uint64_t at = (std::max(firstFree_, notBefore) + 1) & ~uint64_t{1};
  // Ranges in order of their start: step past each one the new bytes would overlap.
  for (const auto& [from, to] : taken_) {
    if (from >= at + size) break;
    // With [10, 20) and [22, 30) taken, 4 bytes from 10 move to 20 and then to 30, since [20, 24)
    // meets [22, 30).
    if (to > at) at = (to + 1) & ~uint64_t{1};
  }
  taken_.emplace_back(at, at + size);
  return at;
}

void TiffLayout::Put(uint64_t at, std::span<const uint8_t> bytes) {
  // Turns the file offset into a buffer index; the buffer grows with zero bytes, so gaps read as
  // zeros.
  const uint64_t index = at - origin_;
  if (out_.size() < index + bytes.size()) out_.resize(index + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(index));
}

uint64_t TiffLayout::Place(std::span<const uint8_t> bytes, uint64_t notBefore) {
  const uint64_t at = Allocate(bytes.size(), notBefore);
  Put(at, bytes);
  return at;
}

void TiffLayout::PutLong(uint64_t at, uint32_t value) {
  // Borrows TiffLongField's byte order; the tag is unused.
  Put(at, TiffLongField(0, value, bigEndian_).value);
}

void TiffLayout::PutShort(uint64_t at, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(bigEndian_ ? value >> 8 : value),
                            static_cast<uint8_t>(bigEndian_ ? value : value >> 8)};
  Put(at, bytes);
}

uint64_t TiffLayout::PlaceDirectory(TiffDirectory directory, uint64_t notBefore) {
  // stable_sort keeps fields of one tag in their given order.
  std::stable_sort(directory.fields.begin(), directory.fields.end(),
                   [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  // Kept values are taken before any allocation, so nothing lands on them.
  for (const TiffField& field : directory.fields)
    if (field.at && field.value.size() > 4) Keep(*field.at, field.value.size());
  // Count, 12 bytes per entry and the link: 3 fields take 42 bytes.
  const uint64_t at = Allocate(2 + 12 * uint64_t{directory.fields.size()} + 4, notBefore);
  PutShort(at, static_cast<uint16_t>(directory.fields.size()));
  uint64_t entry = at + 2;
  for (const TiffField& field : directory.fields) {
    PutShort(entry, field.tag);
    PutShort(entry + 2, field.type);
    PutLong(entry + 4, field.count);
    if (field.value.size() <= 4) {
      std::vector<uint8_t> padded = field.value;
      padded.resize(4);
      Put(entry + 8, padded);
    } else {
      // A new value place is sought from firstFree_, not notBefore.
      const uint64_t value_at = field.at ? *field.at : Allocate(field.value.size());
      Put(value_at, field.value);
      PutLong(entry + 8, Offset32(value_at));
    }
    entry += 12;
  }
  PutLong(entry, directory.next);
  // Throws once the buffer grows past a 32-bit offset, even with no offset pointing there.
  Offset32(End());
  return at;
}

uint64_t TiffLayout::ValueAt(uint64_t directory, uint16_t tag) const {
  const TByteCursor cursor(out_, OutsideTheData, bigEndian_);
  const uint64_t at = directory - origin_;
  for (uint16_t i = 0, count = cursor.WordAt(at); i < count; ++i) {
    const uint64_t entry = at + 2 + 12 * uint64_t{i};
    if (cursor.WordAt(entry) != tag) continue;
    const uint64_t size =
        uint64_t{cursor.DWordAt(entry + 4)} * TiffTypeSize(cursor.WordAt(entry + 2));
    // Uses the first entry with the tag; an inline value's place is the entry's last four bytes,
    // as a file offset.
    return size <= 4 ? origin_ + entry + 8 : cursor.DWordAt(entry + 8);
  }
  throw EWriteError("TIFF directory has no such field");
}

}  // namespace plat
