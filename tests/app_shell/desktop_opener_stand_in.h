#pragma once
// A desktop where nothing opens what a link hands on, or where an xdg-open the test writes does.
// While it lives, the search path holds only what a test puts there: no opener at all, or an
// xdg-open script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/try_wait.h"

class DesktopOpenerStandIn {
 public:
  DesktopOpenerStandIn() : path_(qgetenv("PATH")) {
    qputenv("PATH", bin_.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
  }
  ~DesktopOpenerStandIn() { qputenv("PATH", path_); }

  QString FilePath(const QString& name) const { return bin_.filePath(name); }

  // Puts an xdg-open on the search path that runs `script` (a shell script; "$1" is the target).
  void InstallXdgOpen(const QString& script) {
    QFile opener(bin_.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\n" + script + "\n").toLocal8Bit());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Runs `act` and answers the message boxes that follow until the opener it started, if any,
  // has ended; gives their texts, and their captions in `captions` when given.
  static QStringList MessagesOf(const std::function<void()>& act, QStringList* captions = nullptr) {
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown, captions] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown << box->text();
        if (captions) *captions << box->windowTitle();
        box->accept();
      }
    });
    answer.start(5);
    act();
    WaitForOpeners();
    return shown;
  }

 private:
  static void WaitForOpeners() {
    VELMORA_TRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<QProcess*>().isEmpty(), 20000);
    QTest::qWait(50);  // a box raised as the opener ended
  }

  QTemporaryDir bin_;
  QByteArray path_;
};
