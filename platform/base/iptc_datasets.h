#pragma once
// IPTC datasets as files store them (0x1C, record, number, length, value), and the merge that
// writes a changed set back into a file without losing what the change did not touch. Both
// in-place metadata rewrites use it: the control's for JPEG files, the workbench's for TIFF and
// PSD files.
#include <cstdint>
#include <span>
#include <vector>

namespace plat {

struct IptcDataSet {
  uint8_t record = 0;
  uint8_t number = 0;
  std::span<const uint8_t> whole;  // tag, record, number, length field and value
  std::span<const uint8_t> value;
};

// The datasets at the front of `data`, up to the first byte that begins none (padding) or the
// first dataset whose value runs past the end. Extended lengths (top bit of the length set,
// then up to four bytes of length) are read.
std::vector<IptcDataSet> ReadIptcDataSets(std::span<const uint8_t> data);

// The datasets to write back into a file:
// - `file`: the datasets the file holds;
// - `read`: what the control makes of the file, written as it writes datasets;
// - `fresh`: what the control writes now.
// A dataset number the control neither read nor writes is kept as the file holds it (record 1,
// record 2 numbers the control does not model). One it models is kept as the file holds it when
// the control writes it as it read it (unchanged); otherwise the control's datasets take its
// place, or it goes when the control writes none. A file that declares UTF-8 (1:90) keeps that
// character set: the control's record-2 values, written in Windows-1252 without the
// declaration, are turned into UTF-8 first. A file the control now declares UTF-8 for gets the
// record-2 texts it keeps in UTF-8 too. Records stay in ascending order, the record version
// (2:0) first in its record, the rest in the file's order, then new numbers in the control's.
std::vector<uint8_t> MergedIptcDataSets(std::span<const uint8_t> file,
                                        std::span<const uint8_t> read,
                                        std::span<const uint8_t> fresh);

}  // namespace plat
