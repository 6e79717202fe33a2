// The excerpts of errors.h, with the readers: a value read from a file is quoted as the reader
// that refuses it says why.
#include "app/shell/errors.h"

#include <QStringList>

#include "platform/base/text.h"

namespace shell {

namespace {

// Enough of the value's start for the excerpt to know whether more follows: no character takes
// more than two UTF-16 units.
QByteArray ExcerptSource(const QString& value) {
  return value.left(2 * static_cast<qsizetype>(plat::kExcerptCharacters + 1)).toUtf8();
}

QString Blanks(qsizetype count) {
  return count == 1 ? QStringLiteral("1 blank") : QStringLiteral("%1 blanks").arg(count);
}

}  // namespace

QString Excerpt(const QString& value) {
  const QByteArray head = ExcerptSource(value);
  return QString::fromStdString(plat::Excerpt({head.constData(), size_t(head.size())}));
}

QString QuotedExcerpt(const QString& value) {
  return QLatin1Char('"') + Excerpt(value) + QLatin1Char('"');
}

QString DescribedValue(const QString& value) {
  if (value.isEmpty()) return QStringLiteral("an empty value");
  qsizetype first = 0;
  while (first < value.size() && value[first] == u' ') ++first;
  if (first == value.size()) return Blanks(first);
  qsizetype end = value.size();
  while (value[end - 1] == u' ') --end;
  QStringList parts;
  if (first > 0) parts.append(Blanks(first));
  parts.append(QuotedExcerpt(value.sliced(first, end - first)));
  if (end < value.size()) parts.append(Blanks(value.size() - end));
  return parts.join(QStringLiteral(" then "));
}

}  // namespace shell
