/*
 * Tests the save dialog that output::fncShowSaveDialogEx shows with the all-formats option form.
 * Each test arms WhenModalOpens with a callback that works on the open QFileDialog: it types a
 * name, picks a type through the combo's popup and presses Save. The test then checks the returned
 * path, what the dialog showed, which option panels were visible, or what reached shell::gSetup.
 * SetUp resets gSetup to defaults, and most dialogs run in a fresh temporary folder, so expected
 * paths are built with In. RecordingUi catches the overwrite question and gives it a yes or no
 * answer.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/output/save_dialog.h"
#include "app/output/save_option_panels.h"
#include "app/output/save_preview.h"
#include "app/shell/settings.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"
#include "app_shell/screenshot_compare.h"

namespace {

using output::frmSaveDialogExtensionAllFormats;

// The filter of the save of the shown image.
const QString& kFilter = output::kSavePreviewFilter;

// Row indexes of the type list, in its order; ChooseType uses the value directly as a row, so this
// order must match the list the filter produces.
enum Entry { kAll, kTif, kBmp, kGif, kJpg, kJp2, kPng, kPcx, kPsd, kPdf, kWbm };

// Looks the box up by the object name of the file dialog's own widget tree; findChild gives
// nullptr when no such child exists.
QLineEdit* NameBox(QFileDialog* dialog) {
  return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// What the dialog's Save button does.
void Press(QFileDialog* dialog) {
  // The cast reaches QDialog's public accept, but since accept is virtual the file dialog's own
  // version still runs, with its checks on the name, so the dialog may stay open afterwards.
  static_cast<QDialog*>(dialog)->accept();
}

// Picks a file type from the open list, as a click on its entry does.
void ChooseType(QFileDialog* dialog, int entry) {
  // The pick goes through the popup and a Return key rather than a setCurrentIndex on the combo,
  // so the dialog reacts to it as it does to a user's click.
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  types->showPopup();
  QAbstractItemView* list = types->view();
  list->setCurrentIndex(types->model()->index(entry, 0));
  QTest::keyClick(list, Qt::Key_Return);
  // An ASSERT here only returns from this helper, not from the test that called it.
  ASSERT_EQ(types->currentIndex(), entry);
}

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test so that options changed by one test never carry into the next.
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    shell::gSetup = shell::DefaultSetupRecord();
    ASSERT_TRUE(dir_.isValid());
  }

  // Runs the dialog in the test folder; act works on it and closes it.
  QString Run(const std::function<void(QFileDialog*)>& act) {
    // The callback runs once the modal dialog opens, and fncShowSaveDialogEx returns only after
    // the dialog has closed.
    WhenModalOpens([this, act](QDialog* shown) {
      auto* dialog = qobject_cast<QFileDialog*>(shown);
      ASSERT_NE(dialog, nullptr);
      dialog_ = dialog;
      // The folder is set before act runs so that every typed name resolves under folder_.
      dialog->setDirectory(folder_);
      act(dialog);
      // If act left the dialog open, rejecting it lets the call return (with an empty path, as the
      // cancel test shows) instead of hanging the test.
      if (dialog->isVisible()) dialog->reject();
    });
    return output::fncShowSaveDialogEx(
        QString(), kFilter, 0, QStringLiteral("Save preview to an image format"), form_, true);
  }

  // Types a name, optionally picks a type, then presses Save.
  QString Save(const QString& typed, int entry = -1) {
    // Capturing typed and entry by reference works because the callback runs inside Run, before
    // Save returns.
    return Run([&](QFileDialog* dialog) {
      NameBox(dialog)->setText(typed);
      if (entry >= 0) ChooseType(dialog, entry);
      Press(dialog);
    });
  }

  QString In(const QString& name) const { return QDir(folder_).filePath(name); }

  QTemporaryDir dir_;
  // Initialised from dir_, which works only because dir_ is declared, and so built, first.
  QString folder_ = dir_.path();
  frmSaveDialogExtensionAllFormats form_;
  QFileDialog* dialog_ = nullptr;
  // Records each message box the code shows and answers yes/no questions with yesNoAnswer.
  RecordingUi ui_;
};

// Example: "photo.bmp" with PNG picked shows "photo", sets the default suffix to "png", and
// returns photo.png.
TEST_F(SaveDialogTest, TypeChangeDropsTheOldExtensionAndTheNewOneIsAdded) {
  QString shownName, suffix;
  const QString path = Run([&](QFileDialog* dialog) {
    NameBox(dialog)->setText("photo.bmp");
    ChooseType(dialog, kPng);
    shownName = NameBox(dialog)->text();
    suffix = dialog->defaultSuffix();
    Press(dialog);
  });
  EXPECT_EQ(shownName, "photo");
  EXPECT_EQ(suffix, "png");
  EXPECT_EQ(path, In("photo.png"));
}

struct NameCase {
  const char* typed;
  int entry;  // -1: no type change
  const char* nameShown;
  const char* returned;
};

class SaveDialogNameTest : public SaveDialogTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveDialogNameTest, NameAfterTypeChangeAndPathAfterSave) {
  const NameCase& c = GetParam();
  QString shownName;
  const QString path = Run([&](QFileDialog* dialog) {
    NameBox(dialog)->setText(c.typed);
    if (c.entry >= 0) ChooseType(dialog, c.entry);
    shownName = NameBox(dialog)->text();
    Press(dialog);
  });
  EXPECT_EQ(shownName, c.nameShown);
  EXPECT_EQ(path, In(c.returned));
}

// With no type picked, a known extension is kept as typed (in any case) and any other name gets
// ".tif". A type change cuts only a known last extension, so "my.picture" and "a.jp" stay whole.
// Picking the all-formats row cuts "old.gif" and returns "old.bmp".
INSTANTIATE_TEST_SUITE_P(
    Names, SaveDialogNameTest,
    ::testing::Values(NameCase{"noextension", -1, "noextension", "noextension.tif"},
                      NameCase{"picture.xyz", -1, "picture.xyz", "picture.xyz.tif"},
                      NameCase{"scan.TGA", -1, "scan.TGA", "scan.TGA"},
                      NameCase{"Photo.JPEG", -1, "Photo.JPEG", "Photo.JPEG"},
                      NameCase{"a.jp", kJp2, "a.jp", "a.jp.jp2"},
                      NameCase{"a.jp", -1, "a.jp", "a.jp.tif"},
                      NameCase{"summer.2024.png", kGif, "summer.2024", "summer.2024.gif"},
                      NameCase{"holiday.jpeg", kTif, "holiday", "holiday.tif"},
                      NameCase{"my.picture", kPcx, "my.picture", "my.picture.pcx"},
                      NameCase{"shot.PNG", kJpg, "shot", "shot.jpg"},
                      NameCase{"old.gif", kAll, "old", "old.bmp"},
                      NameCase{"page", kPdf, "page", "page.pdf"}));

// "/x/a.WbMp" shows that extensions match regardless of case. "/x.d/a" shows that a dot in the
// folder does not count as an extension. A trailing dot, as in "/x/a.", still gets ".tif" added
// after it.
TEST(SaveDialogRules, NameCutAndExtensionRules) {
  EXPECT_EQ(output::NameForNewType("holiday.jpeg"), "holiday");
  EXPECT_EQ(output::NameForNewType("summer.2024.png"), "summer.2024");
  EXPECT_EQ(output::NameForNewType("my.picture"), "my.picture");
  EXPECT_EQ(output::NameForNewType("a.jp"), "a.jp");
  EXPECT_EQ(output::NameForNewType("ab.c."), "ab");
  EXPECT_EQ(output::FirstPattern("*.jpg;*.jpeg;*.jpe"), "*.jpg");
  EXPECT_EQ(output::FirstPattern("*.bmp"), "*.bmp");
  EXPECT_EQ(output::WithSupportedExtension("/x/a.WbMp"), "/x/a.WbMp");
  EXPECT_EQ(output::WithSupportedExtension("/x.d/a"), "/x.d/a.tif");
  EXPECT_EQ(output::WithSupportedExtension("/x/a."), "/x/a..tif");
}

struct PanelCase {
  int entry;
  const char* shown;  // the panel left visible, "" for none
  bool tiffCompression;
};

class SaveDialogPanelTest : public SaveDialogTest,
                            public ::testing::WithParamInterface<PanelCase> {};

// Starts with every panel hidden and picks GIF first, so the check also covers a shown panel being
// hidden again when the type changes.
TEST_P(SaveDialogPanelTest, EachTypeShowsItsPanelOnly) {
  std::vector<QString> visible;
  bool tiffOnly = false, appendMode = true;
  Run([&](QFileDialog* dialog) {
    for (QFrame* panel : {form_.picFrameGIF, form_.picFramePNG, form_.picFrameJPG,
                          form_.picFrameJPG2000, form_.picFrameTiff})
      EXPECT_TRUE(panel->isHidden()) << "before any type change";
    ChooseType(dialog, kGif);  // a panel shown before must go again
    ChooseType(dialog, GetParam().entry);
    const std::pair<QFrame*, const char*> panels[] = {{form_.picFrameGIF, "gif"},
                                                      {form_.picFramePNG, "png"},
                                                      {form_.picFrameJPG, "jpg"},
                                                      {form_.picFrameJPG2000, "jp2"},
                                                      {form_.picFrameTiff, "tiff"}};
    for (const auto& [panel, name] : panels)
      if (panel->isVisible()) visible.push_back(name);
    tiffOnly = form_.picFrameTiffOnly->isVisible();
    appendMode = form_.picAppendMode->isVisible();
  });
  // An empty shown string means no panel may be visible; otherwise exactly that one is. PDF, for
  // example, shows the tiff panel without its tiff-only compression part.
  if (*GetParam().shown)
    EXPECT_EQ(visible, std::vector<QString>{GetParam().shown});
  else
    EXPECT_TRUE(visible.empty());
  EXPECT_EQ(tiffOnly, GetParam().tiffCompression);
  EXPECT_FALSE(appendMode);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SaveDialogPanelTest,
    ::testing::Values(PanelCase{kAll, "", false}, PanelCase{kTif, "tiff", true},
                      PanelCase{kBmp, "", false}, PanelCase{kGif, "gif", false},
                      PanelCase{kJpg, "jpg", false}, PanelCase{kJp2, "jp2", false},
                      PanelCase{kPng, "png", false}, PanelCase{kPcx, "", false},
                      PanelCase{kPsd, "", false}, PanelCase{kPdf, "tiff", false},
                      PanelCase{kWbm, "", false}));

TEST_F(SaveDialogTest, CancelGivesNothingAndTheFormGoesBackHidden) {
  QWidget owner;
  // Parented to owner so the test can check that the dialog hands the form back to it after
  // closing.
  auto* form = new frmSaveDialogExtensionAllFormats(&owner);
  form->show();
  WhenModalOpens([form](QDialog* dialog) {
    // While the dialog is open, the form lives inside it as part of its window.
    EXPECT_EQ(form->window(), dialog);
    EXPECT_TRUE(form->isVisible());
    NameBox(qobject_cast<QFileDialog*>(dialog))->setText("kept.png");
    dialog->reject();
  });
  EXPECT_TRUE(output::fncShowSaveDialogEx(QString(), kFilter, 0, "t", *form, true).isEmpty());
  EXPECT_EQ(form->parentWidget(), &owner);
  EXPECT_TRUE(form->isHidden());
  // The typed "kept.png" was never written, because the dialog was cancelled.
  EXPECT_TRUE(QDir(folder_).isEmpty());
}

TEST_F(SaveDialogTest, FolderChangeEmptiesTheNameAndATypedFolderOpens) {
  ASSERT_TRUE(QDir(folder_).mkdir("inner"));
  QString nameAfter, folderAfter, folderBack;
  bool stillOpen = false;
  Run([&](QFileDialog* dialog) {
    // A full path to an existing folder followed by Save opens that folder rather than returning a
    // file path.
    NameBox(dialog)->setText(In("inner"));
    Press(dialog);
    stillOpen = dialog->isVisible();
    folderAfter = dialog->directory().absolutePath();
    NameBox(dialog)->setText("photo.png");
    auto* up = dialog->findChild<QToolButton*>(QStringLiteral("toParentButton"));
    ASSERT_NE(up, nullptr);
    up->click();
    folderBack = dialog->directory().absolutePath();
    // Moving to another folder clears the name typed before the move.
    nameAfter = NameBox(dialog)->text();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(folderAfter, In("inner"));
  EXPECT_EQ(folderBack, QDir(folder_).absolutePath());
  EXPECT_EQ(nameAfter, "");
}

TEST_F(SaveDialogTest, EmptyNameKeepsTheDialogOpen) {
  bool stillOpen = false;
  const QString path = Run([&](QFileDialog* dialog) {
    NameBox(dialog)->clear();
    // With no name, accept leaves the dialog open, and Run's reject then makes the call return an
    // empty path.
    Press(dialog);
    stillOpen = dialog->isVisible();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(path.isEmpty());
}

TEST_F(SaveDialogTest, OverwriteQuestionNamesThePathWithTheTifAdded) {
  QFile existing(In("name.tif"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  // Answering No to the overwrite question keeps the dialog open, so Run cancels it and the path
  // comes back empty.
  ui_.yesNoAnswer = false;
  bool stillOpen = false;
  EXPECT_TRUE(Run([&](QFileDialog* dialog) {
                NameBox(dialog)->setText("name");
                Press(dialog);
                stillOpen = dialog->isVisible();
              }).isEmpty());
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The question names the path with ".tif" already added, not the bare "name" that was typed.
  EXPECT_TRUE(ui_.messages[0].text.startsWith("name.tif already exists."));
  EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);

  ui_.yesNoAnswer = true;
  EXPECT_EQ(Save("name"), In("name.tif"));
  EXPECT_EQ(ui_.messages.size(), 2u);
  // A new name asks nothing.
  EXPECT_EQ(Save("other"), In("other.tif"));
  EXPECT_EQ(ui_.messages.size(), 2u);
}

TEST_F(SaveDialogTest, OptionsChangedThenCancelledStayInTheRecord) {
  // Nothing is pressed, so Run cancels the dialog; the option values were still written to the
  // record as they changed.
  Run([&](QFileDialog* dialog) {
    ChooseType(dialog, kJpg);
    form_.optJPGColorDepth[1]->click();
    form_.sldJPGQuality->setValue(33);
  });
  EXPECT_EQ(shell::gSetup.SaveFormatOptions.Formats.Jpeg.ColorDepth, 1);
  EXPECT_EQ(shell::gSetup.SaveFormatOptions.Formats.Jpeg.Quality, 33);
}

// A number typed and the dialog's Save pressed with Enter, the focus still in the box: the number
// kept for the save is the one clamped into the box's range, and the box shows it then.
TEST_F(SaveDialogTest, EnterSavesWithTheNumberTheBoxShows) {
  auto& formats = shell::gSetup.SaveFormatOptions.Formats;
  // JPEG quality is clamped to 1..100 and the JPEG 2000 rate to 1..25; for example, "250" is kept
  // as 100 and "50" as 25.
  struct Case {
    int entry;
    const char* typed;
    int kept;
  } cases[] = {{kJpg, "0", 1},   {kJpg, "250", 100}, {kJpg, "42", 42},
               {kJp2, "50", 25}, {kJp2, "0", 1},     {kJp2, "9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + " " + c.typed);
    // Reset on every pass and loaded into the form with subSetup, so each case starts from known
    // values.
    formats.Jpeg.Quality = 70;
    formats.Jpeg2000.Rate = 7;
    form_.subSetup();
    QLineEdit* box = c.entry == kJpg ? form_.txtJPGQuality : form_.txtJPG2000Compression;
    // A reference to the field in the record, so it reads the value the save stored rather than a
    // copy taken before.
    const int16_t& kept = c.entry == kJpg ? formats.Jpeg.Quality : formats.Jpeg2000.Rate;
    QString shownAtSave;
    int keptAtSave = 0;
    const QString chosen = Run([&](QFileDialog* dialog) {
      NameBox(dialog)->setText(QStringLiteral("photo"));
      ChooseType(dialog, c.entry);
      if (c.entry == kJp2) form_.optJPG2000Compression[1]->click();
      dialog->activateWindow();
      // Key clicks reach the focused box only once the dialog's window is active.
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, QString::fromLatin1(c.typed));
      ASSERT_EQ(box->text(), QString::fromLatin1(c.typed));
      QTest::keyClick(box, Qt::Key_Return);
      ASSERT_FALSE(dialog->isVisible()) << "Enter saves";
      // As the dialog closes, before the window manager moves the focus out of the box.
      shownAtSave = box->text();
      keptAtSave = kept;
    });
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(keptAtSave, c.kept);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(shownAtSave, QString::number(c.kept));
  }
}

// The dialog as the user sees it with each panel: the panel lies below the dialog's own
// controls and nothing of it is cut off. A fixed folder keeps the pictures comparable: the dialog
// shows its path, so not one under $TMPDIR.
class SaveDialogScreenshotTest : public SaveDialogTest,
                                 public ::testing::WithParamInterface<std::pair<int, const char*>> {
};

TEST_P(SaveDialogScreenshotTest, PanelBelowTheStandardControls) {
  // A fixed path keeps the path the dialog shows identical between runs. Clearing it first removes
  // anything left from an earlier run.
  QDir fixed(QStringLiteral("/tmp/velmora-save-dialog"));
  fixed.removeRecursively();
  ASSERT_TRUE(fixed.mkpath("."));
  folder_ = fixed.absolutePath();
  Run([&](QFileDialog* dialog) {
    NameBox(dialog)->setText("photo");
    ChooseType(dialog, GetParam().first);
    QWidget* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    const QRect typeRow(types->mapTo(dialog, QPoint(0, 0)), types->size());
    const QRect formArea(form_.mapTo(dialog, QPoint(0, 0)), form_.size());
    // The form must start at least 50 pixels below the bottom of the type row, keeping it clear of
    // the dialog's own controls.
    EXPECT_GE(formArea.top(), typeRow.bottom() + 50);
    // The dialog's rectangle must hold the whole form, so no part of it is cut off.
    EXPECT_TRUE(dialog->rect().contains(formArea));
    ExpectWindowMatchesGolden(
        *dialog,
        (std::string(VELMORA_SOURCE_DIR "/tests/app_output/golden/") + GetParam().second + ".png")
            .c_str());
  });
  fixed.removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Panels, SaveDialogScreenshotTest,
                         ::testing::Values(std::make_pair(int(kGif), "save_dialog_gif"),
                                           std::make_pair(int(kPng), "save_dialog_png"),
                                           std::make_pair(int(kJpg), "save_dialog_jpg"),
                                           std::make_pair(int(kJp2), "save_dialog_jp2"),
                                           std::make_pair(int(kTif), "save_dialog_tif")));

}  // namespace
