// Opening a 12-megapixel 24-bit PSD file that ImageMagick wrote (run-length coded channels, and
// raw ones): our reader beside ImageMagick's, one thread, both from the same bytes in memory, the
// pixels checked equal first.
#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/first_decode.h"
#include "bench/magick/test_card.h"
#include "control/formats/tiff/psd_image.h"
#include "platform/base/streams.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Builds the test card as an ImageMagick image, forces true colour so the PSD holds 24-bit pixels,
// and writes it with the given channel coding into a heap blob. PsdFile keeps that blob for the
// rest of the process.
Magick::Blob* NewPsdFile(Magick::CompressionType coding) {
  const std::unique_ptr<Magick::Image> image(velmora_bench::NewMagickImage(
      velmora_bench::TestCardPixels(kWidth, kHeight), kWidth, kHeight));
  image->type(Magick::TrueColorType);
  image->compressType(coding);
  auto* bytes = new Magick::Blob;
  image->write(bytes, "PSD");
  return bytes;
}

// Both files are built on the first call, whichever coding it asks for, and never again. Any
// coding other than run-length gets the raw file.
const Magick::Blob& PsdFile(Magick::CompressionType coding) {
  static const Magick::Blob* runLength = NewPsdFile(Magick::RLECompression);
  static const Magick::Blob* raw = NewPsdFile(Magick::NoCompression);
  return coding == Magick::RLECompression ? *runLength : *raw;
}

// Our side of the comparison: decodes the PSD from a read-only stream over the blob's bytes, then
// assigns the result into a bitmap.
plat::TBitmap OurPixels(Magick::CompressionType coding) {
  const Magick::Blob& file = PsdFile(coding);
  plat::TReadOnlyMemoryStream in(file.data(), static_cast<int64_t>(file.length()));
  pictavo::TPSDImage psd;
  psd.LoadFromStream(in);
  plat::TBitmap bmp;
  bmp.Assign(psd);
  return bmp;
}

// Times are only worth comparing when both sides read the same pixels.
bool SamePixels(Magick::CompressionType coding) {
  const plat::TBitmap ours = OurPixels(coding);
  Magick::Image theirs(PsdFile(coding));
  if (ours.Width() != kWidth || ours.Height() != kHeight || theirs.columns() != kWidth ||
      theirs.rows() != kHeight)
    return false;
  // ImageMagick's pixels are exported as blue-green-red bytes, the order our 24-bit scan lines
  // hold, so each row can be compared byte for byte. At 4000 pixels wide that is 12000 bytes a
  // row.
  std::vector<uint8_t> bgr(size_t{kWidth} * kHeight * 3);
  theirs.write(0, 0, kWidth, kHeight, "BGR", Magick::CharPixel, bgr.data());
  for (int y = 0; y < kHeight; ++y)
    if (!std::equal(ours.ScanLine(y), ours.ScanLine(y) + kWidth * 3,
                    bgr.data() + size_t(y) * kWidth * 3))
      return false;
  return true;
}

void BM_PsdDecode_Ours(benchmark::State& state, Magick::CompressionType coding) {
  // The check runs before timing. When it fails, the error is recorded and the timed loop runs no
  // iterations.
  if (!SamePixels(coding)) state.SkipWithError("pixels differ");
  // Reading the first scan line keeps the whole decode from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(OurPixels(coding).ScanLine(0));
  state.counters["file_bytes"] = static_cast<double>(PsdFile(coding).length());
}

void BM_PsdDecode_Magick(benchmark::State& state, Magick::CompressionType coding) {
  const Magick::Blob& file = PsdFile(coding);
  for (auto _ : state) {
    // Constructing the image from the blob decodes the file again on every iteration.
    Magick::Image image(file);
    benchmark::DoNotOptimize(image.columns());
  }
  state.counters["file_bytes"] = static_cast<double>(file.length());
}

void FirstDecodeOurs(const std::vector<uint8_t>& file) {
  plat::TReadOnlyMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  pictavo::TPSDImage psd;
  psd.LoadFromStream(in);
  plat::TBitmap bmp;
  bmp.Assign(psd);
  // Read-only: a write would copy the pixels the bitmap still shares with the PSD image.
  benchmark::DoNotOptimize(std::as_const(bmp).ScanLine(0));
}

// Used by the first-decode mode; ImageMagick is held to one thread so both sides decode
// single-threaded.
void StartMagick() {
  Magick::InitializeMagick(nullptr);
  MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
}

void FirstDecodeMagick(const std::vector<uint8_t>& file) {
  Magick::Image image(Magick::Blob(file.data(), file.size()));
  benchmark::DoNotOptimize(image.columns());
}

// The first-decode cases take their input as a vector, so the cached blob is copied into one.
std::vector<uint8_t> FileBytes(Magick::CompressionType coding) {
  const Magick::Blob& file = PsdFile(coding);
  const auto* bytes = static_cast<const uint8_t*>(file.data());
  return std::vector<uint8_t>(bytes, bytes + file.length());
}

constexpr std::pair<const char*, Magick::CompressionType> kCodings[] = {
    {"rle", Magick::RLECompression}, {"raw", Magick::NoCompression}};

std::vector<velmora_bench::TFirstDecode> FirstDecodes() {
  std::vector<velmora_bench::TFirstDecode> cases;
  // The "/real_time" suffix matches the name registration gives the timed "Ours" benchmark, since
  // it uses real time.
  for (auto [name, coding] : kCodings)
    cases.push_back({std::string("BM_PsdDecode_Ours/") + name + "/real_time",
                     [coding = coding] { return FileBytes(coding); }, FirstDecodeOurs,
                     FirstDecodeMagick, StartMagick});
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-negative code means the first-decode mode handled this run. Otherwise the ordinary
  // benchmarks are registered and run.
  if (int code = velmora_bench::RunFirstDecodeMode(argc, argv, FirstDecodes()); code >= 0)
    return code;
  using TDecode = void (*)(benchmark::State&, Magick::CompressionType);
  // Registers four benchmarks, Ours and Magick for each of rle and raw, e.g.
  // "BM_PsdDecode_Magick/raw", timed in wall-clock milliseconds.
  for (auto [name, coding] : kCodings)
    for (auto [side, run] : {std::pair<const char*, TDecode>{"Ours", BM_PsdDecode_Ours},
                             {"Magick", BM_PsdDecode_Magick}})
      benchmark::RegisterBenchmark((std::string("BM_PsdDecode_") + side + "/" + name).c_str(), run,
                                   coding)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
