// One fireworks tick on a 1920 x 1080 picture (every spark of a burst moved, the rows the sparks
// touched blended back onto the layer), the tick of a cross-fade (every row blended), and Qt's own
// constant-opacity drawing of the same picture beside them. The tick must stay well inside its
// 10 ms period.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>

#include "app/output/players/fireworks/fireworks_engine.h"

namespace {

using namespace players::fireworks;

QImage Photo() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qRgb(x * 255 / 1920, y * 255 / 1080, (x ^ y) & 0xFF);
  }
  return image;
}

void BM_FireworksTick_Ours(benchmark::State& state) {
  SeededRandom random(1);
  FireworksEngine engine(Photo(), 50, 30, random, GreetingKind);
  engine.Rockets().emplace_back();
  FireworkRocket& rocket = engine.Rockets().front();
  for (auto _ : state) {
    if (!rocket.Exploded || rocket.Y == kFinished) {
      rocket = FireworkRocket{960, 700, 1080, 0x40A0FF, false, std::move(rocket.Particles)};
      engine.Tick();  // the burst
    }
    engine.Tick();
    benchmark::DoNotOptimize(engine.Layer().constBits());
  }
}
BENCHMARK(BM_FireworksTick_Ours)->Unit(benchmark::kMillisecond);

// The first tick after a new picture: every row of the layer differs from it. Only the tick is
// timed, not the making of the new start.
void BM_FireworksTick_CrossFade(benchmark::State& state) {
  SeededRandom random(1);
  const QImage photo = Photo();
  QImage black(photo.size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  FireworksEngine engine(black, 50, 30, random, GreetingKind);
  for (auto _ : state) {
    engine.SetPicture(photo, black.copy());  // a start of its own, as a window gives
    const auto start = std::chrono::steady_clock::now();
    engine.Tick();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(engine.Layer().constBits());
  }
}
BENCHMARK(BM_FireworksTick_CrossFade)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FireworksTick_QPainter(benchmark::State& state) {
  const QImage picture = Photo();
  QImage layer = picture.copy();
  for (auto _ : state) {
    QPainter painter(&layer);
    painter.setOpacity(30 / 255.0);
    painter.drawImage(0, 0, picture);
    painter.end();
    benchmark::DoNotOptimize(layer.constBits());
  }
}
BENCHMARK(BM_FireworksTick_QPainter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
