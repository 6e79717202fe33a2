#include "app/shell/run_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <vector>

#include "app/shell/main_window.h"

namespace shell {
namespace {

// "run-" and eight hexadecimal digits: the run's folder, and with ".lock" its lock.
const QRegularExpression& RunEntryName() {
  static const QRegularExpression name(QStringLiteral(R"(^(run-[0-9a-f]{8})(\.lock)?$)"));
  return name;
}

QString LockPathOf(const QString& runFolder) {
  return runFolder + QStringLiteral(".lock");
}

// A lock that counts only the owner's life: a run may last for days, and a lock whose process is
// gone is free at once.
std::unique_ptr<QLockFile> TakeLock(const QString& runFolder) {
  auto lock = std::make_unique<QLockFile>(LockPathOf(runFolder));
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

bool IsCopyName(const QString& name) {
  return IsSnapshotCopyName(name) || IsPageCopyName(name);
}

void DeleteCopiesIn(const QString& folder, bool (*isCopy)(const QString&)) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
    if (isCopy(name)) QFile::remove(dir.filePath(name));
}

// Removes a run's copies, then its folder when nothing else is left in it.
void DeleteRunFolder(const QString& runFolder) {
  DeleteCopiesIn(runFolder, IsCopyName);
  QDir().rmdir(runFolder);
}

// One run's folder and the lock held on it. The lock is taken before the folder is made, so a
// start clearing ended runs never takes a new run's folder for one.
class Run {
 public:
  // Nothing when the temporary folder cannot be made or no free name is found.
  static std::unique_ptr<Run> Start(const QString& temp) {
    if (!QDir().mkpath(temp)) return nullptr;
    for (int draw = 0; draw < kNameDraws; ++draw) {
      const QString folder =
          temp + QStringLiteral("/run-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0'));
      std::unique_ptr<QLockFile> lock = TakeLock(folder);
      if (!lock) continue;
      // A folder of that name is an ended run's: the start-up clears it.
      if (QFileInfo::exists(folder) || !QDir().mkdir(folder)) continue;
      return std::unique_ptr<Run>(new Run(temp, folder, std::move(lock)));
    }
    return nullptr;
  }
  ~Run() {
    DeleteRunFolder(folder_);
    lock_->unlock();
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  const QString& Temp() const { return temp_; }
  const QString& Folder() const { return folder_; }
  // False once the folder or its lock was removed from outside.
  bool Intact() const {
    return QFileInfo(folder_).isDir() && QFileInfo::exists(LockPathOf(folder_));
  }

 private:
  static constexpr int kNameDraws = 100;
  Run(QString temp, QString folder, std::unique_ptr<QLockFile> lock)
      : temp_(std::move(temp)), folder_(std::move(folder)), lock_(std::move(lock)) {}

  QString temp_;
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
};

// The runs of this process: one per temporary folder it used (the folder follows the user's
// cache location).
std::vector<std::unique_ptr<Run>>& Runs() {
  static std::vector<std::unique_ptr<Run>> runs;
  return runs;
}

}  // namespace

// The name patterns are never destroyed: a run nobody ended ends with the process, and its end
// matches names after the statics made later than the list of runs are gone.
bool IsSnapshotCopyName(const QString& name) {
  static const auto* pattern =
      new QRegularExpression(QStringLiteral(R"(^snapshot-[A-Za-z0-9]{6}\.tif$)"));
  return pattern->match(name).hasMatch();
}

bool IsPageCopyName(const QString& name) {
  static const auto* pattern =
      new QRegularExpression(QStringLiteral(R"(^.+[0-9]_[0-9]{1,4}\.tif$)"));
  return pattern->match(name).hasMatch();
}

QString RunFolder() {
  const QString temp = TempFolder();
  auto& runs = Runs();
  std::erase_if(runs, [&temp](const std::unique_ptr<Run>& run) {
    return run->Temp() == temp && !run->Intact();
  });
  for (const std::unique_ptr<Run>& run : runs)
    if (run->Temp() == temp) return run->Folder();
  std::unique_ptr<Run> run = Run::Start(temp);
  if (!run) return QString();
  runs.push_back(std::move(run));
  return runs.back()->Folder();
}

void DeleteRunPageCopies() {
  const QString temp = TempFolder();
  for (const std::unique_ptr<Run>& run : Runs())
    if (run->Temp() == temp) DeleteCopiesIn(run->Folder(), IsPageCopyName);
}

void EndRun() {
  Runs().clear();
}

void DeleteEndedRunCopies() {
  const QString temp = TempFolder();
  const QDir dir(temp);
  QSet<QString> runFolders;
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    if (const auto match = RunEntryName().match(name); match.hasMatch())
      runFolders.insert(dir.filePath(match.captured(1)));
  for (const QString& folder : runFolders) {
    const std::unique_ptr<QLockFile> lock = TakeLock(folder);
    if (!lock) continue;  // a run still going
    DeleteRunFolder(folder);
    lock->unlock();
  }
  DeleteCopiesIn(temp, IsCopyName);
}

}  // namespace shell
