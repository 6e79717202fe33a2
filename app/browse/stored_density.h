#pragma once
// The resolution a picture file states, read from its first bytes without decoding it.
#include <QIODevice>
#include <QString>
#include <optional>

#include "platform/graphics/resolution.h"

namespace browse {

// What the image control would hold after reading the file itself (pixels per metre; a PNG
// density without a unit as its aspect), for PNG, BMP and PCX files, told by their first bytes.
// A picture the loader read reaches the control as bare pixels, so the window hands this over
// beside it and a save keeps the file's density. Nothing for other files, or ones that state
// none or cannot be read.
std::optional<plat::TPelsPerMetre> StoredDensity(const QString& Path);
// The same over a device open for reading, from its start.
std::optional<plat::TPelsPerMetre> StoredDensityIn(QIODevice& file);

}  // namespace browse
