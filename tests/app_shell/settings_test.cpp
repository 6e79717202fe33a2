/*
 * Checks the settings record's file: where it lives, its bytes against an independent script and
 * fixed patterns, and round trips of every member through save and load. It also checks how a load
 * treats empty, cut, over-long, non-UTF-8 or out-of-range content: by warning, keeping the damaged
 * file as ".bad" and writing the defaults, or by clamping silently. Saves are checked when killed
 * before the replace, on a full disk and below a plain file; the earlier files stay as they were,
 * and a refused save is said in one message. EveryMemberChanged and DifferingMembers walk
 * VELMORA_SETUP_FIELDS, so each check covers every member.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <optional>

#include "app/controls/twips.h"
#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "modal_helper.h"
#include "platform/base/streams.h"
#include "recording_ui.h"
#include "tests/support/full_disk.h"

namespace {

using namespace shell;
using Bytes = std::vector<uint8_t>;

// The load's message is compared with this exact text, the \r\n included.
const QString kCorruptWarning = QStringLiteral(
    "Configuration data file is corrupted\r\nSetting values will be initilized to default");

// A file that cannot be opened gives no bytes, the same as an empty one.
Bytes FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = file.readAll();
  return Bytes(content.begin(), content.end());
}

// A failed ASSERT here returns only from this helper, and the calling test goes on.
void WriteBytes(const QString& path, const Bytes& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A value of the same type that differs from the one given, and stays inside the ranges the load
// clamps to.
void Change(uint8_t& v) {
  // The addition wraps modulo 256, so even 255 changes.
  v = static_cast<uint8_t>(v + 7);
}
void Change(int16_t& v) {
  // For example, the default thumbnail width of 40 becomes 43, still between the 20 and 300 the
  // load clamps to.
  v = static_cast<int16_t>(v + 3);
}
void Change(int32_t& v) {
  // XOR with a nonzero constant always changes the value.
  v ^= 0x01020304;
}
void Change(bool& v) {
  v = !v;
}
void Change(double& v) {
  v += 1.25;
}
void Change(QString& v) {
  // Non-ASCII text makes the round trip carry multi-byte UTF-8, and an empty default still becomes
  // nonempty.
  v += QStringLiteral("/Bilder für Zoë/路径");
}
template <size_t N>
void Change(std::array<int16_t, N>& values) {
  // Each element moves by a different step, 1 plus its index, so elements swapped in the file
  // would show.
  for (size_t i = 0; i < N; ++i) values[i] = static_cast<int16_t>(values[i] + 1 + i);
}

SetupRecord EveryMemberChanged() {
  // VELMORA_SETUP_FIELDS expands the macro once per listed member, so every one of them is
  // changed, nested and array members included.
  SetupRecord record = DefaultSetupRecord();
#define VELMORA_CHANGE(member, value) Change(record.member);
  VELMORA_SETUP_FIELDS(VELMORA_CHANGE)
#undef VELMORA_CHANGE
  return record;
}

// Names each member whose values differ in a and b.
std::vector<std::string> DifferingMembers(const SetupRecord& a, const SetupRecord& b) {
  // Uses each member's operator==, so an array differs when any element does, and the names come
  // out in the macro's order.
  std::vector<std::string> differing;
#define VELMORA_COMPARE(member, value) \
  if (!(a.member == b.member)) differing.push_back(#member);
  VELMORA_SETUP_FIELDS(VELMORA_COMPARE)
#undef VELMORA_COMPARE
  return differing;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    subInitErrorHandling();
    // A value-initialised record is used rather than the defaults, so a member that a load fails
    // to set shows up as differing. The load settles the file path, and deleting the file and any
    // ".bad" left from earlier gives each test a start with no settings file.
    gSetup = SetupRecord();
    subLoadSetup();  // settles gstrSetupFile
    subDeleteSetup();
    QFile::remove(gstrSetupFile + ".bad");
    ui_.messages.clear();
  }
  void TearDown() override {
    subDeleteSetup();
    QFile::remove(gstrSetupFile + ".bad");
  }

  // Loads bytes as the settings file and tells whether the corrupt-file warning was shown.
  bool LoadWarns(const Bytes& bytes) {
    // True only when exactly one message was shown and it is the corrupt-file warning.
    WriteBytes(gstrSetupFile, bytes);
    ui_.messages.clear();
    subLoadSetup();
    return ui_.messages.size() == 1 && ui_.messages[0].text == kCorruptWarning;
  }

  RecordingUi ui_;
};

TEST_F(SettingsFileTest, FileLivesInTheConfigFolderUnderTheProgramName) {
  // The test environment must set XDG_CONFIG_HOME. The file sits in a folder named after the
  // program and carries the same name itself.
  const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  ASSERT_FALSE(config.isEmpty());
  EXPECT_EQ(gstrSetupFile, config + "/VelmoraJPEG2000B/VelmoraJPEG2000B");
}

TEST_F(SettingsFileTest, DefaultRecordMatchesTheIndependentScriptByteForByte) {
  // The encoded defaults hold values derived from TwipsPerPixel, which the script is given as 15,
  // the value at 96 dpi.
  ASSERT_EQ(velmora::TwipsPerPixel(), 15.0) << "tests run at 96 dpi";
  const QString folder = DefaultSetupFolder();
  QTemporaryDir dir;
  const QString out = dir.filePath("default.bin");
  const int rc = QProcess::execute(
      "python3",
      {VELMORA_SOURCE_DIR "/tests/app_shell/default_setup_record.py", out, folder, "15"});
  ASSERT_EQ(rc, 0);
  const Bytes ours = EncodeSetupRecord(DefaultSetupRecord());
  EXPECT_EQ(ours, FileBytes(out));
  // The default folder appears three times in the record, so a folder of 20 UTF-8 bytes gives 333
  // + 60 = 393 bytes.
  EXPECT_EQ(ours.size(), 333 + 3 * static_cast<size_t>(folder.toUtf8().size()));
}

TEST_F(SettingsFileTest, DefaultRecordStartsAndPrintScaleAsDocumented) {
  const Bytes bytes = EncodeSetupRecord(DefaultSetupRecord());
  const Bytes start = {0x03, 0x00, 0x74, 0x69, 0x66, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x01,
                       0x14, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00};
  ASSERT_GE(bytes.size(), 25u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 25), start);
  // PrintScale sits before the last 5 bytes: orientation (1), fit (2), centre (2).
  const Bytes scale = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40};
  // These are the eight bytes ending five bytes before the record's end: in a 393-byte record,
  // bytes 380 to 387.
  EXPECT_EQ(Bytes(bytes.end() - 13, bytes.end() - 5), scale);
}

TEST_F(SettingsFileTest, EveryTextEmptyGives304BytesAndTruesAreFFFF) {
  SetupRecord record = DefaultSetupRecord();
  for (QString* text :
       {&record.SaveFormatOptions.DefaultExtension, &record.BatchNamingOptions.Separator1,
        &record.BatchNamingOptions.Separator2, &record.BatchNamingOptions.GenericName,
        &record.BatchNamingOptions.CounterStart, &record.BatchNamingOptions.DestinationFolder,
        &record.BrowseOptions.LastFolder, &record.BasketListOptions.Folder,
        &record.TaskOptions.Text.Text})
    text->clear();
  // Set to true so the final two bytes show how a true is encoded.
  record.PrintOptions.PrintCentre = true;
  const Bytes bytes = EncodeSetupRecord(record);
  EXPECT_EQ(bytes.size(), 304u);
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
}

TEST_F(SettingsFileTest, MemberListHas134MembersInFileOrder) {
  const std::vector<QString> names = SetupMemberNames();
  // Indices 47 and 87 pin positions in the middle as well as at the ends, so a member moved within
  // the list would fail.
  ASSERT_EQ(names.size(), 134u);
  EXPECT_EQ(names.front(), "SaveFormatOptions.DefaultExtension");
  EXPECT_EQ(names[47], "FolderListOptions.ColumnWidths");
  EXPECT_EQ(names[87], "TaskOptions.Text.Text");
  EXPECT_EQ(names.back(), "PrintOptions.PrintCentre");
}

// The first start writes the defaults at once: a start that ends before its exit (a crash, a
// kill) leaves a whole file, and the next start reads it without a warning.
TEST_F(SettingsFileTest, NoFileWritesTheDefaultsAtOnceAndTheNextStartReadsThem) {
  // With no file, the load shows nothing, gives the defaults and writes them at once.
  subLoadSetup();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty());
  EXPECT_EQ(FileBytes(gstrSetupFile), EncodeSetupRecord(DefaultSetupRecord()));

  gSetup = EveryMemberChanged();  // what a run changed, lost with the crash
  // The reload replaces every changed member with the defaults from the file, and no ".bad" copy
  // is made because the file is whole.
  subLoadSetup();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty());
  EXPECT_FALSE(QFile::exists(gstrSetupFile + ".bad"));
}

TEST_F(SettingsFileTest, EveryMemberChangedRoundTripsThroughTheFile) {
  const SetupRecord changed = EveryMemberChanged();
  const std::vector<std::string> changedMembers = DifferingMembers(changed, DefaultSetupRecord());
  // Every one of the 134 members must differ from its default, since one that did not could pass
  // the round trip without being saved at all.
  ASSERT_EQ(changedMembers.size(), 134u);

  // A longer file first: its stale tail must not matter once the shorter record replaces it.
  gSetup = changed;
  gSetup.TaskOptions.Watermark.ImageFile = QString(3000, QLatin1Char('x'));
  subSaveSetup();
  gSetup = changed;
  subSaveSetup();
  // Value-initialised so that only the load can bring the changed values back.
  gSetup = SetupRecord();
  subLoadSetup();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(DifferingMembers(gSetup, changed), std::vector<std::string>());
  EXPECT_TRUE(gSetup.BrowseOptions.LastFolder.endsWith(QStringLiteral("Bilder für Zoë/路径")));
}

TEST_F(SettingsFileTest, TextLongerThanItsLengthFieldLosesItsEndNotHalfACharacter) {
  SetupRecord record = DefaultSetupRecord();
  // The 80000 UTF-8 bytes exceed the 65535 a text's length field can claim. A cut at 65535 would
  // end inside a two-byte character, so the text is cut to 65534 bytes, which is 32767 characters.
  // PrintScale reading as 100 shows that the fields after the text stay aligned.
  record.TaskOptions.Watermark.ImageFile = QString(40000, QChar(0x00E9));  // 80000 UTF-8 bytes
  const std::optional<SetupRecord> read = DecodeSetupRecord(EncodeSetupRecord(record));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->TaskOptions.Watermark.ImageFile, QString(32767, QChar(0x00E9)));
  EXPECT_EQ(read->PrintOptions.PrintScale, 100.0);
}

TEST_F(SettingsFileTest, BytesAfterTheRecordAreIgnored) {
  Bytes bytes = EncodeSetupRecord(EveryMemberChanged());
  // Three extra bytes follow a complete record, yet the load gives no warning and every value as
  // written.
  bytes.insert(bytes.end(), {0x41, 0x42, 0x43});
  EXPECT_FALSE(LoadWarns(bytes));
  EXPECT_TRUE(DifferingMembers(gSetup, EveryMemberChanged()).empty());
}

TEST_F(SettingsFileTest, TextsThatAreNotUtf8AreReadAsWindows1252) {
  SetupRecord record = DefaultSetupRecord();
  // The six-byte ASCII marker is found in the encoding and overwritten in place by six other
  // bytes, so no length field changes. Those bytes are not valid UTF-8, so the load reads them as
  // Windows-1252 and gives the text named beside them.
  record.TaskOptions.Text.Text = QStringLiteral("@@@@@@");
  Bytes bytes = EncodeSetupRecord(record);
  const Bytes marker = {'@', '@', '@', '@', '@', '@'};
  auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bytes.end());
  const Bytes latin = {'c', 'a', 'f', 0xE9, ' ', 0x80};  // "café €" in the ANSI code page
  std::copy(latin.begin(), latin.end(), at);
  EXPECT_FALSE(LoadWarns(bytes));
  EXPECT_EQ(gSetup.TaskOptions.Text.Text, QStringLiteral("café €"));
}

TEST_F(SettingsFileTest, EmptyFileWarnsAndGivesDefaults) {
  gSetup = EveryMemberChanged();
  // An empty file warns under the program's name with an exclamation icon, and the defaults are
  // written over it.
  EXPECT_TRUE(LoadWarns({}));
  EXPECT_EQ(ui_.messages[0].caption, gstrApplicationName);
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty());
  EXPECT_EQ(FileBytes(gstrSetupFile), EncodeSetupRecord(DefaultSetupRecord()));
}

// A damaged file is not thrown away: it stays beside as ".bad", an older one replaced, and the
// defaults take its place, so only the first start after the damage warns.
TEST_F(SettingsFileTest, DamagedFileIsKeptAsBadAndTheDefaultsReplaceIt) {
  const QString bad = gstrSetupFile + ".bad";
  // A one-byte ".bad" from an earlier damage is there first, to show that the new copy replaces
  // it. Half a record serves as the damage.
  WriteBytes(bad, {0x01});
  Bytes damaged = EncodeSetupRecord(EveryMemberChanged());
  damaged.resize(damaged.size() / 2);
  EXPECT_TRUE(LoadWarns(damaged));
  EXPECT_EQ(FileBytes(bad), damaged);
  EXPECT_EQ(FileBytes(gstrSetupFile), EncodeSetupRecord(DefaultSetupRecord()));
  ui_.messages.clear();
  // The file now holds the defaults, so this load warns no more.
  subLoadSetup();
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SettingsFileTest, FileCutAtAnyOffsetWarnsAndGivesDefaultsOnly) {
  const Bytes sample = EncodeSetupRecord(EveryMemberChanged());
  // Every cut length from 1 to one byte short of the whole is tried, 0 being the empty-file case.
  // ASSERT stops at the first cut that fails and names it.
  for (size_t cut = 1; cut < sample.size(); ++cut) {
    gSetup = SetupRecord();
    ASSERT_TRUE(LoadWarns(Bytes(sample.begin(), sample.begin() + cut))) << "cut at " << cut;
    ASSERT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty()) << "cut at " << cut;
  }
}

TEST_F(SettingsFileTest, TextLengthPastTheEndWarnsAndGivesDefaults) {
  Bytes bytes = EncodeSetupRecord(EveryMemberChanged());
  bytes[0] = 0xFF;  // the first text now claims 65535 bytes
  bytes[1] = 0xFF;
  // The text would end past the end of the file, so the whole file counts as damaged, not only
  // that text.
  EXPECT_TRUE(LoadWarns(bytes));
  EXPECT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty());
}

TEST_F(SettingsFileTest, ValuesThatBreakTheLayoutAreClampedAtLoad) {
  struct Case {
    const char* member;
    int16_t* (*field)(SetupRecord&);
    int16_t stored, loaded;
  };
  // The load clamps thumbnail sizes to 20..300, column widths to 0..4000, the EXIF value width to
  // no less than 0 and splitters to 10..90. The font size and the resize scale are kept as stored,
  // even 30000 and -7.
  const Case cases[] = {
      {"thumbnail width 0", [](SetupRecord& r) { return &r.FolderListOptions.ThumbnailWidth; }, 0,
       20},
      {"thumbnail height 30000",
       [](SetupRecord& r) { return &r.BasketListOptions.ThumbnailHeight; }, 30000, 300},
      {"column width -5", [](SetupRecord& r) { return &r.FolderListOptions.ColumnWidths[3]; }, -5,
       0},
      {"column width 5000", [](SetupRecord& r) { return &r.BasketListOptions.ColumnWidths[4]; },
       5000, 4000},
      {"exif width -1", [](SetupRecord& r) { return &r.MetadataListOptions.ExifValueWidth; }, -1,
       0},
      {"splitter 5", [](SetupRecord& r) { return &r.SplitterOptions.Main; }, 5, 10},
      {"splitter 95", [](SetupRecord& r) { return &r.SplitterOptions.View; }, 95, 90},
      {"font size kept", [](SetupRecord& r) { return &r.TaskOptions.Text.FontSize; }, 30000, 30000},
      {"scale kept", [](SetupRecord& r) { return &r.TaskOptions.Resize.Scale; }, -7, -7},
  };
  for (const Case& c : cases) {
    SetupRecord record = DefaultSetupRecord();
    *c.field(record) = c.stored;
    // Clamping is silent: there is no warning, unlike with a damaged file.
    EXPECT_FALSE(LoadWarns(EncodeSetupRecord(record))) << c.member;
    EXPECT_EQ(*c.field(gSetup), c.loaded) << c.member;
  }
}

TEST_F(SettingsFileTest, SaveKilledBeforeTheRenameLeavesTheOldFileWhole) {
  gSetup = EveryMemberChanged();
  subSaveSetup();
  const Bytes before = FileBytes(gstrSetupFile);
  ASSERT_FALSE(before.empty());
  const Bytes newer = EncodeSetupRecord(DefaultSetupRecord());
  const std::string path = QFile::encodeName(gstrSetupFile).toStdString();

  // The child writes half of the new record through WriteFileReplacing and kills itself inside the
  // callback, so the replace never finishes. _exit is reached only if the kill fails, and it keeps
  // the child from running the test framework's exit. The parent checks that the child died by
  // SIGKILL, then that both the file and a load give the old record.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::WriteFileReplacing(path, [&](plat::TStream& out) {
      out.WriteBuffer(newer.data(), static_cast<int64_t>(newer.size() / 2));
      ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(FileBytes(gstrSetupFile), before);
  gSetup = SetupRecord();
  subLoadSetup();
  EXPECT_TRUE(DifferingMembers(gSetup, EveryMemberChanged()).empty());
}

// The settings at exit on a disk with no room left: one message that says why, and the record and
// the window state as they were saved before, byte for byte.
TEST_F(SettingsFileTest, SavedAtExitOnAFullDiskKeepsTheOldFilesAndSaysWhyOnce) {
  QTemporaryDir scratch;
  // The test is skipped where no such file system can be mounted. The record and the window state
  // are put on it before Fill takes up the free space, so the save at exit has no room.
  const velmora::test::FullDisk disk(scratch.filePath("config").toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a file system: " << disk.WhyNotMounted();
  const Bytes record = EncodeSetupRecord(EveryMemberChanged());
  const QString file = QString::fromStdString(
      disk.Put("VelmoraJPEG2000B", std::string(record.begin(), record.end())).string());
  const QString windowState =
      QString::fromStdString(disk.Put("window.ini", "[Window]\nMaximized=true\n").string());
  ASSERT_TRUE(disk.Fill());
  // The settings path is pointed at the full disk and put back at the end.
  const QString kept = gstrSetupFile;
  gstrSetupFile = file;
  gSetup = DefaultSetupRecord();
  gstrErrorRoutine.clear();
  const Bytes window = FileBytes(windowState);
  {
    // ModalCloser counts the modal dialogs it closes. None closed means the full disk was not
    // reported as a fault but said in one message.
    const ModalCloser reports;
    SaveSettingsAtExit(false);
    EXPECT_EQ(reports.Closed(), 0);
  }
  EXPECT_EQ(gstrErrorRoutine, QString());
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "The settings of this session could not be saved. Cannot write file \"" + file +
                "\": the disk is full. The file keeps the settings saved before.");
  EXPECT_EQ(FileBytes(file), record);
  EXPECT_EQ(FileBytes(windowState), window);
  // The window state saved before, maximized, still reads back, since the exit save left it alone.
  EXPECT_TRUE(LoadWindowMaximized());
  gstrSetupFile = kept;
}

// The window state written at exit is read back at the next start, with the record beside it.
TEST_F(SettingsFileTest, SavedAtExitTheWindowStateAndTheRecordReadBack) {
  // Both values are saved in turn, so a state left stale by the first round cannot pass the
  // second.
  for (const bool maximized : {true, false}) {
    gSetup = EveryMemberChanged();
    SaveSettingsAtExit(maximized);
    EXPECT_EQ(LoadWindowMaximized(), maximized);
    gSetup = SetupRecord();
    subLoadSetup();
    EXPECT_TRUE(DifferingMembers(gSetup, EveryMemberChanged()).empty()) << maximized;
  }
  EXPECT_TRUE(ui_.messages.empty());
}

// A folder path that runs through a regular file can be neither created nor written.
class SettingsFolderBlockedTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    // blocker_ is an empty regular file, and a path that continues below it can be neither created
    // nor written.
    blocker_ = dir_.filePath("plain-file");
    QFile file(blocker_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Answers every error report by closing it, and collects the routine labels.
  void ExpectReportFrom(const QString& routine) {
    WhenModalOpens([](QDialog* dialog) { dialog->done(0); });
    // TearDown compares gstrErrorRoutine with this label, but only when one was set.
    expected_ = routine;
  }
  void TearDown() override {
    if (!expected_.isEmpty()) {
      EXPECT_EQ(gstrErrorRoutine, expected_);
    }
    SettingsFileTest::TearDown();
  }
  QTemporaryDir dir_;
  QString blocker_, expected_;
};

TEST_F(SettingsFolderBlockedTest, LoadErrorIsReportedAndTheDefaultsApply) {
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  // The config folder is put below the plain file so the load cannot create it, and the variable
  // is restored before the checks.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker_ + "/config"));
  gSetup = SetupRecord();
  gstrErrorRoutine.clear();
  ExpectReportFrom("subLoadSetup");
  subLoadSetup();
  qputenv("XDG_CONFIG_HOME", config);
  EXPECT_TRUE(DifferingMembers(gSetup, DefaultSetupRecord()).empty());
}

// A place the system will not write is foreseen: said in one message, not reported as a fault.
TEST_F(SettingsFolderBlockedTest, SaveRefusedIsSaidWithWhyAndNothingIsWritten) {
  // With a path below a plain file, the system refuses with "Not a directory", which the message
  // quotes.
  gstrSetupFile = blocker_ + "/VelmoraJPEG2000B";
  gstrErrorRoutine.clear();
  {
    const ModalCloser reports;
    subSaveSetup();
    EXPECT_EQ(reports.Closed(), 0);
  }
  EXPECT_EQ(gstrErrorRoutine, QString());
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "The settings of this session could not be saved. Cannot create file \"" +
                gstrSetupFile + "\". Not a directory. The file keeps the settings saved before.");
  // The blocker stays empty, so nothing was written through it.
  EXPECT_EQ(QFileInfo(blocker_).size(), 0);
}

}  // namespace
