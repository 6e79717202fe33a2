// Printing through the control when no printer can be reached.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "activex/member_client.h"
#include "net/loopback_server.h"
#include "platform/print/printer.h"
#include "print/print_support.h"
#include "support/loopback_port.h"

namespace pictavo {
namespace {

using velmora_test::MemberCall;
using velmora_test::TCallValue;
using velmora_test::TestImageBox;

// With the preview or without, the missing printer is said before anything opens or starts: a
// print service that does not answer as such, apart from one that answers without queues and from
// an address where none is running.
TEST(PrintWithoutPrinter, SaysWhyNoPrinterIsThereBeforeThePreviewOpens) {
  const velmora_test::ScriptServer empty(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                         {"empty"});
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(empty.Port(), 0);
  ASSERT_GT(hang.Port(), 0);
  const std::string withoutQueues = "127.0.0.1:" + std::to_string(empty.Port());
  const std::string neverAnswering = "127.0.0.1:" + std::to_string(hang.Port());
  const std::string toldNeverAnswering =
      "The print service does not answer (" + neverAnswering + ")";
  const std::string nobodyListening = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  const std::string toldNobodyListening = "No print service is running at " + nobodyListening;
  struct Service {
    const char* server;  // null: where the environment points, a socket that does not exist
    const char* told;
  } services[] = {
      {nullptr, "The print service does not answer (/nonexistent/velmora-cups.sock)"},
      {withoutQueues.c_str(), "No printer is set up"},
      // Taking the connection and never answering, as a scheduler that stopped working.
      {neverAnswering.c_str(), toldNeverAnswering.c_str()},
      // Refusing the connection, as a port of a scheduler that is not running.
      {nobodyListening.c_str(), toldNobodyListening.c_str()},
  };
  for (const Service& service : services) {
    cupsSetServer(service.server);
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(service.told) + (preview ? ", with the preview" : ""));
      TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Put("UsePrintDialog", preview);
      control.Call("NewImage", {int64_t{20}, int64_t{10}});
      EXPECT_EQ(control.Get("PrinterCount"), TCallValue(int64_t{0}));
      // A preview that opened would wait for its user: this closes it and counts it.
      int opened = 0;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
          ++opened;
          window->close();
        }
      });
      closer.start(5);
      MemberCall call;
      const MemberOutcome outcome = control.Try("PrintImage", Accessor::Call, call);
      EXPECT_EQ(opened, 0);
      EXPECT_NE(outcome.hresult, kSOk);
      EXPECT_EQ(outcome.message, service.told);
      EXPECT_NE(call.result, TCallValue(int64_t{1}));
      EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{20}));
    }
  }
  cupsSetServer(nullptr);
}

// The user of a print wait who gives it up once the scheduler has made the job, or never.
class GivingUp final : public plat::TPrintWait {
 public:
  GivingUp(std::string log, bool gives_up)
      : log_(std::move(log)), gives_up_(gives_up), previous_(plat::SetPrintWait(this)) {}
  ~GivingUp() override { plat::SetPrintWait(previous_); }
  bool KeepWaiting() override {
    QCoreApplication::processEvents();
    return !gives_up_ || velmora_test::StubNoted(log_).empty();
  }

 private:
  const std::string log_;
  const bool gives_up_;
  plat::TPrintWait* const previous_;
};

// A scheduler that answers every question, makes the job and then holds it and every question
// about it without an answer: the print is not said to be printed, and the job is cancelled at the
// service, whether its answer was waited for in vain or the user gave the wait up. A scheduler that
// does not answer the cancel either may print the whole job it has: the print says so.
TEST(PrintWithoutPrinter, AJobTheServiceHoldsIsCancelledThereAndNotSaidToBePrinted) {
  velmora_test::ScratchDir dir;
  const struct {
    const char* what;
    const char* stub;  // scheduler_stub.py's mode
    bool gives_up;
    const char* told;  // after the service's address; none: the print is cancelled
  } cases[] = {
      {"the answer never comes", "hold", false, ")"},
      {"the user gives the wait up", "hold", true, nullptr},
      {"the cancel is not answered either", "stall", false,
       "); the job was sent whole and may have been printed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log =
        dir.File(std::string(c.stub) + (c.gives_up ? "-given-up" : "") + ".log");
    const velmora_test::ScriptServer hold(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                          {c.stub, log});
    ASSERT_GT(hold.Port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(hold.Port());
    cupsSetServer(address.c_str());
    {
      TestImageBox box;
      velmora_test::MemberClient control{box};
      control.Put("UsePrintDialog", false);
      control.Call("NewImage", {int64_t{20}, int64_t{10}});
      ASSERT_EQ(control.Get("PrinterCount"), TCallValue(int64_t{1}));
      const GivingUp user(log, c.gives_up);
      MemberCall call;
      const MemberOutcome outcome = control.Try("PrintImage", Accessor::Call, call);
      if (c.told == nullptr) {
        EXPECT_EQ(outcome.hresult, kSOk);
        EXPECT_EQ(call.result, TCallValue(int64_t{2}));
      } else {
        EXPECT_NE(outcome.hresult, kSOk);
        EXPECT_EQ(outcome.message, "The print service does not answer (" + address + c.told);
        EXPECT_NE(call.result, TCallValue(int64_t{1}));
      }
    }
    EXPECT_EQ(velmora_test::StubNotedOnce(log, "cancel-job 7"), "create-job\ncancel-job 7\n");
    cupsSetServer(nullptr);
  }
}

}  // namespace
}  // namespace pictavo
