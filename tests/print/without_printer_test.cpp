// Runs with CUPS_SERVER pointing nowhere: the machine has no printer at all.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <memory>

#include "control/engine/print/icprinters.h"
#include "control/engine/print/print_preview.h"
#include "net/loopback_server.h"
#include "support/loopback_port.h"

namespace pictavo {
namespace {

TEST(WithoutPrinter, RoutinesReportTheMissingPrinter) {
  plat::TPrinter& printer = plat::Printer();
  ASSERT_TRUE(printer.Printers().empty());
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_EQ(printer.DeviceMode(), nullptr);
  try {
    GetPrintQuality(printer);
    ADD_FAILURE() << "no error";
  } catch (const plat::EPrinter& error) {
    EXPECT_STREQ(error.what(), "Operation not supported on selected printer");
  }
  EXPECT_EQ(GetResolution(printer), 0);
  SetPaperSize(printer, 9);  // nothing to set, no error
  try {
    printer.BeginDoc();
    ADD_FAILURE() << "no error";
  } catch (const plat::EPrinter& error) {
    EXPECT_STREQ(error.what(), "There is no printer installed");
  }
  EXPECT_FALSE(printer.Printing());
}

// No printer is listed both when the print service has no queue and when it cannot be reached:
// the user is told which. The service is looked for where the print client is pointed.
TEST(WithoutPrinter, AServiceThatDoesNotAnswerIsToldApartFromOneWithoutQueues) {
  const auto stub = [](const char* mode) {
    return std::make_unique<velmora_test::ScriptServer>(
        VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py", std::vector<std::string>{mode});
  };
  const std::unique_ptr<velmora_test::ScriptServer> empty = stub("empty");
  const std::unique_ptr<velmora_test::ScriptServer> mute = stub("mute");
  const std::unique_ptr<velmora_test::ScriptServer> hang = stub("hang");
  ASSERT_GT(empty->Port(), 0);
  ASSERT_GT(mute->Port(), 0);
  ASSERT_GT(hang->Port(), 0);
  const auto local = [](int port) { return "127.0.0.1:" + std::to_string(port); };
  const std::string closed = local(ClosedLoopbackPort());
  struct Case {
    const char* what;
    std::string server;  // empty: where the environment points, a socket that does not exist
    std::string told;
  } cases[] = {
      {"no socket", "", "The print service does not answer (/nonexistent/velmora-cups.sock)"},
      {"nothing listens on the port", closed, "No print service is running at " + closed},
      {"the connection is closed unanswered", local(mute->Port()),
       "The print service does not answer (" + local(mute->Port()) + ")"},
      {"the connection is taken and never answered", local(hang->Port()),
       "The print service does not answer (" + local(hang->Port()) + ")"},
      {"a scheduler without queues", local(empty->Port()), "No printer is set up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cupsSetServer(c.server.empty() ? nullptr : c.server.c_str());
    EXPECT_TRUE(plat::Printer().Printers().empty());
    EXPECT_EQ(plat::NoPrinterReason(), c.told);
  }
  cupsSetServer(nullptr);
}

// A service that takes the connection and never answers is not waited for as the print client
// would, minutes on end with the caller's events stopped: each question returns, the events going
// on meanwhile, and what the user is told names where the service was looked for.
TEST(WithoutPrinter, AServiceThatNeverAnswersIsWaitedForAFewSecondsWithTheEventsGoingOn) {
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(hang.Port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(hang.Port());
  const std::string told = "The print service does not answer (" + address + ")";
  cupsSetServer(address.c_str());
  bool asking = true, events_meanwhile = false;
  QTimer::singleShot(0, [&] { events_meanwhile = asking; });
  EXPECT_TRUE(plat::Printer().Printers().empty());
  asking = false;
  EXPECT_TRUE(events_meanwhile);
  EXPECT_EQ(plat::NoPrinterReason(), told);
  EXPECT_EQ(plat::Printer().PrinterIndex(), -1);
  try {
    plat::Printer().SetPrinterIndex(0);
    ADD_FAILURE() << "no error";
  } catch (const plat::EPrinter& error) {
    EXPECT_EQ(error.what(), told);
  }
  cupsSetServer(nullptr);
}

TEST(WithoutPrinter, PreviewShowsAnEmptyPageAndKeepsEveryValue) {
  const plat::TBitmap bitmap(8, 8, plat::TPixelFormat::pf24bit);
  TPrintSettings settings;
  settings.left_cm = 1.25;
  settings.top_cm = 2.5;
  settings.scale = 150;
  settings.fit = true;
  settings.centre = true;
  settings.paper_code = 9;
  TfPrintPreview form;
  form.Load(settings, bitmap, 80, 60, 0);
  form.Ontmr1Timer();  // nothing to re-read, and no error
  const TPrintSettings shown = form.Values();
  EXPECT_EQ(shown.left_cm, 1.25);
  EXPECT_EQ(shown.top_cm, 2.5);
  EXPECT_EQ(shown.scale, 150);
  EXPECT_EQ(shown.paper_code, 9);
  const QImage page = form.findChild<QLabel*>("imgPrev")->pixmap().toImage();
  ASSERT_EQ(page.size(), QSize(441, 441));
  EXPECT_EQ(page.pixelColor(0, 0), QColor(Qt::black));      // the border
  EXPECT_EQ(page.pixelColor(220, 220), QColor(Qt::white));  // and nothing on the page
}

}  // namespace
}  // namespace pictavo
