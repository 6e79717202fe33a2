/*
 * Turns the token texts the user picks for output file names into text. Each token is looked up in
 * a fixed table by its text and by the list it was picked from (naming, separator or counter).
 * Resolve then reads the answer from the image box control, the source file's facts or the clock.
 * Dates and times come out in a dotted month.day.year form that uses no path-breaking characters.
 * Every naming token resolves to empty text while the control has no image loaded.
 */
#include "app/output/naming_tokens.h"

#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/metadata/metadata_tables.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/datetime.h"
#include "platform/com/control_host.h"

namespace output {
namespace {

using pictavo::ax::ImageBoxProxy;

// What a token stands for; Literal entries yield their own text.
enum class Meaning {
  // Also what MeaningOf returns for any text the table lacks in the asked list, so such text
  // passes through as it stands.
  Literal,
  Nothing,
  WhiteSpace,
  ResultingResolution,
  ResultingSize,
  TodayDateTime,
  TodayDate,
  SourceResolution,
  SourceSize,
  SourceCreated,
  SourceModified,
  SourceAccessed,
  ExifDescription,
  ExifArtist,
  ExifDate,
  ExifDateTime,
  ExifMake,
  ExifModel,
  ExifMakeModel,
  ExifDimensions,
  IptcHeadline,
  IptcCaption,
  IptcAuthor,
  IptcCreated,
  IptcReleased,
  IptcReferenceDate,
  IptcReferenceNumber,
};

// One table row: the displayed text, the list it belongs to, and what it resolves to.
struct Token {
  const char* text;
  TokenList list;
  Meaning meaning;
};

// clang-format off
constexpr std::array<Token, 37> kTokens{{
    {"[No Prefix]", TokenList::Naming, Meaning::Nothing},
    {"[Resulting resolution]", TokenList::Naming, Meaning::ResultingResolution},
    {"[Resulting size]", TokenList::Naming, Meaning::ResultingSize},
    {"[Date Today-Time]", TokenList::Naming, Meaning::TodayDateTime},
    {"[Date Today]", TokenList::Naming, Meaning::TodayDate},
    {"[Source resolution]", TokenList::Naming, Meaning::SourceResolution},
    {"[Source size]", TokenList::Naming, Meaning::SourceSize},
    {"[Source Date Created]", TokenList::Naming, Meaning::SourceCreated},
    {"[Source Date Modified]", TokenList::Naming, Meaning::SourceModified},
    {"[Source Date Accessed]", TokenList::Naming, Meaning::SourceAccessed},
    {"[EXIF Image Description]", TokenList::Naming, Meaning::ExifDescription},
    {"[EXIF Artist]", TokenList::Naming, Meaning::ExifArtist},
    {"[EXIF Date]", TokenList::Naming, Meaning::ExifDate},
    {"[EXIF Date-Time]", TokenList::Naming, Meaning::ExifDateTime},
    {"[EXIF Make]", TokenList::Naming, Meaning::ExifMake},
    {"[EXIF Model]", TokenList::Naming, Meaning::ExifModel},
    {"[EXIF Make & Model]", TokenList::Naming, Meaning::ExifMakeModel},
    {"[EXIF X-Y Dimension]", TokenList::Naming, Meaning::ExifDimensions},
    {"[IPTC Headline]", TokenList::Naming, Meaning::IptcHeadline},
    {"[IPTC Caption]", TokenList::Naming, Meaning::IptcCaption},
    {"[IPTC Author]", TokenList::Naming, Meaning::IptcAuthor},
    {"[IPTC Date Created]", TokenList::Naming, Meaning::IptcCreated},
    {"[IPTC Date Released]", TokenList::Naming, Meaning::IptcReleased},
    {"[IPTC Ref. Date]", TokenList::Naming, Meaning::IptcReferenceDate},
    {"[IPTC Ref. Number]", TokenList::Naming, Meaning::IptcReferenceNumber},
    {"_", TokenList::Separator, Meaning::Literal},
    {"-", TokenList::Separator, Meaning::Literal},
    {"=", TokenList::Separator, Meaning::Literal},
    {",", TokenList::Separator, Meaning::Literal},
    {".", TokenList::Separator, Meaning::Literal},
    {";", TokenList::Separator, Meaning::Literal},
    {"!", TokenList::Separator, Meaning::Literal},
    {"AND", TokenList::Separator, Meaning::Literal},
    {"[WhiteSpace]", TokenList::Separator, Meaning::WhiteSpace},
    {"[No Separator]", TokenList::Separator, Meaning::Nothing},
    {"[Starting 1]", TokenList::Counter, Meaning::Literal},
    {"[Starting 1001]", TokenList::Counter, Meaning::Literal},
}};

// The output extensions "[Resulting size]" can ask the control about, with their format codes.
struct SizeFormat {
  const char* extension;
  uint8_t format;
};
// Matched by exact, case-sensitive text, so "TIF" finds no entry; several extensions share one
// code, which is handed to the control as its graphics format.
constexpr SizeFormat kSizeFormats[] = {
    {"tif", 7}, {"tiff", 7}, {"pdf", 8}, {"jpg", 2}, {"jpeg", 2}, {"jpe", 2}, {"psd", 6},
    {"pcx", 3}, {"wbmp", 5}, {"wap", 5}, {"wbm", 5}, {"bmp", 0}, {"gif", 1}, {"png", 4},
};
// clang-format on

std::function<QDateTime()>& Clock() {
  // Empty until SetNamingClock fills it; while empty, Now falls back to the system's current time.
  static std::function<QDateTime()> clock;
  return clock;
}

QDateTime Now() {
  return Clock() ? Clock()() : QDateTime::currentDateTime();
}

Meaning MeaningOf(const QString& token, TokenList list) {
  // The list takes part in the match, so "[No Prefix]" is Nothing only in the naming list; given
  // as a separator, it falls through as Literal text.
  const auto found = std::find_if(kTokens.begin(), kTokens.end(), [&](const Token& entry) {
    return entry.list == list && token == QLatin1String(entry.text);
  });
  return found == kTokens.end() ? Meaning::Literal : found->meaning;
}

QString Text(const plat::com::Bstr& value) {
  return QString::fromStdString(value.Utf8());
}

std::string Utf8(const QString& text) {
  return text.toStdString();
}

QString ResultingSize(const ImageBoxProxy& box, const QString& ext) {
  const auto found = std::ranges::find_if(
      kSizeFormats, [&](const SizeFormat& f) { return ext == QLatin1String(f.extension); });
  // An extension outside the table gives no size text rather than an error.
  if (found == std::end(kSizeFormats)) return {};
  const int32_t bytes = box.NewFileSize(pictavo::ax::TxGraphicsFormat{found->format});
  // Rounds kilobytes to the nearest whole, with halves going to the even neighbour: 1536 bytes
  // gives "2Kb" and 2560 bytes also gives "2Kb".
  return QString::number(static_cast<int64_t>(std::nearbyint(bytes / 1024.0))) + "Kb";
}

// EXIF marks a date it does not know by keeping the colons and filling the numbers with zeros or
// blanks; such a date names no day, so it gives no text rather than an error report.
bool IsUnknownExifDate(const QString& value) {
  static constexpr QLatin1String kShape("nnnn:nn:nn nn:nn:nn");
  // The shape has 19 characters; each 'n' may be a '0' or a blank, and every other character must
  // match, so both "0000:00:00 00:00:00" and a string of blanks and colons in that pattern count
  // as unknown.
  if (value.size() != kShape.size()) return false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar want = kShape.at(i), got = value.at(i);
    if (want == QLatin1Char('n') ? (got != QLatin1Char('0') && got != QLatin1Char(' '))
                                 : got != want)
      return false;
  }
  return true;
}

QString ExifDate(const ImageBoxProxy& box, bool withTime) {
  const int32_t count = box.get_ExifCount();
  if (count == 0) return {};
  // Only the first EXIF entry the metadata tables class as a date is used; later date entries are
  // never read.
  for (int32_t index = 0; index < count; ++index) {
    if (!metadata::fncIsEXIFDateAttribute(Text(box.get_ExifName(index)))) continue;
    const QString value = Text(box.get_ExifValueByIndex(index));
    // An unknown date yields empty text instead of falling back to the clock.
    if (IsUnknownExifDate(value)) return {};
    const QDateTime date = FromAutomationDate(box.ExifStringToDate(Utf8(value.trimmed())).value);
    return withTime ? NamingDateTime(date) : NamingDate(date);
  }
  // Reached only when EXIF entries exist but none is a date, so the name still gets a date,
  // today's.
  return withTime ? NamingDateTime(Now()) : NamingDate(Now());
}

QString ExifPair(const ImageBoxProxy& box, const char* first, const char* joint,
                 const char* second) {
  const QString pair = Text(box.get_ExifValueByName(std::string(first))) + joint +
                       Text(box.get_ExifValueByName(std::string(second)));
  // With both values empty or blank, only the joint is left, and the pair becomes empty text; with
  // one value present it is kept, as in "Make-".
  return pair.trimmed() == QLatin1String(joint) ? QString() : pair;
}

QString ExifValue(const ImageBoxProxy& box, const char* name) {
  return Text(box.get_ExifValueByName(std::string(name)));
}

QString SourceFact(const QString& sourcePath, Meaning meaning) {
  // The file facts object is shared; pointing it at this path replaces whatever file it described
  // before.
  shell::clsFileInfo& facts = shell::gobjFileInfo();
  facts.FilePath(sourcePath);
  switch (meaning) {
    case Meaning::SourceSize:
      return facts.fSizeFormated(0);
    case Meaning::SourceCreated:
      return NamingDateTime(facts.DateCreatedValue());
    case Meaning::SourceModified:
      return NamingDateTime(facts.DateModifiedValue());
    // Only SourceAccessed reaches here, because Resolve passes this function nothing but the four
    // source facts.
    default:
      return NamingDateTime(facts.DateAccessedValue());
  }
}

QString IptcText(const ImageBoxProxy& box, Meaning meaning) {
  // A missing IPTC block gives empty text for every IPTC token, dates included.
  if (!plat::com::IsTrue(box.get_HasFileInfo())) return {};
  switch (meaning) {
    case Meaning::IptcHeadline:
      return Text(box.get_FFO_Headline());
    case Meaning::IptcCaption:
      return Text(box.get_FFO_Caption());
    case Meaning::IptcAuthor:
      return Text(box.get_FFO_Author());
    case Meaning::IptcCreated:
      return NamingDateTime(FromAutomationDate(box.get_FFO_DateCreated().value));
    case Meaning::IptcReleased:
      return NamingDateTime(FromAutomationDate(box.get_FFO_DateReleased().value));
    case Meaning::IptcReferenceDate:
      return NamingDateTime(FromAutomationDate(box.get_FFO_ReferenceDate().value));
    default:
      return Text(box.get_FFO_ReferenceNumber());
  }
}

QString Resolve(plat::com::ControlHost& control, const QString& token, const QString& sourcePath,
                const QString& ext) {
  const ImageBoxProxy box(control.Dispatch());
  if (!plat::com::IsTrue(box.get_ImageLoaded())) return {};
  // Read before the token is known, so every token pays for the two property reads.
  const int32_t width = box.get_ImageWidth(), height = box.get_ImageHeight();
  const Meaning meaning = MeaningOf(token, TokenList::Naming);
  switch (meaning) {
    case Meaning::Nothing:
      return {};
    case Meaning::ResultingResolution:
      return QString::number(width) + "x" + QString::number(height);
    case Meaning::ResultingSize:
      return ResultingSize(box, ext);
    case Meaning::TodayDateTime:
      return NamingDateTime(Now());
    case Meaning::TodayDate:
      return NamingDate(Now());
    case Meaning::SourceResolution:
      // The source resolution is kept as a property of the control host under kContainerTag; it is
      // not read from the image.
      return control.property(kContainerTag).toString();
    case Meaning::SourceSize:
    case Meaning::SourceCreated:
    case Meaning::SourceModified:
    case Meaning::SourceAccessed:
      return SourceFact(sourcePath, meaning);
    case Meaning::ExifDescription:
      return ExifValue(box, "ImageDescription");
    case Meaning::ExifArtist:
      return ExifValue(box, "Artist");
    case Meaning::ExifDate:
    case Meaning::ExifDateTime:
      return ExifDate(box, meaning == Meaning::ExifDateTime);
    case Meaning::ExifMake:
      return ExifValue(box, "Make");
    case Meaning::ExifModel:
      return ExifValue(box, "Model");
    case Meaning::ExifMakeModel:
      return ExifPair(box, "Make", "-", "Model");
    case Meaning::ExifDimensions:
      return ExifPair(box, "PixelXDimension", "x", "PixelYDimension");
    case Meaning::IptcHeadline:
    case Meaning::IptcCaption:
    case Meaning::IptcAuthor:
    case Meaning::IptcCreated:
    case Meaning::IptcReleased:
    case Meaning::IptcReferenceDate:
    case Meaning::IptcReferenceNumber:
      return IptcText(box, meaning);
    // Counter tokens and any unlisted text land here and go into the name unchanged.
    default:
      return token;
  }
}

QString DatePart(const QDate& date) {
  // The month and day are not padded but the year is padded to four digits, so month 3, day 5 and
  // year 987 give "3.5.0987".
  return QStringLiteral("%1.%2.%3")
      .arg(date.month())
      .arg(date.day())
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace

QStringList TokensOf(TokenList list) {
  // Keeps table order: 25 naming entries, 10 separators and 2 counters.
  QStringList texts;
  for (const Token& entry : kTokens)
    if (entry.list == list) texts << QString::fromLatin1(entry.text);
  return texts;
}

QString fncSeparatorText(const QString& token) {
  switch (MeaningOf(token, TokenList::Separator)) {
    case Meaning::WhiteSpace:
      return QStringLiteral(" ");
    case Meaning::Nothing:
      return {};
    default:
      // Ordinary separators and any text not in the separator list are returned as they are.
      return token;
  }
}

QString fncRetrieveNamingString(plat::com::ControlHost& control, const QString& token,
                                const QString& sourcePath, const QString& ext) {
  // Resolve runs inside shell::Trap, tagged with this routine's identity.
  return shell::Trap(shell::Routine::fncRetrieveNamingString,
                     [&] { return Resolve(control, token, sourcePath, ext); });
}

QString NamingDate(const QDateTime& value) {
  return DatePart(value.date());
}

QString NamingDateTime(const QDateTime& value) {
  const QTime time = value.time();
  // Maps the 24-hour clock onto 12 hours: hour 0 gives 12 AM, hour 12 gives 12 PM and hour 13
  // gives 1 PM. Minutes and seconds are padded to two digits, so 13:07:05 becomes "1.07.05 PM".
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return DatePart(value.date()) + QStringLiteral(" %1.%2.%3 %4")
                                      .arg(hour12)
                                      .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                      .arg(time.second(), 2, 10, QLatin1Char('0'))
                                      .arg(time.hour() < 12 ? "AM" : "PM");
}

QDateTime FromAutomationDate(double date) {
  // Splits the automation date number into calendar and clock parts, which become a QDateTime in
  // local time.
  const plat::DateParts parts = plat::DecodeDateTime(date);
  return QDateTime(QDate(parts.year, parts.month, parts.day),
                   QTime(parts.hour, parts.minute, parts.second));
}

void SetNamingClock(std::function<QDateTime()> clock) {
  // Passing an empty function makes Now fall back to the system clock again.
  Clock() = std::move(clock);
}

}  // namespace output
