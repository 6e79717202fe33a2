#pragma once
// What edit mode puts into the viewer's image in place of the file's picture as read: replays of
// the recorded task list that the user starts (entering edit mode, a click on a recorded task,
// opening and removing tasks), which run under the busy dialog, whose bar counts the rows and
// whose Cancel stops the replay after the row under way; the preview of one task; snapshots put
// back. Each marks the image as processed, so that a metadata change is written into the file
// from the file's own metadata.
#include <cstdint>

#include "app/tasks/editing_task.h"
#include "app/tasks/image_snapshot.h"
#include "app/tasks/replay.h"

namespace shell {
class MainWindow;
}

namespace edit {

// Replays list onto ibMain, which holds picture, up to the stop row of the view editMode names
// (0 the explorer view's list, 1 edit mode's); Cancelled when the user pressed Cancel.
tasks::ReplayEnd ReplayOnViewer(shell::MainWindow& window, const tasks::TaskList& list,
                                int32_t editMode, const tasks::TaskPicture& picture);
// Applies task alone onto ibMain, which holds picture, as the replay of its row would.
tasks::ReplayEnd PreviewOnViewer(shell::MainWindow& window, const tasks::EditingTask& task,
                                 int32_t editMode, const tasks::TaskPicture& picture);
// Puts a snapshot (the image as read, or as confirmed) into ibMain.
void PutOnViewer(shell::MainWindow& window, const tasks::ImageSnapshot& snapshot);

// Whether a replay runs on ibMain; the editing commands are refused meanwhile.
bool ViewerReplaying(const shell::MainWindow& window);

}  // namespace edit
