#pragma once
// One record of an EXIF set file (.xiff): a line of two comma-separated fields, the attribute's
// name and its value, each bare or quoted ("" inside a quoted field stands for one quote). A
// quoted value may hold line ends, as a camera's description may: they are the value's, and the
// record goes on to the line end after its closing quote.
#include <QString>
#include <QStringView>
#include <optional>

namespace metadata {

struct ExifSetRecord {
  QString attribute, value;
};

// Passes `at` over a line of `text` that holds blanks alone, with its line end; false, and `at`
// left, when the line holds more.
bool SkipBlankLine(QStringView text, qsizetype& at);
// Reads the record that begins at `at` in `text` into `record` and moves `at` past its line end;
// null when it is a record, else why it is none (a quote not closed, one field or three, no name,
// a value neither given nor quoted empty (""), a control character in the name or a zero
// character in the value, a value longer than an EXIF attribute holds).
std::optional<QString> ReadExifSetRecord(QStringView text, qsizetype& at, ExifSetRecord& record);

}  // namespace metadata
