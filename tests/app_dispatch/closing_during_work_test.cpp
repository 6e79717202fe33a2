// The main window closed while a print is handed over or a scan runs, as a user closes it on a real
// X server under a window manager (Alt+F4 through openbox, xdotool), or as a logout ends the
// program (SIGTERM): the work goes on to its end, its wait window in front, and the window closes
// after it. Nothing the user started is cancelled without the user: the job prints (cups-pdf's
// PDF is the referee), the scanned page is kept and equals scanimage's.
#include <cups/cups.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "app/output/close_after_outputs.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/termination.h"
#include "app/shell/ui_service.h"
#include "app_dispatch/basket_scan_fixture.h"
#include "control/activex/imagebox_interface.h"
#include "net/loopback_server.h"
#include "print/print_support.h"

namespace {

using velmora_test::BasketScanTest;
using velmora_test::Hand;
using velmora_test::OutputFixture;
using velmora_test::TSaned;

// Bound of the test's own waits; a healthy run takes a fraction of it.
constexpr int kLimitMs = 120000;

// The window closed as a user closes it: openbox closes the active window on Alt+F4. xdotool
// runs beside the event loop, so that the window can take the focus it is given.
void CloseByWindowManager(const QWidget& window) {
  QProcess::startDetached(
      QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId()),
       QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
}

// The program's end asked for as a logout asks for it.
void SendSigterm(const QWidget&) {
  ::kill(::getpid(), SIGTERM);
}

// A visible window of work waited for: the busy dialog, or a window with this object name.
bool WaitWindowShown(const QString& name) {
  if (shell::BusyDialogShown()) return true;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->objectName() == name) return true;
  return false;
}

// Wires the window as the program does: a close while an output runs waits for it or cancels
// it, and SIGTERM closes the window. Notes the close requests the window gets.
class ClosingWindow : public QObject {
 public:
  explicit ClosingWindow(QWidget& window) : window_(window) {
    window.setAttribute(Qt::WA_QuitOnClose, false);
    output::CloseAfterOutputs(window);
    window.installEventFilter(this);
    shell::HoldTermination();
    shell::OnTermination(&window, [this] { window_.close(); });
  }
  ~ClosingWindow() override { shell::SetProgramEnding(false); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Close) ++requests_;
    return false;
  }
  int Requests() const { return requests_; }

 private:
  QWidget& window_;
  int requests_ = 0;
};

// What the test saw of the window while it waited on the work after the close.
struct Watched {
  bool closeAsked = false;
  bool waitShownAfterClose = false;
  bool waitHiddenDuringWork = false;  // shown after the close, then gone while the work went on
  bool closedDuringWork = false;
};

// Closes the window once `ready` holds, the way `close` does, and watches what follows while
// `working` holds.
void CloseWhen(QTimer& user, QWidget& window, const ClosingWindow& wiring, const QString& wait,
               std::function<bool()> ready, std::function<bool()> working,
               void (*close)(const QWidget&), Watched& seen) {
  QObject::connect(&user, &QTimer::timeout, [=, &window, &wiring, &seen] {
    if (!seen.closeAsked) {
      if (!ready()) return;
      seen.closeAsked = true;
      close(window);
      return;
    }
    if (wiring.Requests() == 0 || !working()) return;
    if (!window.isVisible()) seen.closedDuringWork = true;
    if (WaitWindowShown(wait))
      seen.waitShownAfterClose = true;
    else if (seen.waitShownAfterClose)
      seen.waitHiddenDuringWork = true;
  });
  user.start(50);
}

// The close reached the window, which stayed open while the work went on, its wait window shown
// from the close to the work's end, and closed once the work had ended.
void ExpectTheCloseWaitedForTheWork(const QWidget& window, const ClosingWindow& wiring,
                                    const Watched& seen) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kLimitMs))
      << "the window did not close after the work";
  EXPECT_GT(wiring.Requests(), 0);
  EXPECT_FALSE(seen.closedDuringWork);
  EXPECT_TRUE(seen.waitShownAfterClose);
  EXPECT_FALSE(seen.waitHiddenDuringWork);
}

class ClosingWhileAPrintIsHandedOver : public OutputFixture {
 protected:
  // Prints the shown picture through a link of 40 KB/s to the scheduler; once its job is listed
  // there, the window is closed by `close`.
  void PrintAndCloseMeanwhile(void (*close)(const QWidget&), const char* how) {
    VELMORA_REQUIRE_QUEUES();
    const ClosingWindow wiring(*window_);
    plat::Printer().SetOutputFileName("");
    shell::gSetup.PrintOptions.PrinterIndex = velmora_test::PrinterIndexOf(velmora_test::kA4Queue);
    ASSERT_GE(shell::gSetup.PrintOptions.PrinterIndex, 0);
    const std::string title =
        std::string("Velmora closed while printing (") + how + ") " + std::to_string(::getpid());
    pictavo::ax::ImageBoxProxy(window_->ibMain->Dispatch()).put_PrintTitle(title);
    const velmora_test::ScriptServer link(VELMORA_SOURCE_DIR "/tests/print/slow_link.py",
                                          {"631", std::to_string(40 * 1024), "300"});
    ASSERT_GT(link.Port(), 0);
    // Noise: the job is about as large as the picture's bytes, seconds on the link, long enough for
    // a close on a loaded machine to come while it is handed over.
    AddRow(QStringLiteral("noise"), "gray +noise Random", 400, 300);
    ShowRow(0);
    const std::string before = velmora_test::JobsOf(velmora_test::kA4Queue);
    QTimer user;
    Watched seen;
    velmora_test::WhenShown(QStringLiteral("fPrintPreview"), [](QWidget& preview) {
      preview.findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
    });
    CloseWhen(
        user, *window_, wiring, QStringLiteral("frmPrintWait"),
        [&] { return !velmora_test::JobsSince(velmora_test::kA4Queue, before).empty(); },
        [] { return output::RunningOutput().Running(); }, close, seen);
    const std::string address = "127.0.0.1:" + std::to_string(link.Port());
    cupsSetServer(address.c_str());
    window_->cmdPreviewPrint->click();
    cupsSetServer(nullptr);
    EXPECT_TRUE(seen.closeAsked) << "the job was never listed at the service";
    ExpectTheCloseWaitedForTheWork(*window_, wiring, seen);
    user.stop();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
    const std::string printed = velmora_test::WaitForPrintedPdf(title);
    EXPECT_FALSE(printed.empty()) << "no PDF titled '" << title << "'";
    if (!printed.empty()) std::filesystem::remove(printed);
    velmora_test::CancelJobs(velmora_test::JobsSince(velmora_test::kA4Queue, before));
  }
};

TEST_F(ClosingWhileAPrintIsHandedOver, TheWindowManagersCloseWaitsForTheJobWhichPrints) {
  PrintAndCloseMeanwhile(CloseByWindowManager, "window manager");
}

TEST_F(ClosingWhileAPrintIsHandedOver, SigtermWaitsForTheJobWhichPrints) {
  PrintAndCloseMeanwhile(SendSigterm, "SIGTERM");
}

using ClosingWhileAScanWaits = BasketScanTest;

// The network scanner stops answering once chosen: the scan waits for it, showing "Waiting for
// the scanner..." (a close from the window manager does not reach a window behind it). SIGTERM
// comes then, as at a logout; the wait stays in front, and once the scanner answers again the page
// is scanned and kept, and the window closes.
TEST_F(ClosingWhileAScanWaits, SigtermKeepsTheWaitWindowAndThePage) {
  Configure(true);
  // Only the scanner's return ends the wait within the test's time.
  ::setenv("VELMORA_SANE_ANSWER_MS", "600000", 1);
  const ClosingWindow wiring(*window_);
  TSaned saned(address_, {});
  ASSERT_EQ(ScannerNames().size(), 2);
  WhenChoosing([&] { saned.Stop(); }, EntryOf(false), Hand::Mouse);
  QTimer user;
  Watched seen;
  bool resumed = false;
  CloseWhen(
      user, *window_, wiring, QStringLiteral("scannerWait"),
      [] { return WaitWindowShown(QStringLiteral("scannerWait")); }, [&] { return !resumed; },
      SendSigterm, seen);
  // The scanner answers again once the close was taken and the test looked at the window a while;
  // should the close never come, it answers at the test's bound, so that the test comes back.
  QTimer scanner;
  QElapsedTimer since;
  since.start();
  int looks = 0;
  QObject::connect(&scanner, &QTimer::timeout, [&] {
    if (resumed || ((wiring.Requests() == 0 || ++looks < 20) && since.elapsed() < kLimitMs)) return;
    resumed = true;
    saned.Resume();
  });
  scanner.start(50);
  PressScan(Hand::Mouse);
  EXPECT_TRUE(seen.closeAsked) << "the scan never waited for the scanner";
  ExpectTheCloseWaitedForTheWork(*window_, wiring, seen);
  user.stop();
  scanner.stop();
  saned.Resume();
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
  ASSERT_EQ(Rows(), 1);
  ExpectScannerPage(Page(1), NetworkDevice());
}

}  // namespace
