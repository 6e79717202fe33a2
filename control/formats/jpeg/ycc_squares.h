#pragma once
// Palette pictures for the JPEG writer: each index's luma and colour differences from tables, and
// the colour differences averaged over squares of 2 x 2 pixels, all exactly as libjpeg's colour
// conversion and 2 x 2 sampling compute them from the same pixels in colour.
#include <array>
#include <cstdint>

#include "platform/graphics/color.h"

namespace pictavo {

struct TYccTables {
  std::array<uint8_t, 256> luma{}, blue{}, red{};
  // The three values of an index in bits 0, 16 and 32 of one word: four words add up without
  // carrying into each other.
  std::array<uint64_t, 256> words{};
};
// Entries past the end of a short palette are black, as a pixel holding such an index shows.
TYccTables YccTablesOf(const plat::TColorTable& palette);

// Two picture rows of indices, and what their squares give: both rows' lumas and one row of each
// colour difference.
struct TSquareRows {
  const uint8_t* upper;
  const uint8_t* lower;
  uint8_t* luma_upper;
  uint8_t* luma_lower;
  uint8_t* blue;
  uint8_t* red;
};

enum class TLanes { Portable, Widest };

// `count` squares from the rows' first column on; the rows' first square is square
// `first_square` of the picture row, which sets its rounding (1 and 2 by turns). Widest takes the
// processor's widest byte lanes where it has them; both give the same bytes.
void SampleSquares(const TYccTables& tables, const TSquareRows& rows, int first_square, int count,
                   TLanes lanes = TLanes::Widest);

}  // namespace pictavo
