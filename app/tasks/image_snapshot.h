#pragma once
// The TIFF snapshot of a control's image that the viewer and edit mode keep to give an image
// back later. A snapshot is as large as the pixels it keeps, so it lies in a file of the
// program's temporary folder rather than beside the pixels shown; where that file cannot be
// written, the bytes stay in memory as the control made them, and nothing of the image is lost.
// What a TIFF has no place for is kept beside it and put back, so that a save of the picture given
// back carries what a save of the image would: the EXIF block the image was read from (its maker
// note, interoperability directory and thumbnail), and EXIF read in part, which the control
// leaves out of a snapshot, whole. Copies share one snapshot; its file goes with the last of them.
#include <QByteArray>
#include <QString>
#include <memory>

#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace tasks {

class ImageSnapshot {
 public:
  ImageSnapshot() = default;

  // The snapshot of box's image: the bytes WriteBinary of gfTIF gives. Empty without an image.
  static ImageSnapshot Of(pictavo::ax::ImageBoxProxy& box);
  // box.ReadBinary(gfTIF, the bytes) in effect, with its errors; an empty snapshot fails as
  // reading no bytes does. From a file the control lets go of its image before it reads, so a
  // large picture is never held twice.
  void PutInto(pictavo::ax::ImageBoxProxy& box) const;

  bool isEmpty() const { return !held_; }
  void clear() { held_.reset(); }
  // The file the snapshot lies in; empty for one kept in memory, and for none.
  QString FilePath() const;
  // The TIFF bytes, read from the file where the snapshot lies in one.
  QByteArray Bytes() const;

  friend bool operator==(const ImageSnapshot& a, const ImageSnapshot& b);
  friend bool operator==(const ImageSnapshot& a, const plat::com::SharedBytes& b);

 private:
  class Held;
  class LeftOutMetadata;
  explicit ImageSnapshot(std::shared_ptr<const Held> held) : held_(std::move(held)) {}

  std::shared_ptr<const Held> held_;
};

}  // namespace tasks
