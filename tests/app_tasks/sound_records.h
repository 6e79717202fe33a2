#pragma once
// A record of each task as its panel's preview writes it, for files the tests write: every
// field a replay reads holds a value it can use.
#include <QList>
#include <QStringList>
#include <utility>

#include "app/tasks/editing_task.h"

namespace tasks_test {

// p1 onwards of a sound record of task id (1 to 15).
inline QStringList SoundFields(int32_t id) {
  const QString buttonFace = QString::number(static_cast<int32_t>(0x8000000F));
  switch (id) {
    case tasks::tskOrientation:
      return {"1"};
    case tasks::tskRotate:
      return {"False", "15", buttonFace};
    case tasks::tskResize:
      return {"False", "50"};
    case tasks::tskBlur:
    case tasks::tskSharpen:
      return {"3"};
    case tasks::tskContrast:
    case tasks::tskBrightness:
      return {"60", "1", "0", "1"};
    case tasks::tskCrop:
      return {"True", "0", "10", "10", "200", "150", ""};
    case tasks::tskWatermark:
      return {"True", "50", "0", "/no/such/logo.png", "255", "4", "8", "False"};
    case tasks::tskText:
      return {"False", "False", "True", "0",        "0", "DejaVu Sans", "14",    "False",
              "False", "False", "255",  buttonFace, "0", "4",           "Sample"};
    case tasks::tskCanvas:
      return {buttonFace, "10", "10", "10", "10"};
    case tasks::tskFrame:
      return {buttonFace, "0", "2", "1"};
    case tasks::tskMask:
      return {"True", "30", "1"};
    case tasks::tskShadow:
      return {"0"};
    default:
      return {};
  }
}

// A sound record of task id with the given parameters changed.
using Changes = QList<std::pair<int, QString>>;
inline tasks::EditingTask SoundRecord(int32_t id, const Changes& changes = {}) {
  tasks::EditingTask task = tasks::NewEditingTask(id);
  const QStringList fields = SoundFields(id);
  for (int n = 1; n <= fields.size(); ++n) task.Param(n) = fields[n - 1];
  for (const auto& [param, value] : changes) task.Param(param) = value;
  return task;
}

}  // namespace tasks_test
