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

// The metadata of an image whose EXIF is read in part, which its snapshot file is written
// without (a TIFF file cannot carry it): kept whole in a control of its own on a picture of one
// pixel. Nothing for an image whose EXIF the snapshot carries.
std::unique_ptr<plat::com::ControlHost> PartlyReadMetadataOf(ImageBoxProxy& box) {
  if (box.get_ExifIncompleteReason().Length() == 0) return nullptr;
  auto kept = std::make_unique<plat::com::ControlHost>();
  kept->SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  ImageBoxProxy keptBox(kept->Dispatch());
  keptBox.NewImage(1, 1);
  plat::com::OleCheck(SnapshotsOf(keptBox)->ReadMetadataOf(box.Dispatch()));
  return kept;
}

}  // namespace

// The snapshot's file, removed with the last copy, or its bytes in memory; beside the file, the
// metadata it could not carry.
class ImageSnapshot::Held {
 public:
  Held(QString path, std::unique_ptr<plat::com::ControlHost> metadata)
      : path_(std::move(path)), metadata_(std::move(metadata)) {}
  explicit Held(plat::com::SharedBytes bytes) : bytes_(std::move(bytes)) {}
  ~Held() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const QString& Path() const { return path_; }
  const plat::com::SharedBytes& InMemory() const { return bytes_; }
  plat::com::ControlHost* Metadata() const { return metadata_.get(); }

 private:
  QString path_;
  plat::com::SharedBytes bytes_;
  std::unique_ptr<plat::com::ControlHost> metadata_;
};

ImageSnapshot ImageSnapshot::Of(ImageBoxProxy& box) {
  if (const auto writer = SnapshotsOf(box)) {
    if (const std::optional<QString> path = NewSnapshotFile()) {
      // Removes the file again unless the snapshot keeps it.
      auto held = std::make_shared<const Held>(*path, PartlyReadMetadataOf(box));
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
    if (const auto reader = SnapshotsOf(box)) {
      plat::com::OleCheck(reader->ReadSnapshotFile(path.toUtf8().constData()));
      if (const plat::com::ControlHost* metadata = held_->Metadata())
        plat::com::OleCheck(reader->ReadMetadataOf(metadata->Dispatch().Get()));
      return;
    }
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
