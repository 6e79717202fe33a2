// Hand-made files for the errors the reader must refuse and the faults it must not repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "control/formats/png/png_image.h"
#include "control/formats/png/png_zlib.h"
#include "control/formats/support/shared_pixels.h"
#include "platform/graphics/pixel_budget.h"
#include "png_test_util.h"

namespace pictavo {
namespace {

using pngtest::Bytes;
using pngtest::RawChunk;

Bytes Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t color_type,
             uint8_t interlace = 0) {
  Bytes data;
  pngtest::PutBE32(data, width);
  pngtest::PutBE32(data, height);
  data.insert(data.end(), {depth, color_type, 0, 0, interlace});
  return data;
}

// An 8-bit grey image whose pixel (x, y) is x * 16 + y, every row with filter None.
Bytes GreyRows(int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.push_back(static_cast<uint8_t>(x * 16 + y));
  }
  return raw;
}

std::vector<RawChunk> GreyFile(int width, int height) {
  return {{"IHDR", Header(width, height, 8, 0)},
          {"IDAT", pngtest::Deflate(GreyRows(width, height))},
          {"IEND", {}}};
}

std::string LoadError(const Bytes& file) {
  plat::TMemoryStream stream(file);
  TPNGImage png;
  try {
    png.LoadFromStream(stream);
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return "";
}

std::string PngError(const std::string& text) {
  return "PNG Error\r\n\r\n" + text;
}

struct RefusedCase {
  const char* name;
  std::vector<RawChunk> chunks;
  std::string message;
};

std::vector<RefusedCase> RefusedCases() {
  Bytes rows = pngtest::Deflate(GreyRows(4, 4));
  Bytes palette_rows = pngtest::Deflate(Bytes(5, 0));
  return {
      {"short_ihdr",
       {{"IHDR", Bytes(9, 0)}, {"IDAT", rows}, {"IEND", {}}},
       PngError("PNG header missing or out of order.")},
      {"ihdr_not_first",
       {{"gAMA", {0, 1, 0x86, 0xA0}}, {"IHDR", Header(4, 4, 8, 0)}, {"IDAT", rows}, {"IEND", {}}},
       PngError("PNG header missing or out of order.")},
      {"no_image_data",
       {{"IHDR", Header(4, 4, 8, 0)}, {"IEND", {}}},
       PngError("No image data present.")},
      {"unknown_critical",
       {{"IHDR", Header(4, 4, 8, 0)}, {"ABCD", {1}}, {"IDAT", rows}},
       PngError("Unknown critical chunk.")},
      {"width_beyond_format",
       {{"IHDR", Header(0x80000000u, 1, 8, 0)}, {"IDAT", rows}},
       PngError("Invalid PNG file header.")},
      {"pixel_count_beyond_its_data",
       {{"IHDR", Header(0x10000, 0x10001, 8, 0)}, {"IDAT", rows}},
       PngError("Image data incomplete.")},
      // Filtered rows whose bytes pass what 64 bits hold (under the sanitizers this catches the
      // product wrapping on its way to the check): 2^31 - 1 rows of 8 bytes a pixel, whole and
      // in the seven passes of an interlaced image.
      {"filtered_bytes_beyond_64_bits",
       {{"IHDR", Header(0x7FFFFFFF, 0x7FFFFFFF, 16, 6)}, {"IDAT", rows}},
       PngError("Image data incomplete.")},
      {"interlaced_filtered_bytes_beyond_64_bits",
       {{"IHDR", Header(0x7FFFFFFF, 0x7FFFFFFF, 16, 6, 1)}, {"IDAT", rows}},
       PngError("Image data incomplete.")},
      {"rgb_depth_4",
       {{"IHDR", Header(4, 4, 4, 2)}, {"IDAT", rows}},
       PngError("Invalid colour type.")},
      {"colour_type_5",
       {{"IHDR", Header(4, 4, 8, 5)}, {"IDAT", rows}},
       PngError("Invalid colour type.")},
      {"interlace_2",
       {{"IHDR", Header(4, 4, 8, 0, 2)}, {"IDAT", rows}},
       PngError("Unknown interlace method.")},
      {"palette_missing",
       {{"IHDR", Header(4, 1, 8, 3)}, {"IDAT", palette_rows}},
       PngError("Palette missing.")},
      {"palette_not_triples",
       {{"IHDR", Header(4, 1, 8, 3)}, {"PLTE", Bytes(7, 0)}, {"IDAT", palette_rows}},
       PngError("Invalid palette.")},
      {"palette_of_257",
       {{"IHDR", Header(4, 1, 8, 3)}, {"PLTE", Bytes(257 * 3, 9)}, {"IDAT", palette_rows}},
       PngError("Invalid palette.")},
      {"filter_type_5",
       {{"IHDR", Header(4, 1, 8, 0)}, {"IDAT", pngtest::Deflate({5, 1, 2, 3, 4})}},
       PngError("Unknown filter type.")},
      {"corrupt_deflate",
       {{"IHDR", Header(4, 4, 8, 0)}, {"IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}}},
       "data error"},
  };
}

TEST(Refused, EachBrokenFileGivesItsMessage) {
  for (const RefusedCase& c : RefusedCases())
    EXPECT_EQ(LoadError(pngtest::JoinChunks(c.chunks)), c.message) << c.name;
}

TEST(Refused, WrongSignature) {
  Bytes file = pngtest::JoinChunks(GreyFile(4, 4));
  file[1] = 'p';
  EXPECT_EQ(LoadError(file), PngError("Invalid PNG file header."));
  EXPECT_EQ(LoadError(Bytes(file.begin(), file.begin() + 5)), PngError("Invalid PNG file header."));
}

TEST(Refused, ChunkLengthBeyondTheDataSaysTheFileIsCutOff) {
  Bytes file = pngtest::JoinChunks(GreyFile(4, 4));
  EXPECT_EQ(LoadError(Bytes(file.begin(), file.end() - 14)),
            PngError("The file ends inside a chunk."));  // inside the last chunk
  file[33 + 3] = 0xFF;  // IDAT's length (after signature and IHDR) now exceeds the file
  file[33 + 2] = 0xFF;
  EXPECT_EQ(LoadError(file), PngError("The file ends inside a chunk."));
  file[33] = 0xFF;  // beyond the 2^31 - 1 the format allows
  EXPECT_EQ(LoadError(file), PngError("Chunk length out of range."));
}

TEST(Refused, PresetDictionaryImageDataEndsWithAnError) {
  // A zlib header announcing a preset dictionary (FDICT) followed by its Adler-32.
  Bytes data = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00};
  auto chunks = GreyFile(4, 4);
  chunks[1].data = data;
  EXPECT_EQ(LoadError(pngtest::JoinChunks(chunks)), "need dictionary");
}

TEST(Refused, ShortImageDataIsZeroFilledAndReported) {
  constexpr int kWidth = 200, kHeight = 60;
  Bytes raw = GreyRows(kWidth, kHeight);
  // Rows of incompressible noise, so a cut in the compressed data cuts the rows.
  uint32_t state = 1;
  for (size_t i = 0; i < raw.size(); ++i)
    if (i % (kWidth + 1) != 0) raw[i] = static_cast<uint8_t>((state = state * 69069 + 1) >> 24);
  Bytes full = pngtest::Deflate(raw);
  auto chunks = GreyFile(kWidth, kHeight);
  chunks[1].data.assign(full.begin(), full.begin() + full.size() / 2);

  plat::TMemoryStream stream(pngtest::JoinChunks(chunks));
  TPNGImage png;
  try {
    png.LoadFromStream(stream);
    FAIL();
  } catch (const EPNGImageException& e) {
    EXPECT_EQ(std::string(e.what()), PngError("Image data incomplete."));
  }
  ASSERT_EQ(png.Height(), kHeight);
  EXPECT_TRUE(std::equal(png.ScanLine(0), png.ScanLine(0) + kWidth, raw.begin() + 1));
  const uint8_t* last = png.ScanLine(kHeight - 1);
  EXPECT_TRUE(std::all_of(last, last + kWidth, [](uint8_t v) { return v == 0; }));
}

TEST(Refused, HugeImageWithTinyDataIsRefusedBeforeAllocating) {
  auto chunks = GreyFile(4, 4);
  chunks[0].data = Header(30000, 30000, 8, 2);
  EXPECT_EQ(LoadError(pngtest::JoinChunks(chunks)), PngError("Image data incomplete."));
}

// What a load gives: its message (empty when it succeeded) and every row of pixels.
struct Loaded {
  std::string error;
  std::vector<Bytes> rows;
  bool operator==(const Loaded&) const = default;
};

Loaded Load(const Bytes& file) {
  plat::TMemoryStream stream(file);
  TPNGImage png;
  Loaded loaded;
  try {
    png.LoadFromStream(stream);
  } catch (const plat::Exception& e) {
    loaded.error = e.what();
  }
  for (int y = 0; y < png.Height(); ++y)
    loaded.rows.emplace_back(png.ScanLine(y), png.ScanLine(y) + png.Width());
  return loaded;
}

// The same load with no room in the pixel budget for more than the image itself, so the image
// data cannot be inflated in one piece and are inflated a row at a time.
Loaded LoadWithoutRoomForACopy(const Bytes& file) {
  int64_t image_bytes = 0;
  {
    plat::TMemoryStream stream(file);
    TPNGImage png;
    const int64_t before = plat::PixelBytesInUse();
    try {
      png.LoadFromStream(stream);
    } catch (const plat::Exception&) {
    }
    image_bytes = plat::PixelBytesInUse() - before;
  }
  plat::SetPixelBudget(plat::PixelBytesInUse() + image_bytes + 1);
  Loaded loaded = Load(file);
  plat::SetPixelBudget(0);
  return loaded;
}

// 8-bit grey with opaque alpha, grey (x, y) as in GreyRows. Its rows are longer filtered than in
// the bitmap, so its data are inflated into a block of their own, which a tight pixel budget
// leaves no room for.
Bytes GreyAlphaRows(int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.insert(raw.end(), {static_cast<uint8_t>(x * 16 + y), 0xFF});
  }
  return raw;
}

TEST(ImageData, DecodeTheSameInOnePieceAndARowAtATime) {
  constexpr int kWidth = 200, kHeight = 60;
  const Bytes raw = GreyAlphaRows(kWidth, kHeight);
  const Bytes whole = pngtest::Deflate(raw);
  Bytes more = raw;
  more.insert(more.end(), 500, 7);
  Bytes bad_checksum = whole;
  bad_checksum.back() ^= 0xFF;
  const struct {
    const char* name;
    Bytes data;
    bool loads;
  } cases[] = {
      {"whole", whole, true},
      {"more data than the image holds", pngtest::Deflate(more), true},
      {"a checksum that does not match", bad_checksum, false},
      {"cut short", Bytes(whole.begin(), whole.begin() + whole.size() / 2), false},
      {"cut before the checksum", Bytes(whole.begin(), whole.end() - 4), true},
  };
  const Bytes first_row = GreyRows(kWidth, 1);
  for (const auto& c : cases) {
    const Bytes file = pngtest::JoinChunks(
        {{"IHDR", Header(kWidth, kHeight, 8, 4)}, {"IDAT", c.data}, {"IEND", {}}});
    const Loaded loaded = Load(file);
    EXPECT_EQ(loaded.error.empty(), c.loads) << c.name << ": " << loaded.error;
    ASSERT_EQ(loaded.rows.size(), size_t{kHeight}) << c.name;
    EXPECT_TRUE(std::equal(loaded.rows[0].begin(), loaded.rows[0].end(), first_row.begin() + 1))
        << c.name;
    EXPECT_EQ(loaded, LoadWithoutRoomForACopy(file)) << c.name;
  }
}

// 8-bit grey and colour rows are written over their own inflated data in the bitmap's block.
// Whatever a row's length against the bitmap's 4-byte rows, every row keeps its pixels, the
// padding after them is 0, and a row the decoding did not reach is 0 too.
TEST(ImageData, RowsWrittenOverTheirDataKeepTheirPixelsAndClearTheRest) {
  constexpr int kHeight = 9;
  for (const int color_type : {0, 2})
    for (const int width : {36, 37, 38, 39, 12, 13, 14, 15})
      for (const int bad_row : {-1, 5}) {
        SCOPED_TRACE("colour type " + std::to_string(color_type) + ", width " +
                     std::to_string(width) + ", unknown filter in row " + std::to_string(bad_row));
        const int channels = color_type == 2 ? 3 : 1;
        const auto sample = [](int x, int y, int c) {
          return static_cast<uint8_t>(x * 7 + y * 31 + c * 90);
        };
        Bytes raw;
        for (int y = 0; y < kHeight; ++y) {
          raw.push_back(y == bad_row ? 5 : 0);
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) raw.push_back(sample(x, y, c));
        }
        plat::TMemoryStream stream(
            pngtest::JoinChunks({{"IHDR", Header(width, kHeight, 8, color_type)},
                                 {"IDAT", pngtest::Deflate(raw)},
                                 {"IEND", {}}}));
        TPNGImage png;
        try {
          png.LoadFromStream(stream);
          EXPECT_EQ(bad_row, -1);
        } catch (const EPNGImageException& e) {
          EXPECT_EQ(std::string(e.what()), PngError("Unknown filter type."));
        }
        ASSERT_EQ(png.Height(), kHeight);
        for (int y = 0; y < kHeight; ++y) {
          Bytes expected(static_cast<size_t>(png.RowBytes()), 0);
          if (bad_row == -1 || y < bad_row)
            for (int x = 0; x < width; ++x)
              for (int c = 0; c < channels; ++c)
                expected[x * channels + (channels - 1 - c)] = sample(x, y, c);  // BGR in the bitmap
          EXPECT_EQ(Bytes(png.ScanLine(y), png.ScanLine(y) + png.RowBytes()), expected)
              << "row " << y;
        }
      }
}

// Every byte of every row, padding included.
Bytes RowBytesOf(const plat::TBitmap& bitmap) {
  Bytes bytes;
  for (int y = 0; y < bitmap.Height(); ++y)
    bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes());
  return bytes;
}

// A separate copy of a bitmap's pixels, as the program hands one over after its own decode.
plat::TBitmap CopyOfRows(const plat::TBitmap& source, int height) {
  plat::TBitmap copy(source.Width(), height, source.PixelFormat());
  for (int y = 0; y < std::min(height, source.Height()); ++y)
    std::memcpy(copy.ScanLine(y), source.ScanLine(y), static_cast<size_t>(source.RowBytes()));
  return copy;
}

// The program hands the control large pictures it read with a decoder of its own. A decode of the
// same file keeps those pixels, instead of making a second copy, only where every row it decodes
// is equal to the row held, padding included; otherwise it gives its own pixels, exactly those of
// a decode with nothing handed over, and the pixels handed over stay as they were.
TEST(ImageData, PixelsHandedOverAreKeptOnlyWhereEveryRowDecodesTheSame) {
  // Large enough to be shared, and one byte of padding behind each row.
  constexpr int kWidth = 1701, kHeight = 1700;
  constexpr int64_t kRowBytes = (kWidth * 3 + 3) / 4 * 4;
  Bytes raw;
  for (int y = 0; y < kHeight; ++y) {
    raw.push_back(0);
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) raw.push_back(static_cast<uint8_t>(x * 7 + y * 31 + c * 90));
  }
  const Bytes data = pngtest::Deflate(raw);
  const auto file = [&](const Bytes& image_data) {
    return pngtest::JoinChunks(
        {{"IHDR", Header(kWidth, kHeight, 8, 2)}, {"IDAT", image_data}, {"IEND", {}}});
  };
  const Bytes whole = file(data);
  const Bytes cut = file(Bytes(data.begin(), data.begin() + data.size() / 2));
  Bytes bad_checksum_data = data;
  bad_checksum_data.back() ^= 0xFF;
  const Bytes bad_checksum = file(bad_checksum_data);
  TPNGImage decoded;
  plat::TMemoryStream whole_stream(whole);
  decoded.LoadFromStream(whole_stream);

  const struct {
    const char* name;
    const Bytes& file;
    int handed_height;
    int64_t changed_byte;  // of the pixels handed over; -1 for none
    bool no_room;          // the pixel budget has no room for the image
    bool shared;
  } cases[] = {
      {"every row the same", whole, kHeight, -1, false, true},
      {"the first row differs", whole, kHeight, 0, false, false},
      {"a middle row differs", whole, kHeight, 850 * kRowBytes + 900 * 3 + 1, false, false},
      {"the last pixel differs", whole, kHeight, kHeight * kRowBytes - 2, false, false},
      {"a row's padding differs", whole, kHeight, 6 * kRowBytes - 1, false, false},
      {"another height", whole, kHeight - 1, -1, false, false},
      {"the data cut short", cut, kHeight, -1, false, false},
      {"a checksum that does not match", bad_checksum, kHeight, -1, false, false},
      {"no room in the pixel budget", whole, kHeight, -1, true, false},
  };
  const int64_t image_bytes = kRowBytes * kHeight;
  const auto load = [&](const Bytes& bytes, TPNGImage& png, bool no_room) {
    if (no_room) plat::SetPixelBudget(plat::PixelBytesInUse() + image_bytes - 1);
    plat::TMemoryStream stream(bytes);
    std::string error;
    try {
      png.LoadFromStream(stream);
    } catch (const plat::Exception& e) {
      error = e.what();
    }
    plat::SetPixelBudget(0);
    return error;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPNGImage alone;
    const std::string alone_error = load(c.file, alone, c.no_room);

    plat::TBitmap handed = CopyOfRows(decoded, c.handed_height);
    if (c.changed_byte >= 0) handed.ScanLine(0)[c.changed_byte] ^= 0x40;
    shared_pixels::RememberHanded(handed);
    const Bytes handed_rows = RowBytesOf(std::as_const(handed));
    TPNGImage png;
    EXPECT_EQ(load(c.file, png, c.no_room), alone_error);
    EXPECT_EQ(png.Height(), alone.Height());
    EXPECT_TRUE(RowBytesOf(std::as_const(png)) == RowBytesOf(std::as_const(alone)));
    EXPECT_EQ(
        png.Height() > 0 && std::as_const(png).ScanLine(0) == std::as_const(handed).ScanLine(0),
        c.shared);
    EXPECT_TRUE(RowBytesOf(std::as_const(handed)) == handed_rows);
  }
}

TEST(Transparency, GreyscaleWithTrnsLoadsWithThatGrey) {
  auto chunks = GreyFile(4, 4);
  chunks.insert(chunks.begin() + 1, {"tRNS", {0x00, 0x21}});
  plat::TMemoryStream stream(pngtest::JoinChunks(chunks));
  TPNGImage png;
  png.LoadFromStream(stream);
  EXPECT_TRUE(png.HasTransparentColor);
  EXPECT_EQ(png.TransparentColor, plat::RGB(0x21, 0x21, 0x21));
  EXPECT_EQ(png.PixelColor(2, 1), plat::RGB(0x21, 0x21, 0x21));
}

TEST(Transparency, ShortTruecolourTrnsIsNotReadPastItsEnd) {
  std::vector<RawChunk> chunks = {{"IHDR", Header(1, 1, 8, 2)},
                                  {"tRNS", {0, 1, 0}},
                                  {"IDAT", pngtest::Deflate({0, 1, 2, 3})},
                                  {"IEND", {}}};
  plat::TMemoryStream stream(pngtest::JoinChunks(chunks));
  TPNGImage png;
  png.LoadFromStream(stream);
  EXPECT_FALSE(png.HasTransparentColor);
  EXPECT_EQ(png.PixelColor(0, 0), plat::RGB(1, 2, 3));
}

TEST(Transparency, LoadingAFileWithoutTrnsForgetsTheLastOne) {
  auto with = GreyFile(4, 4);
  with.insert(with.begin() + 1, {"tRNS", {0x00, 0x21}});
  TPNGImage png;
  plat::TMemoryStream first(pngtest::JoinChunks(with));
  png.LoadFromStream(first);
  plat::TMemoryStream second(pngtest::JoinChunks(GreyFile(4, 4)));
  png.LoadFromStream(second);
  EXPECT_FALSE(png.HasTransparentColor);
}

TEST(Writing, IndexedBitmapWithoutPaletteIsWrittenAsTruecolour) {
  pngtest::ScratchDir dir;
  plat::TBitmap bitmap(6, 3, plat::TPixelFormat::pf8bit);
  bitmap.SetColorTable({});
  TPNGImage png;
  png.Assign(bitmap);
  std::string path = dir / "nopalette.png";
  png.SaveToFile(path);
  pngtest::CommandResult check = pngtest::Run("pngcheck -v '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(pngtest::ReadBytes(path)[25], 2);  // colour type
  EXPECT_EQ(pngtest::MagickPixels(path), Bytes(6 * 3 * 3, 0));
}

TEST(Writing, GammaWritingTableHasNoGaps) {
  for (uint32_t gamma : {45455u, 100000u, 220000u, 30000u}) {
    TPNGImage png;
    auto& chunk = png.Chunks().Add<TChunkGAMA>();
    chunk.SetGamma(gamma);
    const auto& reading = chunk.ReadingTable();
    const auto& writing = chunk.WritingTable();
    for (int v = 0; v < 256; ++v) {
      // Written back through the reading curve, every value comes as near to itself as the
      // curve allows.
      int best = 256;
      for (int i = 0; i < 256; ++i) best = std::min(best, std::abs(reading[i] - v));
      EXPECT_EQ(std::abs(reading[writing[v]] - v), best) << gamma << " " << v;
      if (v > 0) {
        EXPECT_GE(writing[v], writing[v - 1]) << gamma << " " << v;
      }
    }
  }
}

TEST(Writing, SafeToCopyChunksAreKeptAndUnsafeOnesDropped) {
  pngtest::ScratchDir dir;
  auto chunks = GreyFile(4, 4);
  chunks.insert(chunks.begin() + 1, {"gAMA", {0x00, 0x01, 0x86, 0xA0}});
  chunks.insert(chunks.begin() + 2, {"cHRM", Bytes(32, 0)});
  chunks.insert(chunks.begin() + 3, {"tEXt", {'K', 0, 'v'}});
  chunks.insert(chunks.begin() + 4, {"prVt", {1, 2, 3}});
  chunks.insert(chunks.begin() + 5, {"prVT", {4, 5, 6}});
  plat::TMemoryStream in(pngtest::JoinChunks(chunks));
  TPNGImage png;
  png.LoadFromStream(in);
  std::string path = dir / "kept.png";
  png.SaveToFile(path);
  std::vector<std::string> written;
  for (auto& c : pngtest::SplitChunks(pngtest::ReadBytes(path))) written.push_back(c.type);
  EXPECT_EQ(written,
            (std::vector<std::string>{"IHDR", "gAMA", "PLTE", "tEXt", "prVt", "IDAT", "IEND"}));
  pngtest::CommandResult check = pngtest::Run("pngcheck '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(ChunkList, ErrorsAndRegistry) {
  TPNGImage png;
  EXPECT_EQ(png.Chunks().Count(), 3);
  EXPECT_THROW(png.Chunks().Item(3), EPNGImageException);
  TPNGImage other;
  try {
    png.Chunks().Remove(other.Chunks().Item(0));
    FAIL();
  } catch (const EPNGImageException& e) {
    EXPECT_EQ(std::string(e.what()), PngError("The chunk is not in the chunk list."));
  }
  const TChunkClasses& classes = RegisteredChunkClasses();
  std::string order;
  for (int i = 0; i < classes.Count(); ++i) order += classes.Item(i).type;
  EXPECT_EQ(order, "IENDIHDRgAMAIDATPLTEtEXttIMEtRNS");
  EXPECT_THROW(classes.Item(classes.Count()), EPNGImageException);
}

TEST(ChunkList, AssignFromAnotherPngCopiesChunksAndPixels) {
  auto chunks = GreyFile(4, 4);
  chunks.insert(chunks.begin() + 1, {"gAMA", {0x00, 0x00, 0xB1, 0x8F}});
  plat::TMemoryStream in(pngtest::JoinChunks(chunks));
  TPNGImage source;
  source.LoadFromStream(in);
  source.SetFilterSet(0x04);
  TPNGImage copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Chunks().Count(), source.Chunks().Count());
  auto* gamma = copy.Chunks().Find<TChunkGAMA>();
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->Gamma(), 45455u);
  EXPECT_EQ(gamma->ReadingTable(), source.Chunks().Find<TChunkGAMA>()->ReadingTable());
  EXPECT_EQ(copy.FilterSet(), 0x05);
  EXPECT_EQ(copy.PixelColor(3, 2), source.PixelColor(3, 2));
}

}  // namespace
}  // namespace pictavo
