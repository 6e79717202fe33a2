#pragma once
// One record of an EXIF set file (.xiff): a line of two comma-separated fields, the attribute's
// name and its value, each bare or quoted ("" inside a quoted field stands for one quote).
#include <QString>
#include <optional>

namespace metadata {

struct ExifSetRecord {
  QString attribute, value;
};

// Reads the two fields of `line` into `record`; null when it is a record, else why it is none (a
// quote not closed, one field or three, no name, a control character, a value longer than an
// EXIF attribute holds).
std::optional<QString> ParseExifSetRecord(const QString& line, ExifSetRecord& record);

}  // namespace metadata
