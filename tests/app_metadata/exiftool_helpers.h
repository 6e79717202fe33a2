#pragma once
// exiftool as the referee of the metadata tests, and the small file helpers they share.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/qstring_print.h"
#include "support/test_files.h"

namespace metadata_test {

inline int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// What exiftool prints for `args` (for example "-EXIF:Artist"), values alone, without the last
// line end.
inline std::string ExifToolOutput(const QString& path, const std::string& args) {
  std::string out =
      velmora::test::CommandOutput("exiftool -s -s -s " + args + " '" + path.toStdString() + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The lines exiftool prints for `args` ("-a -G1 -s -IFD0:Make", say: "[group] name: value").
inline std::vector<std::string> ExifToolLines(const QString& path, const std::string& args) {
  std::istringstream out(
      velmora::test::CommandOutput("exiftool " + args + " '" + path.toStdString() + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// The "[group] name: value" lines but those of the groups named ("IFD1", say).
inline std::vector<std::string> WithoutGroups(std::vector<std::string> lines,
                                              const std::vector<std::string>& groups) {
  std::erase_if(lines, [&](const std::string& line) {
    for (const std::string& group : groups)
      if (line.starts_with("[" + group + "]")) return true;
    return false;
  });
  return lines;
}

// An image by ImageMagick (its kind by the extension) whose EXIF ImageDescription holds
// `length` letters "d" and is followed by Artist "Ann", with exiftool's `more` tags; true when
// both tools succeeded. Beyond 4096 the description is longer than the control lists, beyond a
// mebibyte longer than it keeps.
inline bool WriteLongDescription(const QString& path, int length, const std::string& more = {}) {
  const std::string file = "'" + path.toStdString() + "'";
  const std::string text = "'" + path.toStdString() + ".txt'";
  return Shell("convert -size 24x16 xc:tan -depth 8 " + file) == 0 &&
         Shell("head -c " + std::to_string(length) + " /dev/zero | tr '\\0' d > " + text) == 0 &&
         Shell("exiftool -q -overwrite_original '-EXIF:ImageDescription<='" + text +
               " -EXIF:Artist=Ann " + more + " " + file) == 0 &&
         Shell("rm " + text) == 0;
}

// Puts at `path` a copy of the file that `make` writes to the path it is given, made once per
// test program for each `key`: the tools take most of a second for a tagged image, and each
// case changes a copy of its own. False when the copy failed.
inline bool CopyOfMadeOnce(const QString& path, const std::string& key,
                           const std::function<void(const QString&)>& make) {
  static const QTemporaryDir made;
  static std::map<std::string, QString> files;
  auto found = files.find(key);
  if (found == files.end()) {
    const QString file =
        made.filePath(QString::number(files.size()) + "." + QFileInfo(path).suffix());
    make(file);
    found = files.emplace(key, file).first;
  }
  QFile::remove(path);
  return QFile::copy(found->second, path);
}

// The EXIF tags exiftool reads, one "[group] name: value" a line, but those an Artist edit may
// change and the offsets a rewrite moves.
inline std::string ExifBesideTheEdit(const QString& path) {
  return ExifToolOutput(path,
                        "-a -G1 -s -EXIF:all --Artist --Software --ExifVersion --ThumbnailOffset "
                        "--StripOffsets");
}

// The warnings exiftool's validation finds in the file, one a line.
inline std::set<std::string> ValidationWarnings(const QString& path) {
  std::set<std::string> warnings;
  for (const std::string& line : ExifToolLines(path, "-validate -warning -a -s -s"))
    if (line.starts_with("Warning: ")) warnings.insert(line);
  return warnings;
}

// The shell commands that make, in the current folder, a camera's JPEG as exiftool writes one:
// no JFIF header, the tags a camera sets, the component order and a JPEG thumbnail.
inline std::string CameraJpeg(const std::string& name) {
  return "convert -size 2400x1600 gradient:red-blue -strip " + name +
         " && convert -size 160x120 xc:green thumb.jpg && exiftool -q -overwrite_original "
         "-JFIF:all= -Make=Cam -Artist=Ann -XResolution=72 -YResolution=72 "
         "-ResolutionUnit=inches -YCbCrPositioning=Centered -ExifVersion=0230 "
         "'-ComponentsConfiguration#=1 2 3 0' -FlashpixVersion=0100 -ColorSpace=sRGB "
         "-ExifImageWidth=2400 -ExifImageHeight=1600 '-ThumbnailImage<=thumb.jpg' " +
         name;
}

// The name and value of every row of a metadata list, whatever their order: a row a write adds
// comes last.
inline std::set<std::pair<QString, QString>> ListedRows(const QTreeWidget* list) {
  std::set<std::pair<QString, QString>> shown;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    shown.emplace(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
  return shown;
}

inline QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG by ImageMagick with EXIF by exiftool (Make, DateTimeOriginal) whose EXIF pointer is then
// stored as a fraction, a form no reader follows: the control leaves the EXIF directory unread.
// True when the tools succeeded and the pointer was found.
inline bool WriteJpegWithUnfollowedExifPointer(const QString& path) {
  const std::string file = "'" + path.toStdString() + "'";
  if (Shell("convert -size 24x16 gradient:teal-tan -depth 8 " + file) != 0 ||
      Shell("exiftool -q -overwrite_original -Make=Cam '-DateTimeOriginal=2001:01:01 10:00:00' " +
            file) != 0)
    return false;
  const std::string jpeg = velmora::test::WithExifPointerAsFraction(Bytes(path).toStdString());
  QFile out(path);
  return !jpeg.empty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         out.write(jpeg.data(), static_cast<qint64>(jpeg.size())) ==
             static_cast<qint64>(jpeg.size());
}

}  // namespace metadata_test
