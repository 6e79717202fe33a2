#include "control/formats/tiff/tiff_lzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/base/exceptions.h"

namespace pictavo {

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kTableSize = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;

// After a Clear the next free code is one below the first free one: the code that follows a
// Clear then defines an entry in the end-of-information code's place, which no string ever
// reads, and every other code is handled alike.
constexpr uint32_t kNextAfterClear = kEndCode;

// A table entry is one 64-bit word: the string's first seven bytes (zeros after its end) and, in
// the top byte, its length, or kLong for a longer string. A short string, the most of them in a
// busy picture, is then written with one store of the word and no read of the output, whose
// latest bytes may still be on their way to the cache. A top byte of 0 marks a code the table
// does not hold as a string (the Clear and end-of-information codes, and every code from the
// next free one on), so one test of the length sends every code but a short string to the slow
// path.
constexpr uint32_t kHeld = 7;
constexpr uint32_t kLong = 0xFF;

// The previous string as a Clear leaves it: the entry the first code after a Clear adds in the
// end-of-information code's place then has a top byte of 0, so that code stays no string.
constexpr uint64_t kClearedPrevious = uint64_t{kLong} << 56;

// A longer string is read back from the output: a code's string is the previous code's string
// plus the byte after it, so it lies in what was written already.
struct TLongString {
  uint32_t at;
  uint32_t length;
};

// What a code did: the decoding goes on, or stops at the end-of-information code or at a code
// the table does not have.
enum class TStep { kGo, kEnd, kCorrupt };

// The string table. It has a spare slot past its end: once it is full, the entries a code would
// add go there and are never read.
struct TTable {
  std::array<uint64_t, kTableSize + 1> entries;
  std::array<TLongString, kTableSize + 1> longs;
};

uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The code of `width` bits at bit `bit` of the last bytes of the strip, where eight bytes can no
// longer be loaded at once; the caller has checked that the strip holds its bits.
uint32_t CodeNearEnd(std::span<const uint8_t> strip, size_t bit, uint32_t width) {
  uint32_t bytes = 0;
  for (size_t k = bit >> 3; k < (bit >> 3) + 3; ++k)
    bytes = bytes << 8 | (k < strip.size() ? strip[k] : 0);
  return bytes >> (24 - (bit & 7) - width) & ((1u << width) - 1);
}

namespace plain {
#include "control/formats/tiff/tiff_lzw_codes.inc"
}  // namespace plain

using TDecodeCodes = decltype(&plain::DecodeCodes);

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The code loop shifts by a variable count three times a code; with BMI2 each of those shifts is
// one instruction (shlx, shrx) in place of several, which takes about a tenth off the loop. The
// whole loop is compiled for it, lambdas included, so they are still inlined into it.
#pragma GCC push_options
#pragma GCC target("bmi2")
namespace bmi2 {
#include "control/formats/tiff/tiff_lzw_codes.inc"
}  // namespace bmi2
#pragma GCC pop_options
#define VELMORA_LZW_BMI2 1
#endif

TDecodeCodes ChooseDecodeCodes() {
#ifdef VELMORA_LZW_BMI2
  if (__builtin_cpu_supports("bmi2")) return &bmi2::DecodeCodes;
#endif
  return &plain::DecodeCodes;
}

std::pair<uint8_t*, TStep> DecodeCodes(std::span<const uint8_t> strip, uint8_t* o, uint8_t* at,
                                       uint8_t* end) {
  static const TDecodeCodes decode = ChooseDecodeCodes();
  return decode(strip, o, at, end);
}

}  // namespace

template <class Bytes>
void DecodeLZW(Bytes& out, std::span<const uint8_t> strip, size_t limit) {
  // The output is written into room for `limit` bytes plus one longest string and its block
  // overrun, then cut.
  const size_t start = out.size();
  const size_t room = start + limit + kTableSize + 8;
  if (room > UINT32_MAX) throw plat::EInvalidGraphic("TIFF file image is too large");
  out.resize(room);
  const auto [at, step] =
      DecodeCodes(strip, out.data(), out.data() + start, out.data() + start + limit);
  const auto decoded = static_cast<size_t>(at - out.data());
  if (step == TStep::kCorrupt) {
    // The bytes decoded so far stay; then the strip is refused.
    out.resize(decoded);
    throw plat::EInvalidGraphic("TIFF file image data corrupted");
  }
  out.resize(std::min(decoded, start + limit));
}

template void DecodeLZW(std::vector<uint8_t>&, std::span<const uint8_t>, size_t);
template void DecodeLZW(plat::TLargeBytes&, std::span<const uint8_t>, size_t);

}  // namespace pictavo
