#pragma once
// A list whose rows can be dragged, and which tells when such a drag has ended. The mouse release
// that ends a drag goes to the drag, wherever it drops, and never reaches the list: what the
// list does on a release (show the row pressed) follows the end of the drag instead.
#include <QTreeWidget>
#include <functional>

namespace shell {

class DragSourceList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Called once a drag that began on the list has ended, dropped or not.
  std::function<void()> DragEnded;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
};

}  // namespace shell
