// Saving over a file: a failed write leaves the old file as it was and nothing beside it; a
// save follows the file (links, modes) the way an editor does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "support/test_files.h"

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TicBitmap Noise(int width, int height) {
  TicBitmap image;
  image.SetPixelFormat(plat::TPixelFormat::pf24bit);
  image.SetSize(width, height);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < 3 * width; ++x) {
      state = state * 1103515245u + 12345u;
      row[x] = static_cast<uint8_t>(state >> 16);
    }
  }
  image.UpdateColorFormat();
  return image;
}

using velmora::test::ReadAll;
using velmora::test::ReadBytes;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The cache's staging folder, where an unnamed temporary takes its name for the rename; empty
// when it lies on another file system than the folder beside.
fs::path StagingFolder(const fs::path& beside) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache == nullptr) return {};
  const fs::path staging = fs::path(cache) / "velmora" / "saving";
  fs::create_directories(staging);
  struct stat folder {};
  struct stat ours {};
  if (stat(beside.c_str(), &folder) != 0 || stat(staging.c_str(), &ours) != 0 ||
      folder.st_dev != ours.st_dev)
    return {};
  return staging;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The staging folder emptied of what earlier cases' killed saves left there.
fs::path EmptyStagingFolder(const fs::path& beside) {
  const fs::path staging = StagingFolder(beside);
  if (!staging.empty())
    for (const auto& entry : fs::directory_iterator(staging)) fs::remove(entry.path());
  return staging;
}

// Another process that holds an exclusive flock on a file, as a live save holds its staged name,
// until it is stopped.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    int channel[2];
    if (pipe(channel) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(channel[0]);
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      (void)!write(channel[1], "h", 1);
      for (;;) pause();
    }
    close(channel[1]);
    char locked = 0;
    holding_ = pid_ > 0 && read(channel[0], &locked, 1) == 1;
    close(channel[0]);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  bool Holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

class SafeSave : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("safe_save_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// Every writer, on a disk that fills up: the file size limit stands in for a full disk, with
// its signal ignored so the write itself fails as it would with ENOSPC.
TEST_F(SafeSave, EveryWriterOnAFullDiskFailsAndLeavesTheOldFileAndNothingElse) {
  for (const char* extension : {"bmp", "gif", "jpg", "png", "tif", "pcx", "psd", "wbmp"}) {
    const std::string path = Path(std::string("old.") + extension);
    const std::string old_text(1000, 'o');
    WriteText(path, old_text);
    const pid_t child = fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{8192, 8192};
      setrlimit(RLIMIT_FSIZE, &limit);
      int code = 3;
      try {
        Noise(300, 300).SaveImageFile(path, true, 90);
        code = 1;  // reported success
      } catch (const plat::EInvalidGraphic& e) {
        code = std::string(e.what()).rfind("Not available", 0) == 0 ? 0 : 2;
      } catch (const plat::Exception&) {
        code = 0;
      }
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << extension << " died, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << extension;
    EXPECT_EQ(ReadBytes(path), Bytes(old_text.begin(), old_text.end())) << extension;
    EXPECT_EQ(Names(), std::vector<std::string>{std::string("old.") + extension}) << extension;
    fs::remove(path);
  }
}

TEST_F(SafeSave, ALinkStaysALinkAndTheFileItNamesGetsTheContent) {
  fs::create_directories(dir_ / "real");
  const std::string real = Path("real/picture.bmp");
  WriteText(real, "old");
  fs::create_symlink(real, Path("link.bmp"));
  Noise(8, 8).SaveImageFile(Path("link.bmp"), false, 75);
  EXPECT_TRUE(fs::is_symlink(Path("link.bmp")));
  TicBitmap back;
  back.LoadImageFile(real, 0);
  EXPECT_EQ(back.Width(), 8);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.bmp", "real"}));
}

TEST_F(SafeSave, AFileWithSeveralNamesIsSplitAndKeepsItsMode) {
  const std::string path = Path("a.bmp");
  WriteText(path, "old");
  fs::create_hard_link(path, Path("b.bmp"));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Noise(8, 8).SaveImageFile(path, false, 75);
  EXPECT_EQ(ReadBytes(Path("b.bmp")), (Bytes{'o', 'l', 'd'}));
  EXPECT_NE(ReadBytes(path), ReadBytes(Path("b.bmp")));
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeSave, AReadOnlyFileIsRefusedByItsModeEvenForRoot) {
  const std::string path = Path("locked.bmp");
  WriteText(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    Noise(8, 8).SaveImageFile(path, false, 75);
    ADD_FAILURE() << "saved over a read-only file";
  } catch (const plat::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + path + "\".", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Names(), std::vector<std::string>{"locked.bmp"});
}

TEST_F(SafeSave, AFailingWriterLeavesNoTemporary) {
  const std::string path = Path("kept.bin");
  WriteText(path, "old");
  EXPECT_THROW(plat::WriteFileReplacing(path,
                                        [](plat::TStream& out) {
                                          out.WriteByte(1);
                                          throw plat::EWriteError("Stream write error");
                                        }),
               plat::EWriteError);
  EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.bin"});
}

// A write the system refuses for another reason than a full disk (here a file-size limit, its
// signal ignored) names that reason; the old file stays whole and nothing is left beside it.
TEST_F(SafeSave, AWriteTheSystemRefusesNamesWhyAndKeepsTheOldFile) {
  const std::string path = Path("kept.bin");
  const std::string old_text(1000, 'o');
  WriteText(path, old_text);
  const std::string expected = std::string("Stream write error (") + std::strerror(EFBIG) + ")";
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message = "no error";
    try {
      plat::WriteFileReplacing(path, [](plat::TStream& out) {
        const Bytes large(20000, 'n');
        out.WriteBuffer(large.data(), static_cast<int64_t>(large.size()));
      });
    } catch (const plat::Exception& e) {
      message = e.what();
    }
    if (message != expected) std::fprintf(stderr, "the save said: %s\n", message.c_str());
    _exit(message == expected ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadAll(path), old_text);
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.bin"});
}

// A save killed outright, half written: the old file is whole and nothing else is left in its
// folder. The child tells the parent through a pipe when half its data is out, then waits to be
// killed, so the kill always lands inside the save.
TEST_F(SafeSave, ASaveKilledHalfWayLeavesTheOldFileWholeAndNothingBesideIt) {
  const std::string path = Path("photo.bmp");
  Noise(64, 48).SaveImageFile(path, false, 75);
  const Bytes before = ReadBytes(path);
  const Bytes replacement = Noise(640, 480).SaveToBytes(gfBMP, false, 75);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    plat::WriteFileReplacing(path, [&](plat::TStream& out) {
      const int64_t half = static_cast<int64_t>(replacement.size() / 2);
      out.WriteBuffer(replacement.data(), half);
      (void)!write(channel[1], "h", 1);
      for (;;) pause();
    });
    _exit(0);
  }
  close(channel[1]);
  char signal_byte = 0;
  const bool halfway = read(channel[0], &signal_byte, 1) == 1;
  close(channel[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(halfway) << "the child never reached the middle of its save";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"photo.bmp"});
}

// A large save killed at random moments, many of them inside the flush to the disk that takes
// most of its time: whenever it dies, the folder holds the file and nothing else, with its old or
// its new content whole, and after one more save nothing is left anywhere else either.
TEST_F(SafeSave, ALargeSaveKilledAtRandomMomentsLeavesOnlyTheFileOldOrNew) {
  const std::string path = Path("document.pdf");
  const std::string old_text = "%PDF-1.4 the old document";
  const Bytes old_content(old_text.begin(), old_text.end());
  Bytes replacement(8 << 20);
  uint32_t state = 99;
  for (uint8_t& byte : replacement)
    byte = static_cast<uint8_t>((state = state * 69069u + 1u) >> 24);

  // Returns once the child has started its save.
  const auto start_save = [&] {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      (void)!write(channel[1], "s", 1);
      plat::WriteFileReplacing(path, [&](plat::TStream& out) {
        out.WriteBuffer(replacement.data(), static_cast<int64_t>(replacement.size()));
      });
      _exit(0);
    }
    close(channel[1]);
    char started = 0;
    EXPECT_EQ(read(channel[0], &started, 1), 1);
    close(channel[0]);
    return child;
  };

  // One save left to finish shows how long a save takes on this disk.
  WriteText(path, old_text);
  const auto begin = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(start_save(), &status, 0);
  const auto whole_save = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(plat::ReadWholeFile(path), replacement);

  std::mt19937 random(20261211);
  std::uniform_int_distribution<int64_t> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(whole_save).count());
  int kept_old = 0;
  for (int kill_number = 0; kill_number < 20; ++kill_number) {
    WriteText(path, old_text);
    const pid_t child = start_save();
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"document.pdf"}) << "kill " << kill_number;
    const Bytes now = plat::ReadWholeFile(path);
    EXPECT_TRUE(now == old_content || now == replacement) << "kill " << kill_number;
    kept_old += now == old_content;
  }
  // Most kills land before the rename at the very end.
  EXPECT_GT(kept_old, 0);
  WriteText(path, old_text);
  waitpid(start_save(), &status, 0);
  EXPECT_EQ(plat::ReadWholeFile(path), replacement);
  EXPECT_EQ(Names(), std::vector<std::string>{"document.pdf"});
  const fs::path staging = StagingFolder(dir_);
  if (!staging.empty()) {
    EXPECT_EQ(Listing(staging), std::vector<std::string>{});
  }
}

TEST_F(SafeSave, NamesAtTheFileSystemsLimitAreWrittenAndReplaced) {
  // 255 bytes each; in the second, a three-byte character straddles the temporary's cut.
  for (const std::string& name :
       {std::string(251, 'n') + ".bin",
        std::string(245, 'n') + "\xE2\x82\xAC" + std::string(3, 'n') + ".bin"}) {
    const std::string path = Path(name);
    WriteText(path, "old");
    plat::WriteFileReplacing(path, [](plat::TStream& out) { out.WriteByte(7); });
    EXPECT_EQ(ReadBytes(path), Bytes{7});
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    fs::remove(path);
  }
}

// A save killed between naming its file in the staging folder and renaming it over the target
// leaves that name, a full copy of the file: the next save removes it at once, however new, and
// keeps a name a live save still holds (locked, the way a save holds its own) until that save is
// gone.
TEST_F(SafeSave, TheNextSaveClearsStagedNamesNoLiveSaveHoldsAndKeepsHeldOnes) {
  const fs::path staging = EmptyStagingFolder(dir_);
  if (staging.empty()) GTEST_SKIP() << "no cache folder on the test folder's file system";
  const fs::path abandoned = staging / ".report.pdf.a1b2c3";
  const fs::path held = staging / ".report.pdf.d4e5f6";
  WriteText(abandoned.string(), "a save killed a moment ago");
  WriteText(held.string(), "a save renaming now");
  LockHolder holder(held);

  const std::string path = Path("saved.bin");
  WriteText(path, "old");
  plat::WriteFileReplacing(path, [](plat::TStream& out) { out.WriteByte(7); });
  const std::vector<std::string> while_held = Listing(staging);
  holder.Stop();
  ASSERT_TRUE(holder.Holding()) << "the holder never locked its name";
  EXPECT_EQ(ReadBytes(path), Bytes{7});
  EXPECT_EQ(Names(), std::vector<std::string>{"saved.bin"});
  EXPECT_EQ(while_held, std::vector<std::string>{held.filename().string()});

  plat::WriteFileReplacing(path, [](plat::TStream& out) { out.WriteByte(8); });
  EXPECT_EQ(ReadBytes(path), Bytes{8});
  EXPECT_EQ(Listing(staging), std::vector<std::string>{}) << "the holder has died";
}

// A folder on another file system than the cache's, where a save names its file beside the
// target for the rename: a tmpfs mounted for the test, else /dev/shm when it is one; empty when
// neither can be had.
class SaveOnAnotherFileSystem : public SafeSave {
 protected:
  void SetUp() override {
    SafeSave::SetUp();
    const fs::path mount_point = dir_ / "other";
    fs::create_directories(mount_point);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, MountOptions()) == 0) {
      mounted_ = mount_point;
      folder_ = mount_point;
    } else if (fs::is_directory("/dev/shm")) {
      folder_ = fs::path("/dev/shm") / dir_.filename();
      fs::create_directories(folder_);
    }
    struct stat here {};
    struct stat cache {};
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (!folder_.empty() && cache_home != nullptr && stat(folder_.c_str(), &here) == 0 &&
        stat(cache_home, &cache) == 0 && here.st_dev == cache.st_dev)
      folder_.clear();
  }
  virtual const char* MountOptions() const { return "size=16m"; }
  void TearDown() override {
    if (!mounted_.empty())
      umount(mounted_.c_str());
    else if (!folder_.empty())
      fs::remove_all(folder_);
    SafeSave::TearDown();
  }
  fs::path mounted_;
  fs::path folder_;
};

// A staged copy as a save of this program names it beside the target: the file's name, the
// program's marker with the saving process's id, and six random letters and digits.
std::string StagedName(const std::string& file, pid_t saver, const std::string& random) {
  return "." + file + ".velmora-save-" + std::to_string(saver) + "-" + random;
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Names a save must leave alone and names it must clear, with their content, and the folder's
// names afterwards.
TEST_F(SaveOnAnotherFileSystem, TheNextSaveThereClearsOnlyItsOwnStagedCopiesNoLiveSaveHolds) {
  if (folder_.empty()) GTEST_SKIP() << "no folder on another file system than the cache's";
  const pid_t ended = EndedProcess();
  const std::string held = StagedName("dest.bmp", ended, "d4e5f6");  // a save renaming now
  const std::vector<std::string> kept = {
      held,
      // A save of this process that has made its file and not locked it yet.
      StagedName("dest.bmp", getpid(), "q8r8s8"),
      ".dest.bmp.k3j9x2",   // an earlier version's form, or the user's own
      ".ghost.jpg.x1y2z3",  // the same, beside no file of that name
      ".notes.txt.backup",  // the user's hidden copies
      ".notes.txt.draft2",
      "dest.bmp",
      "notes.txt",
      "other.png",
  };
  const std::vector<std::string> abandoned = {
      StagedName("dest.bmp", ended, "k3j9x2"), StagedName("other.png", ended, "7abcde"),
      StagedName("gone.tif", ended, "000000"), StagedName("scan.TGA", ended, "a1b2c3") + ".tga"};
  for (const std::vector<std::string>& names : {kept, abandoned})
    for (const std::string& name : names) WriteText((folder_ / name).string(), name);
  LockHolder holder(folder_ / held);
  ASSERT_TRUE(holder.Holding());

  const fs::path target = folder_ / "dest.bmp";
  plat::WriteFileReplacing(target.string(), [](plat::TStream& out) { out.WriteByte(7); });
  EXPECT_EQ(ReadBytes(target), Bytes{7});
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder_), expected);
  for (const std::string& name : kept) {
    if (name == "dest.bmp") continue;
    EXPECT_EQ(ReadAll(folder_ / name), name) << name;
  }
}

// The calls a rename can take.
std::vector<long> RenameCalls() {
  return {
#ifdef SYS_rename
      SYS_rename,
#endif
      SYS_renameat, SYS_renameat2};
}

// The calls that open a file, with the place of their flags among the arguments.
std::vector<std::pair<long, int>> OpenCalls() {
  return {
#ifdef SYS_open
      {SYS_open, 1},
#endif
      {SYS_openat, 2}};
}

// What the kernel does to a child's calls: it refuses unnamed files as a file system without them
// does (a FAT memory stick), and it ends the child at its first rename, the moment a save
// replaces its target.
struct Limits {
  bool no_unnamed_files;
  bool die_at_rename;
};

void Restrict(const Limits& limits) {
  std::vector<sock_filter> filter;
  const auto call_is = [&filter](long call, uint8_t skip) {
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, skip));
  };
  if (limits.no_unnamed_files)
    for (const auto& [call, flags] : OpenCalls()) {
      call_is(call, 3);
      // The flags' low word, on a little-endian machine.
      const size_t low_word = offsetof(seccomp_data, args) + 8 * static_cast<size_t>(flags);
      filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(low_word)));
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1));
      filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
    }
  if (limits.die_at_rename)
    for (const long call : RenameCalls()) {
      call_is(call, 1);
      filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    _exit(2);
}

// Runs the save in a child under the limits: true when it ended as they make it end, at the
// rename or with its save done.
bool SavedInAChild(const Limits& limits, const std::function<void()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    Restrict(limits);
    try {
      save();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (limits.die_at_rename) return WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The user's own files beside the saved pictures: hidden copies named like a file there with a
// short suffix of letters and digits, and one in the form an earlier version gave its staged
// copies. Each save, a save killed at its rename and the saves after it keep every one of them
// byte for byte, and the save after a kill leaves no staged copy; on a file system with unnamed
// files and on one without, where a save writes its copy under the staged name from the start.
TEST_F(SaveOnAnotherFileSystem, SavesKeepTheUsersFilesAndTheNextSaveClearsAKilledSavesCopy) {
  if (folder_.empty()) GTEST_SKIP() << "no folder on another file system than the cache's";
  const std::vector<std::string> users = {
      "notes.txt",         ".notes.txt.backup",  ".notes.txt.draft2", ".notes.txt.bak001",
      ".notes.txt.2024q1", "photo.jpg",          ".photo.jpg.a1b2c3", ".picture.png.k3j9x2",
      ".picture.png.0",    ".drawing.png.99x9z9"};
  const auto content = [](const std::string& name) { return name + std::string("\0\xFF\x01", 3); };
  const std::string longest = std::string(240, 'n') + "\xE2\x82\xAC" + std::string(8, 'n') + ".png";
  struct Step {
    const char* what;
    std::string target;
    bool killed;
  };
  const Step steps[] = {
      {"a first save", "picture.png", false},
      {"a second save", "picture.png", false},
      {"a save killed at the rename", "picture.png", true},
      {"the save after it", "picture.png", false},
      {"the first save of a new file, killed at the rename", "drawing.png", true},
      {"the next save there, of another file", "picture.png", false},
      {"a save of a name at the length limit, killed at the rename", longest, true},
      {"the next save there", "drawing.png", false},
  };
  TicBitmap picture = Noise(40, 30);
  for (const bool unnamed_files : {true, false}) {
    SCOPED_TRACE(unnamed_files ? "with unnamed files" : "without unnamed files");
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
    for (const std::string& name : users) WriteText((folder_ / name).string(), content(name));
    std::vector<std::string> saved;
    for (const Step& step : steps) {
      const fs::path target = folder_ / step.target;
      const Bytes before = ReadBytes(target);
      ASSERT_TRUE(SavedInAChild({!unnamed_files, step.killed}, [&] {
        picture.SaveImageFile(target.string(), false, 75);
      })) << step.what;

      for (const std::string& name : users)
        EXPECT_EQ(ReadAll(folder_ / name), content(name)) << step.what << ": " << name;
      std::vector<std::string> expected = users;
      if (!step.killed && std::find(saved.begin(), saved.end(), step.target) == saved.end())
        saved.push_back(step.target);
      expected.insert(expected.end(), saved.begin(), saved.end());
      std::vector<std::string> left = Listing(folder_);
      std::erase_if(left, [&](const std::string& name) {
        return std::find(expected.begin(), expected.end(), name) != expected.end();
      });
      if (step.killed) {
        EXPECT_EQ(ReadBytes(target), before) << step.what;
        ASSERT_EQ(left.size(), 1u) << step.what << ": the staged copy is the one name more";
        EXPECT_LE(left.front().size(), 255u) << step.what;
        EXPECT_EQ(left.front().front(), '.') << step.what;
      } else {
        EXPECT_EQ(left, std::vector<std::string>{}) << step.what;
        velmora::test::Shell("pngcheck -q " + velmora::test::Quoted(target));
      }
    }
  }
}

// A disk of 1 MiB, which a dead save's copy of a picture of 600 KiB leaves too full for the next
// save of that size unless the copy goes first.
class SaveOnANearlyFullDisk : public SaveOnAnotherFileSystem {
 protected:
  const char* MountOptions() const override { return "size=1m"; }
};

constexpr size_t kPictureBytes = 600 * 1024;

void WritePictureBytes(const fs::path& target, uint8_t value) {
  plat::WriteFileReplacing(target.string(), [value](plat::TStream& out) {
    const Bytes bytes(kPictureBytes, value);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  });
}

// A save killed at its rename leaves its copy of a new file (beside it, or in the staging folder
// when the cache lies on the same disk); the next save, of another file, needs that room. It
// clears the copy before it writes and succeeds, keeping the user's hidden file named alike and
// the copy of a save still running in another process.
TEST_F(SaveOnANearlyFullDisk, TheNextSaveClearsADeadSavesCopyBeforeItWrites) {
  if (mounted_.empty()) GTEST_SKIP() << "no small file system can be mounted here";
  struct Case {
    const char* what;
    bool unnamed_files;
    bool staging_on_disk;
  };
  const Case cases[] = {
      {"unnamed copies named beside the file", true, false},
      {"copies made by name beside the file", false, false},
      {"unnamed copies named in the staging folder", true, true},
  };
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  const std::string kept_cache = cache_home != nullptr ? cache_home : "";
  const std::string users = ".notes.txt.draft2";
  const std::string users_content = std::string("the user's draft\0\xFF", 18);
  const pid_t live = getpid();
  const std::string running = StagedName("notes.txt", live, "r4n9ng");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(mounted_)) fs::remove_all(entry.path());
    if (c.staging_on_disk)
      setenv("XDG_CACHE_HOME", (mounted_ / "cache").c_str(), 1);
    else if (cache_home != nullptr)
      setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1);
    WriteText((mounted_ / users).string(), users_content);
    WriteText((mounted_ / running).string(), "a save under way");
    LockHolder holder(mounted_ / running);
    ASSERT_TRUE(holder.Holding());

    ASSERT_TRUE(SavedInAChild({!c.unnamed_files, true},
                              [&] { WritePictureBytes(mounted_ / "first.bin", 1); }));
    const fs::path second = mounted_ / "second.bin";
    EXPECT_NO_THROW(WritePictureBytes(second, 2));
    EXPECT_EQ(ReadBytes(second), Bytes(kPictureBytes, 2));
    EXPECT_FALSE(fs::exists(mounted_ / "first.bin"));
    EXPECT_EQ(ReadAll(mounted_ / users), users_content);
    EXPECT_EQ(ReadAll(mounted_ / running), "a save under way");
    std::vector<std::string> names = Listing(mounted_);
    std::erase(names, "cache");
    std::vector<std::string> expected = {users, running, "second.bin"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    if (c.staging_on_disk) {
      EXPECT_EQ(Listing(mounted_ / "cache" / "velmora" / "saving"), std::vector<std::string>{});
    }
  }
  if (cache_home != nullptr)
    setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

constexpr int kSideBySide = 4;
constexpr int kSavesEach = 60;

std::string SharedFile(const fs::path& folder, int process) {
  return (folder / ("shared" + std::to_string(process) + ".bin")).string();
}

// Saves running side by side in several processes, each of its own file in `folder`, while
// another process's saves there are killed at the rename, leaving their staged copies for the
// others to clear. Every save that is not killed succeeds: none takes another's staged copy for
// an abandoned one.
void SaveSideBySide(const fs::path& folder, bool unnamed_files, int killed_saves) {
  std::vector<pid_t> children;
  for (int process = 0; process < kSideBySide; ++process) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Restrict({!unnamed_files, false});
      int failures = 0;
      for (int save = 0; save < kSavesEach; ++save) {
        try {
          plat::WriteFileReplacing(SharedFile(folder, process), [save](plat::TStream& out) {
            out.WriteByte(static_cast<uint8_t>(save));
          });
        } catch (const std::exception&) {
          ++failures;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  int killed = 0;
  for (int save = 0; save < killed_saves; ++save)
    killed += SavedInAChild({!unnamed_files, true}, [&] {
      plat::WriteFileReplacing((folder / "killed.bin").string(),
                               [](plat::TStream& out) { out.WriteByte(1); });
    });
  EXPECT_EQ(killed, killed_saves);
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  for (int process = 0; process < kSideBySide; ++process)
    EXPECT_EQ(ReadBytes(SharedFile(folder, process)), Bytes{kSavesEach - 1});
}

// In the staging folder, which the saves share.
TEST_F(SafeSave, SavesSideBySideInSeveralProcessesAllSucceedAndLeaveNothing) {
  const fs::path staging = EmptyStagingFolder(dir_);
  if (staging.empty()) GTEST_SKIP() << "no cache folder on the test folder's file system";
  SaveSideBySide(dir_, true, 0);
  EXPECT_EQ(Listing(staging), std::vector<std::string>{});
}

// Beside the targets, and the save after them leaves only the saved files; where a save writes
// its copy under its staged name from the start, that name is there a moment before the save
// locks it.
TEST_F(SaveOnAnotherFileSystem, SavesSideBySideAmongKilledOnesAllSucceedAndTheNextLeavesNothing) {
  if (folder_.empty()) GTEST_SKIP() << "no folder on another file system than the cache's";
  std::vector<std::string> saved;
  for (int process = 0; process < kSideBySide; ++process)
    saved.push_back(fs::path(SharedFile(folder_, process)).filename().string());
  for (const bool unnamed_files : {true, false}) {
    SCOPED_TRACE(unnamed_files ? "with unnamed files" : "without unnamed files");
    SaveSideBySide(folder_, unnamed_files, 20);
    EXPECT_TRUE(SavedInAChild({!unnamed_files, false}, [&] {
      plat::WriteFileReplacing(SharedFile(folder_, 0),
                               [](plat::TStream& out) { out.WriteByte(9); });
    }));
    EXPECT_EQ(Listing(folder_), saved);
  }
}

}  // namespace
}  // namespace pictavo
