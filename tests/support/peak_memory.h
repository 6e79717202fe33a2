#pragma once
// What a piece of work costs in memory: how far the process's peak resident size rose over it.
// The peak is reset before the work (Linux keeps one per process), so earlier tests do not hide
// it. Sparse files let a test hand a reader gigabytes that take no disk and no time to write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/graphics/pixel_budget.h"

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

// What a load cost: the message it raised ("" when none) and the peak memory growth over it.
struct LoadCost {
  std::string message;
  int64_t growth = -1;
};

inline LoadCost CostOfLoad(const std::function<void()>& load) {
  LoadCost cost;
  cost.growth = PeakMemoryGrowth([&] {
    try {
      load();
    } catch (const std::exception& e) {
      cost.message = e.what();
    }
  });
  return cost;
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

// A folder for large sparse files, and a pixel budget of 1 GiB whatever the machine: the budget
// is only counted, never taken, so a header's claim is judged the same way everywhere.
class SparseFileTest : public testing::Test {
 public:
  static constexpr int64_t kMebibyte = int64_t{1} << 20;

 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    plat::SetPixelBudget(1024 * kMebibyte);
  }
  void TearDown() override {
    plat::SetPixelBudget(0);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path Sparse(const std::string& name, std::span<const uint8_t> head,
                               int64_t size) const {
    const std::filesystem::path path = dir_ / name;
    WriteSparseFile(path, head, size);
    return path;
  }

  std::filesystem::path dir_;
};

}  // namespace velmora::test
