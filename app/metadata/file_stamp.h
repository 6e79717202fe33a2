#pragma once
// What tells the file a control read from the one now at its path: another program may have
// written, deleted and copied, or renamed another file over it, while the window shows the
// picture as it was read. A write of the control's metadata into another file would give that
// file the shown picture's metadata, so every metadata write first asks whether the file is
// still the one read.
//
// The stamp is the file's device and inode, its size and its modification and status-change
// times to the nanosecond. The status-change time moves with every write and rename and no tool
// sets it back, so a replacement of the same size given the old modification time is seen. A
// file changed so shortly before its read that a later change could fall within the same tick
// of the file system's clock is also kept as a digest of its bytes.
#include <QByteArray>
#include <QDataStream>
#include <QObject>
#include <QString>
#include <optional>

namespace metadata {

struct FileStamp {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 statusChangedNs = 0;
  // The bytes' digest, taken only for a file changed within the clock's tick of its read.
  QByteArray digest;

  // The same file with the same bytes; the digest is compared when either stamp has one.
  bool SameFileAs(const FileStamp& now) const;
};

// A list row keeps its file's stamp among its data, and Qt writes every role of a row it drags:
// the stamp goes along, so that the drag's data reads back whole.
QDataStream& operator<<(QDataStream& out, const FileStamp& stamp);
QDataStream& operator>>(QDataStream& in, FileStamp& stamp);

// The stamp of the file at `path` now; null when there is none (missing, or not a regular file).
// A file changed less than `tickSeconds` ago is digested.
std::optional<FileStamp> StampOf(const QString& path, double tickSeconds = 2.0);

// Notes in `imageControl` that it is about to read the file at `path`: taken before the read, a
// change during it counts as a change after it.
void NoteFileRead(QObject& imageControl, const QString& path);
// After this program wrote into the file `imageControl` holds a read of: the read is of the file
// as written. A control holding no read of `path` stays so.
void NoteFileWritten(QObject& imageControl, const QString& path);
// After any write of this program into the file at `path` (shell::AnnounceFileWritten). A write
// that did not note itself above put there what another of the program's roads made (a picture
// saved over the file), whose metadata its writer chose: the read is then of the file as
// written, and the control's metadata, no longer the file's own, are marked so
// (kShowsProcessedPicture), so that a later change goes into the metadata the file holds. A
// control holding no read of `path` stays so. True when the write was such another road's: what
// lists the file's metadata lists them again.
bool FollowFileWritten(QObject& imageControl, const QString& path);
// True when `imageControl` holds a read of `path` noted above and a file is at `path` that is not
// the one read. A control without such a note, or a path with no file (which the write then
// refuses by itself), answers false.
bool ChangedSinceRead(const QObject& imageControl, const QString& path);

}  // namespace metadata

Q_DECLARE_METATYPE(metadata::FileStamp)
