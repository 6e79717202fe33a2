/*
 * Lists the files of a folder chosen in the tree into lvFolder and keeps that list current. A
 * folder selection restarts a single-shot timer, and when it fires the list is cleared and an
 * OrderedRows built on the two thread pools is given the folder's paths; it hands back, through
 * the TakeRow, TakePicture and end callbacks, each file's row facts and later its picture, both
 * keyed by the file's place in the folder order. listed_rows_ maps those places to items,
 * finished_ drives the progress bar, and listingNumber_ lets pictures requested by FileWritten for
 * an earlier listing be dropped. The event filter routes the list's keys, mouse releases and
 * drops, and presses on the progress bar.
 */
#include "app/browse/folder_browser.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "app/browse/list_sort.h"
#include "app/browse/row_stamp.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/shell/main_window.h"
#include "app/shell/paths.h"
#include "app/shell/settings.h"
#include "platform/base/workers.h"
#include "platform/com/errorinfo.h"

namespace browse {
namespace {

// Icon side in pixels that ApplyViewToRows gives the list whenever thumbnails are not shown.
constexpr int kDetailIconSide = 16;

// Rows worked on ahead of the last one appended, per worker: enough to keep every worker busy
// while the GUI thread appends, few enough to keep the thumbnails in flight small.
constexpr int kRowsAheadPerWorker = 2;

// Column indexes as used by setText: FillRow fills every one but kResolution, which only
// FillPicture fills.
enum Column { kName, kResolution, kSize, kPages, kType, kCreated, kModified, kAccessed };

// Any view setting other than the thumbnail view is sent as the details view, so the makers only
// ever see these two; the thumbnail size and the size format are read from the globals at the
// moment of the call.
FolderRowRequest CurrentRequest() {
  FolderRowRequest request;
  request.View =
      shell::gSetup.FolderListOptions.View == kThumbnailView ? kThumbnailView : kDetailsView;
  request.ThumbWidth = shell::glThumbWidth;
  request.ThumbHeight = shell::glThumbHeight;
  request.FileSizeFormat = static_cast<uint8_t>(shell::gSetup.FolderListOptions.FileSizeFormat);
  return request;
}

// The live setting only; listed_view_ holds what the rows were actually made with, and
// ThumbnailsShown needs both.
bool ThumbnailViewChosen() {
  return shell::gSetup.FolderListOptions.View == kThumbnailView;
}

}  // namespace

// Only an EOleSysError whose code is E_UNEXPECTED turns into one page; any other code is rethrown,
// and other exception types pass through untouched.
int32_t PagesOrOne(const std::function<int32_t()>& countPages) {
  try {
    return countPages();
  } catch (const plat::com::EOleSysError& e) {
    if (e.ErrorCode() != plat::com::E_UNEXPECTED) throw;
    return 1;
  }
}

FolderBrowser::FolderBrowser(const FolderBrowserWidgets& widgets, FolderBrowserOptions options,
                             QObject* parent)
    : QObject(parent),
      w_(widgets),
      options_(std::move(options)),
      detailIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      failureIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
      mnuContextFolderParent_(new QMenu(QStringLiteral("Context Folder"), w_.lvFolder)) {
  // Both pools get the same thread count; the look-ahead in StartListing is derived from pool_'s.
  pool_.setMaxThreadCount(plat::WorkerCount());
  picture_pool_.setMaxThreadCount(plat::WorkerCount());
  timerShowFiles_.setSingleShot(true);
  timerShowFiles_.setInterval(options_.ShowDelayMs);
  connect(&timerShowFiles_, &QTimer::timeout, this, &FolderBrowser::timerShowFiles_Timer);
  mnuContextFolderParent_->addAction(QStringLiteral("Add to basket"), this,
                                     &FolderBrowser::mnuContextFolder_Click);
  // The bar and the cancel button are shown only while a listing runs; the filter turns a press on
  // the bar into a cancel.
  w_.pbQueue->hide();
  w_.pbQueue->installEventFilter(this);
  w_.cmdCancelListing->hide();
  // The cancel button does exactly what a press on the progress bar does.
  connect(w_.cmdCancelListing, &QPushButton::clicked, this, [this] { pbQueue_MouseDown(); });
  ConnectList();
  // Nothing is listed on this first timeout unless a folder was selected before it fires, because
  // the timer slot skips an empty mstrShowFolder.
  timerShowFiles_.start();
}

// The running listing is cancelled first, then queued tasks are dropped and running ones awaited
// in both pools, since the tasks of MakePictureLater capture this.
FolderBrowser::~FolderBrowser() {
  if (listing_ != nullptr) listing_->Cancel();
  for (QThreadPool* pool : {&pool_, &picture_pool_}) {
    pool->clear();
    pool->waitForDone();
  }
}

// Header clicks sort through subSortByColumn, item clicks recount the selection and double clicks
// add to the basket.
void FolderBrowser::ConnectList() {
  QTreeWidget* list = w_.lvFolder;
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setDragEnabled(true);
  list->viewport()->setAcceptDrops(true);
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  list->header()->setSectionsClickable(true);
  connect(list->header(), &QHeaderView::sectionClicked, this,
          [list](int column) { subSortByColumn(list, column); });
  connect(list, &QTreeWidget::itemClicked, this, [this] { lvFolder_ItemClick(); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { AddToBasket(); });
  // The QPointer makes a drag that ends after the browser is gone do nothing.
  w_.lvFolder->DragEnded = [browser = QPointer<FolderBrowser>(this)] {
    if (browser) browser->lvFolder_DragEnded();
  };
}

// mbCancel makes a listing still running stop at its next row or picture; restarting the
// single-shot timer means a quick run of selections lists only the last folder, once the delay has
// passed.
void FolderBrowser::ftvBrowse_FolderSelected(const QString& path) {
  if (path.isEmpty()) return;
  mbCancel = true;
  mstrShowFolder = path;
  timerShowFiles_.start();
}

void FolderBrowser::timerShowFiles_Timer() {
  timerShowFiles_.stop();
  if (!mstrShowFolder.isEmpty()) subShowFilesInFolder(mstrShowFolder);
}

// Order matters: the old listing ends, the list and thumbnail store are emptied, listingNumber_
// moves on so late pictures for old rows are dropped, and listed_view_ is fixed from the settings
// before any row is made.
void FolderBrowser::subShowFilesInFolder(const QString& folder) {
  // A listing still running belongs to the folder before: it ends here, rows and all.
  if (listing_ != nullptr) EndListing(false);
  shell::SetActivity(shell::Activity::ShowingFilesFromFolder);
  const QString temp = shell::TempFolder();
  if (!shell::fncPathExists(temp, true)) shell::subCreateFolder(temp);
  w_.folderPanel->setText(QStringLiteral("Current Folder - ") + folder);
  w_.lvFolder->clear();
  ilFolder_.clear();
  listed_rows_.clear();
  listedAsWritten_.clear();
  ++listingNumber_;
  listed_view_ = CurrentRequest().View;
  // The rows come before their thumbnails: they take the thumbnails' height from the start.
  ApplyViewToRows();
  currentFolder_ = folder;
  emit ListingStarted(folder);
  // currentFolder_ is already set and ListingStarted already sent, so a refused folder still gets
  // a ListingEnded with complete false.
  if (const QString refusal = FolderRefusal(folder); !refusal.isEmpty()) {
    w_.folderPanel->setText(QStringLiteral("Cannot list ") + folder + QStringLiteral(": ") +
                            refusal);
    EndListing(false);
    return;
  }
  // Names come sorted by name without regard to case, and that order becomes the row indexes.
  const QStringList names = fncFolderEntries(folder, shell::MainWindow::fileMainPattern());
  QStringList paths;
  for (const QString& name : names) paths << fncEntryPath(folder, name);
  StartListing(paths);
}

// mbCancel is reset so that the cancel that ended the folder before does not stop this listing; an
// empty folder ends at once as complete without showing the bar.
void FolderBrowser::StartListing(const QStringList& paths) {
  mbCancel = false;
  if (paths.isEmpty()) {
    EndListing(true);
    return;
  }
  // Each file counts once: when its picture arrives, or when it gets no row. With three files, one
  // of them vanished, the bar reaches 3 after two pictures and one rowless file.
  w_.pbQueue->setRange(0, static_cast<int>(paths.size()));
  w_.pbQueue->setValue(0);
  w_.pbQueue->show();
  w_.cmdCancelListing->show();
  finished_ = 0;
  listed_rows_ = QList<QTreeWidgetItem*>(paths.size(), nullptr);
  // With 8 threads in pool_, rows may be worked on up to 16 places ahead of the last appended one.
  const int ahead = kRowsAheadPerWorker * pool_.maxThreadCount();
  // TakeRow's result tells the listing whether the file got a row.
  listing_ = new OrderedRows(
      pool_, picture_pool_, paths, CurrentRequest(), {options_.MakeRow, options_.MakePicture},
      ahead,
      {[this](int index, FolderRow&& row) { return TakeRow(index, std::move(row)); },
       [this](int index, RowPicture&& picture) { TakePicture(index, std::move(picture)); },
       [this] { EndListing(true); }},
      this);
  listing_->Start();
}

// The activity text is set before any check, so it names the file even when the listing stops
// here.
bool FolderBrowser::TakeRow(int index, FolderRow&& row) {
  shell::gstrCurrentActivity = QStringLiteral("Displaying files from selected folder - '") +
                               QString::number(w_.pbQueue->maximum()) + QStringLiteral("' ") +
                               QStringLiteral(" - ") + QFileInfo(row.FullPath).fileName();
  // A cancel or a vanished folder ends the listing as incomplete.
  if (mbCancel) {
    EndListing(false);
    return false;
  }
  // A folder that went away ends the listing without a word.
  if (!QDir(currentFolder_).exists()) {
    EndListing(false);
    return false;
  }
  QTreeWidgetItem* item = nullptr;
  const std::optional<shell::TrappedError> error = shell::RunTrapped(
      [&] {
        // A path already listed by FileWritten during this listing gets no second row; item stays
        // null.
        if (!listedAsWritten_.contains(row.FullPath)) item = AppendRow(row);
      },
      __LINE__);
  // A failure while appending ends the listing before the global handler reports it.
  if (error) {
    EndListing(false);
    shell::subGlobalErrorHandler(error->description, error->number, error->line,
                                 shell::RoutineLabel(shell::Routine::FrmMain_subShowFilesInFolder));
    return false;
  }
  // The slot is filled even with null, keeping the indexes aligned with the folder order.
  listed_rows_[index] = item;
  // A file without a row has nothing more to come.
  if (item == nullptr) CountFinished();
  return item != nullptr;
}

// The picture goes to the item TakeRow stored at the same index.
void FolderBrowser::TakePicture(int index, RowPicture&& picture) {
  if (mbCancel) {
    EndListing(false);
    return;
  }
  FillPicture(listed_rows_.at(index), std::move(picture));
  CountFinished();
}

void FolderBrowser::CountFinished() {
  w_.pbQueue->setValue(++finished_);
}

// Only tif and tiff count pages, and only when a counter was given; MakeFolderRow lower-cases the
// extension, so the comparison matches "TIF" files too.
int32_t FolderBrowser::PagesOf(const FolderRow& row) const {
  if (!IsTiffExtension(row.Extension) || !options_.CountPages) return 1;
  return PagesOrOne([&] { return options_.CountPages(row.FullPath); });
}

QTreeWidgetItem* FolderBrowser::AppendRow(const FolderRow& row) {
  // A file that vanished since the folder was read.
  if (!row.Listed || row.Name.isEmpty()) return nullptr;
  auto* item = new SortableRow;
  FillRow(item, row);
  ApplyViewIcon(item);
  w_.lvFolder->addTopLevelItem(item);
  return item;
}

// Every column but "Resolution", which comes with the picture.
void FolderBrowser::FillRow(QTreeWidgetItem* item, const FolderRow& row) const {
  // The full path under kRowTagRole is the key RowOf matches; the sort values let size and dates
  // sort by value rather than by their text.
  item->setText(kName, row.Name);
  item->setText(kSize, row.Size);
  item->setText(kPages, QString::number(PagesOf(row)));
  item->setText(kType, row.Type);
  item->setText(kCreated, row.Created);
  item->setText(kModified, row.Modified);
  item->setText(kAccessed, row.Accessed);
  item->setData(kName, kRowTagRole, row.FullPath);
  StampRow(item);
  SetSortValue(item, kSize, QVariant::fromValue<qint64>(row.Bytes));
  SetSortValue(item, kCreated, row.CreatedAt);
  SetSortValue(item, kModified, row.ModifiedAt);
  SetSortValue(item, kAccessed, row.AccessedAt);
}

// Each thumbnail is appended to ilFolder_ and its index stored in the row: the third thumbnail
// stored gets index 2. A row filled again gets a new index, and its older pixmap stays until the
// next listing clears the store.
void FolderBrowser::FillPicture(QTreeWidgetItem* item, RowPicture&& picture) {
  item->setText(kResolution, picture.Resolution);
  if (!picture.Thumbnail.isNull()) {
    item->setData(kName, kRowThumbnailRole, static_cast<int>(ilFolder_.size()));
    ilFolder_.append(QPixmap::fromImage(picture.Thumbnail));
  }
  // A file the listing could not show keeps its row, marked, with the reason on hover; written
  // again, it may show now.
  item->setData(kName, kRowFailureRole,
                picture.Failure.isEmpty() ? QVariant() : QVariant(picture.Failure));
  for (int column = 0; column < w_.lvFolder->columnCount(); ++column)
    item->setToolTip(column, picture.Failure);
  ApplyViewIcon(item);
}

// Sizes and size format are current, but the view is the listed one, so a row made for a written
// file matches its neighbours even after the view setting changed without a relisting.
FolderRowRequest FolderBrowser::ListedRequest() const {
  FolderRowRequest request = CurrentRequest();
  request.View = listed_view_;
  return request;
}

// The row is made synchronously with MakeRow on the calling thread; an existing row is refilled in
// place, otherwise inserted, and while a listing runs the path is recorded so TakeRow skips it.
void FolderBrowser::FileWritten(const QString& path) {
  if (!InListedFolder(path)) return;
  const FolderRow row = options_.MakeRow(path, ListedRequest());
  if (!row.Listed || row.Name.isEmpty()) return;
  if (QTreeWidgetItem* item = RowOf(path)) {
    FillRow(item, row);
  } else {
    InsertWrittenRow(row);
    if (Listing()) listedAsWritten_.insert(path);
  }
  MakePictureLater(path, row.Extension);
}

// Folders are compared by canonical path, so different spellings of the same folder match;
// canonicalFilePath is empty for a folder that does not exist, which answers false.
bool FolderBrowser::InListedFolder(const QString& path) const {
  if (currentFolder_.isEmpty()) return false;
  const QFileInfo file(path);
  if (!QDir::match(shell::MainWindow::fileMainPattern(), file.fileName())) return false;
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  return !folder.isEmpty() && folder == QFileInfo(currentFolder_).canonicalFilePath();
}

// A linear scan comparing exact path strings, so the path must be spelled the way fncEntryPath
// built it.
QTreeWidgetItem* FolderBrowser::RowOf(const QString& path) const {
  for (int i = 0; i < w_.lvFolder->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = w_.lvFolder->topLevelItem(i);
    if (item->data(kName, kRowTagRole).toString() == path) return item;
  }
  return nullptr;
}

// A list sorted by a column places the row itself. The rows in view stay in view: a row added
// above them does not push them down.
void FolderBrowser::InsertWrittenRow(const FolderRow& row) {
  // top is the row at the viewport's top-left corner, remembered to restore the scroll after
  // inserting.
  QTreeWidget* list = w_.lvFolder;
  QTreeWidgetItem* top = list->itemAt(0, 0);
  const bool scrolled = list->verticalScrollBar()->value() > 0;
  int at = list->topLevelItemCount();
  // In an unsorted list the row goes before the first name greater without regard to case: "b.jpg"
  // among "a.jpg" and "c.jpg" lands at index 1; with none greater it goes last.
  if (!list->isSortingEnabled())
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (QString::compare(list->topLevelItem(i)->text(kName), row.Name, Qt::CaseInsensitive) > 0) {
        at = i;
        break;
      }
  auto* item = new SortableRow;
  FillRow(item, row);
  ApplyViewIcon(item);
  list->insertTopLevelItem(at, item);
  // Only when scrolled: at the top, a row inserted above may simply push the others down.
  if (scrolled && top != nullptr) list->scrollToItem(top, QAbstractItemView::PositionAtTop);
}

// The picture goes to the row naming the file when it comes, unless another listing came first.
void FolderBrowser::MakePictureLater(const QString& path, const QString& extension) {
  // The maker, the request and the listing number are captured by value at the time of the call,
  // so a later settings change or relisting does not alter this task.
  picture_pool_.start([this, maker = options_.MakePicture, path, extension,
                       request = ListedRequest(), listing = listingNumber_] {
    RowPicture picture;
    try {
      picture = maker(path, extension, request);
    } catch (const std::exception&) {
      picture = {};
    }
    QMetaObject::invokeMethod(
        this,
        [this, path, listing, picture = std::move(picture)]() mutable {
          // Runs queued on the browser's thread; a listing started since drops the picture, and
          // the row is looked up again by path, so a row no longer listed is skipped.
          if (listing != listingNumber_) return;
          if (QTreeWidgetItem* item = RowOf(path)) FillPicture(item, std::move(picture));
        },
        Qt::QueuedConnection);
  });
}

// An unset index, or one past a store that a new listing cleared, gives a null pixmap.
QPixmap FolderBrowser::RowThumbnail(const QTreeWidgetItem* row) const {
  const QVariant index = row->data(kName, kRowThumbnailRole);
  if (!index.isValid() || index.toInt() >= ilFolder_.size()) return {};
  return ilFolder_.at(index.toInt());
}

// Both must hold: choosing thumbnails over a details listing relists rather than showing rows with
// no thumbnails.
bool FolderBrowser::ThumbnailsShown() const {
  return ThumbnailViewChosen() && listed_view_ == kThumbnailView;
}

// Precedence: the failure mark first, then the details icon, then the thumbnail or, until it
// comes, the transparent blank.
void FolderBrowser::ApplyViewIcon(QTreeWidgetItem* row) const {
  if (row->data(kName, kRowFailureRole).isValid()) {
    row->setIcon(kName, failureIcon_);
    return;
  }
  if (!ThumbnailsShown()) {
    row->setIcon(kName, detailIcon_);
    return;
  }
  const QPixmap thumbnail = RowThumbnail(row);
  row->setIcon(kName, thumbnail.isNull() ? pendingIcon_ : QIcon(thumbnail));
}

// The blank is rebuilt at the current thumbnail size on each call, so a size change since the last
// call is picked up.
void FolderBrowser::ApplyViewToRows() {
  const bool thumbnails = ThumbnailsShown();
  // A blank of the thumbnails' size: a row whose thumbnail is still to come is as high as the
  // others and its name stands where theirs do.
  QPixmap blank(shell::glThumbWidth, shell::glThumbHeight);
  blank.fill(Qt::transparent);
  pendingIcon_ = QIcon(blank);
  w_.lvFolder->setIconSize(thumbnails ? QSize(shell::glThumbWidth, shell::glThumbHeight)
                                      : QSize(kDetailIconSide, kDetailIconSide));
  for (int i = 0; i < w_.lvFolder->topLevelItemCount(); ++i)
    ApplyViewIcon(w_.lvFolder->topLevelItem(i));
}

// deleteLater rather than delete, since this runs from inside the listing's own callbacks;
// clearing listing_ makes Listing() false.
void FolderBrowser::EndListing(bool complete) {
  if (listing_ != nullptr) {
    listing_->Cancel();
    listing_->deleteLater();
    listing_ = nullptr;
  }
  w_.pbQueue->hide();
  w_.cmdCancelListing->hide();
  ApplyViewToRows();
  // Cleared here, so a cancel request outlives only a press made while no listing runs.
  mbCancel = false;
  emit ListingEnded(currentFolder_, complete);
}

// Only icons and icon size change; no relisting is done.
void FolderBrowser::cmdDetailFolder_Click() {
  shell::gSetup.FolderListOptions.View = kDetailsView;
  ApplyViewToRows();
}

// A details listing has no thumbnails, so the current folder is listed again to make them.
void FolderBrowser::cmdThumbnailFolder_Click() {
  shell::gSetup.FolderListOptions.View = kThumbnailView;
  if (listed_view_ == kThumbnailView)
    ApplyViewToRows();
  else
    subShowFilesInFolder(currentFolder_);
}

// With no listing running, mbCancel stays set.
void FolderBrowser::pbQueue_MouseDown() {
  mbCancel = true;
  if (Listing()) EndListing(false);
}

void FolderBrowser::mnuContextFolder_Click() {
  AddToBasket();
}

void FolderBrowser::AddToBasket() {
  if (AddToBasketHook) AddToBasketHook();
}

// Nothing is shown while mbSuppressShow holds; it starts true, a drop sets it and a click on fewer
// than two rows clears it.
void FolderBrowser::ShowSelectedRow() {
  if (mbSuppressShow) return;
  QTreeWidgetItem* row = w_.lvFolder->currentItem();
  if (row != nullptr && ShowRowHook) ShowRowHook(row);
  if (ResizeHook) ResizeHook();
}

// A click with two or more rows selected leaves any suppression in place.
void FolderBrowser::lvFolder_ItemClick() {
  mintSelectedCount = static_cast<int>(w_.lvFolder->selectedItems().size());
  if (mintSelectedCount < 2) mbSuppressShow = false;
}

// rowMovingKeys_, which saw the matching key press in eventFilter, decides whether this release
// shows the row.
void FolderBrowser::lvFolder_KeyUp(int key) {
  if (rowMovingKeys_.ShowsAtKeyUp(*w_.lvFolder, key)) ShowSelectedRow();
}

// True consumes the key: Return or Enter adds to the basket, Ctrl+A selects all; on an empty list
// no key is consumed.
bool FolderBrowser::lvFolder_KeyPress(int key, Qt::KeyboardModifiers modifiers) {
  if (w_.lvFolder->topLevelItemCount() == 0) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    AddToBasket();
    return true;
  }
  if (key == Qt::Key_A && modifiers.testFlag(Qt::ControlModifier)) {
    w_.lvFolder->selectAll();
    return true;
  }
  return false;
}

// The list settles its selection and reports the item click while it handles the release, so
// the release goes to the list first: the first click after start-up already shows its row.
void FolderBrowser::ThenOnTheList(QMouseEvent* event) {
  {
    // forwarding_ lets eventFilter pass this very release to the list instead of intercepting it
    // again; the rollback restores it on leaving the block.
    const QScopedValueRollback<bool> guard(forwarding_, true);
    QCoreApplication::sendEvent(w_.lvFolder->viewport(), event);
  }
  // Accepted so the release is treated as handled after the list saw it.
  event->accept();
  lvFolder_MouseUp(event->button());
}

// Right button opens the context menu at the cursor; any other button shows the current row and
// gives the list focus.
void FolderBrowser::lvFolder_MouseUp(Qt::MouseButton button) {
  if (w_.lvFolder->topLevelItemCount() == 0) return;
  if (button == Qt::RightButton) {
    mnuContextFolderParent_->popup(QCursor::pos());
    return;
  }
  ShowSelectedRow();
  w_.lvFolder->setFocus();
}

// The row pressed to begin the drag is the row highlighted: it is shown as a click on it shows it.
void FolderBrowser::lvFolder_DragEnded() {
  // Recounting the selection first lets a drag of one row lift the suppression before the row is
  // shown.
  lvFolder_ItemClick();
  lvFolder_MouseUp(Qt::LeftButton);
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event) {
  // A press on the bar cancels, and the bar still gets the event.
  if (watched == w_.pbQueue) {
    if (event->type() == QEvent::MouseButtonPress) pbQueue_MouseDown();
    return false;
  }
  switch (event->type()) {
    case QEvent::FocusIn:
      if (watched == w_.lvFolder) mstrFocusedList = QStringLiteral("lvFolder");
      return false;
    case QEvent::KeyRelease:
      if (watched == w_.lvFolder) lvFolder_KeyUp(static_cast<QKeyEvent*>(event)->key());
      return false;
    case QEvent::KeyPress: {
      if (watched != w_.lvFolder) return false;
      // rowMovingKeys_ sees every key press on the list before the press handlers decide whether
      // to consume it.
      rowMovingKeys_.KeyDown(*w_.lvFolder);
      const auto* key = static_cast<QKeyEvent*>(event);
      return lvFolder_KeyPress(key->key(), key->modifiers());
    }
    case QEvent::MouseButtonRelease:
      if (watched != w_.lvFolder->viewport() || forwarding_) return false;
      ThenOnTheList(static_cast<QMouseEvent*>(event));
      // True stops the original release; ThenOnTheList already delivered it to the list.
      return true;
    case QEvent::Drop:
      // The drop suppresses showing until a click on fewer than two rows.
      if (watched == w_.lvFolder->viewport()) mbSuppressShow = true;
      return false;
    default:
      return false;
  }
}

}  // namespace browse
