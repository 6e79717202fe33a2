#include "app/browse/viewer/viewer_print.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWindow>
#include <memory>
#include <utility>
#include <vector>

#include "app/browse/folder_browser.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer.h"
#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/busy_pointer.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"
#include "platform/print/printer.h"

namespace browse {

namespace {

using pictavo::ax::ImageBoxProxy;

constexpr int32_t kPrinted = 1;

// The control's words for a job the print service may have printed before the print failed:
// one it was sent whole and then went silent on, or one cancelled that it did not say it stopped.
bool SaysMayHaveBeenPrinted(const QString& error) {
  return error.contains(QLatin1String("may have been printed"));
}

// While the control waits on the print service: the busy dialog shows (the running one, else one of
// its own for as long as the wait lasts) and its Cancel gives the wait up, and the window goes on
// painting. The user's other input that comes meanwhile is kept and handed on once the print
// returned: acted on inside it, a click could show another picture in the control that prints.
// The print preview has a Cancel of its own, and a busy dialog behind it could not be reached:
// while it is open, input waits as it does in a host of the control.
class PrintServiceWait final : public QObject, public plat::TPrintWait {
 public:
  PrintServiceWait(QWidget* owner, QString what)
      : owner_(owner), what_(std::move(what)), previous_(plat::SetPrintWait(this)) {}
  ~PrintServiceWait() override {
    plat::SetPrintWait(previous_);
    for (const auto& [receiver, event] : kept_)
      if (receiver) QCoreApplication::sendEvent(receiver, event.get());
  }
  PrintServiceWait(const PrintServiceWait&) = delete;
  PrintServiceWait& operator=(const PrintServiceWait&) = delete;

  // Whether the user gave a wait up.
  bool Cancelled() const { return cancelled_; }

  bool KeepWaiting() override {
    if (QApplication::activeModalWidget() != nullptr) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      return true;
    }
    if (!own_ && !shell::BusyDialogShown()) {
      shell::gbCancel = false;
      own_ = std::make_unique<shell::BusyDialogSession>(owner_);
      own_->Dialog().setObjectName(QStringLiteral("frmPrintWait"));
      own_->Dialog().lblMessage->setText(what_);
    }
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
    cancelled_ = cancelled_ || shell::gbCancel;
    return !cancelled_;
  }

  void WaitOver() override {
    if (!own_) return;
    own_.reset();
    // Its Cancel was for this wait only.
    shell::gbCancel = false;
  }

 protected:
  // Input reaches a window first; a key that makes a shortcut reaches the shortcut's owner
  // instead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shell::IsUserInput(event->type()) || event->type() == QEvent::ShortcutOverride ||
        shell::InBusyDialog(watched))
      return false;
    if (qobject_cast<QWindow*>(watched) == nullptr && event->type() != QEvent::Shortcut)
      return false;
    kept_.emplace_back(watched, event->clone());
    return true;
  }

 private:
  QWidget* owner_;
  QString what_;
  plat::TPrintWait* previous_;
  std::unique_ptr<shell::BusyDialogSession> own_;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
  bool cancelled_ = false;
};

// What came of one PrintImage call.
struct PrintAttempt {
  int32_t result = 0;
  std::optional<shell::TrappedError> error;
  bool cancelled = false;  // the user gave up a wait for the print service
};

// Prints under a print wait; `what` names the print in a busy dialog of its own. The input kept
// meanwhile is handed on before the caller says anything of it.
PrintAttempt AttemptPrint(QWidget* owner, ImageBoxProxy& box, const QString& what) {
  PrintAttempt attempt;
  const PrintServiceWait wait(owner, what);
  attempt.error = shell::RunTrapped([&] { attempt.result = box.PrintImage(); }, __LINE__);
  attempt.cancelled = wait.Cancelled();
  return attempt;
}

QString PrintingText(const QString& what) {
  return QStringLiteral("Printing.. ") + what;
}

}  // namespace

void PushPrintSettings(ImageBoxProxy& box) {
  const auto& stored = shell::gSetup.PrintOptions;
  // The control reads a position in the units it has when the position arrives: the stored units
  // go in before the positions too, or a margin kept in inches would shrink at every start.
  box.put_PrintUnits(pictavo::ax::TxPrintUnits(stored.PrintUnits));
  box.put_PrintCentre(stored.PrintCentre);
  box.put_PrintFit(stored.PrintFit);
  box.put_PrintCopies(stored.PrintCopies);
  box.put_PrinterIndex(stored.PrinterIndex);
  box.put_PrintLeft(stored.PrintLeft);
  box.put_PrintTop(stored.PrintTop);
  box.put_PrintOrientation(pictavo::ax::TxPrinterOrientation(stored.PrintOrientation));
  box.put_PrintPaperSize(stored.PrintPaperSize);
  box.put_PrintScale(stored.PrintScale);
  box.put_PrintUnits(pictavo::ax::TxPrintUnits(stored.PrintUnits));
}

void TakePrintSettingsBack(ImageBoxProxy& box) {
  auto& stored = shell::gSetup.PrintOptions;
  stored.PrintCentre = plat::com::IsTrue(box.get_PrintCentre());
  stored.PrintFit = plat::com::IsTrue(box.get_PrintFit());
  stored.PrintCopies = box.get_PrintCopies();
  stored.PrinterIndex = box.get_PrinterIndex();
  stored.PrintLeft = box.get_PrintLeft();
  stored.PrintTop = box.get_PrintTop();
  stored.PrintOrientation = static_cast<uint8_t>(box.get_PrintOrientation());
  stored.PrintPaperSize = box.get_PrintPaperSize();
  stored.PrintScale = box.get_PrintScale();
  stored.PrintUnits = static_cast<uint8_t>(box.get_PrintUnits());
}

PreviewPrinter::PreviewPrinter(shell::MainWindow& window, Viewer& viewer)
    : w_(window), viewer_(viewer) {}

// The print with the dialog. A printer that is missing, or that the settings name but has gone
// since, or a job the print service did not take, is said in a message rather than reported as a
// fault or ending the program.
void PreviewPrinter::cmdPreviewPrint_Click() {
  if (output::RunningOutput().Running()) return;
  // A second click while this print waits on the service starts no second print.
  const output::OutputRun run(output::AtClose::kWaitedFor);
  ImageBoxProxy box(w_.ibMain->Dispatch());
  PushPrintSettings(box);
  box.put_UsePrintDialog(true);
  const PrintAttempt attempt =
      AttemptPrint(&w_, box, PrintingText(QFileInfo(viewer_.ShownPath()).fileName()));
  if (attempt.error)
    shell::Ui().Message(attempt.error->description, shell::gstrApplicationName,
                        shell::MessageIcon::Exclamation);
  TakePrintSettingsBack(box);
}

void PreviewPrinter::subBatchPrint() {
  shell::SetActivity(shell::Activity::StartingBatchPrinting);
  const int rows = w_.lvPages->topLevelItemCount();
  if (rows == 0 || output::RunningOutput().Running()) return;
  const output::OutputRun run(output::AtClose::kWaitedFor);
  // Each row is shown to be printed; printed or not, the viewer goes back to the row it showed.
  const std::unique_ptr<ViewerRow> shown = ShownRow();
  leftOut_.clear();
  printed_.clear();
  stop_.clear();
  maybePrinted_.clear();
  stopRow_ = -1;
  stopRowMayHavePrinted_ = false;
  // Told unless the user cancelled in the print dialog.
  bool tell = true;
  bool lateCancel = false;
  shell::Trap(shell::Routine::FrmMain_cmdBatchPrint_Click, [&] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    PushPrintSettings(box);
    const int first = ShowFirstPrintableRow(rows);
    if (first < rows) {
      box.put_UsePrintDialog(true);
      tell = PrintRow(box, first) != RowPrint::kDialogCancelled;
    }
    if (tell && stopRow_ < 0 && first + 1 < rows)
      lateCancel = PrintOtherRows(box, first + 1, rows) == shell::BusyRunEnd::kCancelledAfterLast;
    TakePrintSettingsBack(box);
  });
  if (shown && shown->Listed()) viewer_.subShowSelectedItem(*shown);
  if (tell) TellEnd(rows, lateCancel);
}

int PreviewPrinter::ShowFirstPrintableRow(int rows) {
  int first = 0;
  while (first < rows && !ShowRow(first)) ++first;
  return first;
}

PreviewPrinter::RowPrint PreviewPrinter::PrintRow(ImageBoxProxy& box, int index) {
  const PrintAttempt attempt = AttemptPrint(&w_, box, PrintingText(RowText(index)));
  if (attempt.result == kPrinted) {
    printed_ << RowText(index);
    return RowPrint::kPrinted;
  }
  if (attempt.error && attempt.cancelled) {
    // The user's cancel stopped the run; the error says what came of the row's job.
    maybePrinted_ = RowText(index) + QStringLiteral(": ") + attempt.error->description;
    StopAt(index, {});
    stopRowMayHavePrinted_ = true;
  } else if (attempt.error) {
    StopAt(index, attempt.error->description);
    stopRowMayHavePrinted_ = SaysMayHaveBeenPrinted(attempt.error->description);
  } else if (attempt.cancelled) {
    StopAt(index, {});
  } else {
    return RowPrint::kDialogCancelled;
  }
  return RowPrint::kStopped;
}

void PreviewPrinter::StopAt(int index, const QString& cause) {
  stopRow_ = index;
  stop_ = cause;
  stopRowMayHavePrinted_ = false;
}

// The rows after the first printed go without the dialog, with the choices the control kept
// from it. The loop yields before each row, so the busy dialog's Cancel and a cancel request of
// the window are both seen; a request left over from before this run does not count. A row the
// print service did not take ends the run.
shell::BusyRunEnd PreviewPrinter::PrintOtherRows(ImageBoxProxy& box, int first, int rows) {
  TakeCancelRequest();
  int next = first;
  const shell::BusyRunEnd end = shell::RunWithBusyDialog(
      &w_, rows - first, [this, first](int i) { return PrintingText(RowText(first + i)); },
      [&](int i, shell::frmStatus& dialog) {
        dialog.pbQueue->setMaximum(rows);
        next = first + i + 1;
        if (!ShowRow(first + i)) return;
        box.put_UsePrintDialog(false);
        if (PrintRow(box, first + i) == RowPrint::kPrinted) dialog.pbQueue->setValue(first + i + 1);
      },
      [this] { return stopRow_ >= 0 || TakeCancelRequest(); });
  // Cancelled between two rows: the rows from the next one on were not printed.
  if (end == shell::BusyRunEnd::kCancelled && stopRow_ < 0) StopAt(next, {});
  return end;
}

// A row whose file the viewer could not show, or that the user chose not to leave the shown one
// for, is not printed: the viewer would print the picture it still holds under the row's name.
bool PreviewPrinter::ShowRow(int index) {
  QTreeWidgetItem* item = w_.lvPages->topLevelItem(index);
  if (item == nullptr) return false;
  ListViewRow row(w_.lvPages, item, RowList::Basket);
  if (viewer_.subShowSelectedItem(row) && viewer_.ShownPath() == row.Path()) return true;
  if (!viewer_.ReadFailure().isEmpty())
    leftOut_.append(item->text(0) + QStringLiteral(": ") + viewer_.ReadFailure());
  return false;
}

void PreviewPrinter::TellEnd(int rows, bool lateCancel) const {
  // The first picture failed and was not printed: the cause is all there is to say.
  if (stopRow_ >= 0 && printed_.isEmpty() && leftOut_.isEmpty() && !stop_.isEmpty() &&
      !stopRowMayHavePrinted_)
    return shell::Ui().Message(stop_, shell::gstrApplicationName, shell::MessageIcon::Exclamation);
  QStringList lines;
  QStringList unreached;
  if (stopRow_ >= 0) {
    lines << (stop_.isEmpty()
                  ? QStringLiteral("The print was cancelled.")
                  : QStringLiteral("The print stopped at %1: %2").arg(RowText(stopRow_), stop_));
    if (!maybePrinted_.isEmpty()) lines << maybePrinted_;
    if (!printed_.isEmpty())
      lines << QStringLiteral("%1 of %2 images were printed: %3")
                   .arg(printed_.size())
                   .arg(rows)
                   .arg(printed_.join(QStringLiteral(", ")));
    else if (!stopRowMayHavePrinted_)
      lines << QStringLiteral("No image was printed.");
    // The row that may have been printed is not among those said not to be.
    for (int index = stopRow_ + (stopRowMayHavePrinted_ ? 1 : 0); index < rows; ++index)
      unreached << RowText(index);
  } else if (lateCancel) {
    lines << QStringLiteral("The print was cancelled after its last image.");
  }
  if (const qsizetype notPrinted = leftOut_.size() + unreached.size(); notPrinted > 0)
    lines << QStringLiteral("%1 of %2 images were not printed:").arg(notPrinted).arg(rows)
          << leftOut_;
  if (!unreached.isEmpty()) lines << unreached.join(QStringLiteral(", "));
  if (!lines.isEmpty())
    shell::Ui().Message(lines.join(QLatin1Char('\n')), shell::gstrApplicationName,
                        lateCancel && stopRow_ < 0 && leftOut_.isEmpty()
                            ? shell::MessageIcon::Information
                            : shell::MessageIcon::Exclamation);
}

// The row naming the file the viewer shows: the highlighted row of either list, else the first
// row that names it. With nothing shown, the highlighted row of either list.
std::unique_ptr<ViewerRow> PreviewPrinter::ShownRow() const {
  const QString path = viewer_.ShownPath();
  const std::pair<QTreeWidget*, RowList> lists[] = {{w_.lvPages, RowList::Basket},
                                                    {w_.lvFolder, RowList::FileList}};
  const auto names = [&](const QTreeWidgetItem* item) {
    return item != nullptr &&
           (path.isEmpty() ? item->isSelected() : item->data(0, kRowTagRole).toString() == path);
  };
  for (const auto& [list, kind] : lists)
    if (QTreeWidgetItem* current = list->currentItem(); names(current))
      return std::make_unique<ListViewRow>(list, current, kind);
  if (path.isEmpty()) return nullptr;
  for (const auto& [list, kind] : lists)
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* item = list->topLevelItem(i); names(item))
        return std::make_unique<ListViewRow>(list, item, kind);
  return nullptr;
}

QString PreviewPrinter::RowText(int index) const {
  const QTreeWidgetItem* item = w_.lvPages->topLevelItem(index);
  return item ? item->text(0) : QString();
}

bool PreviewPrinter::TakeCancelRequest() {
  if (!cancelSource_ || !cancelSource_->mbCancel) return false;
  cancelSource_->mbCancel = false;
  return true;
}

}  // namespace browse
