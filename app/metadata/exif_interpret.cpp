/*
 * Turns raw EXIF attribute values and names, both given as text, into the forms the metadata lists
 * show. fncEXIFInterpret first looks the name up in the table of whole-number codes and otherwise
 * computes a form from rationals "n/d", from powers of 2 or √2, or from fixed lists of accepted
 * spellings. fncFormattedAttributed gives a display name from the exact-name table, or breaks a
 * listed name at its word boundaries. An empty result means no readable form is known; ShowRead
 * then falls back to the raw attribute name. Numbers are always parsed with the C locale, so the
 * user's locale never changes what is read.
 */
#include "app/metadata/exif_interpret.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

#include "app/shell/errors.h"

namespace metadata {

namespace {

// A number in the program's own forms: blanks round it allowed, "." as decimal separator.
std::optional<double> ToNumber(const QString& text) {
  bool ok = false;
  // The C locale fixes "." as the decimal separator whatever the user's settings. " 2.5 " reads as
  // 2.5, while "2,5" fails and gives no number.
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A whole number as a conversion to a 32-bit integer gives it: halves round to even, and a
// value out of range does not convert.
std::optional<int32_t> ToWhole(const QString& text) {
  const std::optional<double> value = ToNumber(text);
  if (!value) return std::nullopt;
  const double whole = std::nearbyint(*value);
  // The range test is made on the rounded double before the cast, because casting an out-of-range
  // double to int32_t is undefined behaviour. For example 3e9 gives no number rather than a
  // wrapped one.
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(whole);
}

// A double as the program writes it: at most 15 significant digits, no trailing zeros; an
// overflow gives no text.
QString Written(double value) {
  if (!std::isfinite(value)) return {};
  // The 'G' format drops trailing zeros and switches to exponent form for large or small
  // magnitudes. For example 1.0/3 gives "0.333333333333333".
  return QString::number(value, 'G', 15);
}

double RoundedToOneDecimal(double value) {
  // Scaling by ten, rounding and scaling back keeps one decimal: 5.657 becomes 56.57, then 57,
  // then 5.7.
  return std::nearbyint(value * 10) / 10;
}

struct Rational {
  double n = 0;
  double d = 0;
  // A zero divisor gives no number (the caller shows the raw value).
  std::optional<double> Quotient() const {
    if (d == 0) return std::nullopt;
    return n / d;
  }
};

Rational RationalOf(const QString& value) {
  // Both parts are read as whole numbers, so "10/3" gives 10 and 3. A value with no slash gives
  // numerator 0, and the whole text as denominator, so "5" gives 0 and 5.
  return {static_cast<double>(fncRationalNumerator(value)),
          static_cast<double>(fncRationalDenominator(value))};
}

QString WithUnit(std::optional<double> number, const QString& prefix, const QString& suffix) {
  // Empty when there is no number or when Written gives no text, so the caller never sees a bare
  // prefix or unit.
  if (!number) return {};
  const QString text = Written(*number);
  return text.isEmpty() ? QString() : prefix + text + suffix;
}

QString ExposureTime(const QString& value) {
  const Rational r = RationalOf(value);
  // A zero numerator would divide by zero in the reciprocal below. So 0/0 gives nothing and 0 over
  // anything else gives the fixed text.
  if (r.n == 0) return r.d == 0 ? QString() : QStringLiteral("1s");
  // The time shows as a reciprocal: "10/2500" gives 2500/10 = 250, shown as "1/250 s".
  return WithUnit(r.d / r.n, QStringLiteral("1/"), QStringLiteral(" s"));
}

QString ExposureBias(const QString& value) {
  const std::optional<double> bias = RationalOf(value).Quotient();
  if (!bias) return {};
  // Always two decimals: "-2/3" gives -0.666…, shown as "-0.67 EV". A zero divisor gives empty.
  return QString::number(*bias, 'f', 2) + QStringLiteral(" EV");
}

QString PowerOf(double base, const QString& value, const QString& prefix, const QString& suffix) {
  const std::optional<double> exponent = RationalOf(value).Quotient();
  if (!exponent) return {};
  // The exponent is the rational's quotient. An aperture "5/1" gives √2⁵ ≈ 5.657, rounded to 5.7,
  // shown as "f/5.7". A shutter speed "8/1" gives 2⁸ = 256, shown as "1/256 s".
  return WithUnit(RoundedToOneDecimal(std::pow(base, *exponent)), prefix, suffix);
}

QString ExifVersion(const QString& value) {
  // "30,32,32,30": the second and third bytes' digits are the major and minor version.
  if (value.size() < 8) return {};
  // Characters 4 and 7 are the second digit of the second and third groups: "30,32,32,30" gives
  // "2.2". The length guard makes shorter text give empty instead of a lone ".".
  return value.mid(4, 1) + QStringLiteral(".") + value.mid(7, 1);
}

QString FlashPixVersion(const QString& value) {
  static const QStringList kVersionOne = {
      QStringLiteral("30,31,30,30"), QStringLiteral("30,30,31,30"), QStringLiteral("30,30,30,31"),
      QStringLiteral("31,30,30,30")};
  // Only an exact match, after trimming, against one of the four listed spellings gives a version.
  // Anything else is empty and shows raw.
  return kVersionOne.contains(value.trimmed()) ? QStringLiteral("1.0") : QString();
}

QString ComponentsConfiguration(const QString& value) {
  static const QStringList kRgb = {QStringLiteral("04,05,06,00"), QStringLiteral("00,06,05,04"),
                                   QStringLiteral("00,04,05,06"), QStringLiteral("04,05,06"),
                                   QStringLiteral("06,05,04")};
  static const QStringList kYCrCb = {QStringLiteral("01,02,03,00"), QStringLiteral("00,03,02,01"),
                                     QStringLiteral("00,01,02,03"), QStringLiteral("01,02,03"),
                                     QStringLiteral("03,02,01")};
  static const QStringList kSingle = {QStringLiteral("Does not exist"),
                                      QStringLiteral("Y"),
                                      QStringLiteral("Cr"),
                                      QStringLiteral("Cb"),
                                      QStringLiteral("Red"),
                                      QStringLiteral("Green"),
                                      QStringLiteral("Blue")};
  const QString trimmed = value.trimmed();
  if (kRgb.contains(trimmed)) return QStringLiteral("RGB");
  if (kYCrCb.contains(trimmed)) return QStringLiteral("YCrCb");
  // The code is "0" followed by the list position, so "00" to "06" pick entries in order: "03"
  // gives the fourth entry, "Cb". The order of kSingle therefore matters.
  for (qsizetype i = 0; i < kSingle.size(); ++i)
    if (trimmed == QStringLiteral("0%1").arg(i)) return kSingle[i];
  return {};
}

// An attribute whose whole-number value names one of a few texts.
struct Enumeration {
  const char* name;
  std::initializer_list<std::pair<int32_t, const char*>> texts;
  const char* otherwise = nullptr;  // the text of any number not listed, if the table has one
};

// clang-format off
const Enumeration kEnumerations[] = {
    {"Orientation", {{1, "Upper Left"}, {2, "Upper Right"}, {3, "Bottom Right"}, {4, "Bottom Left"},
                     {5, "Left Upper"}, {6, "Right Upper"}, {7, "Right bottom"}, {8, "Left bottom"}}},
    {"ResolutionUnit", {{1, "No unit"}, {2, "Inches"}, {3, "Centimeters"}}},
    {"YCbCrPositioning", {{1, "Center of pixel array"}, {2, "Datum point(co-sited)"}}},
    {"ExposureProgram", {{1, "Manual control"}, {2, "Normal program"}, {3, "Aperture priority"},
                         {4, "Shutter priority"}, {5, "Program creative (slow program)"},
                         {6, "Program action(high-speed program)"}, {7, "Portrait mode"},
                         {8, "Landscape mode"}}},
    {"MeteringMode", {{0, "Unknown"}, {1, "Average"}, {2, "Center weighted average"}, {3, "Spot"},
                      {4, "Multi-spot"}, {5, "Multi-segment"}, {6, "Partial"}, {255, "Other"}}},
    {"LightSource", {{0, "Unknown"}, {1, "Daylight"}, {2, "Fluorescent"}, {3, "Tungsten"},
                     {4, "Flash"}, {9, "Fine weather"}, {10, "Cloudy weather"}, {11, "Shade"},
                     {12, "Daylight fluorescent (D 5700-7100K)"},
                     {13, "Day white fluorescent (N 4600-5400K)"},
                     {14, "Cool white fluorescent (W 3900-4500K)"},
                     {15, "White fluorescent (WW 3200-3700K)"}, {17, "Standard light A"},
                     {18, "Standard light B"}, {19, "Standard light C"}, {20, "D55"}, {21, "D65"},
                     {22, "D75"}, {23, "D50"}, {24, "ISO studio tungesten"},
                     {255, "Other light source"}}},
    {"ColorSpace", {{1, "sRGB"}, {65535, "Uncalibrated"}}},
    {"SceneType", {{1, "Directly photographed image"}}, "Unknown"},
    {"FileSource", {{0, "DSC (Digital Still Camera)"}, {3, "DSC (Digital Still Camera)"}}, "Other"},
    {"CustomRendered", {{0, "Normal process"}, {1, "Custom process"}}},
    {"ExposureMode", {{0, "Easy Shooting"}, {1, "Program"}, {2, "Tv-priority"}, {3, "Av-priority"},
                      {4, "Manual"}, {5, "A-DEP"}}},
    {"WhiteBalance", {{0, "Auto"}, {1, "Sunny"}, {2, "Cloudy"}, {3, "Tungsten"}, {4, "Fluorescent"},
                      {5, "Flash"}, {6, "Custom"}}},
    {"SceneCaptureType", {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night Scene"}}},
    {"Contrast", {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}},
    {"Saturation", {{0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"}}},
    {"Sharpness", {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}},
    {"ISOSpeedRatings", {{0, "See ISOSpeedRatings Tag"}, {15, "Auto"}, {16, "50"}, {17, "100"},
                         {18, "200"}, {19, "400"}}},
    {"SensingMethod", {{1, "Not defined"}, {2, "One-chip color area sensor"},
                       {3, "Two-chip color area sensor"}, {4, "Three-chip color area sensor"},
                       {5, "Color sequential area sensor"}, {7, "Trilinear sensor"},
                       {8, "Color sequential linear sensor"}}},
    {"GainControl", {{0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"},
                     {4, "High gain down"}}},
    {"SubjectDistanceRange", {{0, "Unknown"}, {1, "Macro"}, {2, "Close view"}, {3, "Distant view"}}},
    {"FocalPlaneResolutionUnit", {{1, "pixels"}, {2, "dpi"}, {3, "dpcm"}}},
    {"NewSubfileType", {{1, "Reduced Resolution"}, {2, "Single Page"}, {4, "Transparency Mask"}}},
    {"SubfileType", {{1, "Full Resolution"}, {2, "Reduced Resolution"}, {3, "Single Page"}}},
    {"Compression", {{1, "Uncompressed"}, {2, "CCITT Group3"}, {3, "CCITT T4"}, {4, "CCITT T6"},
                     {5, "LZW"}, {6, "JPEG"}, {32773, "PackBits"}}},
    {"PhotometricInterpretation", {{0, "WhiteIsZero"}, {1, "BlackIsZero"}, {2, "RGB"},
                                   {3, "RGB Palette"}, {4, "Transparency Mask"}, {5, "CMYK"},
                                   {6, "YCbCr"}, {8, "CIELab"}}},
    {"Threshholding", {{1, "No Dithering"}, {2, "Ordered Dither"}, {3, "Randomized"}}},
    {"FillOrder", {{1, "Low in High"}, {2, "High in Low"}}},
    {"PlanarConfiguration", {{1, "Chunky"}, {2, "Planar"}}},
    {"Flash", {{0, "Flash did not fire"}, {1, "Flash fired"}, {5, "Strobe return light not detected"},
               {7, "Strobe return light detected"}, {9, "Flash fired, compulsory flash mode"},
               {13, "Flash fired, compulsory flash mode, return light not detected"},
               {15, "Flash fired, compulsory flash mode, return light detected"},
               {16, "Flash did not fire, compulsory flash mode"},
               {24, "Flash did not fire, auto mode"}, {25, "Flash fired, auto mode"},
               {29, "Flash fired, auto mode, return light not detected"},
               {31, "Flash fired, auto mode, return light detected"}, {32, "No flash function"},
               {65, "Flash fired, red-eye reduction mode"},
               {69, "Flash fired, red-eye reduction mode, return light not detected"},
               {71, "Flash fired, red-eye reduction mode, return light detected"},
               {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
               {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not "
                    "detected"},
               {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light "
                    "detected"},
               {89, "Flash fired, auto mode, red-eye reduction mode"},
               {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
               {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"}}},
};
// clang-format on

const Enumeration* EnumerationOf(const QString& name) {
  // The search is linear and case-sensitive, and the first table with the name wins. A name
  // spelled in another case finds no table and goes on to Computed.
  for (const Enumeration& table : kEnumerations)
    if (name == QLatin1String(table.name)) return &table;
  return nullptr;
}

// A value that is not a whole number shows raw.
QString Enumerated(const Enumeration& table, const QString& value) {
  // Codes are compared after rounding, so "6" and "6.4" both give Orientation's "Right Upper".
  const std::optional<int32_t> number = ToWhole(value);
  if (!number) return {};
  for (const auto& [code, text] : table.texts)
    if (code == *number) return QString::fromLatin1(text);
  // An unlisted code gives the table's catch-all text where there is one: SceneType "2" gives
  // "Unknown". Otherwise it gives empty, so the raw value shows.
  return table.otherwise ? QString::fromLatin1(table.otherwise) : QString();
}

QString Computed(const QString& name, const QString& value) {
  // Names are matched exactly. None of these names has an enumeration table, so each reaches this
  // chain only from fncEXIFInterpret's fallback.
  if (name == u"ExposureTime") return ExposureTime(value);
  if (name == u"FNumber") return WithUnit(RationalOf(value).Quotient(), QStringLiteral("f/"), {});
  if (name == u"ExposureBiasValue") return ExposureBias(value);
  if (name == u"MaxApertureValue" || name == u"ApertureValue")
    return PowerOf(std::sqrt(2.0), value, QStringLiteral("f/"), {});
  if (name == u"ShutterSpeedValue")
    return PowerOf(2.0, value, QStringLiteral("1/"), QStringLiteral(" s"));
  if (name == u"FocalLength")
    return WithUnit(RationalOf(value).Quotient(), {}, QStringLiteral(" mm"));
  // Only the numerator is shown and the denominator is ignored: "400/1" gives "400". Unreadable
  // text gives "0".
  if (name == u"ExposureIndex" || name == u"CompressedBitsPerPixel")
    return QString::number(fncRationalNumerator(value));
  // The ratio is not reduced: "20/10" gives "20:10". A value with no slash gives "0:" followed by
  // the whole value.
  if (name == u"DigitalZoomRatio")
    return QStringLiteral("%1:%2")
        .arg(fncRationalNumerator(value))
        .arg(fncRationalDenominator(value));
  // The value is appended as it stands, unparsed, so even an empty value gives " mm".
  if (name == u"FocalLengthIn35mmFilm") return value + QStringLiteral(" mm");
  if (name == u"ExifVersion") return ExifVersion(value);
  if (name == u"FlashPixVersion") return FlashPixVersion(value);
  if (name == u"ComponentsConfiguration") return ComponentsConfiguration(value);
  // Any other name gives empty, and the raw value is shown.
  return {};
}

// The names whose display name is not made by breaking them at word boundaries.
// clang-format off
const std::pair<const char*, const char*> kExactNames[] = {
    {"CFARepeatPatternDim", "CFA Repeat Pattern Dimension"}, {"FNumber", "F-Number"},
    {"DateTime", "Date/Time"}, {"DateTimeOriginal", "Date/Time Original"},
    {"DateTimeDigitized", "Date/Time Digitized"}, {"CompressedBitsPerPixel", "Compressed BPP"},
    {"MaxApertureValue", "Max. Aperture Value"}, {"SubSecTime", "Sub-Second Time"},
    {"SubSecTimeOriginal", "Sub-Second Time Original"},
    {"SubSecTimeDigitized", "Sub-Second Time Digitized"},
    {"FocalLengthIn35mmFilm", "FocalLength In 35mm Film"},
    {"YCbCrCoefficients", "YCbCr Coefficients"}, {"YCbCrSubSampling", "YCbCr SubSampling"},
    {"YCbCrPositioning", "YCbCr Positioning"}, {"ReferenceBlackWhite", "Reference Black/White"},
};

// Only the names listed here, or in kExactNames, get a display name. Every other name gives empty
// from fncFormattedAttributed.
const char* const kWordBrokenNames[] = {
    "CFAPattern", "BatteryLevel", "ExposureTime", "ExifOffset", "InterColorProfile",
    "ExposureProgram", "SpectralSensitivity", "ISOSpeedRatings", "ExifVersion",
    "ComponentsConfiguration", "ShutterSpeedValue", "ApertureValue", "BrightnessValue",
    "ExposureBiasValue", "SubjectDistance", "MeteringMode", "LightSource", "FocalLength",
    "SubjectArea", "MakerNote", "UserComment", "FlashPixVersion", "ColorSpace", "ExifImageWidth",
    "ExifImageLength", "RelatedAudioFile", "InteroperabilityOffset", "FlashEnergy",
    "SpatialFrequencyResponse", "FocalPlaneXResolution", "FocalPlaneYResolution",
    "FocalPlaneResolutionUnit", "SubjectLocation", "ExposureIndex", "SensingMethod", "FileSource",
    "SceneType", "CustomRendered", "ExposureMode", "WhiteBalance", "DigitalZoomRatio",
    "SceneCaptureType", "GainControl", "DeviceSettingDescription", "SubjectDistanceRange",
    "ImageUniqueID", "NewSubfileType", "SubfileType", "BitsPerSample", "PhotometricInterpretation",
    "FillOrder", "ImageDescription", "StripOffsets", "SamplesPerPixel", "RowsPerStrip",
    "StripByteCounts", "XResolution", "YResolution", "PlanarConfiguration", "ResolutionUnit",
    "PageNumber", "TransferFunction", "WhitePoint", "PrimaryChromaticities", "ColorMap",
    "JPEGInterchangeFormat", "JPEGInterchangeFormatLength", "GPSInfo", "PixelXDimension",
    "PixelYDimension",
};
// clang-format on

// A blank before each capital that starts a word: after a lower-case letter or a digit, and
// before the last capital of a run when a lower-case letter follows it ("ISOSpeed").
QString BrokenAtWords(const QString& name) {
  QString shown;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    // The first character never gets a blank, so there is no leading space. Lower-case letters and
    // digits never get one either.
    if (i > 0 && c.isUpper()) {
      const QChar before = name[i - 1];
      const bool afterLowerOrDigit = before.isLower() || before.isDigit();
      // For "ISOSpeedRatings" the "S" before "p" ends the capital run and takes a blank, giving
      // "ISO Speed Ratings". "FocalPlaneXResolution" becomes "Focal Plane X Resolution", and
      // "GPSInfo" becomes "GPS Info".
      const bool endsCapitalRun = before.isUpper() && i + 1 < name.size() && name[i + 1].isLower();
      if (afterLowerOrDigit || endsCapitalRun) shown += u' ';
    }
    shown += c;
  }
  return shown;
}

}  // namespace

int32_t fncRationalNumerator(const QString& value) {
  // The numerator is the text before the last slash, with blanks allowed, so "-3/2" gives -3. No
  // slash, or text that does not read as a whole number, gives 0, which cannot be told apart from
  // a real zero.
  const qsizetype slash = value.lastIndexOf(u'/');
  if (slash < 0) return 0;
  return ToWhole(value.left(slash)).value_or(0);
}

int32_t fncRationalDenominator(const QString& value) {
  // When there is no slash, lastIndexOf gives -1, so mid starts at 0 and the whole text is read:
  // "250" gives 250. Unreadable text gives 0.
  return ToWhole(value.mid(value.lastIndexOf(u'/') + 1)).value_or(0);
}

QString fncEXIFInterpret(const QString& name, const QString& value) {
  // The activity text is set before any lookup, with the name and value cut down by
  // shell::Excerpt.
  shell::gstrCurrentActivity = QStringLiteral("Read exif attribute - '") + shell::Excerpt(name) +
                               QStringLiteral("' with Value '") + shell::Excerpt(value) +
                               QStringLiteral("' and interpret it to readable format");
  // An enumerated name never reaches Computed, even when Enumerated gives empty for a code it does
  // not list.
  if (const Enumeration* table = EnumerationOf(name)) return Enumerated(*table, value);
  return Computed(name, value);
}

QString fncFormattedAttributed(const QString& name) {
  shell::SetActivity(shell::Activity::FormattingExifAttributeName);
  // The exact names are checked first, so a name in kExactNames is never broken at word
  // boundaries.
  for (const auto& [raw, shown] : kExactNames)
    if (name == QLatin1String(raw)) return QString::fromLatin1(shown);
  const bool known = std::any_of(std::begin(kWordBrokenNames), std::end(kWordBrokenNames),
                                 [&](const char* raw) { return name == QLatin1String(raw); });
  // A name found in neither table gives empty; ShowRead then uses the raw attribute name for the
  // row.
  return known ? BrokenAtWords(name) : QString();
}

}  // namespace metadata
