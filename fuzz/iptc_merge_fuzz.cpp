// Takes bytes as three IPTC dataset streams (two big-endian 16-bit lengths first: the file's
// part, then what the control read) and merges them as a write-back does.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/iptc_datasets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t file_size = size_t{data[0]} << 8 | data[1];
  const size_t read_size = size_t{data[2]} << 8 | data[3];
  const std::span<const uint8_t> rest(data + 4, size - 4);
  if (file_size > rest.size() || read_size > rest.size() - file_size) return 0;
  const std::span<const uint8_t> file = rest.first(file_size);
  const std::span<const uint8_t> read = rest.subspan(file_size, read_size);
  const std::span<const uint8_t> fresh = rest.subspan(file_size + read_size);
  (void)plat::MergedIptcDataSets(file, read, fresh);
  (void)plat::MergedIptcDataSets(fresh, read, file);
  return 0;
}
