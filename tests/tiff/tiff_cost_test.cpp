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
#include "tiff/sparse_tiff.h"

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using velmora_test::Page;
using velmora_test::TiffHead;

constexpr int64_t kMebibyte = velmora::test::SparseFileTest::kMebibyte;
constexpr int64_t kMostALoadMayTake = 16 * kMebibyte;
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
