// Printing on a machine without a print queue (no scheduler answers): both print commands say so
// before any dialog opens, as a message and not as a fault to report. On a real X server, so the
// message can be looked at: with $VELMORA_SCREENSHOT_DIR set, the screen is kept as it shows it.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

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

TEST_F(PrintingWithoutPrinter, BothPrintCommandsSayNoPrinterIsSetUpAndOpenNothingElse) {
  AddRow(QStringLiteral("first"), "red");
  AddRow(QStringLiteral("second"), "blue");
  ShowRow(0);
  Run([this] { window_->cmdPreviewPrint->click(); }, QStringLiteral("print-no-queue.png"));
  EXPECT_EQ(opened_, QStringList{QStringLiteral("No printer is set up")});
  opened_.clear();
  Run([this] { window_->cmdBatchPrint->click(); }, QStringLiteral("batch-print-no-queue.png"));
  EXPECT_EQ(opened_, QStringList{QStringLiteral("No printer is set up")});
}

}  // namespace
