/*
 * Turns SIGTERM and SIGINT into socket writes that a QSocketNotifier on the GUI thread reads, one
 * byte per signal.
 */
#include "app/shell/termination.h"

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <QSocketNotifier>

namespace shell {

namespace {

// Socket pair: the handler writes to [1] and the notifier reads from [0]; both stay -1 until
// HoldTermination succeeds.
int gRequests[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(gRequests[1], &byte, 1);
}

void Catch(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls the signal interrupts instead of making them fail.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void HoldTermination() {
  // Runs only once: a second call, or a failed socketpair, changes nothing.
  if (gRequests[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, gRequests) != 0) return;
  Catch(SIGTERM);
  Catch(SIGINT);
}

void OnTermination(QObject* context, std::function<void()> action) {
  if (gRequests[0] < 0) return;
  auto* notifier = new QSocketNotifier(gRequests[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [action = std::move(action)] {
    char byte;
    if (::read(gRequests[0], &byte, 1) == 1) action();
  });
}

}  // namespace shell
