#include "app/shell/drag_source_list.h"

namespace shell {

// The list's drag runs to its end, drop and all, before it returns.
void DragSourceList::startDrag(Qt::DropActions supportedActions) {
  QTreeWidget::startDrag(supportedActions);
  if (DragEnded) DragEnded();
}

}  // namespace shell
