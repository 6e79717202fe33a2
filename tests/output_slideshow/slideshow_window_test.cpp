// The slide-show window on the offscreen platform: navigation, play and pause, the bar's place,
// the picture's place and colours, and what a damaged entry does.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/output/players/slideshow/slideshow_window.h"
#include "slideshow_fixture.h"

namespace players::slideshow {
namespace {

using output::package::PackageKind;
using output::package::PackageReader;

// Three slides of different sizes in red, green and blue, so the colour at the picture's centre
// tells which one is shown.
const std::vector<Slide> kThree = {
    {{40, 30}, Qt::red}, {{64, 48}, Qt::green}, {{80, 20}, Qt::blue}};

// Members are built in declaration order and each uses the one before it: the reader views bytes_,
// the window reads through the reader, and the spy watches the window's failed signal, so this
// order must stay.
class SlideShow {
 public:
  explicit SlideShow(std::string package, QSize screen = {1024, 768})
      : bytes_(std::move(package)),
        reader_(View(bytes_), PackageKind::kSlideShow),
        window_(reader_, screen),
        failures_(&window_, &SlideShowWindow::failed) {}

  SlideShowWindow& Window() { return window_; }
  QSignalSpy& Failures() { return failures_; }
  void Click(Glyph glyph) { QTest::mouseClick(window_.Button(glyph), Qt::LeftButton); }
  // The colour at the picture's centre.
  QColor Shown() {
    // Reads the centre pixel of the pixmap the picture label holds, not of the screen.
    const QImage image = window_.Picture()->pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

 private:
  std::string bytes_;
  PackageReader reader_;
  SlideShowWindow window_;
  QSignalSpy failures_;
};

// Each channel may differ by up to 7, leaving room for what JPEG coding does to a flat colour.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
         std::abs(a.blue() - b.blue()) < 8;
}

TEST(SlideShowWindow, PreviousAndNextWrapBothWays) {
  SlideShow show(SlideShowPackage(kThree));
  ASSERT_TRUE(show.Window().Start());
  EXPECT_EQ(show.Window().Current(), 0);
  EXPECT_TRUE(Near(show.Shown(), Qt::red));
  // Previous from the first image wraps to the last, index 2; Next from the last wraps back to 0.
  show.Click(Glyph::kPrevious);
  EXPECT_EQ(show.Window().Current(), 2);
  EXPECT_TRUE(Near(show.Shown(), Qt::blue));
  show.Click(Glyph::kNext);
  EXPECT_EQ(show.Window().Current(), 0);
  show.Click(Glyph::kNext);
  EXPECT_EQ(show.Window().Current(), 1);
  EXPECT_TRUE(Near(show.Shown(), Qt::green));
  // The Left and Right keys step the same way as the buttons.
  QTest::keyClick(&show.Window(), Qt::Key_Left);
  EXPECT_EQ(show.Window().Current(), 0);
  QTest::keyClick(&show.Window(), Qt::Key_Right);
  EXPECT_EQ(show.Window().Current(), 1);
  EXPECT_EQ(show.Failures().count(), 0);
}

TEST(SlideShowWindow, OneImageShowStaysOnIt) {
  // The third argument is the interval in seconds; with one image, Previous, Next and a timer tick
  // all stay on index 0.
  SlideShow show(SlideShowPackage({kThree[1]}, 0, 1));
  ASSERT_TRUE(show.Window().Start());
  show.Click(Glyph::kPrevious);
  EXPECT_EQ(show.Window().Current(), 0);
  show.Click(Glyph::kNext);
  EXPECT_EQ(show.Window().Current(), 0);
  show.Click(Glyph::kPlay);
  QTest::qWait(1300);  // one tick of the 1-second timer
  EXPECT_EQ(show.Window().Current(), 0);
  EXPECT_TRUE(Near(show.Shown(), Qt::green));
  EXPECT_EQ(show.Failures().count(), 0);
}

TEST(SlideShowWindow, PlaySwapsInPauseAndStartsTheInterval) {
  // An interval of 9 seconds becomes a 9000 ms timer, and the timer stays idle until Play is
  // clicked.
  SlideShow show(SlideShowPackage(kThree, 0, 9));
  ASSERT_TRUE(show.Window().Start());
  show.Window().show();
  GlyphButton* play = show.Window().Button(Glyph::kPlay);
  GlyphButton* pause = show.Window().Button(Glyph::kPause);
  EXPECT_FALSE(show.Window().Timer().isActive());
  EXPECT_GE(pause->x(), SlideShowWindow::kBarWidth);  // waiting beyond the bar

  show.Click(Glyph::kPlay);
  EXPECT_TRUE(show.Window().Timer().isActive());
  EXPECT_EQ(show.Window().Timer().interval(), 9000);
  EXPECT_FALSE(play->isVisible());
  EXPECT_TRUE(pause->isVisible());
  // Pause takes the exact place Play had in the bar.
  EXPECT_EQ(pause->pos(), play->pos());

  // Next stops the advance but leaves Pause in Play's place.
  show.Click(Glyph::kNext);
  EXPECT_FALSE(show.Window().Timer().isActive());
  EXPECT_TRUE(pause->isVisible());
  EXPECT_FALSE(play->isVisible());
  EXPECT_EQ(show.Window().Current(), 1);

  show.Click(Glyph::kPause);
  EXPECT_FALSE(show.Window().Timer().isActive());
  EXPECT_TRUE(play->isVisible());
  EXPECT_FALSE(pause->isVisible());
}

TEST(SlideShowWindow, TimerAdvancesAndWraps) {
  SlideShow show(SlideShowPackage(kThree, 0, 1));
  ASSERT_TRUE(show.Window().Start());
  show.Click(Glyph::kPrevious);  // to the last image
  show.Click(Glyph::kPlay);
  // From the last image a 1-second timer must wrap to index 0 within 3 seconds and keep running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return show.Window().Current() == 0; }, 3000));
  EXPECT_TRUE(show.Window().Timer().isActive());
}

TEST(SlideShowWindow, IntervalsOutsideTheDialogsRange) {
  // Intervals of zero or below come out as one second, and 60 seconds as 60000 ms; the timer is
  // already set when the window is built, before Start.
  const std::vector<std::pair<int16_t, int>> cases = {
      {1, 1000}, {0, 1000}, {-4, 1000}, {60, 60000}};
  for (const auto& [interval, period] : cases) {
    SlideShow show(SlideShowPackage({kThree[0]}, 0, interval));
    EXPECT_EQ(show.Window().Timer().interval(), period) << interval;
  }
}

TEST(SlideShowWindow, BarSitsAtTheBottomCentreWithItsButtons) {
  SlideShow show(SlideShowPackage(kThree), {1024, 768});
  EXPECT_EQ(show.Window().geometry(), QRect(0, 0, 1024, 768));
  // The 260 x 60 bar is centred at the bottom: x = (1024 - 260) / 2 = 382 and y = 768 - 60 = 708.
  EXPECT_EQ(show.Window().Bar()->geometry(), QRect(382, 708, 260, 60));
  // Previous, Play, Next and Exit sit side by side from 0 and end at 259; Pause waits at x 280,
  // outside the 260-wide bar, until Play swaps it in.
  const std::vector<std::pair<Glyph, QRect>> buttons = {{Glyph::kPrevious, {0, 0, 70, 60}},
                                                        {Glyph::kPlay, {70, 0, 53, 60}},
                                                        {Glyph::kNext, {123, 0, 70, 60}},
                                                        {Glyph::kExit, {193, 0, 66, 60}},
                                                        {Glyph::kPause, {280, 0, 53, 60}}};
  for (const auto& [glyph, place] : buttons)
    EXPECT_EQ(show.Window().Button(glyph)->geometry(), place) << static_cast<int>(glyph);
  show.Window().show();
  // After a resize the bar is placed again: (801 - 260) / 2 = 270 after rounding down, and 600 -
  // 60 = 540.
  show.Window().resize(801, 600);
  EXPECT_EQ(show.Window().Bar()->geometry(), QRect(270, 540, 260, 60));
}

TEST(SlideShowWindow, PictureIsCentredAndCutEquallyWhenLarger) {
  SlideShow show(SlideShowPackage({{{40, 30}, Qt::red}, {{2000, 1000}, Qt::yellow}}), {1024, 768});
  ASSERT_TRUE(show.Window().Start());
  // A smaller picture is centred: (1024 - 40) / 2 = 492 and (768 - 30) / 2 = 369.
  EXPECT_EQ(show.Window().Picture()->geometry(), QRect(492, 369, 40, 30));
  show.Click(Glyph::kNext);
  // Of the 2000 x 1000 picture at (-488, -116), only the part on the screen is kept.
  EXPECT_EQ(show.Window().Picture()->geometry(), QRect(0, 0, 1024, 768));
  // The pixmap itself is cut to the screen's size, so the label does not merely clip a larger
  // image.
  EXPECT_EQ(show.Window().Picture()->pixmap().size(), QSize(1024, 768));
}

TEST(SlideShowWindow, BackgroundResolvesSystemColours) {
  // A plain value is read with red in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80, blue
  // 0xFF; values with the top bit set name a system colour, resolved to the RGB values listed.
  const std::vector<std::pair<uint32_t, QColor>> cases = {
      {0x00FF8040u, QColor(0x40, 0x80, 0xFF)},
      {0x80000001u, QColor(58, 110, 165)},   // the desktop
      {0x80000005u, QColor(255, 255, 255)},  // window background
  };
  for (const auto& [value, colour] : cases) {
    // The cast keeps the bits, so values with the top bit set arrive as negative numbers.
    SlideShow show(SlideShowPackage({kThree[0]}, static_cast<int32_t>(value)));
    EXPECT_EQ(show.Window().palette().color(QPalette::Window), colour) << std::hex << value;
  }
}

TEST(SlideShowWindow, PressedButtonShowsItsPressedGlyph) {
  SlideShow show(SlideShowPackage(kThree));
  ASSERT_TRUE(show.Window().Start());
  GlyphButton* next = show.Window().Button(Glyph::kNext);
  const QImage normal = next->grab().toImage();
  // While the button is held its image differs from the normal one, yet the slide stays; the
  // release restores the image and only then advances to index 1.
  QTest::mousePress(next, Qt::LeftButton);
  const QImage pressed = next->grab().toImage();
  EXPECT_NE(normal, pressed);
  EXPECT_EQ(show.Window().Current(), 0);  // a press alone does not go on
  QTest::mouseRelease(next, Qt::LeftButton);
  EXPECT_EQ(next->grab().toImage(), normal);
  EXPECT_EQ(show.Window().Current(), 1);
}

TEST(SlideShowWindow, ExitEscapeAndDoubleClickCloseTheWindow) {
  // Each ender runs on a fresh, shown and playing show, so closing must work while the timer is
  // active.
  const std::vector<std::function<void(SlideShow&)>> enders = {
      [](SlideShow& s) { s.Click(Glyph::kExit); },
      [](SlideShow& s) { QTest::keyClick(&s.Window(), Qt::Key_Escape); },
      [](SlideShow& s) {
        QTest::mouseDClick(&s.Window(), Qt::LeftButton, {}, {10, 10});
      },
      // On the picture, which lets the double click through to the window.
      [](SlideShow& s) {
        // (512, 384) lies inside the first picture, placed at (492, 369) with size 40 x 30.
        QTest::mouseDClick(&s.Window(), Qt::LeftButton, {}, {512, 384});
      },
  };
  for (size_t i = 0; i < enders.size(); ++i) {
    SlideShow show(SlideShowPackage(kThree, 0, 2));
    ASSERT_TRUE(show.Window().Start());
    show.Window().show();
    show.Click(Glyph::kPlay);
    enders[i](show);
    EXPECT_FALSE(show.Window().isVisible()) << i;
  }
}

// A JPEG whose frame header claims `width` x `height`.
std::string ClaimingSize(std::string jpeg, int width, int height) {
  // The search starts past the two-byte start marker; the frame header holds its length, one
  // precision byte, then height and width as big-endian 16-bit values at offsets 5 to 8 from the
  // marker, so 60000, 0xEA60, is written as 0xEA then 0x60.
  const size_t frame = jpeg.find("\xFF\xC0", 2);
  EXPECT_NE(frame, std::string::npos);
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height & 0xFF);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

TEST(SlideShowWindow, EntriesThatCannotBeShownEndTheShowWithTheirReason) {
  const std::string good = Jpeg(kThree[0]);
  // Each bad entry is the second of three; Play then Next reaches it, which must emit exactly one
  // failure naming image 2 of 3 and stop the timer, and for the cut-short entry only the message's
  // start is fixed.
  const struct {
    const char* label;
    std::string entry;
    const char* message;
  } cases[] = {
      {"no JPEG", std::string(500, 'x'), "Image 2 of 3 cannot be shown: it is not a JPEG image"},
      {"huge claim", ClaimingSize(good, 60000, 60000),
       "Image 2 of 3 cannot be shown: it claims 60000 x 60000 pixels, more than can be shown"},
      {"cut short", good.substr(0, 40), "Image 2 of 3 cannot be shown: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SlideShow show(SlideShowPackage(std::vector<std::string>{good, c.entry, good}, 0, 1));
    ASSERT_TRUE(show.Window().Start());
    show.Click(Glyph::kPlay);
    show.Click(Glyph::kNext);
    ASSERT_EQ(show.Failures().count(), 1);
    const QString message = show.Failures().at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.message))) << message.toStdString();
    EXPECT_FALSE(show.Window().Timer().isActive());
  }
}

TEST(SlideShowWindow, ImagesAreDecodedFromMemoryWithNothingWritten) {
  // TMPDIR points at an empty directory during the show; it must still be empty afterwards, so
  // decoding writes no temporary files.
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.path().toUtf8());
  {
    SlideShow show(SlideShowPackage(kThree));
    ASSERT_TRUE(show.Window().Start());
    show.Click(Glyph::kNext);
    EXPECT_TRUE(Near(show.Shown(), Qt::green));
  }
  qputenv("TMPDIR", saved);
  EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(SlideShowWindow, ShowWithoutImagesFailsOnTheFirst) {
  SlideShow show(SlideShowPackage(std::vector<Slide>{}));
  // With no images Start returns false and emits exactly one failure with this text.
  EXPECT_FALSE(show.Window().Start());
  ASSERT_EQ(show.Failures().count(), 1);
  EXPECT_EQ(show.Failures().at(0).at(0).toString(),
            QStringLiteral("The slide show holds no image."));
}

}  // namespace
}  // namespace players::slideshow
