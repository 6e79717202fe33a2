// What a GIF costs to load: a few bytes of file never take much more memory than the logical
// screen they state, however far a frame claims to reach past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "gif_test_support.h"
#include "platform/graphics/pixel_budget.h"
#include "support/peak_memory.h"

namespace pictavo::test {
namespace {

constexpr int64_t kMostALoadMayTake = int64_t{4} << 20;

void PutWord(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A GIF of a 20 x 20 screen and one transparent frame at its corner whose six bytes of data
// (a clear code, then zeros) fill the part on the screen; `ended` closes the data and the file,
// else the file ends inside the data.
std::vector<uint8_t> SmallScreenWithFrame(uint16_t width, uint16_t height, bool ended) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(b, 20);
  PutWord(b, 20);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
  b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0});     // index 0 is transparent
  b.insert(b.end(), {',', 0, 0, 0, 0});
  PutWord(b, width);
  PutWord(b, height);
  b.insert(b.end(), {0, 2, 6, 0x04, 0, 0, 0, 0, 0});
  if (ended) b.insert(b.end(), {0, ';'});
  return b;
}

struct CostCase {
  const char* what;
  std::vector<uint8_t> gif;
  std::string message;  // "" when the picture loads
};

TEST(GIFCost, AFewBytesNeverCostMuchMoreThanTheScreenTheyState) {
  const std::vector<CostCase> cases = {
      {"a frame 65535 x 256 on a 20 x 20 screen", SmallScreenWithFrame(65535, 256, true),
       plat::kImageTooLarge},
      {"the same frame with the file ending in its data", SmallScreenWithFrame(65535, 256, false),
       "Premature end of data"},
      {"a frame 600 x 400 on a 20 x 20 screen", SmallScreenWithFrame(600, 400, true), ""},
  };
  ScratchDir dir;
  for (const CostCase& c : cases) {
    const std::string path = dir.Path("small.gif");
    WriteBytes(path, c.gif);
    TicBitmap image;
    image.UseLZW = true;
    const velmora::test::LoadCost cost =
        velmora::test::CostOfLoad([&] { image.LoadImageFile(path, 0); });
    if (cost.growth < 0) GTEST_SKIP() << "the system cannot reset the peak memory";
    EXPECT_EQ(cost.message, c.message) << c.what;
    EXPECT_LT(cost.growth, kMostALoadMayTake) << c.what << " (" << c.gif.size() << " bytes)";
    if (c.message.empty()) {
      EXPECT_EQ(image.Width(), 20) << c.what;
    }
  }
}

}  // namespace
}  // namespace pictavo::test
