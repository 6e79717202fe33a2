// The task basket in edit mode: its lists show the recorded tasks, a row shows the image after
// that task, and new, open, save and remove keep the list, the image and the confirmed image
// in step.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include "app/browse/basket_files.h"
#include "app/edit/task_basket.h"
#include "app/shell/ui_service.h"
#include "app/tasks/replay.h"
#include "app_shell/modal_helper.h"
#include "edit_fixture.h"
#include "edit_references.h"
#include "support/full_disk.h"
#include "support/test_files.h"

namespace edit_test {
namespace {

// Fixture for the basket tests: it shows a small true-colour picture, enters edit mode, and keeps
// the untouched image in original_ so that resets and removals can be checked against it.
class BasketTest : public EditModeTest {
 protected:
  void SetUp() override {
    EditModeTest::SetUp();
    // In true colour: the viewer and the batch conversion read it into the same image.
    ShowPicture("-size 120x90 gradient:red-blue -fill yellow -draw 'rectangle 10,10 50,40'",
                "PNG24:");
    // CmdPreviewEdit_Click toggles edit mode, and other tests use it to leave again. The assertion
    // stops the test here if edit mode was not entered, that is, if glEditMode is not 1.
    edit_->CmdPreviewEdit_Click();
    ASSERT_EQ(edit_->State().glEditMode, 1);
    // Taken before any task is recorded. Emptying the basket or resetting to the original must
    // bring back these exact pixels.
    original_ = Shown();
    // A pointer into edit_. The fixture does not own it, and it stays valid only while edit_
    // lives.
    basket_ = &edit_->Basket();
  }
  // Previews and confirms a task chosen by its pane key, after set.
  void Record(const char* key, const std::function<void()>& set = {}) {
    // Choosing the task in the pane makes it gCurrentTask. The preview tests assert its
    // Enhancement id right after such a click.
    edit_->eb_ItemClick(velmora::kSpecialGroupKey, QString::fromLatin1(key));
    if (set) set();
    // The preview tests show that Apply and OK do not preview again when this flag is false or the
    // options are unchanged, so it is set before each recording.
    viewer_->Mouse().mbTaskOptionsChanged = true;
    // Apply previews the task on the confirmed image, and OK then confirms it, which appends one
    // row to viewer_->Tasks().
    edit_->cmdApply->click();
    edit_->cmdOK->click();
  }
  // Invert, flip, blur: each changes every image differently.
  void RecordThree() {
    // Each image is captured right after its task is confirmed, so clicking row 0 or row 1 can
    // later be compared with the image at that step.
    Record("Invert");
    afterFirst_ = Shown();
    // Button 0 is the horizontal flip; the preview test compares it with ImageMagick's -flop.
    Record("Flip", [this] { edit_->Panels().optFlip->button(0)->click(); });
    afterSecond_ = Shown();
    Record("Blur", [this] { edit_->Panels().sldBlur->setValue(3); });
  }
  // The basket's own list. window_->lvEdit is the main window's list, and the tests expect both to
  // hold the same rows.
  QTreeWidget* Preview() { return basket_->lvEditPreview; }
  // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to run the basket's
  // row handler as a real click would.
  void ClickRow(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    emit list->itemClicked(item, 0);
  }
  // Only queues a handler for the next modal dialog, so it must be called before the click that
  // opens it. An ASSERT failure inside the lambda returns from the lambda, not from the test.
  void ChooseFile(const QString& path) {
    WhenModalOpens([this, path](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      dialogTitle_ = files->windowTitle();
      files->selectFile(path);
      dialog->accept();
    });
  }

  edit::TaskBasket* basket_ = nullptr;
  QImage original_, afterFirst_, afterSecond_;
  QString dialogTitle_;
};

// Three recorded tasks give three rows in both lists, with none selected, and enable the
// original-image button.
TEST_F(BasketTest, BothListsShowTheRecordedTasks) {
  RecordThree();
  ASSERT_EQ(viewer_->Tasks().Count(), 3);
  for (QTreeWidget* list : {Preview(), window_->lvEdit}) {
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Ids 11 and 4 are Invert and Blur, as in the preview test's table of tasks. So the rows
    // follow the order in which the tasks were recorded.
    EXPECT_EQ(list->topLevelItem(0)->text(0), tasks::fncTaskName(11));
    EXPECT_EQ(list->topLevelItem(2)->text(0), tasks::fncTaskName(4));
    EXPECT_TRUE(list->selectedItems().isEmpty());
  }
  EXPECT_TRUE(edit_->cmdOriginalImage->isEnabled());
}

// Clicking a row replays the tasks up to and including that row. It only changes what is shown,
// never the task count.
TEST_F(BasketTest, ARowShowsTheImageAfterItsTask) {
  RecordThree();
  const QImage full = Shown();
  ClickRow(Preview(), 0);
  EXPECT_TRUE(SamePixels(Shown(), afterFirst_));
  ClickRow(Preview(), 1);
  EXPECT_TRUE(SamePixels(Shown(), afterSecond_));
  ClickRow(Preview(), 2);
  // Row 2 is the last one, so its image has all three tasks applied.
  EXPECT_TRUE(SamePixels(Shown(), full));
  EXPECT_EQ(viewer_->Tasks().Count(), 3);
}

TEST_F(BasketTest, RemoveReplaysTheRestAndConfirmsIt) {
  RecordThree();
  // Remove acts on a selected row, so row 0 is both selected and made current.
  Preview()->topLevelItem(0)->setSelected(true);
  Preview()->setCurrentItem(Preview()->topLevelItem(0));
  // In cmdEditPreview, index 1 opens, 2 saves and 3 removes, as the dialog titles in the later
  // tests show.
  basket_->cmdEditPreview[3]->click();
  // Removing Invert leaves Flip and Blur. They are replayed on the original, so the pixels differ
  // from original_ and the result becomes the confirmed snapshot.
  ASSERT_EQ(viewer_->Tasks().Count(), 2);
  EXPECT_EQ(Preview()->topLevelItemCount(), 2);
  EXPECT_EQ(window_->lvEdit->topLevelItemCount(), 2);
  EXPECT_TRUE(Preview()->selectedItems().isEmpty());
  EXPECT_FALSE(SamePixels(Shown(), original_));
  EXPECT_EQ(edit_->State().gvarConfirmedSnapshot, Snapshot());
  // Rows but none selected: nothing happens.
  basket_->cmdEditPreview[3]->click();
  EXPECT_EQ(viewer_->Tasks().Count(), 2);
}

// Remove pressed right after a row was clicked, while the picture after that row is still being
// made: the press is not lost, the row goes once the picture is shown.
TEST_F(BasketTest, RemovePressedWhileTheClickedRowIsReplayedRemovesIt) {
  RecordThree();
  bool pressedWhileBusy = false;
  // The zero-delay timer runs the press from the event loop, which the row's replay serves while
  // it yields. pressedWhileBusy records whether the replay was still running at that moment.
  QTimer::singleShot(0, [&] {
    pressedWhileBusy = tasks::IsReplaying(*window_->ibMain);
    QTest::mouseClick(basket_->cmdEditPreview[3], Qt::LeftButton);
  });
  QTreeWidget* list = Preview();
  // A real click on the centre of row 0, through the viewport, starts the replay of that row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->topLevelItem(0)).center());
  // If the press had landed after the replay, this test would prove nothing about the busy case,
  // so it stops here.
  ASSERT_TRUE(pressedWhileBusy);
  // qWaitFor keeps the event loop running until the delayed removal has happened or its default
  // timeout expires.
  EXPECT_TRUE(QTest::qWaitFor([this] { return viewer_->Tasks().Count() == 2; }));
  EXPECT_EQ(Preview()->topLevelItemCount(), 2);
  // With Invert removed, the Flip task moves up to row 0.
  EXPECT_EQ(Preview()->topLevelItem(0)->text(0), tasks::fncTaskName(tasks::tskOrientation));
  EXPECT_EQ(edit_->State().gvarConfirmedSnapshot, Snapshot());
}

TEST_F(BasketTest, WithoutRowsNewSaveRemoveAndTheOriginalButtonDoNothing) {
  Record("Invert");
  // One task is recorded and then cleared, so the basket is empty again. The confirmed image is
  // then the original again, not some leftover state.
  basket_->cmdEditBar_Click(0);  // empties the basket
  ASSERT_EQ(viewer_->Tasks().Count(), 0);
  EXPECT_TRUE(SamePixels(Shown(), original_));
  EXPECT_EQ(edit_->State().gvarConfirmedSnapshot, viewer_->View().OriginalSnapshot());
  // Inverts the control's image directly, without recording a task. If any of the commands below
  // reset the image, it would show.
  Box().Invert();
  const QImage changed = Shown();
  // Indexes 0, 2 and 3 are new, save and remove. No ChooseFile handler is queued here.
  for (int index : {0, 2, 3}) basket_->cmdEditBar_Click(index);  // no dialog opens
  // With no tasks, the original-image button neither asks nor resets, so the inverted pixels stay
  // and no message is shown.
  basket_->cmdOriginalImage_Click();
  EXPECT_TRUE(SamePixels(Shown(), changed));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(BasketTest, TheOriginalImageButtonAsksFirst) {
  RecordThree();
  // ui_ answers questions as scripted. "No" must leave all three tasks in place.
  ui_.yesNoAnswer = false;
  basket_->cmdOriginalImage_Click();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("Resetting to original image will erase all editing functions from the "
                           "batch list!\r\n Do you want to continue?"));
  EXPECT_EQ(viewer_->Tasks().Count(), 3);
  // "Yes" empties the basket and shows the original pixels again.
  ui_.yesNoAnswer = true;
  basket_->cmdOriginalImage_Click();
  EXPECT_EQ(viewer_->Tasks().Count(), 0);
  EXPECT_TRUE(SamePixels(Shown(), original_));
}

TEST_F(BasketTest, SaveAndOpenThroughTheDialogs) {
  RecordThree();
  const QImage full = Shown();
  const QString file = dir_.filePath(QStringLiteral("three.tbf"));
  // The same handler serves the save dialog here and the open dialog later, and records each
  // dialog's title for the checks.
  ChooseFile(file);
  basket_->cmdEditPreview[2]->click();
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(dialogTitle_, QStringLiteral("Save task basket"));

  // Emptying the basket first means that everything checked after the open comes from the file.
  basket_->cmdEditBar_Click(0);
  ASSERT_EQ(viewer_->Tasks().Count(), 0);
  ChooseFile(file);
  basket_->cmdEditPreview[1]->click();
  EXPECT_EQ(dialogTitle_, QStringLiteral("Open task basket"));
  ASSERT_EQ(viewer_->Tasks().Count(), 3);
  EXPECT_EQ(Preview()->topLevelItemCount(), 3);
  EXPECT_TRUE(SamePixels(Shown(), full));
  // The opened tasks are the confirmed image now.
  EXPECT_EQ(edit_->State().gvarConfirmedSnapshot, Snapshot());
}

// A task basket saved over an older one on a disk with no room left: the old file stays byte for
// byte and the message says why. (Written through QSaveFile, some Qt versions reported success
// and left an empty file.)
TEST_F(BasketTest, SavedOnAFullDiskTheOldFileStaysAndTheMessageSaysWhy) {
  RecordThree();
  // Skips, with the reason given, where no such file system can be set up for the test.
  const velmora::test::FullDisk disk(dir_.filePath(QStringLiteral("disk")).toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a file system: " << disk.WhyNotMounted();
  std::string old;
  // Eight rows, each with three quoted fields and 16 commas, giving the 19 fields of a basket row
  // and a CRLF ending. That is enough known bytes to see any change.
  for (int n = 0; n < 8; ++n)
    old += "\"4\",\"blur\",\"" + std::to_string(n) + "\"" + std::string(16, ',') + "\r\n";
  const std::filesystem::path file = disk.Put("kept.tbf", old);
  // Fill takes the remaining space, so the new save has no room to write.
  ASSERT_TRUE(disk.Fill());
  // Cleared so that the count below sees only the message from the save.
  ui_.messages.clear();
  ChooseFile(QString::fromStdString(file.string()));
  basket_->cmdEditPreview[2]->click();
  EXPECT_EQ(velmora::test::ReadAll(file), old);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("Error saving task basket!\r\nPlease try again!\r\n\r\n"
                           "Cannot write file \"%1\": the disk is full")
                .arg(QString::fromStdString(file.string())));
}

TEST_F(BasketTest, AnUnreadableTaskBasketOnlySaysSo) {
  RecordThree();
  const QImage full = Shown();
  // The confirmed bytes, the rows and the pixels are saved so the test can show that a failed open
  // leaves all of them as they were.
  const QByteArray confirmed = edit_->State().gvarConfirmedSnapshot.Bytes();
  const QList<tasks::TaskRow> rows = viewer_->Tasks().Rows();
  const QString file = dir_.filePath(QStringLiteral("bad.tbf"));
  {
    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Two quoted fields plus 17 commas make the 19 fields of a row.
    bad.write("\"flip\",\"x\"" + QByteArray(17, ',') + "\r\n");  // an id that is no number
  }
  // reports.count must stay 0. An unreadable file yields only the message, no report.
  const ReportCloser reports;
  ChooseFile(file);
  basket_->cmdEditPreview[1]->click();
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The usual words, then which row is wrong and how.
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("Error opening task basket!\r\nPlease select a valid task basket file."
                           "\r\n\r\nRow 1: the task id \"flip\" is not a number from -32768 to "
                           "32767."));
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(viewer_->Tasks().Rows(), rows);
  EXPECT_EQ(Preview()->topLevelItemCount(), 3);
  EXPECT_TRUE(SamePixels(Shown(), full));
  EXPECT_EQ(edit_->State().gvarConfirmedSnapshot.Bytes(), confirmed);
}

TEST_F(BasketTest, ACancelledReplayPutsTheConfirmedImageAndTheTasksBack) {
  RecordThree();
  const QImage full = Shown();
  const QByteArray confirmed = edit_->State().gvarConfirmedSnapshot.Bytes();
  const QList<tasks::TaskRow> rows = viewer_->Tasks().Rows();
  // A basket with a single Negative task, saved directly through fncSaveTaskBasket, for the open
  // case.
  QString oneTask = dir_.filePath(QStringLiteral("one.tbf"));
  tasks::TaskList one;
  one.Append(tasks::NewEditingTask(tasks::tskNegative));
  ASSERT_TRUE(browse::fncSaveTaskBasket(oneTask, one));
  // rowsToRun is the expected maximum of the queue bar. Clicking row 1 replays two rows, removing
  // row 0 replays the two that remain, and opening replays the file's one task.
  struct Case {
    const char* name;
    int rowsToRun;
    std::function<void()> command;
  } cases[] = {
      {"row click", 2, [this] { ClickRow(Preview(), 1); }},
      {"remove", 2,
       [this] {
         Preview()->topLevelItem(0)->setSelected(true);
         Preview()->setCurrentItem(Preview()->topLevelItem(0));
         basket_->cmdEditPreview[3]->click();
       }},
      {"open", 1,
       [this, &oneTask] {
         ChooseFile(oneTask);
         basket_->cmdEditPreview[1]->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int barMaximum = 0;
    // The handler receives the status window shown during the replay. It reads the bar's size and
    // then cancels, and seen records that it ran.
    WhileBusy cancel([&barMaximum](shell::frmStatus& status) {
      barMaximum = status.pbQueue->maximum();
      status.cmdCancel->click();
    });
    c.command();
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(barMaximum, c.rowsToRun);
    // After a cancel, the pixels, the confirmed snapshot, the rows and the list must all be as
    // they were before the command.
    EXPECT_TRUE(SamePixels(Shown(), full));
    EXPECT_EQ(edit_->State().gvarConfirmedSnapshot.Bytes(), confirmed);
    EXPECT_EQ(viewer_->Tasks().Rows(), rows);
    EXPECT_EQ(Preview()->topLevelItemCount(), 3);
  }
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(BasketTest, WhileAReplayRunsTheCommandsAreRefused) {
  RecordThree();
  // An Invert preview is left unconfirmed, so the confirm and undo attempts below have something
  // to act on.
  edit_->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Invert"));
  viewer_->Mouse().mbTaskOptionsChanged = true;
  edit_->cmdApply->click();  // a preview to confirm or undo
  // Runs while the replay is busy. Every command here must be refused and must leave no trace.
  WhileBusy attempt([this](shell::frmStatus&) {
    basket_->cmdEditBar_Click(0);
    Preview()->setCurrentItem(Preview()->topLevelItem(2));
    basket_->cmdEditBar_Click(3);
    basket_->cmdOriginalImage_Click();
    ClickRow(Preview(), 0);
    edit_->ConfirmTask();
    edit_->UndoPreview();
    edit_->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Blur"));
    edit_->CmdPreviewEdit_Click();
  });
  // Clicking row 1 starts the replay, and the handler above runs during it.
  ClickRow(Preview(), 1);
  EXPECT_TRUE(attempt.seen);
  EXPECT_TRUE(SamePixels(Shown(), afterSecond_));  // the click's own replay, undisturbed
  EXPECT_EQ(viewer_->Tasks().Count(), 3);
  // Still in edit mode, with the pending Invert preview still current and marked as modified.
  EXPECT_EQ(edit_->State().glEditMode, 1);
  EXPECT_EQ(edit_->State().gCurrentTask.Enhancement, kInvert);
  EXPECT_TRUE(edit_->State().mbImageModified);
  EXPECT_TRUE(ui_.messages.empty());  // no question was asked
}

TEST_F(BasketTest, AnotherFileIsNotShownWhileAnOpenedBasketReplaysInTheExplorerView) {
  RecordThree();
  const QString file = dir_.filePath(QStringLiteral("three.tbf"));
  // Saves the three tasks and then leaves edit mode, so the basket is opened from the explorer
  // view.
  ChooseFile(file);
  basket_->cmdEditPreview[2]->click();
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  const QString other = dir_.filePath(QStringLiteral("other.png"));
  // ImageMagick writes a different 60x40 green picture to show during the replay.
  ASSERT_EQ(std::system(("convert -size 60x40 xc:green '" + other.toStdString() + "'").c_str()), 0);
  const auto open = [&] {
    ChooseFile(file);
    // Index 1 on the bar is open.
    basket_->cmdEditBar_Click(1);
  };
  // A first open with no interference gives the reference pixels for the second open.
  open();
  const QImage opened = Shown();
  ASSERT_FALSE(SamePixels(opened, original_));
  // The row is made when it is clicked: the folder list may be filled anew while the replay
  // yields, which deletes rows made before.
  WhileBusy showOther([&](shell::frmStatus&) {
    // A real folder row pointing at other.png, so the viewer gets the same request a click in the
    // folder list would send.
    auto* item = new QTreeWidgetItem(window_->lvFolder, {QStringLiteral("other.png")});
    item->setData(0, browse::kRowTagRole, other);
    browse::ListViewRow row(window_->lvFolder, item, browse::RowList::FileList);
    viewer_->View().subShowSelectedItem(row);
  });
  open();
  EXPECT_TRUE(showOther.seen);
  // path_ is still the picture shown, and the replay result is unchanged, so the request to show
  // another file was refused.
  EXPECT_EQ(viewer_->View().ShownPath(), path_);
  EXPECT_TRUE(SamePixels(Shown(), opened));
  EXPECT_EQ(viewer_->Tasks().Count(), 3);
}

TEST_F(BasketTest, EnteringEditModeCancelledStaysInTheExplorerView) {
  SetOptimizedView(false);  // entering replays the tasks onto the image as read
  RecordThree();
  const QImage full = Shown();
  // Leaving edit mode shows the image as read, because the view is not optimized.
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  ASSERT_TRUE(SamePixels(Shown(), original_));
  {
    WhileBusy cancel([](shell::frmStatus& status) { status.cmdCancel->click(); });
    edit_->CmdPreviewEdit_Click();
    EXPECT_TRUE(cancel.seen);
  }
  EXPECT_EQ(edit_->State().glEditMode, 0);
  EXPECT_NE(window_->CurrentArrangement(), Arrangement::Edit);
  // The button keeps its explorer-view text, and no confirmed snapshot was kept.
  EXPECT_EQ(window_->CmdPreviewEdit->text(), QStringLiteral("     Edit"));
  EXPECT_TRUE(edit_->State().gvarConfirmedSnapshot.isEmpty());
  EXPECT_TRUE(SamePixels(Shown(), original_));
  // Entering again without a cancel replays all three tasks.
  edit_->CmdPreviewEdit_Click();
  EXPECT_EQ(edit_->State().glEditMode, 1);
  EXPECT_TRUE(SamePixels(Shown(), full));
}

TEST_F(BasketTest, ASavedBasketRunThroughTheLosslessBatchGivesTheConfirmedImage) {
  RecordThree();
  Record("Canvas", [this] {
    // The custom canvas sizes are 3, 5, 7 and 9 (3 + 2i for i from 0 to 3).
    for (int i = 0; i < 4; ++i)
      edit_->Panels().txtCanvasCustom[i]->setText(QString::number(3 + 2 * i));
  });
  const QImage confirmed = Shown();
  const QString file = dir_.filePath(QStringLiteral("four.tbf"));
  ChooseFile(file);
  basket_->cmdEditPreview[2]->click();
  tasks::TaskList saved;
  // The saved file is read back on its own, so the batch runs on exactly what was written.
  ASSERT_TRUE(browse::fncOpenTaskBasket(file, saved));
  ASSERT_EQ(saved.Count(), 4);

  // The batch result for path_ under these four tasks must equal the image confirmed in edit mode.
  ExpectBatchOutput(path_, saved, confirmed, dir_.path());
}

// A row with a field of a megabyte: the real box quotes a short piece of it, fits the screen with
// its button, and comes up about as soon as a small file's would.
TEST_F(BasketTest, AMegabyteFieldIsQuotedShortInABoxOnTheScreen) {
  // 1 << 20 gives 1,048,576 copies of '7'.
  const QByteArray digits(1 << 20, '7');
  // Pads the given fields with empty ones up to 19, quotes each, joins them with commas and ends
  // the row with CRLF.
  const auto row = [](const QByteArrayList& fields) {
    QByteArrayList all = fields;
    while (all.size() < 19) all.append(QByteArray());
    return "\"" + all.join("\",\"") + "\"\r\n";
  };
  const struct Case {
    const char* name;
    QByteArray line;
    QString says;  // how the message names the row's fault
  } cases[] = {
      {"task id", row({digits, "x"}),
       "Row 1: the task id \"" + QString::fromLatin1(digits.left(32))},
      {"red-eye bound", row({"16", "redeye", "10", "10", digits, "20"}),
       "Row 1: the red-eye bounds 10, 10, " + QString::fromLatin1(digits.left(32))},
      {"contrast value", row({"5", "contrast", digits, "1", "1", "1"}),
       "Row 1: the Contrast value (p1) \"" + QString::fromLatin1(digits.left(32))},
  };
  const QString file = dir_.filePath(QStringLiteral("huge.tbf"));
  for (const Case& c : cases) {
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      // The size check makes sure the whole megabyte reached the file.
      ASSERT_EQ(out.write(c.line), c.line.size());
    }
    // The box is modal, so the click below returns only after the watcher has pressed OK. ui_ is
    // then put back.
    shell::SetUiService(nullptr);  // the real box
    QString text;
    QRect box, button, screen;
    qint64 appeared = -1;
    QElapsedTimer clock;
    QTimer watch;
    // Polls for the active modal message box. Once it is visible, the watcher stops itself,
    // records the elapsed time, the text and the geometries (the button in global coordinates),
    // and then closes the box.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!shown || !shown->isVisible()) return;
      watch.stop();
      appeared = clock.elapsed();
      text = shown->text();
      box = shown->frameGeometry();
      QAbstractButton* ok = shown->button(QMessageBox::Ok);
      button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
      screen = shown->screen()->availableGeometry();
      ok->click();
    });
    ChooseFile(file);
    // The clock starts before the press, so appeared measures the time from the press until the
    // box is visible.
    clock.start();
    watch.start(5);
    basket_->cmdEditPreview[1]->click();
    shell::SetUiService(&ui_);
    // A value of -1 means the box was never seen before the click returned.
    ASSERT_GE(appeared, 0) << c.name;
    EXPECT_TRUE(text.startsWith(
        "Error opening task basket!\r\nPlease select a valid task basket file.\r\n\r\n" + c.says))
        << c.name << ": " << text.left(200).toStdString();
    // Under 300 characters overall: the field is quoted as a short piece, not in full.
    EXPECT_LT(text.size(), 300) << c.name;
    EXPECT_TRUE(screen.contains(box)) << c.name << ": " << box.height() << " px tall";
    EXPECT_TRUE(screen.contains(button)) << c.name;
    // Far more than a short file takes, far less than laying out the whole field took.
    EXPECT_LT(appeared, 5000) << c.name;
    // The open fails, and the basket, which this test never filled, stays empty.
    EXPECT_EQ(viewer_->Tasks().Count(), 0) << c.name;
  }
}

}  // namespace
}  // namespace edit_test
