#pragma once
// Handing a document path or a web address to the desktop's opener. Header-only, so that the
// player programs, which link none of the workbench's libraries, open their links as the
// workbench's help menu does and say the same when nothing can open them.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace shell::desktop {

// Shows the user a message that nothing could open a target.
using TellNothingOpens = std::function<void(const QString& text)>;

inline QString NothingOpensText(const QString& target, const QString& reason) {
  return QStringLiteral("Could not open %1: %2").arg(target, reason);
}

// Why the opener gave up: the last line it wrote, or its status.
inline QString OpenerFailure(QProcess& opener) {
  const QStringList lines = QString::fromLocal8Bit(opener.readAllStandardError())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (opener.exitStatus() == QProcess::NormalExit && !lines.isEmpty())
    return lines.last().trimmed();
  return QStringLiteral("xdg-open ended with status %1").arg(opener.exitCode());
}

// Hands `target` to xdg-open, or to Qt's own search for a browser where there is none. When
// nothing can open it, `tell` gets the message, at once or once the opener has given up.
inline void OpenOnDesktop(const QString& target, const TellNothingOpens& tell) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) {
    const QUrl url =
        target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    if (!QDesktopServices::openUrl(url))
      tell(NothingOpensText(target, QStringLiteral("no web browser or xdg-open is installed")));
    return;
  }
  // Watched to its end, which for most desktops comes once the document is handed on; one that
  // runs the browser in its place ends with the browser, which outlives the program.
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, target, tell](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0)
                       tell(NothingOpensText(target, OpenerFailure(*opener)));
                     opener->deleteLater();
                   });
  QObject::connect(opener, &QProcess::errorOccurred, opener,
                   [opener, target, tell](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     tell(NothingOpensText(target, opener->errorString()));
                     opener->deleteLater();
                   });
  opener->start(xdgOpen, {target});
}

}  // namespace shell::desktop
