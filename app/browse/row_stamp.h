#pragma once
// The stamp of the file a list row describes (its size, type, resolution and thumbnail), taken
// when the row was filled in. Another program may write or replace the file while it is listed:
// a row whose file is no longer the one stamped is described anew before its texts are shown as
// the file's.
#include <Qt>

class QTreeWidgetItem;

namespace browse {

inline constexpr int kRowStampRole = Qt::UserRole + 5;

// Stamps the row with the file now at its Tag; a row whose file is missing is stamped as such.
void StampRow(QTreeWidgetItem* row);
// Whether a file is at the row's Tag that is not the one it was stamped with. A row never
// stamped, or whose file is gone, has nothing to be described anew by.
bool RowOutdated(const QTreeWidgetItem* row);

}  // namespace browse
