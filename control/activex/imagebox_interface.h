#pragma once
// The identity and the dual interface of the ImageBox control, and the typed client proxy that
// hosts call it through. The members come from imagebox_members.inc. Hosts include only this
// header (namespace pictavo::ax keeps the interface's own types apart from the engine's).
#include <cstdint>

#include "platform/com/member_table.h"
#include "platform/graphics/picture.h"

namespace pictavo::ax {

using plat::com::BSTR;
using plat::com::DATE;
using plat::com::HRESULT;
using plat::com::OLE_COLOR;
using plat::com::VARIANT;
using plat::com::VARIANT_BOOL;

constexpr plat::com::GUID kLibId = plat::com::MakeGuid("{F35A7E50-17E0-4809-956E-6AAA12C69CC0}");
constexpr plat::com::IID kImageBoxEventsIid =
    plat::com::MakeGuid("{F35A7E53-17E0-4809-956E-6AAA12C69CC0}");
constexpr plat::com::CLSID kImageBoxClsid =
    plat::com::MakeGuid("{F35A7E55-17E0-4809-956E-6AAA12C69CC0}");
constexpr char16_t kImageBoxProgId[] = u"Pictavo.ImageBox";

// Enumerations at the boundary: a value arriving as a long keeps its low 8 bits; results widen
// unsigned, except the two that report -1 for "unknown". Names and values: imagebox_enums.h.
enum TxFlipMode : uint8_t {};
enum TxGraphicsFormat : uint8_t {};
enum TxColorFormat : uint8_t {};
enum TxWMStyle : uint8_t {};
enum TxCompression : uint8_t {};
enum TxPenMode : uint8_t {};
enum TxPenStyle : uint8_t {};
enum TxBrushStyle : uint8_t {};
enum TxHelpType : uint8_t {};
enum TxFloodFillStyle : uint8_t {};
enum TxSelectionType : uint8_t {};
enum TxPrinterOrientation : uint8_t {};
enum TxPrintUnits : uint8_t {};
enum TxTextJustify : uint8_t {};
enum TxTwainUnits : int8_t {};
enum TxPixelType : int8_t {};

// The standard automation font and picture interfaces are the platform's.
using plat::com::IFontDisp;
using plat::com::IPictureDisp;

// The control's persisted state as a "TPF0" component stream (what a host stores in its forms).
struct IControlState : plat::com::IUnknown {
  static constexpr plat::com::IID kIid =
      plat::com::MakeGuid("{9D3B6C41-5E27-4F08-A1D3-7B2E6F0C4A19}");
  virtual HRESULT LoadState(const uint8_t* data, uint32_t size) = 0;
  // A byte array of the stream.
  virtual HRESULT SaveState(VARIANT* bytes) = 0;

 protected:
  ~IControlState() = default;
};

// TIFF snapshots (WriteBinary of gfTIF, then ReadBinary) without a second copy of the pixels:
// one control given the image of another ImageBox of this process as reading that control's
// snapshot would (pixels, palette, resolution, EXIF and IPTC data alike, the pixels the TIFF
// keeps as they are shared), and a snapshot kept in a file instead of in memory. EXIF read in
// part, which WriteBinary refuses to put in a TIFF, is given over whole by ReadSnapshotOf and
// left out of a snapshot file (ReadMetadataOf of a control that keeps it puts it back). The EXIF
// block the image was read from, whose maker note, interoperability directory and thumbnail a
// TIFF has no place for, goes over as it is with ReadSnapshotOf; a snapshot file leaves it out
// (ReadExifBlockOf of a control that keeps it puts it back).
struct IImageSnapshot : plat::com::IUnknown {
  static constexpr plat::com::IID kIid =
      plat::com::MakeGuid("{3E8A51C7-0B6D-4F92-9C14-D27A6E5B8F03}");
  // S_FALSE, and nothing changed, when source holds no image; E_INVALIDARG when source is no
  // ImageBox. A failure is reported as ReadBinary's would be.
  virtual HRESULT ReadSnapshotOf(plat::com::IUnknown* source) = 0;
  // Writes the bytes WriteBinary of gfTIF gives into the file `path` (UTF-8; created or
  // emptied) as they are encoded, never holding them all; S_FALSE, and no file written, without
  // an image. A failure is reported as WriteBinary's would be.
  virtual HRESULT WriteSnapshotFile(const char* path) = 0;
  // Takes the snapshot file WriteSnapshotFile wrote as ReadBinary of gfTIF takes its bytes. A file
  // that cannot be opened changes nothing; once it is open the image shown so far is let go, so
  // the two are never held together: a file that cannot be decoded (the failure reported as
  // ReadBinary's would be) leaves the control without an image.
  virtual HRESULT ReadSnapshotFile(const char* path) = 0;
  // The IPTC file info of source's image, whole, in place of this control's image's: the
  // datasets as source's file held them (a time's offset from UTC, the record version, datasets
  // no member names), which a copy member by member loses. S_FALSE, and nothing changed, when
  // either control holds no image; E_INVALIDARG when source is no ImageBox.
  virtual HRESULT ReadFileInfoOf(plat::com::IUnknown* source) = 0;
  // The IPTC file info and the EXIF data of source's image, whole (the EXIF entries kept as the
  // file holds them, the block they were read from), in place of this control's image's: what a
  // host keeps beside an image to put back when a change it made is not to stand. S_FALSE, and
  // nothing changed, when either control holds no image; E_INVALIDARG when source is no ImageBox.
  virtual HRESULT ReadMetadataOf(plat::com::IUnknown* source) = 0;
  // The EXIF block source's image was read from, and whether its thumbnail still shows the
  // pixels, in place of this control's image's, the EXIF entries kept: what a snapshot file has
  // no place for (a maker note, an interoperability directory, a thumbnail), which a new file
  // carries as the source's. S_FALSE, and nothing changed, when either control holds no image;
  // E_INVALIDARG when source is no ImageBox.
  virtual HRESULT ReadExifBlockOf(plat::com::IUnknown* source) = 0;

 protected:
  ~IImageSnapshot() = default;
};

// The seventh column of the member list (parameter names) serves only the control itself.

struct IImageBox : plat::com::IDispatch {
  static constexpr plat::com::IID kIid =
      plat::com::MakeGuid("{F35A7E51-17E0-4809-956E-6AAA12C69CC0}");
  static const plat::com::MemberTable& Table();
#define VELMORA_MEMBER(kind, name, dispid, slot, type, params, names) \
  VELMORA_PURE_SLOT(kind, name, dispid, slot, type, params)
#include "control/activex/imagebox_members.inc"
#undef VELMORA_MEMBER

 protected:
  ~IImageBox() = default;
};

// Calls every member by dispatch id; failures throw plat::com::EOleException with the control's
// message.
class ImageBoxProxy : public plat::com::DispatchProxy<IImageBox> {
 public:
  using DispatchProxy::DispatchProxy;
#define VELMORA_MEMBER(kind, name, dispid, slot, type, params, names) \
  VELMORA_PROXY_MEMBER(kind, name, dispid, slot, type, params)
#include "control/activex/imagebox_members.inc"
#undef VELMORA_MEMBER
};

}  // namespace pictavo::ax
