// Decoding and encoding a few photographs and screenshots with our codec and with libpng, and a
// 12-megapixel photo-like test card. The small images are made with ImageMagick when the program
// starts, the test card is written by libpng. Encoding writes a file on disk on both sides.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/first_decode.h"
#include "bench/test_card_pixels.h"
#include "control/formats/png/png_image.h"
#include "control/formats/support/shared_pixels.h"
#include "platform/base/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
  std::string name;
  std::string magick;                    // ImageMagick arguments that draw it
  std::string kind = "-type TrueColor";  // and those that choose how it is stored
  std::string coder = "";                // the output coder's prefix, where one forces the kind
};

constexpr const char* kUiScreenshot =
    "-size 1280x800 xc:#ececec -fill '#2b5797' -draw 'rectangle 0,0 1280,32' "
    "-fill white -draw 'rectangle 16,48 900,784' -fill '#d0d0d0' "
    "-draw 'rectangle 916,48 1264,784' -fill black "
    "-draw \"text 24,70 'File  Edit  View  Image  Help'\" "
    "-draw \"text 24,100 'The quick brown fox jumps over the lazy dog 0123456789'\" "
    "-fill '#3c78d8' -draw 'roundrectangle 930,60 1250,90 6,6'";

const Sample kSamples[] = {
    {"photo_plasma_1024x768", "-size 1024x768 -seed 11 plasma:fractal -blur 0x1"},
    {"photo_rose_800x526", "rose: -resize 800x"},
    {"screenshot_ui_1280x800", kUiScreenshot},
    {"screenshot_logo_640x480", "logo:"},
    // Red, green, blue and alpha: a photo fading out from left to right.
    {"photo_plasma_alpha_1024x768",
     "-size 1024x768 -seed 11 plasma:fractal -blur 0x1 \\( -size 768x1024 gradient: -rotate 90 \\) "
     "-alpha off -compose CopyOpacity -composite",
     "-type TrueColorAlpha"},
    // Indices into a palette, as screenshots are often stored.
    {"screenshot_ui_palette_1280x800", kUiScreenshot, "-colors 256 -type Palette", "png8:"},
    // Adam7 interlacing, as pictures meant for the web are.
    {"photo_rose_adam7_800x526", "rose: -resize 800x", "-type TrueColor -interlace PNG"},
};

// The sample drawn by ImageMagick into a file of a folder of its own, or nothing when it failed.
Bytes MakeSample(const Sample& s) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pngbench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::string path = (dir / (s.name + ".png")).string();
  const std::string command =
      "convert " + s.magick + " -depth 8 " + s.kind + " '" + s.coder + path + "'";
  Bytes file;
  if (std::system(command.c_str()) == 0) file = plat::ReadWholeFile(path);
  std::filesystem::remove_all(dir);
  return file;
}

// The 4000 x 3000 test card as libpng writes it with its defaults.
Bytes TestCardPng() {
  constexpr int kWidth = 4000, kHeight = 3000;
  const Bytes pixels = velmora_bench::TestCardPixels(kWidth, kHeight);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_BGR;
  Bytes out(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t written = out.size();
  if (!png_image_write_to_memory(&image, out.data(), &written, 0, pixels.data(), 0, nullptr))
    return {};
  out.resize(written);
  return out;
}

// A file in the temporary folder that a case writes over; removed when the case ends.
struct TScratchFile {
  std::string path;
  explicit TScratchFile(const std::string& side)
      : path((std::filesystem::temp_directory_path() /
              ("pngbench-" + std::to_string(getpid()) + "-" + side + ".png"))
                 .string()) {}
  ~TScratchFile() { std::filesystem::remove(path); }
  double Bytes() const { return static_cast<double>(std::filesystem::file_size(path)); }
};

void DecodeOurs(const Bytes& file) {
  plat::TReadOnlyMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  pictavo::TPNGImage png;
  png.LoadFromStream(in);
  benchmark::DoNotOptimize(png.ScanLine(0));
}

// libpng's simplified reading into the memory pixels_for(size) gives. It is asked for what our
// bitmap holds, with no more work: blue, green, red; palette indices with their colour map where
// the file has a palette; and an alpha channel kept beside the colour, not laid on a background
// (ours drops it).
template <class PixelsFor>
void DecodeLibpng(const Bytes& file, PixelsFor&& pixels_for) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  const png_uint_32 found = image.format;
  image.format = (found & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> colour_map;
  if (found & PNG_FORMAT_FLAG_COLORMAP) {
    image.format = PNG_FORMAT_BGR_COLORMAP;
    colour_map.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  }
  uint8_t* pixels = pixels_for(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels, 0,
                        colour_map.empty() ? nullptr : colour_map.data());
  benchmark::DoNotOptimize(pixels);
}

void OursDecode(benchmark::State& state, const Bytes* file) {
  for (auto _ : state) DecodeOurs(*file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->size()));
}

// Our decode while the program holds pixels of the same size handed over (the viewer showing a
// PNG its own loader read). Where they are the picture's own, every row is inflated on its own
// and compared with the row held, which the decode then keeps instead of a copy of its own; where
// another picture's (same_picture false: its first row differs), they are let go at the first row.
void OursDecodeBesideHanded(benchmark::State& state, const Bytes* file, bool same_picture) {
  plat::TReadOnlyMemoryStream in(file->data(), static_cast<int64_t>(file->size()));
  pictavo::TPNGImage decoded;
  decoded.LoadFromStream(in);
  plat::TBitmap handed(decoded.Width(), decoded.Height(), decoded.PixelFormat());
  for (int y = 0; y < handed.Height(); ++y)
    std::memcpy(handed.ScanLine(y), std::as_const(decoded).ScanLine(y),
                static_cast<size_t>(handed.RowBytes()));
  if (!same_picture) handed.ScanLine(0)[0] ^= 0xFF;
  decoded.Clear();
  pictavo::shared_pixels::RememberHanded(handed);
  for (auto _ : state) DecodeOurs(*file);
  if (!pictavo::shared_pixels::TakeHanded(decoded, handed.Width(), handed.Height()))
    state.SkipWithError("the pixels handed over were written");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->size()));
}

void LibpngDecode(benchmark::State& state, const Bytes* file) {
  Bytes pixels;
  for (auto _ : state)
    DecodeLibpng(*file, [&pixels](size_t size) {
      pixels.resize(size);
      return pixels.data();
    });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->size()));
}

// The first decode of a process: libpng's caller takes memory for the pixels it is about to
// fill, without clearing it.
void FirstDecodeLibpng(const Bytes& file) {
  std::unique_ptr<uint8_t[]> pixels;
  DecodeLibpng(file, [&pixels](size_t size) {
    pixels.reset(new uint8_t[size]);
    return pixels.get();
  });
}

// The picture both encoders write: the file as our decoder reads it (an alpha channel dropped,
// the colour kept as stored), so both sides write the same pixels.
void LoadPictureToEncode(const Bytes& file, pictavo::TPNGImage& source) {
  plat::TReadOnlyMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  source.LoadFromStream(in);
}

void OursEncode(benchmark::State& state, const Bytes* file) {
  pictavo::TPNGImage source;
  LoadPictureToEncode(*file, source);
  TScratchFile written("ours");
  for (auto _ : state) {
    pictavo::TPNGImage png;
    png.Assign(static_cast<const plat::TBitmap&>(source));
    png.SaveToFile(written.path);
  }
  state.counters["file_bytes"] = written.Bytes();
}

// The picture as blue, green, red rows for libpng: a 24-bit picture as our decoder read it, so
// both sides write the same pixels (libpng would otherwise lay an alpha channel on black where
// ours drops it); any other as libpng reads it.
Bytes PixelsForLibpng(const Bytes& file, png_image& image) {
  image.version = PNG_IMAGE_VERSION;
  pictavo::TPNGImage source;
  LoadPictureToEncode(file, source);
  if (source.PixelFormat() != plat::TPixelFormat::pf24bit) {
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGR;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    return pixels;
  }
  image.width = static_cast<png_uint_32>(source.Width());
  image.height = static_cast<png_uint_32>(source.Height());
  image.format = PNG_FORMAT_BGR;
  const size_t row = size_t{image.width} * 3;
  Bytes pixels(row * image.height);
  for (int y = 0; y < source.Height(); ++y)
    std::memcpy(pixels.data() + row * static_cast<size_t>(y), source.ScanLine(y), row);
  return pixels;
}

void LibpngEncode(benchmark::State& state, const Bytes* file) {
  png_image image{};
  const Bytes pixels = PixelsForLibpng(*file, image);
  TScratchFile written("libpng");
  for (auto _ : state)
    png_image_write_to_file(&image, written.path.c_str(), 0, pixels.data(), 0, nullptr);
  state.counters["file_bytes"] = written.Bytes();
}

constexpr const char* kTestCard = "photo_test_card_4000x3000";

// Each file's name and a way to make it.
std::vector<std::pair<std::string, std::function<Bytes()>>> Files() {
  std::vector<std::pair<std::string, std::function<Bytes()>>> files;
  for (const Sample& s : kSamples) files.emplace_back(s.name, [&s] { return MakeSample(s); });
  files.emplace_back(kTestCard, TestCardPng);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<velmora_bench::TFirstDecode> first;
  for (auto& [name, make] : Files())
    first.push_back({"Decode/ours/" + name, make, DecodeOurs, FirstDecodeLibpng});
  if (int code = velmora_bench::RunFirstDecodeMode(argc, argv, first); code >= 0) return code;

  std::vector<std::pair<std::string, Bytes>> files;
  for (auto& [name, make] : Files()) {
    files.emplace_back(name, make());
    if (files.back().second.empty()) {
      std::fprintf(stderr, "could not make %s\n", name.c_str());
      return 1;
    }
  }
  for (const auto& [name, file] : files) {
    benchmark::RegisterBenchmark(("Decode/ours/" + name).c_str(), OursDecode, &file);
    benchmark::RegisterBenchmark(("Decode/libpng/" + name).c_str(), LibpngDecode, &file);
    if (name == kTestCard) {
      benchmark::RegisterBenchmark(("Decode/ours_beside_handed/" + name).c_str(),
                                   OursDecodeBesideHanded, &file, true);
      benchmark::RegisterBenchmark(("Decode/ours_beside_another/" + name).c_str(),
                                   OursDecodeBesideHanded, &file, false);
    }
    benchmark::RegisterBenchmark(("Encode/ours/" + name).c_str(), OursEncode, &file);
    benchmark::RegisterBenchmark(("Encode/libpng/" + name).c_str(), LibpngEncode, &file);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
