// The basket's scan button as a user meets it when a scanner misbehaves: clicked again while it
// scans, a network scanner (saned on loopback serving SANE's test backend) switched off while the
// Select Source dialog is open, or gone after the user chose it beside a local test scanner.
// scanimage on the same device and ImageMagick's compare are the referees for the written pages.
#include <QElapsedTimer>

#include "app_dispatch/basket_scan_fixture.h"

namespace {

using velmora_test::BasketScanTest;
using velmora_test::Hand;
using velmora_test::HandName;
using velmora_test::TSaned;

// A second click, or Space, while the page arrives is ignored: the page comes whole into one
// file and one row, nothing is said, and the next scan works.
TEST_F(BasketScanTest, PressingScanAgainWhileAPageArrivesIsIgnoredAndTheNextScanWorks) {
  Configure(false);
  int pages = 0;
  for (const Hand again : {Hand::Mouse, Hand::Keyboard}) {
    SCOPED_TRACE(HandName(again));
    bool pressed_again = false;
    velmora_test::WhenShown(QStringLiteral("scanProgress"), [&, again](QWidget&) {
      pressed_again = true;
      PressScan(again);
    });
    PressScan(Hand::Mouse);
    ++pages;
    EXPECT_TRUE(pressed_again);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
    ui_.messages.clear();
    ASSERT_EQ(Rows(), pages);
    ASSERT_EQ(Written().size(), pages) << Written().join(' ').toStdString();
    ExpectScannerPage(Page(pages), "test:0");
  }
  PressScan(Hand::Keyboard);
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
  ASSERT_EQ(Rows(), pages + 1);
  ExpectScannerPage(Page(pages + 1), "test:0");
}

// The network scanner switched off while Select Source is open: whichever entry is confirmed,
// by mouse or keyboard, the user is told why nothing was scanned, nothing is written, and the
// next scan scans the scanner that is left.
TEST_F(BasketScanTest, AScannerSwitchedOffWhileSelectSourceIsOpenIsToldAndTheNextScanWorks) {
  Configure(true);
  int pages = 0;
  for (const bool local : {false, true})
    for (const Hand hand : {Hand::Mouse, Hand::Keyboard}) {
      SCOPED_TRACE(std::string(local ? "local " : "network ") + HandName(hand));
      TSaned saned(address_, {});
      ui_.messages.clear();
      WhenChoosing([&] { saned.Kill(); }, EntryOf(local), hand);
      EXPECT_NO_THROW(PressScan(Hand::Mouse));
      EXPECT_EQ(Rows(), pages);
      EXPECT_EQ(Written().size(), pages) << Written().join(' ').toStdString();
      ASSERT_EQ(ui_.messages.size(), 1u);
      const QString told = ui_.messages[0].text;
      EXPECT_TRUE(told.startsWith(QStringLiteral("No image was scanned.\r\n")))
          << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("switched off or disconnected")))
          << told.toStdString();
      EXPECT_FALSE(told.contains(QStringLiteral("cancelled"))) << told.toStdString();

      ui_.messages.clear();
      PressScan(hand);
      ++pages;
      EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
      ASSERT_EQ(Rows(), pages);
      ExpectScannerPage(Page(pages), "test:0");
    }
}

// The user chose the network scanner; once it is gone and the local one is the only one left,
// a scan asks before it scans the local one, and says which: No scans nothing, Yes scans it, and
// from then on the local one is the chosen scanner.
TEST_F(BasketScanTest, TheChosenScannerGoneTheScanAsksBeforeUsingTheOneLeft) {
  Configure(true);
  TSaned saned(address_, {});
  const int network = EntryOf(false);
  const QString chosen = ScannerNames().value(network);
  WhenChoosing([] {}, network, Hand::Keyboard);
  PressScan(Hand::Mouse);
  ASSERT_EQ(Rows(), 1);
  ExpectScannerPage(Page(1), NetworkDevice());
  ASSERT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();

  saned.Kill();
  const QStringList left = ScannerNames();
  ASSERT_EQ(left.size(), 1);
  for (const bool yes : {false, true}) {
    ui_.messages.clear();
    ui_.yesNoAnswer = yes;
    PressScan(Hand::Mouse);
    ASSERT_EQ(ui_.messages.size(), 1u) << (yes ? "yes" : "no");
    const RecordedMessage& asked = ui_.messages[0];
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_TRUE(asked.text.contains(chosen)) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(left[0])) << asked.text.toStdString();
  }
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Written().size(), 2) << Written().join(' ').toStdString();
  ExpectScannerPage(Page(2), "test:0");

  ui_.messages.clear();
  PressScan(Hand::Keyboard);
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
  ASSERT_EQ(Rows(), 3);
  ExpectScannerPage(Page(3), "test:0");
}

// A network scanner, the only one configured, whose feeder jams, then switched off: the jam is
// told for the scan that jammed, and each scan after it says that no scanner was found.
TEST_F(BasketScanTest, AJamIsToldForTheScanThatJammedOnly) {
  Configure(true);
  std::ofstream(sane_.filePath("dll.conf").toStdString()) << "net\n";
  TSaned saned(address_, {{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
  PressScan(Hand::Mouse);
  ASSERT_EQ(ui_.messages.size(), 1u);
  const QString jammed = ui_.messages[0].text;
  EXPECT_TRUE(jammed.startsWith(QStringLiteral("No image was scanned.\r\n")))
      << jammed.toStdString();
  EXPECT_TRUE(jammed.contains(QStringLiteral("jammed"))) << jammed.toStdString();
  saned.Kill();
  for (int scan = 1; scan <= 2; ++scan) {
    SCOPED_TRACE(scan);
    ui_.messages.clear();
    PressScan(Hand::Mouse);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text.toStdString(),
              "No scanner or camera was found.\r\nConnect the device, switch it on and try again.");
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(Written().isEmpty()) << Written().join(' ').toStdString();
}

// The network scanner stops answering (it keeps its connection) while Select Source is open: the
// choice waits for the listing after it one bound, offering Cancel as every scanner wait does,
// and the message names the scanner that stopped, as does the next scan's, at once.
TEST_F(BasketScanTest, AScannerStoppedWhileSelectSourceIsOpenIsNamedAsStopped) {
  Configure(true);
  constexpr int kAnswerMs = 3000;
  ::setenv("VELMORA_SANE_ANSWER_MS", std::to_string(kAnswerMs).c_str(), 1);
  TSaned saned(address_, {});
  WhenChoosing([&saned] { saned.Stop(); }, EntryOf(false), Hand::Mouse);
  bool offered = false;
  velmora_test::WhenShown(QStringLiteral("scannerWait"), [&offered](QWidget&) { offered = true; });
  PressScan(Hand::Mouse);
  EXPECT_TRUE(offered) << "the wait after the choice offered no Cancel";
  const QString told = ExpectOneMessageThatTheScannerStopped();
  EXPECT_TRUE(told.startsWith(QStringLiteral("No image was scanned.\r\n"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("changed"))) << told.toStdString();
  ui_.messages.clear();
  QElapsedTimer took;
  took.start();
  PressScan(Hand::Mouse);
  EXPECT_LT(took.elapsed(), kAnswerMs) << "the next scan waited on the stopped scanner again";
  ExpectOneMessageThatTheScannerStopped();
}

// A network scanner that stopped answering before the first listing leaves nothing to scan
// with: the message says why, rather than only asking the user to connect a scanner.
TEST_F(BasketScanTest, AScannerStoppedBeforeTheListingIsNamedAsWhyNoneWasFound) {
  Configure(true);
  ::setenv("VELMORA_SANE_ANSWER_MS", "4000", 1);
  TSaned saned(address_, {});
  saned.Stop();
  PressScan(Hand::Mouse);
  const QString told = ExpectOneMessageThatTheScannerStopped();
  EXPECT_TRUE(told.startsWith(QStringLiteral("No scanner or camera was found.\r\n")))
      << told.toStdString();
}

// A network scanner listed once that then stops answering (it keeps its connection): the scan
// waits for it one bound in all, offers no scanner the listing could not reach (Select Source
// does not show), and says once why none was found.
TEST_F(BasketScanTest, AScannerThatStoppedAfterItWasListedHoldsTheScanOneBoundAndIsNotOffered) {
  Configure(true);
  constexpr int kAnswerMs = 3000;
  ::setenv("VELMORA_SANE_ANSWER_MS", std::to_string(kAnswerMs).c_str(), 1);
  TSaned saned(address_, {});
  ASSERT_EQ(ScannerNames().size(), 2);
  saned.Stop();
  bool offered = false;
  velmora_test::WhenShown(QStringLiteral("sources"), [&offered](QWidget& dialog) {
    offered = true;
    dialog.close();
  });
  QElapsedTimer took;
  took.start();
  PressScan(Hand::Mouse);
  const int64_t waited = took.elapsed();
  EXPECT_FALSE(offered) << "Select Source offered the scanners of an earlier listing";
  EXPECT_LT(waited, 2 * kAnswerMs) << "the scan waited on the stopped scanner more than once";
  const QString told = ExpectOneMessageThatTheScannerStopped();
  EXPECT_TRUE(told.startsWith(QStringLiteral("No scanner or camera was found.\r\n")))
      << told.toStdString();
}

}  // namespace
