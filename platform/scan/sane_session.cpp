#include "platform/scan/sane_session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scan/sane_device.h"

namespace plat::scan {

// Listings in a helper of their own, on a thread of its own, one after the other until one
// answers, which tells that the scanners answer again. Nobody waits for them: they are looked at,
// and ended (their helper with them) when no longer needed.
class TSaneSession::TAnswerProbe {
 public:
  TAnswerProbe() : thread_([this] { Run(); }) {}
  ~TAnswerProbe() {
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
      if (helper_) helper_->Lose();
    }
    abandon_.notify_all();
    thread_.join();
  }
  TAnswerProbe(const TAnswerProbe&) = delete;
  TAnswerProbe& operator=(const TAnswerProbe&) = delete;

  // A listing answered; false while the scanners still answer nothing, or when no helper can be
  // started to ask them.
  bool Answered() const { return answered_; }
  bool Done() const { return done_; }

 private:
  // A listing whose helper ended without an answer (its backend crashed) is tried again after a
  // pause, so that a backend that always crashes does not keep a core busy.
  static constexpr auto kPause = std::chrono::seconds(1);

  void Run() {
    while (!answered_) {
      std::string failure;
      std::shared_ptr<TSaneHelper> helper = TSaneHelper::Start(failure);
      {
        std::unique_lock lock(mutex_);
        if (abandoned_ || !helper) break;
        helper_ = helper;
      }
      std::vector<TDeviceRecord> devices;
      answered_ = ListDevices(*helper, devices, failure);
      std::unique_lock lock(mutex_);
      helper_.reset();
      if (!answered_ && !helper->Unanswered() &&
          abandon_.wait_for(lock, kPause, [this] { return abandoned_; }))
        break;
    }
    done_ = true;
  }

  std::mutex mutex_;  // guards abandoned_ and helper_
  std::condition_variable abandon_;
  bool abandoned_ = false;
  std::shared_ptr<TSaneHelper> helper_;
  std::atomic<bool> answered_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;  // last, so that it starts once everything it uses is there
};

TSaneSession::TSaneSession() = default;
TSaneSession::~TSaneSession() = default;

bool TSaneSession::TakenAsStopped() {
  if (helper_ && helper_->Unanswered()) {
    helper_.reset();
    stopped_ = true;
    probe_.reset();
  }
  if (!stopped_) return false;
  if (probe_ && probe_->Answered()) {
    probe_.reset();
    stopped_ = false;
    return false;
  }
  if (!probe_ || probe_->Done()) probe_ = std::make_unique<TAnswerProbe>();
  return true;
}

void TSaneSession::List(const std::function<void(const SANE_Device* const*)>& take,
                        std::string& failure) {
  failure.clear();
  std::vector<TDeviceRecord> listed;
  if (TakenAsStopped()) {
    failure = kScannerStoppedAnswering;
  } else {
    helper_ = TSaneHelper::Start(failure);
    // A listing given up starts asking at once whether the scanners answer again.
    if (helper_ && !ListDevices(*helper_, listed, failure)) TakenAsStopped();
  }
  std::vector<SANE_Device> devices;
  for (const TDeviceRecord& d : listed)
    devices.push_back({d.name.c_str(), d.vendor.c_str(), d.model.c_str(), d.type.c_str()});
  std::vector<const SANE_Device*> pointers;
  for (const SANE_Device& device : devices) pointers.push_back(&device);
  pointers.push_back(nullptr);
  take(pointers.data());
}

std::shared_ptr<TSaneHelper> TSaneSession::Helper(std::string& failure) {
  if (TakenAsStopped()) {
    failure = kScannerStoppedAnswering;
    return nullptr;
  }
  if (!helper_ || helper_->Lost()) helper_ = TSaneHelper::Start(failure);
  return helper_;
}

}  // namespace plat::scan
