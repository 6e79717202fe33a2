// Printing while the print service does not answer (no scheduler at the socket the print client
// is pointed at): both print commands say so before any dialog opens, as a message and not as a
// fault to report; not that no printer is set up, as the queues may well be there. On a real X
// server, so the message can be looked at: with $VELMORA_SCREENSHOT_DIR set, the screen is kept as
// it shows it.
#include <cups/cups.h>

#include <csignal>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/browse/row_tag.h"
#include "app/shell/busy_dialog.h"
#include "app_controls/window_manager.h"
#include "app_controls/x_tool.h"
#include "control/activex/imagebox_interface.h"
#include "net/loopback_server.h"
#include "output_fixture.h"
#include "print/print_support.h"
#include "support/loopback_port.h"

namespace {

using velmora_test::OutputFixture;

class PrintingWithoutPrinter : public OutputFixture {
 protected:
  // Runs `print` with real message boxes; every modal window that opens is noted and closed.
  void Run(const std::function<void()>& print, const QString& shot) {
    shell::SetUiService(nullptr);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) {
        ++ticksWithoutModal_;
        return;
      }
      auto* box = qobject_cast<QMessageBox*>(modal);
      opened_ << (box ? box->text() : modal->metaObject()->className());
      const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
      if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(shot));
      modal->close();
    });
    closer.start(50);
    print();
    shell::SetUiService(&ui_);
  }

  QStringList opened_;
  int ticksWithoutModal_ = 0;  // the window's timer went on while nothing modal was open
};

// What the print client reports where no scheduler answers.
const QString kNoService =
    QStringLiteral("The print service does not answer (/nonexistent/velmora-cups.sock)");

TEST_F(PrintingWithoutPrinter, BothPrintCommandsSayThePrintServiceDoesNotAnswer) {
  AddRow(QStringLiteral("first"), "red");
  AddRow(QStringLiteral("second"), "blue");
  ShowRow(0);
  Run([this] { window_->cmdPreviewPrint->click(); }, QStringLiteral("print-no-service.png"));
  EXPECT_EQ(opened_, QStringList{kNoService});
  opened_.clear();
  Run([this] { window_->cmdBatchPrint->click(); }, QStringLiteral("batch-print-no-service.png"));
  EXPECT_EQ(opened_, QStringList{kNoService});
}

// A print service that takes the connection and never answers, as a scheduler that stopped
// working: both print commands say that it does not answer, naming where it was looked for, and
// the window's events go on while it is waited for. Where nothing takes the connection, both say
// that no print service is running there.
TEST_F(PrintingWithoutPrinter, BothPrintCommandsTellAServiceThatNeverAnswersFromNoneRunning) {
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(hang.Port(), 0);
  const std::string hanging = "127.0.0.1:" + std::to_string(hang.Port());
  const std::string refusing = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  const struct {
    std::string address;
    QString told;
    const char* shot;
    bool waited_for;  // the service is waited for, with the window's events going on
  } services[] = {
      {hanging,
       QStringLiteral("The print service does not answer (%1)")
           .arg(QString::fromStdString(hanging)),
       "hanging-service", true},
      {refusing,
       QStringLiteral("No print service is running at %1").arg(QString::fromStdString(refusing)),
       "no-service-running", false},
  };
  AddRow(QStringLiteral("first"), "red");
  AddRow(QStringLiteral("second"), "blue");
  ShowRow(0);
  for (const auto& service : services) {
    SCOPED_TRACE(service.address);
    cupsSetServer(service.address.c_str());
    opened_.clear();
    ticksWithoutModal_ = 0;
    Run([this] { window_->cmdPreviewPrint->click(); },
        QStringLiteral("print-%1.png").arg(QLatin1String(service.shot)));
    EXPECT_EQ(opened_, QStringList{service.told});
    if (service.waited_for) {
      EXPECT_GT(ticksWithoutModal_, 0);
    }
    opened_.clear();
    Run([this] { window_->cmdBatchPrint->click(); },
        QStringLiteral("batch-print-%1.png").arg(QLatin1String(service.shot)));
    EXPECT_EQ(opened_, QStringList{service.told});
    cupsSetServer(nullptr);
  }
}

// A click of the user's while the viewer's print waits on a print service that takes the
// connection and never answers: the busy dialog shows meanwhile, and the click is not lost: once
// the print is over, the row clicked is the current one and shown.
TEST_F(PrintingWithoutPrinter, AClickWhileThePrintWaitsOnTheServiceIsNotLost) {
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(hang.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(hang.Port());
  for (const char* text : {"first", "second", "third"}) AddRow(QString::fromLatin1(text), "red");
  ShowRow(0);
  QTreeWidget* basket = window_->lvPages;
  const QRect place = basket->visualItemRect(Row(2));
  const QPoint onScreen = basket->viewport()->mapToGlobal(
      QPoint(place.left() + place.height() + 4, place.center().y()));
  // The X server's click, as the user gives it, at the first look while the print waits.
  bool clicked = false;
  bool busyShown = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    busyShown = busyShown || shell::BusyDialogShown();
    if (clicked || QApplication::activeModalWidget()) return;
    clicked = true;
    velmora::RunTool(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(onScreen.x()),
                      QString::number(onScreen.y()), QStringLiteral("click"), QStringLiteral("1")});
  });
  user.start(50);
  cupsSetServer(address.c_str());
  Run([this] { window_->cmdPreviewPrint->click(); }, QStringLiteral("print-click-kept.png"));
  cupsSetServer(nullptr);
  user.stop();
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(busyShown);
  EXPECT_EQ(opened_, QStringList{QStringLiteral("The print service does not answer (%1)")
                                     .arg(QString::fromStdString(address))});
  EXPECT_EQ(basket->currentItem(), Row(2));
  EXPECT_EQ(ShownTag(), Row(2)->data(0, browse::kRowTagRole).toString());
}

// The print service stops while the preview is open; the user clicks Print, and, as nothing
// happens while the preview waits on the service, Cancel 1.5 s later, and moves the mouse on. The
// click came during the wait and does not hide how it ended: the print says the service does not
// answer.
TEST_F(PrintingWithoutPrinter, CancelClickedInThePreviewWhileItWaitsDoesNotHideTheFailure) {
  const velmora_test::ScriptServer service(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                           {"hold", File(QStringLiteral("log")).toStdString()});
  ASSERT_GT(service.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(service.Port());
  // Clicks reach the dialog as they do on a desktop: through a window manager.
  const velmora::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  AddRow(QStringLiteral("first"), "red");
  ShowRow(0);
  const auto xdotool = [](const QStringList& arguments) {
    velmora::RunTool(QStringLiteral("xdotool"), arguments);
  };
  QPointer<QWidget> preview;
  QPoint print, cancel;
  QElapsedTimer since;
  enum { kOpening, kStopped, kPrintClicked, kCancelClicked } step = kOpening;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    const auto centre = [modal](const char* name) {
      const auto* button = modal->findChild<QPushButton*>(QString::fromLatin1(name));
      return button->mapToGlobal(button->rect().center());
    };
    if (step == kOpening && modal && modal->objectName() == u"fPrintPreview" &&
        modal->isVisible()) {
      preview = modal;
      print = centre("btnPrint");
      cancel = centre("btnCancel");
      service.Signal(SIGSTOP);
      step = kStopped;
      since.start();
    } else if (step == kStopped && since.elapsed() > 1200) {
      // By now the preview's look at the printer waits on the stopped service.
      xdotool({QStringLiteral("mousemove"), QString::number(print.x()), QString::number(print.y()),
               QStringLiteral("click"), QStringLiteral("1")});
      step = kPrintClicked;
      since.start();
    } else if (step == kPrintClicked && since.elapsed() > 1500) {
      xdotool({QStringLiteral("mousemove"), QString::number(cancel.x()),
               QString::number(cancel.y()), QStringLiteral("click"), QStringLiteral("1")});
      step = kCancelClicked;
    } else if (step == kCancelClicked && preview && preview->isVisible()) {
      xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
               QStringLiteral("-1")});
    }
  });
  user.start(100);
  cupsSetServer(address.c_str());
  window_->cmdPreviewPrint->click();
  cupsSetServer(nullptr);
  user.stop();
  service.Signal(SIGCONT);
  EXPECT_EQ(step, kCancelClicked);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("The print service does not answer (%1)").arg(address.c_str()));
}

// How many lines of the stand-in scheduler's log are this one.
int Noted(const std::string& log, const std::string& line) {
  const std::string noted = "\n" + velmora_test::StubNoted(log);
  int count = 0;
  for (size_t at = noted.find("\n" + line + "\n"); at != std::string::npos;
       at = noted.find("\n" + line + "\n", at + 1))
    ++count;
  return count;
}

// The print service slows down while the preview is open: every answer comes seconds late, as
// from a scheduler at work. The preview's look at the printer waits for one; the user clicks
// Cancel meanwhile, and the preview closes at once: no answer of the service comes before, and
// nothing is printed or said.
TEST_F(PrintingWithoutPrinter, ThePreviewsCancelAnswersWhileThePreviewWaitsOnTheService) {
  const std::string log = File(QStringLiteral("log")).toStdString();
  const velmora_test::ScriptServer service(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                           {"hold", log});
  ASSERT_GT(service.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(service.Port());
  const velmora::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  AddRow(QStringLiteral("first"), "red");
  ShowRow(0);
  QPoint cancel;
  int answeredAtClick = -1;
  enum { kOpening, kSlowed, kCancelClicked } step = kOpening;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (step == kOpening && modal && modal->objectName() == u"fPrintPreview" &&
        modal->isVisible()) {
      const auto* button = modal->findChild<QPushButton*>(QStringLiteral("btnCancel"));
      cancel = button->mapToGlobal(button->rect().center());
      service.Signal(SIGUSR1);
      step = kSlowed;
    } else if (step == kSlowed && Noted(log, "asked") > 0) {
      answeredAtClick = Noted(log, "answered");
      velmora::RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QString::number(cancel.x()),
                        QString::number(cancel.y()), QStringLiteral("click"), QStringLiteral("1")});
      step = kCancelClicked;
    } else if (step == kCancelClicked && Noted(log, "answered") > answeredAtClick + 2) {
      // The click waits on and on: the service answers at once again, so that the test ends.
      service.Signal(SIGUSR2);
    }
  });
  user.start(20);
  cupsSetServer(address.c_str());
  window_->cmdPreviewPrint->click();
  // The print is over once the preview closed.
  const int answeredWhenClosed = Noted(log, "answered");
  cupsSetServer(nullptr);
  user.stop();
  ASSERT_EQ(step, kCancelClicked);
  EXPECT_EQ(answeredWhenClosed, answeredAtClick) << "the click waited for the service's answers";
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
  EXPECT_EQ(velmora_test::StubNoted(log).find("create-job"), std::string::npos);
}

// A basket print whose first picture's job the print service makes and then holds without an
// answer: the busy dialog shows while the job is handed over, its Cancel ends the print, the job
// is cancelled at the service, and the print ends naming the images not printed.
TEST_F(PrintingWithoutPrinter, CancelWhileTheFirstPictureIsHandedOverCancelsItsJob) {
  const std::string log = File(QStringLiteral("scheduler.log")).toStdString();
  const velmora_test::ScriptServer hold(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hold", log});
  ASSERT_GT(hold.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(hold.Port());
  for (const char* text : {"first", "second", "third"}) AddRow(QString::fromLatin1(text), "red");
  ShowRow(0);
  bool cancelled = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == u"fPrintPreview" && modal->isVisible()) {
      modal->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
      return;
    }
    if (cancelled || velmora_test::StubNoted(log).empty()) return;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* status = dynamic_cast<shell::frmStatus*>(widget); status && status->isVisible()) {
        QTest::mouseClick(status->cmdCancel, Qt::LeftButton);
        cancelled = true;
      }
  });
  user.start(20);
  cupsSetServer(address.c_str());
  QTest::mouseClick(window_->cmdBatchPrint, Qt::LeftButton);
  cupsSetServer(nullptr);
  user.stop();
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("The print was cancelled.\n"
                                                 "No image was printed.\n"
                                                 "3 of 3 images were not printed:\n"
                                                 "first, second, third"));
  EXPECT_EQ(velmora_test::StubNotedOnce(log, "cancel-job 7"), "create-job\ncancel-job 7\n");
}

// A basket print whose first picture's job the print service takes whole and then answers
// nothing about, not even its cancel: that picture may have been printed, so it is named so and
// is not among the pictures said not to be printed; the rest are.
TEST_F(PrintingWithoutPrinter, APictureTheServiceWentSilentOnIsNotListedAsNotPrinted) {
  const std::string log = File(QStringLiteral("scheduler.log")).toStdString();
  const velmora_test::ScriptServer stall(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                         {"stall", log});
  ASSERT_GT(stall.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(stall.Port());
  for (const char* text : {"first", "second"}) AddRow(QString::fromLatin1(text), "red");
  ShowRow(0);
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == u"fPrintPreview" && modal->isVisible())
      modal->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
  });
  user.start(20);
  cupsSetServer(address.c_str());
  QTest::mouseClick(window_->cmdBatchPrint, Qt::LeftButton);
  cupsSetServer(nullptr);
  user.stop();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("The print stopped at first: The print service does not answer (%1); "
                           "the job was sent whole and may have been printed\n"
                           "1 of 2 images were not printed:\n"
                           "second")
                .arg(QString::fromStdString(address)));
  EXPECT_EQ(velmora_test::StubNotedOnce(log, "cancel-job 7"), "create-job\ncancel-job 7\n");
}

// The basket printed from its print button while a page of a multipage file is highlighted and
// shown: no printer answers, so nothing is printed, and the viewer and the status bar show the
// highlighted page again, not the first row the print began with.
TEST_F(PrintingWithoutPrinter, BasketPrintLeavesTheHighlightedRowShown) {
  ASSERT_NO_FATAL_FAILURE(AddFiveRowsByTheButton());
  QTreeWidget* basket = window_->lvPages;
  QTreeWidgetItem* page2 = Row(3);
  ASSERT_EQ(page2->text(0), "c_three2");
  ClickRow(basket, page2);
  const QString page2File = page2->data(0, browse::kRowTagRole).toString();
  ASSERT_EQ(ShownTag(), page2File);
  QTest::mouseClick(window_->cmdBatchPrint, Qt::LeftButton);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, kNoService);
  EXPECT_EQ(basket->currentItem(), page2);
  EXPECT_EQ(basket->selectedItems(), QList<QTreeWidgetItem*>{page2});
  EXPECT_EQ(ShownTag(), page2File);
  pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  EXPECT_EQ(box.get_ImageWidth(), 70);
  EXPECT_EQ(box.get_ImageHeight(), 50);
  EXPECT_EQ(PanelText("filename"), "c_three.tif - page 2");
  EXPECT_TRUE(PanelText("resolution").startsWith("70 X 50     "))
      << PanelText("resolution").toStdString();
}

}  // namespace
