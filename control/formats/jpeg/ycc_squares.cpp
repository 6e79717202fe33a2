/*
 * Converts palette indices to JPEG's Y, Cb and Cr bytes and averages Cb and Cr over 2 x 2 squares.
 * YccTablesOf runs every palette entry through the fixed-point formulas once, and keeps each
 * result both as three byte tables and as one packed word. SampleSquares then only looks values
 * up. It hands whole groups of 32 squares to the AVX-512 path when Widest is asked for and the
 * processor has it, and the portable loop does the squares left over, or all of them. Both paths
 * add the same four values with the same alternating rounding.
 */
#include "control/formats/jpeg/ycc_squares.h"

#include <immintrin.h>

namespace pictavo {

namespace {

// The library's fixed point: 16 fraction bits, each coefficient rounded once.
constexpr int kScaleBits = 16;
// Adding kHalf before the shift rounds to nearest. kCentre lifts both colour differences by 128 so
// that they land in 0..255.
constexpr int64_t kHalf = int64_t{1} << (kScaleBits - 1);
constexpr int64_t kCentre = int64_t{128} << kScaleBits;

// Rounds a coefficient to the nearest 1/65536; for example, 0.29900 * 65536 = 19595.264 gives
// 19595.
constexpr int64_t Fix(double x) {
  return static_cast<int64_t>(x * (1 << kScaleBits) + 0.5);
}

uint64_t YccWord(int64_t r, int64_t g, int64_t b) {
  const int64_t y = (Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kHalf) >> kScaleBits;
  // Cb and Cr add kHalf - 1 rather than kHalf, so a result exactly halfway between two integers
  // rounds down. White (255, 255, 255) gives Y 255 and Cb = Cr = 128, because each row of
  // coefficients sums to exactly 65536 or to 0.
  const int64_t cb =
      (-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.5) * b + kCentre + kHalf - 1) >> kScaleBits;
  const int64_t cr =
      (Fix(0.5) * r - Fix(0.41869) * g - Fix(0.08131) * b + kCentre + kHalf - 1) >> kScaleBits;
  // Each value is 0..255, so four words add to at most 1020 per 16-bit field, plus rounding, and
  // no field carries into the next.
  return static_cast<uint64_t>(y) | static_cast<uint64_t>(cb) << 16 |
         static_cast<uint64_t>(cr) << 32;
}

void SamplePortably(const TYccTables& tables, const TSquareRows& rows, int first_square, int from,
                    int count) {
  // One unit in the Cb and Cr fields and none in the luma field, so a single multiply adds the
  // rounding to both differences.
  constexpr uint64_t kEachDifference = (uint64_t{1} << 16) | (uint64_t{1} << 32);
  const auto& words = tables.words;
  for (int i = from; i < count; ++i) {
    const uint64_t a = words[rows.upper[2 * i]], b = words[rows.upper[2 * i + 1]];
    const uint64_t c = words[rows.lower[2 * i]], d = words[rows.lower[2 * i + 1]];
    rows.luma_upper[2 * i] = static_cast<uint8_t>(a);
    rows.luma_upper[2 * i + 1] = static_cast<uint8_t>(b);
    rows.luma_lower[2 * i] = static_cast<uint8_t>(c);
    rows.luma_lower[2 * i + 1] = static_cast<uint8_t>(d);
    const uint64_t rounding = 1 + ((first_square + i) & 1);
    const uint64_t sum = a + b + c + d + rounding * kEachDifference;
    // Shifting by 18 is the Cb field divided by 4. For example, Cb values 100, 101, 102 and 103
    // give 407 / 4 = 101 at an even square and 408 / 4 = 102 at an odd one. The quotient is at
    // most 255, so the cast loses nothing.
    rows.blue[i] = static_cast<uint8_t>(sum >> 18);
    rows.red[i] = static_cast<uint8_t>(sum >> 34);
  }
}

#define VELMORA_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Asks the processor once; the function-local static keeps the answer for every later call.
bool HasWideLanes() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

// A 256-entry byte table in four registers, looked up 64 indices at a time: two 128-entry
// permutes, the index's top bit choosing between them.
struct TWideTable {
  __m512i quarters[4];
};

VELMORA_WIDE_LANES TWideTable WideTable(const std::array<uint8_t, 256>& table) {
  TWideTable wide;
  for (int q = 0; q < 4; ++q) wide.quarters[q] = _mm512_loadu_si512(table.data() + 64 * q);
  return wide;
}

// Each permute uses the low 7 bits of an index to choose among 128 bytes. The top bit, passed in
// as the mask, picks quarters 2 and 3. For example, index 200 has low bits 72 and its top bit set,
// so it reads table[128 + 72].
VELMORA_WIDE_LANES __m512i LookUp(const TWideTable& table, __m512i indices, __mmask64 high) {
  const __m512i low = _mm512_permutex2var_epi8(table.quarters[0], indices, table.quarters[1]);
  const __m512i upper = _mm512_permutex2var_epi8(table.quarters[2], indices, table.quarters[3]);
  return _mm512_mask_blend_epi8(high, low, upper);
}

// 32 squares' colour difference: pairs added across, the two rows added, rounded, divided by 4.
VELMORA_WIDE_LANES __m256i Average(const TWideTable& table, __m512i upper, __mmask64 upper_high,
                                   __m512i lower, __mmask64 lower_high, __m512i rounding) {
  const __m512i ones = _mm512_set1_epi8(1);
  // Multiplying by ones and adding neighbouring bytes gives one 16-bit lane per square: the sum of
  // that row's two pixels, at most 510, so no lane saturates.
  const __m512i across_upper = _mm512_maddubs_epi16(LookUp(table, upper, upper_high), ones);
  const __m512i across_lower = _mm512_maddubs_epi16(LookUp(table, lower, lower_high), ones);
  const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(across_upper, across_lower), rounding);
  // After the division each lane is at most 255, so narrowing the lanes to bytes keeps the whole
  // value.
  return _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, _mm512_srli_epi16(sum, 2));
}

// Squares 32 at a time; returns how many it did.
VELMORA_WIDE_LANES int SampleWide(const TYccTables& tables, const TSquareRows& rows,
                                  int first_square, int count) {
  const TWideTable luma = WideTable(tables.luma), blue = WideTable(tables.blue),
                   red = WideTable(tables.red);
  // Sixteen-bit lanes, one a square: 1 for an even square of the picture row, 2 for an odd one.
  const __m512i rounding = _mm512_set1_epi32((first_square & 1) ? 0x00010002 : 0x00020001);
  int i = 0;
  // Handles only whole groups of 32 squares; i advances by an even step, so the rounding pattern
  // set above stays aligned with the squares' parity.
  for (; i + 32 <= count; i += 32) {
    // 64 index bytes from each row, which is the two pixels of each of 32 squares.
    const __m512i upper = _mm512_loadu_si512(rows.upper + 2 * i);
    const __m512i lower = _mm512_loadu_si512(rows.lower + 2 * i);
    const __mmask64 upper_high = _mm512_movepi8_mask(upper);
    const __mmask64 lower_high = _mm512_movepi8_mask(lower);
    _mm512_storeu_si512(rows.luma_upper + 2 * i, LookUp(luma, upper, upper_high));
    _mm512_storeu_si512(rows.luma_lower + 2 * i, LookUp(luma, lower, lower_high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.blue + i),
                        Average(blue, upper, upper_high, lower, lower_high, rounding));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.red + i),
                        Average(red, upper, upper_high, lower, lower_high, rounding));
  }
  return i;
}

}  // namespace

TYccTables YccTablesOf(const plat::TColorTable& palette) {
  TYccTables tables;
  for (size_t i = 0; i < tables.words.size(); ++i) {
    const plat::TRGBQuad c = plat::PaletteEntryAt(palette, i);
    // The packed word feeds the portable path's sums, and the three byte tables feed the wide
    // path's lookups. Both hold the same numbers.
    const uint64_t word = YccWord(c.rgbRed, c.rgbGreen, c.rgbBlue);
    tables.words[i] = word;
    tables.luma[i] = static_cast<uint8_t>(word);
    tables.blue[i] = static_cast<uint8_t>(word >> 16);
    tables.red[i] = static_cast<uint8_t>(word >> 32);
  }
  return tables;
}

void SampleSquares(const TYccTables& tables, const TSquareRows& rows, int first_square, int count,
                   TLanes lanes) {
  // done is a multiple of 32, or 0. The portable loop then starts at that square, so no square is
  // done twice.
  const int done =
      lanes == TLanes::Widest && HasWideLanes() ? SampleWide(tables, rows, first_square, count) : 0;
  SamplePortably(tables, rows, first_square, done, count);
}

}  // namespace pictavo
