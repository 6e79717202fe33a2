/*
 * Helpers shared by the player programs: a lock path named after the player's program file, a
 * package reader over that file, and a fault message box. OpenOwnPackage turns the reader's
 * exceptions into a null result. A missing package is reported on standard error; any other fault
 * is shown in a box.
 */
#include "app/output/players/support/player_support.h"

#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

#include "platform/base/instance_lock.h"

namespace players {

QString PlayerLockPath(const QString& own_file) {
  return plat::InstanceLockPath(QStringLiteral("velmora-players"), QFileInfo(own_file).fileName());
}

OwnPackage::OwnPackage(const QString& own_file, output::package::PackageKind kind)
    : file_(QFile::encodeName(own_file).toStdString()), reader_(file_.Bytes(), kind) {}

std::unique_ptr<QMessageBox> FaultBox(const QString& title, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box->setDefaultButton(QMessageBox::Ok);
  return box;
}

std::unique_ptr<OwnPackage> OpenOwnPackage(const QString& own_file,
                                           output::package::PackageKind kind, const QString& what,
                                           const QString& title, const QString& fault_prefix) {
  try {
    return std::make_unique<OwnPackage>(own_file, kind);
  } catch (const output::package::ENoPackage&) {
    std::fprintf(stderr, "%s: no %s is attached, or the file is incomplete\n",
                 qPrintable(QFileInfo(own_file).fileName()), qPrintable(what));
  } catch (const std::exception& e) {
    FaultBox(title, fault_prefix + QString::fromStdString(e.what()))->exec();
  }
  return nullptr;
}

}  // namespace players
