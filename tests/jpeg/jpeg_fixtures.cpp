/*
 * Test helpers for the JPEG tests. Each test gets a scratch folder where shell commands run, and
 * one long-lived exiftool process that is started on first use. Fixtures are built here: PNM
 * pictures written and read, cjpeg output split into its JFIF header and coded data, and JPEG
 * segments, Photoshop resource blocks and IPTC datasets assembled in big-endian form. TScratch
 * owns both the folder and the exiftool process, and it stops exiftool before it deletes the
 * folder that exiftool is working in.
 */
#include "jpeg/jpeg_fixtures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "control/formats/jpeg/jpeg_segments.h"
#include "support/mpf_fixture.h"

namespace pictavo::jpegtest {

// exiftool reading its arguments from standard input, a line each, and answering each "-execute"
// with the command's output and "{ready}".
class TExifToolProcess {
 public:
  // Two pipes connect the process: the child reads to[0] as standard input and writes from[1] as
  // standard output. With "-stay_open True" and "-@ -", exiftool keeps reading argument lines from
  // that input. If chdir or exec fails, the child exits with 127, so the first Run sees end of
  // file and throws "exiftool ended".
  explicit TExifToolProcess(const std::string& dir) {
    int to[2], from[2];
    // Closed on exec, so that no other program the tests start holds the process's pipes.
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    const char* argv[] = {"exiftool", "-stay_open", "True", "-@", "-", nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // Descriptors made by dup2 do not carry close-on-exec, so exiftool keeps these two. The
      // originals still need closing, which the next line does.
      dup2(to[0], 0);
      dup2(from[1], 1);
      for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
      if (chdir(dir.c_str()) == 0) execvp(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    // The parent drops the child's ends of the pipes. Once exiftool exits, a read on out_ then
    // returns 0 instead of blocking for ever.
    close(to[0]);
    close(from[1]);
    if (pid_ < 0) throw std::runtime_error("fork failed");
    in_ = to[1];
    out_ = from[0];
  }
  // The destructor asks exiftool to quit and closes its input. It then reads until end of file,
  // which is when exiftool closes its output, and reaps the process so it is not left as a zombie.
  ~TExifToolProcess() {
    Send("-stay_open\nFalse\n");
    close(in_);
    char buffer[4096];
    while (read(out_, buffer, sizeof buffer) > 0) {
    }
    close(out_);
    waitpid(pid_, nullptr, 0);
  }
  TExifToolProcess(const TExifToolProcess&) = delete;
  TExifToolProcess& operator=(const TExifToolProcess&) = delete;

  // Each argument goes on its own line, so an argument may contain blanks. For example,
  // {"-s3","-EXIF:Artist","a.jpg"} sends "-s3\n-EXIF:Artist\na.jpg\n-execute\n", the reply
  // "Ann\n{ready}\n" comes back, and "Ann\n" is returned.
  std::string Run(const std::vector<std::string>& arguments) {
    std::string command;
    for (const std::string& argument : arguments) {
      // Quiet, exiftool does not say it is ready either, and the call would wait for ever.
      if (argument == "-q") throw std::invalid_argument("exiftool -q answers no command");
      command += argument + "\n";
    }
    Send(command + "-execute\n");
    constexpr std::string_view kReady = "{ready}\n";
    std::string out;
    char buffer[65536];
    // A read can split the marker across chunks, so the check is made on all the text gathered so
    // far.
    while (!out.ends_with(kReady)) {
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("exiftool ended");
      out.append(buffer, static_cast<size_t>(n));
    }
    out.resize(out.size() - kReady.size());
    return out;
  }

 private:
  // write may accept only part of the text, so the loop continues from where the last write
  // stopped.
  void Send(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = write(in_, text.data() + at, text.size() - at);
      if (n <= 0) throw std::runtime_error("exiftool does not listen");
      at += static_cast<size_t>(n);
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

// mkdtemp replaces the XXXXXX in place, which is why it writes through pattern.data().
TScratch::TScratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-jpeg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

// The member is mutable, so a const TScratch can still start the process lazily on first use.
TExifToolProcess& TScratch::ExifTool() const {
  if (!exiftool_) exiftool_ = std::make_unique<TExifToolProcess>(dir_);
  return *exiftool_;
}

// exiftool runs inside dir_, so it is stopped before the folder is removed. A failure to remove
// the folder is ignored.
TScratch::~TScratch() {
  exiftool_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string Shell(const TScratch& scratch, const std::string& command) {
  std::string full = "cd '" + scratch.Dir() + "' && " + command;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  std::string out;
  char buffer[4096];
  // All the output is read before pclose, since pclose waits for the command to finish. Any
  // nonzero exit status makes the call throw.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  if (status != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

std::string ExifTool(const TScratch& scratch, const std::vector<std::string>& arguments) {
  return scratch.ExifTool().Run(arguments);
}

// The string is split on whitespace only, so no argument can contain a blank. Quote characters are
// passed to exiftool literally.
std::string ExifTool(const TScratch& scratch, const std::string& arguments) {
  std::istringstream words(arguments);
  std::vector<std::string> split;
  for (std::string word; words >> word;) split.push_back(word);
  return ExifTool(scratch, split);
}

// The camera script edits note.jpg and uses thumb.jpg as the thumbnail. The result is renamed only
// when another file name is asked for.
void MakeCameraFile(const TScratch& scratch, const velmora::test::TCameraBlock& block,
                    const std::string& file) {
  const std::string script = velmora::test::CameraBlockScript(block);
  WriteBytes(scratch.Path("camera.py"), std::vector<uint8_t>(script.begin(), script.end()));
  Shell(scratch,
        "convert rose: -strip note.jpg && convert rose: -resize 16x12 -strip thumb.jpg && "
        "python3 camera.py" +
            (file == "note.jpg" ? "" : " && mv note.jpg '" + file + "'"));
}

namespace {

// Next header number of a PNM file, skipping white space and comments.
int HeaderNumber(const std::vector<uint8_t>& bytes, size_t& pos) {
  // This skips whitespace and '#' comments that run to the end of the line. If no digits follow,
  // it returns 0.
  while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
    if (bytes[pos] == '#')
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    else
      ++pos;
  }
  int value = 0;
  while (pos < bytes.size() && std::isdigit(bytes[pos])) value = value * 10 + (bytes[pos++] - '0');
  return value;
}

}  // namespace

TPnm ReadPnm(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
    throw std::runtime_error("not a binary PNM file");
  TPnm pnm;
  pnm.Channels = bytes[1] == '5' ? 1 : 3;
  size_t pos = 2;
  pnm.Width = HeaderNumber(bytes, pos);
  pnm.Height = HeaderNumber(bytes, pos);
  // The maximum sample value is read and then ignored, so samples are taken to be one byte each.
  // The ++pos that follows skips the single whitespace byte before the pixels.
  HeaderNumber(bytes, pos);
  ++pos;
  // For example, a 4 x 2 P6 picture needs 4 * 2 * 3 = 24 pixel bytes after the header.
  size_t size = static_cast<size_t>(pnm.Width) * pnm.Height * pnm.Channels;
  if (pos + size > bytes.size()) throw std::runtime_error("PNM file cut short");
  pnm.Pixels.assign(bytes.begin() + pos, bytes.begin() + pos + size);
  return pnm;
}

void WriteTestPpm(const std::string& path, int width, int height) {
  std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Red rises from 0 to 255 across the width and green down the height, while blue alternates
      // between 200 and 40 in 8-pixel squares. std::max(1, ...) avoids division by zero when the
      // picture is one pixel wide or tall.
      bool block = ((x / 8) + (y / 8)) % 2 == 0;
      bytes.push_back(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)));
      bytes.push_back(static_cast<uint8_t>(y * 255 / std::max(1, height - 1)));
      bytes.push_back(block ? 200 : 40);
    }
  WriteBytes(path, bytes);
}

void Append(TBytes& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void Append(TBytes& out, const TBytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Only the low 16 bits are kept: 0x1234 gives the bytes 12 34, and Long(0x12345678) gives 12 34 56
// 78.
std::string Word(uint32_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}
std::string Long(uint32_t value) {
  return Word(value >> 16) + Word(value);
}

// The length counts its own two bytes and the payload but not the marker, so a 6-byte payload is
// stored with length 8.
TBytes SegmentBytes(uint8_t marker, std::string_view payload) {
  TBytes out = {0xFF, marker};
  Append(out, Word(static_cast<uint32_t>(payload.size() + 2)));
  Append(out, payload);
  return out;
}

// Byte 1 of a segment is its marker, and the payload starts at byte 4, after FF, the marker and
// the two length bytes.
TBytes SegmentsOfKind(const TBytes& file, uint8_t marker, std::string_view signature) {
  TBytes joined;
  for (const TBytes& segment : velmora::test::JpegParts(file).metadata)
    if (segment[1] == marker && segment.size() >= 4 + signature.size() &&
        std::equal(signature.begin(), signature.end(), segment.begin() + 4))
      Append(joined, segment);
  return joined;
}

TBytes TPicture::Whole() const {
  TBytes out = {0xFF, 0xD8};
  Append(out, jfif);
  Append(out, coded);
  return out;
}

TPicture Picture(const TScratch& scratch, const std::string& name, int width, int height) {
  WriteTestPpm(scratch.Path(name + ".ppm"), width, height);
  Shell(scratch, "cjpeg " + name + ".ppm > " + name + ".jpg");
  const velmora::test::TJpegParts parts =
      velmora::test::JpegParts(ReadBytes(scratch.Path(name + ".jpg")));
  // The call throws unless cjpeg wrote exactly one segment before the coded data.
  if (parts.metadata.size() != 1) throw std::runtime_error("cjpeg wrote no JFIF header alone");
  return {parts.metadata.at(0), parts.coded};
}

TBytes ExifSegmentOf(const TScratch& scratch, const TPicture& picture, const std::string& tags) {
  WriteBytes(scratch.Path("exif.jpg"), picture.Whole());
  Shell(scratch, "exiftool -q -overwrite_original " + tags + " exif.jpg");
  // The signature is "Exif" followed by two zero bytes, 6 bytes in all, which is why its length is
  // given explicitly.
  return SegmentsOfKind(ReadBytes(scratch.Path("exif.jpg")), 0xE1, std::string_view("Exif\0\0", 6));
}

std::string ResourceBlock(uint16_t id, std::string_view data, std::string_view name) {
  // The name is stored as a length byte followed by its characters, padded to an even total. An
  // even-length name therefore gets one pad byte: an empty name takes the bytes 00 00.
  std::string out = "8BIM" + Word(id) + static_cast<char>(name.size()) + std::string(name);
  if (name.size() % 2 == 0) out += '\0';
  // The size field holds the unpadded data size; an odd size is followed by one pad byte.
  out += Long(static_cast<uint32_t>(data.size())) + std::string(data);
  if (data.size() % 2 == 1) out += '\0';
  return out;
}

std::string IptcDataSet(uint8_t number, std::string_view value) {
  // Each dataset is the byte 1C, record 2, the dataset number, a two-byte length and the value.
  return std::string("\x1C\x02", 2) + static_cast<char>(number) +
         Word(static_cast<uint32_t>(value.size())) + std::string(value);
}

std::u16string Wide(const std::string& path) {
  return std::filesystem::path(path).u16string();
}

std::vector<uint8_t> SegmentMarkers(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> markers;
  for (const TJpegSegment& segment : ScanJpegSegments(file).Segments)
    markers.push_back(segment.Marker);
  return markers;
}

std::vector<uint8_t> ScanData(const std::vector<uint8_t>& file) {
  TJpegLayout layout = ScanJpegSegments(file);
  // If the segment walk does not end at an SOS marker, the result is empty.
  if (layout.End != TScanEnd::StartOfScan) return {};
  return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(layout.ScanStart),
                              file.end());
}

}  // namespace pictavo::jpegtest
