#pragma once
// The files this program writes for the user (a saved picture, the batch's outputs, a built
// executable, metadata written back). Each writer tells of a file once its write has ended, so
// that what the window lists of the file's folder, and what it shows of the shown file, follow
// it; files other programs write are not followed, but for one found changed when this program
// was about to write it.
#include <QString>
#include <functional>

class QObject;

namespace shell {

// Tells every listener that the file at `path` was written, new or replaced.
void AnnounceFileWritten(const QString& path);
// Adds a listener, told from now on until `owner` is destroyed; listeners are told in the order
// they were added.
void OnFileWritten(QObject* owner, std::function<void(const QString& path)> listener);

// Tells every listener that the file at `path` was found changed by another program since this
// one read it: what shows the file reads it again.
void AnnounceFileChangedElsewhere(const QString& path);
void OnFileChangedElsewhere(QObject* owner, std::function<void(const QString& path)> listener);

}  // namespace shell
