/*
 * Builds the basket's three popup menus from tables of rows and routes their clicks and the basket
 * buttons to the outputs. Each menu action, separators included, keeps its row's position in the
 * table, and that position is the Index its click handler gets. "SaveAs" and "Context Basket" are
 * built at construction, and "Save Batch" on first use. Each time a menu opens, its items are
 * enabled afresh from Blocked() and from which output services are registered. Outputs and
 * acquisitions run inside an OutputRun, whose state changes reach RunningChanged, which locks the
 * basket and closes any open menu.
 */
#include "app/output/basket_menus.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <array>

#include "app/browse/basket_list.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer.h"
#include "app/browse/viewer/viewer_menu.h"
#include "app/browse/viewer/viewer_print.h"
#include "app/controls/popup_menu.h"
#include "app/output/basket_acquire.h"
#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace output {

namespace {

// Positions match mnuSaveAs_Click: 0 batch conversion, 1 screensaver, 2 slide show.
constexpr std::array<MenuRow, 3> kSaveAs{{
    {"Save basket as JPEG2000 files in batch", Needs::BatchConversion},
    {"Generate screensaver out of basket", Needs::Screensaver},
    {"Generate slide show out of basket", Needs::SlideShow},
}};

// The separator rows stay in the table so that action i of the built menu is row i. The third
// field is the subGenerateDocument code; rows without one fall to the basket commands named below.
constexpr std::array<MenuRow, 14> kBatch{{
    {"Save basket into JPEG 2000 files in batch", Needs::BatchConversion, 0},
    {"-", Needs::Nothing},
    {"Generate Screensaver from basket", Needs::Screensaver, 2},
    {"Generate Slide Show from basket", Needs::SlideShow, 3},
    {"-", Needs::Nothing},
    {"Print all images in basket", Needs::Nothing, 6},
    {"-", Needs::Nothing},
    {"Acquire from twain devices", Needs::Nothing, 4},
    {"Capture..", Needs::Nothing, 5},
    {"-", Needs::Nothing},
    {"New Image Basket", Needs::Nothing},
    {"Open Image Basket", Needs::Nothing},
    {"Save Image Basket", Needs::Nothing},
    {"Remove selected images", Needs::Nothing},
}};
// These must equal the positions of the last four rows of kBatch, which carry no dispatch code.
constexpr int kNewBasket = 10, kOpenBasket = 11, kSaveBasket = 12, kRemoveImages = 13;

// Positions 0 to 2 are passed unchanged to the viewer menu as its save target.
constexpr std::array<MenuRow, 6> kContext{{
    {"Save as image document", Needs::SaveDialog},
    {"Save as greeting image", Needs::Greeting},
    {"Save as single-image screensaver", Needs::Screensaver},
    {"-", Needs::Nothing},
    {"Rename title", Needs::Nothing},
    {"Remove from basket", Needs::Nothing},
}};
// kLastSaveTarget bounds the rows that go to mnuSavePreviewAs_Click.
constexpr int kLastSaveTarget = 2, kRename = 4, kRemove = 5;
// Items a selection of several counted rows disables: they act on one row.
constexpr std::array<int, 4> kSingleRowItems{0, 1, 2, kRename};

// These equal the dispatch column of kBatch and the cases of subGenerateDocument; no row uses 1.
enum Dispatch : int16_t {
  kBatchConversion = 0,
  kScreensaver = 2,
  kSlideShow = 3,
  kTwainAcquire = 4,
  kCapture = 5,
  kBatchPrint = 6
};
// bSaveType of the screensaver form: every basket image.
constexpr int32_t kWholeBasket = 1;

// An item counts as registered only when the Outputs() entries it calls are set; the batch
// conversion needs both its options form and its function.
bool Registered(Needs needs) {
  const OutputServices& services = Outputs();
  switch (needs) {
    case Needs::Nothing:
      return true;
    case Needs::BatchConversion:
      return services.frmSaveSinglePage && services.fncSaveSinglePage;
    case Needs::Screensaver:
      return bool(services.frmScreensaverDemo);
    case Needs::SlideShow:
      return bool(services.frmSlideShow);
    case Needs::Greeting:
      return bool(services.frmGreetingDemo);
    case Needs::SaveDialog:
      return bool(services.fncSavePreviewToFile_Dialog);
  }
  // Reached only for a value outside the enum's listed members.
  return false;
}

}  // namespace

BasketMenus::BasketMenus(shell::MainWindow& window, browse::Viewer& viewer,
                         browse::ViewerMenu& viewerMenu, browse::PreviewPrinter& printer,
                         browse::BasketList& basket, const tasks::TaskList& batchTasks)
    : QObject(&window),
      w_(window),
      viewer_(viewer),
      viewerMenu_(viewerMenu),
      printer_(printer),
      basket_(basket),
      batchTasks_(batchTasks) {
  mnuSaveAsParent_ = BuildMenu(QStringLiteral("SaveAs"), kSaveAs, &BasketMenus::mnuSaveAs_Click);
  mnuContextBasket_ =
      BuildMenu(QStringLiteral("Context Basket"), kContext, &BasketMenus::mnuContext_Click);
  connect(w_.cmdSaveAs, &QPushButton::clicked, this, [this] { cmdSaveAs_Click(); });
  connect(w_.cmdBatchPrint, &QPushButton::clicked, this, [this] { cmdBatchPrint_Click(); });
  connect(w_.cmdTwainAcquire, &QPushButton::clicked, this, [this] { cmdTwainAcquire_Click(); });
  connect(w_.cmdCapture, &QPushButton::clicked, this, [this] { cmdCapture_Click(); });
  velmora::OnClick(w_.lblQueue, [this] { lblQueue_Click(); });
  // A custom policy makes a right click emit customContextMenuRequested with a point in the
  // viewport's coordinates, which lvPages_ContextMenu maps to the screen.
  w_.lvPages->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w_.lvPages, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { lvPages_ContextMenu(pos); });
  connect(&RunningOutput(), &OutputActivity::RunningChanged, this, &BasketMenus::RunningChanged);
}

QMenu* BasketMenus::BuildMenu(const QString& title, std::span<const MenuRow> rows,
                              void (BasketMenus::*handler)(int)) {
  // The window owns the menu, and the handler captures the loop index, so a separator still uses
  // up an index and the later rows keep their table positions.
  auto* menu = new QMenu(title, &w_);
  for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
    const QString caption = QString::fromUtf8(rows[index].caption);
    if (caption == u"-") {
      menu->addSeparator();
      continue;
    }
    connect(menu->addAction(caption), &QAction::triggered, this,
            [this, handler, index] { (this->*handler)(index); });
  }
  return menu;
}

QMenu* BasketMenus::mnuBatchParent() {
  if (mnuBatchParent_ == nullptr)
    mnuBatchParent_ = BuildMenu(QStringLiteral("Save Batch"), kBatch, &BasketMenus::mnuBatch_Click);
  return mnuBatchParent_;
}

bool BasketMenus::Blocked() const {
  return RunningOutput().Running() || basket_.IsBusy();
}

// The loop relies on actions() listing one action per row, separators included. For example, row
// 10 of kBatch is action 10.
void BasketMenus::EnableItems(QMenu* menu, std::span<const MenuRow> rows) const {
  const bool idle = !Blocked();
  const QList<QAction*> items = menu->actions();
  for (int index = 0; index < items.size(); ++index)
    items[index]->setEnabled(idle && Registered(rows[index].needs));
}

// Closing an open menu when a run starts keeps any item from being chosen during it. The batch
// menu is still null until first use. Nothing reopens when the run ends.
void BasketMenus::RunningChanged(bool running) {
  w_.cmdSaveAs->setEnabled(!running);
  w_.cmdBatchPrint->setEnabled(!running);
  for (QMenu* menu : {mnuSaveAsParent_, mnuBatchParent_, mnuContextBasket_})
    if (menu != nullptr && running) menu->close();
  basket_.SetLocked(running);
}

void BasketMenus::cmdSaveAs_Click() {
  // The repaint redraws the pressed button at once, before the popup takes over.
  w_.cmdSaveAs->repaint();
  EnableItems(mnuSaveAsParent_, kSaveAs);
  velmora::PopUpBelow(mnuSaveAsParent_, w_.cmdSaveAs);
}

void BasketMenus::cmdBatchPrint_Click() {
  w_.cmdBatchPrint->repaint();
  if (!Blocked()) printer_.subBatchPrint();
}

void BasketMenus::cmdTwainAcquire_Click() {
  Acquire([this](pictavo::ax::ImageBoxProxy& box) {
    // scanner_ is passed by reference, so the device this scan used is remembered for the next
    // one.
    return ScanIntoFolder(box, shell::gTwainTarget, scanner_);
  });
}

void BasketMenus::cmdCapture_Click() {
  Acquire([](pictavo::ax::ImageBoxProxy& box) {
    return CaptureIntoFolder(box, shell::gCaptureTarget);
  });
}

void BasketMenus::Acquire(const std::function<QStringList(pictavo::ax::ImageBoxProxy&)>& bring) {
  if (Blocked()) return;
  QStringList files;
  {
    // A scan waits for its page with the window's events running, on the hidden control the
    // outputs work on too: until the file is written it runs as an output, so that a second
    // click, or an output that would take the control, does not start meanwhile. A close of the
    // window meanwhile waits for the page, which is kept.
    const OutputRun run(AtClose::kWaitedFor);
    // The proxy drives the hidden control ibTemp. Both it and the run end with this block, so the
    // basket is unlocked again before the files are added.
    pictavo::ax::ImageBoxProxy box(w_.ibTemp->Dispatch());
    files = bring(box);
  }
  // The basket is locked while an output runs.
  if (!files.isEmpty()) basket_.AddFiles(files);
}

void BasketMenus::lblQueue_Click() {
  EnableItems(mnuBatchParent(), kBatch);
  velmora::PopUpBelow(mnuBatchParent(), w_.lblQueue);
}

void BasketMenus::lvPages_ContextMenu(const QPoint& pos) {
  EnableItems(mnuContextBasket_, kContext);
  // The single-row items are turned off after EnableItems, so they stay off with two or more
  // counted rows even when registered. Removal still works for all of them.
  const int counted = basket_.mintSelectedCount();
  const QList<QAction*> items = mnuContextBasket_->actions();
  if (counted >= 2)
    for (int index : kSingleRowItems) items[index]->setEnabled(false);
  mnuContextBasket_->popup(w_.lvPages->viewport()->mapToGlobal(pos));
}

int BasketMenus::RowCount() const {
  return w_.lvPages->topLevelItemCount();
}

void BasketMenus::mnuSaveAs_Click(int Index) {
  // With an empty basket the click does nothing. Each target checks Blocked() itself.
  if (RowCount() < 1) return;
  switch (Index) {
    case 0:
      subSaveAsSinglePage();
      break;
    case 1:
      ShowScreensaverForm();
      break;
    case 2:
      ShowSlideShowForm();
      break;
    default:
      break;
  }
}

void BasketMenus::mnuBatch_Click(int Index) {
  // A row with a dispatch code goes to subGenerateDocument. For example, row 7, "Acquire from
  // twain devices", carries 4 and reaches cmdTwainAcquire_Click at any basket size.
  if (const int16_t dispatch = kBatch.at(Index).dispatch; dispatch >= 0) {
    subGenerateDocument(dispatch);
    return;
  }
  // Only the basket commands, rows 10 to 13, are left here.
  if (Blocked()) return;
  switch (Index) {
    case kNewBasket:
      basket_.cmdPagesNew_Click();
      break;
    case kOpenBasket:
      basket_.cmdPagesOpen_Click();
      break;
    case kSaveBasket:
      basket_.cmdPagesSave_Click();
      break;
    case kRemoveImages:
      basket_.cmdPagesDelete_Click();
      break;
    default:
      break;
  }
}

// The current item wins when it is also selected. Otherwise the first selected item is used, and
// null is returned when none is selected.
QTreeWidgetItem* BasketMenus::SelectedRow() const {
  QTreeWidgetItem* current = w_.lvPages->currentItem();
  if (current != nullptr && current->isSelected()) return current;
  const QList<QTreeWidgetItem*> selected = w_.lvPages->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void BasketMenus::mnuContext_Click(int Index) {
  if (Blocked()) return;
  QTreeWidgetItem* row = SelectedRow();
  // When the chosen row is not the picture shown in ibMain (its Tag differs from the row's tag),
  // that row is shown first, so the save acts on it. With no selected row the picture already
  // shown is saved.
  if (Index <= kLastSaveTarget) {
    if (row != nullptr &&
        w_.ibMain->property("Tag").toString() != row->data(0, browse::kRowTagRole).toString()) {
      browse::ListViewRow shown(w_.lvPages, row, browse::RowList::Basket);
      viewer_.subShowSelectedItem(shown);
      w_.subResize();
    }
    viewerMenu_.mnuSavePreviewAs_Click(Index);
  } else if (Index == kRename) {
    basket_.BeginRename();
  } else if (Index == kRemove) {
    basket_.cmdPagesDelete_Click();
  }
}

void BasketMenus::subGenerateDocument(int16_t Index) {
  if (Blocked()) return;
  // Scanning and capturing fill the basket, so they cannot wait for two rows in it.
  if (Index == kTwainAcquire) return cmdTwainAcquire_Click();
  if (Index == kCapture) return cmdCapture_Click();
  // Reached for codes 0, 2, 3 and 6. For example, a single-row basket with code 3 only shows this
  // message.
  if (RowCount() < 2) {
    shell::Ui().Message(
        QStringLiteral("You need at least 2 images in the basket to use this feature!"),
        shell::gstrApplicationName, shell::MessageIcon::Information);
    return;
  }
  switch (Index) {
    case kBatchConversion:
      subSaveAsSinglePage();
      break;
    case kScreensaver:
      ShowScreensaverForm();
      break;
    case kSlideShow:
      ShowSlideShowForm();
      break;
    case kBatchPrint:
      printer_.subBatchPrint();
      break;
    default:
      break;
  }
}

// The OutputRun spans the whole form call, so Blocked() holds and the basket stays locked until
// the form returns. kWholeBasket asks for every image, and the Tag of the picture shown in ibMain
// is also passed.
void BasketMenus::ShowScreensaverForm() {
  if (!Registered(Needs::Screensaver) || Blocked()) return;
  const OutputRun run;
  Outputs().frmScreensaverDemo(&w_, kWholeBasket, basket_.Rows(),
                               w_.ibMain->property("Tag").toString(), batchTasks_, *w_.ibTemp,
                               PicTiff_);
}

// The slide-show form runs under its own OutputRun, like the screensaver form.
void BasketMenus::ShowSlideShowForm() {
  if (!Registered(Needs::SlideShow) || Blocked()) return;
  const OutputRun run;
  Outputs().frmSlideShow(&w_, basket_.Rows(), batchTasks_, *w_.ibTemp, PicTiff_);
}

void BasketMenus::subSaveAsSinglePage() {
  // The activity is set before the checks, so it is set even when nothing runs.
  shell::SetActivity(shell::Activity::SavingNewSingleFile);
  if (RowCount() == 0 || !Registered(Needs::BatchConversion) || Blocked()) return;
  // The options form sets this flag when the user starts the conversion. Only then does the run
  // follow.
  bool& confirmed = shell::gSetup.BatchNamingOptions.Confirmed;
  shell::Trap(shell::Routine::FrmMain_subSaveAsSinglePage, [&] {
    Outputs().frmSaveSinglePage(&w_);
    if (!confirmed) return;
    const OutputRun run;
    // The busy dialog lives for this block, and its progress bar pbQueue is the one the conversion
    // fills.
    shell::BusyDialogSession status(&w_);
    Outputs().fncSaveSinglePage(basket_.Rows(), batchTasks_, *w_.ibTemp, *status.Dialog().pbQueue,
                                PicTiff_);
    // The flag is reset once the conversion returns normally, so the next options form starts
    // unconfirmed.
    confirmed = false;
  });
  // Also after an error: a later form closed by its close box must not count as a start.
  confirmed = false;
}

}  // namespace output
