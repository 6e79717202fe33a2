// The settings dialog: the thumbnail boxes' entry rules, what OK writes into the settings record
// and in which state it asks the main window to apply them, Cancel, the tabs and the folder
// pickers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "app/shell/settings_dialog.h"
#include "modal_helper.h"
#include "recording_ui.h"

namespace {

using namespace shell;

class SettingsDialogTest : public ::testing::Test {
 protected:
  // subLoadSetup runs first to settle gstrSetupFile, which TearDown deletes, and the record is
  // then reset to its defaults so that no test depends on the file. The callback given to the
  // dialog counts how often the dialog asks for the settings to be applied. It also copies gSetup
  // at that moment, so a test can see what OK had written before the apply.
  void SetUp() override {
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    subLoadSetup();
    gSetup = DefaultSetupRecord();
    dialog_ = std::make_unique<frmSettings>(nullptr, [this] {
      ++updates_;
      atUpdate_ = gSetup;
    });
    dialog_->subSetup();
    dialog_->show();
    // Focus and key events only reach the widgets of an active window, and processEvents lets the
    // show and the activation settle before the first test step.
    QApplication::setActiveWindow(dialog_.get());
    QApplication::processEvents();
  }
  void TearDown() override {
    // The dialog goes first, and then the settings file that the load wrote.
    dialog_.reset();
    subDeleteSetup();
  }

  // Types into the box from an empty start, then moves the focus on.
  void TypeAndLeave(QLineEdit* box, const QString& keys) {
    // Selecting all and deleting empties the box, which then shows "20" selected, so the typed
    // keys replace that text instead of following it. Moving the focus to the tip box makes the
    // thumbnail box lose focus, which is when it clamps; processEvents delivers that focus change.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
    dialog_->chkAllowTip->setFocus();
    QApplication::processEvents();
  }

  // Messages the dialog shows are read from ui_.messages.
  RecordingUi ui_;
  std::unique_ptr<frmSettings> dialog_;
  int updates_ = 0;
  SetupRecord atUpdate_;
};

// The defaults give 40 as the folder thumbnail width and select the first file-size option. OK is
// the default button, so Enter reaches it. The shortcut list holds exactly three fixed rows, and
// only the General pane shows when the dialog opens.
TEST_F(SettingsDialogTest, OpensWithTheRecordsValuesAndTheFixedShortcuts) {
  EXPECT_EQ(dialog_->windowTitle(), "Settings");
  EXPECT_TRUE(dialog_->chkAllowTip->isChecked());
  EXPECT_EQ(dialog_->txtFolderThumbnailWidth->text(), "40");
  EXPECT_TRUE(dialog_->optFileSize[0]->isChecked());
  EXPECT_FALSE(dialog_->chkFolderFullRowSelect->isChecked());
  EXPECT_TRUE(dialog_->cmdOK->isDefault());
  QTreeWidget* list = dialog_->lvShortcuts;
  ASSERT_EQ(list->topLevelItemCount(), 3);
  const char* expected[3][2] = {{"Add Selected Files to basket", "Enter [Return]"},
                                {"Select all files", "Ctrl + A"},
                                {"Delete selected files from basket", "Delete"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list->topLevelItem(row)->text(0), expected[row][0]);
    EXPECT_EQ(list->topLevelItem(row)->text(1), expected[row][1]);
  }
  EXPECT_TRUE(dialog_->picGeneral->isVisible());
  EXPECT_FALSE(dialog_->picShortcuts->isVisible());
}

TEST_F(SettingsDialogTest, LeavingAThumbnailBoxClampsItsValue) {
  // Values above 300 become 300 and values below 20 become 20, while the bounds themselves are
  // kept: "5" shows as "20", "99999" as "300", and "123" stays.
  const std::pair<const char*, const char*> cases[] = {
      {"500", "300"}, {"5", "20"},  {"0", "20"},   {"99999", "300"},
      {"300", "300"}, {"20", "20"}, {"123", "123"}};
  for (QLineEdit* box : {dialog_->txtFolderThumbnailWidth, dialog_->txtFolderThumbnailHeight})
    for (const auto& [typed, shown] : cases) {
      TypeAndLeave(box, QString::fromLatin1(typed));
      EXPECT_EQ(box->text(), shown) << typed;
    }
}

TEST_F(SettingsDialogTest, LettersAreDroppedAndAnEmptiedBoxShowsTwentySelected) {
  QLineEdit* box = dialog_->txtFolderThumbnailWidth;
  box->setFocus();
  QApplication::processEvents();
  // Focus leaves the caret after "40", at position 2, so two backspaces empty the box. It then
  // shows "20" selected, so the "7" typed next replaces that selection, and the "x" is dropped.
  EXPECT_FALSE(box->hasSelectedText()) << "focus puts the caret at the end";
  EXPECT_EQ(box->cursorPosition(), 2);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "20");
  EXPECT_EQ(box->selectedText(), "20");
  QTest::keyClicks(box, "7x");
  EXPECT_EQ(box->text(), "7");
  box->selectAll();
  // Inserted text keeps only its digits, so "a1b2" becomes "12".
  box->insert("a1b2");  // as a paste does
  EXPECT_EQ(box->text(), "12");
}

TEST_F(SettingsDialogTest, OkWritesTheListOptionsToBothListsBeforeApplyingThem) {
  // The basket values start different from what the dialog will give, so if they match after OK,
  // OK copied the folder list options into the basket list.
  gSetup.BasketListOptions.ThumbnailWidth = 77;
  gSetup.BasketListOptions.FullRowSelect = false;
  dialog_->chkAllowTip->setChecked(false);
  dialog_->chkFolderFullRowSelect->setChecked(true);
  dialog_->optFileSize[1]->setChecked(true);
  TypeAndLeave(dialog_->txtFolderThumbnailWidth, "120");
  TypeAndLeave(dialog_->txtFolderThumbnailHeight, "90");
  QTest::mouseClick(dialog_->cmdOK, Qt::LeftButton);
  // There is a single call, and atUpdate_ holds gSetup as it was inside that call, so these checks
  // show the record was written before the apply was asked for.
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  const SetupRecord& r = atUpdate_;
  EXPECT_EQ(r.TooltipOptions.ShowTooltips, 0);
  EXPECT_EQ(r.FolderListOptions.FileSizeFormat, 1);
  EXPECT_EQ(r.FolderListOptions.ThumbnailWidth, 120);
  EXPECT_EQ(r.FolderListOptions.ThumbnailHeight, 90);
  EXPECT_EQ(r.BasketListOptions.ThumbnailWidth, 120);
  EXPECT_EQ(r.BasketListOptions.ThumbnailHeight, 90);
  EXPECT_TRUE(r.FolderListOptions.FullRowSelect);
  EXPECT_TRUE(r.BasketListOptions.FullRowSelect);
}

TEST_F(SettingsDialogTest, ShortFileSizeStoresZeroAndLongStoresOne) {
  // Option 1 comes first so that picking option 0 afterwards is a change. FileSizeFormat is set to
  // 9 before each OK so that the expected value can only come from OK. Accepting only hides the
  // dialog, so OK can be clicked again.
  for (int option : {1, 0}) {
    dialog_->optFileSize[option]->setChecked(true);
    gSetup.FolderListOptions.FileSizeFormat = 9;
    dialog_->cmdOK->click();
    EXPECT_EQ(gSetup.FolderListOptions.FileSizeFormat, option);
  }
}

// Enter reaches OK, the default button, without the box losing its focus: OK clamps too, and a
// value beyond 16 bits does not stop the program.
TEST_F(SettingsDialogTest, ValueConfirmedWithEnterIsClampedByOk) {
  // Enter reaches OK without the box losing focus, so the leave clamp never runs and OK's own
  // clamp must give these results: 5 becomes 20, 70000 (beyond the 32767 an int16_t holds) becomes
  // 300, and 301 becomes 300.
  const std::pair<const char*, int16_t> cases[] = {{"5", 20}, {"70000", 300}, {"301", 300}};
  for (const auto& [typed, stored] : cases) {
    QLineEdit* box = dialog_->txtFolderThumbnailHeight;
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(typed));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted) << typed;
    EXPECT_EQ(gSetup.FolderListOptions.ThumbnailHeight, stored) << typed;
    EXPECT_EQ(gSetup.BasketListOptions.ThumbnailHeight, stored) << typed;
    // Accepting hides the dialog, and showing it again lets the next case type into it.
    dialog_->show();
  }
}

TEST_F(SettingsDialogTest, CancelAfterEditsChangesNothing) {
  // Encoding the record compares every member at once.
  const std::vector<uint8_t> before = EncodeSetupRecord(gSetup);
  dialog_->chkAllowTip->setChecked(false);
  dialog_->chkFolderFullRowSelect->setChecked(true);
  dialog_->optFileSize[1]->setChecked(true);
  TypeAndLeave(dialog_->txtFolderThumbnailWidth, "250");
  QTest::mouseClick(dialog_->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(updates_, 0);
  EXPECT_EQ(EncodeSetupRecord(gSetup), before);
}

// The scan and capture folders and names show what is in force; OK puts the edits in force,
// Cancel leaves them.
TEST_F(SettingsDialogTest, CaptureAndTwainBoxesShowAndOkSetsTheTargets) {
  gCaptureTarget = {QStringLiteral("/tmp/shots"), QStringLiteral("Shot")};
  gTwainTarget = {QStringLiteral("/tmp/scans"), QStringLiteral("Page")};
  // The targets change after SetUp has already filled the dialog, so it is filled again.
  dialog_->subSetup();
  EXPECT_EQ(dialog_->txtCaptureFolder->text(), QStringLiteral("/tmp/shots"));
  EXPECT_EQ(dialog_->txtCaptureGeneric->text(), QStringLiteral("Shot"));
  EXPECT_EQ(dialog_->txtTwainFolder->text(), QStringLiteral("/tmp/scans"));
  EXPECT_EQ(dialog_->txtTwainGeneric->text(), QStringLiteral("Page"));

  dialog_->txtCaptureGeneric->setText(QStringLiteral("Desk"));
  dialog_->txtTwainFolder->setText(QStringLiteral("/tmp/other"));
  QTest::mouseClick(dialog_->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(gCaptureTarget.GenericName, QStringLiteral("Shot"));
  EXPECT_EQ(gTwainTarget.Folder, QStringLiteral("/tmp/scans"));

  dialog_->txtCaptureGeneric->setText(QStringLiteral("Desk"));
  dialog_->txtTwainFolder->setText(QStringLiteral("/tmp/other"));
  QTest::mouseClick(dialog_->cmdOK, Qt::LeftButton);
  // Only the capture's generic name was edited, so its folder stays, and the scan target likewise
  // keeps its name.
  EXPECT_EQ(gCaptureTarget.Folder, QStringLiteral("/tmp/shots"));
  EXPECT_EQ(gCaptureTarget.GenericName, QStringLiteral("Desk"));
  EXPECT_EQ(gTwainTarget.Folder, QStringLiteral("/tmp/other"));
  EXPECT_EQ(gTwainTarget.GenericName, QStringLiteral("Page"));
}

// A generic name starts the names of the files a scan or capture writes: one that cannot be part
// of a file name is refused at OK, by the mouse or by Enter, saying why, with its tab shown and
// its box ready for another name; nothing is put in force.
TEST_F(SettingsDialogTest, OkRefusesAGenericNameThatCannotBePartOfAFileName) {
  const QString long_name(246, QLatin1Char('n'));
  struct Case {
    QLineEdit* box;
    int tab;
    QString typed, reason;
  };
  const QString characters = QStringLiteral(
      "cannot be part of a file name: a file name cannot hold any of the characters "
      "\\ / : * ? \" < > |.");
  const Case cases[] = {
      {dialog_->txtTwainGeneric, 2, QStringLiteral("Invoice/Dec"), characters},
      {dialog_->txtCaptureGeneric, 1, QStringLiteral("Desk?"), characters},
      {dialog_->txtTwainGeneric, 2, long_name,
       QStringLiteral("cannot be part of a file name: it is too long.")},
  };
  gCaptureTarget = {QStringLiteral("/tmp/shots"), QStringLiteral("Shot")};
  gTwainTarget = {QStringLiteral("/tmp/scans"), QStringLiteral("Page")};
  // Every case runs once with a mouse click on OK and once with Enter from a thumbnail box.
  // subSetup refills the boxes from the targets, which stay "Shot" and "Page" because every case
  // is refused. The tip box is unchecked each round, so ShowTooltips still being 1 shows that OK
  // wrote nothing to the record.
  for (const bool by_keyboard : {false, true})
    for (const Case& c : cases) {
      dialog_->subSetup();
      dialog_->chkAllowTip->setChecked(false);
      TypeAndLeave(c.box, c.typed);
      // Cleared after the typing so that only what OK shows is counted.
      ui_.messages.clear();
      if (by_keyboard) {
        // Enter in a thumbnail box reaches OK, the default button, while the focus stays away from
        // the name's box.
        dialog_->txtFolderThumbnailWidth->setFocus();
        QTest::keyClick(dialog_->txtFolderThumbnailWidth, Qt::Key_Return);
      } else {
        QTest::mouseClick(dialog_->cmdOK, Qt::LeftButton);
      }
      // Only the first 20 characters label a failure, which keeps the 246-character name out of
      // the output.
      const std::string label = c.typed.left(20).toStdString() + (by_keyboard ? " Enter" : " OK");
      EXPECT_TRUE(dialog_->isVisible()) << label;
      EXPECT_EQ(updates_, 0) << label;
      ASSERT_EQ(ui_.messages.size(), 1u) << label;
      EXPECT_EQ(ui_.messages[0].text,
                QStringLiteral("The generic name \"%1\" ").arg(c.typed) + c.reason)
          << label;
      EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Exclamation) << label;
      EXPECT_EQ(gSetup.TooltipOptions.ShowTooltips, 1) << label;
      EXPECT_EQ(gCaptureTarget.GenericName, QStringLiteral("Shot")) << label;
      EXPECT_EQ(gTwainTarget.GenericName, QStringLiteral("Page")) << label;
      // Tab 1 holds the capture boxes and tab 2 holds the scan boxes.
      EXPECT_EQ(dialog_->tbsSettings->currentIndex(), c.tab) << label;
      EXPECT_TRUE(c.box->isVisible()) << label;
      EXPECT_TRUE(c.box->hasFocus()) << label;
      // The whole refused name is selected, so typing replaces it.
      EXPECT_EQ(c.box->selectedText(), c.typed) << label;
    }
  // The name is mended in its box and OK takes it.
  TypeAndLeave(dialog_->txtTwainGeneric, QStringLiteral("Invoice-Dec"));
  QTest::mouseClick(dialog_->cmdOK, Qt::LeftButton);
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(gTwainTarget.GenericName, QStringLiteral("Invoice-Dec"));
}

TEST_F(SettingsDialogTest, EachTabShowsOnlyItsPaneAndAllKeepTheGeneralPanesPlace) {
  // At each of two sizes, every tab shows only its own pane, and that pane sits where the General
  // pane does. The shortcut list fills its pane, and the General pane takes more than half the
  // dialog's width, so the panes grow with the dialog.
  QWidget* panes[] = {dialog_->picGeneral, dialog_->picCapture, dialog_->picTwain,
                      dialog_->picShortcuts};
  for (const QSize size : {QSize(420, 330), QSize(640, 480)}) {
    dialog_->resize(size);
    QApplication::processEvents();
    for (int tab = 0; tab < 4; ++tab) {
      QTabBar* tabs = dialog_->tbsSettings;
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
      for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(panes[pane]->isVisible(), pane == tab) << "tab " << tab << " pane " << pane;
      EXPECT_EQ(panes[tab]->geometry(), dialog_->picGeneral->geometry()) << tab;
    }
    // A child's geometry is in its parent's coordinates and rect() starts at zero, so equal values
    // mean the list covers the whole pane.
    EXPECT_EQ(dialog_->lvShortcuts->geometry(), dialog_->picShortcuts->rect());
    EXPECT_GT(dialog_->picGeneral->width(), size.width() / 2);
  }
}

TEST_F(SettingsDialogTest, BrowsePutsTheChosenFolderInTheBoxAndCancelLeavesIt) {
  QTemporaryDir dir;
  struct Case {
    QLineEdit* box;
    QPushButton* browse;
  };
  for (const Case& c : {Case{dialog_->txtCaptureFolder, dialog_->cmdCaptureBrowse},
                        Case{dialog_->txtTwainFolder, dialog_->cmdTwainBrowse}}) {
    c.box->setText("/keep/this");
    // The handler answers the next modal dialog the browse button opens. This first picker is
    // rejected, so the box must keep its text.
    WhenModalOpens([](QDialog* picker) { picker->reject(); });
    c.browse->click();
    EXPECT_EQ(c.box->text(), "/keep/this");
    WhenModalOpens([&dir](QDialog* picker) {
      auto* files = qobject_cast<QFileDialog*>(picker);
      ASSERT_NE(files, nullptr);
      files->setDirectory(dir.path());
      files->selectFile(dir.path());
      picker->accept();
    });
    c.browse->click();
    // Both paths pass through cleanPath so that differences of form alone, such as a trailing
    // separator, do not count.
    EXPECT_EQ(QDir::cleanPath(c.box->text()), QDir::cleanPath(dir.path()));
  }
}

// A value the panes cannot show makes the fill fail: the settings file goes (the defaults apply at
// the next start), the error is reported, and the second fill's failure reaches the caller.
TEST_F(SettingsDialogTest, FillFailureDeletesTheFileReportsAndFillsOnceMore) {
  // Saving first creates a file whose deletion the test can then see. The error routine is cleared
  // so that the label checked comes from this fill, and the report that opens is closed with
  // done(0).
  subSaveSetup();
  ASSERT_TRUE(QFile::exists(gstrSetupFile));
  gSetup.FolderListOptions.FileSizeFormat = 7;
  gstrErrorRoutine.clear();
  WhenModalOpens([](QDialog* report) { report->done(0); });
  frmSettings dialog(nullptr, {});
  EXPECT_ANY_THROW(dialog.subSetup());
  EXPECT_EQ(gstrErrorRoutine, "frmSettings.subSetup");
  EXPECT_FALSE(QFile::exists(gstrSetupFile));
  EXPECT_EQ(gSetup.FolderListOptions.FileSizeFormat, 7) << "the record in memory stays";
}

}  // namespace
