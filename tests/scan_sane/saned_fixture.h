#pragma once
// A scanner on the network for the scanning tests: saned on a loopback address of the test's
// own, serving SANE's test backend, which a test switches off (kills) or stops at chosen moments.
#include <sys/types.h>

#include <map>
#include <string>

namespace velmora_test {

// A scratch folder of the test's own under /tmp; empty when none can be made.
std::string TempFolder();

// A loopback address on which nobody listens at SANE's port yet, picked from the process id so
// tests running side by side never meet (SANE's network backend knows one port only); empty,
// with a failure added, when none is free.
std::string FreeLoopbackAddress();

// saned in a process group of its own serving the test backend of the test.conf in the folder
// VELMORA_SANE_BASE names, with one device and these settings added. Every process of the group
// is killed and reaped when the object goes, whatever the test did to it.
class TSaned {
 public:
  TSaned(const std::string& address, const std::map<std::string, std::string>& settings);
  ~TSaned();
  TSaned(const TSaned&) = delete;
  TSaned& operator=(const TSaned&) = delete;

  // Starts saned and waits until it listens.
  void Start();
  // The scanner switched off: every process of saned ends at once.
  void Kill();
  // The scanner holds its connections and answers nothing.
  void Stop();
  // The scanner goes on answering, the connections it held first.
  void Resume();
  pid_t Group() const { return pid_; }

 private:
  std::string address_, folder_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace velmora_test
