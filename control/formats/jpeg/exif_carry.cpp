#include "control/formats/jpeg/exif_carry.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "control/formats/jpeg/exif.h"
#include "platform/base/exceptions.h"
#include "platform/base/tiff_directories.h"

namespace pictavo {

namespace {

using plat::TiffDirectory;
using plat::TiffField;

constexpr std::string_view kExifHeader("Exif\0\0", 6);
constexpr uint16_t kGPSVersionTag = 0x0000;
constexpr uint16_t kMakerNoteTag = 0x927C;
constexpr uint16_t kThumbnailOffsetTag = 0x0201;
constexpr uint16_t kThumbnailLengthTag = 0x0202;
constexpr uint16_t kStripOffsetsTag = 0x0111;
constexpr uint16_t kStripByteCountsTag = 0x0117;
constexpr uint64_t kTiffHeaderSize = 8;

// Bytes a block keeps at their offsets: nothing laid out goes over them.
struct KeptBytes {
  uint64_t at = 0;
  std::vector<uint8_t> bytes;
};

// A piece of a thumbnail: its bytes, and the offset it keeps in the block laid out (where it stood
// in the block read); none for a piece laid anew.
struct ThumbnailPiece {
  std::span<const uint8_t> bytes;
  std::optional<uint64_t> at;
};

// The directories of one EXIF block. Absent directories are empty.
struct ExifBlock {
  bool bigEndian = false;
  TiffDirectory ifd0, exif, gps, interop, ifd1;
  // The thumbnail as the second directory locates it: one JPEG stream, or the strips of an
  // uncompressed picture, with the tag of their offsets.
  std::vector<ThumbnailPiece> thumbnail;
  uint16_t thumbnailOffsetsTag = 0;
  // Of a block read: its bytes, and the ranges [from, to) its directories, their values and its
  // thumbnail take.
  std::span<const uint8_t> bytes;
  std::vector<std::pair<uint64_t, uint64_t>> structure;
  // Of a block to lay out: the maker note and the bytes behind it that keep their offsets with
  // it, the note first (see MakerNoteBytes).
  std::vector<KeptBytes> makerNote;
  // Of a block read: every directory it points at, and every value of theirs, lies inside it.
  bool whole = true;
  // Of a block read: where the directories read so far stand.
  std::vector<uint64_t> read;
};

// The directory at `at` of the block as the load reads it, with the bytes it and its values take
// noted: an entry whose value lies outside the block is left out, as no reader finds a value
// there; a count that states more entries than it has is read as far as its entries are
// entries (up to one of a type TIFF does not define, which no write writes). Raises EReadError
// when the directory's count lies outside the block.
TiffDirectory ReadDirectory(ExifBlock& block, uint64_t at) {
  TiffDirectory directory =
      plat::ReadTiffDirectory(block.bytes, block.bigEndian, at, plat::TiffValueOutside::LeaveOut);
  const plat::TByteCursor cursor = JpegCursor(block.bytes, block.bigEndian);
  if (directory.fields.size() < cursor.WordAt(at)) block.whole = false;
  block.read.push_back(at);
  block.structure.emplace_back(at, at + 2 + 12 * uint64_t{plat::TiffEntriesRead(cursor, at)} + 4);
  for (const TiffField& field : directory.fields)
    if (field.at) block.structure.emplace_back(*field.at, *field.at + field.value.size());
  return directory;
}

// The directory a pointer or a link locates; empty for none, and for one whose entries lie
// outside the block, which costs the block that directory alone. A pointer back to a directory
// read already locates none: followed, it would be written twice.
TiffDirectory ReadLinked(ExifBlock& block, std::optional<uint64_t> at) {
  if (!at || std::ranges::find(block.read, *at) != block.read.end()) return {};
  try {
    return ReadDirectory(block, *at);
  } catch (const plat::EReadError&) {
    block.whole = false;
    return {};
  }
}

// IFD0 at `ifd0` and the EXIF, GPS and interoperability directories it leads to, as the load reads
// its pointers; a pointer no reader follows, or one that leads to several directories, leaves its
// directories unread. Raises EReadError when IFD0's entries lie outside the bytes.
ExifBlock ReadDirectories(std::span<const uint8_t> bytes, bool bigEndian, uint64_t ifd0) {
  ExifBlock block;
  block.bigEndian = bigEndian;
  block.bytes = bytes;
  block.ifd0 = ReadDirectory(block, ifd0);
  const plat::TiffExifPointers pointers = plat::ReadTiffExifPointers(bytes, bigEndian, ifd0);
  if (pointers.unfollowed) block.whole = false;
  block.exif = ReadLinked(block, pointers.exif);
  block.gps = ReadLinked(block, pointers.gps);
  block.interop = ReadLinked(block, pointers.interop);
  return block;
}

// The pieces of the block that the second directory's `offsetsTag` and `lengthsTag` locate, each
// cut at the block's end: some cameras count a thumbnail past it, and only what the block holds
// can be carried. Empty when the directory has not both, when they do not pair up, and when
// nothing of the thumbnail lies inside the block.
std::vector<ThumbnailPiece> ThumbnailPieces(std::span<const uint8_t> tiff, bool bigEndian,
                                            const TiffDirectory& ifd1, uint16_t offsetsTag,
                                            uint16_t lengthsTag) {
  const TiffField* offsets = ifd1.Find(offsetsTag);
  const TiffField* lengths = ifd1.Find(lengthsTag);
  if (!offsets || !lengths) return {};
  const std::vector<uint32_t> at = plat::TiffNumbers(*offsets, bigEndian);
  const std::vector<uint32_t> size = plat::TiffNumbers(*lengths, bigEndian);
  if (at.size() != size.size()) return {};
  std::vector<ThumbnailPiece> pieces;
  uint64_t held = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    const uint64_t from = std::min<uint64_t>(at[i], tiff.size());
    const uint64_t to = std::min<uint64_t>(from + size[i], tiff.size());
    pieces.push_back({tiff.subspan(from, to - from), from});
    held += to - from;
  }
  if (held == 0) return {};
  return pieces;
}

// True when the directory's `lengthsTag` counts no bytes at all: a thumbnail left empty, as some
// programs write the pair, which locates nothing that could be lost.
bool CountsNoBytes(const TiffDirectory& ifd1, uint16_t lengthsTag, bool bigEndian) {
  const TiffField* lengths = ifd1.Find(lengthsTag);
  if (!lengths) return false;
  const std::vector<uint32_t> size = plat::TiffNumbers(*lengths, bigEndian);
  return !size.empty() && std::ranges::all_of(size, [](uint32_t n) { return n == 0; });
}

// The thumbnail of the second directory, a JPEG stream or strips. A directory that locates none
// inside the block loses the entries that would locate one, but for a pair that counts no bytes,
// which stays as it is; where the block holds less of a piece than its length says, the length
// becomes what it holds.
void ReadThumbnail(ExifBlock& block) {
  for (auto [offsets, lengths] : {std::pair{kThumbnailOffsetTag, kThumbnailLengthTag},
                                  std::pair{kStripOffsetsTag, kStripByteCountsTag}}) {
    block.thumbnail = ThumbnailPieces(block.bytes, block.bigEndian, block.ifd1, offsets, lengths);
    if (block.thumbnail.empty()) {
      if (!CountsNoBytes(block.ifd1, lengths, block.bigEndian)) {
        block.ifd1.Remove(offsets);
        block.ifd1.Remove(lengths);
      }
      continue;
    }
    block.thumbnailOffsetsTag = offsets;
    std::vector<uint32_t> held;
    for (const ThumbnailPiece& piece : block.thumbnail) {
      held.push_back(static_cast<uint32_t>(piece.bytes.size()));
      block.structure.emplace_back(*piece.at, *piece.at + piece.bytes.size());
    }
    if (held != plat::TiffNumbers(*block.ifd1.Find(lengths), block.bigEndian))
      block.ifd1.Set(plat::TiffLongsField(lengths, held, block.bigEndian));
    return;
  }
}

// Raises EReadError for a block that is not a TIFF structure whose first directory lies inside
// its bytes.
ExifBlock ReadBlock(std::span<const uint8_t> tiff) {
  const std::optional<TExifHeader> header = ReadExifHeader(tiff);
  if (!header) throw plat::EReadError("EXIF block has no TIFF header");
  ExifBlock block = ReadDirectories(tiff, header->BigEndian, header->FirstDirectory);
  if (block.ifd0.next != 0) {
    block.ifd1 = ReadLinked(block, block.ifd0.next);
    ReadThumbnail(block);
  }
  return block;
}

bool Modelled(uint16_t tag, TExifIFD ifd) {
  const auto table = ExifTagTable();
  return std::any_of(table.begin(), table.end(), [&](const TExifLookupRecord& record) {
    return record.Tag == tag && record.IFD == ifd && record.Name[0] != '\0';
  });
}

// The store reads an entry of `directory` by the table's row for it there (see ExifRowOf), unless
// it has no value: the store writes it where the table says, and the entry the block had is not
// carried beside it. An empty one is the block's to carry.
bool ReadByTheStore(const TiffField& field, TExifIFD directory) {
  return field.count > 0 && ExifRowOf(field.tag, directory);
}

bool IsPointer(uint16_t tag) {
  return tag == kExifIFDPointerTag || tag == kGPSIFDPointerTag || tag == kInteropPointerTag;
}

// Every value is laid out anew, the EXIF directory's maker note's too until Laid gives it back its
// place; pointers are set as the layout goes.
TiffDirectory Movable(TiffDirectory directory) {
  std::erase_if(directory.fields, [](const TiffField& field) { return IsPointer(field.tag); });
  for (TiffField& field : directory.fields) field.at.reset();
  directory.next = 0;
  return directory;
}

// Whether the block carries an entry of its own: one the store does not read, or, written back
// into the file it came from, one the store reads but never writes into a JPEG (a layout entry
// such as BitsPerSample): the file keeps what the write did not change.
bool CarriedByTheBlock(const TiffField& field, TExifIFD directory, TExifCarry carry) {
  return !ReadByTheStore(field, directory) ||
         (carry == TExifCarry::InPlace && !ExifStoreWrites(field.tag, false));
}

// The store's fields with the old directory's ones the block carries.
TiffDirectory Merged(TiffDirectory fresh, const TiffDirectory& old, TExifIFD directory,
                     TExifCarry carry) {
  for (const TiffField& field : old.fields)
    if (!IsPointer(field.tag) && CarriedByTheBlock(field, directory, carry) &&
        !fresh.Find(field.tag))
      fresh.fields.push_back(field);
  return Movable(std::move(fresh));
}

void SwapAll(ExifBlock& block) {
  for (TiffDirectory* directory :
       {&block.ifd0, &block.exif, &block.gps, &block.interop, &block.ifd1})
    for (TiffField& field : directory->fields) plat::SwapTiffByteOrder(field);
  block.bigEndian = !block.bigEndian;
}

// Places `directory` when it has fields and points at it from `parent`.
void PlaceInto(plat::TiffLayout& layout, const TiffDirectory& directory, TiffDirectory& parent,
               uint16_t pointer, bool bigEndian) {
  if (directory.fields.empty()) return;
  const uint64_t at = layout.PlaceDirectory(directory);
  parent.Set(plat::TiffLongField(pointer, static_cast<uint32_t>(at), bigEndian));
}

std::string Laid(ExifBlock block) {
  const bool big = block.bigEndian;
  std::vector<uint8_t> tiff(kTiffHeaderSize);
  plat::TiffLayout layout(tiff, big, kTiffHeaderSize);
  // Offsets inside a maker note count from the TIFF header: the EXIF directory's keeps its place,
  // and so do the bytes behind it that MakerNoteBytes keeps. A maker-note tag in any other
  // directory is a value like any other.
  if (TiffField* note = block.exif.Find(kMakerNoteTag); note && !block.makerNote.empty()) {
    note->at = block.makerNote.front().at;
    for (const KeptBytes& piece : block.makerNote) {
      layout.Put(piece.at, piece.bytes);
      layout.Keep(piece.at, piece.bytes.size());
    }
  }
  for (const ThumbnailPiece& piece : block.thumbnail)
    if (piece.at) {
      layout.Put(*piece.at, piece.bytes);
      layout.Keep(*piece.at, piece.bytes.size());
    }
  PlaceInto(layout, block.interop, block.exif, kInteropPointerTag, big);
  PlaceInto(layout, block.exif, block.ifd0, kExifIFDPointerTag, big);
  PlaceInto(layout, block.gps, block.ifd0, kGPSIFDPointerTag, big);
  const uint64_t ifd0 = layout.PlaceDirectory(block.ifd0);
  if (!block.ifd1.fields.empty()) {
    std::vector<uint32_t> offsets(block.thumbnail.size());
    if (!block.thumbnail.empty())
      block.ifd1.Set(plat::TiffLongsField(block.thumbnailOffsetsTag, offsets, big));
    block.ifd1.next = 0;
    // The second directory follows the first: readers measure what they may read of it from
    // where the first one starts. A thumbnail laid anew follows both, where an odd length needs
    // no pad before the next directory.
    const uint64_t ifd1 = layout.PlaceDirectory(block.ifd1, ifd0);
    if (!block.thumbnail.empty()) {
      for (size_t i = 0; i < offsets.size(); ++i) {
        const ThumbnailPiece& piece = block.thumbnail[i];
        offsets[i] = static_cast<uint32_t>(piece.at ? *piece.at : layout.Place(piece.bytes, ifd1));
      }
      layout.Put(layout.ValueAt(ifd1, block.thumbnailOffsetsTag),
                 plat::TiffLongsField(block.thumbnailOffsetsTag, offsets, big).value);
    }
    layout.PutLong(ifd0 + 2 + 12 * block.ifd0.fields.size(), static_cast<uint32_t>(ifd1));
  }
  tiff[0] = tiff[1] = big ? 'M' : 'I';
  layout.PutShort(2, 42);
  layout.PutLong(4, static_cast<uint32_t>(ifd0));
  return std::string(kExifHeader) + std::string(tiff.begin(), tiff.end());
}

std::span<const uint8_t> TiffPart(std::span<const uint8_t> payload) {
  return payload.subspan(std::min(payload.size(), kExifHeader.size()));
}

// The old block of a payload; nothing for an empty or damaged one, which has nothing that could
// be kept safely.
std::optional<ExifBlock> OldBlock(std::span<const uint8_t> payload) {
  if (payload.size() < kExifHeader.size() ||
      !std::equal(kExifHeader.begin(), kExifHeader.end(), payload.begin()))
    return std::nullopt;
  try {
    return ReadBlock(TiffPart(payload));
  } catch (const plat::EReadError&) {
    return std::nullopt;
  }
}

// The old block's maker note, with what lies behind it outside the block's directories, their
// values and its thumbnail (which are laid out anew): the run right behind the note, where a
// camera may store a value of the note past the byte count it gives the note, and every farther
// run that holds anything but zeros, which the note's values may lie in. Offsets inside a note
// count from the TIFF header, so each keeps its offset. Farther runs of zeros (padding, or the
// place of a structure an earlier layout moved) are free space: keeping them would add to the
// block at every write. Nothing without a note that lies inside the block.
std::vector<KeptBytes> MakerNoteBytes(const ExifBlock& old) {
  const TiffField* note = old.exif.Find(kMakerNoteTag);
  const uint64_t size = old.bytes.size();
  if (!note || !note->at || *note->at < kTiffHeaderSize || *note->at >= size) return {};
  const uint64_t start = *note->at;
  const uint64_t noteEnd = std::min<uint64_t>(start + note->value.size(), size);
  // The block's own ranges behind the note, joined where they touch or overlap.
  std::vector<std::pair<uint64_t, uint64_t>> taken;
  for (auto [from, to] : old.structure)
    if (std::max(from, noteEnd) < std::min(to, size))
      taken.emplace_back(std::max(from, noteEnd), std::min(to, size));
  std::sort(taken.begin(), taken.end());
  std::vector<std::pair<uint64_t, uint64_t>> joined;
  for (auto [from, to] : taken) {
    if (!joined.empty() && from <= joined.back().second)
      joined.back().second = std::max(joined.back().second, to);
    else
      joined.emplace_back(from, to);
  }
  const auto bytes = [&old](uint64_t from, uint64_t to) {
    return KeptBytes{from,
                     {old.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      old.bytes.begin() + static_cast<std::ptrdiff_t>(to)}};
  };
  std::vector<KeptBytes> kept{bytes(start, joined.empty() ? size : joined.front().first)};
  for (size_t i = 0; i < joined.size(); ++i) {
    const uint64_t from = joined[i].second;
    const uint64_t to = i + 1 < joined.size() ? joined[i + 1].first : size;
    const std::span<const uint8_t> run = old.bytes.subspan(from, to - from);
    if (std::any_of(run.begin(), run.end(), [](uint8_t b) { return b != 0; }))
      kept.push_back(bytes(from, to));
  }
  return kept;
}

// A piece of the thumbnail with bytes the maker note keeps behind it keeps its place, where it
// lies behind the header and clear of them: laid anew it would go behind them, and its old place
// would stay dead space. Any other piece is laid anew after the directories, which packs the
// block closest.
std::vector<ThumbnailPiece> ThumbnailInPlace(std::vector<ThumbnailPiece> pieces,
                                             const std::vector<KeptBytes>& note) {
  for (ThumbnailPiece& piece : pieces) {
    const uint64_t at = piece.at.value_or(0), end = at + piece.bytes.size();
    const bool clear = std::none_of(note.begin(), note.end(), [&](const KeptBytes& kept) {
      return at < kept.at + kept.bytes.size() && kept.at < end;
    });
    const bool keptBehind = std::any_of(note.begin(), note.end(),
                                        [&](const KeptBytes& kept) { return kept.at >= end; });
    if (!clear || !keptBehind || piece.bytes.empty() || at < kTiffHeaderSize) piece.at.reset();
  }
  return pieces;
}

// Entries of EXIF and GPS versions later than those the store states (2.2 of each), by tag, with
// the version each needs.
struct LaterEntries {
  uint16_t first, last;
  std::array<uint8_t, 4> version;
};
constexpr LaterEntries kLaterExifEntries[] = {
    {0xA500, 0xA500, {'0', '2', '2', '1'}},  // gamma
    {0x8830, 0x8835, {'0', '2', '3', '0'}},  // kinds of sensitivity
    {0xA430, 0xA435, {'0', '2', '3', '0'}},  // owner, body and lens
    {0x9010, 0x9012, {'0', '2', '3', '1'}},  // offsets from UTC
    {0x9400, 0x9405, {'0', '2', '3', '1'}},  // conditions of the shot
    {0xA460, 0xA462, {'0', '2', '3', '2'}},  // composite images
};
constexpr LaterEntries kLaterGpsEntries[] = {{0x001F, 0x001F, {2, 3, 0, 0}}};  // position error

// A version the store states where the block had none is raised to the lowest that covers the
// entries the block carries beside the store's: readers flag an entry of a later version.
void CoverCarriedEntries(TiffDirectory& merged, const TiffDirectory& old, uint16_t versionTag,
                         std::span<const LaterEntries> later) {
  TiffField* version = merged.Find(versionTag);
  if (!version || old.Find(versionTag) || version->value.size() != 4) return;
  for (const TiffField& field : merged.fields)
    for (const LaterEntries& entries : later)
      if (field.tag >= entries.first && field.tag <= entries.last &&
          std::ranges::lexicographical_compare(version->value, entries.version))
        version->value.assign(entries.version.begin(), entries.version.end());
}

// The store's directories in the old block's byte order, with what the old block carries beside
// them; the thumbnail unless the carry leaves it out.
ExifBlock MergedBlock(ExifBlock fresh, const ExifBlock& old, TExifCarry carry) {
  if (fresh.bigEndian != old.bigEndian) SwapAll(fresh);
  ExifBlock merged;
  merged.bigEndian = old.bigEndian;
  merged.ifd0 = Merged(fresh.ifd0, old.ifd0, TExifIFD::IFD0, carry);
  merged.exif = Merged(fresh.exif, old.exif, TExifIFD::Exif, carry);
  merged.gps = Merged(fresh.gps, old.gps, TExifIFD::GPS, carry);
  // A store whose EXIF directory would hold nothing but its version writes none; the entries
  // carried then keep the block's version, which readers require of the directory.
  if (const TiffField* version = old.exif.Find(kExifVersionTag);
      version && !merged.exif.fields.empty() && !merged.exif.Find(kExifVersionTag)) {
    merged.exif.fields.push_back(*version);
    merged.exif.fields.back().at.reset();
  }
  CoverCarriedEntries(merged.exif, old.exif, kExifVersionTag, kLaterExifEntries);
  CoverCarriedEntries(merged.gps, old.gps, kGPSVersionTag, kLaterGpsEntries);
  merged.makerNote = MakerNoteBytes(old);
  merged.interop = Movable(old.interop);
  if (carry != TExifCarry::NewFileWithoutThumbnail) {
    merged.ifd1 = Movable(old.ifd1);
    merged.thumbnail = ThumbnailInPlace(old.thumbnail, merged.makerNote);
    merged.thumbnailOffsetsTag = old.thumbnailOffsetsTag;
  }
  return merged;
}

// Tags of a TIFF file's first directory that belong to its picture (how the pixels are stored,
// which page of how many it is) or that are metadata blocks of their own, which other parts of
// the image carry or which no EXIF block holds: a block kept of a TIFF file leaves them out.
bool BelongsToThePicture(uint16_t tag) {
  static constexpr uint16_t kTags[] = {
      254, 255, 256, 257, 258, 259, 262, 263, 264,   265,   266,   273,  277, 278, 279,
      280, 281, 284, 288, 289, 290, 291, 292, 293,   297,   301,   317,  320, 321, 322,
      323, 324, 325, 330, 332, 333, 334, 336, 338,   339,   340,   341,  347, 512, 513,
      514, 515, 517, 518, 519, 520, 521, 700, 33723, 34377, 34675, 37724};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// Offsets inside a maker note count from the start of the data it came with (a TIFF file, or
// the header of an EXIF block), whichever directory holds it: moved into other data it would
// stand elsewhere, and readers would find its values at the wrong places.
void WithoutMakerNotes(ExifBlock& block) {
  for (TiffDirectory* directory :
       {&block.ifd0, &block.exif, &block.gps, &block.interop, &block.ifd1})
    directory->Remove(kMakerNoteTag);
}

}  // namespace

std::optional<TExifHeader> ReadExifHeader(std::span<const uint8_t> tiff) {
  if (tiff.size() < kTiffHeaderSize) return std::nullopt;
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && (tiff[0] != 'I' || tiff[1] != 'I')) return std::nullopt;
  return TExifHeader{big, JpegCursor(tiff, big).DWordAt(4)};
}

std::string ExifPayloadKeeping(const std::string& storePayload, std::span<const uint8_t> oldPayload,
                               TExifCarry carry) {
  if (storePayload.empty()) return {};
  std::optional<ExifBlock> old = OldBlock(oldPayload);
  if (!old) return storePayload;
  // A new file is written in the store's order, whichever order the block was read in, unless
  // the block has a maker note: some read their numbers in the order of the block around them.
  if (carry != TExifCarry::InPlace && old->bigEndian && !old->exif.Find(kMakerNoteTag))
    SwapAll(*old);
  return Laid(MergedBlock(ReadBlock(TiffPart(AsBytes(storePayload))), *old, carry));
}

bool ExifPayloadReads(std::span<const uint8_t> payload) {
  return OldBlock(payload).has_value();
}

bool ExifPayloadReadsWhole(std::span<const uint8_t> payload) {
  const std::optional<ExifBlock> block = OldBlock(payload);
  return block && block->whole;
}

bool ExifPayloadHasThumbnail(std::span<const uint8_t> payload) {
  const std::optional<ExifBlock> block = OldBlock(payload);
  return block && !block->thumbnail.empty();
}

bool ExifPayloadHasExifDirectory(std::span<const uint8_t> payload) {
  const std::optional<ExifBlock> block = OldBlock(payload);
  return block && !block->exif.fields.empty();
}

std::string ExifPayloadOfTiff(std::span<const uint8_t> file, bool bigEndian, uint64_t ifd0) {
  ExifBlock block;
  try {
    block = ReadDirectories(file, bigEndian, ifd0);
  } catch (const plat::EReadError&) {
    return {};
  }
  std::erase_if(block.ifd0.fields,
                [](const TiffField& field) { return BelongsToThePicture(field.tag); });
  WithoutMakerNotes(block);
  for (TiffDirectory* directory : {&block.ifd0, &block.exif, &block.gps, &block.interop})
    *directory = Movable(std::move(*directory));
  return Laid(std::move(block));
}

TExifTiffDirectories ExifTiffDirectoriesKeeping(const std::string& storePayload,
                                                std::span<const uint8_t> oldPayload) {
  TExifTiffDirectories out;
  const std::optional<ExifBlock> old = OldBlock(oldPayload);
  if (storePayload.empty() && !old) return out;
  // A store that writes nothing of its own still carries what the block holds beyond it.
  const ExifBlock fresh =
      storePayload.empty() ? ExifBlock() : ReadBlock(TiffPart(AsBytes(storePayload)));
  // A TIFF's directories are laid out anew, without the block's thumbnail or layout entries.
  ExifBlock merged = old ? MergedBlock(fresh, *old, TExifCarry::NewFileWithoutThumbnail) : fresh;
  if (merged.bigEndian) SwapAll(merged);
  WithoutMakerNotes(merged);
  for (TiffField& field : merged.ifd0.fields)
    if (!IsPointer(field.tag) && !Modelled(field.tag, TExifIFD::IFD0) &&
        !BelongsToThePicture(field.tag))
      out.FirstDirectory.push_back(std::move(field));
  for (TiffDirectory* directory : {&merged.exif, &merged.gps})
    for (TiffField& field : directory->fields) field.at.reset();
  out.Exif = std::move(merged.exif);
  out.GPS = std::move(merged.gps);
  return out;
}

std::string ExifTiffSubDirectories(TExifTiffDirectories directories, uint64_t origin,
                                   int& pointerCount, uint64_t& nextLinkAt) {
  pointerCount = !directories.Exif.fields.empty() + !directories.GPS.fields.empty();
  std::vector<uint8_t> out;
  if (pointerCount == 0) return {};
  const uint64_t entries = 12 * static_cast<uint64_t>(pointerCount);
  plat::TiffLayout layout(out, false, origin + entries + 4, origin);
  TiffDirectory pointers;
  PlaceInto(layout, directories.Exif, pointers, kExifIFDPointerTag, false);
  PlaceInto(layout, directories.GPS, pointers, kGPSIFDPointerTag, false);
  std::stable_sort(pointers.fields.begin(), pointers.fields.end(),
                   [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  uint64_t entry = origin;
  for (const TiffField& field : pointers.fields) {
    layout.PutShort(entry, field.tag);
    layout.PutShort(entry + 2, field.type);
    layout.PutLong(entry + 4, field.count);
    layout.Put(entry + 8, field.value);
    entry += 12;
  }
  nextLinkAt = entry;
  layout.PutLong(entry, 0);
  return std::string(out.begin(), out.end());
}

}  // namespace pictavo
