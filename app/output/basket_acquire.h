#pragma once
// Scanning and screen capture into the basket: the image comes into a hidden image control, is
// written as PNG into the folder the settings name for it, and the files are handed back for the
// basket to add. Every failure (no scanner, a cancelled or failed scan, no X11 screen, a folder
// or name that cannot take the file) is told to the user with its cause and gives no file; a
// folder or name that cannot take one is told before any image is brought.
#include <QString>
#include <QStringList>

namespace pictavo::ax {
class ImageBoxProxy;
}
namespace shell {
struct AcquireTarget;
}

namespace output {

// Creates "<folder>/<generic><n>.png" for the smallest n from 1 that names no existing file, and
// returns its path, making the folder when it is missing; empty, with why telling the cause and
// what to do, when it cannot take a new file. Creating it at once keeps a second writer from
// taking the same name.
QString ReserveImageName(const shell::AcquireTarget& target, QString& why);

// Scans one page. With several devices the user chooses one first; the only one listed is used,
// after asking when it is not `scanner`, the name of the one the last scan used. `scanner` then
// names the one used (empty before the first scan).
QStringList ScanIntoFolder(pictavo::ax::ImageBoxProxy& box, const shell::AcquireTarget& target,
                           QString& scanner);

// Captures the whole screen.
QStringList CaptureIntoFolder(pictavo::ax::ImageBoxProxy& box, const shell::AcquireTarget& target);

}  // namespace output
