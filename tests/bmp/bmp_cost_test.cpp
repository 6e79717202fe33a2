// What a BMP costs to read: a header is judged before the body behind it is read, so a refused
// file costs what its header costs, and a picture costs its rows, not the bytes that follow them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/formats/bmp/bmpimage.h"
#include "platform/base/exceptions.h"
#include "support/peak_memory.h"

namespace pictavo {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMebibyte = velmora::test::SparseFileTest::kMebibyte;
// The files' size: reading them whole would show far above the bound on what a load may take.
constexpr int64_t kLargeFile = 268 * kMebibyte;
constexpr int64_t kMostALoadMayTake = 16 * kMebibyte;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The two headers of an uncompressed BMP (with a zero colour table below 16 bits a pixel).
std::vector<uint8_t> Headers(uint32_t width, uint32_t height, uint16_t bits) {
  const uint32_t pixels_at = 54 + (bits <= 8 ? 4u << bits : 0u);
  std::vector<uint8_t> b(pixels_at, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, pixels_at);
  Put32(b, 14, 40);
  Put32(b, 18, width);
  Put32(b, 22, height);
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  return b;
}

struct CostCase {
  const char* what;
  std::vector<uint8_t> head;
  std::string message;  // "" when the picture loads
};

using BmpCost = velmora::test::SparseFileTest;

TEST_F(BmpCost, AHeaderIsJudgedBeforeTheBodyAndAPictureCostsItsRowsNotTheBytesAfterThem) {
  const std::vector<CostCase> cases = {
      {"a header stating width 2^31", Headers(0x80000000u, 1, 24),
       "Bitmap image is not valid: the width is negative"},
      {"a header stating more pixels than the budget holds", Headers(1000, 1u << 30, 24),
       "Bitmap image is not valid: the image is too large"},
      {"a header stating rows beyond the end of the file", Headers(20000, 20000, 8),
       "Bitmap image is not valid: the pixel data runs past the end of the file"},
      {"a 16 x 16 picture followed by bytes no header counts", Headers(16, 16, 24), ""},
  };
  for (const CostCase& c : cases) {
    const fs::path file = Sparse("large.bmp", c.head, kLargeFile);
    TBMPImage image;
    const velmora::test::LoadCost cost =
        velmora::test::CostOfLoad([&] { image.LoadFromFile(file.string()); });
    if (cost.growth < 0) GTEST_SKIP() << "the system cannot reset the peak memory";
    EXPECT_EQ(cost.message, c.message) << c.what;
    EXPECT_LT(cost.growth, kMostALoadMayTake) << c.what;
    if (c.message.empty()) {
      EXPECT_EQ(image.Width(), 16) << c.what;
    }
  }
}

}  // namespace
}  // namespace pictavo
