#include "app/metadata/exif_set_records.h"

#include <algorithm>

namespace metadata {

namespace {

// Longest value one EXIF attribute can carry: its segment in a JPEG file holds no more.
constexpr qsizetype kMaxExifValue = 65533;

// A line ends with LF, CR LF or the text; a CR before anything else is the line's.
bool AtLineEnd(QStringView text, qsizetype at) {
  if (at >= text.size()) return true;
  return text[at] == u'\n' ||
         (text[at] == u'\r' && (at + 1 == text.size() || text[at + 1] == u'\n'));
}

void SkipLineEnd(QStringView text, qsizetype& at) {
  if (at < text.size() && text[at] == u'\r') ++at;
  if (at < text.size() && text[at] == u'\n') ++at;
}

void SkipBlanks(QStringView text, qsizetype& at) {
  while (at < text.size() && text[at] == u' ') ++at;
}

// One field from `at`: blanks, then a quoted field ("" inside stands for one quote; line ends
// inside are the field's) or a bare one, up to the comma or the line's end. Null when a quote is
// not closed.
std::optional<QString> Field(QStringView text, qsizetype& at) {
  SkipBlanks(text, at);
  QString field;
  if (at < text.size() && text[at] == u'"') {
    for (++at;; ++at) {
      if (at >= text.size()) return std::nullopt;
      if (text[at] != u'"') {
        field += text[at];
      } else if (at + 1 < text.size() && text[at + 1] == u'"') {
        field += text[++at];
      } else {
        ++at;
        break;
      }
    }
    SkipBlanks(text, at);
  } else {
    const qsizetype start = at;
    while (!AtLineEnd(text, at) && text[at] != u',') ++at;
    field = text.sliced(start, at - start).toString();
    while (field.endsWith(u' ')) field.chop(1);
  }
  return field;
}

bool HoldsControlCharacter(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

}  // namespace

bool SkipBlankLine(QStringView text, qsizetype& at) {
  qsizetype end = at;
  while (!AtLineEnd(text, end) && text[end].isSpace()) ++end;
  if (!AtLineEnd(text, end)) return false;
  at = end;
  SkipLineEnd(text, at);
  return true;
}

std::optional<QString> ReadExifSetRecord(QStringView text, qsizetype& at, ExifSetRecord& record) {
  const std::optional<QString> attribute = Field(text, at);
  if (!attribute) return QStringLiteral("a quote is not closed");
  if (at >= text.size() || text[at] != u',') return QStringLiteral("it has one field, not two");
  ++at;
  SkipBlanks(text, at);
  const bool quoted = at < text.size() && text[at] == u'"';
  const std::optional<QString> value = Field(text, at);
  if (!value) return QStringLiteral("a quote is not closed");
  if (!AtLineEnd(text, at)) return QStringLiteral("it has more than two fields");
  SkipLineEnd(text, at);
  if (attribute->isEmpty()) return QStringLiteral("it names no attribute");
  // An entry without a value is written "": a bare field left empty is a record cut short.
  if (value->isEmpty() && !quoted) return QStringLiteral("its value is missing");
  // A value holds what an EXIF text can: line ends and tabs too, but no zero, which ends it.
  if (HoldsControlCharacter(*attribute) || value->contains(QChar(u'\0')))
    return QStringLiteral("it holds a control character");
  if (value->size() > kMaxExifValue)
    return QStringLiteral("the value is longer than %1 characters").arg(kMaxExifValue);
  record.attribute = *attribute;
  record.value = *value;
  return std::nullopt;
}

}  // namespace metadata
