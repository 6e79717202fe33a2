#include "app/browse/viewer/viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTreeWidget>
#include <optional>

#include "app/browse/folder_rows.h"
#include "app/browse/picture_handover.h"
#include "app/browse/picture_loader.h"
#include "app/browse/stored_density.h"
#include "app/browse/viewer/pane_place.h"
#include "app/metadata/file_stamp.h"
#include "app/metadata/metadata_service.h"
#include "app/shell/busy_pointer.h"
#include "app/shell/control_file_types.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/shell/image_fit.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/written_files.h"
#include "app/tasks/bitmap_merge.h"
#include "app/tasks/replay.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"
#include "platform/graphics/bitmap.h"

namespace browse {

namespace {

using pictavo::ax::ImageBoxProxy;
using shell::Activity;
using shell::IgnoreErrors;

// The code with which the control reports any failure of its own.
constexpr int32_t kControlFailure = static_cast<int32_t>(0x8000FFFF);
constexpr uint32_t kWhite = 0xFFFFFF;
// The container property both holders of the shown path carry.
constexpr char kTag[] = "Tag";
constexpr int kBestFit = 0;
constexpr int kOptimized = 1;

QString Lower(const QString& text) {
  return text.toLower();
}

// The file's size as the file list gives it.
QString SizeOfFile(const QString& path) {
  return shell::clsFileInfo::FormatSize(QFileInfo(path).size(),
                                        shell::gSetup.FolderListOptions.FileSizeFormat);
}

// Whether a row's "Resolution" text ("W X H X bits", "W x H") begins with the size `size`.
bool TellsSize(const QString& resolution, QSize size) {
  const QStringList words = resolution.split(u' ', Qt::SkipEmptyParts);
  return words.size() >= 3 && words[1].compare(u"x", Qt::CaseInsensitive) == 0 &&
         words[0] == QString::number(size.width()) && words[2] == QString::number(size.height());
}

bool ReadByTheControl(const QString& ext) {
  return shell::IsJpegExtension(ext) || shell::IsTiffExtension(ext);
}

QAction* Item(QMenu* menu, int index) {
  return menu->actions().value(index);
}

bool Ticked(QMenu* menu, int index) {
  QAction* item = Item(menu, index);
  return item && item->isChecked();
}

// Unticks every item and ticks item `index`; answers its caption.
QString TickOnly(QMenu* menu, int index) {
  for (QAction* item : menu->actions()) item->setChecked(false);
  QAction* item = Item(menu, index);
  if (!item) return {};
  item->setChecked(true);
  return item->text();
}

}  // namespace

Viewer::Viewer(shell::MainWindow& window, const tasks::TaskList& tasks,
               plat::com::ControlHost& maskScaler)
    : QObject(&window), w_(window), tasks_(tasks), maskScaler_(maskScaler) {
  WireMenus();
  connect(&w_, &shell::MainWindow::Ending, this, [this] { DropOriginalSnapshot(); });
  connect(&w_, &shell::MainWindow::ImageLaidOut, this,
          [this] { IgnoreErrors([this] { ShowPictureSize(); }); });
  shell::OnFileWritten(this, [this](const QString& path) { ShownFileWritten(path); });
  shell::OnFileChangedElsewhere(this, [this](const QString& path) {
    if (IsShown(path)) IgnoreErrors([this] { ShowAgain(); });
  });
}

// The handlers decide from the tick as it was before the click, so the menus do not tick by
// themselves: each item is put back as it was and the handler ticks.
void Viewer::WireMenus() {
  const auto wire = [this](QMenu* menu, void (Viewer::*handler)(int)) {
    const QList<QAction*> items = menu->actions();
    for (int index = 0; index < items.size(); ++index) {
      QAction* item = items[index];
      if (QActionGroup* group = item->actionGroup())
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
      connect(item, &QAction::triggered, this, [this, item, index, handler](bool checked) {
        item->setChecked(!checked);
        (this->*handler)(index);
      });
    }
  };
  wire(w_.mnuPreviewFit, &Viewer::mnuPreviewFit_Click);
  wire(w_.mnuPreviewType, &Viewer::mnuPreviewType_Click);
}

QString Viewer::ShownPath() const {
  return w_.PicTiff->property(kTag).toString();
}

const tasks::ImageSnapshot& Viewer::OriginalSnapshot() {
  KeepOriginalSnapshot();
  return originalSnapshot_;
}

void Viewer::KeepOriginalSnapshot() {
  if (!snapshotOwed_) return;
  snapshotOwed_ = false;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  originalSnapshot_ = tasks::ImageSnapshot::Of(box);
}

bool Viewer::subShowSelectedItem(ViewerRow& Item) {
  const QString path = Item.Path();
  const bool outdated = Item.Outdated();
  if (path == ShownPath() && !outdated) return true;
  if (replaying_ || reading_) {
    // The replay yields per row; reading now would let its next row land on the new image. A
    // row asked for while a file loads is shown in that file's place once the load returns.
    stopReplay_ = true;
    pendingRow_ = Item.Clone();
    return true;
  }
  // A replay edit mode runs on the image is not ours to stop: its remaining rows would land on
  // the new image.
  if (tasks::IsReplaying(*w_.ibMain)) return true;
  if (LeavingShownFile && !LeavingShownFile()) return false;
  if (outdated) {
    // Another program changed the file since its row described it: the lists describe it anew
    // and, shown, it is read again.
    shell::AnnounceFileChangedElsewhere(path);
    if (path == ShownPath()) return true;
  }
  // Until the picture comes to the row, its texts may still tell of the file as it was.
  const QScopedValueRollback<bool> changed(rowOutdated_, rowOutdated_ || outdated);
  Show(Item);
  return true;
}

void Viewer::Show(ViewerRow& Item) {
  const QString path = Item.Path();
  shownRow_ = Item.Clone();
  const shell::BusyPointer busy;
  IgnoreErrors([this] { ImageBoxProxy(w_.ibMain->Dispatch()).Clear(); });
  w_.lvExif->clear();
  w_.lvIPTC->clear();
  readFailure_.clear();
  {
    const QScopedValueRollback<bool> reading(reading_, true);
    fncReadFile(path, Item);
  }
  if (!readFailure_.isEmpty()) ShowReadFailure(path);
  IgnoreErrors([&] { FillResolution(Item); });
  // The lists describe the shown file only: the pane's changes are written into it.
  if (!ShownPath().isEmpty()) IgnoreErrors([&] { ShowMetadata(path); });
  IgnoreErrors([this] { ShowMetadataPanel(); });
  // The row asked for meanwhile tells of its own file.
  if (!ShowPendingRow() && ShownFileChanged) ShownFileChanged();
}

bool Viewer::IsShown(const QString& path) const {
  return !ShownPath().isEmpty() && QFileInfo(path) == QFileInfo(ShownPath());
}

void Viewer::ShownFileWritten(const QString& path) {
  if (!IsShown(path)) return;
  shownFileWritten_ = true;
  // The file shown is now the one written: the pane writes into it, and lists what another road
  // wrote into it.
  if (metadata::FollowFileWritten(*w_.ibMain, path))
    if (metadata::MetadataService* service = metadata::Metadata())
      IgnoreErrors([service] { service->ListWhatTheFileHolds(); });
  const QString size = SizeOfFile(path);
  // The row's texts end with its size.
  if (!rowResolution_.isEmpty())
    rowResolution_ = rowResolution_.chopped(rowFileSize_.size()) + size;
  rowFileSize_ = size;
  IgnoreErrors([this] { ShowPictureSize(); });
}

bool Viewer::ShowWrittenFileAgain() {
  return shownFileWritten_ && ShowAgain();
}

bool Viewer::ShowAgain() {
  if (!shownRow_ || shownRow_->Path() != ShownPath()) return false;
  const std::unique_ptr<ViewerRow> row = shownRow_->Clone();
  const PanePlace place(w_.tbsMetadata->Tabs(), w_.lvExif, w_.lvIPTC);
  {
    const QScopedValueRollback<bool> changed(rowOutdated_, true);
    Show(*row);
  }
  if (IsShown(row->Path())) place.Restore();
  return true;
}

bool Viewer::ShowPendingRow() {
  const std::unique_ptr<ViewerRow> row = std::move(pendingRow_);
  if (!row || !row->Listed()) return false;
  subShowSelectedItem(*row);
  return true;
}

void Viewer::FillResolution(ViewerRow& Item) {
  // The list may have been refilled while the file loaded.
  if (!Item.Listed()) return;
  const QString resolution = Item.Resolution();
  if (resolution != u"0 X 0 X 0" && !resolution.isEmpty()) return;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  Item.SetResolution(QStringLiteral("%1 X %2 X %3")
                         .arg(box.get_ImageWidth())
                         .arg(box.get_ImageHeight())
                         .arg(box.get_XDPI()));
}

void Viewer::ShowMetadata(const QString& Path) {
  shell::clsFileInfo& facts = shell::gobjFileInfo();
  facts.FilePath(Path);
  const QString ext = Lower(facts.fFileExtention());
  metadata::MetadataService* service = metadata::Metadata();
  QTabBar* tabs = w_.tbsMetadata->Tabs();
  if (ReadByTheControl(ext)) {
    w_.subShowMetadataPane(true, true);
    if (service) {
      service->ReadFileEXIFInfo(w_.ibMain, w_.lvExif, ShownPath());
      service->ReadFileIPTCInfo(w_.ibMain, w_.lvIPTC, ShownPath());
    }
    w_.tbsMetadata->Offer(true, true);
    tabs->setCurrentIndex(0);
  } else if (ext == u"psd") {
    w_.subShowMetadataPane(false, true);
    if (service) {
      service->ReadFileEXIFInfo(w_.ibMain, w_.lvExif, ShownPath());
      service->ReadFileIPTCInfo(w_.ibMain, w_.lvIPTC, ShownPath());
    }
    tabs->setCurrentIndex(1);
    const metadata::OfferedTabs offered = metadata::PsdTabsOffered(
        w_.lvExif->topLevelItemCount() > 0,
        plat::com::IsTrue(ImageBoxProxy(w_.ibMain->Dispatch()).get_HasFileInfo()));
    w_.tbsMetadata->Offer(offered.strip, offered.exifTab);
  } else {
    w_.subShowMetadataPane(false, false);
    w_.tbsMetadata->Offer(true, true);
  }
}

void Viewer::ShowMetadataPanel() {
  w_.Panel(QStringLiteral("metadata"))
      ->setText(metadata::MetadataPanelText(
          w_.lvExif->topLevelItemCount() > 0,
          plat::com::IsTrue(ImageBoxProxy(w_.ibMain->Dispatch()).get_HasFileInfo())));
}

void Viewer::fncReadFile(const QString& Path, const ViewerRow& Shown) {
  const std::optional<shell::TrappedError> error = shell::RunTrapped(
      [&] {
        shell::SetActivity(Activity::ReadingSelectedImageFile);
        shell::gobjFileInfo().FilePath(Path);
        ImageBoxProxy(w_.ibMain->Dispatch()).Clear();
        // Until this read completes, nothing may name the file shown before.
        ForgetShownFile();
        // Noted before the read: a change during it is a change since it.
        metadata::NoteFileRead(*w_.ibMain, Path);
        ImageBoxProxy box(w_.ibMain->Dispatch());
        if (Ticked(w_.mnuPreviewFit, kBestFit))
          box.put_AutoZoom(true);
        else if (Ticked(w_.mnuPreviewFit, 1))
          box.put_AutoZoom(false);
        const QString ext = Lower(shell::gobjFileInfo().fFileExtention());
        if (ReadByTheControl(ext))
          ReadByControl(Path, Shown);
        else
          ReadByLoader(Path, Shown);
      },
      __LINE__);
  if (!error) return;
  if (error->number == kControlFailure) {
    // The control could not decode it: the loader tries once more; what fails there is the
    // caller's to ignore.
    IgnoreErrors([&] { ReadByLoader(Path, Shown); });
    return;
  }
  readFailure_ = error->description;
  shell::subGlobalErrorHandler(error->description, error->number, error->line,
                               shell::RoutineLabel(shell::Routine::FrmMain_fncReadFile));
}

void Viewer::ShowReadFailure(const QString& Path) {
  QLabel* panel = w_.Panel(QStringLiteral("filename"));
  panel->setText(QStringLiteral("Cannot show ") + QFileInfo(Path).fileName() +
                 QStringLiteral(": ") + readFailure_);
}

void Viewer::DropOriginalSnapshot() {
  snapshotOwed_ = false;
  originalSnapshot_.clear();
}

void Viewer::ForgetShownFile() {
  DropOriginalSnapshot();
  shownFileWritten_ = false;
  shownSize_ = QSize();
  w_.PicTiff->setProperty(kTag, QString());
  w_.ibMain->setProperty(kTag, QString());
  w_.ibMain->setProperty(metadata::kShowsProcessedPicture, false);
  w_.Panel(QStringLiteral("filename"))->setText(QStringLiteral("No file selected"));
  w_.Panel(QStringLiteral("pages"))->clear();
  w_.Panel(QStringLiteral("resolution"))->clear();
}

void Viewer::ReadByControl(const QString& Path, const ViewerRow& Shown) {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  box.put_ReadImageNumber(1);
  {
    const shell::InputHeldOff heldOff;
    box.LoadFromFile(Path.toStdString());
  }
  // A page without pixels has nothing to show: the control lets it go, so that no command
  // (edit, save, print) works on it, and its metadata are not offered for a change that could
  // never be written with it.
  if (box.get_ImageWidth() <= 0 || box.get_ImageHeight() <= 0) {
    readFailure_ = NoPixelsReason(box.get_ImageWidth(), box.get_ImageHeight());
    box.Clear();
    return;
  }
  // A blank white page stays loaded but is not taken as the shown file.
  if (plat::com::IsTrue(box.get_IsBlank())) return;
  FinishRead(Path, Shown);
}

namespace {

// The bitmap carries pixels only; what the file states beside them goes with it, so that what
// the window saves states and carries it as a read by the control would: the density a PNG, BMP
// or PCX header states, and a PSD's density, EXIF and IPTC.
void HandOverStoredFacts(plat::com::ControlHost& control, const QString& Path) {
  if (Lower(QFileInfo(Path).suffix()) == u"psd") return HandOverFileMetadata(control, Path);
  const std::optional<plat::TPelsPerMetre> density = StoredDensity(Path);
  if (!density) return;
  ImageBoxProxy box(control.Dispatch());
  box.put_XPelsPerMeter(density->x);
  box.put_YPelsPerMeter(density->y);
}

}  // namespace

void Viewer::ReadByLoader(const QString& Path, const ViewerRow& Shown) {
  int32_t width = 0;
  int32_t height = 0;
  bool handedOver = false;
  {
    const shell::InputHeldOff heldOff;
    {
      const plat::TBitmap bitmap = LoadOwnSizeBitmap(Path, kWhite, width, height);
      if (!bitmap.GetEmpty()) {
        ImageBoxProxy box(w_.ibMain->Dispatch());
        tasks::LoadBitmap(box, bitmap);
        handedOver = true;
      }
    }
    // After the loader's bitmap is let go: a read of the file for its facts holds its own pixels.
    if (handedOver) HandOverStoredFacts(*w_.ibMain, Path);
  }
  if (!handedOver) {
    w_.PicTiff->hide();
    readFailure_ = UnreadableReason(Path);
    return;
  }
  FinishRead(Path, Shown);
}

void Viewer::FinishRead(const QString& Path, const ViewerRow& Shown) {
  // Another row was asked for during the load: that one is shown instead, not both in turn.
  if (pendingRow_) return;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const QString damage = QString::fromStdString(box.get_LastWarning().Utf8());
  const tasks::TaskPicture read{Path, QSize(box.get_ImageWidth(), box.get_ImageHeight()), true};
  // Owed from here, so that a replay encodes the image as read before it changes it.
  snapshotOwed_ = true;
  if (w_.mbOptimizedView && !ReplayTasks(read)) return DropOriginalSnapshot();
  shell::subFitImageToView(w_.PicViewImage, w_.ibMain, w_.hsbView, w_.vsbView);
  shownSize_ = read.size;
  w_.PicTiff->setProperty(kTag, Path);
  shell::gobjFileInfo().FilePath(Path);
  const QString name = Shown.SourcePage().value_or(shell::gobjFileInfo().fName32bit());
  // A file cut short or otherwise damaged is shown as far as it could be decoded, and says so.
  w_.Panel(QStringLiteral("filename"))
      ->setText(damage.isEmpty() ? name
                                 : name + QStringLiteral(" - shown from damaged data: ") + damage);
  ShowFilePanels(Shown);
  w_.ibMain->setVisible(true);
  w_.ibMain->setProperty(kTag, Path);
  shell::SetActivity(Activity::FittingImageToContainer);
}

// The panels describe the shown row, from whichever list it came; a row the list removed while
// the replay yielded has nothing left to describe.
void Viewer::ShowFilePanels(const ViewerRow& Shown) {
  rowResolution_.clear();
  rowFileSize_.clear();
  if (!Shown.Listed()) {
    w_.Panel(QStringLiteral("pages"))->clear();
    w_.Panel(QStringLiteral("resolution"))->clear();
    return;
  }
  const std::optional<QString> pages = Shown.Pages();
  w_.Panel(QStringLiteral("pages"))
      ->setText(pages ? *pages + QStringLiteral(" page(s)") : QString());
  QString resolution = Shown.Resolution();
  rowFileSize_ = Shown.Size();
  // The file changed since the row was listed: its texts may tell of the file it was then.
  if (rowOutdated_) {
    if (!TellsSize(resolution, shownSize_))
      resolution = QStringLiteral("%1 x %2").arg(shownSize_.width()).arg(shownSize_.height());
    rowFileSize_ = SizeOfFile(Shown.Path());
  }
  rowResolution_ = resolution + QStringLiteral("     ") + rowFileSize_;
  ShowPictureSize();
}

void Viewer::ShowPictureSize() {
  if (ShownPath().isEmpty()) return;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const QSize shown(box.get_ImageWidth(), box.get_ImageHeight());
  w_.Panel(QStringLiteral("resolution"))
      ->setText(shown == shownSize_
                    ? rowResolution_
                    : QStringLiteral("%1 x %2     ").arg(shown.width()).arg(shown.height()) +
                          rowFileSize_);
}

bool Viewer::ReplayTasks(const tasks::TaskPicture& read) {
  if (tasks_.Count() > 0) {
    KeepOriginalSnapshot();
    metadata::MarkShowsProcessedPicture(*w_.ibMain);
  }
  replaying_ = true;
  stopReplay_ = false;
  const tasks::ReplayEnd end = tasks::subProcessTaskBasket(
      tasks_, *w_.ibMain, maskScaler_, false, 0, read, [this](int, int) { return !stopReplay_; });
  replaying_ = false;
  const bool stopped = stopReplay_ || end == tasks::ReplayEnd::Cancelled;
  stopReplay_ = false;
  return !stopped;
}

void Viewer::subShowPreviousItem(QTreeWidget* List) {
  Step(List, -1);
}

void Viewer::subShowNextItem(QTreeWidget* List) {
  Step(List, +1);
}

void Viewer::Step(QTreeWidget* List, int offset) {
  const int count = List->topLevelItemCount();
  const QList<QTreeWidgetItem*> selected = List->selectedItems();
  if (count < 2 || selected.isEmpty()) return;
  const int target = List->indexOfTopLevelItem(selected.first()) + offset;
  if (target < 0 || target >= count) return;
  ListViewRow row(List, List->topLevelItem(target),
                  List == w_.lvPages ? RowList::Basket : RowList::FileList);
  if (!subShowSelectedItem(row)) return;  // the user stayed on the shown file
  QTreeWidgetItem* item = row.Item();
  if (!item) return;  // removed while the replay yielded: nothing left to select
  IgnoreErrors([&] {
    List->clearSelection();
    List->setCurrentItem(item);
    item->setSelected(true);
    List->setFocus();
  });
}

void Viewer::DropImageSelection() {
  IgnoreErrors([this] { ImageBoxProxy(w_.ibMain->Dispatch()).CancelSelection(); });
  if (subClearSelection) IgnoreErrors(subClearSelection);
}

QTreeWidget* Viewer::FocusedList() const {
  return mstrFocusedList == u"lvPages" ? w_.lvPages : w_.lvFolder;
}

void Viewer::cmdPreviewPrevious_Click() {
  DropImageSelection();
  subShowPreviousItem(FocusedList());
}

void Viewer::cmdPreviewNext_Click() {
  DropImageSelection();
  subShowNextItem(FocusedList());
}

void Viewer::subFixedSizeTiff() {
  shell::Trap(shell::Routine::FrmMain_subFixedSizeTiff, [this] {
    shell::SetActivity(Activity::ResizingImageToPreviewSetting);
    if (ShownPath().isEmpty()) return;
    ImageBoxProxy box(w_.ibMain->Dispatch());
    if (Ticked(w_.mnuPreviewFit, kBestFit)) {
      box.put_AutoZoom(true);
    } else {
      box.put_AutoZoom(false);
      box.put_Zoom(100.0);
    }
    w_.vsbView->setValue(0);
    w_.hsbView->setValue(0);
    shell::subFitImageToView(w_.PicViewImage, w_.ibMain, w_.hsbView, w_.vsbView);
  });
}

void Viewer::mnuPreviewFit_Click(int Index) {
  if (Ticked(w_.mnuPreviewFit, Index)) return;
  const QString caption = TickOnly(w_.mnuPreviewFit, Index);
  w_.cmdPreviewView->setText(QStringLiteral("    ") + caption);
  w_.cmdPreviewView->repaint();
  subFixedSizeTiff();
  IgnoreErrors(
      [this] { shell::subFitImageToView(w_.PicViewImage, w_.ibMain, w_.hsbView, w_.vsbView); });
  IgnoreErrors([this] {
    w_.Panel(QStringLiteral("status"))
        ->setText(shell::ZoomText(ImageBoxProxy(w_.ibMain->Dispatch()).get_Zoom()));
  });
}

void Viewer::mnuPreviewType_Click(int Index) {
  if (Ticked(w_.mnuPreviewType, Index)) return;
  const QString caption = TickOnly(w_.mnuPreviewType, Index);
  w_.mbOptimizedView = Index == kOptimized;
  IgnoreErrors([this] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    if (!plat::com::IsTrue(box.get_ImageLoaded())) return;
    if (w_.mbOptimizedView) {
      ReplayTasks(ShownPicture());
    } else {
      OriginalSnapshot().PutInto(box);
      // What the control holds of the file's metadata went through the snapshot.
      metadata::MarkShowsProcessedPicture(*w_.ibMain);
    }
  });
  w_.cmdPreviewType->setText(QStringLiteral("     ") + caption);
  IgnoreErrors([this] { w_.subResize(); });
  ShowPendingRow();
}

}  // namespace browse
