/*
 * Shared parts of the SANE tests. A single scratch configuration folder, made on first use,
 * replaces SANE_CONFIG_DIR for the whole process; each TSaneConfig rewrites its test.conf for as
 * long as the config exists. ScanimagePnm runs scanimage with the same settings and decodes its
 * P4, P5 or P6 output into a TReferee of packed colours, and ExpectSameImage compares that with
 * the view's image. ScanimageFailure gets the words scanimage prints for a failure. The
 * SaneControl fixture makes the scratch folder before installing the SANE source manager, records
 * the view's acquisition events, and checks on teardown that every memory handle was freed.
 */
#include "scan_sane/sane_fixture.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "control/engine/view/pvimage.h"
#include "platform/graphics/handles.h"
#include "platform/scan/sane_source_manager.h"
#include "support/test_files.h"

namespace velmora_test {

namespace {

using velmora::test::ReadAll;

// Skips white space and '#' comments of a netpbm header, then reads a number.
int HeaderNumber(const std::string& bytes, size_t& at) {
  // Skips white space and comments up to the next token, leaving the position on its first
  // character.
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  // With no digits at the position, the result is 0 and the position is unchanged; otherwise the
  // position ends on the first non-digit.
  int value = 0;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
    value = value * 10 + (bytes[at++] - '0');
  return value;
}

uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) {
  // Red goes in the low byte and blue in the third, the layout that ExpectSameImage compares
  // against PixelColor.
  return r | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}

}  // namespace

// SANE reads SANE_CONFIG_DIR once a process, so every configuration of the tests is written
// into one scratch folder, made from the folder the environment names before SANE first starts.
class TScratchConfig {
 public:
  TScratchConfig() {
    const char* base = std::getenv("SANE_CONFIG_DIR");
    base_ = base ? base : "";
    // mkdtemp fills in the X's inside this writable array, and the resulting path is copied into
    // folder_.
    char pattern[] = "/tmp/velmora-sane-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::ofstream(folder_ + "/dll.conf") << ReadAll(base_ + "/dll.conf");
    // test.conf starts as a copy of the base one, before any test names settings.
    Write({});
    ::setenv("SANE_CONFIG_DIR", folder_.c_str(), 1);
  }
  // The files are removed first, because removing a folder succeeds only when it is empty.
  ~TScratchConfig() {
    std::remove((folder_ + "/dll.conf").c_str());
    std::remove((folder_ + "/test.conf").c_str());
    std::remove(folder_.c_str());
  }
  // test.conf is rewritten whole each time: the base file's contents, then one "key value" line
  // per setting, so settings from an earlier call never remain.
  void Write(const TSettings& settings) {
    std::ofstream test(folder_ + "/test.conf");
    test << ReadAll(base_ + "/test.conf");
    for (const auto& [key, value] : settings) test << key << ' ' << value << '\n';
  }

 private:
  std::string base_, folder_;
};

TScratchConfig& ScratchConfig() {
  // A function-local static is built on first call and destroyed at process exit, so every test
  // shares one folder.
  static TScratchConfig config;
  return config;
}

TReferee ScanimagePnm(const std::string& arguments, const std::string& device) {
  const std::string command =
      "scanimage -d " + device + " " + arguments + " --format=pnm 2>/dev/null";
  std::string bytes;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      bytes.append(chunk, got);
    ::pclose(pipe);
  }
  TReferee r;
  // Output that does not start with a netpbm magic number is reported as a failure, and the
  // returned referee holds no pixels.
  if (bytes.size() < 2 || bytes[0] != 'P') {
    ADD_FAILURE() << "scanimage wrote no netpbm image for: " << arguments;
    return r;
  }
  const char kind = bytes[1];
  size_t at = 2;
  r.width = HeaderNumber(bytes, at);
  r.height = HeaderNumber(bytes, at);
  // P4 bitmaps have no maximum value; P5 and P6 must state 255, so each sample is one byte.
  if (kind != '4') {
    EXPECT_EQ(HeaderNumber(bytes, at), 255);
  }
  ++at;  // the one white-space character before the pixels
  // A row of P4 packs 8 pixels per byte, rounded up, so a width of 50 takes 7 bytes; P6 takes 3
  // bytes per pixel and P5 one.
  const size_t row = kind == '4' ? (r.width + 7) / 8 : size_t(r.width) * (kind == '6' ? 3 : 1);
  if (at + row * r.height > bytes.size()) {
    ADD_FAILURE() << "scanimage's image is cut short";
    return r;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const uint8_t* line = p + y * row;
      if (kind == '4') {
        // Bits are taken from the most significant end, and in P4 a set bit means black.
        const bool black = (line[x / 8] >> (7 - x % 8)) & 1;
        r.colours.push_back(black ? 0 : 0xFFFFFF);
      } else if (kind == '5') {
        r.colours.push_back(Colour(line[x], line[x], line[x]));
      } else {
        r.colours.push_back(Colour(line[3 * x], line[3 * x + 1], line[3 * x + 2]));
      }
    }
  return r;
}

std::string ScanimageFailure(const std::string& arguments) {
  // The order of the redirections sends errors into the pipe and throws the image away.
  const std::string command = "scanimage -d test:0 " + arguments + " --format=pnm 2>&1 >/dev/null";
  std::string said;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) said.append(chunk, got);
    ::pclose(pipe);
  }
  // The last line's text behind its last ": ".
  while (!said.empty() && said.back() == '\n') said.pop_back();
  // With no newline, find_last_of returns npos and npos + 1 wraps to 0, so the whole text is kept.
  // A last line "a: b: c" gives "c".
  said = said.substr(said.find_last_of('\n') + 1);
  const size_t colon = said.rfind(": ");
  return colon == std::string::npos ? std::string() : said.substr(colon + 2);
}

void ExpectSameImage(const pictavo::TpvImage& view, const TReferee& referee) {
  ASSERT_TRUE(view.ImageLoaded());
  const auto& image = *view.CurrentImage();
  ASSERT_EQ(image.Width(), referee.width);
  ASSERT_EQ(image.Height(), referee.height);
  // All differing pixels are counted, but only the first three are reported, which keeps the
  // output short on a wholly wrong image.
  int differences = 0;
  for (int y = 0; y < referee.height; ++y)
    for (int x = 0; x < referee.width; ++x)
      if (image.PixelColor(x, y) != referee.colours[size_t(y) * referee.width + x] &&
          ++differences <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << image.PixelColor(x, y)
                      << " instead of " << referee.colours[size_t(y) * referee.width + x];
  EXPECT_EQ(differences, 0);
}

TSaneConfig::TSaneConfig(const TSettings& settings) {
  // Each config replaces test.conf completely, and its destructor writes the defaults back even if
  // an enclosing config still exists.
  ScratchConfig().Write(settings);
}

TSaneConfig::~TSaneConfig() {
  ScratchConfig().Write({});
}

SaneControl::SaneControl() {
  // The scratch folder must exist and SANE_CONFIG_DIR must point at it before the SANE factory is
  // installed and SANE first starts.
  ScratchConfig();
  // The handle count is taken before anything here allocates, so the destructor can compare
  // against it.
  handles_before_ = plat::LiveHandleCount();
  plat::scan::SetSourceManagerFactory(plat::scan::SaneSourceManagerFactory());
  // Made after the factory: the box above found none, and sets scanning up at its first use.
  box_->View().OnAcquire = [this] { events_.push_back("acquire"); };
  box_->View().OnAcquireFinish = [this] { events_.push_back("finish"); };
  box_->View().OnAcquireCancel = [this] { events_.push_back("cancel"); };
}

SaneControl::~SaneControl() {
  // The box is released first; its widget is deleted later, so the deferred deletions are run
  // before the factory is removed and the count is compared.
  box_.reset();
  // The control's widget goes later; with it the manager, and SANE ends before the next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  plat::scan::SetSourceManagerFactory(nullptr);
  EXPECT_EQ(plat::LiveHandleCount(), handles_before_) << "a memory handle was not freed";
}

void SaneControl::PrepareQuietScan(int device) {
  // Switches off the source dialog and the progress window, so an acquisition runs without a
  // window to click.
  client_.Put("UseTwainInterface", false);
  client_.Put("ShowTwainProgress", false);
  client_.Put("CurrentTwainDevice", int64_t{device});
}

}  // namespace velmora_test
