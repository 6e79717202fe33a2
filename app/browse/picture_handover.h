#pragma once
// Hands a picture to an image control: the control takes a copy of it as its image.
#include <QImage>
#include <QString>

namespace plat::com {
class ControlHost;
}

namespace browse {

// The picture becomes a 24-bit bitmap behind a handle of the handle table, which the control's
// BMPHandle takes; the handle is deleted again after the put. Failures of the control raise
// plat::com::EOleException.
void HandOverPicture(plat::com::ControlHost& imageControl, const QImage& picture);

// What the control holds beside the pixels after reading the file itself (its density, EXIF and
// IPTC data) given to a control that holds the file's picture as another reader decoded it; its
// pixels stay. A file the control cannot read hands over nothing.
void HandOverFileMetadata(plat::com::ControlHost& imageControl, const QString& path);

}  // namespace browse
