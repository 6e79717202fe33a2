#include "app/metadata/exif_set_file.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/metadata/control_text.h"
#include "app/metadata/exif_interpret.h"
#include "app/metadata/exif_set_records.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/busy_pointer.h"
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

// The list's row of the attribute (its name in any case), or -1.
int RowOf(const QTreeWidget* lvExif, const QString& attribute) {
  for (int i = 0; i < lvExif->topLevelItemCount(); ++i)
    if (MetadataRow(lvExif->topLevelItem(i)).Key().compare(attribute, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void ShowRead(QTreeWidget* lvExif, const QString& attribute, const QString& value) {
  if (const int at = RowOf(lvExif, attribute); at >= 0) {
    MetadataRow(lvExif->topLevelItem(at)).SetValue(value);
    return;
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

bool fncSaveEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control) {
  return shell::Trap(Routine::modMetadata_fncSaveEXIF, [&] {
    const pictavo::ax::ImageBoxProxy box(control->Dispatch());
    if (lvExif->topLevelItemCount() == 0 || !plat::com::IsTrue(box.get_ImageLoaded())) return false;
    QString path =
        AskForFile(QStringLiteral("Save EXIF Information to file"),
                   QStringLiteral("EXIF File (*.xiff)|*.xiff"), shell::subShowSaveDialog);
    if (path.isEmpty()) return false;
    if (path.right(5).toLower() != u".xiff") path += QStringLiteral(".xiff");
    std::vector<MetadataRow> editable;
    for (int i = 0; i < lvExif->topLevelItemCount(); ++i)
      if (const MetadataRow row(lvExif->topLevelItem(i)); !row.Key().isEmpty())
        editable.push_back(row);
    // Said before the file is opened, so a file chosen to be replaced keeps its content.
    if (editable.empty()) {
      Tell(QStringLiteral("There is no user editable EXIF attributes in this current image!\r\n"
                          "Either create new attribute or select another image having editable "
                          "attribute."),
           shell::MessageIcon::Information);
      return false;
    }
    clsFileEXIF file;
    bool written = file.OpenForWrite(path);
    for (const MetadataRow& row : editable) file.WriteEXIF(row.Key(), row.Value());
    written = file.closefile() && written;
    if (!written) {
      shell::TellRefusal(QStringLiteral("The file could not be written! ") + file.ErrorText(),
                         path);
      return false;
    }
    return true;
  });
}

namespace {

// The attributes that give the size of the picture they were read from: another picture has a
// size of its own, so a set never carries them over.
bool DescribesOwnPixels(const QString& attribute) {
  const QString name = attribute.trimmed();
  return name.compare(u"PixelXDimension", Qt::CaseInsensitive) == 0 ||
         name.compare(u"PixelYDimension", Qt::CaseInsensitive) == 0;
}

struct ExifRecord {
  ExifSetRecord read;
  QString stored;  // what the control is given
  int row = 0;     // in the file, counting from 1
  // An empty value: the entry had no value where the set was saved, and has none where it opens.
  bool NoValue() const { return read.value.isEmpty(); }
};

// The set file `chosen` refused by the row that does not read, convert or fit.
[[noreturn]] void RefuseRow(const QString& chosen, int row, const QString& why) {
  throw FileRefused(chosen, QStringLiteral("Nothing was written: row %1, %2. Correct the row or "
                                           "delete it, and open the file again.")
                                .arg(row)
                                .arg(why));
}

// The record at `at` of the set file `chosen`, read, checked and converted to the text the
// control takes; none for the picture's own size. A row that is no record or no date is refused.
std::optional<ExifRecord> ReadRecord(const QString& chosen, QStringView text, qsizetype& at,
                                     int row, const pictavo::ax::ImageBoxProxy& box) {
  ExifRecord record;
  record.row = row;
  if (const std::optional<QString> why = ReadExifSetRecord(text, at, record.read))
    RefuseRow(chosen, row, *why);
  const QString& attribute = record.read.attribute;
  const QString& value = record.read.value;
  if (DescribesOwnPixels(attribute)) return std::nullopt;
  if (record.NoValue()) return record;
  const std::optional<QString> stored = ExifStoredText(box, attribute, value);
  if (!stored)
    RefuseRow(chosen, row,
              QStringLiteral("%1 is no date for %2")
                  .arg(shell::DescribedValue(value), shell::QuotedExcerpt(attribute)));
  record.stored = *stored;
  return record;
}

// Why the image does not take a record: the characters EXIF text cannot hold, or else the value.
QString WhyNotTaken(const ExifSetRecord& read) {
  const QString characters = ExifCharactersRefusal(read.attribute, read.value);
  if (!characters.isEmpty()) return characters;
  return QStringLiteral("%1 cannot be %2")
      .arg(shell::QuotedExcerpt(read.attribute), shell::DescribedValue(read.value));
}

// Every record of the file, each converted to the text the control takes and tried on a
// control of its own that holds the target file. The first row that does not read, convert or
// fit is refused by its number.
std::vector<ExifRecord> ReadExifSet(const QString& chosen, const QString& target,
                                    const pictavo::ax::ImageBoxProxy& box, shell::BusyWork& busy) {
  clsFileEXIF file;
  if (!file.OpenForRead(chosen)) throw FileRefused(chosen, file.ErrorText());
  const QString text = file.readAll();
  std::vector<ExifRecord> records;
  int row = 1;
  for (qsizetype at = 0; at < text.size();) {
    busy.KeepPainted();
    const qsizetype start = at;
    if (!SkipBlankLine(text, at))
      if (std::optional<ExifRecord> record = ReadRecord(chosen, text, at, row, box))
        records.push_back(std::move(*record));
    row += static_cast<int>(QStringView(text).sliced(start, at - start).count(u'\n'));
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
  for (const ExifRecord& record : records) {
    busy.KeepPainted();
    const ExifSetRecord& read = record.read;
    if (!record.NoValue() &&
        !plat::com::IsTrue(trialBox.ExifSetAttribute(Arg(read.attribute), Arg(record.stored))))
      RefuseRow(chosen, record.row, WhyNotTaken(read));
  }
  return records;
}

// Gives the image the record's value; a record without one takes away a value the image holds
// (an entry the image holds without a value stays as it is). True when it took one away.
bool TakeRecord(const pictavo::ax::ImageBoxProxy& image, const ExifRecord& record) {
  const QString& attribute = record.read.attribute;
  if (!record.NoValue()) {
    (void)image.ExifSetAttribute(Arg(attribute), Arg(record.stored));
    return false;
  }
  return !Text(image.get_ExifValueByName(Arg(attribute))).isEmpty() &&
         plat::com::IsTrue(image.ExifDelete(Arg(attribute)));
}

void RemoveRow(QTreeWidget* lvExif, const QString& attribute) {
  if (const int at = RowOf(lvExif, attribute); at >= 0) delete lvExif->takeTopLevelItem(at);
}

// What the records leave the image with: setting an attribute replaces what an earlier record
// set, so the last record of each attribute, in the order the attributes first came, gives the
// same image as all of them, and a large set is applied at once.
std::vector<ExifRecord> LastOfEachAttribute(std::vector<ExifRecord> records) {
  QHash<QString, size_t> slot;
  std::vector<ExifRecord> last;
  for (ExifRecord& record : records) {
    const QString key = record.read.attribute.trimmed().toLower();
    if (const auto found = slot.constFind(key); found != slot.cend()) {
      last[*found] = std::move(record);
    } else {
      slot.insert(key, last.size());
      last.push_back(std::move(record));
    }
  }
  return last;
}

}  // namespace

// The whole file is read and checked before the image changes, and then written in one go:
// a file with one bad row changes nothing.
bool fncOpenEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control) {
  try {
    return shell::Trap(Routine::modMetadata_fncOpenEXIF, [&] {
      if (lvExif->topLevelItemCount() > 0 &&
          !shell::Ui().AskYesNo(
              QStringLiteral(
                  "Loading a .xiff will only overwrite user editable EXIF attributes!\r\n"
                  "Do you want to continue?"),
              QApplication::applicationName(), shell::MessageIcon::Information))
        return false;
      const QString chosen =
          AskForFile(QStringLiteral("Open EXIF .xiff file"),
                     QStringLiteral("EXIF file (*.xiff)|*.xiff"), shell::subShowOpenDialog);
      const QString target = control->property("Tag").toString();
      if (chosen.isEmpty()) return false;
      const pictavo::ax::ImageBoxProxy box(control->Dispatch());
      shell::BusyWork busy;
      const std::vector<ExifRecord> records =
          LastOfEachAttribute(ReadExifSet(chosen, target, box, busy));
      if (records.empty()) return true;
      QSet<QString> emptied;
      const MetadataChange change = [&records, &emptied](const pictavo::ax::ImageBoxProxy& image) {
        emptied.clear();
        for (const ExifRecord& record : records)
          if (TakeRecord(image, record)) emptied.insert(record.read.attribute);
        SignExifWrite(image);
        return true;
      };
      ChangeAndWriteBack(target, control, change);
      for (const ExifRecord& record : records) {
        if (emptied.contains(record.read.attribute))
          RemoveRow(lvExif, record.read.attribute);
        else if (!record.NoValue())
          ShowRead(lvExif, record.read.attribute, record.read.value);
      }
      return true;
    });
  } catch (const FileRefused& refused) {
    TellRefused(WithWayToUnlistedEntries(refused, control));
    return false;
  }
}

}  // namespace metadata
