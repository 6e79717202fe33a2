#pragma once
// Byte streams with a position, as the codecs use them. Read returns what is there; ReadBuffer
// and WriteBuffer raise on a short transfer, so a reader never silently works on missing bytes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/large_blocks.h"

namespace plat {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new one. Raises EStreamError for a negative result.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;
  // The stream's bytes where they lie in memory, or nothing for a stream that is not held there:
  // a reader may parse them in place instead of copying them. Valid until the stream changes.
  virtual std::span<const uint8_t> InMemory() { return {}; }
  // The reader needs these bytes of InMemory() no more. A stream over a mapped file lets their
  // pages go (they are read from the file again if asked for); others keep them.
  virtual void DoneWith(std::span<const uint8_t> bytes) { (void)bytes; }

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
  int64_t Remaining() { return Size() - Position(); }

  // Raises EReadError("Stream read error") when fewer than count bytes are there.
  void ReadBuffer(void* buffer, int64_t count);
  // Raises EWriteError when fewer than count bytes were written: "Stream write error", or what
  // the stream knows of the reason.
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's current position; count 0 copies the whole source from its
  // start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadByte();
  void WriteByte(uint8_t value);
  // The next count bytes; raises EReadError("Stream read error") when fewer are there.
  std::vector<uint8_t> ReadBytes(int64_t count);
  // Everything from the current position to the end.
  std::vector<uint8_t> ReadRest();

 protected:
  // Raises the error of a write that fell short.
  [[noreturn]] virtual void RaiseWriteError() const;

 private:
  friend class TWriteWindow;  // says what its target knows of a write that fell short
};

// A growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  std::span<const uint8_t> InMemory() override { return data_; }

  void Clear();
  // Room for size bytes in all, taken at once: growing up to it then never moves the bytes.
  void Reserve(int64_t size) { data_.reserve(static_cast<size_t>(std::max<int64_t>(size, 0))); }
  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t> TakeBytes();
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& path);
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& path);

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// A read-only view of bytes owned by someone else.
class TReadOnlyMemoryStream : public TStream {
 public:
  TReadOnlyMemoryStream(const void* data, int64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;
  std::span<const uint8_t> InMemory() override {
    return {data_, static_cast<size_t>(std::max<int64_t>(size_, 0))};
  }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
};

// A file mapped for reading, for a reader that parses it where it lies: its pages come in as
// they are read and go again as the reader is done with them, so a large file is never held
// whole beside what is decoded from it. Raises EFOpenError as TFileStream does.
class TMappedFileStream : public TStream {
 public:
  explicit TMappedFileStream(const std::string& path);
  ~TMappedFileStream() override;
  TMappedFileStream(const TMappedFileStream&) = delete;
  TMappedFileStream& operator=(const TMappedFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override { return bytes_.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return bytes_.Write(buffer, count); }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return bytes_.Seek(offset, origin); }
  int64_t Size() override { return bytes_.Size(); }
  void SetSize(int64_t size) override { bytes_.SetSize(size); }
  std::span<const uint8_t> InMemory() override { return bytes_.InMemory(); }
  void DoneWith(std::span<const uint8_t> bytes) override;

 private:
  std::span<const uint8_t> mapped_;
  TReadOnlyMemoryStream bytes_;
};

// Writes into another stream from that stream's position on, counting positions from there and
// ending where the last write through it ended, as a new stream would: a format whose offsets
// count from its first byte is written straight into its destination, not built in memory first.
// Nothing is read through it.
class TWriteWindow : public TStream {
 public:
  explicit TWriteWindow(TStream& target) : target_(target), base_(target.Position()) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;

 protected:
  void RaiseWriteError() const override { target_.RaiseWriteError(); }

 private:
  TStream& target_;
  const int64_t base_;
  int64_t position_ = 0;
  int64_t size_ = 0;
};

enum class FileMode { OpenRead, OpenReadWrite, Create };

// Reads go through a read-ahead buffer, so decoders that fetch a few bytes at a time and seek
// about cost no system call per fetch; writes go straight to the file at the stream's position,
// so nothing is left unwritten when the stream goes away.
class TFileStream : public TStream {
 public:
  // OpenRead and OpenReadWrite raise EFOpenError("Cannot open file \"<name>\". <reason>");
  // Create raises EFCreateError("Cannot create file \"<name>\". <reason>").
  TFileStream(const std::string& path, FileMode mode);
  // A stream over an open descriptor that stays its owner's (path only names it).
  TFileStream(int fd, const std::string& path);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const std::string& FileName() const { return path_; }

 protected:
  // Names the file when the disk is full.
  [[noreturn]] void RaiseWriteError() const override;

 private:
  // Reads at position_ straight into out; returns the bytes read (0 at the end or on failure).
  int64_t ReadAt(void* out, int64_t count);
  int64_t ReadAhead(uint8_t* out, int64_t count);
  bool InBuffer() const {
    return position_ >= buffer_start_ && position_ < buffer_start_ + buffer_fill_;
  }

  std::string path_;
  int fd_ = -1;
  bool owns_fd_ = true;
  int64_t position_ = 0;
  std::vector<uint8_t> buffer_;  // the file's bytes from buffer_start_ on, buffer_fill_ of them
  int64_t buffer_start_ = 0;
  int64_t buffer_fill_ = 0;
  int write_errno_ = 0;  // of the last write that failed
};

// Writes a file so that a failure never destroys an existing one: the content goes to a
// temporary file in the same folder (unnamed where the file system allows, so a killed process
// leaves nothing), is flushed to the disk, and replaces the target only after write succeeded;
// the folder is flushed after the rename, so a power loss cannot bring the old file back. An
// unnamed temporary takes a name only for the rename, in "velmora/saving" of the user's cache
// folder where that lies on the same file system (else beside the target). A staged name is
// "." + the file's name + ".velmora-save-" + the saving process's id + "-" + six random letters
// and digits, within 255 bytes; before it writes, a save clears beside its target (and in the
// staging folder) only names of that form whose process has ended and which no save holds
// locked, so a user's file is never taken for one and a dead save's copy gives its room back.
// A symbolic link stays a link (the file it points to is replaced); a file with several hard
// links is split (this name gets the new content); a file without write bits is refused with
// EFCreateError, whoever runs the program; the old file's mode is kept.
void WriteFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);
// The same for content already held in memory.
void WriteFileReplacing(const std::string& path, std::span<const uint8_t> content);

// A name beside `file`, unused now, for a copy written first under another extension and then
// renamed over it: a staged name (as above) followed by "." + extension, so it is no name of the
// user's, and the next save in the folder clears it once the process that chose it has ended.
// Empty when the folder cannot be looked into.
std::string StagedSiblingName(const std::string& file, const std::string& extension);

// Everything from the stream's position to its end, in storage fit for a large buffer.
TLargeBytes ReadRestInLargeBlocks(TStream& stream);

// Raises the error of a write to path that failed with the system's error number: the disk being
// full is EDiskFull naming the file; anything else EWriteError "Stream write error", followed by
// the system's reason in parentheses when there is an error number.
[[noreturn]] void RaiseWriteError(const std::string& path, int error);

// Whole-file helpers.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace plat
