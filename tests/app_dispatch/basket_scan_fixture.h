#pragma once
// The basket's scan button on a real main window, with SANE's test backend on this machine and,
// when a case asks, saned on loopback as a network scanner.
#include <sys/prctl.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <fstream>
#include <string>

#include "app_dispatch/output_fixture.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/text.h"
#include "scan_sane/saned_fixture.h"
#include "support/test_files.h"
#include "support/when_shown.h"

namespace velmora_test {

// A page of the test backend handed over in parts a fifth of a second apart, so that it is
// still arriving while the test acts.
inline constexpr char kSlowPage[] = "resolution 100\nread-delay true\nread-delay-duration 200000\n";

// How a user works a control: with the mouse or with the keyboard.
enum class Hand { Mouse, Keyboard };

inline const char* HandName(Hand hand) {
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

  // Expects that nothing was scanned or written and that one message said why: the scanner
  // stopped answering. The message, or nothing when there was not one.
  QString ExpectOneMessageThatTheScannerStopped() const {
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(Written().isEmpty()) << Written().join(' ').toStdString();
    if (ui_.messages.size() != 1u) {
      ADD_FAILURE() << ui_.messages.size() << " messages were shown";
      return {};
    }
    const QString told = ui_.messages[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("stopped answering"))) << told.toStdString();
    return told;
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

}  // namespace velmora_test
