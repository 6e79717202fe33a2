#include "platform/print/printer.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinterInfo>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>

#include <cups/cups.h>
#include <cups/ppd.h>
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
// How long a job is given to reach a service that has just answered: a large job takes a while
// to hand over on a busy machine, and a job said not to have gone may still go, and be printed
// twice.
constexpr int kJobHandOverMs = 60000;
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

// One question on its thread: whether it was answered, and whether its caller gave up on it.
class Question {
 public:
  Question(std::string address, int limit_ms) : address_(std::move(address)), limit_ms_(limit_ms) {}

  // Called by the question's thread once it has its answer.
  void Answered() {
    const std::lock_guard lock(mutex_);
    answered_ = true;
    if (given_up_) Unanswered().Remove(address_);
    done_.notify_all();
  }

  // Waits for the answer for the question's limit, the caller's events going on once the answer is
  // slow to come (a service at work answers first: its callers' events keep their order); past it
  // the service is noted as not answering until this question comes back. User input waits
  // for the answer: a click meanwhile could start another print inside this one.
  bool AnsweredInTime() {
    const auto start = std::chrono::steady_clock::now();
    const auto slow = start + std::chrono::milliseconds(kServiceAtWorkMs);
    const auto deadline = start + std::chrono::milliseconds(limit_ms_);
    for (;;) {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::milliseconds(10), [this] { return answered_; }))
        return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        given_up_ = true;
        Unanswered().Add(address_);
        return false;
      }
      lock.unlock();
      if (now >= slow) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  }

 private:
  const std::string address_;
  const int limit_ms_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  bool given_up_ = false;
};

// Asks the print service on a thread of its own: the print client waits minutes for a service
// that took the connection and stopped working, and this caller waits limit_ms at most.
// The thread keeps what the question needs, so a question given up on ends by itself whenever
// the service lets it. The print client's settings are per thread: the question's thread is
// pointed where the caller's is. Nullopt when no answer came in time.
template <typename Ask>
std::optional<std::invoke_result_t<Ask>> AskOnItsThread(Ask ask, int limit_ms = kServiceAnswerMs) {
  using Answer = std::invoke_result_t<Ask>;
  const std::string address = ServiceAddress();
  auto question = std::make_shared<Question>(address, limit_ms);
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
  if (!question->AnsweredInTime()) return std::nullopt;
  return answer.get();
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

// Whether the print service answers a question every scheduler answers, with or without queues.
// An empty printer list alone cannot tell: the print client gives one for both.
bool ServiceAnswers() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kServiceAnswerMs, nullptr);
  if (http == nullptr) return false;
  // A service that took the connection but is stopped would keep the caller waiting.
  httpSetTimeout(
      http, kServiceAnswerMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
  ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  const bool answered = response != nullptr;
  ippDelete(response);
  httpClose(http);
  return answered;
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

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (painter_) painter_->end();
}

std::vector<std::string> TPrinter::Printers() const {
  // A service that does not answer in time lists no printer, as a stopped one does.
  return AskService([] {
           std::vector<std::string> names;
           for (const QString& name : QPrinterInfo::availablePrinterNames())
             names.push_back(name.toStdString());
           return names;
         })
      .value_or(std::vector<std::string>{});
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
  const std::vector<std::string> printers = Printers();
  const int index = ResolvedIndex(printers);
  return index < 0 ? std::string() : printers[index];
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
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(job_.get())) {
    painter_.reset();
    job_.reset();
    throw EPrinter("The print job could not be started");
  }
}

void TPrinter::EndDoc() {
  if (!painter_) throw EPrinter("Printer is not currently printing");
  // Ending a queue's job sends it to the service. The job goes to the question, which outlives
  // this call when the service does not answer; it is asked even of a service that left an
  // earlier question unanswered, as a painter left active would send it on this thread. The
  // service is asked first whether it answers at all, so that the job, once handed over, may
  // take the time a large one needs.
  const std::shared_ptr<QPainter> painter = std::move(painter_);
  const std::shared_ptr<QPrinter> job = std::move(job_);
  const auto end = [painter, job] { return painter->end(); };
  if (!output_file_.empty()) {
    if (!end()) throw EPrinter("The print job could not be completed");
    return;
  }
  const bool answers = AskService(ServiceAnswers).value_or(false);
  const std::optional<bool> sent = AskOnItsThread(end, answers ? kJobHandOverMs : 0);
  if (!sent) throw EPrinter(NotAnswering(ServiceAddress()));
  if (!*sent) throw EPrinter("The print job could not be completed");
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

std::string NoPrinterReason() {
  if (AskService(ServiceAnswers).value_or(false)) return "No printer is set up";
  return NotAnswering(ServiceAddress());
}

}  // namespace plat
