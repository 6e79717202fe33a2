// Reads bytes as an EXIF set file (.xiff): each line as UTF-8 and as Windows-1252 text, as the
// workbench decodes them, through the record reader.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "app/metadata/exif_set_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
    for (QString line : text.split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      metadata::ExifSetRecord record;
      if (!metadata::ParseExifSetRecord(line, record)) {
        // A record read is whole: a name, and a value no longer than one attribute holds.
        if (record.attribute.isEmpty() || record.value.size() > 65533) __builtin_trap();
      }
    }
  }
  return 0;
}
