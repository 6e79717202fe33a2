/*
 * Keeps, in two dynamic properties of the image control, the path it read and a stamp of that
 * file, and compares a fresh stamp against it before metadata writes. StampOf reads the file's
 * status with stat and adds a SHA-256 digest only when its last change lies within the tick before
 * now. NoteFileRead sets both properties together; NoteFileWritten and FollowFileWritten renew
 * them after writes, and ChangedSinceRead checks them.
 */
#include "app/metadata/file_stamp.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>

#include "app/metadata/metadata_service.h"

namespace metadata {

namespace {

// The control's property holding the path read and its stamp.
constexpr char kReadPath[] = "FileReadPath";
// Holds the FileStamp inside a QVariant, which the header's Q_DECLARE_METATYPE allows; empty when
// no file was stamped.
constexpr char kReadStamp[] = "FileReadStamp";

constexpr qint64 kNsPerSecond = 1000000000;

// Whole seconds and the nanosecond part as one count: tv_sec 3, tv_nsec 250 gives 3000000250.
qint64 Nanoseconds(const struct timespec& time) {
  return static_cast<qint64>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

// An empty result, whether the file did not open or could not be read, compares like no digest at
// all.
QByteArray DigestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result();
}

// The paths are compared as QFileInfo entries rather than as strings; an empty property means no
// read is held.
bool HoldsReadOf(const QObject& imageControl, const QString& path) {
  const QString read = imageControl.property(kReadPath).toString();
  return !read.isEmpty() && QFileInfo(read) == QFileInfo(path);
}

}  // namespace

// An empty digest differs from a taken one, so ChangedSinceRead digests now whenever the stamp of
// the read has one.
bool FileStamp::SameFileAs(const FileStamp& now) const {
  return device == now.device && inode == now.inode && size == now.size &&
         modifiedNs == now.modifiedNs && statusChangedNs == now.statusChangedNs &&
         digest == now.digest;
}

QDataStream& operator<<(QDataStream& out, const FileStamp& stamp) {
  return out << stamp.device << stamp.inode << stamp.size << stamp.modifiedNs
             << stamp.statusChangedNs << stamp.digest;
}

QDataStream& operator>>(QDataStream& in, FileStamp& stamp) {
  return in >> stamp.device >> stamp.inode >> stamp.size >> stamp.modifiedNs >>
         stamp.statusChangedNs >> stamp.digest;
}

std::optional<FileStamp> StampOf(const QString& path, double tickSeconds) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  FileStamp stamp{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                  static_cast<qint64>(st.st_size), Nanoseconds(st.st_mtim),
                  Nanoseconds(st.st_ctim),         {}};
  // Milliseconds times 1000000 give nanoseconds, the unit of the file times.
  const qint64 now = QDateTime::currentMSecsSinceEpoch() * (kNsPerSecond / 1000);
  const qint64 tick = static_cast<qint64>(tickSeconds * kNsPerSecond);
  const qint64 lastChange = std::max(stamp.modifiedNs, stamp.statusChangedNs);
  // With the default 2.0 s, a file changed 0.5 s ago is digested and one changed 3 s ago is not;
  // with a tick of 0, only a file time ahead of the clock is digested.
  if (now - lastChange < tick) stamp.digest = DigestOf(path);
  return stamp;
}

void NoteFileRead(QObject& imageControl, const QString& path) {
  const std::optional<FileStamp> stamp = StampOf(path);
  // Cleared together when there is no stamp, so HoldsReadOf then answers false.
  imageControl.setProperty(kReadPath, stamp ? path : QString());
  imageControl.setProperty(kReadStamp, stamp ? QVariant::fromValue(*stamp) : QVariant());
}

void NoteFileWritten(QObject& imageControl, const QString& path) {
  if (HoldsReadOf(imageControl, path)) NoteFileRead(imageControl, path);
}

bool FollowFileWritten(QObject& imageControl, const QString& path) {
  // Asked before NoteFileRead, which would otherwise store the present stamp and hide the change.
  if (!ChangedSinceRead(imageControl, path)) return false;
  NoteFileRead(imageControl, path);
  MarkShowsProcessedPicture(imageControl);
  return true;
}

bool ChangedSinceRead(const QObject& imageControl, const QString& path) {
  if (!HoldsReadOf(imageControl, path)) return false;
  const FileStamp then = imageControl.property(kReadStamp).value<FileStamp>();
  // A tick of 0 takes no digest here, so one is added only when the read's stamp had one.
  std::optional<FileStamp> now = StampOf(path, 0);
  if (!now) return false;
  // Digested now as it was then, or the stamps could not agree.
  if (!then.digest.isEmpty()) now->digest = DigestOf(path);
  return !then.SameFileAs(*now);
}

}  // namespace metadata
