#include "app/tasks/bitmap_merge.h"

#include "platform/com/errorinfo.h"
#include "platform/graphics/handles.h"

namespace tasks {

namespace {

// A control with ReleaseBMPHandle on deletes the handle it took; one with it off leaves that to
// us. Deleting a handle already gone is harmless: handle numbers are never reused.
class TemporaryHandle {
 public:
  explicit TemporaryHandle(plat::THandle handle) : handle_(handle) {}
  explicit TemporaryHandle(const plat::TBitmap& picture)
      : handle_(plat::NewBitmapHandle(picture)) {}
  ~TemporaryHandle() { plat::DeleteBitmapHandle(handle_); }
  TemporaryHandle(const TemporaryHandle&) = delete;
  TemporaryHandle& operator=(const TemporaryHandle&) = delete;
  int32_t Value() const { return static_cast<int32_t>(handle_); }

 private:
  plat::THandle handle_;
};

}  // namespace

void MergeBitmap(pictavo::ax::ImageBoxProxy& box, const plat::TBitmap& picture) {
  const TemporaryHandle handle(picture);
  box.MergeHandle(handle.Value());
}

void MergeControlImage(pictavo::ax::ImageBoxProxy& box, pictavo::ax::ImageBoxProxy& source) {
  const TemporaryHandle handle(static_cast<plat::THandle>(source.get_BMPHandle()));
  box.MergeHandle(handle.Value());
}

void LoadBitmap(pictavo::ax::ImageBoxProxy& box, const plat::TBitmap& picture) {
  const TemporaryHandle handle(picture);
  box.put_BMPHandle(handle.Value());
}

void ReadSnapshotOf(pictavo::ax::ImageBoxProxy& box, pictavo::ax::ImageBoxProxy& source) {
  const auto reader =
      plat::com::ComPtr<plat::com::IDispatch>(box.Dispatch()).As<pictavo::ax::IImageSnapshot>();
  if (reader) {
    const plat::com::HRESULT hr = reader->ReadSnapshotOf(source.Dispatch());
    if (hr == plat::com::S_OK) return;
    if (hr != plat::com::S_FALSE && hr != plat::com::E_INVALIDARG) plat::com::OleCheck(hr);
  }
  // No image to give, or controls of another kind: the snapshot says so as it always did.
  box.ReadBinary(kTiffSnapshot, source.WriteBinary(kTiffSnapshot));
}

}  // namespace tasks
