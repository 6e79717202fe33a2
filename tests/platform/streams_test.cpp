/*
 * Tests the platform streams, using memory streams as the model: a file stream must match a memory
 * stream through random mixed operations, and memory, read-only view and file streams must agree
 * on ReadBytes. A write window must map its own positions onto a target stream, starting from
 * where the target stood. WriteFileReplacing must leave the old file, and no other file, when its
 * writer throws. The two rounding helpers are checked against a small table. Files go to the
 * system temporary directory, and each test that makes one removes it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/rounding.h"
#include "platform/base/streams.h"

namespace plat {
namespace {

// Read returns as many bytes as are left, 3 of the 4 asked for. ReadBuffer needs the whole count,
// and from position 1 only 2 of the 3 are there, so it throws.
TEST(MemoryStream, ShortReadBufferIsAnErrorButReadReturnsWhatIsThere) {
  TMemoryStream m({1, 2, 3});
  uint8_t buf[4] = {};
  EXPECT_EQ(m.Read(buf, 4), 3);
  m.SetPosition(1);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
}

// On an empty stream, a write at position 2 fills the gap with zeros before the byte. Seeking 4
// back from the end of the 3-byte result would land at -1, so it throws.
TEST(MemoryStream, WritePastEndGrowsAndSeekBeforeStartFails) {
  TMemoryStream m;
  m.SetPosition(2);
  m.WriteByte(7);
  EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{0, 0, 7}));
  EXPECT_THROW(m.Seek(-4, SeekOrigin::End), EStreamError);
}

TEST(FileStream, MissingFileGivesTheOpenMessage) {
  try {
    TFileStream f("/nonexistent/x.bmp", FileMode::OpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // rfind at 0 only checks that the message starts with this text, so whatever follows the full
    // stop is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"/nonexistent/x.bmp\". ", 0), 0u);
  }
}

// The file stream reads ahead: any mix of small and large reads, seeks from every origin and
// writes in between must give what a memory stream holding the same bytes gives.
TEST(FileStream, ReadingAheadAgreesWithAMemoryStreamThroughMixedOperations) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "velmora_file_stream_model.bin").string();
  // 300000 random bytes from a fixed seed, so a failing step repeats on every run.
  std::vector<uint8_t> start(300000);
  std::mt19937 rng(5);
  for (uint8_t& b : start) b = static_cast<uint8_t>(rng());
  {
    TFileStream create(path, FileMode::Create);
    create.WriteBuffer(start.data(), static_cast<int64_t>(start.size()));
  }
  // Both streams start at position 0 over the same bytes; each step below does the same thing to
  // both and compares the results.
  TFileStream file(path, FileMode::OpenReadWrite);
  TMemoryStream model(start);
  std::vector<uint8_t> a, b;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int64_t size = model.Size();
    switch (rng() % 6) {
      case 0:
      case 1: {  // mostly small reads, as decoders do; now and then one larger than the buffer
        // One read in eight takes 60000 to 209999 bytes, the rest take 1 to 40; a read that runs
        // past the end must return the same short count from both.
        const int64_t count = rng() % 8 == 0 ? 60000 + rng() % 150000 : 1 + rng() % 40;
        a.assign(static_cast<size_t>(count), 0);
        b.assign(static_cast<size_t>(count), 0);
        ASSERT_EQ(file.Read(a.data(), count), model.Read(b.data(), count));
        ASSERT_TRUE(a == b);
        break;
      }
      case 2: {
        // size is never 0, since writes only add bytes, so the modulo is defined and the target
        // lies inside the data.
        const int64_t to = static_cast<int64_t>(rng() % size);
        ASSERT_EQ(file.Seek(to, SeekOrigin::Begin), model.Seek(to, SeekOrigin::Begin));
        break;
      }
      case 3: {
        // Clamped to the current position, so a step back never lands before the start.
        const int64_t back = std::min<int64_t>(model.Position(), rng() % 2000);
        ASSERT_EQ(file.Seek(-back, SeekOrigin::Current), model.Seek(-back, SeekOrigin::Current));
        break;
      }
      case 4: {
        // At most 99999 back from an end that is at least 300000, so the target stays inside the
        // data.
        const int64_t back = static_cast<int64_t>(rng() % 100000);
        ASSERT_EQ(file.Seek(-back, SeekOrigin::End), model.Seek(-back, SeekOrigin::End));
        break;
      }
      default: {
        // Writes of 1 to 50 bytes; near the end they lengthen both streams alike.
        std::vector<uint8_t> bytes(1 + rng() % 50);
        for (uint8_t& x : bytes) x = static_cast<uint8_t>(rng());
        ASSERT_EQ(file.Write(bytes.data(), static_cast<int64_t>(bytes.size())),
                  model.Write(bytes.data(), static_cast<int64_t>(bytes.size())));
      }
    }
    // Checked after every step, whatever its kind.
    ASSERT_EQ(file.Position(), model.Position());
  }
  // The whole file, read back in one buffer, must equal what the model holds after all 3000 steps,
  // writes included.
  file.SetPosition(0);
  std::vector<uint8_t> whole(static_cast<size_t>(file.Size()));
  file.ReadBuffer(whole.data(), static_cast<int64_t>(whole.size()));
  EXPECT_TRUE(whole == model.Bytes());
  std::filesystem::remove(path);
}

// Memory streams hand their bytes over in one copy, a file stream reads them: the bytes, the
// position after, and the error for a count past the end must be the same for all three.
TEST(Streams, ReadBytesGivesTheSameFromMemoryAndFromAFile) {
  std::vector<uint8_t> bytes(5000);
  std::mt19937 rng(9);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  const std::string path =
      (std::filesystem::temp_directory_path() / "velmora_read_bytes.bin").string();
  {
    TFileStream create(path, FileMode::Create);
    create.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  TMemoryStream memory(bytes);
  TReadOnlyMemoryStream view(bytes.data(), static_cast<int64_t>(bytes.size()));
  TFileStream file(path, FileMode::OpenRead);
  // The same checks run on all three streams through the base TStream pointer.
  const std::pair<const char*, TStream*> streams[] = {
      {"memory", &memory}, {"read-only view", &view}, {"file", &file}};
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    stream->SetPosition(1000);
    EXPECT_EQ(stream->ReadBytes(3000),
              std::vector<uint8_t>(bytes.begin() + 1000, bytes.begin() + 4000));
    EXPECT_EQ(stream->Position(), 4000);
    EXPECT_TRUE(stream->ReadBytes(0).empty());
    // Only 1000 bytes remain after position 4000, so 1001 is one too many; a negative count fails
    // with the same message.
    for (const int64_t count : {int64_t{1001}, int64_t{-1}}) {
      try {
        stream->ReadBytes(count);
        ADD_FAILURE() << count << " bytes were read";
      } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
      }
    }
    // A position past the 5000-byte end is accepted, but any read from there throws.
    stream->SetPosition(6000);
    EXPECT_THROW(stream->ReadBytes(1), EReadError);
    stream->SetPosition(4500);
    EXPECT_EQ(stream->ReadRest(), std::vector<uint8_t>(bytes.begin() + 4500, bytes.end()));
  }
  std::filesystem::remove(path);
}

// A window counts from where its target stood and ends where its own writes end, whatever the
// target held before or beyond; the target keeps everything the window did not write over.
TEST(WriteWindow, CountsFromTheTargetPositionAndEndsAtItsLastWrite) {
  TMemoryStream target({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'});
  target.SetPosition(3);
  // The window starts at the target's position 3, so window byte 0 is target byte 3 ('d').
  TWriteWindow window(target);
  EXPECT_EQ(window.Size(), 0);
  window.WriteBuffer("XYZ", 3);
  EXPECT_EQ(window.Position(), 3);
  // Writing over window byte 1 changes target byte 4 from 'Y' to 'q' and does not move the
  // window's end.
  window.SetPosition(1);
  window.WriteByte('q');
  // The window's size ends at its furthest write, 3, not at the target's 10 bytes.
  EXPECT_EQ(window.Seek(0, SeekOrigin::End), 3);  // not the target's end
  // '!' goes to window byte 3, which is target byte 6, over 'g'; the target then stands at 3 + 4 =
  // 7.
  window.WriteByte('!');
  EXPECT_EQ(window.Size(), 4);
  EXPECT_EQ(target.Position(), 7);
  uint8_t unused = 0;
  // A read through the window gives no bytes.
  EXPECT_EQ(window.Read(&unused, 1), 0);
  EXPECT_THROW(window.Seek(-1, SeekOrigin::Begin), EStreamError);
  const std::string bytes(target.Bytes().begin(), target.Bytes().end());
  EXPECT_EQ(bytes, "abcXqZ!hij");
}

TEST(WriteFileReplacing, FailedWriteKeepsTheOldFile) {
  auto dir = std::filesystem::temp_directory_path() / "velmora_replace_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "keep.bin").string();
  // The first call creates the file holding the single byte 1.
  WriteFileReplacing(path, [](TStream& s) { s.WriteByte(1); });
  // The second writer throws after writing its byte, and the exception passes out of
  // WriteFileReplacing.
  EXPECT_THROW(WriteFileReplacing(path,
                                  [](TStream& s) {
                                    s.WriteByte(2);
                                    throw Exception("boom");
                                  }),
               Exception);
  EXPECT_EQ(ReadWholeFile(path), std::vector<uint8_t>{1});
  // Only keep.bin is left in the directory, so the failed write leaves no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

// The half_up column matches adding a half and truncating toward zero: -0.7 becomes -0.2 and so 0,
// where RoundHalfEven gives -1. The two also differ at 2.5, giving 3 against 2.
TEST(Rounding, HalvesToEvenDiffersFromTruncHalfUp) {
  struct Case {
    double x;
    int64_t even, half_up;
  } cases[] = {{2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -2}, {0.49, 0, 0}, {-0.7, -1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.x), c.even) << c.x;
    EXPECT_EQ(TruncHalfUp(c.x), c.half_up) << c.x;
  }
}

}  // namespace
}  // namespace plat
