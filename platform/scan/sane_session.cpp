#include "platform/scan/sane_session.h"

#include <vector>

#include "platform/scan/sane_device.h"

namespace plat::scan {

void TSaneSession::List(const std::function<void(const SANE_Device* const*)>& take,
                        std::string& failure) {
  failure.clear();
  helper_ = TSaneHelper::Start(failure);
  std::vector<TDeviceRecord> listed;
  if (helper_ && ListDevices(*helper_, listed, failure)) listed_ = std::move(listed);
  std::vector<SANE_Device> devices;
  for (const TDeviceRecord& d : listed_)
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
