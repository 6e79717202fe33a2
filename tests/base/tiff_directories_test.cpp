// TIFF directories read from bytes and laid out again: round trip in both byte orders, values
// that keep their place, and directories whose values would multiply the data in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/tiff_directories.h"

namespace {

using plat::TiffDirectory;
using plat::TiffField;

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

}  // namespace
