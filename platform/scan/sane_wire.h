#pragma once
// What the program and its SANE helper process say to each other over their socket. A message
// is its length (four bytes) and its body; a request's body starts with its kind. Both ends are
// the same build on the same machine, so numbers go in the machine's own little-endian order.
// Every body is read through the bounds-checked cursor: a body cut short or too long for what it
// says is the other end's failure (TWireError), never a read past the bytes.
#include <sane/sane.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_cursor.h"

namespace plat::scan {

enum class TRequest : uint8_t {
  kList,         // -> status, count, each device's name, vendor, model and type
  kOpen,         // name -> status
  kDescriptors,  // -> count, each option's descriptor (or its absence)
  kGetValue,     // index, size -> status, value
  kSetValue,     // index, value -> status, info, value as the backend left it
  kStart,        // -> status
  kParameters,   // -> status, format, last frame, bytes per line, pixels per line, lines, depth
  kRead,         // most bytes -> status, whether the page's connection ended, bytes
  kCancel,       // -> status (the backend is idle meanwhile)
  kInterrupt,    // no answer: cancels at once, while another request may still be inside SANE
  kClose,        // no answer: the device closed (the session goes on)
};

// Bodies larger than this are refused by both ends: the largest is a backend's option list.
inline constexpr uint32_t kLongestMessage = 16u << 20;

struct TWireError {};

class TWireWriter {
 public:
  explicit TWireWriter(TRequest request) { Byte(static_cast<uint8_t>(request)); }
  TWireWriter() = default;
  TWireWriter& Byte(uint8_t value);
  TWireWriter& Number(int32_t value);
  TWireWriter& Text(const char* text);
  TWireWriter& Bytes(std::span<const uint8_t> bytes);
  // The message: the body behind its length.
  const std::vector<uint8_t>& Message();

 private:
  std::vector<uint8_t> message_{0, 0, 0, 0};
};

class TWireReader {
 public:
  explicit TWireReader(std::span<const uint8_t> body);
  uint8_t Byte() { return cursor_.Byte(); }
  int32_t Number() { return static_cast<int32_t>(cursor_.DWord()); }
  SANE_Status Status() { return static_cast<SANE_Status>(Number()); }
  std::string Text();
  std::vector<uint8_t> Bytes();
  // A count of items that each take at least item_size bytes of what is left.
  uint32_t Count(size_t item_size);

 private:
  TByteCursor cursor_;
};

// The body's length from the four bytes in front of it; throws TWireError past kLongestMessage.
uint32_t BodyLength(std::span<const uint8_t, 4> header);

// Writes a descriptor as the helper got it from the backend (nullptr: the backend has none).
void WriteDescriptor(TWireWriter& writer, const SANE_Option_Descriptor* descriptor);

// A device's option descriptors as its helper sent them, with what they point to kept beside
// them: a descriptor stays valid until the list is replaced.
class TOptionDescriptors {
 public:
  // Reads the answer to kDescriptors.
  void Read(TWireReader& reader);
  int Count() const { return static_cast<int>(entries_.size()); }
  // nullptr out of range or where the backend had no descriptor.
  const SANE_Option_Descriptor* At(int index) const;

 private:
  struct TEntry {
    bool present = false;
    SANE_Option_Descriptor descriptor{};
    std::string name, title, description;
    SANE_Range range{};
    std::vector<SANE_Word> words;
    std::vector<std::string> strings;
    std::vector<SANE_String_Const> string_list;
  };
  static std::unique_ptr<TEntry> ReadEntry(TWireReader& reader);

  std::vector<std::unique_ptr<TEntry>> entries_;
};

}  // namespace plat::scan
