// Loading an image from a URL, against a file server on the loopback started by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/engine/raster/ticbitmap.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/net/http.h"
#include "support/loopback_port.h"
#include "support/test_files.h"

extern char** environ;

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// Starts a server program and returns the first line it prints (where it says its port).
std::string StartServer(const std::vector<std::string>& args, pid_t& pid) {
  int out[2];
  if (::pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  FILE* first = ::fdopen(out[0], "r");
  char line[256] = {};
  if (spawned != 0 || !std::fgets(line, sizeof line, first)) line[0] = 0;
  std::fclose(first);
  return line;
}

void StopServer(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// tests/net/loopback_server.py in a scratch folder of its own, where it serves files and
// records what is posted; stopped and cleared when it goes.
struct ScratchServer {
  explicit ScratchServer(const std::string& name)
      : dir(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    const std::string port = StartServer(
        {"python3", "-u", std::string(VELMORA_SOURCE_DIR) + "/tests/net/loopback_server.py",
         dir.string()},
        pid);
    if (!port.empty()) base = "http://127.0.0.1:" + std::to_string(std::stoi(port));
  }
  ~ScratchServer() {
    Stop();
    fs::remove_all(dir);
  }
  void Stop() {
    StopServer(pid);
    pid = 0;
  }

  fs::path dir;
  pid_t pid = 0;
  std::string base;  // empty when the server did not start
};

TicBitmap SmallImage() {
  TicBitmap image;
  image.SetPixelFormat(plat::TPixelFormat::pf24bit);
  image.SetSize(4, 3);
  image.ScanLine(0)[2] = 0xAB;
  return image;
}

// Python's file server on a free port of 127.0.0.1, serving one scratch folder.
class FileServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("url-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    SmallImage().SaveImageFile((dir_ / "small.bmp").string(), false, 75);
    std::ofstream(dir_ / "note.txt") << "just text";
    fs::copy_file(dir_ / "small.bmp", dir_ / "cut.bmp");
    fs::resize_file(dir_ / "cut.bmp", 40);
    // Bytes that arrive whole but are no image: a GIF cut short, a BMP of four bytes, and
    // random bytes behind the BMP's first byte.
    velmora::test::Shell("convert -size 64x64 gradient:red-blue " +
                         velmora::test::Quoted(dir_ / "cut.gif"));
    fs::resize_file(dir_ / "cut.gif", 200);
    std::ofstream(dir_ / "four.bmp", std::ios::binary) << "BM00";
    std::string garbage = "B";
    for (uint32_t seed = 7; garbage.size() < 600;)
      garbage += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    std::ofstream(dir_ / "garbage.bmp", std::ios::binary) << garbage;
    // Bytes no reader is picked for: an HTML page and random bytes, both named as pictures.
    std::ofstream(dir_ / "page.jpg") << "<!DOCTYPE html><html><body>Moved</body></html>";
    std::ofstream(dir_ / "noise.jpg", std::ios::binary) << "\x7F" << garbage.substr(1);
    // A PNG signature with garbage behind it, and an answer without a byte.
    std::ofstream(dir_ / "signed.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1A\n", 8) << garbage.substr(1);
    std::ofstream(dir_ / "empty.png", std::ios::binary).flush();
    // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
    const std::string text = StartServer({"python3", "-u", "-m", "http.server", "0", "--bind",
                                          "127.0.0.1", "--directory", dir_.string()},
                                         server_);
    const size_t at = text.find("port ");
    ASSERT_NE(at, std::string::npos) << text;
    base_ = "http://127.0.0.1:" + std::to_string(std::stoi(text.substr(at + 5))) + "/";
  }
  static void TearDownTestSuite() {
    StopServer(server_);
    fs::remove_all(dir_);
  }

  template <typename E>
  static std::string FailureOf(const std::string& name) {
    TicBitmap target;
    try {
      target.LoadFromURL(base_ + name, "", 1, "");
    } catch (const E& e) {
      EXPECT_EQ(target.Width(), 0);
      return e.what();
    }
    return "(loaded)";
  }

  static inline fs::path dir_;
  static inline pid_t server_ = 0;
  static inline std::string base_;
};

TEST_F(FileServer, LoadsTheImageTheServerSends) {
  TicBitmap image;
  image.LoadFromURL(base_ + "small.bmp", "", 1, "");
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(image.ColorFormat, cf24bit);
}

TEST_F(FileServer, EachFailureHasItsMessage) {
  EXPECT_EQ(FailureOf<plat::EInvalidGraphic>("missing.bmp"),
            "The ReadURL method has failed to read an image. " + base_ +
                "missing.bmp answered with HTTP status 404.");
  EXPECT_EQ(FailureOf<plat::EInvalidGraphic>("empty.png"),
            "The LoadFromURL method has failed to read an image. " + base_ +
                "empty.png: The answer is empty.");
}

// The reason is the reader's own, the one it gives for the same bytes read from memory.
std::string ReaderReason(const std::string& bytes) {
  TicBitmap reader;
  reader.UseLZW = true;
  TicBitmap target;
  plat::TReadOnlyMemoryStream stream(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<int64_t>(bytes.size()));
  try {
    reader.LoadFromStreamByFirstByte(stream, 1, target);
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return "(read)";
}

// Bytes that are no picture fail with the fixed text of their kind, the address (as requested,
// without the credentials it carried) and the reader's own reason; the image shown before stays.
TEST_F(FileServer, UnreadableDownloadsNameTheAddressAndTheReason) {
  const std::string kUnreadable = "The LoadFromURL method has failed to read an image. ";
  const std::string kUnsupported = "Image type specified is not a supported format. ";
  const std::string credentials = "http://someone:secret@" + base_.substr(7);
  const struct {
    std::string name, url, fixed;
  } cases[] = {
      {"cut.gif", base_, kUnreadable},       {"four.bmp", base_, kUnreadable},
      {"garbage.bmp", base_, kUnreadable},   {"cut.bmp", base_, kUnreadable},
      {"signed.png", base_, kUnreadable},    {"page.jpg", base_, kUnsupported},
      {"noise.jpg", base_, kUnsupported},    {"note.txt", base_, kUnsupported},
      {"cut.gif", credentials, kUnreadable}, {"page.jpg", credentials, kUnsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + c.name);
    const std::string reason = ReaderReason(velmora::test::ReadAll(dir_ / c.name));
    ASSERT_NE(reason, "(read)");
    ASSERT_FALSE(reason.empty());
    TicBitmap image = SmallImage();
    image.UseLZW = true;
    std::string message = "(loaded)";
    bool unsupported = false;
    try {
      image.LoadFromURL(c.url + c.name, "", 1, "");
    } catch (const plat::Exception& e) {
      message = e.what();
      unsupported = dynamic_cast<const EInvalidFormat*>(&e) != nullptr;
    }
    EXPECT_TRUE(message.starts_with(c.fixed + base_ + c.name + ": " + reason)) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    EXPECT_EQ(unsupported, c.fixed == kUnsupported);
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.ScanLine(0)[2], 0xAB);
  }
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Every way a download can fail names the address and why, after the fixed text; the image
// shown before stays.
TEST(LoadFromURL, EachDownloadFailureSaysWhy) {
  ScratchServer server("url-failures");
  ASSERT_FALSE(server.base.empty());
  const std::string& base = server.base;
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  // A second without a byte is a stall; 1 MB is the most an answer may bring.
  plat::net::SetDefaultTimeouts({5, 1, 1, 1 << 20});
  const std::string kFailed = "The ReadURL method has failed to read an image. ";
  const struct {
    std::string url, expected;
  } cases[] = {
      {base + "/missing.bmp", base + "/missing.bmp answered with HTTP status 404."},
      {base + "/redirect",
       base + "/redirect answered with HTTP status 302, a redirection, which is not followed."},
      {base + "/stall",
       base + "/stall: The transfer was slower than 1 bytes a second for 1 seconds."},
      {base + "/large", base + "/large: The answer is larger than 1048576 bytes."},
      {closed + "/photo.bmp", closed + "/photo.bmp: Couldn't connect to server."},
      {"ftp://127.0.0.1/photo.bmp",
       "ftp://127.0.0.1:21/photo.bmp: only http and https addresses are read."},
      {"", "No address was given."},
  };
  for (const auto& c : cases) {
    TicBitmap image = SmallImage();
    std::string message = "(loaded)";
    try {
      image.LoadFromURL(c.url, "", 1, "");
    } catch (const plat::EInvalidGraphic& e) {
      message = e.what();
    }
    EXPECT_EQ(message, kFailed + c.expected) << c.url;
    EXPECT_EQ(image.Width(), 4) << c.url;
    EXPECT_EQ(image.ScanLine(0)[2], 0xAB) << c.url;
  }
  plat::net::SetDefaultTimeouts(saved);
}

TEST(PostToURL, SendsTheEncodedImageAsAFormPart) {
  ScratchServer server("post-test");
  ASSERT_FALSE(server.base.empty());
  TicBitmap image = SmallImage();
  plat::TStringList fields;
  fields.Add("caption=harbour");
  int32_t status = 0;
  const bool sent = image.PostToURL(server.base + "/upload", "small.bmp", status, 75, false, fields,
                                    0, "picture");
  server.Stop();
  EXPECT_TRUE(sent);
  EXPECT_EQ(status, 200);
  const std::string upload = velmora::test::ReadAll(server.dir / "upload.txt");
  std::string hex;
  for (uint8_t b : image.SaveToBytes(gfBMP, false, 75)) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  EXPECT_NE(upload.find("|small.bmp|"), std::string::npos) << upload;
  EXPECT_NE(upload.find(hex), std::string::npos) << upload;
  EXPECT_NE(upload.find("part caption|"), std::string::npos) << upload;
}

}  // namespace
}  // namespace pictavo
