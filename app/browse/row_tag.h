#pragma once
// The item data that holds a list row's Tag: the full path of the file the row loads. The file
// list, the basket and the viewer all read it.
#include <Qt>

namespace browse {

inline constexpr int kRowTagRole = Qt::UserRole;
// The page of its source file that a basket row of a multipage file loads, from 1; unset for a
// row that loads a whole file.
inline constexpr int kRowPageRole = Qt::UserRole + 4;

}  // namespace browse
