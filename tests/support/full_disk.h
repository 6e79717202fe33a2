#pragma once
// A full disk for tests of what a save leaves behind: a small tmpfs mounted for the test at a
// folder of its own, holding the files a test puts there first and then filled to the last byte,
// so every later write in it fails with ENOSPC as on a real full disk. Where this system does not
// let the test mount a file system (no root, a container without the right), Mounted() is false
// and the test says why it skips.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora::test {

class FullDisk {
 public:
  // Mounts the file system at `folder`, which is made when missing; `size` as tmpfs reads it
  // ("64k"): the room there is before Fill.
  explicit FullDisk(const std::filesystem::path& folder, const std::string& size = "64k")
      : folder_(folder) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
      mounted_ = true;
    else
      why_not_ = std::strerror(errno);
  }
  ~FullDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why the file system could not be mounted.
  const std::string& WhyNotMounted() const { return why_not_; }
  const std::filesystem::path& Folder() const { return folder_; }

  // Writes the file `name` there with these bytes, before the disk is filled; its path.
  std::filesystem::path Put(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Takes every byte left with a file of its own; false when the disk could not be filled.
  bool Fill() const {
    const std::string filler = (folder_ / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> chunk(4096, 'f');
    ssize_t written = 0;
    do {
      written = ::write(fd, chunk.data(), chunk.size());
    } while (written > 0);
    const bool full = errno == ENOSPC;
    // The last partial page too.
    while (full && ::write(fd, chunk.data(), 1) == 1) {
    }
    ::fsync(fd);
    ::close(fd);
    return full;
  }

  // The names in the folder, sorted: after a failed save only what was there before.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace velmora::test
