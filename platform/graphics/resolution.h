#pragma once
// The two ways the program turns dots per inch into a bitmap's pixels per metre and back. They
// round differently, and the files and settings of earlier versions hold the results of each,
// so both stay, each written here once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/base/rounding.h"

namespace plat {

// The raster image's whole-number view: (dpi * 10000 + 127) div 254 and
// (ppm * 254 + 5000) div 10000.
inline int32_t PelsPerMetreOfDpi(int dpi) {
  const int64_t pels = (static_cast<int64_t>(dpi) * 10000 + 127) / 254;
  return static_cast<int32_t>(std::clamp<int64_t>(pels, INT32_MIN, INT32_MAX));
}
inline int DpiOfPelsPerMetre(int32_t pels) {
  return static_cast<int>((static_cast<int64_t>(pels) * 254 + 5000) / 10000);
}

// Whether a resolution says how large the image is. Fewer than 10 dots per inch do not: a JPEG
// whose density has no unit carries only its aspect (often 1 x 1), and other files carry as
// little, so a page or a print made from them would be yards wide. Every size on paper asks this.
inline constexpr int kLeastSizingDpi = 10;
inline bool DpiGivesPhysicalSize(int64_t dpi) {
  return dpi >= kLeastSizingDpi;
}
inline bool GivesPhysicalSize(int32_t pels_per_metre) {
  return DpiGivesPhysicalSize(DpiOfPelsPerMetre(pels_per_metre));
}

// Files state one unit for both sides, so a file states a size only when both sides give one.
// Where a format can say "no unit", a pair that gives none is written so; where it cannot, see
// DpiForInchOnlyFormat.
inline bool DpiPairGivesPhysicalSize(int64_t x_dpi, int64_t y_dpi) {
  return DpiGivesPhysicalSize(x_dpi) && DpiGivesPhysicalSize(y_dpi);
}
inline bool GivesPhysicalSize(int32_t x_pels_per_metre, int32_t y_pels_per_metre) {
  return GivesPhysicalSize(x_pels_per_metre) && GivesPhysicalSize(y_pels_per_metre);
}

// A format whose resolution is always in dots per inch (PSD, PCX) writes a pair that gives no
// size as the 72 dpi programs assume of such files. A pair of zeros (nothing known) stays zeros,
// which each writes as it always has: PCX as zeros, PSD without a resolution block.
inline constexpr int kCustomaryDpi = 72;
struct TDpiPair {
  int32_t x = 0;
  int32_t y = 0;
};
inline TDpiPair DpiForInchOnlyFormat(int32_t x_dpi, int32_t y_dpi) {
  if (DpiPairGivesPhysicalSize(x_dpi, y_dpi) || (x_dpi == 0 && y_dpi == 0)) return {x_dpi, y_dpi};
  return {kCustomaryDpi, kCustomaryDpi};
}

// A file's pixels per metre as the dots per inch it states: times 0.0254, halves to even. The
// header probe and the PNG reader read a pHYs chunk so.
inline int64_t DpiOfMetricDensity(double pels_per_metre) {
  return RoundHalfEven(pels_per_metre * 0.0254);
}

// A density without a unit (x pixels across for every y down the same length: only the pixels'
// shape) held as a pair of dots per inch that gives no size: the nearest ratio of two whole
// numbers below kLeastSizingDpi, the smaller numbers on a tie. A side of zero says nothing, and
// the pair is zeros.
inline TDpiPair AspectAsUnsizedDpi(double x, double y) {
  if (!(x > 0) || !(y > 0)) return {};
  const double wanted = x / y;
  TDpiPair best{1, 1};
  for (int32_t a = 1; a < kLeastSizingDpi; ++a)
    for (int32_t b = 1; b < kLeastSizingDpi; ++b)
      if (std::abs(static_cast<double>(a) / b - wanted) <
          std::abs(static_cast<double>(best.x) / best.y - wanted))
        best = {a, b};
  return best;
}

// The unit a density was stated in, as far as a writer needs it. Whole dots per inch is what
// most files state, and what pixels per metre are shown and written as; a density a file stated
// in dots per centimetre keeps that unit, and its value (exact in pixels per metre), through a
// save in a format that can state it. Being stated in a unit, it gives a size however small.
enum class TDensityUnit : uint8_t { Inch, Centimetre };

inline bool GivesPhysicalSize(int32_t x_pels_per_metre, int32_t y_pels_per_metre,
                              TDensityUnit unit) {
  return unit == TDensityUnit::Centimetre || GivesPhysicalSize(x_pels_per_metre, y_pels_per_metre);
}

// Dots per centimetre as pixels per metre, and back to the nearest hundredth of a dot, as a
// rational's numerator over 100.
inline int32_t PelsPerMetreOfDpcm(double dpcm) {
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(dpcm * 100), 0, INT32_MAX));
}

// A resolution as the image holds it, in pixels per metre; 0 where nothing is known.
struct TPelsPerMetre {
  int32_t x = 0;
  int32_t y = 0;
};

// The pixels per metre the image holds for a pair of dots per inch, a side of 0 staying 0.
inline TPelsPerMetre PelsOfDpiPair(TDpiPair dpi) {
  return {dpi.x == 0 ? 0 : PelsPerMetreOfDpi(dpi.x), dpi.y == 0 ? 0 : PelsPerMetreOfDpi(dpi.y)};
}

// A density with the unit it was stated in.
struct TDensity {
  TPelsPerMetre pels;
  TDensityUnit unit = TDensityUnit::Inch;
};

// Whether pixels per metre are a whole number of dots per inch as writers store those (to the
// pixel, rounded or cut), rather than a density of their own in the metric unit.
inline bool IsWholeDpiInMetres(uint32_t pels) {
  return std::abs(static_cast<double>(DpiOfMetricDensity(pels)) / 0.0254 - pels) < 1.0;
}

// A PNG pHYs chunk's data (pixels per unit across and down, big-endian, then the unit: 1 the
// metre, 0 none) as the program holds it: a metric density that is whole dots per inch as those,
// any other in centimetres and exactly; one without a unit as its aspect. Data too short, or
// another unit, state nothing.
inline TDensity DensityOfPngPhysicalSize(std::span<const uint8_t> data) {
  constexpr size_t kBytes = 9;
  if (data.size() < kBytes) return {};
  const auto number = [&data](size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
           data[at + 3];
  };
  const uint32_t x = number(0);
  const uint32_t y = number(4);
  switch (data[8]) {
    case 1: {
      const auto whole = [](uint32_t pels) {
        return static_cast<int32_t>(std::min<uint32_t>(pels, INT32_MAX));
      };
      if (!IsWholeDpiInMetres(x) || !IsWholeDpiInMetres(y))
        return {{whole(x), whole(y)}, TDensityUnit::Centimetre};
      const auto dpi = [](uint32_t pels) {
        return static_cast<int32_t>(std::min<int64_t>(DpiOfMetricDensity(pels), INT32_MAX));
      };
      return {PelsOfDpiPair({dpi(x), dpi(y)})};
    }
    case 0:
      return {PelsOfDpiPair(AspectAsUnsizedDpi(x, y))};
    default:
      return {};
  }
}

// What a format that can say "no unit" writes for a pair that gives no size: its aspect, or
// square pixels when a side is unknown.
inline TDpiPair AspectOfUnsizedPair(int32_t x_dpi, int32_t y_dpi) {
  if (x_dpi <= 0 || y_dpi <= 0) return {1, 1};
  return {x_dpi, y_dpi};
}

// The JPEG and PCX codecs' view: a factor of 39.37007874, halves rounded to even.
inline constexpr double kPelsPerMetrePerDpi = 39.37007874;
inline int64_t PelsPerMetreByFactor(double dpi) {
  return RoundHalfEven(dpi * kPelsPerMetrePerDpi);
}
inline int64_t DpiByFactor(double pels_per_metre) {
  return RoundHalfEven(pels_per_metre / kPelsPerMetrePerDpi);
}

}  // namespace plat
