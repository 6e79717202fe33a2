#include "app/browse/ordered_rows.h"

#include <QMetaObject>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <mutex>

namespace browse {

// What the workers share with the listing: the cancel flag, and the receiver of their results,
// cleared under the lock when the listing goes away so no result is posted to a dead object.
struct OrderedRows::Shared {
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  OrderedRows* receiver = nullptr;
};

namespace {

// Runs make() on the pool and hands its result to deliver(receiver, result) on the receiver's
// thread, unless the listing was cancelled or has gone. A maker that throws gives an empty
// result: a worker must not take the program down.
template <typename Shared, typename Make, typename Deliver>
void RunThenDeliver(QThreadPool& pool, const std::shared_ptr<Shared>& shared, Make make,
                    Deliver deliver) {
  pool.start([shared, make = std::move(make), deliver = std::move(deliver)] {
    if (shared->cancelled) return;
    decltype(make()) result{};
    try {
      result = make();
    } catch (const std::exception&) {
      result = {};
    }
    const std::lock_guard guard(shared->lock);
    auto* receiver = shared->receiver;
    if (receiver == nullptr || shared->cancelled) return;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, deliver, result = std::move(result)]() mutable {
          deliver(receiver, std::move(result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

OrderedRows::OrderedRows(QThreadPool& rowPool, QThreadPool& picturePool, QStringList paths,
                         FolderRowRequest request, Makers makers, int ahead, Sinks sinks,
                         QObject* parent)
    : QObject(parent),
      row_pool_(rowPool),
      picture_pool_(picturePool),
      paths_(std::move(paths)),
      request_(request),
      makers_(std::move(makers)),
      ahead_(std::max(1, ahead)),
      sinks_(std::move(sinks)),
      shared_(std::make_shared<Shared>()) {
  shared_->receiver = this;
}

OrderedRows::~OrderedRows() {
  Cancel();
  const std::lock_guard guard(shared_->lock);
  shared_->receiver = nullptr;
}

void OrderedRows::Start() {
  if (paths_.isEmpty()) {
    sinks_.done();
    return;
  }
  while (submitted_ < paths_.size() && submitted_ - handedOver_ < ahead_) Submit();
}

void OrderedRows::Cancel() {
  cancelled_ = true;
  shared_->cancelled = true;
  waiting_.clear();
}

void OrderedRows::Submit() {
  const int index = submitted_++;
  RunThenDeliver(
      row_pool_, shared_,
      [maker = makers_.row, request = request_, path = paths_.at(index)] {
        return maker(path, request);
      },
      [index](OrderedRows* receiver, FolderRow&& row) {
        receiver->Arrived(index, std::move(row));
      });
}

void OrderedRows::SubmitPicture(int index, const QString& fullPath, const QString& extension) {
  ++picturesPending_;
  RunThenDeliver(
      picture_pool_, shared_,
      [maker = makers_.picture, request = request_, fullPath, extension] {
        return maker(fullPath, extension, request);
      },
      [index](OrderedRows* receiver, RowPicture&& picture) {
        receiver->PictureArrived(index, std::move(picture));
      });
}

void OrderedRows::Arrived(int index, FolderRow&& row) {
  if (cancelled_) return;
  waiting_.emplace(index, std::move(row));
  for (auto next = waiting_.find(handedOver_); next != waiting_.end();
       next = waiting_.find(handedOver_)) {
    FolderRow ready = std::move(next->second);
    waiting_.erase(next);
    const int position = handedOver_++;
    if (submitted_ < paths_.size()) Submit();
    const QString fullPath = ready.FullPath;
    const QString extension = ready.Extension;
    const bool listed = sinks_.row(position, std::move(ready));
    if (cancelled_) return;
    if (listed) SubmitPicture(position, fullPath, extension);
  }
  DoneWhenAllArrived();
}

void OrderedRows::PictureArrived(int index, RowPicture&& picture) {
  if (cancelled_) return;
  --picturesPending_;
  sinks_.picture(index, std::move(picture));
  if (cancelled_) return;
  DoneWhenAllArrived();
}

void OrderedRows::DoneWhenAllArrived() {
  if (handedOver_ == paths_.size() && picturesPending_ == 0) sinks_.done();
}

}  // namespace browse
