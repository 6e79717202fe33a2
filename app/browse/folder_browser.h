#pragma once
// The file browser of the main window: a folder chosen in the tree is listed in lvFolder after a
// short delay, as thumbnails or as details. Row facts, thumbnails and header probes are made on
// thread pools; the GUI thread only appends the rows, in the folder's name order, as soon as
// their facts are known, fills in each row's thumbnail or probed resolution when it comes, and
// asks the image control for the page count of TIFF files. Every listing stands alone: a new one
// ends the one before it, whose late results are dropped.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>

#include "app/browse/list_sort.h"
#include "app/browse/ordered_rows.h"
#include "app/browse/row_tag.h"

class QLabel;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace shell {
class DragSourceList;
}

namespace browse {

// The widgets of the main window the browser works with; it does not own them.
struct FolderBrowserWidgets {
  shell::DragSourceList* lvFolder = nullptr;
  QLabel* folderPanel = nullptr;  // the status bar's "folder" panel
  QProgressBar* pbQueue = nullptr;
  QPushButton* cmdCancelListing = nullptr;  // beside pbQueue: does what a press on it does
};

// The page count of a TIFF file, asked on the GUI thread; may throw what the control throws.
using PageCounter = std::function<int32_t(const QString& fullPath)>;

struct FolderBrowserOptions {
  int ShowDelayMs = 200;  // timerShowFiles
  PageCounter CountPages;
  RowMaker MakeRow = MakeFolderRow;
  PictureMaker MakePicture = MakeRowPicture;
};

class FolderBrowser : public QObject {
  Q_OBJECT

 public:
  FolderBrowser(const FolderBrowserWidgets& widgets, FolderBrowserOptions options,
                QObject* parent = nullptr);
  ~FolderBrowser() override;

  // The hooks to the rest of the window; unset, they do nothing.
  // Shows a row in the viewer (subShowSelectedItem); left unset until the viewer is wired.
  std::function<void(QTreeWidgetItem* row)> ShowRowHook;
  // Adds the selected rows to the basket (cmdAddToQueue_Click).
  std::function<void()> AddToBasketHook;
  // The main window's subResize.
  std::function<void()> ResizeHook;

  void ftvBrowse_FolderSelected(const QString& path);
  void timerShowFiles_Timer();
  void subShowFilesInFolder(const QString& folder);
  void cmdDetailFolder_Click();
  void cmdThumbnailFolder_Click();
  // Ends a listing at once; with none running, leaves the request for a batch print to see.
  void pbQueue_MouseDown();
  void mnuContextFolder_Click();

  // The folder fileMain points at: the one listed last.
  QString CurrentFolder() const { return currentFolder_; }
  // A file this program wrote, or found changed by another: listed at once when it lies in the
  // listed folder and matches the pattern, or, already listed, brought up to date; its picture
  // follows from a worker. The highlighted row and the rows in view stay.
  void FileWritten(const QString& path);
  // The thumbnail a row was listed with (a null pixmap for a details listing, and until the
  // thumbnail has come).
  QPixmap RowThumbnail(const QTreeWidgetItem* row) const;
  QMenu* ContextMenu() const { return mnuContextFolderParent_; }
  // The main window's progress bar, which the listing shares with the basket's drops and opens.
  QProgressBar* ProgressBar() const { return w_.pbQueue; }
  bool Listing() const { return listing_ != nullptr; }

  bool mbCancel = false;
  bool mbSuppressShow = true;
  int mintSelectedCount = 0;
  QString mstrFocusedList;
  QString mstrShowFolder;

 signals:
  void ListingStarted(const QString& folder);
  // A listing is over: `complete` when it reached its last file.
  void ListingEnded(const QString& folder, bool complete);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectList();
  void StartListing(const QStringList& paths);
  bool TakeRow(int index, FolderRow&& row);
  void TakePicture(int index, RowPicture&& picture);
  QTreeWidgetItem* AppendRow(const FolderRow& row);
  void FillRow(QTreeWidgetItem* item, const FolderRow& row) const;
  void FillPicture(QTreeWidgetItem* item, RowPicture&& picture);
  // What the rows of the folder listed last were made with.
  FolderRowRequest ListedRequest() const;
  bool InListedFolder(const QString& path) const;
  QTreeWidgetItem* RowOf(const QString& path) const;
  // Lists a written file where the folder's name order puts it.
  void InsertWrittenRow(const FolderRow& row);
  void MakePictureLater(const QString& path, const QString& extension);
  void CountFinished();
  bool ThumbnailsShown() const;
  int32_t PagesOf(const FolderRow& row) const;
  void ApplyViewIcon(QTreeWidgetItem* row) const;
  void ApplyViewToRows();
  void EndListing(bool complete);
  void ShowSelectedRow();
  void AddToBasket();
  void lvFolder_ItemClick();
  void lvFolder_KeyUp(int key);
  bool lvFolder_KeyPress(int key, Qt::KeyboardModifiers modifiers);
  void ThenOnTheList(QMouseEvent* event);
  void lvFolder_MouseUp(Qt::MouseButton button);
  void lvFolder_DragEnded();

  FolderBrowserWidgets w_;
  FolderBrowserOptions options_;
  QTimer timerShowFiles_;
  QThreadPool pool_;
  QThreadPool picture_pool_;
  QPointer<OrderedRows> listing_;
  // The listing's rows by their place in the folder; null for a file that got no row.
  QList<QTreeWidgetItem*> listed_rows_;
  int finished_ = 0;  // files of the listing done, pictures and all
  // The view the rows were last listed in: a thumbnail listing's rows show their thumbnails as
  // they come.
  FolderView listed_view_ = kDetailsView;
  QList<QPixmap> ilFolder_;
  QIcon detailIcon_;   // illvFolder's icon 1
  QIcon failureIcon_;  // marks a row whose file could not be shown
  QIcon pendingIcon_;  // stands for a thumbnail still to come
  QMenu* mnuContextFolderParent_;
  QString currentFolder_;
  // Counts the listings, so that a picture made for a row of an earlier one is dropped.
  int listingNumber_ = 0;
  // Files listed because this program wrote them while the listing ran: the listing, which may
  // have found them too, does not list them twice.
  QSet<QString> listedAsWritten_;
  bool forwarding_ = false;
  RowMovingKeys rowMovingKeys_;
};

// Role of a row's thumbnail's index in the listing's thumbnails (its tag is at kRowTagRole).
inline constexpr int kRowThumbnailRole = Qt::UserRole + 1;
// Role of the reason a row's file could not be shown; unset for a file that was.
inline constexpr int kRowFailureRole = Qt::UserRole + 3;

// The page count the image control gives, with a count it cannot make (0x8000FFFF) taken as 1.
int32_t PagesOrOne(const std::function<int32_t()>& countPages);

}  // namespace browse
