#include "platform/scan/sane_session.h"

#include <sane/sane.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::scan {

namespace {

// A listed device, kept beyond the session that listed it.
struct TDeviceRecord {
  std::string name, vendor, model, type;
};

// How long the window's thread waits for a listing. A healthy one with every backend of a
// distribution takes a few seconds; one that waits on a network scanner that answers nothing
// (stopped, or switched off without closing its connection) goes on by itself past it.
constexpr auto kListingLimit = std::chrono::seconds(15);

struct TSaneLife {
  std::mutex mutex;
  std::condition_variable listed_anew;
  int users = 0;    // managers open
  int held = 0;     // threads inside SANE that the window's thread does not wait for
  int devices = 0;  // devices open
  bool running = false;
  bool used = false;                  // the running session has listed or opened a device
  std::vector<TDeviceRecord> listed;  // the list last made
  uint64_t listings = 0;              // lists made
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

void EndIfUnused(TSaneLife& life) {
  if (life.users > 0 || life.held > 0 || !life.running) return;
  sane_exit();
  life.running = false;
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

// On a thread of its own, holding SANE: a session that has listed or opened before is ended
// and started again, since it may hold a connection that has ended, and the list is made.
void Relist(TSaneLife& life, bool running, bool used) {
  if (running && used) sane_exit();
  // A session that has listed and opened nothing yet serves as it is.
  const bool started = (running && !used) || sane_init(nullptr, nullptr) == SANE_STATUS_GOOD;
  std::vector<TDeviceRecord> listed;
  if (started) listed = DevicesOfSane();
  std::lock_guard lock(life.mutex);
  life.running = started;
  life.used = started;
  life.listed = std::move(listed);
  ++life.listings;
  --life.held;
  EndIfUnused(life);
  life.listed_anew.notify_all();
}

}  // namespace

bool StartSane() {
  TSaneLife& life = Life();
  std::lock_guard lock(life.mutex);
  // A listing left inside SANE starts it again itself.
  if (!life.running && life.held == 0) {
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
    std::unique_lock lock(life.mutex);
    if (life.users > 0 && life.held == 0 && life.devices == 0) {
      // Until the listing is done it holds SANE like any thread the window does not wait for.
      ++life.held;
      const uint64_t made = life.listings;
      std::thread(Relist, std::ref(life), life.running, life.used).detach();
      life.listed_anew.wait_for(lock, kListingLimit, [&] { return life.listings != made; });
    }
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
