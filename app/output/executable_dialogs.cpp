/*
 * Builds the dialogs that turn the shown image or the task basket into a greeting image, a
 * screensaver or a slide show. SingleImageOptionsForm lays out the shared quality and basket
 * controls, loads them from settings fields its subclasses pass by reference, writes them back on
 * Generate, and leaves the Generate click itself to the subclass. The greeting and screensaver
 * handlers store the options, hide the dialog, ask for a save name through the shell's save-dialog
 * globals, extract a player into the cache and hand everything to modScreensaver, removing the
 * player afterwards. frmSlideShow stands apart: it writes colour, interval, quality and the basket
 * flag into the slide-show settings and calls MkSlideShow.
 */
#include "app/output/executable_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/paths.h"
#include "app/shell/settings.h"
#include "app/shell/text_entry.h"
#include "app/shell/ui_service.h"

namespace output {

namespace {

// Shown as an information message under the application's name when no player could be extracted.
QString ErrorText() {
  return QStringLiteral("There was an error!\r\nPlease try again.");
}

}  // namespace

// Adds ".scr" unless the last four characters already match it in any letter case: "Sky.SCR" stays
// as it is, "sky" becomes "sky.scr", and "sky.scr.bak" becomes "sky.scr.bak.scr".
QString WithScreensaverExtension(const QString& name) {
  if (name.right(4).toLower() == QStringLiteral(".scr")) return name;
  return name + QStringLiteral(".scr");
}

// quality and processTaskBasket are held as references: setup reads them and Generate writes the
// user's choices straight back into them, so their storage must outlive the dialog.
SingleImageOptionsForm::SingleImageOptionsForm(QWidget* owner, const QString& title,
                                               int16_t& quality, uint8_t& processTaskBasket,
                                               const QString& usage)
    : QDialog(owner), quality_(quality), process_(processTaskBasket) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Select a plugin"), this));
  lstTemplate = new QListWidget(this);
  lstTemplate->addItem(QStringLiteral("Fireworks"));
  lstTemplate->setMaximumHeight(60);
  layout->addWidget(lstTemplate);

  auto* fMultipages = new QGroupBox(QStringLiteral("Options"), this);
  auto* options = new QGridLayout(fMultipages);
  options->addWidget(new QLabel(QStringLiteral("Image Quality :"), fMultipages), 0, 0);
  sldQuality = new QSlider(Qt::Horizontal, fMultipages);
  tTransition = new QLineEdit(fMultipages);
  tTransition->setMaximumWidth(48);
  tTransitionD = new QScrollBar(Qt::Vertical, fMultipages);
  // The scroll bar takes the text box's height so the two sit together as one up-down control.
  tTransitionD->setFixedHeight(tTransition->sizeHint().height());
  options->addWidget(sldQuality, 0, 1);
  options->addWidget(tTransition, 0, 2);
  options->addWidget(tTransitionD, 0, 3);
  chkProcessTaskBasket = new QCheckBox(QStringLiteral("Process task basket"), fMultipages);
  options->addWidget(chkProcessTaskBasket, 1, 0, 1, 4);
  layout->addWidget(fMultipages);
  // The note appears only when usage has text; the screensaver form passes an empty one.
  if (!usage.isEmpty()) {
    auto* note = new QLabel(usage, this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  lblTarnwick =
      new QLabel(QStringLiteral("<a href=\"help\">Click here to learn more...</a>"), this);
  connect(lblTarnwick, &QLabel::linkActivated, this,
          [] { shell::subOpenWithShell(shell::gstrHelpFile); });
  layout->addWidget(lblTarnwick);

  auto* buttons = new QHBoxLayout;
  cmdGenerate = new QPushButton(QStringLiteral("Generate"), this);
  cmdCancel = new QPushButton(QStringLiteral("Exit"), this);
  buttons->addStretch();
  buttons->addWidget(cmdGenerate);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  // Generate goes to the subclass's cmdGenerate_Click; Exit rejects without touching the stored
  // settings.
  connect(cmdGenerate, &QPushButton::clicked, this, [this] { cmdGenerate_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The trio ties the slider, box and scroll bar together with the bounds 1 and 100; it is
  // connected before subSetupCommon puts the stored quality into it.
  trio_ = {sldQuality, tTransition, tTransitionD, 1, 100, [] { return QStringLiteral("1"); }};
  ConnectNumberTrio(trio_);
  lstTemplate->setCurrentRow(0);
  // Runs after every widget exists, since it fills the trio and the check box.
  subSetupCommon();
  shell::FixDialogSize(*this);
}

void SingleImageOptionsForm::subSetupCommon() {
  SetTrioValue(trio_, quality_);
  // Only a stored 1 checks the box; any other value shows unchecked and is written back as 0 on
  // Generate.
  chkProcessTaskBasket->setChecked(process_ == 1);
}

void SingleImageOptionsForm::saveSetupCommon() {
  // Text typed in the box but not yet taken is pushed into the slider first; otherwise the
  // slider's older value would be saved.
  CommitTrioText(trio_);
  quality_ = static_cast<int16_t>(sldQuality->value());
  process_ = chkProcessTaskBasket->isChecked() ? 1 : 0;
}

QString SingleImageOptionsForm::AskName(const QString& title, const QString& filter) {
  // Cleared first, so a cancelled dialog returns an empty name rather than the name of an earlier
  // save.
  shell::gstrDlgFileName.clear();
  shell::gstrDlgTitle = title;
  shell::gstrDlgFilter = filter;
  shell::glDlgFlags = 5;
  shell::subShowSaveDialog();
  return shell::gstrDlgFileName;
}

QString SingleImageOptionsForm::Player(const QString& name) {
  // An empty path means extraction failed; the user is told here, so callers only need to stop.
  const QString player = modScreensaver::fncGetExtractPluginPath(name);
  if (player.isEmpty())
    shell::Ui().Message(ErrorText(), shell::gstrApplicationName, shell::MessageIcon::Information);
  return player;
}

frmGreetingDemo::frmGreetingDemo(QWidget* owner, modScreensaver::BuildTools& tools,
                                 const QString& shownFile)
    : SingleImageOptionsForm(owner, QStringLiteral("Generate a greeting image"),
                             shell::gSetup.GreetingOptions.Quality,
                             shell::gSetup.GreetingOptions.ProcessTaskBasket,
                             QStringLiteral("USAGE: When you run a greeting image, you can press "
                                            "'F' to toggle between fullscreen and fixed image "
                                            "size")),
      tools_(tools),
      shownFile_(shownFile) {}

void frmGreetingDemo::cmdGenerate_Click() {
  // Settings are saved before any build, so they stick even when the save dialog is cancelled.
  saveSetupCommon();
  hide();
  // The name is taken as typed: the desktop would treat a "*.exe" as a Windows program. So the
  // greetings made before carry no extension, and the dialog lists every file to show them.
  const QString name = AskName(QStringLiteral("Save as greeting image"),
                               QString::fromLatin1(modScreensaver::kEveryFile));
  if (!name.isEmpty()) {
    const QString player = Player(QStringLiteral("GREETING"));
    // The extracted player serves this one build: nothing is left behind in the cache.
    const auto removePlayer = qScopeGuard([&player] { QFile::remove(player); });
    const auto& options = shell::gSetup.GreetingOptions;
    // With no player the message is already shown and nothing is built.
    if (!player.isEmpty())
      modScreensaver::subMakeSingleScreensaver(tools_, modScreensaver::Executable::kGreeting,
                                               player, name, shownFile_, options.Quality,
                                               options.ProcessTaskBasket, true);
  }
  // Runs whether or not a name was chosen or the build ran.
  accept();
}

frmScreensaverDemo::frmScreensaverDemo(QWidget* owner, modScreensaver::BuildTools& tools,
                                       const QString& shownFile,
                                       const QList<browse::BasketItem>& basket)
    : SingleImageOptionsForm(owner, QStringLiteral("Generate a screensaver"),
                             shell::gSetup.ScreensaverOptions.Quality,
                             shell::gSetup.ScreensaverOptions.ProcessTaskBasket, QString()),
      tools_(tools),
      shownFile_(shownFile),
      basket_(basket) {}

void frmScreensaverDemo::cmdGenerate_Click() {
  saveSetupCommon();
  hide();
  // A bSaveType of 0 builds a single-image screensaver from the shown file; any other value builds
  // from the basket.
  const QString chosen = AskName(bSaveType == 0 ? QStringLiteral("Save as single-image screensaver")
                                                : QStringLiteral("Save as screensaver"),
                                 QStringLiteral("Screensaver file (*.scr)|*.scr"));
  // The extension is added after the dialog; a cancelled dialog leaves chosen empty and nothing is
  // built.
  if (!chosen.isEmpty()) Build(WithScreensaverExtension(chosen));
  accept();
}

void frmScreensaverDemo::Build(const QString& name) {
  const QString player = Player(QStringLiteral("SCREENSAVER"));
  // Returns before the guard exists, so there is no player file to remove.
  if (player.isEmpty()) return;
  // The extracted player serves this one build: nothing is left behind in the cache.
  const auto removePlayer = qScopeGuard([&player] { QFile::remove(player); });
  const auto& options = shell::gSetup.ScreensaverOptions;
  if (bSaveType == 0)
    modScreensaver::subMakeSingleScreensaver(tools_, modScreensaver::Executable::kScreensaver,
                                             player, name, shownFile_, options.Quality,
                                             options.ProcessTaskBasket, true);
  else
    modScreensaver::subGenerateScreenSaver(tools_, basket_, player, name, true);
}

frmSlideShow::frmSlideShow(QWidget* owner, modScreensaver::BuildTools& tools,
                           const QList<browse::BasketItem>& basket)
    : QDialog(owner), tools_(tools), basket_(basket) {
  setWindowTitle(QStringLiteral("Generate Slide show"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Background Color :"), this), 0, 0);
  cmdPageBackgroundColor = new QPushButton(this);
  cmdPageBackgroundColor->setFixedWidth(60);
  grid->addWidget(cmdPageBackgroundColor, 0, 1, 1, 2, Qt::AlignLeft);

  grid->addWidget(new QLabel(QStringLiteral("Interval ( in secs) :"), this), 1, 0);
  txtInterval = new QLineEdit(this);
  // A single character keeps the interval to one digit, matching the trio's bounds of 1 to 9.
  txtInterval->setMaxLength(1);
  txtInterval->setMaximumWidth(32);
  vsInterval = new QScrollBar(Qt::Vertical, this);
  vsInterval->setFixedHeight(txtInterval->sizeHint().height());
  auto* interval = new QHBoxLayout;
  interval->addWidget(txtInterval);
  interval->addWidget(vsInterval);
  interval->addStretch();
  grid->addLayout(interval, 1, 1, 1, 2);

  grid->addWidget(new QLabel(QStringLiteral("Image Quality :"), this), 2, 0);
  sldQuality = new QSlider(Qt::Horizontal, this);
  sldQuality->setRange(1, 100);
  lblQuality = new QLabel(this);
  lblQuality->setMinimumWidth(30);
  grid->addWidget(sldQuality, 2, 1);
  grid->addWidget(lblQuality, 2, 2);
  grid->addWidget(
      new QLabel(QStringLiteral("NOTE: Choosing a higher quality will result in bigger file size."),
                 this),
      3, 0, 1, 3);
  chkProcessEditingList = new QCheckBox(QStringLiteral("Process Tasks Basket"), this);
  grid->addWidget(chkProcessEditingList, 4, 0, 1, 3);

  auto* buttons = new QHBoxLayout;
  cmdCreate = new QPushButton(QStringLiteral("&Generate"), this);
  cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
  // Enter generates, as on the other forms, rather than opening the colour chooser (the first
  // button).
  cmdCreate->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cmdCreate);
  buttons->addWidget(cmdCancel);
  grid->addLayout(buttons, 5, 0, 1, 3);

  // The label follows the slider from here on, but subSetup also sets its text directly: when the
  // stored quality equals the slider's current value, setValue emits no valueChanged and the label
  // would stay blank.
  connect(sldQuality, &QSlider::valueChanged, lblQuality,
          [this](int value) { lblQuality->setText(QString::number(value)); });
  connect(cmdPageBackgroundColor, &QPushButton::clicked, this,
          [this] { cmdPageBackgroundColor_Click(); });
  connect(cmdCreate, &QPushButton::clicked, this, [this] { cmdCreate_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // This trio has no slider and works on the box and the scroll bar alone, within 1 to 9.
  interval_ = {nullptr, txtInterval, vsInterval, 1, 9, [] { return QStringLiteral("3"); }};
  ConnectNumberTrio(interval_);
  subSetup();
  shell::FixDialogSize(*this);
}

void frmSlideShow::subSetup() {
  const auto& settings = shell::gSetup.SlideShowSettings;
  // ShowColour also sets colour_, which Generate writes back to the settings.
  ShowColour(settings.BackColor);
  SetTrioValue(interval_, settings.Interval);
  sldQuality->setValue(settings.Quality);
  lblQuality->setText(QString::number(settings.Quality));
  chkProcessEditingList->setChecked(settings.ProcessTaskBasket == 1);
}

void frmSlideShow::ShowColour(int32_t colour) {
  // colour_ is the only copy of the chosen colour: settings get it only on Generate, so Cancel
  // discards a new choice.
  colour_ = colour;
  cmdPageBackgroundColor->setStyleSheet(
      QStringLiteral("background-color: %1").arg(shell::OleColourToQColor(colour).name()));
}

void frmSlideShow::cmdPageBackgroundColor_Click() {
  const shell::ColorChoice choice = shell::fncChooseColor(this, true);
  // A cancelled chooser or a negative colour keeps the colour shown before.
  if (!choice.Cancelled && choice.Colour >= 0) ShowColour(choice.Colour);
}

void frmSlideShow::cmdCreate_Click() {
  // Enter presses Generate with the focus still in the box: the interval is taken as leaving
  // the box takes it, so the box shows the interval stored.
  CommitTrioText(interval_);
  hide();
  // After the commit the box holds a value within the trio's bounds, read here with toInt.
  const package::SlideShowOptions options{colour_,
                                          static_cast<int16_t>(txtInterval->text().toInt())};
  // Every choice is stored before MkSlideShow runs, so the settings keep them even if the build
  // fails.
  auto& settings = shell::gSetup.SlideShowSettings;
  settings.BackColor = options.BackColor;
  settings.Interval = options.Interval;
  settings.ProcessTaskBasket = chkProcessEditingList->isChecked() ? 1 : 0;
  settings.Quality = static_cast<int16_t>(sldQuality->value());
  modScreensaver::MkSlideShow(tools_, basket_, options, settings.Quality,
                              settings.ProcessTaskBasket);
  accept();
}

}  // namespace output
