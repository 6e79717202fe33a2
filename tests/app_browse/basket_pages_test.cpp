// The temporary page files: their names and place, that no draw overwrites another page, and that
// a new basket deletes exactly them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "app/browse/basket_pages.h"
#include "app/shell/main_window.h"
#include "app/shell/run_copies.h"

namespace {

using namespace browse;

class BasketPages : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_CACHE_HOME", cache_.path().toUtf8()); }
  void TearDown() override {
    shell::EndRun();
    qunsetenv("XDG_CACHE_HOME");
  }
  QTemporaryDir cache_;
};

TEST_F(BasketPages, NamesAreStemPageRandomTifInTheRunsFolder) {
  const QString folder = shell::RunFolder() + "/";
  EXPECT_TRUE(QRegularExpression(R"(^/VelmoraJPEG2000B/temp/run-[0-9a-f]{8}/$)")
                  .match(folder.mid(cache_.path().size()))
                  .hasMatch())
      << folder.toStdString();
  const QRegularExpression name(R"(^scan\.tif([123])_(\d{1,4})\.tif$)");
  for (int page = 1; page <= 3; ++page) {
    const QString path = CreatePageFile("scan.tif", page);
    ASSERT_TRUE(path.startsWith(folder)) << path.toStdString();
    const auto match = name.match(path.mid(folder.size()));
    ASSERT_TRUE(match.hasMatch()) << path.toStdString();
    EXPECT_EQ(match.captured(1).toInt(), page);
    EXPECT_LE(match.captured(2).toInt(), 9998);
    EXPECT_TRUE(QFile::exists(path));
  }
}

TEST_F(BasketPages, ATakenNameIsDrawnAgain) {
  // 300 draws from 9999 names collide with near certainty; each must still get its own file.
  QSet<QString> paths;
  for (int i = 0; i < 300; ++i) {
    const QString path = CreatePageFile("scan", 1);
    ASSERT_FALSE(path.isEmpty());
    paths.insert(path);
  }
  EXPECT_EQ(paths.size(), 300);
  EXPECT_EQ(QDir(shell::RunFolder()).entryList(QDir::Files).size(), 300);
}

// The snapshots of the run may still be shown; the files beside the run's folder are the user's
// or other runs'.
TEST_F(BasketPages, NewBasketDeletesOnlyThisRunsPageFiles) {
  const QString run = shell::RunFolder();
  const QString temp = shell::TempFolder();
  const struct {
    QString path;
    bool stays;
  } files[] = {{CreatePageFile("a", 2), false},      {CreatePageFile("a.tif", 3), false},
               {run + "/snapshot-Ab12Cd.tif", true}, {run + "/keep.png", true},
               {temp + "/keep.png", true},           {temp + "/OLD.TIF", true},
               {temp + "/scan1_20.tif", true}};
  for (const auto& file : files) {
    QFile made(file.path);
    ASSERT_TRUE(made.exists() || made.open(QIODevice::WriteOnly)) << file.path.toStdString();
  }
  shell::DeleteRunPageCopies();
  for (const auto& file : files)
    EXPECT_EQ(QFile::exists(file.path), file.stays) << file.path.toStdString();
}

TEST_F(BasketPages, NoFolderNoPageFile) {
  // The cache folder runs through a regular file, so even root cannot create the temp folder.
  QFile blocker(cache_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  qputenv("XDG_CACHE_HOME", blocker.fileName().toUtf8());
  EXPECT_EQ(CreatePageFile("scan", 1), "");
  shell::DeleteRunPageCopies();  // a missing folder is no error
}

}  // namespace
