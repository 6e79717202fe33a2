/*
 * Shows the greeting. A FireworksView paints the engine's layer and the bright sparks of the last
 * tick, and reports presses, clicks and double clicks as signals. The window keeps one rocket: a
 * click starts the tick timer, relaunches that rocket from the last press point and plays the
 * sound, and every tick moves the engine and repaints the view. The F key toggles full screen with
 * the picture centred, while any other typing key or a double click ends the window.
 */
#include "app/output/players/greeting/greeting_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace players::greeting {

namespace {

QColor FromBgr(uint32_t colour) {
  // Colours are stored as 0x00BBGGRR, so red is the low byte.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The program's icon: a burst of eight rays.
QIcon GreetingIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(20, 24, 48));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor rays[] = {QColor(255, 210, 80), QColor(255, 90, 90)};
  for (int i = 0; i < 8; ++i) {
    painter.setPen(QPen(rays[i % 2], 2.5, Qt::SolidLine, Qt::RoundCap));
    // Rays at 45° steps run from radius 5 to radius 13 around the centre, in alternating colours.
    const double a = i * M_PI / 4;
    painter.drawLine(QPointF(16 + 5 * std::cos(a), 16 + 5 * std::sin(a)),
                     QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
  }
  return QIcon(pixmap);
}

}  // namespace

FireworksView::FireworksView(const fireworks::FireworksEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
  // The layer covers the whole view, so Qt need not erase it before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FireworksView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, engine_.Layer());
  for (const fireworks::BrightPoint& point : engine_.BrightPoints()) {
    painter.setPen(FromBgr(point.Color));
    painter.drawPoint(point.Position);
  }
}

void FireworksView::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->position());
}

void FireworksView::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the view is no click.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void FireworksView::mouseDoubleClickEvent(QMouseEvent*) {
  emit doubleClicked();
}

GreetingWindow::GreetingWindow(const QImage& picture, std::function<void()> play_sound)
    : picture_size_(picture.size()),
      engine_(picture, kRocketSpeed, kTrailAlpha, random_, fireworks::GreetingKind),
      play_sound_(std::move(play_sound)),
      view_(new FireworksView(engine_, this)) {
  setWindowIcon(GreetingIcon());
  // The one rocket that Launch reuses.
  engine_.Rockets().emplace_back();
  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.setInterval(kTickMs);
  timer2_.setInterval(kLaunchMs);
  connect(&timer1_, &QTimer::timeout, this, &GreetingWindow::Tick);
  connect(&timer2_, &QTimer::timeout, this, &GreetingWindow::Launch);
  connect(view_, &FireworksView::pressed, this, [this](QPointF position) {
    pressed_ = QPoint(static_cast<int>(std::nearbyint(position.x())),
                      static_cast<int>(std::nearbyint(position.y())));
  });
  connect(view_, &FireworksView::clicked, this, &GreetingWindow::Click);
  connect(view_, &FireworksView::doubleClicked, this, &GreetingWindow::End);
  view_->setGeometry(QRect(QPoint(0, 0), picture_size_));
  resize(picture_size_);
}

void GreetingWindow::Tick() {
  engine_.Tick();
  view_->update();
}

void GreetingWindow::Click() {
  timer1_.start();
  Launch();
  play_sound_();
}

void GreetingWindow::Launch() {
  // Sparks of a burst still running stop moving once Exploded is cleared, and the next burst
  // clears them.
  fireworks::FireworkRocket& rocket = engine_.Rockets().front();
  rocket.X = static_cast<float>(pressed_.x());
  rocket.Y = static_cast<float>(pressed_.y());
  // The press lies inside the view, so the first tick already takes Y above this line: in a
  // 480-high view, a press at y 300 bursts on that tick near the press point.
  rocket.TargetY = static_cast<int16_t>(view_->height());
  // The colour stays below pure white.
  rocket.Color = static_cast<uint32_t>(std::floor(engine_.Random().Next() * 16777215.0));
  rocket.Exploded = false;
}

void GreetingWindow::ToggleFullScreen() {
  full_screen_ = !full_screen_;
  if (full_screen_) {
    // Where no window manager acts on the state, the size is set as well.
    if (screen()) setGeometry(screen()->geometry());
    // Only the full-screen bit changes, so other window states are kept.
    setWindowState(windowState() | Qt::WindowFullScreen);
  } else {
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    // Leaving full screen shrinks the window back to the picture's size.
    resize(picture_size_);
  }
  PlacePicture();
}

void GreetingWindow::PlacePicture() {
  if (!full_screen_) {
    view_->move(0, 0);
    return;
  }
  // The picture is centred where the window is larger, otherwise placed at 0 on that axis: a
  // 1920-wide screen and an 800-wide picture give x 560.
  view_->move(width() > view_->width() ? (width() - view_->width()) / 2 : 0,
              height() > view_->height() ? (height() - view_->height()) / 2 : 0);
}

void GreetingWindow::End() {
  timer1_.stop();
  timer2_.stop();
  close();
}

void GreetingWindow::keyPressEvent(QKeyEvent* event) {
  // Keys that type nothing (Shift, arrows) are no key press of their own.
  if (event->text().isEmpty()) return;
  if (event->text() == QStringLiteral("f"))
    ToggleFullScreen();
  else
    End();
}

void GreetingWindow::mouseDoubleClickEvent(QMouseEvent*) {
  End();
}

void GreetingWindow::resizeEvent(QResizeEvent*) {
  // The full-screen size may arrive only after the state change, so the picture is placed again on
  // each resize.
  PlacePicture();
}

}  // namespace players::greeting
