#pragma once
// The task preview and its confirmation: "Preview" writes the current options into the prepared
// task's parameters and shows their effect on the viewer's image; "Confirm" records the task in
// the task list and makes the image the confirmed one; undoing puts the confirmed image back.
#include <QObject>
#include <QSize>
#include <functional>
#include <optional>

#include "app/tasks/editing_task.h"

namespace browse {
class ViewerPane;
}
namespace shell {
class MainWindow;
}

namespace edit {

class EditMode;

class TaskPreview : public QObject {
 public:
  // Installs the confirmation and undo of edit and the clicks of "Preview" and the reset
  // button; tasksChanged shows the task list again after a confirmation.
  TaskPreview(EditMode& edit, shell::MainWindow& window, browse::ViewerPane& viewerPane,
              std::function<void()> tasksChanged);

  void cmdApply_Click();
  // Confirms the prepared task (the "Finish" case is edit mode's own).
  void ConfirmTask();
  // Puts the confirmed image back; unless keepOptions, the panel is loaded again.
  void subResetTaskPreview(bool keepOptions);

 private:
  // What the parameters read from the options allow: apply them, keep them without applying
  // (the user was told why), or refuse the preview (told as well).
  enum class Reading { Apply, Keep, Refused };
  // Writes the options of task into its parameters.
  Reading ReadParameters(tasks::EditingTask& task);
  Reading ReadCrop(tasks::EditingTask& task);
  // A resize to a size the picture fits already, or a scale that leaves no pixel, is said.
  Reading ReadResize(tasks::EditingTask& task);
  // Whether a scale made the picture the size it asked for; says so when it did not.
  bool ScaledAsAsked(const tasks::EditingTask& task);
  bool ReadWatermark(tasks::EditingTask& task);
  void ReadText(tasks::EditingTask& task);
  // The ellipse selected on the image, or the one an earlier preview of the task read.
  Reading ReadRedEye(tasks::EditingTask& task);
  void Tell(const QString& message);
  // Applies the parameters as the replay does; false after a reported failure.
  bool ApplyAsReplayed(const tasks::EditingTask& task);
  void RestoreConfirmedImage();

  EditMode& edit_;
  shell::MainWindow& w_;
  browse::ViewerPane& viewerPane_;
  std::function<void()> tasksChanged_;
  // The size the scale being previewed makes of the picture.
  std::optional<QSize> scaledSize_;
};

}  // namespace edit
