#pragma once
// A window manager (openbox) on the test's X server, for tests of windows the window manager
// frames and moves. It runs from construction to destruction.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <optional>

#include "app_controls/x_tool.h"

namespace velmora {

class WindowManager {
 public:
  WindowManager() {
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // openbox names itself on the root window once it manages the screen.
    running_ =
        process_.waitForStarted(10000) &&
        QTest::qWaitFor(
            [] {
              return RunTool(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                  .contains(QLatin1String("window id"));
            },
            10000);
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
