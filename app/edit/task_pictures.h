#pragma once
// The pictures that stand for the choices of the Frame, Mask and Shadow panels: each frame and
// shadow drawn around a plain white place where the image would be, each mask as it is.
#include <QPixmap>
#include <QSize>

namespace edit {

// Frame picture set `set` (0 to 15; 8 to 15 are the shadows) scaled to `size`; set 4 with its
// extra pieces, as its preview draws it.
QPixmap FrameChoicePicture(int set, const QSize& size);
// Mask `index` (0 to 7) scaled to `size`.
QPixmap MaskChoicePicture(int index, const QSize& size);

}  // namespace edit
