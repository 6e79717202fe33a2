#include "platform/base/large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace plat {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

size_t RoundedToLargePages(size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// How far into its first large page a block's bytes start: 16 bytes, as those of the heap's own
// large chunks do, unless its last page has no room left for them. libjpeg-turbo writes a row
// that starts on a 32-byte boundary with non-temporal stores, which send a picture just decoded
// out of the cache before anything shows it (and take longer on the machines we measure); rows
// in our blocks would otherwise all start on one.
size_t LeadOf(size_t bytes) {
  constexpr size_t kLead = 16;
  return RoundedToLargePages(bytes) - bytes >= kLead ? kLead : 0;
}

// The last two large blocks freed are kept for the next requests of their sizes: images opened
// one after another (a slide show, stepping through a folder) then reuse pages already
// faulted in instead of asking the kernel for fresh, zeroed ones each time. Two, because opening
// a file holds two large blocks at once, its bytes and its pixels. None above this size, so an
// idle program holds little.
constexpr size_t kKeptBlockLimit = size_t{64} << 20;

class TKeptBlocks {
 public:
  void* Take(size_t rounded) {
    std::lock_guard lock(mutex_);
    for (TSlot& slot : slots_)
      if (slot.block != nullptr && slot.rounded == rounded) {
        slot.rounded = 0;
        return std::exchange(slot.block, nullptr);
      }
    return nullptr;
  }
  // Keeps block in an empty slot, or in place of the one kept longest; frees it while keeping is
  // stopped.
  void Keep(void* block, size_t rounded) {
    void* previous = block;
    {
      std::lock_guard lock(mutex_);
      if (stopped_ == 0) {
        TSlot* slot = slots_[0].age <= slots_[1].age ? &slots_[0] : &slots_[1];
        for (TSlot& empty : slots_)
          if (empty.block == nullptr) slot = &empty;
        previous = std::exchange(slot->block, block);
        slot->rounded = rounded;
        slot->age = ++age_;
      }
    }
    std::free(previous);
  }
  void StopKeeping() {
    void* blocks[2] = {};
    {
      std::lock_guard lock(mutex_);
      ++stopped_;
      for (size_t i = 0; i < 2; ++i) {
        blocks[i] = std::exchange(slots_[i].block, nullptr);
        slots_[i].rounded = 0;
      }
    }
    for (void* block : blocks) std::free(block);
  }
  void ResumeKeeping() {
    std::lock_guard lock(mutex_);
    --stopped_;
  }

 private:
  struct TSlot {
    void* block = nullptr;
    size_t rounded = 0;
    uint64_t age = 0;
  };
  std::mutex mutex_;
  TSlot slots_[2];
  uint64_t age_ = 0;
  int stopped_ = 0;
};

TKeptBlocks& KeptBlocks() {
  static TKeptBlocks kept;
  return kept;
}

}  // namespace

void* AllocateBlock(size_t bytes) {
  if (bytes < kPagedBlockBytes) return ::operator new(bytes);
  const size_t rounded = RoundedToLargePages(bytes);
  void* block = bytes >= kLargeBlockBytes ? KeptBlocks().Take(rounded) : nullptr;
  if (block == nullptr) {
    block = std::aligned_alloc(kLargePage, rounded);
    if (block == nullptr) throw std::bad_alloc();
    // Only advice: where large pages are off or used up the block simply stays in small pages.
    ::madvise(block, rounded, MADV_HUGEPAGE);
  }
  return static_cast<std::byte*>(block) + LeadOf(bytes);
}

void FreeBlock(void* block, size_t bytes) {
  if (bytes < kPagedBlockBytes) {
    ::operator delete(block);
    return;
  }
  const size_t rounded = RoundedToLargePages(bytes);
  void* start = static_cast<std::byte*>(block) - LeadOf(bytes);
  if (bytes >= kLargeBlockBytes && rounded <= kKeptBlockLimit)
    KeptBlocks().Keep(start, rounded);
  else
    std::free(start);
}

void ReleaseWholePages(const void* begin, const void* end) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

TKeepNoFreedBlocks::TKeepNoFreedBlocks() {
  KeptBlocks().StopKeeping();
}

TKeepNoFreedBlocks::~TKeepNoFreedBlocks() {
  KeptBlocks().ResumeKeeping();
}

}  // namespace plat
