// A grey and a palette picture of a scanned page's size saved in every format the control
// writes, the way the control's SaveToFile saves (the document's working copy, saved by file
// extension), each beside the colour save of the same picture held in 24 bits, and the grey one
// beside the reference libraries' grey encodes of the same grey pixels. Each picture is made the
// way a user's gets it: its file's bytes loaded by the control, before any case is timed.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/library_jpeg.h"
#include "bench/scratch_file.h"
#include "bench/test_card_pixels.h"
#include "control/engine/raster/ticbitmap.h"
#include "control/engine/view/image_document.h"

namespace {

using pictavo::TicBitmap;

// A scanned A4 page at 300 dpi.
constexpr int kWidth = 2548, kHeight = 3296;
constexpr int kQuality = 75;

// The test card reduced to the 6 x 6 x 6 colour cube: a palette picture of 216 colours.
plat::TBitmap PaletteCardBitmap() {
  const std::vector<uint8_t> card = velmora_bench::TestCardPixels(kWidth, kHeight);
  plat::TBitmap bitmap(kWidth, kHeight, plat::TPixelFormat::pf8bit);
  plat::TColorTable palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back({static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                           static_cast<uint8_t>(r * 51), 0});
  bitmap.SetColorTable(palette);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    const uint8_t* bgr = card.data() + size_t(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      const int b = (bgr[3 * x] + 25) / 51, g = (bgr[3 * x + 1] + 25) / 51,
                r = (bgr[3 * x + 2] + 25) / 51;
      row[x] = static_cast<uint8_t>(r * 36 + g * 6 + b);
    }
  }
  return bitmap;
}

plat::TBitmap InColour(const plat::TBitmap& pixels) {
  plat::TBitmap colour(pixels);
  colour.SetPixelFormat(plat::TPixelFormat::pf24bit);
  return colour;
}

// The bitmap as the control has it after loading its PNG file.
std::unique_ptr<TicBitmap> Loaded(const plat::TBitmap& pixels) {
  TicBitmap writer;
  writer.Assign(pixels);
  writer.UpdateColorFormat();
  const std::vector<uint8_t> png = writer.SaveToBytes(pictavo::gfPNG, false, kQuality);
  auto loaded = std::make_unique<TicBitmap>();
  loaded->LoadFromBytes(png.data(), static_cast<int64_t>(png.size()), 0);
  return loaded;
}

// The grey and the palette picture, and each of them in 24-bit colour: the same picture saved
// by the colour road.
const plat::TBitmap& Pixels(const std::string& kind, bool colour) {
  static const plat::TBitmap grey = velmora_bench::GreyCardBitmap(kWidth, kHeight);
  static const plat::TBitmap palette = PaletteCardBitmap();
  static const plat::TBitmap grey_colour = InColour(grey), palette_colour = InColour(palette);
  if (kind == "grey") return colour ? grey_colour : grey;
  return colour ? palette_colour : palette;
}

void Save(benchmark::State& state, const std::string& kind, bool colour,
          const std::string& extension) {
  pictavo::TImageDocument document;
  document.Replace(Loaded(Pixels(kind, colour)));
  velmora_bench::TScratchFile file("ours", extension.c_str());
  for (auto _ : state)
    document.WithWorkingCopy(
        [&](TicBitmap& image) { image.SaveImageFile(file.path, false, kQuality); });
  state.counters["file_bytes"] = file.Bytes();
}

// The grey pixels as the reference libraries take them: one byte a pixel, rows without padding.
const std::vector<uint8_t>& GreyRows() {
  static const std::vector<uint8_t> rows = [] {
    const std::vector<uint8_t> card = velmora_bench::TestCardPixels(kWidth, kHeight);
    std::vector<uint8_t> grey(size_t{kWidth} * kHeight);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = card[3 * i];
    return grey;
  }();
  return rows;
}

void WriteGreyJpeg(const std::string& path) {
  velmora_bench::WriteLibraryJpeg(GreyRows().data(), kWidth, kHeight, 1, JCS_GRAYSCALE, kQuality,
                                  path);
}

void WriteGreyTiff(const std::string& path) {
  TIFF* out = TIFFOpen(path.c_str(), "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
  for (int y = 0; y < kHeight; ++y)
    TIFFWriteScanline(out, const_cast<uint8_t*>(GreyRows().data() + size_t(y) * kWidth),
                      static_cast<uint32_t>(y), 0);
  TIFFClose(out);
}

void WriteGreyPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_GRAY;
  png_image_write_to_file(&image, path.c_str(), 0, GreyRows().data(), 0, nullptr);
}

// A reference library's grey encode, made to survive a power loss as our saving makes ours.
void GreyEncode(benchmark::State& state, void (*write)(const std::string&), const char* extension) {
  velmora_bench::TScratchFile file("reference", extension);
  GreyRows();  // made before the timing starts
  for (auto _ : state) velmora_bench::SaveDurably(file.path, write);
  state.counters["file_bytes"] = file.Bytes();
}

// The formats the control writes whole pictures in (WBMP is black and white only).
const char* const kExtensions[] = {".bmp", ".gif", ".jpg", ".pcx", ".png", ".psd", ".tif", ".pdf"};

void Add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Register() {
  for (const char* extension : kExtensions) {
    const std::string format = extension + 1;
    for (const char* kind : {"grey", "palette"}) {
      Add("BM_SaveColour/" + format + "/" + kind,
          [=](benchmark::State& s) { Save(s, kind, true, extension); });
      Add("BM_SaveOurs/" + format + "/" + kind,
          [=](benchmark::State& s) { Save(s, kind, false, extension); });
    }
  }
  Add("BM_GreyEncodeLibjpeg/jpg",
      [](benchmark::State& s) { GreyEncode(s, WriteGreyJpeg, ".jpg"); });
  Add("BM_GreyEncodeLibtiff/tif",
      [](benchmark::State& s) { GreyEncode(s, WriteGreyTiff, ".tif"); });
  Add("BM_GreyEncodeLibpng/png", [](benchmark::State& s) { GreyEncode(s, WriteGreyPng, ".png"); });
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
