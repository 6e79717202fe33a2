/*
 * Runs the editor's edit mode. It swaps the window's placeholder for a themed task pane whose
 * special group lists the tasks, with an options group holding the dialog and a basket group
 * holding the preview. A task click settles any unconfirmed preview, hides every task panel, shows
 * the chosen one and captions the options group; FitDialog then sizes the dialog to its shown
 * controls and refreshes the pane. Entering edit mode detaches the explorer panes from the
 * splitters and confirms the shown image, and leaving puts them back. The viewer callbacks set in
 * the constructor are cleared in the destructor.
 */
#include "app/edit/edit_mode.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <algorithm>

#include "app/browse/viewer/viewer_menu.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/controls/image_list.h"
#include "app/controls/popup_menu.h"
#include "app/controls/property_bag.h"
#include "app/controls/splitter.h"
#include "app/controls/themed_task_pane.h"
#include "app/edit/task_basket.h"
#include "app/edit/task_preview.h"
#include "app/edit/viewer_replay.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/pictures.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace edit {

using pictavo::ax::ImageBoxProxy;

// Each entry holds an item key, its caption in the special group, its icon key and the options
// group's caption; ItemOfKey compares the keys with case, so a click's key must match them
// exactly.
const TaskItem kTaskItems[16] = {
    {"Resize", "Resize", "resize", "Task Option - Resize"},
    {"Canvas", "Canvas", "canvas", "Task Option - Canvas"},
    {"Crop", "Crop", "crop", "Task Option - Crop"},
    {"Rotate", "Rotate", "rotate", "Task Option - Rotate"},
    {"Flip", "Flip", "flip", "Task Option - Flip"},
    {"Invert", "Invert", "invert", "Task Option - Invert"},
    {"Contrast", "Contrast", "contrast", "Task Option - Contrast"},
    {"Sharpen", "Sharpen", "sharpen", "Task Option - Sharpen"},
    {"Blur", "Blur", "blur", "Task Option - Blur"},
    {"Brightness", "Brightness", "brightness", "Task Option - Brightness"},
    {"Text", "Text", "text", "Task Option - Add Text"},
    {"Watermark", "Watermark/Merge", "watermark", "Task Option - Watermark/merge"},
    {"Mask", "Mask", "mask", "Task Option - Mask"},
    {"Shadow", "Shadow", "shadow", "Task Option - Shadow"},
    {"Frame", "Frame", "frame", "Task Option - Frame"},
    {"RedEye", "Red-Eye Correction", "RedEye", "Red-Eye Correction"},
};

namespace {

// The task number whose panel also carries lblNothing, the label shown both for the "Nothing"
// choice and for this task, which has no options.
constexpr int kInvertTask = 11;
// The narrowest the option panels are laid out: their rows of choices side by side.
constexpr int kLeastDialogWidth = 236;
// The button row is 34 high: buttons 26 high placed at y 4 leave 4 pixels below them.
constexpr int kRowHeight = 34;
constexpr int kButtonWidth = 80;
constexpr int kPictureButtonSide = 26;
constexpr int kTaskBasketHeight = 120;

// Not a key of the task table; EnterEditMode clicks it to show the empty "Options" state.
const QString kNothingKey = QStringLiteral("Nothing");
const QString kDialogGroup = QStringLiteral("Dialog");
const QString kEditingGroup = QStringLiteral("Editing");

QPixmap Artwork(const QString& key) {
  return QPixmap(QStringLiteral(":/edit/artwork/%1.png").arg(key));
}

// The list is parented to `owner` (the pane), so it lives as long as the pane draws from it; icons
// are keyed by each task's icon key, the same keys AddItem passes.
velmora::ImageList* ilEdit(QObject* owner) {
  auto* images = new velmora::ImageList(owner);
  for (const TaskItem& item : kTaskItems) {
    const QString key = QString::fromLatin1(item.iconKey);
    images->Add(key, Artwork(key));
  }
  return images;
}

// The pane's stored properties as the program keeps them.
velmora::PropertyBag ebProperties() {
  // The bag the pane reads at start-up: the Tahoma face, character set 0 and visual-style text
  // off.
  velmora::PropertyBag bag;
  bag.WriteProperty(QStringLiteral("FontName"), QStringLiteral("Tahoma"));
  bag.WriteProperty(QStringLiteral("FontCharset"), 0);
  bag.WriteProperty(QStringLiteral("UxThemeText"), false);
  return bag;
}

// Returns nullptr for any key not in the table, such as "Nothing".
const TaskItem* ItemOfKey(const QString& key) {
  for (const TaskItem& item : kTaskItems)
    if (key == QLatin1String(item.key)) return &item;  // item keys compare with case
  return nullptr;
}

}  // namespace

// subSetupTaskPane runs before BuildButtonRow, which reads the dialog width set there; basket_ is
// created before the preview whose callback uses it.
EditMode::EditMode(shell::MainWindow& window, browse::ViewerPane& viewerPane,
                   browse::ViewerMenu& viewerMenu)
    : w_(window), viewerPane_(viewerPane), viewerMenu_(viewerMenu) {
  picEditPreview = new QWidget;
  subSetupTaskPane();
  BuildButtonRow();
  basket_ = new TaskBasket(*this, w_, viewerPane_);
  new TaskPreview(*this, w_, viewerPane_, [this] { basket_->subShowTasks(); });
  viewerMenu_.CmdPreviewEdit_Click = [this] { CmdPreviewEdit_Click(); };
  viewerPane_.Mouse().CurrentTask = [this] { return state_.gCurrentTask.Enhancement; };
  connect(&viewerPane_.Mouse(), &browse::ViewerMouse::OptionsChanged, this,
          [this] { subEnableTaskButtons(true); });
  velmora::OnClick(w_.lblBrowse, [this] { lblBrowse_Click(); });
  connect(&w_, &shell::MainWindow::Ending, this, [this] { state_.gvarConfirmedSnapshot.clear(); });
  viewerPane_.View().LeavingShownFile = [this] { return LeavingShownFile(); };
  viewerPane_.View().ShownFileChanged = [this] { ShownFileChanged(); };
}

EditMode::~EditMode() {
  viewerMenu_.CmdPreviewEdit_Click = nullptr;
  viewerPane_.Mouse().CurrentTask = nullptr;
  viewerPane_.View().LeavingShownFile = nullptr;
  viewerPane_.View().ShownFileChanged = nullptr;
}

// Task numbers count from 1, so task 1 is the first of the window's task panels.
QWidget* EditMode::Panel(int taskId) const {
  return w_.taskPanels.at(taskId - 1);
}

void EditMode::subSetupTaskPane() {
  // The themed pane takes the place the window kept for it.
  auto* pane = new velmora::ThemedTaskPane(ebProperties(), w_.eb->parentWidget());
  pane->setGeometry(w_.eb->geometry());
  pane->setVisible(!w_.eb->isHidden());
  w_.picDialog->setParent(pane);
  delete w_.eb;
  w_.eb = pane;
  pane_ = pane;
  // As wide as the captions of its groups need, so that none is cut off.
  const int dialogWidth = DialogWidth();
  pane->resize(pane_->PaneWidthForHeader(dialogWidth), pane->height());
  w_.picDialog->resize(dialogWidth, 0);
  picEditPreview->resize(dialogWidth, kTaskBasketHeight);
  // Panels start hidden and zero high; FitDialog gives them their heights.
  for (QWidget* panel : w_.taskPanels) {
    panel->resize(dialogWidth, 0);
    panel->hide();
  }

  // Updates stay off while the structure is rebuilt; the pane paints again once the event loop
  // runs.
  pane_->DisableUpdates(true);
  pane_->ClearStructure();
  pane_->SetImageList(ilEdit(pane));
  pane_->AddSpecialGroup(QStringLiteral("Tasks Chart"), Artwork(QStringLiteral("multipage")));
  for (const TaskItem& item : kTaskItems)
    pane_->AddItem(velmora::kSpecialGroupKey, QString::fromLatin1(item.key),
                   QString::fromLatin1(item.caption), QString::fromLatin1(item.iconKey));
  // The leading space is part of the caption, and DialogWidth measures the same string.
  pane_->AddGroup(kDialogGroup, QStringLiteral(" Task Options"), 1);
  pane_->SetGroupChild(kDialogGroup, w_.picDialog);
  pane_->AddGroup(kEditingGroup, QStringLiteral("Task Basket"), 1);
  pane_->SetGroupChild(kEditingGroup, picEditPreview);
  connect(pane_, &velmora::ITaskPane::ItemClick, this, &EditMode::eb_ItemClick);
  w_.subResize();
}

// The width is the largest of 236 and each caption's header width. For example, if the widest
// caption needs 250 pixels the width is 250, and if every caption needs less, it stays 236.
int EditMode::DialogWidth() const {
  QStringList captions{QStringLiteral(" Task Options"), QStringLiteral("Options"),
                       QStringLiteral("Task Basket")};
  for (const TaskItem& item : kTaskItems) captions << QString::fromLatin1(item.dialogCaption);
  int width = kLeastDialogWidth;
  for (const QString& caption : captions) width = std::max(width, pane_->HeaderWidthFor(caption));
  return width;
}

// The options group is as tall as what it shows: the chosen panel as far as its shown controls
// reach, the shared groups it uses right below, then the row of buttons.
void EditMode::FitDialog() {
  // Resizing and ArrangeSharedControls can show or hide controls, which calls FitDialog again
  // through eventFilter; the guard stops that re-entry and is reset on every return.
  if (fitting_) return;
  const QScopedValueRollback<bool> guard(fitting_, true);
  // One past the lowest bottom edge of the non-hidden direct children, 0 when there are none. For
  // example, a child at y 10 that is 20 high has bottom() 29, which gives 30.
  const auto bottomOfShown = [](QWidget* parent) {
    int bottom = 0;
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!child->isHidden()) bottom = std::max(bottom, child->geometry().bottom() + 1);
    return bottom;
  };
  int y = 0;
  // Each panel shrinks to its shown controls plus 4 pixels; y keeps the height of the last
  // non-hidden panel in the list.
  for (QWidget* panel : w_.taskPanels) {
    panel->resize(panel->width(), bottomOfShown(panel) + 4);
    if (!panel->isHidden()) y = panel->height();
  }
  panels_->ArrangeSharedControls();
  sharedArea_->setGeometry(0, y, sharedArea_->width(), bottomOfShown(sharedArea_));
  y += sharedArea_->height();
  // For example, a 200-high panel and a 50-high shared area put the button row at y 250 and make
  // the dialog 284 high.
  picEditPanel->move(0, y);
  const QSize size(w_.picDialog->width(), y + picEditPanel->height());
  // An unchanged size skips Refresh, which lays out and repaints the whole pane.
  if (w_.picDialog->size() == size) return;
  w_.picDialog->resize(size);
  pane_->Refresh();
}

// A control of the options group shown or hidden changes the group's height.
bool EditMode::eventFilter(QObject*, QEvent* event) {
  // Returning false lets the show or hide go on; only the dialog's height is adjusted.
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) FitDialog();
  return false;
}

void EditMode::BuildButtonRow() {
  lblNothing = new QLabel(Panel(kInvertTask));
  lblNothing->setWordWrap(true);
  lblNothing->setText(QStringLiteral("No option selected."));
  const int width = w_.picDialog->width();
  // The label's height fits the longer of its two texts wrapped at the label width, so either text
  // fits when ShowPanelOf swaps them.
  const int wrapped = lblNothing->fontMetrics()
                          .boundingRect(QRect(0, 0, width - 8, 0), Qt::TextWordWrap,
                                        QStringLiteral("No Options Available. Click 'Preview' "
                                                       "or 'Confirm' below to continue."))
                          .height();
  lblNothing->setGeometry(4, 4, width - 8, wrapped + 4);
  sharedArea_ = new QWidget(w_.picDialog);
  sharedArea_->resize(width, 0);
  panels_ = new TaskPanels(
      w_, state_, viewerPane_.Mouse(), [this](bool enabled) { subEnableTaskButtons(enabled); },
      sharedArea_);
  // The panels' handlers end with edit mode, before the viewer's mouse they drive goes.
  panels_->setParent(this);
  panels_->UndoPreview = [this] { cmdReset_Click(); };
  picEditPanel = new QWidget(w_.picDialog);
  picEditPanel->resize(width, kRowHeight);
  cmdApply = new QPushButton(QStringLiteral("Preview"), picEditPanel);
  cmdOK = new QPushButton(QStringLiteral("Confirm"), picEditPanel);
  cmdReset = new QPushButton(picEditPanel);
  cmdOriginalImage = new QPushButton(picEditPanel);
  // One row: the two buttons with captions, then the two picture buttons.
  const int side = kPictureButtonSide;
  // Buttons sit at x 4, 88, 172 and 202, with 4 pixels between each pair (80 wide for the
  // captioned buttons, 26 for the picture buttons).
  cmdApply->setGeometry(4, 4, kButtonWidth, side);
  cmdOK->setGeometry(8 + kButtonWidth, 4, kButtonWidth, side);
  cmdReset->setGeometry(12 + 2 * kButtonWidth, 4, side, side);
  cmdOriginalImage->setGeometry(16 + 2 * kButtonWidth + side, 4, side, side);
  // Filters every control already under the dialog (panels, shared area and button row), so that
  // their show and hide events refit it.
  for (QWidget* control : w_.picDialog->findChildren<QWidget*>()) control->installEventFilter(this);
  FitDialog();
  cmdReset->setToolTip(QStringLiteral("Undo the preview"));
  cmdOriginalImage->setToolTip(QStringLiteral("Back to the image as read"));
  shell::subAttachButtonPicture(cmdReset, shell::Picture::IconReset);
  shell::subAttachButtonPicture(cmdOriginalImage, shell::Picture::IconOriginalImage);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void EditMode::subEnableTaskButtons(bool enabled) {
  // A task that would change nothing is neither previewed nor recorded.
  const bool changes =
      enabled && (!panels_ || panels_->OptionsChangeImage(state_.gCurrentTask.Enhancement));
  cmdApply->setEnabled(changes);
  cmdOK->setEnabled(changes);
}

// Nothing happens while a replay runs or no image is loaded; the selection is cleared before the
// mode toggles.
void EditMode::CmdPreviewEdit_Click() {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  if (ViewerReplaying(w_) || !plat::com::IsTrue(box.get_ImageLoaded())) return;
  viewerPane_.Mouse().subClearSelection();
  box.CancelSelection();
  if (w_.CurrentArrangement() == shell::Arrangement::Edit) {
    LeaveEditMode();
  } else {
    EnterEditMode();
  }
  w_.subResize();
}

void EditMode::LeaveEditMode() {
  w_.splMain->SetLeftOrTopControl(w_.splRight);
  w_.splRight->SetRightOrBottomControl(w_.splView);
  // picView returns only if the view splitter still has its other control.
  if (w_.splView->RightOrBottomControl()) w_.splView->SetLeftOrTopControl(w_.picView);
  state_.glEditMode = 0;
  w_.CmdPreviewEdit->setText(QStringLiteral("     Edit"));
  viewerMenu_.mnuPreview(0)->setText(QStringLiteral("Edit/Enhance image"));
  w_.CmdPreviewEdit->repaint();
  // The preview is undone before the confirmed snapshot is dropped.
  cmdReset_Click();
  state_.gvarConfirmedSnapshot.clear();
  w_.cmdPreviewType->setEnabled(true);
  w_.cmdPreviewType->repaint();
  // In the optimized view the image on the viewer is left as it is.
  if (w_.mbOptimizedView) return;
  // A file saved over while it was edited is shown as it is now, not as it was read.
  if (viewerPane_.View().ShowWrittenFileAgain()) return;
  // A read that stopped early left no image as read to show.
  const tasks::ImageSnapshot& original = viewerPane_.View().OriginalSnapshot();
  if (!original.isEmpty()) PutOnViewer(w_, original);
}

void EditMode::EnterEditMode() {
  w_.splMain->SetLeftOrTopControl(nullptr);
  w_.splRight->SetRightOrBottomControl(nullptr);
  w_.splView->SetLeftOrTopControl(nullptr);
  viewerMenu_.mnuPreview(0)->setText(QStringLiteral("Back to Explorer view"));
  state_.glEditMode = 1;
  KeepEditImageSize();
  w_.cmdPreviewType->setEnabled(false);
  w_.cmdPreviewType->repaint();
  // Task 0 with no modification makes the "Nothing" click skip the confirmation prompt and load
  // the empty options, leaving the button as Finish.
  state_.gCurrentTask.Enhancement = 0;
  state_.mbImageModified = false;
  eb_ItemClick(velmora::kSpecialGroupKey, kNothingKey);
  // Cancelled, no image is confirmed: the window goes back to the explorer view.
  if (!ConfirmShownImage()) return LeaveEditMode();
  w_.CmdPreviewEdit->setText(QStringLiteral("     Finish"));
}

// The image box's size becomes the edit size and fills the resize fields.
void EditMode::KeepEditImageSize() {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  state_.mlEditImageWidth = box.get_ImageWidth();
  state_.mlEditImageHeight = box.get_ImageHeight();
  panels_->txtResizeWidth->setText(QString::number(state_.mlEditImageWidth));
  panels_->txtResizeHeight->setText(QString::number(state_.mlEditImageHeight));
}

bool EditMode::ConfirmShownImage() {
  // Editing changes the shown image: the image as read must be kept before.
  browse::Viewer& viewer = viewerPane_.View();
  // asRead is read before KeepOriginalSnapshot and before any replay can change the shown image.
  const bool asRead = viewer.ShowsImageAsRead();
  viewer.KeepOriginalSnapshot();
  if (!w_.mbOptimizedView) {
    const tasks::ReplayEnd end =
        ReplayOnViewer(w_, viewerPane_.Tasks(), state_.glEditMode, viewer.ShownPicture());
    w_.subResize();
    // Recorded tasks are replayed onto the viewer only outside the optimized view.
    if (end == tasks::ReplayEnd::Cancelled) return false;
  }
  // An image no task has changed is confirmed as read: both snapshots share one encoding.
  const bool replayed = !w_.mbOptimizedView && viewerPane_.Tasks().Count() > 0;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  state_.gvarConfirmedSnapshot =
      asRead && !replayed ? viewer.OriginalSnapshot() : tasks::ImageSnapshot::Of(box);
  return true;
}

bool EditMode::LeavingShownFile() {
  if (state_.glEditMode != 1) return true;
  // False keeps the current file when the user cancels the prompt.
  if (!SettleUnconfirmedPreview()) return false;
  // The next file is confirmed with every recorded task, whichever row showed the last one.
  basket_->subShowTasks();
  return true;
}

void EditMode::ShownFileChanged() {
  if (state_.glEditMode != 1) return;
  // Edit mode edits the file shown: its picture, with the recorded tasks, is the confirmed one
  // from now on. Without a picture, or with the replay cancelled, there is nothing to edit.
  const bool shown = !viewerPane_.View().ShownPath().isEmpty();
  if (shown) KeepEditImageSize();
  if (!shown || !ConfirmShownImage()) {
    LeaveEditMode();
    w_.subResize();
    return;
  }
  // Parameters read from the picture before (a red-eye ellipse) belong to that picture, and
  // the options are loaded for this one.
  for (int n = 1; n <= tasks::kParameterCount; ++n) state_.gCurrentTask.Param(n).clear();
  subResetTaskOptions();
}

// Yes confirms through ConfirmTask if one is set, No undoes the preview, and Cancel returns false
// so that the caller stops.
bool EditMode::SettleUnconfirmedPreview() {
  if (!state_.mbImageModified) return true;
  const shell::Answer answer = shell::Ui().AskYesNoCancel(
      QStringLiteral("The image has been modified!\r\n"
                     "Do you want to confirm the changes made to the image?"),
      QApplication::applicationName(), shell::MessageIcon::Information);
  if (answer == shell::Answer::Cancel) return false;
  if (answer == shell::Answer::Yes) {
    if (ConfirmTask) ConfirmTask();
  } else {
    cmdReset_Click();
  }
  return true;
}

void EditMode::eb_ItemClick(const QString& groupKey, const QString& itemKey) {
  // A click during a replay, or a cancelled prompt, changes nothing.
  if (ViewerReplaying(w_) || !SettleUnconfirmedPreview()) return;
  const bool nothing = itemKey == kNothingKey;
  cmdOK->setText(nothing ? QStringLiteral("Finish") : QStringLiteral("Confirm"));
  subEnableTaskButtons(!nothing);
  for (QWidget* panel : w_.taskPanels) panel->hide();
  for (int n = 1; n <= tasks::kParameterCount; ++n) state_.gCurrentTask.Param(n).clear();
  // The icon index is the item key in lower case.
  state_.gCurrentTask.IconIndex = itemKey.toLower();
  // Group keys compare without case; a click outside the special group stops after the parameters
  // are cleared and the panels hidden.
  if (groupKey.toLower() != velmora::kSpecialGroupKey.toLower()) return;
  ShowPanelOf(itemKey);
  subResetTaskOptions();
  FitDialog();
}

void EditMode::ShowPanelOf(const QString& itemKey) {
  if (itemKey == kNothingKey) {
    pane_->SetGroupCaption(kDialogGroup, QStringLiteral("Options"));
    lblNothing->setText(
        QStringLiteral("Select a task from above, or click finish button to exit edit mode."));
    Panel(kInvertTask)->show();
    return;
  }
  const TaskItem* item = ItemOfKey(itemKey);
  // An unknown key leaves every panel hidden and the current task unchanged.
  if (!item) return;
  state_.gCurrentTask.Enhancement = tasks::TaskIdOfKey(itemKey);
  pane_->SetGroupCaption(kDialogGroup, QString::fromLatin1(item->dialogCaption));
  if (state_.gCurrentTask.Enhancement == kInvertTask)
    lblNothing->setText(
        QStringLiteral("No Options Available. Click 'Preview' or 'Confirm' below to continue."));
  Panel(state_.gCurrentTask.Enhancement)->show();
}

void EditMode::subResetTaskOptions() {
  browse::ViewerMouse& mouse = viewerPane_.Mouse();
  state_.mbNoPreviewShown = true;
  mouse.mbTaskOptionsChanged = false;
  state_.mbImageModified = false;
  panels_->ResetSharedControls();
  // Errors from cancelling the image box's selection are ignored.
  shell::IgnoreErrors([this] { ImageBoxProxy(w_.ibMain->Dispatch()).CancelSelection(); });
  mouse.subClearSelection();
  mouse.SetColourPick(false);
  cmdReset->setEnabled(false);
  cmdReset->repaint();
  // Buttons are enabled before Load; task 0 then enables OK again, whatever subEnableTaskButtons
  // decided.
  subEnableTaskButtons(true);
  // Going back to the original image is offered only when the viewer has recorded tasks.
  cmdOriginalImage->setEnabled(viewerPane_.Tasks().Count() > 0);
  cmdOriginalImage->repaint();
  const int32_t task = state_.gCurrentTask.Enhancement;
  panels_->Load(task);
  if (task == 0) cmdOK->setEnabled(true);  // it reads "Finish"
}

void EditMode::cmdOK_Click() {
  // Task 0 means the button reads Finish, so the click leaves edit mode.
  if (state_.gCurrentTask.Enhancement == 0) {
    CmdPreviewEdit_Click();
  } else if (ConfirmTask) {
    ConfirmTask();
  }
}

void EditMode::cmdReset_Click() {
  // The UndoPreview callback is used when set; otherwise the options are only reset.
  if (UndoPreview) {
    UndoPreview();
  } else {
    subResetTaskOptions();
  }
}

void EditMode::lblBrowse_Click() {
  // The basket menu pops up just below the label, and only while the second browse tab is current.
  if (w_.tbsBrowse->Tabs()->currentIndex() != 1) return;
  w_.frmFrameDummy->mnuTaskBasket->popup(
      w_.mapToGlobal(QPoint(w_.lblBrowse->x(), w_.lblBrowse->height())));
}

}  // namespace edit
