/*
 * Builds a four-tab settings dialog whose panes share one spot: General sits in the layout, and
 * the Capture, Twain and Shortcuts panes are laid over its rectangle on every resize, with a tab
 * click showing one pane and hiding the rest. subSetup must run before exec so that FillControls
 * copies gSetup, the two folder targets and the shortcut rows into the controls. The thumbnail
 * boxes take only digits, refill when emptied and are clamped to kThumbMin..kThumbMax on losing
 * focus and again on OK. OK refuses an unusable generic name, then writes every control back,
 * calls the update callback and closes.
 */
#include "app/shell/settings_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "app/shell/text_entry.h"
#include "app/shell/ui_service.h"

namespace shell {

namespace {

// Inclusive range a thumbnail width or height is clamped into, both when a box loses focus and on
// OK.
constexpr int16_t kThumbMin = 20, kThumbMax = 300;
// Put into a thumbnail box as soon as it becomes empty, then selected so that the next digit
// replaces it; it matches kThumbMin.
const QString kEmptyThumbnail = QStringLiteral("20");

struct Shortcut {
  const char* action;
  const char* keys;
};
// Rows of the Shortcuts tab, action then keys, listed in this order; they are only displayed, and
// nothing here binds them.
constexpr Shortcut kShortcuts[] = {
    {"Add Selected Files to basket", "Enter [Return]"},
    {"Select all files", "Ctrl + A"},
    {"Delete selected files from basket", "Delete"},
};

// The box's text as a thumbnail size; OK clamps the boxes first, so it is always a number.
int16_t ThumbnailValue(const QLineEdit* box) {
  return static_cast<int16_t>(box->text().toInt());
}

}  // namespace

frmSettings::frmSettings(QWidget* owner, std::function<void()> subUpdateForm)
    : QDialog(owner), subUpdateForm_(std::move(subUpdateForm)) {
  setObjectName(QStringLiteral("frmSettings"));
  setWindowTitle(QStringLiteral("Settings"));
  tbsSettings = new QTabBar(this);
  // The tab order fixes the 1-based pane numbers used by tbsSettings_Click: 1 General, 2 Capture,
  // 3 Twain, 4 Shortcuts.
  for (const char* tab : {"General", "Capture", "Twain", "Shortcuts"})
    tbsSettings->addTab(QString::fromLatin1(tab));
  BuildGeneral();
  picCapture = BuildFolderPane(QStringLiteral("Default Capture Folder"), txtCaptureFolder,
                               cmdCaptureBrowse, txtCaptureGeneric);
  picTwain = BuildFolderPane(QStringLiteral("Default Twain Folder"), txtTwainFolder, cmdTwainBrowse,
                             txtTwainGeneric);
  picShortcuts = new QWidget(this);
  lvShortcuts = new QTreeWidget(picShortcuts);
  lvShortcuts->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Shortcut")});
  lvShortcuts->setRootIsDecorated(false);
  lvShortcuts->setColumnWidth(0, 220);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* column = new QVBoxLayout(this);
  column->addWidget(tbsSettings);
  column->addWidget(picGeneral, 1);
  column->addLayout(buttons);
  // The other panes lie over the General pane, which keeps its room while they are shown.
  QSizePolicy keepRoom = picGeneral->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  picGeneral->setSizePolicy(keepRoom);

  // tabBarClicked reports -1 for a click on no tab, which is ignored; otherwise the 0-based tab
  // index becomes the 1-based pane number.
  connect(tbsSettings, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0) tbsSettings_Click(index + 1);
  });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdCaptureBrowse, &QPushButton::clicked, this, [this] { Browse(txtCaptureFolder); });
  connect(cmdTwainBrowse, &QPushButton::clicked, this, [this] { Browse(txtTwainFolder); });
  resize(420, 330);
  FixDialogSize(*this);
}

void frmSettings::BuildGeneral() {
  picGeneral = new QWidget(this);
  chkAllowTip = new QCheckBox(QStringLiteral("Show Tips for controls"), picGeneral);
  frameFolder = new QGroupBox(QStringLiteral("Folder Files"), picGeneral);
  chkFolderFullRowSelect = new QCheckBox(QStringLiteral("Enable Full Row Select"), frameFolder);
  txtFolderThumbnailWidth = new QLineEdit(frameFolder);
  txtFolderThumbnailHeight = new QLineEdit(frameFolder);
  auto* grid = new QGridLayout(frameFolder);
  grid->addWidget(chkFolderFullRowSelect, 0, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Thumbnail Width"), frameFolder), 1, 0);
  grid->addWidget(txtFolderThumbnailWidth, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Thumbnail Height"), frameFolder), 2, 0);
  grid->addWidget(txtFolderThumbnailHeight, 2, 1);
  optFileSize[0] = new QRadioButton(QStringLiteral("Show short file size"), picGeneral);
  optFileSize[1] = new QRadioButton(QStringLiteral("Show long file size"), picGeneral);
  auto* column = new QVBoxLayout(picGeneral);
  column->addWidget(chkAllowTip);
  column->addWidget(frameFolder);
  column->addWidget(optFileSize[0]);
  column->addWidget(optFileSize[1]);
  column->addStretch(1);
  for (QLineEdit* box : {txtFolderThumbnailWidth, txtFolderThumbnailHeight}) SetUpThumbnailBox(box);
}

// Shared builder for the Capture and Twain panes, handing back their three controls through the
// reference arguments; the pane starts hidden and stays out of the dialog's layout so that
// resizeEvent can place it over General.
QWidget* frmSettings::BuildFolderPane(const QString& caption, QLineEdit*& folder,
                                      QPushButton*& browse, QLineEdit*& generic) {
  auto* pane = new QWidget(this);
  folder = new QLineEdit(pane);
  browse = new QPushButton(QStringLiteral("Browse"), pane);
  generic = new QLineEdit(pane);
  auto* grid = new QGridLayout(pane);
  grid->addWidget(new QLabel(caption, pane), 0, 0, 1, 2);
  grid->addWidget(folder, 1, 0);
  grid->addWidget(browse, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Generic Name"), pane), 2, 0, 1, 2);
  grid->addWidget(generic, 3, 0);
  grid->setRowStretch(4, 1);
  pane->hide();
  return pane;
}

// The textChanged handler acts only on an empty box, so its own setText fires the signal once more
// without refilling again.
void frmSettings::SetUpThumbnailBox(QLineEdit* box) {
  InstallNumericKeyFilter(box, kNoExtraKey);
  box->installEventFilter(this);
  connect(box, &QLineEdit::textChanged, this,
          [box] { subSelectAllControlText(box, kEmptyThumbnail); });
}

bool frmSettings::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  // qobject_cast yields null for any other watched object, so only the two thumbnail boxes get
  // this handling.
  if (box == txtFolderThumbnailWidth || box == txtFolderThumbnailHeight) {
    if (event->type() == QEvent::FocusIn) {
      // After the box's own focus handling, which selects the text when tabbed into.
      box->event(event);
      subSelectAllText(box);
      // The event was already delivered by hand above; returning true keeps it from reaching the
      // box a second time, which would redo the box's focus handling after subSelectAllText.
      return true;
    }
    // Clamps on focus loss, then lets the event go on so that the box still handles leaving
    // normally.
    if (event->type() == QEvent::FocusOut) subClampControlValue(box, kThumbMin, kThumbMax);
  }
  return QDialog::eventFilter(watched, event);
}

// Every copy into a control happens here, so subSetup can trap a bad stored value and run the
// whole fill again.
void frmSettings::FillControls() {
  chkAllowTip->setChecked(gSetup.TooltipOptions.ShowTooltips == 1);
  txtFolderThumbnailWidth->setText(QString::number(gSetup.FolderListOptions.ThumbnailWidth));
  txtFolderThumbnailHeight->setText(QString::number(gSetup.FolderListOptions.ThumbnailHeight));
  const size_t format = gSetup.FolderListOptions.FileSizeFormat;
  // A stored format outside the two radio buttons, 2 for example, throws, and subSetup traps it.
  if (format >= optFileSize.size())
    throw AppError(kErrSubscriptOutOfRange, "Subscript out of range");
  optFileSize[format]->setChecked(true);
  chkFolderFullRowSelect->setChecked(gSetup.FolderListOptions.FullRowSelect);
  for (auto [target, folder, generic] :
       {std::tuple(&gCaptureTarget, txtCaptureFolder, txtCaptureGeneric),
        std::tuple(&gTwainTarget, txtTwainFolder, txtTwainGeneric)}) {
    folder->setText(target->Folder);
    generic->setText(target->GenericName);
  }
  // Cleared first because subSetup may fill twice, which would otherwise list each shortcut row
  // twice.
  lvShortcuts->clear();
  for (const Shortcut& row : kShortcuts)
    new QTreeWidgetItem(lvShortcuts, {QString::fromUtf8(row.action), QString::fromUtf8(row.keys)});
  picGeneral->show();
  for (QWidget* pane : {picShortcuts, picCapture, picTwain}) pane->hide();
}

void frmSettings::subSetup() {
  const std::optional<TrappedError> error = RunTrapped([this] { FillControls(); }, 0);
  if (!error) return;
  subDeleteSetup();
  subGlobalErrorHandler(error->description, error->number, error->line,
                        RoutineLabel(Routine::frmSettings_subSetup));
  FillControls();
}

// index is 1-based and must be 1 to 4; every pane is hidden, then the chosen one is shown.
void frmSettings::tbsSettings_Click(int index) {
  QWidget* const panes[] = {picGeneral, picCapture, picTwain, picShortcuts};
  for (QWidget* pane : panes) pane->hide();
  panes[index - 1]->show();
}

void frmSettings::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The overlaid panes are outside the layout, so each resize gives them General's current
  // rectangle; the tree has no layout either and is stretched over its pane.
  for (QWidget* pane : {picCapture, picTwain, picShortcuts})
    pane->setGeometry(picGeneral->geometry());
  lvShortcuts->setGeometry(0, 0, picShortcuts->width(), picShortcuts->height());
}

void frmSettings::ClampThumbnailBoxes() {
  for (QLineEdit* box : {txtFolderThumbnailWidth, txtFolderThumbnailHeight})
    subClampControlValue(box, kThumbMin, kThumbMax);
}

// Capture is checked before Twain, and only the first name with a problem is reported.
bool frmSettings::GenericNamesTaken() {
  // Tab indexes of the Capture and Twain panes.
  for (auto [box, tab] : {std::pair(txtCaptureGeneric, 1), std::pair(txtTwainGeneric, 2)}) {
    const QString problem = GenericNameProblem(box->text());
    if (problem.isEmpty()) continue;
    Ui().Message(problem, gstrApplicationName, MessageIcon::Exclamation);
    // setCurrentIndex does not emit tabBarClicked, so the matching pane is shown by calling
    // tbsSettings_Click with the 1-based number; for Twain, tab 2 shows pane 3, picTwain.
    tbsSettings->setCurrentIndex(tab);
    tbsSettings_Click(tab + 1);
    box->setFocus();
    box->selectAll();
    return false;
  }
  return true;
}

void frmSettings::cmdOK_Click() {
  // A name the scans or captures could not be saved under is refused before anything is written.
  if (!GenericNamesTaken()) return;
  // A value confirmed with Enter never lost the focus: clamp it as leaving the box does.
  ClampThumbnailBoxes();
  auto& folder = gSetup.FolderListOptions;
  auto& basket = gSetup.BasketListOptions;
  gSetup.TooltipOptions.ShowTooltips = chkAllowTip->isChecked() ? 1 : 0;
  // After ClampThumbnailBoxes the text lies between 20 and 300, so the narrowing conversion keeps
  // it.
  folder.ThumbnailWidth = ThumbnailValue(txtFolderThumbnailWidth);
  folder.ThumbnailHeight = ThumbnailValue(txtFolderThumbnailHeight);
  // 0 means the short file size and 1 the long, the same numbers FillControls uses to pick a
  // button.
  folder.FileSizeFormat = optFileSize[0]->isChecked() ? 0 : 1;
  folder.FullRowSelect = chkFolderFullRowSelect->isChecked();
  // The basket list has no controls of its own: it takes the folder list's thumbnail size and row
  // selection.
  basket.ThumbnailWidth = folder.ThumbnailWidth;
  basket.ThumbnailHeight = folder.ThumbnailHeight;
  basket.FullRowSelect = folder.FullRowSelect;
  gCaptureTarget = {txtCaptureFolder->text(), txtCaptureGeneric->text()};
  gTwainTarget = {txtTwainFolder->text(), txtTwainGeneric->text()};
  // The callback runs after gSetup is written, so the main window sees the new values; an empty
  // function is skipped.
  if (subUpdateForm_) subUpdateForm_();
  accept();
}

void frmSettings::Browse(QLineEdit* box) {
  const QString chosen = subBrowseToTextBox(this, box->text());
  if (!chosen.isEmpty()) box->setText(chosen);
}

// The dialog lives on the stack for the modal exec; subSetup fills it first, and an exception from
// its second fill leaves here before the dialog is shown.
void ShowSettingsDialog(QWidget* owner, const std::function<void()>& subUpdateForm) {
  frmSettings dialog(owner, subUpdateForm);
  dialog.subSetup();
  dialog.exec();
}

}  // namespace shell
