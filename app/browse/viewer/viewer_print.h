#pragma once
// Printing from the viewer: the shown image after the print dialog, and every basket image in one
// run, the first after the dialog and the others with the choices made there. The ten print
// settings live in gSetup; the control holds them only while it prints, and what the dialog
// changed becomes the next default.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/browse/folder_browser.h"

namespace pictavo::ax {
class ImageBoxProxy;
}
namespace shell {
class MainWindow;
class frmStatus;
enum class BusyRunEnd;
}  // namespace shell

namespace browse {

class Viewer;
class ViewerRow;

// Pushes the ten print settings of gSetup into the control.
void PushPrintSettings(pictavo::ax::ImageBoxProxy& box);
// Takes the ten back into gSetup.
void TakePrintSettingsBack(pictavo::ax::ImageBoxProxy& box);

class PreviewPrinter {
 public:
  PreviewPrinter(shell::MainWindow& window, Viewer& viewer);

  // The folder browser whose cancel request (mbCancel) a batch print obeys between rows.
  void SetCancelSource(FolderBrowser* browser) { cancelSource_ = browser; }

  // Prints the shown image after the print dialog.
  void cmdPreviewPrint_Click();
  // Prints every basket row in list order, each shown in the viewer first.
  void subBatchPrint();

 private:
  // Shows the rows from the first on until one is shown; answers its index (rows when none is).
  int ShowFirstPrintableRow(int rows);
  // How the print of a row ended.
  enum class RowPrint { kPrinted, kDialogCancelled, kStopped };
  // Prints basket row `index`, which the viewer shows; a print error, or the user giving up a wait
  // for the print service, stops the run there (StopAt).
  RowPrint PrintRow(pictavo::ax::ImageBoxProxy& box, int index);
  // The run stops at row `index`, not printed, for this cause; empty: the user cancelled.
  void StopAt(int index, const QString& cause);
  shell::BusyRunEnd PrintOtherRows(pictavo::ax::ImageBoxProxy& box, int first, int rows);
  // Shows basket row `index` in the viewer; false when the basket has no such row, or the viewer
  // does not show its file, which then goes into leftOut_ with why.
  bool ShowRow(int index);
  // The print's last word: why it stopped and what it printed by then, the rows not printed (left
  // out, with why, or not reached), and a Cancel that came after the last.
  void TellEnd(int rows, bool lateCancel) const;
  std::unique_ptr<ViewerRow> ShownRow() const;
  QString RowText(int index) const;
  // Answers whether a cancel was asked for, and clears the request.
  bool TakeCancelRequest();

  shell::MainWindow& w_;
  Viewer& viewer_;
  QPointer<FolderBrowser> cancelSource_;
  // The rows of the running print that were not printed: the row's text, ": " and why.
  QStringList leftOut_;
  // The texts of the rows printed.
  QStringList printed_;
  // Where the running print stopped (-1: it did not) and why (empty: the user cancelled).
  int stopRow_ = -1;
  QString stop_;
  // When the user cancelled the row at stopRow_ and the print service did not say it stopped the
  // row's job before printing it: the row's text, ": " and what the service left unsaid. That
  // row may have been printed.
  QString maybePrinted_;
  // The row at stopRow_ may have been printed (the print service was sent its whole job and did
  // not say it stopped it), so it is not among the rows said not to be printed.
  bool stopRowMayHavePrinted_ = false;
};

}  // namespace browse
