#include "platform/scan/sane_session.h"

#include <mutex>
#include <vector>

#include "platform/scan/sane_device.h"

namespace plat::scan {

namespace {

struct TLastListing {
  std::mutex mutex;
  std::vector<TDeviceRecord> devices;
};

TLastListing& LastListing() {
  static TLastListing last;
  return last;
}

// The devices listed now, kept as the last listing; the last listing when none came now.
std::vector<TDeviceRecord> ListedNowOrLast(TSaneHelper* helper, std::string& failure) {
  std::vector<TDeviceRecord> listed;
  const bool answered = helper && ListDevices(*helper, listed, failure);
  TLastListing& last = LastListing();
  std::lock_guard lock(last.mutex);
  if (answered)
    last.devices = listed;
  else
    listed = last.devices;
  return listed;
}

}  // namespace

void TSaneSession::List(const std::function<void(const SANE_Device* const*)>& take,
                        std::string& failure) {
  failure.clear();
  helper_ = TSaneHelper::Start(failure);
  const std::vector<TDeviceRecord> listed = ListedNowOrLast(helper_.get(), failure);
  std::vector<SANE_Device> devices;
  for (const TDeviceRecord& d : listed)
    devices.push_back({d.name.c_str(), d.vendor.c_str(), d.model.c_str(), d.type.c_str()});
  std::vector<const SANE_Device*> pointers;
  for (const SANE_Device& device : devices) pointers.push_back(&device);
  pointers.push_back(nullptr);
  take(pointers.data());
}

std::shared_ptr<TSaneHelper> TSaneSession::Helper(std::string& failure) {
  if (!helper_ || helper_->Lost()) helper_ = TSaneHelper::Start(failure);
  return helper_;
}

}  // namespace plat::scan
