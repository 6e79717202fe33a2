#include "app/output/basket_acquire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/types.h"

namespace output {

namespace {

void Tell(const QString& text) {
  shell::Ui().Message(text, shell::gstrApplicationName, shell::MessageIcon::Exclamation);
}

// Tells that no image can be saved into the target, and why.
void TellNotSaved(const shell::AcquireTarget& target, const QString& cause) {
  Tell(QStringLiteral("The image could not be saved in the folder \"%1\".\r\n").arg(target.Folder) +
       cause);
}

QString ChooseAnotherFolder(const QString& why) {
  return why + QStringLiteral("\r\nChoose another folder in Settings and try again.");
}

// Why the target cannot take a new file, making its folder when it is missing (the pictures
// folder of a new account); empty when it can.
QString TargetProblem(const shell::AcquireTarget& target) {
  const QString name = shell::GenericNameProblem(target.GenericName);
  if (!name.isEmpty())
    return name + QStringLiteral("\r\nChoose another name in Settings and try again.");
  if (target.Folder.isEmpty()) return ChooseAnotherFolder(QStringLiteral("No folder is set."));
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(target.Folder.toStdU16String()), error);
  if (error || !QFileInfo(target.Folder).isDir()) {
    const QString reason =
        error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("it is not a folder");
    return ChooseAnotherFolder(QStringLiteral("The folder cannot be made: %1.").arg(reason));
  }
  return {};
}

// Runs `bring` on an emptied control; true when it left an image there. What the control
// throws counts as no image.
bool BringImage(pictavo::ax::ImageBoxProxy& box, const std::function<void()>& bring) {
  try {
    box.Clear();
    bring();
    return box.get_ImageWidth() > 0 && box.get_ImageHeight() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Writes the control's image as PNG under the target's next free name; a failure names its cause.
QStringList SaveImage(pictavo::ax::ImageBoxProxy& box, const shell::AcquireTarget& target) {
  QString why;
  const QString path = ReserveImageName(target, why);
  if (path.isEmpty()) {
    TellNotSaved(target, why);
    return {};
  }
  try {
    box.SaveToFile(QDir::toNativeSeparators(path).toStdU16String());
    if (QFileInfo(path).size() > 0) return {path};
    why = QStringLiteral("The file \"%1\" was written empty.").arg(path);
  } catch (const std::exception& error) {
    why = QString::fromUtf8(error.what());
  }
  QFile::remove(path);
  TellNotSaved(target, ChooseAnotherFolder(why));
  return {};
}

// Checked before an image is brought, so that none is made only to be thrown away; false, told,
// when the target cannot take a file.
bool TargetTakesFiles(const shell::AcquireTarget& target) {
  const QString problem = TargetProblem(target);
  if (problem.isEmpty()) return true;
  TellNotSaved(target, problem);
  return false;
}

void TellNotScanned(const QString& cause) {
  Tell(QStringLiteral("No image was scanned.\r\n") + cause);
}

QString ScannerName(pictavo::ax::ImageBoxProxy& box, int32_t index) {
  return QString::fromStdString(box.get_TwainDeviceName(index).Utf8());
}

// The only scanner listed is not the one the last scan used: the user says whether to use it.
bool UseTheOnlyScanner(const QString& before, const QString& only) {
  return shell::Ui().AskYesNo(QStringLiteral("The scanner \"%1\" used before is not found.\r\n"
                                             "Scan with \"%2\", the only scanner found?")
                                  .arg(before, only),
                              shell::gstrApplicationName, shell::MessageIcon::Question);
}

// Makes the scanner to scan with the control's current one: the user chooses among several;
// the only one listed is used, after asking when it is not `scanner`, the one the last scan
// used, which then names the one now used. False when nothing is to be scanned: none is listed
// (told) or the user said no.
bool ChooseScanner(pictavo::ax::ImageBoxProxy& box, QString& scanner) {
  const int32_t devices = box.get_TwainDeviceCount();
  if (devices <= 0) {
    const QString why = QString::fromStdString(box.get_TwainFailureReason().Utf8());
    Tell(QStringLiteral("No scanner or camera was found.\r\n") +
         (why.isEmpty() ? QStringLiteral("Connect the device, switch it on and try again.") : why));
    return false;
  }
  if (devices > 1) {
    // Closing the chooser asks for nothing.
    if (!plat::com::IsTrue(box.SelectTwainDevice())) return false;
  } else {
    const QString only = ScannerName(box, 0);
    if (!scanner.isEmpty() && scanner != only && !UseTheOnlyScanner(scanner, only)) return false;
    box.put_CurrentTwainDevice(0);
  }
  scanner = ScannerName(box, box.get_CurrentTwainDevice());
  return true;
}

// Why a scanner could not be chosen or set up, in the control's words but for the usual
// cause: the control no longer finds the chosen one where it was listed. The control's reason
// names it when the listing brought no answer (the scanner stopped answering); otherwise a
// scanner was switched off or disconnected while the user chose (whichever one the user then
// picked).
QString ChoiceFailure(pictavo::ax::ImageBoxProxy& box, const std::exception& error) {
  const QString said = QString::fromUtf8(error.what());
  if (said != QLatin1String("Cannot find Twain device")) return said;
  const QString why = QString::fromStdString(box.get_TwainFailureReason().Utf8());
  if (!why.isEmpty()) return why;
  return QStringLiteral(
      "The scanners found changed while one was chosen: a scanner was switched off or "
      "disconnected meanwhile.\r\nScan again to choose from the scanners found now.");
}

}  // namespace

QString ReserveImageName(const shell::AcquireTarget& target, QString& why) {
  if (const QString problem = TargetProblem(target); !problem.isEmpty()) {
    why = problem;
    return {};
  }
  const QDir folder(target.Folder);
  for (int counter = 1; counter <= shell::kMaxAcquiredNumber; ++counter) {
    const QString path = folder.filePath(target.GenericName + QString::number(counter) + ".png");
    if (QFileInfo::exists(path)) continue;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
    if (QFileInfo::exists(path)) continue;
    // The folder takes no new file.
    why = ChooseAnotherFolder(
        QStringLiteral("The file \"%1\" cannot be made: %2.").arg(path, file.errorString()));
    return {};
  }
  why = ChooseAnotherFolder(QStringLiteral("Every name from \"%1\" to number %2 is taken.")
                                .arg(folder.filePath(target.GenericName + "1.png"),
                                     QString::number(shell::kMaxAcquiredNumber)));
  return {};
}

QStringList ScanIntoFolder(pictavo::ax::ImageBoxProxy& box, const shell::AcquireTarget& target,
                           QString& scanner) {
  if (!TargetTakesFiles(target)) return {};
  try {
    if (!ChooseScanner(box, scanner)) return {};
  } catch (const std::exception& error) {
    TellNotScanned(ChoiceFailure(box, error));
    return {};
  }
  box.put_UseTwainInterface(plat::com::ToVariantBool(false));
  box.put_ShowTwainProgress(plat::com::ToVariantBool(true));
  if (!BringImage(box, [&box] { box.Acquire(); })) {
    // The device's own reason when it gave one; a cancel has none.
    const QString reason = QString::fromStdString(box.get_TwainFailureReason().Utf8());
    TellNotScanned(reason.isEmpty()
                       ? QStringLiteral("The scan was cancelled or the device reported an error.")
                       : reason);
    return {};
  }
  return SaveImage(box, target);
}

QStringList CaptureIntoFolder(pictavo::ax::ImageBoxProxy& box, const shell::AcquireTarget& target) {
  if (!TargetTakesFiles(target)) return {};
  if (!BringImage(box, [&box] { box.CaptureScreen(); })) {
    Tell(
        QStringLiteral("The screen could not be captured.\r\n"
                       "Capturing needs an X11 display."));
    return {};
  }
  return SaveImage(box, target);
}

}  // namespace output
