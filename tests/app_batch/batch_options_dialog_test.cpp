// The batch options dialog on the offscreen platform: what it shows, what it stores and when,
// and what it refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/output/batch_options_dialog.h"
#include "app/shell/settings.h"
#include "app_output/trio_arrows.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"

namespace {

using output::frmSaveSinglePage;

// Returns a reference into the global setup record, so every test reads and writes the dialog's
// stored values through it; SetUp replaces the whole record first, so no test's stores leak into
// the next.
auto& Options() {
  return shell::gSetup.BatchNamingOptions;
}

class BatchOptionsDialog : public testing::Test {
 protected:
  // Every option gets a value that no control would show by default, and the dialog is made only
  // afterwards, so ShowsEveryStoredValue can tell a loaded value from a control's own default.
  void SetUp() override {
    shell::gSetup = shell::SetupRecord{};
    // The pair is read back as Compression then Rate: 1 checks the lossy option and 7 is the
    // stored rate that the slider, box and spin box show.
    Options().Jpeg2000 = {1, 7};
    Options().Jpeg2000Format = 1;
    Options().Prefix = "[EXIF Date]";
    Options().Suffix = "Proof";
    Options().Separator1 = "[WhiteSpace]";
    Options().Separator2 = "=";
    Options().RenameMode = 1;
    Options().GenericName = "Holiday";
    Options().CounterStart = "[Starting 1001]";
    Options().DestinationMode = 1;
    Options().DestinationFolder = folder_.path();
    Options().Overwrite = 0;
    Options().ProcessTaskBasket = 1;
    dialog_ = std::make_unique<frmSaveSinglePage>();
    dialog_->show();
    dialog_->activateWindow();
    // Focus-based tests need the dialog active: key clicks, the clamp when the rate box loses
    // focus, and Enter pressing the default button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }

  // Types text key by key into box, as the user would.
  static void Type(QWidget* box, const QString& text) {
    // Focus first, so the text goes through the box's own key handling, which is where the typing
    // filters are checked.
    box->setFocus();
    QTest::keyClicks(box, text);
  }

  QTemporaryDir folder_;
  // The dialog's messages are recorded in ui_.messages, which tests clear before each case and
  // then read.
  RecordingUi ui_;
  std::unique_ptr<frmSaveSinglePage> dialog_;
};

// Each expectation mirrors a SetUp value: format 1 shows as "JPEG2000 JPC", Rename mode 1 checks
// OptName[1], and destination mode 1 checks the folder option; the counts 25 and 10 pin the preset
// lists, and the labels are checked exactly as spelled.
TEST_F(BatchOptionsDialog, ShowsEveryStoredValue) {
  frmSaveSinglePage& d = *dialog_;
  EXPECT_EQ(d.windowTitle(), "Save JPEG2000 in batch mode");
  EXPECT_EQ(d.cboJPEG2000->currentText(), "JPEG2000 JPC");
  EXPECT_TRUE(d.optJPG2000Compression[1]->isChecked());
  EXPECT_TRUE(d.picFrameJPG2000Lossy->isVisible());
  EXPECT_EQ(d.sldJPEG2000Compression->value(), 7);
  EXPECT_EQ(d.txtJPG2000Compression->text(), "7");
  EXPECT_EQ(d.txtJPG2000CompressionD->value(), 7);
  EXPECT_TRUE(d.OptName[1]->isChecked());
  EXPECT_EQ(d.cboRenamePrefix->currentText(), "[EXIF Date]");
  EXPECT_EQ(d.cboRenamePrefix->count(), 25);
  EXPECT_EQ(d.cboRenameSuffix->currentText(), "Proof");
  EXPECT_EQ(d.cboSeparator1->currentText(), "[WhiteSpace]");
  EXPECT_EQ(d.cboSeparator2->currentText(), "=");
  EXPECT_EQ(d.cboSeparator2->count(), 10);
  EXPECT_EQ(d.txtRenameGeneric->text(), "Holiday");
  EXPECT_EQ(d.cboRenameGeneric->currentText(), "[Starting 1001]");
  EXPECT_TRUE(d.optDestinationFolder[1]->isChecked());
  EXPECT_EQ(d.txtDestinationFolder->text(), folder_.path());
  EXPECT_FALSE(d.chkOverwrite->isChecked());
  EXPECT_TRUE(d.chkProcessEditingList->isChecked());
  EXPECT_EQ(d.cmdCancel->text(), "E&xit");
  EXPECT_EQ(d.OptName[2]->text(), "Generic ");
  EXPECT_EQ(d.optJPG2000Compression[0]->text(), "Loseless");
}

// Option clicks write the record at once, while typed text does not: Exit clears Confirmed but
// keeps compression 0 and mode 2, and GenericName stays "Holiday" rather than "Changed".
TEST_F(BatchOptionsDialog, ClicksStoreAtOnceAndExitKeepsThem) {
  frmSaveSinglePage& d = *dialog_;
  Options().Confirmed = true;
  d.optJPG2000Compression[0]->click();
  EXPECT_EQ(Options().Jpeg2000.Compression, 0);
  EXPECT_FALSE(d.picFrameJPG2000Lossy->isVisible());
  d.OptName[2]->click();
  EXPECT_EQ(Options().RenameMode, 2);
  d.optDestinationFolder[0]->click();
  EXPECT_EQ(Options().DestinationMode, 0);
  d.txtRenameGeneric->setText("Changed");
  QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(Options().Confirmed);
  EXPECT_EQ(Options().Jpeg2000.Compression, 0);
  EXPECT_EQ(Options().RenameMode, 2);
  EXPECT_EQ(Options().GenericName, "Holiday");
}

TEST_F(BatchOptionsDialog, NamingModeAndDestinationEnableTheirControls) {
  frmSaveSinglePage& d = *dialog_;
  // Mode indexes OptName; hybrid means the four prefix, suffix and separator lists are enabled,
  // and generic means the name box and its counter are enabled. Mode 0 enables neither group.
  struct Case {
    int mode;
    bool hybrid, generic;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
  for (const Case& c : cases) {
    d.OptName[c.mode]->click();
    for (QWidget* w :
         {static_cast<QWidget*>(d.cboRenamePrefix), static_cast<QWidget*>(d.cboRenameSuffix),
          static_cast<QWidget*>(d.cboSeparator1), static_cast<QWidget*>(d.cboSeparator2)})
      EXPECT_EQ(w->isEnabled(), c.hybrid) << c.mode;
    EXPECT_EQ(d.txtRenameGeneric->isEnabled(), c.generic) << c.mode;
    EXPECT_EQ(d.cboRenameGeneric->isEnabled(), c.generic) << c.mode;
  }
  // Index 1 (a chosen folder) enables the path box and Browse; index 0 disables both.
  for (int index : {0, 1}) {
    d.optDestinationFolder[index]->click();
    EXPECT_EQ(d.txtDestinationFolder->isEnabled(), index == 1);
    EXPECT_EQ(d.cmdBrowseFolder->isEnabled(), index == 1);
  }
}

// Each rename list drops : * ? | < > " / and \, so only the ten letters are left. The counter
// keeps only digits, so "1a:2 3" becomes "123". The rate box drops "x", so "1" followed by "x2"
// becomes "12".
TEST_F(BatchOptionsDialog, TypingFiltersDropWhatTheBoxCannotHold) {
  frmSaveSinglePage& d = *dialog_;
  d.OptName[1]->click();
  for (QComboBox* list : {d.cboRenamePrefix, d.cboRenameSuffix, d.cboSeparator1, d.cboSeparator2}) {
    list->setEditText("");
    Type(list->lineEdit(), "a:b*c?d|e<f>g\"h/i\\j");
    EXPECT_EQ(list->currentText(), "abcdefghij");
  }
  d.OptName[2]->click();
  d.cboRenameGeneric->setEditText("");
  Type(d.cboRenameGeneric->lineEdit(), "1a:2 3");
  EXPECT_EQ(d.cboRenameGeneric->currentText(), "123");
  d.txtJPG2000Compression->setText("1");
  Type(d.txtJPG2000Compression, "x2");
  EXPECT_EQ(d.txtJPG2000Compression->text(), "12");
}

// Moving any one of the slider, text box and spin box moves the other two. The cleared box shows
// 7, the rate stored in SetUp, not the 4 just set, so moving the trio does not store the rate.
TEST_F(BatchOptionsDialog, RateTrioStaysInStepAndClampsOnFocusLoss) {
  frmSaveSinglePage& d = *dialog_;
  d.sldJPEG2000Compression->setValue(11);
  EXPECT_EQ(d.txtJPG2000Compression->text(), "11");
  EXPECT_EQ(d.txtJPG2000CompressionD->value(), 11);
  d.txtJPG2000CompressionD->setValue(4);
  EXPECT_EQ(d.txtJPG2000Compression->text(), "4");
  EXPECT_EQ(d.sldJPEG2000Compression->value(), 4);
  // An emptied box gets the stored rate back, selected, so the next key replaces it.
  d.txtJPG2000Compression->setFocus();
  d.txtJPG2000Compression->clear();
  EXPECT_EQ(d.txtJPG2000Compression->text(), "7");
  EXPECT_EQ(d.txtJPG2000Compression->selectedText(), "7");
  QTest::keyClicks(d.txtJPG2000Compression, "99");
  EXPECT_EQ(d.txtJPG2000Compression->text(), "99");
  // Moving the focus away clamps 99 to 25, the top of the range, and the slider and spin box
  // follow.
  d.cmdStarConversion->setFocus();
  EXPECT_EQ(d.txtJPG2000Compression->text(), "25");
  EXPECT_EQ(d.sldJPEG2000Compression->value(), 25);
  EXPECT_EQ(d.txtJPG2000CompressionD->value(), 25);
}

// Save pressed while the rate box keeps the focus (Enter presses the default button): the rate
// stored is the one the box shows, clamped into the range as leaving the box clamps it; the
// dialog, kept open by a missing destination, shows it too.
TEST_F(BatchOptionsDialog, SaveStoresTheRateTheBoxShows) {
  // A missing destination makes Save refuse, so the dialog stays open and the loop can reuse it
  // for each case.
  frmSaveSinglePage& d = *dialog_;
  d.txtDestinationFolder->setText(folder_.filePath("missing"));
  // The cases trace the clamp: 50 drops to the top of 25, 0 rises to the bottom of 1, and 12 is
  // kept.
  const struct Case {
    const char* typed;
    int stored;
  } cases[] = {{"50", 25}, {"0", 1}, {"12", 12}};
  for (const Case& c : cases) {
    // Each case starts from the same stored rate and slider position, so a store from the case
    // before cannot pass for this one.
    Options().Jpeg2000.Rate = 7;
    d.sldJPEG2000Compression->setValue(7);
    d.txtJPG2000Compression->setFocus();
    d.txtJPG2000Compression->selectAll();
    QTest::keyClicks(d.txtJPG2000Compression, c.typed);
    ASSERT_EQ(d.txtJPG2000Compression->text(), c.typed);
    d.cmdStarConversion->click();
    ASSERT_TRUE(d.isVisible()) << c.typed;
    // click() leaves the focus in the box, so any clamp seen here comes from Save itself and not
    // from the box losing focus.
    ASSERT_EQ(QApplication::focusWidget(), d.txtJPG2000Compression) << c.typed;
    EXPECT_EQ(Options().Jpeg2000.Rate, c.stored) << c.typed;
    EXPECT_EQ(d.txtJPG2000Compression->text(), QString::number(c.stored)) << c.typed;
    EXPECT_EQ(d.sldJPEG2000Compression->value(), c.stored) << c.typed;
    EXPECT_EQ(d.txtJPG2000CompressionD->value(), c.stored) << c.typed;
  }
}

// Enter in the rate box starts the conversion with the rate typed; the folder chooser, the first
// button of the dialog, stays shut.
TEST_F(BatchOptionsDialog, EnterInTheRateBoxStartsWithTheTypedRate) {
  // The timer also fires inside any nested modal loop. It records the title of any other dialog
  // and rejects it, so a folder chooser opened by Enter would fail the test instead of hanging it.
  frmSaveSinglePage& d = *dialog_;
  Options().Confirmed = false;
  d.txtJPG2000Compression->setFocus();
  d.txtJPG2000Compression->selectAll();
  QTest::keyClicks(d.txtJPG2000Compression, "12");
  QString opened;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        modal && modal != &d) {
      opened = modal->windowTitle();
      modal->reject();
    }
  });
  watch.start(10);
  QTest::keyClick(d.txtJPG2000Compression, Qt::Key_Return);
  watch.stop();
  // An empty title means no dialog other than this one became modal while Enter was handled.
  EXPECT_EQ(opened.toStdString(), "");
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(Options().Confirmed);
  EXPECT_EQ(Options().Jpeg2000.Rate, 12);
}

// Each case types a suffix and a counter and presses Save. The suffix and counter text are stored
// even when the count is refused, so they are written before the check. A refusal gives one
// Information message, keeps the dialog open and leaves Confirmed false.
TEST_F(BatchOptionsDialog, CounterCheckKeepsTheDialogOpenWithStepOneStored) {
  frmSaveSinglePage& d = *dialog_;
  struct Case {
    const char* counter;
    const char* message;  // null: Save goes through
  } cases[] = {{"", "The count variable cannot be empty!"},
               {"4294967296", "Count should be numeric!"},
               {"[Starting 1001]", nullptr},
               {"7", nullptr}};
  for (const Case& c : cases) {
    ui_.messages.clear();
    Options().Confirmed = false;
    // A successful save hides the dialog, so each case shows it again.
    d.show();
    d.cboRenameSuffix->setEditText("Late");
    d.cboRenameGeneric->setEditText(c.counter);
    QTest::mouseClick(d.cmdStarConversion, Qt::LeftButton);
    EXPECT_EQ(Options().Suffix, "Late") << c.counter;
    EXPECT_EQ(Options().CounterStart, c.counter) << c.counter;
    if (c.message) {
      ASSERT_EQ(ui_.messages.size(), 1u) << c.counter;
      EXPECT_EQ(ui_.messages[0].text, c.message);
      EXPECT_EQ(ui_.messages[0].icon, shell::MessageIcon::Information);
      EXPECT_TRUE(d.isVisible()) << c.counter;
      EXPECT_FALSE(Options().Confirmed) << c.counter;
    } else {
      EXPECT_TRUE(ui_.messages.empty()) << c.counter;
      EXPECT_FALSE(d.isVisible()) << c.counter;
      EXPECT_TRUE(Options().Confirmed) << c.counter;
    }
  }
}

// Empty, blank and missing paths get one refusal and a regular file gets another, and each refusal
// leaves "unchanged" in the record. Surrounding spaces are trimmed and exactly one trailing slash
// is kept, whether or not one was typed.
TEST_F(BatchOptionsDialog, DestinationFolderMustExistAndIsStoredWithOneSlash) {
  frmSaveSinglePage& d = *dialog_;
  const QString missing = folder_.filePath("nowhere");
  const QString file = folder_.filePath("a file");
  {
    // The file is created empty and closed when the block ends, so the path exists as a file and
    // not as a folder.
    QFile regular(file);
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
  }
  const QString absent = "The destination folder does not exist!";
  struct Case {
    QString typed;
    QString refusal;  // empty when the folder is taken
    QString stored;
  } cases[] = {{"", absent, {}},
               {"   ", absent, {}},
               {missing, absent, {}},
               {file, "The destination folder is a file, not a folder!", {}},
               {" " + folder_.path() + " ", {}, folder_.path() + "/"},
               {folder_.path() + "/", {}, folder_.path() + "/"}};
  for (const Case& c : cases) {
    ui_.messages.clear();
    Options().Confirmed = false;
    Options().DestinationFolder = "unchanged";
    d.show();
    d.txtDestinationFolder->setText(c.typed);
    QTest::mouseClick(d.cmdStarConversion, Qt::LeftButton);
    if (!c.refusal.isEmpty()) {
      ASSERT_EQ(ui_.messages.size(), 1u) << c.typed.toStdString();
      EXPECT_EQ(ui_.messages[0].text, c.refusal);
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(Options().DestinationFolder, "unchanged");
    } else {
      EXPECT_TRUE(Options().Confirmed);
      EXPECT_EQ(Options().DestinationFolder, c.stored);
    }
  }
  // The source folder as destination needs no folder at all.
  d.show();
  // With index 0 the folder is not checked at all, so an empty path still saves.
  d.optDestinationFolder[0]->click();
  d.txtDestinationFolder->setText("");
  ui_.messages.clear();
  QTest::mouseClick(d.cmdStarConversion, Qt::LeftButton);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(Options().Confirmed);
}

// WhenModalOpens answers the chooser from inside its loop. Accepting replaces the path with the
// chosen folder; the chooser opens on the current destination with a fixed title, and rejecting it
// keeps the path as it was.
TEST_F(BatchOptionsDialog, BrowseReplacesTheFolderOnlyWithAChosenOne) {
  frmSaveSinglePage& d = *dialog_;
  ASSERT_TRUE(QDir(folder_.path()).mkdir("out"));
  QString title, shownFolder;
  WhenModalOpens([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    title = files->windowTitle();
    shownFolder = files->directory().absolutePath();
    files->selectFile(folder_.filePath("out"));
    dialog->accept();
  });
  d.cmdBrowseFolder->click();
  EXPECT_EQ(title, "Please select a destination folder to save all the files!");
  EXPECT_EQ(shownFolder, QDir(folder_.path()).absolutePath());
  EXPECT_EQ(d.txtDestinationFolder->text(), folder_.filePath("out"));
  WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
  d.cmdBrowseFolder->click();
  EXPECT_EQ(d.txtDestinationFolder->text(), folder_.filePath("out"));
}

// Each control set here maps onto one stored field. Prefix index 4 is "[Date Today]" and separator
// index 9 is "[No Separator]". Compression stays 1 from SetUp, and the SetUp destination gains its
// trailing slash.
TEST_F(BatchOptionsDialog, SaveStoresEveryChoice) {
  frmSaveSinglePage& d = *dialog_;
  d.cboJPEG2000->setCurrentIndex(0);
  d.sldJPEG2000Compression->setValue(3);
  d.chkOverwrite->setChecked(true);
  d.chkProcessEditingList->setChecked(false);
  d.cboRenamePrefix->setCurrentIndex(4);
  d.cboSeparator1->setCurrentIndex(9);
  QTest::mouseClick(d.cmdStarConversion, Qt::LeftButton);
  EXPECT_EQ(Options().Jpeg2000Format, 0);
  EXPECT_EQ(Options().Jpeg2000.Rate, 3);
  EXPECT_EQ(Options().Jpeg2000.Compression, 1);
  EXPECT_EQ(Options().Overwrite, 1);
  EXPECT_EQ(Options().ProcessTaskBasket, 0);
  EXPECT_EQ(Options().Prefix, "[Date Today]");
  EXPECT_EQ(Options().Separator1, "[No Separator]");
  EXPECT_EQ(Options().DestinationFolder, folder_.path() + "/");
  EXPECT_TRUE(Options().Confirmed);
}

}  // namespace

namespace {

// Writes the dialog as shown into $VELMORA_SCREENSHOT_DIR, when it is set, for a person to look at.
void KeepScreenshot(QWidget& window, const QString& name) {
  // Does nothing when the variable is unset or empty, so normal runs write no files.
  const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
  if (!folder.isEmpty()) window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A dialog opened on "Loseless" keeps its size and every control in place when "Lossy" shows the
// rate, and the rate's arrows sit against its box.
TEST_F(BatchOptionsDialog, ChoosingLossyMovesNothingAndTheArrowsSitAgainstTheirBox) {
  // The dialog is replaced so that it opens with compression 0 and the lossy frame hidden, then
  // the frame is shown by a click.
  Options().Jpeg2000.Compression = 0;
  dialog_ = std::make_unique<frmSaveSinglePage>();
  frmSaveSinglePage& d = *dialog_;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  KeepScreenshot(d, QStringLiteral("batch-lossless"));
  const QList<QWidget*> still = {
      d.cmdStarConversion,        d.cmdCancel,   d.optJPG2000Compression[0],
      d.optJPG2000Compression[1], d.cboJPEG2000, d.OptName[2]};
  auto places = [&] {
    QList<QRect> rects;
    // Each control's origin is mapped into dialog coordinates, so a move inside a nested layout
    // counts as well.
    for (QWidget* widget : still) rects << QRect(widget->mapTo(&d, QPoint()), widget->size());
    return rects;
  };
  const QSize size = d.size();
  const QList<QRect> before = places();
  d.optJPG2000Compression[1]->click();
  // Lets the layout settle before anything is measured.
  QApplication::processEvents();
  KeepScreenshot(d, QStringLiteral("batch-lossy"));
  EXPECT_EQ(d.size(), size);
  EXPECT_EQ(places(), before);

  const QRect box = d.txtJPG2000Compression->geometry();
  const QRect spin = d.txtJPG2000CompressionD->geometry();
  // QRect::right() is left + width − 1, so right() + 1 means the spin box touches the box with no
  // gap and no overlap.
  EXPECT_EQ(spin.left(), box.right() + 1);
  EXPECT_EQ(spin.top(), box.top());
  EXPECT_EQ(spin.height(), box.height());
  EXPECT_FALSE(d.sldJPEG2000Compression->geometry().intersects(box));
}

TEST_F(BatchOptionsDialog, RateArrowsAndWheelMoveTheNumberTheirWay) {
  // 12 lies inside the range of 1 to 25 seen in the clamping tests, which leaves room to move both
  // ways; the same value is passed as the starting number.
  dialog_->sldJPEG2000Compression->setValue(12);
  velmora::test::ExpectArrowsAndWheelMoveTheNumberTheirWay(dialog_->sldJPEG2000Compression,
                                                           dialog_->txtJPG2000Compression,
                                                           dialog_->txtJPG2000CompressionD, 12);
}

}  // namespace
