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
  shell::BusyRunEnd PrintOtherRows(pictavo::ax::ImageBoxProxy& box, int first, int rows);
  // Shows basket row `index` in the viewer; false when the basket has no such row, or the viewer
  // does not show its file, which then goes into leftOut_ with why.
  bool ShowRow(int index);
  // The print's last word: the rows left out, with why, and a Cancel that came after the last.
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
};

}  // namespace browse
