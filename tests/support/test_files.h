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

}  // namespace velmora::test
