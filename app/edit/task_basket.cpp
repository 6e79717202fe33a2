/*
 * Keeps the two visible task lists in step with the viewer pane's one recorded task list, and
 * turns clicks on them, on the basket bar and on the original-image button into list edits and
 * replays. A click on a row makes it the stop row of its view and replays the list onto the image
 * as read, up to that row. New, open and remove change the list and then put back or replay the
 * image, keeping edit mode's confirmed snapshot in step. Each command first asks Busy(): during a
 * viewer replay it is held back and re-run by a timer once the replay has ended. A replay the user
 * cancels (or, when opening, one whose task fails) puts back both the image and the task list as
 * they were before.
 */
#include "app/edit/task_basket.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/browse/basket_files.h"
#include "app/browse/viewer/viewer.h"
#include "app/browse/viewer/viewer_mouse.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/edit/edit_mode.h"
#include "app/edit/viewer_replay.h"
#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/pictures.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace edit {

namespace {

using pictavo::ax::ImageBoxProxy;

// Description and pattern pairs joined by '|', the form the shared file dialogs read from
// gstrDlgFilter.
const QString kBasketFilter = QStringLiteral("Task basket file (*.tbf)|*.tbf");
// How often a command held back during a replay looks whether the replay has ended.
constexpr int kReplayPollMs = 20;

// Indexed like cmdEditBar_Click (0 new, 1 open, 2 save, 3 remove): button i takes the tip and the
// picture at index i, so both arrays must keep that order.
constexpr std::array<const char*, 4> kPreviewTips = {
    "Create a new task basket", "Open an existing task basket from file (.TBF)",
    "Save the current task basket to file (.TBF)",
    "Remove the selected task item from the task basket"};
constexpr std::array<shell::Picture, 4> kPreviewPictures = {
    shell::Picture::IconEditbarNew, shell::Picture::IconEditbarOpen,
    shell::Picture::IconEditbarSave, shell::Picture::IconEditbarRemove};

// Rows keep their icon key in lower case; the artwork is named by the pane's icon keys.
QIcon RowIcon(const QString& iconIndex) {
  // The match ignores case, so the lower-case key a row stores still finds its item; the artwork
  // path is then built from the item's own spelling of the key.
  for (const TaskItem& item : kTaskItems)
    if (iconIndex.compare(QLatin1String(item.iconKey), Qt::CaseInsensitive) == 0)
      return QIcon(QStringLiteral(":/edit/artwork/%1.png").arg(QLatin1String(item.iconKey)));
  // A key that no item has gives an empty icon, and the row still shows its name.
  return QIcon();
}

// Rebuilds the list from scratch with one row per task row, so both lists, filled from the same
// TaskList, have the same row indices as the task list.
void FillList(QTreeWidget* list, const tasks::TaskList& tasks) {
  list->clear();
  for (const tasks::TaskRow& row : tasks.Rows()) {
    // The row text holds the task id as a number, and fncTaskName turns it into the caption; text
    // that is not a number gives id 0.
    auto* item = new QTreeWidgetItem(list, {tasks::fncTaskName(row.Text.trimmed().toInt())});
    item->setIcon(0, RowIcon(row.IconIndex));
  }
}

// Drives the shared open or save dialog through its global fields and answers whether a file was
// chosen; the path is left in shell::gstrDlgFileName for the caller to read.
bool AskDialog(const QString& title, bool save) {
  shell::gstrDlgTitle = title;
  shell::gstrDlgFilter = kBasketFilter;
  shell::glDlgFlags = 5;
  // Cleared first, so the emptiness check at the end sees only what this dialog chose.
  shell::gstrDlgFileName.clear();
  if (save) {
    shell::subShowSaveDialog();
  } else {
    shell::subShowOpenDialog();
  }
  return !shell::gstrDlgFileName.isEmpty();
}

}  // namespace

// Parented to the EditMode object. The list and the buttons are placed inside picEditPreview,
// which must already exist when this runs.
TaskBasket::TaskBasket(EditMode& edit, shell::MainWindow& window, browse::ViewerPane& viewerPane)
    : QObject(&edit), edit_(edit), w_(window), viewerPane_(viewerPane) {
  lvEditPreview = new QTreeWidget(edit_.picEditPreview);
  lvEditPreview->setHeaderLabels({QStringLiteral("Confirmed Tasks")});
  lvEditPreview->setRootIsDecorated(false);
  // The list is 84 pixels tall, which leaves room for the button row at y 90; the four 26-pixel
  // buttons step by 30, so button 3 starts at x 92.
  lvEditPreview->setGeometry(2, 2, edit_.picEditPreview->width() - 4, 84);
  for (int i = 0; i < 4; ++i) {
    cmdEditPreview[i] = new QPushButton(edit_.picEditPreview);
    cmdEditPreview[i]->setGeometry(2 + i * 30, 90, 26, 26);
    cmdEditPreview[i]->setToolTip(QString::fromLatin1(kPreviewTips[i]));
    shell::subAttachButtonPicture(cmdEditPreview[i], kPreviewPictures[i]);
    connect(cmdEditPreview[i], &QPushButton::clicked, this, [this, i] { cmdEditPreview_Click(i); });
  }
  // 120 covers the bottom of the button row at 116 (90 + 26) with a small margin.
  edit_.picEditPreview->setMinimumHeight(120);
  connect(lvEditPreview, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { lvEditPreview_ItemClick(item); });
  connect(w_.lvEdit, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { lvEdit_ItemClick(item); });
  connect(edit_.cmdOriginalImage, &QPushButton::clicked, this,
          [this] { cmdOriginalImage_Click(); });
  // The menu's Task Basket commands reach the same switch as the bar buttons, with the same
  // indices.
  connect(w_.frmFrameDummy, &shell::FrameDummy::TaskBasketCommand, this,
          [this](int index) { cmdEditBar_Click(index); });
  // Fills both lists from whatever task list the pane already holds.
  subShowTasks();
}

// Called after every change to the task list, so that both views show it; this also clears both
// stop rows.
void TaskBasket::subShowTasks() {
  tasks::TaskList& list = viewerPane_.Tasks();
  FillList(w_.lvEdit, list);
  FillList(lvEditPreview, list);
  // A row left selected would stop every later partial replay there.
  list.SetStopRow(tasks::StopView::Explorer, tasks::TaskList::kNoStop);
  list.SetStopRow(tasks::StopView::EditMode, tasks::TaskList::kNoStop);
}

// True while the viewer replays tasks; every command checks it before it touches the list or the
// image.
bool TaskBasket::Busy() const {
  return ViewerReplaying(w_);
}

// Each viewer call runs through `step`, so a caller can wrap every one of them (ShowRow passes
// IgnoreErrors). The order is: remember what to put back, show the original snapshot, replay up to
// the stop row of editMode's view, restore if the replay is undone, then fit the view.
tasks::ReplayEnd TaskBasket::ReplayFromOriginal(int32_t editMode, StepRunner step,
                                                bool refuseFailed) {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  EditState& state = edit_.State();
  // Edit mode has a confirmed image; the explorer view only the image it shows.
  tasks::ImageSnapshot putBack;
  step([&] {
    putBack = state.glEditMode == 1 ? state.gvarConfirmedSnapshot : tasks::ImageSnapshot::Of(box);
  });
  // The replay always starts from the image as read, so rows that are already applied are not
  // applied a second time.
  step([&] { PutOnViewer(w_, viewerPane_.View().OriginalSnapshot()); });
  tasks::ReplayEnd end = tasks::ReplayEnd::Finished;
  // If `step` swallows an error raised here, `end` keeps its Finished value.
  step([&] {
    end = ReplayOnViewer(w_, viewerPane_.Tasks(), editMode, viewerPane_.View().ShownPicture());
  });
  // Without refuseFailed, a failed task leaves the partial result on screen; a cancel always
  // restores.
  const bool undone =
      end == tasks::ReplayEnd::Cancelled || (refuseFailed && end == tasks::ReplayEnd::Failed);
  if (undone) step([&] { PutOnViewer(w_, putBack); });
  // Runs whatever the outcome, so the view fits the image now shown.
  step([this] { w_.subResize(); });
  return end;
}

// Makes the image now on the viewer the one that later previews start from.
void TaskBasket::TakeConfirmedSnapshot() {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  edit_.State().gvarConfirmedSnapshot = tasks::ImageSnapshot::Of(box);
}

// Assigning the whole list restores its rows and its stop rows; subShowTasks then refills both
// views and clears the stop rows again.
void TaskBasket::PutBackTasks(const tasks::TaskList& before) {
  viewerPane_.Tasks() = before;
  subShowTasks();
}

void TaskBasket::ShowRow(tasks::StopView view, QTreeWidget* list, QTreeWidgetItem* item) {
  // Ignores a click on an empty list, a click on no item and any click during a replay.
  if (list->topLevelItemCount() == 0 || !item || Busy()) return;
  // The clicked row becomes the stop row of `view`, and the same StopView value, cast, serves as
  // the replay's edit-mode argument.
  viewerPane_.Tasks().SetStopRow(view, list->indexOfTopLevelItem(item));
  ReplayFromOriginal(static_cast<int32_t>(view), shell::IgnoreErrors);
}

void TaskBasket::lvEdit_ItemClick(QTreeWidgetItem* item) {
  ShowRow(tasks::StopView::Explorer, w_.lvEdit, item);
}

void TaskBasket::lvEditPreview_ItemClick(QTreeWidgetItem* item) {
  ShowRow(tasks::StopView::EditMode, lvEditPreview, item);
  // Raised after the replay, so the viewer mouse treats the task options as changed over the image
  // this row now shows.
  viewerPane_.Mouse().mbTaskOptionsChanged = true;
}

void TaskBasket::cmdOriginalImage_Click() {
  // Repainted at once, before the modal question below is shown.
  edit_.cmdOriginalImage->repaint();
  if (w_.lvEdit->topLevelItemCount() == 0 || Busy()) return;
  if (!shell::Ui().AskYesNo(
          QStringLiteral("Resetting to original image will erase all editing functions from the "
                         "batch list!\r\n Do you want to continue?"),
          QApplication::applicationName(), shell::MessageIcon::Information))
    return;
  // Going back to the original is the New command (list cleared, original image put back); the
  // task panel is then reset.
  cmdEditBar_Click(0);
  edit_.subResetTaskOptions();
}

void TaskBasket::cmdEditBar_Click(int index) {
  // Only queues the command; it runs later, on the list that the replay leaves behind.
  if (Busy()) return RunWhenReplayEnds(index);
  switch (index) {
    case 0:
      return NewBasket();
    case 1:
      return OpenBasket();
    case 2:
      return SaveBasket();
    case 3:
      return RemoveTask();
    // Any other index does nothing.
    default:
      return;
  }
}

// A command pressed while the picture after a clicked row is still being made is not lost: it
// runs once the replay has ended, on the list and picture that replay left. The latest press wins.
void TaskBasket::RunWhenReplayEnds(int index) {
  // Only the first press starts a timer; later presses during the same wait only replace the
  // index. For example, save and then remove leaves only remove (3) to run.
  const bool waiting = pendingCommand_.has_value();
  pendingCommand_ = index;
  // A zero delay runs the command from the event loop, once the current call has returned.
  if (!waiting) QTimer::singleShot(0, this, [this] { RunPendingCommand(); });
}

// Polls every kReplayPollMs until the replay ends, then runs the held command. The optional is
// cleared before the call, so a command that finds the viewer busy again can queue itself anew.
void TaskBasket::RunPendingCommand() {
  if (Busy()) {
    QTimer::singleShot(kReplayPollMs, this, [this] { RunPendingCommand(); });
    return;
  }
  const int command = *pendingCommand_;
  pendingCommand_.reset();
  cmdEditBar_Click(command);
}

void TaskBasket::NewBasket() {
  // An empty list makes New do nothing, the image included.
  if (w_.lvEdit->topLevelItemCount() == 0) return;
  viewerPane_.Tasks().Clear();
  subShowTasks();
  ImageBoxProxy box(w_.ibMain->Dispatch());
  // With no image loaded, only the list is cleared.
  if (!plat::com::IsTrue(box.get_ImageLoaded())) return;
  const tasks::ImageSnapshot& original = viewerPane_.View().OriginalSnapshot();
  PutOnViewer(w_, original);
  // The original also becomes the confirmed snapshot, so a later undo goes back to it rather than
  // to an earlier confirmed image.
  edit_.State().gvarConfirmedSnapshot = original;
  w_.subResize();
  // The image shown is now the original, so no unconfirmed preview is left on it.
  edit_.State().mbImageModified = false;
}

void TaskBasket::OpenBasket() {
  if (!AskDialog(QStringLiteral("Open task basket"), false)) return;
  tasks::TaskList& list = viewerPane_.Tasks();
  // A copy taken before loading, so that a replay which is cancelled or fails can put the list
  // back.
  const tasks::TaskList before = list;
  QString fault;
  if (!browse::fncOpenTaskBasket(shell::gstrDlgFileName, list, &fault)) return SayNotOpened(fault);
  // Red-eye rows that were saved without a name get one from the shown picture before the lists
  // are filled.
  list.NameUnnamedRedEyeRows(viewerPane_.View().ShownPicture());
  subShowTasks();
  // With no image loaded, the opened list is kept without a replay.
  if (!plat::com::IsTrue(ImageBoxProxy(w_.ibMain->Dispatch()).get_ImageLoaded())) return;
  // A cancelled replay cancels the open: the image would not show the opened tasks. So does a
  // task that fails (its failure was reported): the file holds values the tasks cannot take.
  const tasks::ReplayEnd end = ReplayFromOriginal(edit_.State().glEditMode, RunDirectly, true);
  if (end == tasks::ReplayEnd::Failed) {
    PutBackTasks(before);
    return SayNotOpened();
  }
  if (end == tasks::ReplayEnd::Cancelled) return PutBackTasks(before);
  // The next preview starts from the opened tasks, not from the image confirmed before.
  if (edit_.State().glEditMode == 1) TakeConfirmedSnapshot();
}

void TaskBasket::Say(QString message, const QString& fault) {
  if (!fault.isEmpty()) message += QStringLiteral("\r\n\r\n") + fault;
  shell::Ui().Message(message, QApplication::applicationName(), shell::MessageIcon::Information);
}

void TaskBasket::SayNotOpened(const QString& fault) {
  Say(QStringLiteral("Error opening task basket!\r\nPlease select a valid task basket file."),
      fault);
}

void TaskBasket::SaveBasket() {
  // An empty list has nothing to save, and the dialog is not shown.
  if (w_.lvEdit->topLevelItemCount() == 0) return;
  if (!AskDialog(QStringLiteral("Save task basket"), true)) return;
  QString fault;
  if (browse::fncSaveTaskBasket(shell::gstrDlgFileName, viewerPane_.Tasks(), &fault))
    return viewerPane_.Tasks().KeepAsSaved();
  Say(QStringLiteral("Error saving task basket!\r\nPlease try again!"), fault);
}

void TaskBasket::RemoveTask() {
  if (w_.lvEdit->topLevelItemCount() == 0) return;
  // The row comes from the list the user sees: lvEditPreview in edit mode, lvEdit otherwise.
  QTreeWidget* shown = edit_.State().glEditMode == 1 ? lvEditPreview : w_.lvEdit;
  const int row = shown->indexOfTopLevelItem(shown->currentItem());
  if (row < 0 || !shown->currentItem()->isSelected()) return;  // rows but none selected
  // A copy kept so that a cancelled replay can restore the removed row.
  const tasks::TaskList before = viewerPane_.Tasks();
  viewerPane_.Tasks().Remove(row);
  subShowTasks();
  if (!plat::com::IsTrue(ImageBoxProxy(w_.ibMain->Dispatch()).get_ImageLoaded())) return;
  // Cancelled, the row stays: the confirmed image put back still carries its task.
  if (ReplayFromOriginal(edit_.State().glEditMode) == tasks::ReplayEnd::Cancelled)
    return PutBackTasks(before);
  // The image now shown, without the removed task, becomes the confirmed snapshot.
  TakeConfirmedSnapshot();
}

}  // namespace edit
