#pragma once
// The EXIF block a file gets when its metadata is rewritten in place or the image is saved into
// a new file: the attributes of the image's store, and everything of the block it was read from
// that the store does not model, so that neither loses what a camera or another program wrote.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/tiff_directories.h"

namespace pictavo {

// How the block the store was read from goes into the file written: in place of the file's
// own (in its byte order, with its thumbnail), or into a new file (in the store's byte order,
// little-endian, unless the block has a maker note), with its thumbnail while that shows the
// pixels written, or without.
enum class TExifCarry : uint8_t { InPlace, NewFile, NewFileWithoutThumbnail };

// The TIFF header of an EXIF block (an APP1 payload's TIFF structure, from its byte-order mark):
// the byte order and where the first directory lies. The load and every write read a block
// through it, so that a block the load reads nothing of is never written as if it held nothing.
// Whatever number stands where TIFF has 42 (some cameras write another), the structure is read
// as classic TIFF, as other readers read it. Nothing without a byte-order mark.
struct TExifHeader {
  bool BigEndian = false;
  uint32_t FirstDirectory = 0;
};
std::optional<TExifHeader> ReadExifHeader(std::span<const uint8_t> tiff);

// The APP1 payload ("Exif\0\0" and the TIFF structure) made of `storePayload` (the store's own
// payload; empty for an empty store) and of `oldPayload` (the block the store was read from,
// empty, or with no first directory inside it, for none): the old block's unmodelled entries of
// IFD0 and of the EXIF and GPS directories, its interoperability directory, its second directory
// with the thumbnail. The EXIF directory's maker note stays at its old offset, since offsets
// inside it count from the TIFF header, and so does a thumbnail with bytes of the note behind it.
// What does not read is left out alone: an entry whose value lies outside the block, a directory
// whose entries do, the part of a thumbnail past the block's end. An empty store gives an empty
// payload.
std::string ExifPayloadKeeping(const std::string& storePayload, std::span<const uint8_t> oldPayload,
                               TExifCarry carry = TExifCarry::InPlace);
// True when the APP1 payload is a TIFF structure whose directories read: a block that has
// something to carry.
bool ExifPayloadReads(std::span<const uint8_t> payload);
// True when, besides, every directory the payload points at and every value of theirs lies
// inside it: a reader finds all that the block states.
bool ExifPayloadReadsWhole(std::span<const uint8_t> payload);
// True when the APP1 payload's second directory locates a thumbnail inside the block.
bool ExifPayloadHasThumbnail(std::span<const uint8_t> payload);
// True when the APP1 payload's EXIF directory holds an entry: a block without one gets its
// directory from a write.
bool ExifPayloadHasExifDirectory(std::span<const uint8_t> payload);

// An APP1 payload holding what a TIFF file (or a TIFF structure inside other data) has of EXIF
// at its directory `ifd0`: that directory's entries other than the picture's own (its layout,
// its page, and metadata blocks of other kinds such as IPTC, XMP and colour profiles), and the
// EXIF, GPS and interoperability directories, all but for a maker note (offsets inside it count
// from the file's start), in the file's byte order, with no second directory (a TIFF's next
// directory is a page). Empty when the first directory lies outside the data.
std::string ExifPayloadOfTiff(std::span<const uint8_t> file, bool bigEndian, uint64_t ifd0);

// What a TIFF file written anew gets of the store (`storePayload`, its payload for a TIFF file)
// and of the block it was read from (`oldPayload`), little-endian: the first directory's entries
// the block has and the store does not model, to stand beside the writer's own, and the EXIF and
// GPS directories. Left out, as readers flag or misread them in a TIFF: the thumbnail (a TIFF's
// second directory is a page), the interoperability directory (a rule of JPEG files alone, as
// the components configuration is) and the maker note (offsets inside it count from where it
// stood in the block).
struct TExifTiffDirectories {
  std::vector<plat::TiffField> FirstDirectory;
  plat::TiffDirectory Exif, GPS;
};
TExifTiffDirectories ExifTiffDirectoriesKeeping(const std::string& storePayload,
                                                std::span<const uint8_t> oldPayload);
// The directories laid out to continue a first directory whose entries end at file offset
// `origin`: the EXIF and GPS pointer entries (pointerCount of them), the next-directory link
// (0, at file offset nextLinkAt), then the directories and their values.
std::string ExifTiffSubDirectories(TExifTiffDirectories directories, uint64_t origin,
                                   int& pointerCount, uint64_t& nextLinkAt);

}  // namespace pictavo
