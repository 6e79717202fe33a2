// A scanner on the network that goes away: saned on a loopback address serves SANE's test
// backend, the control reaches it through SANE's network backend, alone or beside a local test
// scanner, and the test ends saned (the scanner switched off) between two scans or listings, or
// ends or stops it (a scanner that keeps its connection and answers nothing) once a slow page has
// begun to arrive. The scan must end with the scanner's reason, a cancel must never hold the
// window, and the program must go on: the next listing finds the scanners that answer, the next
// scan says none was found or scans one that answers, and once the scanner is back its page is
// whole.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/engine/view/pvimage.h"
#include "platform/base/text.h"
#include "scan_sane/sane_fixture.h"
#include "scan_sane/saned_fixture.h"
#include "support/test_files.h"

namespace velmora_test {
namespace {

// Bound of the waits below; a healthy run takes a fraction of it.
constexpr int kScanLimitMs = 60000;
// The bound of every call of a scanner in these tests.
constexpr char kAnswerMs[] = "4000";
int64_t AnswerMs() {
  return std::stoll(kAnswerMs);
}

// The folder the control's SANE reads: the network backend alone, its hosts from SANE_NET_HOSTS.
std::string& ClientFolder() {
  static std::string folder;
  return folder;
}

// The scanning helpers this process started that are still there, ended but not reaped or not.
int HelperProcesses() {
  int count = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // "pid (comm) state ppid ...": the name is cut to 15 characters.
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    const size_t name_end = stat.rfind(") ");
    if (name_end == std::string::npos || stat.find("(velmora-sane-he)") == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid == parent) ++count;
  }
  return count;
}

// Should the window's thread wait on a stopped scanner, saned is ended after a bound so the test
// comes back to say so.
class TWatchdog {
 public:
  explicit TWatchdog(pid_t group)
      : watch_([this, group] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, std::chrono::milliseconds(kScanLimitMs),
                             [this] { return over_; }))
            return;
          fired_ = true;
          ::kill(-group, SIGKILL);
        }) {}
  ~TWatchdog() { Fired(); }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;
  // Ends the watch; true when it had to end saned.
  bool Fired() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    done_.notify_all();
    if (watch_.joinable()) watch_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  std::atomic<bool> fired_{false};
  std::thread watch_;
};

// A page at 300 dpi handed over a buffer a second: long enough to be caught in the middle.
const TSettings kSlowPage = {
    {"resolution", "300"}, {"read-delay", "true"}, {"read-delay-duration", "1000000"}};
// A page whose every pixel tells whether the whole of it arrived in its place.
const TSettings kPattern = {{"mode", "Color"}, {"test-picture", "\"Color pattern\""}};

// The network backend crashes when asked over a connection its scanner ended: the scan names the
// helper it crashed, with the signal.
constexpr char kBackendCrashed[] = "/velmora-sane-helper was ended by signal";

// The parameter: whether a local scanner (the test backend's one device) is configured beside.
class NetworkScanner : public SaneControl, public testing::WithParamInterface<bool> {
 protected:
  static void SetUpTestSuite() {
    // Before SANE first starts in this process: the client side knows the network backend, and
    // the test backend configured as in the other scanning tests, with one device.
    const char* base = std::getenv("SANE_CONFIG_DIR");
    ::setenv("VELMORA_SANE_BASE", base ? base : "", 1);
    ClientFolder() = TempFolder();
    std::ofstream(ClientFolder() + "/dll.conf") << "net\n";
    std::ofstream(ClientFolder() + "/test.conf")
        << velmora::test::ReadAll(std::string(base ? base : "") + "/test.conf")
        << "number_of_devices 1\n";
    ::setenv("SANE_CONFIG_DIR", ClientFolder().c_str(), 1);
    ::setenv("SANE_NET_TIMEOUT", "10", 1);
    // Every call of a scanner comes back within a few seconds, so that a case that waits on a
    // stopped scanner for the whole of a bound still ends well before the watchdog's.
    ::setenv("VELMORA_SANE_ANSWER_MS", kAnswerMs, 1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }

  static void TearDownTestSuite() {
    for (const char* name : {"/dll.conf", "/test.conf"})
      std::remove((ClientFolder() + name).c_str());
    std::remove(ClientFolder().c_str());
  }

  void SetUp() override {
    address_ = FreeLoopbackAddress();
    ASSERT_FALSE(address_.empty());
    ::setenv("SANE_NET_HOSTS", address_.c_str(), 1);
    // The folder SANE reads in this process, which the fixture made; read at each start. SANE
    // lists the network scanner first, so once it is gone the local one takes its index.
    std::ofstream(std::string(std::getenv("SANE_CONFIG_DIR")) + "/dll.conf")
        << (LocalScanners() > 0 ? "test\nnet\n" : "net\n");
  }

  int LocalScanners() const { return GetParam() ? 1 : 0; }
  std::string NetworkDeviceName() const { return "net:" + address_ + ":test:0"; }
  int64_t Listed() { return std::get<int64_t>(client_.Get("TwainDeviceCount")); }
  // The index of the network scanner: a local one beside it is named after its device.
  int NetworkDevice() {
    for (int64_t i = 0, count = Listed(); i < count; ++i) {
      const std::string name =
          plat::Utf16ToUtf8(std::get<std::u16string>(client_.Get("TwainDeviceName", {i})));
      if (!name.ends_with(" test:0")) return static_cast<int>(i);
    }
    ADD_FAILURE() << "the network scanner is not listed";
    return 0;
  }

  // Starts a page with the progress dialog shown and waits for its first part to arrive.
  void StartPageAndWaitForData() {
    PrepareQuietScan(NetworkDevice());
    client_.Put("ShowTwainProgress", true);
    client_.Put("WaitForAcquire", false);
    client_.Call("Acquire");
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Progress() && Progress()->value() > 0; }, kScanLimitMs))
        << "the page never began to arrive";
  }
  QProgressDialog* Progress() const {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QStringLiteral("scanProgress") && top->isVisible())
        return static_cast<QProgressDialog*>(top);
    return nullptr;
  }
  void ClickCancel() {
    QProgressDialog* progress = Progress();
    ASSERT_NE(progress, nullptr);
    progress->findChild<QPushButton*>()->click();
  }
  bool Ended() const { return !events_.empty() && events_.back() == "cancel"; }
  std::string Reason() {
    return plat::Utf16ToUtf8(std::get<std::u16string>(client_.Get("TwainFailureReason")));
  }
  bool Connected() { return std::get<bool>(client_.Get("TwainConnected")); }
  // The host reads a setting of the network scanner, which opens its source and keeps it open.
  void OpenTheNetworkSource() {
    PrepareQuietScan(NetworkDevice());
    client_.Get("TwainPixelType");
    ASSERT_TRUE(Connected());
  }
  // A scan that cannot be made: it fails at once or ends without an image, and says why.
  void ExpectAScanSaying(const std::string& cause) {
    client_.Call("Clear");
    client_.Put("WaitForAcquire", true);
    events_.clear();
    MemberCall acquire;
    const bool started =
        client_.Try("Acquire", pictavo::Accessor::Call, acquire).hresult == pictavo::kSOk;
    if (started) {
      EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
    }
    EXPECT_FALSE(box_->View().ImageLoaded());
    EXPECT_NE(Reason().find(cause), std::string::npos) << Reason();
  }

  // The host holds the network scanner's source open, the scanner stops (it keeps its connection
  // and answers nothing), and the host makes the call: the call comes back, a scan says why it
  // cannot be made, and once the scanner is back its page is whole.
  void CallWithTheScannerOfAnOpenSourceStopped(const std::function<void()>& call) {
    TSaned saned(address_, kPattern);
    OpenTheNetworkSource();
    saned.Stop();
    TWatchdog watchdog(saned.Group());
    events_.clear();
    call();
    EXPECT_FALSE(watchdog.Fired()) << "the call waited on the stopped scanner";
    ExpectAScanSaying("stopped answering");
    ExpectGoneAndBack(saned);
  }

  // Scans the device's page without the source dialog; it must equal scanimage's of the device.
  void ExpectAWholePage(int device, const std::string& name) {
    client_.Call("Clear");
    PrepareQuietScan(device);
    client_.Put("WaitForAcquire", false);
    events_.clear();
    MemberCall acquire;
    const pictavo::MemberOutcome started = client_.Try("Acquire", pictavo::Accessor::Call, acquire);
    ASSERT_EQ(started.hresult, pictavo::kSOk) << started.message << " " << Reason();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !events_.empty() && events_.back() != "acquire"; },
                                kScanLimitMs));
    EXPECT_EQ(events_, (std::vector<std::string>{"acquire", "finish"}));
    ExpectSameImage(box_->View(), ScanimagePnm("", name));
  }

  // The scanner switched off, or ended after it was lost: the same control, never unloaded,
  // lists the scanners that answer, its next scan says none was found or scans the local one,
  // and once the scanner is back its page comes whole.
  void ExpectGoneAndBack(TSaned& saned) {
    saned.Kill();
    // A scanner taken as stopped is listed again once the control finds that SANE answers; it
    // asks meanwhile, without a call waiting for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Listed() == LocalScanners(); }, kScanLimitMs));
    if (LocalScanners() > 0) {
      ExpectAWholePage(0, "test:0");
    } else {
      client_.Call("Clear");
      MemberCall acquire;
      EXPECT_NE(client_.Try("Acquire", pictavo::Accessor::Call, acquire).hresult, pictavo::kSOk);
      EXPECT_FALSE(box_->View().ImageLoaded());
    }
    const TSaned again(address_, kPattern);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listed() == LocalScanners() + 1; }, kScanLimitMs));
    ExpectAWholePage(NetworkDevice(), NetworkDeviceName());
  }

  std::string address_;
};

TEST_P(NetworkScanner, ScannerSwitchedOffEndsThePageSayingItStoppedAnswering) {
  TSaned saned(address_, kSlowPage);
  StartPageAndWaitForData();
  // A host that leaves SIGPIPE at its default: nothing the program writes to a connection that
  // ended may end it.
  ::signal(SIGPIPE, SIG_DFL);
  saned.Kill();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, kScanLimitMs))
      << "the page never ended after the scanner went away";
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  EXPECT_FALSE(box_->View().ImageLoaded());
  EXPECT_EQ(Progress(), nullptr);
  ExpectGoneAndBack(saned);
}

TEST_P(NetworkScanner, CancelAfterTheScannerWasSwitchedOffEndsTheScanOnly) {
  TSaned saned(address_, kSlowPage);
  StartPageAndWaitForData();
  saned.Kill();
  ClickCancel();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, kScanLimitMs));
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
  EXPECT_FALSE(box_->View().ImageLoaded());
  // The cancel and the lost connection race: either the user's cancel (no reason) or the lost
  // scanner is told, never a device error the scanner did not report.
  EXPECT_TRUE(Reason().empty() || Reason().find("stopped answering") != std::string::npos)
      << Reason();
  ExpectGoneAndBack(saned);
}

TEST_P(NetworkScanner, CancelWhileTheScannerAnswersNothingLeavesTheWindowFree) {
  TSaned saned(address_, kSlowPage);
  StartPageAndWaitForData();
  saned.Stop();
  TWatchdog watchdog(saned.Group());
  ClickCancel();
  const bool scan_ended = QTest::qWaitFor([this] { return Ended(); }, kScanLimitMs);
  EXPECT_FALSE(watchdog.Fired());
  ASSERT_TRUE(scan_ended) << "the scan did not end while the scanner answered nothing";
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  EXPECT_FALSE(box_->View().ImageLoaded());
  // The control answers at once while the scanner still holds its connection, offering no
  // scanner, and a new scan says why it cannot start rather than waiting on it.
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(Listed(), 0);
  EXPECT_LT(took.elapsed(), AnswerMs()) << "the listing waited on the stopped scanner";
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  events_.clear();
  MemberCall acquire;
  EXPECT_NE(client_.Try("Acquire", pictavo::Accessor::Call, acquire).hresult, pictavo::kSOk);
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  EXPECT_TRUE(events_.empty());
  ExpectGoneAndBack(saned);
}

// A scanner that keeps its connection and answers nothing between two listings: the next
// listing waits a bounded while and then offers no scanner (the list as it was would offer the
// one that does not answer), saying why; a scan says why it cannot start; once the scanner's
// connection ends, the program goes on.
TEST_P(NetworkScanner, ScannerStoppedBetweenTwoListingsLeavesTheWindowFree) {
  TSaned saned(address_, {});
  ASSERT_EQ(Listed(), LocalScanners() + 1);
  const int device = NetworkDevice();
  saned.Stop();
  TWatchdog watchdog(saned.Group());
  const int64_t listed = Listed();
  EXPECT_FALSE(watchdog.Fired()) << "the listing waited on the stopped scanner";
  EXPECT_EQ(listed, 0);
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  client_.Put("CurrentTwainDevice", int64_t{device});
  MemberCall acquire;
  EXPECT_NE(client_.Try("Acquire", pictavo::Accessor::Call, acquire).hresult, pictavo::kSOk);
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  ExpectGoneAndBack(saned);
}

TEST_P(NetworkScanner, ScannerSwitchedOffBetweenTwoListingsIsListedNoMore) {
  TSaned saned(address_, {});
  ASSERT_EQ(Listed(), LocalScanners() + 1);
  ExpectGoneAndBack(saned);
}

TEST_P(NetworkScanner, ScannerSwitchedOffBetweenTwoScansIsListedNoMore) {
  TSaned saned(address_, kPattern);
  ASSERT_EQ(Listed(), LocalScanners() + 1);
  ExpectAWholePage(NetworkDevice(), NetworkDeviceName());
  ExpectGoneAndBack(saned);
}

// A scanner that keeps its connection and answers nothing while the host holds its source open:
// each of these calls comes back, and a scan says why it cannot be made.
// A setting read given up on at its bound is a failure like any other: it answers -1, and the
// reason says why, before and after asking whether the scanner is connected.
TEST_P(NetworkScanner, SettingReadOfAnOpenSourceWhoseScannerStoppedComesBackSayingWhy) {
  CallWithTheScannerOfAnOpenSourceStopped([this] {
    EXPECT_EQ(client_.Get("TwainPixelType"), TCallValue{int64_t{-1}});
    EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
    EXPECT_FALSE(Connected());
    EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  });
}

TEST_P(NetworkScanner, ScanOfAnOpenSourceWhoseScannerStoppedComesBack) {
  CallWithTheScannerOfAnOpenSourceStopped([this] {
    MemberCall acquire;
    EXPECT_EQ(client_.Try("Acquire", pictavo::Accessor::Call, acquire).hresult, pictavo::kSOk);
    EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
  });
}

TEST_P(NetworkScanner, EndOfScanningWithAnOpenSourceWhoseScannerStoppedComesBack) {
  CallWithTheScannerOfAnOpenSourceStopped([this] { client_.Call("UnloadTwain"); });
}

// The host ends while its source is open on a scanner that stopped: the control's end is the
// first call after the stop, and waits on nothing (the bound is made longer than the watchdog's);
// the scanning helpers are let go, end by themselves and are reaped, none left behind.
TEST_P(NetworkScanner, EndOfTheControlWithAnOpenSourceWhoseScannerStoppedWaitsOnNothing) {
  TSaned saned(address_, kPattern);
  OpenTheNetworkSource();
  ASSERT_GT(HelperProcesses(), 0);
  saned.Stop();
  ::setenv("VELMORA_SANE_ANSWER_MS", "600000", 1);
  TWatchdog watchdog(saned.Group());
  box_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(watchdog.Fired()) << "the control's end waited on the stopped scanner";
  ::setenv("VELMORA_SANE_ANSWER_MS", kAnswerMs, 1);
  EXPECT_TRUE(QTest::qWaitFor([] { return HelperProcesses() == 0; }, kScanLimitMs))
      << HelperProcesses() << " scanning helpers are left";
}

// The host holds the network scanner's source open and the scanner stops: the first call that
// asks it waits its bound, and every call after it answers at once, saying why, until the
// scanner answers again. Ending scanning waits for nothing either.
TEST_P(NetworkScanner, CallsAfterTheScannerOfAnOpenSourceStoppedWaitOneBoundInAll) {
  TSaned saned(address_, kPattern);
  OpenTheNetworkSource();
  saned.Stop();
  TWatchdog watchdog(saned.Group());
  QElapsedTimer took;
  took.start();
  Listed();
  client_.Get("CurrentTwainDevice");
  MemberCall acquire;
  client_.Try("Acquire", pictavo::Accessor::Call, acquire);
  const bool connected = Connected();
  const std::string reason = Reason();
  client_.Call("UnloadTwain");
  const int64_t waited = took.elapsed();
  EXPECT_FALSE(watchdog.Fired());
  EXPECT_LT(waited, 2 * AnswerMs()) << "the calls waited on the stopped scanner more than once";
  EXPECT_FALSE(connected);
  EXPECT_NE(reason.find("stopped answering"), std::string::npos) << reason;
  // Scanning set up again lists afresh: the scanner is asked once more.
  ExpectAScanSaying("stopped answering");
  ExpectGoneAndBack(saned);
}

// A scan fails on a scanner switched off while its source was open: asking whether the scanner
// is connected lists afresh, and the reason is that listing's, never the failed scan's: nothing
// went wrong, whether it finds no scanner or the local one.
TEST_P(NetworkScanner, AskingWhetherConnectedAfterAFailedScanNamesTheListingsOutcome) {
  TSaned saned(address_, kPattern);
  OpenTheNetworkSource();
  saned.Kill();
  ExpectAScanSaying(kBackendCrashed);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(Reason(), "");
  ExpectGoneAndBack(saned);
}

// While a setting read waits on a stopped scanner the window's events run, and the window that
// offers Cancel ends the wait: the bound is made longer than the watchdog's, so only the Cancel
// can end it in time.
TEST_P(NetworkScanner, WaitOnAStoppedScannerKeepsTheWindowGoingAndEndsWithCancel) {
  TSaned saned(address_, kPattern);
  OpenTheNetworkSource();
  saned.Stop();
  ::setenv("VELMORA_SANE_ANSWER_MS", "600000", 1);
  TWatchdog watchdog(saned.Group());
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start();
  bool offered = false;
  WhenShown(QStringLiteral("scannerWait"), [&offered](QWidget& wait) {
    offered = true;
    wait.findChild<QPushButton*>()->click();
  });
  client_.Get("TwainPixelType");
  timer.stop();
  EXPECT_FALSE(watchdog.Fired()) << "the wait did not end with its Cancel";
  EXPECT_TRUE(offered);
  EXPECT_GT(ticks, 0) << "the window's events did not run meanwhile";
  ::setenv("VELMORA_SANE_ANSWER_MS", kAnswerMs, 1);
  ExpectAScanSaying("stopped answering");
  ExpectGoneAndBack(saned);
}

// The scanner switched off while the host holds its source open: the source says it is not
// connected any more, and a scan says why it cannot be made (the network backend crashes when
// asked over the connection that ended); once the scanner is back its page is whole.
TEST_P(NetworkScanner, AnOpenSourceWhoseScannerWasSwitchedOffSaysSo) {
  {
    TSaned saned(address_, kPattern);
    OpenTheNetworkSource();
    saned.Kill();
    EXPECT_FALSE(Connected());
    ExpectGoneAndBack(saned);
  }
  TSaned saned(address_, kPattern);
  OpenTheNetworkSource();
  saned.Kill();
  ExpectAScanSaying(kBackendCrashed);
  ExpectGoneAndBack(saned);
}

// A host that does not wait for the scan and shows no progress: the scanner stops once the page
// has begun, and the scan still ends, saying why.
TEST_P(NetworkScanner, ScannerStoppedInAPageWithoutProgressEndsThePage) {
  TSaned saned(address_, kSlowPage);
  PrepareQuietScan(NetworkDevice());
  client_.Put("WaitForAcquire", false);
  client_.Call("Acquire");
  ASSERT_TRUE(std::get<bool>(client_.Get("TwainBusy")));
  // The page is handed over a buffer a second: let it begin.
  QTest::qWait(1500);
  saned.Stop();
  TWatchdog watchdog(saned.Group());
  const bool ended = QTest::qWaitFor([this] { return Ended(); }, kScanLimitMs);
  EXPECT_FALSE(watchdog.Fired()) << "the page waited on the stopped scanner";
  ASSERT_TRUE(ended);
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "cancel"}));
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  EXPECT_FALSE(box_->View().ImageLoaded());
  // The scanner is taken as stopped: asking whether it is connected waits on it no more.
  QElapsedTimer took;
  took.start();
  EXPECT_FALSE(Connected());
  EXPECT_LT(took.elapsed(), AnswerMs()) << "asking whether connected waited on the scanner again";
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  ExpectGoneAndBack(saned);
}

// A scanner stopped before scanning was ever set up: the listing gives up on it, and a scan says
// why no scanner was found.
TEST_P(NetworkScanner, ScannerStoppedBeforeTheFirstListingIsNamedAsTheReason) {
  TSaned saned(address_, {});
  saned.Stop();
  TWatchdog watchdog(saned.Group());
  PrepareQuietScan(0);
  MemberCall acquire;
  const pictavo::MemberOutcome outcome = client_.Try("Acquire", pictavo::Accessor::Call, acquire);
  EXPECT_FALSE(watchdog.Fired()) << "the listing waited on the stopped scanner";
  EXPECT_NE(outcome.hresult, pictavo::kSOk);
  EXPECT_NE(Reason().find("stopped answering"), std::string::npos) << Reason();
  ExpectGoneAndBack(saned);
}

INSTANTIATE_TEST_SUITE_P(Network, NetworkScanner, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "BesideALocalScanner" : "Alone");
});

}  // namespace
}  // namespace velmora_test
