// The metadata segments of the JPEG graphic: reading them at load time (with the quality
// estimate), inserting them when saving, and rewriting them in an existing file.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "control/formats/jpeg/jpeg_image.h"
#include "control/formats/jpeg/jpeg_segments.h"
#include "platform/base/iptc_datasets.h"
#include "platform/base/rounding.h"
#include "platform/base/streams.h"
#include "platform/graphics/resolution.h"

namespace pictavo {

namespace {

// The example tables of the JPEG standard (Annex K, tables K.1 and K.2) in natural order.
constexpr std::array<uint16_t, 64> kLuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint16_t, 64> kChrominanceTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural position of each entry in the zig-zag order a DQT segment stores.
constexpr std::array<uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr double kInchesPerCentimetre = 0.3937007874;

// Ratios of a file's quantisation entries to the reference tables, in percent.
struct TQualityStatistics {
  double Sum = 0;
  double SumOfSquares = 0;
  int Tables = 0;
  bool AllOnes = true;

  // Adds the tables of one DQT segment; a table cut short by the segment's end is left out.
  void AddSegment(std::span<const uint8_t> payload) {
    plat::TByteCursor cursor = JpegCursor(payload);
    while (!cursor.AtEnd()) {
      uint8_t info = cursor.Byte();
      bool wide = (info >> 4) != 0;
      if (cursor.Remaining() < (wide ? 128u : 64u)) return;
      const auto& reference = (info & 1) == 0 ? kLuminanceTable : kChrominanceTable;
      for (int i = 0; i < 64; ++i) {
        uint16_t value = wide ? cursor.Word() : cursor.Byte();
        if (value != 1) AllOnes = false;
        double ratio = value * 100.0 / reference[kZigZag[i]];
        Sum += ratio;
        SumOfSquares += ratio * ratio;
      }
      ++Tables;
    }
  }
};

uint16_t DensityFromExif(const TExif& exif, const char* name, bool centimetres) {
  float value = static_cast<float>(RationalToReal(exif.Value(name)));
  double dpi = centimetres ? value / kInchesPerCentimetre : value;
  return static_cast<uint16_t>(std::clamp<int64_t>(plat::RoundHalfEven(dpi), 0, 65535));
}

std::vector<uint8_t> Spliced(const std::vector<uint8_t>& data, size_t at,
                             const std::string& insert) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + insert.size());
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), insert.begin(), insert.end());
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
  return out;
}

// The units and densities of a JFIF APP0: "JFIF\0", version, then these five bytes.
constexpr size_t kJfifUnitsOffset = 7;

// JFIF's units: none (the pixels' shape), dots per inch, dots per centimetre.
constexpr uint8_t kJfifNoUnit = 0;
constexpr uint8_t kJfifInch = 1;
constexpr uint8_t kJfifCentimetre = 2;

// Whether densities in that unit give a size: any in centimetres, whole dots per inch from 10.
bool DensityGivesSize(uint16_t x, uint16_t y, plat::TDensityUnit unit) {
  return unit == plat::TDensityUnit::Centimetre || plat::DpiPairGivesPhysicalSize(x, y);
}

void PatchJfifDensity(std::vector<uint8_t>& data, uint16_t x, uint16_t y, plat::TDensityUnit unit) {
  for (const TJpegSegment& segment : ScanJpegSegments(data).Segments) {
    if (segment.Marker != kMarkerAPP0 || segment.PayloadSize < kJfifUnitsOffset + 5 ||
        !PayloadStartsWith(data, segment, std::string_view("JFIF\0", 5)))
      continue;
    uint8_t* units = data.data() + segment.Payload + kJfifUnitsOffset;
    // A density that gives no size is written as the aspect it stands for ("no unit"), so other
    // programs do not lay the picture out at one dot per inch.
    const bool sized = DensityGivesSize(x, y, unit);
    if (!sized) {
      const plat::TDpiPair aspect = plat::AspectOfUnsizedPair(x, y);
      x = static_cast<uint16_t>(aspect.x);
      y = static_cast<uint16_t>(aspect.y);
    }
    units[0] = !sized                                   ? kJfifNoUnit
               : unit == plat::TDensityUnit::Centimetre ? kJfifCentimetre
                                                        : kJfifInch;
    units[1] = static_cast<uint8_t>(x >> 8);
    units[2] = static_cast<uint8_t>(x & 0xFF);
    units[3] = static_cast<uint8_t>(y >> 8);
    units[4] = static_cast<uint8_t>(y & 0xFF);
    return;
  }
}

bool IsPhotoshopSegment(std::span<const uint8_t> data, const TJpegSegment& segment) {
  return segment.Marker == kMarkerAPP13 &&
         PayloadStartsWith(data, segment, std::string_view("Photoshop 3.0\0", 14));
}

// The payload of the file's first EXIF segment (what a reader takes), or nothing.
std::span<const uint8_t> OldExifPayload(std::span<const uint8_t> data, const TJpegLayout& layout) {
  for (const TJpegSegment& segment : layout.Segments)
    if (IsExifSegment(data, segment)) return data.subspan(segment.Payload, segment.PayloadSize);
  return {};
}

// What the control reads from a file's Photoshop segments: the file info, and the resource
// blocks as the segments hold them.
struct TResourcesRead {
  TFileInfo Info;
  std::vector<std::string> OtherBlocks;
  std::vector<TBIMSegment> Blocks;  // the modelled ones, in file order

  // The IPTC datasets as the first resource block of that kind that holds any has them.
  std::string Records() const {
    for (const TBIMSegment& block : Blocks)
      if (block.ID() == kIptcResourceID && !block.Records.empty()) return block.Records;
    return {};
  }
};

TResourcesRead PhotoshopResources(std::span<const uint8_t> data, const TJpegLayout& layout) {
  TResourcesRead read;
  for (const TJpegSegment& segment : layout.Segments) {
    if (!IsPhotoshopSegment(data, segment)) continue;
    TApp14Segment container;
    try {
      container.LoadFromAPP13(data.subspan(segment.Payload, segment.PayloadSize));
    } catch (const plat::EReadError&) {
      continue;
    }
    read.Info.FromSegment(container);
    if (container.BlockCount() > 0) read.Info.HasFileInfo = true;
    for (std::string& block : container.OtherBlocks) read.OtherBlocks.push_back(std::move(block));
    for (TBIMSegment& block : container.Blocks) read.Blocks.push_back(std::move(block));
  }
  return read;
}

std::string IptcRecordsOf(const TFileInfo& info) {
  return info.HasFileInfo ? info.OwnDataSets() : std::string();
}

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A copyright flag or URL the file info states as the file did keeps the file's blocks of that
// kind, byte for byte, in place of the file info's (which has none for a flag of false, say).
void KeepUnchangedBlocks(TApp14Segment& resources, const TResourcesRead& file,
                         const TFileInfo& info) {
  std::vector<std::string> kept;
  for (const auto& [id, unchanged] :
       {std::pair{kImageURLResourceID, info.ImageURL == file.Info.ImageURL},
        std::pair{kCopyrightFlagResourceID, info.CopyrightFlag == file.Info.CopyrightFlag}}) {
    if (!unchanged) continue;
    std::erase_if(resources.Blocks, [id](const TBIMSegment& block) { return block.ID() == id; });
    for (const TBIMSegment& block : file.Blocks)
      if (block.ID() == id) kept.push_back(block.Whole);
  }
  resources.OtherBlocks.insert(resources.OtherBlocks.begin(), kept.begin(), kept.end());
}

// The APP13 segment that replaces the file's: the file info's blocks, with the file's IPTC
// datasets kept where the file info leaves them as they were and its copyright flag and URL
// where the file info states them as they were, and the file's other resource blocks. Empty
// when there is nothing to write.
std::string PhotoshopSegment(std::span<const uint8_t> data, const TJpegLayout& layout,
                             const TFileInfo& info) {
  TResourcesRead file = PhotoshopResources(data, layout);
  TApp14Segment resources = info.HasFileInfo ? info.ToSegment() : TApp14Segment();
  resources.Header = "Photoshop 3.0";
  resources.OtherBlocks = std::move(file.OtherBlocks);
  KeepUnchangedBlocks(resources, file, info);
  const std::vector<uint8_t> records = plat::MergedIptcDataSets(
      AsBytes(file.Records()), AsBytes(IptcRecordsOf(file.Info)), AsBytes(IptcRecordsOf(info)));
  if (!records.empty()) {
    if (!info.HasFileInfo) {
      TBIMSegment& iptc = *resources.Blocks.emplace(resources.Blocks.begin());
      iptc.IDHigh = kIptcResourceID >> 8;
      iptc.IDLow = kIptcResourceID & 0xFF;
      iptc.Name = "Caption";
    }
    resources.Blocks.front().Records.assign(records.begin(), records.end());
  }
  if (resources.Blocks.empty() && resources.OtherBlocks.empty()) return {};
  return resources.APP13Bytes();
}

// The end of the metadata segments (APPn and COM) that follow SOI.
size_t EndOfMetadataSegments(const TJpegLayout& layout) {
  size_t end = MetadataInsertionPoint(layout);
  for (const TJpegSegment& segment : layout.Segments) {
    if (segment.Marker == kMarkerSOI) continue;
    const bool metadata = (segment.Marker >= kMarkerAPP0 && segment.Marker <= kMarkerAPP15) ||
                          segment.Marker == kMarkerCOM;
    if (!metadata) break;
    end = std::max(end, segment.End());
  }
  return end;
}

// A byte range of the file and what takes its place (an empty range inserts).
struct TSegmentEdit {
  size_t Start = 0;
  size_t End = 0;
  std::string Replacement;
};

std::vector<uint8_t> Edited(std::span<const uint8_t> data, std::vector<TSegmentEdit> edits) {
  // Insertions go before a segment replaced at the same place.
  std::stable_sort(edits.begin(), edits.end(), [](const TSegmentEdit& a, const TSegmentEdit& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
  });
  std::vector<uint8_t> out;
  out.reserve(data.size());
  size_t pos = 0;
  for (const TSegmentEdit& edit : edits) {
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(edit.Start));
    out.insert(out.end(), edit.Replacement.begin(), edit.Replacement.end());
    pos = edit.End;
  }
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  return out;
}

void AddIfMissing(TExif& exif, std::string_view name, const std::string& value) {
  if (exif.IndexOfName(name) < 0 && !exif.Keeps(name))
    exif.Tags.push_back(std::string(name) + "=" + value);
}

// The attributes as a JPEG file states them: readers require of its IFD0 the resolution and
// the chroma positioning, and of its EXIF directory the picture's size; the store's own values
// stay, missing ones are taken from the picture (the resolution as the JFIF header gives it,
// the positioning centred as the codec samples). A store that writes no directory gets none.
TExif ExifForJpeg(const TExif& exif, uint16_t x_density, uint16_t y_density,
                  plat::TDensityUnit unit, int width, int height, bool grayscale) {
  TExif out = exif;
  if (exif.JpegPayload().empty() && exif.Block.empty()) return out;
  const bool sized = DensityGivesSize(x_density, y_density, unit);
  const bool stated = exif.IndexOfName("XResolution") >= 0 || exif.IndexOfName("YResolution") >= 0;
  AddIfMissing(out, "XResolution", (sized ? std::to_string(x_density) : "1") + "/1");
  AddIfMissing(out, "YResolution", (sized ? std::to_string(y_density) : "1") + "/1");
  // Centimetres, inches, or no unit.
  const bool centimetres = sized && unit == plat::TDensityUnit::Centimetre;
  AddIfMissing(out, "ResolutionUnit", centimetres ? "3" : sized || stated ? "2" : "1");
  AddIfMissing(out, "YCbCrPositioning", "1");
  // The version alone makes no directory.
  const bool has_exif_directory =
      std::any_of(exif.Tags.begin(), exif.Tags.end(), [&exif](const std::string& line) {
        const std::string name = line.substr(0, line.find('='));
        return exif.Lookup(name).IFD == TExifIFD::Exif && name != "ExifVersion";
      });
  const bool keeps_exif_entries = std::any_of(
      exif.Kept.begin(), exif.Kept.end(),
      [&exif](const TExifKeptEntry& kept) { return exif.Lookup(kept.Name).IFD == TExifIFD::Exif; });
  if (has_exif_directory || keeps_exif_entries) {
    AddIfMissing(out, "PixelXDimension", std::to_string(width));
    AddIfMissing(out, "PixelYDimension", std::to_string(height));
    // The components as the frame stores them, the format version the store's values follow,
    // and the colour space every reader takes a picture without a profile to be in.
    AddIfMissing(out, "ComponentsConfiguration", grayscale ? "01,00,00,00" : "01,02,03,00");
    AddIfMissing(out, "FlashPixVersion", "30,31,30,30");
    AddIfMissing(out, "ColorSpace", "1");
  }
  return out;
}

// The store as a block new to `data` states it, with the picture's own size and density: a
// file without EXIF gets a block as complete as a saved file's.
TExif ExifForFileWithout(const TExif& exif, std::span<const uint8_t> data) {
  TJPEGImageExtra file;
  plat::TReadOnlyMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
  file.ReadStream(static_cast<int64_t>(data.size()), stream);
  return ExifForJpeg(exif, file.GetXDensity(), file.GetYDensity(), file.GetDensityUnit(),
                     file.GetWidth(), file.GetHeight(),
                     file.ColorSpaceKind == kColorSpaceGrayscale);
}

}  // namespace

void TJPEGImageExtra::ReadMetadata() {
  FileInfo.Clear();
  const std::vector<uint8_t>& data = *image_->Data;
  TJpegLayout layout = ScanJpegSegments(data);
  // An APP1 cut short fails the load; every other damaged segment just ends the scan.
  if (layout.End == TScanEnd::Truncated && layout.Broken.Marker == kMarkerAPP1)
    JpegShortRead("APP1 segment");
  TQualityStatistics statistics;
  for (const TJpegSegment& segment : layout.Segments) {
    std::span<const uint8_t> payload(data.data() + segment.Payload, segment.PayloadSize);
    switch (segment.Marker) {
      case kMarkerAPP13:
        try {
          TApp14Segment container;
          container.LoadFromAPP13(payload);
          FileInfo.FromSegment(container);
          if (container.BlockCount() > 0) FileInfo.HasFileInfo = true;
        } catch (const plat::Exception&) {
          // A damaged file info leaves what was read so far.
        }
        break;
      case kMarkerAPP1: {
        TBEMemoryStream stream(std::vector<uint8_t>(payload.begin(), payload.end()));
        bool found = false;
        Exif.ReadFromStream(stream, found, false);
        if (found) ApplyExifResolution();
        break;
      }
      case kMarkerDQT:
        statistics.AddSegment(payload);
        break;
      default:
        break;
    }
  }
  if (statistics.Tables == 0) return;
  double n = 64.0 * statistics.Tables;
  double mean = statistics.Sum / n;
  ApproxQualityError = statistics.SumOfSquares / n - mean * mean;
  double q = statistics.AllOnes ? 100 : mean > 100 ? 5000 / mean : (200 - mean) / 2;
  ApproxQuality = q >= 0 && q <= 100 ? static_cast<int>(plat::RoundHalfEven(q)) : 0;
}

// Files without a JFIF resolution take the one their EXIF data gives.
void TJPEGImageExtra::ApplyExifResolution() {
  if (image_->AspectOnly || image_->DensityUnit == plat::TDensityUnit::Centimetre) return;
  try {
    bool centimetres = Exif.Value("ResolutionUnit") == "3";
    if (image_->XDensity == 1) image_->XDensity = DensityFromExif(Exif, "XResolution", centimetres);
    if (image_->YDensity == 1) image_->YDensity = DensityFromExif(Exif, "YResolution", centimetres);
  } catch (const plat::Exception&) {
    image_->XDensity = 0;
    image_->YDensity = 0;
  }
}

// The saved file: the compressed data with APP1 (EXIF) and APP13 (file info) behind the JFIF
// header, whose units and densities carry the resolution. A store that cannot be written fails
// the save rather than being dropped silently.
std::vector<uint8_t> TJPEGImageExtra::FileBytes() const {
  JPEGNeeded();
  if (!image_->Data) return {};
  // A store that does not hold all of its file's EXIF would save the rest of it lost.
  if (Exif.Unread) throw EMetadataNotWritable(Exif.UnreadReason());
  const std::vector<uint8_t>& coded = *image_->Data;
  const size_t at = MetadataInsertionPoint(ScanJpegSegments(coded));
  // A new file carries what the block the store was read from holds beyond it, as a write-back
  // keeps it; the thumbnail only while it shows these pixels.
  std::string segments = ExifSegment(
      ExifForJpeg(Exif, GetXDensity(), GetYDensity(), GetDensityUnit(), GetWidth(), GetHeight(),
                  image_->Grayscale),
      AsBytes(Exif.Block),
      Exif.ThumbnailPixels != 0 ? TExifCarry::NewFile : TExifCarry::NewFileWithoutThumbnail);
  if (FileInfo.HasFileInfo) segments += FileInfoSegment(FileInfo);
  std::vector<uint8_t> data = Spliced(coded, at, segments);
  PatchJfifDensity(data, GetXDensity(), GetYDensity(), GetDensityUnit());
  return data;
}

void TJPEGImageExtra::RewriteFileMetadata(const std::string& path, const TFileInfo& info,
                                          const TExif& exif) {
  std::vector<uint8_t> data = plat::ReadWholeFile(path);
  TJpegLayout layout = ScanJpegSegments(data);
  if (layout.End != TScanEnd::StartOfScan) throw plat::EInvalidGraphic("Error");
  if (exif.ChangedOverUnread()) throw EMetadataNotWritable(exif.UnreadReason());
  const std::span<const uint8_t> old_exif = OldExifPayload(data, layout);
  // A write that changes no EXIF value (of the file info alone) leaves the file's block as it is.
  const bool keep_exif =
      exif.KeepsUnreadExif() || (!old_exif.empty() && exif.ReadsAsPayload(old_exif));
  const std::string exif_segment = keep_exif          ? std::string()
                                   : old_exif.empty() ? ExifSegment(ExifForFileWithout(exif, data))
                                                      : ExifSegment(exif, old_exif);
  const std::string photoshop_segment = PhotoshopSegment(data, layout, info);

  // Each new segment takes the place of the file's first of its kind, so the file keeps its
  // order; a kind the file lacks is added where readers look for it: EXIF right behind SOI (and
  // JFIF), the resources after the other metadata segments.
  std::vector<TSegmentEdit> edits;
  bool exif_placed = keep_exif, photoshop_placed = false;
  for (const TJpegSegment& segment : layout.Segments) {
    if (IsPhotoshopSegment(data, segment)) {
      edits.push_back({segment.Start, segment.End(), photoshop_placed ? "" : photoshop_segment});
      photoshop_placed = true;
    } else if (IsExifSegment(data, segment) && !keep_exif) {
      edits.push_back({segment.Start, segment.End(), exif_placed ? "" : exif_segment});
      exif_placed = true;
    }
  }
  if (!exif_placed) {
    const size_t at = MetadataInsertionPoint(layout);
    edits.push_back({at, at, exif_segment});
  }
  if (!photoshop_placed) {
    const size_t at = EndOfMetadataSegments(layout);
    edits.push_back({at, at, photoshop_segment});
  }
  const std::vector<uint8_t> out = Edited(data, std::move(edits));
  plat::WriteFileReplacing(path, [&out](plat::TStream& stream) {
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  });
}

}  // namespace pictavo
