#pragma once
// Compares a window as it appears on an X server with a picture checked by eye.
// VELMORA_UPDATE_GOLDEN=1 rewrites the picture instead of comparing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/try_wait.h"

// Pixels whose channels differ by more than a rounding step of antialiased text.
inline double ShareOfDifferentPixels(const QImage& a, const QImage& b) {
  int64_t different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int delta = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
      if (delta > 24) ++different;
    }
  return static_cast<double>(different) / (static_cast<double>(a.width()) * a.height());
}

// What `grab` shows once the screen is still: grabs are taken, the event loop running between
// them, until two in a row agree pixel for pixel. A window being mapped, placed, framed or
// painted (a popup half drawn) differs from one grab to the next, and a loaded machine can take
// seconds over it, so no fixed wait is long enough. A picture that still changes after
// kTryWaitMs fails the test: comparing it would compare a moment, not what the window shows.
inline QImage SettledGrab(const std::function<QPixmap()>& grab) {
  QImage last = grab().toImage();
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QTest::qWait(50);
    QImage next = grab().toImage();
    if (next == last) return next;
    if (clock.hasExpired(kTryWaitMs)) {
      ADD_FAILURE() << "the screen still changed after " << kTryWaitMs << " ms";
      return next;
    }
    last = std::move(next);
  }
}

// The part of the screen that `area` covers (global coordinates), once it is still.
inline QImage SettledScreenArea(const QWidget& window, const QRect& area) {
  QScreen* screen = window.screen();
  return SettledGrab(
      [&] { return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()); });
}

// Compares `picture` with the one in `golden` (or rewrites it, see above).
inline void ExpectImageMatchesGolden(const QImage& picture, const char* golden) {
  const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(shot.save(golden));
    return;
  }
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << golden;
  ASSERT_EQ(shot.size(), expected.size());
  EXPECT_LT(ShareOfDifferentPixels(shot, expected), 0.002);
}

// Compares the part of `window` that `area` covers (the whole window when no area is given).
inline void ExpectWindowMatchesGolden(QWidget& window, const char* golden,
                                      const QWidget* area = nullptr) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QImage shot = SettledGrab([&] { return window.screen()->grabWindow(window.winId()); });
  if (area) shot = shot.copy(QRect(area->mapTo(&window, QPoint(0, 0)), area->size()));
  ExpectImageMatchesGolden(shot, golden);
}

// The size hints of a shown window as the X server holds them for the window manager (xprop is
// the referee): a window whose least and greatest sizes are its own cannot be resized, and gets
// no resize handle drawn below it.
inline void ExpectNotResizable(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::string command =
      "xprop -id " + std::to_string(window.winId()) + " WM_NORMAL_HINTS 2>&1";
  const std::string size =
      std::to_string(window.width()) + " by " + std::to_string(window.height());
  std::string hints;
  const auto fixedSize = [&] {
    hints.clear();
    if (FILE* out = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, out)) hints += buffer;
      ::pclose(out);
    }
    return hints.find("minimum size: " + size) != std::string::npos &&
           hints.find("maximum size: " + size) != std::string::npos;
  };
  EXPECT_TRUE(QTest::qWaitFor(fixedSize, kTryWaitMs)) << hints;
}
