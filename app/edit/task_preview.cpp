#include "app/edit/task_preview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "app/browse/viewer/viewer_mouse.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/controls/task_pane_model.h"
#include "app/edit/edit_mode.h"
#include "app/edit/viewer_replay.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/paths.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "app/tasks/frame_drawing.h"
#include "app/tasks/replay.h"
#include "app/tasks/task_artwork.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace edit {

namespace {

using pictavo::ax::ImageBoxProxy;
using namespace tasks;

constexpr int kSingleStyle = 0;  // "Single" in the style list
constexpr int kPickedTextPosition = 9;

QString ColourOf(const QPushButton* button) {
  return ColourText(static_cast<uint32_t>(button->property("oleColour").toInt()));
}
QString ValueOf(const QSlider* slider) {
  return QString::number(slider->value());
}
QString CheckOf(const QCheckBox* box) {
  return CheckText(box->isChecked());
}
// A slider value and the red, green and blue boxes it applies to.
void ReadChannelAdjustment(TaskParameters& t, const QSlider* slider,
                           const std::array<const QCheckBox*, 3>& channels) {
  t.p1 = ValueOf(slider);
  t.p2 = CheckOf(channels[0]);
  t.p3 = CheckOf(channels[1]);
  t.p4 = CheckOf(channels[2]);
}
bool Selected(const QButtonGroup* group, int id) {
  return group->checkedId() == id;
}

// A displayed position as an image pixel, by the viewer's zoom ratio (halves to even).
int32_t ToImage(double displayed, int32_t image, int32_t zoomed) {
  return zoomed == 0 ? WholeOf(displayed)
                     : WholeOf(static_cast<double>(image) / zoomed * displayed);
}

// The corners of a selection, in the order they were drawn.
using Corners = std::pair<QPoint, QPoint>;

// Each corner moved onto an area of size; nothing when no part of the selection lies on it.
std::optional<Corners> OntoImage(const Corners& drawn, QSize size) {
  const QRect area(QPoint(0, 0), size);
  if (!QRect(drawn.first, drawn.second).normalized().intersects(area)) return std::nullopt;
  const auto onto = [&](QPoint corner) {
    return QPoint(std::clamp(corner.x(), 0, size.width() - 1),
                  std::clamp(corner.y(), 0, size.height() - 1));
  };
  return Corners{onto(drawn.first), onto(drawn.second)};
}

// A text as the replay reads a 32-bit number; nothing when it reads none.
std::optional<int32_t> WholeOrNothing(const QString& text) {
  try {
    return tasks::Whole(text);
  } catch (const shell::AppError&) {
    return std::nullopt;
  }
}

// The smallest whole percent that leaves a picture of width columns a column: the control
// rounds percent x width / 100 to the nearest column, so that takes percent x width >= 50.
int32_t SmallestScale(int32_t width) {
  return std::max(1, (50 + width - 1) / std::max(1, width));
}

bool Zoomed(ImageBoxProxy& box) {
  return plat::com::IsTrue(box.get_AutoZoom()) && (box.get_ZoomedWidth() != box.get_ImageWidth() ||
                                                   box.get_ZoomedHeight() != box.get_ImageHeight());
}

}  // namespace

TaskPreview::TaskPreview(EditMode& edit, shell::MainWindow& window, browse::ViewerPane& viewerPane,
                         std::function<void()> tasksChanged)
    : QObject(&edit),
      edit_(edit),
      w_(window),
      viewerPane_(viewerPane),
      tasksChanged_(std::move(tasksChanged)) {
  edit_.ConfirmTask = [this] { ConfirmTask(); };
  edit_.UndoPreview = [this] { subResetTaskPreview(false); };
  connect(edit_.cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(edit_.cmdReset, &QPushButton::clicked, this, [this] {
    edit_.cmdReset->repaint();
    subResetTaskPreview(false);
  });
}

void TaskPreview::RestoreConfirmedImage() {
  PutOnViewer(w_, edit_.State().gvarConfirmedSnapshot);
}

void TaskPreview::cmdApply_Click() {
  browse::ViewerMouse& mouse = viewerPane_.Mouse();
  EditState& state = edit_.State();
  // With no task chosen there is nothing to preview, and nothing may count as a preview.
  if (ViewerReplaying(w_) || state.gCurrentTask.Enhancement == 0) return;
  // Enter, or a button that takes no focus, leaves a typed value as typed: it is taken now as
  // leaving its box takes it, so the box shows the value used.
  edit_.Panels().CommitTypedValues();
  if (!mouse.mbTaskOptionsChanged) return;
  if (!state.mbNoPreviewShown) RestoreConfirmedImage();
  EditingTask task = state.gCurrentTask;
  scaledSize_.reset();
  const Reading reading = ReadParameters(task);
  bool applied = reading != Reading::Refused;
  if (reading == Reading::Apply) applied = ApplyAsReplayed(task) && ScaledAsAsked(task);
  if (!applied) {
    // The failure or refusal was reported; the image goes back to the confirmed one and nothing
    // is kept.
    RestoreConfirmedImage();
    state.mbNoPreviewShown = true;
    state.mbImageModified = false;
    edit_.cmdReset->setEnabled(false);
    w_.subResize();
    return;
  }
  state.gCurrentTask = task;
  edit_.cmdReset->setEnabled(true);
  edit_.cmdReset->repaint();
  edit_.cmdApply->setEnabled(false);
  w_.subResize();
  state.mbNoPreviewShown = false;
  mouse.mbTaskOptionsChanged = false;
  state.mbImageModified = true;
}

bool TaskPreview::ApplyAsReplayed(const EditingTask& task) {
  return PreviewOnViewer(w_, task, edit_.State().glEditMode, viewerPane_.View().ShownPicture()) ==
         ReplayEnd::Finished;
}

TaskPreview::Reading TaskPreview::ReadRedEye(EditingTask& t) {
  // A new ellipse without an area (a click) selects no eyes, and leaves no earlier one to take.
  if (const std::optional<QRect> drawn = edit_.Panels().SelectedEllipse()) {
    const bool encloses = EnclosesArea(*drawn);
    t.p1 = encloses ? QString::number(drawn->left()) : QString();
    t.p2 = encloses ? QString::number(drawn->top()) : QString();
    t.p3 = encloses ? QString::number(drawn->right()) : QString();
    t.p4 = encloses ? QString::number(drawn->bottom()) : QString();
    ImageBoxProxy(w_.ibMain->Dispatch()).CancelSelection();
  }
  NameRedEyePicture(t, viewerPane_.View().ShownPicture());
  // Without a new ellipse an earlier preview's, drawn on the same confirmed image, still holds.
  if (RedEyeEllipse(t)) return Reading::Apply;
  Tell(
      QStringLiteral("Click the button below to activate the Red-Eye selection tool and "
                     "select the eye region from the preview."));
  return Reading::Refused;
}

void TaskPreview::Tell(const QString& message) {
  shell::Ui().Message(message, QApplication::applicationName(), shell::MessageIcon::Information);
}

TaskPreview::Reading TaskPreview::ReadParameters(EditingTask& t) {
  TaskPanels& p = edit_.Panels();
  switch (t.Enhancement) {
    case tskOrientation:
      t.p1 = Selected(p.optFlip, 0) ? QStringLiteral("0") : QStringLiteral("1");
      return Reading::Apply;
    case tskRotate: {
      if (!p.OptionsChangeImage(tskRotate)) return Reading::Refused;
      ImageBoxProxy box(w_.ibMain->Dispatch());
      const bool resample =
          p.chkRotateResample->isChecked() || plat::com::IsTrue(box.get_Resample());
      t.p1 = FlagText(resample);
      t.p2 = p.txtDegrees->text();
      t.p3 = ColourOf(p.picCropBackColor);
      return Reading::Apply;
    }
    case tskResize:
      return ReadResize(t);
    case tskBlur:
      t.p1 = ValueOf(p.sldBlur);
      return Reading::Apply;
    case tskContrast:
      ReadChannelAdjustment(t, p.sldContrast, {p.chkConRed, p.chkConGreen, p.chkConBlue});
      return Reading::Apply;
    case tskBrightness:
      ReadChannelAdjustment(t, p.sldBrightness, {p.chkBrRed, p.chkBrGreen, p.chkBrBlue});
      return Reading::Apply;
    case tskSharpen:
      t.p1 = ValueOf(p.sldSharpen);
      return Reading::Apply;
    case tskCrop:
      return ReadCrop(t);
    case tskWatermark:
      return ReadWatermark(t) ? Reading::Apply : Reading::Refused;
    case tskText:
      ReadText(t);
      return Reading::Apply;
    case tskNegative:
      return Reading::Apply;
    case tskRedEye:
      return ReadRedEye(t);
    case tskCanvas:
      t.p1 = ColourOf(p.picCropBackColor);
      t.p2 = p.txtCanvasCustom[1]->text();
      t.p3 = p.txtCanvasCustom[0]->text();
      t.p4 = p.txtCanvasCustom[2]->text();
      t.p5 = p.txtCanvasCustom[3]->text();
      return Reading::Apply;
    case tskFrame:
      t.p1 = ColourOf(p.picCropBackColor);
      if (Selected(p.OptFrameStyle, 0)) {
        t.p2 = QStringLiteral("0");
        t.p3 = QString::number(p.mintTaskPicture);
        t.p4 = CheckOf(p.chkFrameImageResizeCanvas);
      } else {
        t.p2 = QStringLiteral("1");
        t.p3 = p.txtFrameSize->text();
      }
      return Reading::Apply;
    case tskMask:
      t.p1 = FlagText(p.chkMaskTransparent->isChecked());
      t.p2 = ValueOf(p.sldMask);
      t.p3 = QString::number(p.mintTaskPicture);
      return Reading::Apply;
    case tskShadow:
      t.p1 = QString::number(p.mintTaskPicture - kShadowSetOffset);
      return Reading::Apply;
    default:
      return Reading::Keep;
  }
}

TaskPreview::Reading TaskPreview::ReadResize(EditingTask& t) {
  TaskPanels& p = edit_.Panels();
  if (!p.OptionsChangeImage(tskResize)) return Reading::Refused;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const QSize image(box.get_ImageWidth(), box.get_ImageHeight());
  const bool toSize = Selected(p.optResize, 0);
  t.p1 = FlagText(toSize);
  if (toSize) {
    t.p2 = p.txtResizeWidth->text();
    t.p3 = p.txtResizeHeight->text();
    const std::optional<int32_t> width = WholeOrNothing(t.p2), height = WholeOrNothing(t.p3);
    if (!width || !height || *width < 1 || *height < 1) {
      Tell(QStringLiteral("The width and the height are whole numbers of pixels, at least 1."));
      return Reading::Refused;
    }
    // The replay only ever makes a picture smaller, to fit within the size.
    if (image.width() <= *width && image.height() <= *height) {
      Tell(QStringLiteral("The picture, %1 x %2 pixels, fits within %3 x %4 already.\r\n"
                          "Resize makes a picture smaller, keeping its proportions; "
                          "to enlarge it, choose Scale.")
               .arg(image.width())
               .arg(image.height())
               .arg(*width)
               .arg(*height));
      return Reading::Refused;
    }
    return Reading::Apply;
  }
  t.p2 = p.txtScale->text();
  // The replay scales by the whole percent.
  const std::optional<int32_t> percent = WholeOrNothing(t.p2);
  if (!percent || *percent > std::numeric_limits<int16_t>::max()) {
    Tell(QStringLiteral("The scale \"%1\" is no percentage from 1 to 32767.")
             .arg(shell::Excerpt(t.p2)));
    return Reading::Refused;
  }
  // The width as the control computes it; the height keeps the proportions.
  const double width = std::trunc(static_cast<double>(*percent) * image.width() / 100 + 0.5);
  if (*percent < 1 || width < 1) {
    Tell(QStringLiteral("A scale of %1 % leaves no pixel of the picture; the smallest scale that "
                        "leaves one is %2 %.")
             .arg(*percent)
             .arg(SmallestScale(image.width())));
    return Reading::Refused;
  }
  const double height = std::max(1.0, std::floor(width * image.height() / image.width()));
  scaledSize_ = QSize(static_cast<int>(std::min<double>(width, INT_MAX)),
                      static_cast<int>(std::min<double>(height, INT_MAX)));
  return Reading::Apply;
}

bool TaskPreview::ScaledAsAsked(const EditingTask& t) {
  if (!scaledSize_) return true;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  if (QSize(box.get_ImageWidth(), box.get_ImageHeight()) == *scaledSize_) return true;
  Tell(QStringLiteral("A scale of %1 % would make the picture %2 x %3 pixels: too large to be "
                      "made.")
           .arg(tasks::Whole(t.p2))
           .arg(scaledSize_->width())
           .arg(scaledSize_->height()));
  return false;
}

TaskPreview::Reading TaskPreview::ReadCrop(EditingTask& t) {
  TaskPanels& p = edit_.Panels();
  browse::ViewerMouse& mouse = viewerPane_.Mouse();
  const bool keyIn = Selected(p.optCropSelect, 1);
  t.p1 = FlagText(keyIn);
  if (keyIn) {
    // The image as confirmed is on the control: bounds that keep all of it cut nothing.
    ImageBoxProxy box(w_.ibMain->Dispatch());
    const QSize image(box.get_ImageWidth(), box.get_ImageHeight());
    if (const std::optional<QString> outside = p.KeyInCropBoundOutside(image)) {
      Tell(QStringLiteral("The crop bound %1 lies outside the image.\r\n"
                          "Its columns run from 0 to %2 and its rows from 0 to %3.")
               .arg(*outside)
               .arg(image.width() - 1)
               .arg(image.height() - 1));
      return Reading::Refused;
    }
    if (const auto crossed = p.KeyInCropBoundsCrossed()) {
      Tell(QStringLiteral("The crop bound %1 does not lie before %2.\r\n"
                          "Left and Top are the first column and row kept, Right and Bottom "
                          "the last; a crop keeps two of each at least.")
               .arg(crossed->first, crossed->second));
      return Reading::Refused;
    }
    if (!p.KeyInCropCuts(image)) return Reading::Refused;
    t.p2 = QString::number(p.cmbCrop->currentIndex());
    t.p3 = p.txtCropLeft->text();
    t.p4 = p.txtCropTop->text();
    t.p5 = p.txtCropRight->text();
    t.p6 = p.txtCropBot->text();
    t.p7 = p.cmbCrop->currentIndex() == 0 ? QString() : ColourOf(p.picCropBackColor);
    return Reading::Apply;
  }
  // Without a region the crop would keep one pixel the user never chose.
  if (!mouse.CropRegionDrawn()) return Reading::Refused;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const bool zoomed = Zoomed(box);
  // Zoomed: the drag in displayed pixels; the replay converts it. Otherwise the band in pixels.
  const browse::SelectionBand& band = mouse.Band();
  const Corners drawn =
      zoomed ? Corners{mouse.DragStart(), mouse.DragEnd()}
             : Corners{{band.mintSelX1, band.mintSelY1}, {band.mintSelX2, band.mintSelY2}};
  const QSize area = zoomed ? QSize(box.get_ZoomedWidth(), box.get_ZoomedHeight())
                            : QSize(box.get_ImageWidth(), box.get_ImageHeight());
  // Crop's bounds beyond the image would add a border instead of cutting. A band wholly off the
  // image stays, for the user to move it back.
  const std::optional<Corners> kept = OntoImage(drawn, area);
  if (!kept) {
    Tell(
        QStringLiteral("The selected region lies outside the image.\r\n"
                       "Please select the crop region from the image."));
    return Reading::Refused;
  }
  mouse.subClearSelection();
  if (*kept != drawn)
    Tell(
        QStringLiteral("The selected region reaches beyond the image.\r\n"
                       "Only its part on the image is cropped."));
  const auto [from, to] = *kept;
  if (zoomed) {
    t.p2 = QString::number(from.x());
    t.p3 = QString::number(from.y());
    t.p4 = QString::number(to.x());
    t.p5 = QString::number(to.y());
    t.p6 = QString::number(w_.ibMain->width());
    t.p7 = QString::number(w_.ibMain->height());
    return Reading::Apply;
  }
  t.p2 = QString::number(std::min(from.x(), to.x()));
  t.p3 = QString::number(std::min(from.y(), to.y()));
  t.p4 = QString::number(std::max(from.x(), to.x()));
  t.p5 = QString::number(std::max(from.y(), to.y()));
  // An earlier zoomed preview's extent would send the replay down the zoomed way.
  t.p6.clear();
  t.p7.clear();
  box.CancelSelection();
  return Reading::Apply;
}

bool TaskPreview::ReadWatermark(EditingTask& t) {
  TaskPanels& p = edit_.Panels();
  browse::ViewerMouse& mouse = viewerPane_.Mouse();
  ImageBoxProxy box(w_.ibMain->Dispatch());
  mouse.SetPositionPick(false);
  p.mstrWatermarkFile = shell::gSetup.TaskOptions.Watermark.ImageFile;
  t.p1 = FlagText(p.chkWatermarkTransparent->isChecked());
  t.p2 = ValueOf(p.sldWatermarkTransparency);
  // Style list: Single, Centre, Tile, Wrap; the control's styles: 0 centre, 1 single, 2, 3.
  const int listed = w_.cboMergeStyle->currentIndex();
  t.p3 = QString::number(listed == kSingleStyle ? 1 : listed - 1);
  t.p4 = p.mstrWatermarkFile;
  t.p5 = ColourOf(p.picWatermarkTransparentColor);
  const QPoint picked = mouse.WatermarkPosition();
  t.p6 = QString::number(picked.y());
  t.p7 = QString::number(picked.x());
  t.p8 = FlagText(plat::com::IsTrue(box.get_AutoZoom()));
  if (listed == kSingleStyle) {
    t.p16 = QString::number(ToImage(picked.x(), box.get_ImageWidth(), box.get_ZoomedWidth()));
    t.p17 = QString::number(ToImage(picked.y(), box.get_ImageHeight(), box.get_ZoomedHeight()));
  }
  const QString caption = QApplication::applicationName();
  if (p.mstrWatermarkFile.isEmpty()) {
    shell::Ui().Message(QStringLiteral("Please select an image/logo for watermarking the image."),
                        caption, shell::MessageIcon::Information);
    return false;
  }
  if (!shell::fncFileExists(p.mstrWatermarkFile)) {
    shell::Ui().Message(
        QStringLiteral(
            "The last watermark image/logo file has either moved, renamed or deleted.\r\n"
            "Please select an image/logo from disk."),
        caption, shell::MessageIcon::Information);
    return false;
  }
  return true;
}

void TaskPreview::ReadText(EditingTask& t) {
  TaskPanels& p = edit_.Panels();
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const int16_t anchor = static_cast<int16_t>(w_.cboPosition->currentIndex());
  const double fontSize = Real(w_.comboFontSize->currentText());
  const bool vertical = !Selected(p.OptTextOrientation, 0);
  int32_t justify = 0;
  if (Selected(p.OptTextAlignment, 1)) justify = 1;
  if (Selected(p.OptTextAlignment, 2)) justify = 2;
  t.p1 = FlagText(p.chkAntiAlias->isChecked());
  t.p2 = FlagText(plat::com::IsTrue(box.get_AutoZoom()));
  t.p3 = FlagText(p.chkTransparent->isChecked());
  t.p5 = QString::number(anchor == kPickedTextPosition || vertical ? 0 : justify);
  t.p6 = w_.ComboFontFamily->currentText();
  t.p7 = RealText(fontSize);
  t.p8 = FlagText(p.chkTextBold->isChecked());
  t.p9 = FlagText(p.chkTextItalic->isChecked());
  t.p10 = FlagText(p.chkTextUnderline->isChecked());
  t.p11 = ColourOf(p.cmdTextColor);
  t.p12 = ColourOf(p.cmdTextBackground);
  t.p14 = QString::number(anchor);
  t.p15 = p.txtDraw->text();
  if (anchor == kPickedTextPosition) {
    // Converted into local values: the picked point stays in displayed pixels for the next
    // preview.
    const QPoint picked = viewerPane_.Mouse().TextPosition();
    t.p4 = QString::number(Short(p.txtTextAngle->text()));
    t.p13 = QStringLiteral("0");
    const int32_t x = ToImage(picked.x(), box.get_ImageWidth(), box.get_ZoomedWidth());
    const double y = static_cast<double>(box.get_ImageHeight()) /
                     std::max(1, box.get_ZoomedHeight()) * picked.y();
    t.p16 = QString::number(x);
    t.p17 = QString::number(WholeOf(y - fontSize / 2));
    return;
  }
  t.p13 = vertical ? QStringLiteral("1") : QStringLiteral("0");
  t.p4 = vertical ? QStringLiteral("-90") : QStringLiteral("0");
  t.p16.clear();
  t.p17.clear();
}

void TaskPreview::ConfirmTask() {
  EditState& state = edit_.State();
  if (ViewerReplaying(w_)) return;
  if (viewerPane_.Mouse().mbTaskOptionsChanged) cmdApply_Click();
  if (viewerPane_.Mouse().mbTaskOptionsChanged) return;  // the preview failed
  state.mbImageModified = false;
  // No task chosen is no task: it would be a blank row. Nor is a task never previewed: its
  // options did not change the image.
  if (state.gCurrentTask.Enhancement != 0 && !state.mbNoPreviewShown) {
    viewerPane_.Tasks().Append(state.gCurrentTask);
    tasksChanged_();
    edit_.Panels().subReadTaskOptions();
  }
  state.gCurrentTask.Enhancement = 0;
  edit_.eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Nothing"));
  edit_.cmdOK->setText(QStringLiteral("Finish"));
  edit_.cmdOK->setEnabled(true);
  ImageBoxProxy box(w_.ibMain->Dispatch());
  state.gvarConfirmedSnapshot = ImageSnapshot::Of(box);
  w_.subResize();
}

void TaskPreview::subResetTaskPreview(bool keepOptions) {
  if (edit_.State().mbNoPreviewShown || ViewerReplaying(w_)) return;
  RestoreConfirmedImage();
  if (!keepOptions) edit_.subResetTaskOptions();
  w_.subResize();
}

}  // namespace edit
