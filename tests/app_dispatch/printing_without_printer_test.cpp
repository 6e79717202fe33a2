// Printing while the print service does not answer (no scheduler at the socket the print client
// is pointed at): both print commands say so before any dialog opens, as a message and not as a
// fault to report; not that no printer is set up, as the queues may well be there. On a real X
// server, so the message can be looked at: with $VELMORA_SCREENSHOT_DIR set, the screen is kept as
// it shows it.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/browse/row_tag.h"
#include "control/activex/imagebox_interface.h"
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
      if (!modal) return;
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
