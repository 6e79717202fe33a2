/*
 * Maps a screensaver's options to and from an INI file named after the screensaver file.
 * ReadSettings takes each key's text through a QSettings opened on that file. It parses each
 * number from that text and clamps it to the range the dialog offers, or uses the field's default
 * when the text is no number. WriteSettings builds the same keys as INI text itself, creates the
 * folder, and hands the bytes to the platform's replacing file writer. Both directions keep at
 * least one burst kind on.
 */
#include "app/output/players/screensaver/saver_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <span>

#include "platform/base/streams.h"

namespace players::screensaver {

namespace {

const QString kGroup = QStringLiteral("SETTINGS");

// Parses the text instead of asking QSettings for an int, so " 12 " with spaces counts and an
// absent or empty key falls back; e.g. RocketSpeed "75" reads as 50 and "0" as 1.
int ReadNumber(QSettings& store, const char* key, int fallback, SettingRange range) {
  bool number = false;
  const qlonglong value = store.value(QLatin1String(key)).toString().trimmed().toLongLong(&number);
  if (!number) return fallback;
  return static_cast<int>(std::clamp<qlonglong>(value, range.Low, range.High));
}

// Any number other than 0 is on, after clamping to 0..255: "7" is true, while "-3" clamps to 0 and
// is false.
bool ReadSwitch(QSettings& store, const char* key, bool fallback) {
  return ReadNumber(store, key, fallback ? 1 : 0, {0, 255}) != 0;
}

// A colour is stored as a signed 32-bit number; its unsigned spelling is read too.
uint32_t ReadColour(QSettings& store, const char* key, uint32_t fallback) {
  bool number = false;
  const qlonglong value = store.value(QLatin1String(key)).toString().trimmed().toLongLong(&number);
  // Negative values wrap on the cast, so "-1" reads as 0xFFFFFFFF, the same bits the writer stores
  // as a signed number.
  if (!number || value < INT32_MIN || value > UINT32_MAX) return fallback;
  return static_cast<uint32_t>(value);
}

bool AnyKind(const fireworks::BurstSwitches& kinds) {
  return kinds.ShowRegular || kinds.ShowSmiley || kinds.ShowStar || kinds.ShowSpiral ||
         kinds.ShowRandom;
}

}  // namespace

// Only the file's name counts: "/x/Fire.v2.scr" gives "Fire.v2.ini" in the screensavers folder
// under the generic config location.
QString SettingsFile(const QString& own_file) {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("velmora-screensavers/") +
                               QFileInfo(own_file).completeBaseName() + QStringLiteral(".ini"));
}

SaverSettings ReadSettings(QSettings& store, int launch_rate) {
  // A default-constructed set supplies each key's fallback, except LaunchRate, whose default the
  // caller chooses.
  const SaverSettings fallback;
  SaverSettings s;
  store.beginGroup(kGroup);
  s.RocketSpeed = ReadNumber(store, "RocketSpeed", fallback.RocketSpeed, kRocketSpeedRange);
  s.BgColor = ReadColour(store, "BgColor", fallback.BgColor);
  s.LaunchRate = ReadNumber(store, "LaunchRate", launch_rate, kLaunchRateRange);
  s.Transition = ReadNumber(store, "Transition", fallback.Transition, kTransitionRange);
  s.Kinds.ShowRegular = ReadSwitch(store, "ShowRegular", fallback.Kinds.ShowRegular);
  s.Kinds.ShowSmiley = ReadSwitch(store, "ShowSmiley", fallback.Kinds.ShowSmiley);
  s.Kinds.ShowStar = ReadSwitch(store, "ShowStar", fallback.Kinds.ShowStar);
  s.Kinds.ShowSpiral = ReadSwitch(store, "ShowSpiral", fallback.Kinds.ShowSpiral);
  s.Kinds.ShowRandom = ReadSwitch(store, "ShowRandom", fallback.Kinds.ShowRandom);
  if (!AnyKind(s.Kinds)) s.Kinds.ShowRegular = true;
  // Unlike the burst switches, these two are on only when the stored number is exactly 1, so "2"
  // turns music off.
  s.PlayMusic = ReadNumber(store, "PlayMusic", 1, {INT32_MIN, INT32_MAX}) == 1;
  s.UseDesktop = ReadNumber(store, "UseDesktop", 0, {INT32_MIN, INT32_MAX}) == 1;
  s.TailLength = ReadNumber(store, "TailLength", fallback.TailLength, kTailLengthRange);
  store.endGroup();
  return s;
}

// Not written by QSettings: some Qt versions put an empty file in place of the old one when a
// write fails, as on a full disk. The INI text is QSettings' own for these keys: plain names,
// decimal values.
void WriteSettings(const QString& file, const SaverSettings& settings) {
  QByteArray ini = "[" + kGroup.toLatin1() + "]\n";
  const auto put = [&ini](const char* key, qlonglong value) {
    ini += QByteArray(key) + "=" + QByteArray::number(value) + "\n";
  };
  const fireworks::BurstSwitches& kinds = settings.Kinds;
  put("TailLength", settings.TailLength);
  put("LaunchRate", settings.LaunchRate);
  put("RocketSpeed", settings.RocketSpeed);
  put("Transition", settings.Transition);
  // With every kind off this writes 1, the same result ReadSettings would give for all zeros.
  put("ShowRegular", kinds.ShowRegular || !AnyKind(kinds));
  put("ShowSmiley", kinds.ShowSmiley);
  put("ShowStar", kinds.ShowStar);
  put("ShowSpiral", kinds.ShowSpiral);
  put("ShowRandom", kinds.ShowRandom);
  put("UseDesktop", settings.UseDesktop);
  // The signed cast turns colours with the top bit set, such as the default, into negative
  // decimals, which ReadColour reads back to the same bits.
  put("BgColor", static_cast<int32_t>(settings.BgColor));
  put("PlayMusic", settings.PlayMusic);
  // Creates the settings folder on the first save; an existing folder is left as it is.
  QDir().mkpath(QFileInfo(file).absolutePath());
  plat::WriteFileReplacing(QFile::encodeName(file).toStdString(),
                           std::span(reinterpret_cast<const uint8_t*>(ini.constData()),
                                     static_cast<size_t>(ini.size())));
}

}  // namespace players::screensaver
