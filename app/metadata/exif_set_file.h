#pragma once
// EXIF set files (.xiff): the user-editable EXIF attributes of one image, saved to carry them
// over to others. One record per line, the raw attribute name and the value as the EXIF list
// shows it, both quoted (a quote inside is doubled, a line end inside is the value's), UTF-8 with
// CR LF; dates in the lists' fixed form, so a file reads the same on every machine.
#include <QString>

#include "app/browse/cls_file.h"

class QTreeWidget;
namespace plat::com {
class ControlHost;
}

namespace metadata {

// One .xiff file, read or written in sequence.
class clsFileEXIF {
 public:
  // False when the file cannot be read; the reason stays in ErrorText.
  bool OpenForRead(const QString& fileName) { return file_.OpenForRead(fileName); }
  // The whole text, read once; empty when no file is open.
  QString readAll() { return file_.readAll(); }
  void WriteEXIF(const QString& attribute, const QString& value) {
    file_.writeRecord({attribute, value});
  }
  bool OpenForWrite(const QString& fileName) { return file_.OpenForWrite(fileName); }
  void writeline(const QString& text) { file_.writeline(text); }
  // False when the written file could not take the place of the old one.
  bool closefile() { return file_.closefile(); }
  bool ErrorFlag() const { return file_.ErrorFlag(); }
  const QString& ErrorText() const { return file_.ErrorText(); }

 private:
  browse::clsFile file_;
};

// Shows the open or save dialog (`show`) with the title and filter, no name proposed; the chosen
// path, or empty when cancelled.
QString AskForFile(const QString& title, const QString& filter, void (*show)());

// Asks for a file name and writes the list's editable (keyed) rows to it. False when cancelled,
// when nothing editable is listed (the file is then removed and the user told) or when the file
// could not be written.
bool fncSaveEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control);
// Asks for a .xiff file, reads and checks all of it, then applies every record to the image and
// writes the file of the control's "Tag" once; the picture's own size (PixelXDimension and
// PixelYDimension) is passed over. The row keyed by the attribute (any case) is
// updated, or a row is added. A file that cannot be read, a row that is no record, a date that
// does not convert or a value the image does not take is said once, naming the row, and nothing
// is written; the answer is then false, as when cancelled.
bool fncOpenEXIF(QTreeWidget* lvExif, plat::com::ControlHost* control);

}  // namespace metadata
