#include "platform/scan/sane_page_reader.h"

#include <sys/socket.h>

#include <algorithm>

namespace plat::scan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr SANE_Int kReadChunk = 64 * 1024;

// Many backends read the device through a thread of their own, which sane_cancel and sane_start
// end with an asynchronous cancel and a join. Called while that thread still frees its buffers,
// the cancel can leave it holding the allocator's lock, and called while our thread is inside
// sane_read, the backend joins its thread twice: either hangs the program. So a read that ends
// by itself leaves the backend's thread a moment to finish, and a cancel lets a read that is
// about to return see the flag, interrupting the backend only when a read still blocks.
constexpr auto kBackendSettle = std::chrono::milliseconds(50);
constexpr auto kCancelGrace = std::chrono::milliseconds(500);

// A read may come back empty now and then (the network backend does between two of its
// records); empty reads for this long, with nothing delivered between, mean the scanner is gone.
constexpr auto kLongestSilence = std::chrono::seconds(30);
// Empty reads in a row are spaced out, up to this pause, so that waiting costs no processor.
constexpr int kLongestPauseMs = 20;

// The connection a backend reads the page from has ended on the scanner's side: the socket it
// waits on is at its end, so no read will ever bring more. Backends that read no socket say
// nothing here.
bool ConnectionEnded(SANE_Handle handle) {
  SANE_Int fd = -1;
  if (sane_get_select_fd(handle, &fd) != SANE_STATUS_GOOD || fd < 0) return false;
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string Sentence(const std::string& text) {
  return text.empty() || text.back() == '.' ? text : text + ".";
}

}  // namespace

std::string ScannerFailure(SANE_Status status) {
  return Sentence(std::string("The scanner reported an error: ") + sane_strstatus(status));
}

TPageReader::TPageReader(SANE_Handle handle, double x_dpi, double y_dpi, std::function<void()> wake)
    : state_(std::make_shared<TState>()) {
  state_->handle = handle;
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
  if (abandoned_) {
    reading_.detach();
    if (cancelling_.joinable()) cancelling_.detach();
    return;
  }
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
  // SANE allows sane_cancel from another thread while sane_start or sane_read blocks; a backend
  // whose scanner stopped answering may keep that call too, so it is never the owner's thread.
  cancelling_ = std::thread([state = state_] {
    state->CancelWhenSlow();
    state->ThreadDone();
  });
}

bool TPageReader::WaitUntilSettled(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [this] { return state_->threads == 0; });
}

void TPageReader::Abandon(std::function<void()> closing) {
  Cancel();
  abandoned_ = true;
  std::lock_guard lock(state_->mutex);
  state_->wake = nullptr;
  if (state_->threads > 0) {
    state_->closing = std::move(closing);
    return;
  }
  // The threads have just let go; the closing may still wait on the scanner.
  std::thread([state = state_, closing = std::move(closing)] {
    state->CancelBackend();
    closing();
  }).detach();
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
  if (!backend_cancelled.exchange(true)) sane_cancel(handle);
}

void TPageReader::TState::CancelWhenSlow() {
  {
    std::unique_lock lock(mutex);
    if (changed.wait_for(lock, kCancelGrace, [this] { return phase == TPhase::kDone; })) return;
  }
  CancelBackend();
}

void TPageReader::TState::ThreadDone() {
  std::function<void()> run;
  {
    std::lock_guard lock(mutex);
    if (--threads == 0 && closing) run = std::move(closing);
  }
  changed.notify_all();
  if (!run) return;
  CancelBackend();
  run();
}

void TPageReader::TState::Wake() {
  // Under the lock, so that an owner who abandons the reader hears nothing after Abandon.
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
  const SANE_Status started = sane_start(handle);
  start_status = started;
  if (started != SANE_STATUS_GOOD) {
    status = started;
    {
      std::lock_guard lock(mutex);
      if (started != SANE_STATUS_CANCELLED) failure = ScannerFailure(started);
    }
    Enter(TPhase::kDone);
    return;
  }
  Enter(TPhase::kReading);
  SANE_Status result = ReadFrames();
  if (cancelled) {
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
    if (const SANE_Status s = sane_get_parameters(handle, &parameters); s != SANE_STATUS_GOOD)
      return s;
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
    if (const SANE_Status s = sane_start(handle); s != SANE_STATUS_GOOD) return s;
  }
}

SANE_Status TPageReader::TState::ReadFrame() {
  std::vector<uint8_t> chunk(kReadChunk);
  int64_t expected = -1;
  {
    std::lock_guard lock(mutex);
    expected = frames.BytesExpected();
  }
  int64_t delivered = 0, reported = 0;
  int empty_reads = 0;
  Clock::time_point last_data = Clock::now();
  while (!cancelled) {
    SANE_Int length = 0;
    const SANE_Status s = sane_read(handle, chunk.data(), kReadChunk, &length);
    if (s == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
    if (s != SANE_STATUS_GOOD) return s;
    length = std::clamp<SANE_Int>(length, 0, kReadChunk);
    if (length == 0) {
      if (ConnectionEnded(handle) || Clock::now() - last_data > kLongestSilence) {
        std::lock_guard lock(mutex);
        failure = kScannerStoppedAnswering;
        gone = true;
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
