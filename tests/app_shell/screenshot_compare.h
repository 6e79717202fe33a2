#pragma once
// Compares a window as it appears on an X server with a picture checked by eye.
// VELMORA_UPDATE_GOLDEN=1 rewrites the picture instead of comparing.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  QTest::qWait(200);
  QImage shot = window.screen()->grabWindow(window.winId()).toImage();
  if (area) shot = shot.copy(QRect(area->mapTo(&window, QPoint(0, 0)), area->size()));
  ExpectImageMatchesGolden(shot, golden);
}

// The size hints of a shown window as the X server holds them for the window manager (xprop is
// the referee): a window whose least and greatest sizes are its own cannot be resized, and gets
// no resize handle drawn below it.
inline void ExpectNotResizable(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(100);
  const std::string command =
      "xprop -id " + std::to_string(window.winId()) + " WM_NORMAL_HINTS 2>&1";
  std::string hints;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) hints += buffer;
    ::pclose(out);
  }
  const std::string size =
      std::to_string(window.width()) + " by " + std::to_string(window.height());
  EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;
}
