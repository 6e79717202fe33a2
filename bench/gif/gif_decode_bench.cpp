// Decoding a 12-megapixel one-frame GIF of a photo-like picture: our reader beside giflib's
// DGifSlurp, both from the same bytes in memory, the frame's indices checked equal first.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/first_decode.h"
#include "bench/test_card_pixels.h"
#include "control/formats/gif/gif_frame.h"
#include "control/formats/gif/gif_image.h"
#include "platform/base/streams.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// The test card's first channel over a grey palette, written by our encoder.
const std::vector<uint8_t>& GifFile() {
  // Built once, on the first call, so the GIF encode happens before any timing starts; later calls
  // and every cursor share these bytes.
  static const std::vector<uint8_t> bytes = [] {
    const plat::TBitmap grey = velmora_bench::GreyCardBitmap(kWidth, kHeight);
    pictavo::TGIFImage image;
    image.AddFrame(static_cast<const plat::TGraphic&>(grey));
    plat::TMemoryStream out;
    image.SaveToStream(out);
    return out.Bytes();
  }();
  return bytes;
}

// A read position over a byte buffer that giflib pulls from; each DGifOpen needs a fresh one
// starting at zero.
struct TCursor {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* cursor = static_cast<TCursor*>(gif->UserData);
  // Clamps the request to the bytes left, so a read at the end returns fewer bytes, or zero,
  // instead of reading past the buffer.
  const size_t n = std::min(size_t(count), cursor->bytes->size() - cursor->at);
  std::memcpy(out, cursor->bytes->data() + cursor->at, n);
  cursor->at += n;
  return static_cast<int>(n);
}

// giflib's frame indices, or nothing when it could not read the file.
std::vector<uint8_t> GiflibIndices() {
  // The cursor lives on this stack frame and giflib reaches it through UserData, so it must
  // outlive DGifCloseFile.
  TCursor cursor{&GifFile()};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, ReadFromMemory, &error);
  std::vector<uint8_t> indices;
  // On any failure, indices stay empty, so the comparison with our decoder fails unless ours is
  // empty too.
  if (gif != nullptr && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& frame = gif->SavedImages[0];
    // RasterBits holds one index per pixel, Width times Height bytes: 4000 × 3000 gives
    // 12,000,000.
    indices.assign(frame.RasterBits,
                   frame.RasterBits + size_t(frame.ImageDesc.Width) * frame.ImageDesc.Height);
  }
  // Closed even when slurping failed, so giflib releases what DGifOpen allocated.
  if (gif != nullptr) DGifCloseFile(gif, &error);
  return indices;
}

std::vector<uint8_t> OurIndices() {
  pictavo::TGIFImage image;
  plat::TReadOnlyMemoryStream in(GifFile().data(), static_cast<int64_t>(GifFile().size()));
  image.LoadFromStream(in);
  return image.Frames().FrameAt(0)->PixelData();
}

void BM_GifDecode_Ours(benchmark::State& state) {
  // The equality check runs once, outside the timed loop; after SkipWithError the loop does not
  // run.
  if (OurIndices() != GiflibIndices()) state.SkipWithError("indices differ");
  for (auto _ : state) {
    pictavo::TGIFImage image;
    plat::TReadOnlyMemoryStream in(GifFile().data(), static_cast<int64_t>(GifFile().size()));
    image.LoadFromStream(in);
    benchmark::DoNotOptimize(image.Frames().FrameAt(0)->PixelData().data());
  }
  // The file size is set once per run, not per iteration.
  state.counters["file_bytes"] = static_cast<double>(GifFile().size());
}

void BM_GifDecode_Giflib(benchmark::State& state) {
  for (auto _ : state) {
    TCursor cursor{&GifFile()};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, ReadFromMemory, &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
  state.counters["file_bytes"] = static_cast<double>(GifFile().size());
}

// One-shot decodes for first-decode mode, working on the bytes they are handed rather than
// GifFile().
void FirstDecodeOurs(const std::vector<uint8_t>& file) {
  pictavo::TGIFImage image;
  plat::TReadOnlyMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  image.LoadFromStream(in);
  benchmark::DoNotOptimize(image.Frames().FrameAt(0)->PixelData().data());
}

void FirstDecodeGiflib(const std::vector<uint8_t>& file) {
  TCursor cursor{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, ReadFromMemory, &error);
  DGifSlurp(gif);
  benchmark::DoNotOptimize(gif->SavedImages);
  DGifCloseFile(gif, &error);
}

}  // namespace

BENCHMARK(BM_GifDecode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifDecode_Giflib)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv) {
  // The name carries the "/real_time" suffix that UseRealTime adds to the reported name.
  const std::vector<velmora_bench::TFirstDecode> first = {
      {"BM_GifDecode_Ours/real_time", GifFile, FirstDecodeOurs, FirstDecodeGiflib}};
  // A non-negative result ends the program with that code; a negative one falls through to the
  // ordinary benchmark run.
  if (int code = velmora_bench::RunFirstDecodeMode(argc, argv, first); code >= 0) return code;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
