#pragma once
// Saving the image basket and the recorded task list to files and reading them back. A file is
// parsed whole before the lists change, so a file that cannot be read leaves them as they were.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/browse/basket_item.h"
#include "app/tasks/task_list.h"

namespace browse {

// 1: ".ibf", the source paths; 2: ".ibd", each path with an (empty) description.
enum BasketFileKind { kBasketPaths = 1, kBasketDescribed = 2 };

// The basket list as the opener fills it.
class BasketFiller {
 public:
  virtual ~BasketFiller() = default;
  // Removes every row and thumbnail.
  virtual void ClearBasket() = 0;
  // Adds a file as one row, or one row per page of a multipage file.
  virtual void subAddEntryToListView(const QString& path) = 0;
  // A listed file that gets no row, and why; the basket names them once the file is opened.
  virtual void LeaveOut(const QString& path, const QString& why) = 0;
  // Shows the progress of count paths, before the first.
  virtual void StartProgress(int count) = 0;
  // Progress after done of count paths; False when the user cancelled.
  virtual bool ShowProgress(int done, int count) = 0;
  virtual void HideProgress() = 0;
};

// The distinct source paths of the rows, in basket order.
QStringList UniqueSourcePaths(const QList<BasketItem>& rows);
// The paths an image basket file lists; nothing when it cannot be opened or is malformed
// (raises for a malformed file).
std::optional<QStringList> ReadImageBasketPaths(const QString& fileName);

// fileName gains the kind's extension unless it already ends in it, in any case. An existing
// file is replaced only by the whole list; when it cannot be written the answer is false and
// `fault`, when given, says why (a full disk, a folder that cannot be written).
bool fncSaveImageBasket(int kind, QString& fileName, const QList<BasketItem>& rows,
                        QString* fault = nullptr);
bool fncOpenImageBasket(const QString& fileName, BasketFiller& basket);
// As fncSaveImageBasket, for the task list in a .tbf file.
bool fncSaveTaskBasket(QString& fileName, const tasks::TaskList& list, QString* fault = nullptr);
// False, without an error report, for a file that cannot be opened or holds no task basket;
// then `fault`, when given, says which row is wrong and how, or why the file cannot be read.
bool fncOpenTaskBasket(const QString& fileName, tasks::TaskList& list, QString* fault = nullptr);

}  // namespace browse
