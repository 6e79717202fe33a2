// The excerpts of errors.h, with the readers: a value read from a file is quoted as the reader
// that refuses it says why.
#include "app/shell/errors.h"
#include "platform/base/text.h"

namespace shell {

namespace {

// Enough of the value's start for the excerpt to know whether more follows: no character takes
// more than two UTF-16 units.
QByteArray ExcerptSource(const QString& value) {
  return value.left(2 * static_cast<qsizetype>(plat::kExcerptCharacters + 1)).toUtf8();
}

}  // namespace

QString Excerpt(const QString& value) {
  const QByteArray head = ExcerptSource(value);
  return QString::fromStdString(plat::Excerpt({head.constData(), size_t(head.size())}));
}

QString QuotedExcerpt(const QString& value) {
  return QLatin1Char('"') + Excerpt(value) + QLatin1Char('"');
}

}  // namespace shell
