#pragma once
// Small helpers of tests that make fixtures with outside tools and look at the files written.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

// Runs a shell command that must succeed.
inline void Shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

inline std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The whole file in one read, empty when it cannot be read: written files and rendered pages run
// to a hundred megabytes, too many to take a byte at a time through a stream iterator.
template <typename Bytes>
Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes bytes(static_cast<size_t>(in.tellg()), 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return {};
  return bytes;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  return ReadWhole<std::string>(path);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  return ReadWhole<std::vector<uint8_t>>(path);
}

// Writes the bytes as the whole file: a fixture, or a file cut or patched from one written.
inline void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Braced byte lists as well.
inline void WriteBytes(const std::filesystem::path& path, std::initializer_list<uint8_t> bytes) {
  WriteBytes(path, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

inline void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  WriteBytes(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A folder of the suite's own in the system's temporary folder, "<name>-<pid>", made empty. The
// suite removes it when it ends; it goes once more as the process ends, after what the program
// writes as it closes (settings, the registry store, a run's lock) has come back into it.
inline std::filesystem::path SuiteScratch(const std::string& name) {
  static std::vector<std::filesystem::path> made;
  if (made.empty())
    std::atexit([] {
      for (const std::filesystem::path& folder : made) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    });
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  made.push_back(folder);
  return folder;
}

// A little-endian RGB TIFF of 16 x 12 pixels whose first directory also holds a text of
// `length` bytes (its zero included) under tag 50000, which no table names: more than a JPEG's
// one EXIF segment carries when `length` is above 64 KB.
inline std::string TiffWithPrivateText(uint32_t length) {
  std::string out("II*\0", 4);
  const auto put16 = [&out](uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
  };
  const auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  constexpr uint32_t kWidth = 16, kHeight = 12, kEntries = 11;
  const uint32_t bitsAt = 8 + 2 + 12 * kEntries + 4;
  const uint32_t textAt = bitsAt + 6;
  const uint32_t pixelsAt = textAt + length + length % 2;
  put32(8);
  put16(kEntries);
  const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    put16(tag);
    put16(type);
    put32(count);
    put32(value);
  };
  entry(256, 3, 1, kWidth);
  entry(257, 3, 1, kHeight);
  entry(258, 3, 3, bitsAt);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, pixelsAt);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, kHeight);
  entry(279, 4, 1, kWidth * kHeight * 3);
  entry(284, 3, 1, 1);
  entry(50000, 2, length, textAt);
  put32(0);
  for (int i = 0; i < 3; ++i) put16(8);
  out.append(length - 1, 'T');
  out.append(1 + length % 2, '\0');
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) out += "\xC8\x64\x32";
  return out;
}

// A JPEG's bytes with the EXIF pointer of its first directory stored as a fraction (RATIONAL), a
// form no reader follows, so that the EXIF directory is left unread; empty when the file has no
// EXIF pointer.
inline std::string WithExifPointerAsFraction(std::string jpeg) {
  const std::string_view exif("Exif\0\0", 6);
  const size_t found = jpeg.find(exif);
  if (found == std::string::npos) return {};
  const size_t tiff = found + exif.size();
  const bool big = jpeg.compare(tiff, 2, "MM") == 0;
  const auto number = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |=
          uint32_t{static_cast<uint8_t>(jpeg.at(at + static_cast<size_t>(big ? i : bytes - 1 - i)))}
          << 8 * (bytes - 1 - i);
    return value;
  };
  const size_t first = tiff + number(tiff + 4, 4);
  for (uint32_t i = 0; i < number(first, 2); ++i) {
    const size_t entry = first + 2 + 12 * size_t{i};
    if (number(entry, 2) != 0x8769) continue;
    jpeg.at(entry + 2) = static_cast<char>(big ? 0 : 5);
    jpeg.at(entry + 3) = static_cast<char>(big ? 5 : 0);
    return jpeg;
  }
  return {};
}

}  // namespace velmora::test
