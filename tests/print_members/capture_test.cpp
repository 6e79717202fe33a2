// Screen capture through the control on a real X server.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "activex/member_client.h"
#include "app_shell/screenshot_compare.h"
#include "platform/graphics/handles.h"

namespace pictavo {
namespace {

using velmora_test::MemberCall;
using velmora_test::TCallValue;
using velmora_test::TestImageBox;

// Every pixel of the control's image has this colour.
bool AllPixels(TestImageBox& box, plat::TColor colour) {
  // Reads the image the control's view shows now, replaced by each capture.
  const TicBitmap& image = *box.View().CurrentImage();
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.PixelColor(x, y) != colour) return false;
  return true;
}

TEST(Capture, WindowPartlyOffTheLeftGivesItsVisiblePart) {
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(200, 30, 60));
  window.setPalette(palette);
  window.resize(200, 120);
  // Fifty of the 200 pixels lie left of the screen, so the visible part is 150 by 120.
  window.move(-50, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  SettledGrab([&] { return window.screen()->grabWindow(window.winId()); });

  TestImageBox box;
  velmora_test::MemberClient control{box};
  // The count before both captures must match the count after, whichever ReleaseBMPHandle setting
  // was used.
  const int64_t handles = plat::LiveHandleCount();
  for (bool release : {true, false}) {
    control.Put("ReleaseBMPHandle", release);
    // The window id is cut to 32 bits and widened back to a 64-bit call value.
    control.Call("CaptureWindow", {int64_t{static_cast<int32_t>(window.winId())}});
    EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{150})) << release;
    EXPECT_EQ(control.Get("ImageHeight"), TCallValue(int64_t{120})) << release;
    EXPECT_TRUE(AllPixels(box, plat::RGB(200, 30, 60))) << release;
    EXPECT_EQ(control.Get("ReleaseBMPHandle"), TCallValue(release));
    // A captured image has no file name.
    EXPECT_EQ(control.Get("LastFileName"), TCallValue(std::u16string()));
  }
  EXPECT_EQ(plat::LiveHandleCount(), handles);
}

TEST(Capture, ScreenGivesTheDesktopSize) {
  TestImageBox box;
  velmora_test::MemberClient control{box};
  control.Call("CaptureScreen");
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{screen.width()}));
  EXPECT_EQ(control.Get("ImageHeight"), TCallValue(int64_t{screen.height()}));
  // The X server these tests run on is expected to have a 1024 by 768 screen.
  EXPECT_EQ(screen, QSize(1024, 768));
}

TEST(Capture, WindowEntirelyOffTheScreenLeavesNoImage) {
  QWidget window;
  window.resize(50, 50);
  window.move(-500, -500);
  window.show();
  QTest::qWait(200);
  TestImageBox box;
  velmora_test::MemberClient control{box};
  // A 5 by 4 image is made first, so a width of 0 shows that the capture dropped it rather than
  // keeping it.
  control.Call("NewImage", {int64_t{5}, int64_t{4}});
  control.Call("CaptureWindow", {int64_t{static_cast<int32_t>(window.winId())}});
  EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{0}));
}

}  // namespace
}  // namespace pictavo
