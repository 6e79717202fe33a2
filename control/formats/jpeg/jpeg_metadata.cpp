// The metadata segments of the JPEG graphic: reading them at load time (with the quality
// estimate), inserting them when saving, and rewriting them in an existing file.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "control/formats/jpeg/jpeg_image.h"
#include "control/formats/jpeg/jpeg_segments.h"
#include "control/formats/jpeg/mpf_index.h"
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

constexpr std::string_view kPhotoshopHeader("Photoshop 3.0\0", 14);

bool IsPhotoshopSegment(std::span<const uint8_t> data, const TJpegSegment& segment) {
  return segment.Marker == kMarkerAPP13 && PayloadStartsWith(data, segment, kPhotoshopHeader);
}

// The payload of the file's first EXIF segment (what a reader takes), or nothing.
std::span<const uint8_t> OldExifPayload(std::span<const uint8_t> data, const TJpegLayout& layout) {
  for (const TJpegSegment& segment : layout.Segments)
    if (IsExifSegment(data, segment)) return data.subspan(segment.Payload, segment.PayloadSize);
  return {};
}

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What the control reads from a file's Photoshop segments, joined as readers join them (a large
// resource set runs on from one segment into the next): the resource sequence in pieces, the
// modelled blocks among them, and the file info they give.
struct TFileResources {
  std::vector<TResourcePiece> Pieces;
  std::vector<TBIMSegment> Blocks;  // the modelled ones, in file order
  TFileInfo Info;

  // The IPTC datasets as the first resource block of that kind that holds any has them.
  std::string Records() const {
    for (const TBIMSegment& block : Blocks)
      if (block.ID() == kIptcResourceID && !block.Records.empty()) return block.Records;
    return {};
  }
  const TBIMSegment* FirstBlock(uint16_t id) const {
    for (const TBIMSegment& block : Blocks)
      if (block.ID() == id) return &block;
    return nullptr;
  }
};

TFileResources ReadFileResources(std::span<const uint8_t> data, const TJpegLayout& layout) {
  std::vector<uint8_t> joined;
  for (const TJpegSegment& segment : layout.Segments)
    if (IsPhotoshopSegment(data, segment))
      joined.insert(joined.end(), data.begin() + segment.Payload + kPhotoshopHeader.size(),
                    data.begin() + segment.End());
  TFileResources file;
  file.Pieces = SplitResources(joined);
  TApp14Segment container;
  for (const TResourcePiece& piece : file.Pieces) {
    if (!piece.Block) continue;
    TApp14Segment one;
    try {
      one.LoadFromResources(AsBytes(piece.Bytes));
    } catch (const plat::Exception&) {
      continue;  // a block whose content does not read is kept as it stands
    }
    for (TBIMSegment& block : one.Blocks) container.Blocks.push_back(std::move(block));
  }
  file.Info.FromSegment(container);
  if (container.BlockCount() > 0) file.Info.HasFileInfo = true;
  file.Blocks = std::move(container.Blocks);
  return file;
}

std::string IptcRecordsOf(const TFileInfo& info) {
  return info.HasFileInfo ? info.OwnDataSets() : std::string();
}

// True when the records hold a dataset other than those that state the record's form (its
// version, its character set).
bool HoldsAnyField(const std::string& records) {
  const std::vector<plat::IptcDataSet> sets = plat::ReadIptcDataSets(AsBytes(records));
  return std::any_of(sets.begin(), sets.end(), [](const plat::IptcDataSet& set) {
    return !(set.record == kRecord2 && set.number == kRecordVersionDataSet) &&
           !(set.record == kRecord1 && set.number == kCodedCharacterSetDataSet);
  });
}

// A kind of block the file info models that the write changes: the block that takes the place
// of the file's blocks of that kind (in file form, under the name the file gave the first), or
// nothing to remove them.
struct TChangedKind {
  uint16_t ID = 0;
  std::optional<std::string> Block;
};

// A block the control writes fits one segment, as in a new file (ESegmentTooLarge otherwise);
// blocks the file holds as they were may run on over several.
std::string BlockBytes(TBIMSegment block, const TFileResources& file, const char* name) {
  const TBIMSegment* old = file.FirstBlock(block.ID());
  block.Name = old ? old->Name : name;
  TApp14Segment alone;
  alone.Header = kPhotoshopHeader.substr(0, kPhotoshopHeader.size() - 1);
  alone.Blocks.push_back(std::move(block));
  constexpr size_t kMarkerAndLength = 4;
  return alone.APP13Bytes().substr(kMarkerAndLength + kPhotoshopHeader.size());
}

TBIMSegment NewBlock(uint16_t id) {
  TBIMSegment block;
  block.IDHigh = static_cast<uint8_t>(id >> 8);
  block.IDLow = static_cast<uint8_t>(id & 0xFF);
  return block;
}

// The kinds whose content the write changes, each compared with what the control reads of the
// file: the IPTC datasets (merged into the file's), the URL and the copyright flag. A record the
// file lacks that would hold nothing but its form is no change.
std::vector<TChangedKind> ChangedKinds(const TFileResources& file, const TFileInfo& info) {
  std::vector<TChangedKind> changed;
  const std::string read = IptcRecordsOf(file.Info), own = IptcRecordsOf(info);
  if (own != read && (file.FirstBlock(kIptcResourceID) || HoldsAnyField(own))) {
    const std::vector<uint8_t> merged =
        plat::MergedIptcDataSets(AsBytes(file.Records()), AsBytes(read), AsBytes(own));
    const std::string records(merged.begin(), merged.end());
    TBIMSegment iptc = NewBlock(kIptcResourceID);
    iptc.Records = records;
    changed.push_back({kIptcResourceID, records.empty()
                                            ? std::nullopt
                                            : std::optional(BlockBytes(iptc, file, "Caption"))});
  }
  const std::string url = info.HasFileInfo ? info.ImageURL : std::string();
  if (url != file.Info.ImageURL) {
    TBIMSegment block = NewBlock(kImageURLResourceID);
    block.Data = url;
    changed.push_back(
        {kImageURLResourceID,
         url.empty() ? std::nullopt : std::optional(BlockBytes(block, file, "Image URL"))});
  }
  const bool flag = info.HasFileInfo && info.CopyrightFlag;
  if (flag != file.Info.CopyrightFlag) {
    TBIMSegment block = NewBlock(kCopyrightFlagResourceID);
    block.Data = std::string(1, '\x01');
    changed.push_back(
        {kCopyrightFlagResourceID,
         flag ? std::optional(BlockBytes(block, file, "Copyright Flag")) : std::nullopt});
  }
  return changed;
}

// A whole block of odd length lacks the pad byte that brings its data to an even size: readers
// take a block so only where the resources end.
bool LacksPadByte(const TResourcePiece& piece) {
  return piece.Block && piece.Bytes.size() % 2 != 0;
}

// The file's resource sequence with the changed kinds' blocks in place of the file's first of
// their kind (later ones go) and every other piece as the file holds it. A kind the file lacks
// goes behind its last whole block, ahead of bytes that read as none, so readers reach it; a
// block without its pad byte gets it once anything follows, or what follows would start a byte
// early.
std::string ChangedResources(const TFileResources& file, std::vector<TChangedKind> changed) {
  size_t fresh_at = 0;
  for (size_t i = 0; i < file.Pieces.size(); ++i)
    if (file.Pieces[i].Block) fresh_at = i + 1;
  std::string out;
  bool unpadded = false;
  const auto add = [&out, &unpadded](std::string_view bytes, bool lacks_pad) {
    if (bytes.empty()) return;
    if (std::exchange(unpadded, lacks_pad)) out += '\0';
    out += bytes;
  };
  const auto add_block = [&add](std::optional<std::string>& block) {
    add(std::exchange(block, std::nullopt).value_or(""), false);
  };
  const auto add_unplaced = [&add_block, &changed] {
    for (TChangedKind& kind : changed) add_block(kind.Block);
  };
  for (size_t i = 0; i < file.Pieces.size(); ++i) {
    if (i == fresh_at) add_unplaced();
    const TResourcePiece& piece = file.Pieces[i];
    const auto kind = std::find_if(changed.begin(), changed.end(), [&piece](const TChangedKind& k) {
      return piece.Block && k.ID == piece.ID;
    });
    if (kind == changed.end())
      add(piece.Bytes, LacksPadByte(piece));
    else
      add_block(kind->Block);
  }
  add_unplaced();
  return out;
}

// The resource sequence as APP13 segments, split where one is full as large sets are.
std::string PhotoshopSegments(const std::string& resources) {
  constexpr size_t kRoom = kMaxSegmentPayload - kPhotoshopHeader.size();
  std::string out;
  for (size_t at = 0; at < resources.size(); at += kRoom) {
    const std::string_view part = std::string_view(resources).substr(at, kRoom);
    out += "\xFF\xED";
    PutWordBE(out, static_cast<uint32_t>(2 + kPhotoshopHeader.size() + part.size()));
    out += kPhotoshopHeader;
    out += part;
  }
  return out;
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

void AddIfMissing(TExif& exif, std::string_view name, const std::string& value) {
  if (exif.IndexOfName(name) < 0 && !exif.Keeps(name))
    exif.Tags.push_back(std::string(name) + "=" + value);
}

// What of its EXIF block a write makes anew: all of it, or the EXIF directory alone beside an IFD0
// the block already states.
enum class TMadeAnew : uint8_t { Block, ExifDirectory };

// The attributes as a JPEG file states them where `made` is new: readers require of its IFD0 the
// resolution and the chroma positioning, and of its EXIF directory the picture's size; the
// store's own values stay, missing ones are taken from the picture (the resolution as the JFIF
// header gives it, the positioning centred as the codec samples). A store that writes no
// directory gets none.
TExif ExifForJpeg(const TExif& exif, TMadeAnew made, uint16_t x_density, uint16_t y_density,
                  plat::TDensityUnit unit, int width, int height, bool grayscale) {
  TExif out = exif;
  if (exif.JpegPayload().empty() && !ExifPayloadReads(AsBytes(exif.Block))) return out;
  if (made == TMadeAnew::Block) {
    const bool sized = DensityGivesSize(x_density, y_density, unit);
    const bool stated =
        exif.IndexOfName("XResolution") >= 0 || exif.IndexOfName("YResolution") >= 0;
    AddIfMissing(out, "XResolution", (sized ? std::to_string(x_density) : "1") + "/1");
    AddIfMissing(out, "YResolution", (sized ? std::to_string(y_density) : "1") + "/1");
    // Centimetres, inches, or no unit.
    const bool centimetres = sized && unit == plat::TDensityUnit::Centimetre;
    AddIfMissing(out, "ResolutionUnit", centimetres ? "3" : sized || stated ? "2" : "1");
    AddIfMissing(out, "YCbCrPositioning", "1");
  }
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

// The store as `made` anew for the JPEG file `data` states it, with the picture's own size and
// density.
TExif ExifForNewPart(const TExif& exif, TMadeAnew made, std::span<const uint8_t> data) {
  TJPEGImageExtra file;
  plat::TReadOnlyMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
  file.ReadStream(static_cast<int64_t>(data.size()), stream);
  return ExifForJpeg(exif, made, file.GetXDensity(), file.GetYDensity(), file.GetDensityUnit(),
                     file.GetWidth(), file.GetHeight(),
                     file.ColorSpaceKind == kColorSpaceGrayscale);
}

// The store as a write-back over `old_exif` (the file's block, or none) states it. A block that
// reads whole states what the store read of it, save for an EXIF directory the write adds beside
// its IFD0; a file without a block, or with one read only in part, gets a block as complete as a
// saved file's. Readers require of a new directory what they require of a saved file's,
// whichever way it came.
TExif ExifForWriteBack(const TExif& exif, std::span<const uint8_t> old_exif,
                       std::span<const uint8_t> data) {
  if (!ExifPayloadReadsWhole(old_exif)) return ExifForNewPart(exif, TMadeAnew::Block, data);
  if (!ExifPayloadHasExifDirectory(old_exif))
    return ExifForNewPart(exif, TMadeAnew::ExifDirectory, data);
  return exif;
}

}  // namespace

void TJPEGImageExtra::ReadMetadata() {
  const std::vector<uint8_t>& data = *image_->Data;
  TJpegLayout layout = ScanJpegSegments(data);
  // An APP1 cut short fails the load; every other damaged segment just ends the scan.
  if (layout.End == TScanEnd::Truncated && layout.Broken.Marker == kMarkerAPP1)
    JpegShortRead("APP1 segment");
  FileInfo = ReadFileResources(data, layout).Info;
  TQualityStatistics statistics;
  bool exif_read = false;  // readers take the first EXIF segment, as a write-back replaces it
  for (const TJpegSegment& segment : layout.Segments) {
    std::span<const uint8_t> payload(data.data() + segment.Payload, segment.PayloadSize);
    if (segment.Marker == kMarkerAPP1 && !exif_read) {
      TBEMemoryStream stream(std::vector<uint8_t>(payload.begin(), payload.end()));
      bool found = false;
      Exif.ReadFromStream(stream, found, false);
      if (found) ApplyExifResolution();
      exif_read = IsExifSegment(data, segment);
    } else if (segment.Marker == kMarkerDQT) {
      statistics.AddSegment(payload);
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
      ExifForJpeg(Exif, TMadeAnew::Block, GetXDensity(), GetYDensity(), GetDensityUnit(),
                  GetWidth(), GetHeight(), image_->Grayscale),
      AsBytes(Exif.Block),
      Exif.ThumbnailPixels != 0 ? TExifCarry::NewFile : TExifCarry::NewFileWithoutThumbnail);
  if (FileInfo.HasFileInfo) segments += FileInfoSegment(FileInfo);
  std::vector<uint8_t> data = Edited(coded, {{at, at, std::move(segments)}});
  PatchJfifDensity(data, GetXDensity(), GetYDensity(), GetDensityUnit());
  return data;
}

TJpegMetadata TJPEGImageExtra::RewriteFileMetadata(const std::string& path, const TFileInfo& info,
                                                   const TExif& exif) {
  const std::vector<uint8_t> out = RewrittenFile(plat::ReadWholeFile(path), info, exif);
  TJPEGImageExtra written;
  written.Exif.ConvertUTF8 = exif.ConvertUTF8;
  plat::TReadOnlyMemoryStream stream(out.data(), static_cast<int64_t>(out.size()));
  written.ReadStream(static_cast<int64_t>(out.size()), stream);
  plat::WriteFileReplacing(path, [&out](plat::TStream& stream) {
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  });
  return {std::move(written.FileInfo), std::move(written.Exif)};
}

std::vector<uint8_t> TJPEGImageExtra::RewrittenFile(std::span<const uint8_t> data,
                                                    const TFileInfo& info, const TExif& exif) {
  TJpegLayout layout = ScanJpegSegments(data);
  if (layout.End != TScanEnd::StartOfScan) throw plat::EInvalidGraphic("Error");
  if (exif.ChangedOverUnread()) throw EMetadataNotWritable(exif.UnreadReason());
  const std::span<const uint8_t> old_exif = OldExifPayload(data, layout);
  // A write that changes no EXIF value (of the file info alone) leaves the file's block as it is.
  const bool keep_exif =
      exif.KeepsUnreadExif() || (!old_exif.empty() && exif.ReadsAsPayload(old_exif));
  const std::string exif_segment =
      keep_exif ? std::string() : ExifSegment(ExifForWriteBack(exif, old_exif, data), old_exif);
  const TFileResources resources = ReadFileResources(data, layout);
  std::vector<TChangedKind> changed = ChangedKinds(resources, info);
  const bool keep_resources = changed.empty();
  const std::string photoshop_segments =
      keep_resources ? std::string()
                     : PhotoshopSegments(ChangedResources(resources, std::move(changed)));

  // A changed segment takes the place of the file's first of its kind (later Photoshop segments
  // go: the resources are joined into the first), so the file keeps its order; every other
  // segment stays as it is. A kind the file lacks is added where readers look for it, EXIF
  // right behind SOI (and JFIF), the resources behind the other metadata segments, but in front
  // of a multi-picture index, whose offsets to the images behind the first count from it.
  const std::optional<TJpegSegment> index = MpfIndexSegment(data, layout);
  const auto in_front_of_index = [&index](size_t at) {
    return index ? std::min(at, index->Start) : at;
  };
  std::vector<TSegmentEdit> edits;
  bool exif_placed = keep_exif, photoshop_placed = keep_resources;
  for (const TJpegSegment& segment : layout.Segments) {
    if (IsPhotoshopSegment(data, segment) && !keep_resources) {
      edits.push_back({segment.Start, segment.End(),
                       std::exchange(photoshop_placed, true) ? "" : photoshop_segments});
    } else if (IsExifSegment(data, segment) && !exif_placed) {
      edits.push_back({segment.Start, segment.End(), exif_segment});
      exif_placed = true;
    }
  }
  if (!exif_placed) {
    const size_t at = in_front_of_index(MetadataInsertionPoint(layout));
    edits.push_back({at, at, exif_segment});
  }
  if (!photoshop_placed) {
    const size_t at = in_front_of_index(EndOfMetadataSegments(layout));
    edits.push_back({at, at, photoshop_segments});
  }
  if (index)
    if (std::optional<TSegmentEdit> repointed = RepointedMpfIndex(data, *index, edits))
      edits.push_back(std::move(*repointed));
  return Edited(data, std::move(edits));
}

}  // namespace pictavo
