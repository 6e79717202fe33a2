#include "app/browse/picture_handover.h"

#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/handles.h"
#include "platform/graphics/qimage_view.h"

namespace browse {

using pictavo::ax::ImageBoxProxy;

void HandOverPicture(plat::com::ControlHost& imageControl, const QImage& picture) {
  const plat::THandle handle = plat::NewBitmapHandle(plat::FromQImage(picture));
  // Deleted also when the put fails; a control told to release it has done so already.
  struct DeleteAfterPut {
    plat::THandle handle;
    ~DeleteAfterPut() { plat::DeleteBitmapHandle(handle); }
  } const owner{handle};
  ImageBoxProxy(imageControl.Dispatch()).put_BMPHandle(static_cast<int32_t>(handle));
}

void HandOverFileMetadata(plat::com::ControlHost& imageControl, const QString& path) {
  plat::com::ControlHost reader;
  reader.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  const ImageBoxProxy read(reader.Dispatch());
  try {
    read.LoadFromFile(path.toStdString());
  } catch (const plat::com::EOleException&) {
    return;  // the picture is shown as the other reader decoded it, without more
  }
  const ImageBoxProxy box(imageControl.Dispatch());
  // The density first: setting it rewrites the EXIF's resolution, which stays what the file's
  // EXIF says.
  box.put_XPelsPerMeter(read.get_XPelsPerMeter());
  box.put_YPelsPerMeter(read.get_YPelsPerMeter());
  const auto metadata =
      plat::com::ComPtr<plat::com::IDispatch>(box.Dispatch()).As<pictavo::ax::IImageSnapshot>();
  if (metadata) plat::com::OleCheck(metadata->ReadMetadataOf(reader.Dispatch().Get()));
}

}  // namespace browse
