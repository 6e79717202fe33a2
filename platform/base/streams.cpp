#include "platform/base/streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>

#include "platform/base/exceptions.h"

namespace plat {

namespace {

int64_t ResolveSeek(int64_t offset, SeekOrigin origin, int64_t position, int64_t size) {
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position : size;
  int64_t result = base + offset;
  if (result < 0) throw EStreamError("Stream seek error");
  return result;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

}  // namespace

int64_t TStream::Size() {
  int64_t here = Seek(0, SeekOrigin::Current);
  int64_t end = Seek(0, SeekOrigin::End);
  Seek(here, SeekOrigin::Begin);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::RaiseWriteError() const {
  throw EWriteError("Stream write error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) RaiseWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

uint8_t TStream::ReadByte() {
  uint8_t b = 0;
  ReadBuffer(&b, 1);
  return b;
}

void TStream::WriteByte(uint8_t value) {
  WriteBuffer(&value, 1);
}

std::vector<uint8_t> TStream::ReadBytes(int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // Bytes already in memory are copied once, into room that is not cleared first.
  const std::span<const uint8_t> held = InMemory();
  const int64_t position = Position();
  if (!held.empty() && position >= 0 && count <= static_cast<int64_t>(held.size()) - position) {
    const uint8_t* first = held.data() + position;
    std::vector<uint8_t> out(first, first + count);
    Seek(count, SeekOrigin::Current);
    return out;
  }
  std::vector<uint8_t> out(static_cast<size_t>(count));
  ReadBuffer(out.data(), count);
  return out;
}

std::vector<uint8_t> TStream::ReadRest() {
  return ReadBytes(std::max<int64_t>(0, Remaining()));
}

TLargeBytes ReadRestInLargeBlocks(TStream& stream) {
  TLargeBytes out(static_cast<size_t>(std::max<int64_t>(0, stream.Remaining())));
  stream.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = position_ + count;
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, Size());
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream seek error");
  data_.resize(static_cast<size_t>(size));
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  position_ = 0;
  return std::move(data_);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t n = source.Size();
  data_.resize(static_cast<size_t>(n));
  source.ReadBuffer(data_.data(), n);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, FileMode::OpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) {
  dest.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& path) {
  WriteFileReplacing(path, [this](TStream& out) { SaveToStream(out); });
}

// ---- TReadOnlyMemoryStream

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) {
  return 0;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, size_);
  return position_;
}

void TReadOnlyMemoryStream::SetSize(int64_t) {
  throw EWriteError("Stream write error");
}

// ---- TMappedFileStream

namespace {

// The whole file mapped read-only; an empty file maps nothing. A pipe or a device is never
// mapped (nor waited for when opened).
std::span<const uint8_t> MapForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat facts {};
  if (fd < 0 || ::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    const std::string reason = fd < 0                   ? ErrnoText()
                               : S_ISDIR(facts.st_mode) ? "Is a directory"
                                                        : "Not a regular file";
    if (fd >= 0) ::close(fd);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
  const auto size = static_cast<size_t>(facts.st_size);
  void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const std::string reason = ErrnoText();
  ::close(fd);
  if (mapped == MAP_FAILED) throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  return {static_cast<const uint8_t*>(mapped), mapped ? size : 0};
}

}  // namespace

TMappedFileStream::TMappedFileStream(const std::string& path)
    : mapped_(MapForReading(path)), bytes_(mapped_.data(), static_cast<int64_t>(mapped_.size())) {}

TMappedFileStream::~TMappedFileStream() {
  if (!mapped_.empty()) ::munmap(const_cast<uint8_t*>(mapped_.data()), mapped_.size());
}

void TMappedFileStream::DoneWith(std::span<const uint8_t> bytes) {
  ReleaseWholePages(bytes.data(), bytes.data() + bytes.size());
}

// ---- TWriteWindow

int64_t TWriteWindow::Read(void*, int64_t) {
  return 0;
}

int64_t TWriteWindow::Write(const void* buffer, int64_t count) {
  const int64_t n = target_.Write(buffer, count);
  position_ += std::max<int64_t>(n, 0);
  size_ = std::max(size_, position_);
  return n;
}

int64_t TWriteWindow::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t position = ResolveSeek(offset, origin, position_, size_);
  target_.SetPosition(base_ + position);
  position_ = position;
  return position_;
}

void TWriteWindow::SetSize(int64_t size) {
  target_.SetSize(base_ + size);
  size_ = size;
  position_ = std::min(position_, size_);
  target_.SetPosition(base_ + position_);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(path) {
  int flags = mode == FileMode::OpenRead        ? O_RDONLY
              : mode == FileMode::OpenReadWrite ? O_RDWR
                                                : O_RDWR | O_CREAT | O_TRUNC;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0 || (mode != FileMode::Create && std::filesystem::is_directory(path))) {
    std::string reason = fd_ < 0 ? ErrnoText() : "Is a directory";
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (mode == FileMode::Create)
      throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
}

TFileStream::TFileStream(int fd, const std::string& path)
    : path_(path),
      fd_(fd),
      owns_fd_(false),
      position_(std::max<off_t>(0, ::lseek(fd, 0, SEEK_CUR))) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
}

namespace {

// Large enough that a decoder's small fetches hardly ever reach the file; small enough to give
// every open stream one.
constexpr int64_t kReadAhead = 64 * 1024;

}  // namespace

int64_t TFileStream::ReadAt(void* out, int64_t count) {
  for (;;) {
    const ssize_t n = ::pread(fd_, out, static_cast<size_t>(count), position_);
    if (n < 0 && errno == EINTR) continue;
    return std::max<int64_t>(n, 0);
  }
}

// Serves count bytes from the buffer, refilling it from position_ when it holds none of them.
int64_t TFileStream::ReadAhead(uint8_t* out, int64_t count) {
  if (!InBuffer()) {
    buffer_.resize(static_cast<size_t>(kReadAhead));
    buffer_start_ = position_;
    buffer_fill_ = ReadAt(buffer_.data(), kReadAhead);
    if (buffer_fill_ == 0) return 0;
  }
  const int64_t offset = position_ - buffer_start_;
  const int64_t n = std::min(count, buffer_fill_ - offset);
  std::memcpy(out, buffer_.data() + offset, static_cast<size_t>(n));
  return n;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (total < count) {
    const int64_t want = count - total;
    // A large read skips the buffer unless the buffer already holds its start.
    const int64_t n = want >= kReadAhead && !InBuffer() ? ReadAt(out + total, want)
                                                        : ReadAhead(out + total, want);
    if (n <= 0) break;
    total += n;
    position_ += n;
  }
  return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  buffer_fill_ = 0;  // what was read ahead may be written over now
  int64_t total = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (total < count) {
    ssize_t n = ::pwrite(fd_, in + total, static_cast<size_t>(count - total), position_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) write_errno_ = errno;
    if (n <= 0) break;
    total += n;
    position_ += n;
  }
  return total;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = position_;
  } else if (origin == SeekOrigin::End) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw EStreamError("Stream seek error");
    base = st.st_size;
  }
  if (offset > 0 && base > INT64_MAX - offset) throw EStreamError("Stream seek error");
  const int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek error");
  position_ = target;
  return position_;
}

void TFileStream::SetSize(int64_t size) {
  buffer_fill_ = 0;
  if (::ftruncate(fd_, size) != 0) plat::RaiseWriteError(path_, errno);
}

void TFileStream::RaiseWriteError() const {
  plat::RaiseWriteError(path_, write_errno_);
}

void RaiseWriteError(const std::string& path, int error) {
  if (error == ENOSPC || error == EDQUOT)
    throw EDiskFull("Cannot write file \"" + path + "\": the disk is full");
  throw EWriteError(WithReason("Stream write error", error != 0 ? std::strerror(error) : ""));
}

// ---- whole files

namespace {

[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
}

// The file a save replaces: a symbolic link is followed, so the link stays a link and the new
// content lands beside the file it points to.
std::string ReplacedFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  return fs::weakly_canonical(fs::path(path), error).string();
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The mode the new file gets: the old file's, so a save changes content only. A file without
// write bits is refused by its mode, as a user who is not root would be refused.
mode_t ModeForReplacing(const std::string& path, const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return NewFileMode();
  if (S_ISDIR(st.st_mode)) CannotCreate(path, "Is a directory");
  if ((st.st_mode & 0222) == 0) CannotCreate(path, std::strerror(EACCES));
  return st.st_mode & 07777;
}

std::string FolderOf(const std::string& file) {
  const std::filesystem::path target(file);
  return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// The file system's limit on a name, which a staged name keeps to.
constexpr size_t kLongestStagedName = 255;
// Every staged name carries the program's marker, so no file of the user's is taken for one.
constexpr std::string_view kStagedMarker = ".velmora-save-";
constexpr size_t kLongestProcessId = 10;
constexpr size_t kStagedRandom = 6;
// "." before the file's name; the marker, the saving process's id, "-" and six random letters
// and digits after it.
constexpr size_t kStagedDecoration =
    1 + kStagedMarker.size() + kLongestProcessId + 1 + kStagedRandom;
constexpr std::string_view kStagedLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
// A copy written under a sibling name ends in "." and its extension.
constexpr size_t kLongestTail = 16;

// A staged name for `file` in `folder`, as a pattern for FreshName: "." + the file's name + the
// marker + this process's id + "-XXXXXX" + `tail`.
std::string TemporaryPattern(const std::string& file, const std::string& folder,
                             const std::string& tail = {}) {
  // The decorated name must still fit the file system's name limit, so a name near the limit
  // borrows only its start, cut before a UTF-8 continuation byte.
  std::string name = std::filesystem::path(file).filename().string();
  const size_t room = kLongestStagedName - kStagedDecoration - std::min(tail.size(), kLongestTail);
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  const std::string decorated = "." + name + std::string(kStagedMarker) +
                                std::to_string(::getpid()) + "-" + std::string(kStagedRandom, 'X') +
                                tail;
  return (std::filesystem::path(folder) / decorated).string();
}

// Whether `tail`, after a staged name's random characters, is empty or "." and an extension.
bool StagedTail(std::string_view tail) {
  return tail.empty() ||
         (tail.size() >= 2 && tail.size() <= kLongestTail && tail.front() == '.' &&
          tail.substr(1).find_first_not_of(kStagedLetters) == std::string_view::npos);
}

// The id of the process whose save gave a file the staged name `name`; none for a name of any
// other form.
std::optional<pid_t> SaverOf(std::string_view name) {
  const size_t marker = name.rfind(kStagedMarker);
  if (!name.starts_with('.') || marker == std::string_view::npos || marker < 2) return std::nullopt;
  const std::string_view rest = name.substr(marker + kStagedMarker.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || rest.size() < dash + 1 + kStagedRandom) return std::nullopt;
  const std::string_view random = rest.substr(dash + 1, kStagedRandom);
  if (random.find_first_not_of(kStagedLetters) != std::string_view::npos ||
      !StagedTail(rest.substr(dash + 1 + kStagedRandom)))
    return std::nullopt;
  const std::string_view id = rest.substr(0, dash);
  pid_t saver = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), saver);
  if (id.empty() || error != std::errc() || end != id.data() + id.size() || saver <= 0)
    return std::nullopt;
  return saver;
}

// Whether a process of that id runs on this machine, so a save it began may be under way.
bool Running(pid_t process) {
  return ::kill(process, 0) == 0 || errno == EPERM;
}

// The folder where an unnamed temporary takes its name for the moment before it replaces the
// target: a folder of the program's own in the user's cache, when it lies on the target's file
// system. No system call both names an unnamed file and replaces a name, so the file has a name
// of its own between the two steps; a process killed then leaves that name here, where the next
// save clears it (ClearAbandonedStagedNames), rather than beside the user's file. Empty where
// there is no such folder.
std::string StagingFolder(const std::string& file) {
  namespace fs = std::filesystem;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path base;
  if (cache != nullptr && *cache == '/')
    base = cache;
  else if (home != nullptr && *home == '/')
    base = fs::path(home) / ".cache";
  else
    return {};
  const fs::path folder = base / "velmora" / "saving";
  std::error_code error;
  fs::create_directories(folder, error);
  struct stat target {};
  struct stat staging {};
  if (::stat(FolderOf(file).c_str(), &target) != 0 || ::stat(folder.c_str(), &staging) != 0 ||
      !S_ISDIR(staging.st_mode) || target.st_dev != staging.st_dev)
    return {};
  return folder.string();
}

// A save holds an exclusive flock on its file from before the file gets its staged name until
// the name is gone (renamed over the target, or removed after a failure), and the lock goes with
// the process. A name whose file no one has locked is therefore left by a save that died: it is
// removed, unless it has meanwhile been renamed or replaced by another file.
void RemoveUnlessHeld(const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(name.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_WRONLY | kFlags);
  if (fd < 0) return;
  struct stat locked {};
  struct stat named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
      ::lstat(name.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
      named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
    ::unlink(name.c_str());
  ::close(fd);
}

// Removes from `folder` the staged copies that saves which died left there: those of the names
// `staged` accepts whose saving process has ended (where the name tells it) and which no save
// holds. A file made by name is locked a moment after it appears, and its saver's id covers that
// moment.
template <class Staged>
void ClearAbandoned(const std::filesystem::path& folder, Staged&& staged) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::optional<pid_t> saver = SaverOf(name);
    if (staged(saver) && !(saver && Running(*saver))) RemoveUnlessHeld(entry.path().string());
  }
}

// Every name in the staging folder is a staged one, also those an earlier version gave without
// the marker.
void ClearAbandonedStagedNames(const std::string& staging) {
  ClearAbandoned(staging, [](const std::optional<pid_t>&) { return true; });
}

// Beside the target only the names with the program's marker: the folder holds the user's own
// files too, hidden copies named like a file there among them.
void ClearAbandonedStagedNamesBeside(const std::string& file) {
  ClearAbandoned(FolderOf(file),
                 [](const std::optional<pid_t>& saver) { return saver.has_value(); });
}

// The copies saves that died left where this save may name its own: on a nearly full disk they
// hold the room the new copy needs, so they go before anything is written.
void ClearAbandonedStagedNamesFor(const std::string& file) {
  const std::string staging = StagingFolder(file);
  if (!staging.empty()) ClearAbandonedStagedNames(staging);
  ClearAbandonedStagedNamesBeside(file);
}

// Makes a fresh unused name from a staged pattern whose random part is followed by `tail` bytes
// and runs make(name) until it does not fail with EEXIST; returns the name, or "" when make
// failed otherwise.
template <class Make>
std::string FreshName(const std::string& pattern, Make&& make, size_t tail = 0) {
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    for (size_t i = name.size() - tail - kStagedRandom; i < name.size() - tail; ++i)
      name[i] = kStagedLetters[random() % kStagedLetters.size()];
    if (make(name)) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

// A temporary file beside the target. Unnamed (O_TMPFILE) where the file system allows, so a
// process killed while writing leaves nothing behind; elsewhere a hidden file with a staged name,
// which a save killed before its end leaves for the next save in the folder to clear.
struct TTemporaryFile {
  int fd = -1;
  std::string name;  // empty while the file has no name
  int lock = -1;     // a second descriptor of a staged file, holding its flock until the rename

  // Open for reading as well: a writer may check what it wrote before the file takes its name.
  TTemporaryFile(const std::string& path, const std::string& file, mode_t mode) {
    ClearAbandonedStagedNamesFor(file);
    fd = ::open(FolderOf(file).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) return;
    name = FreshName(TemporaryPattern(file, FolderOf(file)), [this](const std::string& candidate) {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return fd >= 0;
    });
    if (name.empty()) CannotCreate(path, std::strerror(errno));
    Hold();
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  ~TTemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
    Release();
  }

  // Gives an unnamed file a fresh name for the rename over the target (linkat cannot replace a
  // name): in the staging folder, or beside the target where that folder is on another mount.
  // Either place is first cleared of the names that saves which died there left.
  void Name(const std::string& path, const std::string& file) {
    if (!name.empty()) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const auto link = [&self](const std::string& candidate) {
      return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    const bool held = Hold();
    const std::string staging = held ? StagingFolder(file) : std::string();
    if (!staging.empty()) {
      ClearAbandonedStagedNames(staging);
      name = FreshName(TemporaryPattern(file, staging), link);
    }
    if (name.empty()) {
      ClearAbandonedStagedNamesBeside(file);
      name = FreshName(TemporaryPattern(file, FolderOf(file)), link);
    }
    if (name.empty()) CannotCreate(path, std::strerror(errno));
  }

  // Locks the file before it has its staged name (or, made by name, as soon as it has one), so
  // no other save takes that name for one left by a save that died, and keeps the lock past the
  // close of fd. False where the lock cannot be had.
  bool Hold() {
    lock = ::dup(fd);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
    Release();
    return false;
  }
  void Release() {
    if (lock >= 0) ::close(lock);
    lock = -1;
  }

  // Flushes the data to the disk and closes; either failing is a write error. An unnamed file is
  // flushed before it gets its name, so a process killed during the slow flush leaves nothing.
  void FlushAndClose(const std::string& path, const std::string& file) {
    const bool synced = ::fsync(fd) == 0;
    const int sync_error = errno;
    if (synced) Name(path, file);
    const int closed = ::close(fd);
    const int close_error = errno;
    fd = -1;
    if (!synced || closed != 0) RaiseWriteError(file, synced ? close_error : sync_error);
  }
};

// Makes a rename in the folder survive a power loss: until the folder is flushed, the disk may
// still hold the old name.
void FlushFolder(const std::string& file) {
  const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseWriteError(file, errno);
  // EINVAL: a file system that keeps no folder to flush.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int sync_error = errno;
  ::close(fd);
  if (!synced) RaiseWriteError(file, sync_error);
}

}  // namespace

void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write) {
  const std::string file = ReplacedFile(path);
  const mode_t mode = ModeForReplacing(path, file);
  TTemporaryFile temporary(path, file, mode);
  {
    TFileStream out(temporary.fd, file);
    write(out);
  }
  if (::fchmod(temporary.fd, mode) != 0) CannotCreate(path, std::strerror(errno));
  temporary.FlushAndClose(path, file);
  // Over a file with several names this one gets the new content and the others keep the old.
  if (::rename(temporary.name.c_str(), file.c_str()) != 0) CannotCreate(path, std::strerror(errno));
  temporary.name.clear();
  temporary.Release();
  FlushFolder(file);
}

void WriteFileReplacing(const std::string& path, std::span<const uint8_t> content) {
  WriteFileReplacing(path, [content](TStream& out) {
    out.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  });
}

std::string StagedSiblingName(const std::string& file, const std::string& extension) {
  const std::string tail = "." + extension;
  const auto unused = [](const std::string& candidate) {
    struct stat existing {};
    if (::lstat(candidate.c_str(), &existing) != 0) return errno == ENOENT;
    errno = EEXIST;
    return false;
  };
  return FreshName(TemporaryPattern(file, FolderOf(file), tail), unused, tail.size());
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TMemoryStream m;
  m.LoadFromFile(path);
  return m.TakeBytes();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace plat
