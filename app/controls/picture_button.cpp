/*
 * Draws a picture at the left of an existing button's face. A PictureButton is a child object of
 * the button, found again by its object name, and it replaces each of the button's paint events.
 * On every paint, Face renders the button as its style draws it, and Combine ANDs the picture,
 * flattened on white, onto that image: white leaves the face as it is and darker pixels darken it.
 * Attach also pads the caption with leading spaces, which pushes the text right, clear of the
 * picture. Attaching again only swaps the picture.
 */
#include "app/controls/picture_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

namespace velmora {

namespace {

constexpr int kPictureLeft = 5;
constexpr int kRightMargin = 7;  // the picture never covers the face's last pixels
// The room left at the right end of a padded caption, smaller when the caption holds '&'.
constexpr int kMarginWithMnemonic = 5, kMarginPlain = 11;

// Transparent pixels become white, which leaves the face unchanged under Combine's AND.
QImage OnWhite(const QImage& picture) {
  QImage ground(picture.size(), QImage::Format_RGB32);
  ground.fill(Qt::white);
  QPainter painter(&ground);
  painter.drawImage(0, 0, picture);
  return ground;
}

}  // namespace

PictureButton::PictureButton(QAbstractButton* button, const QImage& picture)
    : QObject(button), button_(button), picture_(OnWhite(picture)) {
  setObjectName(QStringLiteral("PictureButton"));
}

PictureButton* PictureButton::Of(const QAbstractButton* button) {
  // Only a direct child with this exact name counts.
  return button->findChild<PictureButton*>(QStringLiteral("PictureButton"),
                                           Qt::FindDirectChildrenOnly);
}

PictureButton* PictureButton::Attach(QAbstractButton* button, const QImage& picture) {
  // A second Attach only replaces the picture, so the caption is padded just once.
  if (PictureButton* attached = Of(button)) {
    attached->picture_ = OnWhite(picture);
    button->update();
    return attached;
  }
  auto* attached = new PictureButton(button, picture);
  button->setText(PaddedCaption(button->text(), button->font(), button->width()));
  button->installEventFilter(attached);
  button->update();
  return attached;
}

void PictureButton::Detach(QAbstractButton* button) {
  if (PictureButton* attached = Of(button)) {
    button->removeEventFilter(attached);
    delete attached;
    button->update();
  }
}

QString PictureButton::PaddedCaption(const QString& caption, const QFont& font, int width) {
  const int margin = caption.contains(QLatin1Char('&')) ? kMarginWithMnemonic : kMarginPlain;
  const QFontMetrics metrics(font);
  QString padded = caption;
  // Spaces go in one at a time until the caption's width reaches width minus the margin. For a
  // 75-pixel button without '&' that is 64 pixels. A width of 0 or less adds no spaces.
  for (int step = 0; step < width; ++step) {
    padded.prepend(QLatin1Char(' '));
    if (metrics.horizontalAdvance(padded) >= width - margin) break;
  }
  return padded;
}

int PictureButton::WidthShowing(const QImage& picture) {
  // Wider than the clip of Combine needs (picture + kRightMargin), so the picture sits centred.
  return kPictureLeft + picture.width() + kPictureLeft;
}

QImage PictureButton::Combine(const QImage& face, const QImage& picture) {
  QImage result = face.convertToFormat(QImage::Format_RGB32);
  const QImage ground = picture.format() == QImage::Format_RGB32 ? picture : OnWhite(picture);
  // Centres the picture vertically, rounding halves away from zero. A 16-pixel picture on a
  // 23-pixel face starts at 3.5, so at row 4.
  const int top = static_cast<int>(std::lround(face.height() / 2.0 - ground.height() / 2.0));
  QPainter painter(&result);
  // Clips from x = 5 to two pixels short of the face's right edge.
  painter.setClipRect(kPictureLeft, top, face.width() - kRightMargin, face.height());
  // Bitwise AND: white picture pixels keep the face's colour and black ones turn it black.
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(kPictureLeft, top, ground);
  return result;
}

QImage PictureButton::Face() const {
  QImage face(button_->size(), QImage::Format_RGB32);
  // A flat button paints no ground of its own: it shows what lies behind it.
  const QWidget* behind = button_->parentWidget() ? button_->parentWidget() : button_;
  // The ground comes from the parent's background role, or from the button's own when it has no
  // parent.
  face.fill(behind->palette().color(behind->backgroundRole()));
  // The face as the button paints it itself.
  QStyleOptionButton option;
  option.initFrom(button_);
  option.text = button_->text();
  option.icon = button_->icon();
  option.iconSize = button_->iconSize();
  option.features = QStyleOptionButton::None;
  if (const auto* push = qobject_cast<const QPushButton*>(button_)) {
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
  }
  if (button_->isDown()) option.state |= QStyle::State_Sunken;
  if (button_->isChecked()) option.state |= QStyle::State_On;
  // Raised only when the button is neither flat nor down.
  if (!(option.features & QStyleOptionButton::Flat) && !button_->isDown())
    option.state |= QStyle::State_Raised;
  QPainter painter(&face);
  painter.setFont(button_->font());
  painter.setPen(button_->palette().color(button_->foregroundRole()));
  painter.setBrush(button_->palette().brush(button_->backgroundRole()));
  button_->style()->drawControl(QStyle::CE_PushButton, &option, &painter, button_);
  return face;
}

bool PictureButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched != button_ || event->type() != QEvent::Paint)
    return QObject::eventFilter(watched, event);
  const QImage combined = Combine(Face(), picture_);
  QPainter screen(button_);
  screen.drawImage(QPoint(0, 0), combined);
  // Returning true stops the button from painting over the combined image.
  return true;
}

}  // namespace velmora
