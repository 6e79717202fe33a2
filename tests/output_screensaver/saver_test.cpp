// The screensaver's command line, settings, start rule and window on the offscreen platform.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/output/players/screensaver/saver_command.h"
#include "app/output/players/screensaver/saver_lock.h"
#include "app/output/players/screensaver/saver_player.h"
#include "app/output/players/screensaver/saver_settings.h"
#include "app/output/players/screensaver/saver_window.h"
#include "output_fireworks/scripted_random.h"
#include "support/player_start.h"

namespace players::screensaver {
namespace {

TEST(SaverCommand, HostForms) {
  // Each case shows that the switch letter is case-blind and that its number may follow as its own
  // word, in the same word, after a colon, or in 0x hex. A missing number gives host 0, -root
  // takes its host only from the daemon window text, /C ignores its number, and an unknown word
  // gives kEnd.
  struct Case {
    QStringList words;
    QString daemon_window;
    SaverMode mode;
    uint64_t host;
  } cases[] = {
      {{}, {}, SaverMode::kFullScreen, 0},
      {{"/s"}, {}, SaverMode::kFullScreen, 0},
      {{"/Screen"}, {}, SaverMode::kFullScreen, 0},
      {{"/P", "1234"}, {}, SaverMode::kPreview, 1234},
      {{"/P 1234"}, {}, SaverMode::kPreview, 1234},
      {{"/p0x1A2B"}, {}, SaverMode::kPreview, 0x1A2B},
      {{"/p:42"}, {}, SaverMode::kPreview, 42},
      {{"/P"}, {}, SaverMode::kPreview, 0},
      {{"-window-id", "0x1A2B"}, {}, SaverMode::kPreview, 0x1A2B},
      {{"-window-id", "77"}, {}, SaverMode::kPreview, 77},
      {{"-window-id"}, {}, SaverMode::kPreview, 0},
      {{"-root"}, "0x400007", SaverMode::kFullScreen, 0x400007},
      {{"-root"}, {}, SaverMode::kFullScreen, 0},
      {{"/c"}, {}, SaverMode::kConfigure, 0},
      {{"/C:123"}, {}, SaverMode::kConfigure, 0},
      {{"install"}, {}, SaverMode::kEnd, 0},
      {{"-x"}, {}, SaverMode::kEnd, 0},
  };
  for (const Case& c : cases) {
    const SaverCommand command = ParseCommand(c.words, c.daemon_window);
    // The joined words are added to a failure message so it names the failing case.
    EXPECT_EQ(command.Mode, c.mode) << c.words.join(' ').toStdString();
    EXPECT_EQ(command.Host, c.host) << c.words.join(' ').toStdString();
  }
}

// Hex needs 0x and decimal takes digits only, so "0x" with no digits, hex letters without 0x, a
// sign, or empty text give no number.
TEST(SaverCommand, WindowNumbers) {
  EXPECT_EQ(WindowNumber("0x1a2B"), 0x1A2Bu);
  EXPECT_EQ(WindowNumber("987"), 987u);
  EXPECT_FALSE(WindowNumber("0x"));
  EXPECT_FALSE(WindowNumber("12ab"));
  EXPECT_FALSE(WindowNumber("-5"));
  EXPECT_FALSE(WindowNumber(""));
}

struct Store {
  QTemporaryDir dir;
  // Declared after dir, so the folder exists before the INI file path is taken from it.
  QSettings settings{dir.filePath("saver.ini"), QSettings::IniFormat};
  void Put(const char* key, const QString& value) {
    // Keys go under the SETTINGS group, where ReadSettings and WriteSettings keep them.
    settings.setValue(QStringLiteral("SETTINGS/") + key, value);
  }
};

TEST(SaverSettings, DefaultsFromAnEmptyStore) {
  Store store;
  // The launch-rate default depends on the caller: 200 for the player here, 100 for the dialog at
  // the end of this test.
  const SaverSettings player = ReadSettings(store.settings, kPlayerLaunchRate);
  EXPECT_EQ(player.LaunchRate, 200);
  EXPECT_EQ(player.RocketSpeed, 20);
  EXPECT_EQ(player.BgColor, 0x80000007u);
  EXPECT_EQ(player.Transition, 3);
  EXPECT_EQ(player.TailLength, 30);
  EXPECT_TRUE(player.Kinds.ShowRegular);
  EXPECT_FALSE(player.Kinds.ShowSmiley || player.Kinds.ShowStar || player.Kinds.ShowSpiral);
  EXPECT_TRUE(player.Kinds.ShowRandom);
  EXPECT_TRUE(player.PlayMusic);
  EXPECT_FALSE(player.UseDesktop);
  EXPECT_EQ(ReadSettings(store.settings, kDialogLaunchRate).LaunchRate, 100);
}

TEST(SaverSettings, BadTextReadsAsDefaultAndOutOfRangeIsClamped) {
  Store store;
  // "abc" is not a number and falls back to the default 20.
  store.Put("RocketSpeed", "abc");
  // 999 is clamped to the highest transition, 60, and 0 below to the lowest tail, 1.
  store.Put("Transition", "999");
  store.Put("TailLength", "0");
  // The spaces around 4500 are ignored, and 4500 stays within range.
  store.Put("LaunchRate", " 4500 ");
  // -2147483641 is 0x80000007 read as a signed 32-bit number, so it reads back as the default.
  store.Put("BgColor", "-2147483641");
  // Only 1 counts as on: "2" reads as false, while an empty PlayMusic keeps its default true.
  store.Put("UseDesktop", "2");
  store.Put("PlayMusic", "");
  const SaverSettings s = ReadSettings(store.settings, kPlayerLaunchRate);
  EXPECT_EQ(s.RocketSpeed, 20);
  EXPECT_EQ(s.Transition, 60);
  EXPECT_EQ(s.TailLength, 1);
  EXPECT_EQ(s.LaunchRate, 4500);
  EXPECT_EQ(s.BgColor, 0x80000007u);
  EXPECT_FALSE(s.UseDesktop);
  EXPECT_TRUE(s.PlayMusic);
}

// When every kind is off, ShowRegular is forced on and ShowRandom stays off, so at least one kind
// always bursts.
TEST(SaverSettings, NoBurstKindOnReadsAsMonoColour) {
  Store store;
  for (const char* key : {"ShowRegular", "ShowSmiley", "ShowStar", "ShowSpiral", "ShowRandom"})
    store.Put(key, "0");
  const SaverSettings s = ReadSettings(store.settings, kPlayerLaunchRate);
  EXPECT_TRUE(s.Kinds.ShowRegular);
  EXPECT_FALSE(s.Kinds.ShowRandom);
}

TEST(SaverSettings, WrittenAsDecimalTextAndReadBack) {
  Store store;
  SaverSettings s;
  s.TailLength = 7;
  s.LaunchRate = 1000;
  s.RocketSpeed = 50;
  s.Transition = 5;
  // All kinds are off, yet the file below gets ShowRegular=1, so the same rule holds on writing.
  s.Kinds = {false, false, false, false, false};
  s.UseDesktop = true;
  // 0xFF8040 is written as its decimal 16744512.
  s.BgColor = 0x00FF8040;
  s.PlayMusic = false;
  // WriteSettings takes a file name rather than the QSettings object, so the file is checked
  // directly.
  WriteSettings(store.settings.fileName(), s);
  QFile file(store.dir.filePath("saver.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* line :
       {"[SETTINGS]", "TailLength=7", "LaunchRate=1000", "RocketSpeed=50", "Transition=5",
        "ShowRegular=1", "ShowSmiley=0", "ShowStar=0", "ShowSpiral=0", "ShowRandom=0",
        "UseDesktop=1", "BgColor=16744512", "PlayMusic=0"})
    EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in\n" << text.toStdString();
  s.BgColor = kDefaultBgColor;
  WriteSettings(store.settings.fileName(), s);
  // The sync makes store.settings reread what WriteSettings put in the file.
  store.settings.sync();
  // The default colour is written as its signed form, and it reads back unchanged.
  EXPECT_EQ(store.settings.value("SETTINGS/BgColor").toString(), "-2147483641");
  EXPECT_EQ(ReadSettings(store.settings, kPlayerLaunchRate).BgColor, kDefaultBgColor);
}

TEST(SaverSettings, EachScreensaverFileHasItsOwn) {
  // The settings file follows the screensaver's base name with .ini: different names get different
  // files, while the same name in two folders shares one.
  EXPECT_NE(SettingsFile("/a/Holiday.scr"), SettingsFile("/a/Garden.scr"));
  EXPECT_TRUE(SettingsFile("/a/Holiday.scr").endsWith("/Holiday.ini"));
  EXPECT_EQ(SettingsFile("/a/Holiday.scr"), SettingsFile("/b/Holiday.scr"));
}

TEST(SaverLock, AFullScreenStartBesideAPreviewRunsEveryOtherSecondStartEnds) {
  QTemporaryDir runtime;
  // Pointing XDG_RUNTIME_DIR at a fresh folder starts the test with no locks held.
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const QString file = runtime.filePath("saver.scr");
  {
    // While a preview holds the lock, a second preview or a settings window is refused, a
    // full-screen start is still let in, and a second full screen is not.
    SaverLock preview(file);
    ASSERT_TRUE(preview.Acquire(SaverMode::kPreview));
    EXPECT_FALSE(SaverLock(file).Acquire(SaverMode::kPreview));
    EXPECT_FALSE(SaverLock(file).Acquire(SaverMode::kConfigure));
    SaverLock full(file);
    EXPECT_TRUE(full.Acquire(SaverMode::kFullScreen));
    EXPECT_FALSE(SaverLock(file).Acquire(SaverMode::kFullScreen));
  }
  {
    SaverLock full(file);
    ASSERT_TRUE(full.Acquire(SaverMode::kFullScreen));
    // While full screen holds the lock, both preview and settings are refused.
    EXPECT_FALSE(SaverLock(file).Acquire(SaverMode::kPreview));
    EXPECT_FALSE(SaverLock(file).Acquire(SaverMode::kConfigure));
  }
  // Both scopes have ended and their locks were released, so a settings window starts; a lock for
  // another file name never conflicts.
  EXPECT_TRUE(SaverLock(file).Acquire(SaverMode::kConfigure));
  EXPECT_TRUE(SaverLock(runtime.filePath("other.scr")).Acquire(SaverMode::kFullScreen));
}

// A solid colour, 200 x 100 unless another size is given.
QImage Plain(QColor colour, QSize size = {200, 100}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

PicturePart Part(const QImage& image) {
  return {image.size(), QPoint(0, 0), image};
}

// Gathers what the window reports: the pictures it asks to decode, the sounds it plays, each end
// and each fault text.
struct Saver {
  explicit Saver(size_t count, bool preview = false, SaverSettings settings = {},
                 std::function<QImage(size_t)> pictures = {})
      : pictures(pictures ? std::move(pictures) : std::function<QImage(size_t)>(Coloured)),
        window(
            Part(this->pictures(0)), {count, [this](size_t k) { return Decode(k); }}, settings,
            preview, random, [this] { ++sounds; },
            [this](const QString& text) { faults << text; }) {
    QObject::connect(&window, &SaverWindow::ended, [this] { ++ends; });
    // The centring below assumes 800 x 600; picture 0 at 200 x 100 sits at (300, 250).
    window.resize(800, 600);
    window.show();
  }
  static QImage Coloured(size_t k) {
    // Picture 0 is red at 200 x 100; picture 1 is green and every later one blue, both 50 x 40.
    return k == 0 ? Plain(Qt::red) : Plain(k == 1 ? Qt::green : Qt::blue, QSize(50, 40));
  }
  PicturePart Decode(size_t k) {
    decoded.push_back(k);
    // Throws for the index set in broken, so the window's fault path can be tested.
    if (k == broken) throw std::runtime_error("it is not a JPEG image");
    return Part(pictures(k));
  }
  std::function<QImage(size_t)> pictures;
  fireworks::ScriptedRandom random;
  std::vector<size_t> decoded;
  // SIZE_MAX means that no picture fails.
  size_t broken = SIZE_MAX;
  int sounds = 0;
  int ends = 0;
  QStringList faults;
  SaverWindow window;
};

TEST(SaverWindow, TimersFollowTheSettings) {
  SaverSettings settings;
  settings.Transition = 5;
  settings.LaunchRate = 350;
  Saver saver(3, false, settings);
  EXPECT_TRUE(saver.window.ShowTimer().isActive());
  // Transition is counted in seconds, so 5 becomes 5000 ms; LaunchRate is already in milliseconds.
  EXPECT_EQ(saver.window.ShowTimer().interval(), 5000);
  EXPECT_TRUE(saver.window.LaunchTimer().isActive());
  EXPECT_EQ(saver.window.LaunchTimer().interval(), 350);
  EXPECT_TRUE(saver.window.AnimationTimer().isActive());
  EXPECT_EQ(saver.window.AnimationTimer().interval(), 10);
  EXPECT_TRUE(saver.window.SoundTimer().isActive());
  EXPECT_EQ(saver.window.SoundTimer().interval(), 3000);

  settings.PlayMusic = false;
  // With a single picture there is nothing to change to, so ShowTimer stays off; PlayMusic false
  // stops SoundTimer.
  Saver one(1, false, settings);
  EXPECT_FALSE(one.window.ShowTimer().isActive());
  EXPECT_FALSE(one.window.SoundTimer().isActive());

  // A preview still changes pictures but neither animates nor launches rockets.
  Saver preview(2, true, settings);
  EXPECT_TRUE(preview.window.ShowTimer().isActive());
  EXPECT_FALSE(preview.window.AnimationTimer().isActive());
  EXPECT_FALSE(preview.window.LaunchTimer().isActive());
}

TEST(SaverWindow, NextPictureWrapsAround) {
  Saver saver(3);
  EXPECT_EQ(saver.window.PictureRect(), QRect(300, 250, 200, 100));
  // Three pictures wrap from 2 back to 0.
  for (size_t expected : {1, 2, 0, 1}) {
    saver.window.NextPicture();
    EXPECT_EQ(saver.window.CurrentPicture(), expected);
  }
  EXPECT_EQ(saver.decoded, (std::vector<size_t>{1, 2, 0, 1}));
}

// A scan, then photos of another size and shape: each is shown centred at its own size, and the
// layer, starting as what the window showed there, fades into it exactly.
TEST(SaverWindow, EachPictureOfABasketKeepsItsOwnSizeCentred) {
  const auto basket = [](size_t k) {
    // A 196 x 196 scan and 1200 x 800 photos; x is shifted by 40 per index so the pictures differ
    // pixel by pixel.
    QImage picture(k == 0 ? QSize(196, 196) : QSize(1200, 800), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgb((x + 40 * int(k)) % 256, y % 256, 90));
    return picture;
  };
  SaverSettings settings;
  settings.BgColor = 0x00204080;
  Saver saver(3, false, settings, basket);
  saver.window.AnimationTimer().stop();
  saver.window.LaunchTimer().stop();
  // The resize comes after construction, and PictureRect follows the new size.
  saver.window.resize(1920, 1080);
  // Centred in 1920 x 1080: (1920 - 196) / 2 = 862 and (1080 - 196) / 2 = 442 for the scan, and
  // (1920 - 1200) / 2 = 360 and (1080 - 800) / 2 = 140 for the photo.
  const QRect scan(862, 442, 196, 196), photo(360, 140, 1200, 800);
  EXPECT_EQ(saver.window.PictureRect(), scan);
  for (size_t k : {1, 2, 0, 1}) {
    saver.window.NextPicture();
    const QRect expected = k == 0 ? scan : photo;
    EXPECT_EQ(saver.window.PictureRect(), expected) << "picture " << k;
    // Taken after each NextPicture, because the layer is resized to the new picture.
    const QImage& layer = saver.window.Engine().Layer();
    ASSERT_EQ(layer.size(), expected.size()) << "picture " << k;
    // Where the scan was, the photo starts as the scan; around it, as the background.
    if (k == 1) {
      // The scan's corner falls at (862 - 360, 442 - 140) = (502, 302) in the photo's layer.
      EXPECT_EQ(layer.pixel(scan.x() - photo.x(), scan.y() - photo.y()), basket(0).pixel(0, 0));
      // The background 0x00204080 shows as red 0x80, green 0x40, blue 0x20: red sits in the lowest
      // byte.
      EXPECT_EQ(QColor(layer.pixel(0, 0)), QColor(0x80, 0x40, 0x20));
    }
    // After 255 ticks the fade has ended, and the layer equals the new picture exactly.
    for (int i = 0; i < 255; ++i) saver.window.Tick();
    EXPECT_EQ(layer, basket(k).convertToFormat(QImage::Format_RGB32)) << "picture " << k;
  }
}

TEST(SaverWindow, AFaultyNextPictureIsReportedWithItsLineAndEnds) {
  Saver saver(3);
  // The first NextPicture reaches picture 1; the second fails while decoding picture 2.
  saver.broken = 2;
  saver.window.NextPicture();
  saver.window.NextPicture();
  // The fault text is the exception's message, then CR LF, then 3.
  EXPECT_EQ(saver.faults, QStringList{"it is not a JPEG image\r\n3"});
  // The window ends once, stops its timers and stays on picture 1, the last one that was shown.
  EXPECT_EQ(saver.ends, 1);
  EXPECT_FALSE(saver.window.ShowTimer().isActive());
  EXPECT_FALSE(saver.window.AnimationTimer().isActive());
  EXPECT_EQ(saver.window.CurrentPicture(), 1u);
}

TEST(SaverWindow, LaunchFromTheBottomReusingAFinishedRocket) {
  Saver saver(1);
  // Draws 0.25, 0.5 and 0.1 give X = 0.25 * 800 = 200, TargetY = 0.5 * 600 = 300 and Color = 0.1 *
  // 2^24 = 1677721.6, truncated to 1677721; Y starts at the bottom, 600.
  saver.random.Add({0.25, 0.5, 0.1});
  saver.window.Launch();
  auto& rockets = saver.window.Engine().Rockets();
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_EQ(rockets[0].X, 200.0f);
  EXPECT_EQ(rockets[0].Y, 600.0f);
  EXPECT_EQ(rockets[0].TargetY, 300);
  EXPECT_EQ(rockets[0].Color, 1677721u);
  EXPECT_FALSE(rockets[0].Exploded);
  EXPECT_EQ(rockets[0].Particles.size(), 11u);
  saver.window.Launch();
  EXPECT_EQ(rockets.size(), 2u);
  rockets[0].Y = fireworks::kFinished;
  // A rocket that is both exploded and at kFinished is free, so the next launch reuses its slot
  // instead of adding a third.
  rockets[0].Exploded = true;
  // 0.0 gives X 0 and 0.125 * 600 gives TargetY 75.
  saver.random.Add({0.0, 0.125});
  saver.window.Launch();
  EXPECT_EQ(rockets.size(), 2u);
  EXPECT_EQ(rockets[0].X, 0.0f);
  EXPECT_EQ(rockets[0].TargetY, 75);
  EXPECT_FALSE(rockets[0].Exploded);
}

TEST(SaverWindow, WithOnlyTheSmileyRocketsBurstAboveTheirLine) {
  SaverSettings settings;
  // Only the smiley kind is on.
  settings.Kinds = {false, true, false, false, false};
  settings.RocketSpeed = 10;
  Saver saver(1, false, settings);
  saver.window.AnimationTimer().stop();
  saver.window.LaunchTimer().stop();
  saver.random.Add({0.5, 0.5, 0.5});
  saver.window.Launch();
  // No launch follows, so this reference into the vector stays valid.
  fireworks::FireworkRocket& rocket = saver.window.Engine().Rockets()[0];
  // Below the line from the launch (y 600) up to y 300: rising.
  for (int i = 0; i < 30; ++i) saver.window.Tick();
  EXPECT_FALSE(rocket.Exploded);
  // Draws of mono, star, none and multi keep it rising; the smiley bursts.
  saver.random.Add({0.0, 2.5 / 6, 5.5 / 6, 4.5 / 6, 1.5 / 6});
  for (int i = 0; i < 5; ++i) saver.window.Tick();
  EXPECT_TRUE(rocket.Exploded);
  EXPECT_EQ(rocket.Particles.size(), 53u);
  // At 10 per tick, 35 ticks take it from 600 to 250, more than 40 above the line at 300.
  EXPECT_EQ(rocket.Y, 250.0f);
  EXPECT_LT(rocket.Y, rocket.TargetY - 40);
}

TEST(SaverWindow, AClickOrKeyEndsFullScreenButNotAPreview) {
  Saver full(2);
  // A click ends full screen and stops the animation; a key does the same, mouse moves do not, and
  // a preview ignores both.
  QTest::mouseClick(&full.window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(full.ends, 1);
  EXPECT_FALSE(full.window.AnimationTimer().isActive());
  Saver keyed(2);
  QTest::keyClick(&keyed.window, Qt::Key_X);
  EXPECT_EQ(keyed.ends, 1);
  Saver moved(2);
  QTest::mouseMove(&moved.window, QPoint(100, 100));
  QTest::mouseMove(&moved.window, QPoint(300, 200));
  EXPECT_EQ(moved.ends, 0);
  Saver preview(2, true);
  QTest::mouseClick(&preview.window, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::keyClick(&preview.window, Qt::Key_X);
  EXPECT_EQ(preview.ends, 0);
  EXPECT_TRUE(preview.window.ShowTimer().isActive());
}

TEST(SaverWindow, ThePreviewStretchesTheCurrentPictureOverTheWindow) {
  // The red 200 x 100 picture is stretched to the 152 x 112 preview, so its middle pixel is red;
  // after NextPicture it is green.
  Saver preview(2, true);
  preview.window.resize(152, 112);
  EXPECT_EQ(preview.window.PreviewPicture().size(), QSize(152, 112));
  EXPECT_EQ(QColor(preview.window.PreviewPicture().pixel(70, 50)), QColor(Qt::red));
  preview.window.NextPicture();
  EXPECT_EQ(preview.window.PreviewPicture().size(), QSize(152, 112));
  EXPECT_EQ(QColor(preview.window.PreviewPicture().pixel(70, 50)), QColor(Qt::green));
}

class SaverStart : public PlayerStart {
 protected:
  QString Program(const std::string& entry) {
    // Every start test uses the name saver.scr, which each message below begins with.
    return PlayerStart::Program(QStringLiteral("saver.scr"), "first.jpg", entry);
  }
};

TEST_F(SaverStart, AFirstPictureThatCannotBeShownIsReportedInABoxFullScreen) {
  // 300 'x' bytes are not a JPEG, so the first picture cannot be shown; with no words the run is
  // full screen, and the text goes to a box.
  const QString program = Program(std::string(300, 'x'));
  QString text;
  AcceptNextBox(text);
  EXPECT_EQ(RunScreensaver(program, {}), 1);
  EXPECT_EQ(text, "saver.scr: the screensaver cannot be shown: it is not a JPEG image");
}

TEST_F(SaverStart, APackageCutAnywhereBehindThePlayerSaysSoOnStandardError) {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG");
  const std::string package = PackageBytes("first.jpg", jpeg.toStdString());
  // Each cut length from kStandInSize up to one byte short of the whole package gives the same
  // message and exit code, and no window appears.
  for (size_t length = kStandInSize; length < package.size(); ++length) {
    const QString program = Write(QStringLiteral("saver.scr"), package.substr(0, length));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScreensaver(program, {}), 1) << length;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "saver.scr: no screensaver is attached, or the file is incomplete\n")
        << length;
  }
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(SaverStart, WithoutAHostWindowThePreviewSaysSoOnStandardError) {
  const QString program = Program(std::string(300, 'x'));
  for (const auto& [words, line] :
       {std::pair{QStringList{"/P", "123"}, "saver.scr: there is no window 0x7b\n"},
        std::pair{QStringList{"/P"}, "saver.scr: no host window was given\n"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScreensaver(program, words), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  }
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(SaverStart, ASecondCopyAndAnUnknownWordEndAtOnce) {
  const QString program = Program(std::string(300, 'x'));
  // A full-screen lock is already held for this program.
  SaverLock running(program);
  ASSERT_TRUE(running.Acquire(SaverMode::kFullScreen));
  // A second full screen, a settings window, and an unknown word for another file each return 0 at
  // once, without a window.
  EXPECT_EQ(RunScreensaver(program, {}), 0);
  EXPECT_EQ(RunScreensaver(program, {"/C"}), 0);
  EXPECT_EQ(RunScreensaver(dir_.filePath("other.scr"), {"/x"}), 0);
  EXPECT_FALSE(AnyWindowShown());
}

}  // namespace
}  // namespace players::screensaver
