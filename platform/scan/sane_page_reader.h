#pragma once
// Reads one page of an open SANE device on a thread of its own, so sane_start and sane_read never
// block the GUI thread: start, parameters and reads to the end of every frame (three-pass
// scanners send three). Whoever owns the reader hears of each change of phase through the wake
// call, which runs on the reader's thread and should only post to the owner's thread.
//
// A scanner can stop answering in the middle of a page: a network scanner switched off leaves a
// connection that brings nothing, one that is stopped leaves reads and the cancel waiting for as
// long as the connection lives. A page whose connection brings nothing ends with the scanner's
// failure; a cancel never waits on the backend; and a reader whose backend does not let it go
// can be abandoned, its threads then closing the device once the backend returns.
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

#include "platform/scan/sane_frames.h"

namespace plat::scan {

// Why a page ended without its image when the scanner itself is gone.
inline constexpr char kScannerStoppedAnswering[] =
    "The scanner stopped answering. Check that it is switched on and connected, then try again.";

// The scanner's own reason for a status other than SANE_STATUS_GOOD, as a sentence.
std::string ScannerFailure(SANE_Status status);

class TPageReader {
 public:
  enum class TPhase { kStarting, kReading, kDone };

  // Starts reading at once; x_dpi and y_dpi go into the page's header.
  TPageReader(SANE_Handle handle, double x_dpi, double y_dpi, std::function<void()> wake);
  // Cancels a read still running and waits for the threads, unless the reader was abandoned.
  ~TPageReader();
  TPageReader(const TPageReader&) = delete;
  TPageReader& operator=(const TPageReader&) = delete;

  // Asks the backend to stop without waiting for it; the page then ends with
  // SANE_STATUS_CANCELLED. A read that is about to return gets a moment to see the request
  // before the backend is interrupted, on a thread of the reader's.
  void Cancel();
  // Waits at most limit for the page to end and the backend to let the reader's threads go.
  bool WaitUntilSettled(std::chrono::milliseconds limit);
  // Leaves the device to the reader's threads: no wake call comes any more, and once the backend
  // lets them go they run closing (sane_cancel has been called by then). The owner must not use
  // the handle afterwards.
  void Abandon(std::function<void()> closing);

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
  // Everything the reader's threads use, kept alive by them when the reader is abandoned.
  struct TState {
    SANE_Handle handle;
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
    std::function<void()> wake;     // empty once abandoned
    std::function<void()> closing;  // set when abandoned
    int threads = 0;                // threads of the reader still running

    void Run();
    SANE_Status ReadFrames();
    SANE_Status ReadFrame();
    void Enter(TPhase phase);
    void Wake();
    void CancelBackend();
    void CancelWhenSlow();
    void ThreadDone();
  };

  std::shared_ptr<TState> state_;
  std::thread reading_, cancelling_;
  bool abandoned_ = false;
};

}  // namespace plat::scan
