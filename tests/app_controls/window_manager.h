#pragma once
// A window manager (openbox) on the test's X server, for tests of windows the window manager
// frames and moves. It runs from construction to destruction.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QWidget>
#include <optional>

#include "app_controls/x_tool.h"

namespace velmora {

class WindowManager {
 public:
  WindowManager() {
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    running_ = process_.waitForStarted(10000) && Manages();
  }
  ~WindowManager() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Running() const { return running_; }

 private:
  // openbox names itself on the root window early in its start; a window mapped before its start
  // is over can stay unmapped. It is ready once it has put a window of ours on the screen.
  static bool Manages() {
    const bool named = QTest::qWaitFor(
        [] {
          return RunTool(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
              .contains(QLatin1String("window id"));
        },
        10000);
    for (int attempt = 0; named && attempt < 5; ++attempt) {
      QWidget probe;
      probe.resize(20, 20);
      probe.show();
      if (QTest::qWaitForWindowExposed(&probe, 2000)) return true;
    }
    return false;
  }

  QProcess process_;
  bool running_ = false;
};

// Where window `id` is on the screen as the X server reports it, whatever frame holds it.
inline std::optional<QPoint> AbsolutePosition(WId id) {
  const QString info =
      RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
  const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
  const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
  const QRegularExpressionMatch mx = x.match(info), my = y.match(info);
  if (!mx.hasMatch() || !my.hasMatch()) return std::nullopt;
  return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

}  // namespace velmora
