/*
 * Writes the image control's metadata into an existing TIFF or PSD file. RewriteFileMetadata reads
 * the file's bytes, then Rewritten gets two TIFFs: one the control writes from what it holds, and
 * one a second control writes after loading the file from disk. Both go, with the original bytes,
 * to PsdWithMetadata or TiffWithMetadata. The result replaces the file, and a platform failure
 * becomes a FileRefused naming the reason.
 */
#include "app/metadata/metadata_rewrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <span>
#include <vector>

#include "app/metadata/control_text.h"
#include "app/metadata/metadata_blocks.h"
#include "app/metadata/metadata_write.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/com/control_host.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;

constexpr auto kTiff = pictavo::ax::TxGraphicsFormat(7);

// Marked noreturn so callers can go on as if the check passed, as readAll does after a failed
// open.
[[noreturn]] void CannotWrite(const QString& path, const QString& reason) {
  throw FileRefused(path, RewriteRefusal(reason));
}

// A view over the array's bytes, not a copy: it is valid only while the array lives, which the
// locals in Rewritten do for the whole call.
std::span<const uint8_t> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// The image the control holds as a TIFF of its own writing, metadata included.
QByteArray ControlTiff(const ImageBoxProxy& box) {
  return plat::com::ToQVariant(box.WriteBinary(kTiff)).toByteArray();
}

// The file as the control reads it, written back as the control writes a TIFF.
QByteArray FileAsTheControlWritesIt(const QString& path) {
  // A separate control reads the file from disk, so this TIFF shows the file's own metadata even
  // while the shown control holds a processed picture.
  plat::com::ControlHost reader;
  reader.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  const ImageBoxProxy box(reader.Dispatch());
  box.LoadFromFile(Arg(path));
  return ControlTiff(box);
}

std::vector<uint8_t> Rewritten(const QString& path, const QByteArray& file,
                               const ImageBoxProxy& box) {
  const QByteArray fresh = ControlTiff(box);
  const QByteArray read = FileAsTheControlWritesIt(path);
  // The extension is compared without case, so "x.PSD" goes the PSD way too; every other file is
  // treated as a TIFF.
  if (QFileInfo(path).suffix().compare(u"psd", Qt::CaseInsensitive) == 0)
    return PsdWithMetadata(Bytes(file), {Bytes(fresh), Bytes(read)});
  // A non-empty reason means the control read the EXIF only in part, and the TIFF merge is told
  // so.
  const bool incomplete = box.get_ExifIncompleteReason().Length() > 0;
  return TiffWithMetadata(Bytes(file),
                          {Bytes(fresh), Bytes(read), box.get_ExifCount() == 0, incomplete});
}

}  // namespace

QString RewriteRefusal(const QString& reason) {
  return QStringLiteral("The metadata could not be written to this file. ") + reason;
}

void RewriteFileMetadata(const QString& path, plat::com::ControlHost* control) {
  try {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) CannotWrite(path, source.errorString());
    const QByteArray file = source.readAll();
    source.close();
    const std::vector<uint8_t> out = Rewritten(path, file, ImageBoxProxy(control->Dispatch()));
    plat::WriteFileReplacing(path.toStdString(), [&out](plat::TStream& stream) {
      stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    });
  } catch (const plat::Exception& e) {  // the control's failures included
    CannotWrite(path, QString::fromUtf8(e.what()));
  }
}

}  // namespace metadata
