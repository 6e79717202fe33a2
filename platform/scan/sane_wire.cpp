/*
 * Encodes and decodes the messages between the program and its helper. TWireWriter keeps four
 * bytes in front, and Message fills them with the body's length; TWireReader reads through
 * TByteCursor, whose failures WireCutShort turns into TWireError. WriteDescriptor sends a
 * backend's option descriptor, and TOptionDescriptors rebuilds it on the other end, owning copies
 * of every string and list it points to.
 */
#include "platform/scan/sane_wire.h"

#include <algorithm>
#include <cstring>

namespace plat::scan {

namespace {

// The cursor's failure handler: its text is dropped and the failure becomes TWireError.
[[noreturn]] void WireCutShort(std::string_view) {
  throw TWireError{};
}

void PutNumber(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  // Little-endian: byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A word list's entries, without the count SANE keeps in front of them.
std::span<const SANE_Word> ListedWords(const SANE_Word* list) {
  // A null list, or a count of zero or less, gives no entries.
  if (!list || list[0] <= 0) return {};
  return {list + 1, static_cast<size_t>(list[0])};
}

size_t StringListLength(const SANE_String_Const* list) {
  size_t count = 0;
  while (list && list[count]) ++count;
  return count;
}

}  // namespace

TWireWriter& TWireWriter::Byte(uint8_t value) {
  message_.push_back(value);
  return *this;
}

TWireWriter& TWireWriter::Number(int32_t value) {
  const size_t at = message_.size();
  message_.resize(at + 4);
  PutNumber(message_, at, static_cast<uint32_t>(value));
  return *this;
}

TWireWriter& TWireWriter::Text(const char* text) {
  // A null text is sent as length zero with no bytes.
  const size_t length = text ? std::strlen(text) : 0;
  return Bytes({reinterpret_cast<const uint8_t*>(text), length});
}

TWireWriter& TWireWriter::Bytes(std::span<const uint8_t> bytes) {
  // The length comes before the bytes, as TWireReader::Bytes and Text read it.
  Number(static_cast<int32_t>(bytes.size()));
  message_.insert(message_.end(), bytes.begin(), bytes.end());
  return *this;
}

const std::vector<uint8_t>& TWireWriter::Message() {
  // The length leaves out its own four bytes: a kCancel request is 5 bytes long and says 1.
  // Calling this again rewrites the length for what was added since.
  PutNumber(message_, 0, static_cast<uint32_t>(message_.size() - 4));
  return message_;
}

TWireReader::TWireReader(std::span<const uint8_t> body) : cursor_(body, WireCutShort, false) {}

std::string TWireReader::Text() {
  return cursor_.Text(cursor_.DWord());
}

std::vector<uint8_t> TWireReader::Bytes() {
  const std::span<const uint8_t> bytes = cursor_.Bytes(cursor_.DWord());
  return {bytes.begin(), bytes.end()};
}

uint32_t TWireReader::Count(size_t item_size) {
  const uint32_t count = cursor_.DWord();
  // Refuses a count the remaining bytes could not hold before any vector grows: with 8 bytes left
  // and item_size 4, at most 2. An item_size of 0 is taken as 1.
  if (count > cursor_.Remaining() / std::max<size_t>(item_size, 1)) throw TWireError{};
  return count;
}

uint32_t BodyLength(std::span<const uint8_t, 4> header) {
  const uint32_t length = TByteCursor(header, WireCutShort, false).DWord();
  // The cap bounds what is allocated for the body before it is read.
  if (length > kLongestMessage) throw TWireError{};
  return length;
}

void WriteDescriptor(TWireWriter& writer, const SANE_Option_Descriptor* d) {
  writer.Byte(d ? 1 : 0);
  if (!d) return;
  writer.Text(d->name).Text(d->title).Text(d->desc);
  writer.Number(d->type).Number(d->unit).Number(d->size).Number(d->cap);
  // A constraint whose pointer is null is sent as SANE_CONSTRAINT_NONE.
  const bool has_range = d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range;
  const bool has_words = d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list;
  const bool has_strings =
      d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list;
  if (has_range) {
    const SANE_Range& r = *d->constraint.range;
    writer.Number(SANE_CONSTRAINT_RANGE).Number(r.min).Number(r.max).Number(r.quant);
  } else if (has_words) {
    const std::span<const SANE_Word> words = ListedWords(d->constraint.word_list);
    writer.Number(SANE_CONSTRAINT_WORD_LIST).Number(static_cast<int32_t>(words.size()));
    for (const SANE_Word word : words) writer.Number(word);
  } else if (has_strings) {
    const size_t count = StringListLength(d->constraint.string_list);
    writer.Number(SANE_CONSTRAINT_STRING_LIST).Number(static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) writer.Text(d->constraint.string_list[i]);
  } else {
    writer.Number(SANE_CONSTRAINT_NONE);
  }
}

void TOptionDescriptors::Read(TWireReader& reader) {
  // Entries are read into a local vector and replace entries_ only once all are read, so a
  // TWireError leaves the earlier descriptors and their pointers valid.
  std::vector<std::unique_ptr<TEntry>> entries;
  // Each entry takes at least its presence byte.
  const uint32_t count = reader.Count(1);
  for (uint32_t i = 0; i < count; ++i) entries.push_back(ReadEntry(reader));
  entries_ = std::move(entries);
}

std::unique_ptr<TOptionDescriptors::TEntry> TOptionDescriptors::ReadEntry(TWireReader& reader) {
  auto entry = std::make_unique<TEntry>();
  entry->present = reader.Byte() != 0;
  if (!entry->present) return entry;
  entry->name = reader.Text();
  entry->title = reader.Text();
  entry->description = reader.Text();
  SANE_Option_Descriptor& d = entry->descriptor;
  // The pointers point into the entry's own strings; each entry sits behind a unique_ptr, so
  // growing the vector does not move them.
  d.name = entry->name.c_str();
  d.title = entry->title.c_str();
  d.desc = entry->description.c_str();
  d.type = static_cast<SANE_Value_Type>(reader.Number());
  d.unit = static_cast<SANE_Unit>(reader.Number());
  d.size = reader.Number();
  d.cap = reader.Number();
  d.constraint_type = static_cast<SANE_Constraint_Type>(reader.Number());
  switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
      entry->range = {reader.Number(), reader.Number(), reader.Number()};
      d.constraint.range = &entry->range;
      break;
    case SANE_CONSTRAINT_WORD_LIST: {
      const uint32_t words = reader.Count(4);
      // SANE's layout is rebuilt with the count in front, as ListedWords expects.
      entry->words.push_back(static_cast<SANE_Word>(words));
      for (uint32_t i = 0; i < words; ++i) entry->words.push_back(reader.Number());
      d.constraint.word_list = entry->words.data();
      break;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
      const uint32_t strings = reader.Count(4);
      for (uint32_t i = 0; i < strings; ++i) entry->strings.push_back(reader.Text());
      // The pointers are taken only after every string is in place, since growing strings may move
      // them; the nullptr ends the list as SANE's string lists end.
      for (const std::string& s : entry->strings) entry->string_list.push_back(s.c_str());
      entry->string_list.push_back(nullptr);
      d.constraint.string_list = entry->string_list.data();
      break;
    }
    default:
      // An unknown kind is read as having no constraint, and nothing more is consumed for it.
      d.constraint_type = SANE_CONSTRAINT_NONE;
      break;
  }
  return entry;
}

const SANE_Option_Descriptor* TOptionDescriptors::At(int index) const {
  if (index < 0 || index >= Count() || !entries_[static_cast<size_t>(index)]->present)
    return nullptr;
  return &entries_[static_cast<size_t>(index)]->descriptor;
}

}  // namespace plat::scan
