#include "app/tasks/image_snapshot.h"

#include <QFile>
#include <QTemporaryFile>
#include <optional>

#include "app/shell/run_copies.h"
#include "app/tasks/bitmap_merge.h"
#include "platform/com/errorinfo.h"

namespace tasks {

namespace {

using pictavo::ax::IImageSnapshot;
using pictavo::ax::ImageBoxProxy;

plat::com::ComPtr<IImageSnapshot> SnapshotsOf(ImageBoxProxy& box) {
  return plat::com::ComPtr<plat::com::IDispatch>(box.Dispatch()).As<IImageSnapshot>();
}

// A new empty file of our own in this run's folder of copies, named so that no other file of the
// folder is taken for it; nothing when the folder or the file cannot be made.
std::optional<QString> NewSnapshotFile() {
  const QString folder = shell::RunFolder();
  if (folder.isEmpty()) return std::nullopt;
  QTemporaryFile file(folder + QStringLiteral("/snapshot-XXXXXX.tif"));
  file.setAutoRemove(false);
  if (!file.open()) return std::nullopt;
  return file.fileName();
}

}  // namespace

// The snapshot's file, removed with the last copy, or its bytes in memory.
class ImageSnapshot::Held {
 public:
  explicit Held(QString path) : path_(std::move(path)) {}
  explicit Held(plat::com::SharedBytes bytes) : bytes_(std::move(bytes)) {}
  ~Held() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const QString& Path() const { return path_; }
  const plat::com::SharedBytes& InMemory() const { return bytes_; }

 private:
  QString path_;
  plat::com::SharedBytes bytes_;
};

ImageSnapshot ImageSnapshot::Of(ImageBoxProxy& box) {
  if (const auto writer = SnapshotsOf(box)) {
    if (const std::optional<QString> path = NewSnapshotFile()) {
      // Removes the file again unless the snapshot keeps it.
      auto held = std::make_shared<const Held>(*path);
      const plat::com::HRESULT hr = writer->WriteSnapshotFile(path->toUtf8().constData());
      if (hr == plat::com::S_OK) return ImageSnapshot(std::move(held));
      if (hr == plat::com::S_FALSE) return {};
    }
  }
  // No file could be written (the disk full, the folder unusable): the bytes are kept instead.
  plat::com::SharedBytes bytes(box.WriteBinary(kTiffSnapshot));
  if (bytes.isEmpty()) return {};
  return ImageSnapshot(std::make_shared<const Held>(std::move(bytes)));
}

void ImageSnapshot::PutInto(ImageBoxProxy& box) const {
  if (const QString path = FilePath(); !path.isEmpty()) {
    if (const auto reader = SnapshotsOf(box))
      return plat::com::OleCheck(reader->ReadSnapshotFile(path.toUtf8().constData()));
  }
  box.ReadBinary(kTiffSnapshot,
                 held_ ? held_->InMemory().Value() : plat::com::SharedBytes().Value());
}

QString ImageSnapshot::FilePath() const {
  return held_ ? held_->Path() : QString();
}

QByteArray ImageSnapshot::Bytes() const {
  if (!held_) return {};
  if (held_->Path().isEmpty())
    return QByteArray(held_->InMemory().constData(),
                      static_cast<qsizetype>(held_->InMemory().Bytes().size()));
  QFile file(held_->Path());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool operator==(const ImageSnapshot& a, const ImageSnapshot& b) {
  return a.held_ == b.held_ || a.Bytes() == b.Bytes();
}

bool operator==(const ImageSnapshot& a, const plat::com::SharedBytes& b) {
  return b == a.Bytes();
}

}  // namespace tasks
