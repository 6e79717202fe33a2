#include "app/shell/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>

#include "app/controls/twips.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/shell/text_entry.h"
#include "app/shell/ui_service.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

namespace shell {

SetupRecord gSetup;
AcquireTarget gCaptureTarget{DefaultSetupFolder(), QStringLiteral("Capture")};
AcquireTarget gTwainTarget{DefaultSetupFolder(), QStringLiteral("Scan")};
QString gstrSetupFile;

namespace {

// The defaults name system colours by their index in the system-colour table.
constexpr int32_t kSystemColour(int index) {
  return static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(index));
}

// One value for every element of an array member.
struct Each {
  int16_t value;
  template <size_t N>
  operator std::array<int16_t, N>() const {
    std::array<int16_t, N> all;
    all.fill(value);
    return all;
  }
};

constexpr int kMemberCount = 134;
// The largest record a file can hold: the fixed members and twelve texts of the longest length.
constexpr size_t kMaxRecordBytes = 304 + 12 * kMaxSetupTextBytes;
const char* const kProgramFileName = "VelmoraJPEG2000B";
const char* const kWindowMaximizedKey = "Window/Maximized";

// ---- the file

QString SetupFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + QLatin1String(kProgramFileName);
}

QString WindowStateFile() {
  return QFileInfo(gstrSetupFile).absolutePath() + QStringLiteral("/window.ini");
}

void WarnCorruptedFile() {
  Ui().Message(QStringLiteral("Configuration data file is corrupted\r\n"
                              "Setting values will be initilized to default"),
               gstrApplicationName, MessageIcon::Exclamation);
}

// Every settings file is written through a temporary beside it, so it is always whole. (Not
// through QSettings: some Qt versions put an empty file in place of the old one when the disk
// is full.)
void WriteSettingsFile(const QString& file, std::span<const uint8_t> content) {
  plat::WriteFileReplacing(QFile::encodeName(file).toStdString(), content);
}

void WriteSetupFile(const SetupRecord& record) {
  WriteSettingsFile(gstrSetupFile, EncodeSetupRecord(record));
}

// The window state as QSettings reads it back.
void WriteWindowState(bool maximized) {
  const QByteArray ini = QByteArrayLiteral("[Window]\nMaximized=") +
                         (maximized ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) +
                         QByteArrayLiteral("\n");
  WriteSettingsFile(WindowStateFile(), std::span(reinterpret_cast<const uint8_t*>(ini.constData()),
                                                 static_cast<size_t>(ini.size())));
}

// Runs the writes of a save of the settings under the save's one guard. A write the place
// refuses (a full disk, a folder that cannot be written) is told in one message that names
// why and the file it was for, which keeps what was saved before. Anything else is an error of
// the program.
void SaveSettings(const std::function<void()>& write) {
  Trap(Routine::subSaveSetup, [&] {
    try {
      write();
    } catch (const plat::Exception& e) {
      if (!plat::IsRefusal(e)) throw AppError(kErrPathFileAccess, e.what());
      throw AppRefusal(
          kErrPathFileAccess,
          plat::WithReason("The settings of this session could not be saved.", e.what()) +
              " The file keeps the settings saved before.");
    }
  });
}

// A damaged file is kept beside as ".bad" (replacing an older one) for whoever wants to look.
void KeepDamagedFile() {
  const QString kept = gstrSetupFile + QStringLiteral(".bad");
  QFile::remove(kept);
  QFile::rename(gstrSetupFile, kept);
}

// The record the file holds, clamped. Without a file, or with one that is not a whole record,
// the defaults are written at once: a start that ends abnormally still leaves a usable file.
SetupRecord ReadSetupFile() {
  QDir().mkpath(SetupFolder());
  if (clsFileInfo::CheckIfFileExists(gstrSetupFile)) {
    QFile file(gstrSetupFile);
    if (!file.open(QIODevice::ReadOnly))
      throw AppError(kErrPathFileAccess, file.errorString().toStdString());
    const QByteArray content = file.read(static_cast<qint64>(kMaxRecordBytes));
    file.close();
    std::optional<SetupRecord> record =
        DecodeSetupRecord(std::vector<uint8_t>(content.begin(), content.end()));
    if (record) {
      ClampSetupRecord(*record);
      return *record;
    }
    WarnCorruptedFile();
    KeepDamagedFile();
  }
  SetupRecord defaults = DefaultSetupRecord();
  try {
    WriteSetupFile(defaults);
  } catch (const plat::Exception& e) {
    throw AppError(kErrPathFileAccess, e.what());
  }
  return defaults;
}

template <class T>
void Clamp(T& value, int low, int high) {
  value = static_cast<T>(std::clamp<int>(value, low, high));
}

}  // namespace

QString GenericNameProblem(const QString& name) {
  const QString said =
      QStringLiteral("The generic name \"%1\" cannot be part of a file name: ").arg(name);
  if (!std::all_of(name.begin(), name.end(), IsFileNameCharacter)) {
    QStringList characters;
    for (const char16_t c : std::u16string_view(kNotInFileNames)) characters << QChar(c);
    return said + QStringLiteral("a file name cannot hold any of the characters %1.")
                      .arg(characters.join(QLatin1Char(' ')));
  }
  const QString longest_end = QString::number(kMaxAcquiredNumber) + QStringLiteral(".png");
  if ((name + longest_end).toUtf8().size() > NAME_MAX)
    return said + QStringLiteral("it is too long.");
  return {};
}

QString DefaultSetupFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return pictures.isEmpty() ? QDir::homePath() : pictures;
}

int32_t DefaultWindowTwips(int pixels) {
  return velmora::PixelsToTwips(pixels);
}

SetupRecord DefaultSetupRecord() {
  SetupRecord record;
#define VELMORA_ASSIGN_DEFAULT(member, value) record.member = value;
  VELMORA_SETUP_FIELDS(VELMORA_ASSIGN_DEFAULT)
#undef VELMORA_ASSIGN_DEFAULT
  return record;
}

void ClampSetupRecord(SetupRecord& record) {
  constexpr int kThumbMin = 20, kThumbMax = 300, kWidthMax = 4000, kSplitMin = 10, kSplitMax = 90;
  for (int16_t* thumb :
       {&record.FolderListOptions.ThumbnailWidth, &record.FolderListOptions.ThumbnailHeight,
        &record.BasketListOptions.ThumbnailWidth, &record.BasketListOptions.ThumbnailHeight})
    Clamp(*thumb, kThumbMin, kThumbMax);
  for (int16_t& width : record.FolderListOptions.ColumnWidths) Clamp(width, 0, kWidthMax);
  for (int16_t& width : record.BasketListOptions.ColumnWidths) Clamp(width, 0, kWidthMax);
  auto& metadata = record.MetadataListOptions;
  for (int16_t* width : {&metadata.ExifNameWidth, &metadata.ExifValueWidth, &metadata.IptcNameWidth,
                         &metadata.IptcValueWidth})
    Clamp(*width, 0, kWidthMax);
  auto& splitters = record.SplitterOptions;
  for (int16_t* position : {&splitters.Main, &splitters.Right, &splitters.Left, &splitters.View})
    Clamp(*position, kSplitMin, kSplitMax);
}

std::vector<QString> SetupMemberNames() {
  std::vector<QString> names;
#define VELMORA_MEMBER_NAME(member, value) names.push_back(QStringLiteral(#member));
  VELMORA_SETUP_FIELDS(VELMORA_MEMBER_NAME)
#undef VELMORA_MEMBER_NAME
  return names;
}

void subLoadSetup() {
  gstrSetupFile = SetupFolder() + QLatin1Char('/') + QLatin1String(kProgramFileName);
  std::optional<SetupRecord> loaded =
      Trap(Routine::subLoadSetup, [] { return std::optional<SetupRecord>(ReadSetupFile()); });
  // A failed load must not leave a half-read record behind.
  gSetup = loaded ? std::move(*loaded) : DefaultSetupRecord();
}

void subSaveSetup() {
  SaveSettings([] { WriteSetupFile(gSetup); });
}

void SaveSettingsAtExit(bool windowMaximized) {
  SaveSettings([windowMaximized] {
    WriteSetupFile(gSetup);
    WriteWindowState(windowMaximized);
  });
}

void subDeleteSetup() {
  QFile::remove(gstrSetupFile);
  QFile::remove(WindowStateFile());
}

bool LoadWindowMaximized() {
  if (gstrSetupFile.isEmpty()) return false;
  return QSettings(WindowStateFile(), QSettings::IniFormat)
      .value(QLatin1String(kWindowMaximizedKey), false)
      .toBool();
}

static_assert([] {
  int count = 0;
#define VELMORA_COUNT_MEMBER(member, value) ++count;
  VELMORA_SETUP_FIELDS(VELMORA_COUNT_MEMBER)
#undef VELMORA_COUNT_MEMBER
  return count;
}() == kMemberCount);

}  // namespace shell
