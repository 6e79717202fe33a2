#pragma once
// The viewer around ibMain: reads the file of a list row into the control (by the control for
// TIFF and JPEG, by the picture loader for the rest), keeps the original snapshot and the shown
// path, replays the task list in the "Optimized" view, fits the image and fills the status panels
// and the metadata lists of the shown file. Also the fit and view choices, and previous and next.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/browse/viewer/viewer_row.h"
#include "app/tasks/editing_task.h"
#include "app/tasks/image_snapshot.h"
#include "platform/com/control_host.h"

class QTreeWidget;
namespace shell {
class MainWindow;
}
namespace tasks {
class TaskList;
}

namespace browse {

class Viewer : public QObject {
 public:
  // `tasks` is the recorded task list the "Optimized" view replays; `maskScaler` the hidden
  // control the replay scales mask pictures with. Wires the fit and view menus of `window`.
  Viewer(shell::MainWindow& window, const tasks::TaskList& tasks,
         plat::com::ControlHost& maskScaler);

  // Shows the file of a row; nothing happens when it is the file already shown. False when
  // LeavingShownFile kept the file shown.
  bool subShowSelectedItem(ViewerRow& Item);
  // Reads Path into ibMain; the outcome shows only in the shown path.
  void fncReadFile(const QString& Path, const ViewerRow& Shown);
  void subShowPreviousItem(QTreeWidget* List);
  void subShowNextItem(QTreeWidget* List);
  void cmdPreviewPrevious_Click();
  void cmdPreviewNext_Click();
  // Re-applies the fit mode to the shown image.
  void subFixedSizeTiff();
  void mnuPreviewFit_Click(int Index);
  void mnuPreviewType_Click(int Index);

  // The file last read completely; empty before the first and after a read that stopped early.
  QString ShownPath() const;
  // Why the last file asked for was not shown ("the picture has no pixels (0 x 11)"); empty once
  // one is shown.
  const QString& ReadFailure() const { return readFailure_; }
  // The shown file with the size of its image as read: the picture the task list is applied to.
  tasks::TaskPicture ShownPicture() const { return {ShownPath(), shownSize_, true}; }
  // The image as read, encoded as TIFF (gvarOriginalSnapshot); empty whenever ShownPath is, and
  // once the window has ended. Encoding costs as much memory as the image itself, so it is done
  // on the first request: until the shown image changes, ibMain holds the image as read.
  const tasks::ImageSnapshot& OriginalSnapshot();
  // Encodes the original snapshot now if it is still owed: call it before changing ibMain's image.
  void KeepOriginalSnapshot();
  // Whether ibMain still holds the shown file's image as read, its snapshot not yet taken.
  bool ShowsImageAsRead() const { return snapshotOwed_; }

  // "lvPages" while the basket had the focus last; the basket keeps it up to date.
  QString mstrFocusedList;
  // Drops the mouse selection of the viewer (subClearSelection and the idle mouse state); the
  // viewer's mouse handling installs it.
  std::function<void()> subClearSelection;
  // Removes any selection from the image: ibMain's and the mouse's.
  void DropImageSelection();
  // Asked before another file is read in place of the shown one, while ibMain still shows it;
  // false keeps the shown file. Edit mode installs it to settle a preview not yet confirmed.
  std::function<bool()> LeavingShownFile;
  // Told once another file was read in place of the shown one, also when the read stopped early
  // (ShownPath is then empty). Edit mode installs it to go on editing the file now shown.
  std::function<void()> ShownFileChanged;
  // Reads the shown file again when this program wrote it since it was read, so that the view
  // shows the file as it is now; false, changing nothing, when it was not written.
  bool ShowWrittenFileAgain();

 private:
  // Says in the "filename" panel which file could not be shown, and why.
  void ShowReadFailure(const QString& Path);
  // Reads the row's file in place of the shown one.
  void Show(ViewerRow& Item);
  // A write of the shown file: the pane writes into the file as written, the "resolution" panel
  // gives its new size, and the image as read is no longer the file's.
  void ShownFileWritten(const QString& path);
  bool IsShown(const QString& path) const;
  // Reads the shown row's file again, the metadata pane kept on the tab and rows the user was
  // on; false, changing nothing, when no row is shown.
  bool ShowAgain();
  // Each stops early, without naming the file as shown, where the read cannot complete.
  void ReadByControl(const QString& Path, const ViewerRow& Shown);
  void ReadByLoader(const QString& Path, const ViewerRow& Shown);
  void FinishRead(const QString& Path, const ViewerRow& Shown);
  void DropOriginalSnapshot();
  void ForgetShownFile();
  void ShowFilePanels(const ViewerRow& Shown);
  // The "resolution" panel: the shown row's texts while ibMain holds the picture at the size it
  // was read, its size as it is shown once a change (a confirmed task, the replay) altered it.
  void ShowPictureSize();
  void FillResolution(ViewerRow& Item);
  void ShowMetadata(const QString& Path);
  void ShowMetadataPanel();
  // Replays the task list on ibMain, which holds the picture just read, unless a new show asks to
  // stop; false when it was stopped.
  bool ReplayTasks(const tasks::TaskPicture& read);
  // Shows the row asked for while a file loaded or the replay ran, if it is still listed; false
  // when there was none to show.
  bool ShowPendingRow();
  void Step(QTreeWidget* List, int offset);
  QTreeWidget* FocusedList() const;
  void WireMenus();

  shell::MainWindow& w_;
  const tasks::TaskList& tasks_;
  plat::com::ControlHost& maskScaler_;
  tasks::ImageSnapshot originalSnapshot_;
  // The shown file was read completely and ibMain still holds its image as read: the original
  // snapshot is taken from there when first needed.
  bool snapshotOwed_ = false;
  QSize shownSize_;
  // The "resolution" panel as the shown row gave it, and the row's file size in it.
  QString rowResolution_;
  QString rowFileSize_;
  // The shown row as it was asked for, and whether this program wrote its file since the read.
  std::unique_ptr<ViewerRow> shownRow_;
  bool shownFileWritten_ = false;
  // While the shown file is read again after it changed: the row's texts may be of the file as
  // it was listed, so the panels give the picture read and the file's size.
  bool rowOutdated_ = false;
  // Why the last read did not show its file; empty after a read that did.
  QString readFailure_;
  bool reading_ = false;
  bool replaying_ = false;
  bool stopReplay_ = false;
  // A row asked for while a file loaded or the replay ran; shown once they have stopped.
  std::unique_ptr<ViewerRow> pendingRow_;
};

}  // namespace browse
