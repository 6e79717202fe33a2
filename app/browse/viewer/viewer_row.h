#pragma once
// The row a list hands to the viewer: one interface over a file-list row and a basket row, so
// both lists use the same viewer. A row names the file it shows (its Tag) and carries the text
// columns the viewer reads and the "Resolution" column it fills in.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <memory>
#include <optional>

#include "app/browse/row_tag.h"

namespace browse {

class ViewerRow {
 public:
  virtual ~ViewerRow() = default;
  virtual QString Path() const = 0;
  virtual QString Resolution() const = 0;
  virtual void SetResolution(const QString& text) = 0;
  virtual QString Size() const = 0;
  // The "Pages" text; none for a list without that column (the basket).
  virtual std::optional<QString> Pages() const = 0;
  // For a row that loads a copy of one page of a multipage file (a basket page): the source
  // file's name and the page, which name the picture better than the copy's own name.
  virtual std::optional<QString> SourcePage() const = 0;
  // Whether the row is still in its list (a row kept for later may have been removed meanwhile).
  virtual bool Listed() const = 0;
  // Whether its file changed since the row described it (another program wrote or replaced it).
  virtual bool Outdated() const = 0;
  virtual std::unique_ptr<ViewerRow> Clone() const = 0;
};

// The two lists whose rows reach the viewer; both have "Resolution" and "Size" as the first two
// text columns after the name, only the file list has "Pages" after them.
enum class RowList { FileList, Basket };

class ListViewRow final : public ViewerRow {
 public:
  ListViewRow(QTreeWidget* list, QTreeWidgetItem* item, RowList kind)
      : list_(list), row_(list->indexFromItem(item)), kind_(kind) {}
  QString Path() const override;
  QString Resolution() const override;
  void SetResolution(const QString& text) override;
  QString Size() const override;
  std::optional<QString> Pages() const override;
  std::optional<QString> SourcePage() const override;
  bool Listed() const override;
  bool Outdated() const override;
  std::unique_ptr<ViewerRow> Clone() const override;
  // The row's item while it is in its list; null once the list removed it. A gone row reads as
  // empty texts and takes no resolution.
  QTreeWidgetItem* Item() const;

 private:
  QPointer<QTreeWidget> list_;
  // Not the item itself: showing a row yields to the event loop, where a new listing or a removal
  // may delete it. The index follows the row through sorting and turns invalid once it is gone.
  QPersistentModelIndex row_;
  RowList kind_;
};

}  // namespace browse
