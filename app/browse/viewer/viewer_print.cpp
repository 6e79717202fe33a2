#include "app/browse/viewer/viewer_print.h"

#include <QProgressBar>
#include <QTreeWidget>
#include <memory>
#include <utility>

#include "app/browse/folder_browser.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer.h"
#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

namespace browse {

namespace {

using pictavo::ax::ImageBoxProxy;

constexpr int32_t kPrinted = 1;

// The print with the dialog that both print commands start with. A printer that is missing, or
// that the settings name but has gone since, is said in a message rather than reported as a
// fault or ending the program.
int32_t PrintWithDialog(ImageBoxProxy& box) {
  box.put_UsePrintDialog(true);
  int32_t result = 0;
  const std::optional<shell::TrappedError> error =
      shell::RunTrapped([&] { result = box.PrintImage(); }, __LINE__);
  if (error)
    shell::Ui().Message(error->description, shell::gstrApplicationName,
                        shell::MessageIcon::Exclamation);
  return result;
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

void PreviewPrinter::cmdPreviewPrint_Click() {
  if (output::RunningOutput().Running()) return;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  PushPrintSettings(box);
  PrintWithDialog(box);
  TakePrintSettingsBack(box);
}

void PreviewPrinter::subBatchPrint() {
  shell::SetActivity(shell::Activity::StartingBatchPrinting);
  const int rows = w_.lvPages->topLevelItemCount();
  if (rows == 0 || output::RunningOutput().Running()) return;
  const output::OutputRun run;
  // Each row is shown to be printed; printed or not, the viewer goes back to the row it showed.
  const std::unique_ptr<ViewerRow> shown = ShownRow();
  leftOut_.clear();
  // Told unless the user cancelled in the print dialog.
  bool tell = true;
  bool lateCancel = false;
  shell::Trap(shell::Routine::FrmMain_cmdBatchPrint_Click, [&] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    PushPrintSettings(box);
    const int first = ShowFirstPrintableRow(rows);
    tell = first == rows || PrintWithDialog(box) == kPrinted;
    if (tell && first + 1 < rows)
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

// The rows after the first printed go without the dialog, with the choices the control kept
// from it. The loop yields before each row, so the busy dialog's Cancel and a cancel request of
// the window are both seen; a request left over from before this run does not count.
shell::BusyRunEnd PreviewPrinter::PrintOtherRows(ImageBoxProxy& box, int first, int rows) {
  TakeCancelRequest();
  return shell::RunWithBusyDialog(
      &w_, rows - first,
      [this, first](int i) { return QStringLiteral("Printing.. ") + RowText(first + i); },
      [&](int i, shell::frmStatus& dialog) {
        dialog.pbQueue->setMaximum(rows);
        if (!ShowRow(first + i)) return;
        box.put_UsePrintDialog(false);
        box.PrintImage();
        dialog.pbQueue->setValue(first + i + 1);
      },
      [this] { return TakeCancelRequest(); });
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
  QStringList lines;
  if (lateCancel) lines << QStringLiteral("The print was cancelled after its last image.");
  if (!leftOut_.isEmpty())
    lines << QStringLiteral("%1 of %2 images were not printed:").arg(leftOut_.size()).arg(rows)
          << leftOut_;
  if (!lines.isEmpty())
    shell::Ui().Message(lines.join(QLatin1Char('\n')), shell::gstrApplicationName,
                        lateCancel && leftOut_.isEmpty() ? shell::MessageIcon::Information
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
