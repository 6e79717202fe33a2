/*
 * Routes the window's mouse signals over ibMain to a selection band, the crop-drag and position
 * recordings, the live colour pick and the right-button menu, each handler running inside Quietly
 * so control errors go no further. A BandOverlay child of the control paints the band and grips
 * straight from the SelectionBand the handlers update, and is repainted after each change. The
 * option panels' arming calls set flags and the band's tool, which the next press, move and
 * release read; the release clears the one-shot flags, unticks the boxes and reports changed
 * options. The constructor installs subClearSelection into the viewer and the destructor removes
 * it, so the viewer must still exist when this object is destroyed.
 */
#include "app/browse/viewer/viewer_mouse.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/browse/viewer/viewer.h"
#include "app/shell/dialogs.h"
#include "app/shell/main_window.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace browse {

using pictavo::ax::ImageBoxProxy;

namespace {

constexpr int kRightButton = 2;
constexpr uint8_t kPenModeNotXor = 15;
constexpr uint8_t kPenStyleDash = 1;

// Arrow and any value not listed give the arrow cursor; ShowPointer never asks for Arrow, since it
// restores the cursor instead.
Qt::CursorShape ShapeOf(MousePointer pointer) {
  switch (pointer) {
    case MousePointer::SizeNWSE:
      return Qt::SizeFDiagCursor;
    case MousePointer::SizeNESW:
      return Qt::SizeBDiagCursor;
    case MousePointer::SizeNS:
      return Qt::SizeVerCursor;
    case MousePointer::SizeWE:
      return Qt::SizeHorCursor;
    case MousePointer::SizeAll:
      return Qt::SizeAllCursor;
    case MousePointer::Cross:
      return Qt::CrossCursor;
    case MousePointer::IBeam:
      return Qt::IBeamCursor;
    case MousePointer::Arrow:
      break;
  }
  return Qt::ArrowCursor;
}

// The tasks whose options the mouse gives: a crop region, a text or watermark position, the
// red-eye ellipse.
bool TaskReadsMouse(int task) {
  constexpr int kTaskCrop = 8;
  constexpr int kTaskRedEye = 16;
  return task == kTaskCrop || task == kTaskWatermark || task == kTaskText || task == kTaskRedEye;
}

// Runs a call on ibMain whose failure the mouse has no use for: no mouse event may raise an
// error report.
template <typename Call>
void Quietly(Call&& call) {
  // Only EOleException is swallowed; any other exception still leaves the call.
  try {
    call();
  } catch (const plat::com::EOleException&) {
  }
}

}  // namespace

// Paints the band and its grips over ibMain's surface. It lets the mouse through and leaves the
// image untouched, so printing, snapshots and confirming never carry the band.
class BandOverlay : public QWidget {
 public:
  // A child of the control, so it moves with it; the event filter on the control keeps its size
  // and stacking in step.
  BandOverlay(QWidget* control, const SelectionBand& band) : QWidget(control), band_(band) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    control->installEventFilter(this);
    setGeometry(control->rect());
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(watched)->rect());
    if (event->type() == QEvent::ChildAdded) raise();  // stay above the control's own surface
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    if (!band_.BandVisible()) return;
    QPainter painter(this);
    // Positions are device pixels; the painter works in logical ones.
    const double scale = 1.0 / devicePixelRatioF();
    // Undoes the device pixel ratio: at a ratio of 2, a band corner at device pixel 200 lands at
    // logical 100, which is device pixel 200 again.
    painter.scale(scale, scale);
    // Normalized, so a drag up and to the left still gives a rectangle with a positive size.
    const QRect outline =
        QRect(QPoint(band_.mintSelX1, band_.mintSelY1), QPoint(band_.mintSelX2, band_.mintSelY2))
            .normalized();
    DrawOutline(painter, outline, Qt::DashLine);
    if (!band_.GripsVisible()) return;
    for (int number = 1; number <= 8; ++number) {
      const SelectionGrip& grip = band_.Grip(number);
      if (!grip.Visible) continue;
      // A 5 by 5 black square with a 3 by 3 white one inside, both centred on the grip: a grip at
      // (50, 50) covers 48 to 52.
      DrawOutline(painter, QRect(grip.X - 2, grip.Y - 2, 5, 5), Qt::SolidLine);
      DrawOutline(painter, QRect(grip.X - 1, grip.Y - 1, 3, 3), Qt::SolidLine, Qt::white);
    }
  }

 private:
  // An outline through the first and last pixels of `r`; dashes are black on white, so the
  // band shows on any image.
  static void DrawOutline(QPainter& painter, const QRect& r, Qt::PenStyle style,
                          const QColor& colour = Qt::black) {
    // With a zero-width pen, drawRect covers one pixel more than the size on each axis, so the
    // size shrinks by one: QRect(48, 48, 5, 5) is drawn over pixels 48 to 52.
    const QRect through = r.adjusted(0, 0, -1, -1);
    if (style == Qt::DashLine) {
      // A solid white line goes first and the pattern is drawn over it, so the gaps between dashes
      // show white.
      painter.setPen(QPen(Qt::white, 0));
      painter.drawRect(through);
    }
    painter.setPen(QPen(colour, 0, style));
    painter.drawRect(through);
  }

  const SelectionBand& band_;
};

ViewerMouse::ViewerMouse(shell::MainWindow& window, Viewer& viewer) : w_(window), viewer_(viewer) {
  subInitDrawingState();
  // Without a control widget there is no overlay, and every repaint below is skipped.
  if (QWidget* control = w_.ibMain->ControlWidget()) overlay_ = new BandOverlay(control, band_);
  connect(&w_, &shell::MainWindow::ImageMouseDown, this, &ViewerMouse::ibMain_OnMouseDown);
  connect(&w_, &shell::MainWindow::ImageMouseMove, this, &ViewerMouse::ibMain_OnMouseMove);
  connect(&w_, &shell::MainWindow::ImageMouseUp, this, &ViewerMouse::ibMain_OnMouseUp);
  viewer_.subClearSelection = [this] { subClearSelection(); };
}

ViewerMouse::~ViewerMouse() {
  // Removed so the viewer never calls into this object once it is gone.
  viewer_.subClearSelection = nullptr;
  ResetPointer();
  // The QPointer is null if the control already destroyed its child, and deleting null does
  // nothing.
  delete overlay_.data();
}

void ViewerMouse::subInitDrawingState() {
  band_.mintMouseState = kBandIdle;
  Quietly([this] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    box.put_PenMode(pictavo::ax::TxPenMode(kPenModeNotXor));
    box.put_PenStyle(pictavo::ax::TxPenStyle(kPenStyleDash));
    box.put_UseSelection(true);
    box.put_Transparent(true);
  });
}

void ViewerMouse::subClearSelection() {
  band_.Clear();
  // Forgets the control's drag, so CropRegionDrawn stays false until a new drag is made.
  cropDragged_ = false;
  ResetPointer();
  if (overlay_) overlay_->update();
}

QString ViewerMouse::RegionText(int x, int y) {
  return QStringLiteral("X : %1 ; Y : %2").arg(x).arg(y);
}

QString ViewerMouse::LocationText(int x, int y) {
  return QStringLiteral("X-%1; Y-%2").arg(x).arg(y);
}

std::optional<QPoint> ViewerMouse::ImagePixelAt(QPoint displayed, QSize image, QSize zoomed) {
  if (zoomed.width() <= 0 || zoomed.height() <= 0 || image.isEmpty()) return std::nullopt;
  // nearbyint rounds halves to even in the default rounding mode.
  const auto axis = [](int position, int imageSize, int zoomedSize) {
    // Scales by image over zoomed size and rounds halves to even: image width 3 zoomed to 2,
    // position 1 gives 1.5 and so pixel 2.
    const double scaled = std::nearbyint(double(imageSize) / zoomedSize * position);
    // Keeps the edge inside the image: image width 100 zoomed to 50, position 50 gives 100,
    // clamped to 99.
    return static_cast<int>(std::clamp(scaled, 0.0, double(imageSize - 1)));
  };
  return QPoint(axis(displayed.x(), image.width(), zoomed.width()),
                axis(displayed.y(), image.height(), zoomed.height()));
}

bool ViewerMouse::ImageShown() const {
  bool loaded = false;
  // A failing query counts as no image loaded.
  Quietly([&] { loaded = ImageBoxProxy(w_.ibMain->Dispatch()).get_ImageLoaded(); });
  return loaded;
}

bool ViewerMouse::ShownUnzoomed() const {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  // Without auto zoom the image is taken as shown at its own size; with it, only when the zoomed
  // size equals the image size.
  return !box.get_AutoZoom() || (box.get_ZoomedWidth() == box.get_ImageWidth() &&
                                 box.get_ZoomedHeight() == box.get_ImageHeight());
}

QPoint ViewerMouse::GlobalPosition(int x, int y) const {
  // Falls back to the ibMain widget when the control has no widget of its own.
  QWidget* control = w_.ibMain->ControlWidget() ? w_.ibMain->ControlWidget() : w_.ibMain;
  const double dpr = control->devicePixelRatioF();
  // Device pixels to logical ones before mapping: at a ratio of 1.5, x 300 becomes 200.
  return control->mapToGlobal(QPoint(qRound(x / dpr), qRound(y / dpr)));
}

void ViewerMouse::ShowPointer(MousePointer pointer) {
  if (pointer == MousePointer::Arrow) return ResetPointer();
  const QCursor cursor(ShapeOf(pointer));
  // Qt keeps override cursors on a stack; changing the top one instead of pushing again means the
  // single restore in ResetPointer always pops it.
  if (pointerOverridden_) {
    QApplication::changeOverrideCursor(cursor);
  } else {
    QApplication::setOverrideCursor(cursor);
    pointerOverridden_ = true;
  }
}

void ViewerMouse::ResetPointer() {
  if (!pointerOverridden_) return;
  QApplication::restoreOverrideCursor();
  pointerOverridden_ = false;
}

void ViewerMouse::ChangeOptions() {
  mbTaskOptionsChanged = true;
  emit OptionsChanged();
}

void ViewerMouse::PickColour(int x, int y) {
  ImageBoxProxy box(w_.ibMain->Dispatch());
  const std::optional<QPoint> pixel =
      ImagePixelAt({x, y}, {box.get_ImageWidth(), box.get_ImageHeight()},
                   {box.get_ZoomedWidth(), box.get_ZoomedHeight()});
  // Nothing displayed: the last pick and the colour stay as they were.
  if (!pixel) return;
  mlPickX = pixel->x();
  mlPickY = pixel->y();
  const QColor colour =
      shell::OleColourToQColor(static_cast<int32_t>(box.get_PixelColor(mlPickX, mlPickY)));
  emit ColourPicked(colour);
  // ibMain takes the colour as the colour button shows it.
  box.put_BGColor(plat::com::OLE_COLOR(shell::QColorToOleColour(colour)));
  ChangeOptions();
}

void ViewerMouse::RecordDrag(int x, int y, bool start) {
  const QString text = RegionText(x, y);
  // A press records the point as both start and end, so a click without a move leaves start equal
  // to end.
  if (start) {
    mlDragStartX = x;
    mlDragStartY = y;
    emit LabelChanged(MouseLabel::SelectRegionStart, text);
  }
  mlDragEndX = x;
  mlDragEndY = y;
  emit LabelChanged(MouseLabel::SelectRegionEnd, text);
}

void ViewerMouse::RecordPosition(int x, int y) {
  // With no task, or a task other than watermark or text, nothing is recorded and the pointer is
  // left alone.
  const int task = CurrentTask ? CurrentTask() : 0;
  if (task == kTaskWatermark) {
    mlWatermarkX = x;
    mlWatermarkY = y;
  } else if (task == kTaskText) {
    mlTextX = x;
    mlTextY = y;
  } else {
    return;
  }
  emit LabelChanged(MouseLabel::SelectLocation, LocationText(x, y));
  ShowPointer(MousePointer::IBeam);
}

void ViewerMouse::ibMain_OnMouseDown(int button, int, int x, int y) {
  Quietly([&] {
    // The menu comes up even with no image loaded; the pointer is reset first so the menu shows
    // the plain arrow.
    if (button == kRightButton) {
      ResetPointer();
      if (ShowViewerMenu) ShowViewerMenu(GlobalPosition(x, y));
      return;
    }
    if (!ImageShown()) return;
    if (mbCropByMouse) RecordDrag(x, y, true);
    // Read before MouseDown, which may move the band out of idle: the colour is picked only on a
    // press that began in the idle state.
    const bool idle = band_.mintMouseState == kBandIdle;
    if (const std::optional<MousePointer> pointer = band_.MouseDown(x, y)) ShowPointer(*pointer);
    if (idle && band_.mlMouseTool == kToolColourPick) PickColour(x, y);
    if (overlay_) overlay_->update();
  });
}

void ViewerMouse::ibMain_OnMouseMove(int, int x, int y) {
  Quietly([&] {
    if (!ImageShown()) return;
    if (mbCropByMouse) RecordDrag(x, y, false);
    if (mbPickPosition) RecordPosition(x, y);
    if (band_.mintMouseState == kBandIdle && band_.mlMouseTool == kToolColourPick) PickColour(x, y);
    if (const std::optional<MousePointer> pointer = band_.MouseMove(x, y)) ShowPointer(*pointer);
    // Repaints during a move only while a band is showing.
    if (overlay_ && band_.BandVisible()) overlay_->update();
  });
}

void ViewerMouse::ibMain_OnMouseUp(int, int, int x, int y) {
  Quietly([&] {
    if (!ImageShown()) return;
    if (mbCropByMouse) {
      RecordDrag(x, y, false);
      // An area needs both axes to change: a drag from (10, 20) to (80, 20) gives none.
      cropDragged_ = mlDragStartX != mlDragEndX && mlDragStartY != mlDragEndY;
      ChangeOptions();
      // The crop drag is one-shot: a later drag is recorded only once the tool is armed again.
      mbCropByMouse = false;
      emit Untick(MouseBox::CropMouse);
    }
    if (mbPickPosition) {
      RecordPosition(x, y);
      ChangeOptions();
      mbPickPosition = false;
      emit Untick(MouseBox::SelectLocation);
    }
    band_.MouseUp();
    if (overlay_) overlay_->update();
    ResetPointer();
    const bool pickingColour = band_.mlMouseTool == kToolColourPick;
    // The colour pick ends with the release; any other tool stays armed.
    band_.mlMouseTool = pickingColour ? kToolNone : band_.mlMouseTool;
    emit Untick(MouseBox::CropBackColor);
    emit Untick(MouseBox::RedEye);
    // A click gives a task nothing to preview unless the task reads the mouse.
    if (pickingColour || TaskReadsMouse(CurrentTask ? CurrentTask() : 0)) ChangeOptions();
  });
}

void ViewerMouse::ArmCropByMouse() {
  mbCropByMouse = true;
  Quietly([this] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    // Asked before the selection is cancelled: on an image at its own size the band is drawn here,
    // otherwise the control runs its own rectangle selection.
    const bool ownBand = ShownUnzoomed();
    box.CancelSelection();
    subClearSelection();
    if (ownBand) {
      // The next press starts a new band.
      band_.mintMouseState = kBandArmed;
      band_.mlMouseTool = kToolBand;
      return;
    }
    band_.mlMouseTool = kToolNone;
    box.MouseSelectRectangle();
  });
}

bool ViewerMouse::CropRegionDrawn() const {
  // A band's corners decide; without a band, the control's drag recorded at release does.
  if (band_.BandVisible())
    return band_.mintSelX1 != band_.mintSelX2 && band_.mintSelY1 != band_.mintSelY2;
  return cropDragged_;
}

void ViewerMouse::DisarmCropByMouse() {
  mbCropByMouse = false;
  mbTaskOptionsChanged = false;
}

void ViewerMouse::SetColourPick(bool on) {
  // Turning the pick on returns to idle so moves pick live; turning it off leaves the band's state
  // alone.
  if (on) band_.mintMouseState = kBandIdle;
  band_.mlMouseTool = on ? kToolColourPick : kToolNone;
  if (overlay_) overlay_->update();
}

void ViewerMouse::SetPositionPick(bool on) {
  mbPickPosition = on;
}

void ViewerMouse::SetRedEye(bool on) {
  // The band goes and the tool is dropped whether red-eye is turned on or off.
  subClearSelection();
  band_.mlMouseTool = kToolNone;
  if (!on) return;
  Quietly([this] {
    ImageBoxProxy box(w_.ibMain->Dispatch());
    box.CancelSelection();
    band_.mintMouseState = kBandIdle;
    box.MouseSelectEllipse();
  });
}

}  // namespace browse
