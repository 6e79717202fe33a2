/*
 * Makes the facts the folder browser shows, on whatever thread calls it: the matching entries of a
 * folder and their paths, a row's text and sort values from clsFileInfo, and its picture. For a
 * details listing the picture is only a resolution read from the header; for a thumbnail listing
 * it is a thumbnail from LoadPic with its size, or a reason the file could not be shown. It also
 * says why a folder cannot be opened.
 */
#include "app/browse/folder_rows.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cerrno>
#include <cstring>

#include "app/browse/header_probe.h"
#include "app/browse/picture_loader.h"
#include "app/shell/file_facts.h"

namespace browse {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

// With 640, 480 and " X " this gives "640 X 480".
QString SizeText(int32_t width, int32_t height, const QString& between) {
  return QString::number(width) + between + QString::number(height);
}

// The details view's resolution: width X height X bits from the header, for the types the
// probe reads; empty for the others.
QString ProbedResolution(const QString& fullPath, const QString& extension) {
  static const QStringList kJpegTiffPng{QStringLiteral("tiff"), QStringLiteral("tif"),
                                        QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                        QStringLiteral("png")};
  static const QStringList kGifBmp{QStringLiteral("bmp"), QStringLiteral("gif"),
                                   QStringLiteral("psd")};
  // The extension must be lower case to match, as MakeFolderRow makes it; a type in neither list
  // gets an empty resolution.
  clsImageHeaderInfo header;
  if (kJpegTiffPng.contains(extension))
    header.ReadJPEG_TIFF_PNG_Header(fullPath);
  else if (kGifBmp.contains(extension))
    header.ReadGIF_BMP_Header(fullPath);
  else
    return {};
  return SizeText(header.Width(), header.Height(), QStringLiteral(" X ")) + QStringLiteral(" X ") +
         QString::number(header.BitsPerPixel());
}

}  // namespace

// A path that is no longer a regular file answers at once; otherwise a full decode is attempted,
// and a failing decode's error text is appended after a colon.
QString UnreadableReason(const QString& path) {
  if (!QFileInfo(path).isFile()) return QStringLiteral("The file no longer exists.");
  QImageReader reader(path);
  const QString detail = reader.read().isNull() ? reader.errorString() : QString();
  return QStringLiteral("The file is damaged or not an image") +
         (detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail + u'.');
}

// The folder is opened and closed only to learn whether it can be; an empty result means it can,
// otherwise the text for errno is returned.
QString FolderRefusal(const QString& folder) {
  DIR* opened = ::opendir(QFile::encodeName(folder).constData());
  if (opened == nullptr) return QString::fromLocal8Bit(std::strerror(errno));
  ::closedir(opened);
  return {};
}

// Only files are listed, sorted by name without regard to case.
QStringList fncFolderEntries(const QString& folder, const QStringList& pattern) {
  // QDir matches name filters without regard to case unless told otherwise.
  return QDir(folder).entryList(pattern, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Avoids a double slash: "/a/" and "x" give "/a/x", as do "/a" and "x".
QString fncEntryPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Case-sensitive; callers pass the lower-cased extension.
bool IsTiffExtension(const QString& extension) {
  return extension == QLatin1String("tif") || extension == QLatin1String("tiff");
}

FolderRow MakeFolderRow(const QString& fullPath, const FolderRowRequest& request) {
  shell::clsFileInfo facts;
  facts.FilePath(fullPath);
  FolderRow row;
  row.FullPath = fullPath;
  row.Name = facts.fName32bit();
  row.Extension = facts.fFileExtention().toLower();
  row.Size = facts.fSizeFormated(request.FileSizeFormat);
  row.Type = facts.fType();
  row.Created = facts.fDateCreated();
  row.Modified = facts.fDateModified();
  row.Accessed = facts.fDateAccessed();
  row.Bytes = facts.fSize();
  row.CreatedAt = facts.DateCreatedValue();
  row.ModifiedAt = facts.DateModifiedValue();
  row.AccessedAt = facts.DateAccessedValue();
  // Marks the row as made; AppendRow and FileWritten skip a row without it or with an empty name.
  row.Listed = true;
  return row;
}

RowPicture MakeRowPicture(const QString& fullPath, const QString& extension,
                          const FolderRowRequest& request) {
  RowPicture picture;
  // A details listing gets no thumbnail and so never a failure mark.
  if (request.View != kThumbnailView) {
    picture.Resolution = ProbedResolution(fullPath, extension);
    return picture;
  }
  int32_t width = 0, height = 0;
  // kExactBox with the thumbnail size and white as the colour argument; width and height come back
  // as the image's own size, giving for instance "1024 x 768".
  picture.Thumbnail =
      LoadPic(fullPath, kExactBox, request.ThumbWidth, request.ThumbHeight, kWhite, width, height);
  if (picture.Thumbnail.isNull())
    picture.Failure = UnreadableReason(fullPath);
  else
    picture.Resolution = SizeText(width, height, QStringLiteral(" x "));
  return picture;
}

}  // namespace browse
