#include "app/metadata/exif_set_file.h"

#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/metadata/control_text.h"
#include "app/metadata/exif_interpret.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

namespace metadata {

namespace {

using shell::Routine;

void Tell(const QString& text, shell::MessageIcon icon) {
  shell::Ui().Message(text, QApplication::applicationName(), icon);
}

void ShowRead(QTreeWidget* lvExif, const QString& attribute, const QString& value) {
  for (int i = 0; i < lvExif->topLevelItemCount(); ++i) {
    MetadataRow row(lvExif->topLevelItem(i));
    if (row.Key().compare(attribute, Qt::CaseInsensitive) == 0) {
      row.SetValue(value);
      return;
    }
  }
  const QString shown = fncFormattedAttributed(attribute.trimmed());
  MetadataRow row = MetadataRow::Add(lvExif, shown.isEmpty() ? attribute : shown, attribute, 1);
  row.SetTag(attribute);
  row.SetValue(value);
}

}  // namespace

QString AskForFile(const QString& title, const QString& filter, void (*show)()) {
  shell::gstrDlgTitle = title;
  shell::gstrDlgFilter = filter;
  shell::gstrDlgFileName.clear();
  shell::glDlgFlags = 5;
  show();
  return shell::gstrDlgFileName;
}

void clsFileEXIF::ReadEXIF(QString& attribute, QString& value) {
  const QStringList fields = file_.readRecord(2);
  attribute = fields[0];
  value = fields[1];
}

bool fncSaveEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control) {
  return shell::Trap(Routine::modMetadata_fncSaveEXIF, [&] {
    const pictavo::ax::ImageBoxProxy box(control->Dispatch());
    if (lvExif->topLevelItemCount() == 0 || !plat::com::IsTrue(box.get_ImageLoaded())) return false;
    QString path =
        AskForFile(QStringLiteral("Save EXIF Information to file"),
                   QStringLiteral("EXIF File (*.xiff)|*.xiff"), shell::subShowSaveDialog);
    if (path.isEmpty()) return false;
    if (path.right(5).toLower() != u".xiff") path += QStringLiteral(".xiff");
    clsFileEXIF file;
    bool written = file.OpenForWrite(path);
    int count = 0;
    for (int i = 0; i < lvExif->topLevelItemCount(); ++i) {
      const MetadataRow row(lvExif->topLevelItem(i));
      if (row.Key().isEmpty()) continue;
      file.WriteEXIF(row.Key(), row.Value());
      ++count;
    }
    written = file.closefile() && written;
    if (count == 0) {
      QFile::remove(path);
      Tell(QStringLiteral("There is no user editable EXIF attributes in this current image!\r\n"
                          "Either create new attribute or select another image having editable "
                          "attribute."),
           shell::MessageIcon::Information);
      return false;
    }
    if (!written) {
      Tell(QStringLiteral("The file could not be written!"), shell::MessageIcon::Error);
      return false;
    }
    return true;
  });
}

namespace {

struct ExifRecord {
  QString attribute, value;  // as the file holds them
  QString stored;            // what the control is given
};

// One field of a record line from `at`: blanks, then a quoted field ("" inside stands for one
// quote) or a bare one, up to the comma or the line's end. Null when a quote is not closed.
std::optional<QString> Field(const QString& line, qsizetype& at) {
  while (at < line.size() && line[at] == u' ') ++at;
  QString field;
  if (at < line.size() && line[at] == u'"') {
    for (++at;; ++at) {
      if (at >= line.size()) return std::nullopt;
      if (line[at] != u'"') {
        field += line[at];
      } else if (at + 1 < line.size() && line[at + 1] == u'"') {
        field += line[++at];
      } else {
        ++at;
        break;
      }
    }
    while (at < line.size() && line[at] == u' ') ++at;
  } else {
    const qsizetype start = at;
    while (at < line.size() && line[at] != u',') ++at;
    field = line.mid(start, at - start);
    while (field.endsWith(u' ')) field.chop(1);
  }
  return field;
}

// The two fields of a line, or a reason why it is no record.
std::optional<QString> ParseRecord(const QString& line, ExifRecord& record) {
  qsizetype at = 0;
  const std::optional<QString> attribute = Field(line, at);
  if (!attribute) return QStringLiteral("a quote is not closed");
  if (at >= line.size() || line[at] != u',') return QStringLiteral("it has one field, not two");
  ++at;
  const std::optional<QString> value = Field(line, at);
  if (!value) return QStringLiteral("a quote is not closed");
  if (at != line.size()) return QStringLiteral("it has more than two fields");
  if (attribute->isEmpty()) return QStringLiteral("it names no attribute");
  for (const QString* text : {&*attribute, &*value})
    for (const QChar c : *text)
      if (c.unicode() < 0x20) return QStringLiteral("it holds a control character");
  record.attribute = *attribute;
  record.value = *value;
  return std::nullopt;
}

// Longest value one EXIF attribute can carry: its segment in a JPEG file holds no more.
constexpr qsizetype kMaxExifValue = 65533;

// Every record of the file, each converted to the text the control takes and tried on a
// control of its own that holds the target file. The first row that does not read, convert or
// fit is refused by its number.
std::vector<ExifRecord> ReadExifSet(const QString& chosen, const QString& target,
                                    const pictavo::ax::ImageBoxProxy& box) {
  clsFileEXIF file;
  if (!file.OpenForRead(chosen)) throw FileRefused(chosen, file.ErrorText());
  const auto refuse = [&chosen](int row, const QString& why) {
    throw FileRefused(chosen, QStringLiteral("Nothing was written: row %1, %2.").arg(row).arg(why));
  };
  std::vector<ExifRecord> records;
  for (int row = 1; !file.fEof(); ++row) {
    const QString line = file.readLine();
    if (line.trimmed().isEmpty()) continue;
    ExifRecord record;
    if (const std::optional<QString> why = ParseRecord(line, record)) refuse(row, *why);
    if (record.value.size() > kMaxExifValue)
      refuse(row, QStringLiteral("the value is longer than %1 characters").arg(kMaxExifValue));
    const std::optional<QString> stored = ExifStoredText(box, record.attribute, record.value);
    if (!stored)
      refuse(row, QStringLiteral("\"%1\" is no date for %2").arg(record.value, record.attribute));
    record.stored = *stored;
    records.push_back(std::move(record));
  }
  file.closefile();
  plat::com::ControlHost trial;
  trial.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  const pictavo::ax::ImageBoxProxy trialBox(trial.Dispatch());
  try {
    trialBox.LoadFromFile(Arg(target));
  } catch (const plat::com::EOleException& e) {
    throw FileRefused(target, QString::fromUtf8(e.what()));
  }
  int row = 0;
  for (const ExifRecord& record : records) {
    ++row;
    if (!plat::com::IsTrue(trialBox.ExifSetAttribute(Arg(record.attribute), Arg(record.stored))))
      refuse(
          row,
          QStringLiteral("the image takes no \"%1\" for %2").arg(record.value, record.attribute));
  }
  return records;
}

}  // namespace

// The whole file is read and checked before the image changes, and then written in one go:
// a file with one bad row changes nothing.
bool fncOpenEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control) {
  try {
    return shell::Trap(Routine::modMetadata_fncOpenEXIF, [&] {
      if (lvExif->topLevelItemCount() > 0 &&
          shell::Ui().AskYesNoCancel(
              QStringLiteral(
                  "Loading a .xiff will only overwrite user editable EXIF attributes!\r\n"
                  "Do you want to continue?"),
              QApplication::applicationName(),
              shell::MessageIcon::Information) != shell::Answer::Yes)
        return false;
      const QString chosen =
          AskForFile(QStringLiteral("Open EXIF .xiff file"),
                     QStringLiteral("EXIF file (*.xiff)|*.xiff"), shell::subShowOpenDialog);
      const QString target = control->property("Tag").toString();
      if (chosen.isEmpty()) return false;
      const pictavo::ax::ImageBoxProxy box(control->Dispatch());
      const std::vector<ExifRecord> records = ReadExifSet(chosen, target, box);
      if (records.empty()) return true;
      for (const ExifRecord& record : records)
        (void)box.ExifSetAttribute(Arg(record.attribute), Arg(record.stored));
      SignExifWrite(control);
      WriteMetadataBack(target, control);
      for (const ExifRecord& record : records) ShowRead(lvExif, record.attribute, record.value);
      return true;
    });
  } catch (const FileRefused& refused) {
    TellRefused(refused);
    return false;
  }
}

}  // namespace metadata
