// The greeting's window on the offscreen platform: where a click bursts, the keys, the double
// click, the same frames for the same clicks, and the player's start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLockFile>
#include <QTest>

#include "app/output/players/greeting/greeting_player.h"
#include "app/output/players/greeting/greeting_window.h"
#include "app/output/players/support/player_support.h"
#include "support/player_start.h"

namespace players::greeting {
namespace {

QImage Card(QSize size = {640, 480}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(30, 60, 40));
  return image;
}

struct Greeting {
  explicit Greeting(QSize size = {640, 480}) : window(Card(size), [this] { ++sounds; }) {}
  int sounds = 0;
  GreetingWindow window;
};

// One click starts the 10 ms precise animation timer and runs the sound callback once, but leaves
// the 100 ms launch timer stopped. The first tick bursts the rocket at the click's x and 50 pixels
// above it, so a click at (100, 200) bursts at (100, 150).
TEST(GreetingWindow, ClickBurstsFiftyPixelsAboveItOneTickLater) {
  Greeting g;
  EXPECT_EQ(g.window.size(), QSize(640, 480));
  EXPECT_FALSE(g.window.AnimationTimer().isActive());
  EXPECT_FALSE(g.window.LaunchTimer().isActive());
  QTest::mouseClick(g.window.View(), Qt::LeftButton, {}, QPoint(100, 200));
  EXPECT_TRUE(g.window.AnimationTimer().isActive());
  EXPECT_EQ(g.window.AnimationTimer().interval(), 10);
  EXPECT_EQ(g.window.AnimationTimer().timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(g.window.LaunchTimer().isActive());
  EXPECT_EQ(g.window.LaunchTimer().interval(), 100);
  EXPECT_EQ(g.sounds, 1);
  EXPECT_EQ(g.window.Rocket().TargetY, 480);
  EXPECT_FALSE(g.window.Rocket().Exploded);
  g.window.Tick();
  const fireworks::FireworkRocket& rocket = g.window.Rocket();
  ASSERT_TRUE(rocket.Exploded);
  EXPECT_EQ(rocket.X, 100);
  EXPECT_EQ(rocket.Y, 150);
  // Every spark starts on the burst point. Spreading them apart is left to later ticks.
  EXPECT_GE(rocket.Particles.size(), 101u);
  for (const fireworks::FireworkParticle& spark : rocket.Particles) {
    EXPECT_EQ(spark.X, 100);
    EXPECT_EQ(spark.Y, 150);
  }
  // Bright points are looked for only after a second tick, once the burst's sparks have been
  // through the engine.
  g.window.Tick();
  EXPECT_FALSE(g.window.Engine().BrightPoints().empty());
}

// On a 1920 x 1080 screen the first 'f' fills the screen and centres the 640 x 480 view at ((1920
// - 640) / 2, (1080 - 480) / 2) = (640, 300). The second 'f' restores the window size and puts the
// view back at the origin.
TEST(GreetingWindow, LowerCaseFTogglesFullScreenAndAnyOtherKeyEnds) {
  Greeting g;
  g.window.show();
  QTest::keyClick(&g.window, 'f');
  EXPECT_TRUE(g.window.FullScreen());
  EXPECT_TRUE(g.window.windowState() & Qt::WindowFullScreen);
  EXPECT_FALSE(g.window.windowState() & Qt::WindowMaximized);
  const QRect screen = g.window.screen()->geometry();
  EXPECT_EQ(g.window.size(), screen.size());
  EXPECT_EQ(g.window.View()->pos(), QPoint(std::max(0, (screen.width() - 640) / 2),
                                           std::max(0, (screen.height() - 480) / 2)));
  QTest::keyClick(&g.window, 'f');
  EXPECT_FALSE(g.window.FullScreen());
  EXPECT_FALSE(g.window.windowState() & Qt::WindowFullScreen);
  EXPECT_EQ(g.window.size(), QSize(640, 480));
  EXPECT_EQ(g.window.View()->pos(), QPoint(0, 0));

  // Shift types no character, so it must not count as the key that ends the greeting.
  QTest::keyClick(&g.window, Qt::Key_Shift);  // types nothing
  EXPECT_TRUE(g.window.isVisible());
  QTest::mouseClick(g.window.View(), Qt::LeftButton, {}, QPoint(10, 10));
  // Upper case 'F' is not the toggle. Like any other typed key, it closes the window and stops the
  // animation.
  QTest::keyClick(&g.window, 'F');  // 70
  EXPECT_FALSE(g.window.isVisible());
  EXPECT_FALSE(g.window.AnimationTimer().isActive());
}

// With a 3000 x 2000 picture, both margins (screen - picture) / 2 are negative, so std::max clamps
// the view to (0, 0).
TEST(GreetingWindow, PictureLargerThanTheScreenStaysAtTheLeftAndTop) {
  Greeting g({3000, 2000});
  g.window.show();
  QTest::keyClick(&g.window, 'f');
  EXPECT_EQ(g.window.View()->pos(), QPoint(0, 0));
}

// A double click still bursts: the first press launches a rocket at x 300 with the 480 target
// before the double click ends the greeting.
TEST(GreetingWindow, DoubleClickFirstBurstsThenEnds) {
  Greeting g;
  g.window.show();
  // As a double click arrives: press, release, press as a double click, release.
  QTest::mouseClick(g.window.View(), Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_TRUE(g.window.isVisible());
  QTest::mouseDClick(g.window.View(), Qt::LeftButton, {}, QPoint(300, 300));
  // At least one sound is expected, since the double click's own press may sound again.
  EXPECT_GE(g.sounds, 1);
  EXPECT_EQ(g.window.Rocket().X, 300);
  EXPECT_EQ(g.window.Rocket().TargetY, 480);
  EXPECT_FALSE(g.window.isVisible());
  EXPECT_FALSE(g.window.AnimationTimer().isActive());
}

// The picture layer and the bright sparks after clicks at `clicks`, each followed by 30 ticks.
QImage Frames(const std::vector<QPoint>& clicks) {
  Greeting g;
  for (const QPoint& at : clicks) {
    QTest::mouseClick(g.window.View(), Qt::LeftButton, {}, at);
    // Ticks are called here rather than left to the timer, so the frames depend only on the
    // clicks.
    for (int i = 0; i < 30; ++i) g.window.Tick();
  }
  // Grabbing the view gives the picture with the sparks drawn on it.
  return g.window.View()->grab().toImage();
}

TEST(GreetingWindow, SameClicksGiveTheSameFramesAtEveryRun) {
  const std::vector<QPoint> clicks = {{100, 200}, {400, 300}, {320, 240}};
  const QImage first = Frames(clicks), second = Frames(clicks);
  EXPECT_EQ(first, second);
  // The card is converted to the grab's format so that the inequality rests on pixels: the sparks
  // must have changed the picture.
  EXPECT_NE(first, Card().convertToFormat(first.format()));
  // Moving only the last click 10 pixels lower must give a different frame.
  EXPECT_NE(Frames({{100, 200}, {400, 300}, {320, 250}}), first);
}

// Builds programs named "card" whose one entry is named "Single". `cut` asks for a package cut
// short.
class GreetingStart : public PlayerStart {
 protected:
  QString Program(const std::string& entry, bool cut = false) {
    return PlayerStart::Program(QStringLiteral("card"), "Single", entry, cut);
  }
  // Encodes a 64 x 48 card as JPEG in memory, a picture the player can show.
  static std::string Jpeg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Card({64, 48}).save(&buffer, "JPG");
    return bytes.toStdString();
  }
};

TEST_F(GreetingStart, SecondCopyEndsAtOnce) {
  const QString program = Program(Jpeg());
  QLockFile first(PlayerLockPath(program));
  // tryLock(0) takes the lock without waiting, standing in for a first copy that is still running.
  ASSERT_TRUE(first.tryLock(0));
  // A second copy is not an error: it returns 0 without showing anything.
  EXPECT_EQ(RunGreeting(program), 0);
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(GreetingStart, CutShortPackageSaysSoOnStandardError) {
  const QString program = Program(Jpeg(), true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunGreeting(program), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "card: no greeting is attached, or the file is incomplete\n");
}

// Every length from kStandInSize up to one byte short of the whole package must give exit code 1
// and the same message. The length is printed with any failure.
TEST_F(GreetingStart, APackageCutAnywhereBehindThePlayerSaysSoOnStandardError) {
  const std::string package = PackageBytes("Single", Jpeg());
  for (size_t length = kStandInSize; length < package.size(); ++length) {
    const QString program = Write(QStringLiteral("card"), package.substr(0, length));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunGreeting(program), 1) << length;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "card: no greeting is attached, or the file is incomplete\n")
        << length;
  }
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(GreetingStart, PictureThatCannotBeShownIsReported) {
  // 300 bytes of 'x' are no JPEG. The fault goes to a message box, whose text AcceptNextBox
  // captures, rather than to standard error.
  const QString program = Program(std::string(300, 'x'));
  QString text;
  AcceptNextBox(text);
  EXPECT_EQ(RunGreeting(program), 1);
  EXPECT_EQ(text, QStringLiteral("card: the greeting's picture cannot be shown: it is not a JPEG "
                                 "image"));
}

}  // namespace
}  // namespace players::greeting
