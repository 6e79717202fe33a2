#include "app/output/encode_queue.h"

#include <malloc.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <mutex>

namespace output {

namespace {

using Stage = velmora::TEncodeProgress::Stage;

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(Stage)>& Hook() {
  static std::function<void(Stage)> hook;
  return hook;
}

}  // namespace

void SetEncodeStageHook(std::function<void(Stage)> hook) {
  const std::lock_guard guard(HookLock());
  Hook() = std::move(hook);
}

void RunEncodeStageHook(Stage stage) {
  std::function<void(Stage)> hook;
  {
    const std::lock_guard guard(HookLock());
    hook = Hook();
  }
  if (hook) hook(stage);
}

EncodeQueue::EncodeQueue(int workers, size_t pixelBudget,
                         std::function<void(const QString&)> onSettled)
    : workers_(std::max(1, workers)),
      budget_(std::max<size_t>(1, pixelBudget)),
      on_settled_(std::move(onSettled)) {
  pool_.setMaxThreadCount(workers_);
}

EncodeQueue::~EncodeQueue() {
  pool_.waitForDone();
}

void EncodeQueue::WaitUntil(const std::function<bool()>& ready) {
  // Completions are queued to this thread, so none can slip in between the test and exec().
  while (!ready()) {
    if (waiting_.exec() >= 0) continue;
    // exec() returns at once, without looking at an event, after the application quit.
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
}

bool EncodeQueue::Fits(size_t bytes) const {
  return in_flight_ == 0 || (in_flight_ < workers_ && bytes_in_flight_ + bytes <= budget_);
}

void EncodeQueue::WaitForRoom() {
  WaitUntil([this] { return stopping_ || Fits(last_bytes_); });
}

void EncodeQueue::WaitForAll() {
  WaitUntil([this] { return in_flight_ == 0; });
}

int EncodeQueue::ThreadsFor(size_t bytes) const {
  const size_t beside =
      std::clamp<size_t>(budget_ / std::max<size_t>(1, bytes), 1, static_cast<size_t>(workers_));
  const int images = static_cast<int>(beside);
  if (images >= workers_) return 1;
  return std::min(workers_, (2 * workers_ + images - 1) / images);
}

void EncodeQueue::Stop() {
  stopping_ = true;
  for (const auto& progress : std::as_const(progress_in_flight_)) progress->RequestStop();
  waiting_.quit();
}

bool EncodeQueue::Submit(std::unique_ptr<velmora::TJpeg2000Encoder> encoder, int32_t format,
                         const QString& path) {
  const size_t bytes = encoder->SampleBytes();
  WaitUntil([&] { return stopping_ || Fits(bytes); });
  if (stopping_) return false;
  if (!encoder->Progress())
    encoder->SetProgress(std::make_shared<velmora::TEncodeProgress>([](Stage stage, int percent) {
      if (percent == 0) RunEncodeStageHook(stage);
    }));
  progress_in_flight_.insert(path, encoder->Progress());
  ++in_flight_;
  bytes_in_flight_ += bytes;
  last_bytes_ = bytes;
  pool_.start([this, bytes, format, path, encoder = std::shared_ptr(std::move(encoder))]() mutable {
    std::optional<QString> failure;
    bool stopped = false;
    try {
      int32_t code = format;
      encoder->SaveFile(code, path.toStdString());
    } catch (const velmora::EJpeg2000Stopped&) {
      stopped = true;
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    encoder.reset();  // the pixels go before the GUI thread counts them free
    // OpenJPEG's code-block buffers, freed, stay in the allocator arena of the thread that made
    // them, and the workers' arenas drift apart from one encode to the next: a run of photos over
    // JPEG grew by about 35 MB an image. Handing free memory back holds the run to its budget.
    ::malloc_trim(0);
    QMetaObject::invokeMethod(
        this, [this, bytes, path, failure, stopped] { Settle(bytes, path, failure, stopped); },
        Qt::QueuedConnection);
  });
  return true;
}

void EncodeQueue::Settle(size_t bytes, const QString& path, const std::optional<QString>& failure,
                         bool stopped) {
  --in_flight_;
  bytes_in_flight_ -= bytes;
  progress_in_flight_.remove(path);
  if (stopped)
    stopped_paths_.insert(path);
  else
    ++finished_;
  if (failure) {
    if (!failure_) failure_ = failure;
    failures_.append(QFileInfo(path).fileName() + QStringLiteral(": ") + *failure);
    failed_paths_.insert(path);
  }
  if (on_settled_) on_settled_(path);
  waiting_.quit();
}

}  // namespace output
