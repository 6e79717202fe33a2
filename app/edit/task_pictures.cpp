#include "app/edit/task_pictures.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "app/tasks/frame_drawing.h"
#include "app/tasks/task_artwork.h"
#include "platform/graphics/qimage_view.h"

namespace edit {

namespace {

// The frame set whose extra pieces its drawing adds.
constexpr int kSetWithExtraPieces = 4;

QPixmap Scaled(const QImage& picture, const QSize& size) {
  return QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

QPixmap FrameChoicePicture(int set, const QSize& size) {
  const tasks::FrameTiles& tiles = tasks::FrameSet(set);
  // A place four corner tiles wide and as much taller as the picture is, so that every frame
  // shows its corners, its edges and the image's place inside in the same proportions.
  const int corner = std::max(tiles[tasks::pTop_left].Width(), tiles[tasks::pTop_right].Width());
  const int width = 4 * corner;
  const int height = std::max(width * size.height() / std::max(size.width(), 1),
                              3 * tiles[tasks::pTop_left].Height());
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  for (const tasks::TilePlace& place :
       tasks::FrameTilePlaces(static_cast<int16_t>(set), width, height, set == kSetWithExtraPieces))
    painter.drawImage(place.left, place.top, plat::ToQImage(*place.picture));
  painter.end();
  return Scaled(picture, size);
}

QPixmap MaskChoicePicture(int index, const QSize& size) {
  return Scaled(plat::ToQImage(tasks::MaskPicture(index)), size);
}

}  // namespace edit
