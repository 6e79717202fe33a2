#pragma once
// A source manager's SANE session, held by a helper process (see sane_helper.h): devices are
// opened in it one after the other, and keep the settings made in it from one opening to the
// next, as a backend keeps them within a session.
//
// A backend may keep a connection to a scanner from one call to the next, and the network
// backend cannot list or open again over one whose other end has gone (it crashes). Nothing says
// when that happened, so every listing is made in a session started afresh, which then serves
// the devices opened after it; a session whose helper was lost (its scanner stopped answering, or
// its backend crashed) is replaced by a new one at the next opening. A listing that brings no
// answer within its bound is given up, and the session's last list serves.
#include <sane/sane.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scan/sane_device.h"
#include "platform/scan/sane_helper.h"

namespace plat::scan {

class TSaneSession {
 public:
  // Hands SANE's devices to take, as listed now in a session started afresh, or as listed last
  // when none came now; nullptr-terminated. failure says why no list came
  // now; empty when one did.
  void List(const std::function<void(const SANE_Device* const*)>& take, std::string& failure);
  // The helper to open a device in: the session's, or a new one when it has none that answers;
  // nullptr with failure saying why when none can be started.
  std::shared_ptr<TSaneHelper> Helper(std::string& failure);

 private:
  std::shared_ptr<TSaneHelper> helper_;
  std::vector<TDeviceRecord> listed_;  // the last list that came
};

}  // namespace plat::scan
