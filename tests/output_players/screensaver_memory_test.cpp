// The screensaver player with a package whose picture claims 16000 x 16000 pixels.
#include <QTest>

#include "app/output/players/screensaver/saver_player.h"
#include "app/output/players/screensaver/saver_window.h"
#include "player_memory.h"

namespace players {
namespace {

// The run is driven from inside WhenRunning while RunScreensaver is still going, and driven shows
// afterwards that the callback reached its end rather than being skipped.
TEST_F(PlayerMemory, Screensaver) {
  bool driven = false;
  WhenRunning([&] {
    auto* window = Shown<screensaver::SaverWindow>();
    ASSERT_NE(window, nullptr);
    // The layer is 1920 x 1080, nowhere near the 16000 x 16000 the package's picture claims.
    EXPECT_EQ(window->Engine().Layer().size(), QSize(1920, 1080));
    for (int i = 0; i < 300; ++i) {
      // One launch every ten ticks gives 30 rockets over the 300 ticks.
      if (i % 10 == 0) window->Launch();
      window->Tick();
    }
    driven = true;
    // A click ends a full-screen saver, which lets RunScreensaver return so its result and the
    // peak memory can be checked.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
  });
  EXPECT_EQ(screensaver::RunScreensaver(BombPackage(QStringLiteral("saver.scr")), {"/S"}), 0);
  EXPECT_TRUE(driven);
  EXPECT_LT(PeakMB(), kMostMB);
}

}  // namespace
}  // namespace players
