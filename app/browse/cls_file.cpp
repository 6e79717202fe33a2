#include "app/browse/cls_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <span>
#include <utility>

#include "app/shell/errors.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/base/text.h"

namespace browse {

namespace {

constexpr int kTaskFieldCount = 2 + tasks::kParameterCount;

QString Quoted(const QString& value) {
  QString doubled = value;
  doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + doubled + QLatin1Char('"');
}

}  // namespace

QString DecodeRecordText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromStdU16String(
      plat::AnsiToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

bool clsFile::Fail(const QString& reason) {
  error_ = true;
  errorText_ = reason;
  return false;
}

bool clsFile::OpenForRead(const QString& fileName) {
  fileName_ = fileName;
  // A pipe would block the open; a device could read on for ever.
  if (const QFileInfo info(fileName); info.exists() && !info.isFile())
    return Fail(QFileInfo(fileName).fileName() + QStringLiteral(" is not a regular file"));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return Fail(file.errorString());
  // Measured first, so reading takes memory for what the file holds, not for the largest file
  // allowed.
  const qint64 size = file.size();
  if (size > kMaxRecordFileBytes)
    return Fail(QStringLiteral("File too large: %1 bytes, larger than 16 MB (%2 bytes), the most "
                               "this program reads of a list file.")
                    .arg(size)
                    .arg(kMaxRecordFileBytes));
  const QByteArray bytes = file.read(size);
  if (file.error() != QFileDevice::NoError) return Fail(file.errorString());
  text_ = DecodeRecordText(bytes);
  pos_ = 0;
  reading_ = true;
  return true;
}

bool clsFile::OpenForWrite(const QString& fileName) {
  fileName_ = fileName;
  writing_ = true;
  output_.clear();
  return true;
}

// Not QSaveFile: some Qt versions commit a file whose writes failed (a full disk leaves an
// empty file in place of the old one), and no file of the user's may be replaced by less.
bool clsFile::closefile() {
  reading_ = false;
  text_.clear();
  if (!writing_) return !error_;
  writing_ = false;
  const QByteArray content = std::exchange(output_, QByteArray());
  try {
    plat::WriteFileReplacing(QFile::encodeName(fileName_).toStdString(),
                             std::span(reinterpret_cast<const uint8_t*>(content.constData()),
                                       static_cast<size_t>(content.size())));
  } catch (const plat::Exception& e) {
    return Fail(QString::fromUtf8(e.what()));
  }
  return true;
}

bool clsFile::fEof() const {
  return !reading_ || pos_ >= text_.size();
}

bool clsFile::AtLineEnd() const {
  if (pos_ >= text_.size()) return true;
  const QChar c = text_.at(pos_);
  return c == QLatin1Char('\n') ||
         (c == QLatin1Char('\r') && (pos_ + 1 == text_.size() || text_.at(pos_ + 1) == '\n'));
}

void clsFile::SkipLineEnd() {
  if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\r')) ++pos_;
  if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\n')) ++pos_;
}

QString clsFile::readLine() {
  if (!reading_) return QString();
  const qsizetype start = pos_;
  while (!AtLineEnd()) ++pos_;
  const QString line = text_.mid(start, pos_ - start);
  SkipLineEnd();
  return line;
}

QString clsFile::readAll() {
  if (!reading_) return QString();
  const QString rest = text_.mid(pos_);
  pos_ = text_.size();
  return rest;
}

// A quoted field runs to its closing quote ("" inside stands for one quote) and drops what
// follows it up to the separator; a bare field runs to the separator, trailing spaces removed.
// A line end ends a field too, so a record short of fields goes on with the next line.
QString clsFile::readField() {
  if (fEof()) throw shell::AppError(kErrInputPastEnd, "Input past end of file");
  while (pos_ < text_.size() && text_.at(pos_) == QLatin1Char(' ')) ++pos_;
  QString field;
  const auto atSeparator = [this] { return AtLineEnd() || text_.at(pos_) == QLatin1Char(','); };
  if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('"')) {
    ++pos_;
    // Taken a run of plain characters at a time: a field may be as long as the file.
    while (true) {
      const qsizetype start = pos_;
      while (!AtLineEnd() && text_.at(pos_) != QLatin1Char('"')) ++pos_;
      field.append(QStringView(text_).sliced(start, pos_ - start));
      if (AtLineEnd()) break;
      ++pos_;  // a quote: doubled, it stands for one; alone, it closes the field
      if (pos_ >= text_.size() || text_.at(pos_) != QLatin1Char('"')) break;
      field.append(QLatin1Char('"'));
      ++pos_;
    }
    while (!atSeparator()) ++pos_;
  } else {
    const qsizetype start = pos_;
    while (!atSeparator()) ++pos_;
    qsizetype end = pos_;
    while (end > start && text_.at(end - 1) == QLatin1Char(' ')) --end;
    field = text_.mid(start, end - start);
  }
  if (AtLineEnd())
    SkipLineEnd();
  else
    ++pos_;  // the ","
  return field;
}

QStringList clsFile::readRecord(int count) {
  QStringList fields;
  if (!reading_) return fields;
  for (int i = 0; i < count; ++i) fields.append(readField());
  return fields;
}

void clsFile::read_EditingList(tasks::TaskRow& row) {
  const QStringList fields = readRecord(kTaskFieldCount);
  if (fields.size() != kTaskFieldCount) return;
  row.Text = fields[0];
  row.IconIndex = fields[1];
  for (int n = 1; n <= tasks::kParameterCount; ++n) row.Param(n) = fields[n + 1];
}

void clsFile::read_ImageBasket(QString& path, QString& description) {
  const QStringList fields = readRecord(2);
  if (fields.size() != 2) return;
  path = fields[0];
  description = fields[1];
}

void clsFile::writeRecord(const QStringList& fields) {
  if (!writing_) return;
  QStringList quoted;
  for (const QString& field : fields) quoted.append(Quoted(field));
  output_ += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

void clsFile::write_EditingList(const tasks::TaskRow& row) {
  QStringList fields{row.Text, row.IconIndex};
  for (int n = 1; n <= tasks::kParameterCount; ++n) fields.append(row.Param(n));
  writeRecord(fields);
}

}  // namespace browse
