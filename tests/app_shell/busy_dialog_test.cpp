/*
 * Drives RunWithBusyDialog over ten items, each of whose callbacks gets the live frmStatus, and
 * checks how a Cancel (a click, Return, events queued for later, or the caller's own request) ends
 * the run and which BusyRunEnd it reports. TenItems records, from inside each item, the message
 * shown, the items done and the dialog's state just after a press, so the checks run once the call
 * returns. gbCancel is a global shared by every run, so the fixture clears it before each test and
 * the tests check that a run leaves it spent. A QPointer to the dialog shows whether the run
 * destroyed it, including when an item throws.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "app/shell/busy_dialog.h"
#include "app/shell/busy_pointer.h"
#include "app_shell/queued_click.h"

namespace {

using namespace shell;

// Names count from one, so index 0 is "item 1.tif"; the dialog's message for each item must match
// this name.
QString ItemName(int i) {
  return QStringLiteral("item %1.tif").arg(i + 1);
}

// Ten items under the busy dialog; `during` runs inside the processing of the item it names.
struct TenItems {
  // -1 matches no index, so by default press never runs and the run should do all ten items.
  int pressAt = -1;
  std::function<void(frmStatus&)> press;
  std::vector<int> processed;
  std::vector<QString> messages;
  QString statusAfterPress;
  QString messageAfterPress;
  bool cancelEnabledAfterPress = true;
  // QPointer turns null when the dialog is deleted, which lets the checks see after the run that
  // it was unloaded.
  QPointer<frmStatus> dialog;
  bool wasVisible = false;

  BusyRunEnd Run(QWidget* owner) {
    return RunWithBusyDialog(owner, 10, ItemName, [this](int i, frmStatus& status) {
      dialog = &status;
      wasVisible = status.isVisible();
      // Read before any press, this is the name of the item being processed.
      messages.push_back(status.lblMessage->text());
      if (i == pressAt) {
        press(status);
        statusAfterPress = status.lblStatus->text();
        messageAfterPress = status.lblMessage->text();
        cancelEnabledAfterPress = status.cmdCancel->isEnabled();
      }
      // Pushed after the press, so the item during which Cancel was pressed still counts as
      // processed.
      processed.push_back(i);
    });
  }
};

std::vector<int> FirstItems(int n) {
  std::vector<int> items(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) items[static_cast<size_t>(i)] = i;
  return items;
}

class BusyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.show();
    // gbCancel is global, and an earlier test may have left it set.
    gbCancel = false;
  }
  QWidget owner_;
};

TEST_F(BusyDialogTest, ShowsItsCaptionAndTextsWithoutBlockingOverItsOwner) {
  frmStatus dialog(&owner_);
  EXPECT_EQ(dialog.windowTitle(), "Processing...");
  EXPECT_EQ(dialog.lblStatus->text(), "Please wait..... your request is being processed");
  EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
  EXPECT_TRUE(dialog.cmdCancel->isDefault());
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.parentWidget(), &owner_);
}

TEST_F(BusyDialogTest, CancelDuringTheThirdItemFinishesItStopsAndTheNextRunDoesAll) {
  TenItems first;
  first.pressAt = 2;
  first.press = [](frmStatus& s) { QTest::mouseClick(s.cmdCancel, Qt::LeftButton); };
  EXPECT_EQ(first.Run(&owner_), BusyRunEnd::kCancelled);
  // Cancel pressed in item 2 lets that item finish and skips the rest: items 0, 1 and 2, and
  // kCancelled.
  EXPECT_EQ(first.processed, FirstItems(3));
  EXPECT_EQ(first.messages, (std::vector<QString>{"item 1.tif", "item 2.tif", "item 3.tif"}));
  EXPECT_EQ(first.statusAfterPress, "Please wait...... cancelling operaration");
  EXPECT_EQ(first.messageAfterPress, "Cancelling...");
  EXPECT_FALSE(first.cancelEnabledAfterPress);
  EXPECT_TRUE(first.wasVisible);
  // The run clears the flag it acted on, which is why the second run below goes through all ten
  // items.
  EXPECT_FALSE(gbCancel);
  EXPECT_TRUE(first.dialog.isNull()) << "the dialog is unloaded";

  TenItems second;
  EXPECT_EQ(second.Run(&owner_), BusyRunEnd::kFinished);
  EXPECT_EQ(second.processed, FirstItems(10));
}

// A Cancel that comes during the last item, or whose release is still queued when it ends, is
// not lost: the run says it was cancelled after its last item, and the flag is spent.
TEST_F(BusyDialogTest, CancelDuringTheLastItemIsNotLost) {
  struct Case {
    const char* what;
    std::function<void(frmStatus&)> press;
  };
  std::vector<Case> cases = {
      {"clicked", [](frmStatus& s) { QTest::mouseClick(s.cmdCancel, Qt::LeftButton); }},
      {"both halves queued",
       [](frmStatus& s) {
         // Posted halves are delivered only when events are next processed, which may be after the
         // last item's callback returns.
         PostClickHalf(s.cmdCancel, QEvent::MouseButtonPress);
         PostClickHalf(s.cmdCancel, QEvent::MouseButtonRelease);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TenItems run;
    run.pressAt = 9;
    run.press = c.press;
    // At item 9 there is no next item left to skip, so kCancelledAfterLast is what tells this
    // apart from kFinished.
    EXPECT_EQ(run.Run(&owner_), BusyRunEnd::kCancelledAfterLast);
    EXPECT_EQ(run.processed, FirstItems(10));
    EXPECT_FALSE(gbCancel);
  }
  // Pressed during the ninth item, released during the tenth: the click is whole after it.
  std::vector<int> processed;
  EXPECT_EQ(RunWithBusyDialog(&owner_, 10, ItemName,
                              [&processed](int i, frmStatus& s) {
                                processed.push_back(i);
                                // Pressed in item 8 and released in item 9, the click is complete
                                // only after the tenth item, so all ten run.
                                if (i == 8) PostClickHalf(s.cmdCancel, QEvent::MouseButtonPress);
                                if (i == 9) PostClickHalf(s.cmdCancel, QEvent::MouseButtonRelease);
                              }),
            BusyRunEnd::kCancelledAfterLast);
  EXPECT_EQ(processed, FirstItems(10));
  EXPECT_FALSE(gbCancel);
}

// A picture loading holds the user's input off (the basket print shows each row so): a Cancel
// pressed meanwhile, queued for the button or given to the dialog's window by the window system,
// still reaches the dialog, while a press anywhere else is dropped.
TEST_F(BusyDialogTest, ACancelPressedWhileInputIsHeldOffIsKept) {
  for (const bool throughWindow : {false, true}) {
    SCOPED_TRACE(throughWindow ? "through the window" : "queued for the button");
    frmStatus status(&owner_);
    status.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QPushButton other(QStringLiteral("Other"));
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    {
      // Both clicks are posted while heldOff lives; the checks after this block show that the
      // Cancel click still set gbCancel and the other button's click was dropped.
      const InputHeldOff heldOff;
      for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        PostClickHalf(&other, type);
        if (!throughWindow) PostClickHalf(status.cmdCancel, type);
      }
      if (throughWindow)
        QTest::mouseClick(status.windowHandle(), Qt::LeftButton, {},
                          status.cmdCancel->mapTo(&status, status.cmdCancel->rect().center()));
    }
    EXPECT_TRUE(gbCancel);
    EXPECT_EQ(otherClicks, 0);
    // No run spends the flag here, so it is cleared by hand before the next pass.
    gbCancel = false;
  }
}

TEST_F(BusyDialogTest, EnterPressesCancelAndEscapeDoesNothing) {
  TenItems run;
  run.pressAt = 2;
  run.press = [](frmStatus& s) {
    // Escape must neither set the flag nor close the dialog; Return then presses Cancel as the
    // default button.
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_FALSE(gbCancel);
    EXPECT_TRUE(s.isVisible());
    QTest::keyClick(&s, Qt::Key_Return);
  };
  EXPECT_EQ(run.Run(&owner_), BusyRunEnd::kCancelled);
  EXPECT_EQ(run.processed, FirstItems(3));
}

TEST_F(BusyDialogTest, FlagLeftSetBeforeARunDoesNotStopIt) {
  // A flag left set from before must not stop a new run: all ten items are processed.
  gbCancel = true;
  TenItems run;
  EXPECT_EQ(run.Run(&owner_), BusyRunEnd::kFinished);
  EXPECT_EQ(run.processed, FirstItems(10));
}

// The caller's own request is asked after the yield, as Cancel is: it stops before the next item.
TEST_F(BusyDialogTest, CallersOwnRequestStopsBeforeTheNextItem) {
  bool requested = false;
  std::vector<int> processed;
  int asked = 0;
  EXPECT_EQ(RunWithBusyDialog(
                &owner_, 10, ItemName,
                [&](int i, frmStatus&) {
                  processed.push_back(i);
                  // The request set during item 3 lets that item finish and stops the run before
                  // item 4, giving four items processed.
                  if (i == 3) requested = true;
                },
                [&] {
                  ++asked;
                  return requested;
                }),
            BusyRunEnd::kCancelled);
  EXPECT_EQ(processed, FirstItems(4));
  EXPECT_EQ(asked, 5);
  EXPECT_FALSE(gbCancel);
}

TEST_F(BusyDialogTest, FailingItemStillUnloadsTheDialog) {
  QPointer<frmStatus> seen;
  EXPECT_THROW(RunWithBusyDialog(&owner_, 10, ItemName,
                                 [&](int, frmStatus& status) {
                                   seen = &status;
                                   throw std::runtime_error("item failed");
                                 }),
               std::runtime_error);
  // The exception reaches the caller, yet the pointer is null, so the dialog is destroyed while
  // the exception leaves the run.
  EXPECT_TRUE(seen.isNull());
}

}  // namespace
