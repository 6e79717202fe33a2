// HTTP transfer against a loopback server started by the test; uploads are read back by an
// independent multipart parser (Python's email package) inside that server.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "control/formats/support/webprocs.h"
#include "net/loopback_server.h"
#include "platform/net/http.h"
#include "platform/registry/registry.h"
#include "support/loopback_port.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using namespace pictavo::webprocs;
using velmora_test::LoopbackServer;

namespace {

using velmora::test::ReadAll;

std::string Text(plat::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

class WebprocsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "velmora-net-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    server_ = new LoopbackServer(dir_);
    ASSERT_GT(server_->Port(), 0) << "the loopback server did not start";
  }
  static void TearDownTestSuite() {
    delete server_;
    fs::remove_all(dir_);
  }
  void SetUp() override { fs::remove(dir_ / "requests.txt"); }

  static std::string Url(const std::string& path, const std::string& scheme = "http://") {
    return scheme + "127.0.0.1:" + std::to_string(server_->Port()) + path;
  }
  static std::string Requests() { return ReadAll(dir_ / "requests.txt"); }

  static fs::path dir_;
  static LoopbackServer* server_;
};
fs::path WebprocsTest::dir_;
LoopbackServer* WebprocsTest::server_ = nullptr;

TEST_F(WebprocsTest, GetAnswersWithStatusTypeAndBody) {
  struct Case {
    std::string url;
    bool ok;
    int32_t status;
    std::string body;
  };
  const Case cases[] = {
      {Url("/ok"), true, 200, "hello"},
      {Url("/missing"), false, 404, "nope"},
      {Url("/redirect"), false, 302, "moved"},  // reported, not followed
      {Url("/ok", ""), true, 200, "hello"},     // no scheme: http
  };
  for (const Case& c : cases) {
    int32_t status = -1;
    std::string type = "stale";
    plat::TMemoryStream data;
    data.WriteByte(7);
    EXPECT_EQ(HTTPGet(c.url, "", "", status, type, data), c.ok) << c.url;
    EXPECT_EQ(status, c.status) << c.url;
    EXPECT_EQ(Text(data), c.body) << c.url;
    EXPECT_EQ(data.Position(), 0);
    EXPECT_EQ(type, c.status == 200 ? "text/plain; charset=utf-8" : "text/plain");
  }
  // One request each: the redirect was not followed.
  EXPECT_EQ(Requests(), "GET /ok -\nGET /missing -\nGET /redirect -\nGET /ok -\n");
}

TEST_F(WebprocsTest, FtpIsRefusedWithoutSendingAnything) {
  int32_t status = 0;
  std::string type;
  plat::TMemoryStream data;
  EXPECT_FALSE(HTTPGet(Url("/ok", "ftp://"), "", "", status, type, data));
  plat::TStringList fields{"a=1"};
  plat::TMemoryStream image;
  EXPECT_FALSE(HTTPPost(Url("/upload", "ftp://"), fields, image, status, 2, "f", "x.jpg"));
  EXPECT_EQ(Requests(), "");
  EXPECT_FALSE(fs::exists(dir_ / "upload.txt"));
}

TEST_F(WebprocsTest, CredentialsInTheUrlAreDroppedAndEscapesSentAsTheyAre) {
  int32_t status = 0;
  std::string type;
  plat::TMemoryStream data;
  const std::string withCredentials =
      "http://bob:secret@127.0.0.1:" + std::to_string(server_->Port()) + "/ok%2Fa%20b?x=%41";
  EXPECT_TRUE(HTTPGet(withCredentials, "", "", status, type, data));
  EXPECT_TRUE(HTTPGet(Url("/ok"), "u", "p", status, type, data));
  EXPECT_EQ(Requests(), "GET /ok%2Fa%20b?x=%41 -\nGET /ok Basic dTpw\n");
}

TEST_F(WebprocsTest, ADeadOrStalledServerDoesNotFreezeTheCaller) {
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  plat::net::SetDefaultTimeouts({5, 1, 1});
  int32_t status = -1;
  std::string type;
  plat::TMemoryStream data;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HTTPGet(Url("/stall"), "", "", status, type, data));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(status, 200);  // the answer began; it never finished
  plat::net::SetDefaultTimeouts(saved);

  status = -1;  // nothing listens on port 1
  EXPECT_FALSE(HTTPGet("http://127.0.0.1:1/ok", "", "", status, type, data));
  EXPECT_EQ(status, 0);
}

// A receiver that takes no connection, and one that takes the request and never answers: each
// post gives up at its bound and says which it was.
TEST_F(WebprocsTest, APostThatGetsNoConnectionOrNoAnswerSaysWhich) {
  FullLoopbackListener full;
  ASSERT_GT(full.Port(), 0);
  const std::string unconnected = "http://127.0.0.1:" + std::to_string(full.Port()) + "/upload";
  struct Case {
    std::string url, failure;
  } cases[] = {
      {unconnected, unconnected + ": No connection could be made within 2 seconds"},
      {Url("/silent"),
       Url("/silent") + ": The server took the request and did not answer within 3 seconds"},
  };
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  plat::net::SetDefaultTimeouts({2, 512, 3});
  for (const Case& c : cases) {
    plat::TMemoryStream image(std::vector<uint8_t>{1, 2, 3});
    int32_t status = -1;
    std::string failure;
    EXPECT_FALSE(HTTPPost(c.url, {}, image, status, 5, "file", "pic.png", &failure));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(failure, c.failure);
  }
  plat::net::SetDefaultTimeouts(saved);
}

// A server that trickles, streams without end, or announces a body larger than the limit: each
// transfer ends with an error that says which, and keeps no more than the limit.
TEST_F(WebprocsTest, TricklingEndlessAndOversizedAnswersEndWithTheirCause) {
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  constexpr int64_t kLimit = int64_t{1} << 20;
  plat::net::SetDefaultTimeouts({5, 100, 2, kLimit});
  const struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"/trickle", "The transfer was slower than 100 bytes a second for 2 seconds"},
      {"/endless", "The answer is larger than 1048576 bytes"},
      {"/large", "The answer is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    plat::net::HttpRequest request;
    request.url = Url(c.path);
    const plat::net::HttpResponse response = plat::net::Perform(request);
    EXPECT_FALSE(response.complete) << c.path;
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.error, c.error) << c.path;
    EXPECT_LE(static_cast<int64_t>(response.body.size()), kLimit) << c.path;
  }
  plat::net::SetDefaultTimeouts(saved);
}

// Bursts that never leave a second without bytes, but bring less than the limit on average over
// the window, are abandoned once the window is full; a transfer fast enough is still abandoned
// at the overall limit. Each ends long before the server would (30 s).
TEST_F(WebprocsTest, BurstsBelowThePaceAndTransfersPastTheOverallLimitAreAbandoned) {
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  plat::net::Timeouts limits;
  limits.connectSeconds = 5;
  limits.lowSpeedBytes = 1000;
  limits.lowSpeedSeconds = 2;
  limits.totalSeconds = 3;
  plat::net::SetDefaultTimeouts(limits);
  const struct {
    const char* path;
    std::string error;
    size_t most_bytes;  // what the server sends in a little more than the limit's time
  } cases[] = {
      {"/bursts", "The transfer was slower than 1000 bytes a second for 2 seconds", 200 * 8},
      {"/steady", "The transfer took longer than 3 seconds", 2000 * 45},
  };
  for (const auto& c : cases) {
    plat::net::HttpRequest request;
    request.url = Url(c.path);
    const plat::net::HttpResponse response = plat::net::Perform(request);
    EXPECT_FALSE(response.complete) << c.path;
    EXPECT_EQ(response.error, c.error) << c.path;
    EXPECT_GT(response.body.size(), 0u) << c.path;
    EXPECT_LE(response.body.size(), c.most_bytes) << c.path;
  }
  plat::net::SetDefaultTimeouts(saved);
}

// The process's peak resident memory, in kB.
int64_t PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// A download near its size limit, with and without an announced length, takes little more memory
// than the limit: measured in a child process, whose peak starts at what it holds. The body is
// handed on as the stream the control reads from.
TEST_F(WebprocsTest, ALargeDownloadTakesLittleMoreMemoryThanItsLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow and quarantine count in the peak";
#endif
  constexpr int64_t kLimit = int64_t{96} << 20;
  constexpr int64_t kBody = int64_t{90} << 20;
  for (const char* announce : {"announced", "unannounced"}) {
    const pid_t child = fork();
    if (child == 0) {
      plat::net::Timeouts limits;
      limits.maxBodyBytes = kLimit;
      plat::net::SetDefaultTimeouts(limits);
      const int64_t before = PeakResidentKb();
      int32_t status = 0;
      std::string type;
      plat::TMemoryStream data;
      const bool done = HTTPGet(Url("/big/" + std::to_string(kBody) + "/" + announce), "", "",
                                status, type, data);
      if (!done || data.Size() != kBody) _exit(255);
      // In tenths of the limit.
      _exit(static_cast<int>(
          std::clamp<int64_t>((PeakResidentKb() - before) * 1024 * 10 / kLimit, 0, 254)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << announce;
    EXPECT_NE(WEXITSTATUS(status), 255) << announce << ": the download failed";
    EXPECT_LE(WEXITSTATUS(status), 12) << announce << ": peak in tenths of the limit";
  }
}

TEST_F(WebprocsTest, HttpsCertificatesAreVerified) {
  const fs::path cert = dir_ / "cert.pem", key = dir_ / "key.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
      key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl is not available";
  LoopbackServer tls(dir_, {cert.string(), key.string()});
  ASSERT_GT(tls.Port(), 0);
  int32_t status = -1;
  std::string type;
  plat::TMemoryStream data;
  const std::string url = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/ok";
  EXPECT_FALSE(HTTPGet(url, "", "", status, type, data));  // self-signed: refused
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Requests(), "");
}

TEST_F(WebprocsTest, MultipartPostIsReadBackWithFieldsInOrder) {
  plat::TStringList fields{"a=1", "b=x=y", "a=2"};
  const uint8_t raw[] = {0x00, 0x0D, 0x0A, 0xFF, 0x2D, 0x2D};
  plat::TMemoryStream image(std::vector<uint8_t>(std::begin(raw), std::end(raw)));
  image.SetPosition(3);
  int32_t status = 0;
  ASSERT_TRUE(HTTPPost(Url("/upload"), fields, image, status, 5, "file", "pic.png"));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(ReadAll(dir_ / "upload.txt"),
            "path /upload\n"
            "part a|-|-|31\n"
            "part b|-|-|783d79\n"
            "part a|-|-|31\n"  // a name given twice carries the value of its first entry
            "part file|pic.png|image/png|000d0aff2d2d\n");

  EXPECT_FALSE(HTTPPost(Url("/elsewhere"), fields, image, status, 5, "file", "pic.png"));
  EXPECT_EQ(status, 500);
}

TEST(Multipart, BodyIsExactByteForByte) {
  struct Case {
    plat::TStringList fields;
    std::string image;
    uint8_t format;
    std::string fileName;
    std::string body;
  };
  const std::string D = "--B";
  const Case cases[] = {
      {{}, "", 2, "x.jpg", D + "--\r\n"},
      {{"k=v"},
       "",
       2,
       "x.jpg",
       D + "\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n" + D + "--\r\n"},
      {{},
       "IMG",
       8,
       "doc.pdf",
       D +
           "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"doc.pdf\"\r\n"
           "Content-Type: application/pdf\r\n\r\nIMG\r\n" +
           D + "--\r\n"},
      {{},
       "P",
       6,
       "x.psd",
       D +
           "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"x.psd\"\r\n"
           "Content-Type: application/octet-stream\r\n\r\nP\r\n" +
           D + "--\r\n"},
      // Quotes and line breaks of names as HTML forms encode them.
      {{"say \"hi\"\r\nX-Field: 1=v"},
       "I",
       5,
       "Invoice \"Dec\"\r\n2026.png",
       D +
           "\r\nContent-Disposition: form-data; name=\"say %22hi%22%0D%0AX-Field: "
           "1\"\r\n\r\nv\r\n" +
           D +
           "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"Invoice "
           "%22Dec%22%0D%0A2026.png\"\r\nContent-Type: image/png\r\n\r\nI\r\n" +
           D + "--\r\n"},
  };
  for (const Case& c : cases) {
    plat::TMemoryStream body, image(std::vector<uint8_t>(c.image.begin(), c.image.end()));
    body.WriteByte('!');
    std::string header;
    BuildMultipartBodyWithBoundary(body, image, header, "B", c.format, "up", c.fileName, c.fields);
    EXPECT_EQ(header, "Content-type: multipart/form-data; boundary=B");
    EXPECT_EQ(Text(body), c.body);
    EXPECT_EQ(body.Position(), 0);
  }
}

TEST(Multipart, BoundaryIsFourteenHexDigitsAfterTwentySevenHyphens) {
  plat::TMemoryStream body, image;
  std::string header;
  BuildMultipartBody(body, image, header, 0, "", "", {});
  const std::string prefix = "Content-type: multipart/form-data; boundary=" + std::string(27, '-');
  ASSERT_EQ(header.size(), prefix.size() + 14);
  EXPECT_EQ(header.substr(0, prefix.size()), prefix);
  EXPECT_EQ(header.substr(prefix.size()).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(MakeBoundary(), MakeBoundary());
}

TEST(Multipart, PcxTakesTheRegisteredTypeOfItsExtension) {
  std::string pattern = (fs::temp_directory_path() / "velmora-mime-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  EXPECT_EQ(GetMIMEType("pcx"), "application/octet-stream");
  plat::registry::WriteString(plat::registry::Root::ClassesRoot, ".pcx", "Content Type",
                              "image/x-pcx");
  EXPECT_EQ(GetMIMEType("pcx"), "image/x-pcx");
  EXPECT_EQ(GetMIMEType(".PCX"), "image/x-pcx");
  EXPECT_EQ(GetMIMEType("."), "application/octet-stream");
  plat::TMemoryStream body, image(std::vector<uint8_t>{1});
  std::string header;
  BuildMultipartBodyWithBoundary(body, image, header, "B", 3, "f", "x.pcx", {});
  EXPECT_NE(Text(body).find("Content-Type: image/x-pcx\r\n"), std::string::npos);
  fs::remove_all(pattern);
}

TEST(CrackUrl, SplitsIntoTheCrackersParts) {
  struct Case {
    std::string url;
    bool ok;
    std::string scheme, host, user, password, path, extra;
    uint16_t port;
  };
  const Case cases[] = {
      {"http://example.com/a/b.jpg?x=1#f", true, "http", "example.com", "", "", "/a/b.jpg",
       "?x=1#f", 80},
      {"HTTPS://u:p@h.example:8443", true, "https", "h.example", "u", "p", "", "", 8443},
      {"example.com/p%20q", true, "http", "example.com", "", "", "/p%20q", "", 80},
      {"http://[::1]:81/x", true, "http", "[::1]", "", "", "/x", "", 81},
      {"ftp://files.example/pub", true, "ftp", "files.example", "", "", "/pub", "", 21},
      {"http://host:0/", false, "", "", "", "", "", "", 0},
      {"http://host:99999/", false, "", "", "", "", "", "", 0},
      {"http:///nohost", false, "", "", "", "", "", "", 0},
      {"http://bad host/", false, "", "", "", "", "", "", 0},
      {"http://h/" + std::string(2048, 'a'), false, "", "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    UrlParts p;
    ASSERT_EQ(CrackURL(c.url, p), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(p.scheme, c.scheme) << c.url;
    EXPECT_EQ(p.host, c.host) << c.url;
    EXPECT_EQ(p.user, c.user) << c.url;
    EXPECT_EQ(p.password, c.password) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
    EXPECT_EQ(p.extra, c.extra) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
  }
}

}  // namespace
