// A file's stated density read from its first bytes: it may not raise, read outside the bytes or
// take memory by a length the bytes claim.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>

#include "app/browse/stored_density.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer file(&bytes);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  (void)browse::StoredDensityIn(file);
  return 0;
}
