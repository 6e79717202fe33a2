#pragma once
// The encode workers of the batch conversion. The GUI thread hands an encoder holding its copy
// of an image over; a worker makes OpenJPEG's samples of it and writes the file. Several images are
// in flight at once, so every core has work, yet their samples stay under a budget (one image may
// always go). Every wait runs the GUI thread's event loop, and completions arrive there as events.
#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "app/output/jpeg2000_encoder.h"
#include "platform/base/large_blocks.h"

namespace output {

class EncodeQueue : public QObject {
 public:
  // Sample bytes the encodes in flight may hold together: four 12-megapixel photos. OpenJPEG keeps
  // four bytes a sample and, for the code blocks, about two thirds as much again, so four photos
  // come to about 1 GB in all.
  static constexpr size_t kPixelBudget = size_t{144} << 20;

  // onSettled runs on the GUI thread after each encode has ended, written, failed or stopped,
  // with the path it was to write.
  EncodeQueue(int workers, size_t pixelBudget, std::function<void(const QString&)> onSettled);
  // Waits for the encodes in flight (without the event loop: nothing is left to show).
  ~EncodeQueue() override;

  // Runs the event loop until a worker is free and an image of the size last handed over would
  // fit beside those in flight (the next image is not read while it would only wait, holding its
  // pixels beside the encodes at their largest), or until Stop.
  void WaitForRoom();
  // OpenJPEG threads for an image of this many sample bytes. OpenJPEG allocates the rate and
  // writes the packets on one thread, which leaves an image's other threads idle for much of its
  // encode; so while the budget admits fewer images than cores, each takes twice its share of the
  // cores (rounded up, at most all of them), and the images beside it fill what it leaves idle.
  int ThreadsFor(size_t bytes) const;
  // Waits (event loop) until the bytes fit beside those in flight, then starts the write of
  // path in format on a worker; false, starting nothing, when Stop came first. An encoder without
  // a progress of its own is given one, so that Stop reaches it.
  bool Submit(std::unique_ptr<velmora::TJpeg2000Encoder> encoder, int32_t format,
              const QString& path);
  // Runs the event loop until every encode handed over has finished or stopped.
  void WaitForAll();
  // Asks the encodes in flight to stop as their next stage would begin (one already writing its
  // file completes it; a stopped one writes nothing) and ends the waits for room: nothing more
  // is handed over.
  void Stop();
  bool Stopping() const { return stopping_; }

  // Encodes that ran to their end, written or failed; an encode stopped at the request of its
  // progress is not among them.
  int Finished() const { return finished_; }
  // Whether the encode that was to write path stopped at the request of its progress, writing
  // nothing.
  bool Stopped(const QString& path) const { return stopped_paths_.contains(path); }
  // The encodes that failed, each as the file's name, ": " and the reason, in the order they
  // ended.
  const QStringList& Failures() const { return failures_; }
  // Whether the encode that was to write path failed.
  bool Failed(const QString& path) const { return failed_paths_.contains(path); }
  // The message of the first encode that failed.
  const std::optional<QString>& FirstFailure() const { return failure_; }

 private:
  // Runs the event loop until ready; once the application quits, when the event loop runs no
  // more, it waits for the workers and takes their completions itself rather than spin.
  void WaitUntil(const std::function<bool()>& ready);
  // A worker is free and the bytes fit under the budget, or nothing is in flight.
  bool Fits(size_t bytes) const;
  void Settle(size_t bytes, const QString& path, const std::optional<QString>& failure,
              bool stopped);

  // The freed pixels of one image are not kept for the next: the budget bounds the images held.
  plat::TKeepNoFreedBlocks no_kept_blocks_;
  int workers_;
  size_t budget_;
  std::function<void(const QString&)> on_settled_;
  QThreadPool pool_;
  QEventLoop waiting_;
  QHash<QString, std::shared_ptr<velmora::TEncodeProgress>> progress_in_flight_;
  bool stopping_ = false;
  int in_flight_ = 0;
  size_t bytes_in_flight_ = 0;
  size_t last_bytes_ = 0;
  int finished_ = 0;
  std::optional<QString> failure_;
  QStringList failures_;
  QSet<QString> failed_paths_;
  QSet<QString> stopped_paths_;
};

// Called on the encode worker as each stage of an encode begins (after a busy dialog that shows
// the encode was told); tests hold an encode at a stage with it. Empty by default.
void SetEncodeStageHook(std::function<void(velmora::TEncodeProgress::Stage)> hook);
void RunEncodeStageHook(velmora::TEncodeProgress::Stage stage);

}  // namespace output
