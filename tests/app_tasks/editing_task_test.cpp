// The task record: ids, names and keys, the parameter texts the preview writes and the
// conversions the replay reads them back with; and the task list model.
#include <gtest/gtest.h>

#include <limits>

#include "app/shell/errors.h"
#include "app/tasks/editing_task.h"
#include "app/tasks/task_list.h"

namespace {

using namespace tasks;

// Each id from 1 to 16 is checked three ways: its display name, the pane key that maps back to it,
// and its icon index, which is the key in lower case. For example, id 11 shows "Negative", has the
// key "Invert" and the icon "invert".
TEST(TaskIds, NamesAndPaneKeysOfEveryId) {
  struct Case {
    int32_t id;
    const char* name;
    const char* key;
  } cases[] = {{1, "Orientation", "Flip"},    {2, "Rotate", "Rotate"},
               {3, "Resize", "Resize"},       {4, "Blur", "Blur"},
               {5, "Contrast", "Contrast"},   {6, "Brightness", "Brightness"},
               {7, "Sharpen", "Sharpen"},     {8, "Crop", "Crop"},
               {9, "Watermark", "Watermark"}, {10, "Text", "Text"},
               {11, "Negative", "Invert"},    {12, "Canvas", "Canvas"},
               {13, "Frame", "Frame"},        {14, "Mask", "Mask"},
               {15, "Shadow", "Shadow"},      {16, "Red-Eye Correction", "RedEye"}};
  for (const Case& c : cases) {
    EXPECT_EQ(fncTaskName(c.id), c.name) << c.id;
    EXPECT_EQ(TaskIdOfKey(c.key), c.id) << c.key;
    EXPECT_EQ(IconIndexOf(c.id), QString(c.key).toLower()) << c.id;
  }
  // Ids outside 1..16, including zero, negatives and large values, give an empty name instead of
  // failing.
  for (int32_t unknown : {0, 17, -1, 1000}) EXPECT_EQ(fncTaskName(unknown), "") << unknown;
  // Key lookup matches case: "flip" is not "Flip", and a key that matches nothing yields id 0.
  EXPECT_EQ(TaskIdOfKey("flip"), 0);
  EXPECT_EQ(IconIndexOf(16), "redeye");
}

// A new task takes its Enhancement and IconIndex from the id. Every parameter starts as a null
// QString, which isNull tells apart from a text set to empty.
TEST(TaskIds, AChosenTaskStartsWithEveryParameterEmpty) {
  const EditingTask task = NewEditingTask(tskNegative);
  EXPECT_EQ(task.Enhancement, 11);
  EXPECT_EQ(task.IconIndex, "invert");
  for (int n = 1; n <= kParameterCount; ++n) EXPECT_TRUE(task.Param(n).isNull()) << n;
}

// Param(n) gives a writable reference to field pn. Writing n * 10 through it and reading the named
// fields back checks the mapping up to p17, e.g. Param(17) lands in p17 as "170".
TEST(TaskParameters, ParamNumbersNameTheirFields) {
  TaskParameters p;
  for (int n = 1; n <= kParameterCount; ++n) p.Param(n) = QString::number(n * 10);
  EXPECT_EQ(p.p1, "10");
  EXPECT_EQ(p.p6, "60");
  EXPECT_EQ(p.p16, "160");
  EXPECT_EQ(p.p17, "170");
}

// Runs a conversion and returns the number of the shell::AppError it throws, or 0 when it returns
// normally. Exceptions of other types are not caught here and fail the test.
int32_t ErrorOf(const std::function<void()>& conversion) {
  try {
    conversion();
  } catch (const shell::AppError& e) {
    return e.Number();
  }
  return 0;
}

// Whole rounds a half to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2, 0.5 to 0) and trims
// surrounding spaces. It takes a leading plus, a comma as the decimal separator ("1,5" to 2), and
// a missing whole or fraction part ("12." to 12, ".6" to 1).
TEST(Conversions, NumbersRoundHalvesToEvenAndTakeEitherSeparator) {
  struct Case {
    const char* text;
    int32_t whole;
  } cases[] = {{"45", 45},   {"-10", -10}, {" 7 ", 7}, {"+3", 3},   {"2.5", 2},  {"3.5", 4},
               {"-2.5", -2}, {"0.5", 0},   {"1,5", 2}, {"2,51", 3}, {"12.", 12}, {".6", 1}};
  for (const Case& c : cases) EXPECT_EQ(Whole(c.text), c.whole) << c.text;
  EXPECT_DOUBLE_EQ(Real("7,25"), 7.25);
  EXPECT_DOUBLE_EQ(Real("-0.125"), -0.125);
  // Rounding comes before the range check: -32768.5 rounds to the even -32768, which fits a short,
  // and 32767.4 rounds down to 32767.
  EXPECT_EQ(Short("-32768.5"), -32768);
  EXPECT_EQ(Short("32767.4"), 32767);
  EXPECT_EQ(Byte("255"), 255);
  EXPECT_EQ(Whole("2147483647"), std::numeric_limits<int32_t>::max());
}

// A text with an exponent, a hex prefix, two separators, a doubled or bare sign, trailing letters,
// or words such as inf and nan is a type mismatch, and so is an empty or blank text. Only
// well-formed numbers out of range raise kErrOverflow.
TEST(Conversions, TextsThatAreNoNumberMismatchAndTooLargeOnesOverflow) {
  for (const char* text :
       {"", " ", "abc", "1e3", "1.2.3", "1,2.3", "--1", "+", "0x10", "inf", "nan", "True", "12a"})
    EXPECT_EQ(ErrorOf([&] { Whole(text); }), kErrTypeMismatch) << text;
  EXPECT_EQ(ErrorOf([] { Whole("2147483648"); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Whole("-2147483649"); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Short("40000"); }), kErrOverflow);
  // 32767.5 rounds to the even 32768, one past the short maximum, so it overflows even though its
  // whole part fits.
  EXPECT_EQ(ErrorOf([] { Short("32767.5"); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Byte("256"); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Byte("-1"); }), kErrOverflow);
  // ShortOf applies the same short range to a value that is already whole.
  EXPECT_EQ(ErrorOf([] { ShortOf(32768); }), kErrOverflow);
}

// Flag takes true and false in any case, with surrounding spaces. Otherwise it reads a number,
// where any non-zero value, negative or fractional, is true and 0.0 is false.
TEST(Conversions, FlagsTakeBooleanTextsAndAnyNonZeroNumber) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"true", true}, {"FALSE", false}, {"False", false},
               {"1", true},    {"0", false},   {"2", true},      {"-1", true},
               {"0.0", false}, {"0.25", true}, {" True ", true}};
  for (const Case& c : cases) EXPECT_EQ(Flag(c.text), c.value) << c.text;
  // An empty text, other words, partial words and numbers with trailing text are mismatches, not
  // false.
  for (const char* text : {"", "yes", "Tru", "1x"})
    EXPECT_EQ(ErrorOf([&] { Flag(text); }), kErrTypeMismatch) << text;
}

// Each writer produces a text its reader turns back into the same value. Colours are written as
// signed 32-bit decimals: 0x8000000E becomes "-2147483634" (0x8000000E minus 2^32), and Colour
// reads it back as the unsigned value.
TEST(Encodings, ParameterTextsReadBackToTheSameValue) {
  EXPECT_EQ(ColourText(0x8000000E), "-2147483634");
  for (uint32_t colour : {0x8000000Eu, 0x80000005u, 0x00FF8000u, 0u, 0x00FFFFFFu})
    EXPECT_EQ(Colour(ColourText(colour)), colour) << colour;
  for (double value : {12.0, -7.5, 0.1, 2.675, -90.0, 1e15, 123456.789})
    EXPECT_DOUBLE_EQ(Real(RealText(value)), value) << value;
  // A whole real is written with no decimal point or trailing zeros.
  EXPECT_EQ(RealText(12), "12");
  EXPECT_EQ(RealText(-7.5), "-7.5");
  for (bool value : {true, false}) {
    EXPECT_EQ(Flag(FlagText(value)), value);
    EXPECT_EQ(Flag(CheckText(value)), value);
  }
  // The two flag writers differ in form: FlagText(true) is "True" and CheckText(false) is "0".
  // Flag reads either form.
  EXPECT_EQ(FlagText(true), "True");
  EXPECT_EQ(CheckText(false), "0");
}

// Builds a task for an id with only its first parameter set. When none is passed, p1 is a null
// QString.
EditingTask TaskOf(int32_t id, const QString& p1 = {}) {
  EditingTask task = NewEditingTask(id);
  task.p1 = p1;
  return task;
}

// Append copies the task's fields into the row and writes the id as decimal text in Text.
// AppendRow stores a row as given, even when its Text is no number.
TEST(TaskList, RowsKeepTheRecordAndTheIdAsText) {
  TaskList list;
  list.Append(TaskOf(tskRotate, "True"));
  list.Append(TaskOf(tskCanvas));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Row(0).Text, "2");
  EXPECT_EQ(list.Row(0).IconIndex, "rotate");
  EXPECT_EQ(list.Row(0).p1, "True");
  EXPECT_EQ(list.Row(1).Text, "12");
  TaskRow odd;
  odd.Text = "x";
  list.AppendRow(odd);
  EXPECT_EQ(list.Row(2).Text, "x");
}

// A stop row is a row index kept per view. Removing a row before the stop moves the stop up by
// one, and removing the stop row itself leaves kNoStop. Setting index 9 on a three-row list leaves
// kNoStop, and Clear resets the stops of both views.
TEST(TaskList, StopRowsFollowRemovedRows) {
  TaskList list;
  for (int id = 1; id <= 5; ++id) list.Append(TaskOf(id));
  list.SetStopRow(StopView::Explorer, 3);
  list.SetStopRow(StopView::EditMode, 1);
  list.Remove(0);
  EXPECT_EQ(list.StopRow(StopView::Explorer), 2);
  EXPECT_EQ(list.StopRow(StopView::EditMode), 0);
  EXPECT_EQ(list.Row(0).Text, "2");
  list.Remove(0);
  EXPECT_EQ(list.StopRow(StopView::EditMode), TaskList::kNoStop);
  list.SetStopRow(StopView::EditMode, 9);
  EXPECT_EQ(list.StopRow(StopView::EditMode), TaskList::kNoStop);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.StopRow(StopView::Explorer), TaskList::kNoStop);
}

}  // namespace
