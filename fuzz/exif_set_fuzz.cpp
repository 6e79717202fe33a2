// Reads bytes as an EXIF set file (.xiff): as UTF-8 and as Windows-1252 text, as the workbench
// decodes them, record by record through the record reader.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "app/metadata/exif_set_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
    qsizetype at = 0;
    while (at < text.size()) {
      if (metadata::SkipBlankLine(text, at)) continue;
      const qsizetype start = at;
      metadata::ExifSetRecord record;
      if (metadata::ReadExifSetRecord(text, at, record)) break;
      // A record read is whole: a name, a value no longer than one attribute holds, and the
      // reader has moved on.
      if (record.attribute.isEmpty() || record.value.size() > 65533 || at <= start)
        __builtin_trap();
    }
  }
  return 0;
}
