// The program's SANE helper: one SANE session, with at most one device open at a time, on behalf
// of the program that started it, answering its requests on the socket handed over as the first
// argument (the second is the program's process id). A backend that crashes, aborts, dies of a
// broken connection or waits forever does so in here: the program sees a helper that stopped
// answering, and ends it.
//
// The main thread reads the requests; a worker answers them one at a time. An interrupt is
// taken at once on a thread of its own, so a page can be cancelled while the worker is inside
// sane_read or sane_start, as SANE allows. Once the program has gone (its end of the socket
// closed) the worker is given a moment to close the device, and the helper ends regardless.
#include <sane/sane.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scan/sane_wire.h"

using namespace plat::scan;

namespace {

// How long the worker may take to close the device after the program has gone.
constexpr auto kClosingLimit = std::chrono::seconds(5);

int program_socket = -1;

bool SendAll(const std::vector<uint8_t>& message) {
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n =
        ::send(program_socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(uint8_t* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(program_socket, into + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The next request's body; nullopt once the program has gone or sent what is no message.
std::optional<std::vector<uint8_t>> NextRequest() {
  uint8_t header[4];
  if (!ReceiveAll(header, sizeof header)) return std::nullopt;
  try {
    std::vector<uint8_t> body(BodyLength(std::span<const uint8_t, 4>(header)));
    if (!ReceiveAll(body.data(), body.size()) || body.empty()) return std::nullopt;
    return body;
  } catch (const TWireError&) {
    return std::nullopt;
  }
}

class TSession {
 public:
  // Answers one request; the answer is empty for one that has none.
  std::vector<uint8_t> Answer(TRequest request, TWireReader& reader) {
    switch (request) {
      case TRequest::kList:
        return List();
      case TRequest::kOpen:
        return Open(reader.Text());
      case TRequest::kDescriptors:
        return Descriptors();
      case TRequest::kGetValue: {
        const int32_t index = reader.Number();
        return GetValue(index, reader.Number());
      }
      case TRequest::kSetValue: {
        const int32_t index = reader.Number();
        return SetValue(index, reader.Bytes());
      }
      case TRequest::kStart:
        return StatusOnly(Started() ? sane_start(handle_) : SANE_STATUS_INVAL);
      case TRequest::kParameters:
        return Parameters();
      case TRequest::kRead:
        return Read(reader.Number());
      case TRequest::kCancel:
        if (Started()) sane_cancel(handle_);
        return StatusOnly(SANE_STATUS_GOOD);
      case TRequest::kClose:
        Close();
        return {};
      default:
        return {};
    }
  }

  // On the main thread while the worker may be inside SANE with the device.
  void Interrupt() {
    if (SANE_Handle handle = open_handle_.load()) sane_cancel(handle);
  }

  void Close() {
    if (!handle_) return;
    open_handle_ = nullptr;
    sane_close(handle_);
    handle_ = nullptr;
  }

  void End() {
    Close();
    if (initialised_) sane_exit();
    initialised_ = false;
  }

 private:
  bool Started() const { return handle_ != nullptr; }

  SANE_Status Initialise() {
    if (initialised_) return SANE_STATUS_GOOD;
    const SANE_Status status = sane_init(nullptr, nullptr);
    initialised_ = status == SANE_STATUS_GOOD;
    return status;
  }

  static std::vector<uint8_t> StatusOnly(SANE_Status status) {
    return TWireWriter().Number(status).Message();
  }

  std::vector<uint8_t> List() {
    TWireWriter answer;
    const SANE_Device** devices = nullptr;
    SANE_Status status = Initialise();
    if (status == SANE_STATUS_GOOD) status = sane_get_devices(&devices, SANE_FALSE);
    size_t count = 0;
    while (status == SANE_STATUS_GOOD && devices && devices[count]) ++count;
    answer.Number(status).Number(static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const SANE_Device& d = *devices[i];
      answer.Text(d.name).Text(d.vendor).Text(d.model).Text(d.type);
    }
    return answer.Message();
  }

  std::vector<uint8_t> Open(const std::string& name) {
    if (handle_) return StatusOnly(SANE_STATUS_DEVICE_BUSY);
    SANE_Status status = Initialise();
    if (status == SANE_STATUS_GOOD) status = sane_open(name.c_str(), &handle_);
    if (status != SANE_STATUS_GOOD || !handle_) {
      handle_ = nullptr;
      return StatusOnly(status == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : status);
    }
    open_handle_ = handle_;
    return StatusOnly(status);
  }

  std::vector<uint8_t> Descriptors() {
    TWireWriter answer;
    SANE_Int count = 0;
    if (!handle_ ||
        sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
      count = 0;
    count = std::max<SANE_Int>(count, 0);
    answer.Number(count);
    for (SANE_Int i = 0; i < count; ++i)
      WriteDescriptor(answer, sane_get_option_descriptor(handle_, i));
    return answer.Message();
  }

  // A value buffer as large as the option's descriptor says, never smaller than a word.
  std::vector<uint8_t> ValueBuffer(int32_t index) const {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
    const SANE_Int size = d ? d->size : 0;
    return std::vector<uint8_t>(static_cast<size_t>(std::clamp<SANE_Int>(size, 4, 1 << 20)), 0);
  }

  std::vector<uint8_t> GetValue(int32_t index, int32_t size) {
    if (!handle_ || size < 0) return TWireWriter().Number(SANE_STATUS_INVAL).Bytes({}).Message();
    std::vector<uint8_t> value = ValueBuffer(index);
    const SANE_Status status =
        sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, value.data(), nullptr);
    value.resize(std::min(value.size(), static_cast<size_t>(size)));
    return TWireWriter().Number(status).Bytes(value).Message();
  }

  std::vector<uint8_t> SetValue(int32_t index, std::vector<uint8_t> given) {
    if (!handle_) return TWireWriter().Number(SANE_STATUS_INVAL).Number(0).Bytes({}).Message();
    std::vector<uint8_t> value = ValueBuffer(index);
    std::copy_n(given.begin(), std::min(given.size(), value.size()), value.begin());
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, value.data(), &info);
    value.resize(std::min(value.size(), given.size()));
    return TWireWriter().Number(status).Number(info).Bytes(value).Message();
  }

  std::vector<uint8_t> Parameters() {
    SANE_Parameters p{};
    const SANE_Status status = handle_ ? sane_get_parameters(handle_, &p) : SANE_STATUS_INVAL;
    TWireWriter answer;
    answer.Number(status).Number(p.format).Number(p.last_frame).Number(p.bytes_per_line);
    answer.Number(p.pixels_per_line).Number(p.lines).Number(p.depth);
    return answer.Message();
  }

  // The connection a backend reads the page from has ended on the scanner's side: the socket it
  // waits on is at its end, so no read will ever bring more. Backends that read no socket say
  // nothing here.
  bool ConnectionEnded() const {
    SANE_Int fd = -1;
    if (sane_get_select_fd(handle_, &fd) != SANE_STATUS_GOOD || fd < 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  std::vector<uint8_t> Read(int32_t most) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int32_t>(most, 0, 1 << 20)));
    SANE_Int length = 0;
    const SANE_Status status =
        handle_ ? sane_read(handle_, bytes.data(), static_cast<SANE_Int>(bytes.size()), &length)
                : SANE_STATUS_INVAL;
    if (status != SANE_STATUS_GOOD) length = 0;
    bytes.resize(static_cast<size_t>(std::clamp<SANE_Int>(length, 0, most)));
    const bool ended = status == SANE_STATUS_GOOD && bytes.empty() && ConnectionEnded();
    return TWireWriter().Number(status).Byte(ended ? 1 : 0).Bytes(bytes).Message();
  }

  bool initialised_ = false;
  SANE_Handle handle_ = nullptr;
  std::atomic<SANE_Handle> open_handle_{nullptr};
};

// The requests the worker has yet to answer, and whether the program has gone.
struct TQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> requests;
  bool program_gone = false;
  bool worker_done = false;
};

void Work(TSession& session, TQueue& queue) {
  for (;;) {
    std::vector<uint8_t> body;
    {
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock, [&] { return !queue.requests.empty() || queue.program_gone; });
      if (queue.requests.empty()) break;
      body = std::move(queue.requests.front());
      queue.requests.pop_front();
    }
    std::vector<uint8_t> answer;
    try {
      TWireReader reader(body);
      const auto request = static_cast<TRequest>(reader.Byte());
      answer = session.Answer(request, reader);
    } catch (const TWireError&) {
      break;
    }
    if (!answer.empty() && !SendAll(answer)) break;
  }
  session.End();
  std::lock_guard lock(queue.mutex);
  queue.worker_done = true;
  queue.changed.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  program_socket = std::atoi(argv[1]);
  // A helper outlives no program: one stuck in a backend would otherwise keep running, and keep
  // whatever the program's output went to open.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 0;
  // A network backend writes to its scanner's connection; one whose other end has closed must
  // give the backend its error rather than end the helper.
  std::signal(SIGPIPE, SIG_IGN);
  TSession session;
  TQueue queue;
  std::thread worker(Work, std::ref(session), std::ref(queue));
  while (const auto body = NextRequest()) {
    if (static_cast<TRequest>((*body)[0]) == TRequest::kInterrupt) {
      // On a thread of its own: a backend may keep the cancel as long as the read it cancels, and
      // the program's going must still be heard meanwhile.
      std::thread([&session] { session.Interrupt(); }).detach();
      continue;
    }
    std::lock_guard lock(queue.mutex);
    queue.requests.push_back(*body);
    queue.changed.notify_all();
  }
  {
    std::unique_lock lock(queue.mutex);
    queue.program_gone = true;
    queue.changed.notify_all();
    queue.changed.wait_for(lock, kClosingLimit, [&] { return queue.worker_done; });
  }
  // Whatever the worker still waits on, the helper ends: a backend's own handlers at exit could
  // wait on the same scanner.
  ::_exit(0);
}
