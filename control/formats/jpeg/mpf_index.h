#pragma once
// The multi-picture index (APP2 "MPF") of a JPEG file: cameras, 3D cameras and phones store
// further images (a large preview, the second eye, a gain map) behind the first image and list
// them there, with offsets that count from the index's own header. A metadata rewrite that edits
// segments of the first image keeps those offsets true.
#include <cstddef>
#include <optional>
#include <span>

#include "control/formats/jpeg/jpeg_segments.h"

namespace pictavo {

// The file's first multi-picture index segment, or nothing.
std::optional<TJpegSegment> MpfIndexSegment(std::span<const uint8_t> data,
                                            const TJpegLayout& layout);

// The index as it reads once `edits` are made to the first image's segments (none of which
// touches the index): each image behind the first moves by what the edits between the index and
// that image add, the first image's size by what they all add; an entry that points at no image
// (past the data's end, into a segment the edits replace) stays as it is. Nothing when the index
// does not read, or when the edits change nothing it holds.
std::optional<TSegmentEdit> RepointedMpfIndex(std::span<const uint8_t> data,
                                              const TJpegSegment& index,
                                              std::span<const TSegmentEdit> edits);

}  // namespace pictavo
