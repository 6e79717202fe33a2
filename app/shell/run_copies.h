#pragma once
// The copies a run of the program makes for its own use: the image snapshots of the viewer and
// edit mode, and the one-page copies of multipage files in the basket. They lie in a folder of
// that run inside the temporary folder, beside a lock the run holds while it lasts, so that a
// start can tell the copies of a run that has ended (killed, or closed before it could remove
// them) from those of a run still going. Only names a copy is given are ever removed: other files
// in the temporary folder or in a run's folder stay.
#include <QString>

namespace shell {

// This run's folder of copies in the temporary folder, made and locked on first use; empty when
// it cannot be made.
QString RunFolder();
// Whether a file name is one an image snapshot is given ("snapshot-" and six letters or digits).
bool IsSnapshotCopyName(const QString& name);
// Whether a file name is one a basket page copy is given: its stem, the page number, "_", a
// number below 9999 and ".tif".
bool IsPageCopyName(const QString& name);
// Removes this run's page copies; its snapshots stay, they may still be shown.
void DeleteRunPageCopies();
// The run ends: its copies, its folder and its lock go. A later RunFolder makes a new one.
void EndRun();
// Removes the copies of runs that have ended: those in run folders nobody holds the lock of, with
// the folders and locks, and those that runs made loose in the temporary folder before runs had
// folders of their own. Called once at start-up, by the single instance.
void DeleteEndedRunCopies();

}  // namespace shell
