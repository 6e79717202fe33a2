/*
 * Two modal list editors share one base that lays out fixed-position widgets, keeps the entries in
 * a QListWidget and checks each new one with IptcLengthRefusal before adding it. OK first adds any
 * text still typed, then calls the subclass's HandToPane, which passes the entries to the
 * IptcListPane. Each subclass gives the base's widget pointers names of its own and fills them in
 * subSetup from the control, inside shell::Trap. The urgency is shown as a number, or as "None"
 * for 0.
 */
#include "app/metadata/iptc_list_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/metadata/control_text.h"
#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/errors.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;

// The list's height fixes the dialog's: top + 150 + 44, so 206 pixels for the keywords (top 12)
// and 222 for the categories (top 28).
constexpr int kListHeight = 150;
// The control's urgency value that the combo box shows as kNoUrgencyText.
constexpr int kNoUrgency = 0;
const char* const kNoUrgencyText = "None";

// Without a loaded image the dialogs read nothing from the control.
bool HoldsImage(const ImageBoxProxy& box) {
  return plat::com::IsTrue(box.get_ImageLoaded());
}

}  // namespace

// --- Shared ---

IptcListDialog::IptcListDialog(IptcListPane& pane, const QString& label, int top, QWidget* parent)
    : QDialog(parent), pane_(pane), label_(label) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  const int bottom = top + kListHeight;
  setFixedSize(310, bottom + 44);
  list_ = new QListWidget(this);
  list_->setGeometry(12, top, 200, kListHeight);
  text_ = new QLineEdit(this);
  text_->setGeometry(12, bottom + 8, 140, 24);
  add_ = new QPushButton(QStringLiteral("Add"), this);
  add_->setGeometry(158, bottom + 7, 54, 26);
  delete_ = new QPushButton(QStringLiteral("Delete"), this);
  delete_->setGeometry(222, top, 76, 26);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setGeometry(222, bottom - 24, 76, 26);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setGeometry(222, bottom + 7, 76, 26);
  // What the user types at once goes into the box, and Enter adds it.
  text_->setFocus();
  // As the default button, Add takes Enter pressed in the text box, rather than OK.
  add_->setDefault(true);
  connect(add_, &QPushButton::clicked, this, &IptcListDialog::AddEntry);
  connect(delete_, &QPushButton::clicked, this, &IptcListDialog::DeleteEntry);
  connect(cmdOK, &QPushButton::clicked, this, &IptcListDialog::Confirm);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList IptcListDialog::Entries() const {
  QStringList entries;
  // In list order, duplicates kept, as HandToPane passes them on.
  for (int i = 0; i < list_->count(); ++i) entries << list_->item(i)->text();
  return entries;
}

// After Add and after Delete the typing goes on in the box, whichever way the button was pressed:
// a space typed on the button would press it again.
void IptcListDialog::AddEntry() {
  text_->setFocus();
  // Only a truly empty box is skipped; a text of blanks alone is added.
  if (text_->text().isEmpty()) return;
  // Kept in the box for the user to shorten.
  if (const QString refusal = IptcLengthRefusal(label_, text_->text()); !refusal.isEmpty()) {
    SayValueRefused(refusal);
    return;
  }
  // Added exactly as typed, with no trimming.
  list_->addItem(text_->text());
  text_->clear();
}

void IptcListDialog::DeleteEntry() {
  text_->setFocus();
  // An item that is current but no longer selected stays; deleting a QListWidgetItem also takes it
  // out of its list.
  if (QListWidgetItem* selected = list_->currentItem();
      selected != nullptr && selected->isSelected())
    delete selected;
}

// An entry typed but not yet added goes into the list with the others; one refused stays in the
// box, the dialog open.
void IptcListDialog::Confirm() {
  AddEntry();
  if (!text_->text().isEmpty()) return;
  // Hidden before the pane's rewrite runs; accept then ends exec() with Accepted.
  hide();
  HandToPane();
  accept();
}

// --- Keywords ---

frmIPTCKeywords::frmIPTCKeywords(IptcListPane& pane, QWidget* parent)
    : IptcListDialog(pane, QStringLiteral("Keywords"), 12, parent),
      lstKeywords(list_),
      txtKeywordAdd(text_),
      cmdAddKeyword(add_),
      cmdDelKeyword(delete_) {
  setWindowTitle(QStringLiteral("Keywords"));
}

void frmIPTCKeywords::subSetup(plat::com::ControlHost* control) {
  shell::Trap(shell::Routine::IptcDialog_subSetup, [&] {
    const ImageBoxProxy box = Box(control);
    if (!HoldsImage(box)) return;
    lstKeywords->clear();
    // Entries are read by index, from 0 to the control's count less one.
    const int32_t count = box.get_FFO_KeywordsCount();
    for (int32_t i = 0; i < count; ++i) lstKeywords->addItem(Text(box.get_FFO_Keywords(i)));
  });
}

void frmIPTCKeywords::HandToPane() {
  pane_.subUpdateIPTC_Keywords(Entries());
}

// --- Supplemental categories and urgency ---

frmIPTCCategory::frmIPTCCategory(IptcListPane& pane, QWidget* parent)
    : IptcListDialog(pane, QStringLiteral("Supplemental Categories"), 28, parent),
      lstSupCats(list_),
      txtSupCatAdd(text_),
      cmdAddSupCat(add_),
      cmdDelSupCat(delete_) {
  setWindowTitle(QStringLiteral("Add Supplementaty Categories"));
  lblSupCat = new QLabel(QStringLiteral("Supplemental Categories:"), this);
  lblSupCat->setGeometry(12, 6, 200, 20);
  lblUrgency = new QLabel(QStringLiteral("Urgency:"), this);
  lblUrgency->setGeometry(222, 64, 76, 20);
  cboUrgency = new QComboBox(this);
  cboUrgency->setGeometry(222, 84, 76, 24);
}

void frmIPTCCategory::subSetup(plat::com::ControlHost* control) {
  shell::Trap(shell::Routine::IptcDialog_subSetup, [&] {
    cboUrgency->clear();
    lstSupCats->clear();
    // Refilled on each call with 1 to 8 and then "None", which is preselected so that a control
    // without an image shows no urgency.
    for (int urgency = 1; urgency <= 8; ++urgency) cboUrgency->addItem(QString::number(urgency));
    cboUrgency->addItem(QString::fromUtf8(kNoUrgencyText));
    cboUrgency->setCurrentText(QString::fromUtf8(kNoUrgencyText));
    const ImageBoxProxy box = Box(control);
    if (!HoldsImage(box)) return;
    const int32_t count = box.get_FFO_SuppCatCount();
    for (int32_t i = 0; i < count; ++i) lstSupCats->addItem(Text(box.get_FFO_SuppCat(i)));
    const int32_t urgency = box.get_FFO_Urgency();
    // An urgency of 0 shows "None" and 5 shows "5"; a 9 is not offered, so it is added after
    // "None".
    const QString shown =
        urgency == kNoUrgency ? QString::fromUtf8(kNoUrgencyText) : QString::number(urgency);
    // An urgency outside 1 to 8 gets an entry of its own, so that OK keeps it.
    if (cboUrgency->findText(shown) < 0) cboUrgency->addItem(shown);
    cboUrgency->setCurrentText(shown);
  });
}

void frmIPTCCategory::HandToPane() {
  // The pane gets the combo's text itself, "None" or a number written out.
  pane_.subUpdateIPTC_Category(Entries(), cboUrgency->currentText());
}

}  // namespace metadata
