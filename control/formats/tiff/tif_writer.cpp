// Encoding a bitmap into a TIFF page and writing pages as little-endian directories.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include "control/formats/bmp/bmpimage.h"
#include "control/formats/support/icutils.h"
#include "control/formats/tiff/ccitt.h"
#include "control/formats/tiff/tif_image.h"
#include "control/formats/tiff/tiff_file.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/channel_order.h"
#include "platform/graphics/pixel_access.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/resolution.h"

namespace pictavo {

// One directory entry; values that do not fit in the entry go to `data` and are written after
// the directory, the entry then pointing at them.
struct TOutEntry {
  TOutEntry(uint16_t t, uint16_t ty, uint32_t n, uint32_t v = 0)
      : tag(t), type(ty), count(n), value(v) {}
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
  std::vector<uint8_t> data;
  int64_t valuePosition = 0;
};

namespace {

constexpr plat::TRGBQuad kBlack{0, 0, 0, 0};
constexpr plat::TRGBQuad kWhite{255, 255, 255, 0};

bool IsBlackWhitePalette(const plat::TColorTable& p) {
  return p.size() >= 2 &&
         ((p[0] == kBlack && p[1] == kWhite) || (p[0] == kWhite && p[1] == kBlack));
}

// A 4-bit grey sample stands for a multiple of 17: a 4-bit grey palette with other levels is
// written as a palette page, which keeps them.
bool GreySamplesHoldPalette(plat::TPixelFormat format, const plat::TColorTable& palette) {
  return format != plat::TPixelFormat::pf4bit ||
         std::all_of(palette.begin(), palette.end(),
                     [](const plat::TRGBQuad& entry) { return entry.rgbRed % 17 == 0; });
}

// The level each index of a grey palette stands for; indices past a short palette are black.
plat::TIndexMap GreyLevels(const plat::TColorTable& palette) {
  plat::TIndexMap levels{};
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = plat::PaletteEntryAt(palette, i).rgbRed;
  return levels;
}

// Each byte of a 4-bit grey row (two indices) as the byte of the two 4-bit levels they stand for.
plat::TIndexMap FourBitGreyBytes(const plat::TIndexMap& levels) {
  plat::TIndexMap bytes{};
  for (size_t b = 0; b < bytes.size(); ++b)
    bytes[b] = static_cast<uint8_t>((levels[b >> 4] & 0xF0) | (levels[b & 15] >> 4));
  return bytes;
}

// Each byte of a 1-bit row (eight indices) as the four bytes of a 4-bit row holding them.
std::array<std::array<uint8_t, 4>, 256> OneBitAsFourBit() {
  std::array<std::array<uint8_t, 4>, 256> bytes{};
  for (size_t b = 0; b < bytes.size(); ++b)
    for (int i = 0; i < 4; ++i)
      bytes[b][i] = static_cast<uint8_t>(((b >> (7 - 2 * i)) & 1) << 4 | ((b >> (6 - 2 * i)) & 1));
  return bytes;
}

// Indices of a 1-bit row widened to a 4-bit row of (width + 1) / 2 bytes.
void WidenOneBitRow(const uint8_t* line, size_t width, std::vector<uint8_t>& row) {
  static const auto kWidened = OneBitAsFourBit();
  row.assign((width + 1) / 2, 0);
  const size_t whole = width / 8;
  for (size_t i = 0; i < whole; ++i) std::copy_n(kWidened[line[i]].data(), 4, &row[4 * i]);
  // The last byte's bits past the row's end are not the picture's.
  for (size_t x = 8 * whole; x < width; ++x)
    plat::SetIndexAt(row.data(), x, 4, plat::IndexAt(line, x, 1));
}

// Each byte through a table.
void MapBytes(const uint8_t* in, size_t count, const plat::TIndexMap& map, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = map[in[i]];
}

// Little-endian values into a growing file.
class TOut {
 public:
  explicit TOut(plat::TStream& s) : s_(s) {}
  int64_t Position() { return s_.Position(); }
  void U16(uint16_t v) { Bytes({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  void U32(uint32_t v) {
    Bytes({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
           static_cast<uint8_t>(v >> 24)});
  }
  void Bytes(std::initializer_list<uint8_t> b) {
    s_.WriteBuffer(b.begin(), static_cast<int64_t>(b.size()));
  }
  void Bytes(const uint8_t* p, size_t n) { s_.WriteBuffer(p, static_cast<int64_t>(n)); }
  void Bytes(const std::vector<uint8_t>& b) { Bytes(b.data(), b.size()); }
  void Patch32(int64_t at, uint32_t v) {
    int64_t here = s_.Position();
    s_.SetPosition(at);
    U32(v);
    s_.SetPosition(here);
  }
  // Keeps every block that follows on an even offset.
  void AlignWord() {
    if (s_.Position() & 1) Bytes({0});
  }

 private:
  plat::TStream& s_;
};

void AppendLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TOutEntry Inline(uint16_t tag, uint16_t type, uint32_t value) {
  return {tag, type, 1, value};
}

// Values of four bytes or less sit in the entry itself, as the format requires.
TOutEntry Blob(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes) {
  TOutEntry e(tag, type, count);
  if (bytes.size() <= 4) {
    for (size_t i = 0; i < bytes.size(); ++i) e.value |= uint32_t{bytes[i]} << (8 * i);
  } else {
    e.data = std::move(bytes);
  }
  return e;
}

TOutEntry Values(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values) {
  std::vector<uint8_t> bytes;
  // RATIONAL values are written as their two LONG halves.
  int size = type == kTypeRational ? 4 : static_cast<int>(TypeSize(type));
  for (uint32_t v : values) AppendLE(bytes, v, size);
  uint32_t count = static_cast<uint32_t>(type == kTypeRational ? values.size() / 2 : values.size());
  return Blob(tag, type, count, std::move(bytes));
}

uint32_t Dpi(int32_t dpi) {
  return static_cast<uint32_t>(std::clamp(dpi, 0, 4294967));
}

constexpr uint16_t kUnitNone = 1;
constexpr uint16_t kUnitInch = 2;
constexpr uint16_t kUnitCentimetre = 3;

// A resolution stated in centimetres is written so, to the hundredth of a dot.
void AddCentimetreEntries(std::vector<TOutEntry>& entries, plat::TPelsPerMetre pels) {
  const auto pels_of = [](int32_t value) { return static_cast<uint32_t>(std::max(value, 0)); };
  entries.push_back(Values(282, kTypeRational, {pels_of(pels.x), 100}));
  entries.push_back(Values(283, kTypeRational, {pels_of(pels.y), 100}));
  entries.push_back(Inline(296, kTypeShort, kUnitCentimetre));
}

// A resolution that gives no size is written as the aspect it stands for without a unit, so
// other programs do not lay the picture out at one dot per inch (or at none).
void AddResolutionEntries(std::vector<TOutEntry>& entries, int32_t x_dpi, int32_t y_dpi,
                          plat::TDensityUnit unit, plat::TPelsPerMetre centimetres) {
  if (unit == plat::TDensityUnit::Centimetre) return AddCentimetreEntries(entries, centimetres);
  const bool sized = plat::DpiPairGivesPhysicalSize(x_dpi, y_dpi);
  const plat::TDpiPair pair =
      sized ? plat::TDpiPair{x_dpi, y_dpi} : plat::AspectOfUnsizedPair(x_dpi, y_dpi);
  const uint32_t x = Dpi(pair.x) * 1000;
  const uint32_t y = Dpi(pair.y) * 1000;
  entries.push_back(Values(282, kTypeRational, {x, 1000}));
  entries.push_back(Values(283, kTypeRational, {y, 1000}));
  entries.push_back(Inline(296, kTypeShort, sized ? kUnitInch : kUnitNone));
}

}  // namespace

void TTIFImage::Assign(const plat::TGraphic& source) {
  const auto* bitmap = dynamic_cast<const plat::TBitmap*>(&source);
  if (bitmap == nullptr) return;
  const plat::TPixelFormat format = bitmap->PixelFormat();
  if (format != plat::TPixelFormat::pf1bit && format != plat::TPixelFormat::pf4bit &&
      format != plat::TPixelFormat::pf8bit && format != plat::TPixelFormat::pf24bit)
    return;
  colourRows_.reset();
  const plat::TColorTable& palette = bitmap->Palette();
  if (format == plat::TPixelFormat::pf24bit) {
    writeKind_ = 3;
  } else if (format == plat::TPixelFormat::pf1bit && IsBlackWhitePalette(palette)) {
    writeKind_ = 0;
  } else if (format != plat::TPixelFormat::pf1bit && plat::IsGreyPalette(palette) &&
             GreySamplesHoldPalette(format, palette)) {
    writeKind_ = 1;
  } else {
    writeKind_ = 2;
  }
  // Only bilevel pages can be coded as fax; the others are written uncompressed then.
  if (Compression != 32773 && (Compression != 4 || writeKind_ != 0)) Compression = 1;

  imageWidth_ = static_cast<uint32_t>(bitmap->Width());
  imageLength_ = static_cast<uint32_t>(bitmap->Height());
  rowsPerStrip_ = imageLength_;
  samplesPerPixel_ = writeKind_ == 3 ? 3 : 1;
  bitsPerSample_.assign(samplesPerPixel_,
                        static_cast<uint16_t>(plat::BitsPerPixel(format) / samplesPerPixel_));
  bigEndian_ = false;
  fillOrder_ = 1;
  predictor_ = 1;
  planarConfiguration_ = 1;
  t4Options_ = 0;
  loadedFromFile_ = false;
  colorMap_.clear();

  const bool zeroIsWhite = writeKind_ == 0 && palette[0] == kWhite;
  switch (writeKind_) {
    case 0:  // the fax codings call the value 0 white, the uncompressed rows call it black
      photometric_ = (Compression == 4) != zeroIsWhite ? 0 : 1;
      break;
    case 1:
      photometric_ = 1;
      break;
    case 2:
      photometric_ = 3;
      break;
    default:
      photometric_ = 2;
  }

  if (writeKind_ == 2) {
    if (format == plat::TPixelFormat::pf1bit) bitsPerSample_[0] = 4;
    // Readers take a map of any other length as no map at all: unused entries stay black.
    const size_t entries = size_t{1} << bitsPerSample_[0];
    colorMap_.assign(3 * entries, 0);
    for (size_t i = 0; i < std::min(palette.size(), entries); ++i) {
      colorMap_[i] = static_cast<uint16_t>(palette[i].rgbRed * 257);
      colorMap_[entries + i] = static_cast<uint16_t>(palette[i].rgbGreen * 257);
      colorMap_[2 * entries + i] = static_cast<uint16_t>(palette[i].rgbBlue * 257);
    }
  }

  plat::TLargeBytes stored;
  if (writeKind_ == 0 && Compression == 4) {
    plat::TMemoryStream strip;
    EncodeGroup4(*bitmap, strip);
    stored.assign(strip.Memory(), strip.Memory() + strip.Size());
  } else if (writeKind_ == 3 && Compression == 1) {
    colourRows_ = plat::TBitmap(*bitmap);
    const uint64_t size = 3 * uint64_t{imageWidth_} * imageLength_;
    data_ = {};
    stored_ = {};
    strips_ = {{0, size, size}};
    return;
  } else {
    const size_t width = imageWidth_;
    // Grey levels from the palette, not the indices: a table made once, left out where every
    // index is its own level (the grey ramp of a scanned page).
    const plat::TIndexMap levels = GreyLevels(palette);
    const bool levelsAreIndices =
        format == plat::TPixelFormat::pf8bit && plat::IsIdentity(levels, 8);
    const plat::TIndexMap fourBitLevels = FourBitGreyBytes(levels);
    std::vector<uint8_t> row;
    for (int y = 0; y < bitmap->Height(); ++y) {
      const uint8_t* line = bitmap->ScanLine(y);
      // Rows the file stores as the bitmap holds them go out without a copy.
      std::span<const uint8_t> bytes;
      if (writeKind_ == 0) {
        bytes = {line, (width + 7) / 8};
      } else if (writeKind_ == 3) {
        row.resize(3 * width);
        plat::SwapRedAndBlue(row.data(), line, width);
        bytes = row;
      } else if (format == plat::TPixelFormat::pf1bit) {  // palette: two indices a byte
        WidenOneBitRow(line, width, row);
        bytes = row;
      } else {
        const size_t count = format == plat::TPixelFormat::pf4bit ? (width + 1) / 2 : width;
        bytes = {line, count};
        if (writeKind_ == 1 && !levelsAreIndices) {
          row.resize(count);
          MapBytes(line, count, format == plat::TPixelFormat::pf4bit ? fourBitLevels : levels,
                   row.data());
          bytes = row;
        }
      }
      if (stored.empty())
        stored.reserve(static_cast<size_t>(PackBitsBound(static_cast<int64_t>(bytes.size()))) *
                       imageLength_);
      if (Compression == 32773) {
        PackBits(stored, bytes.data(), static_cast<int64_t>(bytes.size()));
      } else {  // the block's new bytes are left unset by resize, then copied over
        const size_t at = stored.size();
        stored.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), stored.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
  data_ = std::move(stored);
  stored_ = data_;
  strips_ = {{0, data_.size(), data_.size()}};
}

// Pages read from a file are copied as they are unless their pixels depend on something this
// writer does not put out: another byte order, FillOrder 2, a predictor other than horizontal
// differencing of 8- or 16-bit LZW samples, separate planes, Group 3 options, extra samples, a
// coding or colour model it does not know, or strips the file held only in part. Those are
// decoded and encoded again (or fail as their decoding fails).
bool TTIFImage::MustReencode() const {
  if (!loadedFromFile_) return false;
  const bool knownCoding = Compression == 1 || Compression == 2 || Compression == 4 ||
                           Compression == 5 || Compression == 32773;
  const size_t colourSamples = photometric_ == 2 ? 3 : photometric_ == 5 ? 4 : 1;
  return bigEndian_ || fillOrder_ != 1 || !CopyablePredictor() || planarConfiguration_ != 1 ||
         !knownCoding || photometric_ == 4 || photometric_ > 5 ||
         samplesPerPixel_ != colourSamples ||
         std::any_of(strips_.begin(), strips_.end(),
                     [](const TStrip& s) { return s.available != s.size; });
}

// Horizontal differencing travels with the stored LZW bytes as long as the tag goes with them.
bool TTIFImage::CopyablePredictor() const {
  if (predictor_ == 1) return true;
  const bool wholeBytes = std::all_of(bitsPerSample_.begin(), bitsPerSample_.end(),
                                      [](uint16_t bits) { return bits == 8 || bits == 16; });
  return predictor_ == 2 && Compression == 5 && wholeBytes;
}

int64_t TTIFImage::WriteIFD(plat::TStream& file) const {
  RequirePixelsToWrite(imageWidth_, imageLength_);
  if (!MustReencode()) return WriteDirectory(file);
  TBMPImage pixels;
  AssignTo(pixels);
  TTIFImage page;
  page.Compression = IsFaxCompression(Compression) ? 4 : Compression == 32773 ? 32773 : 1;
  page.Assign(pixels);
  page.XDPI = XDPI;
  page.YDPI = YDPI;
  page.DensityUnit = DensityUnit;
  page.CentimetreDensity = CentimetreDensity;
  page.Exif.CopyFrom(Exif);
  page.FileInfo.CopyFrom(FileInfo);
  return page.WriteDirectory(file);
}

namespace {

// A text in the bytes the EXIF store writes everywhere, with its terminating zero.
TOutEntry Ascii(uint16_t tag, std::string_view name, const std::string& text, bool utf8) {
  const std::string encoded = ExifTextBytes(name, text, utf8);
  std::vector<uint8_t> bytes(encoded.begin(), encoded.end());
  bytes.push_back(0);
  const uint32_t count = static_cast<uint32_t>(bytes.size());
  return Blob(tag, kTypeAscii, count, std::move(bytes));
}

std::optional<uint32_t> Integer(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Integers separated by commas (and "/" within a rational), exactly `count` of them.
std::optional<std::vector<uint32_t>> Integers(const std::string& text, size_t count) {
  std::vector<uint32_t> values;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',' && text[i] != '/') continue;
    std::optional<uint32_t> v = Integer(std::string_view(text).substr(start, i - start));
    if (!v) return std::nullopt;
    values.push_back(*v);
    start = i + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

constexpr size_t kIptcBlockHeader = 18;

// Order in which the values of the entries follow the strips.
int ValueRank(const TOutEntry& e) {
  switch (e.tag) {
    case 279:
      return 1;
    case 282:
      return 2;
    case 283:
      return 3;
    case 320:
      return 4;
    case 34377:
      return 5;
    case 33723:
      return 6;
    default:
      return e.type == kTypeAscii ? 7 : 8;
  }
}

// What the EXIF store adds to a page's directory: its pointer entries (to the EXIF and GPS
// directories) and the bytes that follow the directory (the next-directory link, then those
// directories), with the link's file position.
struct TExifPart {
  std::vector<uint8_t> afterDirectory;
  int64_t nextLinkPosition = 0;
};

uint32_t LittleEndianAt(const uint8_t* bytes, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The store lays its pointer entries out to follow the directory's other entries, at
// `countPosition` with `entries`. They go in among those entries instead (TIFF readers require a
// directory's tags in ascending order, and the carried ones may come after the pointers' tags);
// the directory keeps its size, so every offset the store laid out stays right.
TExifPart ExifPart(const TExif& exif, int64_t countPosition, std::vector<TOutEntry>& entries) {
  plat::TMemoryStream laid;
  TExifPart part;
  int pointers = 0;
  exif.WriteToStream(laid, true, part.nextLinkPosition, pointers,
                     countPosition + 2 + 12 * static_cast<int64_t>(entries.size()));
  const uint8_t* bytes = laid.Memory();
  const size_t pointerBytes = 12 * static_cast<size_t>(pointers);
  for (size_t at = 0; at < pointerBytes; at += 12)
    entries.emplace_back(static_cast<uint16_t>(LittleEndianAt(bytes + at, 2)),
                         static_cast<uint16_t>(LittleEndianAt(bytes + at + 2, 2)),
                         LittleEndianAt(bytes + at + 4, 4), LittleEndianAt(bytes + at + 8, 4));
  part.afterDirectory.assign(bytes + pointerBytes, bytes + laid.Size());
  return part;
}

}  // namespace

// The entries of the first directory the store carries as the data it was read from held them
// (the overlong ones, and those it does not model); the writer's own entries (size, layout,
// resolution) stay.
void TTIFImage::AddCarriedFirstDirectoryEntries(std::vector<TOutEntry>& entries) const {
  if (Exif.Unread) throw plat::EInvalidGraphic(Exif.UnreadReason());
  for (plat::TiffField& field : Exif.FirstDirectoryCarried()) {
    const bool written = std::any_of(entries.begin(), entries.end(),
                                     [&field](const TOutEntry& e) { return e.tag == field.tag; });
    if (!written)
      entries.push_back(Blob(field.tag, field.type, field.count, std::move(field.value)));
  }
}

void TTIFImage::AddMetadataEntries(std::vector<TOutEntry>& entries) const {
  auto text = [this](const char* name) { return Exif.Value(name); };
  for (auto [tag, name] : {std::pair<uint16_t, const char*>{270, "ImageDescription"},
                           {271, "Make"},
                           {272, "Model"},
                           {305, "Software"},
                           {306, "DateTime"},
                           {315, "Artist"},
                           {33432, "Copyright"}})
    if (!text(name).empty()) entries.push_back(Ascii(tag, name, text(name), Exif.ConvertUTF8));
  for (auto [tag, name] :
       {std::pair<uint16_t, const char*>{274, "Orientation"}, {531, "YCbCrPositioning"}})
    if (auto v = Integer(text(name))) entries.push_back(Inline(tag, kTypeShort, *v));
  if (auto v = Integers(text("YCbCrSubSampling"), 2))
    entries.push_back(Values(530, kTypeShort, *v));
  for (auto [tag, name, count] : {std::tuple<uint16_t, const char*, size_t>{318, "WhitePoint", 2},
                                  {319, "PrimaryChromaticities", 6},
                                  {529, "YCbCrCoefficients", 3},
                                  {532, "ReferenceBlackWhite", 6}})
    if (auto v = Integers(text(name), 2 * count)) entries.push_back(Values(tag, kTypeRational, *v));
  AddCarriedFirstDirectoryEntries(entries);

  if (!FileInfo.HasFileInfo) return;
  // The IPTC records go into tag 33723 alone and the Photoshop resources (34377) carry the other
  // blocks: other readers take IPTC found in both places as two sets, the second non-standard.
  TApp14Segment container = FileInfo.ToSegment();
  std::string iptc_block;
  container.Block(0).AppendTo(iptc_block);
  const size_t size = static_cast<size_t>(container.Block(0).DataSize());
  container.Blocks.erase(container.Blocks.begin());
  const std::string resources = container.ResourceBytes();
  if (!resources.empty())
    entries.push_back(Blob(34377, kTypeByte, static_cast<uint32_t>(resources.size()),
                           {resources.begin(), resources.end()}));
  // The block's data follows its 18-byte header ("8BIM", id, name "Caption", size).
  if (size > 0 && iptc_block.size() >= kIptcBlockHeader + size) {
    std::vector<uint8_t> iptc(iptc_block.begin() + kIptcBlockHeader,
                              iptc_block.begin() + kIptcBlockHeader + size);
    iptc.resize((iptc.size() + 3) / 4 * 4, 0);
    entries.push_back(Blob(33723, kTypeLong, static_cast<uint32_t>(iptc.size() / 4), iptc));
  }
}

int64_t TTIFImage::WriteDirectory(plat::TStream& file) const {
  file.Seek(0, plat::SeekOrigin::End);
  TOut out(file);
  out.AlignWord();

  std::vector<uint32_t> bits(bitsPerSample_.begin(), bitsPerSample_.end());
  std::vector<uint32_t> counts;
  for (const TStrip& s : strips_) counts.push_back(static_cast<uint32_t>(s.size));

  std::vector<TOutEntry> entries;
  entries.push_back(Inline(256, kTypeLong, imageWidth_));
  entries.push_back(Inline(257, kTypeLong, imageLength_));
  entries.push_back(Values(258, kTypeShort, bits));
  entries.push_back(Inline(259, kTypeShort, Compression));
  entries.push_back(Inline(262, kTypeShort, photometric_));
  entries.push_back(TOutEntry(273, kTypeLong, static_cast<uint32_t>(strips_.size())));
  entries.push_back(Inline(277, kTypeShort, samplesPerPixel_));
  entries.push_back(Inline(278, kTypeLong, rowsPerStrip_));
  entries.push_back(Values(279, kTypeLong, counts));
  AddResolutionEntries(entries, XDPI, YDPI, DensityUnit, CentimetreDensity);
  entries.push_back(Inline(284, kTypeShort, 1));  // the strips hold whole pixels
  if (predictor_ != 1) entries.push_back(Inline(317, kTypeShort, predictor_));
  if (photometric_ == 3)
    entries.push_back(Values(320, kTypeShort, {colorMap_.begin(), colorMap_.end()}));
  AddMetadataEntries(entries);

  const int64_t countPosition = out.Position();
  const TExifPart exif = ExifPart(Exif, countPosition, entries);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TOutEntry& a, const TOutEntry& b) { return a.tag < b.tag; });
  out.U16(static_cast<uint16_t>(entries.size()));
  for (TOutEntry& e : entries) {
    out.U16(e.tag);
    out.U16(e.type);
    out.U32(e.count);
    e.valuePosition = out.Position();
    out.U32(e.value);
  }
  int64_t nextIfdPosition = exif.nextLinkPosition;
  if (exif.afterDirectory.empty()) {
    nextIfdPosition = out.Position();
    out.U32(0);
  }
  out.Bytes(exif.afterDirectory);
  out.AlignWord();

  auto writeValue = [&out](const TOutEntry& e) {
    if (e.data.empty()) return;
    out.Patch32(e.valuePosition, static_cast<uint32_t>(out.Position()));
    out.Bytes(e.data);
    out.AlignWord();
  };
  auto entry = [&entries](uint16_t tag) -> TOutEntry& {
    return *std::find_if(entries.begin(), entries.end(),
                         [tag](const TOutEntry& e) { return e.tag == tag; });
  };
  writeValue(entry(258));
  std::vector<uint32_t> positions;
  for (const TStrip& s : strips_) {
    positions.push_back(static_cast<uint32_t>(out.Position()));
    if (colourRows_)
      WriteColourRows(file);
    else
      out.Bytes(stored_.data() + s.offset, static_cast<size_t>(s.size));
    out.AlignWord();
  }
  TOutEntry& offsets = entry(273);
  if (positions.size() == 1) {
    out.Patch32(offsets.valuePosition, positions[0]);
  } else {
    for (uint32_t p : positions) AppendLE(offsets.data, p, 4);
    writeValue(offsets);
  }
  std::vector<const TOutEntry*> rest;
  for (const TOutEntry& e : entries)
    if (e.tag != 258 && e.tag != 273) rest.push_back(&e);
  std::stable_sort(rest.begin(), rest.end(), [](const TOutEntry* a, const TOutEntry* b) {
    return ValueRank(*a) < ValueRank(*b);
  });
  for (const TOutEntry* e : rest) writeValue(*e);
  out.AlignWord();
  return nextIfdPosition;
}

void TTIFImage::WriteColourRows(plat::TStream& file) const {
  std::vector<uint8_t> row(3 * size_t{imageWidth_});
  for (int y = 0; y < colourRows_->Height(); ++y) {
    plat::SwapRedAndBlue(row.data(), colourRows_->ScanLine(y), imageWidth_);
    file.WriteBuffer(row.data(), static_cast<int64_t>(row.size()));
  }
}

std::vector<uint8_t> TTIFImage::ColourRowBytes() const {
  plat::TMemoryStream bytes;
  bytes.Reserve(3 * int64_t{imageWidth_} * imageLength_);
  WriteColourRows(bytes);
  return bytes.TakeBytes();
}

void TTIFImage::SaveToStream(plat::TStream& stream) const {
  plat::TWriteWindow file(stream);
  TOut out(file);
  out.Bytes({'I', 'I'});
  out.U16(42);
  out.U32(8);
  WriteIFD(file);
}

}  // namespace pictavo
