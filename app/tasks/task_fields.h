#pragma once
// What each task's replay reads of its record's parameters and which values it can use there,
// the panels' ranges where the replay takes any number. A task basket file brings the records
// of another program run or of another hand: a value the replay cannot use would leave a row
// that does nothing (the replay passes failed steps over) or ends the replay, so such a file is
// refused as it is opened.
#include <QString>
#include <cstdint>
#include <optional>

#include "app/tasks/editing_task.h"

namespace tasks {

// Why a record of task id cannot be replayed as recorded: the first field its replay reads with
// a value it cannot use, named by task, field and parameter, the value quoted in short
// ("the Contrast value (p1) "abc" is not a number from 0 to 100"). Nothing when every field read
// holds a value the replay can use; a field the replay does not read may hold anything. The
// red-eye bounds are checked as a whole elsewhere (RedEyeEllipse).
std::optional<QString> ParameterFault(int32_t id, const TaskParameters& p);

}  // namespace tasks
