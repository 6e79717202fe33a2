// The basket's scan button as a user meets it when a scanner misbehaves: clicked again while it
// scans, a network scanner (saned on loopback serving SANE's test backend) switched off while the
// Select Source dialog is open, or gone after the user chose it beside a local test scanner.
// scanimage on the same device and ImageMagick's compare are the referees for the written pages.
#include <sys/prctl.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <fstream>
#include <string>

#include "control/activex/imagebox_interface.h"
#include "output_fixture.h"
#include "platform/base/text.h"
#include "scan_sane/saned_fixture.h"
#include "support/test_files.h"
#include "support/when_shown.h"

namespace {

using velmora_test::OutputFixture;
using velmora_test::TSaned;

// A page of the test backend handed over in parts a fifth of a second apart, so that it is
// still arriving while the test acts.
constexpr char kSlowPage[] = "resolution 100\nread-delay true\nread-delay-duration 200000\n";

// How a user works a control: with the mouse or with the keyboard.
enum class Hand { Mouse, Keyboard };

const char* HandName(Hand hand) {
  return hand == Hand::Mouse ? "mouse" : "keyboard";
}

class BasketScanTest : public OutputFixture {
 protected:
  // SANE reads the folder SANE_CONFIG_DIR names once a process (each case runs in its own) and
  // its files each time it starts: the local test scanner alone, or the network backend beside it.
  void Configure(bool network) {
    const QString base = QStringLiteral(VELMORA_SOURCE_DIR "/tests/scan_sane/sane.d");
    ::setenv("VELMORA_SANE_BASE", base.toLocal8Bit().constData(), 1);
    std::ofstream(sane_.filePath("dll.conf").toStdString()) << (network ? "test\nnet\n" : "test\n");
    std::ofstream(sane_.filePath("test.conf").toStdString())
        << velmora::test::ReadAll((base + "/test.conf").toStdString()) << "number_of_devices 1\n"
        << kSlowPage;
    ::setenv("SANE_CONFIG_DIR", sane_.path().toLocal8Bit().constData(), 1);
    if (!network) return;
    address_ = velmora_test::FreeLoopbackAddress();
    ::setenv("SANE_NET_HOSTS", address_.c_str(), 1);
    ::setenv("SANE_NET_TIMEOUT", "10", 1);
    // saned's connection processes come back to the test to be reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void SetUp() override {
    OutputFixture::SetUp();
    out_ = File("out");
    shell::gTwainTarget = {out_, QStringLiteral("Page")};
  }
  void TearDown() override {
    Box().UnloadTwain();
    OutputFixture::TearDown();
  }

  pictavo::ax::ImageBoxProxy Box() const {
    return pictavo::ax::ImageBoxProxy(window_->ibTemp->Dispatch());
  }
  int Rows() const { return window_->lvPages->topLevelItemCount(); }
  QStringList Written() const { return QDir(out_).entryList(QDir::Files, QDir::Name); }
  QString Page(int n) const { return QDir(out_).filePath(QStringLiteral("Page%1.png").arg(n)); }

  // The names the scanners are listed by: the local one is named after its device.
  QStringList ScannerNames() const {
    QStringList names;
    pictavo::ax::ImageBoxProxy box = Box();
    for (int32_t i = 0, count = box.get_TwainDeviceCount(); i < count; ++i)
      names << QString::fromStdString(box.get_TwainDeviceName(i).Utf8());
    return names;
  }
  static bool IsLocal(const QString& name) { return name.endsWith(QStringLiteral(" test:0")); }
  std::string NetworkDevice() const { return "net:" + address_ + ":test:0"; }

  // Clicks the scan button, or presses Space on it, as the user does.
  void PressScan(Hand hand) {
    QAbstractButton* button = window_->cmdTwainAcquire;
    if (hand == Hand::Mouse) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Space);
    }
  }

  // Picks the entry of the Select Source dialog and confirms it with OK.
  static void PickSource(QWidget& dialog, int entry, Hand hand) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sources"));
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(list && box);
    if (hand == Hand::Mouse) {
      const QRect place = list->visualItemRect(list->item(entry));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
      QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
      return;
    }
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < entry; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
  }
  // When the Select Source dialog shows: `meanwhile`, then the entry picked and confirmed.
  static void WhenChoosing(std::function<void()> meanwhile, int entry, Hand hand) {
    velmora_test::WhenShown(QStringLiteral("sources"), [=](QWidget& dialog) {
      meanwhile();
      PickSource(dialog, entry, hand);
    });
  }
  // The entry of the Select Source dialog, listed as the control lists them, of the local
  // scanner or of the network one.
  int EntryOf(bool local) const {
    const QStringList names = ScannerNames();
    EXPECT_EQ(names.size(), 2);
    return IsLocal(names.value(0)) == local ? 0 : 1;
  }

  // Expects the written page to equal, pixel for pixel, what scanimage scans from the device.
  static void ExpectScannerPage(const QString& path, const std::string& device) {
    const std::string referee =
        QDir::temp().filePath(QStringLiteral("velmora-scan-%1.pnm").arg(::getpid())).toStdString();
    velmora::test::Shell("scanimage -d " + device + " --format=pnm > " + referee);
    const std::string differ = velmora::test::CommandOutput(
        "compare -metric AE '" + path.toStdString() + "' " + referee + " null: 2>&1");
    std::remove(referee.c_str());
    EXPECT_EQ(differ, "0") << path.toStdString() << " against " << device;
  }

  QTemporaryDir sane_;
  std::string address_;
  QString out_;
};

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

// A network scanner that stopped answering before the first listing leaves nothing to scan
// with: the message says why, rather than only asking the user to connect a scanner.
TEST_F(BasketScanTest, AScannerStoppedBeforeTheListingIsNamedAsWhyNoneWasFound) {
  Configure(true);
  ::setenv("VELMORA_SANE_ANSWER_MS", "4000", 1);
  TSaned saned(address_, {});
  saned.Stop();
  PressScan(Hand::Mouse);
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(Written().isEmpty()) << Written().join(' ').toStdString();
  ASSERT_EQ(ui_.messages.size(), 1u);
  const QString told = ui_.messages[0].text;
  EXPECT_TRUE(told.startsWith(QStringLiteral("No scanner or camera was found.\r\n")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("stopped answering"))) << told.toStdString();
}

}  // namespace
