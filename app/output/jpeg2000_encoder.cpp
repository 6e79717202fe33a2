#include "app/output/jpeg2000_encoder.h"

#include <malloc.h>
#include <openjpeg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/streams.h"
#include "platform/base/workers.h"
#include "platform/graphics/pixel_access.h"

namespace velmora {

namespace {

// OpenJPEG's own default; lowered for small images, whose smaller side cannot hold them all.
constexpr int kMostResolutions = 6;

[[noreturn]] void RaiseOutOfMemory() {
  throw plat::EOutOfMemory("Out of memory");
}

struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// A grey palette makes one component; every other image red, green and blue.
int ComponentsOf(const plat::TBitmap& bitmap) {
  const int bits = plat::BitsPerPixel(bitmap.PixelFormat());
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  return indexed && plat::IsGreyPalette(bitmap.Palette()) ? 1 : 3;
}

// Memory for one component's samples. The first write to fresh memory costs the kernel far more
// than the write itself (a 12-megapixel component takes tens of thousands of page faults), so
// the block asks for huge pages where the system grants them on request.
OPJ_INT32* SampleMemory(size_t samples) {
  const size_t bytes = samples * sizeof(OPJ_INT32);
  auto* memory = static_cast<OPJ_INT32*>(opj_image_data_alloc(bytes));
  if (memory == nullptr) RaiseOutOfMemory();
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + page - 1) / page * page;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(memory) + bytes) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return memory;
}

// An image to encode, of the bitmap's size, that holds no samples yet.
ImagePtr ImageShell(int width, int height, int components) {
  std::array<opj_image_cmptparm_t, 3> parameters{};
  for (opj_image_cmptparm_t& component : parameters) {
    component.dx = 1;
    component.dy = 1;
    component.w = static_cast<OPJ_UINT32>(width);
    component.h = static_cast<OPJ_UINT32>(height);
    component.prec = 8;
  }
  const OPJ_COLOR_SPACE space = components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
  ImagePtr image(
      opj_image_tile_create(static_cast<OPJ_UINT32>(components), parameters.data(), space));
  if (!image) RaiseOutOfMemory();
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  return image;
}

// An image of the bitmap's size whose samples are still to be written.
ImagePtr EmptyImage(int width, int height, int components) {
  ImagePtr image = ImageShell(width, height, components);
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The image frees every block it holds, also when a later one cannot be had.
  for (int c = 0; c < components; ++c) image->comps[c].data = SampleMemory(plane);
  return image;
}

// Runs work(c) for every component c of an image, each on a thread of the save's own where it
// has threads enough: the components are independent, and the save waits for this work.
void ForEachComponentAtOnce(int components, int threads, const std::function<void(int)>& work) {
  const int lanes = std::clamp(threads, 1, std::max(1, components));
  const auto lane = [&](int first) {
    for (int c = first; c < components; c += lanes) work(c);
  };
  std::vector<std::jthread> helpers;
  for (int first = 1; first < lanes; ++first) helpers.emplace_back(lane, first);
  lane(0);
}

// The digest of an image's samples: the digest of its components' digests, empty where one of
// them is.
QByteArray DigestOfComponents(const std::vector<QByteArray>& digests) {
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  for (const QByteArray& digest : digests) {
    if (digest.isEmpty()) return {};
    hash.addData(digest);
  }
  return hash.result();
}

// Every index a row can hold maps to a colour: indices past a short palette are black.
std::array<plat::TRGBQuad, 256> FullPalette(const plat::TColorTable& palette) {
  std::array<plat::TRGBQuad, 256> full{};
  std::copy_n(palette.begin(), std::min<size_t>(palette.size(), full.size()), full.begin());
  return full;
}

uint8_t ChannelOf(const plat::TRGBQuad& colour, int component) {
  return component == 0 ? colour.rgbRed : component == 1 ? colour.rgbGreen : colour.rgbBlue;
}

uint8_t ChannelOf(plat::TColor colour, int component) {
  return component == 0   ? plat::GetRValue(colour)
         : component == 1 ? plat::GetGValue(colour)
                          : plat::GetBValue(colour);
}

// The bitmap's pixels as the 8-bit samples of OpenJPEG's components (red, green and blue, or
// the grey of a grey palette), one component's row at a time.
class ComponentRows {
 public:
  explicit ComponentRows(const plat::TBitmap& bitmap)
      : bitmap_(bitmap),
        bits_(plat::BitsPerPixel(bitmap.PixelFormat())),
        palette_(FullPalette(bitmap.Palette())) {}

  void Read(int y, int component, uint8_t* samples) const {
    const uint8_t* row = bitmap_.ScanLine(y);
    const int width = bitmap_.Width();
    switch (bits_) {
      case 1:
      case 4:
      case 8:
        for (int x = 0; x < width; ++x)
          samples[x] = ChannelOf(palette_[plat::IndexAt(row, x, bits_)], component);
        break;
      case 24:
      case 32: {
        const int step = bits_ / 8;
        const uint8_t* channel = row + 2 - component;  // blue, green, red in memory
        for (int x = 0; x < width; ++x) samples[x] = channel[x * step];
        break;
      }
      default:  // 15 and 16 bits are rare enough to go through the bitmap's own colour lookup
        for (int x = 0; x < width; ++x) samples[x] = ChannelOf(bitmap_.PixelColor(x, y), component);
    }
  }

 private:
  const plat::TBitmap& bitmap_;
  int bits_;
  std::array<plat::TRGBQuad, 256> palette_;
};

using Stage = TEncodeProgress::Stage;

void Begin(TEncodeProgress* progress, Stage stage) {
  if (progress != nullptr) progress->Begin(stage);
}

// One component of the image written from the bitmap; its samples hashed on the way where a
// digest is asked for, as the bytes they are (the digest ComponentDigestOf takes of them). Stops
// early at a request to stop, which the caller raises.
QByteArray WriteComponent(const ComponentRows& rows, int component, bool digest, opj_image_t& image,
                          TEncodeProgress* progress) {
  opj_image_comp_t& target = image.comps[component];
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  std::vector<uint8_t> samples(target.w);
  const int64_t allRows = int64_t{target.h} * image.numcomps;
  for (OPJ_UINT32 y = 0; y < target.h; ++y) {
    if (progress != nullptr) {
      if (progress->StopRequested()) return {};
      progress->RowsMade(1, allRows);
    }
    rows.Read(static_cast<int>(y), component, samples.data());
    std::copy(samples.begin(), samples.end(), target.data + size_t{target.w} * y);
    if (digest)
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(samples.data()),
                                  static_cast<qsizetype>(samples.size())));
  }
  return digest ? hash.result() : QByteArray();
}

// The bitmap's pixels as OpenJPEG's 8-bit components, each written on a thread of its own; with
// digest, also the digest of the samples (DigestOf's), taken while they pass by.
ImagePtr ImageOf(const plat::TBitmap& bitmap, int threads, QByteArray* digest,
                 TEncodeProgress* progress) {
  ImagePtr image = EmptyImage(bitmap.Width(), bitmap.Height(), ComponentsOf(bitmap));
  const ComponentRows rows(bitmap);
  std::vector<QByteArray> digests(image->numcomps);
  ForEachComponentAtOnce(static_cast<int>(image->numcomps), threads, [&](int c) {
    digests[c] = WriteComponent(rows, c, digest != nullptr, *image, progress);
  });
  if (digest != nullptr) *digest = DigestOfComponents(digests);
  return image;
}

// Columns left to right - 1 of rows top to bottom - 1.
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const Area&) const = default;
};

Area WholeOf(const opj_image_t& image) {
  return {0, 0, static_cast<int>(image.x1), static_cast<int>(image.y1)};
}

int ResolutionsFor(int width, int height) {
  const int smaller = std::min(width, height);
  int resolutions = kMostResolutions;
  while (resolutions > 1 && (1 << (resolutions - 1)) > smaller) --resolutions;
  return resolutions;
}

// Lossless and lossy files both take the reversible wavelet: a lossy file is the lossless code
// stream cut to the rate's share of the raw samples (20: a fifth), so it is never larger than the
// lossless file, a lower rate never gives a larger one, and a picture that needs less than its
// share even without loss is stored whole. The irreversible wavelet, about half a decibel
// sharper at the same size, could come out larger than the lossless file of a picture that
// compresses well.
opj_cparameters_t ParametersFor(const opj_image_t& image, int32_t rate) {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  parameters.irreversible = 0;
  // A ratio of 0 asks OpenJPEG for every bit.
  parameters.tcp_rates[0] =
      rate == TJpeg2000Encoder::kLosslessRate ? 0.0f : 100.0f / static_cast<float>(rate);
  parameters.tcp_mct = image.numcomps == 3 ? 1 : 0;
  parameters.numresolution = ResolutionsFor(static_cast<int>(image.x1), static_cast<int>(image.y1));
  parameters.cblockw_init = 64;
  parameters.cblockh_init = 64;
  parameters.prog_order = OPJ_LRCP;
  return parameters;
}

struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;

// What OpenJPEG and our stream said while encoding, for the one message a failure raises.
struct Report {
  std::string errors;
  std::string warnings;
  std::exception_ptr stream_failure;

  static void Append(std::string& to, const char* message) {
    std::string text(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    if (!to.empty()) to += ' ';
    to += text;
  }
  static void OnError(const char* message, void* report) {
    Append(static_cast<Report*>(report)->errors, message);
  }
  static void OnWarning(const char* message, void* report) {
    Append(static_cast<Report*>(report)->warnings, message);
  }

  [[noreturn]] void Raise() const {
    if (stream_failure) std::rethrow_exception(stream_failure);
    if (!errors.empty()) throw EJpeg2000Error(errors);
    if (!warnings.empty()) throw EJpeg2000Error(warnings);
    throw EJpeg2000Error("JPEG 2000 encoding failed");
  }
  void Check(OPJ_BOOL ok) const {
    if (!ok) Raise();
  }
};

// OpenJPEG's stream callbacks over one of our streams. No exception may cross OpenJPEG's C
// frames: a failure is kept in the report and reported as OpenJPEG's failure value.
struct Sink {
  plat::TStream& out;
  Report& report;

  template <typename Result, typename Action>
  Result Guarded(Action action, Result failure) {
    try {
      return action();
    } catch (...) {
      if (!report.stream_failure) report.stream_failure = std::current_exception();
      return failure;
    }
  }
  static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* sink) {
    Sink& self = *static_cast<Sink*>(sink);
    return self.Guarded(
        [&] {
          self.out.WriteBuffer(buffer, static_cast<int64_t>(count));
          return count;
        },
        static_cast<OPJ_SIZE_T>(-1));
  }
  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* sink) {
    Sink& self = *static_cast<Sink*>(sink);
    return self.Guarded(
        [&] {
          self.out.Seek(count, plat::SeekOrigin::Current);
          return count;
        },
        OPJ_OFF_T{-1});
  }
  static OPJ_BOOL Seek(OPJ_OFF_T position, void* sink) {
    Sink& self = *static_cast<Sink*>(sink);
    return self.Guarded(
        [&] {
          self.out.Seek(position, plat::SeekOrigin::Begin);
          return OPJ_BOOL{OPJ_TRUE};
        },
        OPJ_BOOL{OPJ_FALSE});
  }
};

StreamPtr StreamInto(Sink& sink) {
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) RaiseOutOfMemory();
  opj_stream_set_user_data(stream.get(), &sink, nullptr);
  opj_stream_set_write_function(stream.get(), &Sink::Write);
  opj_stream_set_skip_function(stream.get(), &Sink::Skip);
  opj_stream_set_seek_function(stream.get(), &Sink::Seek);
  return stream;
}

// A codec of ours reports into report, so that no message goes to the terminal.
CodecPtr Reporting(opj_codec_t* created, Report& report) {
  CodecPtr codec(created);
  if (!codec) RaiseOutOfMemory();
  opj_set_error_handler(codec.get(), &Report::OnError, &report);
  opj_set_warning_handler(codec.get(), &Report::OnWarning, &report);
  return codec;
}

OPJ_CODEC_FORMAT CodecFormatOf(int32_t format) {
  return format == kJp2Format ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
}

CodecPtr CodecFor(int32_t format, Report& report) {
  return Reporting(opj_create_compress(CodecFormatOf(format)), report);
}

ImagePtr ImageToEncode(const plat::TBitmap& bitmap, int threads, QByteArray* digest,
                       TEncodeProgress* progress) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
    throw plat::EInvalidGraphicOperation("No image to encode");
  return ImageOf(bitmap, threads, digest, progress);
}

// OpenJPEG takes the image's samples over and frees them with the codec.
void EncodeImage(opj_image_t& image, int32_t format, int32_t rate, int threads,
                 plat::TStream& out) {
  Report report;
  Sink sink{out, report};
  opj_cparameters_t parameters = ParametersFor(image, rate);
  CodecPtr codec = CodecFor(format, report);
  StreamPtr stream = StreamInto(sink);
  report.Check(opj_codec_set_threads(codec.get(), threads));
  report.Check(opj_setup_encoder(codec.get(), &parameters, &image));
  report.Check(opj_start_compress(codec.get(), &image, stream.get()));
  report.Check(opj_encode(codec.get(), stream.get()));
  report.Check(opj_end_compress(codec.get(), stream.get()));
}

// The raw samples' bytes a lossy rate allows: rate per cent of them.
int64_t ShareOf(const opj_image_t& image, int32_t rate) {
  return int64_t{image.x1} * image.y1 * image.numcomps * rate / 100;
}

// OpenJPEG's read callbacks over the bytes from start to the end of one of our streams.
struct Source {
  plat::TStream& stream;
  int64_t start = 0;
  int64_t size = 0;
  int64_t position = 0;

  Source(plat::TStream& from, int64_t first)
      : stream(from), start(first), size(std::max<int64_t>(0, from.Size() - first)) {}

  static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* source) {
    Source& self = *static_cast<Source*>(source);
    const int64_t wanted = std::min(static_cast<int64_t>(count), self.size - self.position);
    if (wanted <= 0) return static_cast<OPJ_SIZE_T>(-1);
    self.stream.Seek(self.start + self.position, plat::SeekOrigin::Begin);
    const int64_t read = self.stream.Read(buffer, wanted);
    if (read <= 0) return static_cast<OPJ_SIZE_T>(-1);
    self.position += read;
    return static_cast<OPJ_SIZE_T>(read);
  }
  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* source) {
    Source& self = *static_cast<Source*>(source);
    const OPJ_OFF_T target = self.position + count;
    if (target < 0 || target > self.size) return -1;
    self.position = target;
    return count;
  }
  static OPJ_BOOL Seek(OPJ_OFF_T position, void* source) {
    Source& self = *static_cast<Source*>(source);
    if (position < 0 || position > self.size) return OPJ_FALSE;
    self.position = position;
    return OPJ_TRUE;
  }
};

StreamPtr StreamFrom(Source& source) {
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) RaiseOutOfMemory();
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(source.size));
  opj_stream_set_read_function(stream.get(), &Source::Read);
  opj_stream_set_skip_function(stream.get(), &Source::Skip);
  opj_stream_set_seek_function(stream.get(), &Source::Seek);
  return stream;
}

// An area of our own stream decoded again; empty when OpenJPEG cannot read it.
ImagePtr DecodedArea(plat::TStream& from, int64_t start, int32_t format, int threads, Area area) {
  Report report;
  Source source(from, start);
  CodecPtr codec = Reporting(opj_create_decompress(CodecFormatOf(format)), report);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  StreamPtr stream = StreamFrom(source);
  opj_image_t* raw = nullptr;
  const bool read = opj_setup_decoder(codec.get(), &parameters) &&
                    opj_codec_set_threads(codec.get(), threads) &&
                    opj_read_header(stream.get(), codec.get(), &raw);
  ImagePtr image(raw);
  if (!read ||
      !opj_set_decode_area(codec.get(), image.get(), area.left, area.top, area.right,
                           area.bottom) ||
      !opj_decode(codec.get(), stream.get(), image.get()) ||
      !opj_end_decompress(codec.get(), stream.get()))
    return nullptr;
  return image;
}

// Side of the square in the middle of a picture that is decoded first.
constexpr int kProbeSide = 128;

Area MiddleOf(const opj_image_t& image) {
  const Area whole = WholeOf(image);
  const int width = std::min(whole.right, kProbeSide);
  const int height = std::min(whole.bottom, kProbeSide);
  const int left = (whole.right - width) / 2;
  const int top = (whole.bottom - height) / 2;
  return {left, top, left + width, top + height};
}

// A digest of every sample of one component; empty where a sample lies outside 0..255, which no
// picture of ours holds. The samples are hashed as the bytes they are, a quarter of the memory
// OpenJPEG keeps them in.
QByteArray ComponentDigestOf(const opj_image_comp_t& component) {
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  std::array<char, 1 << 16> bytes{};
  const size_t samples = size_t{component.w} * component.h;
  for (size_t start = 0; start < samples; start += bytes.size()) {
    const size_t count = std::min(bytes.size(), samples - start);
    OPJ_INT32 outside = 0;
    for (size_t i = 0; i < count; ++i) {
      const OPJ_INT32 sample = component.data[start + i];
      outside |= sample & ~0xFF;
      bytes[i] = static_cast<char>(sample);
    }
    if (outside != 0) return {};
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(count)));
  }
  return hash.result();
}

// A digest of every sample of an image of ours, empty where one lies outside 0..255: the digest
// a save takes of its picture's samples while it writes them.
QByteArray DigestOf(const opj_image_t& image, int threads) {
  std::vector<QByteArray> digests(image.numcomps);
  ForEachComponentAtOnce(static_cast<int>(image.numcomps), threads,
                         [&](int c) { digests[c] = ComponentDigestOf(image.comps[c]); });
  return DigestOfComponents(digests);
}

// What the check of a lossy stream needs of the picture, taken before the encode changes
// OpenJPEG's samples in place: the middle square's samples as they were and a digest of all
// (taken while the samples were written).
struct Probe {
  int components = 0;
  Area whole;
  Area middle;
  std::vector<std::vector<OPJ_INT32>> middle_samples;  // per component, row after row
  QByteArray digest;
};

Probe ProbeOf(const opj_image_t& image, const QByteArray& digest) {
  Probe probe{static_cast<int>(image.numcomps), WholeOf(image), MiddleOf(image), {}, digest};
  const Area& middle = probe.middle;
  for (int c = 0; c < probe.components; ++c) {
    std::vector<OPJ_INT32>& samples = probe.middle_samples.emplace_back();
    samples.reserve(size_t(middle.right - middle.left) * size_t(middle.bottom - middle.top));
    for (int y = middle.top; y < middle.bottom; ++y) {
      const OPJ_INT32* row = image.comps[c].data + size_t{image.comps[c].w} * y;
      samples.insert(samples.end(), row + middle.left, row + middle.right);
    }
  }
  return probe;
}

// Whether every component of the decoded image holds the samples of exactly the area.
bool Covers(const opj_image_t& decoded, Area area, int components) {
  if (decoded.numcomps != static_cast<OPJ_UINT32>(components)) return false;
  for (int c = 0; c < components; ++c) {
    const opj_image_comp_t& component = decoded.comps[c];
    if (component.x0 != static_cast<OPJ_UINT32>(area.left) ||
        component.y0 != static_cast<OPJ_UINT32>(area.top) ||
        component.w != static_cast<OPJ_UINT32>(area.right - area.left) ||
        component.h != static_cast<OPJ_UINT32>(area.bottom - area.top) || component.data == nullptr)
      return false;
  }
  return true;
}

bool SameMiddle(const opj_image_t& decoded, const Probe& probe) {
  if (!Covers(decoded, probe.middle, probe.components)) return false;
  for (int c = 0; c < probe.components; ++c) {
    const std::vector<OPJ_INT32>& samples = probe.middle_samples[c];
    if (!std::equal(samples.begin(), samples.end(), decoded.comps[c].data)) return false;
  }
  return true;
}

// The picture again, decoded from the lossy stream, when the rate did not cut it; empty when it
// did. OpenJPEG's allocation leaves out a pass that changes a sample only when the share cannot
// hold every such pass, so a stream that does not give the picture back lacks one of them and
// did not fit: it is smaller than the lossless stream, which holds them all and more. An area
// decodes to the samples the whole picture has there, and a cut photo differs almost
// everywhere: its middle tells at a small cost (a 128 x 128 area of a 12-megapixel photo takes
// about a twentieth of its encode). Only where the middle comes back exactly is the whole stream
// decoded and held against the digest; a stream that cannot be read back is kept as it is, as
// without the picture there is nothing to encode without loss.
ImagePtr PictureIfNotCut(plat::TStream& from, int64_t start, int32_t format, int threads,
                         const Probe& probe) {
  // The middle is a few dozen code blocks: handing them to OpenJPEG's threads costs more CPU than
  // it saves (a photo's middle about 1.8 times the CPU of one thread), CPU the encodes beside it
  // want.
  ImagePtr middle = DecodedArea(from, start, format, 1, probe.middle);
  if (!middle || !SameMiddle(*middle, probe)) return nullptr;
  ImagePtr whole = probe.middle == probe.whole
                       ? std::move(middle)
                       : DecodedArea(from, start, format, threads, probe.whole);
  if (!whole || !Covers(*whole, probe.whole, probe.components) ||
      DigestOf(*whole, threads) != probe.digest)
    return nullptr;
  return whole;
}

// An image to encode that takes the decoded image's samples over, made as ImageToEncode makes
// one, so that its stream is byte for byte the stream of the picture it was decoded from.
ImagePtr ImageToEncodeOf(opj_image_t& decoded) {
  ImagePtr image = ImageShell(static_cast<int>(decoded.x1), static_cast<int>(decoded.y1),
                              static_cast<int>(decoded.numcomps));
  for (OPJ_UINT32 c = 0; c < decoded.numcomps; ++c)
    image->comps[c].data = std::exchange(decoded.comps[c].data, nullptr);
  return image;
}

// A lossy stream that was not cut still ends some code blocks before a last pass that adds
// nothing, and the estimate of the flush bytes there can make it a few bytes longer than the
// lossless stream. So when the rate did not cut the picture, the lossless stream decides: a
// picture whose lossless stream fits its share is stored without loss, any other keeps the
// smaller of the two streams (the boxes of a JP2 file can take a cut stream a few bytes past a
// lossless one just over the share). A picture the rate cuts, almost every photo, takes one
// encode and the decode of a small area. OpenJPEG's image is the only copy of the picture: the
// lossless stream is encoded from the decode that matched it. The lossy stream goes straight
// into out, from its position on, and is read back from there: out must be readable, seekable
// and hold nothing past that position.
void EncodeLossyInto(ImagePtr image, const QByteArray& digest, int32_t format, int32_t rate,
                     int threads, plat::TStream& out, TEncodeProgress* progress) {
  const int64_t share = ShareOf(*image, rate);
  const Probe probe = ProbeOf(*image, digest);
  const int64_t start = out.Position();
  EncodeImage(*image, format, rate, threads, out);
  image.reset();
  Begin(progress, Stage::Checking);
  // The encode's code-block buffers, freed, would stay resident through the check and the flush
  // while the encodes beside this one are at their largest.
  ::malloc_trim(0);
  const ImagePtr picture = PictureIfNotCut(out, start, format, threads, probe);
  if (!picture) return;
  const int64_t lossy = out.Size() - start;
  plat::TMemoryStream lossless;
  EncodeImage(*ImageToEncodeOf(*picture), format, TJpeg2000Encoder::kLosslessRate, threads,
              lossless);
  if (lossless.Size() > share && lossy <= lossless.Size()) return;
  out.Seek(start, plat::SeekOrigin::Begin);
  out.SetSize(start);
  out.WriteBuffer(lossless.Bytes().data(), lossless.Size());
}

// OpenJPEG's samples of a picture and, for a lossy rate, the digest its check needs of them; the
// encode is told to begin once they are made.
struct Samples {
  ImagePtr image;
  QByteArray digest;
};

Samples SamplesAt(const plat::TBitmap& bitmap, int32_t rate, int threads,
                  TEncodeProgress* progress) {
  Begin(progress, Stage::Samples);
  Samples samples;
  const bool lossy = rate != TJpeg2000Encoder::kLosslessRate;
  samples.image = ImageToEncode(bitmap, threads, lossy ? &samples.digest : nullptr, progress);
  // Also where samples cut short by a request to stop go no further.
  Begin(progress, Stage::Encoding);
  return samples;
}

// The picture's stream at `rate` into out, which must be readable and seekable for a lossy
// rate: lossless as it comes, lossy through the check above.
void EncodeAtRate(Samples samples, int32_t format, int32_t rate, int threads, plat::TStream& out,
                  TEncodeProgress* progress) {
  if (rate == TJpeg2000Encoder::kLosslessRate)
    return EncodeImage(*samples.image, format, rate, threads, out);
  EncodeLossyInto(std::move(samples.image), samples.digest, format, rate, threads, out, progress);
}

[[noreturn]] void RaiseUnsupported(const std::string& what) {
  throw EJpeg2000Error("Unsupported JPEG 2000 format: " + what);
}

// ASCII only: the locale Qt sets must not decide which extensions we accept.
bool SameLetters(const std::string& text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
  });
}

}  // namespace

void TEncodeProgress::Begin(Stage stage) {
  if (stop_) throw EJpeg2000Stopped("The save was cancelled");
  percent_ = 0;
  rows_ = 0;
  if (listener_) listener_(stage, 0);
}

void TEncodeProgress::RowsMade(int64_t rows, int64_t total) {
  const int64_t made = rows_ += rows;
  const int percent =
      static_cast<int>(std::min<int64_t>(100, made * 100 / std::max<int64_t>(1, total)));
  int told = percent_;
  // One thread tells each percent, whichever reaches it first.
  while (percent > told) {
    if (percent_.compare_exchange_weak(told, percent)) {
      if (listener_) listener_(Stage::Samples, percent);
      return;
    }
  }
}

TJpeg2000Encoder::TJpeg2000Encoder() : threads_(plat::WorkerCount()) {}

void TJpeg2000Encoder::SetBitmap(plat::THandle& bitmap) {
  const std::shared_ptr<plat::TBitmap> image = plat::BitmapOfHandle(bitmap);
  if (!image) throw plat::EInvalidGraphic("Invalid bitmap handle");
  bitmap_ = *image;
}

void TJpeg2000Encoder::SetRate(int32_t rate) {
  rate_ = std::clamp(rate, 1, kLosslessRate);
}

int32_t TJpeg2000Encoder::FormatOfExtension(const std::string& extension) {
  if (SameLetters(extension, "jp2")) return kJp2Format;
  if (SameLetters(extension, "jpc")) return kCodestreamFormat;
  RaiseUnsupported(extension);
}

void TJpeg2000Encoder::SetThreads(int threads) {
  threads_ = std::max(1, threads);
}

void TJpeg2000Encoder::SaveFile(int32_t& format, const std::string& path) {
  if (format != kJp2Format && format != kCodestreamFormat) RaiseUnsupported(std::to_string(format));
  TEncodeProgress* progress = progress_.get();
  Samples samples = SamplesAt(bitmap_, rate_, threads_, progress);
  // OpenJPEG holds its own samples now: the picture need not stay for the length of the encode.
  bitmap_ = plat::TBitmap();
  plat::WriteFileReplacing(path, [&](plat::TStream& out) {
    EncodeAtRate(std::move(samples), format, rate_, threads_, out, progress);
    // Inside the write: a stop requested up to here leaves the file as it was.
    Begin(progress, Stage::Writing);
  });
}

size_t TJpeg2000Encoder::SampleBytes() const {
  return static_cast<size_t>(bitmap_.Width()) * static_cast<size_t>(bitmap_.Height()) *
         static_cast<size_t>(ComponentsOf(bitmap_));
}

void TJpeg2000Encoder::Encode(int32_t format, plat::TStream& out) const {
  // out may be any stream: the check reads its stream back from memory.
  plat::TMemoryStream stream;
  TEncodeProgress* progress = progress_.get();
  EncodeAtRate(SamplesAt(bitmap_, rate_, threads_, progress), format, rate_, threads_, stream,
               progress);
  out.WriteBuffer(stream.Bytes().data(), stream.Size());
}

}  // namespace velmora
