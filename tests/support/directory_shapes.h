#pragma once
// One table of the shapes an EXIF block's directories take in damaged and merged files, over a
// small block whose directories stand one right behind the other (IFD0 at 8, then the EXIF,
// interoperability and GPS directories), in either byte order:
// - a count raised by 1, by 2 or by far more than the directory holds (its block long enough, or
//   not), with the next directory right behind;
// - an interoperability pointer to the GPS directory, in the place of the block's own or beside it;
// - a second EXIF, GPS or interoperability pointer 1 to 38 bytes into its directory, standing
//   before the block's own or behind it;
// - the only EXIF pointer 14 bytes into its directory.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/tiff_directories.h"

namespace velmora::test {

enum TShapedDirectory { kShapedIfd0, kShapedExif, kShapedInterop, kShapedGps };

struct TDirectoryShape {
  std::string what;
  TShapedDirectory raised = kShapedIfd0;
  uint16_t by = 0;  // entries the raised directory's count states beyond its own
  bool pastTheBytes = false;
  // A pointer entry added (to IFD0, or to the EXIF directory for interoperability) that leads
  // `into` bytes into `to`, or the block's own pointer of the tag led there.
  uint16_t tag = 0;
  TShapedDirectory to = kShapedIfd0;
  uint32_t into = 0;
  bool replaces = false;
  // What a reader that follows pointers as the block means them finds: the interoperability
  // pointer counts as none (IFD0's GPS pointer names its directory), or the EXIF pointer leads
  // where no directory of its kind stands, which is unfollowed with that reason. In big-endian
  // order no directory stands there at all (its first entry's type is the upper half of a small
  // count, 0): the pointer then counts as none, as one past the bytes.
  bool interopLost = false, exifUnfollowed = false;

  // The shape stands in two orders: its pointer entry first in its directory, or last.
  bool TwoOrders() const { return tag != 0 && !replaces; }
};

inline std::vector<TDirectoryShape> DirectoryShapes() {
  using plat::kTiffExifPointerTag, plat::kTiffGpsPointerTag, plat::kTiffInteropPointerTag;
  std::vector<TDirectoryShape> shapes;
  for (const auto& [raised, name] :
       {std::pair{kShapedIfd0, "IFD0"}, std::pair{kShapedExif, "the EXIF directory"},
        std::pair{kShapedInterop, "the interoperability directory"}})
    for (const uint16_t by : {1, 2, 2000})
      for (const bool past : {false, true})
        if (by == 2000 || !past)
          shapes.push_back({.what = std::string(name) + " counting " + std::to_string(by) +
                                    " more" + (past ? ", past the bytes" : ""),
                            .raised = raised,
                            .by = by,
                            .pastTheBytes = past});
  shapes.push_back({.what = "the interoperability pointer to the GPS directory",
                    .tag = kTiffInteropPointerTag,
                    .to = kShapedGps,
                    .replaces = true,
                    .interopLost = true});
  shapes.push_back({.what = "a second interoperability pointer to the GPS directory",
                    .tag = kTiffInteropPointerTag,
                    .to = kShapedGps});
  shapes.push_back({.what = "the only EXIF pointer 14 bytes into its directory",
                    .tag = kTiffExifPointerTag,
                    .to = kShapedExif,
                    .into = 14,
                    .replaces = true,
                    .exifUnfollowed = true});
  for (const auto& [tag, to, name] :
       {std::tuple{kTiffExifPointerTag, kShapedExif, "EXIF"},
        std::tuple{kTiffGpsPointerTag, kShapedGps, "GPS"},
        std::tuple{kTiffInteropPointerTag, kShapedInterop, "interoperability"}})
    for (uint32_t into = 1; into <= 38; ++into)
      shapes.push_back({.what = std::string("a second ") + name + " pointer " +
                                std::to_string(into) + " bytes into its directory",
                        .tag = tag,
                        .to = to,
                        .into = into});
  return shapes;
}

// The block of a shape: a TIFF structure, its header included, and where its directories stand
// (by TShapedDirectory). IFD0 holds an orientation, the EXIF directory three numbers, the
// interoperability directory its index R98 and version, the GPS directory an altitude reference
// and a differential correction; every value lies in its entry.
struct TShapedBlock {
  std::vector<uint8_t> tiff;
  std::array<uint32_t, 4> places{};
  std::array<plat::TiffDirectory, 4> directories;
};

inline TShapedBlock ShapedBlock(const TDirectoryShape& shape, bool big, bool first) {
  using plat::kTiffExifPointerTag, plat::kTiffGpsPointerTag, plat::kTiffInteropPointerTag;
  using plat::TiffDirectory, plat::TiffField;
  const auto number = [big](uint16_t tag, uint16_t value) {
    const uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
    return TiffField{tag, 3, 1, big ? std::vector<uint8_t>{high, low} : std::vector{low, high}, {}};
  };
  const auto pointer = [big](uint16_t tag, uint32_t at) {
    return plat::TiffLongField(tag, at, big);
  };
  TShapedBlock block;
  auto& [ifd0, exif, interop, gps] = block.directories;
  ifd0.fields = {number(0x0112, 1)};
  exif.fields = {number(0x8827, 200), number(0x9209, 16), number(0xA001, 1)};
  interop.fields = {TiffField{0x0001, 2, 4, {'R', '9', '8', 0}, {}}, number(0x0002, 100)};
  gps.fields = {TiffField{0x0005, 1, 1, {0}, {}}, number(0x001E, 1)};
  // Where each directory stands follows from how many entries the ones before it have.
  const bool added = shape.TwoOrders();
  const size_t ifd0_entries = 3 + (added && shape.tag != kTiffInteropPointerTag);
  const size_t exif_entries = 4 + (added && shape.tag == kTiffInteropPointerTag);
  auto& places = block.places;
  places[kShapedIfd0] = 8;
  places[kShapedExif] = static_cast<uint32_t>(8 + 2 + 12 * ifd0_entries + 4);
  places[kShapedInterop] = static_cast<uint32_t>(places[kShapedExif] + 2 + 12 * exif_entries + 4);
  places[kShapedGps] = places[kShapedInterop] + 2 + 12 * 2 + 4;
  const uint32_t leads = places[shape.to] + shape.into;
  // The directory's own pointer entry, and the shape's beside it or in its place.
  const auto with = [&](TiffDirectory& directory, TiffField own) {
    const bool shaped = own.tag == shape.tag;
    if (shaped && shape.replaces) own = pointer(shape.tag, leads);
    directory.fields.push_back(own);
    if (shaped && added)
      directory.fields.insert(first ? directory.fields.begin() : directory.fields.end(),
                              pointer(shape.tag, leads));
  };
  with(ifd0, pointer(kTiffExifPointerTag, places[kShapedExif]));
  with(ifd0, pointer(kTiffGpsPointerTag, places[kShapedGps]));
  with(exif, pointer(kTiffInteropPointerTag, places[kShapedInterop]));

  std::vector<uint8_t>& bytes = block.tiff;
  bytes.resize(8);
  plat::TiffLayout layout(bytes, big, 8);
  layout.Put(0, std::vector<uint8_t>(2, big ? 'M' : 'I'));
  layout.PutShort(2, 42);
  layout.PutLong(4, 8);
  for (size_t d = 0; d < 4; ++d) {
    // Laid out in the order the entries stand, not sorted as PlaceDirectory sorts them.
    const TiffDirectory& directory = block.directories[d];
    layout.PlaceDirectory(directory, places[d]);
    for (size_t e = 0; e < directory.fields.size(); ++e) {
      const uint64_t entry = places[d] + 2 + 12 * e;
      const TiffField& field = directory.fields[e];
      layout.PutShort(entry, field.tag);
      layout.PutShort(entry + 2, field.type);
      layout.PutLong(entry + 4, field.count);
      std::vector<uint8_t> value = field.value;
      value.resize(4);
      layout.Put(entry + 8, value);
    }
  }
  if (!shape.pastTheBytes) bytes.resize(bytes.size() + 12 * size_t{shape.by} + 64);
  if (shape.by)
    layout.PutShort(
        places[shape.raised],
        static_cast<uint16_t>(block.directories[shape.raised].fields.size() + shape.by));
  return block;
}

}  // namespace velmora::test
