/*
 * Builds and sends HTTP requests for the view control: CrackURL splits an address into UrlParts,
 * AddressFault rejects it before anything is sent, and RequestUrl rebuilds it without credentials
 * and with an explicit port for plat::net::Perform. HTTPPost wraps form fields and an optional
 * image into a multipart/form-data body through BuildMultipartBody, while HTTPGet reads an answer
 * into a memory stream. Both succeed only on a complete answer with status 200; otherwise they
 * return false and, when a failure string is passed, describe why through TransferFailure. MIME
 * types come from fixed format codes or from the registry by file extension.
 */
#include "control/formats/support/webprocs.h"

#include <cstdio>
#include <random>
#include <utility>

#include "platform/base/numbers.h"
#include "platform/net/http.h"
#include "platform/registry/registry.h"

namespace pictavo::webprocs {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kOctetStream[] = "application/octet-stream";

// Format codes without a fixed type fall back to the file name's extension: format 3 with
// "logo.ico" looks up ".ico", and a name without a dot yields application/octet-stream.
std::string ContentTypeOf(uint8_t format, const std::string& fileName) {
  switch (format) {
    case 0:
      return "image/bmp";
    case 1:
      return "image/gif";
    case 2:
      return "image/jpeg";
    case 4:
      return "image/tiff";
    case 5:
      return "image/png";
    case 7:
      return "image/vnd.wap.wbmp";
    case 8:
      return "application/pdf";
    default: {
      const size_t dot = fileName.rfind('.');
      return GetMIMEType(dot == std::string::npos ? std::string() : fileName.substr(dot));
    }
  }
}

// Any other scheme gives 0; AddressFault refuses such schemes before a transfer, so a port of 0
// only ever appears in its message.
uint16_t DefaultPort(const std::string& scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  if (scheme == "ftp") return 21;
  return 0;
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '%' || c == '!' || c == '$' || c == '&' ||
         c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' ||
         c == '=';
}

// "[::1]:8080" gives host "[::1]" and port "8080"; "example.com" gives an empty port, which the
// caller replaces with the scheme's default.
bool SplitHostPort(std::string_view hostPort, std::string& host, std::string& port) {
  if (hostPort.starts_with("[")) {  // an IPv6 literal
    const size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    host = hostPort.substr(0, close + 1);
    hostPort.remove_prefix(close + 1);
    if (!hostPort.empty() && hostPort.front() != ':') return false;
    port = hostPort.empty() ? "" : hostPort.substr(1);
    // "[]" has nothing between the brackets and is refused; characters inside the brackets are not
    // checked.
    return host.size() > 2;
  }
  // The last colon splits, so in "a:b:80" the host is "a:b", and its colon then fails the host
  // character check.
  const size_t colon = hostPort.rfind(':');
  host = hostPort.substr(0, colon);
  port = colon == std::string_view::npos ? "" : hostPort.substr(colon + 1);
  for (char c : host)
    if (!IsHostChar(c)) return false;
  return !host.empty();
}

// Bytes a request line cannot carry raw are escaped; escapes already there stay as they are.
std::string EscapeForRequest(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // '%' is passed through, so "a%20b" stays as it is while "a b" becomes "a%20b"; bytes from
    // 0x7F up are escaped one byte at a time.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
        c == '`' || c == '{' || c == '|' || c == '}') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The URL the transfer uses: without the URL's own credentials, the object name kept encoded.
std::string RequestUrl(const UrlParts& p) {
  std::string object = p.ObjectName();
  if (object.empty() || object.front() != '/') object = "/" + object;
  return p.scheme + "://" + p.host + ":" + std::to_string(p.port) + EscapeForRequest(object);
}

// Why a transfer that reached the network gave False, in words naming the address (as requested:
// without the user name and password a URL may carry).
std::string TransferFailure(const std::string& address, const plat::net::HttpResponse& response) {
  if (!response.complete) return address + ": " + response.error;
  const std::string answered =
      address + " answered with HTTP status " + std::to_string(response.status);
  // A 3xx answer counts as failure since Perform's redirections are reported, not followed.
  if (response.status >= 300 && response.status < 400)
    return answered + ", a redirection, which is not followed";
  return answered;
}

// Why url cannot be transferred before anything is sent; empty when it can. used says what the
// transfer does with an address ("read", "posted to").
std::string AddressFault(const std::string& url, const UrlParts& parts, bool cracked,
                         const char* used) {
  // Checks run in this order, so an empty address is never reported as unreadable.
  if (url.empty()) return "No address was given";
  if (!cracked) return "The address cannot be read: " + url;
  if (parts.scheme != "http" && parts.scheme != "https")
    return RequestUrl(parts) + ": only http and https addresses are " + used;
  return {};
}

// A name or file name as HTML forms write it into a part's Content-Disposition: a quote of its
// own would end the parameter early, a line break would start a header line the caller never
// asked for.
std::string DispositionText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

void Append(plat::TMemoryStream& s, const std::string& text) {
  s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace

bool CrackURL(const std::string& url, UrlParts& parts) {
  const std::string full = url.find("://") == std::string::npos ? "http://" + url : url;
  const size_t schemeEnd = full.find("://");
  UrlParts p;
  p.scheme = full.substr(0, schemeEnd);
  if (p.scheme.empty() || p.scheme.size() > 32) return false;
  for (char& c : p.scheme) {
    if (!IsSchemeChar(c)) return false;
    // Only the scheme is lowercased; host, path and credentials keep their case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  std::string_view rest = std::string_view(full).substr(schemeEnd + 3);
  const size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // The last '@' ends the user info, so "a@b:c@host" gives user "a@b" and password "c"; the user
  // name ends at the first colon.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(':');
    p.user = userInfo.substr(0, colon);
    if (colon != std::string_view::npos) p.password = userInfo.substr(colon + 1);
    authority.remove_prefix(at + 1);
  }
  std::string port;
  if (!SplitHostPort(authority, p.host, port)) return false;
  // "host:" leaves the port empty as well, so it too takes the scheme's default.
  if (port.empty()) {
    p.port = DefaultPort(p.scheme);
  } else {
    int32_t n = 0;
    // The digit check keeps signs and spaces out, which a number conversion might otherwise
    // accept; "0" and "65536" fail the range test.
    if (port.find_first_not_of("0123456789") != std::string::npos || !plat::TryStrToInt(port, n) ||
        n < 1 || n > 65535)
      return false;
    p.port = static_cast<uint16_t>(n);
  }
  const size_t extraStart = rest.find_first_of("?#");
  p.path = rest.substr(0, extraStart);
  // extra keeps its leading '?' or '#'; path keeps its leading '/', or is empty when the address
  // has none.
  if (extraStart != std::string_view::npos) p.extra = rest.substr(extraStart);
  if (p.host.size() > 256 || p.user.size() > 128 || p.password.size() > 128 ||
      p.path.size() > 2048 || p.extra.size() > 2048)
    return false;
  // Assigned only here, so on any failure the caller's parts are left as they were.
  parts = std::move(p);
  return true;
}

std::string FailureAddress(const std::string& url) {
  UrlParts parts;
  // An address that cannot be cracked is returned exactly as given.
  return CrackURL(url, parts) ? RequestUrl(parts) : url;
}

std::string GetMIMEType(const std::string& extension) {
  // Both "" and "." give application/octet-stream; "png" and ".png" look up the same key.
  if (extension.size() <= 1) return kOctetStream;
  const std::string key = extension.front() == '.' ? extension : "." + extension;
  try {
    // An absent or empty "Content Type" value, or any exception from the registry read, falls back
    // to application/octet-stream.
    const auto type =
        plat::registry::ReadString(plat::registry::Root::ClassesRoot, key, "Content Type");
    return type && !type->empty() ? *type : kOctetStream;
  } catch (const std::exception&) {
    return kOctetStream;
  }
}

std::string MakeBoundary() {
  // Seeded once per process; each call draws fresh digits from the same generator.
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 15);
  std::string out;
  // 14 lowercase hex digits, which the caller appends to a run of dashes to form the boundary.
  for (int i = 0; i < 14; ++i) out += "0123456789abcdef"[digit(generator)];
  return out;
}

void BuildMultipartBody(plat::TMemoryStream& body, plat::TMemoryStream& imageData,
                        std::string& header, uint8_t format, const std::string& formVarName,
                        const std::string& fileName, const plat::TStringList& formFields) {
  BuildMultipartBodyWithBoundary(body, imageData, header,
                                 "---------------------------" + MakeBoundary(), format,
                                 formVarName, fileName, formFields);
}

void BuildMultipartBodyWithBoundary(plat::TMemoryStream& body, plat::TMemoryStream& imageData,
                                    std::string& header, const std::string& boundary,
                                    uint8_t format, const std::string& formVarName,
                                    const std::string& fileName,
                                    const plat::TStringList& formFields) {
  body.Clear();
  // The caller sends this as a header line; it names the boundary that separates the body's parts.
  header = "Content-type: multipart/form-data; boundary=" + boundary;
  const std::string delimiter = "--" + boundary;
  for (int i = 0; i < formFields.Count(); ++i) {
    const std::string name = formFields.Names(i);
    // Names are escaped but values are written raw, so a value containing the delimiter text would
    // split the part.
    Append(body, delimiter + kCrLf + "Content-Disposition: form-data; name=\"" +
                     DispositionText(name) + "\"" + kCrLf + kCrLf + formFields.Values(name) +
                     kCrLf);
  }
  // With no image bytes the body holds only the form fields and the closing delimiter.
  if (imageData.Size() > 0) {
    Append(body, delimiter + kCrLf + "Content-Disposition: form-data; name=\"" +
                     DispositionText(formVarName) + "\"; filename=\"" + DispositionText(fileName) +
                     "\"" + kCrLf + "Content-Type: " + ContentTypeOf(format, fileName) + kCrLf +
                     kCrLf);
    // All of imageData is written whatever its position, followed by the CRLF that must precede
    // the next delimiter.
    body.WriteBuffer(imageData.Memory(), imageData.Size());
    Append(body, kCrLf);
  }
  // With one field "a=1" and boundary "B" the body reads "--B\r\nContent-Disposition: form-data;
  // name=\"a\"\r\n\r\n1\r\n--B--\r\n"; the rewind lets a reader start at its first byte.
  Append(body, delimiter + "--" + kCrLf);
  body.SetPosition(0);
}

bool HTTPPost(const std::string& url, const plat::TStringList& formFields,
              plat::TMemoryStream& imageData, int32_t& status, uint8_t format,
              const std::string& formVarName, const std::string& fileName, std::string* failure) {
  // The status of this post, not of an earlier one: none until an answer is read.
  status = 0;
  const auto fail = [failure](const std::string& why) {
    if (failure) *failure = why;
    return false;
  };
  imageData.SetPosition(0);
  UrlParts parts;
  const bool cracked = CrackURL(url, parts);
  if (const std::string fault = AddressFault(url, parts, cracked, "posted to"); !fault.empty())
    return fail(fault);
  plat::TMemoryStream body;
  std::string header;
  BuildMultipartBody(body, imageData, header, format, formVarName, fileName, formFields);
  plat::net::HttpRequest request;
  request.method = "POST";
  request.url = RequestUrl(parts);
  request.headers = {header};
  request.body = body.TakeBytes();
  const plat::net::HttpResponse response = plat::net::Perform(request);
  // A request that got no answer leaves status at 0 rather than at whatever response.status holds.
  if (response.answered) status = response.status;
  // Only 200 counts as success; 201 or 204 also return false with a message naming the status.
  if (response.complete && response.status == 200) return true;
  return fail(TransferFailure(request.url, response));
}

bool HTTPGet(const std::string& url, const std::string& user, const std::string& password,
             int32_t& status, std::string& contentType, plat::TMemoryStream& data,
             std::string* failure) {
  contentType.clear();
  // Both are cleared first so that a fault found before sending leaves no earlier answer behind.
  data.Clear();
  const auto fail = [failure](const std::string& why) {
    if (failure) *failure = why;
    return false;
  };
  UrlParts parts;
  const bool cracked = CrackURL(url, parts);
  if (const std::string fault = AddressFault(url, parts, cracked, "read"); !fault.empty())
    return fail(fault);
  plat::net::HttpRequest request;
  request.url = RequestUrl(parts);
  request.user = user;
  request.password = password;
  plat::net::HttpResponse response = plat::net::Perform(request);
  // Handed over, not copied: an answer near the size limit is held once.
  data = plat::TMemoryStream(std::move(response.body));
  // Content types longer than 255 characters are cut to their first 255.
  contentType = response.contentType.substr(0, 255);
  status = response.status;
  if (response.complete && response.status == 200) return true;
  return fail(TransferFailure(RequestUrl(parts), response));
}

}  // namespace pictavo::webprocs
