#pragma once
// The EXIF attributes of an image held as text lines "name=value" (names compare without regard
// to case), with the built-in table of the 111 attributes the library knows. Read from a JPEG
// APP1 payload or a TIFF file's IFDs; written back in either form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/formats/jpeg/be_stream.h"
#include "platform/base/tiff_directories.h"

namespace pictavo {

enum class TExifDataType : uint8_t {
  Byte,
  Ascii,
  Short,
  Long,
  Rational,
  Undefined,
  SRational,
  SLong
};
enum class TExifIFD : uint8_t { IFD0, Exif, GPS };

struct TExifLookupRecord {
  const char* Name = "";
  uint16_t Tag = 0;
  TExifDataType DataType = TExifDataType::Byte;
  TExifIFD IFD = TExifIFD::IFD0;
  uint8_t Count = 0;  // 0: one or more values
};

// The table in its fixed order (lookups take the first match; slot 31 is an empty slot).
std::span<const TExifLookupRecord> ExifTagTable();
// The row an entry of `directory` is read as: GPS rows only in the GPS directory, whose numbers
// other directories use for tags of their own (IFD0's 0x000B is not the GPS DOP); IFD0 and EXIF
// rows in either of the other two, where cameras put some entries of one in the other. Nothing
// for an entry the table has no row for there.
const TExifLookupRecord* ExifRowOf(uint16_t tag, TExifIFD directory);
// The TIFF field type number of a data type (1, 2, 3, 4, 5, 7, 10, 9).
int TiffFieldType(TExifDataType type);
// Whether the store writes a tag it reads into a file of the form (a TIFF's or a JPEG's): never
// the layout tags, which each file states of its own pixels, nor tags foreign to the form.
bool ExifStoreWrites(uint16_t tag, bool tiffForm);

constexpr uint16_t kExifIFDPointerTag = 0x8769;
constexpr uint16_t kGPSIFDPointerTag = 0x8825;
constexpr uint16_t kInteropPointerTag = 0xA005;
constexpr uint16_t kExifVersionTag = 0x9000;

// An entry with more values than the store converts: held apart from Tags as the data stores
// it (its values in little-endian order), not listed, and written back unchanged.
struct TExifKeptEntry {
  std::string Name;
  plat::TiffField Field;
};

// What of an entry is unread: its values (too many to keep), the directory it points at in a
// form no reader follows, the further directories of a pointer that stands more than once, or
// the directory of a pointer that leads to entries of another kind.
enum class TExifUnread : uint8_t { Values, Pointer, SeveralPointers, PointerElsewhere };

// An entry the store can neither convert nor keep (past the bytes it keeps), or a pointer to a
// directory in a form no reader follows or to several: the store then does not hold all of its
// data's EXIF.
struct TExifUnreadEntry {
  std::string Name;
  uint32_t Count = 0;
  TExifUnread Kind = TExifUnread::Values;
};

class TExif {
 public:
  // "name=value", in the order they were added. Texts are UTF-8, every character the data holds;
  // the table's other types are ASCII.
  std::vector<std::string> Tags;
  bool ConvertUTF8 = true;
  // The entries too long to convert, in the order they were read.
  std::vector<TExifKeptEntry> Kept;
  // The first entry the last read left out, with the lines it read; a write-back may then keep
  // the data's own EXIF only as long as Tags are still those lines.
  std::optional<TExifUnreadEntry> Unread;
  std::vector<std::string> TagsAsRead;
  // The EXIF block the store was read from, as an APP1 payload ("Exif\0\0" and the TIFF
  // structure; of a TIFF file, what it has of EXIF): a new file gets what it holds beyond the
  // store, as a write-back keeps it. Empty for none.
  std::string Block;
  // A digest of the pixels the block's thumbnail shows, taken when they were read; 0 when the
  // block has no thumbnail or the pixels are no longer known to be those.
  uint64_t ThumbnailPixels = 0;

  void Clear();
  void CopyFrom(const TExif& source) { *this = source; }
  // The block source was read from and what is known of its thumbnail, in place of this store's,
  // the entries kept, and source's lines of the entries the TIFF form leaves out (the components
  // configuration, compressed bits per pixel and pixel size of a compressed picture) where this
  // store has none: what an image read from a TIFF copy of source's image takes of it, as a TIFF
  // has no place for them, nor for the block's maker note, interoperability directory or
  // thumbnail. A new JPEG file then carries the EXIF a save of source's image carries.
  void TakeBlockOf(const TExif& source);

  // Index of the first line named name (ignoring case), or -1.
  int IndexOfName(std::string_view name) const;
  // True when an entry named name (ignoring case) is kept.
  bool Keeps(std::string_view name) const;
  // Value of the first line named name; empty when there is none.
  std::string Value(std::string_view name) const;

  // Removes the line or the kept entry of name; true when there was one. A line whose value is
  // empty can be removed too (otherwise nothing could ever take it out again). False at once
  // while entries are left unread: the store could not be written whole.
  bool DeleteAttribute(std::string_view name);
  // The table entry of exactly this name; when none matches, the returned Tag is 0 and Name empty.
  TExifLookupRecord Lookup(std::string_view name) const;
  std::string AttributeNameOf(int tag) const;
  int AttributeDataCount(std::string_view name) const;
  int AttributeDataType(std::string_view name) const;
  // Converts value by the attribute's type and count and stores it; false (nothing changed)
  // for an unknown name, a wrong number of items, an item that does not fit its type or a
  // character outside Windows-1252, and while entries are left unread. The value takes the
  // place of a kept entry of that name.
  bool SetAttribute(std::string_view name, std::u16string_view value);

  // Fills Tags from a JPEG APP1 payload ("Exif\0\0" at position 0) or, in TIFF form, from the
  // IFD at the stream's position (byte order as the stream says). Never raises for bad data: an
  // entry whose value lies outside the data is left out, a directory cut short ends where it is
  // cut, and what was read stays.
  void ReadFromStream(TBEMemoryStream& stream, bool& found, bool tiffForm);
  // The TIFF form read in place: the IFD at `ifd` of a whole TIFF file's bytes.
  void ReadTiffIFD(std::span<const uint8_t> file, bool bigEndian, uint64_t ifd);
  // JPEG form: the APP1 payload from position 0 (nothing when no line is a known attribute).
  // TIFF form: at the current position, the Exif and GPS pointer entries that continue the
  // caller's IFD0 (pointerCount of them), the next-IFD link (nextIFDPosition) and the sub-IFDs
  // with offsets counted from baseOffset, the stream offset of the current position; the sub-IFDs
  // carry what the block holds beyond the store (FirstDirectoryCarried gives the IFD0 entries).
  // A value that does not convert is left out; layout tags (width, length, bits, compression,
  // photometric, samples, planar) are never written from here, nor tags foreign to the form
  // (a JPEG's compression and pixel count in a TIFF, a TIFF's subsampling in a JPEG). Values
  // out of line start on even offsets.
  void WriteToStream(plat::TStream& stream, bool tiffForm, int64_t& nextIFDPosition,
                     int& pointerCount, int64_t baseOffset) const;
  // The APP1 payload of the JPEG form; empty when there is nothing to write.
  std::string JpegPayload() const { return Payload(false); }
  // The entries a TIFF file's first directory gets beside the writer's own, little-endian: the
  // kept ones of that directory and those the block holds beyond the store.
  std::vector<plat::TiffField> FirstDirectoryCarried() const;

  // The APP1 payload reads as the store holds it, its entries and values in any order: written
  // over it, the store would change no value. False for a store not read from data (or cleared).
  bool ReadsAsPayload(std::span<const uint8_t> payload) const;

  // The data the store was read from holds entries it does not, and the store is unchanged
  // since: a write-back keeps the data's EXIF bytes as they are.
  bool KeepsUnreadExif() const { return Unread && Tags == TagsAsRead; }
  // Entries were left unread and the store was changed since: writing it would lose them.
  bool ChangedOverUnread() const { return Unread && Tags != TagsAsRead; }
  // Why the store does not hold all the EXIF of its data, for the user; empty when it does.
  std::string UnreadReason() const;
  // What the kept entries are and what becomes of them, for the user; empty without any.
  std::string KeptNote() const;

 private:
  std::string Payload(bool tiffForm) const;
  void SetValue(std::string_view name, std::string value);
  // Sets the version entry `name` to the store's `own` version, or to the version it `held`
  // before the change where that is later: entries of a later version read from the data stay
  // valid only under theirs.
  void StateVersion(std::string_view name, const std::string& held, std::string own);
  // The IFD at `first` and the Exif and GPS IFDs its pointers lead to as every road reads them
  // (plat::ReadTiffExifPointers; offsets counted from base).
  void ReadIFDs(plat::TByteCursor& cursor, uint64_t base, uint64_t first);
  // Reads the entries of one directory; an entry whose value lies outside the data is left out,
  // and so is a pointer, which leads to a directory rather than a value.
  void ReadIFD(plat::TByteCursor& cursor, uint64_t base, TExifIFD directory);
  // Keeps the overlong entry whose value starts at `start`, or records it as unread past what
  // the store keeps; leaves it out when the value lies outside the data.
  void KeepEntry(plat::TByteCursor& cursor, std::string name, plat::TiffField field,
                 uint64_t start);
};

// The bytes the text value of attribute `name` is written as, without its terminating zero:
// UTF-8 when the store converts (the form other programs read text of every image format in),
// else Windows-1252; raises EMetadataNotWritable for a text Windows-1252 cannot hold, which
// would otherwise be written as '?'.
std::string ExifTextBytes(std::string_view name, std::string_view text, bool utf8);

// Rational text (numerator "/" denominator) or plain number to real; "." is the separator
// whatever the locale. Raises plat::EConvertError "Conversion error - value is not a number."
// or "Conversion error - division by zero."; any other shape gives 0.
double RationalToReal(std::string_view text);
// Continued-fraction approximation with denominators up to 10^9: 0.5 gives "1/2".
std::string RealToRational(double value);
// "yyyy:mm:dd hh:mm:ss" to a DATE; 0 unless 19 characters of numbers; raises plat::EConvertError
// when the numbers form no valid date and time.
double ExifStringToDate(std::string_view text);
// DATE to "yyyy:mm:dd hh:mm:ss"; empty when the value cannot be formatted.
std::string ExifDateToString(double date);

}  // namespace pictavo
