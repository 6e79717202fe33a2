#pragma once
// The program's own text files (image baskets, task baskets): records of double-quoted fields
// separated by ",", one record per line. One object serves one read or one write. A file is read
// whole when it is opened, so a caller can parse all of it before it changes anything.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/tasks/task_list.h"

namespace browse {

// Error raised by a read past the end of the file.
inline constexpr int32_t kErrInputPastEnd = 62;  // "Input past end of file"
// Larger files are refused when opened: no basket or task list comes near it.
inline constexpr qint64 kMaxRecordFileBytes = 16 * 1024 * 1024;

// Text from file bytes: UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodeRecordText(const QByteArray& bytes);

class clsFile {
 public:
  // Reads the whole file; on failure keeps the reason and returns False.
  bool OpenForRead(const QString& fileName);
  // Starts the output for fileName. The records are held until closefile, which writes them
  // all through the platform's safe save: the old file stays whole until the new one is.
  bool OpenForWrite(const QString& fileName);
  // False when the file could not be written whole; ErrorText then says why (a full disk, a
  // folder that cannot be written), and an old file of that name is as it was.
  bool closefile();

  bool fEof() const;
  // The next line without its line end (CR LF or LF); empty when nothing is open.
  QString readLine();
  // The rest of the text, to the file's end; empty when nothing is open.
  QString readAll();
  // The next count fields with the record reader; raises when the file ends first.
  QStringList readRecord(int count);
  void read_EditingList(tasks::TaskRow& row);
  void read_ImageBasket(QString& path, QString& description);

  void writeRecord(const QStringList& fields);
  void writeline(const QString& text) { writeRecord({text}); }
  void write_ImageBasket(const QString& path, const QString& description) {
    writeRecord({path, description});
  }
  void write_EditingList(const tasks::TaskRow& row);

  const QString& FileName() const { return fileName_; }
  bool ErrorFlag() const { return error_; }
  const QString& ErrorText() const { return errorText_; }

 private:
  QString readField();
  bool AtLineEnd() const;
  void SkipLineEnd();
  bool Fail(const QString& reason);

  QString fileName_;
  QString text_;  // the whole input
  qsizetype pos_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  QByteArray output_;  // the records written since OpenForWrite
  bool error_ = false;
  QString errorText_;
};

}  // namespace browse
