// The about box shows the version record; its picture and web address hand the home page to the
// desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/shell/about.h"
#include "app/shell/paths.h"
#include "app/shell/version_record.h"
#include "desktop_opener_stand_in.h"
#include "recording_ui.h"

namespace {

using namespace shell;

// VersionText puts "Version " before the three numbers joined with dots, keeping each as written:
// 10, 11, 0 gives "Version 10.11.0", with the zero revision shown.
TEST(AboutBox, VersionJoinsThreeNumbers) {
  EXPECT_EQ(VersionText(2, 0, 15), "Version 2.0.15");
  EXPECT_EQ(VersionText(10, 11, 0), "Version 10.11.0");
}

// The application name is set first because the title label must carry it; every other label is
// compared with its field in the version record, and the version line is rebuilt from the record's
// three numbers.
TEST(AboutBox, EveryLabelComesFromTheVersionRecord) {
  QCoreApplication::setApplicationName("VelmoraJPEG2000B");
  frmAbout about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.lblTitle->text(), "VelmoraJPEG2000B");
  EXPECT_EQ(about.lblEdition->text(), version::kEdition);
  EXPECT_EQ(about.lblVersion->text(),
            QStringLiteral("Version ") + QString::number(version::kMajor) + "." +
                QString::number(version::kMinor) + "." + QString::number(version::kRevision));
  EXPECT_EQ(about.lblDescription->text(), version::kDescription);
  EXPECT_EQ(about.lblTrademark->text(), version::kTrademarks);
  EXPECT_EQ(about.lblCompany->text(), version::kCompany);
  EXPECT_EQ(about.lblCopyright->text(), version::kLegalNotice);
  EXPECT_EQ(about.lblTarnwick->text(), version::kHomePage);
  // An empty record field would pass the equality checks above, so these four labels must also not
  // be blank.
  for (const QLabel* label :
       {about.lblDescription, about.lblTrademark, about.lblCompany, about.lblCopyright})
    EXPECT_FALSE(label->text().isEmpty());
  // A null pixmap means the picture was never loaded into the label.
  EXPECT_FALSE(about.Image1->pixmap().isNull());
}

TEST(AboutBox, PictureAndAddressOpenTheHomePageAndOkCloses) {
  RecordingUi ui;
  frmAbout about(nullptr);
  about.show();
  QTest::mouseClick(about.Image1, Qt::LeftButton);
  QTest::mouseClick(about.lblTarnwick, Qt::LeftButton);
  // One click on the picture and one on the address give the home page twice, in click order.
  EXPECT_EQ(ui.opened, (std::vector<QString>{version::kHomePage, version::kHomePage}));
  QTest::mouseClick(about.cmdOK, Qt::LeftButton);
  // OK must both hide the box and leave its result Accepted.
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The help items on a desktop where nothing opens what they hand on, or with an xdg-open that
// gives up as the real one does without a browser, or one that takes the target.
class HelpMenuOpener : public testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    // gstrHelpFile points into the temporary folder, so help item 3 hands on a path the test knows
    // and can look for in the messages.
    gstrHelpFile = desktop_.FilePath("share/VelmoraJPEG2000B/Help.html");
  }

  // Runs help item `index`; the texts of the message boxes that follow are in shown_.
  void RunItem(int index) {
    // MessagesOf answers each box as it opens and waits for any opener process to end, so shown_
    // holds every message this item raised.
    shown_ = DesktopOpenerStandIn::MessagesOf([index] { mnuAbout_Click(nullptr, index); });
  }

  DesktopOpenerStandIn desktop_;
  QStringList shown_;
};

// Items 0, 1 and 3 hand on the tutorial page, the home page and the help file; with an empty
// search path each must raise exactly one message naming its own target and mentioning xdg-open.
TEST_F(HelpMenuOpener, NothingToOpenWithIsSaidWithWhatWasToBeOpened) {
  struct Case {
    int index;
    QString target;
  };
  const QString home = QString::fromUtf8(version::kHomePage);
  const QString tutorials = QString::fromUtf8(version::kTutorialPage);
  for (const Case& c : {Case{0, tutorials}, Case{1, home}, Case{3, gstrHelpFile}}) {
    SCOPED_TRACE(c.target.toStdString());
    RunItem(c.index);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains(c.target)) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains("xdg-open is installed")) << shown_[0].toStdString();
  }
}

TEST_F(HelpMenuOpener, AnOpenerThatGivesUpIsSaidWithItsReason) {
  // The script writes its reason to standard error and exits with 3; the expected message is
  // "Could not open <target>: " followed by that text, so the reason comes from the opener's own
  // output.
  desktop_.InstallXdgOpen("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
  RunItem(3);
  ASSERT_EQ(shown_.size(), 1);
  EXPECT_EQ(shown_[0], "Could not open " + gstrHelpFile +
                           ": xdg-open: no method available for opening '" + gstrHelpFile + "'");
}

TEST_F(HelpMenuOpener, AnOpenerThatTakesTheTargetLeavesNoMessage) {
  // The script writes its first argument to the file "handed", which is read back below to prove
  // the exact home page address was passed.
  desktop_.InstallXdgOpen("printf %s \"$1\" > '" + desktop_.FilePath("handed") + "'");
  RunItem(1);
  EXPECT_TRUE(shown_.isEmpty());
  QFile handed(desktop_.FilePath("handed"));
  ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(handed.readAll()), QString::fromUtf8(version::kHomePage));
}

}  // namespace
