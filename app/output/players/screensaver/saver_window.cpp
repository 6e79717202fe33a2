/*
 * Runs the full-screen screensaver and its preview by driving a fireworks engine from four timers.
 * The timers tick and repaint, launch rockets, call the sound callback, and step through the
 * package's pictures. Each new picture is decoded, centred, and handed to the engine together with
 * a snapshot of what the window showed there. The engine's layer therefore starts from the old
 * image. The animation and launch timers and the sound run only outside the preview, and only
 * there do clicks and keys emit ended.
 */
#include "app/output/players/screensaver/saver_window.h"

#include <QPainter>
#include <cmath>

#include "platform/graphics/system_colors.h"

namespace players::screensaver {

namespace {

QColor FromBgr(uint32_t colour) {
  const plat::TColor rgb = plat::ColorToRGB(colour);
  return QColor(plat::GetRValue(rgb), plat::GetGValue(rgb), plat::GetBValue(rgb));
}

// A rocket's sparks before its burst sizes them.
constexpr size_t kLaunchSparks = 11;

}  // namespace

SaverWindow::SaverWindow(const PicturePart& first, PictureSource pictures,
                         const SaverSettings& settings, bool preview,
                         fireworks::RandomSource& random, std::function<void()> play_sound,
                         std::function<void(const QString&)> report)
    : pictures_(std::move(pictures)),
      preview_(preview),
      background_(FromBgr(settings.BgColor)),
      current_picture_(first.Pixels),
      picture_rect_(QPoint(0, 0), first.Pixels.size()),
      kinds_(settings.Kinds),
      engine_(first.Pixels, static_cast<int16_t>(settings.RocketSpeed),
              static_cast<uint8_t>(settings.TailLength), random,
              [this](fireworks::RandomSource& r) { return ScreensaverKind(r, kinds_); }),
      play_sound_(std::move(play_sound)),
      report_(std::move(report)) {
  // Both paint paths fill the whole window first, so Qt need not clear it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.setInterval(kTickMs);
  timer2_.setInterval(settings.LaunchRate);
  sound_timer_.setInterval(kSoundMs);
  show_timer_.setInterval(settings.Transition * 1000);
  connect(&timer1_, &QTimer::timeout, this, &SaverWindow::Tick);
  connect(&timer2_, &QTimer::timeout, this, &SaverWindow::Launch);
  connect(&sound_timer_, &QTimer::timeout, this, [this] { play_sound_(); });
  connect(&show_timer_, &QTimer::timeout, this, &SaverWindow::NextPicture);
  if (!preview_) {
    timer1_.start();
    timer2_.start();
    if (settings.PlayMusic) sound_timer_.start();
  }
  // A single picture never changes, so the show timer runs only with two or more, in the preview
  // too.
  if (pictures_.Count > 1) show_timer_.start();
}

void SaverWindow::SetDesktop(const QImage& desktop) {
  desktop_ = desktop;
  update();
}

void SaverWindow::Launch() {
  std::vector<fireworks::FireworkRocket>& rockets = engine_.Rockets();
  // A rocket whose Y is kFinished is free for reuse, which keeps the vector short; a new one is
  // appended only while fewer than kMostRockets exist.
  auto rocket = std::find_if(rockets.begin(), rockets.end(),
                             [](const auto& r) { return r.Y == fireworks::kFinished; });
  if (rocket == rockets.end()) {
    if (rockets.size() >= kMostRockets) return;
    rocket = rockets.emplace(rockets.end());
  }
  fireworks::RandomSource& random = engine_.Random();
  rocket->X = static_cast<float>(std::floor(random.Next() * width()));
  rocket->Y = static_cast<float>(height());
  rocket->TargetY = static_cast<int16_t>(std::nearbyint(random.Next() * height()));
  rocket->Color = static_cast<uint32_t>(std::floor(random.Next() * 16777215.0));
  rocket->Exploded = false;
  rocket->Particles.assign(kLaunchSparks, fireworks::FireworkParticle{});
}

void SaverWindow::Tick() {
  engine_.Tick();
  update();
}

void SaverWindow::NextPicture() {
  // Wraps round: with three pictures, picture 2 is followed by picture 0.
  const size_t next = current_ + 1 < pictures_.Count ? current_ + 1 : 0;
  try {
    current_picture_ = pictures_.Decode(next).Pixels;
  } catch (const std::exception& e) {
    show_timer_.stop();
    // The line of the picture in the package's index.
    report_(QString::fromStdString(e.what()) + QStringLiteral("\r\n") + QString::number(next + 1));
    SubEnd();
    return;
  }
  // current_ advances only after a successful decode, so a fault leaves the old picture in place.
  current_ = next;
  const QRect area = CentredRect(current_picture_.size());
  // Backdrop paints the old layer at the old picture_rect_, so it is evaluated before
  // picture_rect_ takes the new area.
  engine_.SetPicture(current_picture_, Backdrop(area));
  picture_rect_ = area;
  if (preview_) LayOutPreview();
  update();
}

void SaverWindow::SubEnd() {
  if (preview_) return;
  show_timer_.stop();
  timer1_.stop();
  timer2_.stop();
  sound_timer_.stop();
  emit ended();
}

QRect SaverWindow::CentredRect(QSize size) const {
  // A picture wider or taller than the window starts at 0 on that axis and is cut at the far edge;
  // e.g. 800x600 in a 1024x768 window lands at (112, 84).
  return QRect(QPoint(width() > size.width() ? (width() - size.width()) / 2 : 0,
                      height() > size.height() ? (height() - size.height()) / 2 : 0),
               size);
}

void SaverWindow::CentrePicture() {
  picture_rect_ = CentredRect(picture_rect_.size());
}

void SaverWindow::LayOutPreview() {
  preview_picture_ =
      current_picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void SaverWindow::PaintPicture(QPainter& painter) const {
  painter.fillRect(rect(), background_);
  if (!desktop_.isNull()) painter.drawImage(0, 0, desktop_);
  painter.drawImage(picture_rect_.topLeft(), engine_.Layer());
}

QImage SaverWindow::Backdrop(QRect area) const {
  QImage backdrop(area.size(), QImage::Format_RGB32);
  QPainter painter(&backdrop);
  // Shifts window coordinates so that area's top-left lands on the image's origin.
  painter.translate(-area.topLeft());
  PaintPicture(painter);
  return backdrop;
}

void SaverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (preview_) {
    painter.fillRect(rect(), background_);
    painter.drawImage(0, 0, preview_picture_);
    return;
  }
  PaintPicture(painter);
  // Sparks go on top of the picture, one pixel each.
  for (const fireworks::BrightPoint& point : engine_.BrightPoints()) {
    painter.setPen(FromBgr(point.Color));
    painter.drawPoint(point.Position);
  }
}

void SaverWindow::mousePressEvent(QMouseEvent*) {
  SubEnd();
}

void SaverWindow::keyPressEvent(QKeyEvent*) {
  SubEnd();
}

void SaverWindow::resizeEvent(QResizeEvent*) {
  // The preview rescales to the new size; full screen keeps the picture's size and only recentres
  // it.
  if (preview_)
    LayOutPreview();
  else
    CentrePicture();
}

}  // namespace players::screensaver
