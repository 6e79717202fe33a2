#include "platform/scan/sane_session.h"

#include <sane/sane.h>

#include <csignal>
#include <mutex>

namespace plat::scan {

namespace {

struct TSaneLife {
  std::mutex mutex;
  int users = 0;  // managers open
  int held = 0;   // threads left inside SANE
  bool running = false;
};

// Never destroyed: a thread left inside SANE may still need it while the program ends.
TSaneLife& Life() {
  static auto* life = new TSaneLife;
  return *life;
}

// A network backend writes to its connection; once the scanner's side has closed it, the write
// must come back as the backend's error rather than end the program. A handler the host set
// stays.
void IgnoreBrokenConnections() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

void EndIfUnused(TSaneLife& life) {
  if (life.users > 0 || life.held > 0 || !life.running) return;
  sane_exit();
  life.running = false;
}

}  // namespace

bool StartSane() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  if (!life.running) {
    IgnoreBrokenConnections();
    if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD) return false;
    life.running = true;
  }
  ++life.users;
  return true;
}

void EndSane() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  if (life.users > 0) --life.users;
  EndIfUnused(life);
}

void HoldSane() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  ++life.held;
}

void ReleaseSane() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  if (life.held > 0) --life.held;
  EndIfUnused(life);
}

bool SaneHeld() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  return life.held > 0;
}

}  // namespace plat::scan
