#pragma once
// A package whose picture's header claims 16000 x 16000 pixels (a file of a few hundred bytes),
// run by a player on a 1920 x 1080 screen: the player keeps a screenful of it, its fireworks
// layer is that size, and the process's peak memory stays under 300 MB. Each case runs in a
// process of its own, so the peak read from /proc/self/status is that player's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "app/output/package/package_writer.h"
#include "jpeg_fixtures.h"
#include "support/player_start.h"

namespace players {

constexpr int64_t kMostMB = 300;

// The process's peak resident memory in megabytes.
inline int64_t PeakMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  EXPECT_TRUE(status.open(QIODevice::ReadOnly));
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').front().toLongLong() / 1024;
  ADD_FAILURE() << "no VmHWM line";
  return -1;
}

template <class Window>
Window* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) return window;
  return nullptr;
}

class PlayerMemory : public PlayerStart {
 protected:
  void SetUp() override {
    PlayerStart::SetUp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
  }

  // The package `name` with the bomb as its one picture, a slide show's options after it.
  QString BombPackage(const QString& name, bool slide_show = false) {
    const std::string bomb = Bomb(16000, 16000);
    std::ostringstream out;
    const std::string player(128, 'P');
    output::package::PackageWriter writer(out, Bytes(player));
    writer.AddEntry("bomb", Bytes(bomb));
    if (slide_show) writer.AddSlideShowOptions({0, 3});
    writer.Finish();
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(out.str()));
    return path;
  }

  // Runs `drive` once the player's event loop runs.
  static void WhenRunning(std::function<void()> drive) { QTimer::singleShot(0, qApp, drive); }
};

}  // namespace players
