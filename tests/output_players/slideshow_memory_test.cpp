// The slideshow player with a package whose picture claims 16000 x 16000 pixels.
#include <QTest>

#include "app/output/players/slideshow/slideshow_player.h"
#include "app/output/players/slideshow/slideshow_window.h"
#include "player_memory.h"

namespace players {
namespace {

TEST_F(PlayerMemory, SlideShow) {
  bool driven = false;
  // As in the screensaver test, this callback runs while RunSlideShow is running, and driven
  // proves it finished.
  WhenRunning([&] {
    auto* window = Shown<slideshow::SlideShowWindow>();
    ASSERT_NE(window, nullptr);
    // The shown pixmap is 1920 x 1080 even though the picture claims 16000 x 16000.
    EXPECT_EQ(window->Picture()->pixmap().size(), QSize(1920, 1080));
    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_Right);
    driven = true;
    // The window is closed from inside the callback so that RunSlideShow, checked below, can
    // return.
    window->close();
  });
  EXPECT_EQ(slideshow::RunSlideShow(BombPackage(QStringLiteral("show"), true), {"/S"}), 0);
  EXPECT_TRUE(driven);
  EXPECT_LT(PeakMB(), kMostMB);
}

}  // namespace
}  // namespace players
