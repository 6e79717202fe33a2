#include "app/metadata/exif_set_records.h"

namespace metadata {

namespace {

// Longest value one EXIF attribute can carry: its segment in a JPEG file holds no more.
constexpr qsizetype kMaxExifValue = 65533;

// One field of a record line from `at`: blanks, then a quoted field ("" inside stands for one
// quote) or a bare one, up to the comma or the line's end. Null when a quote is not closed.
std::optional<QString> Field(const QString& line, qsizetype& at) {
  while (at < line.size() && line[at] == u' ') ++at;
  QString field;
  if (at < line.size() && line[at] == u'"') {
    for (++at;; ++at) {
      if (at >= line.size()) return std::nullopt;
      if (line[at] != u'"') {
        field += line[at];
      } else if (at + 1 < line.size() && line[at + 1] == u'"') {
        field += line[++at];
      } else {
        ++at;
        break;
      }
    }
    while (at < line.size() && line[at] == u' ') ++at;
  } else {
    const qsizetype start = at;
    while (at < line.size() && line[at] != u',') ++at;
    field = line.mid(start, at - start);
    while (field.endsWith(u' ')) field.chop(1);
  }
  return field;
}

}  // namespace

std::optional<QString> ParseExifSetRecord(const QString& line, ExifSetRecord& record) {
  qsizetype at = 0;
  const std::optional<QString> attribute = Field(line, at);
  if (!attribute) return QStringLiteral("a quote is not closed");
  if (at >= line.size() || line[at] != u',') return QStringLiteral("it has one field, not two");
  ++at;
  const std::optional<QString> value = Field(line, at);
  if (!value) return QStringLiteral("a quote is not closed");
  if (at != line.size()) return QStringLiteral("it has more than two fields");
  if (attribute->isEmpty()) return QStringLiteral("it names no attribute");
  for (const QString* text : {&*attribute, &*value})
    for (const QChar c : *text)
      if (c.unicode() < 0x20) return QStringLiteral("it holds a control character");
  if (value->size() > kMaxExifValue)
    return QStringLiteral("the value is longer than %1 characters").arg(kMaxExifValue);
  record.attribute = *attribute;
  record.value = *value;
  return std::nullopt;
}

}  // namespace metadata
