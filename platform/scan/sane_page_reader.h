#pragma once
// Reads one page of an open SANE device on a thread of its own, so sane_start and sane_read never
// block the GUI thread: start, parameters and reads to the end of every frame (three-pass
// scanners send three). Whoever owns the reader hears of each change of phase through the wake
// call, which runs on the reader's thread and should only post to the owner's thread.
//
// The device's calls are bounded (see sane_device.h): a scanner that stops answering in the
// middle of a page ends it with the scanner's failure, and so does a connection that brings
// nothing. A cancel never waits on the scanner.
#include <sane/sane.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scan/sane_device.h"
#include "platform/scan/sane_frames.h"

namespace plat::scan {

class TPageReader {
 public:
  enum class TPhase { kStarting, kReading, kDone };

  // Starts reading at once; x_dpi and y_dpi go into the page's header.
  // The device outlives the reader.
  TPageReader(TSaneDevice& device, double x_dpi, double y_dpi, std::function<void()> wake);
  // Cancels a read still running and waits for the threads.
  ~TPageReader();
  TPageReader(const TPageReader&) = delete;
  TPageReader& operator=(const TPageReader&) = delete;

  // Asks the backend to stop without waiting for it; the page then ends with
  // SANE_STATUS_CANCELLED. A read that is about to return gets a moment to see the request
  // before the backend is interrupted, on a thread of the reader's.
  void Cancel();
  // Waits at most limit for the page to end and the backend to let the reader's threads go.
  bool WaitUntilSettled(std::chrono::milliseconds limit);

  TPhase Phase() const { return state_->phase; }
  // What sane_start answered; meaningful once the phase has passed kStarting.
  SANE_Status StartStatus() const { return state_->start_status; }
  // How the page ended; meaningful in kDone. SANE_STATUS_GOOD means the page is complete.
  SANE_Status Status() const { return state_->status; }
  // Why a page that ended otherwise than complete or cancelled brought no image, as a sentence;
  // meaningful in kDone.
  std::string Failure() const;
  // The page ended because the scanner's connection brought nothing more: the backend may not
  // be asked anything but to cancel and close.
  bool ScannerGone() const { return state_->gone; }
  // The page's packed DIB, once done with SANE_STATUS_GOOD (taken once).
  std::vector<uint8_t> TakeDib();
  // Progress of the current frame: bytes held and expected (-1 when unknown).
  void Progress(int64_t& held, int64_t& expected) const;

 private:
  // Everything the reader's threads use.
  struct TState {
    explicit TState(TSaneDevice& device) : device(device) {}
    TSaneDevice& device;
    double x_dpi, y_dpi;
    std::atomic<TPhase> phase{TPhase::kStarting};
    std::atomic<SANE_Status> start_status{SANE_STATUS_GOOD};
    std::atomic<SANE_Status> status{SANE_STATUS_GOOD};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> backend_cancelled{false};
    std::atomic<bool> gone{false};
    mutable std::mutex mutex;  // guards what follows and the phase's changes
    std::condition_variable changed;
    TPageFrames frames;
    std::vector<uint8_t> dib;
    std::string failure;
    std::function<void()> wake;
    int threads = 0;  // threads of the reader still running

    void Run();
    SANE_Status ReadFrames();
    SANE_Status ReadFrame();
    void Enter(TPhase phase);
    void Wake();
    void CancelBackend();
    void CancelWhenSlow();
    void ThreadDone();
    // The page ended because the device was lost: its scanner stopped answering.
    void NoteLost();
  };

  std::shared_ptr<TState> state_;
  std::thread reading_, cancelling_;
};

}  // namespace plat::scan
