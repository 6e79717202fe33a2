/*
 * Starts the screensaver program from its own file. The command line and the XSCREENSAVER_WINDOW
 * variable pick a mode, and a SaverLock that cannot be acquired ends the run with 0. The configure
 * mode opens the settings dialog; other modes show the fireworks. The show reads the package
 * attached to the file, decodes its first picture at once and the rest on demand through a
 * PictureSource, reads the settings file, and runs a SaverWindow full screen or inside a host
 * window whose size it follows. SIGTERM, the host window vanishing or the window's ended signal
 * each end the event loop with 0.
 */
#include "app/output/players/screensaver/saver_player.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <csignal>
#include <cstdio>

#include "app/output/players/fireworks/sound_player.h"
#include "app/output/players/screensaver/host_window.h"
#include "app/output/players/screensaver/saver_lock.h"
#include "app/output/players/screensaver/saver_window.h"
#include "app/output/players/screensaver/setting_dialog.h"
#include "app/output/players/support/jpeg_part.h"
#include "app/output/players/support/player_support.h"
#include "platform/screen/screen_capture.h"

namespace players::screensaver {

namespace {

// The host window is polled every half second.
constexpr int kHostWatchMs = 500;

// The signal handler writes to end 0, and the notifier watches end 1.
int g_term_pipe[2] = {-1, -1};

void OnTerm(int) {
  // The handler only writes one byte, since a signal handler may not call into Qt; the notifier
  // turns that byte into an exit on the event loop.
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_term_pipe[0], &byte, 1);
}

// A daemon ends the screensaver with SIGTERM: it quits as if clicked, so the locks are removed.
void QuitOnTerm(QObject* owner) {
  // If the pair cannot be made, SIGTERM keeps its default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_term_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_term_pipe[1], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::exit(0); });
  struct sigaction action = {};
  action.sa_handler = OnTerm;
  sigemptyset(&action.sa_mask);
  // System calls that the signal interrupts are resumed.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

// Where a fault goes: a box over a screensaver of its own, standard error where a host holds the
// screen and a box would hide behind it.
class FaultReport {
 public:
  // A box is used only when no host window is given.
  FaultReport(const QString& own_file, bool box)
      : file_(QFileInfo(own_file).fileName()), box_(box) {}

  void operator()(const QString& text) const {
    if (box_)
      FaultBox(QFileInfo(file_).completeBaseName(), text)->exec();
    else
      std::fprintf(stderr, "%s\n", qPrintable(text));
  }
  // Prefixed to decode and package errors in the message.
  QString Prefix() const { return file_ + QStringLiteral(": the screensaver cannot be shown: "); }
  void Line(const QString& reason) const {
    std::fprintf(stderr, "%s: %s\n", qPrintable(file_), qPrintable(reason));
  }

 private:
  QString file_;
  bool box_;
};

void ShowFullScreen(SaverWindow& window) {
  window.setWindowFlag(Qt::FramelessWindowHint);
  // Where no window manager acts on the state, the size is set as well.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->geometry());
  // Each click or key otherwise needs the window to be active, so the window is shown and
  // activated right away.
  window.setWindowState(Qt::WindowFullScreen);
  window.show();
  window.activateWindow();
}

void ShowInHost(SaverWindow& window, uint64_t host, QSize size) {
  // The window is shown without activation, so the host keeps the focus. winId() forces a native
  // handle, so windowHandle() exists for the reparenting.
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.setAttribute(Qt::WA_NativeWindow);
  window.winId();
  QWindow* parent = QWindow::fromWinId(static_cast<WId>(host));
  window.windowHandle()->setParent(parent);
  window.setGeometry(QRect(QPoint(0, 0), size));
  window.show();
  // The host closing its window ends the screensaver; the window follows the host's size.
  auto* watch = new QTimer(&window);
  // The timer is a child of the window, so the captured reference cannot outlive it.
  QObject::connect(watch, &QTimer::timeout, &window, [host, &window] {
    const std::optional<QSize> size = HostClientSize(host);
    if (!size)
      QCoreApplication::exit(0);
    else if (*size != window.size())
      window.resize(*size);
  });
  watch->start(kHostWatchMs);
}

int RunShow(const QString& own_file, const SaverCommand& command) {
  const bool preview = command.Mode == SaverMode::kPreview;
  const FaultReport report(own_file, command.Host == 0);
  std::optional<QSize> host_size;
  // A preview without a host, or a host whose size cannot be read, ends the run with 1.
  if (preview || command.Host != 0) {
    host_size = HostClientSize(command.Host);
    if (!host_size) {
      report.Line(command.Host == 0
                      ? QStringLiteral("no host window was given")
                      : QStringLiteral("there is no window 0x%1").arg(command.Host, 0, 16));
      return 1;
    }
  }
  // The window never exceeds its host or the screen: a picture is decoded only as far as it can
  // be seen there.
  // A preview follows its host, which may grow up to the screen.
  const QSize screen =
      host_size && !preview ? *host_size : QGuiApplication::primaryScreen()->size();
  // `screen` is captured by value, so later pictures are decoded to the same bound as the first.
  const auto decode = [preview, screen](std::span<const uint8_t> entry) {
    return preview ? DecodeJpegReduced(entry, screen) : DecodeJpegPart(entry, TopLeftPart(screen));
  };
  std::unique_ptr<OwnPackage> package;
  PicturePart first;
  try {
    package = std::make_unique<OwnPackage>(own_file, output::package::PackageKind::kImages);
    first = decode(package->Reader().Entry(0));
  } catch (const output::package::ENoPackage&) {
    report.Line(QStringLiteral("no screensaver is attached, or the file is incomplete"));
    return 1;
  } catch (const std::exception& e) {
    report(report.Prefix() + QString::fromStdString(e.what()));
    return 1;
  }
  QSettings store(SettingsFile(own_file), QSettings::IniFormat);
  const SaverSettings settings = ReadSettings(store, kPlayerLaunchRate);
  std::optional<QImage> desktop;
  // The desktop is captured before the window covers it, and only outside a preview and when the
  // settings ask for it.
  if (!preview && settings.UseDesktop) desktop = plat::CaptureWindowPixels(plat::DesktopWindow());

  fireworks::SeededRandom random(fireworks::SeededRandom::ClockSeed());
  std::unique_ptr<fireworks::SoundPlayer> sound;
  if (!preview)
    sound = std::make_unique<fireworks::SoundPlayer>(fireworks::SoundPlayer::FireworkSound());
  const output::package::PackageReader& reader = package->Reader();
  PictureSource pictures{reader.Entries().size(),
                         [&reader, decode](size_t k) { return decode(reader.Entry(k)); }};
  SaverWindow window(
      first, std::move(pictures), settings, preview, random, [&sound] { sound->Play(); }, report);
  window.setWindowTitle(QFileInfo(own_file).fileName());
  if (desktop) window.SetDesktop(*desktop);
  QObject::connect(&window, &SaverWindow::ended, qApp, [] { QCoreApplication::exit(0); });
  // The notifier is owned by the window.
  QuitOnTerm(&window);
  if (command.Host != 0)
    ShowInHost(window, command.Host, *host_size);
  else
    ShowFullScreen(window);
  return QApplication::exec();
}

int RunSettings(const QString& own_file) {
  QSettings store(SettingsFile(own_file), QSettings::IniFormat);
  SettingDialog dialog(store);
  dialog.show();
  // The program quits however the dialog is closed.
  QObject::connect(&dialog, &QDialog::finished, qApp, &QCoreApplication::quit);
  return QApplication::exec();
}

}  // namespace

int RunScreensaver(const QString& own_file, const QStringList& arguments) {
  const SaverCommand command = ParseCommand(arguments, qEnvironmentVariable("XSCREENSAVER_WINDOW"));
  SaverLock lock(own_file);
  // A lock that cannot be taken ends the run quietly with 0.
  if (!lock.Acquire(command.Mode)) return 0;
  if (command.Mode == SaverMode::kConfigure) return RunSettings(own_file);
  return RunShow(own_file, command);
}

}  // namespace players::screensaver
