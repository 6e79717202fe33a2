// Small files whose headers state pictures without pixels, or rows far wider than the pixel
// budget holds, loaded while every single allocation is watched: each must be refused with its
// message (or read as the picture without pixels it is) without asking for any buffer beyond
// what its header's pixels justify. An allocation
// past the watch's limit is refused (std::bad_alloc) and remembered, so a reader that would take
// a gigabyte fails here at once instead of taking it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "control/engine/view/image_transfer.h"
#include "platform/base/exceptions.h"
#include "platform/graphics/pixel_budget.h"
#include "png/png_test_util.h"
#include "tests/support/test_files.h"

namespace {

// 0 while nothing is watched.
std::atomic<size_t> g_watch_limit{0};
std::atomic<size_t> g_largest_refused{0};

void* WatchedAllocation(size_t size) {
  const size_t limit = g_watch_limit.load(std::memory_order_relaxed);
  if (limit != 0 && size > limit) {
    size_t largest = g_largest_refused.load();
    while (size > largest && !g_largest_refused.compare_exchange_weak(largest, size)) {
    }
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) {
  return WatchedAllocation(size);
}
void* operator new[](size_t size) {
  return WatchedAllocation(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
  std::free(block);
}

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kMebibyte = int64_t{1} << 20;
// The files here hold a mebibyte at most, and the pixels a load keeps come from the large-block
// store, not from operator new: nothing else they justify, whatever their headers say, needs a
// single block this large.
constexpr size_t kSmallFileBlock = size_t{4} << 20;

// v as `bytes` bytes, least significant first.
void PutLE(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 1-bit packed DIB (info header, no file header) of width x height whose two colours are white
// and then black, with `pixel_bytes` bytes of pixels behind.
Bytes MonoDibWhiteFirst(uint32_t width, int32_t height, size_t pixel_bytes) {
  Bytes b;
  PutLE(b, 40, 4);
  PutLE(b, width, 4);
  PutLE(b, static_cast<uint32_t>(height), 4);
  PutLE(b, 1, 2);
  PutLE(b, 1, 2);
  PutLE(b, 0, 4);  // no compression
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  PutLE(b, 2, 4);  // colours used
  PutLE(b, 0, 4);
  PutLE(b, 0x00FFFFFF, 4);
  PutLE(b, 0x00000000, 4);
  b.resize(b.size() + pixel_bytes, 0);
  return b;
}

// The same as a BMP file: the file header put in front.
Bytes MonoBmpWhiteFirst(uint32_t width, int32_t height, size_t pixel_bytes) {
  const Bytes dib = MonoDibWhiteFirst(width, height, pixel_bytes);
  Bytes b = {'B', 'M'};
  PutLE(b, static_cast<uint32_t>(14 + dib.size()), 4);
  PutLE(b, 0, 4);
  PutLE(b, 14 + 40 + 8, 4);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// A 16-bit RGBA PNG of width x 1 whose image data are `data_bytes` zeros: as many as a row of
// that width could at best be deflated to, so only the budget can refuse it.
Bytes WideRgba16Png(uint32_t width, size_t data_bytes) {
  Bytes ihdr;
  pngtest::PutBE32(ihdr, width);
  pngtest::PutBE32(ihdr, 1);
  ihdr.insert(ihdr.end(), {16, 6, 0, 0, 0});
  return pngtest::JoinChunks({{"IHDR", ihdr}, {"IDAT", Bytes(data_bytes, 0)}, {"IEND", {}}});
}

// A WBMP whose sides are the multi-byte integers given.
Bytes Wbmp(Bytes sides) {
  Bytes b = {0, 0};
  b.insert(b.end(), sides.begin(), sides.end());
  b.resize(b.size() + 16, 0);
  return b;
}

// A GIF 89a whose logical screen is width x height, with a two-colour table and no frame.
Bytes GifScreen(uint16_t width, uint16_t height) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLE(b, width, 2);
  PutLE(b, height, 2);
  b.insert(b.end(), {0x80, 0, 0, 255, 255, 255, 0, 0, 0, ';'});
  return b;
}

// A 1-bit PCX of width x height (stated by its corners) whose palette is white, then black, with
// `data_bytes` coded bytes of pixels.
Bytes MonoPcx(uint16_t width, uint16_t height, size_t data_bytes) {
  Bytes b = {10, 5, 1, 1};
  PutLE(b, 0, 2);
  PutLE(b, 0, 2);
  PutLE(b, width - 1, 2);
  PutLE(b, height - 1, 2);
  PutLE(b, 72, 2);
  PutLE(b, 72, 2);
  b.insert(b.end(), {255, 255, 255, 0, 0, 0});
  b.resize(65, 0);
  b.push_back(1);  // planes
  PutLE(b, (width + 7) / 8 + ((width + 7) / 8) % 2, 2);
  PutLE(b, 1, 2);
  b.resize(128, 0);
  b.resize(b.size() + data_bytes, 0);
  return b;
}

// A PSD header of a grey picture height x width, its sections empty and raw data behind.
Bytes GreyPsd(uint32_t height, uint32_t width) {
  Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  pngtest::PutBE32(b, height);
  pngtest::PutBE32(b, width);
  b.insert(b.end(), {0, 8, 0, 1});  // 8 bits, greyscale
  for (int section = 0; section < 3; ++section) pngtest::PutBE32(b, 0);
  b.insert(b.end(), {0, 0});  // raw
  b.resize(b.size() + 64, 0);
  return b;
}

// A little-endian bilevel TIFF page of width x length with one strip of 16 bytes.
Bytes BilevelTiff(uint32_t width, uint32_t length) {
  Bytes b = {'I', 'I', 42, 0};
  PutLE(b, 8, 4);
  constexpr uint16_t kShort = 3, kLong = 4;
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {{256, kLong, width}, {257, kLong, length},
                           {258, kShort, 1},    {259, kShort, 1},
                           {262, kShort, 0},    {273, kLong, 8 + 2 + 7 * 12 + 4},
                           {279, kLong, 16}};
  PutLE(b, static_cast<uint32_t>(std::size(entries)), 2);
  for (const Entry& e : entries) {
    PutLE(b, e.tag, 2);
    PutLE(b, e.type, 2);
    PutLE(b, 1, 4);
    PutLE(b, e.value, 4);  // a SHORT sits in the first two bytes, little-endian
  }
  PutLE(b, 0, 4);
  b.resize(b.size() + 16, 0);
  return b;
}

enum class TRoad { File, PackedDib };

struct TCase {
  const char* name;
  TRoad road;
  std::function<Bytes()> make;
  int64_t budget;
  // What the load says; for a packed DIB, which is refused without a word, "".
  std::string message;
};

std::vector<TCase> Cases() {
  constexpr int64_t kRoomy = 512 * kMebibyte;
  const std::string no_pixels = "Bitmap image is not valid: the image has no pixels";
  return {
      {"79-byte BMP, height 0, width 1,056,964,610, white first", TRoad::File,
       [] { return MonoBmpWhiteFirst(1056964610, 0, 17); }, kRoomy, no_pixels},
      {"BMP, height 0, width 2^30, white first", TRoad::File,
       [] { return MonoBmpWhiteFirst(1u << 30, 0, 0); }, kRoomy, no_pixels},
      {"packed DIB, height 0, width 1,056,964,610, white first", TRoad::PackedDib,
       [] { return MonoDibWhiteFirst(1056964610, 0, 17); }, kRoomy, ""},
      // Its pixels are there and justify their 1 MiB; putting black first walks the row in
      // stretches, not through a byte for each of its 2^23 pixels.
      {"BMP, one row of 2^23 pixels, white first", TRoad::File,
       [] { return MonoBmpWhiteFirst(1u << 23, 1, (1u << 23) / 8); }, kRoomy,
       "(loaded, 8388608 x 1)"},
      {"PNG, one 16-bit RGBA row of 2^20 pixels, 1 MiB budget", TRoad::File,
       [] { return WideRgba16Png(1u << 20, 8200); }, kMebibyte, plat::kImageTooLarge},
      {"PCX, one row of 65535 pixels, white first, 1 MiB budget", TRoad::File,
       [] { return MonoPcx(65535, 1, 200); }, kMebibyte, "Error reading PCX file."},
      {"WBMP, width 2^31 - 1, height 0", TRoad::File,
       [] {
         return Wbmp({0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0});
       },
       kRoomy, "Error reading WBMP file."},
      {"GIF, screen 65535 x 0", TRoad::File, [] { return GifScreen(65535, 0); }, kRoomy,
       "Invalid image dimensions"},
      {"PSD, 0 rows of 30000 pixels", TRoad::File, [] { return GreyPsd(0, 30000); }, kRoomy,
       "Invalid PSD File"},
      // A TIFF page without pixels is read as one, for the roads that name it to say so.
      {"TIFF, bilevel, 0 rows of 2^31 - 1 pixels", TRoad::File,
       [] { return BilevelTiff(0x7FFFFFFF, 0); }, kRoomy, "(loaded, 2147483647 x 0)"},
  };
}

class ReaderAllocation : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("reader_allocation_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    plat::SetPixelBudget(0);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// What the load says, with every allocation larger than `limit` refused meanwhile.
std::string LoadWatched(const TCase& c, const Bytes& bytes, const std::string& path, size_t limit) {
  std::string said;
  g_largest_refused = 0;
  g_watch_limit = limit;
  try {
    if (c.road == TRoad::File) {
      TicBitmap image;
      image.UseLZW = true;
      image.LoadImageFile(path, 0);
      said = "(loaded, " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
             ")";
    } else if (ImageOfPackedDib(bytes.data(), static_cast<int64_t>(bytes.size()))) {
      said = "(taken over)";
    }
  } catch (const std::exception& e) {
    said = e.what();
  }
  g_watch_limit = 0;
  return said;
}

TEST_F(ReaderAllocation, EachIsReadOrRefusedWithoutABufferItsPixelsDoNotJustify) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const std::string path = (dir_ / "stated").string();
    velmora::test::WriteBytes(path, bytes);
    plat::SetPixelBudget(c.budget);
    const size_t limit = std::min<size_t>(kSmallFileBlock, static_cast<size_t>(c.budget));
    const std::string said = LoadWatched(c, bytes, path, limit);
    EXPECT_EQ(g_largest_refused.load(), 0u) << "a block of this many bytes was asked for";
    EXPECT_EQ(said, c.message);
  }
}

// A page read without rows (a TIFF page may be) is refused by every writer before it makes a
// row of the width the page states: the black-and-white copy WBMP writes from read each row
// through buffers of that width, 8 GB for a page 2^31 - 1 pixels wide, even for no row at all.
TEST_F(ReaderAllocation, APageWithoutRowsIsRefusedByEveryWriterWithoutItsRowBuffers) {
  const std::string path = (dir_ / "page.tif").string();
  velmora::test::WriteBytes(path, BilevelTiff(0x7FFFFFFF, 0));
  TicBitmap image;
  image.UseLZW = true;
  image.LoadImageFile(path, 0);
  const std::string no_pixels = "An image without pixels cannot be saved";
  const struct {
    int format;
    std::string message;
  } writers[] = {{gfBMP, no_pixels},
                 {gfGIF, no_pixels},
                 {gfJPG, no_pixels},
                 {gfPCX, no_pixels},
                 {gfTIF, no_pixels},
                 {gfPNG, no_pixels},
                 {gfPSD, "PSD file not saved"},
                 {gfWBMP, no_pixels},
                 {gfPDF, no_pixels}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.format);
    std::string said = "(written)";
    g_largest_refused = 0;
    g_watch_limit = kSmallFileBlock;
    try {
      (void)image.SaveToBytes(w.format, true, 75);
    } catch (const std::exception& e) {
      said = e.what();
    }
    g_watch_limit = 0;
    EXPECT_EQ(g_largest_refused.load(), 0u) << "a block of this many bytes was asked for";
    EXPECT_EQ(said, w.message);
  }
}

}  // namespace
}  // namespace pictavo
