#include "app/browse/viewer/pane_place.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>

#include "app/browse/row_tag.h"

namespace browse {

namespace {

// An EXIF row is known by the attribute name it keeps; an IPTC row, which keeps none, by its
// label.
QString RowName(const QTreeWidgetItem* item) {
  const QString name = item->data(0, kRowTagRole).toString();
  return name.isEmpty() ? item->text(0) : name;
}

QTreeWidgetItem* RowNamed(const QTreeWidget* list, const QString& name) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (RowName(list->topLevelItem(i)) == name) return list->topLevelItem(i);
  return nullptr;
}

}  // namespace

PanePlace::PanePlace(QTabBar* tabs, QTreeWidget* exif, QTreeWidget* iptc)
    : tabs_(tabs), tab_(tabs->currentIndex()), exif_(PlaceIn(exif)), iptc_(PlaceIn(iptc)) {}

PanePlace::ListPlace PanePlace::PlaceIn(QTreeWidget* list) {
  const QTreeWidgetItem* current = list->currentItem();
  return {list, current ? RowName(current) : QString(), list->verticalScrollBar()->value()};
}

void PanePlace::Restore() const {
  if (tabs_->isEnabled()) tabs_->setCurrentIndex(tab_);
  Restore(exif_);
  Restore(iptc_);
}

void PanePlace::Restore(const ListPlace& place) {
  if (QTreeWidgetItem* row = place.row.isEmpty() ? nullptr : RowNamed(place.list, place.row))
    place.list->setCurrentItem(row);
  // The list lays its rows out later: the scroll bar knows its range only once they are.
  place.list->doItemsLayout();
  place.list->verticalScrollBar()->setValue(place.scrolled);
}

}  // namespace browse
