#pragma once
// TIFF directories as plain records, read from and laid out into bytes in either byte order.
// Both rewrites of metadata in place use them: the control's for the EXIF block of a JPEG file,
// the workbench's for a TIFF file's first directory. Reads are bounds-checked and raise
// EReadError "TIFF directory lies outside the data" for anything outside the bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat {

class TByteCursor;

inline constexpr uint16_t kTiffTypeShort = 3;
inline constexpr uint16_t kTiffTypeLong = 4;
inline constexpr uint16_t kTiffExifPointerTag = 0x8769;
inline constexpr uint16_t kTiffGpsPointerTag = 0x8825;
inline constexpr uint16_t kTiffInteropPointerTag = 0xA005;

struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> value;  // count values in the byte order of the directory
  // Where the value lay outside the entry when read; a field laid out with it set keeps its
  // value there (the layout never places anything else over it).
  std::optional<uint64_t> at;
};

struct TiffDirectory {
  std::vector<TiffField> fields;
  uint32_t next = 0;  // offset of the next directory, 0 for none

  const TiffField* Find(uint16_t tag) const;
  TiffField* Find(uint16_t tag);
  void Remove(uint16_t tag);
  // Adds or replaces a field.
  void Set(TiffField field);
};

// Bytes of one value of a field type; 1 for types TIFF does not define.
uint32_t TiffTypeSize(uint16_t type);
// True for a field type TIFF defines (1 to 13). An entry of another type is no TIFF entry: no
// reader reads it, and a write never writes one.
bool IsTiffFieldType(uint16_t type);

// What a read does with an entry whose value lies outside the bytes, or would take the directory's
// values past all the bytes hold (values of one directory share no bytes): count the directory
// as damaged, or leave that entry out and read on, where one bad entry must not cost the others;
// then a directory cut short inside an entry or its link ends where it is cut, with no next
// directory. Either way a directory is read as far as TiffEntriesRead says, its next-directory
// link where its entries end; one whose count runs past the bytes is damaged when refused.
enum class TiffValueOutside : uint8_t { Refuse, LeaveOut };

// How many entries the directory at `offset` has of its own: those it counts, up to the first that
// is no entry (of a type TIFF does not define) or is not whole in the bytes. A count that states
// more runs on into other bytes (a camera's or a program's damage): its link, then the values or
// the next directory, which are not its entries. Raises EReadError when the count itself lies
// outside the bytes.
uint16_t TiffEntriesRead(const TByteCursor& cursor, uint64_t offset);

// The directory at `offset` of `bytes` (offsets count from the start of `bytes`).
TiffDirectory ReadTiffDirectory(std::span<const uint8_t> bytes, bool bigEndian, uint64_t offset,
                                TiffValueOutside outside = TiffValueOutside::Refuse);
// Where an entry that points at a sub-directory (a TIFF's or an EXIF block's EXIF, GPS or
// interoperability directory) leads, one reading for every load and write, as other readers
// follow such pointers: a whole number of any integer type (BYTE, SHORT, LONG, IFD, the signed
// ones and one UNDEFINED byte), one value of the EXIF pointer, the first of several of any other
// (readers ignore the further directories of a GPS or interoperability pointer). A value of text
// or bytes longer than four (some programs store it so) is the directory itself where it holds
// the directory's count and entries, and they are entries of its kind (see
// BelongsToPointedDirectory). `unfollowed` marks a pointer that points somewhere in another way
// (a number of another type, a negative one, several EXIF pointers, a directory of entries of
// another kind): no reader finds its directory.
struct TiffPointer {
  std::optional<uint32_t> at;  // nothing for none, and for a pointer of 0
  bool unfollowed = false;
  // Of a directory's entries of one tag: they lead to more than one directory.
  bool several = false;
  // Of a directory's entries of one tag: the one directory they lead to holds no entry of the
  // tag's kind (see BelongsToPointedDirectory).
  bool otherKind = false;
};
TiffPointer ReadTiffPointer(const TiffField& field, bool bigEndian);
// True when a directory can stand at `offset` of `bytes`: behind the TIFF header, its count inside
// them, and at least one of its entries read there (see TiffEntriesRead): a place whose first
// entry no reader knows the type of holds no directory.
bool TiffDirectoryCanStandAt(std::span<const uint8_t> bytes, bool bigEndian, uint64_t offset);
// The bytes [at, end) of a directory: its count, its own entries and its link.
struct TiffExtent {
  uint64_t at = 0, end = 0;
  bool Holds(uint64_t offset) const { return offset >= at && offset < end; }
};
// Where the entries of `tag` in `directory` of `bytes` lead together, the directories in `read`
// read already. Other readers follow each of several (exiftool reads every directory they lead to,
// warning of the duplicate), but an EXIF block has one directory of each kind: entries that lead
// to more than one directory are `several` and unfollowed, and `at` is where the first of them
// leads. Entries that lead to one directory, or nowhere, are one pointer. An entry leads nowhere
// where no directory can stand (past the bytes, or where no reader reads one), and where it leads
// to the start of a directory read already or into its own entries, at any offset: that
// directory's bytes read again, or read at a wrong place. So does an entry that leads into the
// own entries of the directory another entry of the tag leads to (the one that stands first in
// the bytes), whichever entry stands first in `directory`. Where the one directory left holds no
// entry of the tag's kind (bytes read at a wrong place, or another kind's directory), the pointer
// is unfollowed and `otherKind`. The work grows with the bytes and the entries, not their product.
TiffPointer ReadTiffPointer(std::span<const uint8_t> bytes, const TiffDirectory& directory,
                            uint16_t tag, bool bigEndian, std::span<const TiffExtent> read = {});
// Where the EXIF, GPS and interoperability directories of the TIFF structure in `bytes` (a TIFF
// file, or the TIFF part of an EXIF block) whose IFD0 stands at `ifd0` are, one reading for every
// load, list and write. The pointers are read as ReadTiffPointer reads them, in the order readers
// take the directories: IFD0's EXIF pointer, the EXIF directory's interoperability pointer, then
// IFD0's GPS pointer, each with the directories before it read already. A directory IFD0's GPS
// pointer names alone is GPS: an interoperability pointer that leads to it counts as a second
// pointer to it, as some programs misdirect that pointer, and the GPS position stays.
struct TiffExifPointers {
  std::optional<uint32_t> exif, gps, interop;
  // The first of those pointers (in that order) whose directory no reader finds, or whose entries
  // lead to several directories or to one of another kind: its tag, the count of its first entry,
  // and which.
  struct Unfollowed {
    uint16_t tag = 0;
    uint32_t count = 0;
    bool several = false;
    bool otherKind = false;
  };
  std::optional<Unfollowed> unfollowed;
};
TiffExifPointers ReadTiffExifPointers(std::span<const uint8_t> bytes, bool bigEndian,
                                      uint64_t ifd0);
// True when an entry of `entryTag` can stand in the directory that a pointer of `pointerTag`
// leads to, by the ranges TIFF and EXIF number them in: the EXIF directory's tags are TIFF's
// private ones (from 32768), the GPS directory's lie below TIFF's first (254), and the
// interoperability directory's there or at 4096 to 4098.
bool BelongsToPointedDirectory(uint16_t pointerTag, uint16_t entryTag);

// The first value of a SHORT or LONG field; nothing for other types or no value.
std::optional<uint32_t> TiffNumber(const TiffField& field, bool bigEndian);
// Every value of a SHORT or LONG field; empty for other types or values cut short.
std::vector<uint32_t> TiffNumbers(const TiffField& field, bool bigEndian);
// A LONG field with these values, or with one value, in the given byte order.
TiffField TiffLongsField(uint16_t tag, std::span<const uint32_t> values, bool bigEndian);
TiffField TiffLongField(uint16_t tag, uint32_t value, bool bigEndian);
// The field's value in the other byte order.
void SwapTiffByteOrder(TiffField& field);

// Lays out directories and values into a byte buffer, in one byte order. Each piece goes to the
// lowest word-aligned position from `firstFree` on where it overlaps nothing placed before and no
// value of a field that keeps its place, so that later, smaller pieces fill the gaps earlier ones
// left. The buffer's first byte stands at offset `origin` of the file it goes into; every offset
// counts from the file's start.
class TiffLayout {
 public:
  TiffLayout(std::vector<uint8_t>& out, bool bigEndian, uint64_t firstFree, uint64_t origin = 0)
      : out_(out), bigEndian_(bigEndian), firstFree_(firstFree), origin_(origin) {}

  // Keeps [at, at + size) free of anything the layout places. Keep the values of every field
  // that keeps its place before placing anything.
  void Keep(uint64_t at, uint64_t size);
  // Copies bytes to a new place at or after `notBefore`; returns its offset.
  uint64_t Place(std::span<const uint8_t> bytes, uint64_t notBefore = 0);
  // Writes the directory (fields sorted by tag), at or after `notBefore`, and its out-of-line
  // values; returns its offset.
  uint64_t PlaceDirectory(TiffDirectory directory, uint64_t notBefore = 0);
  // Where the directory placed at `directory` holds the value of its field `tag`: inside the
  // entry for four bytes or fewer, else where the entry points. The directory has the field.
  uint64_t ValueAt(uint64_t directory, uint16_t tag) const;
  void PutLong(uint64_t at, uint32_t value);
  void PutShort(uint64_t at, uint16_t value);
  void Put(uint64_t at, std::span<const uint8_t> bytes);
  uint64_t End() const { return origin_ + out_.size(); }

 private:
  uint64_t Allocate(uint64_t size, uint64_t notBefore = 0);

  std::vector<uint8_t>& out_;
  bool bigEndian_;
  uint64_t firstFree_;
  uint64_t origin_;
  std::vector<std::pair<uint64_t, uint64_t>> taken_;  // [from, to), placed or kept
};

}  // namespace plat
