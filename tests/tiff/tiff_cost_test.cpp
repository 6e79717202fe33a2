// What a TIFF costs to read: the size a page's directory states is judged from the directory
// alone, at the depth its bits per sample and samples per pixel give, before the file is read, so a
// refused file costs what its header costs however large.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/formats/tiff/tif_image.h"
#include "control/formats/tiff/tif_pages.h"
#include "platform/base/exceptions.h"
#include "support/peak_memory.h"

namespace pictavo {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMebibyte = velmora::test::SparseFileTest::kMebibyte;
constexpr int64_t kMostALoadMayTake = 16 * kMebibyte;
constexpr uint32_t kStripAt = 4096;

// One page of one strip at kStripAt: bilevel, grey or RGB by its bits and samples.
struct Page {
  uint32_t width;
  uint32_t length;
  uint16_t bits;
  uint16_t samples;
  uint32_t strip_bytes;
};

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The header and the pages' directories of a little-endian file, one after the other; an RGB
// page's BitsPerSample stands behind its directory.
std::vector<uint8_t> TiffHead(const std::vector<Page>& pages) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  Put32(b, 8);
  constexpr uint16_t kEntries = 9;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& p = pages[i];
    const auto ifd = static_cast<uint32_t>(b.size());
    const uint32_t after = ifd + 2 + 12 * kEntries + 4;
    const uint32_t bits_at = after;
    const uint32_t next = i + 1 < pages.size() ? after + (p.samples == 3 ? 6 : 0) : 0;
    Put16(b, kEntries);
    const auto entry = [&b](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
      Put16(b, tag);
      Put16(b, type);
      Put32(b, count);
      Put32(b, value);
    };
    entry(256, 4, 1, p.width);
    entry(257, 4, 1, p.length);
    entry(258, 3, p.samples, p.samples == 3 ? bits_at : p.bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, p.samples == 3 ? 2 : p.bits == 1 ? 0 : 1);
    entry(273, 4, 1, kStripAt);
    entry(277, 3, 1, p.samples);
    entry(278, 4, 1, p.length);
    entry(279, 4, 1, p.strip_bytes);
    Put32(b, next);
    if (p.samples == 3)
      for (int s = 0; s < 3; ++s) Put16(b, p.bits);
  }
  return b;
}

struct CostCase {
  const char* what;
  std::vector<Page> pages;
  int32_t page;
  int64_t size;
};

using TiffCost = velmora::test::SparseFileTest;

TEST_F(TiffCost, APageStatingMoreThanABitmapTheBudgetOrItsFileHoldsIsRefusedBeforeTheRead) {
  const Page wide_bilevel = {0x80000000u, 1, 1, 1, 1u << 28};
  const std::vector<CostCase> cases = {
      {"a grey page of 65536 x 65536 on 4 GB: 512 MiB at a bit a pixel, 4 GiB at its 8",
       {{65536, 65536, 8, 1, 0xFFFFFFFFu}},
       1,
       4 * 1024 * kMebibyte},
      {"an RGB page of 32768 x 16384 on 1 GB: 64 MiB at a bit a pixel, 1.5 GiB at its 24",
       {{32768, 16384, 8, 3, 0x60000000u}},
       1,
       1024 * kMebibyte},
      {"a bilevel row 2^31 wide that its 268 MB file holds", {wide_bilevel}, 1, 268 * kMebibyte},
      {"a grey row 2^31 wide in 268 MB", {{0x80000000u, 1, 8, 1, 0x80000000u}}, 1, 268 * kMebibyte},
      {"an RGB row 2^31 wide in 6 GB",
       {{0x80000000u, 1, 8, 3, 0xFFFFFFFFu}},
       1,
       6 * 1024 * kMebibyte},
      {"a second page stating a row 2^31 wide",
       {{16, 16, 8, 1, 256}, wide_bilevel},
       2,
       268 * kMebibyte},
  };
  for (const CostCase& c : cases) {
    const fs::path file = Sparse("large.tif", TiffHead(c.pages), c.size);
    const velmora::test::LoadCost cost = velmora::test::CostOfLoad([&] {
      TTIFImage tif;
      tif.PageNumber = c.page;
      tif.LoadFromFile(file.string());
    });
    if (cost.growth < 0) GTEST_SKIP() << "the system cannot reset the peak memory";
    EXPECT_EQ(cost.message, "TIFF file image is too large") << c.what;
    EXPECT_LT(cost.growth, kMostALoadMayTake) << c.what;
  }
}

// Counting the pages of a file of gigabytes (the folder list counts every TIFF's) reads its
// directories, not the file.
TEST_F(TiffCost, CountingPagesCostsTheDirectoriesNotTheFile) {
  const fs::path file =
      Sparse("pages.tif", TiffHead({{16, 16, 8, 1, 256}, {65536, 65536, 8, 1, 0x80000000u}}),
             4 * 1024 * kMebibyte);
  int32_t pages = 0;
  const velmora::test::LoadCost cost =
      velmora::test::CostOfLoad([&] { pages = CountTIFPages(file.string(), {}, {}); });
  if (cost.growth < 0) GTEST_SKIP() << "the system cannot reset the peak memory";
  EXPECT_EQ(cost.message, "");
  EXPECT_EQ(pages, 2);
  EXPECT_LT(cost.growth, kMostALoadMayTake);
}

}  // namespace
}  // namespace pictavo
