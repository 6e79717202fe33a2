// The screensaver's windows as they appear on an X server: full screen after some ticks, the
// preview, the settings window and the fault box, against pictures checked by eye.
#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "app/output/players/screensaver/saver_window.h"
#include "app/output/players/screensaver/setting_dialog.h"
#include "app/output/players/support/player_support.h"
#include "app_shell/screenshot_compare.h"

namespace players::screensaver {
namespace {

// The name is pasted onto the golden folder by string-literal concatenation, so it must be a
// literal.
#define GOLDEN(name) VELMORA_SOURCE_DIR "/tests/output_screensaver/golden/" name

// Wraps a whole image as a part of its own size placed at the origin.
PicturePart Part(const QImage& image) {
  return {image.size(), QPoint(0, 0), image};
}

// A fixed 320 x 200 left-to-right ramp, so every run paints the same pixels.
QImage Picture() {
  QImage image(320, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient ramp(0, 0, 320, 0);
  ramp.setColorAt(0, QColor(224, 192, 128));
  ramp.setColorAt(1, QColor(32, 48, 96));
  painter.fillRect(image.rect(), ramp);
  return image;
}

TEST(SaverScreenshot, FullScreenWithFireworks) {
  // Seed 7 fixes every random draw, so the fireworks land in the same places at each run as in the
  // golden picture.
  fireworks::SeededRandom random(7);
  SaverSettings settings;
  settings.BgColor = 0x402010;
  // All five burst kinds are on, so the frame shows each of them.
  settings.Kinds = {true, true, true, true, true};
  SaverWindow window(
      Part(Picture()), {1, [](size_t) { return Part(Picture()); }}, settings, false, random, [] {},
      [](const QString&) {});
  // With the timers stopped, only the Launch and Tick calls below move the scene; a timer firing
  // during the comparison would change the frame.
  window.AnimationTimer().stop();
  window.LaunchTimer().stop();
  window.SoundTimer().stop();
  window.setWindowTitle(QStringLiteral("saver"));
  window.resize(640, 480);
  // The frames below come from the launches and ticks called here, the same at every run.
  for (int i = 0; i < 120; ++i) {
    // One launch every ten ticks: 12 rockets over 120 ticks.
    if (i % 10 == 0) window.Launch();
    window.Tick();
  }
  ExpectWindowMatchesGolden(window, GOLDEN("full_screen.png"));
}

// A scan of 196 x 196 and a 3:2 photo: the circles stay round where each keeps its own shape.
QImage BasketPicture(size_t k) {
  // Index 0 is the square scan; any other index gives the 900 x 600 photo.
  const QSize size = k == 0 ? QSize(196, 196) : QSize(900, 600);
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ramp(0, 0, size.width(), size.height());
  ramp.setColorAt(0, k == 0 ? QColor(240, 236, 220) : QColor(90, 150, 210));
  ramp.setColorAt(1, k == 0 ? QColor(200, 190, 160) : QColor(30, 90, 60));
  painter.fillRect(image.rect(), ramp);
  painter.setPen(QPen(k == 0 ? QColor(40, 40, 40) : QColor(250, 220, 90), 6));
  // The circle is two thirds of the height: 196 * 2 / 3 = 130 for the scan and 400 for the photo,
  // then centred by the translation.
  const int diameter = size.height() * 2 / 3;
  painter.drawEllipse(
      QRect(0, 0, diameter, diameter)
          .translated((size.width() - diameter) / 2, (size.height() - diameter) / 2));
  // The frame is inset by 3 pixels so the 6-pixel pen stays inside the picture.
  painter.drawRect(image.rect().adjusted(3, 3, -3, -3));
  return image;
}

TEST(SaverScreenshot, BasketOfAScanAndAPhoto) {
  fireworks::SeededRandom random(11);
  SaverSettings settings;
  settings.BgColor = 0x402010;
  SaverWindow window(
      Part(BasketPicture(0)), {2, [](size_t k) { return Part(BasketPicture(k)); }}, settings, false,
      random, [] {}, [](const QString&) {});
  window.AnimationTimer().stop();
  window.LaunchTimer().stop();
  window.SoundTimer().stop();
  // ShowTimer is also stopped so the picture changes only at the NextPicture call below.
  window.ShowTimer().stop();
  window.setWindowTitle(QStringLiteral("saver"));
  window.resize(1024, 768);
  ExpectWindowMatchesGolden(window, GOLDEN("basket_scan.png"));
  // After six ticks the fade from scan to photo is partway through; after 256 ticks in all, more
  // than the 255 a fade needs in the window tests, only the photo shows.
  window.NextPicture();
  for (int i = 0; i < 6; ++i) window.Tick();
  ExpectWindowMatchesGolden(window, GOLDEN("basket_fading.png"));
  for (int i = 0; i < 250; ++i) window.Tick();
  ExpectWindowMatchesGolden(window, GOLDEN("basket_photo.png"));
}

TEST(SaverScreenshot, Preview) {
  fireworks::SeededRandom random(7);
  // The true argument makes this a preview window.
  SaverWindow window(
      Part(Picture()), {2, [](size_t) { return Part(Picture()); }}, SaverSettings{}, true, random,
      [] {}, [](const QString&) {});
  window.setWindowTitle(QStringLiteral("saver"));
  window.resize(152, 112);
  ExpectWindowMatchesGolden(window, GOLDEN("preview.png"));
}

TEST(SaverScreenshot, SettingsWindow) {
  QTemporaryDir dir;
  QSettings store(dir.filePath("saver.ini"), QSettings::IniFormat);
  // The background is stored as decimal text, as the settings files keep it; 4210752 is 0x404040.
  store.setValue("SETTINGS/BgColor", "4210752");
  SettingDialog dialog(store);
  ExpectWindowMatchesGolden(dialog, GOLDEN("settings.png"));
}

TEST(SaverScreenshot, FaultBox) {
  const auto box = FaultBox(
      QStringLiteral("saver"),
      QStringLiteral("saver.scr: the screensaver cannot be shown: it is not a JPEG image"));
  ExpectWindowMatchesGolden(*box, GOLDEN("fault_box.png"));
}

}  // namespace
}  // namespace players::screensaver
