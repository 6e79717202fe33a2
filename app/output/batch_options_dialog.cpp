/*
 * Builds the batch JPEG 2000 options dialog from three group frames and the task-basket box, then
 * subSetup copies the stored batch options into the widgets. The compression, rename-mode and
 * destination-mode radio groups write their choice into the stored options on each click. The text
 * fields, format, overwrite and rate are written by StoreStepOne when Save is pressed, before any
 * check, so a refused Save still keeps them. Only a Save that passes the counter and folder checks
 * stores the folder and basket choice, sets Confirmed and accepts; Exit clears Confirmed and
 * rejects. The lossy rate is kept in step across a slider, a text box and a scroll bar by one
 * NumberTrio.
 */
#include "app/output/batch_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QValidator>
#include <limits>
#include <string>

#include "app/output/naming_tokens.h"
#include "app/output/number_trio.h"
#include "app/shell/dialogs.h"
#include "app/shell/settings.h"
#include "app/shell/text_entry.h"
#include "app/shell/ui_service.h"
#include "platform/base/numbers.h"

namespace output {
namespace {

// The lossy rate range, shared by the slider, the scroll bar and the trio that keeps them in step.
constexpr int kMinimumRate = 1;
constexpr int kMaximumRate = 25;

// Every read and write goes straight to the shared setup record; the dialog holds no copy of the
// options.
auto& Options() {
  return shell::gSetup.BatchNamingOptions;
}

// A character is kept when subNumericKeyFilter leaves its code non-zero. Code points above 0x7FFF
// are refused before the cast, since they would turn negative in int16_t (0x8000 would become
// -32768).
bool IsCounterKey(QChar c) {
  if (c.unicode() > 0x7FFF) return false;
  int16_t code = static_cast<int16_t>(c.unicode());
  shell::subNumericKeyFilter(code, shell::kNoExtraKey);
  return code != 0;
}

// Typed characters the box must not hold are dropped before it sees them. The counter list
// takes no validator for pasted text: that would also strip the counter tokens picked from it.
class TypedKeyFilter final : public QObject {
 public:
  TypedKeyFilter(QObject* parent, bool (*keeps)(QChar)) : QObject(parent), keeps_(keeps) {}

 protected:
  // Only the first character of a key press's text is tested, and returning true swallows the
  // event so the line edit never inserts it. Keys with empty or null text, such as arrows and
  // Backspace, pass through, so editing still works.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      if (!text.isEmpty() && !text.at(0).isNull() && !keeps_(text.at(0))) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool (*keeps_)(QChar);
};

// Pasted text arrives without key presses: the same characters are taken out of it.
class FileNameValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Drops each refused character and counts only the kept ones before the caret, so the caret
  // stays after the same kept character. Example: text of three characters, the second refused,
  // caret at 3: two remain and pos becomes 2. The result is always Acceptable because nothing
  // refused is left to judge.
  State validate(QString& input, int& pos) const override {
    QString kept;
    int keptBeforeCaret = 0;
    for (int i = 0; i < input.size(); ++i) {
      if (!shell::IsFileNameCharacter(input.at(i))) continue;
      kept += input.at(i);
      if (i < pos) ++keptBeforeCaret;
    }
    input = kept;
    pos = keptBeforeCaret;
    return Acceptable;
  }
};

// NoInsert keeps typed text out of the item list. Typed keys and pasted text both pass the same
// file-name test.
QComboBox* FileNameList(QWidget* parent, TokenList list) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(TokensOf(list));
  combo->lineEdit()->installEventFilter(new TypedKeyFilter(combo, shell::IsFileNameCharacter));
  combo->lineEdit()->setValidator(new FileNameValidator(combo));
  return combo;
}

// The button's id in the group is index; the click handlers receive it as the mode number, and the
// arrays holding the buttons are indexed by it.
QRadioButton* Choice(QButtonGroup* group, int index, const QString& caption) {
  auto* button = new QRadioButton(caption);
  group->addButton(button, index);
  return button;
}

void Inform(const QString& text) {
  shell::Ui().Message(text, QCoreApplication::applicationName(), shell::MessageIcon::Information);
}

// The stored flags are bytes holding 0 or 1.
uint8_t Checked(const QCheckBox* box) {
  return box->isChecked() ? 1 : 0;
}

// The folder as stored: trimmed, ending in exactly the separator the user typed or one added.
QString StoredFolder(const QString& text) {
  // Example: "  out  " is stored as "out/", and "out/" is stored unchanged. Empty text stays
  // empty, since nothing is appended to it.
  const QString folder = text.trimmed();
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

// subSetup runs last because its click handlers enable, disable and hide widgets from every frame,
// which must all exist by then.
frmSaveSinglePage::frmSaveSinglePage(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Save JPEG2000 in batch mode"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildFormatFrame());
  layout->addWidget(BuildDestinationFrame());
  chkProcessEditingList = new QCheckBox(QStringLiteral("Process task basket"), this);
  layout->addWidget(chkProcessEditingList);
  layout->addWidget(BuildNameFrame());
  auto* buttons = new QHBoxLayout;
  cmdStarConversion = new QPushButton(QStringLiteral("Save"), this);
  cmdCancel = new QPushButton(QStringLiteral("E&xit"), this);
  // Enter starts, with the number a box shows, rather than opening the folder chooser (the first
  // button).
  cmdStarConversion->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cmdStarConversion);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  connect(cmdStarConversion, &QPushButton::clicked, this, [this] { cmdStarConversion_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  ConnectRateTrio();
  subSetup();
}

QWidget* frmSaveSinglePage::BuildFormatFrame() {
  auto* row = new QWidget(this);
  auto* rowLayout = new QHBoxLayout(row);
  auto* format = new QGroupBox(QStringLiteral("JPEG 2000 Options"), row);
  auto* formatLayout = new QHBoxLayout(format);
  cboJPEG2000 = new QComboBox(format);
  formatLayout->addWidget(new QLabel(QStringLiteral("Format"), format));
  formatLayout->addWidget(cboJPEG2000);
  rowLayout->addWidget(format);

  auto* compression = new QGroupBox(QStringLiteral("Compression"), row);
  auto* compressionLayout = new QHBoxLayout(compression);
  auto* group = new QButtonGroup(compression);
  // Index 0 is lossless and 1 is lossy, the same numbers Jpeg2000.Compression stores.
  optJPG2000Compression = {Choice(group, 0, QStringLiteral("Loseless")),
                           Choice(group, 1, QStringLiteral("Lossy"))};
  for (QRadioButton* button : optJPG2000Compression) compressionLayout->addWidget(button);
  // idClicked comes only from user clicks, not from setChecked, which is why subSetup calls the
  // handler itself.
  connect(group, &QButtonGroup::idClicked, this,
          [this](int index) { optJPG2000Compression_Click(index); });
  // The lossy panel keeps its room while hidden, so picking "Lossy" moves nothing.
  picFrameJPG2000Lossy = new QFrame(compression);
  QSizePolicy keepRoom = picFrameJPG2000Lossy->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  picFrameJPG2000Lossy->setSizePolicy(keepRoom);
  auto* lossyLayout = new QHBoxLayout(picFrameJPG2000Lossy);
  lossyLayout->setContentsMargins(0, 0, 0, 0);
  sldJPEG2000Compression = new QSlider(Qt::Horizontal, picFrameJPG2000Lossy);
  // Slider and scroll bar take the same 1 to 25 range, so a value set on one is always valid on
  // the other.
  sldJPEG2000Compression->setRange(kMinimumRate, kMaximumRate);
  sldJPEG2000Compression->setPageStep(2);
  sldJPEG2000Compression->setSingleStep(1);
  txtJPG2000Compression = new QLineEdit(picFrameJPG2000Lossy);
  txtJPG2000CompressionD = new QScrollBar(Qt::Vertical, picFrameJPG2000Lossy);
  txtJPG2000CompressionD->setRange(kMinimumRate, kMaximumRate);
  // Two digits' room, and the arrows against the box at its height.
  txtJPG2000Compression->setFixedWidth(
      txtJPG2000Compression->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
  txtJPG2000CompressionD->setFixedSize(txtJPG2000CompressionD->sizeHint().width(),
                                       txtJPG2000Compression->sizeHint().height());
  auto* number = new QHBoxLayout;
  number->setSpacing(0);
  number->addWidget(txtJPG2000Compression);
  number->addWidget(txtJPG2000CompressionD);
  lossyLayout->addWidget(sldJPEG2000Compression, 1);
  lossyLayout->addLayout(number);
  compressionLayout->addWidget(picFrameJPG2000Lossy, 1);
  rowLayout->addWidget(compression);
  return row;
}

QWidget* frmSaveSinglePage::BuildDestinationFrame() {
  auto* frame = new QGroupBox(QStringLiteral("Destination Folder"), this);
  auto* layout = new QGridLayout(frame);
  auto* group = new QButtonGroup(frame);
  optDestinationFolder = {
      Choice(group, 0, QStringLiteral("Place the output files to the source folder")),
      Choice(group, 1, QStringLiteral("Place the output files to the following folder"))};
  connect(group, &QButtonGroup::idClicked, this,
          [this](int index) { optDestinationFolder_Click(index); });
  txtDestinationFolder = new QLineEdit(frame);
  cmdBrowseFolder = new QPushButton(QStringLiteral("Browse"), frame);
  connect(cmdBrowseFolder, &QPushButton::clicked, this, [this] { cmdBrowseFolder_Click(); });
  chkOverwrite = new QCheckBox(QStringLiteral("Overwrite existing files"), frame);
  layout->addWidget(optDestinationFolder[0], 0, 0, 1, 2);
  layout->addWidget(optDestinationFolder[1], 1, 0, 1, 2);
  layout->addWidget(txtDestinationFolder, 2, 0);
  layout->addWidget(cmdBrowseFolder, 2, 1);
  layout->addWidget(chkOverwrite, 3, 0, 1, 2);
  return frame;
}

QWidget* frmSaveSinglePage::BuildNameFrame() {
  auto* frame = new QGroupBox(QStringLiteral("File name"), this);
  auto* layout = new QGridLayout(frame);
  auto* group = new QButtonGroup(frame);
  // Ids 0, 1 and 2 (retain, hybrid, generic) are the values RenameMode stores.
  OptName = {
      Choice(group, 0, QStringLiteral("Retain the original filename (extension will differ)")),
      Choice(group, 1, QStringLiteral("Hybrid")), Choice(group, 2, QStringLiteral("Generic "))};
  connect(group, &QButtonGroup::idClicked, this, [this](int index) { OptName_Click(index); });
  cboRenamePrefix = FileNameList(frame, TokenList::Naming);
  cboSeparator1 = FileNameList(frame, TokenList::Separator);
  cboSeparator2 = FileNameList(frame, TokenList::Separator);
  cboRenameSuffix = FileNameList(frame, TokenList::Naming);
  txtRenameGeneric = new QLineEdit(frame);
  cboRenameGeneric = new QComboBox(frame);
  cboRenameGeneric->setEditable(true);
  cboRenameGeneric->setInsertPolicy(QComboBox::NoInsert);
  cboRenameGeneric->addItems(TokensOf(TokenList::Counter));
  cboRenameGeneric->lineEdit()->installEventFilter(
      new TypedKeyFilter(cboRenameGeneric, IsCounterKey));

  layout->addWidget(OptName[0], 0, 0, 1, 5);
  layout->addWidget(new QLabel(QStringLiteral("Eg. sample.tif"), frame), 1, 0, 1, 5);
  layout->addWidget(OptName[1], 2, 0, 1, 5);
  const QString captions[] = {QStringLiteral("Prefix"), QStringLiteral("Separator"),
                              QStringLiteral("Original filename"), QStringLiteral("Separator"),
                              QStringLiteral("Postfix")};
  // The five captions follow the hybrid name's order. Column 2 gets no widget because the original
  // file name fills that place.
  for (int column = 0; column < 5; ++column)
    layout->addWidget(new QLabel(captions[column], frame), 3, column);
  layout->addWidget(cboRenamePrefix, 4, 0);
  layout->addWidget(cboSeparator1, 4, 1);
  layout->addWidget(cboSeparator2, 4, 3);
  layout->addWidget(cboRenameSuffix, 4, 4);
  layout->addWidget(new QLabel(QStringLiteral("Eg. Prefix_sample_Postfix.tif"), frame), 5, 0, 1, 5);
  layout->addWidget(OptName[2], 6, 0, 1, 5);
  layout->addWidget(new QLabel(QStringLiteral("Specify a generic name"), frame), 7, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Count (identity token)"), frame), 7, 2, 1, 3);
  layout->addWidget(txtRenameGeneric, 8, 0, 1, 2);
  layout->addWidget(cboRenameGeneric, 8, 2, 1, 3);
  layout->addWidget(new QLabel(QStringLiteral("Eg. Sample1.tif"), frame), 9, 0, 1, 5);
  return frame;
}

// The lambda reads the stored rate each time it is called, so an emptied box shows the last stored
// rate, not the rate at startup.
void frmSaveSinglePage::ConnectRateTrio() {
  // An emptied box shows the stored rate again.
  rateTrio_ = {sldJPEG2000Compression, txtJPG2000Compression,
               txtJPG2000CompressionD, kMinimumRate,
               kMaximumRate,           [] { return QString::number(Options().Jpeg2000.Rate); }};
  output::ConnectNumberTrio(rateTrio_);
}

// The stored Compression, RenameMode and DestinationMode must be within their arrays: .at() throws
// std::out_of_range for an index past the buttons.
void frmSaveSinglePage::subSetup() {
  cboJPEG2000->clear();
  cboJPEG2000->addItems({QStringLiteral("JPEG2000 JP2"), QStringLiteral("JPEG2000 JPC")});
  cboJPEG2000->setCurrentIndex(Options().Jpeg2000Format);
  // setChecked emits no click, so the handler is called directly to show or hide the lossy panel.
  optJPG2000Compression.at(Options().Jpeg2000.Compression)->setChecked(true);
  optJPG2000Compression_Click(Options().Jpeg2000.Compression);
  // All three rate widgets are set directly so they agree from the start.
  const int rate = Options().Jpeg2000.Rate;
  sldJPEG2000Compression->setValue(rate);
  txtJPG2000Compression->setText(QString::number(rate));
  txtJPG2000CompressionD->setValue(rate);
  OptName.at(Options().RenameMode)->setChecked(true);
  OptName_Click(Options().RenameMode);
  cboRenamePrefix->setEditText(Options().Prefix);
  cboRenameSuffix->setEditText(Options().Suffix);
  cboSeparator1->setEditText(Options().Separator1);
  cboSeparator2->setEditText(Options().Separator2);
  txtRenameGeneric->setText(Options().GenericName);
  cboRenameGeneric->setEditText(Options().CounterStart);
  optDestinationFolder.at(Options().DestinationMode)->setChecked(true);
  optDestinationFolder_Click(Options().DestinationMode);
  txtDestinationFolder->setText(Options().DestinationFolder);
  chkOverwrite->setChecked(Options().Overwrite != 0);
  chkProcessEditingList->setChecked(Options().ProcessTaskBasket != 0);
}

// Any index other than 1 is stored as 0, lossless. The lossy panel is shown only for index 1.
void frmSaveSinglePage::optJPG2000Compression_Click(int index) {
  picFrameJPG2000Lossy->setVisible(index == 1);
  Options().Jpeg2000.Compression = index == 1 ? 1 : 0;
}

// The mode is stored at once, even if the dialog is later left with Exit. Hybrid fields are
// enabled only for mode 1 and generic fields only for mode 2; mode 0 disables both.
void frmSaveSinglePage::OptName_Click(int index) {
  Options().RenameMode = static_cast<int16_t>(index);
  for (QWidget* hybrid :
       {static_cast<QWidget*>(cboRenamePrefix), static_cast<QWidget*>(cboRenameSuffix),
        static_cast<QWidget*>(cboSeparator1), static_cast<QWidget*>(cboSeparator2)})
    hybrid->setEnabled(index == 1);
  txtRenameGeneric->setEnabled(index == 2);
  cboRenameGeneric->setEnabled(index == 2);
}

// The folder box and Browse are usable only when the output goes to the chosen folder (index 1).
void frmSaveSinglePage::optDestinationFolder_Click(int index) {
  Options().DestinationMode = static_cast<uint8_t>(index);
  txtDestinationFolder->setEnabled(index == 1);
  cmdBrowseFolder->setEnabled(index == 1);
}

void frmSaveSinglePage::cmdBrowseFolder_Click() {
  // An empty result from the chooser leaves the typed folder as it was.
  const QString chosen = shell::subBrowseToTextBox(this, txtDestinationFolder->text());
  if (!chosen.isEmpty()) txtDestinationFolder->setText(chosen);
}

// Runs before validation, so these values stay stored even when Save is then refused.
void frmSaveSinglePage::StoreStepOne() {
  Options().Prefix = cboRenamePrefix->currentText();
  Options().Suffix = cboRenameSuffix->currentText();
  Options().Separator1 = cboSeparator1->currentText();
  Options().Separator2 = cboSeparator2->currentText();
  Options().GenericName = txtRenameGeneric->text();
  Options().CounterStart = cboRenameGeneric->currentText();
  Options().Overwrite = Checked(chkOverwrite);
  Options().Jpeg2000Format = static_cast<uint8_t>(cboJPEG2000->currentIndex());
  // Read from the buttons rather than trusting the last click.
  Options().Jpeg2000.Compression = optJPG2000Compression[0]->isChecked() ? 0 : 1;
  // Committed before the slider's value is read, because the slider's value is what gets stored.
  output::CommitTrioText(rateTrio_);
  Options().Jpeg2000.Rate = static_cast<int16_t>(sldJPEG2000Compression->value());
}

// Empty text is refused. A token from the counter list passes. Any other text must parse as a
// number from -2147483648 to 2147483647: "12" passes, and "3000000000" is refused as past the
// 32-bit maximum.
bool frmSaveSinglePage::CounterIsValid() {
  const QString counter = cboRenameGeneric->currentText().trimmed();
  if (counter.isEmpty()) {
    Inform(QStringLiteral("The count variable cannot be empty!"));
    return false;
  }
  // The check runs on trimmed text, so a token with surrounding spaces still matches.
  if (TokensOf(TokenList::Counter).contains(counter)) return true;
  // The run counts up from this start in 32 bits, so a start beyond them is refused here.
  double start = 0;
  if (plat::TryStrToFloat(counter.toStdString(), start) &&
      start >= std::numeric_limits<int32_t>::min() && start <= std::numeric_limits<int32_t>::max())
    return true;
  Inform(QStringLiteral("Count should be numeric!"));
  return false;
}

bool frmSaveSinglePage::DestinationIsValid() {
  // With output beside the sources there is no folder to check.
  if (!optDestinationFolder[1]->isChecked()) return true;
  const QString folder = txtDestinationFolder->text().trimmed();
  // An empty folder would send every output file to the file-system root.
  if (!folder.isEmpty() && QDir(folder).exists()) return true;
  // An existing file gets its own message; empty or missing text gets the "does not exist" one.
  if (!folder.isEmpty() && QFileInfo(folder).isFile())
    Inform(QStringLiteral("The destination folder is a file, not a folder!"));
  else
    Inform(QStringLiteral("The destination folder does not exist!"));
  return false;
}

// The counter is checked before the folder, so one click shows at most one message. A refused Save
// returns with the dialog still open.
void frmSaveSinglePage::cmdStarConversion_Click() {
  StoreStepOne();
  if (!CounterIsValid() || !DestinationIsValid()) return;
  // Stored only after both checks pass, so a refused folder never replaces the stored one.
  Options().DestinationFolder = StoredFolder(txtDestinationFolder->text());
  Options().ProcessTaskBasket = Checked(chkProcessEditingList);
  Options().Confirmed = true;
  accept();
}

void frmSaveSinglePage::cmdCancel_Click() {
  // Choices already stored by radio-button clicks stay stored; only Confirmed tells the caller not
  // to run.
  Options().Confirmed = false;
  reject();
}

}  // namespace output
