#include "app/tasks/task_list.h"

#include "app/shell/errors.h"

namespace tasks {

namespace {

// The replay reads the row text as a 16-bit number.
bool IsRedEyeRow(const TaskRow& row) {
  try {
    return Short(row.Text) == tskRedEye;
  } catch (const shell::AppError&) {
    return false;
  }
}

}  // namespace

TaskRow RowOf(const EditingTask& task) {
  TaskRow row;
  static_cast<TaskParameters&>(row) = task;
  row.Text = QString::number(task.Enhancement);
  row.IconIndex = task.IconIndex;
  return row;
}

void TaskList::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  rows_.removeAt(index);
  for (int& stop : stops_) {
    if (stop == index)
      stop = kNoStop;
    else if (stop > index)
      --stop;
  }
}

void TaskList::Clear() {
  rows_.clear();
  stops_.fill(kNoStop);
}

void TaskList::NameUnnamedRedEyeRows(const TaskPicture& shown) {
  if (shown.path.isEmpty()) return;
  for (TaskRow& row : rows_)
    if (IsRedEyeRow(row) && !RedEyeNamesPicture(row)) NameRedEyePicture(row, shown);
}

void TaskList::SetStopRow(StopView view, int row) {
  stops_[static_cast<int>(view)] = (row >= 0 && row < Count()) ? row : kNoStop;
}

}  // namespace tasks
