#pragma once
// Shared by the printing tests: the print-to-PDF queues scripts/cups-pdf.sh sets up, and the
// pages an outside renderer makes of our PDF files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/referee.h"
#include "platform/print/printer.h"

namespace velmora_test {

inline constexpr const char* kA4Queue = "VelmoraPDF";
inline constexpr const char* kLetterQueue = "VelmoraPDFLetter";

inline bool QueueAvailable(const std::string& name) {
  return Run("lpstat -p '" + name + "' >/dev/null 2>&1");
}

// The place of a printer in the printer object's list; -1 when it is not there.
inline int PrinterIndexOf(const std::string& name) {
  const std::vector<std::string> printers = plat::Printer().Printers();
  const auto found = std::find(printers.begin(), printers.end(), name);
  return found == printers.end() ? -1 : static_cast<int>(found - printers.begin());
}

// Acts once on the modal window of this type when it is shown. Polled: a slow print service's
// questions let events run before the window opens.
template <typename Window>
void WhenShown(std::function<void(Window&)> act) {
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (window == nullptr || !window->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(*window);
  });
  poll->start(10);
}

// The temporary folder of the process set to another for as long as this lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  std::optional<std::string> old_;
};

// The jobs the scheduler holds for a queue, whatever their state, as lpstat lists them.
inline std::string JobsOf(const std::string& queue) {
  return Capture("lpstat -W all -o " + queue);
}

// The jobs of the queue listed now that were not in `before` (JobsOf), as lpstat names them.
inline std::vector<std::string> JobsSince(const std::string& queue, const std::string& before) {
  std::istringstream listed(JobsOf(queue));
  std::vector<std::string> jobs;
  for (std::string line; std::getline(listed, line);)
    if (before.find(line) == std::string::npos) jobs.push_back(line.substr(0, line.find(' ')));
  return jobs;
}

// Cancels these jobs (JobsSince) at the scheduler, so that none is left for later tests.
inline void CancelJobs(const std::vector<std::string>& jobs) {
  for (const std::string& job : jobs) Run("cancel " + job + " 2>/dev/null");
}

// A print-to-PDF queue of the test's own that does not accept jobs (cupsreject), for as long as
// it lives. Its name sorts after the shared queues, so that their places in the printer list stay.
class RejectingQueue {
 public:
  static constexpr const char* kName = "ZZVelmoraRejecting";
  RejectingQueue()
      : added_(Run(std::string("lpadmin -p ") + kName +
                   " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null") &&
               Run(std::string("cupsreject ") + kName)) {
    // The scheduler may take a moment before it lists a new queue to its clients.
    for (int i = 0; i < 100 && added_ && PrinterIndexOf(kName) < 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~RejectingQueue() {
    if (added_) Run(std::string("lpadmin -x ") + kName);
  }
  RejectingQueue(const RejectingQueue&) = delete;
  RejectingQueue& operator=(const RejectingQueue&) = delete;
  bool Added() const { return added_ && PrinterIndexOf(kName) >= 0; }
  // The jobs the scheduler holds for it, whatever their state, as lpstat lists them.
  static std::string Jobs() { return JobsOf(kName); }

 private:
  bool added_;
};

inline bool QueuesAvailable() {
  return QueueAvailable(kA4Queue) && QueueAvailable(kLetterQueue);
}

// CI starts the scheduler and the queues itself, so there a missing queue is a broken run, not a
// test to skip: a skipped printing test would count as passed.
inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

inline constexpr const char* kNoQueues =
    "no cups-pdf queues VelmoraPDF and VelmoraPDFLetter: run 'scripts/cups-pdf.sh start' first "
    "(scripts/test.sh does)";

#define VELMORA_REQUIRE_QUEUES()                                          \
  if (!velmora_test::QueuesAvailable()) {                                 \
    if (velmora_test::UnderCi()) GTEST_FAIL() << velmora_test::kNoQueues; \
    GTEST_SKIP() << velmora_test::kNoQueues;                              \
  }

// A page rendered by pdftoppm, 8-bit RGB, rows top-down.
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// Renders the first page of a PDF at `dpi`, cropped to (x, y, w, h) in rendered dots.
inline RenderedPage RenderPdf(const ScratchDir& dir, const std::string& pdf, int dpi, int x, int y,
                              int w, int h) {
  const std::string out = dir.File("rendered");
  const std::string command = "pdftoppm -singlefile -r " + std::to_string(dpi) + " -x " +
                              std::to_string(x) + " -y " + std::to_string(y) + " -W " +
                              std::to_string(w) + " -H " + std::to_string(h) + " '" + pdf + "' '" +
                              out + "'";
  RenderedPage page;
  if (!Run(command)) return page;
  const std::vector<uint8_t> bytes = ReadBytes(out + ".ppm");
  int maxval = 0, consumed = 0;
  const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &page.width, &page.height, &maxval, &consumed) !=
          3 ||
      maxval != 255)
    return {};
  const size_t size = static_cast<size_t>(page.width) * page.height * 3;
  if (bytes.size() < consumed + 1 + size) return {};
  page.rgb.assign(bytes.begin() + consumed + 1, bytes.begin() + consumed + 1 + size);
  return page;
}

// One field of pdfinfo's report ("Title", "Pages", "Page size").
inline std::string PdfInfo(const std::string& pdf, const std::string& field) {
  const std::string report = Capture("pdfinfo '" + pdf + "' 2>/dev/null");
  const std::string key = "\n" + field + ":";
  const size_t at = ("\n" + report).find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size() - 1;
  while (start < report.size() && report[start] == ' ') ++start;
  return report.substr(start, report.find('\n', start) - start);
}

// The folder cups-pdf writes into: its "Out" setting with ${HOME} of the user printing.
inline std::filesystem::path CupsPdfOutput() {
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  std::string line, out = "/var/spool/cups-pdf/${USER}";
  while (std::getline(conf, line))
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  const passwd* user = getpwuid(getuid());
  for (auto [key, value] : {std::pair<std::string, std::string>{"${HOME}", user->pw_dir},
                            std::pair<std::string, std::string>{"${USER}", user->pw_name}})
    if (const size_t at = out.find(key); at != std::string::npos)
      out.replace(at, key.size(), value);
  return out;
}

// The PDF cups-pdf made of the job with this title, waiting up to two minutes for it; empty when
// none came.
inline std::string WaitForPrintedPdf(const std::string& title) {
  // cups-pdf hands the title to Ghostscript as a PostScript string, whose brackets stay in it.
  const auto titled = [&](const std::filesystem::path& pdf) {
    const std::string seen = PdfInfo(pdf, "Title");
    return seen == title || seen == "(" + title + ")";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string found;
  while (found.empty() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(CupsPdfOutput(), ignored))
      if (entry.path().extension() == ".pdf" && titled(entry.path())) found = entry.path();
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return found;
}

// What the stand-in scheduler (scheduler_stub.py), or a link (slow_link.py), wrote into its log so
// far.
inline std::string StubNoted(const std::string& log) {
  std::ostringstream read;
  read << std::ifstream(log).rdbuf();
  return read.str();
}

// How many of the lines it wrote so far are `line`.
inline int StubNotedTimes(const std::string& log, const std::string& line) {
  std::istringstream lines(StubNoted(log));
  int times = 0;
  for (std::string noted; std::getline(lines, noted);) times += noted == line;
  return times;
}

// What it wrote once it has written `line`; what it wrote by then when that does not come within a
// minute.
inline std::string StubNotedOnce(const std::string& log, const std::string& line) {
  for (int i = 0; i < 600 && StubNoted(log).find(line) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return StubNoted(log);
}

}  // namespace velmora_test
