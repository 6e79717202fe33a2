/*
 * Builds the option panels of the edit tasks (ids 1 to 16, kept in the window's taskPanels) and
 * moves option values between their controls and shell::gSetup.TaskOptions. The constructor builds
 * the shared back-colour and location rows first, then each panel as laid out by Column, and
 * finally connects the viewer mouse. Load fills the chosen task's panel from the stored options
 * and sets whether the mouse counts them as changed. OptionsChangeImage judges from the controls
 * whether a preview would differ from the confirmed image, and subReadTaskOptions writes the
 * controls back for gCurrentTask's task. Control edits go through Changed, which flags the mouse
 * and enables the task buttons.
 */
#include "app/edit/task_panels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/browse/picture_loader.h"
#include "app/browse/viewer/viewer_mouse.h"
#include "app/edit/edit_state.h"
#include "app/edit/task_pictures.h"
#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/text_entry.h"
#include "app/tasks/task_artwork.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace edit {

using pictavo::ax::ImageBoxProxy;

namespace {

// Extra keys that the numeric key filter lets through besides digits: the angle boxes take
// kMinusKey, and the scale box takes kPointKey.
constexpr int16_t kMinusKey = 45;
constexpr int16_t kPointKey = 46;
// The slider value at which brightness and contrast leave every pixel as it is.
constexpr int kNeutralTone = 50;
// The grey formats (256 and 16 greys): brightness and contrast change all three channels.
constexpr auto kCf256Grayscale = pictavo::ax::TxColorFormat(2);
constexpr auto kCf16Grayscale = pictavo::ax::TxColorFormat(4);
// The default height of a row of controls; Column leaves a 2-pixel gap below each row.
constexpr int kRowH = 24;

// Task ids 1 to 16 in the order of the window's panels: Panel(id) reads taskPanels[id - 1], and id
// 11 is Invert.
enum Task {
  kFlip = 1,
  kRotate,
  kResize,
  kBlur,
  kContrast,
  kBrightness,
  kSharpen,
  kCrop,
  kWatermark,
  kText,
  kInvert,
  kCanvas,
  kFrame,
  kMask,
  kShadow,
  kRedEye
};

// The width a widget's caption needs; nothing for a widget that shows no caption of its own.
int CaptionWidth(const QWidget* widget) {
  // A label with empty text counts as uncaptioned, so value labels, like edit boxes, are sized
  // from the room that is left.
  const bool captioned = (qobject_cast<const QLabel*>(widget) &&
                          !qobject_cast<const QLabel*>(widget)->text().isEmpty()) ||
                         qobject_cast<const QCheckBox*>(widget) ||
                         qobject_cast<const QRadioButton*>(widget);
  // For check and radio boxes, sizeHint covers the indicator as well as the text.
  return captioned ? widget->sizeHint().width() : 0;
}

// Places a panel's controls top to bottom: a panel within a margin, a group of one from its
// corner over its whole width.
class Column {
 public:
  // A panel's column keeps a 4-pixel margin on each side and starts 4 pixels down; for example, a
  // 200-wide panel gives x 4 and width 192.
  explicit Column(QWidget* panel) : panel_(panel), left_(4), width_(panel->width() - 8), y_(4) {}
  // A group's column uses the whole group with no margin, because the group itself already sits
  // inside a panel's margins.
  static Column Inside(QWidget* group) { return Column(group, 0, group->width(), 0); }

  // A caption wider than the column keeps its place's right edge and grows to the left, as far
  // as the panel allows, rather than being cut off.
  template <class W>
  W* Add(W* widget, int height = kRowH) {
    widget->setParent(panel_);
    // The width is at least the column's and at most the column plus both margins. For example,
    // with left 4 and width 192, a caption needing 198 gets 198 and x = 4 + 192 - 198 = -2, raised
    // to 0. In a group's column (left 0) a caption cannot grow at all.
    const int width = std::clamp(CaptionWidth(widget), width_, 2 * left_ + width_);
    const int x = std::max(0, left_ + width_ - width);
    widget->setGeometry(x, y_, width, height);
    // Rows step down by their height plus a 2-pixel gap.
    y_ += height + 2;
    return widget;
  }
  // A wrapped text as tall as its lines need.
  QLabel* Label(const QString& text, int height = kRowH) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // With word wrap on, heightForWidth gives the height the text needs at the column's width; the
    // height passed in is only a minimum.
    return Add(label, std::max(height, label->heightForWidth(width_)));
  }
  // A row of controls side by side, in equal shares while every caption fits its share; else
  // each caption gets its width and the rest goes to the boxes beside them (to all when every
  // one has a caption).
  void Row(const std::vector<QWidget*>& widgets, int height = kRowH) {
    const int count = int(widgets.size());
    // The even share. For example, width 192 with a "Width" label needing 40 and a box: the needs
    // are 42 and 2, both fit the share of 96, so each gets 96, of which 94 is drawn.
    const int share = width_ / count;
    std::vector<int> needs;
    int needed = 0, boxes = 0;
    bool evenly = true;
    for (QWidget* widget : widgets) {
      const int caption = CaptionWidth(widget);
      boxes += caption == 0 ? 1 : 0;
      needs.push_back(caption + 2);
      needed += needs.back();
      evenly = evenly && needs.back() <= share;
    }
    // The spare is what the captions leave over, split among the caption-less boxes, or among all
    // widgets when none is a box. For example, width 192, a label needing 120 and a box: 122
    // exceeds the share of 96, so the label gets 122 and the box 2 + (192 - 124) = 70.
    const int spare = std::max(0, width_ - needed) / (boxes > 0 ? boxes : count);
    int x = left_;
    for (size_t i = 0; i < widgets.size(); ++i) {
      // A need of exactly 2 marks a widget with no caption of its own.
      const bool takesSpare = boxes == 0 || needs[i] == 2;
      const int width = evenly ? share : needs[i] + (takesSpare ? spare : 0);
      widgets[i]->setParent(panel_);
      // Each slot keeps a 2-pixel gap on its right, so neighbours never touch.
      widgets[i]->setGeometry(x, y_, width - 2, height);
      x += width;
    }
    y_ += height + 2;
  }
  // A caption and the value it names: the caption as wide as it needs, the value the rest.
  void Pair(QWidget* caption, QWidget* value, int height = kRowH) {
    // The caption gets its own width plus 2; the value starts 2 pixels later and runs to the
    // column's right edge.
    const int needed = CaptionWidth(caption) + 2;
    caption->setParent(panel_);
    value->setParent(panel_);
    caption->setGeometry(left_, y_, needed, height);
    value->setGeometry(left_ + needed + 2, y_, width_ - needed - 2, height);
    y_ += height + 2;
  }
  // A row of controls side by side, each as wide as given; 0 is its caption's width and the
  // last control takes what is left.
  void Line(const std::vector<std::pair<QWidget*, int>>& widgets, int height = kRowH) {
    int x = left_;
    for (size_t i = 0; i < widgets.size(); ++i) {
      auto [widget, width] = widgets[i];
      if (width == 0) width = CaptionWidth(widget) + 2;
      // The last control's given width is ignored, and it runs to the column's right edge (for
      // example, ValueSlider's slider).
      if (i + 1 == widgets.size()) width = left_ + width_ - x;
      widget->setParent(panel_);
      widget->setGeometry(x, y_, width, height);
      // A 2-pixel gap between controls.
      x += width + 2;
    }
    y_ += height + 2;
  }
  // An empty child widget placed like any other row; callers lay out its contents with
  // Column::Inside.
  QWidget* Group(int height) { return Add(new QWidget, height); }
  // A group in the place of `other`, shown instead of it; the column goes on below the taller.
  QWidget* GroupInPlaceOf(const QWidget* other, int height) {
    auto* group = new QWidget(panel_);
    group->setGeometry(other->x(), other->y(), other->width(), height);
    // The column goes on below whichever is lower, the other group or this one; the +1 is there
    // because geometry().bottom() is the last pixel inside.
    y_ = std::max(y_, group->geometry().bottom() + 1 + 2);
    return group;
  }
  QWidget* Panel() const { return panel_; }
  int Width() const { return width_; }

 private:
  Column(QWidget* panel, int left, int width, int top)
      : panel_(panel), left_(left), width_(width), y_(top) {}

  QWidget* panel_;
  int left_;
  int width_;
  int y_;
};

// A picture of the Frame, Mask and Shadow choices: four side by side fill a row, in the
// proportions of a photo.
QSize ChoicePictureSize(int rowWidth) {
  // For example, a 192-wide row gives sides of 192 / 4 - 10 = 38 and a height of 38 * 3 / 4 = 28.
  const int side = rowWidth / 4 - 10;
  return {side, side * 3 / 4};
}
// Two rows of them.
int PictureChoicesHeight(int rowWidth) {
  // Each row is the picture height plus 8 (the height pictureOptions gives its rows) plus Column's
  // 2-pixel gap.
  return 2 * (ChoicePictureSize(rowWidth).height() + 8 + 2);
}

// Button ids are the caption indices, so checkedId reads back as the stored option number. The
// buttons go one per row, or all on a single Row when sideBySide is set.
QButtonGroup* Options(Column& column, const QStringList& captions, bool sideBySide = false) {
  auto* group = new QButtonGroup(column.Panel());
  std::vector<QWidget*> row;
  for (int i = 0; i < captions.size(); ++i) {
    auto* option = new QRadioButton(captions[i]);
    group->addButton(option, i);
    if (sideBySide) {
      row.push_back(option);
    } else {
      column.Add(option);
    }
  }
  if (sideBySide) column.Row(row);
  return group;
}

void SelectOption(QButtonGroup* group, int index) {
  // A stored index with no button (for example, out of range from the settings) checks the first
  // option instead, so the group always ends up with a choice.
  QAbstractButton* option = group->button(index);
  (option ? option : group->button(0))->setChecked(true);
}

void SetCheck(QCheckBox* box, int value) {
  box->setChecked(value != 0);
}
uint8_t CheckValue(const QCheckBox* box) {
  return box->isChecked() ? 1 : 0;
}

// A stored list index beyond the list (fonts removed, a damaged file) takes the first entry.
void SetListIndex(QComboBox* combo, int index) {
  // This also covers an empty list, where any index falls back to 0.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

// The whole number in a box as a 16-bit value; no number gives 0.
int16_t WholeNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return 0;
  return static_cast<int16_t>(std::clamp(std::nearbyint(value), -32768.0, 32767.0));
}

void SetColour(QPushButton* button, int32_t colour) {
  // The colour value is kept as a widget property, which Colour() reads back; the style sheet only
  // shows it.
  button->setProperty("oleColour", colour);
  button->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                            .arg(shell::OleColourToQColor(colour).name()));
}
int32_t Colour(const QPushButton* button) {
  return button->property("oleColour").toInt();
}

// The focus half of the numeric box rules.
class FocusHooks : public QObject {
 public:
  FocusHooks(QLineEdit* box, std::function<void()> leaving) : QObject(box), leaving_(leaving) {
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) shell::subSelectAllText(static_cast<QLineEdit*>(watched));
    if (event->type() == QEvent::FocusOut && leaving_) leaving_();
    return false;
  }

 private:
  std::function<void()> leaving_;
};

// Inclusive bounds shared by a box and its spin.
struct Range {
  int16_t minimum, maximum;
};

QString Whole(int value) {
  return QString::number(value);
}

}  // namespace

// Corners on the same column or row make only a line or a point; for example, (10,10) to (10,40)
// encloses nothing.
bool EnclosesArea(const QRect& corners) {
  return corners.left() != corners.right() && corners.top() != corners.bottom();
}

// WireMouse comes last, because it connects chkSelectLocation, chkCropMouse and chkRedEye, which
// the earlier builders create.
TaskPanels::TaskPanels(shell::MainWindow& window, EditState& state, browse::ViewerMouse& mouse,
                       std::function<void(bool)> enable, QWidget* sharedArea)
    : QObject(&window), w_(window), state_(state), mouse_(mouse), enable_(std::move(enable)) {
  BuildShared(sharedArea);
  BuildFlipRotateResize();
  BuildAdjustments();
  BuildCrop();
  BuildWatermark();
  BuildText();
  BuildCanvasFrameMaskShadow();
  WireMouse();
}

QWidget* TaskPanels::Panel(int task) const {
  // Task ids start at 1, while the list starts at 0.
  return w_.taskPanels.at(task - 1);
}

// The usual path by which an edit flags the options as changed and re-enables the task buttons
// through enable_.
void TaskPanels::Changed() {
  mouse_.mbTaskOptionsChanged = true;
  enable_(true);
}

void TaskPanels::RoundScale() {
  bool number = false;
  const double percent = txtScale->text().trimmed().toDouble(&number);
  // Text that is not a finite number is left as typed.
  if (!number || !std::isfinite(percent)) return;  // the preview says what is wrong with it
  // Otherwise the box is rewritten as the rounded whole percent, for example "33.6" becomes "34",
  // but only when that differs from the text already there.
  const QString whole = Whole(WholeNumber(txtScale->text()));
  if (txtScale->text() != whole) txtScale->setText(whole);
}

void TaskPanels::CommitTypedValues() {
  // Runs each registered leave action (clamps, spin updates, scale rounding) in the order they
  // were registered, so a value still being typed counts as if its box had been left.
  for (const std::function<void()>& commit : commits_) commit();
}

// A numeric box: the key filter, the empty-text default and "changed; enable" on a change, the
// caret at the end on entry, and on leaving the clamp followed by the spin. What leaving does is
// also kept in `commits`, for a preview taken with the focus still in the box.
static void NumericBox(QLineEdit* box, int16_t extraKey, const QString& emptyDefault,
                       std::function<void()> changed, std::function<void()> leaving,
                       std::vector<std::function<void()>>& commits) {
  shell::InstallNumericKeyFilter(box, extraKey);
  QObject::connect(box, &QLineEdit::textChanged, box, [box, emptyDefault, changed] {
    // An emptied box gets emptyDefault written into it and selected, through
    // subSelectAllControlText.
    if (box->text().isEmpty()) shell::subSelectAllControlText(box, emptyDefault);
    if (changed) changed();
  });
  // Boxes with no leave action register nothing here.
  if (leaving) commits.push_back(leaving);
  new FocusHooks(box, std::move(leaving));
}

// A box with its spin beside it: the spin writes the box, the box's clamped value sets the spin.
static void SpinBox(QLineEdit* box, QScrollBar* spin, Range range, int16_t extraKey,
                    const QString& emptyDefault, std::function<void()> changed,
                    std::function<void()> spinChanged,
                    std::vector<std::function<void()>>& commits) {
  // The spin and the leave-time clamp both use `range`, so once the box is left it holds a value
  // that the spin can show.
  spin->setRange(range.minimum, range.maximum);
  spin->setSingleStep(1);
  spin->setPageStep(5);
  spin->setInvertedAppearance(true);  // up raises the value
  // A spin change rewrites the box, which raises the box's own changed handler; spinChanged adds
  // only what the spin itself needs.
  QObject::connect(spin, &QScrollBar::valueChanged, box, [box, spinChanged](int value) {
    box->setText(Whole(value));
    spinChanged();
  });
  NumericBox(
      box, extraKey, emptyDefault, std::move(changed),
      [box, spin, range] {
        // On leaving, the typed value is clamped first and then the spin follows; if the spin's
        // value moves, its handler rewrites the box with the same whole number.
        shell::subClampControlValue(box, range.minimum, range.maximum);
        spin->setValue(WholeNumber(box->text()));
      },
      commits);
}

// A slider below its caption and value, or beside them on one row.
static QSlider* ValueSlider(Column& column, int minimum, int maximum, int page, QLabel*& label,
                            const QString& caption, const std::function<void()>& changed,
                            bool beside = false) {
  auto* title = new QLabel(caption);
  label = new QLabel;
  auto* slider = new QSlider(Qt::Horizontal);
  // Beside: the caption takes its own width, the value label is as wide as the maximum's digits
  // plus 6, and the slider takes the rest. Otherwise the caption and the value share a row above a
  // full-width slider.
  if (beside) {
    column.Line({{title, 0},
                 {label, label->fontMetrics().horizontalAdvance(Whole(maximum)) + 6},
                 {slider, 0}});
  } else {
    column.Row({title, label});
    column.Add(slider);
  }
  slider->setRange(minimum, maximum);
  slider->setPageStep(page);
  // sliderMoved shows the dragged position; valueChanged also reports the change and follows
  // setValue calls.
  QObject::connect(slider, &QSlider::sliderMoved, label,
                   [label](int value) { label->setText(Whole(value)); });
  QObject::connect(slider, &QSlider::valueChanged, label, [label, changed](int value) {
    label->setText(Whole(value));
    changed();
  });
  return slider;
}

void TaskPanels::BuildShared(QWidget* area) {
  const int width = area->width();
  FrameBackColor = new QWidget(area);
  // Height 30: Column's 4-pixel top margin, a 24-pixel row and 2 pixels below it.
  FrameBackColor->setGeometry(0, 0, width, kRowH + 6);
  auto* backLabel = new QLabel(QStringLiteral("Back Color"), FrameBackColor);
  picCropBackColor = new QPushButton(FrameBackColor);
  chkCropBackColor = new QCheckBox(QStringLiteral("Pick"), FrameBackColor);
  Column back(FrameBackColor);
  back.Row({backLabel, picCropBackColor, chkCropBackColor});
  // Colour 0 until a task loads its stored colour into it.
  SetColour(picCropBackColor, 0);
  picLocation = new QWidget(area);
  picLocation->setGeometry(0, 0, width, kRowH + 6);
  chkSelectLocation = new QCheckBox(QStringLiteral("Select a co-ordinate"));
  lblSelectLocation = new QLabel;
  Column(picLocation).Pair(chkSelectLocation, lblSelectLocation);
  // Both shared rows start hidden; a task that needs one shows it when its panel is loaded or its
  // options change.
  FrameBackColor->hide();
  picLocation->hide();
  ChooseColourOnClick(picCropBackColor);
}

void TaskPanels::ArrangeSharedControls() {
  // The location row sits directly below the back-colour row when that row shows, and at the top
  // otherwise.
  picLocation->move(0, FrameBackColor->isHidden() ? 0 : FrameBackColor->geometry().bottom() + 1);
}

// A colour button opens the colour chooser; a cancelled chooser changes nothing.
void TaskPanels::ChooseColourOnClick(QPushButton* button) {
  connect(button, &QPushButton::clicked, this, [this, button] {
    const shell::ColorChoice choice = shell::fncChooseColor(&w_, true);
    // A negative colour is ignored, the same as a cancel.
    if (choice.Cancelled || choice.Colour < 0) return;
    SetColour(button, choice.Colour);
    Changed();
  });
}

void TaskPanels::BuildFlipRotateResize() {
  const auto changed = [this] { Changed(); };
  {
    Column c(Panel(kFlip));
    optFlip = Options(c, {QStringLiteral("Flip Horizontal"), QStringLiteral("Flip Vertical")});
    // idToggled fires for both the unchecked and the checked button, so acting only on `on` counts
    // each switch once.
    connect(optFlip, &QButtonGroup::idToggled, this, [this](int, bool on) {
      if (on) Changed();
    });
  }
  {
    Column c(Panel(kRotate));
    auto* label = new QLabel(QStringLiteral("Degrees"));
    txtDegrees = new QLineEdit;
    sbDegrees = new QScrollBar(Qt::Vertical);
    c.Row({label, txtDegrees});
    // Row has already placed the box; the box then shrinks by 18 (16 for the spin and a 2-pixel
    // gap) and the spin takes that room.
    sbDegrees->setParent(c.Panel());
    // The spin takes the box's right end, inside the panel.
    txtDegrees->resize(txtDegrees->width() - 18, kRowH);
    sbDegrees->setGeometry(txtDegrees->geometry().right() + 2, txtDegrees->y(), 16, kRowH);
    // One range, box and spin alike: a half turn either way.
    SpinBox(
        txtDegrees, sbDegrees, {-180, 180}, kMinusKey, QStringLiteral("45"), changed,
        [this] { enable_(true); }, commits_);
    const QStringList angles{QStringLiteral("-15º"), QStringLiteral("15º"), QStringLiteral("45º"),
                             QStringLiteral("-45º")};
    // In caption order: button i sets the spin to kAngles[i], and the spin writes the box, which
    // raises Changed.
    static constexpr int kAngles[] = {-15, 15, 45, -45};
    for (int i = 0; i < 4; ++i) {
      cmdAngle[i] = new QPushButton(angles[i]);
      connect(cmdAngle[i], &QPushButton::clicked, this,
              [this, i] { sbDegrees->setValue(kAngles[i]); });
    }
    c.Row({cmdAngle[0], cmdAngle[1], cmdAngle[2], cmdAngle[3]});
    chkRotateResample = c.Add(new QCheckBox(QStringLiteral("Resample")));
    connect(chkRotateResample, &QCheckBox::toggled, this, changed);
    c.Label(QStringLiteral("Note: Canvas will be resized"));
  }
  {
    Column c(Panel(kResize));
    // Side by side: id 0 (Resize) shows frameResize, and id 1 (Scale) shows FrameScale in the same
    // place.
    optResize = Options(c, {QStringLiteral("Resize"), QStringLiteral("Scale")}, true);
    // Three rows with their gaps: width, height and the ratio box.
    frameResize = c.Group(3 * (kRowH + 2));
    Column r = Column::Inside(frameResize);
    txtResizeWidth = new QLineEdit;
    txtResizeHeight = new QLineEdit;
    r.Row({new QLabel(QStringLiteral("Width")), txtResizeWidth});
    r.Row({new QLabel(QStringLiteral("Height")), txtResizeHeight});
    chkResizeRatio = r.Add(new QCheckBox(QStringLiteral("Retain Ratio")));
    // The scale group overlaps the resize group, and optResize keeps only one of the two visible.
    FrameScale = c.GroupInPlaceOf(frameResize, kRowH + 6);
    Column s = Column::Inside(FrameScale);
    txtScale = new QLineEdit;
    s.Row({new QLabel(QStringLiteral("Enter percentage")), txtScale});
    chkResizeResample = c.Add(new QCheckBox(QStringLiteral("Resample")));
    for (QLineEdit* box : {txtResizeWidth, txtResizeHeight})
      NumericBox(box, shell::kNoExtraKey, {}, nullptr, nullptr, commits_);
    connect(txtResizeHeight, &QLineEdit::textChanged, this, [this] {
      CoupleRatio(txtResizeHeight, txtResizeWidth, mbSettingHeight, mbSettingWidth,
                  state_.mlEditImageHeight, state_.mlEditImageWidth);
    });
    connect(txtResizeWidth, &QLineEdit::textChanged, this, [this] {
      CoupleRatio(txtResizeWidth, txtResizeHeight, mbSettingWidth, mbSettingHeight,
                  state_.mlEditImageWidth, state_.mlEditImageHeight);
    });
    // The scale is used in whole percents: a fraction typed is rounded as the box is left, so
    // the box shows the percent used.
    NumericBox(
        txtScale, kPointKey, {}, changed, [this] { RoundScale(); }, commits_);
    for (QCheckBox* box : {chkResizeRatio, chkResizeResample})
      connect(box, &QCheckBox::toggled, this, changed);
    connect(optResize, &QButtonGroup::idToggled, this, [this](int id, bool on) {
      if (!on) return;
      // Only the group of the chosen way is shown.
      frameResize->setVisible(id == 0);
      FrameScale->setVisible(id == 1);
      // The other way of resizing is another task to preview.
      Changed();
    });
  }
}

// On a change of one resize box with "Retain Ratio" ticked, the other box follows the image's
// ratio; each box's guard stops the other's write-back.
void TaskPanels::CoupleRatio(QLineEdit* changed, QLineEdit* other, bool& ownGuard, bool& otherGuard,
                             int32_t from, int32_t to) {
  // Errors raised in the text handling are ignored, and Changed still runs afterwards.
  shell::IgnoreErrors([&] {
    // An emptied box shows 0 with that digit selected, so the next key typed replaces it.
    if (changed->text().isEmpty()) {
      shell::subSelectAllControlText(changed, QStringLiteral("0"));
      changed->setSelection(0, 1);
    }
    // A zero `from` (no image size known yet) skips the coupling altogether.
    if (chkResizeRatio->isChecked() && !ownGuard && from != 0) {
      // The other box's guard is raised, so its own textChanged handler, which sees that guard as
      // ownGuard, does not write back into this box.
      otherGuard = true;
      // For example, a 800 x 600 image with a width of 400 typed: height = round(400 / 800 * 600)
      // = 300, and WholeNumber then caps the result at 32767.
      other->setText(Whole(WholeNumber(
          Whole(static_cast<int>(std::nearbyint(changed->text().toDouble() / from * to))))));
      otherGuard = false;
    }
  });
  Changed();
}

void TaskPanels::BuildAdjustments() {
  const auto changed = [this] { Changed(); };
  const auto colourChecks = [&](Column& c, QCheckBox*& red, QCheckBox*& green, QCheckBox*& blue) {
    red = new QCheckBox(QStringLiteral("Red"));
    green = new QCheckBox(QStringLiteral("Green"));
    blue = new QCheckBox(QStringLiteral("Blue"));
    c.Row({red, green, blue});
    for (QCheckBox* box : {red, green, blue}) connect(box, &QCheckBox::toggled, this, changed);
  };
  {
    Column c(Panel(kBlur));
    // Blur and sharpen run from 1 to 10 with a page step of 2; contrast and brightness run from 0
    // to 100 with a step of 5, where 50 is neutral.
    sldBlur = ValueSlider(c, 1, 10, 2, lblBlur, QStringLiteral("Value:"), changed);
  }
  {
    Column c(Panel(kContrast));
    sldContrast = ValueSlider(c, 0, 100, 5, lblContrastValue, QStringLiteral("Value:"), changed);
    colourChecks(c, chkConRed, chkConGreen, chkConBlue);
  }
  {
    Column c(Panel(kBrightness));
    sldBrightness = ValueSlider(c, 0, 100, 5, lblBrightessValue, QStringLiteral("Value:"), changed);
    colourChecks(c, chkBrRed, chkBrGreen, chkBrBlue);
  }
  {
    Column c(Panel(kSharpen));
    sldSharpen = ValueSlider(c, 1, 10, 2, lblSharpen, QStringLiteral("Value:"), changed);
  }
}

void TaskPanels::BuildCrop() {
  Column c(Panel(kCrop));
  // Id 0 (Mouse) shows frameCropMouse, and id 1 (Key-in) shows frameCropFixed.
  optCropSelect = Options(c, {QStringLiteral("Mouse "), QStringLiteral("Key-in")}, true);
  frameCropFixed = c.Group(4 * (kRowH + 2));
  Column f = Column::Inside(frameCropFixed);
  txtCropLeft = new QLineEdit;
  txtCropTop = new QLineEdit;
  txtCropRight = new QLineEdit;
  txtCropBot = new QLineEdit;
  f.Row({new QLabel(QStringLiteral("Left")), txtCropLeft, new QLabel(QStringLiteral("Top")),
         txtCropTop});
  f.Row({new QLabel(QStringLiteral("Right")), txtCropRight, new QLabel(QStringLiteral("Bottom")),
         txtCropBot});
  cmbCrop = new QComboBox;
  cmbCrop->addItems({QStringLiteral("Rectangle"), QStringLiteral("Ellipse")});
  f.Row({new QLabel(QStringLiteral("Select type")), cmbCrop});
  // The mouse group is five rows tall, more than the key-in group's four, so the column goes on
  // below it.
  frameCropMouse = c.GroupInPlaceOf(frameCropFixed, 5 * (kRowH + 2));
  Column m = Column::Inside(frameCropMouse);
  m.Label(QStringLiteral("Click the button below and select the crop region from the image."),
          2 * kRowH);
  chkCropMouse = m.Add(new QCheckBox(QStringLiteral("Select region")));
  lblSelectRegionStart = new QLabel;
  lblSelectRegionEnd = new QLabel;
  m.Pair(new QLabel(QStringLiteral("Starting:")), lblSelectRegionStart);
  m.Pair(new QLabel(QStringLiteral("Ending:")), lblSelectRegionEnd);
  // A bound typed beyond the image stays as typed: the preview says so rather than use another.
  for (QLineEdit* box : {txtCropLeft, txtCropTop, txtCropRight, txtCropBot})
    NumericBox(
        box, shell::kNoExtraKey, QStringLiteral("0"), [this] { Changed(); }, nullptr, commits_);
  connect(optCropSelect, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on) return;
    // Both groups are hidden first, and then only the chosen one is shown.
    frameCropFixed->hide();
    frameCropMouse->hide();
    Changed();
    // The choice of mode is written to the stored options at once, without waiting for
    // subReadTaskOptions.
    shell::gSetup.TaskOptions.Crop.SelectMode = static_cast<uint8_t>(id);
    if (id == 0) {
      frameCropMouse->show();
    } else {
      frameCropFixed->show();
      // Switching to Key-in fills the right and bottom boxes with the image's last column and row;
      // errors while reading the image are ignored.
      shell::IgnoreErrors([this] { ShowWholeImageCrop(ImageSize()); });
    }
  });
  connect(cmbCrop, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Index 1 (Ellipse) shows the shared back-colour row.
    FrameBackColor->setVisible(index == 1);
    Changed();
  });
}

void TaskPanels::BuildWatermark() {
  Column c(Panel(kWatermark));
  cmdSelectMerge = new QPushButton(QStringLiteral("Select Image"));
  lblWatermarkResolution = new QLabel;
  lblWatermarkResolution->setAlignment(Qt::AlignCenter);
  c.Row({cmdSelectMerge, lblWatermarkResolution});
  // An 80-pixel box that the picture is fitted into and centred in.
  picWatermarkImageContainer = c.Group(80);
  picWatermarkImage = new QLabel(picWatermarkImageContainer);
  // The window's combo is shown, and the Row below moves it into this panel.
  w_.cboMergeStyle->show();
  c.Row({new QLabel(QStringLiteral("Style:")), w_.cboMergeStyle});
  sldWatermarkTransparency = ValueSlider(
      c, 0, 100, 5, lblWatermarkTransparency, QStringLiteral("Transparency:"),
      [this] { Changed(); }, true);
  chkWatermarkTransparent = new QCheckBox(QStringLiteral("Transparent"));
  picTransparentOptions = new QWidget;
  // The check box takes its caption width, and the transparent-colour group takes the rest of the
  // line.
  c.Line({{chkWatermarkTransparent, 0}, {picTransparentOptions, 0}});
  picWatermarkTransparentColor = new QPushButton(picTransparentOptions);
  chkWatermarkTransparentColor = new QCheckBox(QStringLiteral("Pick"), picTransparentOptions);
  Column::Inside(picTransparentOptions)
      .Line({{picWatermarkTransparentColor, 40}, {chkWatermarkTransparentColor, 0}});
  SetColour(picWatermarkTransparentColor, 0);
  connect(cmdSelectMerge, &QPushButton::clicked, this, [this] { cmdSelectMerge_Click(); });
  connect(chkWatermarkTransparentColor, &QCheckBox::toggled, this, [this](bool on) {
    // Ticking starts the pick in eventFilter; unticking here does not stop it, but a mouse release
    // over the picture does.
    if (on) mbPickTransparentColor = true;
  });
  picWatermarkImage->setMouseTracking(true);
  // The panel watches the picture's events for the colour pick.
  picWatermarkImage->installEventFilter(this);
  connect(chkWatermarkTransparent, &QCheckBox::toggled, this, [this](bool on) {
    picTransparentOptions->setVisible(on);
    Changed();
  });
  connect(w_.cboMergeStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Any change of merge style stops a location pick; only style 0 shows the location row.
    mouse_.SetPositionPick(false);
    picLocation->setVisible(index == 0);
  });
  ChooseColourOnClick(picWatermarkTransparentColor);
}

// The watermark picture: while the pick is on, the colour under the pointer becomes the
// transparent colour; a release over the picture ends the pick.
bool TaskPanels::eventFilter(QObject* watched, QEvent* event) {
  // Only the watermark picture's events are looked at, and none of them is ever consumed.
  if (watched != picWatermarkImage) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (event->type() == QEvent::MouseMove && mbPickTransparentColor) {
    const QImage picture = picWatermarkImage->pixmap().toImage();
    const QPoint at = mouse->position().toPoint();
    // A point outside the picture leaves the colour as it is.
    if (picture.rect().contains(at))
      SetColour(picWatermarkTransparentColor, shell::QColorToOleColour(QColor(picture.pixel(at))));
  } else if (event->type() == QEvent::MouseButtonRelease) {
    mbPickTransparentColor = false;
    // Unticking raises toggled(false), which leaves the pick flag off.
    chkWatermarkTransparentColor->setChecked(false);
  }
  return false;
}

void TaskPanels::cmdSelectMerge_Click() {
  shell::gstrDlgTitle = QStringLiteral("Load Image for Merging");
  shell::glDlgFlags = 5;
  shell::gstrDlgFilter = QStringLiteral(
      "All Image Files|*.bmp;*.jpg;*.jpeg;*.pcx;*.png;*.gif;*.wbm;*.wbmp;*.psd;*.tif;*.tiff"
      "|Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg, *.jpeg)|*.jpg;*.jpeg"
      "|PCX Files (*.pcx)|*.pcx|PNG Files (*.png)|*.png"
      "|GIF Files (*.gif)|*.gif"
      "|Wireless Bitmap Files (*.wbm, *.wbmp)|*.wbm;*.wbmp"
      "|Adobe Photoshop Files (*.psd)|*.psd"
      "|TIFF Files (*.tif, *.tiff)|*.tif;*.tiff");
  shell::gstrDlgFileName.clear();
  shell::subShowOpenDialog();
  // A cancelled dialog keeps the previous file, and the stored option changes only when a new file
  // is chosen.
  if (!shell::gstrDlgFileName.isEmpty()) {
    mstrWatermarkFile = shell::gstrDlgFileName;
    shell::gSetup.TaskOptions.Watermark.ImageFile = mstrWatermarkFile;
  }
  // The picture is reloaded from whatever path mstrWatermarkFile now holds, which raises Changed.
  subLoadWatermarkImage(mstrWatermarkFile);
}

// A path that gives no picture (none, a file gone or no picture) leaves the box empty: the
// picture shown is always the one of the path the options hold.
void TaskPanels::subLoadWatermarkImage(const QString& path) {
  mstrWatermarkFile = path;
  int32_t width = 0, height = 0;
  // LoadPic fits the file into the container, and the file's own width and height come back
  // through width and height for the resolution label.
  const QImage picture =
      browse::LoadPic(path, browse::ScaleMode(2), picWatermarkImageContainer->width(),
                      picWatermarkImageContainer->height(), 0xFFFFFF, width, height);
  picWatermarkImage->setPixmap(QPixmap::fromImage(picture));
  picWatermarkImage->resize(picture.size());
  // Tag holds the path: LoadValues reads it to decide whether to reload, and subReadTaskOptions
  // stores it.
  picWatermarkImage->setProperty("Tag", path);
  lblWatermarkResolution->setText(QStringLiteral("%1 x %2").arg(width).arg(height));
  // Centred in the container; for example, a 60 x 40 picture in an 80-tall container sits 20
  // pixels down.
  picWatermarkImage->move((picWatermarkImageContainer->width() - picture.width()) / 2,
                          (picWatermarkImageContainer->height() - picture.height()) / 2);
  Changed();
}

void TaskPanels::BuildText() {
  const auto changed = [this] { Changed(); };
  Column c(Panel(kText));
  txtDraw = c.Add(new QLineEdit);
  txtDraw->setPlaceholderText(QStringLiteral("Enter your text"));
  connect(txtDraw, &QLineEdit::textChanged, this, changed);
  w_.ComboFontFamily->show();
  w_.comboFontSize->show();
  // Editable, so a size can be typed; its line edit gets the numeric box rules below, clamped to 0
  // to 200.
  w_.comboFontSize->setEditable(true);
  c.Row({w_.ComboFontFamily, w_.comboFontSize});
  chkTextBold = new QCheckBox(QStringLiteral("B"));
  chkTextItalic = new QCheckBox(QStringLiteral("I"));
  chkTextUnderline = new QCheckBox(QStringLiteral("U"));
  cmdTextColor = new QPushButton;
  cmdTextBackground = new QPushButton;
  c.Row({chkTextBold, chkTextItalic, chkTextUnderline, new QLabel(QStringLiteral("Color")),
         cmdTextColor, cmdTextBackground});
  chkTransparent = c.Add(new QCheckBox(QStringLiteral("Transparent background")));
  chkAntiAlias = new QCheckBox(QStringLiteral("Anti-Alias"));
  w_.cboPosition->show();
  w_.ComboFilter->show();
  c.Pair(new QLabel(QStringLiteral("Position")), w_.cboPosition);
  // The filter and "Anti-Alias" share a row.
  auto* filterLabel = new QLabel(QStringLiteral("Filter"));
  // The combo gets what the two captions and the gaps leave, and the arithmetic leaves Anti-Alias,
  // the last control, exactly its caption width plus 2.
  c.Line({{filterLabel, 0},
          {w_.ComboFilter, c.Width() - CaptionWidth(filterLabel) - CaptionWidth(chkAntiAlias) - 8},
          {chkAntiAlias, 0}});
  picTextOrientation = c.Group(kRowH);
  Column o = Column::Inside(picTextOrientation);
  OptTextOrientation = Options(o, {QStringLiteral("Horizontal"), QStringLiteral("Vertical")}, true);
  picTextAlignment = c.Group(kRowH);
  Column a = Column::Inside(picTextAlignment);
  OptTextAlignment =
      Options(a, {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}, true);
  // Shown in place of the orientation row when cboPosition is at index 9, the mouse-click
  // position.
  picTextOrientationCustom = c.GroupInPlaceOf(picTextOrientation, kRowH);
  txtTextAngle = new QLineEdit(picTextOrientationCustom);
  auto* angleLabel = new QLabel(QStringLiteral("Aº"), picTextOrientationCustom);
  angleLabel->setGeometry(0, 0, 30, kRowH);
  txtTextAngle->setGeometry(32, 0, 60, kRowH);
  vsbTextAngle = new QScrollBar(Qt::Vertical, picTextOrientationCustom);
  vsbTextAngle->setGeometry(94, 0, 16, kRowH);
  picTextOrientationCustom->hide();
  // Both the box and the spin raise Changed; the range is a half turn either way.
  SpinBox(txtTextAngle, vsbTextAngle, {-180, 180}, kMinusKey, QStringLiteral("0"), changed, changed,
          commits_);
  for (QPushButton* button : {cmdTextColor, cmdTextBackground}) {
    SetColour(button, 0);
    ChooseColourOnClick(button);
  }
  // The text box shows the chosen bold, italic, underline and family in its own font; the size is
  // not applied to it.
  const auto styleText = [this] {
    QFont font = txtDraw->font();
    font.setBold(chkTextBold->isChecked());
    font.setItalic(chkTextItalic->isChecked());
    font.setUnderline(chkTextUnderline->isChecked());
    font.setFamily(w_.ComboFontFamily->currentText());
    txtDraw->setFont(font);
    Changed();
  };
  for (QCheckBox* box : {chkTextBold, chkTextItalic, chkTextUnderline})
    connect(box, &QCheckBox::toggled, this, styleText);
  connect(w_.ComboFontFamily, &QComboBox::currentIndexChanged, this, styleText);
  connect(chkTransparent, &QCheckBox::toggled, this, [this](bool on) {
    cmdTextBackground->setVisible(!on);
    Changed();
  });
  // Anti-Alias flags the options as changed without enabling the task buttons, unlike Changed.
  connect(chkAntiAlias, &QCheckBox::toggled, this, [this] { mouse_.mbTaskOptionsChanged = true; });
  connect(w_.ComboFilter, &QComboBox::currentIndexChanged, this, changed);
  connect(w_.comboFontSize, &QComboBox::currentIndexChanged, this, changed);
  // A line edit exists only because the combo was made editable above.
  if (QLineEdit* typed = w_.comboFontSize->lineEdit())
    NumericBox(
        typed, shell::kNoExtraKey, QStringLiteral("0"), changed,
        [typed] { shell::subClampControlValue(typed, 0, 200); }, commits_);
  connect(w_.cboPosition, &QComboBox::currentIndexChanged, this, [this](int index) {
    enable_(true);
    Changed();
    // Index -1 (no entry) changes no visibility.
    if (index < 0) return;
    // Index 9 hides orientation and alignment and shows the angle and location rows instead.
    const bool mouseClick = index == 9;
    picTextOrientation->setVisible(!mouseClick);
    picTextAlignment->setVisible(!mouseClick);
    picTextOrientationCustom->setVisible(mouseClick);
    picLocation->setVisible(mouseClick);
  });
  connect(OptTextOrientation, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on) return;
    // Alignment is shown only for horizontal text.
    picTextAlignment->setVisible(id == 0);
    Changed();
  });
  connect(OptTextAlignment, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) Changed();
  });
}

void TaskPanels::BuildCanvasFrameMaskShadow() {
  const auto changed = [this] { Changed(); };
  {
    Column c(Panel(kCanvas));
    c.Label(QStringLiteral("Enter a new Canvas Size"));
    // The box order Y1, X1, X2, Y2 matches Canvas.Top, Left, Right and Bottom in LoadValues and
    // subReadTaskOptions.
    static const char* const kLabels[] = {"Y1", "X1", "X2", "Y2"};
    for (int i = 0; i < 4; ++i) {
      txtCanvasCustom[i] = new QLineEdit;
      c.Row({new QLabel(QString::fromLatin1(kLabels[i])), txtCanvasCustom[i]});
      QLineEdit* box = txtCanvasCustom[i];
      NumericBox(
          box, shell::kNoExtraKey, QStringLiteral("0"), changed,
          [box] { shell::subClampControlValue(box, 0, 800); }, commits_);
    }
  }
  // Eight pictures in two rows of four; each choice tells its number as tool tip. `offset` is
  // what mintTaskPicture adds to the chosen index.
  const auto pictureOptions = [&](Column& c, int offset,
                                  const std::function<QPixmap(int, const QSize&)>& picture) {
    auto* group = new QButtonGroup(c.Panel());
    const QSize size = ChoicePictureSize(c.Width());
    for (int row = 0; row < 2; ++row) {
      std::vector<QWidget*> options;
      for (int i = 0; i < 4; ++i) {
        const int index = row * 4 + i;
        auto* option = new QToolButton;
        option->setCheckable(true);
        // Tool tips count from 1, while the ids count from 0.
        option->setToolTip(Whole(index + 1));
        option->setIconSize(size);
        option->setIcon(picture(index, size));
        group->addButton(option, index);
        options.push_back(option);
      }
      // Each row is the picture height plus 8.
      c.Row(options, size.height() + 8);
    }
    connect(group, &QButtonGroup::idToggled, this, [this, offset](int id, bool on) {
      if (!on) return;
      // For shadows, id 0 stores kShadowSetOffset, because their pictures follow the frames in one
      // shared numbering; subReadTaskOptions subtracts the offset again.
      mintTaskPicture = static_cast<int16_t>(id + offset);
      Changed();
    });
    return group;
  };
  const auto frame = [](int index, const QSize& size) { return FrameChoicePicture(index, size); };
  const auto shadow = [](int index, const QSize& size) {
    return FrameChoicePicture(index + tasks::kShadowSetOffset, size);
  };
  const auto mask = [](int index, const QSize& size) { return MaskChoicePicture(index, size); };
  {
    Column c(Panel(kFrame));
    c.Label(QStringLiteral("Select a frame style"));
    OptFrameStyle = Options(c, {QStringLiteral("Image"), QStringLiteral("Color")}, true);
    // Two picture rows plus the row for the canvas-space check box.
    picFrameImage = c.Group(PictureChoicesHeight(c.Width()) + kRowH + 2);
    Column i = Column::Inside(picFrameImage);
    OptFrameImage = pictureOptions(i, 0, frame);
    chkFrameImageResizeCanvas = i.Add(new QCheckBox(QStringLiteral("Use canvas space")));
    connect(chkFrameImageResizeCanvas, &QCheckBox::toggled, this, changed);
    picFrameColor = c.GroupInPlaceOf(picFrameImage, kRowH);
    txtFrameSize = new QLineEdit(picFrameColor);
    auto* sizeLabel = new QLabel(QStringLiteral("Frame Size"), picFrameColor);
    sizeLabel->setGeometry(0, 0, 80, kRowH);
    txtFrameSize->setGeometry(82, 0, 60, kRowH);
    vsFrameSize = new QScrollBar(Qt::Vertical, picFrameColor);
    vsFrameSize->setGeometry(144, 0, 16, kRowH);
    // One range, box and spin alike.
    SpinBox(
        txtFrameSize, vsFrameSize, {0, 800}, shell::kNoExtraKey, QStringLiteral("0"), changed,
        [this] { enable_(true); }, commits_);
    connect(OptFrameStyle, &QButtonGroup::idToggled, this, [this](int id, bool on) {
      if (!on) return;
      picFrameImage->setVisible(id == 0);
      picFrameColor->setVisible(id == 1);
      // The colour style uses the shared back-colour row for the frame's colour.
      FrameBackColor->setVisible(id == 1);
      Changed();
    });
  }
  {
    Column c(Panel(kMask));
    OptMask = pictureOptions(c, 0, mask);
    sldMask = ValueSlider(c, 0, 100, 5, lblMask, QStringLiteral("Level:"), changed);
    chkMaskTransparent = c.Add(new QCheckBox(QStringLiteral("Transparent")));
    connect(chkMaskTransparent, &QCheckBox::toggled, this, changed);
  }
  {
    Column c(Panel(kShadow));
    OptShadow = pictureOptions(c, tasks::kShadowSetOffset, shadow);
  }
  {
    Column c(Panel(kRedEye));
    c.Label(QStringLiteral("Click the button below to activate the Red-Eye selection tool and "
                           "select the eye region from the preview."),
            4 * kRowH);
    chkRedEye = c.Add(new QCheckBox(QStringLiteral("Red-Eye selection")));
  }
}

void TaskPanels::WireMouse() {
  connect(&mouse_, &browse::ViewerMouse::LabelChanged, this,
          [this](browse::MouseLabel label, const QString& text) {
            switch (label) {
              case browse::MouseLabel::SelectRegionStart:
                lblSelectRegionStart->setText(text);
                break;
              case browse::MouseLabel::SelectRegionEnd:
                lblSelectRegionEnd->setText(text);
                break;
              case browse::MouseLabel::SelectLocation:
                lblSelectLocation->setText(text);
                break;
            }
          });
  connect(&mouse_, &browse::ViewerMouse::ColourPicked, this, [this](const QColor& colour) {
    // A colour picked on the viewer becomes the shared back colour.
    SetColour(picCropBackColor, shell::QColorToOleColour(colour));
  });
  connect(&mouse_, &browse::ViewerMouse::Untick, this, [this](browse::MouseBox box) {
    // The mouse can clear a panel's box by name.
    switch (box) {
      case browse::MouseBox::CropMouse:
        return chkCropMouse->setChecked(false);
      case browse::MouseBox::SelectLocation:
        return chkSelectLocation->setChecked(false);
      case browse::MouseBox::CropBackColor:
        return chkCropBackColor->setChecked(false);
      case browse::MouseBox::RedEye:
        return chkRedEye->setChecked(false);
    }
  });
  connect(chkSelectLocation, &QCheckBox::toggled, this,
          [this](bool on) { mouse_.SetPositionPick(on); });
  connect(chkCropBackColor, &QCheckBox::toggled, this,
          [this](bool on) { mouse_.SetColourPick(on); });
  connect(chkCropMouse, &QCheckBox::toggled, this, [this](bool on) {
    // Unticking disarms the crop; ticking first undoes the preview, then arms the crop by mouse.
    if (!on) return mouse_.DisarmCropByMouse();
    UndoPreviewBeforeSelecting(chkCropMouse);
    mouse_.ArmCropByMouse();
    mouse_.mbTaskOptionsChanged = true;
  });
  connect(chkRedEye, &QCheckBox::toggled, this, [this](bool on) {
    // Ticking undoes the preview and enables the buttons; ticked or not, the mouse's red-eye tool
    // follows the box.
    if (on) {
      UndoPreviewBeforeSelecting(chkRedEye);
      enable_(true);
    }
    mouse_.SetRedEye(on);
  });
}

// A selection is applied to the image it is drawn on: that must be the confirmed image, which
// the preview starts from, not an unconfirmed preview (cropped or corrected already). Reloading
// the panel unticks the box, which stays ticked for the selection to come.
void TaskPanels::UndoPreviewBeforeSelecting(QCheckBox* box) {
  // The blocker stops the re-tick from re-entering this box's toggled handler, which would undo
  // the preview and arm the tool a second time.
  if (UndoPreview) UndoPreview();
  const QSignalBlocker quiet(box);
  box->setChecked(true);
}

// Unticks and disarms both mouse picks and hides both shared rows; the explicit mouse calls also
// cover a box that was already unticked and so raises no toggle.
void TaskPanels::ResetSharedControls() {
  chkSelectLocation->setChecked(false);
  mouse_.SetPositionPick(false);
  chkCropMouse->setChecked(false);
  mouse_.DisarmCropByMouse();
  FrameBackColor->hide();
  picLocation->hide();
}

void TaskPanels::Load(int32_t task) {
  // Assigned after loading, so any flag that the loading's notifications raised through Changed is
  // replaced.
  mouse_.mbTaskOptionsChanged = LoadValues(task);
}

// Sets the panel's controls; answers whether the loaded options count as changed. The answer
// is the panel's own: the notifications the loading raises do not decide it.
bool TaskPanels::LoadValues(int32_t task) {
  auto& o = shell::gSetup.TaskOptions;
  switch (task) {
    // No task and red-eye both disable the buttons and count as unchanged.
    case 0:
    case kRedEye:
      enable_(false);
      return false;
    case kFlip:
      SelectOption(optFlip, o.Flip.Mode);
      break;
    case kRotate:
      FrameBackColor->show();
      txtDegrees->setText(Whole(o.Rotate.Degrees));
      sbDegrees->setValue(o.Rotate.Degrees);
      SetCheck(chkRotateResample, o.Rotate.Resample);
      SetColour(picCropBackColor, o.Rotate.BackColor);
      // Rotation counts as changed only for a non-zero angle.
      return txtDegrees->text() != u"0";
    case kResize: {
      // The image size is read now and kept in panelImage_; OptionsChangeImage compares the typed
      // size against it.
      panelImage_ = ImageSize();
      txtResizeWidth->setText(Whole(panelImage_.width()));
      txtResizeHeight->setText(Whole(panelImage_.height()));
      txtScale->setText(Whole(o.Resize.Scale));
      SelectOption(optResize, o.Resize.Mode);
      SetCheck(chkResizeRatio, o.Resize.KeepRatio);
      SetCheck(chkResizeResample, o.Resize.Resample);
      // Only Scale mode with a value other than 100 counts; Resize mode starts at the image's own
      // size, so it is unchanged.
      return o.Resize.Mode == 1 && txtScale->text() != u"100";
    }
    case kBlur:
      sldBlur->setValue(o.Blur.Amount);
      // The label is set from the slider, which clamps the stored value to its range; for example,
      // a stored 15 shows 10.
      lblBlur->setText(Whole(sldBlur->value()));
      break;
    case kContrast:
    case kBrightness: {
      const bool contrast = task == kContrast;
      const auto& v = contrast ? o.Contrast : o.Brightness;
      QSlider* slider = contrast ? sldContrast : sldBrightness;
      slider->setValue(v.Value);
      (contrast ? lblContrastValue : lblBrightessValue)->setText(Whole(slider->value()));
      SetCheck(contrast ? chkConRed : chkBrRed, v.Red);
      SetCheck(contrast ? chkConGreen : chkBrGreen, v.Green);
      SetCheck(contrast ? chkConBlue : chkBrBlue, v.Blue);
      break;
    }
    case kSharpen:
      sldSharpen->setValue(o.Sharpen.Amount);
      lblSharpen->setText(Whole(sldSharpen->value()));
      break;
    case kCrop: {
      // Crop always opens on the whole image: top and left at 0, right and bottom at the last
      // column and row.
      txtCropTop->setText(QStringLiteral("0"));
      txtCropLeft->setText(QStringLiteral("0"));
      ShowWholeImageCrop(ImageSize());
      const int mode = o.Crop.SelectMode;
      SelectOption(optCropSelect, mode);
      // Visibility is set from checkedId directly, because selecting an option that is already
      // checked raises no toggle.
      frameCropFixed->setVisible(optCropSelect->checkedId() == 1);
      frameCropMouse->setVisible(optCropSelect->checkedId() == 0);
      SetListIndex(cmbCrop, o.Crop.Preset);
      // Crop starts with the buttons disabled and counts as unchanged until a region or a bound is
      // entered.
      enable_(false);
      return false;
    }
    case kWatermark: {
      SetListIndex(w_.cboMergeStyle, o.Watermark.MergeStyle);
      picLocation->setVisible(w_.cboMergeStyle->currentIndex() == 0);
      sldWatermarkTransparency->setValue(o.Watermark.Transparency);
      SetCheck(chkWatermarkTransparent, o.Watermark.Transparent);
      picTransparentOptions->setVisible(chkWatermarkTransparent->isChecked());
      SetColour(picWatermarkTransparentColor, o.Watermark.TransparentColor);
      // A stored file that no longer exists counts as unchanged and is not loaded.
      const bool exists = !o.Watermark.ImageFile.isEmpty() && QFile::exists(o.Watermark.ImageFile);
      // The file is loaded only while the picture holds no path yet; a picture already loaded
      // stays as it is.
      if (exists && picWatermarkImage->property("Tag").toString().isEmpty())
        subLoadWatermarkImage(o.Watermark.ImageFile);
      return exists;
    }
    case kText:
      SetCheck(chkTextBold, o.Text.Bold);
      txtDraw->setText(o.Text.Text);
      SetCheck(chkTransparent, o.Text.Transparent);
      cmdTextBackground->setVisible(!chkTransparent->isChecked());
      SetColour(cmdTextBackground, o.Text.BackColor);
      SetListIndex(w_.ComboFontFamily, o.Text.FontIndex);
      w_.comboFontSize->setCurrentText(Whole(o.Text.FontSize));
      SetListIndex(w_.cboPosition, o.Text.Position);
      // The location row shows only for position index 9, the mouse-click position.
      picLocation->setVisible(w_.cboPosition->currentIndex() == 9);
      SelectOption(OptTextOrientation, o.Text.Orientation);
      SetColour(cmdTextColor, o.Text.Color);
      SetListIndex(w_.ComboFilter, o.Text.Filter);
      SelectOption(OptTextAlignment, o.Text.Alignment);
      txtTextAngle->setText(Whole(o.Text.Angle));
      vsbTextAngle->setValue(o.Text.Angle);
      // Text counts as changed only when there is text to draw.
      return !txtDraw->text().isEmpty();
    // Invert has no options and always counts as changed.
    case kInvert:
      break;
    case kCanvas:
      FrameBackColor->show();
      SetColour(picCropBackColor, o.Canvas.BackColor);
      txtCanvasCustom[0]->setText(Whole(o.Canvas.Top));
      txtCanvasCustom[1]->setText(Whole(o.Canvas.Left));
      txtCanvasCustom[2]->setText(Whole(o.Canvas.Right));
      txtCanvasCustom[3]->setText(Whole(o.Canvas.Bottom));
      break;
    case kFrame:
      SelectOption(OptFrameStyle, o.Frame.Style);
      SelectOption(OptFrameImage, o.Frame.ImageIndex);
      // mintTaskPicture is set directly as well, since SelectOption raises no toggle when the
      // stored choice is already checked.
      mintTaskPicture = o.Frame.ImageIndex;
      txtFrameSize->setText(Whole(o.Frame.Size));
      vsFrameSize->setValue(o.Frame.Size);
      SetCheck(chkFrameImageResizeCanvas, o.Frame.UseCanvasSpace);
      SetColour(picCropBackColor, o.Frame.Color);
      picFrameImage->setVisible(o.Frame.Style == 0);
      picFrameColor->setVisible(o.Frame.Style != 0);
      FrameBackColor->setVisible(o.Frame.Style != 0);
      break;
    case kMask:
      sldMask->setValue(o.Mask.Transparency);
      SetCheck(chkMaskTransparent, o.Mask.Transparent);
      SelectOption(OptMask, o.Mask.Index);
      mintTaskPicture = o.Mask.Index;
      break;
    case kShadow:
      SelectOption(OptShadow, o.Shadow.Index);
      // The stored shadow index gets the shared offset added, as pictureOptions does for a click.
      mintTaskPicture = static_cast<int16_t>(o.Shadow.Index + tasks::kShadowSetOffset);
      break;
    default:
      // Any other id loads nothing and counts as unchanged.
      return false;
  }
  // The tasks that break out of the switch count as changed.
  return true;
}

QSize TaskPanels::ImageSize() const {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  return QSize(box.get_ImageWidth(), box.get_ImageHeight());
}

// The bounds are inclusive: the whole image runs to its last column and row.
void TaskPanels::ShowWholeImageCrop(QSize image) {
  panelImage_ = image;
  // For example, a 640 x 480 image gives right 639 and bottom 479; an empty image gives 0 rather
  // than -1.
  txtCropRight->setText(Whole(std::max(image.width() - 1, 0)));
  txtCropBot->setText(Whole(std::max(image.height() - 1, 0)));
}

bool TaskPanels::OptionsChangeImage(int32_t task) const {
  switch (task) {
    case kRotate:
      return WholeNumber(txtDegrees->text()) != 0;
    case kCanvas:
      return std::any_of(txtCanvasCustom.begin(), txtCanvasCustom.end(),
                         [](const QLineEdit* box) { return WholeNumber(box->text()) != 0; });
    case kFrame:
      // The image style always changes the image; the colour style does so only with a non-zero
      // size.
      return OptFrameStyle->checkedId() != 1 || WholeNumber(txtFrameSize->text()) != 0;
    case kText:
      return !txtDraw->text().isEmpty();
    case kContrast:
      return ToneChangesImage(sldContrast, {chkConRed, chkConGreen, chkConBlue});
    case kBrightness:
      return ToneChangesImage(sldBrightness, {chkBrRed, chkBrGreen, chkBrBlue});
    case kResize:
      // A scale that is not a whole number is rounded, or said, when it is previewed.
      if (optResize->checkedId() == 1)
        return txtScale->text() != Whole(WholeNumber(txtScale->text())) ||
               WholeNumber(txtScale->text()) != 100;
      // Resize compares with the size read when the panel was loaded.
      return QSize(WholeNumber(txtResizeWidth->text()), WholeNumber(txtResizeHeight->text())) !=
             panelImage_;
    case kCrop:
      // In mouse mode, the crop counts only once a region has been drawn.
      if (optCropSelect->checkedId() != 1) return mouse_.CropRegionDrawn();
      // A bound beyond the image is there to be said.
      return KeyInCropBoundOutside(panelImage_) || KeyInCropCuts(panelImage_);
    // A merge wholly transparent shows the image as it is; a mask made transparent is blurred.
    case kWatermark:
      return !picWatermarkImage->pixmap().isNull() &&
             sldWatermarkTransparency->value() < sldWatermarkTransparency->maximum();
    case kMask:
      return sldMask->value() < sldMask->maximum() || chkMaskTransparent->isChecked();
    case kRedEye:
      // A drawn ellipse selection decides; without one, a red-eye ellipse stored in the current
      // task does.
      if (const std::optional<QRect> drawn = SelectedEllipse()) return EnclosesArea(*drawn);
      return tasks::RedEyeEllipse(state_.gCurrentTask).has_value();
    default:
      // The remaining ids (flip, blur, sharpen, invert, shadow) always count as changing the
      // image.
      return true;
  }
}

bool TaskPanels::ToneChangesImage(const QSlider* slider,
                                  const std::array<const QCheckBox*, 3>& channels) const {
  // At the neutral value 50 nothing changes, whatever channels are ticked.
  if (slider->value() == kNeutralTone) return false;
  if (std::any_of(channels.begin(), channels.end(),
                  [](const QCheckBox* channel) { return channel->isChecked(); }))
    return true;
  // A grey picture has no channels of its own to leave out.
  const pictavo::ax::TxColorFormat format = ImageBoxProxy(w_.ibMain->Dispatch()).get_ColorFormat();
  return format == kCf256Grayscale || format == kCf16Grayscale;
}

std::optional<QRect> TaskPanels::SelectedEllipse() const {
  constexpr int32_t kEllipse = 2;
  ImageBoxProxy box(w_.ibMain->Dispatch());
  // Only an ellipse selection counts; its corners are the selection's two points, and EnclosesArea
  // does not depend on their order.
  if (box.get_SelectionType() != kEllipse) return std::nullopt;
  return QRect(QPoint(box.get_SelectionX1(), box.get_SelectionY1()),
               QPoint(box.get_SelectionX2(), box.get_SelectionY2()));
}

// Names the first bound that is not a whole number, or lies outside 0 to the last column or row,
// followed by an excerpt of its text; for example, a right bound of 700 on a 640-wide image is
// named with "Right".
std::optional<QString> TaskPanels::KeyInCropBoundOutside(QSize image) const {
  const struct {
    const char* name;
    const QLineEdit* box;
    int last;
  } bounds[] = {{"Left", txtCropLeft, image.width() - 1},
                {"Top", txtCropTop, image.height() - 1},
                {"Right", txtCropRight, image.width() - 1},
                {"Bottom", txtCropBot, image.height() - 1}};
  for (const auto& bound : bounds) {
    bool whole = false;
    const int value = bound.box->text().trimmed().toInt(&whole);
    // A bound that is not whole covers an empty box and a fraction such as "3.5".
    if (!whole || value < 0 || value > bound.last)
      return QStringLiteral("%1 %2").arg(QLatin1String(bound.name),
                                         shell::Excerpt(bound.box->text().trimmed()));
  }
  return std::nullopt;
}

bool TaskPanels::KeyInCropCuts(QSize image) const {
  // Any preset other than Rectangle (index 0) cuts the image, whatever the bounds are.
  if (cmbCrop->currentIndex() != 0) return true;
  std::array<int, 4> bounds{};
  const std::array<const QLineEdit*, 4> boxes = {txtCropLeft, txtCropTop, txtCropRight, txtCropBot};
  for (size_t n = 0; n < boxes.size(); ++n) {
    bool whole = false;
    bounds[n] = boxes[n]->text().trimmed().toInt(&whole);
    if (!whole) return true;  // what the crop makes of it is the preview's to show
  }
  const auto [left, top, right, bottom] = bounds;
  // The bounds are inclusive and clamped to the image.
  return left > 0 || top > 0 || right < image.width() - 1 || bottom < image.height() - 1;
}

// Returns the first pair whose start is not before its end, for example Left 100 and Right 100;
// text that is not a number reads as 0.
std::optional<std::pair<QString, QString>> TaskPanels::KeyInCropBoundsCrossed() const {
  const struct {
    const char* first;
    const QLineEdit* from;
    const char* last;
    const QLineEdit* to;
  } spans[] = {{"Left", txtCropLeft, "Right", txtCropRight},
               {"Top", txtCropTop, "Bottom", txtCropBot}};
  for (const auto& span : spans) {
    const QString from = span.from->text().trimmed(), to = span.to->text().trimmed();
    // The selection a crop keeps has an area: one column or row is none.
    if (from.toInt() >= to.toInt())
      return std::pair{QStringLiteral("%1 %2").arg(QLatin1String(span.first), from),
                       QStringLiteral("%1 %2").arg(QLatin1String(span.last), to)};
  }
  return std::nullopt;
}

void TaskPanels::subReadTaskOptions() {
  auto& o = shell::gSetup.TaskOptions;
  const auto option = [](const QButtonGroup* group) {
    // A group with no button checked reads as option 0.
    return static_cast<uint8_t>(std::max(group->checkedId(), 0));
  };
  // Writes back only the options of gCurrentTask's task; every other task keeps its stored values.
  switch (state_.gCurrentTask.Enhancement) {
    case kFlip:
      // Any state other than the first option checked stores 1, including no option checked.
      o.Flip.Mode = optFlip->checkedId() == 0 ? 0 : 1;
      break;
    case kRotate:
      o.Rotate.Degrees = WholeNumber(txtDegrees->text());
      o.Rotate.Resample = CheckValue(chkRotateResample);
      // Rotate, canvas and frame colour all read the shared back-colour button.
      o.Rotate.BackColor = Colour(picCropBackColor);
      break;
    case kResize:
      o.Resize.Scale = WholeNumber(txtScale->text());
      o.Resize.Mode = optResize->checkedId() == 0 ? 0 : 1;
      o.Resize.KeepRatio = CheckValue(chkResizeRatio);
      o.Resize.Resample = CheckValue(chkResizeResample);
      break;
    case kBlur:
      o.Blur.Amount = static_cast<int16_t>(sldBlur->value());
      break;
    case kContrast:
      o.Contrast = {static_cast<int16_t>(sldContrast->value()), CheckValue(chkConRed),
                    CheckValue(chkConGreen), CheckValue(chkConBlue)};
      break;
    case kBrightness:
      o.Brightness = {static_cast<int16_t>(sldBrightness->value()), CheckValue(chkBrRed),
                      CheckValue(chkBrGreen), CheckValue(chkBrBlue)};
      break;
    case kSharpen:
      o.Sharpen.Amount = static_cast<uint8_t>(sldSharpen->value());
      break;
    case kCrop:
      o.Crop.SelectMode = optCropSelect->checkedId() == 0 ? 0 : 1;
      // An index of -1 (no entry) stores 0.
      o.Crop.Preset = static_cast<uint8_t>(std::max(cmbCrop->currentIndex(), 0));
      break;
    case kWatermark:
      o.Watermark.MergeStyle = static_cast<int16_t>(w_.cboMergeStyle->currentIndex());
      o.Watermark.Transparency = static_cast<int16_t>(sldWatermarkTransparency->value());
      o.Watermark.Transparent = CheckValue(chkWatermarkTransparent);
      o.Watermark.TransparentColor = Colour(picWatermarkTransparentColor);
      o.Watermark.ImageFile = picWatermarkImage->property("Tag").toString();
      break;
    case kText:
      o.Text.Bold = CheckValue(chkTextBold);
      o.Text.Text = txtDraw->text();
      o.Text.Transparent = CheckValue(chkTransparent);
      o.Text.BackColor = Colour(cmdTextBackground);
      o.Text.FontIndex = static_cast<int16_t>(w_.ComboFontFamily->currentIndex());
      // The size comes from the combo's current text, so a typed size counts, rounded and
      // saturated by WholeNumber.
      o.Text.FontSize = WholeNumber(w_.comboFontSize->currentText());
      o.Text.Position = static_cast<int16_t>(w_.cboPosition->currentIndex());
      o.Text.Orientation = OptTextOrientation->checkedId() == 0 ? 0 : 1;
      o.Text.Color = Colour(cmdTextColor);
      o.Text.Filter = static_cast<int16_t>(w_.ComboFilter->currentIndex());
      o.Text.Alignment = option(OptTextAlignment);
      // The angle is taken from the spin, which holds the clamped value once the box has been
      // left.
      o.Text.Angle = static_cast<int16_t>(vsbTextAngle->value());
      break;
    case kCanvas:
      o.Canvas.Top = WholeNumber(txtCanvasCustom[0]->text());
      o.Canvas.Left = WholeNumber(txtCanvasCustom[1]->text());
      o.Canvas.Right = WholeNumber(txtCanvasCustom[2]->text());
      o.Canvas.Bottom = WholeNumber(txtCanvasCustom[3]->text());
      o.Canvas.BackColor = Colour(picCropBackColor);
      break;
    case kFrame:
      // Frame and mask store mintTaskPicture as the last picture choice or load left it.
      o.Frame.ImageIndex = mintTaskPicture;
      o.Frame.Color = Colour(picCropBackColor);
      o.Frame.Size = WholeNumber(txtFrameSize->text());
      o.Frame.UseCanvasSpace = CheckValue(chkFrameImageResizeCanvas);
      o.Frame.Style = OptFrameStyle->checkedId() == 0 ? 0 : 1;
      break;
    case kMask:
      o.Mask.Index = mintTaskPicture;
      o.Mask.Transparent = CheckValue(chkMaskTransparent);
      o.Mask.Transparency = static_cast<int16_t>(sldMask->value());
      break;
    case kShadow:
      // The shared offset is removed, undoing what pictureOptions and LoadValues added.
      o.Shadow.Index = static_cast<int16_t>(mintTaskPicture - tasks::kShadowSetOffset);
      break;
    default:
      break;
  }
}

}  // namespace edit
