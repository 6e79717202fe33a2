#pragma once
// Where the user is in the metadata pane: its tab, and in each list the current row and how far
// the list is scrolled. Kept over a new read of the file shown, so that the user's next click
// lands on the row it was meant for and not on the row another tab or list has there.
#include <QString>

class QTabBar;
class QTreeWidget;

namespace browse {

class PanePlace {
 public:
  // The place the pane shows now.
  PanePlace(QTabBar* tabs, QTreeWidget* exif, QTreeWidget* iptc);
  // Puts the pane back there: the tab while the pane offers a choice of tabs, and in each list
  // the row of the same attribute where the list still has one.
  void Restore() const;

 private:
  struct ListPlace {
    QTreeWidget* list;
    // The current row's attribute name (its text for a row without one); empty for none.
    QString row;
    int scrolled;
  };
  static ListPlace PlaceIn(QTreeWidget* list);
  static void Restore(const ListPlace& place);

  QTabBar* tabs_;
  int tab_;
  ListPlace exif_, iptc_;
};

}  // namespace browse
