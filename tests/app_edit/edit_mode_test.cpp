// Edit mode on a main window built as the program builds it: entering and leaving (layout,
// captions, snapshot, the replay of the recorded tasks), choosing a task in the pane and the
// question about an unconfirmed preview. ImageMagick writes the fixtures.
#include "edit_fixture.h"
#include "pane_fit.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {

using namespace edit_test;

TEST_F(EditModeTest, PaneHoldsTheSixteenTasksAndTheTwoGroups) {
  EXPECT_EQ(window_->eb, &edit_->Pane());
  const velmora::ucTaskPane& pane = TaskPane();
  // The program's stored properties: Tahoma where installed (else the container's face), plain
  // text drawing.
  const QString tahoma = QStringLiteral("Tahoma");
  EXPECT_EQ(pane.Font().family(),
            QFontDatabase::hasFamily(tahoma) ? tahoma : pane.parentWidget()->font().family());
  EXPECT_FALSE(pane.UseUxThemeText());
  const velmora::PaneModel& model = pane.Model();
  ASSERT_TRUE(model.m_bSpecialGroup);
  EXPECT_EQ(model.m_SpecialGroup.sCaption, QStringLiteral("Tasks Chart"));
  ASSERT_EQ(model.m_SpecialGroup.iItemCount, 16);
  for (size_t i = 0; i < std::size(edit::kTaskItems); ++i) {
    const edit::TaskItem& task = edit::kTaskItems[i];
    const velmora::BarItem& item = model.m_SpecialGroup.Items[i + 1];
    EXPECT_EQ(item.sKey, QString::fromLatin1(task.key));
    EXPECT_EQ(item.sCaption, QString::fromLatin1(task.caption));
    EXPECT_GT(item.iIcon, 0) << task.key;
    // The item keys are the task table's.
    EXPECT_NE(tasks::TaskIdOfKey(QString::fromLatin1(task.key)), 0) << task.key;
  }
  ASSERT_EQ(model.m_GroupCount, 2);
  EXPECT_EQ(DialogCaption(), QStringLiteral(" Task Options"));
  EXPECT_EQ(Group(QStringLiteral("Dialog"))->pChild, window_->picDialog);
  ASSERT_NE(Group(QStringLiteral("Editing")), nullptr);
  EXPECT_EQ(Group(QStringLiteral("Editing"))->sCaption, QStringLiteral("Task Basket"));
  EXPECT_NE(Group(QStringLiteral("Editing"))->pChild, nullptr);
  EXPECT_EQ(window_->picDialog->parentWidget()->window(), window_.get());
}

TEST_F(EditModeTest, ThePaneFillsThePlaceTheWindowGivesIt) {
  ShowPicture();
  edit_->CmdPreviewEdit_Click();
  // The pane docks at its container's left edge; the window places the container beside the
  // view, so the pane follows the window's placing through every resize.
  for (const QSize size : {QSize(900, 640), QSize(1100, 800), QSize(760, 560)}) {
    window_->resize(size);
    QApplication::processEvents();
    ASSERT_TRUE(window_->eb->isVisible()) << size.width();
    EXPECT_GT(window_->eb->x(), 0) << size.width();
    EXPECT_EQ(TaskPane().geometry(), QRect(QPoint(0, 0), window_->eb->size())) << size.width();
  }
}

TEST_F(EditModeTest, TheRightButtonOverTheImageOpensTheViewerMenu) {
  ShowPicture();
  QMenu* menu = outputs_->ViewerMenu().mnuPreviewParent();
  ASSERT_FALSE(menu->isVisible());
  emit window_->ImageMouseDown(2, 0, 5, 5);
  EXPECT_TRUE(menu->isVisible());
  menu->close();
}

TEST_F(EditModeTest, EditWithoutAnImageDoesNothing) {
  edit_->CmdPreviewEdit_Click();
  EXPECT_EQ(edit_->State().glEditMode, 0);
  EXPECT_NE(window_->CurrentArrangement(), Arrangement::Edit);
}

// Entering edit mode with nothing to replay confirms the image as read: its snapshot is the
// original snapshot itself, not a second encoding of the same image.
TEST_F(EditModeTest, EnteringWithNothingToReplaySharesTheSnapshotAsRead) {
  ShowPicture();
  SetOptimizedView(false);
  edit_->CmdPreviewEdit_Click();
  const edit::EditState& state = edit_->State();
  ASSERT_EQ(state.glEditMode, 1);
  EXPECT_EQ(state.gvarConfirmedSnapshot, Snapshot());
  EXPECT_FALSE(state.gvarConfirmedSnapshot.FilePath().isEmpty());
  EXPECT_EQ(state.gvarConfirmedSnapshot.FilePath(), viewer_->View().OriginalSnapshot().FilePath());
}

TEST_F(EditModeTest, EnteringAndLeavingInTheOriginalView) {
  ShowPicture();
  SetOptimizedView(false);
  viewer_->Tasks().Append(tasks::NewEditingTask(kInvert));
  const QImage asRead = Shown();
  outputs_->ViewerMenu().mnuPreview(0)->trigger();  // "Edit" in the viewer menu
  const edit::EditState& state = edit_->State();
  EXPECT_EQ(window_->CurrentArrangement(), Arrangement::Edit);
  EXPECT_EQ(state.glEditMode, 1);
  EXPECT_EQ(window_->CmdPreviewEdit->text(), QStringLiteral("     Finish"));
  EXPECT_EQ(outputs_->ViewerMenu().mnuPreview(0)->text(), QStringLiteral("Back to Explorer view"));
  EXPECT_FALSE(window_->cmdPreviewType->isEnabled());
  EXPECT_EQ(state.mlEditImageWidth, 40);
  EXPECT_EQ(state.mlEditImageHeight, 30);
  // The recorded Invert was replayed: red became cyan; the snapshot holds the replayed image.
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(0, 255, 255));
  EXPECT_EQ(state.gvarConfirmedSnapshot, Snapshot());
  // No task chosen: "Options", the instruction, "Finish" enabled, "Preview" not.
  EXPECT_EQ(state.gCurrentTask.Enhancement, 0);
  EXPECT_EQ(DialogCaption(), QStringLiteral("Options"));
  EXPECT_EQ(edit_->lblNothing->text(),
            QStringLiteral("Select a task from above, or click finish button to exit edit mode."));
  EXPECT_TRUE(edit_->Panel(kInvert)->isVisibleTo(window_.get()));
  EXPECT_EQ(edit_->cmdOK->text(), QStringLiteral("Finish"));
  EXPECT_TRUE(edit_->cmdOK->isEnabled());
  EXPECT_FALSE(edit_->cmdApply->isEnabled());
  EXPECT_TRUE(edit_->cmdOriginalImage->isEnabled());  // a task is recorded
  EXPECT_GT(window_->eb->width(), 0);
  EXPECT_TRUE(window_->eb->isVisible());

  edit_->cmdOK->click();  // "Finish" leaves edit mode
  EXPECT_NE(window_->CurrentArrangement(), Arrangement::Edit);
  EXPECT_EQ(state.glEditMode, 0);
  EXPECT_TRUE(state.gvarConfirmedSnapshot.isEmpty());
  EXPECT_EQ(window_->CmdPreviewEdit->text(), QStringLiteral("     Edit"));
  EXPECT_EQ(outputs_->ViewerMenu().mnuPreview(0)->text(), QStringLiteral("Edit/Enhance image"));
  EXPECT_TRUE(window_->cmdPreviewType->isEnabled());
  EXPECT_TRUE(SamePixels(Shown(), asRead));  // the Original view shows the image as read
}

TEST_F(EditModeTest, ShutdownReleasesBothSnapshots) {
  ShowPicture();
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 1);
  ASSERT_FALSE(edit_->State().gvarConfirmedSnapshot.isEmpty());
  ASSERT_FALSE(viewer_->View().OriginalSnapshot().isEmpty());
  window_->subEnd();
  EXPECT_TRUE(edit_->State().gvarConfirmedSnapshot.isEmpty());
  EXPECT_TRUE(viewer_->View().OriginalSnapshot().isEmpty());
}

TEST_F(EditModeTest, TheOptimizedViewIsNotReplayedAgainAndKeepsTheEditedImage) {
  ShowPicture();
  SetOptimizedView(true);
  viewer_->Tasks().Append(tasks::NewEditingTask(kInvert));
  const QImage before = Shown();     // as shown, whatever the view made of it
  window_->CmdPreviewEdit->click();  // "Edit" on the toolbar
  ASSERT_EQ(edit_->State().glEditMode, 1);
  EXPECT_TRUE(SamePixels(Shown(), before));
  Box().Flip(pictavo::ax::TxFlipMode(0));  // an edit made in edit mode
  const QImage edited = Shown();
  window_->CmdPreviewEdit->click();
  EXPECT_EQ(edit_->State().glEditMode, 0);
  EXPECT_TRUE(SamePixels(Shown(), edited));
}

TEST_F(EditModeTest, ChoosingTasks) {
  ShowPicture();
  edit_->CmdPreviewEdit_Click();
  const edit::EditState& state = edit_->State();
  const QString special = velmora::kSpecialGroupKey;

  edit_->eb_ItemClick(QStringLiteral("special GROUP"), QStringLiteral("Flip"));
  EXPECT_EQ(state.gCurrentTask.Enhancement, 1);
  EXPECT_EQ(state.gCurrentTask.IconIndex, QStringLiteral("flip"));
  EXPECT_EQ(DialogCaption(), QStringLiteral("Task Option - Flip"));
  EXPECT_EQ(edit_->cmdOK->text(), QStringLiteral("Confirm"));
  EXPECT_TRUE(edit_->Panel(1)->isVisibleTo(window_.get()));

  // A key in another case names no task: no panel, the task id stays.
  edit_->eb_ItemClick(special, QStringLiteral("rotate"));
  EXPECT_EQ(state.gCurrentTask.Enhancement, 1);
  EXPECT_FALSE(edit_->Panel(1)->isVisibleTo(window_.get()));
  EXPECT_FALSE(edit_->Panel(2)->isVisibleTo(window_.get()));

  edit_->eb_ItemClick(special, QStringLiteral("Invert"));
  EXPECT_EQ(state.gCurrentTask.Enhancement, kInvert);
  EXPECT_EQ(
      edit_->lblNothing->text(),
      QStringLiteral("No Options Available. Click 'Preview' or 'Confirm' below to continue."));
  EXPECT_EQ(DialogCaption(), QStringLiteral("Task Option - Invert"));

  // The red-eye tool waits for its selection: Preview and Confirm stay off.
  edit_->eb_ItemClick(special, QStringLiteral("RedEye"));
  EXPECT_EQ(state.gCurrentTask.Enhancement, 16);
  EXPECT_FALSE(edit_->cmdApply->isEnabled());
  EXPECT_FALSE(edit_->cmdOK->isEnabled());
  EXPECT_EQ(viewer_->Mouse().CurrentTask(), 16);  // the viewer's mouse asks edit mode
}

TEST_F(EditModeTest, AnUnconfirmedPreviewAsksFirst) {
  ShowPicture();
  edit_->CmdPreviewEdit_Click();
  edit::EditState& state = edit_->State();
  int confirmed = 0, undone = 0;
  edit_->ConfirmTask = [&] { ++confirmed; };
  edit_->UndoPreview = [&] {
    ++undone;
    state.mbImageModified = false;
  };
  const QString special = velmora::kSpecialGroupKey;
  edit_->eb_ItemClick(special, QStringLiteral("Blur"));
  state.mbImageModified = true;

  ui_.threeWayAnswer = shell::Answer::Cancel;
  ui_.messages.clear();  // the start-up's own notes are not edit mode's
  edit_->eb_ItemClick(special, QStringLiteral("Sharpen"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("The image has been modified!\r\nDo you want to confirm the changes "
                           "made to the image?"));
  EXPECT_EQ(ui_.messages[0].icon, shell::MessageIcon::Information);
  EXPECT_EQ(state.gCurrentTask.Enhancement, 4);  // Blur stays
  EXPECT_TRUE(state.mbImageModified);
  EXPECT_EQ(confirmed + undone, 0);

  ui_.threeWayAnswer = shell::Answer::No;
  edit_->eb_ItemClick(special, QStringLiteral("Sharpen"));
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(state.gCurrentTask.Enhancement, 7);

  state.mbImageModified = true;
  ui_.threeWayAnswer = shell::Answer::Yes;
  edit_->eb_ItemClick(special, QStringLiteral("Contrast"));
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(state.gCurrentTask.Enhancement, 5);
  EXPECT_FALSE(state.mbImageModified);  // loading the panel resets the preview state
}

// --- the option panels ---

// A non-default value in every stored option; a watermark picture that exists.
void SampleOptions(const QString& watermark, int fontIndex) {
  auto& o = shell::gSetup.TaskOptions;
  o.Flip.Mode = 1;
  o.Rotate = {-30, 1, 0x00123456};
  o.Resize = {1, 0, 1, 75};
  o.Blur.Amount = 6;
  o.Contrast = {70, 0, 1, 0};
  o.Brightness = {30, 1, 0, 1};
  o.Sharpen.Amount = 4;
  o.Crop = {0, 1};
  o.Watermark = {0, 2, 0x00ABCDEF, 25, watermark};
  o.Text.Text = QStringLiteral("Hello");
  o.Text.Transparent = 0;
  o.Text.BackColor = 0x00102030;
  o.Text.Filter = 3;
  o.Text.Position = 9;
  o.Text.FontIndex = static_cast<int16_t>(fontIndex);
  o.Text.FontSize = 24;
  o.Text.Color = 0x00405060;
  o.Text.Bold = 1;
  o.Text.Angle = -45;
  o.Text.Alignment = 2;
  o.Text.Orientation = 1;
  o.Canvas = {0x00654321, 5, 6, 7, 8};
  o.Frame = {1, 33, 0x00777777, 5, 0};
  o.Mask = {3, 0, 40};
  o.Shadow.Index = 6;
}

TEST_F(PanelTest, EveryPanelStoresWhatItLoaded) {
  const QString watermark = dir_.filePath(QStringLiteral("mark.png"));
  ASSERT_EQ(std::system(("convert -size 30x20 xc:green '" + watermark.toStdString() + "'").c_str()),
            0);
  const int fontIndex = window_->ComboFontFamily->count() > 1 ? 1 : 0;
  const char* const keys[] = {"Flip",       "Rotate",  "Resize", "Blur",      "Contrast",
                              "Brightness", "Sharpen", "Crop",   "Watermark", "Text",
                              "Invert",     "Canvas",  "Frame",  "Mask",      "Shadow"};
  for (const char* key : keys) {
    SampleOptions(watermark, fontIndex);
    shell::SetupRecord sample = shell::gSetup;
    Choose(key);
    shell::gSetup.TaskOptions = {};
    edit_->Panels().subReadTaskOptions();
    const QString own =
        QStringLiteral("TaskOptions.%1.")
            .arg(QString::fromLatin1(key == std::string("Invert") ? "Negative" : key));
    const QString group = key == std::string("Flip") ? QStringLiteral("TaskOptions.Flip.") : own;
    int compared = 0;
#define X(field, value)                                                                        \
  if (QStringLiteral(#field).startsWith(group) && !QStringLiteral(#field).contains("Spare")) { \
    ++compared;                                                                                \
    EXPECT_EQ(shell::gSetup.field, sample.field) << #field;                                    \
  }
    VELMORA_SETUP_FIELDS(X)
#undef X
    EXPECT_EQ(compared > 0, key != std::string("Invert")) << key;
  }
}

TEST_F(PanelTest, WhetherALoadedPanelCountsAsChanged) {
  auto& o = shell::gSetup.TaskOptions;
  struct Case {
    const char* key;
    std::function<void()> set;
    bool changed;
  } const cases[] = {
      {"Resize", [&] { o.Resize.Mode = 1, o.Resize.Scale = 50; }, true},
      {"Resize", [&] { o.Resize.Mode = 1, o.Resize.Scale = 100; }, false},
      {"Resize", [&] { o.Resize.Mode = 0, o.Resize.Scale = 50; }, false},
      {"Rotate", [&] { o.Rotate.Degrees = 0; }, false},
      {"Rotate", [&] { o.Rotate.Degrees = 10; }, true},
      {"Blur", [] {}, true},
      {"Crop", [] {}, false},
      {"Text", [&] { o.Text.Text.clear(); }, false},
      {"Text", [&] { o.Text.Text = QStringLiteral("x"); }, true},
      {"RedEye", [] {}, false},
  };
  for (const Case& c : cases) {
    c.set();
    Choose(c.key);
    EXPECT_EQ(viewer_->Mouse().mbTaskOptionsChanged, c.changed) << c.key;
  }
}

TEST_F(PanelTest, RetainRatioCouplesTheBoxesWithoutBouncing) {
  shell::gSetup.TaskOptions.Resize.KeepRatio = 1;
  shell::gSetup.TaskOptions.Resize.Mode = 0;
  Choose("Resize");
  P().txtResizeHeight->setText(QStringLiteral("100"));
  EXPECT_EQ(P().txtResizeWidth->text(), QStringLiteral("133"));
  EXPECT_EQ(P().txtResizeHeight->text(), QStringLiteral("100"));
  P().txtResizeWidth->setText(QStringLiteral("200"));
  EXPECT_EQ(P().txtResizeHeight->text(), QStringLiteral("150"));
  EXPECT_EQ(P().txtResizeWidth->text(), QStringLiteral("200"));
  P().chkResizeRatio->setChecked(false);
  P().txtResizeWidth->setText(QStringLiteral("10"));
  EXPECT_EQ(P().txtResizeHeight->text(), QStringLiteral("150"));
}

TEST_F(PanelTest, NumericBoxRules) {
  Choose("Canvas");
  QLineEdit* margin = P().txtCanvasCustom[0];
  margin->clear();
  EXPECT_EQ(margin->text(), QStringLiteral("0"));
  EXPECT_EQ(margin->selectedText(), QStringLiteral("0"));
  margin->setText(QStringLiteral("900"));
  LeaveBox(margin);
  EXPECT_EQ(margin->text(), QStringLiteral("800"));
  margin->clear();
  QTest::keyClicks(margin, QStringLiteral("a1b2"));
  EXPECT_EQ(margin->text(), QStringLiteral("12"));

  Choose("Rotate");
  P().txtDegrees->clear();
  EXPECT_EQ(P().txtDegrees->text(), QStringLiteral("45"));
  P().txtDegrees->setText(QStringLiteral("-300"));
  LeaveBox(P().txtDegrees);
  EXPECT_EQ(P().txtDegrees->text(), QStringLiteral("-180"));
  EXPECT_EQ(P().sbDegrees->value(), -180);
  P().cmdAngle[3]->click();
  EXPECT_EQ(P().txtDegrees->text(), QStringLiteral("-45"));

  Choose("Text");
  P().txtTextAngle->setText(QStringLiteral("-200"));
  LeaveBox(P().txtTextAngle);
  EXPECT_EQ(P().txtTextAngle->text(), QStringLiteral("-180"));
  EXPECT_EQ(P().vsbTextAngle->value(), -180);

  Choose("Frame");
  P().txtFrameSize->setText(QStringLiteral("900"));
  LeaveBox(P().txtFrameSize);
  EXPECT_EQ(P().txtFrameSize->text(), QStringLiteral("800"));
  EXPECT_EQ(P().vsFrameSize->value(), 800);

  // The typed crop bounds keep what was typed: one beyond the image is said by the preview.
  Choose("Crop");
  P().optCropSelect->button(1)->setChecked(true);
  P().txtCropRight->clear();
  EXPECT_EQ(P().txtCropRight->text(), QStringLiteral("0"));
  P().txtCropTop->setText(QStringLiteral("5000"));
  LeaveBox(P().txtCropTop);
  EXPECT_EQ(P().txtCropTop->text(), QStringLiteral("5000"));

  Choose("Resize");
  P().txtScale->clear();
  QTest::keyClicks(P().txtScale, QStringLiteral("x5y0"));
  EXPECT_EQ(P().txtScale->text(), QStringLiteral("50"));
}

TEST_F(PanelTest, ACancelledColourChooserChangesNoButton) {
  shell::gSetup.TaskOptions.Canvas.BackColor = 0x00336699;
  Choose("Canvas");
  const QString before = P().picCropBackColor->styleSheet();
  viewer_->Mouse().mbTaskOptionsChanged = false;
  WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
  P().picCropBackColor->click();
  EXPECT_EQ(P().picCropBackColor->styleSheet(), before);
  edit_->Panels().subReadTaskOptions();
  EXPECT_EQ(shell::gSetup.TaskOptions.Canvas.BackColor, 0x00336699);
  EXPECT_FALSE(viewer_->Mouse().mbTaskOptionsChanged);
}

TEST_F(PanelTest, WatermarkPictureAndItsSize) {
  Choose("Watermark");
  const QString picture = dir_.filePath(QStringLiteral("merge.png"));
  ASSERT_EQ(
      std::system(
          ("convert -size 317x123 gradient:red-blue '" + picture.toStdString() + "'").c_str()),
      0);
  FILE* pipe = popen(("identify -format '%w x %h' '" + picture.toStdString() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char size[64] = {};
  const size_t got = fread(size, 1, sizeof size - 1, pipe);
  pclose(pipe);
  P().subLoadWatermarkImage(picture);
  EXPECT_EQ(P().lblWatermarkResolution->text(), QString::fromLatin1(size, int(got)));
  EXPECT_EQ(P().mstrWatermarkFile, picture);
  // A file that is no picture keeps the previous one.
  const QString broken = dir_.filePath(QStringLiteral("broken.png"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  // A file that is no picture, and no file at all, clear the picture; the panel and the options
  // it stores hold the path that was asked for, and the options count as changed. Without a
  // picture there is nothing to preview or confirm.
  for (const QString& path : {broken, QString()}) {
    SCOPED_TRACE(path.toStdString());
    P().subLoadWatermarkImage(picture);
    viewer_->Mouse().mbTaskOptionsChanged = false;
    edit_->subEnableTaskButtons(false);
    P().subLoadWatermarkImage(path);
    EXPECT_TRUE(P().picWatermarkImage->pixmap().isNull());
    EXPECT_EQ(P().lblWatermarkResolution->text(), QStringLiteral("0 x 0"));
    EXPECT_EQ(P().mstrWatermarkFile, path);
    edit_->Panels().subReadTaskOptions();
    EXPECT_EQ(shell::gSetup.TaskOptions.Watermark.ImageFile, path);
    EXPECT_TRUE(viewer_->Mouse().mbTaskOptionsChanged);
    EXPECT_FALSE(edit_->cmdApply->isEnabled());
    EXPECT_FALSE(edit_->cmdOK->isEnabled());
  }
  P().subLoadWatermarkImage(picture);
  EXPECT_TRUE(edit_->cmdApply->isEnabled());
  EXPECT_TRUE(edit_->cmdOK->isEnabled());
}

// The mean colour of a picture's pixels.
QColor MeanColour(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  int64_t r = 0, g = 0, b = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
  const int64_t n = std::max<int64_t>(int64_t{rgb.width()} * rgb.height(), 1);
  return QColor(int(r / n), int(g / n), int(b / n));
}

int ColourDistance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

// The artwork as ImageMagick reads it and scales it to `size`.
QImage ArtworkScaledByImageMagick(const QString& name, const QSize& size, const QString& dir) {
  const QString out =
      dir + QStringLiteral("/%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
  const std::string command = "convert '" VELMORA_SOURCE_DIR "/app/tasks/artwork/" +
                              name.toStdString() + ".png' -resize " + std::to_string(size.width()) +
                              "x" + std::to_string(size.height()) + "! '" + out.toStdString() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return QImage(out);
}

// The Frame, Mask and Shadow panels offer their eight pictures, not numbers: each choice shows
// its frame (its corner tile at the corner, the image's place inside), its mask or its shadow,
// and tells its number as tool tip.
TEST_F(PanelTest, PictureChoicesShowTheirPictures) {
  struct Case {
    const char* task;
    QButtonGroup* group;
    int frameSet;  // -1: the masks
  };
  for (const Case& c : {Case{"Frame", P().OptFrameImage, 0}, Case{"Mask", P().OptMask, -1},
                        Case{"Shadow", P().OptShadow, 8}}) {
    Choose(c.task);
    std::vector<QImage> shown;
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(std::string(c.task) + " " + std::to_string(i));
      auto* choice = qobject_cast<QToolButton*>(c.group->button(i));
      ASSERT_NE(choice, nullptr);
      EXPECT_TRUE(choice->text().isEmpty() || choice->toolButtonStyle() == Qt::ToolButtonIconOnly);
      EXPECT_EQ(choice->toolTip(), QString::number(i + 1));
      EXPECT_TRUE(choice->isVisibleTo(window_.get()));
      const QImage picture = choice->icon().pixmap(choice->iconSize()).toImage();
      ASSERT_FALSE(picture.isNull());
      EXPECT_GE(choice->width(), choice->iconSize().width());
      EXPECT_GE(choice->height(), choice->iconSize().height());
      if (c.frameSet < 0) {
        const QImage mask = ArtworkScaledByImageMagick(QStringLiteral("Mask_%1").arg(i),
                                                       picture.size(), dir_.path());
        ASSERT_FALSE(mask.isNull());
        // Dark where the mask is dark, light where it is light.
        int agree = 0;
        for (int y = 0; y < mask.height(); ++y)
          for (int x = 0; x < mask.width(); ++x)
            agree += (qGray(mask.pixel(x, y)) < 128) == (qGray(picture.pixel(x, y)) < 128);
        EXPECT_GT(agree, mask.width() * mask.height() * 95 / 100);
      } else {
        const QImage corner(VELMORA_SOURCE_DIR "/app/tasks/artwork/" +
                            QStringLiteral("pTop_left_%1.png").arg(c.frameSet + i));
        ASSERT_FALSE(corner.isNull());
        EXPECT_LT(ColourDistance(MeanColour(picture.copy(0, 0, 3, 3)), MeanColour(corner)), 48);
        // The image's place in the middle is left plain.
        const QRect middle(picture.width() / 2 - 1, picture.height() / 2 - 1, 3, 3);
        EXPECT_EQ(ColourDistance(MeanColour(picture.copy(middle)), Qt::white), 0);
      }
      for (const QImage& other : shown) EXPECT_NE(other, picture);
      shown.push_back(picture);
    }
    c.group->button(5)->click();
    EXPECT_EQ(P().mintTaskPicture, 5 + std::max(c.frameSet, 0));
  }
}

TEST_F(PanelTest, PickingTheWatermarksTransparentColour) {
  Choose("Watermark");
  const QString picture = dir_.filePath(QStringLiteral("pick.png"));
  ASSERT_EQ(
      std::system(
          ("convert -size 100x60 xc:'rgb(10,200,30)' '" + picture.toStdString() + "'").c_str()),
      0);
  P().subLoadWatermarkImage(picture);
  P().chkWatermarkTransparentColor->setChecked(true);
  QLabel* image = P().picWatermarkImage;
  const QPoint middle(image->width() / 2, image->height() / 2);
  QMouseEvent move(QEvent::MouseMove, middle, image->mapToGlobal(middle), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(image, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, middle, image->mapToGlobal(middle),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(image, &release);
  EXPECT_FALSE(P().chkWatermarkTransparentColor->isChecked());
  EXPECT_FALSE(P().mbPickTransparentColor);
  edit_->Panels().subReadTaskOptions();
  EXPECT_EQ(shell::gSetup.TaskOptions.Watermark.TransparentColor, 10 | 200 << 8 | 30 << 16);
}

TEST_F(PanelTest, GroupsShownByTheirChoices) {
  Choose("Crop");
  P().optCropSelect->button(1)->setChecked(true);
  P().cmbCrop->setCurrentIndex(1);
  EXPECT_TRUE(P().FrameBackColor->isVisibleTo(window_.get()));
  P().cmbCrop->setCurrentIndex(0);
  EXPECT_FALSE(P().FrameBackColor->isVisibleTo(window_.get()));

  shell::gSetup.TaskOptions.Text.Position = 0;
  Choose("Text");
  window_->cboPosition->setCurrentIndex(9);
  EXPECT_TRUE(P().picLocation->isVisibleTo(window_.get()));
  EXPECT_TRUE(P().picTextOrientationCustom->isVisibleTo(window_.get()));
  EXPECT_FALSE(P().picTextOrientation->isVisibleTo(window_.get()));
  EXPECT_FALSE(P().picTextAlignment->isVisibleTo(window_.get()));

  Choose("Shadow");
  P().OptShadow->button(2)->setChecked(true);
  EXPECT_EQ(P().mintTaskPicture, 10);
  edit_->Panels().subReadTaskOptions();
  EXPECT_EQ(shell::gSetup.TaskOptions.Shadow.Index, 2);
}

TEST_F(PanelTest, EveryCaptionFitsItsWidgetAndItsPlace) {
  for (const edit::TaskItem& item : edit::kTaskItems) {
    Choose(item.key);
    // Every panel, the shared area below them and the row of buttons; groups that other choices
    // show are checked too.
    for (const QWidget* widget : window_->picDialog->findChildren<QWidget*>()) {
      EXPECT_EQ(Clipped(widget), "") << item.key;
      if (!qobject_cast<const QLabel*>(widget) && !qobject_cast<const QAbstractButton*>(widget))
        continue;
      EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
          << item.key << " " << widget->metaObject()->className() << " at " << widget->x() << ","
          << widget->y() << " " << widget->width() << "x" << widget->height();
    }
  }
}

// The client area of a window maximised on a screen of `screen` under a title bar.
QSize Maximised(const QSize& screen) {
  return screen - QSize(0, 24);
}

// Maximised on the common screens every option panel shows whole: the options group's caption
// within its header, every caption within its control, the panel with its row of buttons and
// the task basket below it in the pane without scrolling.
TEST_F(PanelTest, EveryPanelIsWholeInAMaximisedWindow) {
  for (const QSize screen : {QSize(1280, 960), QSize(1600, 1000)}) {
    window_->resize(Maximised(screen));
    QApplication::processEvents();
    for (const edit::TaskItem& item : edit::kTaskItems) {
      const std::string what = item.key + (" at " + std::to_string(screen.height()));
      Choose(item.key);
      QApplication::processEvents();
      ASSERT_EQ(TaskPane().ScrollBar()->value(), 0);
      ExpectHeaderCaptionWhole(TaskPane(), *Group(QStringLiteral("Dialog")));
      ExpectHeaderCaptionWhole(TaskPane(), *Group(QStringLiteral("Editing")));
      ExpectControlsWhole(*window_->picDialog, what);
      ExpectShownWhole(window_->picDialog, TaskPane(), what);
      for (const QPushButton* button :
           {edit_->cmdApply, edit_->cmdOK, edit_->cmdReset, edit_->cmdOriginalImage})
        ExpectShownWhole(button, TaskPane(), what);
      ExpectShownWhole(edit_->picEditPreview, TaskPane(), what);
    }
  }
}

// Every entry of the panels' lists shows whole when chosen (the font families excepted: their
// names are the desktop's).
TEST_F(PanelTest, EveryListEntryShowsWhole) {
  window_->resize(Maximised(QSize(1280, 960)));
  for (const char* key : {"Text", "Watermark", "Crop"}) {
    Choose(key);
    for (QComboBox* list : window_->picDialog->findChildren<QComboBox*>()) {
      if (list == window_->ComboFontFamily || !list->isVisibleTo(window_->picDialog)) continue;
      for (int i = 0; i < list->count(); ++i) {
        list->setCurrentIndex(i);
        EXPECT_EQ(Clipped(list), "") << key;
      }
    }
  }
}

// A crop region's corners far into a large picture still show whole.
TEST_F(PanelTest, CropCornersShowWhole) {
  window_->resize(Maximised(QSize(1280, 960)));
  Choose("Crop");
  P().optCropSelect->button(0)->setChecked(true);
  P().chkCropMouse->setChecked(true);
  emit window_->ImageMouseDown(1, 0, 15000, 10000);
  emit window_->ImageMouseUp(1, 0, 32000, 32000);
  EXPECT_EQ(P().lblSelectRegionStart->text(), QStringLiteral("X : 15000 ; Y : 10000"));
  ExpectControlsWhole(*P().frameCropMouse, "crop by mouse");
}

// In a small window the pane scrolls as far as the option panel and its buttons reach.
TEST_F(PanelTest, TheWholeOptionPanelCanBeScrolledIntoTheSmallestWindow) {
  // Edit mode entered in a window already small, and a window made small in edit mode.
  edit_->CmdPreviewEdit_Click();
  window_->resize(1, 1);  // the window keeps its minimum size
  QApplication::processEvents();
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 1);
  for (const char* key : {"Text", "Crop", "Resize"}) {
    SCOPED_TRACE(key);
    Choose(key);
    QApplication::processEvents();
    auto* bar = TaskPane().findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisibleTo(&TaskPane()));
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect dialog(window_->picDialog->mapTo(&TaskPane(), QPoint(0, 0)),
                       window_->picDialog->size());
    EXPECT_LE(dialog.bottom(), TaskPane().height() - 1)
        << "dialog " << dialog.top() << ".." << dialog.bottom() << " in a pane "
        << TaskPane().height() << " high";
    bar->setValue(0);
    QApplication::processEvents();
    EXPECT_GE(window_->picDialog->mapTo(&TaskPane(), QPoint(0, 0)).y(), 0);
    window_->resize(1, 1);
    QApplication::processEvents();
  }
}

// While edit mode is shown the browse view is out of sight: its keys reach nothing. Enter does
// not add the file list's row to the basket, an arrow key shows no other file.
TEST_F(EditModeTest, KeysOfTheBrowseViewDoNothingInEditMode) {
  // The start-up folder is listed first, so that the listing does not replace the rows below.
  ASSERT_TRUE(QTest::qWaitFor([this] {
    return window_->Panel(QStringLiteral("folder"))->text().contains(u"Current Folder");
  }));
  ShowPicture();
  const QString second = dir_.filePath(QStringLiteral("second.png"));
  ASSERT_EQ(std::system(("convert -size 8x8 xc:green '" + second.toStdString() + "'").c_str()), 0);
  auto* row = new QTreeWidgetItem(window_->lvFolder, {QStringLiteral("second.png")});
  row->setData(0, browse::kRowTagRole, second);
  window_->lvFolder->setCurrentItem(window_->lvFolder->topLevelItem(0));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->lvFolder->setFocus();
  ASSERT_TRUE(window_->lvFolder->hasFocus());
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 1);
  QApplication::processEvents();
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Down)}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window_.get(), Qt::Key(key));
    QApplication::processEvents();
    EXPECT_EQ(window_->lvPages->topLevelItemCount(), 0) << key;
    EXPECT_EQ(viewer_->View().ShownPath(), path_) << key;
  }
  // Back in the explorer view the list takes its keys again.
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  window_->lvFolder->setFocus();
  QTest::keyClick(window_->lvFolder, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([this] { return window_->lvPages->topLevelItemCount() == 1; }));
}

// Stepping through the file list in edit mode keeps edit mode's arrangement whichever files
// carry metadata; leaving it shows the metadata pane as the file then shown asks.
TEST_F(EditModeTest, SteppingInEditModeKeepsTheTaskPaneOverTheMetadataPane) {
  ASSERT_TRUE(QTest::qWaitFor([this] {
    return window_->Panel(QStringLiteral("folder"))->text().contains(u"Current Folder");
  }));
  ShowPicture();  // a PNG: no metadata pane
  const QString jpeg = dir_.filePath(QStringLiteral("photo.jpg"));
  ASSERT_EQ(std::system(("convert -size 16x12 xc:orange '" + jpeg.toStdString() +
                         "' && exiftool -q -overwrite_original -Artist=Somebody '" +
                         jpeg.toStdString() + "'")
                            .c_str()),
            0);
  for (const QString& path : {dir_.filePath(QStringLiteral("plain.png")), jpeg}) {
    if (path.endsWith(u".png")) {
      ASSERT_EQ(std::system(("convert -size 8x8 xc:green '" + path.toStdString() + "'").c_str()),
                0);
    }
    auto* row = new QTreeWidgetItem(window_->lvFolder, {QFileInfo(path).fileName()});
    row->setData(0, browse::kRowTagRole, path);
  }
  window_->lvFolder->topLevelItem(0)->setSelected(true);
  ASSERT_EQ(window_->CurrentArrangement(), Arrangement::BrowseMetadataHidden);
  QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);
  ASSERT_EQ(edit_->State().glEditMode, 1);

  const auto expectEditMode = [this](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(window_->CurrentArrangement(), Arrangement::Edit);
    EXPECT_TRUE(window_->eb->isVisible());
    EXPECT_FALSE(window_->PicMetadata->isVisible());
    EXPECT_FALSE(window_->picBrowse->isVisible());
    EXPECT_EQ(window_->CmdPreviewEdit->text(), QStringLiteral("     Finish"));
  };
  QTest::mouseClick(window_->cmdPreviewNext, Qt::LeftButton);
  QTest::mouseClick(window_->cmdPreviewNext, Qt::LeftButton);
  ASSERT_EQ(viewer_->View().ShownPath(), jpeg);
  expectEditMode("on the JPEG with EXIF");
  QTest::mouseClick(window_->cmdPreviewPrevious, Qt::LeftButton);
  expectEditMode("back on a PNG");
  QTest::mouseClick(window_->cmdPreviewNext, Qt::LeftButton);
  expectEditMode("on the JPEG again");

  QTest::mouseClick(edit_->cmdOK, Qt::LeftButton);  // "Finish"
  EXPECT_EQ(edit_->State().glEditMode, 0);
  EXPECT_EQ(window_->CmdPreviewEdit->text(), QStringLiteral("     Edit"));
  EXPECT_EQ(window_->CurrentArrangement(), Arrangement::BrowseMetadataShown);
  EXPECT_TRUE(window_->PicMetadata->isVisible());
  EXPECT_FALSE(window_->eb->isVisible());
}

TEST_F(PanelTest, MouseResultsReachThePanels) {
  Choose("Crop");
  P().optCropSelect->button(0)->setChecked(true);
  P().chkCropMouse->setChecked(true);  // the picture is shown at its size: the viewer's band
  EXPECT_TRUE(viewer_->Mouse().CropByMouse());
  emit window_->ImageMouseDown(1, 0, 10, 20);
  emit window_->ImageMouseMove(0, 60, 70);
  emit window_->ImageMouseUp(1, 0, 60, 70);
  EXPECT_EQ(P().lblSelectRegionStart->text(), QStringLiteral("X : 10 ; Y : 20"));
  EXPECT_EQ(P().lblSelectRegionEnd->text(), QStringLiteral("X : 60 ; Y : 70"));
  EXPECT_FALSE(P().chkCropMouse->isChecked());
  EXPECT_TRUE(edit_->cmdApply->isEnabled());

  shell::gSetup.TaskOptions.Text.Position = 9;
  Choose("Text");
  EXPECT_TRUE(P().picLocation->isVisibleTo(window_.get()));
  P().chkSelectLocation->setChecked(true);
  emit window_->ImageMouseUp(1, 0, 33, 44);
  EXPECT_EQ(P().lblSelectLocation->text(), QStringLiteral("X-33; Y-44"));
  EXPECT_FALSE(P().chkSelectLocation->isChecked());
  EXPECT_EQ(viewer_->Mouse().TextPosition(), QPoint(33, 44));
}

}  // namespace
