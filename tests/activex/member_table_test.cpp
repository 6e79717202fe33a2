// The IImageBox member table and the control object, called in this process through its vtable
// and through IDispatch::Invoke.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "control/activex/about_box.h"
#include "control/activex/imagebox.h"
#include "control/activex/imagebox_interface.h"
#include "control/engine/raster/ticbitmap.h"
#include "platform/base/text.h"
#include "platform/com/object.h"
#include "platform/graphics/handles.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/system_colors.h"
#include "platform/scan/source_manager.h"

// The control library's class-object entry, linked into this test, so controls are created in this
// process without any registration.
extern "C" plat::com::HRESULT DllGetClassObject(const plat::com::CLSID&, const plat::com::IID&,
                                                void**);

namespace pictavo {
namespace {

using namespace plat::com;
using ax::IImageBox;
using ax::ImageBoxProxy;

// Builds a control through its class factory with no outer object; a failing step is reported, but
// an empty pointer is returned rather than the test being stopped.
ComPtr<IUnknown> NewImageBox() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(ax::kImageBoxClsid, IClassFactory::kIid, factory.OutVoid()), S_OK);
  ComPtr<IUnknown> object;
  EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::kIid, object.OutVoid()), S_OK);
  return object;
}

// A 24-bit BMP of the given size, built in memory with the bitmap class.
std::vector<uint8_t> SmallBmp(int width, int height) {
  TicBitmap image;
  image.SetPixelFormat(plat::TPixelFormat::pf24bit);
  image.SetSize(width, height);
  // Only the third byte of each pixel is set, to x * 10, so a 14-wide image reaches 130 at x = 13,
  // which a later test relies on.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.ScanLine(y)[3 * x + 2] = static_cast<uint8_t>(x * 10);
  return image.SaveToBytes(gfBMP, false, 75);
}

// Reads the description a failed call left in the thread's error info.
std::string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  // Gives a readable marker instead of failing when no error info is set.
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return "(no error info)";
  BSTR text = nullptr;
  info->GetDescription(&text);
  // Attach takes over the BSTR, so it is freed when owned goes out of scope.
  Bstr owned = Bstr::Attach(text);
  return owned.Utf8();
}

TEST(MemberTable, HoldsTheWholeInterface) {
  const auto& entries = IImageBox::Table().Entries();
  // 479 is 485 - 7 + 1: every slot from the first after the seven of IUnknown and IDispatch up to
  // the last.
  EXPECT_EQ(entries.size(), 479u);  // slots 7 to 485, checked in order by the table itself
  EXPECT_EQ(entries.front().slot, 7);
  EXPECT_EQ(entries.back().slot, 485);
  std::set<int32_t> dispids;
  // Each dispatch id may appear only once in the member list.
  for (const MemberInfo& m : ImageBoxMembers()) EXPECT_TRUE(dispids.insert(m.dispid).second);
  // The negative ids are the standard stock ids for the font, Enabled and AboutBox members.
  EXPECT_EQ(FindMember(-512)->name, "TextFont");
  EXPECT_EQ(FindMember(-514)->name, "Enabled");
  EXPECT_EQ(FindMember(-552)->name, "AboutBox");
  EXPECT_EQ(FindMember("GetSelectionCoords")->param_count, 4);
  EXPECT_EQ(FindMember("PixelColor")->param_count, 2);
  EXPECT_TRUE(FindMember("TextFont")->Has(Accessor::PutRef));
  // A lower-case spelling also resolves.
  EXPECT_EQ(FindMember("mergereverse")->dispid, 2);
}

TEST(MemberTable, GetIDsOfNamesAnswersEveryName) {
  const auto dispatch = NewImageBox().As<IDispatch>();
  for (const MemberInfo& m : ImageBoxMembers()) {
    std::u16string lower = plat::Utf8ToUtf16(m.name);
    for (char16_t& c : lower) c = plat::AsciiLower(c);
    // Every name is asked as written and in ASCII lower case, and both spellings must give the
    // listed id.
    for (const std::u16string& asked : {plat::Utf8ToUtf16(m.name), lower}) {
      const char16_t* names[] = {asked.c_str()};
      DISPID id = 0;
      EXPECT_EQ(dispatch->GetIDsOfNames(GUID{}, names, 1, 0, &id), S_OK) << m.name;
      EXPECT_EQ(id, m.dispid) << m.name;
    }
  }
}

std::vector<std::string> ListedUnwired() {
  // Read from the source tree; a missing file gives an empty list, and then every member has to
  // succeed or fail as one of the readers.
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/activex/unwired_members.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.push_back(line);
  return listed;
}

// The argument a host passes when it has nothing better: 0, False, an empty text or variant;
// an out parameter points at a variant.
struct DefaultArguments {
  // The arguments in the order DISPPARAMS expects them, last parameter first.
  std::vector<VARIANT> reversed;
  // Variants for the out parameters; sized once in the constructor, so the pointers taken into it
  // stay valid.
  std::vector<Variant> outs;

  explicit DefaultArguments(const MemberEntry& e) {
    outs.resize(e.paramCount);
    // Walking the parameters backwards fills reversed last-first: for parameters (a, b),
    // reversed[0] is b's argument.
    for (int i = e.paramCount - 1; i >= 0; --i) {
      VARIANT v;
      VariantInit(&v);
      const VARTYPE t = e.paramTypes[i];
      // Any by-reference parameter gets a variant to write into, whatever its base type.
      if (t & VT_BYREF) {
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = &outs[i];
      } else if (t == VT_BSTR) {
        v.vt = VT_BSTR;  // a null BSTR is the empty text
      } else if (t != VT_VARIANT && t != VT_DISPATCH && t != VT_UNKNOWN) {
        v.vt = VT_I4;
      }
      reversed.push_back(v);
    }
  }
};

// Closes whatever modal window a member opens (the About box, the file dialogs) once it shows;
// the caller deletes the poll afterwards.
QPointer<QTimer> CloseModalSoon() {
  // The timer fires inside the modal dialog's own event loop, every 10 ms until a modal widget
  // appears.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      // Once it has closed a dialog the timer deletes itself; the QPointer then goes null, so the
      // caller's delete does nothing.
      poll->deleteLater();
    }
  });
  poll->start(10);
  return poll;
}

// Calls every member of the table on a fresh control with default arguments: listed members must
// fail as unimplemented, the rest either succeed or fail only as the readers below.
TEST(NoImageSweep, EveryDispatchIdAndKindAnswersWithoutAnImage) {
  // The sweep is about members without an image, not the machine's scanners: the scanning members
  // meet no source manager here, as on a machine without the scanner library.
  struct NoSourceManager {
    // Lives for the whole test and restores the factory on leaving, also if the test ends early.
    NoSourceManager() {
      plat::scan::SetSourceManagerFactory(
          []() -> std::unique_ptr<plat::scan::TSourceManager> { return nullptr; });
    }
    ~NoSourceManager() { plat::scan::SetSourceManagerFactory(nullptr); }
  } noSourceManager;
  const std::vector<std::string> unwired = ListedUnwired();
  // The list must be sorted, because members are looked up in it by binary search.
  EXPECT_TRUE(std::is_sorted(unwired.begin(), unwired.end()));
  for (const MemberEntry& e : IImageBox::Table().Entries()) {
    const std::string name = plat::Utf16ToUtf8(e.name);
    // A fresh control for every entry, so a member cannot change what the next one finds.
    const auto dispatch = NewImageBox().As<IDispatch>();
    DefaultArguments args(e);
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = IsPut(e.kind);
    // Property puts carry the single named argument DISPID_PROPERTYPUT, as IDispatch requires for
    // them.
    DISPPARAMS params{args.reversed.data(), put ? &named : nullptr,
                      static_cast<uint32_t>(args.reversed.size()), put ? 1u : 0u};
    Variant result;
    EXCEPINFO excep{};
    uint32_t arg_err = 0;
    QPointer<QTimer> closer;
    // These three members open a modal window that would otherwise block Invoke.
    if (name == "AboutBox" || name == "LoadDialog" || name == "SaveDialog")
      closer = CloseModalSoon();
    // Every entry is called with its own invoke kind, so a property's get and put are separate
    // calls.
    const HRESULT hr = dispatch->Invoke(e.dispid, GUID{}, 0, InvokeKindOf(e.kind), &params, &result,
                                        &excep, &arg_err);
    // Stops the poll if no dialog appeared; a timer that already deleted itself leaves a null
    // pointer here.
    delete closer.data();
    // The description stays null when the call raised nothing.
    const std::string message = excep.bstrDescription ? BstrToUtf8(excep.bstrDescription) : "";
    // Exactly the listed members answer E_NOTIMPL, with every accessor.
    if (std::binary_search(unwired.begin(), unwired.end(), name)) {
      // Listed members fail as an exception whose code is E_NOTIMPL and whose message names the
      // member.
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << name;
      EXPECT_EQ(excep.scode, E_NOTIMPL) << name;
      EXPECT_EQ(message, "Not available: " + name);
    } else if (hr != S_OK) {
      // Only the members that read something fail: an empty name is no file (also for a merge), an
      // empty URL gives nothing to read, an empty variant no image data, and an empty name has no
      // extension whose pages could be counted.
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << name;
      // Every failure outside the list must carry E_UNEXPECTED in its exception info.
      EXPECT_EQ(excep.scode, E_UNEXPECTED) << name << ": " << message;
      // Built once: the members whose failure text differs from the message of the variant
      // readers.
      static const std::map<std::string, std::string> kReaders = {
          {"LoadFromFile", "File not found: "},
          {"OverwriteMetaData", "File not found: "},
          {"MergeFile", "File not found: "},
          {"LoadFromURL", "The ReadURL method has failed to read an image. No address was given."},
          {"ImageCount", "File is not a recognised graphics format"}};
      const auto reader = kReaders.find(name);
      // Every other failing member must be one that reads image data from an empty variant.
      EXPECT_EQ(message, reader != kReaders.end() ? reader->second
                                                  : "Image data must be a byte array or a string")
          << name;
    }
    // Frees the strings a failed call put into the exception info; excep is rebuilt for the next
    // entry.
    ClearExcepInfo(&excep);
  }
}

// One getter's expected answer on a control without an image.
struct EmptyValue {
  const char16_t* member;
  VARTYPE vt;
  int64_t value;  // of the integer, truth value or colour
};

// Each getter on a fresh control is read through IDispatch, so the variant type is checked as well
// as the value.
TEST(NoImageSweep, GettersGiveTheirDocumentedEmptyValues) {
  const EmptyValue cases[] = {
      {u"ColorFormat", VT_I4, 7},     {u"ImageWidth", VT_I4, 0},
      {u"ImageLoaded", VT_BOOL, 0},   {u"XDPI", VT_I4, 0},
      {u"BGColor", VT_UI4, 0xFFFFFF}, {u"Transparent", VT_BOOL, 0},
      {u"Compression", VT_I4, 0},     {u"PictureData", VT_I4, 0},
      {u"JPEGQuality", VT_I2, 90},    {u"UseLZW", VT_BOOL, -1},
      {u"ReadImageNumber", VT_I4, 1}, {u"ZoomedWidth", VT_I4, 0},
      {u"HelpType", VT_I4, 1},        {u"SelectionVisible", VT_BOOL, -1},
      {u"MergeStyle", VT_I4, 1},      {u"BrushColor", VT_UI4, 0xFFFFFF},
      {u"PenMode", VT_I4, 4},         {u"ScrollSpeed", VT_I4, 1},
  };
  ImageBoxProxy box(NewImageBox());
  for (const EmptyValue& c : cases) {
    Variant v = box.Invoke(box.IdOfName(c.member), DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(v.vt, c.vt) << plat::Utf16ToUtf8(c.member);
    // lVal is the default reading; the other fields are taken when the type calls for them.
    // VT_BOOL true is -1, so UseLZW and SelectionVisible start true.
    int64_t got = v.lVal;
    if (v.vt == VT_BOOL) got = v.boolVal;
    if (v.vt == VT_UI4) got = v.ulVal;
    if (v.vt == VT_I2) got = v.iVal;
    EXPECT_EQ(got, c.value) << plat::Utf16ToUtf8(c.member);
  }
  // Zoom is a double, so it is checked on its own.
  EXPECT_EQ(box.Invoke(box.IdOfName(u"Zoom"), DISPATCH_PROPERTYGET, {}).dblVal, 100.0);
  EXPECT_EQ(box.get_LastFileName().Length(), 0u);
  EXPECT_EQ(box.get_LastWarning().Length(), 0u);
  EXPECT_EQ(box.get_TwainFailureReason().Length(), 0u);
  EXPECT_EQ(box.get_ExifIncompleteReason().Length(), 0u);
  EXPECT_EQ(box.get_ExifKeptNote().Length(), 0u);
  EXPECT_EQ(box.get_ExifKeptCount(), 0);
  EXPECT_EQ(box.get_ExifKeptName(0).Length(), 0u);
  EXPECT_EQ(box.get_PostError().Length(), 0u);
  // Without an image nothing is written, and the variant stays empty.
  EXPECT_EQ(box.WriteBinary(ax::TxGraphicsFormat{0}).vt, VT_EMPTY);
}

TEST(MemberFrame, FailureReachesVtableAndDispatchCallersAndTheControlStaysUsable) {
  const ComPtr<IUnknown> object = NewImageBox();
  const auto vtable = object.As<IImageBox>();
  Bstr missing = Bstr::FromUtf8("/nowhere/missing.bmp");
  // Through the vtable the failure is an HRESULT plus thread error info, whose message names only
  // the file.
  EXPECT_EQ(vtable->LoadFromFile(missing.Get()), E_UNEXPECTED);
  EXPECT_EQ(ErrorDescription(), "File not found: missing.bmp");

  ImageBoxProxy proxy(object);
  // Through the proxy the same failure arrives as an exception with the same code and text.
  try {
    proxy.LoadFromFile(u"/nowhere/missing.bmp");
    ADD_FAILURE() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
    EXPECT_EQ(std::string(e.what()), "File not found: missing.bmp");
  }
  // The control still works after both failures.
  proxy.NewImage(4, 3);
  EXPECT_EQ(proxy.get_ImageWidth(), 4);
  int32_t width = 0;
  EXPECT_EQ(vtable->get_ImageHeight(&width), S_OK);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(vtable->get_ImageHeight(nullptr), E_POINTER);
}

TEST(Boundary, TruthValuesEnumerationsColoursAndQuality) {
  ImageBoxProxy box(NewImageBox());
  // Any nonzero truth value is stored as VARIANT_TRUE (-1).
  box.put_AutoZoom(VARIANT_BOOL(1));  // 1 counts as true
  EXPECT_EQ(box.get_AutoZoom(), VARIANT_TRUE);
  // 257 narrowed to the 8-bit enumeration is 1; the Invoke below passes 256, whose low 8 bits are
  // 0.
  box.put_HelpType(ax::TxHelpType(static_cast<uint8_t>(257)));
  box.Invoke(box.IdOfName(u"HelpType"), DISPATCH_PROPERTYPUT, {Variant(int32_t{256})});
  EXPECT_EQ(static_cast<int>(box.get_HelpType()), 0);  // cut to its low 8 bits
  // Quality is clamped to 1..100: 0 and -5 become 1, and 150 and 300 become 100.
  for (auto [given, kept] : {std::pair{0, 1}, {-5, 1}, {150, 100}, {300, 100}, {55, 55}}) {
    box.put_JPEGQuality(static_cast<int16_t>(given));
    EXPECT_EQ(box.get_JPEGQuality(), kept) << given;
  }
  // A system colour (high bit set) is kept as given, not resolved to RGB.
  box.put_BrushColor(OLE_COLOR(0x80000005));
  EXPECT_EQ(box.get_BrushColor(), OLE_COLOR(0x80000005));
  box.NewImage(2, 2);
  // 263 cut to 8 bits is 7, the format a control reports without an image; setting it leaves the 2
  // x 2 image in 24-bit format.
  box.Invoke(box.IdOfName(u"ColorFormat"), DISPATCH_PROPERTYPUT, {Variant(int32_t{263})});
  EXPECT_EQ(static_cast<int>(box.get_ColorFormat()), cf24bit);  // 263 reached it as cfNone
}

TEST(Boundary, ImageDataInVariants) {
  ImageBoxProxy box(NewImageBox());
  const std::vector<uint8_t> bmp = SmallBmp(5, 2);
  // A string holding one byte per character.
  std::u16string chars(bmp.begin(), bmp.end());
  box.ReadBinary(ax::TxGraphicsFormat{0}, Variant(std::u16string_view(chars)));
  EXPECT_EQ(box.get_ImageWidth(), 5);
  // A byte array passed by reference.
  Variant array;
  ASSERT_EQ(MakeByteArrayVariant(SmallBmp(7, 2), &array), S_OK);
  VARIANT by_ref;
  VariantInit(&by_ref);
  by_ref.vt = VT_BYREF | VT_VARIANT;
  by_ref.pvarVal = &array;
  box.ReadBinary(ax::TxGraphicsFormat{0}, by_ref);
  EXPECT_EQ(box.get_ImageWidth(), 7);
  // An array is read in place: it is handed back unlocked, also when its bytes are refused.
  EXPECT_EQ(array.parray->cLocks, 0u);
  Variant damaged;
  // Twenty bytes end inside the BMP headers, so the data is refused and the width of 7 from before
  // stays.
  ASSERT_EQ(MakeByteArrayVariant(std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20), &damaged),
            S_OK);
  EXPECT_THROW(box.ReadBinary(ax::TxGraphicsFormat{0}, damaged), EOleException);
  EXPECT_EQ(damaged.parray->cLocks, 0u);
  EXPECT_EQ(box.get_ImageWidth(), 7);
  try {
    box.ReadBinary(ax::TxGraphicsFormat{0}, Variant(int32_t{5}));
    ADD_FAILURE() << "a number is no image data";
  } catch (const EOleException& e) {
    EXPECT_EQ(std::string(e.what()), "Image data must be a byte array or a string");
  }
  EXPECT_EQ(box.get_ImageWidth(), 7);
  // The bytes written come back as the same image.
  Variant written = box.WriteBinary(ax::TxGraphicsFormat{0});
  std::span<const uint8_t> bytes;
  ASSERT_TRUE(VariantBytes(written, bytes));
  // The written BMP matches, byte for byte, the one read in.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), SmallBmp(7, 2));
  // A failed encoding returns an empty variant, not stale data: no PSD is wider than 30000.
  ImageBoxProxy wide(NewImageBox());
  wide.NewImage(30001, 1);
  VARIANT out;
  VariantInit(&out);
  // out starts as VT_I4, so the test can see the failing call reset it to VT_EMPTY.
  out.vt = VT_I4;
  const auto direct = ComPtr<IDispatch>(wide.Dispatch()).As<IImageBox>();
  // Format 6 is PSD here; the call fails with E_UNEXPECTED and leaves its message in the error
  // info.
  EXPECT_EQ(direct->WriteBinary(ax::TxGraphicsFormat{6}, &out), E_UNEXPECTED);
  EXPECT_EQ(out.vt, VT_EMPTY);
  EXPECT_EQ(ErrorDescription(), "PSD file not saved");
  Variant dib = box.get_PictureData();
  ASSERT_TRUE(VariantBytes(dib, bytes));
  // PictureData holds the bitmap without the 14-byte BMP file header.
  EXPECT_EQ(bytes.size(), SmallBmp(7, 2).size() - 14);
}

// Records the events a control fires.
class RecordingSink final : public ComObject<RecordingSink, IDispatch> {
 public:
  // Each received event's dispatch id and its arguments, in declaration order.
  std::vector<std::pair<DISPID, std::vector<Variant>>> calls;

  // Reports zero type infos and refuses name lookup; only Invoke records anything.
  HRESULT GetTypeInfoCount(uint32_t* count) override { return *count = 0, S_OK; }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    std::vector<Variant> args;
    // rgvarg holds the arguments last first, so walking it backwards restores their declared
    // order.
    for (uint32_t i = params->cArgs; i > 0; --i) args.emplace_back(params->rgvarg[i - 1]);
    calls.emplace_back(id, std::move(args));
    return S_OK;
  }
};

TEST(Events, MouseAndClickEventsCarryTheirCodesToTheOneSink) {
  // The control's widget receives the mouse events directly, without a host window.
  const ComPtr<IUnknown> object = NewImageBox();
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(object.As<IConnectionPointContainer>()->FindConnectionPoint(ax::kImageBoxEventsIid,
                                                                        point.Out()),
            S_OK);
  const auto sink = MakeObject<RecordingSink>();
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  uint32_t second = 0;
  // A second sink is refused: the control takes one at a time.
  EXPECT_NE(point->Advise(MakeObject<RecordingSink>().Get(), &second), S_OK);

  QWidget* view = object.As<IWidgetControl>()->Widget();
  view->resize(50, 40);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(6, 9), QPointF(6, 9), Qt::MiddleButton,
                    Qt::MiddleButton, Qt::ControlModifier);
  // The middle press with Control gives OnMouseDown but, never released, no click.
  QCoreApplication::sendEvent(view, &press);
  QMouseEvent left(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &left);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 4), QPointF(3, 4), Qt::LeftButton,
                      Qt::NoButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(view, &release);
  QMouseEvent move(QEvent::MouseMove, QPointF(8, 2), QPointF(8, 2), Qt::NoButton, Qt::NoButton,
                   Qt::AltModifier);
  QCoreApplication::sendEvent(view, &move);

  // Five events for four mouse events: the left release fires OnClick before OnMouseUp.
  ASSERT_EQ(sink->calls.size(), 5u);
  auto expect = [&](size_t i, DISPID id, std::vector<std::pair<VARTYPE, int32_t>> args) {
    EXPECT_EQ(sink->calls[i].first, id) << i;
    ASSERT_EQ(sink->calls[i].second.size(), args.size()) << i;
    for (size_t a = 0; a < args.size(); ++a) {
      const Variant& v = sink->calls[i].second[a];
      EXPECT_EQ(v.vt, args[a].first) << i << "/" << a;
      // Button and shift are 2-byte and the coordinates 4-byte, so the field read depends on the
      // type.
      EXPECT_EQ(v.vt == VT_I2 ? v.iVal : v.lVal, args[a].second) << i << "/" << a;
    }
  };
  // The shift codes across these calls are left held 1, middle held 4, Shift 8, Control 16 and Alt
  // 32; the middle press with Control gives 4 + 16 = 20.
  expect(0, kOnMouseDown, {{VT_I2, 4}, {VT_I2, 20}, {VT_I4, 6}, {VT_I4, 9}});
  expect(1, kOnMouseDown, {{VT_I2, 1}, {VT_I2, 1}, {VT_I4, 3}, {VT_I4, 4}});
  expect(2, kOnClick, {});
  // The release reports no button held, only Shift (8).
  expect(3, kOnMouseUp, {{VT_I2, 1}, {VT_I2, 8}, {VT_I4, 3}, {VT_I4, 4}});
  expect(4, kOnMouseMove, {{VT_I2, 32}, {VT_I4, 8}, {VT_I4, 2}});
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  QCoreApplication::sendEvent(view, &move);
  EXPECT_EQ(sink->calls.size(), 5u);  // nothing without a sink
}

TEST(Persistence, StateTravelsAsAComponentStream) {
  const ComPtr<IUnknown> object = NewImageBox();
  ImageBoxProxy(object).put_ScaleToGray(VARIANT_TRUE);
  // The saved state comes out as a byte variant that another control loads.
  const auto state = object.As<ax::IControlState>();
  Variant saved;
  ASSERT_EQ(state->SaveState(&saved), S_OK);
  std::span<const uint8_t> bytes;
  ASSERT_TRUE(VariantBytes(saved, bytes));
  const ComPtr<IUnknown> other = NewImageBox();
  ASSERT_EQ(other.As<ax::IControlState>()->LoadState(bytes.data(), bytes.size()), S_OK);
  EXPECT_EQ(ImageBoxProxy(other).get_ScaleToGray(), VARIANT_TRUE);
  // Four bytes are refused with E_UNEXPECTED and a description in the error info.
  const uint8_t junk[] = {'T', 'P', 'F', '1'};
  EXPECT_EQ(other.As<ax::IControlState>()->LoadState(junk, 4), E_UNEXPECTED);
  EXPECT_EQ(ErrorDescription(), "Invalid stream format");
}

TEST(CreateWnd, RepeatingItDoesNotMultiplyEvents) {
  const ComPtr<IUnknown> object = NewImageBox();
  ImageBoxProxy box(object);
  // Called twice; the second call must add no children.
  box.CreateWnd();
  box.CreateWnd();
  QWidget* view = object.As<IWidgetControl>()->Widget();
  EXPECT_EQ(view->findChildren<QWidget*>().size(), 3);  // surface and two bars, no second set
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Editor snapshots travel as TIFF bytes: the image's EXIF and IPTC data must survive them.
TEST(Snapshots, TiffBytesKeepExifAndIptc) {
  ImageBoxProxy box(NewImageBox());
  box.NewImage(6, 4);
  // The caption is an IPTC text and Artist an EXIF attribute; both must come back from the TIFF
  // bytes.
  box.put_FFO_Caption(u"Harbour at dawn");
  EXPECT_EQ(box.ExifSetAttribute(u"Artist", u"A. Painter"), VARIANT_TRUE);
  Variant snapshot = box.WriteBinary(ax::TxGraphicsFormat{7});
  ImageBoxProxy other(NewImageBox());
  other.ReadBinary(ax::TxGraphicsFormat{7}, snapshot);
  EXPECT_EQ(other.get_ImageWidth(), 6);
  EXPECT_EQ(other.get_FFO_Caption().Utf8(), "Harbour at dawn");
  EXPECT_EQ(other.get_ExifValueByName(u"Artist").Utf8(), "A. Painter");
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Reads or writes one property of an automation object by name.
Variant FontProperty(IDispatch& font, const char16_t* name, const Variant* value = nullptr) {
  // Looks the property up by name on the font object itself, not through the control.
  const char16_t* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(font.GetIDsOfNames(GUID{}, names, 1, 0, &id), S_OK);
  // With no value the call is a property get with no arguments; with one it is a put carrying the
  // named DISPID_PROPERTYPUT.
  VARIANT arg = value ? static_cast<const VARIANT&>(*value) : VARIANT{};
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, value ? &named : nullptr, value ? 1u : 0u, value ? 1u : 0u};
  Variant result;
  EXPECT_EQ(font.Invoke(id, GUID{}, 0, value ? DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYGET, &params,
                        &result, nullptr, nullptr),
            S_OK);
  return result;
}

TEST(TextFont, TheFontObjectReadsAndChangesTheControlsFont) {
  const ComPtr<IUnknown> object = NewImageBox();
  ImageBoxProxy box(object);
  const ComPtr<ax::IFontDisp> font = box.get_TextFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(FontProperty(*font, u"Name").ToUtf8(), "MS Sans Serif");
  // 8.25 pt is 11 px at 96 dpi: 11 * 72 / 96.
  EXPECT_DOUBLE_EQ(FontProperty(*font, u"Size").ToDouble(), 8.25);  // height -11 at 96 dpi
  const Variant twelve(12.0), bold(true);
  // A lower-case name works; 12 pt at 96 dpi is 16 px, hence the height of -16.
  FontProperty(*font, u"size", &twelve);
  FontProperty(*font, u"Bold", &bold);
  auto* view = static_cast<TpvImage*>(object.As<IWidgetControl>()->Widget());
  EXPECT_EQ(view->TextFont().Height, -16);
  EXPECT_EQ(view->TextFont().Style, TFontDesc::fsBold);

  // Another control's font object is copied, not kept.
  const ComPtr<IUnknown> other = NewImageBox();
  const ComPtr<ax::IFontDisp> other_font = ImageBoxProxy(other).get_TextFont();
  const Variant arial(std::u16string_view(u"Arial"));
  FontProperty(*other_font, u"Name", &arial);
  // putref copies the other font's values: the name changes, and the size stays 8.25 pt, height
  // -11.
  box.putref_TextFont(other_font.Get());
  EXPECT_EQ(view->TextFont().Name, "Arial");
  EXPECT_EQ(view->TextFont().Height, -11);
  const Variant courier(std::u16string_view(u"Courier"));
  // Renaming the other font afterwards no longer reaches this control.
  FontProperty(*other_font, u"Name", &courier);
  EXPECT_EQ(view->TextFont().Name, "Arial");
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Queues a key press for the dialog, then runs it modally and returns its result code.
int ExecPressing(TImageBoxAbout& about, Qt::Key key) {
  // The timer fires inside exec's event loop, so the key reaches the dialog while it is modal.
  QTimer::singleShot(0, [&about, key] {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&about, &press);
  });
  return about.exec();
}

TEST(AboutBox, FixedDialogThatEnterAndEscapeClose) {
  TImageBoxAbout about;
  EXPECT_EQ(about.windowTitle(), "About Pictavo");
  EXPECT_EQ(about.size(), QSize(312, 141));
  EXPECT_EQ(about.DescLbl()->text(), "An ActiveX control for processing of graphic images.");
  EXPECT_EQ(about.LblLink()->toolTip(), "Tamblin web site");
  EXPECT_EQ(about.OkBtn()->text(), "OK");
  EXPECT_EQ(about.OkBtn()->geometry(), QRect(120, 104, 75, 25));
  EXPECT_EQ(ExecPressing(about, Qt::Key_Return), QDialog::Accepted);
  EXPECT_EQ(ExecPressing(about, Qt::Key_Escape), QDialog::Rejected);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(Picture, OwnsItsOwnCopyOfTheImage) {
  ImageBoxProxy box(NewImageBox());
  // Counts the live handles first, so that only handles this test creates are compared.
  const int64_t live = plat::LiveHandleCount();
  {
    // A picture object is handed out even when no image is loaded.
    const ComPtr<IPictureDisp> empty = box.get_Picture();
    ASSERT_TRUE(empty);
    int32_t handle = -1;
    ASSERT_EQ(empty.As<plat::com::IPicture>()->get_Handle(&handle), S_OK);
    // Without an image the picture exists but wraps handle 0.
    EXPECT_EQ(handle, 0);
  }
  box.NewImage(5, 3);
  {
    const ComPtr<IPictureDisp> picture = box.get_Picture();
    int32_t handle = 0;
    ASSERT_EQ(picture.As<plat::com::IPicture>()->get_Handle(&handle), S_OK);
    // The handle names a bitmap of the 5 x 3 image in the handle table.
    const auto bitmap = plat::BitmapOfHandle(static_cast<plat::THandle>(handle));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(plat::LiveHandleCount(), live + 1);  // only the picture's own copy
  }
  EXPECT_EQ(plat::LiveHandleCount(), live);  // released with the picture
  EXPECT_EQ(box.get_ImageWidth(), 5);
  // BMPHandle creates a separate bitmap the caller owns, unlike the picture's copy, which goes
  // with the picture.
  const int32_t handle = box.get_BMPHandle();
  EXPECT_EQ(plat::BitmapOfHandle(static_cast<plat::THandle>(handle))->Height(), 3);
  EXPECT_TRUE(plat::DeleteBitmapHandle(static_cast<plat::THandle>(handle)));  // the caller owns it
}

// ---- Faults of the control, each called the way a host calls it: through IDispatch::Invoke

// The message a failing call raised, or "(succeeded)".
std::string FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOleException& e) {
    return e.what();
  }
  // Only an EOleException is caught; any other exception leaves the test.
  return "(succeeded)";
}

// The image as the control hands it out: a BMP read back by the bitmap class.
TicBitmap Snapshot(ImageBoxProxy& box) {
  // Writes the image as format 0 BMP bytes and loads them into a separate bitmap, so pixels are
  // checked as a host receives them.
  std::span<const uint8_t> bytes;
  const Variant written = box.WriteBinary(ax::TxGraphicsFormat{0});
  TicBitmap image;
  // A variant without bytes gives an unloaded bitmap.
  if (VariantBytes(written, bytes))
    image.LoadFromBytes(bytes.data(), static_cast<int64_t>(bytes.size()), 1);
  return image;
}

ImageBoxProxy NewImageBoxWithImage(int width, int height) {
  ImageBoxProxy box(NewImageBox());
  // The brush colour is set before NewImage, and the tests below find 0x336699 as the new image's
  // fill.
  box.put_BrushColor(OLE_COLOR(0x336699));
  box.NewImage(width, height);
  return box;
}

TEST(MemberFaults, RotateRefusesAnAngleThatIsNotFinite) {
  ImageBoxProxy box = NewImageBoxWithImage(5, 2);
  // NaN and both infinities each fail and leave the 5 x 2 image as it was; a finite 90 degrees
  // swaps the sides.
  for (float angle :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(FailureOf([&] { box.Rotate(angle); }), "Invalid rotation angle") << angle;
    EXPECT_EQ(box.get_ImageWidth(), 5);
    EXPECT_EQ(box.get_ImageHeight(), 2);
  }
  box.Rotate(90.0f);
  EXPECT_EQ(box.get_ImageWidth(), 2);
}

TEST(MemberFaults, UseSelectionNeverOutlivesTheSelection) {
  ImageBoxProxy box = NewImageBoxWithImage(5, 5);
  box.SelectRectangle(1, 1, 2, 2);
  box.put_UseSelection(VARIANT_TRUE);
  // Cancelling the selection also clears UseSelection.
  box.CancelSelection();
  EXPECT_EQ(box.get_UseSelection(), VARIANT_FALSE);
  // A selection that lies wholly outside the image cannot come back after an export, and its
  // flag goes with it: the tone members work on the whole image again.
  box.SelectRectangle(10, 10, 20, 20);
  box.put_UseSelection(VARIANT_TRUE);
  box.WriteBinary(ax::TxGraphicsFormat{0});
  EXPECT_EQ(box.get_UseSelection(), VARIANT_FALSE);
  EXPECT_EQ(static_cast<int>(box.get_SelectionType()), ssNone);
  const plat::TColor before = Snapshot(box).PixelColor(3, 3);
  // (3, 3) lies outside the dropped rectangle, so it can change only if Brightness works on the
  // whole image.
  box.Brightness(80, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE);
  EXPECT_NE(Snapshot(box).PixelColor(3, 3), before);
}

TEST(MemberFaults, CropFillsWithTheSystemColourItNames) {
  const OLE_COLOR button_face{0x8000000F};
  // 0x8000000F names a system colour; the crop must fill with its resolved RGB, which has to
  // differ from black for the check to mean anything.
  const plat::TColor resolved = plat::ColorToRGB(0x8000000F);
  ASSERT_NE(resolved, 0u);
  ImageBoxProxy box = NewImageBoxWithImage(5, 5);
  box.put_BGColor(button_face);
  // Cropping from (-1, -1) adds a column and a row outside the image, filled with the background;
  // (1, 1) is the old (0, 0) in the brush colour.
  box.Crop(-1, -1, 4, 4);
  EXPECT_EQ(Snapshot(box).PixelColor(0, 0), resolved);
  EXPECT_EQ(Snapshot(box).PixelColor(1, 1), plat::TColor{0x336699});
  box.SelectEllipse(0, 0, 4, 4);
  // The corner lies outside the ellipse and gets the background colour too.
  box.CropToSelection();
  EXPECT_EQ(Snapshot(box).PixelColor(0, 0), resolved);
}

TEST(MemberFaults, CropNeedsTheFirstBoundBelowTheSecond) {
  ImageBoxProxy box = NewImageBoxWithImage(5, 5);
  // A first bound equal to the second (0 and 0) changes nothing.
  box.Crop(0, 0, 0, 10);
  EXPECT_EQ(box.get_ImageWidth(), 5);
  EXPECT_EQ(box.get_ImageHeight(), 5);
  // From -10 through 9 is 20 pixels each way, and the old (0, 0) lands at (10, 10).
  box.Crop(-10, -10, 9, 9);
  EXPECT_EQ(box.get_ImageWidth(), 20);
  EXPECT_EQ(box.get_ImageHeight(), 20);
  EXPECT_EQ(Snapshot(box).PixelColor(10, 10), plat::TColor{0x336699});
}

TEST(MemberFaults, ResizeUpdatesTheExifPixelDimensions) {
  ImageBoxProxy box = NewImageBoxWithImage(8, 4);
  ASSERT_EQ(box.ExifSetAttribute(u"PixelXDimension", u"8"), VARIANT_TRUE);
  ASSERT_EQ(box.ExifSetAttribute(u"PixelYDimension", u"4"), VARIANT_TRUE);
  // Resizing rewrites the EXIF pixel dimensions to the new size.
  box.ResizeImage(6, 3);
  EXPECT_EQ(box.get_ExifValueByName(u"PixelXDimension").Utf8(), "6");
  EXPECT_EQ(box.get_ExifValueByName(u"PixelYDimension").Utf8(), "3");
}

TEST(MemberFaults, ZoomIsBoundedByWhatTheLayoutCarries) {
  ImageBoxProxy box = NewImageBoxWithImage(5, 5);
  // 1e9 percent is refused, and both zoom and zoomed width stay as they were.
  EXPECT_EQ(FailureOf([&] { box.put_Zoom(1e9); }), "Zoom too large for the image");
  EXPECT_EQ(box.get_Zoom(), 100.0);
  EXPECT_EQ(box.get_ZoomedWidth(), 5);
  // 1e5 percent makes the 5-pixel image 5 * 1000 = 5000 wide.
  box.put_Zoom(1e5);
  EXPECT_EQ(box.get_ZoomedWidth(), 5000);
  // A zoom given before the image is brought down to one the image fits in.
  ImageBoxProxy empty(NewImageBox());
  // Without an image the value is accepted; NewImage then brings it down to a width between 5000
  // and QWIDGETSIZE_MAX.
  empty.put_Zoom(1e9);
  empty.NewImage(5, 5);
  EXPECT_GT(empty.get_ZoomedWidth(), 5000);
  EXPECT_LE(empty.get_ZoomedWidth(), QWIDGETSIZE_MAX);
}

TEST(MemberFaults, ImageBytesInAWindows1252StringAreAccepted) {
  ImageBoxProxy box(NewImageBox());
  const std::vector<uint8_t> bmp = SmallBmp(14, 2);  // red 130 is byte 0x82, U+201A as text
  ASSERT_NE(std::find(bmp.begin(), bmp.end(), 0x82), bmp.end());
  // AnsiToUtf16 reads the bytes as Windows-1252, so 0x82 becomes U+201A, and ReadBinary must map
  // it back to 0x82.
  const std::u16string text = plat::AnsiToUtf16(std::string(bmp.begin(), bmp.end()));
  box.ReadBinary(ax::TxGraphicsFormat{0}, Variant(std::u16string_view(text)));
  std::span<const uint8_t> bytes;
  const Variant written = box.WriteBinary(ax::TxGraphicsFormat{0});
  ASSERT_TRUE(VariantBytes(written, bytes));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), bmp);
  std::u16string beyond = text;
  // One character outside the code page is enough to refuse the whole string.
  beyond[60] = u'\u0100';  // not a character of the code page
  EXPECT_EQ(FailureOf([&] {
              box.ReadBinary(ax::TxGraphicsFormat{0}, Variant(std::u16string_view(beyond)));
            }),
            "Image data in a string must hold one byte per character");
}

TEST(MemberFaults, WriteBinaryWithAnUnknownFormatGivesAnEmptyVariant) {
  ImageBoxProxy box = NewImageBoxWithImage(3, 3);
  // Unknown formats give an empty variant without raising.
  for (int format : {9, 200}) {
    const Variant v = box.WriteBinary(ax::TxGraphicsFormat(static_cast<uint8_t>(format)));
    EXPECT_EQ(v.vt, VT_EMPTY) << format;
  }
}

// Refused GIF data leaves the control as it was, with or without an image.
TEST(MemberFaults, AGifWithoutFramesFailsAndKeepsTheImage) {
  // Header, a 1 x 1 logical screen without a colour map, and the trailer: no frame.
  const std::vector<uint8_t> empty_gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  Variant gif;
  ASSERT_EQ(MakeByteArrayVariant(empty_gif, &gif), S_OK);
  ImageBoxProxy fresh(NewImageBox());
  const std::string refused = "The ReadBinary method has failed to read an image.";
  EXPECT_EQ(FailureOf([&] { fresh.ReadBinary(ax::TxGraphicsFormat{1}, gif); }), refused);
  EXPECT_EQ(fresh.get_ImageLoaded(), VARIANT_FALSE);
  ImageBoxProxy box = NewImageBoxWithImage(4, 3);
  EXPECT_EQ(FailureOf([&] { box.ReadBinary(ax::TxGraphicsFormat{1}, gif); }), refused);
  EXPECT_EQ(box.get_ImageWidth(), 4);
  EXPECT_EQ(box.get_ImageHeight(), 3);
}

TEST(MemberFaults, CursorIsShownAndSelectionVisibleRepaints) {
  const ComPtr<IUnknown> object = NewImageBox();
  ImageBoxProxy box(object);
  QWidget* view = object.As<IWidgetControl>()->Widget();
  // Negative ids map to cursor shapes; an unknown id such as 123 is stored and reported as given
  // but shows the arrow.
  const std::pair<int16_t, Qt::CursorShape> cursors[] = {{-3, Qt::CrossCursor},
                                                         {-21, Qt::PointingHandCursor},
                                                         {-11, Qt::WaitCursor},
                                                         {0, Qt::ArrowCursor},
                                                         {123, Qt::ArrowCursor}};
  for (const auto& [id, shape] : cursors) {
    box.put_Cursor(id);
    EXPECT_EQ(box.get_Cursor(), id);
    EXPECT_EQ(view->cursor().shape(), shape) << id;
  }
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // Counts paint events only; returning false still lets the view handle them.
      paints += event->type() == QEvent::Paint;
      return false;
    }
  } counter;
  box.NewImage(20, 20);
  view->resize(60, 60);
  view->show();
  QApplication::processEvents();
  // The filter goes in after the first paint has been processed, so only repaints caused by the
  // put are counted.
  view->installEventFilter(&counter);
  box.put_SelectionVisible(VARIANT_FALSE);
  QApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  view->removeEventFilter(&counter);
}

TEST(MemberFrame, RunningOutOfMemoryFailsTheCallAndTheControlStaysUsable) {
  TImageBox box;
  // Run turns a bad_alloc into E_UNEXPECTED (0x8000FFFF) with the message Out of memory, which is
  // also set as thread error info.
  const MemberOutcome outcome = box.Run([] { throw std::bad_alloc(); });
  EXPECT_EQ(outcome.hresult, static_cast<int32_t>(0x8000FFFF));
  EXPECT_EQ(outcome.message, "Out of memory");
  EXPECT_EQ(ErrorDescription(), "Out of memory");
  // The next call through Run succeeds, and its change is seen.
  EXPECT_EQ(box.Run([&] { box.View().NewImage(6, 2); }).hresult, kSOk);
  EXPECT_EQ(box.View().ImageWidth(), 6);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Every IPTC text property keeps what it was given, each in its own field; the three second
// names share the field of the name they stand for.
TEST(Metadata, EveryFileInfoTextKeepsItsOwnValue) {
  ImageBoxProxy box(NewImageBox());
  box.NewImage(2, 2);
  std::vector<std::u16string> texts;
  // Collects each string property put whose name starts with FFO_.
  for (const MemberEntry& e : IImageBox::Table().Entries())
    if (e.kind == MemberKind::Put && e.paramCount == 1 && e.paramTypes[0] == VT_BSTR &&
        e.name.starts_with(u"FFO_"))
      texts.emplace_back(e.name);
  ASSERT_EQ(texts.size(), 50u);  // 46 IPTC texts, ImageURL and three second names
  const std::pair<std::u16string, std::u16string> second_names[] = {
      {u"FFO_Title", u"FFO_ObjectName"},
      {u"FFO_Author", u"FFO_Byline"},
      {u"FFO_AuthorsPosition", u"FFO_BylineTitle"}};
  auto put = [&](const std::u16string& name, const std::u16string& value) {
    box.Invoke(box.IdOfName(name), DISPATCH_PROPERTYPUT, {Variant(std::u16string_view(value))});
  };
  auto get = [&](const std::u16string& name) {
    return box.Invoke(box.IdOfName(name), DISPATCH_PROPERTYGET, {}).ToUtf8();
  };
  // Each field gets a value naming the property it was written through.
  for (const std::u16string& name : texts) put(name, u"value of " + name);
  // A first and a second name share one field, so both read the value written last, whichever that
  // was.
  for (const auto& [second, first] : second_names) EXPECT_EQ(get(first), get(second));
  for (const std::u16string& name : texts) {
    const bool shared =
        std::any_of(std::begin(second_names), std::end(second_names),
                    [&](const auto& p) { return p.first == name || p.second == name; });
    // Shared fields are skipped here, since their value is the later of two writes.
    if (!shared) {
      EXPECT_EQ(get(name), "value of " + plat::Utf16ToUtf8(name)) << plat::Utf16ToUtf8(name);
    }
  }
  // After the writes the image reports file info.
  EXPECT_EQ(box.get_HasFileInfo(), VARIANT_TRUE);
}

}  // namespace
}  // namespace pictavo
