// The date picker under the offscreen platform: its properties and saved data, the day cells,
// the panel's keys and focus rules, and the month list.
#include "app/controls/date_time_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/controls/desktop_theme.h"
#include "app/controls/month_calendar.h"
#include "app/controls/month_list.h"
#include "app/controls/property_bag.h"
#include "support/try_wait.h"

namespace velmora {
namespace {

// Wraps plat::EncodeDate so cases read as calendar dates; a time of day is added as a fraction of
// a day, as kNow adds 0.4375, which is 10.5 hours.
plat::TDateTime Day(int year, int month, int day) {
  return plat::EncodeDate(year, month, day);
}

// Reduces a value to its day through DayOf and prints it as yyyy-MM-dd, so a failed comparison
// shows a readable date instead of a raw number.
std::string Iso(plat::TDateTime date) {
  return DayOf(date).toString(Qt::ISODate).toStdString();
}

// 15 March 2026, 10:30.
const plat::TDateTime kNow = Day(2026, 3, 15) + 0.4375;

// Each test gets a form holding the picker and, below it, a line edit that the focus tests can tab
// to. The picker's clock is a lambda returning kNow, so "today" is always 15 March 2026 in these
// tests.
class PickerTest : public testing::Test {
 protected:
  // The locale is pinned to US English because expected texts such as "Mon", "March 2026" and the
  // month-first "10/9/2025" depend on it. The scheme variable is set before the picker is built,
  // since the scheme tests show the picker reading it when constructed.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("VELMORA_COLOR_SCHEME", "Classic");
    auto* layout = new QVBoxLayout(&form);
    picker = new ucDateTimePicker(&form, [] { return kNow; });
    other = new QLineEdit(&form);
    layout->addWidget(picker);
    layout->addWidget(other);
  }
  // Unset here so a test that switches the scheme cannot affect the next one.
  void TearDown() override { qunsetenv("VELMORA_COLOR_SCHEME"); }

  CalendarPanel& Panel() { return *picker->Panel(); }
  // Takes an index from 0 to kDayCells - 1; cells run row by row, seven to a row.
  DayCell* Cell(int i) { return Panel().lblDay[static_cast<size_t>(i)]; }
  // Searches the cells for the one showing `day` and gives -1 when no cell holds it, as happens
  // for a day outside the month while non-month days are hidden.
  int CellOf(const QDate& day) {
    for (int i = 0; i < CalendarPanel::kDayCells; ++i)
      if (Cell(i)->date == day) return i;
    return -1;
  }
  // Focus and mouse tests need the form to be the active window; this waits until the platform
  // reports it so.
  void ShowActive() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // The picker paints cell and header backgrounds through the Window role, so that role is what
  // the colour tests compare.
  QColor Background(QWidget* part) { return part->palette().color(QPalette::Window); }

  // The form owns the picker and the line edit as children, so they are deleted with it after each
  // test.
  QWidget form;
  ucDateTimePicker* picker = nullptr;
  QLineEdit* other = nullptr;
};

// --- Properties ---

TEST_F(PickerTest, ZeroDateSelectsTodayAndTheSameValueRaisesNothing) {
  // The spy is attached before any change, so both changes below are counted.
  QSignalSpy changed(picker, &ucDateTimePicker::DateChanged);
  picker->SetDateSelected(Day(2020, 5, 1));
  // Zero stands for today: the clock's kNow is 10:30, yet the stored value is the bare day 15
  // March, so the time part is dropped.
  picker->SetDateSelected(0);
  EXPECT_EQ(picker->DateSelected(), Day(2026, 3, 15));
  EXPECT_EQ(changed.count(), 2);
  // Setting the value it already holds emits nothing, so the count stays at 2.
  picker->SetDateSelected(Day(2026, 3, 15));
  EXPECT_EQ(changed.count(), 2);
}

// Values on the same day count as equal: 18:00 does not replace the stored 06:00 and emits
// nothing, but the edit line is still rewritten from the stored date, wiping the typed text.
TEST_F(PickerTest, SameDayAtAnotherTimeKeepsTheValueButRefreshesTheText) {
  picker->SetDateSelected(Day(2021, 7, 4) + 0.25);
  QSignalSpy changed(picker, &ucDateTimePicker::DateChanged);
  picker->Text1()->setText("typed over");
  picker->SetDateSelected(Day(2021, 7, 4) + 0.75);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(picker->DateSelected(), Day(2021, 7, 4) + 0.25);
  EXPECT_EQ(picker->Text1()->text(), "4 Jul 2021");
}

// The handler reads DateSelected and still sees 10 January, which proves the signal fires before
// the new date is stored; both dates also arrive as arguments.
TEST_F(PickerTest, DateChangedSeesTheOldDate) {
  picker->SetDateSelected(Day(2022, 1, 10));
  plat::TDateTime seen = 0, from = 0, to = 0;
  QObject::connect(picker, &ucDateTimePicker::DateChanged,
                   [&](plat::TDateTime fromDate, plat::TDateTime toDate) {
                     seen = picker->DateSelected();
                     from = fromDate;
                     to = toDate;
                   });
  picker->SetDateSelected(Day(2022, 2, 20));
  EXPECT_EQ(seen, Day(2022, 1, 10));
  EXPECT_EQ(from, Day(2022, 1, 10));
  EXPECT_EQ(to, Day(2022, 2, 20));
  EXPECT_EQ(picker->DateSelected(), Day(2022, 2, 20));
}

// Values 0 to 7 are kept, values above 7 are reduced by sevens (8 gives 1, 9 gives 2, 14 gives 0),
// and negatives become 0.
TEST_F(PickerTest, FirstDayOfWeekIsKeptInRange) {
  const struct {
    int given, stored;
  } cases[] = {{8, 1}, {14, 0}, {-1, 0}, {-8, 0}, {3, 3}, {7, 7}, {0, 0}, {9, 2}};
  for (const auto& c : cases) {
    // Resetting to 5 first means each case must produce its expected value itself rather than pass
    // on what the previous case left.
    picker->SetFirstDayOfWeek(5);
    picker->SetFirstDayOfWeek(c.given);
    EXPECT_EQ(picker->FirstDayOfWeek(), c.stored) << c.given;
  }
}

TEST_F(PickerTest, EmptyDescriptionFormatReadsAsTheDefaultPattern) {
  picker->SetDateSelected(Day(2023, 11, 5));
  // In these patterns "mm" is the month, so 5 November 2023 shows as 2023-11-05.
  picker->SetDescriptionFormat("yyyy-mm-dd");
  EXPECT_EQ(picker->Text1()->text(), "2023-11-05");
  // An empty pattern is stored as "d mmm yyyy", which both the getter and the rewritten text
  // reflect.
  picker->SetDescriptionFormat("");
  EXPECT_EQ(picker->DescriptionFormat(), "d mmm yyyy");
  EXPECT_EQ(picker->Text1()->text(), "5 Nov 2023");
}

TEST_F(PickerTest, SavedDataOmitDefaultsAndRoundTrip) {
  PropertyBag fresh;
  // A new control is written before anything is changed; the keys written are exactly those where
  // its values differ from the saved defaults, in this order.
  picker->WriteProperties(fresh);
  // A new control differs from the saved defaults in these keys only.
  const std::vector<QString> written = {"FirstDayOfWeek", "DescriptionFormat", "UseHandCursor",
                                        "ShowNonMonthDays"};
  EXPECT_EQ(fresh.Names(), written);

  picker->SetFirstDayOfWeek(3);
  picker->SetShortDayNames(true);
  picker->SetDescriptionFormat("mmmm d, yyyy");
  picker->SetUseHandCursor(true);
  picker->SetDateSelected(Day(2019, 8, 31) + 0.5);
  picker->SetShowNonMonthDays(false);
  picker->SetEnabled(false);
  QFont font("DejaVu Serif", 14);
  picker->SetFont(font);
  PropertyBag bag;
  picker->WriteProperties(bag);

  // The copy reads with the second argument false, the form used in ADesignerFormGetsNoHooks, so
  // it installs no hooks on the form.
  ucDateTimePicker copy(&form, [] { return kNow; });
  copy.ReadProperties(bag, false);
  EXPECT_EQ(copy.FirstDayOfWeek(), 3);
  EXPECT_TRUE(copy.ShortDayNames());
  EXPECT_EQ(copy.DescriptionFormat(), "mmmm d, yyyy");
  EXPECT_TRUE(copy.UseHandCursor());
  EXPECT_EQ(copy.DateSelected(), Day(2019, 8, 31) + 0.5);
  EXPECT_FALSE(copy.ShowNonMonthDays());
  EXPECT_FALSE(copy.Enabled());
  EXPECT_EQ(copy.Font(), font);
  // The copy's text comes from the restored pattern "mmmm d, yyyy" and the restored date, showing
  // that both took effect when read.
  EXPECT_EQ(copy.Text1()->text(), "August 31, 2019");
}

// Each pass stores a NaN, huge positive and negative day counts, or a word where a date belongs,
// together with a word for the first day and for the font. All three must read back as their
// defaults.
TEST_F(PickerTest, BadSavedValuesReadAsTheirDefaults) {
  const QVariant badDates[] = {std::numeric_limits<double>::quiet_NaN(), 1e9, -1e9,
                               QString("yesterday")};
  for (const QVariant& date : badDates) {
    PropertyBag bag;
    bag.WriteProperty("FirstDayOfWeek", QString("Monday"));
    bag.WriteProperty("DateSelected", date);
    bag.WriteProperty("Font", QString("not a font"));
    // Non-default values are set first, so the expected results can only come from reading the
    // bag.
    picker->SetFirstDayOfWeek(4);
    picker->SetDateSelected(Day(2000, 1, 1));
    picker->ReadProperties(bag, false);
    EXPECT_EQ(picker->FirstDayOfWeek(), 0);
    EXPECT_EQ(picker->DateSelected(), Day(2026, 3, 15)) << date.toString().toStdString();
    // A font that cannot be read falls back to the parent form's font.
    EXPECT_EQ(picker->Font(), form.font());
  }
}

// Right moves the highlight from 1 to 2 June; Return on text that parses as no date then takes
// that highlighted day and rewrites the text from it.
TEST_F(PickerTest, AnUntypableDateRevertsToTheHighlightedDate) {
  picker->SetDateSelected(Day(2024, 6, 1));
  picker->DropDown();
  QTest::keyClick(picker->picDrop(), Qt::Key_Right);
  picker->Text1()->setText("no date at all");
  QTest::keyClick(picker->Text1(), Qt::Key_Return);
  EXPECT_EQ(picker->DateSelected(), Day(2024, 6, 2));
  EXPECT_EQ(picker->Text1()->text(), "2 Jun 2024");
}

// The three forms are day, short month and year; the locale's month/day/year, where 10/9/2025 is 9
// October under the pinned US locale; and ISO.
TEST_F(PickerTest, TypedDatesAreReadInThreeForms) {
  for (const char* text : {"9 Oct 2025", "10/9/2025", "2025-10-09"}) {
    picker->SetDateSelected(Day(2000, 1, 1));
    picker->Text1()->setText(text);
    QTest::keyClick(picker->Text1(), Qt::Key_Return);
    EXPECT_EQ(picker->DateSelected(), Day(2025, 10, 9)) << text;
  }
}

// --- Day cells ---

TEST_F(PickerTest, DayOneSitsAfterTheLeadingCellsOfItsWeekday) {
  // Months of 2026 whose first day falls on Sunday, Monday, ... Saturday.
  const int monthStartingOn[7] = {2, 6, 9, 4, 1, 5, 8};
  // First day 1 starts the week on Sunday and 2 on Monday; each month in the table is laid out
  // under both.
  for (int firstDay : {1, 2}) {
    picker->SetFirstDayOfWeek(firstDay);
    for (int weekday = 0; weekday < 7; ++weekday) {
      const int month = monthStartingOn[weekday];
      picker->FillDays(month, 2026);
      // Leading cells before day 1: for Monday first and February, which starts on Sunday (weekday
      // 0), (0 - 1 + 7) % 7 = 6, so day 1 sits in the last column.
      const int lead = (weekday - (firstDay - 1) + 7) % 7;
      EXPECT_EQ(Cell(lead)->date, QDate(2026, month, 1)) << firstDay << " " << month;
      EXPECT_EQ(Cell(lead)->text(), "1");
    }
  }
  // In a font small enough for whole names.
  QFont small(QStringLiteral("DejaVu Sans"));
  // At 6 points the three-letter names fit, so no shortening applies; with Monday first, column 0
  // is "Mon" and column 6 "Sun".
  small.setPointSize(6);
  picker->SetFont(small);
  picker->SetFirstDayOfWeek(2);
  EXPECT_EQ(Panel().lblDOW[0]->text(), "Mon");
  EXPECT_EQ(Panel().lblDOW[6]->text(), "Sun");
  // Short day names cut each header to its first letter.
  picker->SetShortDayNames(true);
  EXPECT_EQ(Panel().lblDOW[0]->text(), "M");
}

// With Sunday first, 1 February 2026 takes cell 0 and its 28 days fill exactly four rows, cells 0
// to 27.
TEST_F(PickerTest, AFebruaryStartingOnTheFirstDayFillsFourRows) {
  picker->SetFirstDayOfWeek(1);  // 1 February 2026 is a Sunday
  picker->SetShowNonMonthDays(false);
  picker->FillDays(2, 2026);
  EXPECT_EQ(Cell(0)->date, QDate(2026, 2, 1));
  EXPECT_EQ(Cell(27)->date, QDate(2026, 2, 28));
  // Hidden non-month days leave every later cell with no date and no text.
  for (int i = 28; i < CalendarPanel::kDayCells; ++i) {
    EXPECT_FALSE(Cell(i)->date.has_value()) << i;
    EXPECT_TRUE(Cell(i)->text().isEmpty()) << i;
  }
  // Shown, they continue into March: cells 28 to 41 hold 1 to 14 March, filling six rows of seven.
  picker->SetShowNonMonthDays(true);
  picker->FillDays(2, 2026);
  EXPECT_EQ(Cell(28)->date, QDate(2026, 3, 1));
  EXPECT_EQ(Cell(41)->date, QDate(2026, 3, 14));
}

// With Sunday first, April 2026 begins on Wednesday, so cells 0 to 2 belong to late March.
TEST_F(PickerTest, DaysOutsideTheMonthAreEmptyOrGreyAndClickable) {
  picker->SetFirstDayOfWeek(1);
  picker->SetDateSelected(Day(2026, 4, 15));  // April 2026 starts on a Wednesday
  picker->SetShowNonMonthDays(false);
  picker->DropDown();
  // Cell 0 is empty while non-month days are hidden, and clicking it leaves the highlight on 15
  // April.
  QTest::mouseClick(Cell(0), Qt::LeftButton);
  EXPECT_EQ(picker->GetHighlighted(), Day(2026, 4, 15));

  // Turning the option on refills the open panel at once; the grey text marks cell 0 as outside
  // the month, while cell 3, 1 April, is black.
  picker->SetShowNonMonthDays(true);
  EXPECT_EQ(Cell(0)->date, QDate(2026, 3, 29));
  EXPECT_EQ(Cell(0)->palette().color(QPalette::WindowText), ToQColor(0x80000011));
  EXPECT_EQ(Cell(3)->palette().color(QPalette::WindowText), QColor(Qt::black));
  // Clicking a non-month day highlights it and moves the shown month to March, retitling the
  // panel, which stays open.
  QTest::mouseClick(Cell(0), Qt::LeftButton);
  EXPECT_EQ(picker->GetHighlighted(), Day(2026, 3, 29));
  EXPECT_EQ(picker->GetShownMonth(), Day(2026, 3, 29));
  EXPECT_EQ(Panel().lblDateTitle->text(), "March 2026");
  EXPECT_TRUE(picker->DropDownOpen());
}

// Day names wider than their column keep as many first letters as every column shows, so the
// header's names never run together, in any font, and all have the same length.
TEST_F(PickerTest, DayNamesFitTheirColumns) {
  // Two sizes are tried because a larger font shortens the names more.
  for (const double points : {8.25, 12.0}) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    picker->SetFont(font);
    picker->DropDown();
    for (int i = 0; i < 7; ++i) {
      const QLabel* name = Panel().lblDOW[static_cast<size_t>(i)];
      // QLocale numbers Monday 1 to Sunday 7, so column 0, Sunday under the default first day,
      // maps to 7.
      const QString full = QLocale().dayName(i == 0 ? 7 : i, QLocale::ShortFormat);
      SCOPED_TRACE(full.toStdString() + " at " + std::to_string(points));
      EXPECT_FALSE(name->text().isEmpty());
      EXPECT_TRUE(full.startsWith(name->text()));
      // Each name's width must stay at least 2 pixels inside its column.
      EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->width() - 2);
      EXPECT_EQ(name->text().size(), Panel().lblDOW[0]->text().size());
    }
    // Closing between sizes makes the next DropDown lay out the panel in the new font.
    picker->CloseAll();
  }
}

TEST_F(PickerTest, OneClickOnAMonthArrowOrBesideTheTitleMovesOneMonth) {
  picker->SetDateSelected(Day(2026, 6, 10));
  picker->DropDown();
  QWidget* header = Panel().monthHeader;
  // Points 4 pixels left and right of the title, at half the header's height, are header space
  // outside the title label.
  const QPoint leftOfTitle(Panel().lblDateTitle->x() - 4, header->height() / 2);
  const QPoint rightOfTitle(Panel().lblDateTitle->geometry().right() + 4, header->height() / 2);
  const struct {
    QWidget* where;
    QPoint at;  // null: the middle
    QDate shown;
  } clicks[] = {
      {Panel().imgLeft, {}, QDate(2026, 5, 10)},  {Panel().imgLeft, {}, QDate(2026, 4, 10)},
      {Panel().imgRight, {}, QDate(2026, 5, 10)}, {header, leftOfTitle, QDate(2026, 4, 10)},
      {header, rightOfTitle, QDate(2026, 5, 10)},
  };
  // The steps run June to May to April, then May, April and May; the day of the month stays 10 and
  // no single click leaves the repeat timer running.
  for (const auto& c : clicks) {
    QTest::mouseClick(c.where, Qt::LeftButton, Qt::NoModifier, c.at);
    EXPECT_EQ(Iso(picker->GetShownMonth()), c.shown.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(Panel().lblDateTitle->text().toStdString(),
              QLocale().toString(c.shown, "MMMM yyyy").toStdString());
    EXPECT_FALSE(Panel().monthRepeat.isActive());
  }
  // Paging months changes only the shown month; the highlight stays on 10 June.
  EXPECT_EQ(picker->GetHighlighted(), Day(2026, 6, 10));
}

TEST_F(PickerTest, AHeldMonthArrowRepeatsAtTheStylesRateUntilReleased) {
  picker->SetDateSelected(Day(2026, 6, 10));
  picker->DropDown();
  QStyle* style = Panel().style();
  // The press itself moves one month, to May, before any repeat.
  QTest::mousePress(Panel().imgLeft, Qt::LeftButton);
  EXPECT_EQ(Iso(picker->GetShownMonth()), "2026-05-10");
  ASSERT_TRUE(Panel().monthRepeat.isActive());
  // The first wait is the style's click-to-repeat threshold.
  EXPECT_EQ(Panel().monthRepeat.interval(),
            style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, &Panel()));
  // The repeat must carry the month to 10 March or earlier, at least two steps past May, after
  // which the timer runs at the style's repeat rate.
  VELMORA_TRY_VERIFY(DayOf(picker->GetShownMonth()) <= QDate(2026, 3, 10));
  EXPECT_EQ(Panel().monthRepeat.interval(),
            style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, &Panel()));
  QTest::mouseRelease(Panel().imgLeft, Qt::LeftButton);
  EXPECT_FALSE(Panel().monthRepeat.isActive());
  // Closing the panel while an arrow is held stops the repeat too.
  QTest::mousePress(Panel().imgRight, Qt::LeftButton);
  picker->CloseAll();
  EXPECT_FALSE(Panel().monthRepeat.isActive());
}

// 10 March is highlighted while today, 15 March, is also on show.
TEST_F(PickerTest, TheHighlightWinsOverTodaysColour) {
  picker->SetDateSelected(Day(2026, 3, 10));
  picker->DropDown();
  const QColor selection = ToQColor(ucDateTimePicker::kSelectionColour);
  // Today's cell, when not highlighted, takes the theme colour; the highlighted cell takes the
  // selection colour, and the selection shape sits on it.
  EXPECT_EQ(Background(Cell(CellOf(QDate(2026, 3, 15)))), picker->ThemeColour());
  EXPECT_EQ(Background(Cell(CellOf(QDate(2026, 3, 10)))), selection);
  EXPECT_EQ(Panel().shapeSelection->pos(), Cell(CellOf(QDate(2026, 3, 10)))->pos());
  // Home moves the highlight to today, so today's cell turns to the selection colour and 10 March
  // returns to the panel's background.
  QTest::keyClick(picker->picDrop(), Qt::Key_Home);
  EXPECT_EQ(Background(Cell(CellOf(QDate(2026, 3, 15)))), selection);
  EXPECT_EQ(Background(Cell(CellOf(QDate(2026, 3, 10)))), Background(&Panel()));
}

TEST_F(PickerTest, CellsSitOnTheirGrid) {
  // Cells are 22 by 15 from (8, 45), spaced 24 across and 17 down: cell 8 is row 1, column 1 at
  // (32, 62), and cell 41 is row 5, column 6 at (152, 130).
  EXPECT_EQ(Cell(0)->geometry(), QRect(8, 45, 22, 15));
  EXPECT_EQ(Cell(8)->pos(), QPoint(8 + 24, 45 + 17));
  EXPECT_EQ(Cell(41)->pos(), QPoint(8 + 6 * 24, 45 + 5 * 17));
  EXPECT_EQ(Panel().size(), QSize(183, 173));
  EXPECT_EQ(picker->height(), ucDateTimePicker::kHeight);
  // The drop button is a square of side kDropSide, 18 pixels in from the right edge and 2 down.
  EXPECT_EQ(
      picker->picDrop()->geometry(),
      QRect(picker->width() - 18, 2, ucDateTimePicker::kDropSide, ucDateTimePicker::kDropSide));
}

// --- Keys and focus ---

TEST_F(PickerTest, PanelKeysMoveTheHighlight) {
  // PageDown and PageUp keep the day but clamp it to the target month's length: 31 January gives
  // 28 February in 2026 and 29 February in leap 2024. Up and Down move a week; Home goes to today.
  const struct {
    plat::TDateTime from;
    Qt::Key key;
    plat::TDateTime to;
  } cases[] = {
      {Day(2026, 5, 1), Qt::Key_Left, Day(2026, 4, 30)},
      {Day(2026, 1, 31), Qt::Key_PageDown, Day(2026, 2, 28)},
      {Day(2024, 1, 31), Qt::Key_PageDown, Day(2024, 2, 29)},
      {Day(2026, 3, 31), Qt::Key_PageUp, Day(2026, 2, 28)},
      {Day(2026, 12, 31), Qt::Key_Right, Day(2027, 1, 1)},
      {Day(2026, 5, 3), Qt::Key_Up, Day(2026, 4, 26)},
      {Day(2026, 5, 30), Qt::Key_Down, Day(2026, 6, 6)},
      {Day(2025, 9, 9), Qt::Key_Home, Day(2026, 3, 15)},
  };
  for (const auto& c : cases) {
    picker->SetDateSelected(c.from);
    picker->DropDown();
    // Keys go to the drop button, which holds the focus while the panel is open.
    QTest::keyClick(picker->picDrop(), c.key);
    EXPECT_EQ(picker->GetHighlighted(), c.to) << c.key;
    // The shown month follows the highlight, while the selected date stays put until confirmed.
    EXPECT_EQ(picker->GetShownMonth(), c.to) << c.key;
    EXPECT_EQ(picker->DateSelected(), c.from) << c.key;
    picker->CloseAll();
  }
}

TEST_F(PickerTest, EnterConfirmsAndEscapeCancels) {
  picker->SetDateSelected(Day(2026, 5, 1));
  QSignalSpy changed(picker, &ucDateTimePicker::DateChanged);
  picker->DropDown();
  QTest::keyClick(picker->picDrop(), Qt::Key_Right);
  // Escape closes the panel and drops the moved highlight, so 1 May stays selected and nothing is
  // emitted.
  QTest::keyClick(picker->picDrop(), Qt::Key_Escape);
  EXPECT_FALSE(picker->DropDownOpen());
  EXPECT_EQ(picker->DateSelected(), Day(2026, 5, 1));

  picker->DropDown();
  QTest::keyClick(picker->picDrop(), Qt::Key_Right);
  // Return takes the highlight, giving the only DateChanged in the test and rewriting the text.
  QTest::keyClick(picker->picDrop(), Qt::Key_Return);
  EXPECT_FALSE(picker->DropDownOpen());
  EXPECT_EQ(picker->DateSelected(), Day(2026, 5, 2));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(picker->Text1()->text(), "2 May 2026");
}

// On a dialog, Enter in the edit line with the panel closed takes the date shown and presses the
// default button, which then reads that date: also right after Enter closed the panel. With the
// panel open, Enter belongs to the panel and the dialog stays.
TEST(PickerOnADialog, EnterTakesTheShownDateAndPressesTheDefaultButton) {
  // This test has no fixture, so it pins the locale itself.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* picker = new ucDateTimePicker(&dialog, [] { return kNow; });
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  layout->addWidget(picker);
  layout->addWidget(ok);
  std::vector<std::string> pressed;
  QObject::connect(ok, &QPushButton::clicked, [&] {
    pressed.push_back(Iso(picker->DateSelected()));
    dialog.accept();
  });
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  picker->SetDateSelected(Day(2008, 7, 14));

  picker->DropDown();
  QTest::keyClick(picker->picDrop(), Qt::Key_Right);
  // The panel's Enter only confirms 15 July and closes the panel; the dialog's default button
  // stays unpressed.
  QTest::keyClick(picker->picDrop(), Qt::Key_Return);  // the panel's Enter
  EXPECT_FALSE(picker->DropDownOpen());
  EXPECT_TRUE(pressed.empty());
  // The next Enter goes to whatever holds the focus now, and the default button then reads 15
  // July.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(pressed, std::vector<std::string>{"2008-07-15"});

  // The OK handler accepted and hid the dialog, so it is shown and activated again.
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  picker->Text1()->setFocus();
  picker->Text1()->setText("22 Jul 2008");
  // With the panel closed, Enter takes the typed 22 July before the button reads the date.
  QTest::keyClick(picker->Text1(), Qt::Key_Return);
  EXPECT_EQ(pressed, (std::vector<std::string>{"2008-07-15", "2008-07-22"}));

  dialog.show();
  picker->DropDown();
  picker->Text1()->setText("23 Jul 2008");
  // With the panel open the typed day is only highlighted; the panel stays and the button count
  // stays at 2.
  QTest::keyClick(picker->Text1(), Qt::Key_Return);  // highlights the day typed
  EXPECT_TRUE(picker->DropDownOpen());
  EXPECT_EQ(pressed.size(), 2u);
}

// Down opens the panel from the edit line and Up closes it.
TEST_F(PickerTest, DownOpensAndUpClosesFromTheEditLine) {
  QTest::keyClick(picker->Text1(), Qt::Key_Down);
  EXPECT_TRUE(picker->DropDownOpen());
  QTest::keyClick(picker->Text1(), Qt::Key_Up);
  EXPECT_FALSE(picker->DropDownOpen());
}

TEST_F(PickerTest, ADayClickKeepsThePanelAndTheFocusOnTheDropButton) {
  ShowActive();
  QTest::mouseClick(picker->picDrop(), Qt::LeftButton);
  ASSERT_TRUE(picker->DropDownOpen());
  EXPECT_EQ(QApplication::focusWidget(), picker->picDrop());
  const int cell = CellOf(QDate(2026, 3, 20));
  // One click only moves the highlight to 20 March; the panel stays open and the focus stays on
  // the drop button.
  QTest::mouseClick(Cell(cell), Qt::LeftButton);
  EXPECT_TRUE(picker->DropDownOpen());
  EXPECT_EQ(QApplication::focusWidget(), picker->picDrop());
  EXPECT_EQ(picker->GetHighlighted(), Day(2026, 3, 20));
  // A double click confirms the day, closes the panel and hands the focus back to the edit line.
  QTest::mouseDClick(Cell(cell), Qt::LeftButton);
  EXPECT_FALSE(picker->DropDownOpen());
  EXPECT_EQ(picker->DateSelected(), Day(2026, 3, 20));
  EXPECT_EQ(QApplication::focusWidget(), picker->Text1());
  // The double-click's last release went to the hidden panel, which the test platform drops;
  // a click on a visible part lets the application know the button is up again.
  QTest::mouseClick(picker->Text1(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
}

// Tab from the drop button of the open panel reaches the line edit and closes the panel on the
// way.
TEST_F(PickerTest, TabbingAwayClosesThePanel) {
  ShowActive();
  picker->DropDown();
  ASSERT_EQ(QApplication::focusWidget(), picker->picDrop());
  QTest::keyClick(picker->picDrop(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), other);
  EXPECT_FALSE(picker->DropDownOpen());
}

// With the panel closed, Tab from the edit line skips the drop button and lands on the line edit.
TEST_F(PickerTest, TabbingPassesOverTheClosedDropButton) {
  ShowActive();
  picker->Text1()->setFocus();
  QTest::keyClick(picker->Text1(), Qt::Key_Tab);
  VELMORA_TRY_COMPARE(QApplication::focusWidget(), other);
  EXPECT_FALSE(picker->DropDownOpen());
}

TEST_F(PickerTest, ADisabledPickerOpensNothing) {
  ShowActive();
  // Disabling turns the border to the button-face colour.
  picker->SetEnabled(false);
  EXPECT_EQ(picker->BorderColour(), ToQColor(ucDateTimePicker::kButtonFace));
  // The drop picture, the drop button and the Down key all fail to open the panel.
  QTest::mouseClick(picker->picDrop(), Qt::LeftButton);
  QTest::mouseClick(picker->btnDrop(), Qt::LeftButton);
  QTest::keyClick(picker->Text1(), Qt::Key_Down);
  EXPECT_FALSE(picker->DropDownOpen());
  picker->SetEnabled(true);
  QTest::mouseClick(picker->btnDrop(), Qt::LeftButton);
  EXPECT_TRUE(picker->DropDownOpen());
  // Disabling while the panel is open closes it.
  picker->SetEnabled(false);
  EXPECT_FALSE(picker->DropDownOpen());
}

TEST_F(PickerTest, TheDropButtonShowsHoverAndPress) {
  // Switched before the extra picker is built, so it starts in scheme 1 with the drop picture
  // instead of the button.
  qputenv("VELMORA_COLOR_SCHEME", "NormalColor");
  ucDateTimePicker themed(&form, [] { return kNow; });
  themed.ReadProperties(PropertyBag());
  form.layout()->addWidget(&themed);
  ShowActive();
  EXPECT_EQ(themed.CurrentTheme(), 1);
  EXPECT_EQ(themed.ThemeColour(), QColor(158, 190, 245));
  EXPECT_TRUE(themed.btnDrop()->isHidden());
  // The drop state goes hot on hover, pressed on press, and back to normal once a Leave event
  // arrives, here sent directly; disabling gives the disabled state.
  QTest::mouseMove(themed.picDrop());
  EXPECT_EQ(themed.DropState(), kStateHot);
  QTest::mousePress(themed.picDrop(), Qt::LeftButton);
  EXPECT_EQ(themed.DropState(), kStatePressed);
  QTest::mouseRelease(themed.picDrop(), Qt::LeftButton);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(themed.picDrop(), &leave);
  EXPECT_EQ(themed.DropState(), kStateNormal);
  themed.SetEnabled(false);
  EXPECT_EQ(themed.DropState(), kStateDisabled);
}

// A scheme name not in the list, such as Fusion, gets the Classic code 0 and colour. Each picker
// is built after its scheme is set, and the day-name header takes the theme colour.
TEST_F(PickerTest, SchemesGiveTheirThemeColours) {
  const struct {
    const char* scheme;
    int code;
    QColor colour;
  } cases[] = {{"Classic", 0, ToQColor(0x8000000F)},
               {"NormalColor", 1, QColor(158, 190, 245)},
               {"HomeStead", 2, QColor(217, 217, 167)},
               {"Metallic", 3, QColor(215, 215, 229)},
               {"Fusion", 0, ToQColor(0x8000000F)}};
  for (const auto& c : cases) {
    qputenv("VELMORA_COLOR_SCHEME", c.scheme);
    ucDateTimePicker themed(&form, [] { return kNow; });
    EXPECT_EQ(themed.CurrentTheme(), c.code) << c.scheme;
    EXPECT_EQ(themed.ThemeColour(), c.colour) << c.scheme;
    EXPECT_EQ(Background(themed.Panel()->daysHeader), c.colour) << c.scheme;
  }
}

// --- The hooked form ---

TEST_F(PickerTest, APressOnTheFormOrHidingThePickerClosesThePanel) {
  // Reading with one argument installs the hooks on the form, which the next two tests rely on.
  picker->ReadProperties(PropertyBag());
  ShowActive();
  picker->DropDown();
  // A press on bare form space near the bottom-left corner closes the panel, and so does hiding
  // the picker.
  QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(2, form.height() - 2));
  EXPECT_FALSE(picker->DropDownOpen());
  picker->DropDown();
  picker->hide();
  EXPECT_FALSE(picker->DropDownOpen());
}

TEST_F(PickerTest, MovingTheFormReplacesThePanel) {
  picker->ReadProperties(PropertyBag());
  ShowActive();
  picker->DropDown();
  // After the move the panel sits again at the picker's bottom-left corner, one pixel above its
  // lower edge, in screen coordinates, and stays open.
  form.move(form.pos() + QPoint(37, 21));
  VELMORA_TRY_COMPARE(picker->Panel()->pos(), picker->mapToGlobal(QPoint(0, picker->height() - 1)));
  EXPECT_TRUE(picker->DropDownOpen());
}

// In Classic, the theme colour is the button face and the drop button is visible.
TEST_F(PickerTest, AThemeChangeOfTheFormReappliesColoursAndMode) {
  picker->ReadProperties(PropertyBag());
  EXPECT_EQ(picker->ThemeColour(), ToQColor(ucDateTimePicker::kButtonFace));
  EXPECT_FALSE(picker->btnDrop()->isHidden());
  qputenv("VELMORA_COLOR_SCHEME", "HomeStead");
  // A StyleChange sent to the form makes the picker read the scheme again: HomeStead's colour goes
  // to the theme and border, the drop button is hidden, and the panel's OK button gives way to its
  // picture.
  QEvent change(QEvent::StyleChange);
  QApplication::sendEvent(&form, &change);
  EXPECT_EQ(picker->ThemeColour(), QColor(217, 217, 167));
  EXPECT_EQ(picker->BorderColour(), QColor(217, 217, 167));
  EXPECT_TRUE(picker->btnDrop()->isHidden());
  EXPECT_TRUE(picker->Panel()->btnOK->isHidden());
  EXPECT_FALSE(picker->Panel()->picOK->isHidden());
}

// Reading with false installs no hooks, so a press on the form leaves the panel open.
TEST_F(PickerTest, ADesignerFormGetsNoHooks) {
  picker->ReadProperties(PropertyBag(), false);
  ShowActive();
  picker->DropDown();
  QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(2, form.height() - 2));
  EXPECT_TRUE(picker->DropDownOpen());
}

// --- Month list ---

class MonthListTest : public PickerTest {
 protected:
  // Each test starts with the panel open on 10 June 2026 and keeps the title label, which the list
  // opens from.
  void SetUp() override {
    PickerTest::SetUp();
    picker->SetDateSelected(Day(2026, 6, 10));
    picker->DropDown();
    title = Panel().lblDateTitle;
  }
  // Every event goes to the title, as a pressed label receives later moves; moves carry no button
  // of their own but report the left button held.
  void Send(QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, title->mapFromGlobal(QPointF(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(title, &event);
  }
  QPoint TitleCentre() { return title->mapToGlobal(title->rect().center()); }
  void Press() { Send(QEvent::MouseButtonPress, TitleCentre(), Qt::LeftButton); }
  void DragTo(const QPoint& global) { Send(QEvent::MouseMove, global, Qt::LeftButton); }
  // Release always comes at the title's centre; the row chosen is the one last pointed at.
  void Release() { Send(QEvent::MouseButtonRelease, TitleCentre(), Qt::NoButton); }
  QPoint RowCentre(int row) {
    QLabel* label = picker->MonthList()->lblSelDate[static_cast<size_t>(row)];
    return label->mapToGlobal(label->rect().center());
  }
  // The shown month as a day, for comparisons that ignore the time.
  QDate Shown() { return DayOf(picker->GetShownMonth()); }

  QLabel* title = nullptr;
};

TEST_F(MonthListTest, PressAndReleaseWithoutPointingChangesNothing) {
  // Row 3 holds the current month and row 0 holds March, three months earlier, so the rows run
  // from three months back.
  Press();
  EXPECT_TRUE(picker->MonthListOpen());
  EXPECT_EQ(picker->MonthList()->lblSelDate[3]->text(), "June 2026");
  EXPECT_EQ(picker->MonthList()->lblSelDate[0]->text(), "March 2026");
  // Releasing without pointing at a row closes only the list: the shown month and the open panel
  // stay.
  Release();
  EXPECT_FALSE(picker->MonthListOpen());
  EXPECT_EQ(Shown(), QDate(2026, 6, 10));
  EXPECT_TRUE(picker->DropDownOpen());
}

TEST_F(MonthListTest, RowFiveShowsTwoMonthsOnAndIsRemembered) {
  Press();
  // The row pointed at turns black; row 5 is two months past the centre, so releasing shows 10
  // August.
  DragTo(RowCentre(5));
  EXPECT_EQ(picker->MonthList()->lblSelDate[5]->palette().color(QPalette::Window),
            QColor(Qt::black));
  Release();
  EXPECT_EQ(Shown(), QDate(2026, 8, 10));
  // A second press centres the list on August, and releasing with no new pointing again takes row
  // 5, two months on: 10 October.
  Press();
  Release();
  EXPECT_EQ(Shown(), QDate(2026, 10, 10));
}

TEST_F(MonthListTest, HoldingAboveScrollsToEarlierMonths) {
  Press();
  const QRect list = picker->MonthList()->frameGeometry();
  // Holding the pointer 5 pixels above the list starts a 400 ms ticker that steps the months
  // earlier; after one tick the centre row reads May.
  DragTo(QPoint(list.center().x(), list.top() - 5));
  ASSERT_TRUE(picker->MonthList()->ticker.isActive());
  EXPECT_EQ(picker->MonthList()->ticker.interval(), 400);
  QSignalSpy ticks(&picker->MonthList()->ticker, &QTimer::timeout);
  ASSERT_TRUE(ticks.wait(2000));
  EXPECT_EQ(picker->MonthList()->lblSelDate[3]->text(), "May 2026");
  // Beyond the list's right edge the ticker stops; below it, the ticker restarts stepping later,
  // and release stops it.
  DragTo(QPoint(list.right() + 5, list.top() - 5));
  EXPECT_FALSE(picker->MonthList()->ticker.isActive());
  DragTo(QPoint(list.center().x(), list.bottom() + 5));
  EXPECT_TRUE(picker->MonthList()->ticker.isActive());
  EXPECT_FALSE(picker->MonthList()->tickEarlier);
  Release();
  EXPECT_FALSE(picker->MonthList()->ticker.isActive());
}

// Rows one month before and after 31 March clamp the day to their month: 28 or 29 February and 30
// April.
TEST_F(MonthListTest, RowsClampTheDayToTheirMonth) {
  const struct {
    plat::TDateTime middle;
    QDate before, after;
  } cases[] = {{Day(2026, 3, 31), QDate(2026, 2, 28), QDate(2026, 4, 30)},
               {Day(2024, 3, 31), QDate(2024, 2, 29), QDate(2024, 4, 30)}};
  for (const auto& c : cases) {
    picker->FillMonthList(c.middle);
    EXPECT_EQ(picker->MonthList()->rowDates[2], c.before);
    EXPECT_EQ(picker->MonthList()->rowDates[4], c.after);
  }
}

TEST_F(MonthListTest, ClosingThePanelClosesTheList) {
  // CloseAll with the list open closes the list, hides it and closes the panel.
  Press();
  picker->CloseAll();
  EXPECT_FALSE(picker->MonthListOpen());
  EXPECT_FALSE(picker->MonthList()->isVisible());
  EXPECT_FALSE(picker->DropDownOpen());
}

}  // namespace
}  // namespace velmora
