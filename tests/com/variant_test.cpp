// VARIANT coercion, BSTR layout and SAFEARRAY ownership. Run under LeakSanitizer in CI, so a
// copy that is never freed, or a free of something not owned, fails here.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/com/variant.h"

using namespace plat::com;

namespace {

Variant Str(const char16_t* s) {
  return Variant(s);
}

Variant I2(int16_t v) {
  return Variant(v);
}

// Sets vt and then a raw field, bypassing the typed constructors, so that values such as VT_NULL,
// a boolean of 1 or a by-reference pointer can be built.
Variant Typed(VARTYPE vt, auto setter) {
  Variant v;
  v.vt = vt;
  setter(v);
  return v;
}

// One row of the coercion table: a factory for the source value, the target type, the expected
// HRESULT and a factory for the expected value.
struct Coercion {
  const char* name;
  std::function<Variant()> source;
  VARTYPE target;
  HRESULT hr;
  std::function<Variant()> expected;  // unused when hr fails
};

// Compares values by type; dates allow 1e-9 of drift because text-to-date results need not be
// exact binary fractions.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
      return true;
    case VT_BSTR:
      return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    case VT_R8:
      return a.dblVal == b.dblVal;
    case VT_DATE:
      return std::fabs(a.date - b.date) < 1e-9;
    case VT_R4:
      return a.fltVal == b.fltVal;
    default:
      // Integer types are compared by the whole 64-bit field or by its low 32 bits.
      return a.llVal == b.llVal || a.lVal == b.lVal;
  }
}

// Has static storage because the by-reference row returns a variant that points at it after its
// lambda has ended.
int32_t g_byref_long = 77;

class VariantCoercion : public ::testing::TestWithParam<Coercion> {};

TEST_P(VariantCoercion, ConvertsAsAutomationDoes) {
  const Coercion& c = GetParam();
  Variant src = c.source();
  Variant dest;
  // On failure only the HRESULT is checked, which is why the failing rows pass nullptr as
  // expected.
  ASSERT_EQ(VariantChangeType(&dest, &src, 0, c.target), c.hr) << c.name;
  if (Succeeded(c.hr)) {
    const Variant want = c.expected();
    EXPECT_TRUE(SameValue(dest, want)) << c.name << ": got vt " << dest.vt;
  }
}

// Notable rows: halves round to even (2.5 gives 2, 3.5 gives 4), a boolean of 1 counts as true
// (-1), empty becomes 0 while null is refused, and 38113.4244444444 gives 10:11:12 because 36672 s
// / 86400 ≈ 0.4244444.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantCoercion,
    ::testing::Values(
        Coercion{"short to long", [] { return I2(-123); }, VT_I4, S_OK,
                 [] { return Variant(int32_t{-123}); }},
        Coercion{"bool 1 is true",
                 [] { return Typed(VT_BOOL, [](auto& v) { v.boolVal = VARIANT_BOOL{1}; }); }, VT_I4,
                 S_OK, [] { return Variant(int32_t{-1}); }},
        Coercion{"by-reference long",
                 [] { return Typed(VT_BYREF | VT_I4, [](auto& v) { v.plVal = &g_byref_long; }); },
                 VT_I2, S_OK, [] { return I2(77); }},
        Coercion{"variant by reference",
                 [] {
                   // Static, so the inner text outlives the by-reference variant that points at
                   // it.
                   static Variant inner = Str(u"42");
                   return Typed(VT_BYREF | VT_VARIANT, [](auto& v) { v.pvarVal = &inner; });
                 },
                 VT_I4, S_OK, [] { return Variant(int32_t{42}); }},
        Coercion{"text to double", [] { return Str(u" 3.75 "); }, VT_R8, S_OK,
                 [] { return Variant(3.75); }},
        Coercion{"text to long", [] { return Str(u"-12"); }, VT_I4, S_OK,
                 [] { return Variant(int32_t{-12}); }},
        Coercion{"text that is no number", [] { return Str(u"12abc"); }, VT_I4, DISP_E_TYPEMISMATCH,
                 nullptr},
        Coercion{"half to even down", [] { return Variant(2.5); }, VT_I4, S_OK,
                 [] { return Variant(int32_t{2}); }},
        Coercion{"half to even up", [] { return Variant(3.5); }, VT_I4, S_OK,
                 [] { return Variant(int32_t{4}); }},
        Coercion{"overflow of short", [] { return Variant(int32_t{70000}); }, VT_I2,
                 DISP_E_OVERFLOW, nullptr},
        Coercion{"negative to byte", [] { return Variant(int32_t{-1}); }, VT_UI1, DISP_E_OVERFLOW,
                 nullptr},
        Coercion{"double to text", [] { return Variant(0.1); }, VT_BSTR, S_OK,
                 [] { return Str(u"0.1"); }},
        Coercion{"long to text", [] { return Variant(int32_t{-7}); }, VT_BSTR, S_OK,
                 [] { return Str(u"-7"); }},
        Coercion{"true to text", [] { return Variant(true); }, VT_BSTR, S_OK,
                 [] { return Str(u"True"); }},
        Coercion{"text to false", [] { return Str(u"false"); }, VT_BOOL, S_OK,
                 [] { return Variant(false); }},
        Coercion{"text number to bool", [] { return Str(u"2"); }, VT_BOOL, S_OK,
                 [] { return Variant(true); }},
        Coercion{"date to text", [] { return Variant(DATE{38113.4244444444}); }, VT_BSTR, S_OK,
                 [] { return Str(u"2004-05-06 10:11:12"); }},
        Coercion{"text to date", [] { return Str(u"2004-05-06"); }, VT_DATE, S_OK,
                 [] { return Variant(DATE{38113}); }},
        Coercion{"empty to long", [] { return Variant(); }, VT_I4, S_OK,
                 [] { return Variant(int32_t{0}); }},
        Coercion{"null to long", [] { return Typed(VT_NULL, [](auto&) {}); }, VT_I4,
                 DISP_E_TYPEMISMATCH, nullptr},
        Coercion{"number to interface", [] { return Variant(int32_t{1}); }, VT_DISPATCH,
                 DISP_E_TYPEMISMATCH, nullptr}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "short to long" becomes
      // "short_to_long".
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(VariantText, NumbersSurviveTheTripThroughText) {
  // Exact equality after the round trip means the text must carry enough digits to restore every
  // bit, as for 1/3 or 1e21.
  for (double d : {0.1, -2.5e-300, 1.0 / 3.0, 123456789.125, 1e21}) {
    Variant text;
    const Variant number(d);
    ASSERT_EQ(VariantChangeType(&text, &number, 0, VT_BSTR), S_OK);
    Variant back;
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_R8), S_OK);
    EXPECT_EQ(back.dblVal, d) << BstrToUtf8(text.bstrVal);
  }
}

TEST(VariantText, ConvertsInPlace) {
  Variant v = Str(u"250");
  // Source and destination are the same variant, so the BSTR is replaced by the byte 250 in place.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UI1), S_OK);
  EXPECT_EQ(v.vt, VT_UI1);
  EXPECT_EQ(v.bVal, 250);
}

TEST(Bstr, CarriesItsLengthAndEmbeddedZeros) {
  const char16_t text[] = {u'a', 0, u'b'};
  // SysAllocStringLen takes an explicit length, so the embedded zero and the trailing "b" are
  // kept.
  Bstr s = Bstr::Attach(SysAllocStringLen(text, 3));
  EXPECT_EQ(s.Length(), 3u);
  EXPECT_EQ(SysStringByteLen(s.Get()), 6u);
  // The 32-bit word just before the characters holds the byte length, 3 units × 2 = 6, and a zero
  // terminator follows the last unit.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(s.Get())[-1], 6u);
  EXPECT_EQ(s.Get()[3], 0);
  // A null BSTR counts as an empty string of length 0.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(BstrView(nullptr), u"");
}

TEST(Bstr, ConvertsUtf8BothWays) {
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x98\x80";  // umlauts and an emoji
  Bstr s = Bstr::FromUtf8(text);
  // G, r, ü, ß, e and the space are six units, and the emoji's surrogate pair adds two, for 8.
  EXPECT_EQ(s.Length(), 8u);  // the emoji takes two UTF-16 units
  EXPECT_EQ(s.Utf8(), text);
  Bstr copy = s;
  Bstr moved = std::move(copy);
  EXPECT_EQ(moved.View(), s.View());
  // Copying makes a new allocation with the same text; moving then carries that allocation into
  // moved.
  EXPECT_NE(moved.Get(), s.Get());
}

TEST(SafeArray, OwnsItsStringsAndCopiesDeeply) {
  // Lower bound 1 with three elements gives valid indices 1 to 3, so index 4 below is out of
  // range.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 3);
  ASSERT_NE(psa, nullptr);
  for (int32_t i = 1; i <= 3; ++i) {
    Bstr item = Bstr::FromUtf8("item" + std::to_string(i));
    ASSERT_EQ(SafeArrayPutElement(psa, &i, item.Get()), S_OK);  // stores a copy
  }
  int32_t index = 4;
  EXPECT_EQ(SafeArrayPutElement(psa, &index, nullptr), DISP_E_BADINDEX);
  int32_t lo = 0, hi = 0;
  SafeArrayGetLBound(psa, 1, &lo);
  SafeArrayGetUBound(psa, 1, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);

  Variant holder;
  holder.vt = VT_ARRAY | VT_BSTR;
  holder.parray = psa;  // the variant owns the array now
  // Copying the variant copies the array and its strings deeply into a new SAFEARRAY.
  Variant copy = holder;
  ASSERT_NE(copy.parray, holder.parray);
  index = 2;
  BSTR fromCopy = nullptr;
  // SafeArrayGetElement hands out a fresh copy of the BSTR, which the caller frees.
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, &fromCopy), S_OK);
  EXPECT_EQ(BstrToUtf8(fromCopy), "item2");
  SysFreeString(fromCopy);
}

// Destroying the array must also clear the variants inside it, including the nested byte array;
// the leak check catches anything left behind.
TEST(SafeArray, VariantsInsideAreClearedWithTheArray) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  int32_t i = 0;
  Variant text = Str(u"kept");
  ASSERT_EQ(SafeArrayPutElement(psa, &i, &text), S_OK);
  i = 1;
  Variant bytes;
  const uint8_t raw[] = {1, 2, 3};
  ASSERT_EQ(MakeByteArrayVariant(raw, &bytes), S_OK);
  ASSERT_EQ(SafeArrayPutElement(psa, &i, &bytes), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  // Destroy is refused while an access lock is held and succeeds once it is released.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// Bytes handed over in their own block: the array is that block, a copy is a block of its own,
// and clearing either frees what it holds (the sanitizer build checks how).
TEST(SafeArray, AByteArrayMadeOfAVectorKeepsItsBlock) {
  // The empty vector is included to check that no bytes still makes a valid VT_ARRAY | VT_UI1.
  for (const std::vector<uint8_t>& given : {std::vector<uint8_t>{4, 5, 6, 7, 8}, {}}) {
    std::vector<uint8_t> moved = given;
    const uint8_t* block = moved.data();
    Variant bytes;
    ASSERT_EQ(MakeByteArrayVariant(std::move(moved), &bytes), S_OK);
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    std::span<const uint8_t> view;
    ASSERT_TRUE(VariantBytes(bytes, view));
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), given);
    // An empty vector's data() may be any pointer, so block identity is checked only when there
    // are bytes.
    if (!given.empty()) {
      EXPECT_EQ(view.data(), block);
    }
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(bytes.parray, &data), S_OK);
    // A locked vector-backed array is refused by destroy just like one created normally.
    EXPECT_EQ(SafeArrayDestroy(bytes.parray), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(bytes.parray), S_OK);
    Variant copy(bytes);
    ASSERT_TRUE(VariantBytes(copy, view));
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), given);
    EXPECT_NE(copy.parray, bytes.parray);
    // Clearing the original leaves copy, with its own block, to be freed when it goes out of
    // scope.
    EXPECT_EQ(VariantClear(&bytes), S_OK);
    EXPECT_EQ(bytes.vt, VT_EMPTY);
  }
}

TEST(SafeArray, ByteViewsReachThroughReferences) {
  const uint8_t raw[] = {9, 8, 7, 6};
  Variant bytes;
  ASSERT_EQ(MakeByteArrayVariant(raw, &bytes), S_OK);
  Variant ref;
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &bytes;
  std::span<const uint8_t> view;
  // VariantBytes follows a VT_BYREF | VT_VARIANT to the array behind it.
  ASSERT_TRUE(VariantBytes(ref, view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), std::vector<uint8_t>({9, 8, 7, 6}));
  Variant copy;
  // VariantCopyInd dereferences and copies deeply, so the result holds its own array rather than
  // the reference.
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_ARRAY | VT_UI1);
  EXPECT_NE(copy.parray, bytes.parray);
  // A value that is not a byte array gives false.
  EXPECT_FALSE(VariantBytes(Variant(int32_t{1}), view));
}

TEST(SafeArray, RefusesMoreThanOneDimensionAndAbsurdSizes) {
  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  // A two-dimensional array is refused with nullptr, and so is a vector whose element count is too
  // large to allocate.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0xFFFFFFFF), nullptr);
}

}  // namespace
