// Large pixel buffers: small and large blocks hold what is written to them, a vector growing
// across the threshold keeps its bytes, and blocks from 1 MiB on lie in 2 MiB pages, starting 16
// bytes into the first where the last has room; the last two large blocks freed are taken again;
// blocks of two sizes freed and taken again by several threads at once each hold their whole size
// (the sanitizer build checks every byte written); while keeping is stopped, freed blocks and those
// kept before go back to the system (seen in the resident memory the kernel reports).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/base/large_blocks.h"

namespace plat {
namespace {

TEST(LargeBlocks, BlocksOnEitherSideOfTheThresholdHoldTheirBytes) {
  for (size_t bytes :
       {size_t{1}, size_t{4096}, kPagedBlockBytes - 1, kPagedBlockBytes, kPagedBlockBytes + 17,
        kLargeBlockBytes - 1, kLargeBlockBytes, kLargeBlockBytes * 3 + 17}) {
    SCOPED_TRACE(bytes);
    TLargeBytes block(bytes, 0);
    for (size_t i = 0; i < bytes; i += 4093) block[i] = static_cast<uint8_t>(i * 7);
    block.back() = 0xA5;
    for (size_t i = 0; i + 1 < bytes; i += 4093) ASSERT_EQ(block[i], static_cast<uint8_t>(i * 7));
    EXPECT_EQ(block.back(), 0xA5);
    if (bytes >= kPagedBlockBytes) {
      // In large pages, 16 bytes into the first as the heap's large chunks are (aligned for any
      // element, but not for libjpeg-turbo's non-temporal row stores), unless that would take
      // another page.
      constexpr size_t kPage = size_t{2} << 20;
      const bool lastPageFull = (kPage - bytes % kPage) % kPage < 16;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % kPage, lastPageFull ? 0u : 16u);
    }
  }
}

TEST(LargeBlocks, GrowingAcrossTheThresholdKeepsTheBytes) {
  TLargeBytes grown;
  for (size_t i = 0; i < kLargeBlockBytes + 4096; ++i)
    grown.push_back(static_cast<uint8_t>(i % 251));
  for (size_t i = 0; i < grown.size(); i += 997) ASSERT_EQ(grown[i], i % 251) << i;
  const TLargeBytes copy = grown;
  EXPECT_EQ(copy, grown);
}

// Opening one file after another frees and takes two large blocks each time, the file's bytes
// and its pixels: both come back, so neither pays for fresh pages again.
TEST(LargeBlocks, TheLastTwoFreedBlocksAreTakenAgain) {
  const size_t fileBytes = kLargeBlockBytes * 5, pixelBytes = kLargeBlockBytes * 6;
  void* file = AllocateBlock(fileBytes);
  void* pixels = AllocateBlock(pixelBytes);
  FreeBlock(file, fileBytes);
  FreeBlock(pixels, pixelBytes);
  void* pixelsAgain = AllocateBlock(pixelBytes);
  void* fileAgain = AllocateBlock(fileBytes);
  EXPECT_EQ(fileAgain, file);
  EXPECT_EQ(pixelsAgain, pixels);
  FreeBlock(fileAgain, fileBytes);
  FreeBlock(pixelsAgain, pixelBytes);
}

TEST(LargeBlocks, ThreadsTakingAndFreeingBlocksKeepTheirOwnBytes) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int round = 0; round < 50; ++round) {
        const size_t bytes =
            kLargeBlockBytes + static_cast<size_t>((round + t) % 2) * (size_t{2} << 20);
        TLargeBytes block(bytes, static_cast<uint8_t>(t));
        block[bytes / 2] = static_cast<uint8_t>(t + 1);
        ASSERT_EQ(block.front(), t);
        ASSERT_EQ(block[bytes / 2], t + 1);
        ASSERT_EQ(block.back(), t);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

void* TouchedBlock(size_t bytes) {
  void* block = AllocateBlock(bytes);
  std::memset(block, 0x5A, bytes);
  return block;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_UNDER_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VELMORA_UNDER_ASAN 1
#endif

TEST(LargeBlocks, WhileKeepingIsStoppedFreedBlocksGoBackToTheSystem) {
#ifdef VELMORA_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer holds freed memory back, so resident memory tells nothing";
#endif
  // Above the largest size glibc ever serves from its heap (32 MiB), so a free unmaps at once.
  const size_t bytes = kLargeBlockBytes * 10;
  void* first = TouchedBlock(bytes);
  void* second = TouchedBlock(bytes);
  FreeBlock(first, bytes);
  FreeBlock(second, bytes);
  const size_t keeping = ResidentBytes();
  {
    TKeepNoFreedBlocks stopped;
    const size_t released = ResidentBytes();
    EXPECT_LE(released + 2 * bytes - kLargeBlockBytes, keeping) << "the kept blocks stay";
    void* third = TouchedBlock(bytes);
    const size_t holding = ResidentBytes();
    FreeBlock(third, bytes);
    EXPECT_LE(ResidentBytes() + bytes - kLargeBlockBytes, holding) << "a freed block is kept";
  }
  // Keeping resumes with the last guard.
  void* fourth = TouchedBlock(bytes);
  FreeBlock(fourth, bytes);
  const size_t kept = ResidentBytes();
  void* again = AllocateBlock(bytes);
  EXPECT_EQ(again, fourth);
  EXPECT_GE(kept + kLargeBlockBytes, ResidentBytes());
  FreeBlock(again, bytes);
}

}  // namespace
}  // namespace plat
