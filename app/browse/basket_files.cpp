#include "app/browse/basket_files.h"

#include <QSet>
#include <functional>

#include "app/browse/cls_file.h"
#include "app/browse/folder_rows.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/tasks/task_fields.h"

namespace browse {

namespace {

using shell::Routine;

bool EndsWithExtension(const QString& fileName, QLatin1StringView extension) {
  return fileName.right(4).toLower() == extension;
}

void AppendExtension(QString& fileName, QLatin1StringView extension) {
  if (!EndsWithExtension(fileName, extension)) fileName += extension;
}

// A line holds one quoted path; a quote inside it was written doubled.
QString PathOfBasketLine(const QString& line) {
  const QString trimmed = line.trimmed();
  if (trimmed.size() < 2)
    throw shell::AppError(shell::kErrInvalidProcedureCall, "Invalid procedure call or argument");
  QString path = trimmed.mid(1, trimmed.size() - 2);
  if (trimmed.front() == QLatin1Char('"') && trimmed.back() == QLatin1Char('"'))
    path.replace(QStringLiteral("\"\""), QStringLiteral("\""));
  return path;
}

// Writes the records write gives to fileName, replacing a file of that name only by the whole
// of them; false, with why in `fault` when given, when the file could not be written.
bool WriteRecordFile(const QString& fileName, const std::function<void(clsFile&)>& write,
                     QString* fault) {
  clsFile file;
  file.OpenForWrite(fileName);
  write(file);
  if (file.closefile()) return true;
  if (fault) *fault = file.ErrorText();
  return false;
}

QStringList ReadPathLines(clsFile& file) {
  QStringList paths;
  while (!file.fEof()) paths.append(PathOfBasketLine(file.readLine()));
  return paths;
}

// Descriptions are not kept: no list shows them.
QStringList ReadDescribedPaths(clsFile& file) {
  QStringList paths;
  QString path, description;
  while (!file.fEof()) {
    file.read_ImageBasket(path, description);
    paths.append(path);
  }
  return paths;
}

void FillBasket(const QStringList& paths, BasketFiller& basket) {
  struct HideWhenDone {
    BasketFiller& basket;
    ~HideWhenDone() { basket.HideProgress(); }
  } hide{basket};
  const int count = static_cast<int>(paths.size());
  if (count > 0) basket.StartProgress(count);
  for (int k = 0; k < count; ++k) {
    if (shell::clsFileInfo::CheckIfFileExists(paths[k]))
      basket.subAddEntryToListView(paths[k]);
    else
      basket.LeaveOut(paths[k], UnreadableReason(paths[k]));
    if (!basket.ShowProgress(k + 1, count)) return;
  }
}

// A red-eye row corrects the ellipse it names; one whose bounds are no ellipse on an image would
// correct nothing the user chose. An empty row (no ellipse was ever named) replays as nothing.
bool RedEyeRowSound(const tasks::TaskRow& row) {
  return tasks::RedEyeEllipse(row) || tasks::RedEyeEllipseEmpty(row);
}

// The rows of a task basket file, or why it holds none: the file cannot be opened, or a record
// is cut short by the end of the file, has a task id that is not a number or names no task, is a
// red-eye row whose bounds are no ellipse, or holds a value its task's replay cannot use. The
// caller's message is all the user needs to hear of it, so it is not reported as a fault.
struct TaskRowsRead {
  QList<tasks::TaskRow> rows;
  QString fault;  // empty when the rows were read
};

QString RowFault(qsizetype rowNumber, const QString& what) {
  return QStringLiteral("Row %1: %2.").arg(rowNumber).arg(what);
}

// Why a record just read spoils the file; empty when it is sound. The values are quoted in short
// pieces: a field may be as long as the file.
QString TaskRowFault(const tasks::TaskRow& row) {
  const std::optional<int16_t> id = tasks::TaskIdOf(row.Text);
  if (!id)
    return QStringLiteral("the task id %1 is not a number from -32768 to 32767")
        .arg(shell::QuotedExcerpt(row.Text));
  // A list row shows its task by name and the replay applies known tasks only: a row of an id
  // no task has would stand nameless in the lists and replace the tasks with one that does nothing.
  if (tasks::fncTaskName(*id).isEmpty())
    return QStringLiteral("the task id %1 names no task").arg(shell::QuotedExcerpt(row.Text));
  if (*id == tasks::tskRedEye && !RedEyeRowSound(row))
    return QStringLiteral("the red-eye bounds %1, %2, %3, %4 are no ellipse")
        .arg(shell::Excerpt(row.p1), shell::Excerpt(row.p2), shell::Excerpt(row.p3),
             shell::Excerpt(row.p4));
  // The replay passes over a step it cannot take: such a row would do nothing, or less than it
  // says, on every picture, and be saved back as it came.
  return tasks::ParameterFault(*id, row).value_or(QString());
}

TaskRowsRead ReadTaskRows(const QString& fileName) {
  clsFile file;
  if (!file.OpenForRead(fileName))
    return {{}, QStringLiteral("The file cannot be read: %1.").arg(file.ErrorText())};
  TaskRowsRead read;
  while (!file.fEof()) {
    const qsizetype rowNumber = read.rows.size() + 1;
    tasks::TaskRow row;
    try {
      file.read_EditingList(row);
    } catch (const shell::AppError&) {
      return {{},
              RowFault(rowNumber, QStringLiteral("the file ends before the row's %1 fields")
                                      .arg(2 + tasks::kParameterCount))};
    }
    // A row that cannot be listed or replayed as it says spoils the file.
    if (const QString fault = TaskRowFault(row); !fault.isEmpty())
      return {{}, RowFault(rowNumber, fault)};
    read.rows.append(row);
  }
  return read;
}

}  // namespace

QStringList UniqueSourcePaths(const QList<BasketItem>& rows) {
  QStringList paths;
  QSet<QString> seen;
  for (const BasketItem& row : rows) {
    if (seen.contains(row.Path)) continue;
    seen.insert(row.Path);
    paths.append(row.Path);
  }
  return paths;
}

std::optional<QStringList> ReadImageBasketPaths(const QString& fileName) {
  clsFile file;
  if (!file.OpenForRead(fileName)) return std::nullopt;
  if (EndsWithExtension(fileName, QLatin1StringView(".ibf"))) return ReadPathLines(file);
  if (EndsWithExtension(fileName, QLatin1StringView(".ibd"))) return ReadDescribedPaths(file);
  return QStringList();
}

bool fncSaveImageBasket(int kind, QString& fileName, const QList<BasketItem>& rows,
                        QString* fault) {
  return shell::Trap(Routine::modSaveOpenImageList_fncSaveImageBasket, [&] {
    if (rows.isEmpty()) return false;
    const QStringList paths = UniqueSourcePaths(rows);
    AppendExtension(fileName, QLatin1StringView(kind == kBasketPaths ? ".ibf" : ".ibd"));
    return WriteRecordFile(
        fileName,
        [&](clsFile& file) {
          for (const QString& path : paths) {
            if (kind == kBasketPaths)
              file.writeline(path);
            else
              file.write_ImageBasket(path, QString());
          }
        },
        fault);
  });
}

bool fncOpenImageBasket(const QString& fileName, BasketFiller& basket) {
  return shell::Trap(Routine::modSaveOpenImageList_fncOpenImageBasket, [&] {
    const std::optional<QStringList> paths = ReadImageBasketPaths(fileName);
    if (!paths) return false;
    basket.ClearBasket();
    FillBasket(*paths, basket);
    return true;
  });
}

bool fncSaveTaskBasket(QString& fileName, const tasks::TaskList& list, QString* fault) {
  return shell::Trap(Routine::modSaveOpenImageList_fncSaveTaskBasket, [&] {
    if (list.Count() == 0) return false;
    AppendExtension(fileName, QLatin1StringView(".tbf"));
    return WriteRecordFile(
        fileName,
        [&](clsFile& file) {
          for (const tasks::TaskRow& row : list.Rows()) file.write_EditingList(row);
        },
        fault);
  });
}

bool fncOpenTaskBasket(const QString& fileName, tasks::TaskList& list, QString* fault) {
  return shell::Trap(Routine::modSaveOpenImageList_fncOpenTaskBasket, [&] {
    const TaskRowsRead read = ReadTaskRows(fileName);
    if (fault) *fault = read.fault;
    if (!read.fault.isEmpty()) return false;
    list.Clear();
    for (const tasks::TaskRow& row : read.rows) list.AppendRow(row);
    return true;
  });
}

}  // namespace browse
