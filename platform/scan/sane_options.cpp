/*
 * Reads and writes an open SANE device's options through descriptors cached in descriptors_, which
 * Write fetches again after every set. Numbers travel as one SANE_Word in host byte order and are
 * exchanged as doubles, with fixed-point words converted by SANE_FIX and SANE_UNFIX. Texts travel
 * as NUL-padded buffers of the descriptor's size. The setters check the option's type, size and
 * settable capability, then fit a number to the option's range or word list before writing.
 */
#include "platform/scan/sane_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::scan {

namespace {

std::vector<uint8_t> BytesOfWord(SANE_Word word) {
  std::vector<uint8_t> bytes(sizeof word);
  std::memcpy(bytes.data(), &word, sizeof word);
  return bytes;
}

}  // namespace

// Index 0 is refused, and so is Find's -1, which is how the by-name overloads fail for an unknown
// name.
const SANE_Option_Descriptor* TSaneOptions::Descriptor(int index) const {
  if (index <= 0) return nullptr;
  return descriptors_.At(index);
}

bool TSaneOptions::Write(int index, std::vector<uint8_t> value) {
  const bool written = device_.SetValue(index, value) == SANE_STATUS_GOOD;
  Reload();
  return written;
}

// An inactive option is passed over, so a name the backend has switched off is reported as absent.
int TSaneOptions::Find(std::string_view name) const {
  const int count = Count();
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = descriptors_.At(i);
    if (d && d->name && name == d->name && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
  }
  return -1;
}

// An array option is larger than one word and is refused. Settability is checked by SetNumber, not
// here.
bool TSaneOptions::IsSimpleNumber(int index) const {
  const SANE_Option_Descriptor* d = Descriptor(index);
  return d &&
         (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
         d->size == sizeof(SANE_Word);
}

double TSaneOptions::FromWord(const SANE_Option_Descriptor& d, SANE_Word word) const {
  return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word TSaneOptions::ToWord(const SANE_Option_Descriptor& d, double value) const {
  if (d.type == SANE_TYPE_FIXED) return SANE_FIX(value);
  return static_cast<SANE_Word>(std::nearbyint(value));
}

std::optional<double> TSaneOptions::Number(int index) const {
  if (!IsSimpleNumber(index)) return std::nullopt;
  const SANE_Option_Descriptor& d = *Descriptor(index);
  std::vector<uint8_t> value(sizeof(SANE_Word));
  if (device_.GetValue(index, value) != SANE_STATUS_GOOD) return std::nullopt;
  SANE_Word word = 0;
  std::memcpy(&word, value.data(), sizeof word);
  return FromWord(d, word);
}

std::optional<std::string> TSaneOptions::Text(int index) const {
  const SANE_Option_Descriptor* d = Descriptor(index);
  if (!d || d->type != SANE_TYPE_STRING || d->size <= 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(d->size));
  if (device_.GetValue(index, bytes) != SANE_STATUS_GOOD) return std::nullopt;
  std::string value(bytes.begin(), bytes.end());
  // A value that fills the whole buffer with no NUL is kept whole.
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

bool TSaneOptions::SetNumber(int index, double value) {
  if (!IsSimpleNumber(index)) return false;
  const SANE_Option_Descriptor& d = *Descriptor(index);
  if (!SANE_OPTION_IS_SETTABLE(d.cap)) return false;
  // Range also yields a word list's lowest and highest entries, so this clamp applies to both
  // constraints. The range's step is not enforced.
  if (const auto range = Range(index)) value = std::clamp(value, range->min, range->max);
  SANE_Word word = ToWord(d, value);
  if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    // The nearest entry: backends refuse values outside their list.
    const std::vector<double> words = Words(index);
    // With entries 75, 150, 300 and 600, a request of 200 writes 150 (distance 50 against 100). A
    // tie such as 225 also picks 150, because min_element keeps the first smallest entry of the
    // ascending list.
    const auto nearest = std::min_element(words.begin(), words.end(), [&](double a, double b) {
      return std::fabs(a - value) < std::fabs(b - value);
    });
    if (nearest != words.end()) word = ToWord(d, *nearest);
  }
  return Write(index, BytesOfWord(word));
}

bool TSaneOptions::SetText(int index, const std::string& value) {
  const SANE_Option_Descriptor* d = Descriptor(index);
  // The size counts the terminating NUL: with size 8, at most seven characters fit, and the zero
  // padding below supplies the terminator.
  if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap) ||
      value.size() >= static_cast<size_t>(std::max<SANE_Int>(d->size, 0)))
    return false;
  std::vector<uint8_t> buffer(value.begin(), value.end());
  buffer.resize(static_cast<size_t>(d->size), 0);
  return Write(index, std::move(buffer));
}

std::optional<TSaneOptions::TRange> TSaneOptions::Range(int index) const {
  if (!IsSimpleNumber(index)) return std::nullopt;
  const SANE_Option_Descriptor& d = *Descriptor(index);
  if (d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
    const SANE_Range& r = *d.constraint.range;
    return TRange{FromWord(d, r.min), FromWord(d, r.max), FromWord(d, r.quant)};
  }
  const std::vector<double> words = Words(index);
  if (words.empty()) return std::nullopt;
  return TRange{words.front(), words.back(), 0};
}

std::vector<double> TSaneOptions::Words(int index) const {
  std::vector<double> words;
  const SANE_Option_Descriptor* d = Descriptor(index);
  if (!d || d->constraint_type != SANE_CONSTRAINT_WORD_LIST || !d->constraint.word_list)
    return words;
  // The first word is the number of entries that follow.
  const SANE_Word* list = d->constraint.word_list;
  for (SANE_Word i = 1; i <= list[0]; ++i) words.push_back(FromWord(*d, list[i]));
  std::sort(words.begin(), words.end());
  return words;
}

std::vector<std::string> TSaneOptions::Strings(int index) const {
  std::vector<std::string> strings;
  const SANE_Option_Descriptor* d = Descriptor(index);
  if (!d || d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list)
    return strings;
  for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) strings.emplace_back(*s);
  return strings;
}

}  // namespace plat::scan
