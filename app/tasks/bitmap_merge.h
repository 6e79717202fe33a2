#pragma once
// Hands pictures to an image control by bitmap handles that live for the call only, and one
// control's image to another.
#include "control/activex/imagebox_interface.h"
#include "platform/graphics/bitmap.h"

namespace tasks {

// The format of the TIFF snapshots an image is kept and handed back in (gfTIF).
inline constexpr auto kTiffSnapshot = pictavo::ax::TxGraphicsFormat(7);

// MergeHandle with a handle of picture, at the control's merge settings.
void MergeBitmap(pictavo::ax::ImageBoxProxy& box, const plat::TBitmap& picture);
// MergeHandle with the image of another control.
void MergeControlImage(pictavo::ax::ImageBoxProxy& box, pictavo::ax::ImageBoxProxy& source);
// BMPHandle: the control's image becomes a copy of picture.
void LoadBitmap(pictavo::ax::ImageBoxProxy& box, const plat::TBitmap& picture);
// box.ReadBinary(gfTIF, source.WriteBinary(gfTIF)) in effect (pixels, palette, resolution, EXIF
// and IPTC data as that TIFF snapshot carries them, the same errors), without holding the
// snapshot or a second copy of pixels the TIFF keeps as they are.
void ReadSnapshotOf(pictavo::ax::ImageBoxProxy& box, pictavo::ax::ImageBoxProxy& source);

}  // namespace tasks
