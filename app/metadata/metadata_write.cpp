/*
 * Applies one metadata change to the image control and writes it into the file by a route chosen
 * from the extension. ChangeAndWriteBack is the core. It refuses a file changed since it was read,
 * then snapshots the control's metadata in a MetadataCheckpoint and runs the change. It writes
 * through WriteMetadataBack, either from the viewer's control or from a separate control that
 * reads the file itself. It puts the snapshot back when the change is refused or anything throws.
 * The three public routines build a MetadataChange lambda for setting or deleting an EXIF
 * attribute or clearing IPTC lists, and run it under shell::Trap. The remaining helpers turn dates
 * and UserComment bytes into the text the control stores, and word refusal messages.
 */
#include "app/metadata/metadata_write.h"

#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <utility>

#include "app/metadata/control_text.h"
#include "app/metadata/file_stamp.h"
#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_dates.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_rewrite.h"
#include "app/metadata/metadata_service.h"
#include "app/metadata/metadata_tables.h"
#include "app/shell/control_file_types.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/shell/ui_service.h"
#include "app/shell/written_files.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/text.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;
using shell::Routine;

// Error number raised together with "Type mismatch" by DateOf and SetExif when a value cannot take
// its stored form.
constexpr int32_t kErrTypeMismatch = 13;

// A date from the date picker comes as a number or a date; typed dates as text.
std::optional<double> TryDateOf(const QVariant& value) {
  // Only a Double variant is taken as a date number; any other type, a date variant included, is
  // read as its string form.
  if (value.typeId() == QMetaType::Double) return value.toDouble();
  return ParseShownDate(value.toString());
}

// A value that is neither a Double nor text ParseShownDate accepts throws instead of yielding a
// date.
double DateOf(const QVariant& value) {
  if (const std::optional<double> date = TryDateOf(value)) return *date;
  throw shell::AppError(kErrTypeMismatch, "Type mismatch");
}

// The control's answer is ignored, so failing to stamp "Software" never fails the change it
// follows.
void SignWithSoftware(const ImageBoxProxy& box) {
  (void)box.ExifSetAttribute(Arg(QStringLiteral("Software")), Arg(gstrSoftwareName));
}

// " usercomment " matches as well, since the name is trimmed and compared in any letter case.
bool IsUserComment(const QString& name) {
  return name.trimmed().compare(u"UserComment", Qt::CaseInsensitive) == 0;
}

// The character codes a UserComment begins with, as the list shows bytes.
constexpr const char16_t* kCommentCodes[] = {
    u"41,53,43,49,49,00,00,00",  // ASCII
    u"55,4E,49,43,4F,44,45,00",  // UNICODE
    u"4A,49,53,00,00,00,00,00",  // JIS
    u"00,00,00,00,00,00,00,00",  // undefined
};

// UserComment bytes as the standard has them: they begin with their 8-byte character code,
// which bytes of ASCII text are given; null for other bytes without a code. Anything that is
// no list of bytes is left for the control to refuse.
std::optional<QString> UserCommentWithCode(const QString& bytes) {
  // Trace: "48,69" has no code prefix and both items are two-digit hex below 0x80, giving
  // "41,53,43,49,49,00,00,00,48,69". "C3,A9" gives null. "hello" or "" fail to parse and are
  // returned as given.
  const QString upper = bytes.trimmed().toUpper();
  // The prefix test uses the uppercased text, but the text returned is the caller's own.
  for (const char16_t* code : kCommentCodes)
    if (upper.startsWith(QStringView(code))) return bytes;
  for (const QString& item : bytes.split(u',')) {
    bool isNumber = false;
    const uint byte = item.trimmed().toUInt(&isNumber, 16);
    // A three-digit item such as "048" parses as hex but is not a byte, so the whole text goes on
    // unchanged for the control to judge.
    if (!isNumber || item.trimmed().size() > 2) return bytes;
    // Items are checked left to right: whichever comes first, a non-byte item or a byte of 0x80
    // and above, decides the answer.
    if (byte >= 0x80) return std::nullopt;
  }
  return QString::fromUtf16(kCommentCodes[0]) + u',' + bytes.trimmed();
}

bool SetExif(const ImageBoxProxy& box, const QString& name, const QVariant& value) {
  // Date attributes are converted here; a date that cannot be read throws rather than returning
  // false.
  std::optional<QString> text = ExifStoredText(box, name, value);
  if (!text) throw shell::AppError(kErrTypeMismatch, "Type mismatch");
  // The assignment replaces the text with its coded form; a null result means non-ASCII bytes
  // without a code, which is refused without a write.
  if (IsUserComment(name) && !(text = UserCommentWithCode(*text))) return false;
  // Software is stamped only after the control accepts the attribute.
  if (!plat::com::IsTrue(box.ExifSetAttribute(Arg(name), Arg(*text)))) return false;
  SignWithSoftware(box);
  return true;
}

// An emptied date field is unset: the zero date, which reads back empty and is not written.
void SetIptc(const ImageBoxProxy& box, const QString& path, const QString& label,
             const QVariant& value) {
  // An unknown label changes nothing, and the caller still reports success and writes back.
  const IptcField* field = IptcFieldByLabel(label);
  if (!field) return;
  if (field->kind == IptcKind::Text) {
    const QString text = value.toString();
    // The length check throws before the control is touched, so the checkpoint has nothing to
    // undo.
    if (const QString refusal = IptcLengthRefusal(label, text); !refusal.isEmpty())
      throw FileRefused(path, refusal);
    field->writeText(box, text);
  } else if (field->kind == IptcKind::Date) {
    // A Double is never treated as emptied, even when it is zero; only blank text is.
    const bool emptied =
        value.typeId() != QMetaType::Double && value.toString().trimmed().isEmpty();
    field->writeDate(box, emptied ? 0.0 : DateOf(value));
  }
}

// The first selected item wins over the current item when both exist.
void RemoveSelectedRow(QTreeWidget* list) {
  QTreeWidgetItem* selected = list->currentItem();
  if (!list->selectedItems().isEmpty()) selected = list->selectedItems().front();
  // Only a top-level row is taken out; the taken item is owned by the caller, hence the delete.
  if (selected) delete list->takeTopLevelItem(list->indexOfTopLevelItem(selected));
}

}  // namespace

std::optional<QString> ExifStoredText(const ImageBoxProxy& box, const QString& name,
                                      const QVariant& value) {
  // Non-date attributes pass through as their string form.
  if (!fncIsEXIFDateAttribute(name)) return value.toString();
  const std::optional<double> date = TryDateOf(value);
  // Text for an unknown date is stored as written, since it cannot be parsed as a date.
  if (!date && IsUnknownExifDate(value.toString())) return value.toString();
  if (!date) return std::nullopt;
  // A parsed date is formatted by the control itself, so the stored form is whatever the control
  // writes for EXIF dates.
  return Text(box.ExifDateToString(plat::com::DATE(*date)));
}

namespace {

// The control's field types of EXIF values (the TIFF type numbers).
enum ExifFieldType : int32_t { kByte = 1, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

// Count 1 gives `one`; count 3 gives "3 whole numbers from 0 to 65535, separated by commas".
QString NumbersForm(int32_t count, const QString& one, const QString& many) {
  return count == 1 ? one : many.arg(count);
}

// The form the control reads a value of this type in; empty for text.
QString ExifValueForm(int32_t type, int32_t count) {
  switch (type) {
    case kUndefined:
      return QStringLiteral(
          "bytes: two hexadecimal digits a byte, separated by commas (for "
          "example 48,69 for the two letters \"Hi\")");
    case kByte:
      return QStringLiteral("bytes: numbers from 0 to 255, separated by commas");
    case kShort:
      return NumbersForm(count, QStringLiteral("a whole number from 0 to 65535"),
                         QStringLiteral("%1 whole numbers from 0 to 65535, separated by commas"));
    case kLong:
      return NumbersForm(count, QStringLiteral("a whole number from 0 to 4294967295"),
                         QStringLiteral("%1 whole numbers from 0 to 4294967295, separated by "
                                        "commas"));
    case kRational:
      return NumbersForm(count, QStringLiteral("a number of at least 0 or a fraction such as 72/1"),
                         QStringLiteral("%1 numbers of at least 0 or fractions such as 72/1, "
                                        "separated by commas"));
    default:
      // Types not listed, text among them, add no form line to the refusal.
      return {};
  }
}

}  // namespace

QString ExifCharactersRefusal(const QString& name, const QString& value) {
  const std::u16string outside = plat::CharactersOutsideAnsi(Arg(value));
  // An empty result means every character fits the ANSI code page.
  if (outside.empty()) return {};
  return QStringLiteral("%1 cannot hold the characters \"%2\"")
      .arg(name, QString::fromStdU16String(outside));
}

QString ExifValueRefusal(const ImageBoxProxy& box, const QString& name, const QString& value) {
  QString text = QStringLiteral("The value is not valid for this attribute!");
  if (const QString characters = ExifCharactersRefusal(name, value); !characters.isEmpty())
    return text + QStringLiteral("\r\n") + characters + u'.';
  // The type and count come from the control for this attribute name.
  const QString form = ExifValueForm(box.ExifDataType(Arg(name)), box.ExifDataCount(Arg(name)));
  if (!form.isEmpty()) text += QStringLiteral("\r\n%1 takes %2.").arg(name, form);
  if (IsUserComment(name))
    text += QStringLiteral(
        "\r\nThe bytes begin with the 8-byte character code (41,53,43,49,49,00,00,00 for "
        "ASCII, 55,4E,49,43,4F,44,45,00 for UNICODE); bytes of ASCII text are given it.");
  return text;
}

void SignExifWrite(const ImageBoxProxy& image) {
  SignWithSoftware(image);
}

void RefuseExifChangeWhenIncomplete(const QString& path, plat::com::ControlHost* control) {
  // An empty reason from the control means the EXIF was read whole.
  const QString reason = Text(Box(control).get_ExifIncompleteReason());
  if (!reason.isEmpty()) throw FileRefused(path, reason);
}

bool IsPsdFile(const QString& path) {
  return QFileInfo(path).suffix().compare(u"psd", Qt::CaseInsensitive) == 0;
}

WriteBack WriteBackFor(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (shell::IsJpegExtension(ext)) return WriteBack::JpegSegments;
  // "scan.PSD" lowers to "psd" and is rewritten in place; an extension neither helper nor "psd"
  // matches stays in the control only.
  if (shell::IsTiffExtension(ext) || ext == u"psd") return WriteBack::InPlace;
  return WriteBack::ControlOnly;
}

void SayValueRefused(const QString& why) {
  shell::Ui().Message(why, QApplication::applicationName(), shell::MessageIcon::Error);
}

FileRefused FileRefused::ChangedSinceRead(const QString& file) {
  FileRefused refused(file, QStringLiteral("The file changed on disk since it was shown: it was "
                                           "written again or another file was put in its place. "
                                           "Nothing was written; the file is now shown as it "
                                           "is."));
  // This factory is the only place the changed-file flag is set.
  refused.fileChanged_ = true;
  return refused;
}

void TellRefused(const FileRefused& refused) {
  SayValueRefused(refused.File() + QStringLiteral("\r\n") + refused.Reason());
  // The message comes first; only then is the file announced as changed.
  if (refused.FileChanged()) shell::AnnounceFileChangedElsewhere(refused.File());
}

FileRefused WithWayToUnlistedEntries(const FileRefused& refused, plat::com::ControlHost* control) {
  // The first kept name found in the reason's text decides; a reason naming none is returned as it
  // was.
  for (const QString& name : KeptExifNames(control))
    if (refused.Reason().contains(name))
      return FileRefused(
          refused.File(),
          refused.Reason() + QStringLiteral("\r\nEntries too long to list are deleted with Delete "
                                            "on the \"%1\" row of the EXIF list.")
                                 .arg(QString::fromUtf16(kNotListedCaption)));
  return refused;
}

namespace {

// The control's metadata written into the file.
void WriteControlMetadata(const QString& path, WriteBack how, plat::com::ControlHost* control) {
  // JpegSegments files are written by the control itself; ControlOnly never reaches here from
  // ChangeAndWriteBack.
  if (how == WriteBack::InPlace) return RewriteFileMetadata(path, control);
  try {
    Box(control).OverwriteMetaData(Arg(path));
  } catch (const plat::com::EOleException& e) {
    // The control's COM error becomes a FileRefused carrying its message, which is what lets the
    // caller put the checkpoint back.
    throw FileRefused(path, QString::fromUtf8(e.what()));
  }
}

// The file's metadata as a control of its own reads them, changed and written back.
void WriteChangeIntoFile(const QString& path, WriteBack how, const MetadataChange& change) {
  plat::com::ControlHost file;
  // A fresh control instance, separate from the viewer's, holds the file's own metadata.
  file.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  try {
    Box(&file).LoadFromFile(Arg(path));
  } catch (const plat::com::EOleException& e) {
    const QString reason = QString::fromUtf8(e.what());
    // For in-place files the load failure is reworded by RewriteRefusal; other routes keep the
    // control's text.
    throw FileRefused(path, how == WriteBack::InPlace ? RewriteRefusal(reason) : reason);
  }
  (void)change(Box(&file));
  WriteControlMetadata(path, how, &file);
}

// The control's metadata as they stand, kept beside it on an image of its own until they are
// put back.
class MetadataCheckpoint {
 public:
  explicit MetadataCheckpoint(plat::com::ControlHost* control) : control_(control) {
    kept_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    // A 1x1 image gives the kept control an image to hold the copied metadata.
    Box(&kept_).NewImage(1, 1);
    // Copies the viewer control's metadata into the kept control at construction, before any
    // change runs.
    Snapshots(&kept_)->ReadMetadataOf(control_->Dispatch().Get());
  }
  // Copies the kept metadata back, replacing whatever the change left on the control.
  void PutBack() { Snapshots(control_)->ReadMetadataOf(kept_.Dispatch().Get()); }

 private:
  static plat::com::ComPtr<pictavo::ax::IImageSnapshot> Snapshots(plat::com::ControlHost* host) {
    // A control lacking IImageSnapshot would give a null pointer here.
    return plat::com::ComPtr<plat::com::IDispatch>(host->Dispatch())
        .As<pictavo::ax::IImageSnapshot>();
  }

  plat::com::ControlHost* control_;
  plat::com::ControlHost kept_;
};

void WriteMetadataBack(const QString& path, WriteBack how, plat::com::ControlHost* control,
                       const MetadataChange& change) {
  // The viewer's control holds a PSD's picture and a copy of its IPTC, not the file's own: the
  // change goes into the file as a control of its own reads it.
  if (control->property(kShowsProcessedPicture).toBool() || IsPsdFile(path))
    WriteChangeIntoFile(path, how, change);
  else
    WriteControlMetadata(path, how, control);
  // The file now holds what the control holds: the next write is into the file as written.
  NoteFileWritten(*control, path);
  // Announced only after the write and the note both finish; a throw above skips both.
  shell::AnnounceFileWritten(path);
}

}  // namespace

bool ChangeAndWriteBack(const QString& path, plat::com::ControlHost* control,
                        const MetadataChange& change) {
  const WriteBack how = WriteBackFor(path);
  // Nothing is written and nothing is checkpointed; the change stays on the control whatever it
  // answers.
  if (how == WriteBack::ControlOnly) return change(Box(control));
  // Checked before the checkpoint, so a stale file leaves the control untouched.
  if (ChangedSinceRead(*control, path)) throw FileRefused::ChangedSinceRead(path);
  MetadataCheckpoint before(control);
  try {
    // A change refused part way (a file-info file without file info) leaves nothing behind.
    if (!change(Box(control))) {
      before.PutBack();
      return false;
    }
    WriteMetadataBack(path, how, control, change);
  } catch (...) {
    // Any exception, FileRefused or not, restores the metadata and is rethrown unchanged.
    before.PutBack();
    throw;
  }
  return true;
}

bool fncUpdateAttribute(const QString& path, uint8_t kind, const QString& name,
                        const QVariant& value, plat::com::ControlHost* control) {
  return shell::Trap(Routine::modMetadata_fncUpdateAttribute, [&] {
    shell::SetActivity(shell::Activity::UpdatingMetadataAttribute);
    // The incomplete-EXIF check comes before any change, so nothing needs putting back.
    if (kind == kExifKind) RefuseExifChangeWhenIncomplete(path, control);
    const MetadataChange change = [&](const ImageBoxProxy& image) {
      // The EXIF branch answers what SetExif answers; IPTC always reports success or throws.
      if (kind == kExifKind) return SetExif(image, name, value);
      SetIptc(image, path, name, value);
      return true;
    };
    return ChangeAndWriteBack(path, control, change);
  });
}

bool fncDeleteAttribute(const QString& name, plat::com::ControlHost* control, QTreeWidget* list) {
  return shell::Trap(Routine::modMetadata_fncDeleteAttribute, [&] {
    shell::SetActivity(shell::Activity::DeletingExifAttribute);
    const ImageBoxProxy box = Box(control);
    const QString path = ListTag(list);
    // The control is loaded from the list's file only when it holds no image yet.
    if (!plat::com::IsTrue(box.get_ImageLoaded())) box.LoadFromFile(Arg(path));
    RefuseExifChangeWhenIncomplete(path, control);
    const MetadataChange change = [&](const ImageBoxProxy& image) {
      if (!plat::com::IsTrue(image.ExifDelete(Arg(name)))) return false;
      SignWithSoftware(image);
      return true;
    };
    shell::gobjFileInfo().FilePath(path);
    // The row stays in the list when the delete is refused or throws.
    if (!ChangeAndWriteBack(path, control, change)) return false;
    RemoveSelectedRow(list);
    return true;
  });
}

bool fncDeleteIPTC_Keywords_suppCat(const QString& path, const QString& label,
                                    plat::com::ControlHost* control) {
  return shell::Trap(Routine::modMetadata_fncDeleteIPTC_Keywords_suppCat, [&] {
    // The label is looked up once, outside the change; an unknown label makes the change answer
    // false.
    const IptcField* field = IptcFieldByLabel(label);
    const MetadataChange change = [&](const ImageBoxProxy& image) {
      if (field && field->kind == IptcKind::Keywords)
        image.FFO_KeywordsClear();
      else if (field && field->kind == IptcKind::SupplementalCategories)
        image.FFO_SuppCatClear();
      else
        return false;
      return true;
    };
    return ChangeAndWriteBack(path, control, change);
  });
}

}  // namespace metadata
