/*
 * Computes where text anchored in one of nine grid cells goes, and where the tiles of a frame set
 * go, then merges those tiles onto an image control. AnchorPosition is pure arithmetic on
 * AnchorMetrics, while subGetAnchorPosition first reads those metrics from the control.
 * FrameTilePlaces lays out corners, repeated edge tiles and the optional extra pieces in drawing
 * order. subDrawFrame may first enlarge the image with Crop, then merges every placed tile in
 * single merge style.
 */
#include "app/tasks/frame_drawing.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/tasks/bitmap_merge.h"
#include "app/tasks/task_artwork.h"

namespace tasks {

namespace {

using pictavo::ax::ImageBoxProxy;

// Half to even under the default mode: 32.5 gives 32, 33.5 gives 34.
int32_t HalfEven(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

// Along an axis: start, middle or end for a piece of `extent` in `space`.
int32_t Aligned(int place, int32_t space, int32_t extent) {
  // Place 0 is the start, 1 is centred, and anything else the end. With space 100 and extent 35
  // these give 0, 32 and 65.
  return place == 0 ? 0 : place == 1 ? HalfEven((space - extent) / 2.0) : space - extent;
}

// x of a horizontal text's column under each justification.
int32_t ColumnX(int column, const AnchorMetrics& m) {
  // x is the text's left edge, centre or right edge by justification. With W 200 and tw 50, left
  // gives 0, 75, 150; centre 25, 100, 175; right 50, 125, 200.
  const double W = m.imageWidth, tw = m.textWidth;
  switch (m.justify) {
    case 0:
      return Aligned(column, m.imageWidth, m.textWidth);
    case 1:
      return column == 0 ? HalfEven(tw / 2) : column == 1 ? HalfEven(W / 2) : HalfEven(W - tw / 2);
    default:
      return column == 0 ? m.textWidth : column == 1 ? HalfEven((tw + W) / 2) : m.imageWidth;
  }
}

// x of a vertical text's column: the text stands to the left of x.
int32_t VerticalX(int column, const AnchorMetrics& m) {
  // Columns are spaced by textHeight, since vertical text is textHeight wide; with height 20 and
  // width 200 they give 20, 110, 200.
  return column == 0   ? m.textHeight
         : column == 1 ? HalfEven((static_cast<double>(m.textHeight) + m.imageWidth) / 2)
                       : m.imageWidth;
}

struct Size {
  int32_t w, h;
};

Size SizeOf(const plat::TBitmap& picture) {
  return {picture.Width(), picture.Height()};
}

// Each tile has its own position, so both merge offsets are set before every merge.
void MergeAt(ImageBoxProxy& box, const plat::TBitmap& picture, int32_t left, int32_t top) {
  box.put_MergeTop(top);
  box.put_MergeLeft(left);
  MergeBitmap(box, picture);
}

}  // namespace

bool IsGridAnchor(int16_t anchor) {
  return anchor >= 0 && anchor <= 8;
}

void AnchorPosition(uint8_t orientation, int16_t anchor, const AnchorMetrics& m, int32_t& x,
                    int32_t& y) {
  if (!IsGridAnchor(anchor)) return;
  // Anchor 5 is row 1, column 2: middle right.
  const int row = anchor / 3, column = anchor % 3;
  if (orientation == 0) {
    y = Aligned(row, m.imageHeight, m.textHeight);
    x = ColumnX(column, m);
  } else {
    x = VerticalX(column, m);
    // Vertical text runs textWidth downward, so rows align that length.
    y = Aligned(row, m.imageHeight, m.textWidth);
  }
}

void subGetAnchorPosition(uint8_t orientation, int16_t anchor, ImageBoxProxy& box,
                          const QString& text, int32_t& x, int32_t& y) {
  if (!IsGridAnchor(anchor)) return;
  const std::u16string utf16 = text.toStdU16String();
  AnchorMetrics metrics;
  metrics.imageWidth = box.get_ImageWidth();
  metrics.imageHeight = box.get_ImageHeight();
  metrics.justify = static_cast<int32_t>(box.get_TextJustify());
  metrics.textWidth = box.get_TextWidth(utf16);
  metrics.textHeight = box.get_TextHeight(utf16);
  AnchorPosition(orientation, anchor, metrics, x, y);
}

std::vector<TilePlace> FrameTilePlaces(int16_t set, int32_t W, int32_t H, bool withExtraPieces) {
  const auto& tiles = FrameSet(set);
  // The middle tiles of both rows step by TM.w from T.w, and the side tiles step by L.h. The
  // bottom row reuses the top row's widths T.w, TM.w and TR.w.
  const Size T = SizeOf(tiles[pTop_left]), TM = SizeOf(tiles[pTop_middle]),
             TR = SizeOf(tiles[pTop_right]), L = SizeOf(tiles[pleft]), R = SizeOf(tiles[pRight]),
             BL = SizeOf(tiles[pBottom_left]);
  std::vector<TilePlace> places;
  const auto place = [&places](const plat::TBitmap& picture, int32_t left, int32_t top) {
    places.push_back({&picture, left, top});
  };

  place(tiles[pTop_left], 0, 0);
  // Tiles repeat while x < W, so the last may run past the edge. The top-right corner is drawn
  // after them over the row's end. With W 100, T.w 20 and TM.w 30, tiles go at 20, 50 and 80.
  for (int32_t x = T.w; x < W; x += TM.w) place(tiles[pTop_middle], x, 0);
  place(tiles[pTop_right], W - TR.w, 0);

  const auto& pieces = Artwork().ExtraPieces;
  const Size piece = SizeOf(pieces[left_top]);
  int32_t y = T.h;
  // With the extra pieces, the side tiles start below the two upper pieces. Their height is taken
  // from left_top.
  if (withExtraPieces) {
    place(pieces[left_top], 0, y);
    place(pieces[right_top], W - piece.w, y);
    y += piece.h;
  }
  for (; y < H; y += L.h) {
    place(tiles[pleft], 0, y);
    place(tiles[pRight], W - R.w, y);
  }
  if (withExtraPieces) {
    // The lower extra pieces sit at H - (T.h + piece.h), measured with the top-left corner's
    // height.
    const int32_t above = H - (T.h + piece.h);
    place(pieces[left_bottom], 0, above);
    place(pieces[right_bottom], W - SizeOf(pieces[right_bottom]).w, above);
  }

  // The bottom row is laid last, so it covers side tiles that ran past H - BL.h.
  const int32_t bottom = H - BL.h;
  place(tiles[pBottom_left], 0, bottom);
  for (int32_t x = T.w; x < W; x += TM.w) place(tiles[pBottom_middle], x, bottom);
  place(tiles[pBottom_right], W - TR.w, bottom);
  return places;
}

void subDrawFrame(ImageBoxProxy& box, int16_t set, uint8_t enlarge, bool withExtraPieces) {
  const auto& tiles = FrameSet(set);
  // The enlargement uses the side tiles' widths and the top-left and bottom-left heights, so the
  // frame lands on the added border.
  if (enlarge == 1)
    box.Crop(-tiles[pleft].Width(), -tiles[pTop_left].Height(),
             tiles[pRight].Width() + box.get_ImageWidth() - 2,
             tiles[pBottom_left].Height() + box.get_ImageHeight() - 2);
  // Read after the optional Crop, so the tiles are laid out on the enlarged size.
  const int32_t W = box.get_ImageWidth(), H = box.get_ImageHeight();
  box.put_MergeStyle(pictavo::ax::TxWMStyle{1});  // wmSingle
  for (const TilePlace& place : FrameTilePlaces(set, W, H, withExtraPieces))
    MergeAt(box, *place.picture, place.left, place.top);
}

}  // namespace tasks
