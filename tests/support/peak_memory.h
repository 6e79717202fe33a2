#pragma once
// What a piece of work costs in memory: how far the process's peak resident size rose over it.
// The peak is reset before the work (Linux keeps one per process), so earlier tests do not hide
// it. Sparse files let a test hand a reader gigabytes that take no disk and no time to write.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace velmora::test {

// A field of /proc/self/status in kibibytes ("VmRSS", "VmHWM"); -1 when it is not there.
inline int64_t StatusKibibytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return -1;
}

// Bytes by which the peak resident size rose over work; -1 where the peak cannot be reset.
inline int64_t PeakMemoryGrowth(const std::function<void()>& work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return -1;
  }
  const int64_t before = StatusKibibytes("VmRSS");
  work();
  return (StatusKibibytes("VmHWM") - before) * 1024;
}

// A file of `size` bytes that starts with head and holds zeros after it, without writing them.
inline void WriteSparseFile(const std::filesystem::path& path, std::span<const uint8_t> head,
                            int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  const bool written = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  const bool sized = ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!written || !sized) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velmora::test
