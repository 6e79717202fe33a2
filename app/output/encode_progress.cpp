#include "app/output/encode_progress.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "app/output/encode_queue.h"
#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/errors.h"

namespace output {
namespace {

using Stage = velmora::TEncodeProgress::Stage;

// The dialog's bar counts the samples made; the stages after them give no measure of their own,
// so the bar runs as a busy bar through them.
void Show(shell::frmStatus& dialog, const QString& file, Stage stage, int percent) {
  // After Cancel the dialog says it is cancelling until the save has stopped.
  if (!dialog.cmdCancel->isEnabled()) return;
  dialog.lblMessage->setText(file + QStringLiteral(" - ") + StageText(stage));
  if (stage == Stage::Samples) {
    dialog.pbQueue->setRange(0, 100);
    // Percents told from two threads may come a little out of turn.
    dialog.pbQueue->setValue(std::max(percent, dialog.pbQueue->value()));
  } else {
    dialog.pbQueue->setRange(0, 0);
  }
}

}  // namespace

QString StageText(Stage stage) {
  switch (stage) {
    case Stage::Samples:
      return QStringLiteral("Preparing the pixels");
    case Stage::Encoding:
      return QStringLiteral("Encoding");
    case Stage::Checking:
      return QStringLiteral("Checking the compressed picture");
    case Stage::Writing:
      return QStringLiteral("Writing the file");
  }
  return {};
}

EncodeEnd EncodeWithProgress(QWidget* owner, std::unique_ptr<velmora::TJpeg2000Encoder> encoder,
                             int32_t format, const QString& path) {
  const OutputRun run;
  // A Cancel pressed after an earlier operation's last look must not stop this save.
  shell::gbCancel = false;
  shell::BusyDialogSession session(owner);
  shell::frmStatus& dialog = session.Dialog();
  const QString file = QFileInfo(path).fileName();
  Show(dialog, file, Stage::Samples, 0);
  auto progress =
      std::make_shared<velmora::TEncodeProgress>([&dialog, file](Stage stage, int percent) {
        QMetaObject::invokeMethod(
            &dialog, [&dialog, file, stage, percent] { Show(dialog, file, stage, percent); },
            Qt::QueuedConnection);
        // A stage begins with percent 0; the samples' own reports start at 1.
        if (percent == 0) RunEncodeStageHook(stage);
      });
  QObject::connect(dialog.cmdCancel, &QPushButton::clicked, &dialog,
                   [progress] { progress->RequestStop(); });
  encoder->SetProgress(progress);

  EncodeQueue queue(1, EncodeQueue::kPixelBudget, {});
  queue.Submit(std::move(encoder), format, path);
  queue.WaitForAll();
  // The save stopped on the flag, or ended before it was seen: either way it is spent.
  shell::gbCancel = false;
  if (queue.Stopped(path)) return EncodeEnd::Cancelled;
  if (queue.FirstFailure())
    throw shell::AppError(kEncoderFailure, queue.FirstFailure()->toStdString());
  return EncodeEnd::Written;
}

}  // namespace output
