// The greeting player with a package whose picture claims 16000 x 16000 pixels.
#include <QTest>

#include "app/output/players/greeting/greeting_player.h"
#include "app/output/players/greeting/greeting_window.h"
#include "player_memory.h"

namespace players {
namespace {

// The drive runs inside the player's event loop. It clicks, ticks, toggles full screen, ticks and
// closes, so RunGreeting returns 0. `driven` shows the drive ran before the peak memory is
// compared with kMostMB.
TEST_F(PlayerMemory, Greeting) {
  bool driven = false;
  WhenRunning([&] {
    auto* window = Shown<greeting::GreetingWindow>();
    ASSERT_NE(window, nullptr);
    // The layer is the 1920 x 1080 screen, not the 16000 x 16000 the picture claims.
    EXPECT_EQ(window->Engine().Layer().size(), QSize(1920, 1080));
    QTest::mouseClick(window->View(), Qt::LeftButton, {}, QPoint(900, 500));
    for (int i = 0; i < 100; ++i) window->Tick();
    QTest::keyClick(window, 'f');
    for (int i = 0; i < 100; ++i) window->Tick();
    driven = true;
    window->close();
  });
  EXPECT_EQ(greeting::RunGreeting(BombPackage(QStringLiteral("card"))), 0);
  EXPECT_TRUE(driven);
  EXPECT_LT(PeakMB(), kMostMB);
}

}  // namespace
}  // namespace players
