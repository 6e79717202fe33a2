#pragma once
// Decodes the JPEG pictures of a package, keeping only what a player can show: the part of the
// picture that falls on the screen (or on the window the player is given), or the whole picture
// reduced towards the size it is drawn at. A picture whose header claims billions of pixels thus
// costs a screenful of memory and time, and one whose decoding would need more than the players
// allow is refused before its pixels are decoded.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <span>

namespace players {

// The part of a picture that a player keeps.
struct PicturePart {
  QSize Whole;    // the picture's size, as its header says
  QPoint Origin;  // where Pixels' top-left corner lies in the whole picture
  QImage Pixels;  // RGB32
};

// Where a player shows a picture of size `whole`: the rectangle of it that can be seen.
using VisiblePart = std::function<QRect(QSize whole)>;

// Decodes the part of the picture that `visible` names (cut to the picture). Throws
// std::runtime_error with the reason.
PicturePart DecodeJpegPart(std::span<const uint8_t> bytes, const VisiblePart& visible);

// Decodes the whole picture, reduced by halving steps down to an eighth while it stays at least
// `at_least` in both directions (a smaller picture keeps its size). Throws std::runtime_error.
PicturePart DecodeJpegReduced(std::span<const uint8_t> bytes, QSize at_least);

// A picture shown in a window of at most `screen`, at the window's top-left corner where it is
// the larger, centred where it is the smaller: the top-left part of it is seen.
VisiblePart TopLeftPart(QSize screen);
// A picture centred in a window of `screen`, cut equally on both sides where it is the larger.
VisiblePart CentredPart(QSize screen);

}  // namespace players
