// Locale-free numbers, size products that cannot overflow, the three text encodings and
// automation dates.
#include <clocale>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/datetime.h"
#include "platform/base/exceptions.h"
#include "platform/base/numbers.h"
#include "platform/base/size_product.h"
#include "platform/base/text.h"

using namespace plat;

namespace {

// A locale with a decimal comma, when the system has one; numbers must not notice it.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  // Each name is tried in turn and the first the system accepts is kept; if none is accepted,
  // setlocale leaves the locale unchanged and the test runs without a decimal comma.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
      if (std::setlocale(LC_ALL, name)) break;
  }
  // Puts back the "C" locale so later tests in the same process do not run under a decimal comma.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(DecimalCommaLocale, ParsesAndPrintsWithAPoint) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // "3,75" must fail even when the locale writes decimal commas. The values that parse are exact
  // in binary (3.75, -0.5, 2, 1000), so they are compared with exact equality.
  const Case cases[] = {{"3.75", true, 3.75}, {" -0.5 ", true, -0.5}, {"+2", true, 2},
                        {"1e3", true, 1000},  {"3,75", false, 0},     {"", false, 0},
                        {"--1", false, 0},    {"+-1", false, 0},      {"1.5x", false, 0},
                        {"inf", false, 0}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  // The digit count is significant digits: 2/3 to 4 digits is 0.6667. At 15 digits, 100 prints
  // with no point and no trailing zeros.
  EXPECT_EQ(FloatToStrDigits(2.0 / 3.0, 4), "0.6667");
  EXPECT_EQ(FloatToStrDigits(100.0, 15), "100");
  EXPECT_EQ(FloatToStrFixed(1.005, 1), "1.0");
  // This is the int32 minimum, passed as a long long.
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
}

TEST(Numbers, IntegersCheckTheirRange) {
  int32_t v = 0;
  EXPECT_TRUE(TryStrToInt("2147483647", v));
  EXPECT_EQ(v, 2147483647);
  // One past the int32 maximum is refused rather than wrapped, and "12.0" is refused because only
  // integers parse.
  EXPECT_FALSE(TryStrToInt("2147483648", v));
  EXPECT_FALSE(TryStrToInt("12.0", v));
  EXPECT_THROW(StrToInt("x1"), EConvertError);
  try {
    StrToInt("abc");
  } catch (const EConvertError& e) {
    // The message quotes the refused text in single quotes.
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

// Products and sums of sizes a header states, against the exact result in 128 bits held to what
// 64 bits hold: the BMP header of 1,426,063,360 x 2,147,483,641 pixels at 32 bits among them.
TEST(Numbers, SizeProductsAndSumsHoldAtTheLimitInsteadOfWrapping) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Clamps an exact 128-bit value to the int64 range.
  const auto held = [&](__int128 exact) {
    return exact > kMax ? kMax : exact < kMin ? kMin : static_cast<int64_t>(exact);
  };
  const std::vector<std::vector<int64_t>> cases = {
      {0, kMax},
      {3, 7},
      {int64_t{1426063360} * 4, 2147483641},
      {int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 1},
      {int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 2},
      {int64_t{1} << 35, int64_t{1} << 31, 0},
      {kMax, kMax, kMax},
      {-5, int64_t{1} << 62},
      {kMin, -1},
      {65535, 65535, 8},
  };
  for (const std::vector<int64_t>& factors : cases) {
    __int128 exact = 1;
    // The expected value is clamped after each factor, as a held result would be. For {2^35, 2^31,
    // 0}, 2^66 is held to kMax, and kMax x 0 gives 0. For the BMP row, 5,704,253,440 x
    // 2,147,483,641 is about 1.22e19, which exceeds kMax (about 9.22e18) and is held there.
    for (int64_t f : factors) exact = static_cast<__int128>(held(exact)) * f;
    const int64_t product = factors.size() == 2 ? SizeProduct(factors[0], factors[1])
                                                : SizeProduct(factors[0], factors[1], factors[2]);
    EXPECT_EQ(product, held(exact)) << factors[0] << " x " << factors[1];
    // The sum is clamped too: in the {kMax, kMax, kMax} row, kMax + kMax stays kMax. In the {-5,
    // 2^62} row, the product is held at kMin before 2^62 is added.
    EXPECT_EQ(SizeSum(product, factors[1]), held(static_cast<__int128>(product) + factors[1]))
        << product << " + " << factors[1];
  }
  // SizeProduct works in constant expressions; 2^64 is held to kMax.
  static_assert(SizeProduct(int64_t{1} << 32, int64_t{1} << 32) == kMax);
}

TEST(Text, Windows1252MapsItsHighControlsBothWays) {
  const std::string ansi =
      "\x80\x8A\x9F\xE9\x81";  // euro, S caron, Y diaeresis, e acute, unassigned
  const std::u16string wide = AnsiToUtf16(ansi);
  EXPECT_EQ(wide, (std::u16string{0x20AC, 0x0160, 0x0178, 0x00E9, 0x0081}));
  // The unassigned 0x81 maps to U+0081 and back, so the round trip loses no byte.
  EXPECT_EQ(Utf16ToAnsi(wide), ansi);
  EXPECT_EQ(Utf16ToAnsi(u"\u4E2D!"), "?!");  // outside the code page
  EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
}

TEST(Text, MalformedUtf8BecomesReplacementAndFallsBackTo1252) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");        // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");      // overlong slash
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
  // The literal is split so that 'e' is not read as a further hex digit of \x9F.
  EXPECT_TRUE(
      IsValidUtf8("Gr\xC3\xBC\xC3\x9F"
                  "e \xEF\xBF\xBD"));
  EXPECT_FALSE(IsValidUtf8("Caf\xE9"));
  // Bytes that are not valid UTF-8 are read as Windows-1252, while valid UTF-8 passes through
  // unchanged.
  EXPECT_EQ(TextBytesToUtf8("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(TextBytesToUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

TEST(Text, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(SameTextIgnoringCase("ThreadingModel", "threadingmodel"));
  // These are capital and small e acute; folding leaves non-ASCII bytes alone, so they differ.
  EXPECT_FALSE(SameTextIgnoringCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_LT(CompareTextIgnoringCase("abc", "ABD"), 0);
  EXPECT_TRUE(SameTextIgnoringCase(u"Pictavo.ImageBox", u"PICTAVO.IMAGEBOX"));
}

// A value quoted in a message: characters counted, not bytes, and a character never cut.
TEST(Text, AnExcerptKeepsWholeCharactersAndEscapesTheRest) {
  const std::string cafe = "caf\xC3\xA9";
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"", "\"\""},
      {std::string(32, 'a'), "\"" + std::string(32, 'a') + "\""},
      {std::string(33, 'a'), "\"" + std::string(32, 'a') + "...\""},
      {std::string(31, 'a') + cafe, "\"" + std::string(31, 'a') + "c...\""},
      {std::string(28, 'a') + cafe, "\"" + std::string(28, 'a') + cafe + "\""},
      {"tab\there \"q\" back\\slash", "\"tab\\x09here \\x22q\\x22 back\\x5Cslash\""},
      {"caf\xE9 \xC2\x85", "\"caf\\xE9 \\xC2\\x85\""},  // Windows-1252, a C1 control
      {std::string(2, '\0') + "x", "\"\\x00\\x00x\""},
  };
  // The limit is 32 characters. Thirty-one a's plus "café" is 35 characters, so it is cut after
  // the 'c'. Twenty-eight a's plus "café" is 33 bytes but 32 characters, so it is kept whole.
  // Quotes, backslashes, controls and invalid bytes are written as \xNN.
  for (const auto& c : cases) EXPECT_EQ(QuotedExcerpt(c.text), c.quoted) << c.text;
}

TEST(DateTime, CountsDaysFromTheEndOf1899) {
  struct Case {
    DateParts parts;
    double value;
  };
  // 1900-03-01 is 61: day 2 for January 1, plus 31 days of January and 28 of February.
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0},  // 1900 is no leap year
      {{2000, 2, 29, 12, 0, 0, 0}, 36585.5},
      {{2004, 5, 6, 10, 11, 12, 0}, 38113.0 + (10 * 3600 + 11 * 60 + 12) / 86400.0},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the time still counts forwards
      {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
      {{9999, 12, 31, 23, 59, 59, 999}, 2958465.0 + 86399999 / 86400000.0},
  };
  for (const Case& c : cases) {
    const double v = EncodeDateTime(c.parts);
    EXPECT_NEAR(v, c.value, 1e-9) << c.parts.year << "-" << c.parts.month << "-" << c.parts.day;
    // Decoding must give back every part. At 9999-12-31 23:59:59.999, a decode that rounded up
    // would roll into a year past 9999.
    const DateParts back = DecodeDateTime(v);
    EXPECT_EQ(back.year, c.parts.year);
    EXPECT_EQ(back.month, c.parts.month);
    EXPECT_EQ(back.day, c.parts.day);
    EXPECT_EQ(back.hour, c.parts.hour);
    EXPECT_EQ(back.minute, c.parts.minute);
    EXPECT_EQ(back.second, c.parts.second);
    EXPECT_EQ(back.millisecond, c.parts.millisecond);
  }
}

TEST(DateTime, InvalidPartsRaiseTheConversionError) {
  TDateTime v = 0;
  EXPECT_FALSE(TryEncodeDate(2004, 13, 6, v));
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  try {
    EncodeDateTime(DateParts{2004, 13, 6, 10, 11, 12, 0});
    // Reached only if no exception is thrown.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("is not a valid date and time"), std::string::npos);
  }
}

TEST(DateTime, IsoTextRoundTrip) {
  // A value with no fraction prints the date alone.
  EXPECT_EQ(DateTimeToIsoText(0), "1899-12-30");
  EXPECT_EQ(DateTimeToIsoText(38113.5), "2004-05-06 12:00:00");
  TDateTime v = 0;
  // Seconds may be left out, and noon on 2004-05-06 is 38113.5.
  ASSERT_TRUE(TryIsoTextToDateTime("2004-05-06 12:00", v));
  EXPECT_DOUBLE_EQ(v, 38113.5);
  EXPECT_FALSE(TryIsoTextToDateTime("2004-02-30", v));
  EXPECT_FALSE(TryIsoTextToDateTime("yesterday", v));
}

}  // namespace
