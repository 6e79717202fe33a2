/*
 * Tests the shell's dialog helpers: the file open and save dialogs, which read their title,
 * filter, folder and filter index from globals and write the chosen name, title and filter index
 * back; the colour chooser, which keeps its colour and custom wells from one call to the next; OLE
 * colour conversion; the folder picker; the font list; and the Yes/No question. Each helper blocks
 * in a modal dialog, so WhenModalOpens first registers code that runs on the next modal dialog,
 * checks it, and accepts or rejects it so the helper returns. The globals persist between tests,
 * so FileDialogTest resets them in SetUp.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "modal_helper.h"
#include "platform/graphics/system_colors.h"
#include "recording_ui.h"

namespace {

using namespace shell;

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void.
QFileDialog* AsFileDialog(QDialog* dialog) {
  auto* files = qobject_cast<QFileDialog*>(dialog);
  EXPECT_NE(files, nullptr);
  return files;
}

// What the dialog's Open or Save button does.
void Confirm(QFileDialog* files) {
  static_cast<QDialog*>(files)->accept();
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Label and pattern alternate between the bars, giving three filters; the index written back
    // counts from one, as the tests below show.
    gstrDlgFilter = "Image basket file (*.ibf)|*.ibf|Task basket file (*.tbf)|*.tbf|All files|*.*";
    gstrDlgTitle = "Open Image Basket";
    gstrDlgInitDir = dir_.path();
    glDlgFlags = 5;
    glDlgFilterIndex = 0;
    gstrDlgFileName.clear();
  }
  QTemporaryDir dir_;
};

TEST_F(FileDialogTest, ChosenFilterCarriesOverToTheOtherKindAndCancelKeepsIt) {
  const QString typed =
      dir_.filePath("missing.tbf");  // the open dialog takes names that do not exist
  QStringList shownFilters;
  QString firstSelected;
  WhenModalOpens([&](QDialog* dialog) {
    QFileDialog* files = AsFileDialog(dialog);
    shownFilters = files->nameFilters();
    firstSelected = files->selectedNameFilter();
    EXPECT_EQ(files->windowTitle(), "Open Image Basket");
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    // Value 1 is the second filter, "Task basket file (*.tbf)", and the index written back is 2.
    files->selectNameFilter(shownFilters.value(1));
    files->selectFile(typed);
    Confirm(files);
  });
  subShowOpenDialog();
  ASSERT_EQ(shownFilters.size(), 3);
  EXPECT_EQ(firstSelected, "Image basket file (*.ibf)");
  EXPECT_EQ(gstrDlgFileName, typed);
  EXPECT_EQ(gstrDlgFileTitle, "missing.tbf");
  EXPECT_EQ(glDlgFilterIndex, 2);

  gstrDlgFileName.clear();
  QString saveSelected;
  // The save dialog opens on the filter chosen in the open dialog; changing it and then cancelling
  // must leave the name empty and the index at 2.
  WhenModalOpens([&](QDialog* dialog) {
    QFileDialog* files = AsFileDialog(dialog);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    saveSelected = files->selectedNameFilter();
    files->selectNameFilter(shownFilters.value(2));  // changed, then cancelled
    files->reject();
  });
  subShowSaveDialog();
  EXPECT_EQ(saveSelected, "Task basket file (*.tbf)");
  EXPECT_TRUE(gstrDlgFileName.isEmpty());
  EXPECT_EQ(glDlgFilterIndex, 2);
}

TEST_F(FileDialogTest, SaveDialogTakesAnExistingFileWithoutAsking) {
  const QString existing = dir_.filePath("kept.ibf");
  // An empty file is enough to make the chosen name one that exists.
  QFile(existing).open(QIODevice::WriteOnly);
  WhenModalOpens([&](QDialog* dialog) {
    QFileDialog* files = AsFileDialog(dialog);
    files->selectFile(existing);
    Confirm(files);
    // Any question about overwriting would be a second modal dialog over this one.
    EXPECT_FALSE(QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog);
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog)
      QApplication::activeModalWidget()->close();
  });
  subShowSaveDialog();
  EXPECT_EQ(gstrDlgFileName, existing);
  // The index was 0 from SetUp, the first filter was shown, and confirming reports 1.
  EXPECT_EQ(glDlgFilterIndex, 1);
}

// One owner window away from the screen's centre for every colour-dialog test.
class ColourDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 30,20 and 500 by 360 the owner is away from the screen's centre, so a dialog centred on
    // the screen instead would fail the offset checks.
    owner_.setGeometry(30, 20, 500, 360);
    owner_.show();
  }
  QWidget owner_;
};

TEST_F(ColourDialogTest, RemembersColourAndCustomWellsAndCentresOverItsOwner) {
  // Every custom well holds this colour on the first call, as checked below.
  const QColor unset(254, 254, 254);
  QColor start;
  std::vector<QColor> wells;
  QPoint offset;
  WhenModalOpens([&](QDialog* dialog) {
    auto* colours = qobject_cast<QColorDialog*>(dialog);
    ASSERT_NE(colours, nullptr);
    start = colours->currentColor();
    for (int i = 0; i < 16; ++i) wells.push_back(QColorDialog::customColor(i));
    offset = dialog->frameGeometry().center() - owner_.frameGeometry().center();
    QColorDialog::setCustomColor(5, QColor(1, 2, 3));
    colours->setCurrentColor(QColor(10, 20, 30));
    colours->accept();
  });
  const ColorChoice first = fncChooseColor(&owner_, true);
  EXPECT_EQ(start, QColor(0, 0, 0));
  EXPECT_EQ(wells, std::vector<QColor>(16, unset));
  EXPECT_LE(std::abs(offset.x()), 1);
  EXPECT_LE(std::abs(offset.y()), 1);
  EXPECT_FALSE(first.Cancelled);
  // Red goes in the low byte: 10, 20, 30 are 0x0A, 0x14, 0x1E, packed as 0x001E140A.
  EXPECT_EQ(first.Colour, 0x001E140A);

  wells.clear();
  WhenModalOpens([&](QDialog* dialog) {
    auto* colours = qobject_cast<QColorDialog*>(dialog);
    start = colours->currentColor();
    for (int i = 0; i < 16; ++i) wells.push_back(QColorDialog::customColor(i));
    colours->setCurrentColor(QColor(200, 100, 50));
    colours->reject();
  });
  const ColorChoice second = fncChooseColor(&owner_, true);
  // The second call opens on the colour accepted before and keeps well 5; a cancel gives Cancelled
  // and a Colour of 0.
  EXPECT_EQ(start, QColor(10, 20, 30));
  ASSERT_EQ(wells.size(), 16u);
  EXPECT_EQ(wells[5], QColor(1, 2, 3));
  EXPECT_EQ(wells[0], unset);
  EXPECT_TRUE(second.Cancelled);
  EXPECT_EQ(second.Colour, 0);
}

TEST(OleColour, SystemColoursShowThroughTheFixedTable) {
  // Read from the low byte up, 0x00332211 is red 0x11, green 0x22, blue 0x33; 0x8000000F, with its
  // high bit set, must instead give the same colour as system colour 15.
  EXPECT_EQ(OleColourToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
  const plat::TColor face = plat::GetSysColor(15);
  EXPECT_EQ(OleColourToQColor(static_cast<int32_t>(0x8000000F)),
            QColor(plat::GetRValue(face), plat::GetGValue(face), plat::GetBValue(face)));
  EXPECT_EQ(QColorToOleColour(QColor(0x11, 0x22, 0x33)), 0x00332211);
}

TEST(FolderPicker, StartsAtItsFolderAndCancelGivesEmpty) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
  const QString chosenFolder = dir.filePath("out");
  QString shownFolder, title, activityDuring;
  WhenModalOpens([&](QDialog* dialog) {
    QFileDialog* files = AsFileDialog(dialog);
    shownFolder = files->directory().absolutePath();
    title = files->windowTitle();
    activityDuring = gstrCurrentActivity;
    files->selectFile(chosenFolder);
    Confirm(files);
  });
  QWidget form;
  // The picker returns the chosen path, and gstrCurrentActivity reads one text while the dialog is
  // open and another after it closes.
  EXPECT_EQ(subBrowseToTextBox(&form, dir.path()), chosenFolder);
  EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(title, "Please select a destination folder to save all the files!");
  EXPECT_EQ(activityDuring, "Calling the Folder for Browse dialog");
  EXPECT_EQ(gstrCurrentActivity, "Returning selected folder from the Browse dialog");

  WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
  // A rejected picker returns an empty string.
  EXPECT_EQ(subBrowseToTextBox(&form, dir.path()), QString());
}

TEST(FontCombo, HoldsTheInstalledFamiliesWithTheFirstShown) {
  RecordingUi ui;
  QComboBox combo;
  // The leftover item must not survive, so the fill replaces what the combo held.
  combo.addItem("left over");
  ASSERT_TRUE(fncFillFontCombo(&combo, true));
  QStringList shown;
  for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
  QStringList installed = QFontDatabase::families();
  installed.sort();
  // Compared with the sorted family list, so the combo holds every installed family in sorted
  // order, and the fill raised no message.
  EXPECT_EQ(shown, installed);
  ASSERT_GT(combo.count(), 0);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.currentText(), combo.itemText(0));
  EXPECT_TRUE(ui.messages.empty());
}

// The Yes/No question as the desktop shows it: exactly two buttons; Escape answers No.
TEST(UiServiceTest, YesNoQuestionOffersYesAndNoAndEscapeAnswersNo) {
  ShownMessageBox shown;
  AnswerNextMessageBox(QMessageBox::Yes, shown);
  EXPECT_TRUE(Ui().AskYesNo("Go on?", "Title", MessageIcon::Question));
  EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(shown.buttonCount, 2);
  EXPECT_EQ(shown.icon, QMessageBox::Question);
  // Escape on the question must answer No, so AskYesNo gives false.
  WhenModalOpens([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(Ui().AskYesNo("Go on?", "Title", MessageIcon::Information));
}

}  // namespace
