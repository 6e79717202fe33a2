#include "platform/print/printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPageSize>
#include <QPrinterInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include <cups/cups.h>
#include <cups/ppd.h>
#include <linux/sockios.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat {

namespace {

QPrinterInfo InfoOf(const std::string& name) {
  return QPrinterInfo::printerInfo(QString::fromStdString(name));
}

// The resolution the printer's driver description marks as its default ("300dpi",
// "600x600dpi"); 0 when the printer has no description or names none. Qt does not report it:
// its own printer object starts at a fixed resolution of its own.
int DriverDefaultResolution(const std::string& name) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* path = cupsGetPPD(name.c_str());
  if (path == nullptr) return 0;
  int dpi = 0;
  if (ppd_file_t* ppd = ppdOpenFile(path)) {
    ppdMarkDefaults(ppd);
    if (const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, "Resolution"))
      std::from_chars(choice->choice, choice->choice + std::strlen(choice->choice), dpi);
    ppdClose(ppd);
  }
  unlink(path);
#pragma GCC diagnostic pop
  return dpi;
}

// The record a printer starts with: its default paper and its default resolution.
TDeviceMode DefaultRecord(const std::string& name) {
  TDeviceMode record;
  record.dmFields = DM_PAPERSIZE | DM_PRINTQUALITY;
  record.dmPaperSize = InfoOf(name).defaultPageSize().windowsId();
  record.dmPrintQuality = DriverDefaultResolution(name);
  return record;
}

// How long the print service is given to take the connection and to answer one question.
constexpr int kServiceAnswerMs = 5000;
// While a job is handed over, the service's silence is looked at this often; silence for
// kServiceAnswerMs gives the job up. There is no bound on the whole hand-over: a slow link that
// keeps taking the job's bytes takes as long as it takes.
constexpr int kSilenceStepMs = 250;
// How long past the service's silence the caller waits for a hand-over that did not end by
// itself.
constexpr int kHandOverSlackMs = 4 * kSilenceStepMs;
// How long a service at work may take to answer before the caller's events go on meanwhile.
constexpr int kServiceAtWorkMs = 250;

// Where the print client looks for the service: its socket, or its host and port.
std::string ServiceAddress() {
  const std::string server = cupsServer();
  return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

std::string NotAnswering(const std::string& address) {
  return "The print service does not answer (" + address + ")";
}

std::string NotRunning(const std::string& address) {
  return "No print service is running at " + address;
}

// Said of a job given up on once the service had been sent the whole of it, when the service did
// not say that it cancelled the job before printing it.
std::string MayHavePrinted(const std::string& address) {
  return NotAnswering(address) + "; the job was sent whole and may have been printed";
}

// The services with a question still unanswered past its time, once for each such question.
// Asking one of them again would only keep the caller waiting as long once more.
class UnansweredServices {
 public:
  void Add(const std::string& address) {
    const std::lock_guard lock(mutex_);
    addresses_.insert(address);
  }
  void Remove(const std::string& address) {
    const std::lock_guard lock(mutex_);
    addresses_.erase(addresses_.find(address));
  }
  bool Holds(const std::string& address) {
    const std::lock_guard lock(mutex_);
    return addresses_.contains(address);
  }

 private:
  std::mutex mutex_;
  std::multiset<std::string> addresses_;
};

// Never destroyed: a question given up on may come back while the process ends.
UnansweredServices& Unanswered() {
  static auto* services = new UnansweredServices;
  return *services;
}

TPrintWait* print_wait = nullptr;

// Lets the caller's events go on while the service is slow to answer; false when the user gave
// the wait up. Without the program's print wait, user input waits for the answer: a click
// meanwhile could start another print inside this one.
bool KeepWaiting() {
  if (print_wait != nullptr) return print_wait->KeepWaiting();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return true;
}

// How the wait for a question's answer ended.
enum class Waited { kAnswered, kTooLong, kGivenUp };

// Whether a question has been waited for too long, given how long it has been.
using Bound = std::function<bool(std::chrono::steady_clock::duration waited)>;

Bound WithinMs(int limit_ms) {
  return [limit_ms](std::chrono::steady_clock::duration waited) {
    return waited >= std::chrono::milliseconds(limit_ms);
  };
}

// One question on its thread: whether it was answered, and whether its caller gave up on it.
class Question {
 public:
  Question(std::string address, Bound bound)
      : address_(std::move(address)), bound_(std::move(bound)) {}

  // Called by the question's thread once it has its answer.
  void Answered() {
    const std::lock_guard lock(mutex_);
    answered_ = true;
    if (noted_unanswered_) Unanswered().Remove(address_);
    done_.notify_all();
  }

  // Waits for the answer within the question's bound, the caller's events going on once the answer
  // is slow to come (a service at work answers first: its callers' events keep their order); past
  // it the service is noted as not answering until this question comes back.
  Waited Wait() {
    const auto start = std::chrono::steady_clock::now();
    const auto slow = start + std::chrono::milliseconds(kServiceAtWorkMs);
    // The program is told when a wait it was asked to keep going is over.
    struct Told {
      bool waiting = false;
      ~Told() {
        if (waiting && print_wait != nullptr) print_wait->WaitOver();
      }
    } told;
    for (;;) {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::milliseconds(10), [this] { return answered_; }))
        return Waited::kAnswered;
      const auto now = std::chrono::steady_clock::now();
      if (bound_(now - start)) {
        noted_unanswered_ = true;
        Unanswered().Add(address_);
        return Waited::kTooLong;
      }
      lock.unlock();
      if (now < slow) continue;
      told.waiting = true;
      if (!KeepWaiting()) return Waited::kGivenUp;
    }
  }

 private:
  const std::string address_;
  const Bound bound_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  bool noted_unanswered_ = false;
};

// Asks the print service on a thread of its own: the print client waits minutes for a service
// that took the connection and stopped working, and this caller waits within the bound.
// The thread keeps what the question needs, so a question given up on ends by itself whenever
// the service lets it. The print client's settings are per thread: the question's thread is
// pointed where the caller's is. Nullopt when no answer came in time; EPrintCancelled when the
// user gave the wait up.
template <typename Ask>
std::optional<std::invoke_result_t<Ask>> AskOnItsThread(Ask ask,
                                                        Bound bound = WithinMs(kServiceAnswerMs)) {
  using Answer = std::invoke_result_t<Ask>;
  const std::string address = ServiceAddress();
  auto question = std::make_shared<Question>(address, std::move(bound));
  std::promise<Answer> promise;
  std::future<Answer> answer = promise.get_future();
  std::thread([question, address, ask = std::move(ask), promise = std::move(promise)]() mutable {
    cupsSetServer(address.c_str());
    try {
      promise.set_value(ask());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
    question->Answered();
  }).detach();
  switch (question->Wait()) {
    case Waited::kAnswered:
      return answer.get();
    case Waited::kTooLong:
      return std::nullopt;
    case Waited::kGivenUp:
      break;
  }
  throw EPrintCancelled("The print was cancelled");
}

// The same, answered at once with nullopt while an earlier question to the same service is
// still unanswered.
template <typename Ask>
std::optional<std::invoke_result_t<Ask>> AskService(Ask ask) {
  if (Unanswered().Holds(ServiceAddress())) return std::nullopt;
  return AskOnItsThread(std::move(ask));
}

// The answer; EPrinter naming the service when none came in time.
template <typename Ask>
std::invoke_result_t<Ask> AnswerOf(Ask ask) {
  std::optional<std::invoke_result_t<Ask>> answer = AskService(std::move(ask));
  if (!answer) throw EPrinter(NotAnswering(ServiceAddress()));
  return std::move(*answer);
}

// A connection of its own to the service the thread is pointed at; null when it cannot be made in
// a few seconds.
http_t* ConnectToService() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                      kServiceAnswerMs, nullptr);
}

// The same for one question at a time, each answer given a few seconds: a service that took the
// connection but is stopped would keep the caller waiting.
http_t* ConnectForQuestions() {
  http_t* http = ConnectToService();
  if (http != nullptr)
    httpSetTimeout(
        http, kServiceAnswerMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
  return http;
}

// Whether this address refuses a connection: nothing listens there.
bool Refuses(http_addr_t& address) {
  const int fd = socket(httpAddrFamily(&address), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int error = 0;
  if (connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
    error = errno;
    pollfd made{.fd = fd, .events = POLLOUT, .revents = 0};
    socklen_t length = sizeof error;
    if (error == EINPROGRESS && poll(&made, 1, kServiceAnswerMs) == 1)
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  }
  close(fd);
  return error == ECONNREFUSED;
}

// Why the service the thread is pointed at could not be connected to: nothing listens at its
// address (every one of them refused), or it was not reached in time.
std::string Unreached(const std::string& address) {
  http_addrlist_t* addresses =
      httpAddrGetList(cupsServer(), AF_UNSPEC, std::to_string(ippPort()).c_str());
  bool refused = addresses != nullptr;
  for (http_addrlist_t* at = addresses; at != nullptr && refused; at = at->next)
    refused = Refuses(at->addr);
  httpAddrFreeList(addresses);
  return refused ? NotRunning(address) : NotAnswering(address);
}

// Empty when the print service answers a question every scheduler answers, with or without
// queues; else why it does not. An empty printer list alone cannot tell: the print client gives
// one for all.
std::string ServiceUnanswered() {
  const std::string address = ServiceAddress();
  http_t* http = ConnectForQuestions();
  if (http == nullptr) return Unreached(address);
  ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  const bool answered = response != nullptr;
  ippDelete(response);
  httpClose(http);
  return answered ? std::string() : NotAnswering(address);
}

// The page a paper code names; the printer's own default when the code names none.
QPageSize PageSizeOf(const TDeviceMode& record, const QPrinterInfo& info) {
  if ((record.dmFields & DM_PAPERSIZE) && record.dmPaperSize > 0) {
    const QPageSize::PageSizeId id = QPageSize::id(record.dmPaperSize);
    if (id != QPageSize::Custom) return QPageSize(id);
  }
  return info.defaultPageSize();
}

// What a job's printer object is set up from, handed to the question that makes it.
struct JobSetup {
  std::string name;  // the selected printer; empty without one
  std::string output_file;
  std::optional<TDeviceMode> record;  // none: the printer's defaults
  TPrinterOrientation orientation;
  std::string title;
  int copies;
};

// Making it asks the print service: Qt looks up its default printer and the selected printer's
// description.
std::unique_ptr<QPrinter> MakePrinter(const JobSetup& setup) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (setup.output_file.empty()) {
    printer->setPrinterName(QString::fromStdString(setup.name));
  } else {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(setup.output_file));
  }
  const TDeviceMode record = setup.record         ? *setup.record
                             : setup.name.empty() ? TDeviceMode{}
                                                  : DefaultRecord(setup.name);
  if (record.dmPrintQuality > 0) printer->setResolution(record.dmPrintQuality);
  printer->setPageSize(PageSizeOf(record, InfoOf(setup.name)));
  printer->setPageOrientation(setup.orientation == TPrinterOrientation::poLandscape
                                  ? QPageLayout::Landscape
                                  : QPageLayout::Portrait);
  printer->setDocName(QString::fromStdString(setup.title));
  printer->setCopyCount(setup.copies);
  return printer;
}

// Below this much room left, a disk a job file stopped short on is taken as full: the writes
// that failed were larger.
constexpr unsigned long long kFullDiskRoom = 64 * 1024;

std::string NotPrepared(const std::string& cause) {
  return "The print could not be prepared: " + cause;
}

std::string FullDisk(const std::string& folder) {
  return NotPrepared("the disk holding " + folder + " is full");
}

// Why a job file in folder could not be made or written, from the error the system gave.
std::string NotPrepared(const std::string& folder, int error) {
  if (error == ENOSPC || error == EDQUOT) return FullDisk(folder);
  return NotPrepared(folder + ": " + strerror(error));
}

// A new empty file for a queue's job. Its name does not end in ".pdf": Qt's print engine would
// take that for a PDF file of the user's rather than a job for the queue.
std::string NewJobFile() {
  const std::string folder = QDir::tempPath().toStdString();
  std::string path = folder + "/velmora-print-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw EPrinter(NotPrepared(folder, errno));
  close(fd);
  return path;
}

// The bytes from offset on, at most count of them; fewer where the file ends.
std::string BytesAt(std::ifstream& file, std::streamoff offset, std::streamsize count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  file.clear();
  file.seekg(offset);
  file.read(bytes.data(), count);
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

// Whether the PDF Qt's print engine wrote is whole. The engine does not say when a write of it
// failed, and a job cut short prints nothing: its end must be there, and the place of the
// cross-reference table it names (counted by the engine as it wrote) must hold the table, which
// it does only when every byte before it reached the file.
bool WrittenWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
  constexpr std::streamoff kTail = 64;
  const std::string tail = BytesAt(file, std::max<std::streamoff>(0, size - kTail), kTail);
  constexpr std::string_view kEnd = "%%EOF\n";
  constexpr std::string_view kMark = "startxref\n";
  const size_t mark = tail.rfind(kMark);
  if (!tail.ends_with(kEnd) || mark == std::string::npos) return false;
  std::streamoff table = -1;
  const char* digits = tail.data() + mark + kMark.size();
  if (std::from_chars(digits, tail.data() + tail.size(), table).ec != std::errc{} || table < 0 ||
      table >= size)
    return false;
  return BytesAt(file, table, 4) == "xref";
}

// Raises EPrinter naming the folder and the cause when the job file was not written whole.
void CheckJobFile(const std::string& path) {
  if (WrittenWhole(path)) return;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) == 0 &&
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kFullDiskRoom)
    throw EPrinter(FullDisk(folder));
  throw EPrinter(NotPrepared("the job file in " + folder + " was not written whole"));
}

const char* Sides(const QPrinter& printer) {
  switch (printer.duplex()) {
    case QPrinter::DuplexNone:
      break;
    case QPrinter::DuplexAuto:
      return printer.pageLayout().orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                         : "two-sided-short-edge";
    case QPrinter::DuplexLongSide:
      return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
      return "two-sided-short-edge";
  }
  return "one-sided";
}

using JobOptions = std::vector<std::pair<std::string, std::string>>;

// The options Qt's print engine sends with a job it hands over itself, so that the queue prints
// the file it wrote as before.
JobOptions OptionsOf(const QPrinter& printer) {
  JobOptions options{{"media", printer.pageLayout().pageSize().key().toStdString()}};
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", std::to_string(printer.copyCount()));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  options.emplace_back("sides", Sides(printer));
  if (printer.pageLayout().orientation() == QPageLayout::Landscape)
    options.emplace_back("landscape", "");
  return options;
}

// What the service says of a job, asked on a connection of its own or after its document.
struct JobReport {
  bool answered = false;
  int state = 0;  // job-state
  // Its document is still arriving (job-state-reasons holds job-incoming).
  bool incoming = false;
  // It began to print it (time-at-processing is set).
  bool began = false;
  std::string message;  // job-printer-state-message

  bool Printed() const { return state == IPP_JSTATE_COMPLETED; }
  bool Dropped() const { return state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED; }
  bool Ended() const { return Printed() || Dropped(); }
  bool StillArriving() const { return answered && incoming && !Ended(); }
  bool CancelledUnprinted() const { return state == IPP_JSTATE_CANCELED && !began; }
};

// A queue's job on its way to the service: what the thread that hands it over needs, and what
// that thread and its caller share.
struct QueueJob {
  std::string printer;
  std::string title;
  std::string file;  // the job as written by Qt's print engine; removed once handed over
  JobOptions options;
  int id = 0;  // the service's, once it made the job
  // Set by the caller that gave the job up: the hand-over stops, and the job is cancelled.
  std::atomic<bool> given_up = false;
  // Set once the whole document is written to the connection, and once it also left the
  // connection's send queue: the other end took it all.
  bool written_whole = false;
  std::atomic<bool> sent_whole = false;
  // Set once the hand-over is over, with what the service last said of a job given up on: that
  // it cancelled it before it began to print it (or none was made), or that it printed it.
  std::atomic<bool> over = false;
  std::atomic<bool> stopped_unprinted = false;
  std::atomic<bool> printed = false;

  // What the service said of the job on a connection of its own that ended the wait for its
  // answer to the document: it has the whole job, or dropped it.
  std::optional<JobReport> said;
  // The wait for that answer was given up once the whole document was sent: the service answered
  // on neither connection.
  bool lost_once_sent = false;

  // When the service last took some of the job's bytes or answered.
  std::atomic<std::chrono::steady_clock::rep> heard = Now();
  // The bytes the connection's send queue held at the last look; they leave it as the service
  // takes them.
  int queued = 0;
  // The document's bytes written to the connection, and of them those the service took.
  long long written = 0;
  long long taken = 0;

  static std::chrono::steady_clock::rep Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
  }
  void Heard() { heard = Now(); }
  // Notes what the connection's send queue holds once `bytes` more of the document are written.
  void Wrote(size_t bytes, int now_queued) {
    written += static_cast<long long>(bytes);
    queued = now_queued;
    if (written - queued > taken) {
      taken = written - queued;
      Heard();
    }
  }
  // Notes what the connection's send queue holds at a look while no more is written.
  void Queued(int now_queued) {
    if (now_queued < queued) Heard();
    queued = now_queued;
    if (written_whole && queued == 0) sent_whole = true;
  }
  bool SilentFor(int ms) const {
    return std::chrono::steady_clock::duration(Now() - heard) >= std::chrono::milliseconds(ms);
  }
  bool SilentTooLong() const { return SilentFor(kServiceAnswerMs); }
};

// The bytes written to the connection that the other end has not taken yet.
int QueuedBytes(http_t* http) {
  int queued = 0;
  return ioctl(httpGetFd(http), SIOCOUTQ, &queued) == 0 ? queued : 0;
}

// A request about the job's queue, by the user printing.
ipp_t* QueueRequest(ipp_op_t operation, const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", printer.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// A request about the job.
ipp_t* JobRequest(ipp_op_t operation, const QueueJob& job) {
  ipp_t* request = QueueRequest(operation, job.printer);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
  return request;
}

bool HoldsKeyword(ipp_attribute_t* attribute, std::string_view keyword) {
  for (int i = 0; i < ippGetCount(attribute); ++i)
    if (const char* value = ippGetString(attribute, i, nullptr); value && value == keyword)
      return true;
  return false;
}

// What the service says of the job, asked on this connection.
JobReport ReportOn(http_t* http, const QueueJob& job) {
  ipp_t* response = cupsDoRequest(http, JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job), "/");
  JobReport report;
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  if (state != nullptr) {
    report.answered = true;
    report.state = ippGetInteger(state, 0);
    report.incoming = HoldsKeyword(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD),
                                   "job-incoming");
    report.began = ippFindAttribute(response, "time-at-processing", IPP_TAG_INTEGER) != nullptr;
    ipp_attribute_t* message =
        ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
    if (const char* text = message ? ippGetString(message, 0, nullptr) : nullptr)
      report.message = text;
  }
  ippDelete(response);
  return report;
}

// The same on a connection of its own; unanswered when the service cannot be asked.
JobReport AskAboutJob(const QueueJob& job) {
  http_t* http = ConnectForQuestions();
  if (http == nullptr) return {};
  const JobReport report = ReportOn(http, job);
  httpClose(http);
  return report;
}

// The print client's wait for the service, every kSilenceStepMs: on until the service was silent
// for too long or the caller gave the job up. Bytes already written that still leave the send
// queue are taken by the service: that is no silence, however slow the link. Once the whole
// document left the send queue, silence on this connection is no proof that the service is gone:
// a link that keeps the bytes on their way still hands them over, and an answer held up on the
// way says nothing of the job. The service is asked about the job on a connection of its own then;
// one that says the job still arrives is waited for, and one that says more ends the wait.
int KeepListening(http_t* http, void* data) {
  auto& job = *static_cast<QueueJob*>(data);
  job.Queued(QueuedBytes(http));
  if (job.given_up) return 0;
  if (!job.SilentTooLong()) return 1;
  if (!job.sent_whole) return 0;
  const JobReport report = AskAboutJob(job);
  if (job.given_up) return 0;
  if (report.StillArriving()) {
    job.Heard();
    return 1;
  }
  if (report.answered) job.said = report;
  job.lost_once_sent = !report.answered;
  return 0;
}

// The status of the service's answer; IPP_STATUS_ERROR_SERVICE_UNAVAILABLE when none came (the
// print client may then keep the status of an earlier answer).
ipp_status_t StatusOf(ipp_t* response, const QueueJob& job) {
  if (response == nullptr || job.SilentTooLong() || job.given_up)
    return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  return ippGetStatusCode(response);
}

// The id of the job the service made; 0 when it made none, and then the service's answer says why
// (IPP_STATUS_ERROR_SERVICE_UNAVAILABLE without one).
int CreateJob(http_t* http, const QueueJob& job, ipp_status_t& status) {
  ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, job.printer);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.title.c_str());
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : job.options)
    count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
  cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
  cupsFreeOptions(count, options);
  ipp_t* response = cupsDoRequest(http, request, "/");
  status = StatusOf(response, job);
  ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  const int job_id = status <= IPP_STATUS_OK_CONFLICTING && id ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  return job_id;
}

// Sends the job's file as the job's one document; the service's answer.
ipp_status_t SendDocument(http_t* http, QueueJob& job) {
  if (cupsStartDocument(http, job.printer.c_str(), job.id, job.title.c_str(), CUPS_FORMAT_AUTO,
                        1) != HTTP_STATUS_CONTINUE)
    return cupsLastError();
  std::ifstream file(job.file, std::ios::binary);
  std::vector<char> chunk(64 * 1024);
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0) {
    if (cupsWriteRequestData(http, chunk.data(), static_cast<size_t>(file.gcount())) !=
        HTTP_STATUS_CONTINUE)
      return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    job.Wrote(static_cast<size_t>(file.gcount()), QueuedBytes(http));
  }
  // A job file that could not be read to its end would be printed cut short.
  if (file.bad()) return IPP_STATUS_ERROR_INTERNAL;
  job.written_whole = true;
  job.Queued(QueuedBytes(http));
  ipp_t* response = cupsGetResponse(http, "/");
  const ipp_status_t status = StatusOf(response, job);
  ippDelete(response);
  return status;
}

// Empty while the service keeps the job; else why it dropped it (cancelled or aborted it).
std::string WhyDropped(const JobReport& report, const QueueJob& job) {
  if (!report.Dropped()) return {};
  std::string why = "The printer " + job.printer + " aborted the job";
  if (!report.message.empty()) why += ": " + report.message;
  return why;
}

// What the user is told of a job the service did not take.
std::string NotTaken(ipp_status_t status, const QueueJob& job, const std::string& address) {
  if (job.SilentTooLong() || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return NotAnswering(address);
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    return "The printer " + job.printer + " is not accepting jobs";
  if (status == IPP_STATUS_ERROR_NOT_FOUND)
    return "The printer " + job.printer + " is not set up at the print service";
  return "The print service did not take the job for the printer " + job.printer + ": " +
         cupsLastErrorString();
}

// Makes the job and sends its document over this connection: empty when the service took it,
// else why not.
std::string Submit(http_t* http, QueueJob& job, const std::string& address) {
  ipp_status_t created = IPP_STATUS_OK;
  job.id = CreateJob(http, job, created);
  if (job.id == 0) return NotTaken(created, job, address);
  job.Heard();
  const ipp_status_t sent = SendDocument(http, job);
  job.Heard();
  // What the service said of the job on another connection ended the wait for its answer.
  if (job.said) return WhyDropped(*job.said, job);
  if (sent > IPP_STATUS_OK_CONFLICTING) return NotTaken(sent, job, address);
  return WhyDropped(ReportOn(http, job), job);
}

// Cancels a job given up on, so that it neither prints later nor stays queued; what the service
// says of it then (it may have printed it before the cancel reached it).
JobReport CancelJob(const QueueJob& job) {
  http_t* http = ConnectForQuestions();
  if (http == nullptr) return {};
  ippDelete(cupsDoRequest(http, JobRequest(IPP_OP_CANCEL_JOB, job), "/"));
  const JobReport report = ReportOn(http, job);
  httpClose(http);
  return report;
}

// Hands the job over to the service the thread is pointed at and reads its answer: empty when it
// took the job, else why not. The job's file goes; a job not taken, or given up on by the caller
// meanwhile, is cancelled at the service unless the service said it already ended there.
std::string HandOver(QueueJob& job) {
  const std::string address = ServiceAddress();
  std::string failure;
  if (http_t* http = ConnectToService()) {
    httpSetTimeout(http, kSilenceStepMs / 1000.0, KeepListening, &job);
    failure = Submit(http, job, address);
    httpClose(http);
  } else {
    failure = Unreached(address);
  }
  std::remove(job.file.c_str());
  JobReport last = job.said.value_or(JobReport{});
  if (job.id != 0 && (!failure.empty() || job.given_up) && !last.Ended()) last = CancelJob(job);
  // A job whose making was not answered has no document: it cannot print.
  job.stopped_unprinted = job.id == 0 || last.CancelledUnprinted();
  job.printed = last.Printed();
  job.over = true;
  if (job.printed) return {};
  if (job.lost_once_sent && !job.stopped_unprinted) return MayHavePrinted(address);
  return failure;
}

// How long a question about the job on a connection of its own may take: the connection, then the
// answer.
constexpr int kJobQuestionMs = 2 * kServiceAnswerMs;

// How long the caller waits to learn how a job it gave up on ended at the service: its
// hand-over ends at the service's next look (after the question about the job asked then), then
// the job is cancelled and asked for.
constexpr int kCancelOutcomeMs = kJobQuestionMs + 3 * kServiceAnswerMs + kHandOverSlackMs;

// Waits for the hand-over of a job the caller gave up on to end, with the caller's events going
// on, all but user input: the user's own wait is over. False when it did not end in time.
bool EndedAfterGivingUp(const QueueJob& job) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelOutcomeMs);
  while (!job.over && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return job.over;
}

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (painter_) painter_->end();
  if (!job_file_.empty()) std::remove(job_file_.c_str());
}

namespace {

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    names.push_back(name.toStdString());
  return names;
}

}  // namespace

std::vector<std::string> TPrinter::Printers() const {
  // A service that does not answer in time lists no printer, as a stopped one does.
  return AskService(PrinterNames).value_or(std::vector<std::string>{});
}

int TPrinter::ResolvedIndex(const std::vector<std::string>& printers) const {
  if (printers.empty()) return -1;
  if (index_ >= 0 && index_ < static_cast<int>(printers.size())) return index_;
  const std::string default_name = AskService([] {
                                     return QPrinterInfo::defaultPrinterName().toStdString();
                                   }).value_or(std::string());
  const auto found = std::find(printers.begin(), printers.end(), default_name);
  return found == printers.end() ? 0 : static_cast<int>(found - printers.begin());
}

int TPrinter::PrinterIndex() const {
  return ResolvedIndex(Printers());
}

void TPrinter::SetPrinterIndex(int index) {
  const std::vector<std::string> printers = Printers();
  if (index < -1 || index >= static_cast<int>(printers.size()))
    // With none listed the index is not the cause: the user is told why none is.
    throw EPrinter(printers.empty() ? NoPrinterReason() : "Printer selected is not valid");
  index_ = index;
}

std::string TPrinter::SelectedName() const {
  // A list the service did not give in time tells nothing of its printers: the settings of the
  // selected one fail naming the service, not as those of a printer that is not there.
  const std::optional<std::vector<std::string>> printers = AskService(PrinterNames);
  if (!printers) throw EPrinter(NotAnswering(ServiceAddress()));
  const int index = ResolvedIndex(*printers);
  return index < 0 ? std::string() : (*printers)[index];
}

TDeviceMode* TPrinter::DeviceMode() {
  const std::string name = SelectedName();
  if (name.empty()) return nullptr;
  auto found = records_.find(name);
  if (found == records_.end())
    found = records_.emplace(name, AnswerOf([name] { return DefaultRecord(name); })).first;
  return &found->second;
}

void TPrinter::ResetDeviceMode() {
  const std::string name = SelectedName();
  if (!name.empty()) records_[name] = AnswerOf([name] { return DefaultRecord(name); });
}

std::vector<int> TPrinter::SupportedResolutions() const {
  const std::string name = SelectedName();
  if (name.empty()) return {};
  return AnswerOf([name] {
    const QList<int> resolutions = InfoOf(name).supportedResolutions();
    return std::vector<int>(resolutions.begin(), resolutions.end());
  });
}

std::unique_ptr<QPrinter> TPrinter::ConfiguredPrinter() const {
  JobSetup setup{.name = SelectedName(),
                 .output_file = output_file_,
                 .record = std::nullopt,
                 .orientation = orientation_,
                 .title = title_,
                 .copies = copies_};
  if (const auto found = records_.find(setup.name); found != records_.end())
    setup.record = found->second;
  return AnswerOf([setup] { return MakePrinter(setup); });
}

QRect TPrinter::PageRectInDots() const {
  if (job_) return job_->pageRect(QPrinter::DevicePixel).toRect();
  if (SelectedName().empty()) return {};
  return ConfiguredPrinter()->pageRect(QPrinter::DevicePixel).toRect();
}

int TPrinter::PageWidth() const {
  return PageRectInDots().width();
}

int TPrinter::PageHeight() const {
  return PageRectInDots().height();
}

double TPrinter::PhysicalPageWidthMm() const {
  if (SelectedName().empty()) return 0;
  return ConfiguredPrinter()->pageLayout().fullRect(QPageLayout::Millimeter).width();
}

void TPrinter::BeginDoc() {
  if (painter_) throw EPrinter("Printing in progress");
  if (output_file_.empty() && SelectedName().empty())
    throw EPrinter("There is no printer installed");
  job_ = ConfiguredPrinter();
  if (output_file_.empty()) {
    // The queue's job is written into a file of its own, which this object hands over: Qt's
    // print engine would hand it over without a word of what the service answered.
    job_printer_ = SelectedName();
    job_file_ = NewJobFile();
    job_->setOutputFileName(QString::fromStdString(job_file_));
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(job_.get())) {
    painter_.reset();
    job_.reset();
    DropJobFile();
    throw EPrinter("The print job could not be started");
  }
}

void TPrinter::DropJobFile() {
  if (!job_file_.empty()) std::remove(job_file_.c_str());
  job_file_.clear();
}

void TPrinter::EndDoc() {
  if (!painter_) throw EPrinter("Printer is not currently printing");
  const std::unique_ptr<QPainter> painter = std::move(painter_);
  const std::unique_ptr<QPrinter> printer = std::move(job_);
  const bool written = painter->end();
  if (output_file_.empty() && written) {
    // Nothing is handed over that the service could not print whole.
    try {
      CheckJobFile(job_file_);
    } catch (const EPrinter&) {
      DropJobFile();
      throw;
    }
    return HandOverJob(OptionsOf(*printer));
  }
  DropJobFile();
  if (!written) throw EPrinter("The print job could not be completed");
}

void TPrinter::HandOverJob(JobOptions options) {
  auto job = std::make_shared<QueueJob>();
  job->printer = job_printer_;
  job->title = title_;
  job->file = std::exchange(job_file_, {});
  job->options = std::move(options);
  // An earlier question to the service is still unanswered: this job would wait as long.
  if (Unanswered().Holds(ServiceAddress())) {
    std::remove(job->file.c_str());
    throw EPrinter(NotAnswering(ServiceAddress()));
  }
  std::optional<std::string> failure;
  try {
    // The hand-over gives up by itself once the service stopped taking the job, or answers on
    // neither connection once it has the whole document; the caller waits a little longer only
    // for a hand-over that could not.
    failure = AskOnItsThread([job] { return HandOver(*job); },
                             [job](std::chrono::steady_clock::duration) {
                               return job->SilentFor(kServiceAnswerMs + kHandOverSlackMs +
                                                     (job->sent_whole ? kJobQuestionMs : 0));
                             });
  } catch (const EPrintCancelled&) {
    job->given_up = true;
    const bool ended = EndedAfterGivingUp(*job);
    // The service printed the job before the cancel reached it: it says so.
    if (ended && job->printed) return;
    if (!(ended && job->stopped_unprinted))
      throw EPrinter(
          "The job was cancelled, but it may have been printed: the print service did not say "
          "that it cancelled the job before printing it");
    throw;
  }
  if (!failure) {
    job->given_up = true;
    throw EPrinter(job->sent_whole ? MayHavePrinted(ServiceAddress())
                                   : NotAnswering(ServiceAddress()));
  }
  if (!failure->empty()) throw EPrinter(*failure);
}

void TPrinter::NewPage() {
  if (!painter_) throw EPrinter("Printer is not currently printing");
  job_->newPage();
}

QPainter& TPrinter::Canvas() {
  if (!painter_) throw EPrinter("Printer is not currently printing");
  return *painter_;
}

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

TPrintWait* SetPrintWait(TPrintWait* wait) {
  return std::exchange(print_wait, wait);
}

std::string NoPrinterReason() {
  const std::string why = AskService(ServiceUnanswered).value_or(NotAnswering(ServiceAddress()));
  return why.empty() ? "No printer is set up" : why;
}

}  // namespace plat
