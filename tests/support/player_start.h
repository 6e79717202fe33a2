#pragma once
// A player's start tests: a runtime folder of their own for the lock files, a program file with
// a package behind a stand-in player, and the message box a start shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <sstream>
#include <string>

#include "app/output/package/package_writer.h"
#include "app_shell/modal_helper.h"

class PlayerStart : public testing::Test {
 protected:
  static constexpr size_t kStandInSize = 128;

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
  }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

  // The bytes of a stand-in player of kStandInSize bytes with `entry` behind it as entry
  // `entry_name`.
  static std::string PackageBytes(const std::string& entry_name, const std::string& entry) {
    std::ostringstream out;
    const std::string player(kStandInSize, 'P');
    output::package::PackageWriter writer(
        out, {reinterpret_cast<const uint8_t*>(player.data()), player.size()});
    writer.AddEntry(entry_name, {reinterpret_cast<const uint8_t*>(entry.data()), entry.size()});
    writer.Finish();
    return out.str();
  }

  // The program file `name` holding `bytes`.
  QString Write(const QString& name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  // The program file `name`: the stand-in player with `entry` behind it as entry `entry_name`,
  // without its last 20 bytes when `cut`.
  QString Program(const QString& name, const std::string& entry_name, const std::string& entry,
                  bool cut = false) {
    std::string bytes = PackageBytes(entry_name, entry);
    if (cut) bytes.resize(bytes.size() - 20);
    return Write(name, bytes);
  }

  // Reads and accepts the next message box into `text`.
  static void AcceptNextBox(QString& text) {
    WhenModalOpens([&text](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      text = box->text();
      box->accept();
    });
  }

  static bool AnyWindowShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) return true;
    return false;
  }

  QTemporaryDir dir_;
};
