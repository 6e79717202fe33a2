// Printing while the print service does not answer (no scheduler at the socket the print client
// is pointed at): both print commands say so before any dialog opens, as a message and not as a
// fault to report; not that no printer is set up, as the queues may well be there. On a real X
// server, so the message can be looked at: with $VELMORA_SCREENSHOT_DIR set, the screen is kept as
// it shows it.
#include <cups/cups.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/browse/row_tag.h"
#include "control/activex/imagebox_interface.h"
#include "net/loopback_server.h"
#include "output_fixture.h"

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
// the window's events go on while it is waited for.
TEST_F(PrintingWithoutPrinter, BothPrintCommandsSayAServiceThatNeverAnswersDoesNotAnswer) {
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(hang.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(hang.Port());
  const QString told =
      QStringLiteral("The print service does not answer (%1)").arg(QString::fromStdString(address));
  AddRow(QStringLiteral("first"), "red");
  AddRow(QStringLiteral("second"), "blue");
  ShowRow(0);
  cupsSetServer(address.c_str());
  Run([this] { window_->cmdPreviewPrint->click(); }, QStringLiteral("print-hanging-service.png"));
  EXPECT_EQ(opened_, QStringList{told});
  EXPECT_GT(ticksWithoutModal_, 0);
  opened_.clear();
  Run([this] { window_->cmdBatchPrint->click(); },
      QStringLiteral("batch-print-hanging-service.png"));
  EXPECT_EQ(opened_, QStringList{told});
  cupsSetServer(nullptr);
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
