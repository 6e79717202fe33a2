// Form uploads of the control against the loopback server, whose multipart parser (Python's
// email package) tells what arrived; the uploaded files are judged by outside tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "activex/member_client.h"
#include "control/engine/raster/ticbitmap.h"
#include "net/loopback_server.h"
#include "platform/base/text.h"
#include "platform/net/http.h"
#include "support/loopback_port.h"
#include "support/test_files.h"
#include "transfer/transfer_support.h"

namespace {

namespace fs = std::filesystem;
using pictavo::Accessor;
using velmora_test::Shell;
using velmora_test::TCallValue;

using velmora::test::ReadAll;

// Each byte becomes two lowercase hex digits, high nibble first, the same form the server's
// payload_hex field uses. For example, "v" (0x76) becomes "76" and "x=y" becomes "783d79".
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// One part of the last upload as the server's parser read it.
struct ReceivedPart {
  // The fields in the order of a server line: field name, file name, content type, and the payload
  // as hex text.
  std::string name, file_name, content_type, payload_hex;
};

// Reads upload.txt in the scratch directory and keeps only lines that begin with "part ". The rest
// of each line is split at every '|', and a line that does not give exactly four fields is dropped
// rather than misread.
std::vector<ReceivedPart> ReceivedParts(const fs::path& dir) {
  std::vector<ReceivedPart> parts;
  std::istringstream lines(ReadAll(dir / "upload.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("part ", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream split(line.substr(5));
    for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
    if (fields.size() == 4) parts.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return parts;
}

// Turns each pair of hex digits back into one byte, so the file part can be written out for
// identify or pdfinfo. The i + 1 bound leaves out a trailing odd digit.
void WriteHex(const std::string& hex, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.put(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
}

// The page count pdfinfo reads; -1 when it reads none.
int PdfPages(const std::string& path) {
  // stderr is merged into the text, so when pdfinfo cannot read the file there is no "Pages:" line
  // and the result is -1. stoi skips the spaces after the colon.
  std::istringstream info(Shell("pdfinfo " + path + " 2>&1"));
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

class Upload : public testing::Test {
 protected:
  // One loopback server serves the whole suite and is rooted in the scratch directory, where it
  // records what arrived. A port of zero or less means it did not start.
  static void SetUpTestSuite() {
    dir_ = velmora_test::MakeScratchDir("velmora-upload");
    ASSERT_FALSE(dir_.empty());
    server_ = new velmora_test::LoopbackServer(dir_);
    ASSERT_GT(server_->Port(), 0) << "the loopback server did not start";
  }
  static void TearDownTestSuite() {
    delete server_;
    fs::remove_all(dir_);
  }
  // Each test starts without upload.txt, so a post that sent nothing leaves no file, and no
  // earlier test's parts are read.
  void SetUp() override { fs::remove(dir_ / "upload.txt"); }

  // Widens each byte to a char16_t, which is correct for the all-ASCII address built here.
  static std::u16string Url(const std::string& path) {
    const std::string url = "http://127.0.0.1:" + std::to_string(server_->Port()) + path;
    return std::u16string(url.begin(), url.end());
  }
  // Posts with "file" as the image's form field name and, unless another is given, "pic" as its
  // file name. The bool tells whether the control counts the post as sent.
  bool Post(const std::u16string& url, int file_type, const std::u16string& file_name = u"pic") {
    return std::get<bool>(client_.Call("PostImage", {url, file_name, u"file", int64_t{file_type}}));
  }
  int32_t ReturnCode() {
    return static_cast<int32_t>(std::get<int64_t>(client_.Get("PostReturnCode")));
  }
  // A PostError that is not text becomes a marker string, so a wrong type fails the comparison
  // instead of throwing std::bad_variant_access.
  std::string Error() {
    const TCallValue text = client_.Get("PostError");
    const auto* utf16 = std::get_if<std::u16string>(&text);
    return utf16 ? plat::Utf16ToUtf8(*utf16) : "(not a text)";
  }
  void LoadImage() { client_.Call("NewImage", {int64_t{40}, int64_t{30}}); }
  // The uploaded file part, saved where outside tools can read it.
  ReceivedPart UploadedFile(const std::string& saved_name) {
    // The file part is taken to be the last part, because form fields arrive before it. If no
    // parts arrived, an empty part is returned after the failed expectation.
    const auto parts = ReceivedParts(dir_);
    EXPECT_FALSE(parts.empty());
    if (parts.empty()) return {};
    WriteHex(parts.back().payload_hex, dir_ / saved_name);
    return parts.back();
  }
  static std::string Path(const std::string& name) { return (dir_ / name).string(); }

  static fs::path dir_;
  static velmora_test::LoopbackServer* server_;
  velmora_test::TestImageBox box_;
  velmora_test::MemberClient client_{box_};
};
fs::path Upload::dir_;
velmora_test::LoopbackServer* Upload::server_ = nullptr;

TEST_F(Upload, FieldsGoWithTheNextUploadOnlyAndTheStatusIsKept) {
  EXPECT_EQ(ReturnCode(), 0);
  LoadImage();
  client_.Call("AddFormVar", {std::u16string(u"user"), std::u16string(u"x=y")});
  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfJPG, u"photo.jpg"));
  EXPECT_EQ(ReturnCode(), 200);
  // The added field arrives first, as its own part; its value is the hex of "x=y".
  auto parts = ReceivedParts(dir_);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "user");
  EXPECT_EQ(parts[0].payload_hex, Hex("x=y"));
  EXPECT_EQ(parts[1].name, "file");
  EXPECT_EQ(parts[1].file_name, "photo.jpg");
  EXPECT_EQ(parts[1].content_type, "image/jpeg");
  UploadedFile("first.jpg");
  EXPECT_EQ(Shell("identify -format '%m %wx%h' " + Path("first.jpg")), "JPEG 40x30");

  // A second post without AddFormVar carries only the file part, so added fields are used up by
  // one upload.
  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfJPG));
  parts = ReceivedParts(dir_);
  ASSERT_EQ(parts.size(), 1u) << "the fields went with the first upload only";
  EXPECT_EQ(parts[0].name, "file");

  // A 404 answer makes the post false, and the 404 is kept as the return code.
  EXPECT_FALSE(Post(Url("/missing"), pictavo::gfJPG));
  EXPECT_EQ(ReturnCode(), 404);
}

TEST_F(Upload, FileTypeChoosesTheEncodingAndContentType) {
  struct Case {
    int file_type;
    const char* content_type;
    const char* identified;
    const char* extension;  // WBMP has no signature to tell it by
  } cases[] = {
      {99, "image/bmp", "BMP3", ".bmp"},  // an unknown type goes as BMP
      {pictavo::gfPNG, "image/png", "PNG", ".png"},
      {pictavo::gfWBMP, "image/vnd.wap.wbmp", "WBMP", ".wbmp"},
      {pictavo::gfTIF, "image/tiff", "TIFF", ".tif"},
  };
  // One 40 x 30 image is posted once per type. identify's "%m %wx%h" gives the format and size,
  // for example "PNG 40x30".
  LoadImage();
  for (const Case& c : cases) {
    ASSERT_TRUE(Post(Url("/upload"), c.file_type)) << c.file_type;
    const std::string saved = "typed" + std::to_string(c.file_type) + c.extension;
    EXPECT_EQ(UploadedFile(saved).content_type, c.content_type) << c.file_type;
    EXPECT_EQ(Shell("identify -format '%m %wx%h' " + Path(saved)),
              std::string(c.identified) + " 40x30")
        << c.file_type;
  }
}

TEST_F(Upload, PendingDocumentsAreSentInsteadOfTheImage) {
  LoadImage();
  // With nothing pending, a PDF post carries the current image as a one-page PDF.
  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfPDF));
  UploadedFile("image.pdf");
  EXPECT_EQ(PdfPages(Path("image.pdf")), 1);

  // Two pages are queued for PDF and two for TIF, all from the 40 x 30 image. Neither post below
  // sends the later 7 x 5 image.
  client_.Call("AddToPDF", {int64_t{0}});
  client_.Call("AddToPDF", {int64_t{0}});
  client_.Call("AddToTIF", {int64_t{0}});
  client_.Call("AddToTIF", {int64_t{0}});
  client_.Call("NewImage", {int64_t{7}, int64_t{5}});  // the pending pages, not this, go
  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfPDF));
  EXPECT_EQ(UploadedFile("pending.pdf").content_type, "application/pdf");
  EXPECT_EQ(PdfPages(Path("pending.pdf")), 2);

  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfTIF));
  UploadedFile("pending.tif");
  // identify prints "%wx%h," once per frame, so two 40 x 30 pages read "40x30,40x30,".
  EXPECT_EQ(Shell("identify -format '%wx%h,' " + Path("pending.tif")), "40x30,40x30,");
}

TEST_F(Upload, NothingToSendOrNoServerIsFalse) {
  // A field added before a post that fails for lack of an image is kept, and it goes with the next
  // post that does send.
  client_.Call("AddFormVar", {std::u16string(u"kept"), std::u16string(u"1")});
  EXPECT_FALSE(Post(Url("/upload"), pictavo::gfJPG));
  EXPECT_FALSE(fs::exists(dir_ / "upload.txt")) << "nothing may be sent without an image";
  EXPECT_EQ(Error(), "There is no image to send");

  LoadImage();
  ASSERT_TRUE(Post(Url("/upload"), pictavo::gfPNG));
  const auto parts = ReceivedParts(dir_);
  ASSERT_EQ(parts.size(), 2u) << "the field kept from the call without an image goes now";
  EXPECT_EQ(parts[0].name, "kept");
}

// Each post tells its own outcome: PostReturnCode is the status of its answer (0 when none was
// read, never an earlier post's), and PostError says why it failed, naming the address, and is
// empty after a success. A fresh control starts with neither.
TEST_F(Upload, EachPostTellsItsOwnStatusAndWhyItFailed) {
  // The steps mix failures and a success, so a code or message left over from the step before
  // would show. The refused post after the 500 must read 0, and the success must clear the error.
  const std::string base = "http://127.0.0.1:" + std::to_string(server_->Port());
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/upload";
  struct Step {
    std::string url;
    bool sent;
    int32_t code;
    std::string error;  // as told; one ending in ": " continues with the transport's own words
  } steps[] = {
      {refused, false, 0, refused + ": "},
      {base + "/fail", false, 500, base + "/fail answered with HTTP status 500"},
      {refused, false, 0, refused + ": "},
      {base + "/upload", true, 200, ""},
      {"ftp://127.0.0.1/upload", false, 0,
       "ftp://127.0.0.1:21/upload: only http and https addresses are posted to"},
      {base + "/missing", false, 404, base + "/missing answered with HTTP status 404"},
      {"", false, 0, "No address was given"},
  };
  EXPECT_EQ(ReturnCode(), 0);
  EXPECT_EQ(Error(), "");
  LoadImage();
  // The ftp step's message shows port 21 filled into the address. An empty address gets a message
  // of its own, with no address in it.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.url);
    EXPECT_EQ(Post(std::u16string(step.url.begin(), step.url.end()), pictavo::gfJPG), step.sent);
    EXPECT_EQ(ReturnCode(), step.code);
    const std::string error = Error();
    // Where the expected text ends in ": ", the error must start with it and carry more text from
    // the transport. Otherwise it must match exactly.
    if (step.error.ends_with(": ")) {
      EXPECT_TRUE(error.starts_with(step.error)) << error;
      EXPECT_GT(error.size(), step.error.size()) << "the transport's words are missing";
    } else {
      EXPECT_EQ(error, step.error);
    }
  }
}

// Names travel inside the parts' Content-Disposition headers, written as HTML forms write them: a
// quote or a line break in a name is encoded, so it neither cuts the name short nor adds a header
// line of its own.
TEST_F(Upload, NamesArriveEncodedAndAddNoHeaderLine) {
  struct Case {
    std::u16string field, form_var_name, file_name;
    std::string field_sent, form_var_name_sent, file_name_sent;
  } cases[] = {
      {u"say \"hi\"", u"file", u"Invoice \"Dec\" 2026.png", "say %22hi%22", "file",
       "Invoice %22Dec%22 2026.png"},
      {u"note\r\nX-Field: 2", u"up\r\nX-Name: 3", u"a\r\nX-File: 1.png", "note%0D%0AX-Field: 2",
       "up%0D%0AX-Name: 3", "a%0D%0AX-File: 1.png"},
  };
  // Each case checks three names: a form field's name, the file part's field name and its file
  // name. A quote becomes %22 and CR LF becomes %0D%0A; everything else arrives as typed.
  LoadImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name_sent);
    client_.Call("AddFormVar", {c.field, std::u16string(u"v")});
    ASSERT_TRUE(std::get<bool>(client_.Call(
        "PostImage", {Url("/upload"), c.file_name, c.form_var_name, int64_t{pictavo::gfPNG}})));
    const auto parts = ReceivedParts(dir_);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, c.field_sent);
    EXPECT_EQ(parts[0].payload_hex, Hex("v"));
    EXPECT_EQ(parts[1].name, c.form_var_name_sent);
    EXPECT_EQ(parts[1].file_name, c.file_name_sent);
    EXPECT_EQ(parts[1].content_type, "image/png");
    // upload-headers.txt has one line per part listing its header names. The field part has only
    // Content-Disposition and the file part adds Content-Type, so an encoded line break added no
    // header.
    EXPECT_EQ(ReadAll(dir_ / "upload-headers.txt"),
              "headers Content-Disposition\nheaders Content-Disposition,Content-Type\n");
  }
}

// A receiver that takes the upload and never answers: the post gives up at the transfer's bound
// (lowered here) and says that no answer came.
TEST_F(Upload, AReceiverThatNeverAnswersIsNamedAsTheCause) {
  // The timeouts are lowered for this one post and restored before any check. The last value, 2,
  // is the bound the message names in seconds.
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  plat::net::SetDefaultTimeouts({5, 512, 2});
  LoadImage();
  const bool sent = Post(Url("/silent"), pictavo::gfJPG);
  plat::net::SetDefaultTimeouts(saved);
  EXPECT_FALSE(sent);
  // No answer was read, so the return code stays 0.
  EXPECT_EQ(ReturnCode(), 0);
  EXPECT_EQ(Error(),
            "http://127.0.0.1:" + std::to_string(server_->Port()) +
                "/silent: The server took the request and did not answer within 2 seconds");
}

}  // namespace
