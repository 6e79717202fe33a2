/*
 * Runs a particle fireworks simulation over a picture. On each Tick, a rising rocket climbs speed_
 * pixels and paints a white pixel on the layer; once it is above its TargetY, the chooser picks
 * its burst. An exploded rocket's sparks first fly as bright points collected for the window
 * surface, then drift down and paint trail pixels on the layer. After the rockets move, the layer
 * rows marked unsettled are blended towards the clean picture, so the trails fade, and a row that
 * matches again is skipped on later ticks. All randomness comes from the shared RandomSource.
 */
#include "app/output/players/fireworks/fireworks_engine.h"

#include <chrono>
#include <cmath>

namespace players::fireworks {

namespace {

constexpr double kDegreesPerRadian = 57.3;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kFadeTicks = 40;
constexpr double kSlowing = 1.05;

// Int(r × count): a whole number in [0, count).
int Draw(RandomSource& random, int count) {
  // With count 6, r = 0.99 gives floor(5.94) = 5.
  return static_cast<int>(std::floor(random.Next() * count));
}

uint32_t RandomColour(RandomSource& random) {
  // The product stays below 16777215, so the colour is at most 0xFFFFFE.
  return static_cast<uint32_t>(std::floor(random.Next() * 16777215.0));
}

FireworkParticle Spark(const FireworkRocket& rocket, double speed, double angle, int16_t life,
                       uint32_t colour) {
  FireworkParticle spark;
  spark.X = rocket.X;
  spark.Y = rocket.Y;
  // Screen y grows downward, so a positive sine sends the spark down.
  spark.VX = static_cast<float>(speed * std::cos(angle / kDegreesPerRadian));
  spark.VY = static_cast<float>(speed * std::sin(angle / kDegreesPerRadian));
  spark.Life = life;
  spark.Color = colour;
  return spark;
}

void ScatterBurst(FireworkRocket& rocket, bool own_colours, RandomSource& random) {
  // n is 100 to 199, and the loop runs n + 1 times, so a burst has 101 to 200 sparks.
  const int n = Draw(random, 100) + 100;
  for (int i = 0; i <= n; ++i) {
    // Each spark is bright for 20 to 39 ticks at a starting speed below 5.
    const auto life = static_cast<int16_t>(Draw(random, 20) + 20);
    const double speed = random.Next() * 5;
    const double angle = random.Next() * 360;
    const uint32_t colour = own_colours ? RandomColour(random) : rocket.Color;
    rocket.Particles.push_back(Spark(rocket, speed, angle, life, colour));
  }
}

void SmileyBurst(FireworkRocket& rocket) {
  // 53 sparks. The first 36 form a ring at speed 3 whose first and last share a direction (about
  // 10.3° and 370.3°). The next 15 run from about 25° to 169°, downward on screen, at speed 2. The
  // last two leave at -55° and -125°, upward.
  for (int i = 0; i <= 52; ++i) {
    double angle, speed = 2;
    if (i <= 35) {
      angle = (i + 1) * 360.0 / 35;
      speed = 3;
    } else if (i <= 50) {
      angle = i * 360.0 / 35 + 15;
    } else {
      angle = i == 51 ? -55 : -125;
    }
    rocket.Particles.push_back(Spark(rocket, speed, angle, 50, rocket.Color));
  }
}

// Star and spiral: 51 sparks turning by `step` degrees from a base angle, ever faster.
void RayBurst(FireworkRocket& rocket, double step, double base) {
  // Speed grows by 0.1 per spark, so the first stays put. A step of 72 gives five directions,
  // about ten sparks each, as rays; a step of 14.4 turns once per 25 sparks, as a spiral.
  for (int i = 0; i <= 50; ++i)
    rocket.Particles.push_back(Spark(rocket, 0.1 * i, (i + 1) * step + base, 50, rocket.Color));
}

uint32_t ToRgb(uint32_t colour) {
  // Swaps 0x00BBGGRR into QImage's 0xAARRGGBB with full alpha: 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Moves every byte of a layer row towards the clean row by alpha / 255 of their difference, at
// least one step: rounding to the nearest would stop a few steps short and leave the trails'
// residue. The alpha bytes are equal in both rows and stay. Answers whether the row still differs.
// Written without branches over plain bytes, so that the compiler can vectorise it: a cross-fade
// blends every row of the picture in one tick.
bool BlendRow(uint8_t* layer, const uint8_t* clean, size_t bytes, uint16_t alpha) {
  uint8_t differs = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t from = layer[i], to = clean[i];
    const bool up = to > from;
    const uint16_t distance = static_cast<uint16_t>(up ? to - from : from - to);
    // Below 65535, x / 255 is (x + 1 + x / 256) / 256, which vectorises.
    const uint16_t scaled = static_cast<uint16_t>(distance * alpha + 254);
    const uint16_t step = static_cast<uint16_t>((scaled + 1 + (scaled >> 8)) >> 8);
    const auto moved = static_cast<uint8_t>(up ? from + step : from - step);
    layer[i] = moved;
    // Any byte left unequal keeps the whole row unsettled.
    differs |= static_cast<uint8_t>(moved ^ to);
  }
  return differs != 0;
}

}  // namespace

uint32_t SeededRandom::ClockSeed() {
  // The steady clock's tick count, truncated to 32 bits.
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

BurstKind GreetingKind(RandomSource& random) {
  return Draw(random, 2) == 1 ? BurstKind::kMulti : BurstKind::kMono;
}

BurstKind ScreensaverKind(RandomSource& random, const BurstSwitches& switches) {
  // Draw 5 never bursts, and neither does a kind that is switched off, so the rocket draws again
  // on a later tick.
  switch (Draw(random, 6)) {
    case 0:
      return switches.ShowRegular ? BurstKind::kMono : BurstKind::kNone;
    case 1:
      return switches.ShowSmiley ? BurstKind::kSmiley : BurstKind::kNone;
    case 2:
      return switches.ShowStar ? BurstKind::kStar : BurstKind::kNone;
    case 3:
      return switches.ShowSpiral ? BurstKind::kSpiral : BurstKind::kNone;
    case 4:
      return switches.ShowRandom ? BurstKind::kMulti : BurstKind::kNone;
    default:
      return BurstKind::kNone;
  }
}

void Burst(FireworkRocket& rocket, BurstKind kind, RandomSource& random) {
  // Old sparks are dropped first. For kNone the rocket keeps no sparks and is not marked exploded.
  rocket.Particles.clear();
  switch (kind) {
    case BurstKind::kMono:
    case BurstKind::kMulti:
      ScatterBurst(rocket, kind == BurstKind::kMulti, random);
      break;
    case BurstKind::kSmiley:
      SmileyBurst(rocket);
      break;
    case BurstKind::kStar:
      // The star's base is a whole degree; the spiral's may be fractional.
      RayBurst(rocket, 72, Draw(random, 360));
      break;
    case BurstKind::kSpiral:
      RayBurst(rocket, 14.4, random.Next() * 360);
      break;
    case BurstKind::kNone:
      return;
  }
  rocket.Exploded = true;
}

FireworksEngine::FireworksEngine(const QImage& picture, int16_t speed, uint8_t alpha,
                                 RandomSource& random, KindChooser choose)
    : clean_(picture.convertToFormat(QImage::Format_RGB32)),
      layer_(clean_.copy()),
      unsettled_(static_cast<size_t>(clean_.height()), false),
      speed_(speed),
      alpha_(alpha),
      random_(random),
      choose_(std::move(choose)) {}

void FireworksEngine::SetPicture(const QImage& picture, const QImage& start) {
  clean_ = picture.convertToFormat(QImage::Format_RGB32);
  layer_ = start.convertToFormat(QImage::Format_RGB32);
  unsettled_.assign(static_cast<size_t>(clean_.height()), true);
}

void FireworksEngine::Tick() {
  // Rebuilt every tick, so only sparks that are bright in this tick are drawn on the surface.
  bright_.clear();
  for (FireworkRocket& rocket : rockets_) MoveRocket(rocket);
  BlendPicture();
}

void FireworksEngine::MoveRocket(FireworkRocket& rocket) {
  if (rocket.Exploded) {
    MoveSparks(rocket);
    return;
  }
  rocket.Y -= static_cast<float>(speed_);
  // The rocket bursts where it stands, and no white pixel is painted on that tick.
  if (rocket.Y < rocket.TargetY) {
    const BurstKind kind = choose_(random_);
    if (kind != BurstKind::kNone) Burst(rocket, kind, random_);
    return;
  }
  SetLayerPixel(rocket.X, rocket.Y, kWhite);
}

void FireworksEngine::MoveSparks(FireworkRocket& rocket) {
  int finished = 0;
  for (FireworkParticle& spark : rocket.Particles) {
    // Bright phase: speed decays by 1.05 per tick and 0.05 of pull is added to VY. The spark is
    // only recorded for the surface, not painted on the layer.
    if (spark.Life > 0) {
      --spark.Life;
      spark.X += spark.VX;
      spark.Y += spark.VY;
      spark.VX = static_cast<float>(spark.VX / kSlowing);
      spark.VY = static_cast<float>(spark.VY / kSlowing + 0.05);
      bright_.push_back({QPoint(static_cast<int>(std::nearbyint(spark.X)),
                                static_cast<int>(std::nearbyint(spark.Y))),
                         spark.Color});
    } else if (spark.Life > -kFadeTicks) {
      --spark.Life;
      spark.X = static_cast<float>(spark.X + spark.VX + (0.5 - random_.Next()));
      spark.Y = static_cast<float>(spark.Y + spark.VY + 0.1);
      spark.VX = static_cast<float>(spark.VX / kSlowing);
      SetLayerPixel(spark.X, spark.Y, spark.Color);
    } else {
      // Dead sparks are counted again on every tick, so `finished` is the total of dead sparks.
      spark.Dead = true;
      ++finished;
    }
  }
  // With 101 sparks, 100 dead are enough. Exploded stays set, so a finished rocket still comes
  // back here.
  if (finished >= static_cast<int>(rocket.Particles.size()) - 1) rocket.Y = kFinished;
}

void FireworksEngine::SetLayerPixel(float x, float y, uint32_t color) {
  // Positions are rounded, and pixels off the layer are dropped.
  const double px = std::nearbyint(x), py = std::nearbyint(y);
  if (px < 0 || py < 0 || px >= layer_.width() || py >= layer_.height()) return;
  reinterpret_cast<uint32_t*>(layer_.scanLine(static_cast<int>(py)))[static_cast<int>(px)] =
      ToRgb(color);
  // The row is marked for the next blend.
  unsettled_[static_cast<size_t>(py)] = true;
}

void FireworksEngine::BlendPicture() {
  for (int y = 0; y < layer_.height(); ++y) {
    // A blended row stays unsettled until BlendRow reports that it equals the clean row.
    if (!unsettled_[static_cast<size_t>(y)]) continue;
    unsettled_[static_cast<size_t>(y)] = BlendRow(layer_.scanLine(y), clean_.constScanLine(y),
                                                  static_cast<size_t>(layer_.width()) * 4, alpha_);
  }
}

}  // namespace players::fireworks
