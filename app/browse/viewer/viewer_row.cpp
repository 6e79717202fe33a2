/*
 * Reads and writes one row of a file list or basket list through a persistent index, so every
 * accessor first looks the item up again and answers an empty text, none or false once the list or
 * the row is gone. Both lists share the Resolution and Size columns; Pages is read only for the
 * file list, and a source page only for basket rows that carry a page number.
 */
#include "app/browse/viewer/viewer_row.h"

#include <QFileInfo>

#include "app/browse/row_stamp.h"

namespace browse {

namespace {

constexpr int kResolutionColumn = 1;
constexpr int kSizeColumn = 2;
constexpr int kPagesColumn = 3;
constexpr int kBasketPathColumn = 4;

}  // namespace

QTreeWidgetItem* ListViewRow::Item() const {
  return list_ ? list_->itemFromIndex(row_) : nullptr;
}

QString ListViewRow::Path() const {
  const QTreeWidgetItem* item = Item();
  return item ? item->data(0, kRowTagRole).toString() : QString();
}

QString ListViewRow::Resolution() const {
  const QTreeWidgetItem* item = Item();
  return item ? item->text(kResolutionColumn) : QString();
}

void ListViewRow::SetResolution(const QString& text) {
  if (QTreeWidgetItem* item = Item()) item->setText(kResolutionColumn, text);
}

QString ListViewRow::Size() const {
  const QTreeWidgetItem* item = Item();
  return item ? item->text(kSizeColumn) : QString();
}

// A gone file-list row answers an empty text, not none; none means only that the list has no Pages
// column.
std::optional<QString> ListViewRow::Pages() const {
  if (kind_ != RowList::FileList) return std::nullopt;
  const QTreeWidgetItem* item = Item();
  return item ? item->text(kPagesColumn) : QString();
}

std::optional<QString> ListViewRow::SourcePage() const {
  const QTreeWidgetItem* item = Item();
  if (kind_ != RowList::Basket || item == nullptr) return std::nullopt;
  // A missing page role reads as 0, so it falls under the same rule as any page below 1: no source
  // page. Example: basket path "/a/scan.tif" with page 3 gives "scan.tif - page 3".
  const int page = item->data(0, kRowPageRole).toInt();
  if (page < 1) return std::nullopt;
  return QFileInfo(item->text(kBasketPathColumn)).fileName() + QStringLiteral(" - page ") +
         QString::number(page);
}

bool ListViewRow::Listed() const {
  return Item() != nullptr;
}

bool ListViewRow::Outdated() const {
  const QTreeWidgetItem* item = Item();
  return item != nullptr && RowOutdated(item);
}

std::unique_ptr<ViewerRow> ListViewRow::Clone() const {
  return std::make_unique<ListViewRow>(*this);
}

}  // namespace browse
