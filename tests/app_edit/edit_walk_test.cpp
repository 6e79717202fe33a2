// Edit mode walking the file list with the viewer's previous and next buttons, all by mouse
// clicks: the picture shown, previewed, confirmed, saved and replayed after a step is the file
// stepped to, and a preview still pending when the user steps is asked about, never lost or
// recorded unseen. ImageMagick's reading of each source file is the referee.
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QRadioButton>
#include <string>
#include <vector>

#include "app/edit/task_basket.h"
#include "app/output/save_preview.h"
#include "app/shell/file_facts.h"
#include "edit_fixture.h"
#include "edit_references.h"

namespace edit_test {
namespace {

struct Source {
  const char* file;
  std::string make;  // ImageMagick's arguments
};

// Pictures of different sizes, kinds and colours, none with white in it (the frame's colour).
const Source kGradient = {"photo.png", "-size 60x40 gradient:red-navy PNG24:"};
const Source kPlasma = {"plasma.png", "-size 36x52 plasma:green-yellow -seed 3 -blur 0x1 PNG24:"};
const Source kBlocks = {"chart.bmp",
                        "-size 44x30 xc:teal -fill orange -draw 'rectangle 4,4 20,25' BMP3:"};
const Source kBands = {
    "bands.tif", "-size 30x48 xc:green -fill yellow -draw 'rectangle 0,0 14,20' -compress none"};

const QString kModifiedQuestion = QStringLiteral(
    "The image has been modified!\r\nDo you want to confirm the changes made to the image?");

class EditWalkTest : public EditModeTest {
 protected:
  // The sources as rows of the file list, in this order; none selected or shown yet.
  void List(const std::vector<Source>& sources) {
    // The folder listing of start-up would replace them.
    ASSERT_TRUE(QTest::qWaitFor([this] {
      return window_->Panel(QStringLiteral("folder"))->text().contains(u"Current Folder");
    }));
    for (const Source& source : sources) {
      const QString path = dir_.filePath(QString::fromLatin1(source.file));
      std::string make = source.make;
      std::string prefix;
      if (const size_t last = make.rfind(' '); make.ends_with(':')) {
        prefix = make.substr(last + 1);
        make.resize(last);
      }
      ASSERT_EQ(
          std::system(("convert " + make + " " + prefix + "'" + path.toStdString() + "'").c_str()),
          0);
      auto* row = new QTreeWidgetItem(window_->lvFolder, {QFileInfo(path).fileName()});
      row->setData(0, browse::kRowTagRole, path);
    }
  }
  QString PathOf(const Source& source) const {
    return dir_.filePath(QString::fromLatin1(source.file));
  }
  // Shows the listed source as the user does: a click on its row, then "Edit".
  void ShowAndEdit(const Source& source) {
    QTreeWidget* list = window_->lvFolder;
    QTreeWidgetItem* row = list->findItems(QString::fromLatin1(source.file), Qt::MatchExactly)[0];
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->View().ShownPath() == PathOf(source); }));
    QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);
    ASSERT_EQ(edit_->State().glEditMode, 1);
  }
  // A click where the user aims: on a push button's middle, on an option's circle.
  void Click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    const bool option = qobject_cast<QRadioButton*>(button) != nullptr;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      option ? QPoint(6, button->height() / 2) : button->rect().center());
    EXPECT_TRUE(!option || button->isChecked()) << button->text().toStdString();
  }
  void Step(bool next) { Click(next ? window_->cmdPreviewNext : window_->cmdPreviewPrevious); }
  void ConfirmVerticalFlip() {
    ClickItem("Flip");
    Click(edit_->Panels().optFlip->button(1));
    Click(edit_->cmdApply);
    Click(edit_->cmdOK);
  }
  // A plain frame of `size` pixels in the default colour, previewed.
  void PreviewFrame(int size) {
    edit::TaskPanels& p = edit_->Panels();
    if (edit_->State().gCurrentTask.Enhancement != tasks::tskFrame) {
      ClickItem("Frame");
      Click(p.OptFrameStyle->button(1));
    }
    p.txtFrameSize->selectAll();
    QTest::keyClicks(p.txtFrameSize, QString::number(size));
    LeaveBox(p.txtFrameSize);
    Click(edit_->cmdApply);
  }
  // ImageMagick's reading of a source after an operation.
  QImage Expected(const Source& source, const std::string& operation) {
    return ImageMagickOf(PathOf(source), operation, dir_.filePath(QStringLiteral("expected.png")));
  }
  static std::string Frame(int size) {
    return "-bordercolor white -border " + std::to_string(size);
  }
  // "Image document" of the viewer's save menu, the file typed into its dialog as PNG.
  QImage SavedAndReadBack(const QString& name) {
    const QString path = dir_.filePath(name);
    // The dialog is answered once it is the modal window.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!files) return;
      answer.stop();
      files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      const int png = types->findText(QStringLiteral("PNG"), Qt::MatchStartsWith);
      EXPECT_GE(png, 0);
      types->setCurrentIndex(png);
      emit types->textActivated(types->currentText());
      static_cast<QDialog*>(files)->accept();
    });
    answer.start(10);
    QMenu* menu = outputs_->ViewerMenu().mnuSavePreviewAsParent();
    emit menu->aboutToShow();
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    return ImageMagickOf(path, "", dir_.filePath(QStringLiteral("read-back.png")));
  }
  // A click on a recorded task of edit mode's basket.
  void ClickRecorded(int row) {
    QTreeWidget* list = edit_->Basket().lvEditPreview;
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
  }
  int SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = window_->lvFolder->selectedItems();
    return selected.size() == 1 ? window_->lvFolder->indexOfTopLevelItem(selected[0]) : -1;
  }
};

struct Walk {
  const char* name;
  Source from, to;
  bool next;  // steps with "Next"; with "Previous" otherwise
};

class WalkTest : public EditWalkTest, public testing::WithParamInterface<Walk> {};

void PrintTo(const Walk& walk, std::ostream* out) {
  *out << walk.name;
}

// Confirmed on one picture, previewed twice on the next, saved, replayed row by row, left.
TEST_P(WalkTest, ShownPreviewedSavedAndReplayedAreTheFileSteppedTo) {
  const Walk& walk = GetParam();
  output::RegisterSavePreview();
  SetOptimizedView(false);
  List(walk.next ? std::vector<Source>{walk.from, walk.to}
                 : std::vector<Source>{walk.to, walk.from});
  QFile from(PathOf(walk.from));
  ASSERT_TRUE(from.open(QIODevice::ReadOnly));
  const QByteArray fromBytes = from.readAll();
  from.close();
  ShowAndEdit(walk.from);
  ConfirmVerticalFlip();
  ASSERT_TRUE(SamePixels(Shown(), Expected(walk.from, "-flip")));

  Step(walk.next);
  ASSERT_EQ(viewer_->View().ShownPath(), PathOf(walk.to));
  EXPECT_EQ(window_->Panel(QStringLiteral("filename"))->text(), QString::fromLatin1(walk.to.file));
  EXPECT_TRUE(SamePixels(Shown(), Expected(walk.to, "-flip"))) << "stepped to";
  PreviewFrame(3);
  PreviewFrame(6);
  const QImage edited = Expected(walk.to, "-flip " + Frame(6));
  EXPECT_TRUE(SamePixels(Shown(), edited)) << "previewed twice";
  Click(edit_->cmdOK);
  ASSERT_EQ(viewer_->Tasks().Count(), 2);
  EXPECT_TRUE(SamePixels(Shown(), edited)) << "confirmed";
  EXPECT_TRUE(SamePixels(SavedAndReadBack(QStringLiteral("saved.png")), edited)) << "saved";

  ClickRecorded(0);
  EXPECT_TRUE(SamePixels(Shown(), Expected(walk.to, "-flip"))) << "first row replayed";
  ClickRecorded(1);
  EXPECT_TRUE(SamePixels(Shown(), edited)) << "both rows replayed";

  QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);  // "Finish"
  ASSERT_EQ(edit_->State().glEditMode, 0);
  EXPECT_EQ(viewer_->View().ShownPath(), PathOf(walk.to));
  EXPECT_TRUE(SamePixels(Shown(), Expected(walk.to, ""))) << "left edit mode";
  // The file stepped from was never written.
  ASSERT_TRUE(from.open(QIODevice::ReadOnly));
  EXPECT_EQ(from.readAll(), fromBytes);
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkTest,
                         testing::Values(Walk{"NextToATallerPicture", kGradient, kPlasma, true},
                                         Walk{"PreviousToAWiderPicture", kPlasma, kGradient, false},
                                         Walk{"NextToABitmap", kPlasma, kBlocks, true},
                                         Walk{"PreviousToATiff", kBlocks, kBands, false}),
                         [](const testing::TestParamInfo<Walk>& info) { return info.param.name; });

// The edited picture saved over its own file, then "Finish": the view and the status bar show
// the file as it now is, not the picture as it was read before.
TEST_F(EditWalkTest, FinishAfterSavingOverTheShownFileShowsTheFileAsWritten) {
  output::RegisterSavePreview();
  SetOptimizedView(false);
  List({kGradient});
  const QImage asRead = Expected(kGradient, "");
  ShowAndEdit(kGradient);
  ClickItem("Invert");
  Click(edit_->cmdOK);
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  ui_.yesNoAnswer = true;  // "photo.png already exists. Do you want to replace it?"
  const QImage saved = SavedAndReadBack(QString::fromLatin1(kGradient.file));
  ASSERT_TRUE(SamePixels(saved, Expected(kGradient, "")));
  ASSERT_FALSE(SamePixels(saved, asRead)) << "the file holds the inverted picture";
  const QString size = shell::clsFileInfo::FormatSize(
      QFileInfo(PathOf(kGradient)).size(), shell::gSetup.FolderListOptions.FileSizeFormat);
  const QString status = window_->Panel(QStringLiteral("resolution"))->text();
  EXPECT_TRUE(status.endsWith(QStringLiteral("     ") + size))
      << status.toStdString() << " | " << size.toStdString();

  QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);  // "Finish"
  ASSERT_EQ(edit_->State().glEditMode, 0);
  EXPECT_EQ(viewer_->View().ShownPath(), PathOf(kGradient));
  EXPECT_TRUE(SamePixels(Shown(), saved)) << "the view shows the file as written";
  EXPECT_EQ(viewer_->Tasks().Count(), 1) << "confirmed tasks are kept";
}

// A frame previewed, not confirmed, then "Next": the question of a task change is asked. Yes
// records the frame on the picture it was previewed on, No drops it, Cancel stays there with
// it; the picture shown afterwards carries exactly the recorded rows, and "Confirm" records
// what is shown.
TEST_F(EditWalkTest, APreviewPendingAtNextIsAskedAbout) {
  const struct Case {
    const char* name;
    shell::Answer answer;
    const Source* shownAfter;
    int rowsAfter;
  } cases[] = {
      {"yes", shell::Answer::Yes, &kPlasma, 1},
      {"no", shell::Answer::No, &kPlasma, 0},
      {"cancel", shell::Answer::Cancel, &kGradient, 0},
  };
  SetOptimizedView(false);
  List({kGradient, kPlasma});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_->Tasks().Clear();
    edit_->Basket().subShowTasks();
    if (edit_->State().glEditMode == 1) QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);
    ShowAndEdit(kGradient);
    PreviewFrame(5);
    ui_.messages.clear();
    ui_.threeWayAnswer = c.answer;
    Step(true);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, kModifiedQuestion);
    EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(viewer_->View().ShownPath(), PathOf(*c.shownAfter));
    EXPECT_EQ(SelectedRow(), c.shownAfter == &kGradient ? 0 : 1);
    ASSERT_EQ(viewer_->Tasks().Count(), c.rowsAfter);
    const std::string recorded = c.rowsAfter == 1 ? Frame(5) : "";
    const std::string shown = c.answer == shell::Answer::Cancel ? Frame(5) : recorded;
    EXPECT_TRUE(SamePixels(Shown(), Expected(*c.shownAfter, shown))) << "after the step";

    // "Confirm" records what it shows (a task still chosen is previewed first, as always), and
    // a click on the recorded row replays it onto the picture shown.
    if (edit_->cmdOK->text() == u"Confirm") Click(edit_->cmdOK);
    const int rows = viewer_->Tasks().Count();
    ASSERT_LE(rows, 1);
    const std::string frame = rows == 1 ? Frame(viewer_->Tasks().Row(0).p3.toInt()) : "";
    EXPECT_TRUE(SamePixels(Shown(), Expected(*c.shownAfter, frame))) << "confirmed";
    if (rows == 1) {
      ClickRecorded(0);
      EXPECT_TRUE(SamePixels(Shown(), Expected(*c.shownAfter, frame))) << "replayed";
    }
    // No question is left for the next step.
    ui_.messages.clear();
    Step(c.shownAfter == &kGradient);
    EXPECT_TRUE(ui_.messages.empty());
    Step(c.shownAfter != &kGradient);
    EXPECT_TRUE(ui_.messages.empty());
  }
}

}  // namespace
}  // namespace edit_test
