/*
 * Keeps a list of collapsible groups of items and draws them onto an off-screen canvas_ image;
 * paintEvent only copies the damaged part of that image to the screen. Every model change ends in
 * Repaint. Repaint lays the pane out through ArrangePane with a measuring callback, applies the
 * result to the scroll bar and reads the colour scheme. It then paints the background, the special
 * group, the numbered groups and the details group, in that order. Each part is first offered to
 * the theme through m_DrawRequest, and a plain system-colour fallback runs whenever bThemed comes
 * back false. Numbered groups and items live at vector index 1 upward, with slot 0 unused, and
 * errors go to sink_.
 */
#include "app/controls/task_pane.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <limits>

#include "app/controls/desktop_theme.h"
#include "app/controls/image_list.h"
#include "app/controls/property_bag.h"
#include "app/controls/task_pane_colours.h"
#include "app/controls/task_pane_strip.h"
#include "platform/graphics/system_colors.h"

namespace velmora {
namespace {

// Counts and indices are int16_t, so AddGroup and AddItem refuse with kOverflow once a count
// reaches this value, 32767.
constexpr int16_t kMaxCount = std::numeric_limits<int16_t>::max();

using namespace pane_colours;

// Every message that ShowPaneError sends to sink_ uses this caption, and its text starts with the
// lead line.
const char* const kErrorCaption = "ucTaskPane";
const char* const kErrorLead = "An Error has ocurred!\r\n";

// Keys under which ReadProperties and WriteProperties store the font family, the character set and
// the theme-text flag.
const QString kFontNameKey = QStringLiteral("FontName");
const QString kFontCharsetKey = QStringLiteral("FontCharset");
const QString kUxThemeTextKey = QStringLiteral("UxThemeText");

// A header keeps this much of its right end for its expand button; a normal group's caption
// starts at most kMostCaptionIndent pixels into the header (the hand-made looks and the plain one).
constexpr int kButtonRoom = 25;
constexpr int kMostCaptionIndent = 12;
// The layout keeps a header this far from either side of the pane.
constexpr int kHeaderMargin = 8;

// Builds a rectangle from its edges, with the right and bottom edges exclusive: left 10 and right
// 30 give a width of 20.
QRect EdgesRect(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// A caption on one line, vertically centred, cut at a word with an ellipsis when too long.
void DrawCaption(QPainter& painter, const QRect& rect, const QString& caption) {
  // The width available is the whole rect's width, and a caption that fits is drawn unchanged.
  const QString shown = painter.fontMetrics().elidedText(caption, Qt::ElideRight, rect.width());
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The item colour of a drawing state, or nothing to keep the current one.
std::optional<QColor> ItemColour(int state) {
  // State 0, which Repaint passes for every item, and any unknown state leave textColour_ as the
  // last drawing left it.
  switch (state) {
    case 1:
      return SysColour(kButtonText);
    case 2:
      return SysColour(kHighlight);
    case 3:
      return SysColour(kGradientActiveCaption);
    case 4:
      return SysColour(kGreyText);
    default:
      return std::nullopt;
  }
}

// The plain expand button: a frame raised when hot, sunken when pressed, invisible otherwise,
// around two chevrons pointing up (expanded) or down.
void DrawPlainButton(QPainter& painter, QPoint at, int state, bool expanded, const QColor& neutral,
                     const QColor& chevrons) {
  // States other than 2 and 3 draw the frame in the neutral colour, the header's own fill, so the
  // frame disappears. State 3 puts the highlight on the bottom and right edges and the shadow on
  // the top and left; state 2 swaps them.
  QColor a = neutral, b = neutral;
  if (state == 3) {
    a = SysColour(kButtonHighlight);
    b = SysColour(kButtonShadow);
  } else if (state == 2) {
    a = SysColour(kButtonShadow);
    b = SysColour(kButtonHighlight);
  }
  painter.save();
  painter.translate(at);
  // Antialiasing is off so that the one-pixel lines land on whole pixels.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(a);
  painter.drawLine(4, 20, 20, 20);
  painter.drawLine(20, 4, 20, 20);
  painter.setPen(b);
  painter.drawLine(4, 4, 4, 20);
  painter.drawLine(4, 4, 20, 4);
  painter.setPen(chevrons);
  // Draws two chevrons, the second 4 pixels lower; each chevron is two pairs of lines one pixel
  // apart, giving a two-pixel stroke.
  for (const int shift : {0, 4}) {
    if (expanded) {
      painter.drawLine(9, 11 + shift, 13, 7 + shift);
      painter.drawLine(10, 11 + shift, 13, 8 + shift);
      painter.drawLine(15, 11 + shift, 11, 7 + shift);
      painter.drawLine(14, 11 + shift, 11, 8 + shift);
    } else {
      painter.drawLine(9, 8 + shift, 13, 12 + shift);
      painter.drawLine(10, 8 + shift, 13, 11 + shift);
      painter.drawLine(15, 8 + shift, 11, 12 + shift);
      painter.drawLine(14, 8 + shift, 11, 11 + shift);
    }
  }
  painter.restore();
}

// An object's class name without its namespace.
QString TypeName(const QObject& object) {
  // "velmora::ImageList" becomes "ImageList"; a name without "::" is returned whole.
  const QString name = QString::fromLatin1(object.metaObject()->className());
  const qsizetype cut = name.lastIndexOf(QLatin1String("::"));
  return cut < 0 ? name : name.mid(cut + 2);
}

// A stored number, or nothing when the value is absent or no number.
std::optional<int> StoredNumber(const QVariant& value) {
  if (!value.isValid()) return std::nullopt;
  // A stored boolean reads as -1 for true and 0 for false, matching the -1 default that
  // ReadProperties treats as "on".
  if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? -1 : 0;
  bool isNumber = false;
  const double number = value.toDouble(&isNumber);
  // Written so that a value that is not a number (NaN) fails too.
  if (!isNumber ||
      !(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

}  // namespace

// A string alternative is returned as it is, and any numeric one goes through QString::number, so
// 3 becomes "3".
QString PaneArg::ToText() const {
  return std::visit(
      [](const auto& value) -> QString {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>) {
          return value;
        } else {
          return QString::number(value);
        }
      },
      value_);
}

// The pane is opaque because paintEvent always covers the damaged area from canvas_. Mouse
// tracking makes moves arrive even with no button held. The scroll bar stays hidden until a layout
// shows it, and the default sink_ shows a modal critical message box.
ucTaskPane::ucTaskPane(QWidget* parent, bool userMode) : QWidget(parent), userMode_(userMode) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  WatchContainer(parent);
  m_ScrollBar = new QScrollBar(Qt::Vertical, this);
  m_ScrollBar->hide();
  connect(m_ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
    // The value fits int16_t because ApplyLayout sets the range from the layout's scrollMaximum.
    m_iScrollValue = static_cast<int16_t>(value);
    Repaint();
  });
  textColour_ = SysColour(kButtonText);
  sink_ = [this](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    box.exec();
  };
}

// The message hook is dropped first, then the event filter is taken off the container.
ucTaskPane::~ucTaskPane() {
  hook_.reset();
  WatchContainer(nullptr);
}

void ucTaskPane::Refresh() {
  Repaint();
}

// --- Stored properties and lifecycle ---

void ucTaskPane::ReadProperties(const PropertyBag& bag) {
  // The pane docks left before anything else is read, so it already spans the container's height.
  DockLeft();
  // Without a container, the application font's family is both the default name and the fallback.
  const QString containerFont = (container_ ? container_->font() : QApplication::font()).family();
  const QString name = bag.ReadProperty(kFontNameKey, containerFont).toString();
  // An empty name, or a family the font database does not know, falls back to the container's
  // family.
  SetFont(QFont(!name.isEmpty() && QFontDatabase::hasFamily(name) ? name : containerFont));
  // An absent character set keeps the one the pane has; a damaged one reads as 0.
  if (bag.Contains(kFontCharsetKey)) {
    const int charset = StoredNumber(bag.ReadProperty(kFontCharsetKey)).value_or(0);
    // A number outside the int16_t range becomes 0: 70000 narrows to 4464, fails the comparison
    // and stores 0.
    m_iFontCharset = charset == static_cast<int16_t>(charset) ? static_cast<int16_t>(charset) : 0;
  }
  // An absent or non-numeric value reads as -1 and turns theme text on; only a stored 0 or false
  // turns it off.
  SetUseUxThemeText(StoredNumber(bag.ReadProperty(kUxThemeTextKey)).value_or(-1) != 0);
  // The hook, and with it wheel and theme handling, is installed only in user mode.
  if (userMode_) InstallHook();
}

void ucTaskPane::WriteProperties(PropertyBag& bag) const {
  // The family is written against kDefaultFontName and the theme-text flag against true as
  // defaults; the character set is written without one.
  bag.WriteProperty(kFontNameKey, font().family(), QString::fromLatin1(kDefaultFontName));
  bag.WriteProperty(kFontCharsetKey, int{m_iFontCharset});
  bag.WriteProperty(kUxThemeTextKey, m_bUseUxThemeText, true);
}

void ucTaskPane::InstallHook() {
  // Calling this again does nothing while a hook exists, so the four event types are hooked once.
  if (hook_) return;
  hook_ = std::make_unique<MessageHook>(*this);
  hook_->HookWindow(this);
  for (const QEvent::Type type :
       {QEvent::ThemeChange, QEvent::StyleChange, QEvent::PaletteChange, QEvent::Wheel}) {
    hook_->HookMessage(this, type, MessageHook::kAfter);
  }
}

// Handles the events hooked by InstallHook: wheel events go to Wheel, and every other hooked type
// is a theme, style or palette change.
void ucTaskPane::zSubclass_Proc(bool, bool&, int&, QWidget*, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    Wheel(*static_cast<QWheelEvent*>(event));
    return;
  }
  // A colour or theme change: the scheme is read again by the repaint.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  Repaint();
}

// The pane stands at its container's left edge and takes the container's height, also when
// the container is resized later.
void ucTaskPane::DockLeft() {
  // The flag makes eventFilter re-dock the pane on every later container resize.
  dockedLeft_ = true;
  if (container_) setGeometry(0, 0, width(), container_->height());
}

// Moves the event filter from the old container to the new one; a null container just removes it.
void ucTaskPane::WatchContainer(QWidget* container) {
  if (container_) container_->removeEventFilter(this);
  container_ = container;
  if (container_) container_->installEventFilter(this);
}

bool ucTaskPane::event(QEvent* event) {
  // A new parent becomes the watched container before the base class handles the event.
  if (event->type() == QEvent::ParentChange) WatchContainer(parentWidget());
  return QWidget::event(event);
}

// Container events are never consumed: a resize re-docks the pane when it is docked left, and a
// font change repaints. Any other watched widget is a child panel and goes to ChildEvent.
bool ucTaskPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == container_) {
    if (event->type() == QEvent::Resize && dockedLeft_) DockLeft();
    if (event->type() == QEvent::FontChange) Repaint();
    return false;
  }
  if (auto* panel = qobject_cast<QWidget*>(watched)) return ChildEvent(panel, event);
  return false;
}

void ucTaskPane::showEvent(QShowEvent*) {
  // Repaint does nothing while m_bUpdates is false, and each showing turns it on again, even after
  // DisableUpdates(true).
  m_bUpdates = true;
  Repaint();
}

// --- Layout and painting ---

void ucTaskPane::resizeEvent(QResizeEvent*) {
  Repaint();
}

void ucTaskPane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // All drawing happens earlier in Repaint; this only copies the damaged rectangle of canvas_ to
  // the screen.
  painter.drawImage(event->rect(), canvas_, event->rect());
}

void ucTaskPane::Invalidate(const BarRect& rect) {
  update(rect.ToQRect());
}

void ucTaskPane::SetBold(bool bold) {
  paintFont_.setBold(bold);
}

void ucTaskPane::SetUnderline(bool underline) {
  paintFont_.setUnderline(underline);
}

// Returns the height of the text word-wrapped between left and right in paintFont_, so two lines
// at 15-pixel spacing give 30. A span of zero or less is widened to 1 pixel.
int ucTaskPane::MeasureText(int left, int right, const QString& text) {
  const QFontMetrics metrics(paintFont_);
  return metrics
      .boundingRect(QRect(left, 0, std::max(1, right - left), height()), Qt::TextWordWrap, text)
      .height();
}

int ucTaskPane::HeaderWidthFor(const QString& caption) const {
  QFont bold = font();
  bold.setBold(true);
  // For example, a caption 100 pixels wide in bold needs 12 + 100 + 25 = 137 pixels.
  return kMostCaptionIndent + QFontMetrics(bold).horizontalAdvance(caption) + kButtonRoom;
}

int ucTaskPane::PaneWidthForHeader(int headerWidth) const {
  // Adds a margin of 8 on each side plus the scroll bar: a 137-pixel header with a 17-pixel bar
  // gives 170.
  return kHeaderMargin + headerWidth + kHeaderMargin + m_ScrollBar->sizeHint().width();
}

// Gives ArrangePane a single-line width for plain or bold text and a wrapped height. The height
// callback changes the bold state of paintFont_, which is why Repaint resets it after the layout.
TextMeasurer ucTaskPane::Measurer() {
  return {[this](const QString& text, bool bold) {
            QFont font = paintFont_;
            font.setBold(bold);
            return QFontMetrics(font).horizontalAdvance(text);
          },
          [this](int left, int right, const QString& text, bool bold) {
            SetBold(bold);
            return MeasureText(left, right, text);
          }};
}

void ucTaskPane::ApplyLayout(const PaneLayout& layout) {
  m_lUsableWidth = layout.usableWidth;
  m_rcDetailsText = layout.detailsText;
  // Signals are blocked because valueChanged is connected to Repaint, which calls this method;
  // setting the range or value would otherwise start a repaint inside a repaint.
  const QSignalBlocker quiet(m_ScrollBar);
  m_ScrollBar->setGeometry(width() - m_ScrollBar->sizeHint().width(), 0,
                           m_ScrollBar->sizeHint().width(), height());
  m_ScrollBar->setSingleStep(4);
  // One page is the pane's full height, and the bar sits at the right edge over the full height.
  m_ScrollBar->setPageStep(height());
  m_ScrollBar->setRange(0, layout.scrollMaximum);
  m_ScrollBar->setVisible(layout.scrollBarVisible);
  m_iScrollValue = layout.scrollValue;
  m_ScrollBar->setValue(m_iScrollValue);
}

void ucTaskPane::Repaint() {
  // A zero-sized pane or one with updates off keeps its old canvas and schedules nothing.
  if (!m_bUpdates || width() <= 0 || height() <= 0) return;
  ++fullRepaints_;
  // The canvas is reallocated only when the pane's size changes.
  if (canvas_.size() != size()) canvas_ = QImage(size(), QImage::Format_RGB32);
  paintFont_ = font();
  SetBold(false);
  PaneGeometry geometry;
  geometry.fullWidth = width();
  geometry.fullHeight = height();
  geometry.scrollBarWidth = m_ScrollBar->sizeHint().width();
  // The current visibility of the bar goes into the layout, so the layout decides with the usable
  // width the pane has now.
  geometry.scrollBarVisible = m_ScrollBar->isVisibleTo(this);
  geometry.scrollValue = m_iScrollValue;
  geometry.paneVisible = isVisible();
  geometry.updates = m_bUpdates;
  ApplyLayout(ArrangePane(model_, geometry, Measurer()));
  SetBold(false);

  DetectScheme();
  DrawPaneBackground();
  if (model_.m_bSpecialGroup) {
    DrawSpecialHeader();
    BarGroup& special = model_.m_SpecialGroup;
    if (special.bExpanded) {
      {
        QPainter painter(&canvas_);
        DrawBody(painter, special, true);
      }
      for (int i = 1; i <= special.iItemCount; ++i) DrawItem(kSpecialGroupCode, i, 0);
    }
  }
  for (int n = 1; n <= model_.m_GroupCount; ++n) {
    BarGroup& group = model_.m_Groups[static_cast<size_t>(n)];
    DrawGroupHeader(n);
    // A group that holds a child widget draws no items: an expanded one shows the child through
    // PaintChild, and a collapsed one hides it.
    if (group.pChild) {
      if (group.bExpanded) {
        PaintChild(group);
      } else {
        group.pChild->hide();
      }
      continue;
    }
    if (!group.bExpanded) continue;
    {
      QPainter painter(&canvas_);
      DrawBody(painter, group, false);
    }
    for (int i = 1; i <= group.iItemCount; ++i) DrawItem(n, i, 0);
  }
  if (model_.m_bDetailsGroup) {
    DrawDetailsHeader();
    if (model_.m_DetailsGroup.bExpanded) DrawDetailsBody();
  }
  // Schedules one full copy of the finished canvas to the screen.
  update();
}

// --- Colour schemes ---

void ucTaskPane::DetectScheme() {
  // Later methods compare this string: "Classic" when no visual style is active, otherwise the
  // active scheme's name.
  m_sScheme = VisualStyleActive() ? ColorSchemeName() : QStringLiteral("Classic");
}

// Draws the part described by m_DrawRequest and reports through bThemed whether the theme drew it.
// bThemed is false for "Classic" or when DrawExplorerBarPart draws nothing, and callers then draw
// their plain fallback. The caption, if any, is drawn over the themed part.
bool ucTaskPane::DrawThemePart(QPainter& painter) {
  DrawRequest& request = m_DrawRequest;
  request.bThemed = false;
  if (m_sScheme == QLatin1String("Classic")) return false;
  request.bThemed = true;
  const QRect& r = request.rect;
  painter.save();
  painter.setClipRect(r);
  const bool drawn = DrawExplorerBarPart(painter, this, request.lPart, request.lState, r);
  painter.restore();
  if (!drawn) {
    request.bThemed = false;
    return false;
  }
  if (!request.sText.isEmpty()) {
    const QRect content = ExplorerBarContentRect(request.lPart, r);
    // QRect's right and bottom are inclusive, so left + width and bottom + 1 give exclusive edges.
    // A rect at x 8 that is 200 wide ends at 208, minus lTextMargin.
    const QRect caption = EdgesRect(content.left() + request.lTextIndent, r.top(),
                                    r.left() + r.width() - request.lTextMargin, r.bottom() + 1);
    const bool specialHead = request.lPart == kSpecialGroupHead;
    painter.setFont(paintFont_);
    if (m_bUseUxThemeText) {
      const QString shown =
          painter.fontMetrics().elidedText(request.sText, Qt::ElideRight, caption.width());
      style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignVCenter, palette(), true,
                            shown, specialHead ? QPalette::HighlightedText : QPalette::ButtonText);
    } else {
      const QColor highlight = palette().color(QPalette::Highlight);
      // The normal state uses the palette's highlight and every other state a softened one, while
      // a special head always uses HighlightedText.
      QColor colour = request.lState == kStateNormal
                          ? highlight
                          : ToQColor(SoftColor(plat::RGB(static_cast<uint8_t>(highlight.red()),
                                                         static_cast<uint8_t>(highlight.green()),
                                                         static_cast<uint8_t>(highlight.blue()))));
      if (specialHead) colour = palette().color(QPalette::HighlightedText);
      painter.setPen(colour);
      DrawCaption(painter, caption, request.sText);
    }
    textColour_ = SysColour(kButtonText);
  }
  update(r);
  return true;
}

// Leaves bThemed and lTextMargin as they are; bThemed is set only by DrawThemePart and
// DrawPaneBackground.
void ucTaskPane::SetRequest(int part, int state, const QRect& rect, const QString& text,
                            int indent) {
  m_DrawRequest.lPart = part;
  m_DrawRequest.lState = state;
  m_DrawRequest.rect = rect;
  m_DrawRequest.sText = text;
  m_DrawRequest.lTextIndent = indent;
}

void ucTaskPane::DrawPaneBackground() {
  QPainter painter(&canvas_);
  // In "Classic" the window colour fills the canvas; in other schemes a background the theme fails
  // to draw gets no fallback here.
  if (m_sScheme == QLatin1String("Classic")) {
    m_DrawRequest.bThemed = false;
    painter.fillRect(canvas_.rect(), SysColour(kWindow));
    return;
  }
  SetRequest(kPaneBackground, kStateNormal, canvas_.rect(), QString(), 32);
  DrawThemePart(painter);
}

// Metallic headers and non-special HomeStead headers get a hand-made gradient instead of the
// theme, and every other case returns nothing and is themed. The indent of 36 on the special head
// leaves room for its 32-pixel icon. The caption colour depends on whether the group is hot.
std::optional<ucTaskPane::HandLook> ucTaskPane::HandHeaderLook(const BarGroup& group,
                                                               bool special) const {
  const bool metallic = m_sScheme == QLatin1String("Metallic");
  const bool homestead = m_sScheme == QLatin1String("HomeStead");
  if (metallic && special) {
    return HandLook{QColor(119, 119, 146), QColor(180, 182, 199), 36,
                    SysColour(group.bHot ? kButtonFace : kButtonHighlight)};
  }
  if (metallic) {
    return HandLook{Qt::white, QColor(214, 215, 224), 12,
                    SysColour(group.bHot ? kDarkShadow : kButtonText)};
  }
  if (homestead && !special) {
    return HandLook{QColor(255, 252, 236), QColor(224, 231, 184), 12,
                    SysColour(group.bHot ? kHighlight : kDarkShadow)};
  }
  return std::nullopt;
}

// Picks the row of ButtonStrip cells used for the expand button; with no row the button is themed
// or plain.
std::optional<int> ucTaskPane::StripRow(bool special) const {
  if (m_sScheme == QLatin1String("Metallic")) return 0;
  if (m_sScheme == QLatin1String("HomeStead") && !special) return 1;
  return std::nullopt;
}

// Draws a group header with a bold caption. The hand-made branch does not touch bThemed, so
// whether the plain fill below also runs depends on the last themed draw. plainIndent places the
// caption in the plain fallback only.
void ucTaskPane::DrawHeader(BarGroup& group, bool special, int plainIndent) {
  SetUnderline(false);
  SetBold(true);
  QPainter painter(&canvas_);
  painter.setFont(paintFont_);
  const BarRect& r = group.rcHeader;
  if (const std::optional<HandLook> look = HandHeaderLook(group, special)) {
    // Three passes of the gradient leave the two top corners cut off by two pixels.
    FillGradient(painter, look->from, look->to, 0, r.left + 2, r.top, r.Width() - 4, r.Height());
    FillGradient(painter, look->from, look->to, 0, r.left + 1, r.top + 1, r.Width() - 2,
                 r.Height() - 1);
    FillGradient(painter, look->from, look->to, 0, r.left, r.top + 2, r.Width(), r.Height() - 2);
    painter.setPen(look->caption);
    DrawCaption(painter, EdgesRect(r.left + look->indent, r.top, r.right - kButtonRoom, r.bottom),
                group.sCaption);
    textColour_ = SysColour(kButtonText);
    // Leaves paintFont_ underlined and not bold, the state items are drawn in.
    SetUnderline(true);
    SetBold(false);
  } else {
    SetRequest(special ? kSpecialGroupHead : kNormalGroupHead, group.iState, r.ToQRect(),
               group.sCaption, special ? 36 : 0);
    DrawThemePart(painter);
  }
  if (!m_DrawRequest.bThemed) {
    painter.fillRect(r.ToQRect(), SysColour(special ? kHighlight : kButtonFace));
    painter.setPen(SysColour(special ? kHighlightText : kButtonText));
    DrawCaption(painter, EdgesRect(r.left + plainIndent, r.top, r.right - kButtonRoom, r.bottom),
                group.sCaption);
    // The plain special head keeps black as the text colour for later drawing, not the
    // HighlightText its caption used.
    textColour_ = special ? QColor(Qt::black) : SysColour(kButtonText);
  }
  DrawExpandButton(painter, group, special);
  if (special && !model_.m_SpecialIcon.isNull()) {
    // The icon is 32 pixels square at x 12 and starts 8 pixels above the header, so it gets its
    // own update below.
    painter.drawPixmap(QRect(12, r.top - 8, 32, 32), model_.m_SpecialIcon);
  }
  Invalidate(r);
  if (special) update(QRect(12, r.top - 8, 32, 32));
}

void ucTaskPane::DrawExpandButton(QPainter& painter, const BarGroup& group, bool special) {
  // The 24-pixel button sits 32 pixels left of the usable width's right edge, level with the
  // header's top.
  const QPoint at(m_lUsableWidth - 32, group.rcHeader.top);
  if (const std::optional<int> row = StripRow(special)) {
    painter.drawImage(
        at + QPoint(4, 4), ButtonStrip(),
        QRect(StripCell(*row, special, group.bExpanded), QSize(kStripCell, kStripCell)));
  } else {
    // An expanded group uses the part just before the collapsed one, so one code gives both
    // pictures.
    const int collapsed = special ? kSpecialGroupExpand : kNormalGroupExpand;
    SetRequest(group.bExpanded ? collapsed - 1 : collapsed, group.iState, QRect(at, QSize(24, 24)),
               QString(), 0);
    DrawThemePart(painter);
  }
  if (!m_DrawRequest.bThemed) {
    DrawPlainButton(painter, at, group.iState, group.bExpanded,
                    SysColour(special ? kHighlight : kButtonFace),
                    SysColour(special ? kWindow : kButtonText));
  }
  update(QRect(at, QSize(24, 24)));
}

void ucTaskPane::DrawGroupHeader(int n) {
  // A number outside 1..m_GroupCount draws nothing.
  if (n < 1 || n > model_.m_GroupCount) return;
  DrawHeader(model_.m_Groups[static_cast<size_t>(n)], false, kMostCaptionIndent);
}

void ucTaskPane::DrawSpecialHeader() {
  DrawHeader(model_.m_SpecialGroup, true, 36);
}

void ucTaskPane::DrawDetailsHeader() {
  DrawHeader(model_.m_DetailsGroup, false, 4);
}

// Draws the body below a header, as wide as the header and lBodyHeight tall. Metallic and
// HomeStead fill it by hand with a white frame, other schemes ask the theme, and an unthemed body
// gets a frame in the header's colour. The special group's background picture is then ANDed over
// it.
void ucTaskPane::DrawBody(QPainter& painter, const BarGroup& group, bool special) {
  const QRect body(group.rcHeader.left, group.rcHeader.bottom, group.rcHeader.Width(),
                   group.lBodyHeight);
  const bool metallic = m_sScheme == QLatin1String("Metallic");
  if (metallic || m_sScheme == QLatin1String("HomeStead")) {
    painter.fillRect(body.adjusted(0, 0, -1, 0),
                     metallic ? QColor(240, 241, 245) : QColor(246, 246, 236));
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(body.adjusted(0, 0, -2, -1));
  } else {
    SetRequest(special ? kSpecialGroupBody : kNormalGroupBody, kStateNormal, body, QString(), 0);
    DrawThemePart(painter);
  }
  if (!m_DrawRequest.bThemed) {
    painter.setPen(SysColour(special ? kHighlight : kButtonFace));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(body.adjusted(0, 0, -1, -1));
  }
  if (special && !model_.m_SpecialBackground.isNull()) {
    painter.save();
    // With AND, white pixels of the picture leave the body unchanged and darker ones darken it; it
    // is inset 1 pixel so the frame stays.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawPixmap(body.adjusted(1, 1, -1, -1), model_.m_SpecialBackground);
    painter.restore();
  }
  update(body);
}

plat::TColor ucTaskPane::SoftColor(plat::TColor lColor) const {
  // Moves each channel toward white without passing 255: 0 gives 76, 128 gives 166 and 255 stays
  // 255.
  const auto soften = [](int v) { return static_cast<uint8_t>(v + 76 - 19 * ((v + 32) / 64)); };
  return plat::RGB(soften(plat::GetRValue(lColor)), soften(plat::GetGValue(lColor)),
                   soften(plat::GetBValue(lColor)));
}

// Splits a colour stored as 0x00BBGGRR: 0x00336699 gives red 153, green 102 and blue 51.
void ucTaskPane::Long2RGB(plat::TColor nColor, int& Red, int& Green, int& Blue) {
  Red = static_cast<int>(nColor & 0xFF);
  Green = static_cast<int>((nColor & 0xFF00) / 256);
  Blue = static_cast<int>((nColor & 0xFF0000) / 65536);
}

// DrawHorVer 0 runs the gradient left to right and any other value top to bottom; an empty width
// or height draws nothing.
void ucTaskPane::FillGradient(QPainter& painter, const QColor& from, const QColor& to,
                              int DrawHorVer, int Left, int Top, int Width, int Height) {
  if (Width <= 0 || Height <= 0) return;
  QLinearGradient gradient(Left, Top, DrawHorVer == 0 ? Left + Width : Left,
                           DrawHorVer == 0 ? Top : Top + Height);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(QRect(Left, Top, Width, Height), gradient);
}

bool ucTaskPane::DoGradient(plat::TColor FromColor, plat::TColor ToColor, int DrawHorVer, int Left,
                            int Top, int Width, int Height) {
  // Fails while no Repaint has yet allocated the canvas.
  if (canvas_.isNull()) return false;
  QPainter painter(&canvas_);
  FillGradient(painter, ToQColor(FromColor), ToQColor(ToColor), DrawHorVer, Left, Top, Width,
               Height);
  update(Left, Top, Width, Height);
  return true;
}

// Draws the details body: a bold title, then the wrapped text in the rect the layout chose, with
// an optional image square above the title.
void ucTaskPane::DrawDetailsBody() {
  const BarGroup& group = model_.m_DetailsGroup;
  const int sw = width();
  const int top = group.rcHeader.bottom;
  const bool image = !model_.m_DetailsImage.isNull();
  QPainter painter(&canvas_);
  DrawBody(painter, group, false);
  SetUnderline(false);
  SetBold(true);
  painter.setFont(paintFont_);
  painter.setPen(textColour_);
  const QRect title =
      image ? EdgesRect(m_rcDetailsText.left, top + 11 + sw - 128, sw - 128, top + 11 + sw)
            : EdgesRect(m_rcDetailsText.left, top + 11, sw - 32, top + 68);
  painter.drawText(title, Qt::TextWordWrap, model_.m_sDetailsTitle);
  SetBold(false);
  painter.setFont(paintFont_);
  painter.drawText(m_rcDetailsText.ToQRect(), Qt::TextWordWrap, model_.m_sDetailsText);
  Invalidate(m_rcDetailsText);
  if (image) {
    const QRect square(64, top + 8, sw - 128, sw - 128);
    painter.drawPixmap(square, model_.m_DetailsImage);
    update(square);
  }
}

void ucTaskPane::DrawItem(int code, int i, int state) {
  // Code 0 is rejected explicitly, because GroupOf would hand back the unused slot 0.
  BarGroup* group = code == kSpecialGroupCode ? &model_.m_SpecialGroup : GroupOf(code, false);
  if (group == nullptr || code == 0 || i < 1 || i > group->iItemCount) return;
  const BarItem& item = group->Items[static_cast<size_t>(i)];
  // Item text starts 20 pixels in, after the 16-pixel icon, and ends 12 pixels before the usable
  // width.
  if (const std::optional<QColor> colour = ItemColour(state)) textColour_ = *colour;
  SetUnderline(true);
  SetBold(false);
  QPainter painter(&canvas_);
  DrawItemText(painter,
               {item.rcItem.left + 20, item.rcItem.top, m_lUsableWidth - 12, item.rcItem.bottom},
               item.sCaption);
  const auto* list = qobject_cast<const ImageList*>(m_ImageList.data());
  // Icons come only from a keyed ImageList; other list kinds draw the text alone.
  if (m_ImageListKind == kKeyedImageList && list != nullptr) {
    const QPixmap icon = list->Picture(item.iIcon);
    if (!icon.isNull()) {
      const QRect place(item.rcItem.left, item.rcItem.top, 16, 16);
      painter.drawPixmap(place, icon);
      update(place);
      // Only a drawn icon puts the text colour back; without one a hover colour stays.
      textColour_ = SysColour(kButtonText);
    }
  }
}

void ucTaskPane::DrawItemText(QPainter& painter, BarRect rect, const QString& text) {
  // The bottom is reset to the wrapped text's height, so the invalidated area matches what was
  // drawn.
  rect.bottom = rect.top + MeasureText(rect.left, rect.right, text);
  painter.setFont(paintFont_);
  painter.setPen(textColour_);
  painter.drawText(rect.ToQRect(), Qt::TextWordWrap, text);
  Invalidate(rect);
}

// The key, caption and the unnamed arguments are all that is kept, and the others are ignored.
// Because slot 0 stays unused, the new group lands at index m_GroupCount + 1. Duplicate keys are
// allowed, but key lookups find the first group with that key.
PaneStatus ucTaskPane::AddGroup(const QString& sKey, const QString& sCaption, int16_t,
                                const QPixmap&, const QPixmap&, int32_t) {
  if (model_.m_GroupCount == kMaxCount) return PaneStatus::kOverflow;
  BarGroup group;
  group.sKey = sKey;
  group.sCaption = sCaption;
  model_.m_Groups.push_back(std::move(group));
  ++model_.m_GroupCount;
  Repaint();
  return PaneStatus::kOk;
}

PaneStatus ucTaskPane::AddItem(const PaneArg& Group, const QString& sKey, const QString& sCaption,
                               const std::optional<PaneArg>& iIcon) {
  // The icon is resolved first, so a bad icon key shows its error even when the group turns out to
  // be invalid.
  const int16_t icon = iIcon ? GetIconIndex(*iIcon) : int16_t{-1};
  const int16_t code = GetGroupsByKeyN(Group);
  // The details group, an unknown key and code 0 return kOk without adding anything; only an
  // out-of-range number gives kSubscriptOutOfRange.
  if (code == kDetailsGroupCode || code == kNoGroupCode || code == 0) return PaneStatus::kOk;
  BarGroup* group = code == kSpecialGroupCode ? &model_.m_SpecialGroup : GroupOf(code, false);
  if (group == nullptr) return PaneStatus::kSubscriptOutOfRange;
  if (group->iItemCount == kMaxCount) return PaneStatus::kOverflow;
  BarItem item;
  // A group given by number records its number as text, so group 2 stores "2".
  item.sGroup = code == kSpecialGroupCode ? kSpecialGroupKey : Group.ToText();
  item.sKey = sKey;
  item.iIndex = static_cast<int16_t>(group->iItemCount + 1);
  item.sCaption = sCaption;
  item.iIcon = icon;
  group->Items.push_back(std::move(item));
  ++group->iItemCount;
  Repaint();
  return PaneStatus::kOk;
}

void ucTaskPane::SetImageList(QObject* ImageListObj) {
  m_ImageList = ImageListObj;
  // A keyed ImageList is recognised by its type and the other kind by its class name; null or
  // anything else means no list.
  if (qobject_cast<ImageList*>(ImageListObj) != nullptr) {
    m_ImageListKind = kKeyedImageList;
  } else if (ImageListObj != nullptr && TypeName(*ImageListObj) == QLatin1String("ExtImageList")) {
    m_ImageListKind = kExtImageList;
  } else {
    m_ImageListKind = kNoImageList;
  }
}

void ucTaskPane::AddSpecialGroup(const QString& Caption, const std::optional<QPixmap>& Icon,
                                 const std::optional<QPixmap>& background) {
  // Adding the special group always expands it, keeps its existing items and keeps the old icon or
  // background when none is passed.
  model_.m_bSpecialGroup = true;
  model_.m_SpecialGroup.sCaption = Caption;
  model_.m_SpecialGroup.sKey = kSpecialGroupKey;
  model_.m_SpecialGroup.bExpanded = true;
  if (Icon) model_.m_SpecialIcon = *Icon;
  if (background) model_.m_SpecialBackground = *background;
  Repaint();
}

void ucTaskPane::HideSpecialGroup() {
  model_.m_bSpecialGroup = false;
  Repaint();
  // After Repaint, repaint() paints the hidden state at once instead of waiting for the event
  // loop.
  repaint();
}

void ucTaskPane::AddDetailsGroup(const QString& Caption, const QString& sTittle,
                                 const QString& sDetails) {
  model_.m_bDetailsGroup = true;
  model_.m_DetailsGroup.sCaption = Caption;
  model_.m_DetailsGroup.sKey = kDetailsGroupKey;
  model_.m_sDetailsTitle = sTittle;
  model_.m_sDetailsText = sDetails;
  model_.m_DetailsGroup.bExpanded = true;
  Repaint();
}

void ucTaskPane::SetDetailsText(const QString& sDetails) {
  model_.m_sDetailsText = sDetails;
  // Setting the text also expands the details group.
  model_.m_DetailsGroup.bExpanded = true;
  Repaint();
}

void ucTaskPane::HideDetailsGroup() {
  model_.m_bDetailsGroup = false;
  Repaint();
}

int32_t ucTaskPane::OpenLink(const QString& sLink) {
  constexpr int32_t kOpened = 33, kNotOpened = 2;
  // Text without a scheme is turned into a URL by fromUserInput; the result is 33 when the URL
  // opened and 2 otherwise.
  const QUrl url = QUrl::fromUserInput(sLink);
  return url.isValid() && QDesktopServices::openUrl(url) ? kOpened : kNotOpened;
}

void ucTaskPane::ClearStructure() {
  // Pending events are handled before the model is emptied.
  QApplication::processEvents();
  model_.m_bSpecialGroup = false;
  // resize(1) keeps only the unused slot 0, so the next added item or group lands at index 1
  // again.
  model_.m_SpecialGroup.Items.resize(1);
  model_.m_SpecialGroup.iItemCount = 0;
  model_.m_bDetailsGroup = false;
  ReleaseChildContainers();
  model_.m_Groups.resize(1);
  model_.m_GroupCount = 0;
  SetHandCur(false);
  const bool updates = m_bUpdates;
  // Updates are forced on so that the emptied pane is painted even while updates are disabled; the
  // old setting is restored afterwards.
  m_bUpdates = true;
  Repaint();
  repaint();
  m_bUpdates = updates;
}

PaneStatus ucTaskPane::ClearGroup(const PaneArg& Group) {
  // The details group is not accepted here; the special group is.
  BarGroup* group = GroupOf(GetGroupsByKeyN(Group), false);
  if (group == nullptr) return PaneStatus::kSubscriptOutOfRange;
  group->Items.resize(1);
  group->iItemCount = 0;
  Repaint();
  return PaneStatus::kOk;
}

PaneStatus ucTaskPane::ExpandGroup(const PaneArg& Group, std::optional<bool> bExpand) {
  BarGroup* group = GroupOf(GetGroupsByKeyN(Group), true);
  if (group == nullptr) return PaneStatus::kSubscriptOutOfRange;
  // With no argument the state toggles; the details group can be expanded or collapsed too.
  group->bExpanded = bExpand.value_or(!group->bExpanded);
  Repaint();
  return PaneStatus::kOk;
}

PaneStatus ucTaskPane::SetGroupCaption(const PaneArg& Group, const QString& sNewCaption) {
  const int16_t code = GetGroupsByKeyN(Group);
  // An unknown key is ignored with kOk, while an unknown number gives kSubscriptOutOfRange.
  if (code == kNoGroupCode) return PaneStatus::kOk;
  BarGroup* group = GroupOf(code, true);
  if (group == nullptr) return PaneStatus::kSubscriptOutOfRange;
  group->sCaption = sNewCaption;
  Repaint();
  return PaneStatus::kOk;
}

// Resolves the group for an item operation, showing an error and returning null for the details
// group or a missing group. The special group is always accepted.
BarGroup* ucTaskPane::ItemGroupOf(const PaneArg& Group) {
  const int16_t code = GetGroupsByKeyN(Group);
  if (code == kDetailsGroupCode) {
    ShowPaneError(QStringLiteral("Details Group hasn't Child Items!"));
    return nullptr;
  }
  if (code == kSpecialGroupCode) return &model_.m_SpecialGroup;
  if (!GroupExists(code)) {
    ShowPaneError(QStringLiteral("The Group '%1' doesn't exist").arg(Group.ToText()));
    return nullptr;
  }
  return &model_.m_Groups[static_cast<size_t>(code)];
}

BarItem* ucTaskPane::FindItem(const PaneArg& Group, const PaneArg& Item) {
  BarGroup* group = ItemGroupOf(Group);
  if (group == nullptr) return nullptr;
  const int16_t index = GetItemIndex(*group, Item);
  // GetItemIndex returns 0 after showing its own error, so only a positive index resolves to an
  // item.
  return index > 0 ? &group->Items[static_cast<size_t>(index)] : nullptr;
}

void ucTaskPane::SetItemIcon(const PaneArg& Group, const PaneArg& Item, const PaneArg& iNewIcon,
                             bool) {
  // An icon that cannot be found resolves to -1, and the item is then left without an icon.
  const int16_t icon = GetIconIndex(iNewIcon);
  if (BarItem* item = FindItem(Group, Item)) {
    item->iIcon = icon;
    Repaint();
  }
}

void ucTaskPane::SetItemText(const PaneArg& Group, const PaneArg& Item,
                             const QString& sNewCaption) {
  if (BarItem* item = FindItem(Group, Item)) {
    item->sCaption = sNewCaption;
    Repaint();
  }
}

void ucTaskPane::DisableUpdates(bool bDisable) {
  // Disabling makes Repaint a no-op until updates are enabled again or the pane is shown; enabling
  // repaints at once.
  m_bUpdates = !bDisable;
  Repaint();
}

void ucTaskPane::SetDetailsImage(const QPixmap& detailsImage) {
  model_.m_DetailsImage = detailsImage;
  Repaint();
}

void ucTaskPane::SetFont(const QFont& newFont) {
  // Only the family list is taken from the new font; size, weight and style stay those of the
  // pane's current font.
  QFont font = this->font();
  font.setFamilies(newFont.families().isEmpty() ? QStringList{newFont.family()}
                                                : newFont.families());
  setFont(font);
}

void ucTaskPane::SetUseUxThemeText(bool bNewUseUxThemeText) {
  m_bUseUxThemeText = bNewUseUxThemeText;
  Repaint();
}

QVariant ucTaskPane::EnableExtImageList(const QVariant&) {
  // The argument is ignored and an invalid QVariant comes back.
  return {};
}

// --- Lookups ---

void ucTaskPane::ShowPaneError(const QString& message) {
  // With no sink the error is dropped; otherwise its text is the lead line followed by the
  // message.
  if (sink_) sink_(QString::fromLatin1(kErrorCaption), QString::fromLatin1(kErrorLead) + message);
}

// Special always resolves, and details only when acceptDetails is set. Every other code must lie
// in 0..m_GroupCount, and 0 yields the unused slot 0.
BarGroup* ucTaskPane::GroupOf(int code, bool acceptDetails) {
  if (code == kSpecialGroupCode) return &model_.m_SpecialGroup;
  if (code == kDetailsGroupCode && acceptDetails) return &model_.m_DetailsGroup;
  if (code < 0 || code > model_.m_GroupCount) return nullptr;
  return &model_.m_Groups[static_cast<size_t>(code)];
}

int16_t ucTaskPane::GetGroupsByKeyN(const PaneArg& sGroupKey) {
  // Numbers are returned without a range check; callers check them.
  if (sGroupKey.IsNumber()) return sGroupKey.Number();
  if (!sGroupKey.IsKey()) {
    ShowPaneError(
        QStringLiteral("GetGroupsByKeyN: sGroupKey not of required Type (String or Integer)!"));
    return kNoGroupCode;
  }
  const QString key = sGroupKey.Key();
  // Numbered groups are searched first, so a normal group keyed like the special group hides it.
  for (int16_t n = 1; n <= model_.m_GroupCount; ++n) {
    if (model_.m_Groups[static_cast<size_t>(n)].sKey == key) return n;
  }
  if (key == kSpecialGroupKey) return kSpecialGroupCode;
  if (key == QLatin1String("Details")) return kDetailsGroupCode;
  return kNoGroupCode;
}

// Returns a 1-based item index, or 0 after showing an error for an empty group, an unknown key, an
// out-of-range number or an argument of the wrong type. With duplicate keys the first item wins.
int16_t ucTaskPane::GetItemIndex(const BarGroup& group, const PaneArg& item) {
  if (group.iItemCount < 1) {
    ShowPaneError(QStringLiteral("GetItemIndex: There are no Items in this group!"));
    return 0;
  }
  if (item.IsKey()) {
    for (int16_t i = 1; i <= group.iItemCount; ++i) {
      if (group.Items[static_cast<size_t>(i)].sKey == item.Key()) return i;
    }
    ShowPaneError(QStringLiteral("GetItemIndex/String: Item specified not found!"));
    return 0;
  }
  if (item.IsNumber()) {
    if (item.Number() >= 1 && item.Number() <= group.iItemCount) return item.Number();
    ShowPaneError(QStringLiteral("GetItemIndex/Integer: Item specified not found!"));
    return 0;
  }
  ShowPaneError(QStringLiteral("GetItemIndex: Item must contain String or Integer!"));
  return 0;
}

int ucTaskPane::ImageCount() const {
  if (m_ImageList.isNull()) return 0;
  if (m_ImageListKind == kKeyedImageList)
    return static_cast<ImageList*>(m_ImageList.data())->Count();
  // An ExtImageList gives its count through the "ImageCount" property, which reads 0 when absent.
  if (m_ImageListKind == kExtImageList) return m_ImageList->property("ImageCount").toInt();
  return 0;
}

// Returns a 1-based icon index, or -1 for no icon. A number outside 1..ImageCount gives -1
// silently, while an unknown key shows an error. With no list the count is 0, so any number fails
// and every key reports an error.
int16_t ucTaskPane::GetIconIndex(const PaneArg& iIcon) {
  if (!iIcon.IsKey() && !iIcon.IsNumber()) {
    ShowPaneError(QStringLiteral("GetIconIndex: iIcon not of required Type (String or Integer)!"));
    return -1;
  }
  const int count = ImageCount();
  if (iIcon.IsNumber()) {
    return iIcon.Number() >= 1 && iIcon.Number() <= count ? iIcon.Number() : int16_t{-1};
  }
  // An "ExtImageList" has no keyed list images: looking for a key fails at once, silently.
  if (m_ImageListKind == kExtImageList && count > 0) return -1;
  const auto* list = qobject_cast<const ImageList*>(m_ImageList.data());
  // The search stops at kMaxCount so that the index fits int16_t.
  for (int d = 1; list != nullptr && d <= count && d <= kMaxCount; ++d) {
    if (list->Key(d) == iIcon.Key()) return static_cast<int16_t>(d);
  }
  ShowPaneError(QStringLiteral("GetIconIndex: icon with key %1 doesn't exist!").arg(iIcon.Key()));
  return -1;
}

bool ucTaskPane::GroupExists(int code) const {
  // The special and details groups count as existing even while they are hidden.
  if (code == kSpecialGroupCode || code == kDetailsGroupCode) return true;
  return code >= 1 && code <= model_.m_GroupCount;
}

}  // namespace velmora
