#pragma once
// The file extensions the image control reads and writes as JPEG and as TIFF, lower case and
// without the dot. The viewer reads these files through the control and lists their metadata;
// the metadata write-back rewrites them.
#include <QStringView>
#include <algorithm>
#include <array>

namespace shell {

inline constexpr std::array<QStringView, 3> kJpegExtensions{u"jpg", u"jpeg", u"jpe"};
inline constexpr std::array<QStringView, 2> kTiffExtensions{u"tif", u"tiff"};

inline bool IsJpegExtension(QStringView extension) {
  return std::find(kJpegExtensions.begin(), kJpegExtensions.end(), extension) !=
         kJpegExtensions.end();
}

inline bool IsTiffExtension(QStringView extension) {
  return std::find(kTiffExtensions.begin(), kTiffExtensions.end(), extension) !=
         kTiffExtensions.end();
}

}  // namespace shell
