#pragma once
// Storage for large pixel and file buffers. A fresh buffer of tens of megabytes costs one page
// fault per 4 KiB page the first time it is touched, and on a virtual machine those faults can
// take longer than the decoding that fills the buffer. Blocks from 1 MiB on are therefore placed
// in and offered as 2 MiB pages where the system allows (one fault per 2 MiB): a fax page or a
// small photo's pixels too, the first of which a program opens is otherwise mostly page faults.
// Smaller ones come from the ordinary heap.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace plat {

// Blocks of at least this many bytes are taken as large pages where the system allows; a block
// holds at most twice the memory it was asked for.
inline constexpr size_t kPagedBlockBytes = size_t{1} << 20;
// Blocks of at least this many bytes are kept for reuse when freed (large_blocks.cpp).
inline constexpr size_t kLargeBlockBytes = size_t{4} << 20;

void* AllocateBlock(size_t bytes);
void FreeBlock(void* block, size_t bytes);

// Hands the whole pages lying inside [begin, end) back to the system; they read as zeros
// afterwards. For a large block whose bytes there are no longer needed (rows already copied
// elsewhere) while the rest of it still is.
void ReleaseWholePages(const void* begin, const void* end);

// While one of these lives, freed blocks go back to the system at once and none kept before is
// held any longer. For work that holds many large images at once (the JPEG 2000 batch): the blocks
// kept for the next image would only add to its peak, which the work bounds by itself.
class TKeepNoFreedBlocks {
 public:
  TKeepNoFreedBlocks();
  ~TKeepNoFreedBlocks();
  TKeepNoFreedBlocks(const TKeepNoFreedBlocks&) = delete;
  TKeepNoFreedBlocks& operator=(const TKeepNoFreedBlocks&) = delete;
};

// Leaves the new elements of a sized construction or a resize unset, as a block about to be
// overwritten (a file read into it, a decoder's rows) should not be cleared first: the clearing
// costs as much as the writing. Code that wants zeros asks for them with a value.
template <class T>
struct TLargeBlockAllocator {
  using value_type = T;
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
  void deallocate(T* block, size_t n) { FreeBlock(block, n * sizeof(T)); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  friend bool operator==(const TLargeBlockAllocator&, const TLargeBlockAllocator&) { return true; }
};

using TLargeBytes = std::vector<uint8_t, TLargeBlockAllocator<uint8_t>>;

}  // namespace plat
