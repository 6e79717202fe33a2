#include "platform/scan/sane_helper.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace plat::scan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kHelperName[] = "velmora-sane-helper";
// The descriptor the helper finds its socket on (the next one when the socket already is it).
constexpr int kHelperSocket = 3;
// How long a helper left to end by itself may take (it gives its device five seconds to close).
constexpr auto kEndingLimit = std::chrono::seconds(7);
// How long a helper whose end of the socket closed may take to be reaped: it closes with its
// process, so the process is gone but for the kernel's last steps.
constexpr auto kReapLimit = std::chrono::seconds(1);
// While the window's thread waits: when its events start to run, when the window that offers
// Cancel shows, and how often the events are looked at.
constexpr auto kWindowEventsAfter = std::chrono::milliseconds(250);
constexpr auto kWaitWindowAfter = std::chrono::seconds(1);
constexpr auto kWindowEventsEvery = std::chrono::milliseconds(50);

// The helper lies beside the library this code is in, wherever the program or a test loads it.
std::string HelperPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&HelperPath), &info) == 0 || !info.dli_fname) return {};
  const std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" +
         kHelperName;
}

// How a helper that ended by itself ended, as a sentence for the user.
std::string HelperEnd(int status) {
  const std::string helper = "The scanning helper " + HelperPath();
  if (!WIFSIGNALED(status)) {
    return helper + " ended unexpectedly with exit status " + std::to_string(WEXITSTATUS(status)) +
           ". Install the program again.";
  }
  const int signal = WTERMSIG(status);
  const char* name = ::sigdescr_np(signal);
  return helper + " was ended by signal " + std::to_string(signal) +
         (name ? std::string(" (") + name + ")" : std::string()) +
         ": the scanner's driver it runs may have failed. Check that the scanner is switched on "
         "and connected, then try again.";
}

// Reaps the helper once it has ended, ending it when it takes longer than kEndingLimit.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    const auto deadline = Clock::now() + kEndingLimit;
    while (Clock::now() < deadline) {
      const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
      if (reaped == pid || (reaped < 0 && errno != EINTR)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

// The window going on while its thread waits for the helper.
class TSaneHelper::TWindowGoesOn {
 public:
  static bool OnWindowThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
  }

  // Runs the window's events for a wait this long so far; false once the user gave it up.
  bool Tick(Clock::duration waited) {
    if (waited < kWindowEventsAfter) return true;
    if (!dialog_ && waited >= kWaitWindowAfter) Show();
    // While the modal window shows, input reaches it alone; before, input waits.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    return !cancelled_;
  }

 private:
  void Show() {
    dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("Waiting for the scanner..."),
                                                QStringLiteral("Cancel"), 0, 0);
    dialog_->setObjectName(QStringLiteral("scannerWait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    dialog_->show();
  }

  std::unique_ptr<QProgressDialog> dialog_;
  bool cancelled_ = false;
};

std::chrono::milliseconds AnswerBound(std::chrono::milliseconds usual) {
  const char* given = std::getenv("VELMORA_SANE_ANSWER_MS");
  if (!given) return usual;
  const std::string_view text(given);
  int64_t ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms <= 0) return usual;
  return std::chrono::milliseconds(ms);
}

std::string HelperProblem(const std::string& path) {
  const std::string helper = "The scanning helper " + (path.empty() ? kHelperName : path);
  const std::string reinstall = " Install the program again.";
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0)
    return helper + " is missing." + reinstall;
  if (!S_ISREG(status.st_mode)) return helper + " is not a program file." + reinstall;
  if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
    return helper + " is not executable: its permissions let no one run it." + reinstall;
  if (::access(path.c_str(), X_OK) != 0)
    return helper + " cannot be run: " + std::strerror(errno) + "." + reinstall;
  return {};
}

std::unique_ptr<TSaneHelper> TSaneHelper::Start(std::string& failure) {
  const std::string path = HelperPath();
  if (std::string problem = HelperProblem(path); !problem.empty()) {
    failure = std::move(problem);
    return nullptr;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    failure = "The scanning helper could not be started: no socket is left.";
    return nullptr;
  }
  const int child_socket = ends[1] == kHelperSocket ? kHelperSocket + 1 : kHelperSocket;
  const std::string socket_text = std::to_string(child_socket);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], child_socket);
  // The helper starts with no signal blocked and SIGPIPE at its default, whatever this thread
  // has; it decides for itself.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = path;
  std::string socket_argument = socket_text;
  std::string parent_argument = std::to_string(::getpid());
  char* argv[] = {program.data(), socket_argument.data(), parent_argument.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    failure = "The scanning helper " + path + " could not be started.";
    return nullptr;
  }
  return std::unique_ptr<TSaneHelper>(new TSaneHelper(pid, ends[0]));
}

TSaneHelper::~TSaneHelper() {
  ::close(socket_);
  std::lock_guard lock(process_mutex_);
  if (!reaped_) ReapLater(pid_);
}

std::string TSaneHelper::Failure() const {
  std::lock_guard lock(process_mutex_);
  return unanswered_ || end_.empty() ? kScannerStoppedAnswering : end_;
}

void TSaneHelper::NoteEnd() {
  std::lock_guard lock(process_mutex_);
  if (lost_ || reaped_) return;
  const auto deadline = Clock::now() + kReapLimit;
  int status = 0;
  for (;;) {
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) break;
    if ((reaped < 0 && errno != EINTR) || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reaped_ = true;
  end_ = HelperEnd(status);
}

void TSaneHelper::Lose() {
  if (lost_.exchange(true)) return;
  {
    std::lock_guard lock(process_mutex_);
    if (!reaped_) ::kill(pid_, SIGKILL);
  }
  // Wakes a call waiting on the answer; the descriptor itself stays until the helper goes.
  ::shutdown(socket_, SHUT_RDWR);
}

void TSaneHelper::GiveUp() {
  unanswered_ = true;
  Lose();
}

bool TSaneHelper::Send(const std::vector<uint8_t>& message) {
  std::lock_guard lock(send_mutex_);
  size_t sent = 0;
  while (sent < message.size()) {
    // A helper that died must not end the program with SIGPIPE.
    const ssize_t n = ::send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool TSaneHelper::Receive(uint8_t* into, size_t size, Clock::time_point deadline,
                          TWindowGoesOn* window) {
  const auto start = Clock::now();
  size_t got = 0;
  while (got < size) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) {
      unanswered_ = true;
      return false;
    }
    if (window) left = std::min<std::chrono::milliseconds>(left, kWindowEventsEvery);
    pollfd waiting{socket_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) {
      if (window && !window->Tick(Clock::now() - start)) {
        unanswered_ = true;
        return false;
      }
      continue;
    }
    const ssize_t n = ::recv(socket_, into + got, size - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      NoteEnd();
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::vector<uint8_t>> TSaneHelper::Exchange(const std::vector<uint8_t>& message,
                                                          std::chrono::milliseconds limit) {
  if (lost_) return std::nullopt;
  if (!Send(message)) {
    NoteEnd();
    return std::nullopt;
  }
  std::optional<TWindowGoesOn> window;
  if (TWindowGoesOn::OnWindowThread()) window.emplace();
  TWindowGoesOn* going_on = window ? &*window : nullptr;
  const auto deadline = Clock::now() + limit;
  uint8_t header[4];
  if (!Receive(header, sizeof header, deadline, going_on)) return std::nullopt;
  try {
    std::vector<uint8_t> body(BodyLength(std::span<const uint8_t, 4>(header)));
    if (!Receive(body.data(), body.size(), deadline, going_on)) return std::nullopt;
    return body;
  } catch (const TWireError&) {
    return std::nullopt;
  }
}

std::optional<std::vector<uint8_t>> TSaneHelper::Ask(TWireWriter& request,
                                                     std::chrono::milliseconds limit) {
  // The window's events, run while this thread waits, asked the same helper again.
  if (asking_ == std::this_thread::get_id()) return std::nullopt;
  std::lock_guard call(call_mutex_);
  asking_ = std::this_thread::get_id();
  auto answer = Exchange(request.Message(), limit);
  asking_ = std::thread::id();
  if (!answer) Lose();
  return answer;
}

void TSaneHelper::Tell(TWireWriter& request) {
  if (lost_ || Send(request.Message())) return;
  NoteEnd();
  Lose();
}

}  // namespace plat::scan
