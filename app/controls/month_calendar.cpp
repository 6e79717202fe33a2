/*
 * Builds the date picker's drop-down calendar panel and carries out the picker's calendar
 * behaviour: layout, filling and colouring the 42 day cells, keys, mouse handling and the
 * held-arrow month repeat. The panel only creates its parts. BuildCalendar makes the picker the
 * event filter of every part, so their clicks and moves reach CalendarEvent, which routes them to
 * the day cells, arrows, header, description and themed buttons. The highlighted date and the
 * shown month live in the picker, and setting either one calls RefreshCalendar, which refills the
 * cells before it paints them. Within PrepareCalendar the layout comes first, because the day
 * names are cut to fit the laid-out column width.
 */
#include "app/controls/month_calendar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "app/controls/date_time_picker.h"
#include "app/controls/desktop_theme.h"
#include "app/controls/month_list.h"
#include "app/controls/twips.h"

namespace velmora {
namespace {

// Text colour of cells whose day lies outside the shown month.
constexpr plat::TColor kGreyText = 0x80000011;
// Pen of the outline drawn around the highlighted day cell.
constexpr plat::TColor kSelectionOutline = 0x0355BB;  // RGB(187, 85, 3)

// Converts the corner and the size separately. At 96 dots per inch 15 twips make a pixel, so
// TwipsRect(60, 60, 165, 195) is (4, 4, 11, 13).
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

// A solid black triangle, 5 pixels wide and 9 high, centred in a clear 11 x 13 picture.
QPixmap Arrow(bool left) {
  QPixmap picture(11, 13);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int column = 0; column < 5; ++column) {
    const int reach = left ? column : 4 - column;  // half-height of the column, 0 at the tip
    // Column x = 3 + column covers rows 6 - reach to 6 + reach. The left arrow's tip is the single
    // pixel at (3, 6), and its base runs 9 pixels down at x = 7. That leaves 3 clear columns on
    // each side and 2 clear rows above and below.
    painter.drawRect(3 + column, 6 - reach, 1, 2 * reach + 1);
  }
  return picture;
}

// The rectangle outline over the highlighted day; clicks pass through to the cell.
class SelectionOutline : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(ToQColor(kSelectionOutline));
    // Shrunk by one pixel at the right and bottom so the one-pixel outline stays inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

QLabel* CentredLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  // The label fills its own background, so the colour SetBackground gives it shows behind the
  // text.
  label->setAutoFillBackground(true);
  return label;
}

QPushButton* PlainButton(const QString& caption, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  // Neither kind of button takes focus, so clicking one leaves the keyboard focus on the picker's
  // drop button.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(tip);
  return button;
}

ThemedButtonFace* ThemedButton(const QString& caption, const QString& tip, QWidget* parent) {
  auto* button = new ThemedButtonFace(ThemedButtonFace::kPushButton, caption, parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(tip);
  return button;
}

// Our weekday number of a day: 1 Sunday to 7 Saturday.
int WeekdayNumber(const QDate& day) {
  // Qt numbers Monday 1 to Sunday 7. Modulo 7 turns Sunday into 0, so Sunday gives 1, Monday 2 and
  // Saturday 7.
  return day.dayOfWeek() % 7 + 1;
}

// Qt's day of the week for our weekday number.
Qt::DayOfWeek QtDay(int weekday) {
  // The inverse of WeekdayNumber: 1 maps to Qt's Sunday (7), and 2 to 7 map to Monday (1) through
  // Saturday (6).
  return static_cast<Qt::DayOfWeek>(weekday == 1 ? 7 : weekday - 1);
}

// How many first letters of every name show in its column, at least one: names wider than
// their column would run into the next one, and all seven keep the same length.
qsizetype FittingLength(const std::array<QString, 7>& names, const QLabel& column) {
  const QFontMetrics metrics(column.font());
  qsizetype length = 0;
  for (const QString& name : names) length = std::max(length, name.size());
  const auto fits = [&](qsizetype n) {
    return std::all_of(names.begin(), names.end(), [&](const QString& name) {
      return metrics.horizontalAdvance(name.left(n)) <= column.width() - 2;
    });
  };
  while (length > 1 && !fits(length)) --length;
  return length;
}

}  // namespace

// Sets the Window, Base and Button roles so that labels, edits and buttons all take the colour.
// Auto-fill makes plain widgets paint it.
void SetBackground(QWidget* part, const QColor& colour) {
  QPalette palette = part->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Button, colour);
  part->setPalette(palette);
  part->setAutoFillBackground(true);
}

void SetTextColour(QWidget* part, const QColor& colour) {
  QPalette palette = part->palette();
  palette.setColor(QPalette::WindowText, colour);
  part->setPalette(palette);
}

CalendarPanel::CalendarPanel(QWidget* picker)
    : QWidget(picker, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QStringLiteral("Calendar"));
  setFocusPolicy(Qt::NoFocus);
  // The inner rectangle around the day names and the day grid. paintEvent outlines it next to the
  // outer border.
  smallBorder_ = TwipsRect(60, 390, 2625, 1845);
  SetBackground(this, ToQColor(kWindowColour));

  monthHeader = new QWidget(this);
  monthHeader->setGeometry(TwipsRect(75, 60, 2595, 285));
  SetBackground(monthHeader, Qt::white);
  imgLeft = new QLabel(monthHeader);
  imgLeft->setGeometry(TwipsRect(60, 60, 165, 195));
  imgLeft->setPixmap(Arrow(true));
  imgRight = new QLabel(monthHeader);
  imgRight->setGeometry(TwipsRect(2370, 60, 165, 195));
  imgRight->setPixmap(Arrow(false));
  lblDateTitle = CentredLabel(monthHeader);
  lblDateTitle->setGeometry(TwipsRect(0, 30, 1500, 240));

  daysHeader = new QWidget(this);
  daysHeader->setGeometry(TwipsRect(60, 360, 2625, 285));
  for (QLabel*& name : lblDOW) name = CentredLabel(daysHeader);
  // The day names and cells get no geometry here; LayoutCalendar places them. The cells are
  // children of the panel itself, not of the day-name header.
  for (DayCell*& cell : lblDay) {
    cell = new DayCell(this);
    cell->setAlignment(Qt::AlignCenter);
    cell->setAutoFillBackground(true);
  }
  // Created after the cells. PaintCells moves this outline onto the highlighted cell and raises
  // it.
  shapeSelection = new SelectionOutline(this);
  shapeSelection->setAttribute(Qt::WA_TransparentForMouseEvents);

  lblDateDescription = CentredLabel(this);
  lblDateDescription->setGeometry(TwipsRect(720, 2280, 1305, 255));
  lblDateDescription->setToolTip(
      QStringLiteral("The currently highlighted date. Press OK to select this date."));
  // Only the plain buttons are sized here. LayoutCalendar gives each themed button its plain
  // twin's size and puts both at the same place.
  const QSize buttonSize(TwipsToPixels(600), TwipsToPixels(255));
  btnToday = PlainButton(QStringLiteral("Today"), QStringLiteral("Show today"), this);
  btnOK = PlainButton(QStringLiteral("OK"), QStringLiteral("Confirm your selection"), this);
  picToday = ThemedButton(QStringLiteral("Today"), QStringLiteral("Show today"), this);
  picOK = ThemedButton(QStringLiteral("OK"), QStringLiteral("Confirm your selection"), this);
  for (QWidget* button : {btnToday, btnOK}) button->resize(buttonSize);
  // Every part created above refuses focus, which keeps the keyboard focus on the drop button
  // while the panel is open.
  for (QWidget* part : findChildren<QWidget*>()) part->setFocusPolicy(Qt::NoFocus);
  resize(TwipsToPixels(2745), TwipsToPixels(2595));
}

void CalendarPanel::SetThemeColour(const QColor& colour) {
  themeColour_ = colour;
  // The header and each name label get the theme colour with white text. The update repaints the
  // two borders, which paintEvent draws in this colour.
  SetBackground(daysHeader, colour);
  for (QLabel* name : lblDOW) {
    SetBackground(name, colour);
    SetTextColour(name, Qt::white);
  }
  update();
}

void CalendarPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(themeColour_);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawRect(smallBorder_.adjusted(0, 0, -1, -1));
}

// --- The picker's calendar ---

void ucDateTimePicker::BuildCalendar() {
  panel_ = new CalendarPanel(this);
  // Only the parts that exist at this point are filtered. Mouse tracking makes moves arrive with
  // no button held, which the hand cursor and the hover states need.
  for (QWidget* part : panel_->findChildren<QWidget*>()) {
    part->installEventFilter(this);
    part->setMouseTracking(true);
  }
  connect(static_cast<QPushButton*>(panel_->btnOK), &QPushButton::clicked, this,
          [this] { ConfirmHighlighted(); });
  connect(static_cast<QPushButton*>(panel_->btnToday), &QPushButton::clicked, this,
          [this] { SetShownMonth(Today()); });
  connect(&panel_->monthRepeat, &QTimer::timeout, this, [this] { RepeatMonth(); });
}

void ucDateTimePicker::SetHighlighted(plat::TDateTime date) {
  if (date != m_HighlightedDate) m_HighlightedDate = date;
  // The shown month follows the highlight, so a day in another month turns the page.
  // RefreshCalendar still runs when the shown month did not change, so the cell colours and the
  // description follow the new highlight.
  SetShownMonth(date);
  RefreshCalendar();
}

plat::TDateTime ucDateTimePicker::GetShownMonth() {
  // A zero shown month stands for today. It is replaced on the first read, and later reads keep
  // that date.
  if (m_ShownMonth == 0) m_ShownMonth = Today();
  return m_ShownMonth;
}

void ucDateTimePicker::SetShownMonth(plat::TDateTime date) {
  // Compares whole dates, so another day in the same month still refills the calendar.
  if (date == m_ShownMonth) return;
  m_ShownMonth = date;
  RefreshCalendar();
}

void ucDateTimePicker::DropDown() {
  // The highlight restarts from DateSelected each time the panel opens. ShowCalendar comes last
  // because it raises the open flag that PlaceCalendar checks.
  SetHighlighted(m_DateSelected);
  PrepareCalendar();
  RefreshCalendar();
  ShowCalendar();
}

void ucDateTimePicker::PrepareCalendar() {
  LayoutCalendar();
  // The title and the description take the colours of what lies behind them.
  SetBackground(panel_->lblDateTitle, panel_->monthHeader->palette().color(QPalette::Window));
  SetBackground(panel_->lblDateDescription, panel_->palette().color(QPalette::Window));
  SetDayNames();
  PaintCells();
  if (!m_bDropDownOpen) panel_->hide();
  for (QWidget* button :
       {static_cast<QWidget*>(panel_->picOK), static_cast<QWidget*>(panel_->picToday)})
    SetBackground(button, panel_->palette().color(QPalette::Window));
}

void ucDateTimePicker::LayoutCalendar() {
  constexpr int g = CalendarPanel::kCellGap;
  // At 96 dots per inch a cell is 22 x 15 pixels. Names and cells step 24 pixels across, and rows
  // step 17 down.
  const QSize cell(TwipsToPixels(330), TwipsToPixels(225));
  const QRect dayNames = panel_->daysHeader->geometry();
  int left = 5;
  for (QLabel* name : panel_->lblDOW) {
    name->setGeometry(left, TwipsToPixels(30), cell.width(), cell.height());
    left += cell.width() + g;
  }
  // The grid's top-left in panel coordinates: one pixel left of the first day name and one gap
  // below the header. With the header at (4, 24, 175, 19) this is (8, 45), and cell 8 (row 1,
  // column 1) lands at (32, 62).
  const QPoint first(panel_->lblDOW[0]->x() + dayNames.left() - 1, dayNames.bottom() + 1 + g);
  for (int i = 0; i < CalendarPanel::kDayCells; ++i) {
    const int row = i / 7, column = i % 7;
    panel_->lblDay[i]->setGeometry(first.x() + column * (cell.width() + g),
                                   first.y() + row * (cell.height() + g), cell.width(),
                                   cell.height());
  }
  panel_->shapeSelection->resize(cell);
  const QRect inner = panel_->SmallBorder();
  // Centres the title across the inner border's width in header coordinates. A 100-pixel title in
  // the 175-pixel border goes to x = 37.
  panel_->lblDateTitle->move((inner.width() - panel_->lblDateTitle->width()) / 2,
                             panel_->lblDateTitle->y());
  const int buttonTop = panel_->lblDateDescription->y();
  // Today sits at the inner border's left edge and OK at its right edge, both on the description's
  // line. Each plain button is moved onto its themed twin.
  panel_->picToday->setGeometry(QRect(QPoint(inner.left(), buttonTop), panel_->btnToday->size()));
  panel_->btnToday->move(panel_->picToday->pos());
  panel_->picOK->setGeometry(
      QRect(QPoint(inner.left() + inner.width() - panel_->picToday->width(), buttonTop),
            panel_->btnOK->size()));
  panel_->btnOK->move(panel_->picOK->pos());
}

int ucDateTimePicker::EffectiveFirstDay() const {
  if (m_FirstDayOfWeek != 0) return m_FirstDayOfWeek;
  // A first day of 0 follows the locale. 1 January 2024 was a Monday, so adding the locale's Qt
  // day minus one lands on that weekday. For example, a Sunday-first locale gives 7 January, which
  // is weekday number 1.
  return WeekdayNumber(QDate(2024, 1, 1).addDays(QLocale().firstDayOfWeek() - 1));
}

void ucDateTimePicker::SetDayNames() {
  const int first = EffectiveFirstDay();
  std::array<QString, 7> names;
  for (int i = 0; i < 7; ++i) {
    // Column i shows weekday (first - 1 + i) % 7 + 1. With first = 2 the columns run Monday to
    // Saturday and end on Sunday (1).
    const QString name = QLocale().dayName(QtDay((first - 1 + i) % 7 + 1), QLocale::ShortFormat);
    names[static_cast<size_t>(i)] = m_ShortDayNames ? name.left(1) : name;
  }
  // Every name label has the first one's width, so that label stands for all columns. This needs
  // LayoutCalendar to have sized the labels first.
  const qsizetype length = FittingLength(names, *panel_->lblDOW[0]);
  for (size_t i = 0; i < names.size(); ++i) panel_->lblDOW[i]->setText(names[i].left(length));
}

void ucDateTimePicker::ShowCalendar() {
  // The flag goes up first because PlaceCalendar returns early on a closed panel. The focus then
  // goes to the drop button, which receives the panel's keys.
  m_bDropDownOpen = true;
  PlaceCalendar();
  DrawOkToday();
  picDrop_->setFocus(Qt::OtherFocusReason);
}

void ucDateTimePicker::PlaceCalendar() {
  if (!m_bDropDownOpen) return;
  const QPoint topLeft = mapToGlobal(QPoint(0, 0));
  // Uses global coordinates because the panel is its own top-level window. The minus one lets the
  // panel's top row cover the picker's bottom pixel row.
  panel_->move(topLeft.x(), topLeft.y() + height() - 1);
  panel_->show();
  panel_->raise();
  // The end of a move may come while the month list is open over the panel's title.
  if (m_bMonthListOpen) monthList_->raise();
}

void ucDateTimePicker::CloseAll() {
  HideMonthList();
  HideCalendar();
}

void ucDateTimePicker::HideCalendar() {
  // The repeat stops even when the panel is already closed.
  StopMonthRepeat();
  if (!m_bDropDownOpen) return;
  panel_->hide();
  m_bDropDownOpen = false;
}

void ucDateTimePicker::RefreshCalendar() {
  // The cells are filled first, because PaintCells colours them by the dates FillDays sets.
  FillDays(0, 0);
  SetTitle();
  SetDescription();
  PaintCells();
}

void ucDateTimePicker::SetTitle() {
  panel_->lblDateTitle->setText(FormatDate(GetShownMonth(), QStringLiteral("mmmm yyyy")));
}

void ucDateTimePicker::SetDescription() {
  panel_->lblDateDescription->setText(FormatDate(m_HighlightedDate, DescriptionFormat()));
}

void ucDateTimePicker::FillDays(int month, int year) {
  const QDate shown = DayOf(GetShownMonth());
  if (month == 0) month = shown.month();
  if (year == 0) year = shown.year();
  // A month outside 1 to 12 leaves the cells as they were.
  if (month < 1 || month > 12) return;
  const QDate first(year, month, 1);
  // lead counts the cells before the 1st and runs from 0 to 6. March 2024 begins on a Friday (6),
  // so with Sunday first lead is 5, cell 0 is 25 February and cell 41 is 6 April. Because 6 + 31
  // never exceeds 42, every day of the month gets a cell.
  const int lead = (WeekdayNumber(first) - EffectiveFirstDay() + 7) % 7;
  for (int i = 0; i < CalendarPanel::kDayCells; ++i) {
    DayCell* cell = panel_->lblDay[i];
    const QDate day = first.addDays(i - lead);
    const bool inMonth = day.month() == month && day.year() == year;
    // Days of the neighbouring months keep their date only when ShowNonMonthDays is set. Otherwise
    // the cell is blank and has no date, so clicks, today's colour and the highlight all skip it.
    if (inMonth || m_ShowNonMonthDays) {
      cell->date = day;
      cell->setText(QString::number(day.day()));
      cell->setToolTip(QLocale().toString(day, QLocale::ShortFormat));
    } else {
      cell->date.reset();
      cell->clear();
      cell->setToolTip(QString());
    }
    // Grey text marks neighbouring days whether or not they are shown.
    SetTextColour(cell, inMonth ? QColor(Qt::black) : ToQColor(kGreyText));
  }
}

void ucDateTimePicker::PaintCells() {
  // The outline is parked off the panel first, so it vanishes when the highlighted day has no cell
  // in the shown month.
  panel_->shapeSelection->move(-TwipsToPixels(1000), -TwipsToPixels(1000));
  const QDate today = DayOf(Today());
  const QDate highlighted = DayOf(m_HighlightedDate);
  for (DayCell* cell : panel_->lblDay) {
    QColor background = panel_->palette().color(QPalette::Window);
    // An empty cell date never equals a day, so blank cells keep the window colour. When today and
    // the highlight fall on one cell, the highlight colour wins.
    if (cell->date == today) background = panel_->ThemeColour();
    if (cell->date == highlighted) {
      background = ToQColor(kSelectionColour);
      panel_->shapeSelection->move(cell->pos());
      panel_->shapeSelection->raise();
    }
    SetBackground(cell, background);
  }
}

void ucDateTimePicker::DrawOkToday() {
  if (!m_bDropDownOpen || !m_bThemed) return;
  panel_->picOK->update();
  panel_->picToday->update();
}

void ucDateTimePicker::ConfirmHighlighted() {
  // DateSelected changes first, so any DateChanged it raises comes before the panel and the month
  // list close.
  SetDateSelected(m_HighlightedDate);
  CloseAll();
  text1_->setFocus(Qt::OtherFocusReason);
}

bool ucDateTimePicker::PanelKey(QKeyEvent* key) {
  // A disabled picker reports every key as handled and acts on none.
  if (!m_Enabled) return true;
  const QDate highlighted = DayOf(m_HighlightedDate);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Return, Enter and Space confirm the day. Escape closes the panel without touching
      // DateSelected.
      ConfirmHighlighted();
      return true;
    case Qt::Key_Escape:
      CloseAll();
      text1_->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_PageUp:
      // Page Up and Page Down move one month. QDate clamps the day when the target month is
      // shorter, so 31 January 2024 goes to 29 February on Page Down.
      SetHighlighted(DateFromDay(highlighted.addMonths(-1)));
      return true;
    case Qt::Key_PageDown:
      SetHighlighted(DateFromDay(highlighted.addMonths(1)));
      return true;
    case Qt::Key_Home:
      SetHighlighted(Today());
      SetShownMonth(Today());
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Left and Right step one day, and Up and Down one week. Crossing the edge of a month turns
      // the page through SetHighlighted.
      const int step = key->key() == Qt::Key_Left    ? -1
                       : key->key() == Qt::Key_Right ? 1
                       : key->key() == Qt::Key_Up    ? -7
                                                     : 7;
      SetHighlighted(DateFromDay(highlighted.addDays(step)));
      return true;
    }
    default:
      // Other keys are reported as not handled.
      return false;
  }
}

void ucDateTimePicker::ButtonHover(ThemedButtonFace* button, QEvent* event) {
  // The cursor is set even on a disabled picker. The face turns pressed while the left button is
  // held and hot otherwise.
  SetHandCursor(button);
  if (!m_Enabled) return;
  const bool down = static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton;
  button->SetState(down ? kStatePressed : kStateHot);
}

void ucDateTimePicker::HeaderMove(QWidget* over, int x) {
  const QRect left = panel_->imgLeft->geometry(), right = panel_->imgRight->geometry();
  // The hand shows from the left edge to 10 pixels past the left arrow, and from 10 pixels before
  // the right arrow. At 96 dots per inch the left arrow ends at x = 14 and the right one starts at
  // 158, so the hand shows for x below 25 or above 148.
  if (x < left.left() + left.width() + 10 || x > right.left() - 10) {
    SetHandCursor(over);
  } else {
    over->unsetCursor();
  }
}

void ucDateTimePicker::HeaderPress(int x) {
  HeaderMove(panel_->monthHeader, x);
  const QRect title = panel_->lblDateTitle->geometry();
  // With the title spanning x = 37 to 136, a press left of it steps back one month and a press
  // right of it steps forward. Presses in between start nothing.
  if (x < title.left()) StartMonthRepeat(-1);
  if (x > title.right()) StartMonthRepeat(1);
}

// A held arrow repeats as the style repeats a held spin-box arrow, the desktop's own answer
// for a button that steps a value.
void ucDateTimePicker::StartMonthRepeat(int months) {
  panel_->repeatMonths = months;
  // The first step happens at once. The timer then waits the style's threshold before the first
  // repeat.
  SetShownMonth(DateFromDay(DayOf(GetShownMonth()).addMonths(months)));
  panel_->monthRepeat.start(
      panel_->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, panel_));
}

void ucDateTimePicker::RepeatMonth() {
  // Only the month and year are used, so a clamped day does no harm: 31 January steps to 29
  // February and then to 29 March.
  SetShownMonth(DateFromDay(DayOf(GetShownMonth()).addMonths(panel_->repeatMonths)));
  // After the first timeout the interval drops to the style's repeat rate. The next
  // StartMonthRepeat starts again from the threshold.
  panel_->monthRepeat.setInterval(
      panel_->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, panel_));
}

void ucDateTimePicker::StopMonthRepeat() {
  panel_->monthRepeat.stop();
}

bool ucDateTimePicker::DayCellEvent(int index, QEvent* event) {
  DayCell* cell = panel_->lblDay[index];
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
      // Blank cells keep whatever cursor they had. Every mouse event on a cell is consumed.
      if (!cell->text().isEmpty()) SetHandCursor(cell);
      return true;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release counts only for the left button, inside the cell, on a cell with a date.
      // Dragging off the cell before letting go changes nothing.
      if (cell->date && mouse->button() == Qt::LeftButton &&
          cell->rect().contains(mouse->position().toPoint())) {
        // A neighbouring month's day also turns the page, because SetHighlighted moves the shown
        // month.
        SetHighlighted(DateFromDay(*cell->date));
        PaintCells();
        SetDescription();
      }
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // The first press and release of the double-click have already highlighted this cell, so its
      // day is the one confirmed.
      if (cell->date) ConfirmHighlighted();
      return true;
    default:
      return false;
  }
}

bool ucDateTimePicker::CalendarEvent(QObject* watched, QEvent* event) {
  // Every event on the title goes to the month list code, whatever its type.
  if (watched == panel_->lblDateTitle) return TitleEvent(event);
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress;
  const bool move = type == QEvent::MouseMove;
  // Anything other than these four mouse events passes on untouched, which is also what makes the
  // QMouseEvent cast below valid.
  if (!press && !move && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  const auto cell = std::find(panel_->lblDay.begin(), panel_->lblDay.end(), watched);
  if (cell != panel_->lblDay.end())
    return DayCellEvent(static_cast<int>(cell - panel_->lblDay.begin()), event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == panel_->imgLeft || watched == panel_->imgRight) {
    SetHandCursor(static_cast<QWidget*>(watched));
    if (press) StartMonthRepeat(watched == panel_->imgLeft ? -1 : 1);
    if (type == QEvent::MouseButtonRelease) StopMonthRepeat();
    // Handled here: passed on, the press would reach the header strip below and step again.
    return true;
  } else if (watched == panel_->monthHeader) {
    const int x = mouse->position().toPoint().x();
    if (press) HeaderPress(x);
    if (move) HeaderMove(panel_->monthHeader, x);
    if (type == QEvent::MouseButtonRelease) StopMonthRepeat();
  } else if (watched == panel_->lblDateDescription) {
    if (press || move) SetHandCursor(panel_->lblDateDescription);
    // Releasing on the description turns the page to the highlighted day's month and leaves the
    // highlight alone.
    if (type == QEvent::MouseButtonRelease &&
        panel_->lblDateDescription->rect().contains(mouse->position().toPoint()))
      SetShownMonth(m_HighlightedDate);
  } else if (watched == panel_->picOK || watched == panel_->picToday) {
    auto* button = static_cast<ThemedButtonFace*>(watched);
    if (press || move) ButtonHover(button, event);
    // On a release inside an enabled themed button, the face returns to hot. OK confirms, and
    // Today, like the plain Today button, only shows today's month.
    if (type == QEvent::MouseButtonRelease && m_Enabled &&
        button->rect().contains(mouse->position().toPoint())) {
      button->SetState(kStateHot);
      if (button == panel_->picOK) {
        ConfirmHighlighted();
      } else {
        SetShownMonth(Today());
      }
    }
  }
  // Events on the header, the description and the buttons go on to the part itself, so the plain
  // buttons still emit clicked.
  return false;
}

}  // namespace velmora
