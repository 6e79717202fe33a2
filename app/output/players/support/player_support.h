#pragma once
// What every player program does alike: refuse a second copy, read the package behind its own
// program file, and report a fault the way a player does.
#include <QMessageBox>
#include <QString>
#include <memory>

#include "app/output/package/mapped_file.h"
#include "app/output/package/package_reader.h"

namespace players {

// The single-instance lock of the program file `own_file`, named after the file.
QString PlayerLockPath(const QString& own_file);

// The package behind the program file: the file stays mapped while the reader's entries are used.
class OwnPackage {
 public:
  // Throws package::ENoPackage, package::EPackageError, or std::runtime_error when the file
  // cannot be read.
  OwnPackage(const QString& own_file, output::package::PackageKind kind);

  const output::package::PackageReader& Reader() const { return reader_; }

 private:
  output::package::MappedFile file_;
  output::package::PackageReader reader_;
};

// Opens the package behind `own_file`, or reports why not as a player does and answers null:
// "<file>: no <what> is attached, or the file is incomplete" on standard error when nothing is
// attached, otherwise the fault box titled `title` with `fault_prefix` before the reason.
std::unique_ptr<OwnPackage> OpenOwnPackage(const QString& own_file,
                                           output::package::PackageKind kind, const QString& what,
                                           const QString& title, const QString& fault_prefix);

// The message box of a fault: no icon, the program's title, the text, OK (Return closes it).
std::unique_ptr<QMessageBox> FaultBox(const QString& title, const QString& text);

}  // namespace players
