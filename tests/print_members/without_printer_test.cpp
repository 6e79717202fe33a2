// Printing through the control when no printer can be reached.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "activex/member_client.h"

namespace pictavo {
namespace {

using velmora_test::MemberCall;
using velmora_test::TCallValue;
using velmora_test::TestImageBox;

// With the preview or without, the missing printer is said before anything opens or starts.
TEST(PrintWithoutPrinter, SaysNoPrinterIsSetUpBeforeThePreviewOpens) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "with the preview" : "without the preview");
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
    EXPECT_EQ(outcome.message, "No printer is set up");
    EXPECT_NE(call.result, TCallValue(int64_t{1}));
    EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{20}));
  }
}

}  // namespace
}  // namespace pictavo
