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

// What of an image's metadata its snapshot file leaves out, kept in a control of its own on a
// picture of one pixel and put back on the picture read from the file: the EXIF block the image
// was read from, whose maker note, interoperability directory and thumbnail a TIFF has no place
// for (a new file made of the picture carries them as its source's), or, for EXIF read in part,
// which the file is written without, the metadata whole.
class ImageSnapshot::LeftOutMetadata {
 public:
  // Nothing without an image, and for a control of another kind.
  static std::shared_ptr<const LeftOutMetadata> Of(ImageBoxProxy& box) {
    if (!SnapshotsOf(box) || !plat::com::IsTrue(box.get_ImageLoaded())) return nullptr;
    return std::make_shared<const LeftOutMetadata>(box);
  }

  explicit LeftOutMetadata(ImageBoxProxy& box)
      : wholeExif_(box.get_ExifIncompleteReason().Length() != 0) {
    kept_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    ImageBoxProxy keptBox(kept_.Dispatch());
    keptBox.NewImage(1, 1);
    plat::com::OleCheck(SnapshotsOf(keptBox)->ReadMetadataOf(box.Dispatch()));
  }

  void PutInto(ImageBoxProxy& box) const {
    const auto reader = SnapshotsOf(box);
    if (!reader) return;
    plat::com::IUnknown* kept = kept_.Dispatch().Get();
    plat::com::OleCheck(wholeExif_ ? reader->ReadMetadataOf(kept) : reader->ReadExifBlockOf(kept));
  }

 private:
  plat::com::ControlHost kept_;
  bool wholeExif_;
};

// The snapshot's file, removed with the last copy, or its bytes in memory; beside them, the
// metadata they leave out.
class ImageSnapshot::Held {
 public:
  Held(QString path, std::shared_ptr<const LeftOutMetadata> metadata)
      : path_(std::move(path)), metadata_(std::move(metadata)) {}
  Held(plat::com::SharedBytes bytes, std::shared_ptr<const LeftOutMetadata> metadata)
      : bytes_(std::move(bytes)), metadata_(std::move(metadata)) {}
  ~Held() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const QString& Path() const { return path_; }
  const plat::com::SharedBytes& InMemory() const { return bytes_; }
  // Puts back on the picture read what the snapshot leaves out of its metadata.
  void PutMetadataInto(ImageBoxProxy& box) const {
    if (metadata_) metadata_->PutInto(box);
  }

 private:
  QString path_;
  plat::com::SharedBytes bytes_;
  std::shared_ptr<const LeftOutMetadata> metadata_;
};

ImageSnapshot ImageSnapshot::Of(ImageBoxProxy& box) {
  const std::shared_ptr<const LeftOutMetadata> metadata = LeftOutMetadata::Of(box);
  if (const auto writer = SnapshotsOf(box)) {
    if (const std::optional<QString> path = NewSnapshotFile()) {
      // Removes the file again unless the snapshot keeps it.
      auto held = std::make_shared<const Held>(*path, metadata);
      const plat::com::HRESULT hr = writer->WriteSnapshotFile(path->toUtf8().constData());
      if (hr == plat::com::S_OK) return ImageSnapshot(std::move(held));
      if (hr == plat::com::S_FALSE) return {};
    }
  }
  // No file could be written (the disk full, the folder unusable): the bytes are kept instead.
  plat::com::SharedBytes bytes(box.WriteBinary(kTiffSnapshot));
  if (bytes.isEmpty()) return {};
  return ImageSnapshot(std::make_shared<const Held>(std::move(bytes), metadata));
}

void ImageSnapshot::PutInto(ImageBoxProxy& box) const {
  if (const QString path = FilePath(); !path.isEmpty()) {
    if (const auto reader = SnapshotsOf(box)) {
      plat::com::OleCheck(reader->ReadSnapshotFile(path.toUtf8().constData()));
      held_->PutMetadataInto(box);
      return;
    }
  }
  box.ReadBinary(kTiffSnapshot,
                 held_ ? held_->InMemory().Value() : plat::com::SharedBytes().Value());
  if (held_) held_->PutMetadataInto(box);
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
