#include "platform/scan/sane_session.h"

#include <sane/sane.h>

#include <csignal>
#include <mutex>
#include <string>
#include <vector>

namespace plat::scan {

namespace {

// A listed device, kept beyond the session that listed it.
struct TDeviceRecord {
  std::string name, vendor, model, type;
};

struct TSaneLife {
  std::mutex mutex;
  int users = 0;    // managers open
  int held = 0;     // threads left inside SANE
  int devices = 0;  // devices open
  bool running = false;
  bool used = false;                  // the running session has listed or opened a device
  std::vector<TDeviceRecord> listed;  // the list last made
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

bool Start(TSaneLife& life) {
  if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD) return false;
  life.running = true;
  life.used = false;
  return true;
}

std::string OrEmpty(const char* text) {
  return text ? text : "";
}

std::vector<TDeviceRecord> DevicesOfSane() {
  std::vector<TDeviceRecord> records;
  const SANE_Device** devices = nullptr;
  if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD) return records;
  for (size_t i = 0; devices && devices[i]; ++i) {
    const SANE_Device& d = *devices[i];
    records.push_back({OrEmpty(d.name), OrEmpty(d.vendor), OrEmpty(d.model), OrEmpty(d.type)});
  }
  return records;
}

// Makes the list afresh unless SANE cannot be asked now; a session that has listed or opened
// before is ended and started again first, since it may hold a connection that has ended.
void Relist(TSaneLife& life) {
  if (life.users == 0 || life.held > 0 || life.devices > 0) return;
  if (life.running && life.used) {
    sane_exit();
    life.running = false;
  }
  if (!life.running && !Start(life)) {
    life.listed.clear();
    return;
  }
  life.used = true;
  life.listed = DevicesOfSane();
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
    if (!Start(life)) return false;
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

void SaneDeviceOpened() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  ++life.devices;
  life.used = true;
}

void SaneDeviceClosed() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  if (life.devices > 0) --life.devices;
}

void ListSaneDevices(const std::function<void(const SANE_Device* const*)>& take) {
  TSaneLife& life = Life();
  std::vector<TDeviceRecord> listed;
  {
    std::lock_guard lock(life.mutex);
    Relist(life);
    listed = life.listed;
  }
  std::vector<SANE_Device> devices;
  for (const TDeviceRecord& d : listed)
    devices.push_back({d.name.c_str(), d.vendor.c_str(), d.model.c_str(), d.type.c_str()});
  std::vector<const SANE_Device*> pointers;
  for (const SANE_Device& device : devices) pointers.push_back(&device);
  pointers.push_back(nullptr);
  take(pointers.data());
}

}  // namespace plat::scan
