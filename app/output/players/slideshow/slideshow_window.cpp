/*
 * Runs a slide show in a frameless window sized to the screen. ShowImage decodes only the centred,
 * screen-sized part of a package entry into the picture label, then places that label where it
 * would sit if the whole picture were centred. A bar of GlyphButtons at the bottom centre, and the
 * Escape, Left and Right keys, step through the images, play, pause or close the show. Previous,
 * Next, Pause and Exit stop the timer, Play starts it, and each tick shows the next entry,
 * wrapping to 0. current_ and shown_ change only when an image decodes; any failure stops the
 * timer and emits failed.
 */
#include "app/output/players/slideshow/slideshow_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/output/players/support/jpeg_part.h"
#include "platform/graphics/system_colors.h"

namespace players::slideshow {

namespace {

// Where one glyph's button sits in the bar: its left edge and width in pixels; its height is
// kBarHeight.
struct ButtonPlace {
  Glyph glyph;
  int left;
  int width;
};

// In pixels of the bar; Pause starts beyond the bar's visible width and takes Play's place when
// the show plays.
constexpr std::array<ButtonPlace, 5> kButtons = {{
    {Glyph::kPrevious, 0, 70},
    {Glyph::kPlay, 70, 53},
    {Glyph::kNext, 123, 70},
    {Glyph::kExit, 193, 66},
    {Glyph::kPause, 280, 53},
}};

// Passes the stored value through plat::ColorToRGB before splitting it into red, green and blue
// for Qt.
QColor BackColor(int32_t value) {
  const plat::TColor rgb = plat::ColorToRGB(static_cast<plat::TColor>(value));
  return QColor(plat::GetRValue(rgb), plat::GetGValue(rgb), plat::GetBValue(rgb));
}

// The timer's period: the interval's seconds, at least one.
int PeriodMs(int16_t interval) {
  // A zero or negative interval gives 1000 ms; an interval of 4 gives 4000 ms.
  return std::max<int>(interval, 1) * 1000;
}

}  // namespace

// Both pixmaps are drawn once here at the button's full size, so painting only picks one of them.
GlyphButton::GlyphButton(Glyph glyph, int left, int width, QWidget* bar)
    : QWidget(bar),
      normal_(DrawGlyph(glyph, QSize(width, SlideShowWindow::kBarHeight), false)),
      pressed_(DrawGlyph(glyph, QSize(width, SlideShowWindow::kBarHeight), true)) {
  // Left is measured from the bar, not the window; each button fills the bar's height.
  setGeometry(left, 0, width, SlideShowWindow::kBarHeight);
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QPainter(this).drawPixmap(0, 0, down_ ? pressed_ : normal_);
}

void GlyphButton::mousePressEvent(QMouseEvent* event) {
  // Presses of other mouse buttons leave the glyph unchanged.
  if (event->button() != Qt::LeftButton) return;
  down_ = true;
  update();
}

void GlyphButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a quick double click is another press, so Next twice goes two images on.
  mousePressEvent(event);
}

void GlyphButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!down_ || event->button() != Qt::LeftButton) return;
  down_ = false;
  update();
  // down_ is cleared even when the release falls outside, so dragging off and releasing cancels
  // the click and restores the normal glyph.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

SlideShowWindow::SlideShowWindow(const output::package::PackageReader& package, QSize screen_size)
    : package_(package),
      screen_size_(screen_size),
      picture_(new QLabel(this)),
      bar_(new QWidget(this)) {
  setWindowFlag(Qt::FramelessWindowHint);
  setGeometry(QRect(QPoint(0, 0), screen_size));
  QPalette colours = palette();
  // With auto-fill, this colour fills the window around a picture smaller than the screen.
  colours.setColor(QPalette::Window, BackColor(package.Options().BackColor));
  setPalette(colours);
  setAutoFillBackground(true);
  // A double click on the picture is one on the window.
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bar_->resize(kBarWidth, kBarHeight);
  // Each button is stored under its glyph's numeric value, the index that Button() reads back.
  for (const ButtonPlace& place : kButtons)
    buttons_[static_cast<size_t>(place.glyph)] =
        new GlyphButton(place.glyph, place.left, place.width, bar_);
  connect(Button(Glyph::kPrevious), &GlyphButton::clicked, this, &SlideShowWindow::Previous);
  connect(Button(Glyph::kNext), &GlyphButton::clicked, this, &SlideShowWindow::Next);
  connect(Button(Glyph::kPlay), &GlyphButton::clicked, this, &SlideShowWindow::Play);
  connect(Button(Glyph::kPause), &GlyphButton::clicked, this, &SlideShowWindow::Pause);
  connect(Button(Glyph::kExit), &GlyphButton::clicked, this, &SlideShowWindow::Exit);
  timer_.setInterval(PeriodMs(package.Options().Interval));
  // Each tick advances one image and wraps: with 4 entries, image 3 goes to 0. An empty package
  // gives 0, which ShowImage reports as a failure, stopping the timer.
  connect(&timer_, &QTimer::timeout, this, [this] {
    const int count = static_cast<int>(package_.Entries().size());
    ShowImage(count == 0 ? 0 : (current_ + 1) % count);
  });
  // Runs once the geometry above is set, so the bar starts at the bottom centre.
  PlaceBar();
}

bool SlideShowWindow::Start() {
  return ShowImage(0);
}

void SlideShowWindow::Previous() {
  timer_.stop();
  const int count = static_cast<int>(package_.Entries().size());
  // From image 0 this wraps to count - 1. In an empty package that is -1, which ShowImage answers
  // with its no-image failure before the index is used.
  ShowImage(current_ == 0 ? count - 1 : current_ - 1);
}

void SlideShowWindow::Next() {
  timer_.stop();
  const int count = static_cast<int>(package_.Entries().size());
  // From the last image this wraps to 0: with 3 entries, image 2 goes to 0.
  ShowImage(current_ + 1 >= count ? 0 : current_ + 1);
}

void SlideShowWindow::Play() {
  Button(Glyph::kPlay)->hide();
  // Pause takes Play's exact position before it is shown, since its own place in kButtons lies
  // beyond the bar's visible width.
  Button(Glyph::kPause)->move(Button(Glyph::kPlay)->pos());
  Button(Glyph::kPause)->show();
  // The first tick comes one full period after Play, so the current image stays up for that long.
  timer_.start();
}

void SlideShowWindow::Pause() {
  timer_.stop();
  Button(Glyph::kPause)->hide();
  Button(Glyph::kPlay)->show();
}

void SlideShowWindow::Exit() {
  timer_.stop();
  close();
}

bool SlideShowWindow::ShowImage(int k) {
  const int count = static_cast<int>(package_.Entries().size());
  QString reason;
  if (count == 0) {
    reason = QStringLiteral("The slide show holds no image.");
  } else {
    try {
      // Only what the screen-filling window can show of the picture is decoded and kept.
      PicturePart part =
          DecodeJpegPart(package_.Entry(static_cast<size_t>(k)), CentredPart(screen_size_));
      picture_->setPixmap(QPixmap::fromImage(std::move(part.Pixels)));
      // The label becomes exactly the size of the decoded part, which CentrePicture's offset
      // relies on.
      picture_->adjustSize();
      shown_ = {part.Whole, part.Origin};
      current_ = k;
      CentrePicture();
      return true;
    } catch (const std::exception& e) {
      // Counts are one-based: k = 2 of 10 entries reads "Image 3 of 10 cannot be shown: …".
      reason = QStringLiteral("Image %1 of %2 cannot be shown: %3")
                   .arg(k + 1)
                   .arg(count)
                   .arg(QString::fromStdString(e.what()));
    }
  }
  // Every failure stops the timer, so a playing show does not retry the bad image each period.
  timer_.stop();
  emit failed(reason);
  return false;
}

void SlideShowWindow::PlaceBar() {
  // For a 1920 x 1080 window the bar goes to (830, 1020): centred horizontally and flush with the
  // bottom.
  bar_->move((width() - kBarWidth) / 2, height() - kBarHeight);
  // The picture label may cover the bottom of the window, so the bar is kept above it.
  bar_->raise();
}

// In a 1920 x 1080 window, a 4000 x 3000 picture has Origin (1040, 960), so the label lands at (0,
// 0). An 800 x 600 picture has Origin (0, 0), so the label lands at (560, 240).
void SlideShowWindow::CentrePicture() {
  // Negative for a picture larger than the window, which is then cut equally on both sides; the
  // label holds the part of it from `Origin` on.
  picture_->move((width() - shown_.Whole.width()) / 2 + shown_.Origin.x(),
                 (height() - shown_.Whole.height()) / 2 + shown_.Origin.y());
}

void SlideShowWindow::resizeEvent(QResizeEvent*) {
  if (isMinimized()) return;
  // Both placements are recomputed from the current size, so each resize keeps the bar at the
  // bottom centre and the picture centred.
  PlaceBar();
  CentrePicture();
}

void SlideShowWindow::mouseDoubleClickEvent(QMouseEvent*) {
  // The picture label passes its double clicks through to the window; a double click on the bar's
  // buttons goes to the buttons instead.
  close();
}

void SlideShowWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // The keys act like the Exit, Previous and Next buttons, so they stop the timer too.
    case Qt::Key_Escape:
      Exit();
      break;
    case Qt::Key_Left:
      Previous();
      break;
    case Qt::Key_Right:
      Next();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace players::slideshow
