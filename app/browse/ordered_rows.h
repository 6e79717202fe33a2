#pragma once
// Makes the rows of one listing on a thread pool and hands them to the GUI thread one by one in
// the listing's order, whatever order the workers finish in. Only a bounded number of files is
// worked on ahead of the last row handed over, so memory stays small on large folders. Each row's
// picture (its thumbnail or header probe) is made on a pool of its own once the row is handed
// over, and handed over as it comes: a picture that takes long holds up neither the rows after
// it nor the other pictures. Cancel drops the jobs not yet started and every result that arrives
// later.
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "app/browse/folder_rows.h"

class QThreadPool;

namespace browse {

using RowMaker = std::function<FolderRow(const QString& fullPath, const FolderRowRequest& request)>;
using PictureMaker = std::function<RowPicture(const QString& fullPath, const QString& extension,
                                              const FolderRowRequest& request)>;

class OrderedRows : public QObject {
 public:
  // Called on the GUI thread with each row, index 0 first. It answers whether the row was
  // listed: only a listed row gets its picture made.
  using RowSink = std::function<bool(int index, FolderRow&& row)>;
  // Called on the GUI thread with the picture of a listed row, in the order they are made.
  using PictureSink = std::function<void(int index, RowPicture&& picture)>;
  // Called on the GUI thread once every row and every picture has been handed over.
  using Done = std::function<void()>;

  struct Makers {
    RowMaker row;
    PictureMaker picture;
  };
  struct Sinks {
    RowSink row;
    PictureSink picture;
    Done done;
  };

  OrderedRows(QThreadPool& rowPool, QThreadPool& picturePool, QStringList paths,
              FolderRowRequest request, Makers makers, int ahead, Sinks sinks,
              QObject* parent = nullptr);
  ~OrderedRows() override;

  void Start();
  void Cancel();
  bool Cancelled() const { return cancelled_; }
  // Rows handed over whose picture is made too, or who get none.
  int Finished() const { return handedOver_ - picturesPending_; }

 private:
  struct Shared;
  void Submit();
  void SubmitPicture(int index, const QString& fullPath, const QString& extension);
  void Arrived(int index, FolderRow&& row);
  void PictureArrived(int index, RowPicture&& picture);
  void DoneWhenAllArrived();

  QThreadPool& row_pool_;
  QThreadPool& picture_pool_;
  const QStringList paths_;
  const FolderRowRequest request_;
  const Makers makers_;
  const int ahead_;
  const Sinks sinks_;
  std::shared_ptr<Shared> shared_;
  std::map<int, FolderRow> waiting_;
  int submitted_ = 0;
  int handedOver_ = 0;
  int picturesPending_ = 0;
  bool cancelled_ = false;
};

}  // namespace browse
