#pragma once
// Changes made in the metadata pane: applied to the image control's metadata and written back
// into the file at once. JPEG files get their metadata segments rewritten by the control; TIFF
// and PSD files get their metadata blocks replaced in place; other files keep the change in the
// control only. Each routine reports its errors itself and then answers false, but a file or
// field that refuses the change raises FileRefused for the command to say once; a change already
// made in the control stays there.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "control/activex/imagebox_interface.h"

class QTreeWidget;
namespace plat::com {
class ControlHost;
}

namespace metadata {

inline constexpr uint8_t kExifKind = 0;  // any other kind is IPTC

// A file, or a field, that cannot take what is asked of it: the command ends with one message
// naming the file and the reason, and the file is as it was.
class FileRefused : public std::runtime_error {
 public:
  FileRefused(const QString& file, const QString& reason)
      : std::runtime_error(reason.toStdString()), file_(file), reason_(reason) {}
  const QString& File() const { return file_; }
  const QString& Reason() const { return reason_; }
  // The file at the path is no longer the one the control read: once said, it is shown again.
  static FileRefused ChangedSinceRead(const QString& file);
  bool FileChanged() const { return fileChanged_; }

 private:
  QString file_, reason_;
  bool fileChanged_ = false;
};
// Shows the one message for a refusal; a file found changed is then read again where it is shown.
void TellRefused(const FileRefused& refused);
// The refusal of an EXIF write with the way out the pane offers when it names an entry kept too
// long to list: such entries are deleted on the list's row that names them.
FileRefused WithWayToUnlistedEntries(const FileRefused& refused, plat::com::ControlHost* control);
// Shows why a value was refused before anything was written.
void SayValueRefused(const QString& why);

// The text the control takes for an EXIF attribute: a date attribute's value (a shown date or the
// EXIF form) in the EXIF form, the EXIF form of an unknown date (IsUnknownExifDate) as it stands,
// null for anything else; any other attribute's value as it stands.
std::optional<QString> ExifStoredText(const pictavo::ax::ImageBoxProxy& box, const QString& name,
                                      const QVariant& value);
// Why EXIF text cannot hold `value` for the attribute `name`, naming the characters beyond
// Windows-1252 that it holds; empty when it holds none.
QString ExifCharactersRefusal(const QString& name, const QString& value);
// What the control refused of an EXIF attribute's value: the characters it cannot hold, or the
// form the value takes.
QString ExifValueRefusal(const pictavo::ax::ImageBoxProxy& box, const QString& name,
                         const QString& value);
// Stamps the program's name into "Software", as every EXIF change does.
void SignExifWrite(const pictavo::ax::ImageBoxProxy& image);

// Raises FileRefused with the control's reason when the image's EXIF was read only in part: a
// change to it could not be written without losing the entries that were not read.
void RefuseExifChangeWhenIncomplete(const QString& path, plat::com::ControlHost* control);

// A PSD file by its extension (any letter case): the viewer shows one through the picture loader.
bool IsPsdFile(const QString& path);
// How a file receives the metadata held by the control, by its extension (any letter case).
enum class WriteBack { JpegSegments, InPlace, ControlOnly };
WriteBack WriteBackFor(const QString& path);
// A change to an image's metadata; false when the image refuses it.
using MetadataChange = std::function<bool(const pictavo::ax::ImageBoxProxy& image)>;
// Makes `change` to the control's metadata and writes it into the file at `path` by that rule;
// false, with nothing written and the control's metadata as they were, when the image refuses
// the change. The control's metadata are
// written. When the control shows the file's picture processed (kShowsProcessedPicture), its
// metadata describe that picture and not the file's, and for a PSD they are a copy that lacks
// what no member carries: the change is made to the file's own metadata, as a control of its own
// reads them, and those are written.
// When the file cannot take the change, the control's metadata are put back as they were before
// it, so that no later write carries what was refused, and FileRefused is raised with the
// control's or the system's reason. A file that is no longer the one the control read (another
// program wrote it or put another file in its place, file_stamp.h) is refused before anything
// changes. The file written is noted as the control's read (NoteFileWritten), then the write is
// announced (shell::AnnounceFileWritten).
bool ChangeAndWriteBack(const QString& path, plat::com::ControlHost* control,
                        const MetadataChange& change);

// Sets the EXIF attribute or the IPTC field of the list label `name` and writes back. An EXIF
// date takes the forms the lists show and the EXIF form. False without a report when the control
// refuses an EXIF value. An IPTC text longer than its dataset takes, an EXIF change to EXIF read
// only in part, and a file that cannot be written, raise FileRefused out of this and the two
// routines below.
bool fncUpdateAttribute(const QString& path, uint8_t kind, const QString& name,
                        const QVariant& value, plat::com::ControlHost* control);
// Removes the EXIF attribute, writes back to the EXIF list's file and removes the list's
// selected row. False without a report when the image has no such attribute.
bool fncDeleteAttribute(const QString& name, plat::com::ControlHost* control, QTreeWidget* list);
// Empties "Keywords" or "Supplemental Categories" and writes back; false for any other label.
bool fncDeleteIPTC_Keywords_suppCat(const QString& path, const QString& label,
                                    plat::com::ControlHost* control);

}  // namespace metadata
