// The settings window on the offscreen platform: what it shows from the store, what "Ok" and
// "Cancel" store, and how its text boxes keep in step with their arrows.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/output/players/screensaver/setting_dialog.h"
#include "app/shell/version_record.h"
#include "app_shell/desktop_opener_stand_in.h"
#include "app_shell/modal_helper.h"
#include "support/full_disk.h"
#include "support/qstring_print.h"
#include "support/test_files.h"

namespace players::screensaver {
namespace {

struct Dialog {
  QTemporaryDir dir;
  // Declared after dir, so the INI file is created inside the temporary folder.
  QSettings store{dir.filePath("saver.ini"), QSettings::IniFormat};
  // Built only in Open, so a test can seed the store before the dialog reads it.
  std::unique_ptr<SettingDialog> dialog;
  void Open() {
    dialog = std::make_unique<SettingDialog>(store);
    dialog->show();
    // Makes the dialog the active window, so the focus changes and key clicks below reach it.
    QApplication::setActiveWindow(dialog.get());
  }
  QString Stored(const char* key) {
    // The sync picks up what the dialog stored before the value is read.
    store.sync();
    return store.value(QStringLiteral("SETTINGS/") + key).toString();
  }
};

TEST(SettingDialog, ShowsTheDialogDefaultsFromAnEmptyStore) {
  Dialog d;
  d.Open();
  EXPECT_EQ(d.dialog->windowTitle(), "Setting - Fireworks");
  EXPECT_EQ(d.dialog->tTailLength->text(), "30");
  // The dialog's launch-rate default is 100, not the player's 200, and its arrows go up to 5000.
  EXPECT_EQ(d.dialog->tLaunchRate->text(), "100");
  EXPECT_EQ(d.dialog->tRocketSpeed->text(), "20");
  EXPECT_EQ(d.dialog->tTransition->text(), "3");
  EXPECT_EQ(d.dialog->VLaunchRate->maximum(), 5000);
  EXPECT_EQ(d.dialog->BackColour(), kDefaultBgColor);
  // Mono Color and Multi Colors are ticked by default.
  const bool ticked[] = {true, false, false, false, true};
  const char* captions[] = {"Mono Color", "Smiley", "Star", "Spiral", "Multi Colors"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.dialog->chkShape[i]->isChecked(), ticked[i]) << i;
    EXPECT_EQ(d.dialog->chkShape[i]->text(), captions[i]);
  }
  EXPECT_TRUE(d.dialog->chkPlayMusic->isChecked());
  EXPECT_FALSE(d.dialog->chkUseDesktop->isChecked());
}

TEST(SettingDialog, OkStoresEveryValueWithMonoColourWhenNoKindIsTicked) {
  Dialog d;
  d.store.setValue("SETTINGS/RocketSpeed", "7");
  d.Open();
  // With every kind cleared, Ok still stores ShowRegular=1, and the RocketSpeed 7 seeded before
  // Open is kept.
  for (QCheckBox* box : d.dialog->chkShape) box->setChecked(false);
  d.dialog->chkUseDesktop->setChecked(true);
  d.dialog->VTailLength->setValue(12);
  QTest::mouseClick(d.dialog->SaveSettings, Qt::LeftButton);
  EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
  const std::pair<const char*, const char*> stored[] = {
      {"TailLength", "12"}, {"LaunchRate", "100"}, {"RocketSpeed", "7"},       {"Transition", "3"},
      {"ShowRegular", "1"}, {"ShowSmiley", "0"},   {"ShowStar", "0"},          {"ShowSpiral", "0"},
      {"ShowRandom", "0"},  {"UseDesktop", "1"},   {"BgColor", "-2147483641"}, {"PlayMusic", "1"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(d.Stored(key), value) << key;
}

// "Ok" on a disk with no room left: the settings file stays byte for byte, a message says why, and
// the window stays open for another try or "Cancel". (Written through QSettings, some Qt versions
// left an empty file.)
TEST(SettingDialog, OkOnAFullDiskKeepsTheOldFileSaysWhyAndStaysOpen) {
  // The test needs a small file system of its own and is skipped when none can be mounted.
  QTemporaryDir dir;
  const velmora::test::FullDisk disk(dir.filePath("disk").toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a file system: " << disk.WhyNotMounted();
  const std::string old = "[SETTINGS]\nTailLength=12\nRocketSpeed=7\nPlayMusic=0\n";
  const QString file = QString::fromStdString(disk.Put("saver.ini", old).string());
  // The disk is filled after the old file is written, so any rewrite of it must fail.
  ASSERT_TRUE(disk.Fill());
  QSettings store(file, QSettings::IniFormat);
  SettingDialog dialog(store);
  dialog.show();
  dialog.VTailLength->setValue(40);
  QString said;
  // Records the message box's text and accepts it, so the click below returns.
  WhenModalOpens([&said](QDialog* box) {
    said = static_cast<QMessageBox*>(box)->text();
    box->accept();
  });
  QTest::mouseClick(dialog.SaveSettings, Qt::LeftButton);
  EXPECT_EQ(said, "The settings could not be saved. Cannot write file \"" + file +
                      "\": the disk is full.");
  EXPECT_TRUE(dialog.isVisible());
  // The dialog stays open without accepting, and the old file is unchanged byte for byte.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(velmora::test::ReadAll(disk.Folder() / "saver.ini"), old);
}

TEST(SettingDialog, CancelStoresNothing) {
  Dialog d;
  d.Open();
  // The change made before Cancel is dropped, and the store stays empty.
  d.dialog->VTailLength->setValue(99);
  QTest::mouseClick(d.dialog->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(d.dialog->result(), QDialog::Rejected);
  d.store.sync();
  EXPECT_TRUE(d.store.allKeys().isEmpty());
}

TEST(SettingDialog, TypedNumbersAreClampedAtOnceAndTheArrowsFollow) {
  Dialog d;
  d.Open();
  QLineEdit* tail = d.dialog->tTailLength;
  tail->setFocus();
  QApplication::processEvents();
  // Focus selects the whole text, so the first "30" typed replaces it.
  EXPECT_EQ(tail->selectedText(), "30");
  QTest::keyClicks(tail, "30");
  EXPECT_EQ(tail->text(), "30");
  // 300 is clamped to 255 at once, and the arrows follow.
  QTest::keyClick(tail, '0');
  EXPECT_EQ(tail->text(), "255");
  EXPECT_EQ(d.dialog->VTailLength->value(), 255);
  tail->selectAll();
  // 0 is below the lowest tail length and becomes 1.
  QTest::keyClick(tail, '0');
  EXPECT_EQ(tail->text(), "1");
  EXPECT_EQ(d.dialog->VTailLength->value(), 1);
  // Letters, a minus sign and spaces are rejected, so the text stays "1".
  QTest::keyClicks(tail, "a-x ");
  EXPECT_EQ(tail->text(), "1");
  // Setting the arrows rewrites the text box.
  d.dialog->VTailLength->setValue(40);
  EXPECT_EQ(tail->text(), "40");
  // Return in a box still presses "Ok".
  QTest::keyClick(tail, Qt::Key_Return);
  EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(d.Stored("TailLength"), "40");
}

TEST(SettingDialog, AnEmptiedBoxGetsTheArrowsValueBackSelected) {
  Dialog d;
  d.Open();
  QLineEdit* speed = d.dialog->tRocketSpeed;
  speed->setFocus();
  QApplication::processEvents();
  // The cursor goes after the 0 of "20", so the first Backspace leaves "2".
  speed->setCursorPosition(2);
  QTest::keyClick(speed, Qt::Key_Backspace);
  EXPECT_EQ(speed->text(), "2");
  // Emptying the box puts back the arrows' value, 2, selected so the next key replaces it.
  QTest::keyClick(speed, Qt::Key_Backspace);
  EXPECT_EQ(speed->text(), "2");
  EXPECT_EQ(speed->selectedText(), "2");
  EXPECT_EQ(d.dialog->VRocketSpeed->value(), 2);
}

TEST(SettingDialog, TheTransitionIsClampedOnlyWhenTheBoxIsLeft) {
  Dialog d;
  d.Open();
  QLineEdit* transition = d.dialog->tTransition;
  transition->setFocus();
  QApplication::processEvents();
  // Unlike the tail length, 90 stays in the box while it has focus, and the arrows keep 3.
  QTest::keyClicks(transition, "90");
  EXPECT_EQ(transition->text(), "90");
  EXPECT_EQ(d.dialog->vTransition->value(), 3);
  // Leaving the box clamps the value to 60 and moves the arrows.
  d.dialog->tLaunchRate->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(transition->text(), "60");
  EXPECT_EQ(d.dialog->vTransition->value(), 60);
}

TEST(SettingDialog, TheColourDialogStartsFromTheLastColourAndCancelChangesNothing) {
  Dialog d;
  d.Open();
  QColor started;
  WhenModalOpens([&](QDialog* dialog) {
    auto* colours = qobject_cast<QColorDialog*>(dialog);
    ASSERT_NE(colours, nullptr);
    started = colours->currentColor();
    colours->setCurrentColor(QColor(0x40, 0x80, 0xFF));
    colours->accept();
  });
  EXPECT_TRUE(d.dialog->ChooseColour());
  // With the default background the colour dialog starts at black.
  EXPECT_EQ(started, QColor(Qt::black));
  // Picked red 0x40, green 0x80, blue 0xFF is kept with red in the lowest byte, as 0xFF8040.
  EXPECT_EQ(d.dialog->BackColour(), 0xFF8040u);
  WhenModalOpens([&](QDialog* dialog) {
    started = qobject_cast<QColorDialog*>(dialog)->currentColor();
    qobject_cast<QColorDialog*>(dialog)->setCurrentColor(Qt::white);
    dialog->reject();
  });
  // Cancel returns false and keeps the last chosen colour, which the next opening starts from.
  EXPECT_FALSE(d.dialog->ChooseColour());
  EXPECT_EQ(started, QColor(0x40, 0x80, 0xFF));
  EXPECT_EQ(d.dialog->BackColour(), 0xFF8040u);
  QTest::mouseClick(d.dialog->SaveSettings, Qt::LeftButton);
  EXPECT_EQ(d.Stored("BgColor"), QString::number(0xFF8040));
}

// The makers' address and logo lead to the workbench's home page, the note below them to the
// samples page under it.
TEST(SettingDialog, TheLinksHandTheirPagesToTheDesktop) {
  Dialog d;
  d.Open();
  const QString home = QString::fromUtf8(shell::version::kHomePage);
  // The address label shows the home page itself, and the logo beside it has a picture.
  EXPECT_EQ(d.dialog->lblQuorvex->text(), home);
  EXPECT_FALSE(d.dialog->iQuorvex->pixmap().isNull());
  EXPECT_EQ(d.dialog->lblSample->text(),
            "Learn more about other screensaver plugins available ...");
  DesktopOpenerStandIn desktop;
  // The installed opener appends each page it is handed to the file "handed", one per line.
  desktop.InstallXdgOpen("printf '%s\\n' \"$1\" >> '" + desktop.FilePath("handed") + "'");
  const QStringList shown = DesktopOpenerStandIn::MessagesOf([&d] {
    for (QLabel* link : {d.dialog->lblQuorvex, d.dialog->iQuorvex, d.dialog->lblSample})
      QTest::mouseClick(link, Qt::LeftButton);
  });
  // MessagesOf gathers any message shown during the clicks; none means every page was handed on.
  EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
  QFile handed(desktop.FilePath("handed"));
  ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
  // Each click starts an opener of its own; they may end in any order.
  QStringList pages = QString::fromUtf8(handed.readAll()).split('\n', Qt::SkipEmptyParts);
  // Sorted because the openers may finish in any order.
  pages.sort();
  // The address and the logo both hand over the home page, and the note hands over the
  // screensavers page under it.
  EXPECT_EQ(pages, QStringList({home, home, home + "screensavers/"}));
}

// When nothing opens a page, the user hears so as from the workbench's help menu: no opener at
// all, or one that gives up, named with the page.
TEST(SettingDialog, ALinkNothingOpensIsSaidWithThePage) {
  // The application name becomes the caption of the message, as checked below.
  QCoreApplication::setApplicationName("Garden.scr");
  Dialog d;
  d.Open();
  const QString home = QString::fromUtf8(shell::version::kHomePage);
  struct Case {
    const char* opener;  // empty for none
    QString said;
  } const cases[] = {
      {"", "Could not open " + home + ": no web browser or xdg-open is installed"},
      {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
       "Could not open " + home + ": xdg-open: no method available for opening '" + home + "'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    DesktopOpenerStandIn desktop;
    // An empty opener means that no xdg-open is installed at all.
    if (*c.opener) desktop.InstallXdgOpen(c.opener);
    QStringList captions;
    const QStringList shown = DesktopOpenerStandIn::MessagesOf(
        [&d] { QTest::mouseClick(d.dialog->lblQuorvex, Qt::LeftButton); }, &captions);
    EXPECT_EQ(shown, QStringList{c.said});
    EXPECT_EQ(captions, QStringList{"Garden.scr"});
  }
}

}  // namespace
}  // namespace players::screensaver
