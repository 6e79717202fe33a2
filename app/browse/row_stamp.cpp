#include "app/browse/row_stamp.h"

#include <QTreeWidgetItem>
#include <QVariant>
#include <optional>

#include "app/browse/row_tag.h"
#include "app/metadata/file_stamp.h"

namespace browse {
namespace {

QString TagOf(const QTreeWidgetItem* row) {
  return row->data(0, kRowTagRole).toString();
}

// Without the bytes' digest: two writes within one tick of the file system's clock could look
// alike, which costs the row's texts at most, never a file.
std::optional<metadata::FileStamp> StampNow(const QString& path) {
  return metadata::StampOf(path, 0);
}

}  // namespace

void StampRow(QTreeWidgetItem* row) {
  row->setData(0, kRowStampRole,
               QVariant::fromValue(StampNow(TagOf(row)).value_or(metadata::FileStamp{})));
}

bool RowOutdated(const QTreeWidgetItem* row) {
  const QVariant stamped = row->data(0, kRowStampRole);
  if (!stamped.isValid()) return false;
  const std::optional<metadata::FileStamp> now = StampNow(TagOf(row));
  return now && !stamped.value<metadata::FileStamp>().SameFileAs(*now);
}

}  // namespace browse
