// The main editing road as a user walks it, the mouse by events on the viewer: a second selection
// is applied to the image it was drawn on, a red-eye correction is kept like any task, a click
// with no task records nothing, default colours draw as they show, and bad input is refused.
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTextStream>

#include "app/browse/basket_files.h"
#include "app/edit/task_basket.h"
#include "app/tasks/replay.h"
#include "app_shell/modal_helper.h"
#include "app_tasks/sound_records.h"
#include "edit_fixture.h"
#include "edit_references.h"
#include "platform/graphics/pixel_budget.h"
#include "support/try_wait.h"

namespace edit_test {
namespace {

class RoadTest : public EditModeTest {
 protected:
  void ShowAndEdit(const std::string& make, const std::string& format = "") {
    ShowPicture(make, format);
    if (edit_->State().glEditMode == 1) edit_->CmdPreviewEdit_Click();
    edit_->CmdPreviewEdit_Click();
    ASSERT_EQ(edit_->State().glEditMode, 1);
    confirmedAtStart_ = Shown();
  }
  void Choose(const char* key) {
    edit_->eb_ItemClick(velmora::kSpecialGroupKey, QString::fromLatin1(key));
  }
  edit::TaskPanels& P() { return edit_->Panels(); }
  // The focus leaves box, as a click elsewhere takes it.
  static void PanelLeft(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
  }
  const tasks::EditingTask& Task() { return edit_->State().gCurrentTask; }

  // Ticks box and drags from `from` to `to` (positions on ibMain) while the selection it started
  // waits for the mouse; the events go to the surface of the control under the mouse.
  void SelectWithMouse(QCheckBox* box, QPoint from, QPoint to) {
    bool dragged = false;
    QTimer::singleShot(20, [&] {
      DragOnImage(from, to);
      dragged = true;
    });
    box->setChecked(true);
    VELMORA_TRY_VERIFY(dragged);
    QApplication::processEvents();
  }
  // A drag with the left button from `from` to `to` (the same point: a click).
  void DragOnImage(QPoint from, QPoint to) {
    QWidget* control = window_->ibMain->ControlWidget();
    QWidget* surface = control->childAt(from);
    ASSERT_NE(surface, nullptr) << "nothing under " << from.x() << "," << from.y();
    const QPoint offset = surface->mapTo(control, QPoint(0, 0));
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from - offset);
    QTest::mouseMove(surface, (from + to) / 2 - offset);
    QTest::mouseMove(surface, to - offset);
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to - offset);
  }
  // "Preview", as the user presses it: only when the options enabled it.
  void PressPreview() {
    ASSERT_TRUE(edit_->cmdApply->isEnabled());
    edit_->cmdApply->click();
  }
  // The picture shown at the start after an ImageMagick operation.
  QImage Reference(const std::string& operation) {
    return ImageMagickOf(path_, operation, dir_.filePath(QStringLiteral("reference.png")));
  }
  // An image pixel of a position on the viewer, by its zoom ratio now.
  QPoint ImagePixel(QPoint displayed) {
    ImageBoxProxy box = Box();
    return QPoint(static_cast<int>(std::nearbyint(double(box.get_ImageWidth()) /
                                                  box.get_ZoomedWidth() * displayed.x())),
                  static_cast<int>(std::nearbyint(double(box.get_ImageHeight()) /
                                                  box.get_ZoomedHeight() * displayed.y())));
  }
  static std::string CropOf(const QRect& r) {
    return "-crop " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.x()) + "+" + std::to_string(r.y()) + " +repage";
  }
  void ChooseFile(const QString& path) {
    WhenModalOpens([path](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      files->selectFile(path);
      dialog->accept();
    });
  }

  QImage confirmedAtStart_;
};

// A picture larger than the view: shown zoomed to fit, so a crop of it is shown at its own size
// and a selection drawn on that preview would be in other coordinates than the confirmed image.
TEST_F(RoadTest, TwoMouseCropsInARowCutTheSecondRegionFromTheConfirmedImage) {
  ShowAndEdit(
      "-size 1600x1200 gradient:orange-navy -fill white -draw 'rectangle 200,150 700,500' "
      "-fill black -draw 'circle 1100,800 1250,950'");
  ASSERT_LT(Box().get_ZoomedWidth(), 1600);
  Choose("Crop");
  P().optCropSelect->button(0)->click();
  SelectWithMouse(P().chkCropMouse, {20, 20}, {100, 80});
  PressPreview();
  ASSERT_LT(Box().get_ImageWidth(), 400);
  // Beyond the first preview's size: only on the confirmed image.
  const QPoint from(150, 120), to(300, 260);
  SelectWithMouse(P().chkCropMouse, from, to);
  const QRect second(ImagePixel(from), ImagePixel(to));
  PressPreview();
  const QImage expected = Reference(CropOf(second));
  EXPECT_TRUE(SamePixels(Shown(), expected));
  edit_->cmdOK->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  EXPECT_TRUE(SamePixels(Shown(), expected));
}

// Options that would change nothing: a click on the picture in "Select region" mode that draws
// no region (with the tool off or on, or after Key-in and back), typed rectangle bounds that keep
// the whole image (also after a preview of a smaller one), a watermark with no picture, a
// rotation by 0 degrees and a resize to the picture's own size or scale.
TEST_F(RoadTest, OptionsThatChangeNothingLeavePreviewAndConfirmDisabledAndRecordNothing) {
  ShowAndEdit("-size 120x90 xc:gray -fill white -draw 'rectangle 10,10 60,40'");
  const auto selectRegionMode = [this] {
    Choose("Crop");
    P().optCropSelect->button(1)->click();
    P().optCropSelect->button(0)->click();
  };
  const auto keyInMode = [this](int shape) {
    Choose("Crop");
    P().optCropSelect->button(0)->click();
    P().optCropSelect->button(1)->click();
    P().cmbCrop->setCurrentIndex(shape);
  };
  // Left, top, right, bottom; the right and bottom bounds are inclusive.
  const auto typeBounds = [this](int left, int top, int right, int bottom) {
    P().txtCropLeft->setText(QString::number(left));
    P().txtCropTop->setText(QString::number(top));
    P().txtCropRight->setText(QString::number(right));
    P().txtCropBot->setText(QString::number(bottom));
  };
  const struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"key-in and back", selectRegionMode},
      {"click",
       [&] {
         selectRegionMode();
         DragOnImage({30, 30}, {30, 30});
       }},
      {"click with the tool on",
       [&] {
         selectRegionMode();
         SelectWithMouse(P().chkCropMouse, {30, 30}, {30, 30});
       }},
      {"key-in as loaded, the bounds of the whole image", [&] { keyInMode(0); }},
      {"key-in bounds typed to the last pixels",
       [&] {
         keyInMode(0);
         typeBounds(0, 0, 119, 89);
       }},
      {"key-in bounds back to the whole image after a preview",
       [&] {
         keyInMode(0);
         typeBounds(5, 0, 100, 89);
         PressPreview();
         typeBounds(0, 0, 119, 89);
       }},
      {"watermark without a picture",
       [&] {
         shell::gSetup.TaskOptions.Watermark.ImageFile.clear();
         Choose("Watermark");
       }},
      {"rotate by 0 degrees",
       [&] {
         Choose("Rotate");
         P().txtDegrees->setText(QStringLiteral("0"));
       }},
      {"rotate back to 0 after a preview",
       [&] {
         Choose("Rotate");
         P().txtDegrees->setText(QStringLiteral("15"));
         PressPreview();
         P().txtDegrees->setText(QStringLiteral("0"));
       }},
      {"resize to the picture's own size",
       [&] {
         Choose("Resize");
         P().optResize->button(0)->click();
         P().chkResizeRatio->setChecked(false);
         P().txtResizeWidth->setText(QString::number(confirmedAtStart_.width()));
         P().txtResizeHeight->setText(QString::number(confirmedAtStart_.height()));
         P().chkResizeResample->toggle();
       }},
      {"scale by 100 percent",
       [&] {
         Choose("Resize");
         P().optResize->button(1)->click();
         P().txtScale->setText(QStringLiteral("100"));
       }},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_FALSE(edit_->cmdApply->isEnabled()) << c.name;
    EXPECT_FALSE(edit_->cmdOK->isEnabled()) << c.name;
    edit_->ConfirmTask();  // what "Confirm" runs
    EXPECT_EQ(viewer_->Tasks().Count(), 0) << c.name;
    EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << c.name;
  }
  // A drawn region is something to crop; so are typed bounds that leave out one pixel row or
  // column, and an ellipse over the whole image, which colours the corners.
  const std::function<void()> cuts[] = {
      [&] {
        selectRegionMode();
        SelectWithMouse(P().chkCropMouse, {20, 20}, {50, 40});
      },
      [&] {
        keyInMode(0);
        typeBounds(1, 0, 119, 89);
      },
      [&] {
        keyInMode(0);
        typeBounds(0, 0, 119, 88);
      },
      [&] { keyInMode(1); },
      [&] {
        Choose("Rotate");
        P().txtDegrees->setText(QStringLiteral("1"));
      },
      [&] {
        Choose("Resize");
        P().optResize->button(0)->click();
        P().chkResizeRatio->setChecked(false);
        P().txtResizeHeight->setText(QString::number(confirmedAtStart_.height() + 1));
      },
      [&] {
        Choose("Resize");
        P().optResize->button(1)->click();
        P().txtScale->setText(QStringLiteral("99"));
      },
  };
  for (const auto& act : cuts) {
    act();
    EXPECT_TRUE(edit_->cmdApply->isEnabled());
    EXPECT_TRUE(edit_->cmdOK->isEnabled());
  }
}

// The typed crop bounds are the first and last column and row kept: those shown for the whole
// image are its last pixels, and a bound beyond the picture is said, not used as another.
TEST_F(RoadTest, KeyInCropBoundsAreThePixelsKeptAndOneBeyondThePictureIsSaid) {
  ShowAndEdit("-size 120x90 gradient:red-blue");
  const int lastColumn = confirmedAtStart_.width() - 1, lastRow = confirmedAtStart_.height() - 1;
  Choose("Crop");
  P().optCropSelect->button(0)->click();
  P().optCropSelect->button(1)->click();
  EXPECT_EQ(P().txtCropLeft->text(), QStringLiteral("0"));
  EXPECT_EQ(P().txtCropTop->text(), QStringLiteral("0"));
  EXPECT_EQ(P().txtCropRight->text(), QString::number(lastColumn));
  EXPECT_EQ(P().txtCropBot->text(), QString::number(lastRow));
  // The bounds shown cut nothing; moved in by one, they cut one column.
  EXPECT_FALSE(edit_->cmdApply->isEnabled());
  P().txtCropRight->setText(QString::number(lastColumn - 1));
  PressPreview();
  EXPECT_TRUE(SamePixels(Shown(), Reference("-crop " + std::to_string(lastColumn) + "x" +
                                            std::to_string(lastRow + 1) + "+0+0 +repage")));
  edit_->cmdReset->click();

  const struct Case {
    QLineEdit* box;
    QString typed;
    QString named;
  } cases[] = {
      {P().txtCropRight, QString::number(lastColumn + 1), "Right"},
      {P().txtCropRight, QStringLiteral("900"), "Right"},
      {P().txtCropBot, QString::number(lastRow + 1), "Bottom"},
      {P().txtCropLeft, QString::number(lastColumn + 1), "Left"},
      {P().txtCropTop, QStringLiteral("99999999999"), "Top"},
  };
  for (const Case& c : cases) {
    Choose("Crop");
    P().optCropSelect->button(1)->click();
    c.box->setText(c.typed);
    PanelLeft(c.box);
    EXPECT_EQ(c.box->text(), c.typed);  // kept as typed, to be said
    ui_.messages.clear();
    PressPreview();
    ASSERT_EQ(ui_.messages.size(), 1u) << c.typed.toStdString();
    EXPECT_EQ(ui_.messages[0].text,
              QStringLiteral("The crop bound %1 %2 lies outside the image.\r\n"
                             "Its columns run from 0 to %3 and its rows from 0 to %4.")
                  .arg(c.named, c.typed)
                  .arg(lastColumn)
                  .arg(lastRow));
    EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << c.typed.toStdString();
    edit_->ConfirmTask();  // what "Confirm" runs: it previews first, refused again
    EXPECT_EQ(viewer_->Tasks().Count(), 0) << c.typed.toStdString();
    EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << c.typed.toStdString();
  }
}

// Options as the user sets them, by keys and clicks, and then previews with a click on
// "Preview" and records with "Confirm": each does what its box shows (the box showing the value
// used once it is used), or says why not and records nothing. ImageMagick makes the picture each
// preview should show.
TEST_F(RoadTest, EveryOptionDoesWhatItShowsOrSaysWhyNot) {
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const std::string flat = "-size 640x480 xc:'rgb(40,120,200)'";
  const std::string gradient = "-size 640x480 gradient:orange-navy";
  const std::string grey = "-size 640x480 gradient:white-gray20 -type Grayscale";
  const auto type = [](QLineEdit* box, const char* text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
  };
  // A click on an option's round button.
  const auto click = [](QAbstractButton* option) {
    QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier, QPoint(6, option->height() / 2));
  };
  const auto scale = [&](const char* percent) {
    Choose("Resize");
    click(P().optResize->button(1));
    if (percent) type(P().txtScale, percent);
  };
  const auto keyInCrop = [&](const char* left, const char* top, const char* right,
                             const char* bottom) {
    Choose("Crop");
    click(P().optCropSelect->button(1));
    P().cmbCrop->setCurrentIndex(0);
    type(P().txtCropLeft, left);
    type(P().txtCropTop, top);
    type(P().txtCropRight, right);
    type(P().txtCropBot, bottom);
  };
  const auto tone = [&](const char* task, int value, bool keyRight) {
    auto& options = shell::gSetup.TaskOptions;
    (QLatin1String(task) == "Brightness" ? options.Brightness : options.Contrast) = {
        static_cast<int16_t>(value), 1, 1, 1};
    Choose(task);
    QSlider* slider = QLatin1String(task) == "Brightness" ? P().sldBrightness : P().sldContrast;
    slider->setFocus();
    if (keyRight) QTest::keyClick(slider, Qt::Key_Right);
  };
  // One step off the middle, every colour box unticked with a click.
  const auto noColour = [&](const char* task) {
    tone(task, 50, true);
    const bool brightness = QLatin1String(task) == "Brightness";
    for (QCheckBox* channel : brightness
                                  ? std::array{P().chkBrRed, P().chkBrGreen, P().chkBrBlue}
                                  : std::array{P().chkConRed, P().chkConGreen, P().chkConBlue})
      click(channel);
  };
  const QString logo = dir_.filePath(QStringLiteral("logo.png"));
  ASSERT_EQ(std::system(("convert -size 60x40 xc:white -fill black -draw 'rectangle 10,10 50,30' "
                         "PNG24:'" +
                         logo.toStdString() + "'")
                            .c_str()),
            0);
  // The logo centred, merged at a transparency.
  const auto watermark = [&](int transparency) {
    auto& options = shell::gSetup.TaskOptions.Watermark;
    options.ImageFile = logo;
    options.MergeStyle = 1;
    options.Transparency = static_cast<int16_t>(transparency);
    options.Transparent = 0;
    Choose("Watermark");
  };
  const QString crossed = QStringLiteral(
      "The crop bound %1 does not lie before %2.\r\n"
      "Left and Top are the first column and row kept, Right and Bottom the last; a crop keeps "
      "two of each at least.");
  const struct Case {
    const char* name;
    std::string picture;
    std::function<void()> set;
    QLineEdit* box;    // the box whose value is used, or none
    QString shows;     // what it shows once the preview used it
    QString says;      // what the preview says; empty: nothing
    std::string made;  // ImageMagick's operation giving the preview; empty: nothing changes
    const char* type = "png";  // of the picture's file
  } cases[] = {
      {"the scale shown when Scale is chosen",
       flat,
       [&] {
         shell::gSetup.TaskOptions.Resize.Mode = 0;
         shell::gSetup.TaskOptions.Resize.Scale = 50;
         scale(nullptr);
       },
       P().txtScale,
       "50",
       {},
       "-resize 50%"},
      {"a scale too large to make",
       flat,
       [&] { scale("10005"); },
       P().txtScale,
       "10005",
       "A scale of 10005 % would make the picture 64032 x 48024 pixels: too large to be made.",
       {}},
      {"a scale with a fraction that rounds to 100",
       flat,
       [&] { scale("100.2"); },
       P().txtScale,
       "100",
       {},
       {}},
      {"a scale with a fraction",
       flat,
       [&] { scale("150.4"); },
       P().txtScale,
       "150",
       {},
       "-resize 150%"},
      {"a scale of 0",
       flat,
       [&] { scale("0"); },
       P().txtScale,
       "0",
       "A scale of 0 % leaves no pixel of the picture; the smallest scale that leaves one is 1 %.",
       {}},
      {"a scale of a half percent, rounded to 0",
       flat,
       [&] { scale("0.5"); },
       P().txtScale,
       "0",
       "A scale of 0 % leaves no pixel of the picture; the smallest scale that leaves one is 1 %.",
       {}},
      {"a scale of 1 percent of a picture 40 pixels wide",
       "-size 40x30 xc:'rgb(40,120,200)'",
       [&] { scale("1"); },
       P().txtScale,
       "1",
       "A scale of 1 % leaves no pixel of the picture; the smallest scale that leaves one is 2 %.",
       {}},
      {"a scale that is no number",
       flat,
       [&] { scale("1.2.3"); },
       P().txtScale,
       "1.2.3",
       "The scale \"1.2.3\" is no percentage from 1 to 32767.",
       {}},
      {"a resize to a size the picture fits",
       flat,
       [&] {
         Choose("Resize");
         click(P().optResize->button(0));
         P().chkResizeRatio->setChecked(false);
         type(P().txtResizeWidth, "800");
       },
       P().txtResizeWidth,
       "800",
       "The picture, 640 x 480 pixels, fits within 800 x 480 already.\r\n"
       "Resize makes a picture smaller, keeping its proportions; to enlarge it, choose Scale.",
       {}},
      {"a crop whose left bound lies right of its right bound",
       gradient,
       [&] { keyInCrop("500", "0", "300", "479"); },
       P().txtCropLeft,
       "500",
       crossed.arg(QStringLiteral("Left 500"), QStringLiteral("Right 300")),
       {}},
      {"a crop whose top bound lies below its bottom bound",
       gradient,
       [&] { keyInCrop("0", "400", "639", "100"); },
       P().txtCropTop,
       "400",
       crossed.arg(QStringLiteral("Top 400"), QStringLiteral("Bottom 100")),
       {}},
      {"a crop of one column",
       gradient,
       [&] { keyInCrop("300", "0", "300", "479"); },
       P().txtCropRight,
       "300",
       crossed.arg(QStringLiteral("Left 300"), QStringLiteral("Right 300")),
       {}},
      {"a crop of two columns",
       gradient,
       [&] { keyInCrop("300", "0", "301", "479"); },
       P().txtCropRight,
       "301",
       {},
       "-crop 2x480+300+0 +repage"},
      {"brightness at its neutral 50",
       gradient,
       [&] { tone("Brightness", 50, false); },
       nullptr,
       {},
       {},
       {}},
      {"contrast at its neutral 50",
       gradient,
       [&] { tone("Contrast", 50, false); },
       nullptr,
       {},
       {},
       {}},
      {"brightness one step above 50",
       gradient,
       [&] { tone("Brightness", 50, true); },
       nullptr,
       {},
       {},
       "-channel RGB -fx 'u+2/255'"},
      {"brightness with no colour ticked",
       gradient,
       [&] { noColour("Brightness"); },
       nullptr,
       {},
       {},
       {}},
      {"contrast with no colour ticked",
       gradient,
       [&] { noColour("Contrast"); },
       nullptr,
       {},
       {},
       {}},
      {"brightness with no colour ticked on a grey picture",
       grey,
       [&] { noColour("Brightness"); },
       nullptr,
       {},
       {},
       "-fx 'u+2/255'",
       "tif"},  // the control reads it in its greys
      {"a canvas of no width on any side",
       gradient,
       [&] {
         Choose("Canvas");
         for (QLineEdit* side : P().txtCanvasCustom) type(side, "0");
       },
       nullptr,
       {},
       {},
       {}},
      {"a canvas of 5 on the right",
       gradient,
       [&] {
         shell::gSetup.TaskOptions.Canvas.BackColor = 0x0000FF;  // red, as 0x00BBGGRR
         Choose("Canvas");
         for (QLineEdit* side : P().txtCanvasCustom) type(side, "0");
         type(P().txtCanvasCustom[2], "5");
       },
       P().txtCanvasCustom[2],
       "5",
       {},
       "-background red -gravity east -splice 5x0"},
      {"a coloured frame of no width",
       gradient,
       [&] {
         Choose("Frame");
         click(P().OptFrameStyle->button(1));
         type(P().txtFrameSize, "0");
       },
       P().txtFrameSize,
       "0",
       {},
       {}},
      {"a text erased",
       gradient,
       [&] {
         Choose("Text");
         type(P().txtDraw, "x");
         QTest::keyClick(P().txtDraw, Qt::Key_Backspace);
       },
       nullptr,
       {},
       {},
       {}},
      {"a watermark wholly transparent", gradient, [&] { watermark(100); }, nullptr, {}, {}, {}},
      {"a watermark not transparent",
       gradient,
       [&] { watermark(0); },
       nullptr,
       {},
       {},
       "'" + logo.toStdString() + "' -gravity center -composite"},
      {"a mask wholly transparent",
       gradient,
       [&] {
         shell::gSetup.TaskOptions.Mask.Transparency = 100;
         shell::gSetup.TaskOptions.Mask.Transparent = 0;
         Choose("Mask");
       },
       nullptr,
       {},
       {},
       {}},
      {"a rotation typed beyond its range",
       gradient,
       [&] {
         Choose("Rotate");
         type(P().txtDegrees, "500");
       },
       P().txtDegrees,
       "180",
       {},
       "-rotate 180"},
  };
  plat::SetPixelBudget(int64_t{512} << 20);
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_->Tasks().Clear();
    // A file of its own: the picture of the case before, confirmed, is not shown again.
    path_ = dir_.filePath(QStringLiteral("case %1.%2").arg(++made).arg(QLatin1String(c.type)));
    ASSERT_EQ(
        std::system(("convert " + c.picture + " -depth 8 '" + path_.toStdString() + "'").c_str()),
        0);
    ShowFile(path_);
    if (edit_->State().glEditMode == 1) edit_->CmdPreviewEdit_Click();
    edit_->CmdPreviewEdit_Click();
    ASSERT_EQ(edit_->State().glEditMode, 1);
    confirmedAtStart_ = Shown();
    c.set();
    ui_.messages.clear();
    if (edit_->cmdApply->isEnabled()) QTest::mouseClick(edit_->cmdApply, Qt::LeftButton);
    if (c.box) {
      EXPECT_EQ(c.box->text(), c.shows);
    }
    std::vector<QString> said;
    for (const auto& message : ui_.messages) said.push_back(message.text);
    EXPECT_EQ(said, c.says.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.says});
    const QImage expected = c.made.empty() ? confirmedAtStart_ : Reference(c.made);
    EXPECT_TRUE(SamePixels(Shown(), expected));
    // "Confirm" when it can be pressed; the row it records makes the preview again.
    ui_.messages.clear();
    if (edit_->cmdOK->isEnabled()) QTest::mouseClick(edit_->cmdOK, Qt::LeftButton);
    EXPECT_EQ(viewer_->Tasks().Count(), c.made.empty() ? 0 : 1);
    EXPECT_TRUE(SamePixels(Shown(), expected));
  }
  plat::SetPixelBudget(0);
}

// Red skin around two red eyes: a reduction beyond the ellipses would show on every pixel.
class RedEyeTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    ShowAndEdit(
        "-size 300x200 xc:'rgb(210,90,70)' -fill 'rgb(240,20,20)' "
        "-draw 'circle 80,100 95,100' -draw 'circle 220,100 235,100' -type TrueColor",
        "PNG24:");
    ASSERT_EQ(Box().get_ZoomedWidth(), 300);  // displayed pixels are image pixels
  }
  // Selects the ellipse inside r with the mouse and previews it.
  void CorrectEye(const QRect& r) {
    Choose("RedEye");
    SelectWithMouse(P().chkRedEye, r.topLeft(), r.bottomRight());
    PressPreview();
  }
  // Pixels outside every rectangle are those at the start; a corner of each rectangle lies
  // outside its ellipse and stays too, its centre is corrected.
  void ExpectOnlyInside(const std::vector<QRect>& eyes) {
    const QImage now = Shown();
    ASSERT_EQ(now.size(), confirmedAtStart_.size());
    for (int y = 0; y < now.height(); ++y)
      for (int x = 0; x < now.width(); ++x) {
        bool inside = false;
        for (const QRect& eye : eyes) inside = inside || eye.contains(x, y);
        if (!inside) {
          ASSERT_EQ(now.pixel(x, y), confirmedAtStart_.pixel(x, y)) << x << "," << y;
        }
      }
    for (const QRect& eye : eyes) {
      const QPoint corner = eye.topLeft() + QPoint(1, 1);
      EXPECT_EQ(now.pixel(corner), confirmedAtStart_.pixel(corner));
      EXPECT_NE(now.pixel(eye.center()), confirmedAtStart_.pixel(eye.center()));
    }
  }
  // A photo of the same size as the corrected one, with an eye of colour where its left eye is.
  QString OtherPhoto(const std::string& colour) {
    const QString path = dir_.filePath(QString::fromStdString("other " + colour + ".png"));
    EXPECT_EQ(std::system(("convert -size 300x200 xc:'rgb(200,80,60)' -fill '" + colour +
                           "' -draw 'circle 80,100 100,100' -type TrueColor PNG24:'" +
                           path.toStdString() + "'")
                              .c_str()),
              0);
    return path;
  }
  // A task basket file of one red-eye row over left_; picture, width and height are p5 to p7,
  // empty in the files of older versions.
  QString RedEyeBasketFile(const QString& picture = {}, const QString& width = {},
                           const QString& height = {}) {
    const QString file = dir_.filePath(QStringLiteral("eyes.tbf"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringList fields{"16", "redeye", "60", "80", "100", "120", picture, width, height};
    while (fields.size() < 19) fields.append(QString());
    QTextStream(&out) << "\"" + fields.join(QStringLiteral("\",\"")) + "\"\r\n";
    return file;
  }
  const QRect left_{QPoint(60, 80), QPoint(100, 120)};
  const QRect right_{QPoint(200, 80), QPoint(240, 120)};
};

TEST_F(RedEyeTest, TwoSelectionsChangeNoPixelOutsideEitherEllipse) {
  CorrectEye(left_);
  ExpectOnlyInside({left_});
  // The second selection replaces the first preview, as every preview does.
  SelectWithMouse(P().chkRedEye, right_.topLeft(), right_.bottomRight());
  PressPreview();
  ExpectOnlyInside({right_});
  edit_->cmdOK->click();
  CorrectEye(left_);
  edit_->cmdOK->click();
  ExpectOnlyInside({left_, right_});
  EXPECT_EQ(viewer_->Tasks().Count(), 2);
}

// A click, or a drag along one row or one column, selects no eyes: like a crop band without an
// area it unticks the box but enables nothing, records nothing and changes no pixel, also after a
// correction was previewed and put back. A drag with an area selects again.
TEST_F(RedEyeTest, AnEllipseWithoutAnAreaSelectsNoEyes) {
  const QPoint eye = left_.center();
  const struct Case {
    const char* name;
    QPoint from, to;
    bool previewedBefore;
  } cases[] = {
      {"click", eye, eye, false},
      {"along a row", eye - QPoint(15, 0), eye + QPoint(15, 0), false},
      {"along a column", eye - QPoint(0, 15), eye + QPoint(0, 15), false},
      {"click after a preview", eye, eye, true},
  };
  for (const Case& c : cases) {
    Choose("RedEye");
    if (c.previewedBefore) {
      SelectWithMouse(P().chkRedEye, left_.topLeft(), left_.bottomRight());
      PressPreview();
      ASSERT_FALSE(SamePixels(Shown(), confirmedAtStart_)) << c.name;
    }
    ui_.messages.clear();
    SelectWithMouse(P().chkRedEye, c.from, c.to);
    EXPECT_FALSE(P().chkRedEye->isChecked()) << c.name;
    EXPECT_FALSE(edit_->cmdApply->isEnabled()) << c.name;
    EXPECT_FALSE(edit_->cmdOK->isEnabled()) << c.name;
    edit_->ConfirmTask();  // what "Confirm" runs
    EXPECT_EQ(viewer_->Tasks().Count(), 0) << c.name;
    EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << c.name;
  }
  Choose("RedEye");
  SelectWithMouse(P().chkRedEye, left_.topLeft(), left_.bottomRight());
  EXPECT_TRUE(edit_->cmdApply->isEnabled());
  edit_->cmdOK->click();
  EXPECT_EQ(viewer_->Tasks().Count(), 1);
  ExpectOnlyInside({left_});
}

TEST_F(RedEyeTest, AConfirmedCorrectionSurvivesRemoveReentrySaveAndTheBatch) {
  CorrectEye(left_);
  edit_->cmdOK->click();
  Choose("Invert");
  edit_->cmdApply->click();
  edit_->cmdOK->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 2);
  EXPECT_EQ(edit_->Basket().lvEditPreview->topLevelItem(0)->text(0),
            QStringLiteral("Red-Eye Correction"));
  EXPECT_FALSE(edit_->Basket().lvEditPreview->topLevelItem(0)->icon(0).isNull());

  // Removing the other task leaves the correction in the confirmed image.
  QTreeWidget* list = edit_->Basket().lvEditPreview;
  list->setCurrentItem(list->topLevelItem(1));
  edit_->Basket().cmdEditPreview[3]->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  ExpectOnlyInside({left_});
  const QImage corrected = Shown();

  // Leaving and entering edit mode in the "Original" view replays it.
  SetOptimizedView(false);
  edit_->CmdPreviewEdit_Click();
  EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_));
  edit_->CmdPreviewEdit_Click();
  EXPECT_TRUE(SamePixels(Shown(), corrected));

  // Saved and opened again.
  const QString file = dir_.filePath(QStringLiteral("redeye.tbf"));
  ChooseFile(file);
  edit_->Basket().cmdEditPreview[2]->click();
  edit_->Basket().cmdEditBar_Click(0);
  ASSERT_EQ(viewer_->Tasks().Count(), 0);
  ASSERT_TRUE(SamePixels(Shown(), confirmedAtStart_));
  ChooseFile(file);
  edit_->Basket().cmdEditPreview[1]->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  EXPECT_TRUE(SamePixels(Shown(), corrected));

  // The batch conversion applies it: OpenJPEG reads back the confirmed image.
  tasks::TaskList saved;
  ASSERT_TRUE(browse::fncOpenTaskBasket(file, saved));
  ExpectBatchOutput(path_, saved, corrected, dir_.path());
}

// Two other photos of the same size, red where the eyes of the first were: the correction belongs
// to the first alone.
TEST_F(RedEyeTest, TheBatchCorrectsOnlyThePictureTheEyesWereCorrectedOn) {
  CorrectEye(left_);
  edit_->cmdOK->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  const QImage corrected = Shown();
  const QStringList others = {OtherPhoto("rgb(250,10,30)"), OtherPhoto("rgb(220,40,40)")};
  const std::vector<QImage> batch =
      BatchOutputs({path_, others[0], others[1]}, viewer_->Tasks(), dir_.path(), "with");
  const std::vector<QImage> plain = BatchOutputs(others, {}, dir_.path(), "without");
  ASSERT_EQ(batch.size(), 3u);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_TRUE(SamePixels(batch[0], corrected));
  for (int k = 0; k < 2; ++k) {
    // Red enough inside the ellipse for a correction to show.
    const QRgb eye = plain[k].pixel(left_.center());
    ASSERT_GT(qRed(eye), std::max(qGreen(eye), qBlue(eye)) + 30);
    EXPECT_TRUE(SamePixels(batch[k + 1], plain[k])) << k;
  }
}

// The "Optimized" view shows the recorded tasks on every picture: the correction only on its own.
TEST_F(RedEyeTest, TheOptimizedViewCorrectsOnlyThePictureTheEyesWereCorrectedOn) {
  CorrectEye(left_);
  edit_->cmdOK->click();
  const QImage corrected = Shown();
  SetOptimizedView(false);
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  SetOptimizedView(true);  // every read replays the tasks
  const QString other = OtherPhoto("rgb(250,10,30)");
  ShowFile(other);
  EXPECT_TRUE(SamePixels(Shown(), QImage(other).convertToFormat(QImage::Format_RGB32)));
  ShowFile(path_);
  EXPECT_TRUE(SamePixels(Shown(), corrected));
}

// A red-eye row of a task basket file corrects only the picture it names. A row of an older file
// names none: it takes the picture shown when the file is opened. A row naming a file that is
// gone corrects nothing, and the file still opens.
TEST_F(RedEyeTest, AnOpenedRowCorrectsOnlyThePictureItNames) {
  const struct Case {
    QString picture;  // p5 to p7 of the row
    QString width, height;
    bool corrects;
  } cases[] = {
      {QString(), QString(), QString(), true},
      {path_, "300", "200", true},
      {path_, "300", "201", false},
      {dir_.filePath(QStringLiteral("gone.png")), "300", "200", false},
  };
  for (const Case& c : cases) {
    ui_.messages.clear();
    ChooseFile(RedEyeBasketFile(c.picture, c.width, c.height));
    edit_->Basket().cmdEditPreview[1]->click();
    const std::string which = c.picture.toStdString() + " " + c.height.toStdString();
    EXPECT_TRUE(ui_.messages.empty()) << which;
    ASSERT_EQ(viewer_->Tasks().Count(), 1) << which;
    if (c.corrects) {
      ExpectOnlyInside({left_});
      EXPECT_EQ(viewer_->Tasks().Row(0).p5, path_) << which;
    } else {
      EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << which;
    }
    // Saved and opened again, the row names the same picture.
    const QString again = dir_.filePath(QStringLiteral("again.tbf"));
    ChooseFile(again);
    edit_->Basket().cmdEditPreview[2]->click();
    tasks::TaskList reopened;
    ASSERT_TRUE(browse::fncOpenTaskBasket(again, reopened));
    EXPECT_EQ(reopened.Rows(), viewer_->Tasks().Rows()) << which;
    edit_->Basket().cmdEditBar_Click(0);
  }
}

// An older file's row names no picture: opened while a picture is shown, it corrects that picture
// in edit mode and the viewer, but a batch over the same picture leaves it as read. Once saved,
// the file names the picture, and the row is one like any recorded on it, in the batch too.
TEST_F(RedEyeTest, AnOlderFilesRowCorrectsTheShownPictureButNeverInTheBatch) {
  ChooseFile(RedEyeBasketFile());
  edit_->Basket().cmdEditPreview[1]->click();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  ExpectOnlyInside({left_});
  const QImage corrected = Shown();
  const std::vector<QImage> plain = BatchOutputs({path_}, {}, dir_.path(), "without");
  const std::vector<QImage> opened = BatchOutputs({path_}, viewer_->Tasks(), dir_.path(), "opened");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_FALSE(SamePixels(plain[0], corrected));  // a correction would show
  EXPECT_TRUE(SamePixels(opened[0], plain[0]));

  // The "Optimized" view of the picture read again shows the correction.
  SetOptimizedView(false);
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  SetOptimizedView(true);
  ShowFile(OtherPhoto("rgb(250,10,30)"));
  ShowFile(path_);
  EXPECT_TRUE(SamePixels(Shown(), corrected));

  const QString file = dir_.filePath(QStringLiteral("saved.tbf"));
  ChooseFile(file);
  edit_->Basket().cmdEditBar_Click(2);
  tasks::TaskList saved;
  ASSERT_TRUE(browse::fncOpenTaskBasket(file, saved));
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved.Row(0).p5, path_);
  const std::vector<QImage> after = BatchOutputs({path_}, viewer_->Tasks(), dir_.path(), "saved");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(SamePixels(after[0], corrected));
}

// A stored ellipse that does not lie on the image it is replayed on (a smaller image in the
// batch, a damaged file) changes no pixel; nor does a row that names no ellipse.
TEST_F(RedEyeTest, AReplayedEllipseOffTheImageChangesNothing) {
  for (const QStringList& bounds :
       {QStringList{"250", "80", "320", "120"}, QStringList{"60", "80", "100", "260"},
        QStringList{"", "", "", ""}, QStringList{"100", "80", "60", "120"}}) {
    tasks::EditingTask eye = tasks::NewEditingTask(tasks::tskRedEye);
    for (int n = 1; n <= 4; ++n) eye.Param(n) = bounds[n - 1];
    tasks::NameRedEyePicture(eye, viewer_->View().ShownPicture());
    tasks::TaskList list;
    list.Append(eye);
    ASSERT_EQ(tasks::subProcessTaskBasket(list, *window_->ibMain, *window_->frmFrameDummy->ibTemp,
                                          true, 1, viewer_->View().ShownPicture()),
              tasks::ReplayEnd::Finished);
    EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_)) << bounds.join(',').toStdString();
    EXPECT_EQ(Box().get_SelectionType(), 0);
  }
}

// A red-eye row whose bounds are no ellipse, a row of an id that names no task, or a row whose
// replay fails all the same (a mouse crop made on a viewer one pixel wide scales its bounds
// beyond 32 bits): the file is refused with a message and the tasks and the confirmed image stay
// as they were.
TEST_F(RedEyeTest, ATaskBasketWithValuesOutOfRangeIsRefused) {
  CorrectEye(left_);
  edit_->cmdOK->click();
  const QImage confirmed = Shown();
  const QByteArray snapshot = edit_->State().gvarConfirmedSnapshot.Bytes();
  const tasks::TaskList before = viewer_->Tasks();
  struct Case {
    QStringList fields;  // the leading fields of the second row
    int reports;         // error reports of the replay
    QString fault;       // what the message says is wrong in the second row
  } const cases[] = {
      {{"16", "redeye", "10", "10", "5", "20"},
       0,
       "the red-eye bounds 10, 10, 5, 20 are no ellipse"},
      {{"16", "redeye", "-4", "10", "30", "20"},
       0,
       "the red-eye bounds -4, 10, 30, 20 are no ellipse"},
      {{"16", "redeye", "a", "10", "30", "20"},
       0,
       "the red-eye bounds a, 10, 30, 20 are no ellipse"},
      {{"16", "redeye", "10.5", "10", "30", "20"},
       0,
       "the red-eye bounds 10.5, 10, 30, 20 are no ellipse"},
      {{"99", "redeye", "10", "10", "30", "20"}, 0, "the task id \"99\" names no task"},
      {{"8", "crop", "False", "0", "0", "2147483647", "100", "1", "100"}, 1, {}}};
  for (const Case& c : cases) {
    const QString file = dir_.filePath(QStringLiteral("bad.tbf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const auto line = [](QStringList fields) {
      while (fields.size() < 19) fields.append(QString());
      return "\"" + fields.join(QStringLiteral("\",\"")) + "\"\r\n";
    };
    QTextStream(&out) << line({"11", "invert"}) << line(c.fields);
    out.close();
    ui_.messages.clear();
    ReportCloser reports;
    ChooseFile(file);
    edit_->Basket().cmdEditPreview[1]->click();
    const std::string which = c.fields.join(',').toStdString();
    EXPECT_EQ(reports.count, c.reports) << which;
    ASSERT_EQ(ui_.messages.size(), 1u) << which;
    // A file that reads is refused by its replay, whose report said why.
    const QString why = c.fault.isEmpty() ? QString() : "\r\n\r\nRow 2: " + c.fault + ".";
    EXPECT_EQ(ui_.messages[0].text,
              "Error opening task basket!\r\n"
              "Please select a valid task basket file." +
                  why)
        << which;
    EXPECT_EQ(viewer_->Tasks().Rows(), before.Rows()) << which;
    EXPECT_TRUE(SamePixels(Shown(), confirmed)) << which;
    EXPECT_EQ(edit_->State().gvarConfirmedSnapshot.Bytes(), snapshot);
  }
}

// A task basket file with a value its task's replay cannot use (no number, beyond the range the
// replay or the task's panel takes, no colour, no flag, no font name) is refused naming the row,
// the field and a short quote of the value: the tasks, the confirmed image and the picture stay.
// The same row with the value at the edge of the range opens. Each row but the value is sound.
TEST_F(RoadTest, ATaskBasketValueItsTaskCannotUseIsRefusedNamingTheRowAndField) {
  ShowAndEdit("-size 300x200 gradient:red-blue");
  using tasks_test::Changes;
  const Changes recorded;
  const Changes fit{{1, "True"}, {3, "100"}};
  const Changes ellipseCrop{{2, "1"}};
  const Changes mouseCrop{{1, "False"}, {2, "0"}, {3, "0"}, {4, "40"}, {5, "30"}, {7, "200"}};
  const Changes singleWatermark{{3, "1"}};
  const Changes pickedText{{14, "9"}, {17, "0"}};
  const Changes colourFrame{{2, "1"}, {3, "5"}};
  const QString nines(1000000, QLatin1Char('9'));
  const QString face(31, QLatin1Char('F'));
  const struct Case {
    int32_t task;
    Changes mode;  // of the sound record, before the value is set
    int param;
    QString good, bad;
    QString fault;  // the field and its value
  } cases[] = {
      {tasks::tskContrast, recorded, 1, "100", "101",
       "Contrast value (p1) \"101\" is not a number from 0 to 100"},
      {tasks::tskContrast, recorded, 1, "0", nines,
       "Contrast value (p1) \"99999999999999999999999999999999...\" is not a number from 0 to 100"},
      {tasks::tskBrightness, recorded, 3, "True", "abc",
       "Brightness green flag (p3) \"abc\" is not True, False or a number"},
      {tasks::tskBlur, recorded, 1, "1", "0",
       "Blur amount (p1) \"0\" is not a number from 1 to 10"},
      {tasks::tskSharpen, recorded, 1, "10.5", "10.6",
       "Sharpen amount (p1) \"10.6\" is not a number from 1 to 10"},
      {tasks::tskRotate, recorded, 2, "-32768", "40000",
       "Rotate angle (p2) \"40000\" is not a number from -32768 to 32767"},
      {tasks::tskRotate, recorded, 3, "-2147483618", "-2147483617",
       "Rotate back colour (p3) \"-2147483617\" is not a colour from 0 to 16777215 or a system "
       "colour from -2147483648 to -2147483618"},
      {tasks::tskCanvas, recorded, 1, "16777215", "16777216",
       "Canvas colour (p1) \"16777216\" is not a colour from 0 to 16777215 or a system colour "
       "from -2147483648 to -2147483618"},
      {tasks::tskCanvas, recorded, 4, "800", "801",
       "Canvas right (p4) \"801\" is not a number from 0 to 800"},
      {tasks::tskResize, recorded, 1, "False", "",
       "Resize mode (p1) \"\" is not True, False or a number"},
      {tasks::tskResize, recorded, 2, "1", "0",
       "Resize percent (p2) \"0\" is not a number from 1 to 32767"},
      {tasks::tskResize, fit, 2, "1", "0",
       "Resize width (p2) \"0\" is not a number from 1 to 2147483647"},
      {tasks::tskCrop, recorded, 3, "-5", "abc",
       "Crop left (p3) \"abc\" is not a number from -2147483648 to 2147483647"},
      {tasks::tskCrop, ellipseCrop, 7, "", "red",
       "Crop back colour (p7) \"red\" is not a colour from 0 to 16777215 or a system colour from "
       "-2147483648 to -2147483618"},
      {tasks::tskCrop, mouseCrop, 6, "300", "0",
       "Crop viewer width (p6) \"0\" is not a number from 1 to 2147483647"},
      {tasks::tskWatermark, recorded, 2, "100", "-1",
       "Watermark transparency (p2) \"-1\" is not a number from 0 to 100"},
      {tasks::tskWatermark, recorded, 3, "3", "4",
       "Watermark style (p3) \"4\" is not a number from 0 to 3"},
      {tasks::tskWatermark, singleWatermark, 6, "0", "x",
       "Watermark viewer top (p6) \"x\" is not a number from -2147483648 to 2147483647"},
      {tasks::tskText, recorded, 5, "2", "3",
       "Text justification (p5) \"3\" is not a number from 0 to 2"},
      {tasks::tskText, recorded, 6, face, face + "F",
       "Text font name (p6) \"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\" is not a font name of 1 to 31 "
       "characters"},
      {tasks::tskText, recorded, 7, "200", "201",
       "Text font size (p7) \"201\" is not a number from 0 to 200"},
      {tasks::tskText, recorded, 13, "255", "256",
       "Text orientation (p13) \"256\" is not a number from 0 to 255"},
      {tasks::tskText, pickedText, 16, "0", "",
       "Text left (p16) \"\" is not a number from -2147483648 to 2147483647"},
      {tasks::tskFrame, recorded, 3, "7", "8",
       "Frame picture (p3) \"8\" is not a number from 0 to 7"},
      {tasks::tskFrame, recorded, 4, "0", "256",
       "Frame canvas flag (p4) \"256\" is not a number from 0 to 255"},
      {tasks::tskFrame, colourFrame, 3, "800", "-1",
       "Frame width (p3) \"-1\" is not a number from 0 to 800"},
      {tasks::tskMask, recorded, 3, "7", "8",
       "Mask picture (p3) \"8\" is not a number from 0 to 7"},
      {tasks::tskShadow, recorded, 1, "0", "-1",
       "Shadow picture (p1) \"-1\" is not a number from 0 to 7"},
  };
  const QString file = dir_.filePath(QStringLiteral("values.tbf"));
  // Opens a file of an invert row and the given row with the real button; says what was said.
  const auto open = [&](const tasks::EditingTask& second) {
    tasks::TaskList list;
    list.Append(tasks::NewEditingTask(tasks::tskNegative));
    list.Append(second);
    QString name = file;
    EXPECT_TRUE(browse::fncSaveTaskBasket(name, list));
    ui_.messages.clear();
    ChooseFile(file);
    QTest::mouseClick(edit_->Basket().cmdEditPreview[1], Qt::LeftButton);
    std::vector<QString> said;
    for (const auto& message : ui_.messages) said.push_back(message.text);
    return std::pair{list, said};
  };
  const ReportCloser reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.toStdString());
    tasks::EditingTask row = tasks_test::SoundRecord(c.task, c.mode);
    row.Param(c.param) = c.good;
    const auto [good, saidOfGood] = open(row);
    EXPECT_EQ(saidOfGood, std::vector<QString>{});
    EXPECT_EQ(viewer_->Tasks().Rows(), good.Rows());
    const QImage opened = Shown();
    const QByteArray snapshot = edit_->State().gvarConfirmedSnapshot.Bytes();
    row.Param(c.param) = c.bad;
    const auto [bad, said] = open(row);
    EXPECT_EQ(said, std::vector<QString>{"Error opening task basket!\r\n"
                                         "Please select a valid task basket file.\r\n\r\n"
                                         "Row 2: the " +
                                         c.fault + "."});
    EXPECT_EQ(viewer_->Tasks().Rows(), good.Rows());
    EXPECT_EQ(edit_->Basket().lvEditPreview->topLevelItemCount(), 2);
    EXPECT_TRUE(SamePixels(Shown(), opened));
    EXPECT_EQ(edit_->State().gvarConfirmedSnapshot.Bytes(), snapshot);
  }
  EXPECT_EQ(reports.count, 0);
}

// A band moved partly off the image is cut to the image; one wholly off it is refused. Crop
// would otherwise add a border in the back colour.
TEST_F(RoadTest, AMouseCropBeyondTheImageIsClampedOrRefusedWithAMessage) {
  struct Case {
    QRect band;
    bool refused;
  } const cases[] = {{QRect(QPoint(150, 100), QPoint(260, 190)), false},
                     {QRect(QPoint(220, 10), QPoint(300, 60)), true}};
  SetOptimizedView(false);  // leaving edit mode shows the image as read
  for (const Case& c : cases) {
    viewer_->Tasks().Clear();
    edit_->Basket().subShowTasks();
    ShowAndEdit("-size 200x150 gradient:red-blue");
    ASSERT_EQ(Box().get_ZoomedWidth(), 200);
    Choose("Crop");
    P().optCropSelect->button(0)->click();
    P().chkCropMouse->setChecked(true);
    // Drawn on the image, then moved with the mouse as the band allows.
    emit window_->ImageMouseDown(1, 0, 10, 10);
    emit window_->ImageMouseMove(0, 10 + c.band.width() - 1, 10 + c.band.height() - 1);
    emit window_->ImageMouseUp(1, 0, 10 + c.band.width() - 1, 10 + c.band.height() - 1);
    emit window_->ImageMouseMove(0, 20, 20);  // inside the band: a move
    emit window_->ImageMouseDown(1, 0, 20, 20);
    emit window_->ImageMouseMove(0, c.band.x() + 10, c.band.y() + 10);
    emit window_->ImageMouseUp(1, 0, c.band.x() + 10, c.band.y() + 10);
    ASSERT_EQ(QRect(QPoint(viewer_->Mouse().Band().mintSelX1, viewer_->Mouse().Band().mintSelY1),
                    QPoint(viewer_->Mouse().Band().mintSelX2, viewer_->Mouse().Band().mintSelY2)),
              c.band);
    ui_.messages.clear();
    PressPreview();
    ASSERT_EQ(ui_.messages.size(), 1u);
    if (c.refused) {
      EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_));
      EXPECT_FALSE(edit_->State().mbImageModified);
      edit_->cmdOK->click();  // previews again, refused again
      EXPECT_EQ(viewer_->Tasks().Count(), 0);
    } else {
      EXPECT_TRUE(SamePixels(Shown(), Reference(CropOf(c.band & QRect(0, 0, 200, 150)))));
      edit_->cmdOK->click();
      EXPECT_EQ(viewer_->Tasks().Count(), 1);
    }
  }
}

TEST_F(RoadTest, AClickWithNoTaskChosenRecordsNothing) {
  ShowAndEdit("-size 200x150 gradient:red-blue");
  ASSERT_EQ(Task().Enhancement, 0);
  const QPoint at(50, 40);
  QWidget* control = window_->ibMain->ControlWidget();
  QWidget* surface = control->childAt(at);
  ASSERT_NE(surface, nullptr);
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                    at - surface->mapTo(control, QPoint(0, 0)));
  EXPECT_FALSE(edit_->cmdApply->isEnabled());
  edit_->cmdApply->click();  // even pressed by program code
  EXPECT_FALSE(edit_->State().mbImageModified);
  ui_.threeWayAnswer = shell::Answer::Yes;
  Choose("Invert");
  EXPECT_TRUE(ui_.messages.empty());  // no "The image has been modified!"
  EXPECT_EQ(viewer_->Tasks().Count(), 0);
  EXPECT_TRUE(SamePixels(Shown(), confirmedAtStart_));
}

// The default back colour is the system's highlight text colour: white, on the swatch and in
// the corners a rotation uncovers, also when replayed from the task basket.
TEST_F(RoadTest, RotateWithTheDefaultBackColourFillsWhite) {
  ShowAndEdit("-size 200x150 xc:navy", "PNG24:");
  Choose("Rotate");
  ASSERT_EQ(static_cast<uint32_t>(P().picCropBackColor->property("oleColour").toInt()),
            0x8000000Eu);
  EXPECT_TRUE(P().picCropBackColor->styleSheet().contains(QStringLiteral("#ffffff")));
  P().txtDegrees->setText(QStringLiteral("15"));
  PressPreview();
  const QImage rotated = Shown();
  ASSERT_GT(rotated.width(), 200);
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(rotated.width() - 1, 0), QPoint(0, rotated.height() - 1),
        QPoint(rotated.width() - 1, rotated.height() - 1)})
    EXPECT_EQ(rotated.pixel(corner), qRgb(255, 255, 255)) << corner.x() << "," << corner.y();
  edit_->cmdOK->click();
  EXPECT_EQ(viewer_->Tasks().Row(0).p3, QStringLiteral("-2147483634"));
  edit_->CmdPreviewEdit_Click();
  edit_->CmdPreviewEdit_Click();
  EXPECT_TRUE(SamePixels(Shown(), rotated));
}

// The default transparent colour of a watermark is the system's caption text colour: white, so
// the white ground of a logo is keyed out as it is with white chosen by hand.
TEST_F(RoadTest, AWatermarkWithTheDefaultTransparentColourKeysOutWhite) {
  ShowAndEdit("-size 200x150 xc:navy", "PNG24:");
  const QString logo = dir_.filePath(QStringLiteral("logo.png"));
  ASSERT_EQ(std::system(("convert -size 60x40 xc:white -fill black -draw 'rectangle 10,10 50,30' "
                         "PNG24:'" +
                         logo.toStdString() + "'")
                            .c_str()),
            0);
  const auto merged = [&](const char* transparentColour) {
    tasks::EditingTask mark = tasks::NewEditingTask(tasks::tskWatermark);
    mark.p1 = QStringLiteral("True");
    mark.p2 = QStringLiteral("0");
    mark.p3 = QStringLiteral("0");  // centred
    mark.p4 = logo;
    mark.p5 = QString::fromLatin1(transparentColour);
    tasks::TaskList list;
    list.Append(mark);
    ImageBoxProxy box = Box();
    edit_->State().gvarConfirmedSnapshot.PutInto(box);
    EXPECT_EQ(tasks::subProcessTaskBasket(list, *window_->ibMain, *window_->frmFrameDummy->ibTemp,
                                          true, 1, viewer_->View().ShownPicture()),
              tasks::ReplayEnd::Finished);
    return Shown();
  };
  const QImage byDefault = merged("-2147483639");       // 0x80000009
  EXPECT_EQ(byDefault.pixel(75, 60), qRgb(0, 0, 128));  // the logo's white ground: keyed out
  EXPECT_EQ(byDefault.pixel(100, 75), qRgb(0, 0, 0));   // its black bar: merged
  EXPECT_TRUE(SamePixels(byDefault, merged("16777215")));
}

}  // namespace
}  // namespace edit_test
