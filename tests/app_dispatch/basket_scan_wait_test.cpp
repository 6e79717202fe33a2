// The wait for a scanner that stopped answering, ended as a user ends it on a real X server under
// a window manager: a click on its Cancel (xdotool), Space or Enter on Cancel, or Escape.
// However it is ended, the scan ends there, saying once why nothing was scanned, and no other
// wait for the scanner follows; once the scanner answers again, it is listed again.
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app_controls/x_tool.h"
#include "app_dispatch/basket_scan_fixture.h"

namespace {

using velmora_test::BasketScanTest;
using velmora_test::Hand;
using velmora_test::TSaned;

enum class Ending { Click, Space, Enter, Escape };

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::Click:
      return "click";
    case Ending::Space:
      return "Space";
    case Ending::Enter:
      return "Enter";
    case Ending::Escape:
      return "Escape";
  }
  return "";
}

// How long a wait shows before the user ends it.
constexpr int kUserWaitsMs = 1000;
// Bound of the test's own waits; a healthy run takes a fraction of it.
constexpr int kLimitMs = 60000;

class BasketScanWait : public BasketScanTest {
 protected:
  // Counts the waits for the scanner that show, and ends each once it has shown a while, by
  // `ending`, through the X server as the user does.
  void EndEachWaitBy(Ending ending) {
    waits_ = 0;
    QObject::connect(&user_, &QTimer::timeout, [this, ending] {
      QWidget* shown = ShownWait();
      if (!shown) return;
      if (shown != current_) {
        current_ = shown;
        ++waits_;
        shown_for_.start();
        return;
      }
      if (shown_for_.elapsed() < kUserWaitsMs || ended_ == shown) return;
      ended_ = shown;
      End(*shown, ending);
    });
    user_.start(50);
  }
  void StopEnding() {
    user_.stop();
    QObject::disconnect(&user_, nullptr, nullptr, nullptr);
  }

  static QWidget* ShownWait() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QStringLiteral("scannerWait") && top->isVisible()) return top;
    return nullptr;
  }
  static void End(QWidget& wait, Ending ending) {
    if (ending != Ending::Click) {
      const char* key = ending == Ending::Space   ? "space"
                        : ending == Ending::Enter ? "Return"
                                                  : "Escape";
      velmora::RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("key"), QString::fromLatin1(key)});
      return;
    }
    auto* cancel = wait.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    const QPoint at = cancel->mapToGlobal(cancel->rect().center());
    velmora::RunTool(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                      QStringLiteral("click"), QStringLiteral("1")});
  }

  QTimer user_;
  QPointer<QWidget> current_, ended_;
  QElapsedTimer shown_for_;
  int waits_ = 0;
};

TEST_F(BasketScanWait, EveryWayOfCancellingTheWaitEndsTheScanWithOneMessage) {
  Configure(true);
  // Only the Cancel can end a wait within the test's time.
  ::setenv("VELMORA_SANE_ANSWER_MS", "600000", 1);
  TSaned saned(address_, {});
  bool offered = false;
  velmora_test::WhenShown(QStringLiteral("sources"), [&offered](QWidget& dialog) {
    offered = true;
    dialog.close();
  });
  for (const Ending ending : {Ending::Click, Ending::Space, Ending::Enter, Ending::Escape}) {
    SCOPED_TRACE(EndingName(ending));
    ASSERT_EQ(ScannerNames().size(), 2);
    saned.Stop();
    ui_.messages.clear();
    // Should the waits not end, the scanner answers again after a while, so that the test
    // comes back to say so (the window's events run during a wait).
    bool resumed = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      resumed = true;
      saned.Resume();
    });
    guard.start(kLimitMs);
    EndEachWaitBy(ending);
    PressScan(Hand::Mouse);
    StopEnding();
    guard.stop();
    EXPECT_FALSE(resumed) << "the scan did not end with the wait's Cancel";
    EXPECT_EQ(waits_, 1) << "another wait for the scanner followed the cancelled one";
    EXPECT_FALSE(offered) << "Select Source offered the scanners of an earlier listing";
    ExpectOneMessageThatTheScannerStopped();
    saned.Resume();
    EXPECT_TRUE(QTest::qWaitFor([this] { return ScannerNames().size() == 2; }, kLimitMs))
        << "the scanner was not listed again once it answered";
  }
}

}  // namespace
