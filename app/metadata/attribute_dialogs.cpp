/*
 * Two metadata dialogs, one to edit an attribute's value and one to add a new attribute, built on
 * a shared base that holds a text box, a date picker and OK/Cancel. The caller passes the
 * attribute in through the PaneState fields, calls subSetup, and reads the result back from those
 * same fields: gbAttributeOK says whether anything is to be written, and gstrAttributeValue (plus
 * gstrAttributeName when adding) holds it. Date attributes show the picker, which supplies only
 * the day. The time part is kept in mstrTime and joined to the day with a space.
 */
#include "app/metadata/attribute_dialogs.h"

#include <limits>

#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>

#include "app/controls/property_bag.h"
#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_dates.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_tables.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/errors.h"
#include "app/shell/text_entry.h"

namespace metadata {

namespace {

// Thrown when an existing date attribute's text cannot be parsed, so the edit dialog refuses to
// open on it.
constexpr int32_t kErrTypeMismatch = 13;
// Turns a time of day into a fraction of a day for TDateTime, e.g. noon: 43,200,000 / 86,400,000 =
// 0.5.
constexpr int kMillisecondsPerDay = 24 * 60 * 60 * 1000;

// The picker's stored properties on both dialogs; everything not stored takes its saved default
// (the system's first day of the week, no days outside the month, the hand pointer).
velmora::PropertyBag ucDateTimeProperties() {
  velmora::PropertyBag bag;
  bag.WriteProperty(QStringLiteral("DescriptionFormat"), QStringLiteral("d mmm yyyy"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSizeF(8.25);
  bag.WriteProperty(QStringLiteral("Font"), font);
  return bag;
}

}  // namespace

// The first space-separated word of the shown date is the day, and everything after it is the
// time, so a value reassembled by PickedValue keeps the same layout.
QString ShownDay(plat::TDateTime date) {
  return ShownExifDate(date).section(u' ', 0, 0);
}

QString ShownTimeOfDay(plat::TDateTime date) {
  // section from index 1 runs to the end of the string, so a time part that itself contains spaces
  // stays whole.
  return ShownExifDate(date).section(u' ', 1);
}

// --- Shared ---

AttributeDialog::AttributeDialog(PaneState& state, velmora::ucDateTimePicker::Clock clock,
                                 QWidget* parent)
    : QDialog(parent), state_(state), clock_(std::move(clock)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The dialog is not destroyed when it closes, so its owner can keep and reuse it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  lblAttribute = new QLabel(this);
  lblValue = new QLabel(QStringLiteral("Value"), this);
  txtValue = new QLineEdit(this);
  // A value too long for its field is refused with a message naming the limit, not cut short.
  txtValue->setMaxLength(std::numeric_limits<int>::max());
  ucDateTime = new velmora::ucDateTimePicker(this, clock_);
  // Read as on a live form: the picker hooks the dialog, so its calendar follows the dialog and
  // closes on a click on it.
  ucDateTime->ReadProperties(ucDateTimeProperties());
  // The hint names the form the picker shows its date in, so the two never disagree.
  Label1 = new QLabel(ucDateTime->DescriptionFormat(), this);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdOK->setDefault(true);
  connect(cmdCancel, &QPushButton::clicked, this, &AttributeDialog::Cancel);
}

// Uses the injected clock when one is set; otherwise today's day number plus the current time as a
// fraction of a day.
plat::TDateTime AttributeDialog::Now() const {
  if (clock_) return clock_();
  return velmora::DateFromDay(QDate::currentDate()) +
         static_cast<double>(QTime::currentTime().msecsSinceStartOfDay()) / kMillisecondsPerDay;
}

// Exactly one input is visible at a time: either the picker with its format hint, or the text box.
void AttributeDialog::ShowPicker(bool picker) {
  ucDateTime->setVisible(picker);
  Label1->setVisible(picker);
  txtValue->setVisible(!picker);
}

// isHidden is used rather than isVisible so the answer reflects ShowPicker's choice even while the
// dialog itself is not shown.
bool AttributeDialog::TextShown() const {
  return !txtValue->isHidden();
}

// The picker contributes only the day; the time comes from mstrTime, which setup, a date change or
// OK fills in.
QString AttributeDialog::PickedValue() const {
  return ShownDay(ucDateTime->DateSelected()) + u' ' + mstrTime;
}

// Clearing the flag tells the caller nothing is to be written.
void AttributeDialog::Cancel() {
  state_.gbAttributeOK = false;
  reject();
}

// --- Edit ---

frmExifEditAttribute::frmExifEditAttribute(PaneState& state, velmora::ucDateTimePicker::Clock clock,
                                           QWidget* parent)
    : AttributeDialog(state, std::move(clock), parent) {
  setWindowTitle(QStringLiteral(" Edit Attribute"));
  setFixedSize(360, 112);
  lblAttribute->setText(QStringLiteral("Attribute"));
  lblAttribute->setGeometry(12, 14, 60, 20);
  txtAttribute = new QLineEdit(this);
  txtAttribute->setReadOnly(true);
  txtAttribute->setGeometry(80, 12, 268, 22);
  lblValue->setGeometry(12, 44, 60, 20);
  txtValue->setGeometry(80, 42, 268, 22);
  ucDateTime->setGeometry(80, 43, 120, velmora::ucDateTimePicker::kHeight);
  Label1->setGeometry(208, 44, 140, 20);
  cmdOK->setGeometry(192, 76, 75, 26);
  cmdCancel->setGeometry(273, 76, 75, 26);
  connect(cmdOK, &QPushButton::clicked, this, &frmExifEditAttribute::cmdOK_Click);
}

// Call before showing the dialog, because it loads the name and value from state. A date value
// keeps its original time in mstrTime, so changing the day leaves that time intact.
void frmExifEditAttribute::subSetup() {
  const QString& name = state_.gstrAttributeName;
  const QString& value = state_.gstrAttributeValue;
  txtAttribute->setText(name);
  txtValue->setText(value);
  if (fncIsEXIFDateAttribute(name) || fncIsIPTCDateAttribute(name)) {
    if (value.isEmpty()) {
      ucDateTime->SetDateSelected(Now());
    } else {
      const std::optional<double> date = ParseShownDate(value);
      if (!date) throw shell::AppError(kErrTypeMismatch, "Type mismatch");
      // DayOf drops the time, so the picker holds midnight of that day.
      ucDateTime->SetDateSelected(velmora::DateFromDay(velmora::DayOf(*date)));
      mstrTime = ShownTimeOfDay(*date);
    }
    ShowPicker(true);
  } else {
    // The text is selected so that typing replaces it.
    shell::subSelectAllText(txtValue);
    ShowPicker(false);
  }
}

void frmExifEditAttribute::cmdOK_Click() {
  QString& value = state_.gstrAttributeValue;
  if (TextShown()) {
    const QString typed = txtValue->text().trimmed();
    const bool changed = typed != value;
    // An IPTC field's dataset has a length limit; the user shortens the text here.
    if (const QString refusal = IptcLengthRefusal(state_.gstrAttributeName, typed);
        changed && !refusal.isEmpty()) {
      SayValueRefused(refusal);
      return;
    }
    state_.gbAttributeOK = changed;
    if (changed) value = typed;
  } else {
    const std::optional<double> old = value.isEmpty() ? std::nullopt : ParseShownDate(value);
    // Counts as changed when there was no old date or the day differs; picking the same day writes
    // nothing, even though the time is not compared.
    state_.gbAttributeOK = !old || ShownDay(*old) != ShownDay(ucDateTime->DateSelected());
    if (state_.gbAttributeOK) value = PickedValue();
  }
  accept();
}

// --- Add ---

frmExifNewAttribute::frmExifNewAttribute(const QTreeWidget* lvExif, PaneState& state,
                                         velmora::ucDateTimePicker::Clock clock, QWidget* parent)
    : AttributeDialog(state, std::move(clock), parent), lvExif_(lvExif) {
  setWindowTitle(QStringLiteral("Add New Attribute"));
  setFixedSize(300, 150);
  lblAttribute->setText(QStringLiteral("Select an Attribute"));
  lblAttribute->setGeometry(12, 8, 276, 20);
  cmbAttribute = new QComboBox(this);
  cmbAttribute->setGeometry(12, 28, 276, 24);
  lblValue->setGeometry(12, 60, 276, 20);
  txtValue->setGeometry(12, 80, 276, 22);
  ucDateTime->setGeometry(12, 81, 120, velmora::ucDateTimePicker::kHeight);
  Label1->setGeometry(140, 82, 148, 20);
  cmdOK->setGeometry(132, 114, 75, 26);
  cmdCancel->setGeometry(213, 114, 75, 26);
  connect(cmbAttribute, &QComboBox::activated, this, &frmExifNewAttribute::cmbAttribute_Click);
  connect(txtValue, &QLineEdit::textChanged, this, &frmExifNewAttribute::txtValue_Change);
  connect(ucDateTime, &velmora::ucDateTimePicker::DateChanged, this,
          &frmExifNewAttribute::ucDateTime_DateChanged);
  connect(cmdOK, &QPushButton::clicked, this, &frmExifNewAttribute::cmdOK_Click);
}

void frmExifNewAttribute::subSetup() {
  // Offers only editable attributes that are not already in the list.
  for (const QString& name : gstrEditableExifAttributes)
    if (fncIsAttributeNotListed(lvExif_, name)) cmbAttribute->addItem(name);
  // With nothing left to add, the combo shows a disabled notice and OK stays disabled.
  if (cmbAttribute->count() == 0) {
    cmbAttribute->addItem(QStringLiteral("No editable attribute to add!"));
    cmbAttribute->setCurrentIndex(0);
    cmbAttribute->setEnabled(false);
  } else {
    // Nothing is chosen until the user picks a name.
    cmbAttribute->setCurrentIndex(-1);
  }
  txtValue->setEnabled(false);
  ucDateTime->SetEnabled(false);
  cmdOK->setEnabled(false);
  ShowPicker(false);
}

void frmExifNewAttribute::cmbAttribute_Click(int index) {
  // Only EXIF date names get the picker here. OK is enabled at once because the picker already
  // holds today; a text attribute waits for non-blank input via txtValue_Change.
  if (fncIsEXIFDateAttribute(cmbAttribute->itemText(index))) {
    ucDateTime->SetDateSelected(Now());
    ucDateTime->SetEnabled(true);
    ShowPicker(true);
    cmdOK->setEnabled(true);
  } else {
    txtValue->setEnabled(true);
    ShowPicker(false);
    cmdOK->setEnabled(false);
  }
}

void frmExifNewAttribute::txtValue_Change() {
  cmdOK->setEnabled(!txtValue->text().trimmed().isEmpty());
}

void frmExifNewAttribute::ucDateTime_DateChanged() {
  // Any day the user picks is stamped with the current clock time.
  mstrTime = ShownTimeOfDay(Now());
}

void frmExifNewAttribute::cmdOK_Click() {
  QString value;
  if (TextShown()) {
    value = txtValue->text().trimmed();
  } else {
    // If the date was never changed, the time is taken at the moment OK is pressed.
    if (mstrTime.isEmpty()) mstrTime = ShownTimeOfDay(Now());
    value = PickedValue();
  }
  const QString name = cmbAttribute->currentText();
  // An optional acceptance hook can veto the value; the dialog then stays open and state is left
  // untouched.
  if (acceptance_ && !acceptance_(name, value)) return;
  state_.gstrAttributeValue = value;
  state_.gstrAttributeName = name;
  state_.gbAttributeOK = true;
  accept();
}

}  // namespace metadata
