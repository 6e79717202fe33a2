/*
 * Builds the settings window from the stored options and writes them back on "Ok". Each number is
 * a line edit paired with a vertical scroll bar, and a NumberBox filter object keeps the pair in
 * step by filtering keys and clamping. The scroll bars hold the values that Values reads. The
 * colour button keeps the stored colour number until the colour dialog replaces it with a plain
 * BGR value. Saving goes through WriteSettings to the file the QSettings was opened on, and a
 * platform error keeps the window open.
 */
#include "app/output/players/screensaver/setting_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controls/popup_menu.h"
#include "app/shell/desktop_opener.h"
#include "app/shell/version_record.h"
#include "platform/base/exceptions.h"
#include "platform/graphics/system_colors.h"

namespace players::screensaver {

namespace {

// 255 x 330 twips at 15 twips a pixel.
constexpr QSize kArrowsSize(17, 22);

// The colour chosen last in this run, where the colour dialog starts.
QColor g_last_colour = Qt::black;

QColor ToQColor(uint32_t colour) {
  const plat::TColor rgb = plat::ColorToRGB(colour);
  return QColor(plat::GetRValue(rgb), plat::GetGValue(rgb), plat::GetBValue(rgb));
}

uint32_t ToBgr(const QColor& colour) {
  // Red fills the low byte, green the next and blue the third, leaving the top byte 0:
  // QColor(0x12, 0x34, 0x56) gives 0x00563412.
  return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
         static_cast<uint32_t>(colour.blue()) << 16;
}

QScrollBar* Arrows(SettingRange range, int value, QWidget* parent) {
  auto* arrows = new QScrollBar(Qt::Vertical, parent);
  arrows->setRange(range.Low, range.High);
  // The up arrow raises the number.
  arrows->setInvertedAppearance(true);
  // The wheel and arrow keys follow the same inversion as the painted arrows.
  arrows->setInvertedControls(true);
  arrows->setFixedSize(kArrowsSize);
  arrows->setValue(value);
  return arrows;
}

}  // namespace

// The line edit is the parent, so the NumberBox lives as long as it does. The text starts from the
// arrows' value, so the arrows must already be set.
NumberBox::NumberBox(QLineEdit* text, QScrollBar* arrows, SettingRange range, bool at_once)
    : QObject(text), text_(text), arrows_(arrows), range_(range), at_once_(at_once) {
  text_->setText(QString::number(arrows_->value()));
  text_->installEventFilter(this);
  // The chain runs from arrows to text, and from text through Settle back to the arrows. It stops
  // because a scroll bar emits valueChanged only when its value really changes.
  connect(arrows_, &QScrollBar::valueChanged, text_,
          [this](int value) { text_->setText(QString::number(value)); });
  connect(text_, &QLineEdit::textChanged, this, &NumberBox::TextChanged);
}

bool NumberBox::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString typed = key->text();
      // Keys that move the focus or press the dialog's buttons are no typing.
      const bool character = !typed.isEmpty() && key->key() != Qt::Key_Delete &&
                             key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
                             key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab &&
                             key->key() != Qt::Key_Backtab;
      const bool allowed = key->key() == Qt::Key_Backspace ||
                           (typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9');
      // Returning true swallows the key: "a" or "-" is dropped, while "5", Backspace, Delete, Tab
      // or Enter reach the box or the dialog.
      return character && !allowed;
    }
    case QEvent::FocusIn:
      // After the click that gave the focus has placed the cursor.
      QTimer::singleShot(0, text_, &QLineEdit::selectAll);
      return false;
    case QEvent::FocusOut:
      // Clamps whatever was typed, the only place a box without at_once settles; returning false
      // lets the line edit still handle the focus change.
      Settle();
      return false;
    default:
      return false;
  }
}

void NumberBox::TextChanged(const QString& text) {
  // An emptied box shows the arrows' value again, selected, so the next digit replaces it; e.g.
  // deleting "20" brings back "20".
  if (text.isEmpty()) {
    text_->setText(QString::number(arrows_->value()));
    text_->selectAll();
  }
  if (at_once_) Settle();
}

void NumberBox::Settle() {
  bool number = false;
  const qlonglong value = text_->text().toLongLong(&number);
  // Text that does not convert, such as digits beyond qlonglong's range, leaves the arrows as they
  // were.
  if (!number) return;
  const int clamped = static_cast<int>(std::clamp<qlonglong>(value, range_.Low, range_.High));
  // Only an out-of-range number is rewritten: "75" for Rocket Speed becomes "50", and "0" for Tail
  // Length becomes "1".
  if (clamped != value) text_->setText(QString::number(clamped));
  arrows_->setValue(clamped);
}

SettingDialog::SettingDialog(QSettings& store, QWidget* parent) : QDialog(parent), store_(store) {
  setWindowTitle(QStringLiteral("Setting - Fireworks"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  // kDialogLaunchRate is the fallback here, so a screensaver that has never been saved shows 100
  // ms while the player itself uses 200.
  const SaverSettings s = ReadSettings(store_, kDialogLaunchRate);

  auto* numbers = new QGridLayout;
  int row = 0;
  // row is captured by reference and advanced after each entry, so entries stack in call order;
  // each NumberBox is owned by its line edit.
  const auto add_number = [&](const QString& caption, const QString& note, SettingRange range,
                              int value, bool at_once, QLineEdit*& text, QScrollBar*& arrows) {
    text = new QLineEdit(this);
    text->setFixedWidth(56);
    arrows = Arrows(range, value, this);
    new NumberBox(text, arrows, range, at_once);
    numbers->addWidget(new QLabel(caption, this), row, 0);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(text);
    pair->addWidget(arrows);
    numbers->addLayout(pair, row, 1);
    if (!note.isEmpty()) numbers->addWidget(new QLabel(note, this), row, 2);
    ++row;
  };
  add_number(QStringLiteral("Tail Length"), {}, kTailLengthRange, s.TailLength, true, tTailLength,
             VTailLength);
  add_number(QStringLiteral("Launch Rate (milli-secs)"), QStringLiteral("1000 = 1 sec"),
             kLaunchRateRange, s.LaunchRate, true, tLaunchRate, VLaunchRate);
  add_number(QStringLiteral("Rocket Speed"), {}, kRocketSpeedRange, s.RocketSpeed, true,
             tRocketSpeed, VRocketSpeed);
  // Transition is the one box that settles only when it loses focus, not at every keystroke.
  add_number(QStringLiteral("Transition (in sec)"), QStringLiteral("Only for multi-images"),
             kTransitionRange, s.Transition, false, tTransition, vTransition);
  // The colour button takes the row after the last number, since add_number has already advanced
  // row.
  cmdbg = new QPushButton(this);
  cmdbg->setFixedSize(56, 22);
  numbers->addWidget(new QLabel(QStringLiteral("Background color"), this), row, 0);
  numbers->addWidget(cmdbg, row, 1);
  SetBackColour(s.BgColor);
  connect(cmdbg, &QPushButton::clicked, this, &SettingDialog::ChooseColour);

  auto* fItem = new QGroupBox(QStringLiteral("Firework explosions"), this);
  auto* kinds = new QVBoxLayout(fItem);
  // captions and ticked follow BurstSwitches' field order, which Values relies on when it rebuilds
  // Kinds by position.
  const QString captions[] = {QStringLiteral("Mono Color"), QStringLiteral("Smiley"),
                              QStringLiteral("Star"), QStringLiteral("Spiral"),
                              QStringLiteral("Multi Colors")};
  const bool ticked[] = {s.Kinds.ShowRegular, s.Kinds.ShowSmiley, s.Kinds.ShowStar,
                         s.Kinds.ShowSpiral, s.Kinds.ShowRandom};
  for (size_t i = 0; i < chkShape.size(); ++i) {
    chkShape[i] = new QCheckBox(captions[i], fItem);
    chkShape[i]->setChecked(ticked[i]);
    kinds->addWidget(chkShape[i]);
  }
  chkPlayMusic = new QCheckBox(QStringLiteral("Play background music"), this);
  chkPlayMusic->setChecked(s.PlayMusic);
  chkUseDesktop = new QCheckBox(QStringLiteral("Use desktop as background"), this);
  chkUseDesktop->setChecked(s.UseDesktop);

  SaveSettings = new QPushButton(QStringLiteral("Ok"), this);
  SaveSettings->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(SaveSettings, &QPushButton::clicked, this, &SettingDialog::Save);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  lblQuorvex = Link(new QLabel(HomePage(), this), HomePage());
  iQuorvex = Link(new QLabel(this), HomePage());
  iQuorvex->setPixmap(QPixmap(QStringLiteral(":/screensaver/logo.png")));
  lblSample = Link(
      new QLabel(QStringLiteral("Learn more about other screensaver plugins available ..."), this),
      SamplesPage());
  auto* addresses = new QVBoxLayout;
  addresses->addWidget(lblQuorvex);
  addresses->addWidget(lblSample);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(iQuorvex);
  buttons->addLayout(addresses);
  buttons->addStretch();
  buttons->addWidget(SaveSettings);
  buttons->addWidget(cmdCancel);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addLayout(numbers);
  left->addWidget(chkPlayMusic);
  left->addWidget(chkUseDesktop);
  left->addStretch();
  columns->addLayout(left);
  columns->addWidget(fItem, 0, Qt::AlignTop);
  auto* all = new QVBoxLayout(this);
  all->addLayout(columns);
  all->addLayout(buttons);
  // Fixed at the laid-out size, so the window cannot be resized.
  setFixedSize(sizeHint());
}

QString SettingDialog::HomePage() {
  return QString::fromUtf8(shell::version::kHomePage);
}

QString SettingDialog::SamplesPage() {
  // Standard URL resolution: "screensavers/" is appended to a home page ending in a slash, and
  // replaces its last path segment otherwise.
  return QUrl(HomePage()).resolved(QUrl(QStringLiteral("screensavers/"))).toString();
}

QLabel* SettingDialog::Link(QLabel* label, const QString& page) {
  label->setCursor(Qt::PointingHandCursor);
  QPalette link = label->palette();
  // The label's text takes the palette's link colour.
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  label->setPalette(link);
  velmora::OnClick(label, [this, page] { OpenPage(page); });
  return label;
}

void SettingDialog::OpenPage(const QString& page) {
  // The opener may give up after "Ok" or "Cancel" closed this window.
  const QPointer<SettingDialog> owner(this);
  // When the page cannot be opened, the callback shows the text in a warning box. The box is
  // parented to the dialog if it still exists, and is a top-level window otherwise.
  shell::desktop::OpenOnDesktop(page, [owner](const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner.data());
    box.exec();
  });
}

void SettingDialog::SetBackColour(uint32_t colour) {
  back_colour_ = colour;
  // back_colour_ keeps the number as given, system colour or not; only the button shows the
  // resolved RGB.
  cmdbg->setStyleSheet(
      QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ToQColor(colour).name()));
}

bool SettingDialog::ChooseColour() {
  QColorDialog dialog(g_last_colour, this);
  dialog.setWindowTitle(QStringLiteral("Color"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // A cancelled dialog changes neither the remembered colour nor the button.
  if (dialog.exec() != QDialog::Accepted) return false;
  g_last_colour = dialog.selectedColor();
  // From here on the stored value is plain BGR, even if it was a system colour before.
  SetBackColour(ToBgr(g_last_colour));
  return true;
}

SaverSettings SettingDialog::Values() const {
  SaverSettings s;
  // Numbers come from the scroll bars, which Settle keeps in step with the text.
  s.TailLength = VTailLength->value();
  s.LaunchRate = VLaunchRate->value();
  s.RocketSpeed = VRocketSpeed->value();
  s.Transition = vTransition->value();
  // Values does not require any burst kind to be on; WriteSettings writes ShowRegular as 1 when
  // all are off.
  s.Kinds = {chkShape[0]->isChecked(), chkShape[1]->isChecked(), chkShape[2]->isChecked(),
             chkShape[3]->isChecked(), chkShape[4]->isChecked()};
  s.UseDesktop = chkUseDesktop->isChecked();
  s.BgColor = back_colour_;
  s.PlayMusic = chkPlayMusic->isChecked();
  return s;
}

void SettingDialog::Save() {
  try {
    // Only plat::Exception is caught, and accept closes the dialog only after WriteSettings
    // returns without one.
    WriteSettings(store_.fileName(), Values());
  } catch (const plat::Exception& e) {
    // The window stays open: the user may make room and press "Ok" again, or cancel.
    QMessageBox box(
        QMessageBox::Warning, QCoreApplication::applicationName(),
        QString::fromStdString(plat::WithReason("The settings could not be saved.", e.what())),
        QMessageBox::Ok, this);
    box.exec();
    return;
  }
  accept();
}

}  // namespace players::screensaver
