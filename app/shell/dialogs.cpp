/*
 * File dialogs take their owner, title, folder and filter from the gstrDlg and glDlg globals, and
 * write the chosen path, name and filter index back to them. A caller therefore sets the globals,
 * calls subShowOpenDialog or subShowSaveDialog, and reads the globals afterwards. The colour
 * chooser keeps its last colour and its custom colours in one static record; it copies them into
 * QColorDialog before each showing and back out afterwards, and converts between 0x00BBGGRR
 * integers and QColor. The folder picker starts from a namespace global that subBrowseToTextBox
 * sets for a single call.
 */
#include "app/shell/dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/shell/errors.h"
#include "app/shell/ui_service.h"
#include "platform/graphics/system_colors.h"

namespace shell {

QWidget* glDlgOwner = nullptr;
QString gstrDlgFilter;
int32_t glDlgFilterIndex = 0;
QString gstrDlgFileName;
QString gstrDlgFileTitle;
QString gstrDlgInitDir;
QString gstrDlgTitle;
int32_t glDlgFlags = 0;

std::vector<NamedFilter> NameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  std::vector<NamedFilter> filters;
  // Parts are read two at a time, and a trailing name with no pattern part is dropped. For
  // example, "Images|*.jpg;*.png|All|*.*" gives "Images" / "Images (*.jpg *.png)" / "*.jpg;*.png",
  // then "All" / "All (*.*)" / "*.*".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters.push_back({parts[i].trimmed(),
                       parts[i] + QStringLiteral(" (") +
                           QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                           QLatin1Char(')'),
                       parts[i + 1]});
  return filters;
}

int32_t FilterIndex(const std::vector<NamedFilter>& filters, const QString& selected) {
  for (size_t i = 0; i < filters.size(); ++i)
    if (filters[i].filter == selected || filters[i].name == selected)
      return static_cast<int32_t>(i + 1);
  return 0;
}

namespace {

// ---- file dialogs

// Callers check what comes back: the save dialog asks nothing about an existing file, and the
// open dialog takes a typed name that does not exist.
void ShowFileDialog(QFileDialog::AcceptMode mode) {
  QFileDialog dialog(glDlgOwner, gstrDlgTitle, gstrDlgInitDir);
  // DontUseNativeDialog makes Qt's own widget dialog appear, which is the one that honours
  // HideNameFilterDetails, so the list shows bare names.
  QFileDialog::Options options =
      QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
  if (mode == QFileDialog::AcceptSave) options |= QFileDialog::DontConfirmOverwrite;
  dialog.setOptions(options);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  const std::vector<NamedFilter> filters = NameFilters(gstrDlgFilter);
  if (!filters.empty()) {
    QStringList shown;
    for (const NamedFilter& f : filters) shown << f.filter;
    dialog.setNameFilters(shown);
    // Max with 1 maps an index of 0 or below to the first entry. QStringList::value falls back to
    // the first entry for an index past the end, so index 3 with two filters selects the first.
    dialog.selectNameFilter(shown.value(std::max(glDlgFilterIndex, 1) - 1, shown.first()));
  }
  // On cancel every result global keeps its earlier value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  gstrDlgFileName = dialog.selectedFiles().first();
  gstrDlgFileTitle = QFileInfo(gstrDlgFileName).fileName();
  // A reported filter that matches no entry leaves glDlgFilterIndex unchanged.
  if (const int32_t chosen = FilterIndex(filters, dialog.selectedNameFilter()))
    glDlgFilterIndex = chosen;
}

// ---- colour chooser

constexpr int kCustomColourCount = 16;
constexpr QRgb kUnsetCustomColour = 0xFFFEFEFE;  // red, green and blue 254

// What the chooser keeps for the whole run.
struct ColourRecord {
  // Last accepted colour as an OLE value; it starts at 0, and that is what the first showing opens
  // on.
  int32_t result = 0;
  std::array<QRgb, kCustomColourCount> custom{};
  // Makes the fill with kUnsetCustomColour happen on the first call only, so later calls keep the
  // user's custom colours.
  bool customSet = false;
};

ColourRecord& TheColourRecord() {
  static ColourRecord record;
  return record;
}

// Moves the dialog, once, to the centre of a rectangle as soon as it is shown.
class CentreOnShow : public QObject {
 public:
  // The filter's parent is the dialog, so it is deleted together with the dialog; this is why the
  // plain new on the dialog's behalf needs no delete.
  CentreOnShow(QWidget* dialog, QRect area) : QObject(dialog), area_(area) {
    dialog->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Always returns false, so the Show event still reaches the dialog.
    if (event->type() != QEvent::Show) return false;
    auto* dialog = static_cast<QWidget*>(watched);
    const QSize size = dialog->frameGeometry().size();
    // For example, an area of 0,0 1920x1080 and a frame of 400x300 move the dialog to 760,390.
    dialog->move(
        static_cast<int>(std::lround(area_.x() + area_.width() / 2.0 - size.width() / 2.0)),
        static_cast<int>(std::lround(area_.y() + area_.height() / 2.0 - size.height() / 2.0)));
    // Removes itself, so the dialog is centred only on its first showing.
    dialog->removeEventFilter(this);
    return false;
  }

 private:
  QRect area_;
};

QRect CentringArea(QWidget* owner, bool centreOnOwner) {
  // window() makes a child widget centre the dialog on its top-level window.
  if (centreOnOwner && owner) return owner->window()->frameGeometry();
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

void PushCustomColours(const ColourRecord& record) {
  // QColorDialog's custom colours are shared by every colour dialog in the process. Pushing them
  // before a showing and pulling them after keeps them matched with the record.
  for (int i = 0; i < kCustomColourCount; ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(record.custom[static_cast<size_t>(i)]));
}

void PullCustomColours(ColourRecord& record) {
  for (int i = 0; i < kCustomColourCount; ++i)
    record.custom[static_cast<size_t>(i)] = QColorDialog::customColor(i).rgb();
}

// ---- folder picker

QString gstrFolderStart;

}  // namespace

void subShowOpenDialog() {
  ShowFileDialog(QFileDialog::AcceptOpen);
}

void subShowSaveDialog() {
  ShowFileDialog(QFileDialog::AcceptSave);
}

QColor OleColourToQColor(int32_t colour) {
  const plat::TColor rgb = plat::ColorToRGB(static_cast<plat::TColor>(colour));
  return QColor(plat::GetRValue(rgb), plat::GetGValue(rgb), plat::GetBValue(rgb));
}

int32_t QColorToOleColour(const QColor& colour) {
  return static_cast<int32_t>(plat::RGB(static_cast<uint8_t>(colour.red()),
                                        static_cast<uint8_t>(colour.green()),
                                        static_cast<uint8_t>(colour.blue())));
}

ColorChoice fncChooseColor(QWidget* owner, bool centreOnOwner) {
  ColourRecord& record = TheColourRecord();
  if (!record.customSet) {
    record.custom.fill(kUnsetCustomColour);
    record.customSet = true;
  }
  PushCustomColours(record);
  QColorDialog dialog(OleColourToQColor(record.result), owner);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  new CentreOnShow(&dialog, CentringArea(owner, centreOnOwner));
  const bool chosen = dialog.exec() == QDialog::Accepted;
  // Pulled even on cancel, so custom colours edited before cancelling are kept.
  PullCustomColours(record);
  // record.result stays as it was, so the next call opens on the last accepted colour.
  if (!chosen) return {0, true};
  record.result = QColorToOleColour(dialog.selectedColor());
  return {record.result, false};
}

QString Folder_Browse(QWidget* owner, const QString& prompt, [[maybe_unused]] int32_t flags) {
  // The dialog always checks a typed folder and has no status line, so the flags change nothing.
  return Trap(Routine::modBrowseForFolder_Folder_Browse, [&] {
    // The activity is marked before the dialog opens and again after it returns.
    SetActivity(Activity::CallingFolderBrowseDialog);
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, prompt, gstrFolderStart,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    SetActivity(Activity::ReturningSelectedFolder);
    return chosen;
  });
}

QString subBrowseToTextBox(QWidget* form, const QString& startFolder) {
  constexpr int32_t kNewStyleWithStatusText = 68;
  // Set for this call and cleared after it, so a later direct Folder_Browse starts from an empty
  // folder, which the dialog resolves itself.
  gstrFolderStart = startFolder;
  QString chosen = Folder_Browse(
      form, QStringLiteral("Please select a destination folder to save all the files!"),
      kNewStyleWithStatusText);
  // A name of spaces only counts as a cancel and comes back empty.
  if (chosen.trimmed().isEmpty()) chosen.clear();
  gstrFolderStart.clear();
  return chosen;
}

bool fncFillFontCombo(QComboBox* combo, [[maybe_unused]] bool families) {
  // Families and faces come out alike: the font database lists families only.
  combo->clear();
  QStringList names = QFontDatabase::families();
  // The text task stores a font by its index in this list, so the order must not vary.
  std::sort(names.begin(), names.end());
  // Empty names are removed after sorting; they would otherwise be the first entries.
  names.removeAll(QString());
  if (names.isEmpty()) {
    Ui().Message(QStringLiteral("Failed to get font info"), QCoreApplication::applicationName(),
                 MessageIcon::None);
    return false;
  }
  combo->addItems(names);
  combo->setCurrentIndex(0);
  return true;
}

void FixDialogSize(QWidget& dialog) {
  // ensurePolished applies the style and font first, so that the size hint adjustSize uses is the
  // final one.
  dialog.ensurePolished();
  // WA_Resized is set once resize() has been called; a size set that way is kept, otherwise the
  // layout's size hint is used.
  if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
  dialog.setFixedSize(dialog.size());
}

}  // namespace shell
