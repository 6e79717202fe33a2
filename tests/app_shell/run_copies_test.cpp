// The copies a run makes for itself: which names are copies, that a start removes those of runs
// that have ended (killed ones included) and no other file, and that a run removes its own when
// it ends. The other runs are real processes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "app/shell/main_window.h"
#include "app/shell/run_copies.h"

namespace {

TEST(RunCopyNames, SnapshotsAndPageCopiesOnly) {
  const struct {
    const char* name;
    bool snapshot;
    bool page;
  } cases[] = {
      {"snapshot-a1B2c3.tif", true, false},
      {"snapshot-a1B2c.tif", false, false},
      {"snapshot-a1B2c3d.tif", false, false},
      {"snapshot-a1B2c3.tiff", false, false},
      {"snapshot-of-someone.tif", false, false},
      {"name.tif2_4292.tif", false, true},
      {"scan1_0.tif", false, true},
      {"scan(3)12_9998.tif", false, true},
      {"scan1_12345.tif", false, false},
      {"scan_12.tif", false, false},
      {"1_12.tif", false, false},
      {"scan1_12.TIF", false, false},
      {"page.tif", false, false},
      {"holiday.jp2", false, false},
      {"tmp4711", false, false},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(shell::IsSnapshotCopyName(name), c.snapshot) << c.name;
    EXPECT_EQ(shell::IsPageCopyName(name), c.page) << c.name;
  }
}

// Another run: a child process with a folder of its own.
class OtherRun {
 public:
  explicit OtherRun(const QStringList& arguments = {}) {
    process_.setProgram(QStringLiteral(RUN_COPIES_CHILD));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (process_.waitForStarted() && process_.waitForReadyRead())
      folder_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~OtherRun() {
    if (process_.state() != QProcess::NotRunning) Kill();
  }
  const QString& Folder() const { return folder_; }
  void Kill() {
    process_.kill();
    process_.waitForFinished();
  }
  // Ends the run as the program does at its end.
  bool End() {
    process_.closeWriteChannel();
    return process_.waitForFinished() && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }

 private:
  QProcess process_;
  QString folder_;
};

class RunCopies : public testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_CACHE_HOME", cache_.path().toUtf8()); }
  void TearDown() override {
    shell::EndRun();
    qunsetenv("XDG_CACHE_HOME");
  }
  static QString Write(const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("pixels");
    return path;
  }
  QTemporaryDir cache_;
};

TEST_F(RunCopies, AStartRemovesTheCopiesOfEndedRunsAndNothingElse) {
  // A run still going, one killed with a file of the user's among its copies, one killed with
  // copies only, and this run.
  OtherRun going;
  OtherRun killedWithUserFile;
  OtherRun killed;
  const QString own = shell::RunFolder();
  for (const QString& folder : {going.Folder(), killedWithUserFile.Folder(), killed.Folder(), own})
    ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  const QString temp = shell::TempFolder();
  const struct {
    QString path;
    bool stays;
  } files[] = {
      {Write(going.Folder(), "snapshot-Ab12Cd.tif"), true},
      {Write(going.Folder(), "name.tif2_4292.tif"), true},
      {going.Folder() + ".lock", true},
      {Write(killedWithUserFile.Folder(), "snapshot-Ef34Gh.tif"), false},
      {Write(killedWithUserFile.Folder(), "name.tif1_17.tif"), false},
      {Write(killedWithUserFile.Folder(), "notes.txt"), true},
      {killedWithUserFile.Folder() + ".lock", false},
      {Write(killed.Folder(), "snapshot-Ij56Kl.tif"), false},
      {Write(killed.Folder(), "scan(2)2_9998.tif"), false},
      {killed.Folder(), false},
      {killed.Folder() + ".lock", false},
      {Write(own, "snapshot-Mn78Op.tif"), true},
      {own + ".lock", true},
      // Left loose in the temporary folder by runs before runs had folders of their own.
      {Write(temp, "snapshot-Qr90St.tif"), false},
      {Write(temp, "scan.tif3_4711.tif"), false},
      // The user's: a batch output, a picture saved there, an executable builder's file.
      {Write(temp, "holiday.jp2"), true},
      {Write(temp, "page.tif"), true},
      {Write(temp, "temp0001.jpg"), true},
  };
  killedWithUserFile.Kill();
  killed.Kill();

  shell::DeleteEndedRunCopies();
  for (const auto& file : files)
    EXPECT_EQ(QFileInfo::exists(file.path), file.stays) << file.path.toStdString();

  // The run still going removes its own copies and folder when it ends.
  const QString goingFolder = going.Folder();
  ASSERT_TRUE(going.End());
  EXPECT_FALSE(QFileInfo::exists(goingFolder));
  EXPECT_FALSE(QFileInfo::exists(goingFolder + ".lock"));
}

TEST_F(RunCopies, ARunThatReturnsWithoutEndingRemovesItsCopiesAsTheProcessEnds) {
  OtherRun returning({QStringLiteral("--return")});
  const QString folder = returning.Folder();
  ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  const QString snapshot = Write(folder, "snapshot-Yz34Ab.tif");
  const QString page = Write(folder, "scan1_21.tif");
  const QString user = Write(folder, "notes.txt");
  ASSERT_TRUE(returning.End());
  EXPECT_FALSE(QFileInfo::exists(snapshot));
  EXPECT_FALSE(QFileInfo::exists(page));
  EXPECT_TRUE(QFileInfo::exists(user));
  EXPECT_FALSE(QFileInfo::exists(folder + ".lock"));
}

TEST_F(RunCopies, AnEndedRunKeepsWhatIsNotACopy) {
  const QString folder = shell::RunFolder();
  ASSERT_FALSE(folder.isEmpty());
  const QString page = Write(folder, "scan1_20.tif");
  const QString snapshot = Write(folder, "snapshot-Uv12Wx.tif");
  const QString user = Write(folder, "mine.png");
  shell::EndRun();
  EXPECT_FALSE(QFileInfo::exists(page));
  EXPECT_FALSE(QFileInfo::exists(snapshot));
  EXPECT_TRUE(QFileInfo::exists(user));
  EXPECT_FALSE(QFileInfo::exists(folder + ".lock"));
  // The next copy goes to a new run's folder.
  const QString next = shell::RunFolder();
  EXPECT_NE(next, folder);
  EXPECT_TRUE(QFileInfo(next).isDir());
}

TEST_F(RunCopies, NoFolderWhereTheTemporaryFolderCannotBeMade) {
  // The cache folder runs through a regular file, so even root cannot create it.
  const QString blocker = Write(cache_.path(), "blocker");
  qputenv("XDG_CACHE_HOME", blocker.toUtf8());
  EXPECT_EQ(shell::RunFolder(), QString());
  shell::DeleteEndedRunCopies();  // nothing to clear is no error
  EXPECT_TRUE(QFileInfo(blocker).isFile());
}

}  // namespace
