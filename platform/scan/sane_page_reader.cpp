#include "platform/scan/sane_page_reader.h"

#include <algorithm>

namespace plat::scan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr SANE_Int kReadChunk = 64 * 1024;

// Many backends read the device through a thread of their own, which sane_cancel and sane_start
// end with an asynchronous cancel and a join. Called while that thread still frees its buffers,
// the cancel can leave it holding the allocator's lock, and called while our thread is inside
// sane_read, the backend joins its thread twice: either hangs the backend's helper. So a read that
// ends by itself leaves the backend's thread a moment to finish, and a cancel lets a read that is
// about to return see the flag, interrupting the backend only when a read still blocks.
constexpr auto kBackendSettle = std::chrono::milliseconds(50);
constexpr auto kCancelGrace = std::chrono::milliseconds(500);

// A read may come back empty now and then (the network backend does between two of its
// records); empty reads for this long, with nothing delivered between, mean the scanner is gone.
constexpr auto kLongestSilence = std::chrono::seconds(30);
// Empty reads in a row are spaced out, up to this pause, so that waiting costs no processor.
constexpr int kLongestPauseMs = 20;

}  // namespace

TPageReader::TPageReader(TSaneDevice& device, double x_dpi, double y_dpi,
                         std::function<void()> wake)
    : state_(std::make_shared<TState>(device)) {
  state_->x_dpi = x_dpi;
  state_->y_dpi = y_dpi;
  state_->wake = std::move(wake);
  state_->threads = 1;
  reading_ = std::thread([state = state_] {
    state->Run();
    state->ThreadDone();
  });
}

TPageReader::~TPageReader() {
  if (Phase() != TPhase::kDone) Cancel();
  reading_.join();
  if (cancelling_.joinable()) cancelling_.join();
}

void TPageReader::Cancel() {
  state_->cancelled = true;
  if (cancelling_.joinable()) return;
  {
    std::lock_guard lock(state_->mutex);
    ++state_->threads;
  }
  // SANE allows sane_cancel from another thread while sane_start or sane_read blocks; the grace
  // before it is waited for on a thread of the reader's, never the owner's.
  cancelling_ = std::thread([state = state_] {
    state->CancelWhenSlow();
    state->ThreadDone();
  });
}

bool TPageReader::WaitUntilSettled(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [this] { return state_->threads == 0; });
}

std::string TPageReader::Failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

std::vector<uint8_t> TPageReader::TakeDib() {
  std::lock_guard lock(state_->mutex);
  return std::move(state_->dib);
}

void TPageReader::Progress(int64_t& held, int64_t& expected) const {
  std::lock_guard lock(state_->mutex);
  held = state_->frames.BytesHeld();
  expected = state_->frames.BytesExpected();
}

void TPageReader::TState::CancelBackend() {
  if (!backend_cancelled.exchange(true)) device.Cancel();
}

void TPageReader::TState::CancelWhenSlow() {
  {
    std::unique_lock lock(mutex);
    if (changed.wait_for(lock, kCancelGrace, [this] { return phase == TPhase::kDone; })) return;
  }
  if (!backend_cancelled.exchange(true)) device.Interrupt();
}

void TPageReader::TState::ThreadDone() {
  {
    std::lock_guard lock(mutex);
    --threads;
  }
  changed.notify_all();
}

void TPageReader::TState::NoteLost() {
  std::string why = device.Failure();
  std::lock_guard lock(mutex);
  failure = std::move(why);
  gone = true;
}

void TPageReader::TState::Wake() {
  std::lock_guard lock(mutex);
  if (wake) wake();
}

void TPageReader::TState::Enter(TPhase next) {
  {
    std::lock_guard lock(mutex);
    phase = next;
  }
  changed.notify_all();
  Wake();
}

void TPageReader::TState::Run() {
  const SANE_Status started = device.Start();
  start_status = started;
  if (started != SANE_STATUS_GOOD) {
    status = started;
    if (device.Lost()) {
      NoteLost();
    } else if (started != SANE_STATUS_CANCELLED) {
      std::lock_guard lock(mutex);
      failure = ScannerFailure(started);
    }
    Enter(TPhase::kDone);
    return;
  }
  Enter(TPhase::kReading);
  SANE_Status result = ReadFrames();
  // A scanner that stopped answering is what the page ended with, a cancel meanwhile or not.
  if (result != SANE_STATUS_GOOD && device.Lost()) {
    NoteLost();
  } else if (cancelled) {
    result = SANE_STATUS_CANCELLED;
    CancelBackend();
  } else {
    std::this_thread::sleep_for(kBackendSettle);
  }
  {
    std::lock_guard lock(mutex);
    if (result == SANE_STATUS_GOOD) {
      if (auto packed = frames.PackedDib(x_dpi, y_dpi)) {
        dib = std::move(*packed);
      } else {
        result = SANE_STATUS_IO_ERROR;
        failure = Sentence(frames.Error());
      }
    }
    if (result == SANE_STATUS_CANCELLED)
      failure.clear();
    else if (result != SANE_STATUS_GOOD && failure.empty())
      failure = ScannerFailure(result);
  }
  status = result;
  Enter(TPhase::kDone);
}

SANE_Status TPageReader::TState::ReadFrames() {
  for (;;) {
    SANE_Parameters parameters{};
    if (const SANE_Status s = device.Parameters(parameters); s != SANE_STATUS_GOOD) return s;
    {
      std::lock_guard lock(mutex);
      if (!frames.BeginFrame(parameters)) {
        failure = Sentence(frames.Error());
        return SANE_STATUS_IO_ERROR;
      }
    }
    if (const SANE_Status s = ReadFrame(); s != SANE_STATUS_GOOD) return s;
    if (parameters.last_frame) return SANE_STATUS_GOOD;
    // The next colour plane of a three-pass scanner.
    if (const SANE_Status s = device.Start(); s != SANE_STATUS_GOOD) return s;
  }
}

SANE_Status TPageReader::TState::ReadFrame() {
  std::vector<uint8_t> chunk;
  int64_t expected = -1;
  {
    std::lock_guard lock(mutex);
    expected = frames.BytesExpected();
  }
  int64_t delivered = 0, reported = 0;
  int empty_reads = 0;
  Clock::time_point last_data = Clock::now();
  while (!cancelled) {
    bool ended = false;
    const SANE_Status s = device.Read(chunk, kReadChunk, ended);
    if (s == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
    if (s != SANE_STATUS_GOOD) return s;
    const auto length = static_cast<SANE_Int>(chunk.size());
    if (length == 0) {
      if (ended || Clock::now() - last_data > kLongestSilence) {
        NoteLost();
        return SANE_STATUS_IO_ERROR;
      }
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::min(empty_reads++, kLongestPauseMs)));
      continue;
    }
    empty_reads = 0;
    last_data = Clock::now();
    delivered += length;
    {
      std::lock_guard lock(mutex);
      if (!frames.Append({chunk.data(), static_cast<size_t>(length)})) {
        failure = Sentence(frames.Error());
        return SANE_STATUS_NO_MEM;
      }
    }
    // A backend that goes on far past its promise has sent every line it promised.
    if (expected >= 0 && delivered > 2 * expected + kReadChunk) return SANE_STATUS_GOOD;
    // Progress now and then: a backend may hand over a byte at a time.
    if (delivered - reported >= kReadChunk) {
      reported = delivered;
      Wake();
    }
  }
  return SANE_STATUS_CANCELLED;
}

}  // namespace plat::scan
