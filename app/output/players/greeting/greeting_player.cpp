/*
 * Runs the greeting as a program of its own. A lock file keeps a second copy from starting, and
 * the picture is the first image of the package attached to the program's own file, decoded only
 * as far as the primary screen shows. A GreetingWindow then plays fireworks over it, with a sound
 * on each click, until the event loop ends.
 */
#include "app/output/players/greeting/greeting_player.h"

#include <QApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QScreen>

#include "app/output/players/fireworks/sound_player.h"
#include "app/output/players/greeting/greeting_window.h"
#include "app/output/players/support/jpeg_part.h"
#include "app/output/players/support/player_support.h"

namespace players::greeting {

int RunGreeting(const QString& own_file) {
  QLockFile lock(PlayerLockPath(own_file));
  // A second instance returns 0 at once, without showing anything.
  if (!lock.tryLock(0)) return 0;
  const QFileInfo file(own_file);
  const QString fault =
      file.fileName() + QStringLiteral(": the greeting's picture cannot be shown: ");
  const std::unique_ptr<OwnPackage> package =
      OpenOwnPackage(own_file, output::package::PackageKind::kImages, QStringLiteral("greeting"),
                     file.completeBaseName(), fault);
  // Without a package the run ends with 1.
  if (!package) return 1;
  // The window is at most the screen: the picture is decoded only as far as it can be seen.
  PicturePart picture;
  try {
    picture = DecodeJpegPart(package->Reader().Entry(0),
                             TopLeftPart(QGuiApplication::primaryScreen()->size()));
  } catch (const std::exception& e) {
    FaultBox(file.completeBaseName(), fault + QString::fromStdString(e.what()))->exec();
    return 1;
  }
  fireworks::SoundPlayer sound(fireworks::SoundPlayer::FireworkSound());
  GreetingWindow window(picture.Pixels, [&sound] { sound.Play(); });
  window.setWindowTitle(file.fileName());
  window.show();
  return QApplication::exec();
}

}  // namespace players::greeting
