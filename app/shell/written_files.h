#pragma once
// The files this program writes for the user (a saved picture, the batch's outputs, a built
// executable, metadata written back). Each writer tells of a file once its write has ended, so
// that what the window lists of the file's folder follows it; files other programs write are not
// followed.
#include <QString>
#include <functional>

namespace shell {

// Tells the listener that the file at `path` was written, new or replaced.
void AnnounceFileWritten(const QString& path);
// Sets who is told; unset, nobody is.
void OnFileWritten(std::function<void(const QString& path)> listener);

}  // namespace shell
