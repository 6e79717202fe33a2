/*
 * Shows one image document in a widget with two scroll bars and a child paint surface, and routes
 * edits, loads, exports and mouse input through it. Relayout derives the zoom, the zoomed display
 * size, the bar geometry and the surface size from the client size. Render then paints a
 * device-pixel frame from those values and the scroll positions. Loads remember the scroll
 * position, replace the document and lay out again; edits go through Repainted or ReLaidOut, and
 * exports run on the document's working copy. Mouse events from the control, the surface and the
 * bars become host events, or go to a running mouse selection. Any host event may delete the
 * control, so code after one checks a QPointer or does nothing further.
 */
#include "control/engine/view/pvimage.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "control/engine/raster/pixels.h"
#include "control/engine/raster/selection.h"
#include "control/engine/view/cursor_table.h"
#include "control/engine/view/file_dialogs.h"
#include "control/engine/view/image_transfer.h"
#include "control/engine/view/page_count.h"
#include "control/engine/view/view_geometry.h"
#include "control/formats/jpeg/exif.h"
#include "platform/base/message_pump.h"
#include "platform/base/streams.h"
#include "platform/base/text.h"
#include "platform/graphics/clipboard.h"
#include "platform/graphics/handles.h"
#include "platform/graphics/qimage_view.h"
#include "platform/screen/screen_capture.h"

namespace pictavo {

namespace {

// The pause between two looks at a running mouse selection, events processed meanwhile.
constexpr uint32_t kSelectionWaitMs = 10;
// The classic button-face colour the scroll bars are painted with; it fills the uncovered area.
const QColor kBarFace(212, 208, 200);
// Pen colour of the dotted frame drawn when no image is loaded.
const QColor kNoImageFrame(0x44, 0x44, 0x44);

// trunc(a * zoom / 100 + 0.5), the rounding every zoomed coordinate uses.
int Zoomed(int64_t a, double zoom) {
  // For example, a = 333 at zoom 50 gives trunc(166.5 + 0.5) = 167.
  return static_cast<int>(std::trunc(a * zoom / 100 + 0.5));
}

// The longest zoomed side the layout carries: the widget size limit, far inside int range.
constexpr double kMaxZoomedSide = QWIDGETSIZE_MAX;

// The largest zoom at which an image side stays within kMaxZoomedSide.
double MaxZoomFor(int side) {
  // The 0.5 allows for Zoomed's rounding: a side of 1000 gives floor(16777214.5 * 100 / 1000) =
  // 1677721, and Zoomed(1000, 1677721) = 16777210 stays within the limit. A side of 0 sets no
  // limit.
  return side > 0 ? std::floor((kMaxZoomedSide - 0.5) * 100 / side) : HUGE_VAL;
}

// Inverts the frame along a dotted outline through the pixels of box, clipped to surface: what a
// black dotted pen in NotXor mode draws.
void InvertDottedOutline(QImage& frame, const QRect& surface, const QRect& box, bool ellipse) {
  QPainter painter(&frame);
  painter.setClipRect(surface);
  // With a black source, NOT source is white, and white XOR destination inverts each pixel the pen
  // touches.
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen runs through left..left + width: the shape's width is one less than its
  // pixel count.
  const QRect path(box.topLeft(),
                   QSize(std::max(1, box.width() - 1), std::max(1, box.height() - 1)));
  if (ellipse) {
    painter.drawEllipse(path);
  } else {
    painter.drawRect(path);
  }
}

}  // namespace

// Any button other than left, right and middle maps to mbNone.
int16_t MouseButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return mbLeft;
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return mbNone;
  }
}

// Buttons still held and keyboard modifiers are ORed into one flag set, so left plus Shift gives
// ssLeft | ssShift.
int16_t ShiftStateCode(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  int16_t state = 0;
  if (buttons & Qt::LeftButton) state |= ssLeft;
  if (buttons & Qt::RightButton) state |= ssRight;
  if (buttons & Qt::MiddleButton) state |= ssMiddle;
  if (modifiers & Qt::ShiftModifier) state |= ssShift;
  if (modifiers & Qt::ControlModifier) state |= ssCtrl;
  if (modifiers & Qt::AltModifier) state |= ssAlt;
  return state;
}

// The paint surface: the area of the image, which the owner paints in one pass with the rest of
// its client area, so the owner's painting shows through. Its mouse input goes to the owner as
// the surface's own: a button pressed on it keeps the following moves and the release on it,
// wherever the mouse goes, and a mouse selection takes these over.
class TpvImage::Surface : public QWidget {
 public:
  explicit Surface(TpvImage* owner) : QWidget(owner), owner_(owner) {
    // The owner paints the surface's area in its own pass, so Qt need not clear it first.
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking delivers moves with no button held, which the host's OnMouseMove also receives.
    setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { ToOwner(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { ToOwner(event); }
  void mouseMoveEvent(QMouseEvent* event) override { ToOwner(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { ToOwner(event); }

 private:
  // The surface sits at the owner's origin, so its points are the owner's.
  void ToOwner(QMouseEvent* event) {
    owner_->HandleMouse(event, mapToParent(event->position().toPoint()), true);
  }
  TpvImage* owner_;
};

TpvImage::TpvImage(QWidget* parent)
    : QWidget(parent),
      surface_(new Surface(this)),
      horz_(new QScrollBar(Qt::Horizontal, this)),
      vert_(new QScrollBar(Qt::Vertical, this)) {
  // Render fills every pixel of the client area, so Qt need not erase it before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // Both bars start hidden, disabled and at position 0 until Relayout finds them needed.
  for (QScrollBar* bar : {horz_, vert_}) {
    bar->setSingleStep(scroll_speed_);
    bar->setMouseTracking(true);
    bar->hide();
    bar->setEnabled(false);
    // Every value change, whether dragged or set in code, repaints and reaches the host's
    // OnScroll, unless Relayout blocks the signals.
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  }
  // The constructor creates the selection before CreateWnd.
  selection_ = std::make_unique<TMouseSelection>(*this);
  CreateWnd();
}

TpvImage::~TpvImage() = default;

QWidget* TpvImage::PaintSurface() const {
  return surface_;
}

double TpvImage::DevicePixelRatio() const {
  return devicePixelRatioF();
}

int32_t TpvImage::ClientWidth() const {
  // Sizes are in device pixels: a width of 301 at ratio 1.5 gives lround(451.5) = 452.
  return static_cast<int32_t>(std::lround(width() * DevicePixelRatio()));
}

int32_t TpvImage::ClientHeight() const {
  return static_cast<int32_t>(std::lround(height() * DevicePixelRatio()));
}

int32_t TpvImage::SurfaceWidth() const {
  return static_cast<int32_t>(std::lround(surface_->width() * DevicePixelRatio()));
}

int32_t TpvImage::SurfaceHeight() const {
  return static_cast<int32_t>(std::lround(surface_->height() * DevicePixelRatio()));
}

int32_t TpvImage::ScrollBarHorizWidth() const {
  // A bar that is not in use counts as 0 wide.
  return HasScrollBarHoriz()
             ? static_cast<int32_t>(std::lround(horz_->width() * DevicePixelRatio()))
             : 0;
}

int32_t TpvImage::ScrollBarVertHeight() const {
  return HasScrollBarVert()
             ? static_cast<int32_t>(std::lround(vert_->height() * DevicePixelRatio()))
             : 0;
}

// The bar's change runs the host's OnScroll, which may delete the control: nothing follows it.
void TpvImage::SetScrollBarHorizPos(int32_t pos) {
  if (!HasScrollBarHoriz()) return;
  // The repaint is requested even when pos equals the current value, since that case emits no
  // change.
  update();
  horz_->setValue(pos);
}

void TpvImage::SetScrollBarVertPos(int32_t pos) {
  if (!HasScrollBarVert()) return;
  update();
  vert_->setValue(pos);
}

void TpvImage::CreateWnd() {
  UpdateDesignMode();
  for (QScrollBar* bar : {horz_, vert_}) {
    bar->removeEventFilter(this);  // re-creating the wiring must not double the events
    bar->installEventFilter(this);
  }
  Relayout();
}

void TpvImage::PlaceBar(QScrollBar* bar, bool needed, int x, int y, int w, int h, int page,
                        int max) {
  // The layout works in device pixels, and the bar geometry is converted back to logical pixels by
  // division, which truncates.
  const double dpr = DevicePixelRatio();
  if (!needed) {
    // A bar that is not needed is reset to 0, so the view is drawn from the image's left or top
    // edge.
    bar->setValue(0);
    bar->hide();
    bar->setEnabled(false);
    return;
  }
  bar->setGeometry(
      QRect(QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr)),
            QSize(std::max(1, static_cast<int>(w / dpr)), std::max(1, static_cast<int>(h / dpr)))));
  bar->setPageStep(std::max(1, page));
  // For example, a display width of 1000 shown through a 400-pixel page gives the range 0..600.
  bar->setRange(0, std::max(0, max - page));  // never scrolls past the last column or row
  bar->setValue(0);
  bar->setEnabled(true);
  // A needed bar is enabled and keeps scrolling even when it is hidden, so ScrollBar*Pos still
  // shifts the view.
  bar->setVisible(BarsShown());
}

void TpvImage::Relayout() {
  // The layout needs a client area of at least 1 by 1.
  if (width() <= 0 || height() <= 0) resize(std::max(1, width()), std::max(1, height()));
  // While this is set, Render paints only the background and resizeEvent does not start a nested
  // layout.
  relayouting_ = true;
  // Blocked signals keep the setRange and setValue calls below from running ScrollChanged and the
  // host's OnScroll.
  const QSignalBlocker block_h(horz_), block_v(vert_);
  const int cw = std::max(1, ClientWidth()), ch = std::max(1, ClientHeight());
  const TicBitmap* image = document_.Image();
  if (!image) {
    PlaceBar(horz_, false, 0, 0, 0, 0, 0, 0);
    PlaceBar(vert_, false, 0, 0, 0, 0, 0, 0);
    display_width_ = display_height_ = 0;
  } else {
    const int iw = image->Width(), ih = image->Height();
    if (auto_zoom_ && iw > 0 && ih > 0) {
      if (cw < iw || ch < ih) {
        // The image is fitted inside the client with its aspect kept: an 800x600 client and a
        // 1600x900 image give min(50, 66.7) = 50; an image that already fits is shown at 100 and
        // never enlarged.
        zoom_ = std::min(cw * 100.0 / iw, ch * 100.0 / ih);
      } else {
        zoom_ = 100;
      }
    }
    // A zoom set before a larger image came is brought down to one the layout can carry.
    zoom_ = std::min(zoom_, MaxZoomFor(std::max(iw, ih)));
    display_width_ = Zoomed(iw, zoom_);
    display_height_ = Zoomed(ih, zoom_);
    int surface_w = std::min(display_width_, cw), surface_h = std::min(display_height_, ch);
    bool need_h = cw < display_width_, need_v = ch < display_height_;
    // A shown vertical bar takes kBarThickness from the width, which can leave too little room for
    // the image horizontally; hidden bars take no room.
    if (need_v && cw - kBarThickness < display_width_) need_h = need_h || BarsShown();
    if (need_h && ch - kBarThickness < display_height_) need_v = need_v || BarsShown();
    if (need_h) {
      // The bar sits right under the image when image and bar fit, otherwise at the bottom edge of
      // the client.
      const int top = display_height_ + kBarThickness > ch ? ch - kBarThickness : display_height_;
      // The surface is narrowed only by a vertical bar that is both needed and shown.
      surface_w = cw - (need_v && BarsShown() ? kBarThickness : 0);
      PlaceBar(horz_, true, 0, top, surface_w, kBarThickness, surface_w, display_width_);
    } else {
      PlaceBar(horz_, false, 0, 0, 0, 0, 0, 0);
    }
    if (need_v) {
      const int left = display_width_ + kBarThickness > cw ? cw - kBarThickness : display_width_;
      surface_h = ch - (need_h && BarsShown() ? kBarThickness : 0);
      PlaceBar(vert_, true, left, 0, kBarThickness, surface_h, surface_h, display_height_);
    } else {
      PlaceBar(vert_, false, 0, 0, 0, 0, 0, 0);
    }
    const double dpr = DevicePixelRatio();
    // The surface always starts at the control's origin, the assumption Surface::ToOwner relies
    // on.
    surface_->setGeometry(0, 0, static_cast<int>(surface_w / dpr),
                          static_cast<int>(surface_h / dpr));
  }
  // Positions are restored only after both bars have their final ranges, so setValue clamps them
  // to the new image.
  RestoreViewPos();
  relayouting_ = false;
  update();
}

void TpvImage::RememberScrollPos() {
  // With KeepScrollPos_ off, nothing is kept and the next layout starts at the top-left corner.
  if (!KeepScrollPos_) return;
  kept_horz_ = ScrollBarHorizPos();
  kept_vert_ = ScrollBarVertPos();
}

void TpvImage::RestoreViewPos() {
  if (KeepScrollPos_) {
    if (HasScrollBarHoriz()) horz_->setValue(kept_horz_);
    if (HasScrollBarVert()) vert_->setValue(kept_vert_);
    // Kept positions are used only once; later layouts restore 0, the position PlaceBar already
    // set.
    kept_horz_ = kept_vert_ = 0;
  }
  // A zero centre means SetZoom found no bar on that axis, so that axis keeps position 0.
  if (zoom_changed_) {
    if (HasScrollBarHoriz() && zoom_centre_x_ != 0)
      horz_->setValue(CentredPosition(zoom_centre_x_, zoom_, SurfaceWidth()));
    if (HasScrollBarVert() && zoom_centre_y_ != 0)
      vert_->setValue(CentredPosition(zoom_centre_y_, zoom_, SurfaceHeight()));
  }
  // Only the first layout after a zoom change re-centres; later layouts keep PlaceBar's position.
  zoom_changed_ = false;
}

void TpvImage::ScrollChanged() {
  update();
  setFocus();
  // The host's event comes last because its handler may delete the control.
  FireHost(OnScroll);
}

void TpvImage::SetColorFormat(uint8_t code) {
  // A colour-format change goes through a full layout, not just a repaint.
  ReLaidOut([&](TImageDocument& d) { d.SetColorFormat(code); });
}

void TpvImage::Repainted(const std::function<void(TImageDocument&)>& change) {
  // If change throws, the exception leaves before any repaint or layout.
  change(document_);
  update();
}

void TpvImage::ReLaidOut(const std::function<void(TImageDocument&)>& change) {
  change(document_);
  // Used for changes that can alter the image size, such as crop, rotate and resize; the bars and
  // zoom are then derived again.
  Relayout();
}

void TpvImage::Brightness(int value, bool red, bool green, bool blue) {
  Repainted([&](TImageDocument& d) { d.Brightness(value, red, green, blue); });
}
void TpvImage::Contrast(int value, bool red, bool green, bool blue) {
  Repainted([&](TImageDocument& d) { d.Contrast(value, red, green, blue); });
}
void TpvImage::Sharpen(int level) {
  Repainted([&](TImageDocument& d) { d.Sharpen(level); });
}
void TpvImage::Blur(int level) {
  Repainted([&](TImageDocument& d) { d.Blur(level); });
}
void TpvImage::Flip(uint8_t mode) {
  Repainted([&](TImageDocument& d) { d.Flip(mode); });
}
void TpvImage::ReduceRedEye() {
  Repainted([](TImageDocument& d) { d.ReduceRedEye(); });
}
void TpvImage::SelectRectangle(int x1, int y1, int x2, int y2) {
  Repainted([&](TImageDocument& d) { d.SelectRectangle(x1, y1, x2, y2); });
}
void TpvImage::SelectEllipse(int x1, int y1, int x2, int y2) {
  Repainted([&](TImageDocument& d) { d.SelectEllipse(x1, y1, x2, y2); });
}
void TpvImage::CancelSelection() {
  document_.CancelSelection();
  // A mouse selection that is in progress is ended as well, so its rubber band disappears too.
  if (selection_->Running()) selection_->End();
  update();
}
void TpvImage::SetUseSelection(bool on) {
  Repainted([&](TImageDocument& d) { d.SetUseSelection(on); });
}
void TpvImage::SetSelectionVisible(bool on) {
  selection_visible_ = on;
  update();
}
void TpvImage::SetCursorId(int16_t id) {
  cursor_ = id;
  // The id is stored even when the cursor table maps it to a default cursor.
  setCursor(TCursorTable::Instance().CursorOf(id));
}
void TpvImage::Crop(int x1, int y1, int x2, int y2) {
  ReLaidOut([&](TImageDocument& d) { d.Crop(x1, y1, x2, y2); });
}
void TpvImage::Rotate(float angle) {
  ReLaidOut([&](TImageDocument& d) { d.Rotate(angle, Resample_); });
}
void TpvImage::ResizeImage(int width, int height) {
  ReLaidOut([&](TImageDocument& d) { d.Resize(width, height, FilterType_, Resample_); });
}
void TpvImage::CropToSelection() {
  ReLaidOut([](TImageDocument& d) { d.CropToSelection(); });
}
bool TpvImage::ResizeFit(int32_t max_width, int32_t max_height) {
  bool resized = false;
  ReLaidOut([&](TImageDocument& d) {
    // The layout runs even when ResizeFit reports no change.
    resized = d.ResizeFit(max_width, max_height, FilterType_, Resample_);
  });
  return resized;
}
void TpvImage::ScaleImage(float percent) {
  // The test !(percent > 0) also rejects NaN, and nothing happens without an image.
  if (!(percent > 0) || !ImageLoaded()) return;
  // For example, 640 pixels at 150 percent gives trunc(960 + 0.5) = 960; widths beyond int32 are
  // capped.
  const double width = std::trunc(double{percent} * ImageWidth() / 100 + 0.5);
  ResizeImage(static_cast<int>(std::min<double>(width, std::numeric_limits<int32_t>::max())), 0);
}
void TpvImage::Invert() {
  Repainted([](TImageDocument& d) { d.Invert(); });
}
void TpvImage::SetBGColor(plat::TColor color) {
  document_.SetBGColor(color);
}
void TpvImage::SetTransparent(bool on) {
  document_.SetTransparent(on);
}
void TpvImage::SetCompression(uint8_t code) {
  document_.SetCompression(code);
}
void TpvImage::SetProgressiveJPEG(bool on) {
  document_.SetProgressiveJPEG(on);
}
void TpvImage::SetXPelsPerMeter(int32_t value) {
  document_.SetXPelsPerMeter(value);
}
void TpvImage::SetYPelsPerMeter(int32_t value) {
  document_.SetYPelsPerMeter(value);
}
void TpvImage::SetXDPI(int32_t value) {
  document_.SetXDPI(value);
}
void TpvImage::SetYDPI(int32_t value) {
  document_.SetYDPI(value);
}

void TpvImage::SetJPEGQuality(int value) {
  // Out-of-range values are clamped: 0 becomes 1 and 150 becomes 100.
  jpeg_quality_ = static_cast<uint8_t>(std::clamp(value, 1, 100));
}

void TpvImage::SetZoom(double zoom) {
  // Auto zoom owns the zoom, so explicit values are ignored while it is on, as are zero, negative,
  // NaN and infinite ones.
  if (auto_zoom_ || !(zoom > 0) || !std::isfinite(zoom)) return;
  if (zoom > MaxZoomFor(std::max(ImageWidth(), ImageHeight())))
    throw plat::EInvalidGraphicOperation("Zoom too large for the image");
  const bool loaded = ImageLoaded();
  // The centre is computed with the old zoom_, so the next layout can keep the same image point in
  // the middle of the view.
  zoom_centre_x_ =
      loaded && HasScrollBarHoriz() ? ZoomCentre(ScrollBarHorizPos(), SurfaceWidth(), zoom_) : 0;
  zoom_centre_y_ =
      loaded && HasScrollBarVert() ? ZoomCentre(ScrollBarVertPos(), SurfaceHeight(), zoom_) : 0;
  // An unchanged zoom returns without a layout, and the centres recorded above are not used.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  zoom_changed_ = true;
  Relayout();
}

void TpvImage::MouseSelect(uint8_t mode) {
  if (!ImageLoaded()) return;
  // The method runs a modal loop: events are processed until the selection's mode changes.
  selection_->Start(mode);
  const QPointer<TpvImage> alive(this);
  while (selection_->Mode() == mode) {
    plat::PumpMessagesFor(kSelectionWaitMs);
    if (!alive) return;  // an event handler of the host deleted the control
    // If the image goes away during the selection, a running selection is ended rather than left
    // on an empty view.
    if (!ImageLoaded() && selection_->Running()) selection_->End();
  }
}

void TpvImage::ZoomToSelection() {
  if (document_.SelectionShape() == ssNone) return;
  const TSelectionBounds s = document_.SelectionBounds();
  const double zoom = ZoomForSelection(
      {s, ClientWidth(), ClientHeight(), ImageWidth(), ImageHeight(), show_scroll_bars_});
  if (zoom > 0) zoom_ = zoom;  // a control too small for the bars keeps the zoom it has
  SetAutoZoom(false);
  Relayout();
  // Selection bounds are inclusive: left 10 and right 19 give a width of 10 pixels. The positions
  // are set only after the layout, so they fit the new ranges.
  SetScrollBarHorizPos(CentringPosition(s.left, s.right - s.left + 1, zoom_, SurfaceWidth()));
  SetScrollBarVertPos(CentringPosition(s.top, s.bottom - s.top + 1, zoom_, SurfaceHeight()));
}

bool TpvImage::AutoScale() {
  const std::optional<float> percent =
      AutoScalePercent(ClientWidth(), ClientHeight(), ImageWidth(), ImageHeight());
  // Nothing is scaled when AutoScalePercent finds no percentage for these sizes.
  if (!percent) return false;
  ScaleImage(*percent);
  return true;
}

void TpvImage::SetAutoZoom(bool on) {
  if (on == auto_zoom_) return;  // a layout would scroll the view back to its top-left corner
  auto_zoom_ = on;
  Relayout();
}

void TpvImage::SetShowScrollBars(bool on) {
  show_scroll_bars_ = on;
  Relayout();
}

void TpvImage::SetScrollSpeed(int32_t speed) {
  // Speeds outside 1..32767 are ignored and the current step is kept.
  if (speed < 1 || speed > 32767) return;
  scroll_speed_ = speed;
  horz_->setSingleStep(speed);
  vert_->setSingleStep(speed);
}

void TpvImage::SetScaleToGray(bool on) {
  scale_to_gray_ = on;
  // The grey halftone of RenderZoomed depends on this flag, so the view is laid out and repainted.
  Relayout();
}

// --- loading ---

void TpvImage::ReplaceImage(std::unique_ptr<TicBitmap> image) {
  // Every load route ends here, so the scroll and zoom layout follow each new image.
  document_.Replace(std::move(image));
  Relayout();
}

void TpvImage::TwainImageAcquired(std::unique_ptr<TicBitmap> image) {
  ReplaceImage(std::move(image));
  // Nothing follows the host's handler.
  if (OnAcquire) OnAcquire();  // the handler may destroy this control
}

void TpvImage::LoadFromFile(const std::string& file_name) {
  // Positions are remembered before reading; if ImageOfFile throws, the image and the file name
  // stay unchanged.
  RememberScrollPos();
  auto image = ImageOfFile(file_name, UseLZW_, read_image_number_);
  last_file_name_ = plat::Utf8ToUtf16(file_name);
  ReplaceImage(std::move(image));
}

void TpvImage::LoadFromURL(const std::u16string& url) {
  TicBitmap loaded;
  loaded.UseLZW = UseLZW_;
  RememberScrollPos();
  // The load goes into a local bitmap and is copied into the document only after it succeeds, so a
  // failed download changes nothing.
  loaded.LoadFromURL(plat::Utf16ToUtf8(url), plat::Utf16ToUtf8(URLUserName_), read_image_number_,
                     plat::Utf16ToUtf8(URLPassword_));
  last_file_name_ = url;
  ReplaceImage(std::make_unique<TicBitmap>(loaded));
}

void TpvImage::ReadBinary(uint8_t format, const uint8_t* data, int64_t size) {
  RememberScrollPos();
  auto image = ImageOfBytes(format, data, size, UseLZW_, read_image_number_);
  // Bytes have no file name, so SaveDialog offers none afterwards.
  last_file_name_.clear();
  ReplaceImage(std::move(image));
}

void TpvImage::SetBMPHandle(uint32_t handle) {
  RememberScrollPos();
  auto image = ImageOfHandle(handle, ReleaseBMPHandle_);
  // A handle with no image leaves the control unchanged, without even remembering positions;
  // ownership of the handle follows ImageOfHandle.
  if (!image) return;
  last_file_name_.clear();
  ReplaceImage(std::move(image));
}

bool TpvImage::ReadSnapshotOf(TpvImage& source) {
  // Only the reading settings are filled here; SnapshotImage sets the writing ones from the source
  // control.
  auto image = source.SnapshotImage({.read_lzw = UseLZW_, .read_image_number = read_image_number_});
  if (!image) return false;
  RememberScrollPos();
  last_file_name_.clear();
  ReplaceImage(std::move(image));
  return true;
}

void TpvImage::ReadSnapshotFile(const std::string& path) {
  // The file is opened before anything changes, so a path that cannot be opened leaves the control
  // unchanged.
  plat::TMappedFileStream file(path);
  RememberScrollPos();
  last_file_name_.clear();
  // The old image is dropped before reading, so a failed read leaves the control empty; the catch
  // lays out that empty view before rethrowing.
  document_.Clear();
  try {
    ReplaceImage(ImageOfBytes(gfTIF, file, UseLZW_, read_image_number_));
  } catch (...) {
    Relayout();
    throw;
  }
}

// --- merging ---

TMergeOptions TpvImage::MergeOptions() const {
  return {MergeTransparent_, MergeTransparentColor_, MergeTransparency_, MergeStyle_, MergeLeft_,
          MergeTop_};
}

void TpvImage::MergeWith(const std::function<void()>& load_here,
                         const std::function<std::unique_ptr<TicBitmap>()>& read_fresh) {
  // The temporary control: the image part of a fresh one, without a window.
  TImageDocument overlay;
  // Normally the new source is read into the overlay and merged onto the current image.
  if (!MergeReverse_) {
    overlay.Replace(read_fresh());
  } else {
    if (!ImageLoaded()) return;
    // In reverse mode the current image is kept as BMP bytes, the source is loaded into this
    // control, and those bytes become the overlay merged on top of it.
    const std::vector<uint8_t> former = *WriteBinary(gfBMP);
    load_here();
    overlay.Replace(
        ImageOfBytes(gfBMP, former.data(), static_cast<int64_t>(former.size()), true, 1));
  }
  // A source with no image merges nothing; in reverse mode the source has already been loaded by
  // then.
  if (!overlay.Loaded()) return;
  Repainted([&](TImageDocument& d) { d.Merge(*overlay.Image(), MergeOptions()); });
}

void TpvImage::MergeFile(const std::string& file_name) {
  // The merge read always uses LZW and page 1, while a reverse merge's load uses this control's
  // UseLZW_ and page number.
  MergeWith([&] { LoadFromFile(file_name); }, [&] { return ImageOfFile(file_name, true, 1); });
}

void TpvImage::MergeBinary(uint8_t format, const uint8_t* data, int64_t size) {
  MergeWith([&] { ReadBinary(format, data, size); },
            [&] { return ImageOfBytes(format, data, size, true, 1); });
}

void TpvImage::MergeHandle(uint32_t handle) {
  // In both directions the handle is released or deleted according to ReleaseBMPHandle_.
  MergeWith([&] { SetBMPHandle(handle); },
            [&] { return ImageOfHandle(handle, ReleaseBMPHandle_); });
}

void TpvImage::Paste() {
  const QImage pasted = plat::ClipboardImage();
  // A clipboard with no image leaves the control unchanged.
  if (!pasted.isNull()) TakePixels(pasted);
}

void TpvImage::TakePixels(const QImage& pixels) {
  RememberScrollPos();
  auto image = std::make_unique<TicBitmap>();
  image->Assign(plat::FromQImage(pixels));
  last_file_name_.clear();
  ReplaceImage(std::move(image));
}

void TpvImage::CaptureWindow(uint32_t window) {
  const std::optional<QImage> pixels = plat::CaptureWindowPixels(window);
  // Nothing captured leaves the control unchanged, while an empty capture clears it.
  if (!pixels) return;
  // Nothing of the window on the screen leaves no usable image.
  if (pixels->isNull())
    Clear();
  else
    TakePixels(*pixels);
}

void TpvImage::CaptureScreen() {
  CaptureWindow(plat::DesktopWindow());
}

void TpvImage::Clear() {
  document_.Clear();
  last_file_name_.clear();
  Relayout();
}

void TpvImage::NewImage(int32_t width, int32_t height) {
  auto image = std::make_unique<TicBitmap>();
  image->SetPixelFormat(plat::TPixelFormat::pf24bit);
  image->SetSize(width, height);
  const plat::TRGBQuad fill = plat::TRGBQuad::FromColor(BrushColor_);
  // The rows of a 24-bit image hold blue, green, red per pixel; a width or height of 0 runs no
  // loop.
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = fill.rgbBlue;
      row[3 * x + 1] = fill.rgbGreen;
      row[3 * x + 2] = fill.rgbRed;
    }
  }
  // The colour format is derived after the fill, so it reflects the brush colour.
  image->UpdateColorFormat();
  last_file_name_.clear();
  ReplaceImage(std::move(image));
}

int32_t TpvImage::ImageCount(const std::u16string& file_name) const {
  return CountImagePages(plat::Utf16ToUtf8(file_name), plat::Utf16ToUtf8(URLUserName_),
                         plat::Utf16ToUtf8(URLPassword_));
}

int32_t TpvImage::ImageCountBinary(uint8_t format, const std::vector<uint8_t>& data) const {
  return CountImagePagesInBytes(format, data);
}

// --- exporting ---

void TpvImage::WithWorkingCopy(const std::function<void(TicBitmap&)>& export_image) {
  document_.WithWorkingCopy(export_image);
}

int TpvImage::PrintImage() {
  if (!ImageLoaded()) return prNoImage;
  // The restored image's colour format is derived again, also after a printer error.
  struct DeriveColorFormat {
    TImageDocument& document;
    ~DeriveColorFormat() {
      document.Change([](TicBitmap& image) { image.UpdateColorFormat(); });
    }
  } derive{document_};
  // The result stays prNoImage if the working copy runs no print.
  int result = prNoImage;
  WithWorkingCopy([&](TicBitmap& image) { result = printing_.Print(image); });
  return result;
}

void TpvImage::SaveToFile(const std::string& file_name) {
  WithWorkingCopy(
      [&](TicBitmap& image) { image.SaveImageFile(file_name, UseLZW_, jpeg_quality_); });
  // The name is recorded only when an image is loaded.
  if (ImageLoaded()) last_file_name_ = plat::Utf8ToUtf16(file_name);
}

std::optional<std::vector<uint8_t>> TpvImage::WriteBinary(uint8_t format) {
  // No bytes are produced without an image or for a format code beyond gfPDF.
  if (!ImageLoaded() || format > gfPDF) return std::nullopt;
  std::vector<uint8_t> bytes;
  WithWorkingCopy(
      [&](TicBitmap& image) { bytes = image.SaveToBytes(format, UseLZW_, jpeg_quality_); });
  update();
  return bytes;
}

bool TpvImage::WriteSnapshotFile(const std::string& path) {
  if (!ImageLoaded()) return false;
  WithWorkingCopy([&](TicBitmap& image) {
    // The EXIF set aside is restored when this object ends, which is before the working copy is
    // given back.
    const TPartlyReadExifAside partlyRead(image);
    // The file is created or truncated only inside the working copy.
    plat::TFileStream file(path, plat::FileMode::Create);
    image.SaveToBytes(gfTIF, UseLZW_, jpeg_quality_, file);
  });
  update();
  return true;
}

std::unique_ptr<TicBitmap> TpvImage::SnapshotImage(TSnapshotSettings reading) {
  if (!ImageLoaded()) return nullptr;
  // The writing settings come from this control, whatever the caller passed.
  reading.write_lzw = UseLZW_;
  reading.quality = jpeg_quality_;
  std::unique_ptr<TicBitmap> image;
  std::vector<uint8_t> bytes;
  std::unique_ptr<TExif> partlyReadExif;
  WithWorkingCopy([&](TicBitmap& exported) {
    const TPartlyReadExifAside partlyRead(exported);
    // 24-bit snapshots are built directly, while other formats are encoded to TIFF bytes here and
    // decoded after the working copy ends.
    if (SnapshotHoldsPixelsAt24Bits(exported))
      image = ImageOfSnapshot(exported, reading);
    else
      bytes = exported.SaveToBytes(gfTIF, reading.write_lzw, reading.quality);
    // The copy is taken while the EXIF is still set aside, before the destructor puts it back.
    partlyReadExif = partlyRead.Copy();
  });
  update();
  if (!image) {
    image = ImageOfBytes(gfTIF, bytes.data(), static_cast<int64_t>(bytes.size()), reading.read_lzw,
                         reading.read_image_number);
    // The decoded image gets the EXIF block of the current image, since the written TIFF carries
    // none of it.
    image->Exif->TakeBlockOf(*CurrentImage()->Exif);
  }
  // EXIF that was read in part reaches the new image on both paths.
  if (partlyReadExif) image->Exif->CopyFrom(*partlyReadExif);
  return image;
}

int64_t TpvImage::NewFileSize(uint8_t format) {
  int64_t size = 0;
  WithWorkingCopy(
      [&](TicBitmap& image) { size = image.EncodedSize(format, UseLZW_, jpeg_quality_); });
  return size;
}

std::vector<uint8_t> TpvImage::PictureData() {
  // The data comes from the current image itself, not from the working copy; without an image it
  // is empty.
  return ImageLoaded() ? CurrentImage()->GetDIBData() : std::vector<uint8_t>{};
}

uint32_t TpvImage::BitmapHandle() {
  plat::THandle handle = 0;
  WithWorkingCopy([&](TicBitmap& image) { handle = plat::NewBitmapHandle(image); });
  return handle;
}

void TpvImage::Copy() {
  WithWorkingCopy([&](TicBitmap& image) {
    // Mono images go to the clipboard widened to 16 colours; the stored image's colour format is
    // derived again afterwards.
    if (image.ColorFormat == cfMono) image.SetColorFormat(cf16Color);
    QApplication::clipboard()->setImage(plat::ToQImage(image));
  });
  document_.Change([](TicBitmap& image) { image.UpdateColorFormat(); });
}

// --- multipage documents ---

void TpvImage::AddToPDF(int32_t page) {
  WithWorkingCopy([&](TicBitmap& image) { page_lists_.AddToPDF(image, page, jpeg_quality_); });
}

void TpvImage::InsertPDF(const std::string& source, const std::string& dest, int32_t page) {
  const TSourceAndDest names = PDFFileNames(source, dest);
  // With no source file, the image is saved as dest, which creates a new file, and nothing is
  // inserted.
  if (!plat::FileExists(names.source)) {
    SaveToFile(names.dest);
    return;
  }
  WithWorkingCopy([&](TicBitmap& image) {
    image.InsertIntoPDF(names.source, names.dest, page, jpeg_quality_);
  });
}

void TpvImage::AddToTIF(int32_t page) {
  WithWorkingCopy([&](TicBitmap& image) { page_lists_.AddToTIF(image, page); });
}

void TpvImage::InsertTIF(const std::string& source, const std::string& dest, int32_t page) {
  WithWorkingCopy([&](TicBitmap& image) { image.InsertIntoTIF(source, dest, page); });
}

bool TpvImage::PostImage(const TUploadTarget& target) {
  // The post's HTTP status is stored in PostReturnCode_.
  return upload_.Post(target, page_lists_, document_, jpeg_quality_, UseLZW_, PostReturnCode_);
}

// --- dialogs ---

bool TpvImage::LoadDialog() {
  const std::optional<std::string> file_name = AskFileToOpen(this);
  if (file_name) LoadFromFile(*file_name);
  // The result is true whenever a name was chosen; a failing load throws instead.
  return file_name.has_value();
}

bool TpvImage::SaveDialog() {
  // The dialog starts from the last loaded or saved name.
  const std::optional<std::string> file_name = AskFileToSave(this, last_file_name_);
  if (file_name) SaveToFile(*file_name);
  return file_name.has_value();
}

// --- painting ---

QImage TpvImage::Render() {
  // The frame is in device pixels, and its background shows in any area the image does not cover.
  QImage frame(std::max(1, ClientWidth()), std::max(1, ClientHeight()), QImage::Format_RGB32);
  frame.fill(kBarFace);
  // During a layout, sizes and bar states can disagree, so only the background is painted.
  if (!relayouting_) RenderSurface(frame);
  return frame;
}

void TpvImage::RenderSurface(QImage& frame) {
  QPainter painter(&frame);
  const int cw = frame.width(), ch = frame.height();
  if (!document_.Loaded()) {
    painter.setPen(QPen(kNoImageFrame, 1, Qt::DotLine));
    painter.setBrush(kBarFace);
    painter.drawRect(0, 0, cw - 1, ch - 1);
    return;
  }
  std::unique_ptr<TicBitmap> exported;
  const TicBitmap* source = document_.Image();
  // When the document has an export original, that original is painted, through a copy whose
  // palette and colour format are set again.
  if (const TicBitmap* original = document_.ExportOriginal()) {
    exported = std::make_unique<TicBitmap>(*original);
    exported->CopyPaletteFrom(*original);
    exported->UpdateColorFormat();
    source = exported.get();
  }
  const QRect surface(0, 0, SurfaceWidth(), SurfaceHeight());
  int drawn_w, drawn_h;
  painter.setClipRect(surface);
  if (zoom_ == 100) {
    // At 100 percent the image is drawn shifted by the scroll positions, clipped to the surface.
    painter.drawImage(-ScrollBarHorizPos(), -ScrollBarVertPos(), plat::ToQImage(*source));
    drawn_w = source->Width();
    drawn_h = source->Height();
  } else {
    // RenderZoomed opens its own painter on the frame, and a paint device takes only one active
    // painter, so this one is ended first.
    painter.end();
    RenderZoomed(*source, frame);
    painter.begin(&frame);
    drawn_w = display_buffer_.Width();
    drawn_h = display_buffer_.Height();
  }
  painter.end();
  // The selection outline and rubber band are drawn after the pixels, so they invert what is
  // shown.
  DrawSelectionOutline(*source, surface, frame);
  if (const std::optional<TRubberBand> band = selection_->Band())
    InvertDottedOutline(frame, surface, band->box, band->ellipse);
  painter.begin(&frame);
  painter.setPen(kBarFace);
  painter.setBrush(kBarFace);
  // For example, drawn_w 500 with a visible vertical bar of kBarThickness leaves the area right of
  // 500 + kBarThickness, which is filled with the bar face.
  const int w = drawn_w + (vert_->isVisible() ? kBarThickness : 0);
  if (w < cw) painter.drawRect(w, 0, cw - w, ch);
  const int h = drawn_h + (horz_->isVisible() ? kBarThickness : 0);
  if (h < ch) painter.drawRect(0, h, cw, ch - h);
}

void TpvImage::RenderZoomed(const TicBitmap& source, QImage& frame) {
  const int bw = SurfaceWidth(), bh = SurfaceHeight();
  const double f = zoom_ / 100;
  const int h = ScrollBarHorizPos(), v = ScrollBarVertPos();
  const int sw = source.Width(), sh = source.Height();
  // An empty surface or image leaves the buffer and the frame as they were.
  if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return;
  const bool halftone = source.ColorFormat == cfMonoBW && zoom_ < 100 && scale_to_gray_;
  if (halftone) {
    // Averages the black and white pixels under each buffer pixel into a grey.
    display_buffer_.SetPixelFormat(plat::TPixelFormat::pf8bit);
    display_buffer_.SetSize(bw, bh);
    // Each index holds its own grey, so a computed average can be stored directly as the index.
    plat::TColorTable ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    display_buffer_.SetColorTable(ramp);
    // x0 and y0 are the source pixel at the scroll position; span_w and span_h count the source
    // pixels the surface covers.
    const int x0 = static_cast<int>(h / f), y0 = static_cast<int>(v / f);
    const double span_w = std::trunc(bw * 100 / zoom_), span_h = std::trunc(bh * 100 / zoom_);
    // Palette entry 1 gives the grey of set bits and entry 0 that of clear ones, with 255 and 0
    // when the palette has no such entry.
    const uint8_t white = source.Palette().size() > 1 ? source.Palette()[1].rgbGreen : 255;
    const uint8_t black = source.Palette().empty() ? 0 : source.Palette()[0].rgbGreen;
    for (int r = 0; r < bh; ++r) {
      const int ya = std::min(sh - 1, y0 + static_cast<int>(r * span_h / bh));
      const int yb = std::clamp(y0 + static_cast<int>((r + 1) * span_h / bh), ya + 1, sh);
      uint8_t* out = display_buffer_.ScanLine(r);
      for (int i = 0; i < bw; ++i) {
        const int xa = std::min(sw - 1, x0 + static_cast<int>(i * span_w / bw));
        // Each buffer pixel averages at least one source pixel: at zoom 25 with bw 100 and no
        // scroll, column 0 averages source columns 0..3.
        const int xb = std::clamp(x0 + static_cast<int>((i + 1) * span_w / bw), xa + 1, sw);
        int64_t sum = 0;
        for (int y = ya; y < yb; ++y)
          for (int x = xa; x < xb; ++x) sum += IndexAt(source.ScanLine(y), x, 1) ? white : black;
        out[i] = static_cast<uint8_t>(sum / (int64_t{yb - ya} * (xb - xa)));
      }
    }
  } else {
    const int bits = plat::BitsPerPixel(source.PixelFormat());
    display_buffer_.SetPixelFormat(source.PixelFormat());
    display_buffer_.SetSize(bw, bh);
    display_buffer_.SetColorTable(source.Palette());
    for (int r = 0; r < bh; ++r) {
      // Nearest neighbour: at zoom 200 with v = 10, row 3 reads source row trunc(13 / 2) = 6; rows
      // past the end repeat the last row.
      const int sy = std::min(sh - 1, static_cast<int>(std::trunc((v + r) / f)));
      const uint8_t* from = source.ScanLine(sy);
      uint8_t* to = display_buffer_.ScanLine(r);
      for (int i = 0; i < bw; ++i) {
        const int sx = std::min(sw - 1, static_cast<int>(std::trunc((h + i) / f)));
        CopyPixel(from, sx, to, i, bits);
      }
    }
  }
  QPainter painter(&frame);
  painter.drawImage(0, 0, plat::ToQImage(display_buffer_));
}

void TpvImage::DrawSelectionOutline(const TicBitmap& source, const QRect& surface, QImage& frame) {
  if (!selection_visible_ || source.SelectionShape() == ssNone) return;
  const int h = ScrollBarHorizPos(), v = ScrollBarVertPos();
  const TSelectionBounds& bounds = source.SelectionBounds();
  // Bounds are inclusive, so the outline runs to the zoomed start of the next pixel minus one:
  // left 10, right 19 at zoom 200 give x 20..39.
  const int x1 = Zoomed(bounds.left, zoom_) - h, y1 = Zoomed(bounds.top, zoom_) - v;
  // The right and bottom edges are outside the shape, as on the original canvas.
  const int x2 = Zoomed(bounds.right + 1, zoom_) - h - 1;
  const int y2 = Zoomed(bounds.bottom + 1, zoom_) - v - 1;
  InvertDottedOutline(frame, surface, QRect(QPoint(x1, y1), QPoint(x2, y2)),
                      source.SelectionShape() == ssEllipse);
}

void TpvImage::paintEvent(QPaintEvent*) {
  QImage frame = Render();
  // With the ratio set, the device-pixel frame maps one-to-one onto the widget's physical pixels.
  frame.setDevicePixelRatio(DevicePixelRatio());
  QPainter painter(this);
  painter.drawImage(0, 0, frame);
}

void TpvImage::resizeEvent(QResizeEvent*) {
  // Relayout's own resize must not start a second layout.
  if (!relayouting_) Relayout();
}

// --- mouse ---

bool TpvImage::HandleMouse(QMouseEvent* event, QPoint pos, bool from_surface) {
  const double dpr = DevicePixelRatio();
  // Coordinates are reported to the host in device pixels, like every other size this control
  // gives.
  const TMouseArgs args{MouseButtonCode(event->button()),
                        ShiftStateCode(event->buttons(), event->modifiers()),
                        static_cast<int32_t>(std::lround(pos.x() * dpr)),
                        static_cast<int32_t>(std::lround(pos.y() * dpr))};
  // The surface's press, move and release handlers are the mouse selection's while it runs;
  // click and double click stay the host's.
  const auto to_handler = [&](void (TMouseSelection::*selection_handler)(const TMouseArgs&),
                              const auto& host_event) {
    if (from_surface && selection_->Running()) {
      (selection_.get()->*selection_handler)(args);
    } else {
      host_event();
    }
  };
  const auto mouse_down = [&] {
    to_handler(&TMouseSelection::MouseDown,
               [&] { FireHost(OnMouseDown, args.button, args.shift, args.x, args.y); });
  };
  const QPointer<TpvImage> alive(this);
  switch (event->type()) {
    case QEvent::MouseMove:
      to_handler(&TMouseSelection::MouseMove,
                 [&] { FireHost(OnMouseMove, args.shift, args.x, args.y); });
      break;
    case QEvent::MouseButtonPress:
      // Any left press, on the control, the surface or a bar, arms a click; other buttons disarm
      // it.
      press_inside_ = event->button() == Qt::LeftButton;
      mouse_down();
      break;
    case QEvent::MouseButtonRelease:
      // A click needs the left release inside the control's area; OnClick fires before OnMouseUp.
      if (press_inside_ && event->button() == Qt::LeftButton && rect().contains(pos)) {
        press_inside_ = false;
        FireHost(OnClick);
        // If the click handler deleted the control, OnMouseUp is not sent.
        if (!alive) break;
      }
      to_handler(&TMouseSelection::MouseUp,
                 [&] { FireHost(OnMouseUp, args.button, args.shift, args.x, args.y); });
      break;
    case QEvent::MouseButtonDblClick:
      FireHost(OnDblClick);
      // Qt sends a double click in place of the second press, so a mouse down follows OnDblClick.
      if (alive) mouse_down();
      break;
    default:
      // Other event types are not mouse events this control reports.
      return false;
  }
  return true;
}

void TpvImage::mousePressEvent(QMouseEvent* event) {
  HandleMouse(event, event->position().toPoint(), false);
}
void TpvImage::mouseReleaseEvent(QMouseEvent* event) {
  HandleMouse(event, event->position().toPoint(), false);
}
void TpvImage::mouseMoveEvent(QMouseEvent* event) {
  HandleMouse(event, event->position().toPoint(), false);
}
void TpvImage::mouseDoubleClickEvent(QMouseEvent* event) {
  HandleMouse(event, event->position().toPoint(), false);
}

bool TpvImage::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = qobject_cast<QScrollBar*>(watched);
  if (bar && (bar == horz_ || bar == vert_)) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Reported in control coordinates (a vertical bar adds its left, a horizontal one its
        // top); the bar still handles the event itself, unless the host deleted the control.
        const QPointer<TpvImage> alive(this);
        HandleMouse(mouse, bar->mapToParent(mouse->position().toPoint()), false);
        // Returning true stops the event from reaching a bar whose control is gone.
        if (!alive) return true;
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pictavo
