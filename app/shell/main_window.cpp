/*
 * Builds the workbench's main window and lays it out by hand. Four nested dividers hold the panes:
 * splMain splits into splRight and splLeft, splView sits in splRight, and subSetup binds their
 * sides once gSetup is loaded, with null sides marking edit mode or a hidden metadata pane.
 * subResize places every pane; window resizes and state changes, pane resizes seen by the event
 * filter and finished divider drags all reach it, resizing_ blocks re-entry, and each step's
 * errors are ignored on their own. Settings flow from gSetup to the controls in
 * ApplyLayoutSettings and subUpdateForm, and back in subEnd, which runs once at close.
 */
#include "app/shell/main_window.h"

#include <dlfcn.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "app/controls/picture_button.h"
#include "app/controls/popup_menu.h"
#include "app/controls/splitter.h"
#include "app/controls/twips.h"
#include "app/metadata/metadata_service.h"
#include "app/shell/about.h"
#include "app/shell/errors.h"
#include "app/shell/image_fit.h"
#include "app/shell/paths.h"
#include "app/shell/pictures.h"
#include "app/shell/run_copies.h"
#include "app/shell/settings.h"
#include "app/shell/settings_dialog.h"
#include "app/shell/ui_service.h"
#include "app/shell/version_record.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/instance_lock.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

namespace shell {

namespace {

using pictavo::ax::ImageBoxProxy;

// The window's minimum size in twips; MinimumSize converts both sides to pixels on each call.
constexpr int kMinWidthTwips = 8000;
constexpr int kMinHeightTwips = 6000;
// Pixel height of every pane caption made by MakeCaption and of the folder toolbar's buttons; the
// lists below a caption start at this height.
constexpr int kCaptionHeight = 20;
// Height of one preview toolbar row and of one cell of the basket's button column:
// LayOutPreviewToolbar steps rows by it, and the basket's output buttons sit at 4 and 5 times it.
constexpr int kToolbarHeight = 28;
constexpr int kLiveBarWidth = 30;
// Width of the edit-mode task pane eb; in edit mode LayOutViewPane narrows the image area by this
// width.
constexpr int kTaskPaneWidth = 200;
// The metadata toolbars stand in the strip the tab strip leaves free at the pane's right edge.
constexpr int kBarCell = 20;
// Divider positions for Main, Right, Left and View, in that order, as subRestoreLayout assigns
// them when it resets a layout.
constexpr int kDefaultPositions[4] = {70, 30, 50, 50};
// A first start opens large enough for the viewer's toolbar to show whole at the default divider
// positions, as far as the screen allows.
constexpr QSize kFirstRunSize(1280, 960);
// A stored Main and Right that both equal this value make subRestoreLayout reset all four
// positions.
constexpr int kDamagedPosition = 10;
// Dispatch ids of the image control's mouse events as ForwardImageEvent tells them apart; events
// with any other id are dropped.
constexpr int kMouseMove = 1, kMouseUp = 2, kMouseDown = 3;

// The ProgID CreateImageBox hands to the control host, both on the first try and on the retry
// after registration.
const char* const kImageBoxProgId = "Pictavo.ImageBox";
// Folder name used under the cache location by TempFolder, and as both parts of the instance lock
// path.
const char* const kProgramFolder = "VelmoraJPEG2000B";

// Hints that subUpdateForm sets on the main lists and the preview area, or clears, according to
// the ShowTooltips setting.
const char* const kHintFolderTree = "Browse for a particular folder where image files are placed.";
const char* const kHintFileList = "List all supported image formats from the selected folder.";
const char* const kHintPreview = "Container for the preview file.";
const char* const kHintBasket = "List all added files or pages in the basket";
const char* const kHintExif = "List all the available EXIF tags from the current image.";
const char* const kHintIptc = "List all available IPTC attributes from JPEG/TIFF/PSD files.";

// One status-bar panel: key is how panels_ and PanelIcon find the panel's text label, and toolTip
// is set on the panel's frame.
struct PanelRow {
  const char* key;
  const char* toolTip;
};
// Panels in left-to-right order; each key must be unique because panels_ maps keys to labels.
constexpr PanelRow kPanels[] = {
    {"filename", "Filename of the previewed image"},
    {"pages", "Total number of pages"},
    {"resolution", "Width, Height, Depth, Type of the previewed image"},
    {"queue", "Total number of files in the image basket"},
    {"metadata", "Metadata type present in the previewed image"},
    {"folder", "Path of the current working folder"},
    {"status", "zoom factor of the current image"},
};

// A toolbar button keeps the size its caption and picture need: a narrow pane clips the row of
// buttons at its end instead of squeezing every caption.
QPushButton* MakeButton(QWidget* parent, const QString& caption, Picture picture) {
  auto* button = new QPushButton(caption, parent);
  subAttachButtonPicture(button, picture, ButtonWidth::ToCaption);
  // A fixed size policy keeps layouts from stretching or squeezing the button, and
  // LayOutPreviewToolbar reads the same size hint when it breaks rows.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// A picture-only button at a fixed place.
QPushButton* MakePlacedButton(QWidget* parent, const QRect& place, Picture picture) {
  auto* button = new QPushButton(parent);
  button->setGeometry(place);
  subAttachButtonPicture(button, picture);
  return button;
}

// A flat picture-only button at the end of a caption's row.
QPushButton* MakeCaptionButton(QHBoxLayout* row, Picture picture) {
  auto* button = new QPushButton(row->parentWidget());
  button->setFlat(true);
  subAttachButtonPicture(button, picture, ButtonWidth::ToCaption);
  row->addWidget(button);
  return button;
}

// A picture-only button of a metadata toolbar, one cell of the bar's column: as wide as the
// picture needs to show whole, the bar as wide as its widest button.
QPushButton* MakeBarButton(QWidget* bar, int index, Picture picture) {
  // For example, a picture that needs 26 pixels gives a 26-wide button and widens the bar from 20
  // to 26; buttons still step down by kBarCell, so index 3 sits at y 60.
  const int width = std::max(kBarCell, velmora::PictureButton::WidthShowing(PictureImage(picture)));
  if (bar->width() < width) bar->resize(width, bar->height());
  return MakePlacedButton(bar, QRect(0, index * kBarCell, width, kBarCell), picture);
}

// List defaults to QTreeWidget; any List passed in must offer the same column, header and
// root-decoration calls.
template <typename List = QTreeWidget>
List* MakeList(QWidget* parent, const QStringList& columns) {
  auto* list = new List(parent);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  // No expand arrows are drawn, since every row sits at the top level.
  list->setRootIsDecorated(false);
  return list;
}

QLabel* MakeCaption(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setFixedHeight(kCaptionHeight);
  label->setAutoFillBackground(true);
  // With autofill on, the Dark role paints the caption as a solid band across the pane.
  label->setBackgroundRole(QPalette::Dark);
  return label;
}

void AddChoices(QMenu* menu, QActionGroup* group, const QStringList& captions) {
  // An exclusive group unticks the others when one action is ticked, so TickedIndex finds at most
  // one.
  group->setExclusive(true);
  for (const QString& caption : captions) {
    QAction* action = menu->addAction(caption);
    action->setCheckable(true);
    group->addAction(action);
  }
}

int TickedIndex(const QActionGroup* group) {
  // indexOf answers -1 when nothing is ticked (checkedAction is null); subEnd stores anything but
  // 0 as 1.
  return static_cast<int>(group->actions().indexOf(group->checkedAction()));
}

// Ticks item `index` and answers its caption.
QString Tick(QActionGroup* group, int index) {
  const QList<QAction*> actions = group->actions();
  // An index outside the list falls back to the first action, so a stored setting out of range
  // ticks item 0 and answers its caption; the group must hold at least one action.
  QAction* action = actions.value(index, actions.first());
  action->setChecked(true);
  return action->text();
}

// Loads the control's stored state from a resource of this program.
void LoadControlState(plat::com::ControlHost* host, const QString& resource) {
  QFile file(resource);
  // A resource that cannot be opened leaves the control in its default state without any error.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  auto state = host->Dispatch().As<pictavo::ax::IControlState>();
  // A control that does not offer the state interface is left as it is.
  if (!state) return;
  // The bytes go to the control as a pointer and a 32-bit length, and the QByteArray holding them
  // outlives the call.
  plat::com::OleCheck(state->LoadState(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                       static_cast<uint32_t>(bytes.size())));
}

plat::com::ControlHost* MakeImageBox(QWidget* parent, const QString& stateResource) {
  auto* host = new plat::com::ControlHost(parent);
  // CreateImageBox may throw when the control cannot be made even after registration, and nothing
  // here catches that.
  CreateImageBox(host);
  LoadControlState(host, stateResource);
  return host;
}

// A pane is opaque, as a picture box is: a pane laid over a divider's bar hides it.
QWidget* MakePane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->setAutoFillBackground(true);
  return pane;
}

QWidget* MakeHiddenPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->hide();
  return pane;
}

int RightEdge(const QWidget* w) {
  return w->x() + w->width();
}
int BottomEdge(const QWidget* w) {
  return w->y() + w->height();
}

// With show false every listed widget's tip is cleared, so turning the setting off removes the
// tips instead of leaving them in place.
void SetToolTips(const std::initializer_list<std::pair<QWidget*, const char*>>& tips, bool show) {
  for (const auto& [widget, text] : tips)
    widget->setToolTip(show ? QString::fromUtf8(text) : QString());
}

// The places a build or an installation puts the control library.
QStringList PictavoLibraryCandidates() {
  // Paths relative to the executable's folder, searched in this order; RegisterPictavoBeside stops
  // at the first one that registers.
  const QString dir = QCoreApplication::applicationDirPath();
  return {dir + QStringLiteral("/libPictavo.so"), dir + QStringLiteral("/../lib/libPictavo.so"),
          dir + QStringLiteral("/../control/activex/libPictavo.so")};
}

bool RegisterLibrary(const QString& path) {
  // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
  // instead of at a later call.
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  using EntryFn = plat::com::HRESULT (*)();
  auto entry = reinterpret_cast<EntryFn>(::dlsym(handle, "DllRegisterServer"));
  // Registration counts only when the library exports DllRegisterServer and that entry answers a
  // success HRESULT.
  return entry && plat::com::Succeeded(entry());
}

bool RegisterPictavoBeside() {
  for (const QString& candidate : PictavoLibraryCandidates())
    if (QFile::exists(candidate) && RegisterLibrary(candidate)) return true;
  return false;
}

}  // namespace

// Thumbnail sizes copied from gSetup by CopyThumbnailSizes and written back to gSetup in subEnd.
int32_t glThumbWidth = 0;
int32_t glThumbHeight = 0;
int32_t glBasketThumbWidth = 0;
int32_t glBasketThumbHeight = 0;
QString gstrBasketFolder;
// Set back to 0 by each run of subSetup.
uint8_t gbytMetadataTab = 0;

// ---------------------------------------------------------------------------------------------

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Directories and drives only, without . and ..; files are listed by the folder list, not by
  // this tree.
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QDir::rootPath());
  setModel(model_);
  // Only the name column stays visible; the model's other columns are hidden.
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  setHeaderHidden(true);
  // The model loads folders in the background: a path asked for before its folder has loaded waits
  // in pending_ and is selected once directoryLoaded fires.
  connect(model_, &QFileSystemModel::directoryLoaded, this, &FolderTree::SelectWhenLoaded);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // An invalid current index, such as when the selection is cleared, emits nothing.
            if (current.isValid()) emit FolderSelected(model_->filePath(current));
          });
}

QString FolderTree::SelectedPath() const {
  // While a selection still waits for its folder to load, the requested path is answered, so
  // subEnd stores it even if the tree never got there.
  if (!pending_.isEmpty()) return pending_;
  return model_->filePath(currentIndex());
}

void FolderTree::SetSelectedPath(const QString& path) {
  // A path that no longer exists falls back to the home folder; cleanPath drops doubled separators
  // and a trailing slash so the model's lookup matches.
  pending_ = QDir(path).exists() ? QDir::cleanPath(path) : QDir::homePath();
  const QModelIndex index = model_->index(pending_);
  // When the model already knows the path it is selected now; otherwise the request waits in
  // pending_.
  if (index.isValid()) SelectWhenLoaded(pending_);
}

// Runs for every folder the model finishes loading and ignores which one that was: the pending
// path is retried each time until it resolves, then cleared so later loads no longer move the
// selection.
void FolderTree::SelectWhenLoaded(const QString&) {
  if (pending_.isEmpty()) return;
  const QModelIndex index = model_->index(pending_);
  if (!index.isValid()) return;
  pending_.clear();
  setCurrentIndex(index);
  scrollTo(index);
}

TabStrip::TabStrip(const QStringList& tabs, QWidget* parent)
    : QFrame(parent), tabs_(new QTabBar(this)) {
  setFrameShape(QFrame::StyledPanel);
  for (const QString& tab : tabs) tabs_->addTab(tab);
}

void TabStrip::Offer(bool strip, bool firstTab) {
  // Tab 0 can be disabled on its own while the strip as a whole stays enabled.
  tabs_->setTabEnabled(0, firstTab);
  setEnabled(strip);
}

int TabStrip::TabRowHeight() const {
  return tabs_->sizeHint().height();
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The tab row spans the frame's width at its hinted height; the pane layouts place their content
  // below TabRowHeight.
  tabs_->setGeometry(0, 0, width(), TabRowHeight());
}

FrameDummy::FrameDummy(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmFrameDummy"));
  mnuEXIF = new QMenu(QStringLiteral("EXIF"), this);
  mnuIPTC = new QMenu(QStringLiteral("IPTC"), this);
  mnuTaskBasket = new QMenu(QStringLiteral("Task Basket"), this);
  const QStringList exif{QStringLiteral("Edit the selected tag"),
                         QStringLiteral("Create a new editable EXIF tag"),
                         QStringLiteral("Remove the selected EXIF tag"),
                         QStringLiteral("Discard all EXIF tags from the image"),
                         QStringLiteral("Import an existing EXIF file (.XIFF)"),
                         QStringLiteral("Export to file (.XIFF)")};
  const QStringList iptc{QStringLiteral("Edit the selected IPTC tag"),
                         QStringLiteral("Import an existing IPTC file (.FFO)"),
                         QStringLiteral("Export to file (.FFO)"),
                         QStringLiteral("Remove the selected IPTC tag"),
                         QStringLiteral("Discard all IPTC tags from the image")};
  const QStringList tasks{QStringLiteral("New Task Basket"), QStringLiteral("Open Task Basket"),
                          QStringLiteral("Save Task Basket"),
                          QStringLiteral("Remove selected Task")};
  // Each caption becomes an action whose trigger passes its position in the list, so the order of
  // the caption lists is the command index the handlers receive.
  auto forward = [](QMenu* menu, const QStringList& captions, auto target) {
    for (int index = 0; index < captions.size(); ++index)
      QObject::connect(menu->addAction(captions[index]), &QAction::triggered, menu,
                       [target, index] { target(index); });
  };
  forward(mnuEXIF, exif, [](int index) {
    // When metadata::Metadata() answers null, the command is dropped.
    if (auto* service = metadata::Metadata())
      service->cmdEXIFBar_Click(static_cast<int16_t>(index));
  });
  forward(mnuIPTC, iptc, [](int index) {
    if (auto* service = metadata::Metadata())
      service->cmdIPTCBar_Click(static_cast<int16_t>(index));
  });
  // Basket commands are not handled here; they are emitted with their index for whoever is
  // connected.
  forward(mnuTaskBasket, tasks, [this](int index) { emit TaskBasketCommand(index); });
  // The frame keeps its own hidden image control, loaded from a state resource of its own.
  ibTemp = MakeImageBox(this, QStringLiteral(":/states/frame_temp.tpf"));
  ibTemp->hide();
}

// ---------------------------------------------------------------------------------------------

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QCoreApplication::applicationName());
  // Building the panes creates the image controls; a control that cannot be created ends the
  // program, so that failure is left to the caller.
  BuildPanes();
  frmFrameDummy = new FrameDummy(this);
  // Trapped, so an error while loading the controls or settings is reported and construction goes
  // on with whatever had been set.
  Trap(Routine::FrmMain_Form_Load, [this] {
    SetActivity(Activity::LoadingControlsAndSettings);
    subSetup();
  });
  // StartSize reads gSetup, which subSetup has just loaded.
  resize(StartSize());
  // The size above stays the normal size the window returns to from the maximised state.
  if (LoadWindowMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
}

QSize MainWindow::MinimumSize() {
  return {velmora::TwipsToPixels(kMinWidthTwips), velmora::TwipsToPixels(kMinHeightTwips)};
}

// The size of the last run's window; a record that never held one (it still has the defaults)
// gives the first-run size. Either way the window fits the screen and keeps its minimum size.
QSize MainWindow::StartSize() {
  const auto& stored = gSetup.WindowOptions;
  const auto defaults = DefaultSetupRecord().WindowOptions;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableSize() : kFirstRunSize;
  // For example, a stored size equal to the defaults gives 1280 by 960; on a 1366 by 768 screen
  // boundedTo cuts that to 1280 by 768, and expandedTo then raises any side below the minimum.
  const QSize size =
      stored.Width == defaults.Width && stored.Height == defaults.Height
          ? kFirstRunSize
          : QSize(velmora::TwipsToPixels(stored.Width), velmora::TwipsToPixels(stored.Height));
  return size.boundedTo(room).expandedTo(MinimumSize());
}

void MainWindow::StoreWindowSize() {
  // When maximised or full screen, the normal geometry is stored, so the next start opens at the
  // restored size and LoadWindowMaximized maximises it again.
  const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
  gSetup.WindowOptions.Width = velmora::PixelsToTwips(size.width());
  gSetup.WindowOptions.Height = velmora::PixelsToTwips(size.height());
}

MainWindow::~MainWindow() = default;

const QStringList& MainWindow::fileMainPattern() {
  // The list is built once on the first call; each pattern ends in *, so a name such as x.jpg_old
  // also matches.
  static const QStringList pattern =
      QStringLiteral(
          "*.jpg*;*.jpeg*;*.jpe*;*.tif*;*.tiff*;*.gif*;*.bmp*;*.pcx*;"
          "*.png*;*.wbm*;*.wbmp*;*.psd*")
          .split(QLatin1Char(';'));
  return pattern;
}

void MainWindow::BuildPanes() {
  // splMain splits horizontally into splRight and splLeft, and splView sits inside splRight; only
  // the parents are set here, and subSetup binds the sides.
  splMain = new velmora::Splitter(this);
  splMain->SetOrientation(velmora::Splitter::kHorizontal);
  splRight = new velmora::Splitter(splMain);
  splLeft = new velmora::Splitter(splMain);
  splView = new velmora::Splitter(splRight);
  BuildBrowsePane();
  BuildViewPane();
  BuildMetadataPane();
  BuildFolderPane();
  BuildQueuePane();
  BuildStatusBar();
  // The window's own hidden image control, separate from the preview's ibMain.
  ibTemp = MakeImageBox(this, QStringLiteral(":/states/main_temp.tpf"));
  ibTemp->hide();
  PicTiff = new QLabel(this);
  PicTiff->hide();
  pTemp = new QLabel(this);
  pTemp->hide();
  // The dividers place the panes after the window's own resize: lay out again when they do.
  for (QWidget* pane : {picBrowse, PicMetadata, PicFolder, PicQueue, picView})
    pane->installEventFilter(this);
  for (velmora::Splitter* divider : {splMain, splRight, splLeft, splView})
    connect(divider, &velmora::Splitter::SplitComplete, this,
            [this] { IgnoreErrors([this] { subResize(); }); });
}

void MainWindow::BuildBrowsePane() {
  picBrowse = MakePane(splRight);
  lblBrowse = MakeCaption(picBrowse, QStringLiteral("Browse File System"));
  tbsBrowse = new TabStrip({QStringLiteral("File System")}, picBrowse);
  picFileSystem = new QWidget(picBrowse);
  ftvBrowse = new FolderTree(picFileSystem);
  lvEdit = MakeList(picBrowse, {QStringLiteral("Confirmed Tasks")});
  lvEdit->hide();
  picEditBar = MakeHiddenPane(picBrowse);
  // The strip has a single tab, and clicking it returns the pane from the task list to the
  // file-system tree.
  connect(tbsBrowse->Tabs(), &QTabBar::tabBarClicked, this, [this] { tbsBrowse_Click(); });
}

void MainWindow::BuildMetadataPane() {
  PicMetadata = MakePane(splView);
  lblMetadata = MakeCaption(PicMetadata, QStringLiteral(" Metadata"));
  tbsMetadata =
      new TabStrip({QStringLiteral("EXIF Tags"), QStringLiteral("IPTC File Info")}, PicMetadata);
  const QStringList columns{QStringLiteral("Attribute"), QStringLiteral("Value")};
  lvExif = MakeList(PicMetadata, columns);
  lvIPTC = MakeList(PicMetadata, columns);
  lvIPTC->hide();
  picEXIFBar = new QWidget(PicMetadata);
  // Each bar starts one cell wide and one cell per button tall; MakeBarButton widens it to fit its
  // widest picture.
  picEXIFBar->resize(kBarCell, kBarCell * static_cast<int>(cmdEXIFBar.size()));
  picIPTCBar = new QWidget(PicMetadata);
  picIPTCBar->resize(kBarCell, kBarCell * static_cast<int>(cmdIPTCBar.size()));
  picIPTCBar->hide();
  // Both bars' buttons start disabled unless a metadata service answers and its pane commands are
  // ready.
  const bool available = metadata::Metadata() && metadata::Metadata()->PaneCommandsReady();
  // Pictures in button order: entry i belongs to the button that sends command index i to the
  // service, and the tips in subUpdateForm follow the same order.
  constexpr Picture exifPictures[] = {Picture::picMetadataEdit,   Picture::picMetadataAdd,
                                      Picture::IconEditbarRemove, Picture::IconEditbarNew,
                                      Picture::IconEditbarOpen,   Picture::IconEditbarSave};
  constexpr Picture iptcPictures[] = {Picture::picMetadataEdit, Picture::IconEditbarOpen,
                                      Picture::IconEditbarSave, Picture::IconEditbarRemove,
                                      Picture::IconEditbarNew};
  for (size_t i = 0; i < cmdEXIFBar.size(); ++i) {
    cmdEXIFBar[i] = MakeBarButton(picEXIFBar, static_cast<int>(i), exifPictures[i]);
    cmdEXIFBar[i]->setEnabled(available);
    connect(cmdEXIFBar[i], &QPushButton::clicked, this,
            [i] { metadata::Metadata()->cmdEXIFBar_Click(static_cast<int16_t>(i)); });
  }
  for (size_t i = 0; i < cmdIPTCBar.size(); ++i) {
    cmdIPTCBar[i] = MakeBarButton(picIPTCBar, static_cast<int>(i), iptcPictures[i]);
    cmdIPTCBar[i]->setEnabled(available);
    connect(cmdIPTCBar[i], &QPushButton::clicked, this,
            [i] { metadata::Metadata()->cmdIPTCBar_Click(static_cast<int16_t>(i)); });
  }
}

void MainWindow::BuildFolderPane() {
  PicFolder = MakePane(splLeft);
  lblFolder = MakeCaption(PicFolder, QStringLiteral("Folder"));
  lvFolder = MakeList<DragSourceList>(
      PicFolder, {QStringLiteral("File Name"), QStringLiteral("Resolution"), QStringLiteral("Size"),
                  QStringLiteral("Pages"), QStringLiteral("Type"), QStringLiteral("Date Created"),
                  QStringLiteral("Date Modified"), QStringLiteral("Date Accessed")});
  BuildFolderToolbar();
}

void MainWindow::BuildFolderToolbar() {
  // Parented to the caption label so it rides on the caption bar; LayOutFolderPane moves it
  // against the buttons at the caption's right end.
  PicToolbarFolder = new QWidget(lblFolder);
  cmdBrowseSettings =
      MakeButton(PicToolbarFolder, QStringLiteral("     Settings"), Picture::picBrowseSettings);
  cmdBrowseAbout =
      MakeButton(PicToolbarFolder, QStringLiteral("      Help"), Picture::picBrowseAbout);
  SetToolTips({{cmdBrowseSettings, "Adjust setting"}, {cmdBrowseAbout, "Help and other resources"}},
              true);
  auto* row = new QHBoxLayout(PicToolbarFolder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (QPushButton* button : {cmdBrowseSettings, cmdBrowseAbout}) {
    button->setFlat(true);
    button->setFixedHeight(kCaptionHeight);
    row->addWidget(button);
  }
  // Sized once from its layout hint; LayOutFolderPane uses this width to place it.
  PicToolbarFolder->resize(PicToolbarFolder->sizeHint());
  mnuAboutParent = MakeHelpMenu(this);
  connect(cmdBrowseSettings, &QPushButton::clicked, this, [this] { cmdBrowseSettings_Click(); });
  connect(cmdBrowseAbout, &QPushButton::clicked, this, [this] { cmdBrowseAbout_Click(); });
}

void MainWindow::cmdBrowseSettings_Click() {
  IgnoreErrors([this] {
    // repaint draws the button at once instead of waiting for the next paint event.
    cmdBrowseSettings->repaint();
    // The callback passed to the dialog applies the settings to the controls again through
    // subUpdateForm.
    ShowSettingsDialog(this, [this] { subUpdateForm(); });
  });
}

void MainWindow::cmdBrowseAbout_Click() {
  IgnoreErrors([this] {
    cmdBrowseAbout->repaint();
    velmora::PopUpBelow(mnuAboutParent, cmdBrowseAbout);
  });
}

void MainWindow::BuildQueuePane() {
  PicQueue = MakePane(splLeft);
  lblQueue = MakeCaption(PicQueue, QStringLiteral("Image Basket"));
  picLiveBar = new QWidget(PicQueue);
  // Four cells tall at first, for the basket's own four buttons; it grows to six cells below to
  // hold the two output buttons.
  picLiveBar->setGeometry(0, kCaptionHeight, kLiveBarWidth, 4 * kToolbarHeight);
  lvPages =
      MakeList(PicQueue, {QStringLiteral("File Name"), QStringLiteral("Resolution"),
                          QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Path")});
  // The output buttons stand below the basket's own four in the toolbar column.
  picLiveBar->resize(kLiveBarWidth, 6 * kToolbarHeight);
  cmdSaveAs =
      MakePlacedButton(picLiveBar, QRect(0, 4 * kToolbarHeight, kLiveBarWidth, kToolbarHeight),
                       Picture::picSaveMultiPage);
  cmdBatchPrint =
      MakePlacedButton(picLiveBar, QRect(0, 5 * kToolbarHeight, kLiveBarWidth, kToolbarHeight),
                       Picture::picBatchPrint);
  // Scanning and capturing stand at the right end of the caption, where a short pane still shows
  // them; the basket adds its progress and its add button to the same row.
  auto* captionRow = new QHBoxLayout(lblQueue);
  // The row is laid on the caption label itself, and the leading stretch pushes the two buttons to
  // its right end.
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->setSpacing(2);
  captionRow->addStretch(1);
  cmdTwainAcquire = MakeCaptionButton(captionRow, Picture::picTwainAcquire);
  cmdCapture = MakeCaptionButton(captionRow, Picture::picCapture);
  SetToolTips({{cmdSaveAs, "Generate documents in batch"},
               {cmdBatchPrint, "Print all images in the basket in batch mode."},
               {cmdTwainAcquire, "Source raw images from twain devices"},
               {cmdCapture, "Source raw images from capture utility"}},
              true);
}

void MainWindow::BuildViewPane() {
  picView = MakePane(splView);
  picToolbarPreview = new QWidget(picView);
  // Zero wide at first; LayOutPreviewToolbar gives the toolbar its real geometry.
  picToolbarPreview->setGeometry(0, 0, 0, kToolbarHeight);
  Label4 = new QLabel(QStringLiteral("Preview"), picToolbarPreview);
  cmdPreviewSave = MakeButton(picToolbarPreview, QString(), Picture::picPreviewSave);
  cmdPreviewType =
      MakeButton(picToolbarPreview, QStringLiteral("     Optimized"), Picture::picPreviewType);
  cmdPreviewPrint = MakeButton(picToolbarPreview, QStringLiteral("  "), Picture::picPreviewPrint);
  cmdPreviewView =
      MakeButton(picToolbarPreview, QStringLiteral("     Actual Size"), Picture::picPreviewView);
  cmdPreviewPrevious = MakeButton(picToolbarPreview, QString(), Picture::picPreviewPrevious);
  cmdPreviewNext = MakeButton(picToolbarPreview, QString(), Picture::picPreviewNext);
  CmdPreviewEdit =
      MakeButton(picToolbarPreview, QStringLiteral("    Edit"), Picture::picPreviewEdit);
  SetToolTips({{cmdPreviewSave, "Save the current preview image to file"},
               {cmdPreviewType, "Set the view type to either Original or Optimized"},
               {cmdPreviewPrint, "Print the current preview image"},
               {cmdPreviewView, "Set the fit mode of the image"},
               {cmdPreviewPrevious, "View the image of the previous file"},
               {cmdPreviewNext, "View the image of the next file"},
               {CmdPreviewEdit, "Edit the current image"}},
              true);
  // The toolbar places these left to right in this order, breaking to a new row where one does not
  // fit.
  previewToolbarItems_ = {Label4,         cmdPreviewSave,     cmdPreviewType, cmdPreviewPrint,
                          cmdPreviewView, cmdPreviewPrevious, cmdPreviewNext, CmdPreviewEdit};
  mnuPreviewType = new QMenu(QStringLiteral("Preview selection"), this);
  previewTypeGroup_ = new QActionGroup(this);
  // Index 0 is Original and 1 is Optimized, the values of PreviewType that ApplyLayoutSettings
  // ticks and subEnd stores.
  AddChoices(mnuPreviewType, previewTypeGroup_,
             {QStringLiteral("Original"), QStringLiteral("Optimized")});
  mnuPreviewFit = new QMenu(QStringLiteral("Preview zoom"), this);
  previewFitGroup_ = new QActionGroup(this);
  // Index 0 is Best Fit and 1 is Actual Size, matching the stored FitMode.
  AddChoices(mnuPreviewFit, previewFitGroup_,
             {QStringLiteral("Best Fit"), QStringLiteral("Actual Size")});

  PicViewImage = new QFrame(picView);
  ibMain = MakeImageBox(PicViewImage, QStringLiteral(":/states/main_viewer.tpf"));
  // Control events go through ForwardImageEvent, which turns the mouse events into the window's
  // own signals.
  connect(ibMain, &plat::com::ControlHost::Event, this, &MainWindow::ForwardImageEvent);
  vsbView = new QScrollBar(Qt::Vertical, picView);
  hsbView = new QScrollBar(Qt::Horizontal, picView);
  // Only each bar's thickness is fixed here; LayOutViewPane sets the length and position at every
  // layout.
  vsbView->resize(vsbView->sizeHint().width(), vsbView->height());
  hsbView->resize(hsbView->width(), hsbView->sizeHint().height());
  connect(vsbView, &QScrollBar::valueChanged, this,
          [this] { subScrollImageVertical(ibMain, vsbView); });
  connect(hsbView, &QScrollBar::valueChanged, this,
          [this] { subScrollImageHorizontal(ibMain, hsbView); });
  eb = new QWidget(picView);
  // The task pane keeps kTaskPaneWidth; in edit mode LayOutViewPane gives it its height and place.
  eb->resize(kTaskPaneWidth, 0);
  eb->hide();
  picDialog = new QWidget(eb);
  // Every task panel sits inside picDialog, and subResize moves each one back to the top-left
  // corner.
  for (QWidget*& panel : taskPanels) panel = new QWidget(picDialog);
}

void MainWindow::BuildStatusBar() {
  sbMain = new QStatusBar(this);
  sbMain->setSizeGripEnabled(false);
  // Each panel is a framed icon and text pair with stretch 1, so the panels share the bar's width
  // equally.
  for (const PanelRow& row : kPanels) {
    auto* panel = new QFrame(sbMain);
    panel->setToolTip(QString::fromUtf8(row.toolTip));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(panel);
    line->setContentsMargins(2, 0, 2, 0);
    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("icon"));
    auto* text = new QLabel(panel);
    line->addWidget(icon);
    line->addWidget(text, 1);
    sbMain->addWidget(panel, 1);
    panels_.insert(QString::fromUtf8(row.key), text);
  }
  panels_.value(QStringLiteral("filename"))->setText(QStringLiteral("No file selected"));
  // Hidden until the first Form_Resize, which shows the bar after selecting the stored folder.
  sbMain->hide();
}

void MainWindow::SetPanelIcons() {
  const std::pair<const char*, Picture> icons[] = {{"filename", Picture::iDetailIcon},
                                                   {"queue", Picture::imgQueue},
                                                   {"metadata", Picture::imgMetadata},
                                                   {"folder", Picture::imgFolder},
                                                   {"status", Picture::picPreviewView}};
  for (const auto& [key, picture] : icons) {
    // Each icon is drawn square at the style's small-icon size.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    PanelIcon(QString::fromLatin1(key))->setPixmap(PictureIcon(picture).pixmap(side, side));
  }
}

QLabel* MainWindow::PanelIcon(const QString& key) const {
  // The icon is the label named "icon" in the same panel frame as the text label that Panel
  // answers for the key.
  return Panel(key)->parentWidget()->findChild<QLabel*>(QStringLiteral("icon"));
}

void MainWindow::FillCombos() {
  cboMergeStyle = new QComboBox(this);
  cboMergeStyle->addItems({QStringLiteral("Single"), QStringLiteral("Centre"),
                           QStringLiteral("Tile"), QStringLiteral("Wrap")});
  ComboFilter = new QComboBox(this);
  ComboFilter->addItems({QStringLiteral("Bilinear"), QStringLiteral("Hermite"),
                         QStringLiteral("Bell"), QStringLiteral("B-Spline"),
                         QStringLiteral("Lanczos"), QStringLiteral("Mitchell")});
  cboPosition = new QComboBox(this);
  cboPosition->addItems({QStringLiteral("Top-Left"), QStringLiteral("Top-Centre"),
                         QStringLiteral("Top-Right"), QStringLiteral("Centre-Left"),
                         QStringLiteral("Centre"), QStringLiteral("Centre-Right"),
                         QStringLiteral("Bottom-Left"), QStringLiteral("Bottom-Centre"),
                         QStringLiteral("Bottom-Right"), QStringLiteral("Mouse-Click Position")});
  comboFontSize = new QComboBox(this);
  // Font sizes from 8 to 100 in steps of one, 93 entries.
  for (int size = 8; size <= 100; ++size) comboFontSize->addItem(QString::number(size));
  ComboFontFamily = new QComboBox(this);
  ComboFontFamily->addItems(QFontDatabase::families());
  for (QComboBox* combo : {cboMergeStyle, ComboFilter, cboPosition, comboFontSize, ComboFontFamily})
    combo->hide();
}

void MainWindow::subSetup() {
  // Trapped on its own, so an error here is reported under FrmMain_subSetup, the rest of this body
  // is skipped, and the constructor's outer Trap never sees it.
  Trap(Routine::FrmMain_subSetup, [this] {
    SetActivity(Activity::SettingUpMainApplication);
    // subRestoreLayout loads gSetup first, and every later step reads the loaded settings.
    subRestoreLayout();
    gbytMetadataTab = 0;
    // With this flag set, the next Form_Resize selects the stored folder and shows the status bar.
    mbFirstResize = true;
    subInitErrorHandling();
    CopyThumbnailSizes();
    if (auto* service = metadata::Metadata()) service->subInitMetadataTables();
    subSetHelpFile();
    ImageBoxProxy(ibMain->Dispatch())
        .put_PrintTitle(QCoreApplication::applicationName().toStdString());
    SetPanelIcons();
    // Binds each divider's two sides; CurrentArrangement later reads these bindings back, with
    // null sides marking edit mode or a hidden metadata pane.
    splMain->SetLeftOrTopControl(splRight);
    splMain->SetRightOrBottomControl(splLeft);
    splRight->SetLeftOrTopControl(picBrowse);
    splRight->SetRightOrBottomControl(splView);
    splLeft->SetLeftOrTopControl(PicFolder);
    splLeft->SetRightOrBottomControl(PicQueue);
    splView->SetLeftOrTopControl(picView);
    splView->SetRightOrBottomControl(PicMetadata);
    FillCombos();
    panels_.value(QStringLiteral("queue"))->setText(QStringLiteral("No files in basket"));
  });
}

void MainWindow::subRestoreLayout() {
  subLoadSetup();
  auto& split = gSetup.SplitterOptions;
  // A drag can leave 10/10; that pattern once meant "damaged", but only the positions are reset:
  // a damaged file is refused by the load's own checks.
  if (split.Main == kDamagedPosition && split.Right == kDamagedPosition) {
    split.Main = kDefaultPositions[0];
    split.Right = kDefaultPositions[1];
    split.Left = kDefaultPositions[2];
    split.View = kDefaultPositions[3];
  }
  // Positions and ticks are applied first; subUpdateForm then sets selection behaviour and tool
  // tips.
  ApplyLayoutSettings();
  subUpdateForm();
}

void MainWindow::ApplyLayoutSettings() {
  const auto& split = gSetup.SplitterOptions;
  splMain->SetSplitterPosition(split.Main);
  splRight->SetSplitterPosition(split.Right);
  splLeft->SetSplitterPosition(split.Left);
  splView->SetSplitterPosition(split.View);
  // Tick answers the caption it ticked, so each button shows the stored choice, or item 0's
  // caption when the stored value is out of range.
  cmdPreviewType->setText(QStringLiteral("    ") +
                          Tick(previewTypeGroup_, gSetup.PreviewOptions.PreviewType));
  // Any nonzero PreviewType counts as the optimized view.
  mbOptimizedView = gSetup.PreviewOptions.PreviewType != 0;
  cmdPreviewView->setText(QStringLiteral("  ") +
                          Tick(previewFitGroup_, gSetup.PreviewOptions.FitMode));
  const auto& folder = gSetup.FolderListOptions.ColumnWidths;
  // As many widths are applied as the stored array holds, column by column from 0.
  for (size_t i = 0; i < folder.size(); ++i)
    lvFolder->setColumnWidth(static_cast<int>(i), folder[i]);
  const auto& basket = gSetup.BasketListOptions.ColumnWidths;
  for (size_t i = 0; i < basket.size(); ++i)
    lvPages->setColumnWidth(static_cast<int>(i), basket[i]);
  const auto& meta = gSetup.MetadataListOptions;
  lvExif->setColumnWidth(0, meta.ExifNameWidth);
  lvExif->setColumnWidth(1, meta.ExifValueWidth);
  lvIPTC->setColumnWidth(0, meta.IptcNameWidth);
  lvIPTC->setColumnWidth(1, meta.IptcValueWidth);
  gstrBasketFolder = gSetup.BasketListOptions.Folder;
}

void MainWindow::CopyThumbnailSizes() {
  glThumbWidth = gSetup.FolderListOptions.ThumbnailWidth;
  glThumbHeight = gSetup.FolderListOptions.ThumbnailHeight;
  glBasketThumbHeight = gSetup.BasketListOptions.ThumbnailHeight;
  glBasketThumbWidth = gSetup.BasketListOptions.ThumbnailWidth;
}

void MainWindow::subSetHelpFile() {
  gstrHelpFile = fncAppDataPath() + QStringLiteral("Help.html");
}

void MainWindow::subUpdateForm() {
  Trap(Routine::FrmMain_subUpdateForm, [this] {
    SetActivity(Activity::UpdatingSettingsToControls);
    CopyThumbnailSizes();
    // With FullRowSelect set a click selects the whole row; otherwise it selects a single cell.
    lvFolder->setSelectionBehavior(gSetup.FolderListOptions.FullRowSelect
                                       ? QAbstractItemView::SelectRows
                                       : QAbstractItemView::SelectItems);
    lvPages->setSelectionBehavior(gSetup.BasketListOptions.FullRowSelect
                                      ? QAbstractItemView::SelectRows
                                      : QAbstractItemView::SelectItems);
    // Tips show only when ShowTooltips is exactly 1; any other value clears every tip listed.
    SetToolTips(
        {{ftvBrowse, kHintFolderTree},
         {lvFolder, kHintFileList},
         {lvExif, kHintExif},
         {lvIPTC, kHintIptc},
         {lvPages, kHintBasket},
         {PicViewImage, kHintPreview},
         {cmdEXIFBar[0], "Edit the selected EXIF tag"},
         {cmdEXIFBar[1], "Create a new editable EXIF tag"},
         {cmdEXIFBar[2], "Remove the selected EXIF tag from the image"},
         {cmdEXIFBar[3], "Empty all EXIF tags from the image ( all EXIF tags will be discarded)"},
         {cmdEXIFBar[4], "Open an existing EXIF file (.XIFF)"},
         {cmdEXIFBar[5], "Save the current EXIF tags from the image to file (.XIFF)"},
         {cmdIPTCBar[0], "Edit the selected IPTC tag"},
         {cmdIPTCBar[1], "Open an existing IPTC file (.FFO)"},
         {cmdIPTCBar[2], "Save the current IPTC tags from the image to file (.FFO)"},
         {cmdIPTCBar[3], "Delete the selected IPTC tag from the image"},
         {cmdIPTCBar[4], "Empty all IPTC tags from the image (all tags will be discarded)"}},
        gSetup.TooltipOptions.ShowTooltips == 1);
  });
}

void MainWindow::subEnd() {
  // Later calls return at once, so settings are stored only once even if the window gets more than
  // one close.
  if (ended_) return;
  ended_ = true;
  SetActivity(Activity::SavingSettingsBeforeTermination);
  // Each store is guarded on its own, so one failing step never costs the others or the file.
  auto store = [](const std::function<void()>& step) { Trap(Routine::FrmMain_subEnd, step); };
  store([this] {
    auto& split = gSetup.SplitterOptions;
    // Positions are narrowed to the record's 16-bit fields.
    split.Main = static_cast<int16_t>(splMain->SplitterPosition());
    split.Right = static_cast<int16_t>(splRight->SplitterPosition());
    split.Left = static_cast<int16_t>(splLeft->SplitterPosition());
    split.View = static_cast<int16_t>(splView->SplitterPosition());
  });
  store([this] {
    // When nothing is ticked the index is -1, which is stored as 1 like any index but 0.
    gSetup.PreviewOptions.FitMode = TickedIndex(previewFitGroup_) == 0 ? 0 : 1;
    gSetup.PreviewOptions.PreviewType = TickedIndex(previewTypeGroup_) == 0 ? 0 : 1;
  });
  store([this] { gSetup.BrowseOptions.LastFolder = ftvBrowse->SelectedPath(); });
  auto width = [](const QTreeWidget* list, int column) {
    // Each column width is stored as a 16-bit value.
    return static_cast<int16_t>(std::nearbyint(static_cast<double>(list->columnWidth(column))));
  };
  store([&] {
    auto& folder = gSetup.FolderListOptions.ColumnWidths;
    for (size_t i = 0; i < folder.size(); ++i) folder[i] = width(lvFolder, static_cast<int>(i));
    gSetup.FolderListOptions.ThumbnailWidth = static_cast<int16_t>(glThumbWidth);
    gSetup.FolderListOptions.ThumbnailHeight = static_cast<int16_t>(glThumbHeight);
  });
  store([&] {
    auto& basket = gSetup.BasketListOptions.ColumnWidths;
    for (size_t i = 0; i < basket.size(); ++i) basket[i] = width(lvPages, static_cast<int>(i));
    gSetup.BasketListOptions.ThumbnailHeight = static_cast<int16_t>(glBasketThumbHeight);
    gSetup.BasketListOptions.ThumbnailWidth = static_cast<int16_t>(glBasketThumbWidth);
    gSetup.BasketListOptions.Folder = gstrBasketFolder;
  });
  store([&] {
    auto& meta = gSetup.MetadataListOptions;
    meta.ExifNameWidth = width(lvExif, 0);
    meta.ExifValueWidth = width(lvExif, 1);
    meta.IptcNameWidth = width(lvIPTC, 0);
    meta.IptcValueWidth = width(lvIPTC, 1);
  });
  store([this] { StoreWindowSize(); });
  // The file is saved only after every store has run, and isMaximized is passed so the next start
  // can maximise again.
  SaveSettingsAtExit(isMaximized());
  // Ending is emitted after the save, and button pictures are detached only after its listeners
  // have run.
  emit Ending();
  SetActivity(Activity::UnsubclassingControls);
  DetachButtonPictures();
}

void MainWindow::DetachButtonPictures() {
  // The window's own buttons in the order they were given their pictures, then those the working
  // areas added.
  for (QAbstractButton* button :
       {cmdSaveAs, cmdBrowseSettings, cmdBrowseAbout, cmdPreviewView, cmdPreviewPrevious,
        cmdPreviewNext, cmdPreviewType, cmdPreviewSave, cmdBatchPrint})
    subDetachButtonPicture(button);
  for (QPushButton* button : cmdEXIFBar) subDetachButtonPicture(button);
  for (QPushButton* button : cmdIPTCBar) subDetachButtonPicture(button);
  for (QAbstractButton* button : {CmdPreviewEdit, cmdPreviewPrint, cmdTwainAcquire, cmdCapture})
    subDetachButtonPicture(button);
  DetachAllButtonPictures(this);
}

// ---------------------------------------------------------------------------------------------

Arrangement MainWindow::CurrentArrangement() const {
  // Edit mode: neither splView nor splMain has a left or top side; a hidden metadata pane: splView
  // has neither side bound. Anything else counts as the metadata pane shown.
  if (!splView->LeftOrTopControl() && !splMain->LeftOrTopControl()) return Arrangement::Edit;
  if (!splView->LeftOrTopControl() && !splView->RightOrBottomControl())
    return Arrangement::BrowseMetadataHidden;
  return Arrangement::BrowseMetadataShown;
}

void MainWindow::subResize() {
  // A minimised window is not laid out, and resizing_ turns the nested calls this method triggers
  // through resizeEvent and eventFilter into immediate returns.
  if (isMinimized() || resizing_) return;
  // The rollback resets resizing_ on every way out of the method.
  const QScopedValueRollback<bool> guard(resizing_, true);
  IgnoreErrors([this] {
    const QSize minimum = MinimumSize();
    // Growing the window here raises a resize event whose Form_Resize calls subResize, which
    // returns at once because resizing_ is set.
    if (width() < minimum.width() || height() < minimum.height())
      resize(size().expandedTo(minimum));
  });
  // splMain fills the window above the status bar, and the dividers then place their panes inside
  // it.
  IgnoreErrors([this] { splMain->setGeometry(0, 0, width(), height() - sbMain->height()); });
  IgnoreErrors([this] { LayOutBrowsePane(); });
  IgnoreErrors([this] { LayOutMetadataPane(); });
  IgnoreErrors([this] { LayOutFolderPane(); });
  IgnoreErrors([this] { LayOutViewPane(CurrentArrangement()); });
  IgnoreErrors([this] { LayOutQueuePane(); });
  // Fitting runs after the view pane and its scroll bars have their final geometry.
  IgnoreErrors([this] { subFitImageToView(PicViewImage, ibMain, hsbView, vsbView); });
  IgnoreErrors([this] { ShowImageState(); });
  IgnoreErrors([this] { PicViewImage->show(); });
  IgnoreErrors([this] { ShowZoom(); });
  IgnoreErrors([this] {
    for (QWidget* panel : taskPanels) panel->move(0, 0);
  });
  // Emitted even when some steps failed, since each error was ignored on its own.
  emit ImageLaidOut();
}

void MainWindow::LayOutBrowsePane() {
  const int w = picBrowse->width(), h = picBrowse->height();
  const int t = tbsBrowse->TabRowHeight();
  lblBrowse->setGeometry(0, 0, w, lblBrowse->height());
  // For example, a 300 by 400 pane with a 20-high caption and a 24-high tab row gives the strip
  // 298 by 380 at (2, 20) and a content rectangle of 292 by 348 at (4, 49).
  tbsBrowse->setGeometry(2, lblBrowse->height(), w - 2, h - lblBrowse->height());
  const QRect inside(4, tbsBrowse->y() + t + 5, tbsBrowse->width() - 6,
                     tbsBrowse->height() - t - 8);
  picFileSystem->setGeometry(inside);
  // The tree's holder and the task list share one rectangle; lvEdit is raised on top, and
  // tbsBrowse_Click hides it to show the tree.
  picFileSystem->raise();
  ftvBrowse->setGeometry(picFileSystem->contentsRect());
  lvEdit->setGeometry(inside);
  lvEdit->raise();
}

void MainWindow::LayOutMetadataPane() {
  const int w = PicMetadata->width(), h = PicMetadata->height();
  const int t = tbsMetadata->TabRowHeight();
  lblMetadata->setGeometry(0, 0, w, lblMetadata->height());
  // The tab strip stops short by the EXIF bar's width, leaving a strip at the pane's right edge
  // for the bar.
  tbsMetadata->setGeometry(0, lblMetadata->height(), w - picEXIFBar->width(),
                           h - lblMetadata->height());
  const QRect lists(2, tbsMetadata->y() + t + 4, tbsMetadata->width() - 6,
                    tbsMetadata->height() - t - 8);
  lvExif->setGeometry(lists);
  lvIPTC->setGeometry(lists);
  // Both lists fill the same rectangle, so which one the user sees depends on their visibility.
  lvExif->raise();
  lvIPTC->raise();
  // The toolbar stands beside the lists, in the strip the tab strip leaves free.
  picEXIFBar->move(RightEdge(tbsMetadata), lists.y());
  // The IPTC bar takes exactly the EXIF bar's place.
  picIPTCBar->move(picEXIFBar->x(), picEXIFBar->y());
}

void MainWindow::LayOutFolderPane() {
  const int w = PicFolder->width(), h = PicFolder->height();
  lblFolder->resize(w, lblFolder->height());
  // The toolbar stands just left of the buttons the file list puts at the caption's right end.
  if (lblFolder->layout()) lblFolder->layout()->activate();
  int right = w;
  // The right limit is the leftmost direct child button of the caption, or the caption's width
  // when it has none; the toolbar is a plain widget, so it is not counted.
  for (const QPushButton* button :
       lblFolder->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
    right = std::min(right, button->x());
  // For example, a 400-wide caption with a button at x 350 and a 120-wide toolbar puts the toolbar
  // at x 230.
  PicToolbarFolder->move(right - PicToolbarFolder->width(), 0);
  lvFolder->setGeometry(2, lblFolder->height(), w - 2, h - lblFolder->height() - 2);
}

void MainWindow::LayOutViewPane(Arrangement arrangement) {
  PlaceViewPane(arrangement);
  // The toolbar is laid out first because its height, one row or more, sets where the image area
  // starts.
  const int tb = LayOutPreviewToolbar(PreviewToolbarRowWidth(arrangement));
  const int vw = vsbView->width(), hh = hsbView->height();
  if (arrangement == Arrangement::Edit) {
    // In edit mode the image area leaves room at its right for the vertical scroll bar and the
    // task pane.
    PicViewImage->setGeometry(0, tb, picView->width() - vw - eb->width(),
                              picView->height() - tb - hh);
  } else {
    // The image area keeps its top-left corner and height whether the metadata pane shows or
    // not: only its right edge follows the pane, so the pane never shifts the view.
    PicMetadata->setVisible(arrangement == Arrangement::BrowseMetadataShown);
    // For example, a 600 by 500 view with a 56-high toolbar and 17-pixel scroll bars gives an
    // image area of 582 by 425 at (1, 57).
    PicViewImage->setGeometry(1, tb + 1, picView->width() - vw - 1,
                              picView->height() - tb - hh - 2);
  }
  // The scroll bars hug the image area's right and bottom edges and match its height and width.
  vsbView->setGeometry(RightEdge(PicViewImage), PicViewImage->y(), vw, PicViewImage->height());
  hsbView->setGeometry(PicViewImage->x(), BottomEdge(PicViewImage), PicViewImage->width(), hh);
  if (arrangement == Arrangement::Edit) {
    eb->setGeometry(RightEdge(vsbView), PicViewImage->y(), eb->width(), PicViewImage->height());
    eb->show();
  } else if (arrangement == Arrangement::BrowseMetadataShown) {
    eb->hide();
  }
}

// Edit mode and a hidden metadata pane give the view pane a place of its own above the panes
// that stay bound; beside the metadata pane the divider places it.
void MainWindow::PlaceViewPane(Arrangement arrangement) {
  // The panes that edit mode covers are hidden under it, so that none of them keeps the focus
  // and acts on a key the user cannot see it take.
  const bool browsing = arrangement != Arrangement::Edit;
  picBrowse->setVisible(browsing);
  splLeft->setVisible(browsing);
  if (!browsing) PicMetadata->hide();
  switch (arrangement) {
    case Arrangement::Edit:
      // In edit mode the splRight and splView containers are stretched over the whole of splMain,
      // so the view can cover it.
      splRight->setGeometry(0, 0, splMain->width(), splMain->height());
      splView->setGeometry(0, 0, splRight->width(), splRight->height());
      // Over the panes that stay bound: the browse pane, the folder list and the basket.
      splRight->raise();
      splView->raise();
      picView->setGeometry(0, 0, width(), height() - sbMain->height());
      picView->raise();
      break;
    case Arrangement::BrowseMetadataHidden:
      // With the metadata side unbound, the view fills splView on its own.
      picView->setGeometry(0, 0, splView->width(), splView->height());
      picView->raise();
      break;
    case Arrangement::BrowseMetadataShown:
      // Beside the metadata pane the divider has already placed picView, so nothing is moved here.
      break;
  }
}

// In the browse arrangements the rows break at the width the view has beside the metadata pane,
// so that the pane showing or hiding never moves the buttons or the image area below them.
int MainWindow::PreviewToolbarRowWidth(Arrangement arrangement) const {
  if (arrangement == Arrangement::Edit) return picView->width();
  // The divider bar's x caps the width, so rows break where the divider stands even while picView
  // is wider than that.
  return std::min(picView->width(), splView->Bar()->x());
}

// Places the toolbar's caption and buttons left to right, each at the width it needs, and starts
// a new row where the next one would not fit, so that every button shows whole in a narrow pane.
// Answers the toolbar's height.
int MainWindow::LayOutPreviewToolbar(int rowWidth) {
  int x = 0, y = 0;
  for (QWidget* item : previewToolbarItems_) {
    const QSize size =
        item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
    // A new row starts only when an item would pass rowWidth and is not the first in its row, so
    // an item wider than the row still gets a row of its own.
    if (x > 0 && x + size.width() > rowWidth) {
      x = 0;
      y += kToolbarHeight;
    }
    // Each item is centred vertically in its row. For example, with rowWidth 300 and widths 60,
    // 120 and 140, the third item wraps to x 0, y 28.
    item->setGeometry(x, y + (kToolbarHeight - size.height()) / 2, size.width(), size.height());
    x += size.width();
  }
  // The height covers every row used, so three rows give 84.
  picToolbarPreview->setGeometry(0, 0, picView->width(), y + kToolbarHeight);
  return picToolbarPreview->height();
}

void MainWindow::LayOutQueuePane() {
  const int w = PicQueue->width(), h = PicQueue->height();
  lblQueue->setGeometry(0, 0, w, lblQueue->height());
  // The basket list starts right of the button column and 2 pixels below its top, leaving 12
  // pixels spare beyond the column.
  lvPages->setGeometry(RightEdge(picLiveBar), picLiveBar->y() + 2, w - picLiveBar->width() - 12,
                       h - lblQueue->height() - 2);
}

void MainWindow::ShowImageState() {
  // With no image loaded, ibMain is hidden and save, print and edit are disabled; with one loaded,
  // they are enabled and repainted at once.
  const bool loaded = plat::com::IsTrue(ImageBoxProxy(ibMain->Dispatch()).get_ImageLoaded());
  ibMain->setVisible(loaded);
  for (QPushButton* button : {CmdPreviewEdit, cmdPreviewPrint, cmdPreviewSave}) {
    button->setEnabled(loaded);
    if (loaded) button->repaint();
  }
}

void MainWindow::ShowZoom() {
  panels_.value(QStringLiteral("status"))
      ->setText(ZoomText(ImageBoxProxy(ibMain->Dispatch()).get_Zoom()));
}

void MainWindow::subShowMetadataPane(bool exif, bool iptc) {
  if (CurrentArrangement() == Arrangement::Edit) {
    // Edit mode keeps the window to the view and the task pane whatever file is stepped to;
    // the pane's own side only records what the explorer view shows once edit mode is left.
    splView->SetRightOrBottomControl(exif || iptc ? PicMetadata : nullptr);
    subResize();
    return;
  }
  const bool leftBound = splView->LeftOrTopControl() != nullptr;
  const bool rightBound = splView->RightOrBottomControl() != nullptr;
  // The divider is rebound only on a change: metadata wanted with both sides free binds both, none
  // wanted with both bound unbinds both, and a half-bound divider is left as it is.
  if ((exif || iptc) && !leftBound && !rightBound) {
    splView->SetLeftOrTopControl(picView);
    splView->SetRightOrBottomControl(PicMetadata);
  } else if (!exif && !iptc && leftBound && rightBound) {
    splView->SetLeftOrTopControl(nullptr);
    splView->SetRightOrBottomControl(nullptr);
  }
  subResize();
}

void MainWindow::tbsBrowse_Click() {
  picFileSystem->show();
  lvEdit->hide();
  picEditBar->hide();
  lblBrowse->setText(QStringLiteral("Browse File System"));
}

void MainWindow::ForwardImageEvent(int dispid, const QVariantList& args) {
  // A missing or non-numeric argument reads as 0.
  auto arg = [&](int i) { return args.value(i).toInt(); };
  switch (dispid) {
    case kMouseDown:
      // Mouse down and up forward four arguments and mouse move three, in the order the control
      // sent them.
      emit ImageMouseDown(arg(0), arg(1), arg(2), arg(3));
      break;
    case kMouseMove:
      emit ImageMouseMove(arg(0), arg(1), arg(2));
      break;
    case kMouseUp:
      emit ImageMouseUp(arg(0), arg(1), arg(2), arg(3));
      break;
    default:
      break;
  }
}

void MainWindow::Form_Resize() {
  // The status bar is placed at the bottom first, because subResize sizes splMain from its height.
  sbMain->setGeometry(0, height() - sbMain->sizeHint().height(), width(),
                      sbMain->sizeHint().height());
  subResize();
  // Only the first resize, once the window has a size, selects the stored folder and shows the
  // status bar; subSetup sets mbFirstResize.
  if (!mbFirstResize) return;
  ftvBrowse->SetSelectedPath(gSetup.BrowseOptions.LastFolder);
  sbMain->show();
  mbFirstResize = false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Pane resizes caused by subResize are skipped through resizing_, and the event still goes on to
  // its target because the base filter does not consume it.
  if (event->type() == QEvent::Resize && !resizing_) subResize();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Maximising or restoring lays the window out again; minimising does nothing.
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) subResize();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Settings are stored first; then every other visible top-level window is closed, temp files
  // without a dot are deleted, and EndRun is called before the close is accepted.
  subEnd();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  DeleteExtensionlessTempFiles();
  EndRun();
  event->accept();
}

// ---------------------------------------------------------------------------------------------

QString TempFolder() {
  // The result takes the form <generic cache folder>/VelmoraJPEG2000B/temp.
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') +
         QLatin1String(kProgramFolder) + QStringLiteral("/temp");
}

void DeleteExtensionlessTempFiles() {
  QDir folder(TempFolder());
  // Plain files only, hidden ones included; a name with a dot anywhere in it is kept, and a folder
  // that does not exist lists nothing.
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden))
    if (!file.fileName().contains(QLatin1Char('.'))) QFile::remove(file.absoluteFilePath());
}

QString ZoomText(double zoom) {
  // Rounded to the nearest whole number with ties to even under the default rounding mode, so
  // 149.6 gives "150%".
  return QString::number(static_cast<int16_t>(std::nearbyint(zoom))) + QLatin1Char('%');
}

void CreateImageBox(plat::com::ControlHost* host) {
  // The control is created as registered; if that throws, the library beside the program is
  // registered and creation is tried once more.
  try {
    host->SetControl(QString::fromLatin1(kImageBoxProgId));
  } catch (const plat::com::EOleException&) {
    // When no candidate registers, the original exception is rethrown; a failure of the retry
    // throws from the second SetControl.
    if (!RegisterPictavoBeside()) throw;
    host->SetControl(QString::fromLatin1(kImageBoxProgId));
  }
}

QString InstanceLockPath() {
  return plat::InstanceLockPath(QLatin1String(kProgramFolder), QLatin1String(kProgramFolder));
}

bool fncTakeSingleInstance(QLockFile& lock) {
  // tryLock(0) does not wait, so a lock held by a running instance fails at once.
  if (lock.tryLock(0)) return true;
  const QString title = QCoreApplication::applicationName();
  // The message names the program, and the box title adds the edition.
  Ui().Message(QStringLiteral("There is already an instance of ") + title +
                   QStringLiteral(" running!\r\nMultiple instance is unsupported."),
               title + QLatin1Char(' ') + QString::fromUtf8(version::kEdition), MessageIcon::Error);
  return false;
}

}  // namespace shell
