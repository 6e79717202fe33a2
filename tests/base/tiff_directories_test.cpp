// TIFF directories read from bytes and laid out again: round trip in both byte orders, values
// that keep their place, and directories whose values would multiply the data in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/byte_cursor.h"
#include "platform/base/exceptions.h"
#include "platform/base/tiff_directories.h"
#include "support/directory_shapes.h"

namespace {

using plat::TiffDirectory;
using plat::TiffField;

void ShortRead(std::string_view) {
  throw plat::EReadError("short");
}

TiffField Ascii(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> value(text.begin(), text.end());
  value.push_back(0);
  return {tag, 2, static_cast<uint32_t>(value.size()), value, {}};
}

TEST(TiffDirectories, LaidOutAndReadBackInEitherByteOrder) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> out(8);
    plat::TiffLayout layout(out, big, 8);
    TiffDirectory directory;
    directory.Set(Ascii(0x013B, "A long artist name"));
    directory.Set(plat::TiffLongField(0x0100, 640, big));
    directory.Set(Ascii(0x010F, "Cam"));  // fits in the entry
    directory.next = 1234;
    const uint64_t at = layout.PlaceDirectory(directory);
    const TiffDirectory read = plat::ReadTiffDirectory(out, big, at);
    ASSERT_EQ(read.fields.size(), 3u);
    EXPECT_EQ(read.fields[0].tag, 0x0100);  // sorted by tag
    EXPECT_EQ(plat::TiffNumber(read.fields[0], big), 640u);
    EXPECT_EQ(read.Find(0x013B)->value, Ascii(0x013B, "A long artist name").value);
    EXPECT_EQ(read.Find(0x010F)->value, Ascii(0x010F, "Cam").value);
    EXPECT_EQ(read.next, 1234u);
  }
}

TEST(TiffDirectories, AValueThatKeepsItsPlaceIsNeverOverlaid) {
  std::vector<uint8_t> out(8);
  plat::TiffLayout layout(out, false, 8);
  TiffField note = Ascii(0x927C, "note at forty");
  note.at = 40;
  layout.Keep(40, note.value.size());
  TiffDirectory directory;
  directory.Set(Ascii(0x013B, std::string(50, 'x')));  // would run over offset 40
  directory.Set(note);
  const uint64_t at = layout.PlaceDirectory(directory);
  const TiffDirectory read = plat::ReadTiffDirectory(out, false, at);
  EXPECT_EQ(read.Find(0x927C)->at, 40u);
  EXPECT_EQ(read.Find(0x927C)->value, note.value);
  EXPECT_EQ(read.Find(0x013B)->value, Ascii(0x013B, std::string(50, 'x')).value);
  EXPECT_GE(*read.Find(0x013B)->at, 40u + note.value.size());
}

// Each piece takes the first gap it fits in: a large one skips the gap before a value that keeps
// its place, smaller ones fill it, and a piece asked to come after an offset does. ValueAt finds
// a placed field's value in its entry or where the entry points.
TEST(TiffDirectories, LaterPiecesFillTheGapsEarlierOnesLeft) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> out(8);
    plat::TiffLayout layout(out, big, 8);
    const uint64_t kept = 40, keptEnd = 50;
    layout.Keep(kept, keptEnd - kept);
    const std::vector<uint8_t> large(kept, 'L'), small(6, 's');
    std::vector<std::pair<uint64_t, uint64_t>> placed;
    const auto place = [&](const std::vector<uint8_t>& bytes, uint64_t notBefore) {
      const uint64_t at = layout.Place(bytes, notBefore);
      EXPECT_EQ(at % 2, 0u);
      EXPECT_GE(at, std::max<uint64_t>(8, notBefore));
      for (auto [from, to] : placed) EXPECT_TRUE(at + bytes.size() <= from || to <= at);
      EXPECT_TRUE(at + bytes.size() <= kept || keptEnd <= at);
      placed.emplace_back(at, at + bytes.size());
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + at, out.begin() + at + bytes.size()), bytes);
      return at;
    };
    EXPECT_GE(place(large, 0), keptEnd);
    EXPECT_LT(place(small, 0), kept);
    EXPECT_LT(place(small, 20), kept);
    TiffDirectory directory;
    directory.Set(Ascii(0x013B, "An artist"));
    directory.Set(plat::TiffLongField(0x0201, 77, big));
    const uint64_t at = layout.PlaceDirectory(directory, keptEnd);
    EXPECT_GE(at, keptEnd);
    for (const TiffField& field : directory.fields) {
      const uint64_t value = layout.ValueAt(at, field.tag);
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + value, out.begin() + value + field.value.size()),
                field.value);
    }
  }
}

TEST(TiffDirectories, DamagedDirectoriesAreRefused) {
  // Two entries whose 40-byte values are the same bytes: more value than the data holds.
  std::vector<uint8_t> shared = {2, 0};
  for (int i = 0; i < 2; ++i)
    shared.insert(shared.end(), {0x0E, 0x01, 2, 0, 40, 0, 0, 0, 30, 0, 0, 0});
  shared.resize(70, 'x');
  EXPECT_THROW(plat::ReadTiffDirectory(shared, false, 0), plat::EReadError);
  // Read leaving out what does not fit, the second of them is left out.
  EXPECT_EQ(
      plat::ReadTiffDirectory(shared, false, 0, plat::TiffValueOutside::LeaveOut).fields.size(),
      1u);
  std::vector<uint8_t> outside = {1, 0, 0x0E, 0x01, 2, 0, 40, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_THROW(plat::ReadTiffDirectory(outside, false, 0), plat::EReadError);
  EXPECT_THROW(plat::ReadTiffDirectory(outside, false, 17), plat::EReadError);
}

// Read where one bad entry must not cost the others, an entry whose value lies outside the data is
// left out and the entries behind it are read, and a directory cut short by the data's end ends
// where it is cut, as the EXIF store reads it; a directory whose count lies outside is still
// damaged.
TEST(TiffDirectories, AnEntryWhoseValueLiesOutsideCanBeLeftOut) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> out(8);
    plat::TiffLayout layout(out, big, 8);
    TiffDirectory directory;
    for (uint16_t tag : {0x010E, 0x010F, 0x0110})
      directory.Set(Ascii(tag, "Text of " + std::to_string(tag)));
    const uint64_t at = layout.PlaceDirectory(directory);
    layout.PutLong(at + 2 + 12 + 8, 0x7000);  // the second entry's value far past the end
    EXPECT_THROW(plat::ReadTiffDirectory(out, big, at), plat::EReadError);
    const TiffDirectory read =
        plat::ReadTiffDirectory(out, big, at, plat::TiffValueOutside::LeaveOut);
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_EQ(read.Find(0x010E)->value, Ascii(0x010E, "Text of 270").value);
    EXPECT_EQ(read.Find(0x0110)->value, Ascii(0x0110, "Text of 272").value);
    EXPECT_THROW(
        plat::ReadTiffDirectory(out, big, out.size() - 1, plat::TiffValueOutside::LeaveOut),
        plat::EReadError);
    // Two numbers held in their entries, cut inside the second entry: the first is read, and
    // there is no next directory.
    std::vector<uint8_t> cut(8);
    TiffDirectory numbers;
    numbers.Set(plat::TiffLongField(0x0100, 7, big));
    numbers.Set(plat::TiffLongField(0x0101, 9, big));
    const uint64_t numbers_at = plat::TiffLayout(cut, big, 8).PlaceDirectory(numbers);
    cut.resize(numbers_at + 2 + 12 + 6);
    EXPECT_THROW(plat::ReadTiffDirectory(cut, big, numbers_at), plat::EReadError);
    const TiffDirectory first =
        plat::ReadTiffDirectory(cut, big, numbers_at, plat::TiffValueOutside::LeaveOut);
    ASSERT_EQ(first.fields.size(), 1u);
    EXPECT_EQ(first.fields[0].value, numbers.Find(0x0100)->value);
    EXPECT_EQ(first.next, 0u);
  }
}

// A directory whose count states more entries than it has (a damaged file) is read as far as its
// entries are entries, whether the count runs past the data or fits it: up to the first whole
// entry of a type TIFF does not define, which is where its link lies, as a directory lays it out.
TEST(TiffDirectories, ACountThatRunsPastTheDataIsReadAsFarAsItsEntriesGo) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    std::vector<uint8_t> out(8);
    plat::TiffLayout layout(out, big, 8);
    TiffDirectory directory;
    directory.Set(Ascii(0x010F, "A maker of cameras"));
    directory.Set(plat::TiffLongField(0x0100, 640, big));
    directory.Set(Ascii(0x0110, "A model"));
    directory.next = 0x0222;  // a link whose upper half reads as type 0
    const uint64_t at = layout.PlaceDirectory(directory);
    const plat::TByteCursor cursor(out, ShortRead, big);
    ASSERT_EQ(plat::TiffEntriesRead(cursor, at), 3u);
    const auto with_count = [&](uint16_t count) {
      std::vector<uint8_t> bytes = out;
      plat::TiffLayout(bytes, big, 8).PutShort(at, count);
      return bytes;
    };
    const struct {
      uint16_t count;
      size_t read;  // the entries that read
      uint32_t next;
    } counts[] = {
        {3, 3, 0x0222},
        // The link, an entry of type 0, ends the entries: the count runs on into other bytes.
        {4, 3, 0x0222},
        {static_cast<uint16_t>(3 + 2000), 3, 0x0222},
        {65535, 3, 0x0222},
    };
    for (const auto& c : counts) {
      SCOPED_TRACE(c.count);
      const std::vector<uint8_t> bytes = with_count(c.count);
      EXPECT_EQ(plat::TiffEntriesRead(plat::TByteCursor(bytes, ShortRead, big), at), 3u);
      const TiffDirectory read =
          plat::ReadTiffDirectory(bytes, big, at, plat::TiffValueOutside::LeaveOut);
      ASSERT_EQ(read.fields.size(), c.read);
      for (const TiffField& field : read.fields) EXPECT_TRUE(plat::IsTiffFieldType(field.type));
      EXPECT_EQ(read.Find(0x010F)->value, Ascii(0x010F, "A maker of cameras").value);
      EXPECT_EQ(read.next, c.next);
    }
    // Cut inside the third entry, every whole entry a TIFF entry: they are read (but for the
    // maker's name, whose value the cut leaves out), with no link.
    std::vector<uint8_t> cut = with_count(3 + 2000);
    cut.resize(at + 2 + 12 * 2 + 8);
    const TiffDirectory read =
        plat::ReadTiffDirectory(cut, big, at, plat::TiffValueOutside::LeaveOut);
    ASSERT_EQ(read.fields.size(), 1u);
    EXPECT_EQ(plat::TiffNumber(read.fields[0], big), 640u);
    EXPECT_EQ(read.next, 0u);
  }
}

// A pointer to a sub-directory read as other readers follow it: a whole number of any integer
// type, one for the EXIF pointer and the first of several for the others; a text or bytes that
// hold a directory are that directory. Other forms that point somewhere are unfollowed; a pointer
// of 0 points nowhere.
TEST(TiffDirectories, APointerIsFollowedAsOtherReadersFollowIt) {
  constexpr uint16_t kExif = 0x8769, kGps = 0x8825, kInterop = 0xA005;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // The value of `count` numbers of `size` bytes each, the first `first`, the others 7.
    const auto numbers = [big](uint32_t size, uint32_t count, int64_t first) {
      std::vector<uint8_t> value;
      for (uint32_t n = 0; n < count; ++n)
        for (uint32_t i = 0; i < size; ++i) {
          const uint64_t number = static_cast<uint64_t>(n == 0 ? first : 7);
          value.push_back(static_cast<uint8_t>(number >> 8 * (big ? size - 1 - i : i)));
        }
      return value;
    };
    // A directory of one entry of `entry`'s tag.
    const auto directory = [&numbers](uint16_t entry) {
      std::vector<uint8_t> bytes = numbers(2, 1, 1);
      const std::vector<uint8_t> tag = numbers(2, 1, entry);
      bytes.insert(bytes.end(), tag.begin(), tag.end());
      bytes.resize(2 + 12 + 4, 1);
      return bytes;
    };
    const struct {
      const char* what;
      uint16_t tag, type;
      uint32_t count;
      std::vector<uint8_t> value;
      std::optional<uint64_t> at;
      std::optional<uint32_t> leads;
      bool unfollowed;
    } pointers[] = {
        {"LONG", kExif, 4, 1, numbers(4, 1, 300), {}, 300, false},
        {"IFD", kExif, 13, 1, numbers(4, 1, 300), {}, 300, false},
        {"SLONG", kExif, 9, 1, numbers(4, 1, 300), {}, 300, false},
        {"SHORT", kGps, 3, 1, numbers(2, 1, 300), {}, 300, false},
        {"SSHORT", kInterop, 8, 1, numbers(2, 1, 300), {}, 300, false},
        {"BYTE", kExif, 1, 1, numbers(1, 1, 200), {}, 200, false},
        {"SBYTE", kGps, 6, 1, numbers(1, 1, 100), {}, 100, false},
        {"UNDEFINED", kExif, 7, 1, numbers(1, 1, 200), {}, 200, false},
        {"GPS SHORT, two", kGps, 3, 2, numbers(2, 2, 300), {}, 300, false},
        {"interoperability LONG, two", kInterop, 4, 2, numbers(4, 2, 300), 40, 300, false},
        {"text that is the directory", kExif, 2, 18, directory(0x829A), 60, 60, false},
        {"bytes that are the directory", kGps, 7, 18, directory(0x0002), 60, 60, false},
        {"bytes that are the interoperability directory", kInterop, 7, 18, directory(0x1001), 60,
         60, false},
        {"text that is a directory of EXIF entries, for GPS",
         kGps,
         2,
         18,
         directory(0x829A),
         60,
         {},
         true},
        {"text that is a directory of GPS entries, for EXIF",
         kExif,
         2,
         18,
         directory(0x0002),
         60,
         {},
         true},
        {"bytes that are a directory of IFD0 entries, for interoperability",
         kInterop,
         7,
         18,
         directory(0x010F),
         60,
         {},
         true},
        {"0", kExif, 4, 1, numbers(4, 1, 0), {}, {}, false},
        {"no value", kGps, 4, 0, {}, {}, {}, false},
        {"EXIF SHORT, two", kExif, 3, 2, numbers(2, 2, 300), {}, {}, true},
        {"UNDEFINED, four", kGps, 7, 4, numbers(4, 1, 300), {}, {}, true},
        {"negative SLONG", kExif, 9, 1, numbers(4, 1, -8), {}, {}, true},
        {"RATIONAL", kExif, 5, 1, numbers(4, 2, 300), 40, {}, true},
        {"FLOAT", kGps, 11, 1, numbers(4, 1, 300), {}, {}, true},
        {"short text", kExif, 2, 4, {'3', '0', '0', 0}, {}, {}, true},
        {"text too short for its count", kExif, 2, 8, numbers(2, 4, 1), 60, {}, true},
    };
    for (const auto& p : pointers) {
      SCOPED_TRACE(p.what);
      const plat::TiffPointer read =
          plat::ReadTiffPointer(TiffField{p.tag, p.type, p.count, p.value, p.at}, big);
      EXPECT_EQ(read.at, p.leads);
      EXPECT_EQ(read.unfollowed, p.unfollowed);
    }
  }
}

// Several entries of one pointer tag in a directory. Other readers follow each (exiftool reads
// every directory they lead to and warns of the duplicate); one store holds one directory of a
// kind, so entries that lead to two directories are unfollowed, and the first leads the load.
// Entries that lead to one directory, or nowhere but one, are one pointer: an entry leads nowhere
// where no directory can stand, past the bytes or inside a directory (exiftool reads nothing
// there).
TEST(TiffDirectories, SeveralPointersOfOneTagLeadOneWayOrAreUnfollowed) {
  constexpr uint16_t kExif = 0x8769, kGps = 0x8825, kInterop = 0xA005;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const auto pointer = [big](uint16_t tag, uint32_t at) {
      return plat::TiffLongField(tag, at, big);
    };
    // Bytes with a directory of one entry of the kind `tag` leads to (an exposure time, or an
    // altitude) at each offset the rows lead to.
    const auto bytes_for = [big](uint16_t tag) {
      std::vector<uint8_t> bytes(8);
      plat::TiffLayout layout(bytes, big, 8);
      for (const uint32_t at : {80u, 200u, 300u, 500u}) {
        TiffDirectory one;
        one.Set(TiffField{tag == kExif ? uint16_t{0x829A} : uint16_t{0x0006},
                          5,
                          1,
                          std::vector<uint8_t>(8, 1),
                          {}});
        EXPECT_EQ(layout.PlaceDirectory(one, at), at);
      }
      return bytes;
    };
    const uint32_t end = static_cast<uint32_t>(bytes_for(kExif).size());
    const TiffField rational{kExif, 5, 1, std::vector<uint8_t>(8, 1), 40};
    const struct {
      const char* what;
      uint16_t tag;
      std::vector<TiffField> fields;
      std::optional<uint32_t> leads;
      bool unfollowed, several;
    } rows[] = {
        {"two EXIF pointers, two directories",
         kExif,
         {pointer(kExif, 300), pointer(kGps, 200), pointer(kExif, 500)},
         300,
         true,
         true},
        {"two GPS pointers, two directories",
         kGps,
         {pointer(kGps, 500), pointer(kGps, 300)},
         500,
         true,
         true},
        {"three interoperability pointers, the last elsewhere",
         kInterop,
         {pointer(kInterop, 300), pointer(kInterop, 300), pointer(kInterop, 80)},
         300,
         true,
         true},
        {"two EXIF pointers, one directory",
         kExif,
         {pointer(kExif, 300), pointer(kExif, 300)},
         300,
         false,
         false},
        {"a pointer of 0, then one",
         kExif,
         {pointer(kExif, 0), pointer(kExif, 300)},
         300,
         false,
         false},
        {"one in a form no reader follows, then one",
         kExif,
         {rational, pointer(kExif, 300)},
         300,
         true,
         false},
        {"none of the tag", kGps, {pointer(kExif, 300)}, {}, false, false},
        {"two EXIF pointers, the second past the bytes",
         kExif,
         {pointer(kExif, 300), pointer(kExif, end + 100)},
         300,
         false,
         false},
        {"two EXIF pointers, the first at 0xFFFFFFFF",
         kExif,
         {pointer(kExif, 0xFFFFFFFF), pointer(kExif, 300)},
         300,
         false,
         false},
        {"two GPS pointers, the first one byte into a directory",
         kGps,
         {pointer(kGps, 501), pointer(kGps, 300)},
         300,
         false,
         false},
        {"two GPS pointers, the second where no count fits",
         kGps,
         {pointer(kGps, 500), pointer(kGps, end - 1)},
         500,
         false,
         false},
        {"one pointer, past the bytes", kExif, {pointer(kExif, end)}, {}, false, false},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      const plat::TiffPointer read =
          plat::ReadTiffPointer(bytes_for(row.tag), TiffDirectory{row.fields, 0}, row.tag, big);
      EXPECT_EQ(read.at, row.leads);
      EXPECT_EQ(read.unfollowed, row.unfollowed);
      EXPECT_EQ(read.several, row.several);
    }
  }
}

// The EXIF, GPS and interoperability directories of a block found through its pointers, where a
// second entry of a pointer tag (first or last) leads back to a directory read already or into
// one (IFD0, then EXIF, interoperability, GPS, as readers take them), into the directory another
// entry of its tag leads to (at an entry's start or one byte in), or into the header: each such
// entry counts as none, and the block's own directories are found. An entry that leads to a
// different directory not read yet is a second directory of the kind, as before.
TEST(TiffDirectories, APointerIntoADirectoryReadAlreadyCountsAsNone) {
  constexpr uint16_t kExif = 0x8769, kGps = 0x8825, kInterop = 0xA005;
  constexpr uint32_t kIfd0 = 8, kExifAt = 200, kGpsAt = 300, kInteropAt = 400;
  using Unfollowed = plat::TiffExifPointers::Unfollowed;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // A LONG (4) or SHORT (3) of one value.
    const auto number = [big](uint16_t tag, uint16_t type, uint32_t value) {
      if (type == plat::kTiffTypeLong) return plat::TiffLongField(tag, value, big);
      const uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
      return TiffField{
          tag, type, 1, big ? std::vector<uint8_t>{high, low} : std::vector{low, high}, {}};
    };
    const auto pointer = [&](uint16_t tag, uint32_t at) { return number(tag, 4, at); };
    // The block, with `more` entries in IFD0 and `moreExif` in the EXIF directory, first or last.
    const auto block = [&](std::vector<TiffField> more, std::vector<TiffField> moreExif,
                           bool first) {
      std::vector<uint8_t> bytes(8);
      plat::TiffLayout layout(bytes, big, 8);
      TiffDirectory interop{{Ascii(0x0001, "R98"), number(0x0002, 3, 100)}, 0};
      TiffDirectory exif{{number(0x8827, 3, 200), number(0x9209, 3, 16), number(0xA001, 3, 1),
                          pointer(kInterop, kInteropAt)},
                         0};
      TiffDirectory gps{{number(0x0005, 3, 0), number(0x001E, 3, 1)}, 0};
      TiffDirectory ifd0{{number(0x0112, 3, 1), pointer(kExif, kExifAt), pointer(kGps, kGpsAt)}, 0};
      for (auto [directory, fields] : {std::pair{&ifd0, &more}, std::pair{&exif, &moreExif}})
        directory->fields.insert(first ? directory->fields.begin() : directory->fields.end(),
                                 fields->begin(), fields->end());
      EXPECT_EQ(layout.PlaceDirectory(interop, kInteropAt), kInteropAt);
      EXPECT_EQ(layout.PlaceDirectory(exif, kExifAt), kExifAt);
      EXPECT_EQ(layout.PlaceDirectory(gps, kGpsAt), kGpsAt);
      EXPECT_EQ(layout.PlaceDirectory(ifd0, kIfd0), kIfd0);
      return bytes;
    };
    const struct {
      const char* what;
      std::vector<TiffField> ifd0, exif;
      std::optional<Unfollowed> unfollowed;
    } rows[] = {
        {"EXIF, the EXIF directory + 14", {pointer(kExif, kExifAt + 14)}, {}, {}},
        {"EXIF, the EXIF directory + 1", {pointer(kExif, kExifAt + 1)}, {}, {}},
        {"EXIF, IFD0 + 2", {pointer(kExif, kIfd0 + 2)}, {}, {}},
        {"EXIF, back to IFD0", {pointer(kExif, kIfd0)}, {}, {}},
        {"EXIF, the header", {pointer(kExif, 4)}, {}, {}},
        {"GPS, the GPS directory + 14", {pointer(kGps, kGpsAt + 14)}, {}, {}},
        {"GPS, the GPS directory + 1", {pointer(kGps, kGpsAt + 1)}, {}, {}},
        {"GPS, back to the EXIF directory", {pointer(kGps, kExifAt)}, {}, {}},
        {"GPS, the EXIF directory + 26", {pointer(kGps, kExifAt + 26)}, {}, {}},
        {"GPS, back to the interoperability directory", {pointer(kGps, kInteropAt)}, {}, {}},
        {"interoperability, back to the EXIF directory", {}, {pointer(kInterop, kExifAt)}, {}},
        {"interoperability, IFD0 + 14", {}, {pointer(kInterop, kIfd0 + 14)}, {}},
        {"interoperability, its directory + 1", {}, {pointer(kInterop, kInteropAt + 1)}, {}},
        {"EXIF, the GPS directory, read after it",
         {pointer(kExif, kGpsAt)},
         {},
         Unfollowed{kExif, 1, true}},
    };
    for (const auto& row : rows)
      for (bool first : {true, false}) {
        SCOPED_TRACE(std::string(row.what) + (first ? ", first" : ", last"));
        const std::vector<uint8_t> bytes = block(row.ifd0, row.exif, first);
        const plat::TiffExifPointers read = plat::ReadTiffExifPointers(bytes, big, kIfd0);
        ASSERT_EQ(read.unfollowed.has_value(), row.unfollowed.has_value());
        if (!row.unfollowed) {
          EXPECT_EQ(read.exif, kExifAt);
          EXPECT_EQ(read.gps, kGpsAt);
          EXPECT_EQ(read.interop, kInteropAt);
          continue;
        }
        EXPECT_EQ(read.unfollowed->tag, row.unfollowed->tag);
        EXPECT_EQ(read.unfollowed->several, row.unfollowed->several);
        // The first entry leads the load, which lists that directory alone.
        const uint32_t led = first ? kGpsAt : row.unfollowed->tag == kExif ? kExifAt : kInteropAt;
        EXPECT_EQ(row.unfollowed->tag == kExif ? read.exif : read.interop, led);
      }
  }
}

// The table of directory shapes (see directory_shapes.h), as every road reads them:
// - a directory whose count is raised is read as its own entries, its link right behind them, and
//   the one behind it is found and read as its kind;
// - an interoperability pointer to the GPS directory counts as none: the GPS pointer IFD0 names
//   it with wins;
// - a second pointer into its directory counts as none at any offset, even or odd;
// - the only EXIF pointer 14 bytes into its directory is unfollowed: no directory of its kind
//   stands there.
TEST(TiffDirectories, ADirectoryIsReadWhereItsPointerLeads) {
  using namespace velmora::test;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    for (const TDirectoryShape& shape : DirectoryShapes())
      for (const bool first : {true, false}) {
        if (!first && !shape.TwoOrders()) continue;
        SCOPED_TRACE(shape.what + (first ? ", standing first" : ", standing last"));
        const TShapedBlock block = ShapedBlock(shape, big, first);
        const auto& places = block.places;
        if (shape.by) {
          const TiffDirectory raised = plat::ReadTiffDirectory(
              block.tiff, big, places[shape.raised], plat::TiffValueOutside::LeaveOut);
          EXPECT_EQ(raised.fields.size(), block.directories[shape.raised].fields.size());
          EXPECT_EQ(raised.next, 0u);
        }
        const plat::TiffExifPointers read = plat::ReadTiffExifPointers(block.tiff, big, 8);
        const bool unfollowed = shape.exifUnfollowed && !big;
        ASSERT_EQ(read.unfollowed.has_value(), unfollowed);
        if (unfollowed) {
          EXPECT_EQ(read.unfollowed->tag, plat::kTiffExifPointerTag);
          EXPECT_FALSE(read.unfollowed->several);
          EXPECT_TRUE(read.unfollowed->otherKind);
        }
        const bool interop = !shape.exifUnfollowed && !shape.interopLost;
        EXPECT_EQ(read.exif,
                  shape.exifUnfollowed ? std::nullopt : std::optional(places[kShapedExif]));
        EXPECT_EQ(read.interop, interop ? std::optional(places[kShapedInterop]) : std::nullopt);
        ASSERT_EQ(read.gps, places[kShapedGps]);
        const TiffDirectory gps =
            plat::ReadTiffDirectory(block.tiff, big, *read.gps, plat::TiffValueOutside::LeaveOut);
        ASSERT_EQ(gps.fields.size(), 2u);
        EXPECT_EQ(gps.fields[1].value, block.directories[kShapedGps].fields[1].value);
      }
  }
}

}  // namespace
