/*
 * Parses IPTC datasets into spans over the caller's bytes, and merges three dataset streams into
 * the bytes to write back: the file's own, the control's reading of it and the control's fresh
 * output. Each stream is parsed and grouped under a record/number key, and the order in which keys
 * first appear is kept. The control's two groups are first recoded to the file's character set.
 * The output order comes from a sort by record. For each key the merge emits one group whole,
 * either the file's or the control's.
 */
#include "platform/base/iptc_datasets.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "platform/base/byte_cursor.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace plat {

namespace {

constexpr uint8_t kTag = 0x1C;
constexpr uint8_t kEnvelope = 1;
constexpr uint8_t kApplication = 2;
constexpr uint8_t kCharacterSet = 90;
constexpr uint8_t kRecordVersion = 0;
constexpr std::string_view kUtf8Declaration = "\x1B%G";
constexpr uint16_t kExtendedLength = 0x8000;
constexpr size_t kMaxStandardLength = 0x7FFF;

[[noreturn]] void PastTheEnd(std::string_view) {
  throw EReadError("IPTC dataset runs past the end");
}

// A length word with its top bit set gives, in its low bits, how many bytes (1 to 4) of length
// follow, most significant first: 0x8002 then 0x01 0x00 is 256. Any other count stops reading as
// if the value ran past the end.
uint64_t ValueLength(TByteCursor& cursor) {
  const uint16_t length = cursor.Word();
  if (!(length & kExtendedLength)) return length;
  const uint16_t count = length & ~kExtendedLength;
  if (count == 0 || count > 4) PastTheEnd({});
  uint64_t value = 0;
  for (uint16_t i = 0; i < count; ++i) value = value << 8 | cursor.Byte();
  return value;
}

using Key = uint16_t;  // record, then number
using Bytes = std::vector<uint8_t>;

// 2:25 becomes 0x0219, so comparing keys compares records first.
Key KeyOf(uint8_t record, uint8_t number) {
  return static_cast<Key>(record << 8 | number);
}

struct Group {
  std::vector<Bytes> sets;  // whole datasets, in the order they stand
};

// Datasets grouped by record and number, and the order in which the numbers first appear.
struct Grouped {
  std::map<Key, Group> groups;
  std::vector<Key> order;

  void Add(uint8_t record, uint8_t number, Bytes whole) {
    const Key key = KeyOf(record, number);
    // Only a key's first dataset records its place in order; later ones join its group, so
    // repeated datasets of one number come out together.
    auto [found, added] = groups.try_emplace(key);
    if (added) order.push_back(key);
    found->second.sets.push_back(std::move(whole));
  }
  const Group* Find(Key key) const {
    const auto found = groups.find(key);
    return found == groups.end() ? nullptr : &found->second;
  }
};

bool DeclaresUtf8(std::span<const IptcDataSet> sets) {
  for (const IptcDataSet& set : sets)
    if (set.record == kEnvelope && set.number == kCharacterSet)
      return std::string_view(reinterpret_cast<const char*>(set.value.data()), set.value.size()) ==
             kUtf8Declaration;
  return false;
}

Bytes DataSetBytes(uint8_t record, uint8_t number, std::string_view value) {
  Bytes out;
  out.reserve(5 + value.size());
  for (uint8_t byte : {kTag, record, number, static_cast<uint8_t>(value.size() >> 8),
                       static_cast<uint8_t>(value.size() & 0xFF)})
    out.push_back(byte);
  for (char c : value) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// A record-2 text written in Windows-1252, in UTF-8; unchanged when it would outgrow a standard
// dataset.
Bytes AsUtf8(const IptcDataSet& set) {
  const std::string utf8 = AnsiToUtf8(
      std::string_view(reinterpret_cast<const char*>(set.value.data()), set.value.size()));
  // DataSetBytes writes a two-byte length, so a converted value longer than 0x7FFF bytes keeps its
  // original bytes instead.
  if (utf8.size() > kMaxStandardLength) return Bytes(set.whole.begin(), set.whole.end());
  return DataSetBytes(set.record, set.number, utf8);
}

// The control's datasets in the file's character set: a file that declares UTF-8 gets UTF-8
// values and the declaration when the control wrote Windows-1252 text.
Grouped InCharacterSetOf(std::span<const uint8_t> data, bool file_utf8) {
  const std::vector<IptcDataSet> sets = ReadIptcDataSets(data);
  // A stream that already declares UTF-8 is left as it is, and an empty stream gains no
  // declaration.
  const bool convert = file_utf8 && !sets.empty() && !DeclaresUtf8(sets);
  Grouped grouped;
  if (convert)
    grouped.Add(kEnvelope, kCharacterSet, DataSetBytes(kEnvelope, kCharacterSet, kUtf8Declaration));
  for (const IptcDataSet& set : sets) {
    const bool text = set.record == kApplication && set.number != kRecordVersion;
    grouped.Add(set.record, set.number,
                convert && text ? AsUtf8(set) : Bytes(set.whole.begin(), set.whole.end()));
  }
  return grouped;
}

bool Same(const Group* a, const Group* b) {
  // A missing group on either side counts as a change.
  return a && b && a->sets == b->sets;
}

// Record-2 numbers whose values are numbers or pictures, not text.
bool HoldsBinary(uint8_t number) {
  return number == kRecordVersion || number == 125 || (number >= 200 && number <= 202);
}

// A dataset the file holds, in UTF-8 when the merge declares UTF-8 for a file that did not: a
// record-2 text in Windows-1252 would otherwise be read as broken UTF-8.
Bytes KeptInUtf8(const Bytes& whole) {
  // The bytes came from ReadIptcDataSets, so they parse to at least one dataset.
  const IptcDataSet set = ReadIptcDataSets(whole).front();
  const std::string_view value(reinterpret_cast<const char*>(set.value.data()), set.value.size());
  if (set.record != kApplication || HoldsBinary(set.number) || IsValidUtf8(value)) return whole;
  return AsUtf8(set);
}

}  // namespace

std::vector<IptcDataSet> ReadIptcDataSets(std::span<const uint8_t> data) {
  TByteCursor cursor(data, PastTheEnd);
  std::vector<IptcDataSet> sets;
  try {
    // A byte other than 0x1C, or fewer than five bytes left, ends the list, so trailing padding is
    // not an error.
    while (cursor.Remaining() >= 5 && cursor.ByteAt(cursor.Position()) == kTag) {
      const size_t start = cursor.Position();
      IptcDataSet set;
      cursor.Skip(1);
      set.record = cursor.Byte();
      set.number = cursor.Byte();
      set.value = cursor.Bytes(ValueLength(cursor));
      set.whole = data.subspan(start, cursor.Position() - start);
      sets.push_back(set);
    }
  } catch (const EReadError&) {
    // What follows the last whole dataset is not read.
  }
  return sets;
}

std::vector<uint8_t> MergedIptcDataSets(std::span<const uint8_t> file,
                                        std::span<const uint8_t> read,
                                        std::span<const uint8_t> fresh) {
  const std::vector<IptcDataSet> file_sets = ReadIptcDataSets(file);
  const bool file_utf8 = DeclaresUtf8(file_sets);
  Grouped held;
  for (const IptcDataSet& set : file_sets)
    held.Add(set.record, set.number, Bytes(set.whole.begin(), set.whole.end()));
  const Grouped as_read = InCharacterSetOf(read, file_utf8);
  const Grouped written = InCharacterSetOf(fresh, file_utf8);
  // Kept texts are recoded only in this case: for a file already in UTF-8, the control's values
  // are converted instead.
  const bool turns_utf8 = !file_utf8 && DeclaresUtf8(ReadIptcDataSets(fresh));

  std::vector<Key> order = held.order;
  for (Key key : written.order)
    if (!held.Find(key)) order.push_back(key);
  // The sort is stable, so each record keeps the file's order followed by the control's new
  // numbers; only number 0 moves to the front of its record.
  std::stable_sort(order.begin(), order.end(), [](Key a, Key b) {
    const uint8_t record_a = a >> 8, record_b = b >> 8;
    if (record_a != record_b) return record_a < record_b;
    return (a & 0xFF) == kRecordVersion && (b & 0xFF) != kRecordVersion;
  });

  std::vector<uint8_t> out;
  for (Key key : order) {
    const Group* kept = held.Find(key);
    const Group* now = written.Find(key);
    const bool modelled = now || as_read.Find(key);
    // If the control read 2:80 as A and writes A, the file's bytes stay; if it writes B, B
    // replaces them. If it read A and writes nothing, the chosen group is null and the key is
    // dropped. A key the file lacks takes the control's datasets.
    const Group* chosen = !modelled || Same(as_read.Find(key), now) ? kept : now;
    if (!chosen) chosen = now;
    if (!chosen) continue;
    for (const Bytes& set : chosen->sets) {
      const Bytes& bytes = chosen == kept && turns_utf8 ? KeptInUtf8(set) : set;
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
  }
  return out;
}

}  // namespace plat
