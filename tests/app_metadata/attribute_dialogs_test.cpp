// The attribute edit and add dialogs on their own, with a pane state of their own and a clock
// the test sets: what OK, Cancel and a close through the frame hand back to the pane, and which
// controls the user can reach on the way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ostream>
#include <string>

#include "app/controls/desktop_theme.h"
#include "app/controls/month_calendar.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_tables.h"
#include "app/shell/errors.h"
#include "app_shell/recording_ui.h"
#include "platform/base/datetime.h"
#include "support/qstring_print.h"
#include "support/try_wait.h"

namespace {

using metadata::frmExifEditAttribute;
using metadata::frmExifNewAttribute;
using metadata::PaneState;

// Encodes a calendar moment through plat::EncodeDateTime. The time parts default to zero, so
// At(2003, 7, 4) is midnight on that day, which the tests use wherever only the day matters.
plat::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return plat::EncodeDateTime({year, month, day, hour, minute, second});
}

// Each test gets a fresh PaneState and a clock of its own. The metadata tables are built once,
// before the first test of the suite, and are not rebuilt for each test.
class AttributeDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { metadata::subInitMetadataTables(); }

  // Hands a dialog a clock that reads now_ at every call rather than holding a copy of it, so a
  // test can move time on between two steps. The lambda captures this, so each dialog must be
  // destroyed before the fixture is.
  velmora::ucDateTimePicker::Clock Clock() {
    return [this] { return now_; };
  }

  // The pane's side of the exchange, brace-built in the order name, value, OK flag. Each dialog
  // receives it at construction, and the tests read its three fields after OK, Cancel or a close.
  PaneState state_;
  // 15 March 2024, 14:07:05.
  plat::TDateTime now_ = At(2024, 3, 15, 14, 7, 5);
};

// --- Edit ---

struct EditCase {
  // The attribute name the pane hands over. By the cases below, a date name brings up the picker
  // and any other name brings up the text box.
  const char* name;
  // The value the pane opens the dialog with.
  const char* value;
  // Typed into the text box, or (for a date attribute) the day picked, 0 for none.
  const char* typed;
  // A day set on the picker through SetDateSelected. With 0 the picker keeps the day that setup
  // put there, so OK confirms that same day again.
  plat::TDateTime picked;
  // The OK flag the pane should hold after OK.
  bool changed;
  // The value text the pane should hold after OK.
  const char* returned;
};

// Runs one edit dialog for each EditCase listed in the instantiation below.
class EditDialog : public AttributeDialogTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditDialog, OkReportsAChangeOnlyForAnotherValue) {
  const EditCase& c = GetParam();
  // The OK flag starts opposite to the expected one, so a dialog that never wrote the flag would
  // fail. For example, a case with changed true starts with the flag false.
  state_ = {QString::fromUtf8(c.name), QString::fromUtf8(c.value), !c.changed};
  frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  // With neither typed text nor a picked day, nothing is touched and OK confirms what setup
  // showed. Each branch first asserts that the control it drives is the one setup made visible.
  if (c.typed != nullptr) {
    ASSERT_FALSE(dialog.txtValue->isHidden());
    dialog.txtValue->setText(QString::fromUtf8(c.typed));
  } else if (c.picked != 0) {
    ASSERT_FALSE(dialog.ucDateTime->isHidden());
    dialog.ucDateTime->SetDateSelected(c.picked);
  }
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_EQ(state_.gbAttributeOK, c.changed);
  EXPECT_EQ(state_.gstrAttributeValue, QString::fromUtf8(c.returned));
  EXPECT_EQ(state_.gstrAttributeName, QString::fromUtf8(c.name));
  // OK accepts the dialog in every case, whether or not a change is reported.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Text is trimmed before it is compared: "  Ann \t" reads as Ann again, so there is no change,
// while " Bob Smith  " is stored as Bob Smith. Clearing a caption to empty still counts as a
// change. An empty date takes the clock's day, 15 March 2024, so the result is "3/15/2024 ".
INSTANTIATE_TEST_SUITE_P(
    Values, EditDialog,
    testing::Values(EditCase{"Artist", "Ann", "Ann", 0, false, "Ann"},
                    EditCase{"Artist", "Ann", "  Ann \t", 0, false, "Ann"},
                    EditCase{"Artist", "Ann", " Bob Smith  ", 0, true, "Bob Smith"},
                    EditCase{"Caption", "", "Quay", 0, true, "Quay"},
                    EditCase{"Caption", "Quay", "", 0, true, ""},
                    // A day confirmed again is no change, whatever the time.
                    EditCase{"DateTimeOriginal", "7/4/2003 1:05:09 PM", nullptr, 0, false,
                             "7/4/2003 1:05:09 PM"},
                    EditCase{"DateTimeOriginal", "7/4/2003 1:05:09 PM", nullptr, At(2003, 7, 4, 18),
                             false, "7/4/2003 1:05:09 PM"},
                    // Another day keeps the old time of day.
                    EditCase{"DateTime", "7/4/2003 1:05:09 PM", nullptr, At(2003, 12, 25), true,
                             "12/25/2003 1:05:09 PM"},
                    // An empty date is always a change: the day, a blank and no time.
                    EditCase{"DateTimeDigitized", "", nullptr, 0, true, "3/15/2024 "},
                    EditCase{"DateTimeDigitized", "", nullptr, At(2001, 1, 2), true, "1/2/2001 "},
                    // An IPTC date has no time: midnight is appended.
                    EditCase{"Date Created", "2/29/2004", nullptr, At(2004, 3, 1), true,
                             "3/1/2004 12:00:00 AM"},
                    EditCase{"date created", "2/29/2004", nullptr, 0, false, "2/29/2004"}));

// For a text attribute, setup copies the name and value. It puts the caret after the tenth and
// last character of "Me and you" with nothing selected, and hides the picker together with its
// hint Label1. The title keeps its leading blank.
TEST_F(AttributeDialogTest, EditSetupShowsTheTextBoxForTextWithTheCaretAtTheEnd) {
  state_ = {QStringLiteral("Copyright"), QStringLiteral("Me and you"), false};
  frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral(" Edit Attribute"));
  EXPECT_EQ(dialog.txtAttribute->text(), QStringLiteral("Copyright"));
  EXPECT_EQ(dialog.txtValue->text(), QStringLiteral("Me and you"));
  EXPECT_EQ(dialog.txtValue->cursorPosition(), 10);
  EXPECT_FALSE(dialog.txtValue->hasSelectedText());
  EXPECT_FALSE(dialog.txtValue->isHidden());
  EXPECT_TRUE(dialog.ucDateTime->isHidden());
  EXPECT_TRUE(dialog.Label1->isHidden());
}

// mstrTime keeps the time part of the pane's value, so OK can put it back. A bare date gets
// "12:00:00 AM", and an empty value takes the clock's day with no time at all. Only the picker's
// day is compared, through DayOf.
TEST_F(AttributeDialogTest, EditSetupPutsADateOnThePickerAndKeepsItsTime) {
  struct Case {
    const char* value;
    plat::TDateTime day;
    const char* time;
  };
  for (const Case& c :
       {Case{"7/4/2003 1:05:09 PM", At(2003, 7, 4), "1:05:09 PM"},
        Case{"12/31/1999 11:59:59 PM", At(1999, 12, 31), "11:59:59 PM"},
        Case{"7/4/2003", At(2003, 7, 4), "12:00:00 AM"}, Case{"", At(2024, 3, 15), ""}}) {
    // Labels any failure with the value being tried.
    SCOPED_TRACE(c.value);
    state_ = {QStringLiteral("DateTimeOriginal"), QString::fromUtf8(c.value), false};
    frmExifEditAttribute dialog(state_, Clock());
    dialog.subSetup();
    EXPECT_EQ(velmora::DayOf(dialog.ucDateTime->DateSelected()), velmora::DayOf(c.day));
    EXPECT_EQ(dialog.mstrTime, QString::fromUtf8(c.time));
    EXPECT_FALSE(dialog.ucDateTime->isHidden());
    EXPECT_FALSE(dialog.Label1->isHidden());
    EXPECT_TRUE(dialog.txtValue->isHidden());
  }
}

// Setup throws shell::AppError for a date value that does not parse. The pane's flag and value
// stay as the pane set them: true, and the original text.
TEST_F(AttributeDialogTest, EditOfADateThatDoesNotReadAsOneRaisesForThePane) {
  state_ = {QStringLiteral("Date Released"), QStringLiteral("next Tuesday"), true};
  frmExifEditAttribute dialog(state_, Clock());
  EXPECT_THROW(dialog.subSetup(), shell::AppError);
  EXPECT_TRUE(state_.gbAttributeOK);
  EXPECT_EQ(state_.gstrAttributeValue, QStringLiteral("next Tuesday"));
}

// An IPTC text longer than its dataset takes is refused by the field's name and limit; the
// dialog stays open with the text for the user to shorten. EXIF names have no such limit.
TEST_F(AttributeDialogTest, EditKeepsAnIptcTextLongerThanItsDatasetAndSaysTheLimit) {
  // Catches the messages raised while it lives. ui.messages is cleared before each case so that
  // each count starts from zero.
  RecordingUi ui;
  struct Case {
    const char* name;
    int limit;
  };
  // For example, for Category four F's are refused with "at most 3 " in the message, and then
  // three F's are accepted.
  const Case cases[] = {{"Category", 3}, {"Object Name (Title)", 64}, {"Caption", 2000}};
  for (const Case& c : cases) {
    ui.messages.clear();
    state_ = {QString::fromUtf8(c.name), QString(), false};
    frmExifEditAttribute dialog(state_, Clock());
    dialog.subSetup();
    // The dialog is shown so that isVisible can tell whether OK closed it.
    dialog.show();
    const QString tooLong(c.limit + 1, QLatin1Char('F'));
    dialog.txtValue->setText(tooLong);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << c.name;
    EXPECT_FALSE(state_.gbAttributeOK) << c.name;
    EXPECT_EQ(dialog.txtValue->text(), tooLong) << c.name;
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    const QString& said = ui.messages[0].text;
    // The message must name the field in double quotes and give the limit followed by a blank, for
    // example "Category" and "at most 3 ".
    EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.name))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("at most %1 ").arg(c.limit))) << said.toStdString();
    // Exactly the limit passes. The dialog closes, the flag is set, and the text is stored as
    // typed.
    dialog.txtValue->setText(QString(c.limit, QLatin1Char('F')));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << c.name;
    EXPECT_TRUE(state_.gbAttributeOK) << c.name;
    EXPECT_EQ(state_.gstrAttributeValue, QString(c.limit, QLatin1Char('F'))) << c.name;
  }
  // An EXIF name such as Artist accepts 300 characters with no message.
  ui.messages.clear();
  state_ = {QStringLiteral("Artist"), QString(), false};
  frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  dialog.txtValue->setText(QString(300, QLatin1Char('A')));
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_TRUE(state_.gbAttributeOK);
  EXPECT_TRUE(ui.messages.empty());
}

// Cancel clears the flag even though the pane had set it, and leaves the value as Ann despite the
// Bob typed into the box.
TEST_F(AttributeDialogTest, EditCancelReportsNoChange) {
  state_ = {QStringLiteral("Artist"), QStringLiteral("Ann"), true};
  frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  dialog.txtValue->setText(QStringLiteral("Bob"));
  QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(state_.gbAttributeOK);
  EXPECT_EQ(state_.gstrAttributeValue, QStringLiteral("Ann"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Closing through the frame, or with Escape, leaves all three as the pane set them.
TEST_F(AttributeDialogTest, FrameCloseOfEitherDialogChangesNothing) {
  // A single starting state, restored before each pass. Both dialogs of a pass write to the same
  // state_, so the checks at the end cover both of them.
  const PaneState before{QStringLiteral("Artist"), QStringLiteral("Ann"), true};
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "frame");
    state_ = before;
    frmExifEditAttribute edit(state_, Clock());
    edit.subSetup();
    edit.show();
    edit.txtValue->setText(QStringLiteral("Bob"));
    if (escape)
      QTest::keyClick(&edit, Qt::Key_Escape);
    else
      edit.close();
    EXPECT_FALSE(edit.isVisible());

    // An empty tree, so the add dialog offers every editable attribute and index 0 is a real
    // choice.
    QTreeWidget lvExif;
    frmExifNewAttribute add(&lvExif, state_, Clock());
    add.subSetup();
    add.show();
    add.cmbAttribute->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, never from setCurrentIndex, so the signal is
    // emitted here by hand to act like one.
    emit add.cmbAttribute->activated(0);
    add.txtValue->setText(QStringLiteral("Acme"));
    if (escape)
      QTest::keyClick(&add, Qt::Key_Escape);
    else
      add.close();
    EXPECT_FALSE(add.isVisible());
    EXPECT_EQ(state_.gstrAttributeName, before.gstrAttributeName);
    EXPECT_EQ(state_.gstrAttributeValue, before.gstrAttributeValue);
    EXPECT_EQ(state_.gbAttributeOK, before.gbAttributeOK);
  }
}

// Both dialogs read the picker's stored properties: the day spelt "d mmm yyyy" (and so the hint
// beside it), the system's first day of the week, no days outside the month, the hand pointer,
// Tahoma 8.25 points; and the picker hooks the dialog, so a click on the dialog's surface closes
// the open calendar and a move of the dialog takes the calendar along.
TEST_F(AttributeDialogTest, BothPickersTakeTheirStoredPropertiesAndFollowTheDialog) {
  // Sets the process-wide default locale to US English before either dialog is built.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  state_ = {QStringLiteral("DateTimeOriginal"), QStringLiteral("7/4/2003 1:05:09 PM"), false};
  frmExifEditAttribute edit(state_, Clock());
  edit.subSetup();
  QTreeWidget lvExif;
  frmExifNewAttribute add(&lvExif, state_, Clock());
  add.subSetup();
  // DateTime is chosen so the add dialog shows its picker. The edit dialog shows its own picker
  // because its value is a date.
  add.cmbAttribute->setCurrentIndex(add.cmbAttribute->findText(QStringLiteral("DateTime")));
  emit add.cmbAttribute->activated(add.cmbAttribute->currentIndex());
  // Both dialogs are walked through their common base class, which holds the picker and its hint
  // Label1.
  for (metadata::AttributeDialog* dialog : {static_cast<metadata::AttributeDialog*>(&edit),
                                            static_cast<metadata::AttributeDialog*>(&add)}) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    velmora::ucDateTimePicker* picker = dialog->ucDateTime;
    EXPECT_EQ(picker->DescriptionFormat(), QStringLiteral("d mmm yyyy"));
    EXPECT_EQ(picker->FirstDayOfWeek(), 0);
    EXPECT_FALSE(picker->ShowNonMonthDays());
    EXPECT_TRUE(picker->UseHandCursor());
    EXPECT_EQ(picker->Font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(picker->Font().pointSizeF(), 8.25);
    // The hint beside the picker, read as a pattern of day, month and year letters ("m" a month,
    // as in the picker's stored format), spells the picked day as the picker shows it.
    QString hint = dialog->Label1->text();
    // Qt date patterns write a month as M, so "d mmm yyyy" becomes "d MMM yyyy". With the C locale
    // that spells 4 July 2003 as "4 Jul 2003", which must match the picker's own text.
    hint.replace(QLatin1Char('m'), QLatin1Char('M'));
    EXPECT_EQ(QLocale::c().toString(velmora::DayOf(picker->DateSelected()), hint),
              picker->Text1()->text())
        << dialog->Label1->text().toStdString();

    // The dialog is placed at a known point and shown. The test then waits for it to be exposed,
    // so the positions read below are real screen positions.
    dialog->move(100, 80);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    picker->DropDown();
    // Records the calendar panel's offset from the dialog while the panel is open. After the
    // dialog moves by 160 and 110 pixels, the offset must come back to the same value.
    const QPoint under = picker->Panel()->pos() - dialog->pos();
    dialog->move(260, 190);
    VELMORA_TRY_COMPARE(picker->Panel()->pos() - dialog->pos(), under);
    // Clicks 4 pixels in from the dialog's bottom-left corner, on the dialog's own surface, which
    // must close the open calendar.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(4, dialog->height() - 4));
    EXPECT_FALSE(picker->DropDownOpen());
    // Hidden so that the next dialog in the loop is the only one shown.
    dialog->hide();
  }
  // The edit picker kept the pane's day and the add picker took the clock's day, both spelt day,
  // short month, year.
  EXPECT_EQ(edit.ucDateTime->Text1()->text(), QStringLiteral("4 Jul 2003"));
  EXPECT_EQ(add.ucDateTime->Text1()->text(), QStringLiteral("15 Mar 2024"));
}

// Under a visual style the dialog's picker hears of a pointer leaving its drop button and of a
// theme change of the dialog, as a picker read from its stored properties does.
TEST_F(AttributeDialogTest, ThePickerFollowsTheThemeAndItsDropButtonCoolsDown) {
  // Sets the colour scheme variable before the dialog is built. It is unset at the end so that
  // later tests run without it.
  qputenv("VELMORA_COLOR_SCHEME", "NormalColor");
  state_ = {QStringLiteral("DateTime"), QString(), false};
  frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  velmora::ucDateTimePicker* picker = dialog.ucDateTime;
  // Hovering over the drop button makes it hot. A Leave event is then sent straight to the button,
  // with no pointer move, and must return it to normal.
  QTest::mouseMove(picker->picDrop());
  EXPECT_EQ(picker->DropState(), velmora::kStateHot);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(picker->picDrop(), &leave);
  EXPECT_EQ(picker->DropState(), velmora::kStateNormal);

  // After the scheme changes, the ThemeChange event goes to the dialog rather than the picker. The
  // expected colour therefore shows the change reaching the picker through the dialog.
  qputenv("VELMORA_COLOR_SCHEME", "HomeStead");
  QEvent themeChange(QEvent::ThemeChange);
  QApplication::sendEvent(&dialog, &themeChange);
  EXPECT_EQ(picker->ThemeColour(), QColor(217, 217, 167));
  qunsetenv("VELMORA_COLOR_SCHEME");
}

// --- Add ---

class AddDialog : public AttributeDialogTest {
 protected:
  // Returns the combo box's item texts in list order, so they can be compared as a whole list.
  QStringList Offered(const frmExifNewAttribute& dialog) const {
    QStringList names;
    for (int i = 0; i < dialog.cmbAttribute->count(); ++i)
      names << dialog.cmbAttribute->itemText(i);
    return names;
  }
  // Chooses a name the way a user would: sets the index, then emits activated, which
  // setCurrentIndex does not emit. A name missing from the list fails the ASSERT, which ends only
  // this helper, not the calling test.
  void Choose(frmExifNewAttribute& dialog, const QString& name) {
    const int index = dialog.cmbAttribute->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    dialog.cmbAttribute->setCurrentIndex(index);
    emit dialog.cmbAttribute->activated(index);
  }

  // The tree the add dialog is built over. Tests fill it through MetadataRow::Add before building
  // the dialog, to control which names are offered.
  QTreeWidget lvExif_;
};

// With an empty tree, all eleven editable names are offered in table order and nothing is chosen
// (index -1). The value controls and OK stay disabled until a choice is made.
TEST_F(AddDialog, OffersTheEditableAttributesTheListHasNoRowFor) {
  const QStringList all(metadata::gstrEditableExifAttributes.begin(),
                        metadata::gstrEditableExifAttributes.end());
  ASSERT_EQ(all.size(), 11);
  {
    frmExifNewAttribute dialog(&lvExif_, state_, Clock());
    dialog.subSetup();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add New Attribute"));
    EXPECT_EQ(dialog.lblAttribute->text(), QStringLiteral("Select an Attribute"));
    EXPECT_EQ(Offered(dialog), all);
    EXPECT_EQ(dialog.cmbAttribute->currentIndex(), -1);
    EXPECT_TRUE(dialog.cmbAttribute->isEnabled());
    EXPECT_FALSE(dialog.txtValue->isEnabled());
    EXPECT_FALSE(dialog.ucDateTime->Enabled());
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    EXPECT_FALSE(dialog.txtValue->isHidden());
    EXPECT_TRUE(dialog.ucDateTime->isHidden());
  }
  // Rows without a key (not editable) or with another key do not count.
  metadata::MetadataRow::Add(&lvExif_, QStringLiteral("Camera make"), QStringLiteral("Make"), 1);
  metadata::MetadataRow::Add(&lvExif_, QStringLiteral("Date and time"), QStringLiteral("DateTime"),
                             1);
  metadata::MetadataRow::Add(&lvExif_, QStringLiteral("Artist"));
  {
    frmExifNewAttribute dialog(&lvExif_, state_, Clock());
    dialog.subSetup();
    // Only the two keyed names, Make and DateTime, drop out, leaving nine. The Artist row, added
    // with no key, does not remove Artist from the list.
    QStringList expected = all;
    expected.removeOne(QStringLiteral("Make"));
    expected.removeOne(QStringLiteral("DateTime"));
    EXPECT_EQ(Offered(dialog), expected);
  }
}

// A keyed row for every editable name leaves a single item, the notice, at index 0. The combo box
// and OK are both disabled, so nothing can be added.
TEST_F(AddDialog, AllPresentLeavesOnlyTheDisabledNotice) {
  for (const QString& name : metadata::gstrEditableExifAttributes)
    metadata::MetadataRow::Add(&lvExif_, name, name, 1);
  frmExifNewAttribute dialog(&lvExif_, state_, Clock());
  dialog.subSetup();
  EXPECT_EQ(Offered(dialog), QStringList{QStringLiteral("No editable attribute to add!")});
  EXPECT_EQ(dialog.cmbAttribute->currentIndex(), 0);
  EXPECT_FALSE(dialog.cmbAttribute->isEnabled());
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
}

// Choosing a date enables OK at once, without any pick. now_ moves after the choice, and the
// stored value takes the clock's day and its time at OK: 9:30:01 AM on 15 March 2024.
TEST_F(AddDialog, ADateTakenAsOfferedIsTodayWithTheTimeAtOk) {
  frmExifNewAttribute dialog(&lvExif_, state_, Clock());
  dialog.subSetup();
  Choose(dialog, QStringLiteral("DateTimeOriginal"));
  EXPECT_FALSE(dialog.ucDateTime->isHidden());
  EXPECT_TRUE(dialog.ucDateTime->Enabled());
  EXPECT_TRUE(dialog.txtValue->isHidden());
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  now_ = At(2024, 3, 15, 9, 30, 1);
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_TRUE(state_.gbAttributeOK);
  EXPECT_EQ(state_.gstrAttributeName, QStringLiteral("DateTimeOriginal"));
  EXPECT_EQ(state_.gstrAttributeValue, QStringLiteral("3/15/2024 9:30:01 AM"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The time is the one of the moment the day was picked, not of OK.
TEST_F(AddDialog, APickedDayTakesTheTimeOfThePick) {
  frmExifNewAttribute dialog(&lvExif_, state_, Clock());
  dialog.subSetup();
  Choose(dialog, QStringLiteral("DateTime"));
  now_ = At(2024, 3, 15, 23, 59, 58);
  // SetHighlighted followed by ConfirmHighlighted picks the day. mstrTime is filled from the clock
  // at that moment, 23:59:58.
  dialog.ucDateTime->SetHighlighted(At(2019, 2, 28));
  dialog.ucDateTime->ConfirmHighlighted();
  EXPECT_EQ(dialog.mstrTime, QStringLiteral("11:59:58 PM"));
  // The clock passes midnight before OK. The stored value keeps the picked day and 11:59:58 PM,
  // not the 12:00:30 AM of the next day.
  now_ = At(2024, 3, 16, 0, 0, 30);
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_EQ(state_.gstrAttributeValue, QStringLiteral("2/28/2019 11:59:58 PM"));
}

// Blanks alone keep OK disabled. Every new choice of a text attribute disables OK again, even
// though the box keeps its text, until more text is typed.
TEST_F(AddDialog, OkWaitsForTextAfterEveryChoiceOfATextAttribute) {
  frmExifNewAttribute dialog(&lvExif_, state_, Clock());
  dialog.subSetup();
  Choose(dialog, QStringLiteral("Artist"));
  EXPECT_TRUE(dialog.txtValue->isEnabled());
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  // keyClicks appends at the caret, so the box holds "   Ann " after the second call and "   Ann
  // Lee" after the third. OK stores the text trimmed.
  QTest::keyClicks(dialog.txtValue, QStringLiteral("   "));
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  QTest::keyClicks(dialog.txtValue, QStringLiteral("Ann "));
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  Choose(dialog, QStringLiteral("Copyright"));
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  EXPECT_EQ(dialog.txtValue->text(), QStringLiteral("   Ann "));
  // A date attribute and back again: the text box returns with its text, OK waits again.
  Choose(dialog, QStringLiteral("DateTimeDigitized"));
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  Choose(dialog, QStringLiteral("Copyright"));
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  EXPECT_FALSE(dialog.txtValue->isHidden());
  QTest::keyClicks(dialog.txtValue, QStringLiteral("Lee"));
  ASSERT_TRUE(dialog.cmdOK->isEnabled());
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_TRUE(state_.gbAttributeOK);
  EXPECT_EQ(state_.gstrAttributeName, QStringLiteral("Copyright"));
  EXPECT_EQ(state_.gstrAttributeValue, QStringLiteral("Ann Lee"));
}

// Cancel leaves the pane's name as Artist rather than the Model that was chosen, and clears the
// flag the pane had set.
TEST_F(AddDialog, CancelReportsNothingAdded) {
  state_ = {QStringLiteral("Artist"), QStringLiteral("Ann"), true};
  frmExifNewAttribute dialog(&lvExif_, state_, Clock());
  dialog.subSetup();
  Choose(dialog, QStringLiteral("Model"));
  QTest::keyClicks(dialog.txtValue, QStringLiteral("Z1"));
  QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(state_.gbAttributeOK);
  EXPECT_EQ(state_.gstrAttributeName, QStringLiteral("Artist"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
