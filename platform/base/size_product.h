#pragma once
// Sizes a file states (widths, heights, counts, bytes per row) multiplied and added so that no
// result overflows: one past what 64 bits hold is held at the largest value instead. No file,
// buffer or budget comes near that, so the check that follows a product refuses it as too large,
// as it refuses any other size too large, and a header cannot slip past by wrapping around.
#include <cstdint>
#include <limits>

namespace plat {

// a x b, or the largest int64_t (the smallest, for a negative product) where it would not fit.
constexpr int64_t SizeProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? std::numeric_limits<int64_t>::max()
                            : std::numeric_limits<int64_t>::min();
}

// The product of three or more sizes, each step held as above.
template <typename... More>
constexpr int64_t SizeProduct(int64_t a, int64_t b, int64_t c, More... more) {
  return SizeProduct(SizeProduct(a, b), c, more...);
}

// a + b of two sizes, held the same way: a total of products held at the limit stays there.
constexpr int64_t SizeSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// a / b rounded up, for a size a >= 0 and b > 0, without adding to a: a size held at the limit
// stays in range.
constexpr int64_t SizeDividedRoundingUp(int64_t a, int64_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace plat
