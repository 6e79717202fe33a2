// The palette sampling's two lane widths give the same bytes. That those bytes are libjpeg's own
// is checked where a palette picture's file is compared with its colours' file (save_test.cpp).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "control/formats/jpeg/ycc_squares.h"

namespace pictavo {
namespace {

struct TSampled {
  std::vector<uint8_t> luma_upper, luma_lower, blue, red;
  bool operator==(const TSampled&) const = default;
};

TSampled Sample(const TYccTables& tables, const std::vector<uint8_t>& upper,
                const std::vector<uint8_t>& lower, int first_square, TLanes lanes) {
  const int squares = static_cast<int>(upper.size() / 2);
  TSampled out{std::vector<uint8_t>(upper.size()), std::vector<uint8_t>(upper.size()),
               std::vector<uint8_t>(squares), std::vector<uint8_t>(squares)};
  SampleSquares(tables,
                {upper.data(), lower.data(), out.luma_upper.data(), out.luma_lower.data(),
                 out.blue.data(), out.red.data()},
                first_square, squares, lanes);
  return out;
}

// Row lengths around the 32 squares the wide lanes take at once, either rounding to start with,
// random palettes (every index used, the top bit set and not) and a short one.
TEST(YccSquares, BothLaneWidthsGiveTheSameBytes) {
  std::mt19937 random(1214);
  for (const int squares : {0, 1, 31, 32, 33, 64, 95, 200})
    for (const int first_square : {0, 1, 6, 7})
      for (const size_t entries : {size_t{256}, size_t{40}}) {
        plat::TColorTable palette(entries);
        for (plat::TRGBQuad& c : palette)
          c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
               static_cast<uint8_t>(random()), 0};
        const TYccTables tables = YccTablesOf(palette);
        std::vector<uint8_t> upper(size_t(2) * squares), lower(upper.size());
        for (uint8_t& i : upper) i = static_cast<uint8_t>(random());
        for (uint8_t& i : lower) i = static_cast<uint8_t>(random());
        const TSampled portable = Sample(tables, upper, lower, first_square, TLanes::Portable);
        EXPECT_TRUE(portable == Sample(tables, upper, lower, first_square, TLanes::Widest))
            << squares << " squares from " << first_square << ", " << entries << " entries";
      }
}

}  // namespace
}  // namespace pictavo
