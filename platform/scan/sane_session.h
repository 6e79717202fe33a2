#pragma once
// A source manager's SANE session, held by a helper process (see sane_helper.h): devices are
// opened in it one after the other, and keep the settings made in it from one opening to the
// next, as a backend keeps them within a session.
//
// A backend may keep a connection to a scanner from one call to the next, and the network
// backend cannot list or open again over one whose other end has gone (it crashes). Nothing says
// when that happened, so every listing is made in a session started afresh, which then serves
// the devices opened after it; a session whose helper was lost (its backend crashed) is replaced
// by a new one at the next opening.
//
// A call that brought no answer within its bound, or whose wait the user cancelled, means that a
// scanner stopped answering: from then on the session lists nothing and opens nothing, and says
// so at once, rather than making each later call wait its bound again. Meanwhile a listing on a
// thread of its own asks whether the scanners answer again, and once one does the session lists
// and opens as before. A listing given up lists nothing (SANE lists every scanner in one call,
// so those that answer cannot be told from the one that does not).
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
  TSaneSession();
  // Ends a listing that asks whether the scanners answer again, without waiting for it.
  ~TSaneSession();
  TSaneSession(const TSaneSession&) = delete;
  TSaneSession& operator=(const TSaneSession&) = delete;

  // Hands SANE's devices to take, as listed now in a session started afresh; none when no list
  // came. nullptr-terminated. failure says why no list came now; empty when one did.
  void List(const std::function<void(const SANE_Device* const*)>& take, std::string& failure);
  // The helper to open a device in: the session's, or a new one when it has none that answers;
  // nullptr with failure saying why when none can be started or the scanner stopped answering.
  std::shared_ptr<TSaneHelper> Helper(std::string& failure);

 private:
  class TAnswerProbe;
  // Whether a scanner is taken as stopped: a call of the session's helper brought no answer, and
  // no listing since has answered.
  bool TakenAsStopped();

  std::shared_ptr<TSaneHelper> helper_;
  bool stopped_ = false;
  std::unique_ptr<TAnswerProbe> probe_;
};

}  // namespace plat::scan
