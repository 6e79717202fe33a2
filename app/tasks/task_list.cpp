/*
 * Builds list rows from recorded tasks and keeps each view's stop row pointing at the same task as
 * rows go. A removal shifts later stops down and drops a stop on the removed row, and Clear drops
 * both stops. Red-eye rows that name no picture get the shown one and a flag that KeepAsSaved
 * clears.
 */
#include "app/tasks/task_list.h"

namespace tasks {

namespace {

bool IsRedEyeRow(const TaskRow& row) {
  return TaskIdOf(row.Text) == tskRedEye;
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
  // Example: with stops at rows 2 and 5, removing row 2 leaves kNoStop and 4.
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
  for (TaskRow& row : rows_) {
    if (!IsRedEyeRow(row) || RedEyeNamesPicture(row)) continue;
    NameRedEyePicture(row, shown);
    row.ShownPictureOnly = true;
  }
}

void TaskList::KeepAsSaved() {
  for (TaskRow& row : rows_) row.ShownPictureOnly = false;
}

void TaskList::SetStopRow(StopView view, int row) {
  stops_[static_cast<int>(view)] = (row >= 0 && row < Count()) ? row : kNoStop;
}

}  // namespace tasks
