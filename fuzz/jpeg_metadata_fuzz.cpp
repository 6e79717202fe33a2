// Loads bytes as a JPEG file: header, marker segments, EXIF, IPTC and the quality estimate,
// then rewrites its metadata in memory as OverwriteMetaData would, unchanged and changed, and
// decodes small images. The changed file is read back as a write-back reads it, and written
// over itself unchanged it must stay byte for byte: the next write of a session starts there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/formats/jpeg/jpeg_image.h"
#include "control/formats/jpeg/jpeg_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictavo;
  plat::TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
  TJPEGImageExtra jpeg;
  try {
    jpeg.LoadFromStream(stream);
    // Decoding is bounded by the header's size; keep the fuzzer's runs short.
    if (int64_t{jpeg.GetWidth()} * jpeg.GetHeight() <= (1 << 16)) jpeg.GetBitmap();
    jpeg.Exif.JpegPayload();
    jpeg.FileInfo.ToSegment().APP13Bytes();
    // A write that changes nothing, then a caption and an artist, as the metadata pane writes.
    TJPEGImageExtra::RewrittenFile({data, size}, jpeg.FileInfo, jpeg.Exif);
    jpeg.FileInfo.Caption = "caption";
    jpeg.FileInfo.HasFileInfo = true;
    jpeg.Exif.SetAttribute("Artist", u"artist");
    const std::vector<uint8_t> written =
        TJPEGImageExtra::RewrittenFile({data, size}, jpeg.FileInfo, jpeg.Exif);
    plat::TReadOnlyMemoryStream back(written.data(), static_cast<int64_t>(written.size()));
    TJPEGImageExtra read;
    read.LoadFromStream(back);
    if (TJPEGImageExtra::RewrittenFile(written, read.FileInfo, read.Exif) != written)
      __builtin_trap();
  } catch (const plat::Exception&) {
  }
  TJpegLayout layout = ScanJpegSegments({data, size});
  (void)MetadataInsertionPoint(layout);
  return 0;
}
