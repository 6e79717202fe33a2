// Printing through the control's members onto print-to-PDF queues, read back with poppler.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "activex/member_client.h"
#include "control/engine/print/print_preview.h"
#include "net/loopback_server.h"
#include "print/print_support.h"
#include "support/full_disk.h"
#include "support/qstring_print.h"

namespace pictavo {
namespace {

using velmora_test::MemberCall;
using velmora_test::TCallValue;
using velmora_test::TestImageBox;

using velmora_test::RenderedPage;
using velmora_test::ScratchDir;

// An A4 queue whose driver prints at 600 dpi; last in the printer list, so that the places of
// the shared queues do not move while it exists.
constexpr const char* k600Queue = "ZZVelmoraPDF600";
constexpr int kDpi = 600;

// The rectangle of the page's dots that are not white; empty on a blank page.
// Plain bounds rather than a union of one-dot rectangles: a page at 600 dpi has 35 million dots.
QRect InkBounds(const RenderedPage& page) {
  const auto inked = [&page](int x, int y) { return page.At(x, y) != 0xFFFFFFu; };
  int left = page.width, right = -1, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y) {
    int first = 0;
    while (first < page.width && !inked(first, y)) ++first;
    if (first == page.width) continue;
    int last = page.width - 1;
    while (!inked(last, y)) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The printable area of an A4 PDF job at this resolution, as Qt's printer lays it out.
QRect PrintableArea(int dpi) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(dpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  return printer.pageRect(QPrinter::DevicePixel).toRect();
}

// Within slack dots on each side (a render anti-aliases the edges that fall between its dots).
void ExpectRect(QRect seen, QRect want, const std::string& what, int slack = 1) {
  for (auto [s, w, edge] :
       {std::tuple{seen.left(), want.left(), "left"}, std::tuple{seen.top(), want.top(), "top"},
        std::tuple{seen.width(), want.width(), "width"},
        std::tuple{seen.height(), want.height(), "height"}})
    EXPECT_NEAR(s, w, slack) << what << " " << edge;
}

class PrintMembers : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    queue_added_ = velmora_test::Run(std::string("lpadmin -p ") + k600Queue +
                                     " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
                                     " -o PageSize=A4 -o Resolution=600dpi 2>/dev/null");
    // The scheduler may take a moment before it lists a new queue to its clients.
    for (int i = 0; i < 100 && queue_added_ && velmora_test::PrinterIndexOf(k600Queue) < 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  static void TearDownTestSuite() {
    if (queue_added_) velmora_test::Run(std::string("lpadmin -x ") + k600Queue);
  }
  void SetUp() override {
    VELMORA_REQUIRE_QUEUES();
    ASSERT_TRUE(queue_added_);
    control_.Put("UsePrintDialog", false);
    plat::Printer().SetOutputFileName(pdf_);
  }
  void TearDown() override { plat::Printer().SetOutputFileName(""); }

  // A w x h black image at dpi (0: no resolution).
  void BlackImage(int w, int h, int dpi) {
    control_.Put("BrushColor", int64_t{0});
    control_.Call("NewImage", {int64_t{w}, int64_t{h}});
    control_.Put("XDPI", int64_t{dpi});
    control_.Put("YDPI", int64_t{dpi});
  }
  // Prints on the 600-dpi queue; the result code.
  TCallValue PrintOn600() {
    EXPECT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"ZZVelmoraPDF600")}),
              TCallValue(true));
    return control_.Call("PrintImage");
  }
  // The ink of the printed page rendered at dpi.
  QRect PrintedInk(int dpi) {
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return InkBounds(velmora_test::RenderPdf(dir_, pdf_, dpi, 0, 0,
                                             static_cast<int>(mm.width() / 25.4 * dpi),
                                             static_cast<int>(mm.height() / 25.4 * dpi)));
  }
  double Number(const char* name) { return std::get<double>(control_.Get(name)); }
  // Prints the image onto the shared A4 queue under a title made of `title` and the process;
  // the PDF cups-pdf made of the job, empty (and the test failed) when none came.
  std::string PrintedOnTheA4Queue(const std::string& title) {
    plat::Printer().SetOutputFileName("");
    const std::string job = title + " " + std::to_string(getpid());
    control_.Put("PrintTitle", std::u16string(job.begin(), job.end()));
    EXPECT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"VelmoraPDF")}),
              TCallValue(true));
    EXPECT_EQ(control_.Call("PrintImage"), TCallValue(int64_t{1}));
    const std::string found = velmora_test::WaitForPrintedPdf(job);
    EXPECT_FALSE(found.empty()) << "no PDF titled '" << job << "'";
    return found;
  }

  static inline bool queue_added_ = false;
  TestImageBox box_;
  velmora_test::MemberClient control_{box_};
  ScratchDir dir_;
  std::string pdf_ = dir_.File("printed.pdf");
};

TEST_F(PrintMembers, SizeAndPlaceFollowResolutionScaleAndPosition) {
  const QPoint origin = PrintableArea(kDpi).topLeft();
  struct Case {
    const char* what;
    int dpi;
    double left_cm;
    double scale;
    QRect want;  // in dots at 600 dpi from the printable origin
  };
  const Case cases[] = {
      {"300 dpi", 300, 0, 100, {0, 0, 600, 600}},
      {"2.54 cm in", 300, 2.54, 100, {600, 0, 600, 600}},
      {"no resolution is 100 dpi", 0, 0, 100, {0, 0, 1800, 1800}},
      {"an aspect of 1 x 1 is no resolution", 1, 0, 100, {0, 0, 1800, 1800}},
      {"half size", 300, 0, 50, {0, 0, 300, 300}},
  };
  for (const Case& c : cases) {
    BlackImage(300, 300, c.dpi);
    control_.Put("PrintLeft", c.left_cm);
    control_.Put("PrintScale", c.scale);
    ASSERT_EQ(PrintOn600(), TCallValue(int64_t{1})) << c.what;
    ExpectRect(PrintedInk(kDpi), c.want.translated(origin), c.what);
    EXPECT_EQ(control_.Get("ImageWidth"), TCallValue(int64_t{300})) << c.what;
    EXPECT_EQ(control_.Get("XDPI"), TCallValue(int64_t{c.dpi})) << c.what;
  }
}

TEST_F(PrintMembers, OnlyTheSelectionIsPrintedAndTheImageStays) {
  BlackImage(300, 300, 300);
  control_.Call("SelectRectangle", {int64_t{10}, int64_t{20}, int64_t{159}, int64_t{119}});
  control_.Put("UseSelection", true);
  ASSERT_EQ(PrintOn600(), TCallValue(int64_t{1}));
  ExpectRect(PrintedInk(kDpi), QRect(PrintableArea(kDpi).topLeft(), QSize(300, 200)), "selection");
  EXPECT_EQ(control_.Get("ImageWidth"), TCallValue(int64_t{300}));
  EXPECT_EQ(control_.Get("UseSelection"), TCallValue(true));
  EXPECT_EQ(control_.Get("SelectionX2"), TCallValue(int64_t{159}));
}

TEST_F(PrintMembers, FitFillsTheWidthAndCentreSplitsTheFreeHeight) {
  // Rendered at 100 dpi, enough to see the page; the printer lays the page out at 600.
  const int dpi = 100;
  const QRect at600 = PrintableArea(kDpi);
  const QRect area(at600.topLeft() / 6, at600.size() / 6);
  BlackImage(400, 200, 100);  // landscape, 4 x 2 inches
  control_.Put("PrintLeft", 3.0);
  control_.Put("PrintTop", 3.0);
  control_.Put("PrintFit", true);
  ASSERT_EQ(PrintOn600(), TCallValue(int64_t{1}));
  EXPECT_EQ(Number("PrintLeft"), 0);
  EXPECT_EQ(Number("PrintTop"), 0);
  const double scale = Number("PrintScale");
  EXPECT_NEAR(scale, area.width() * 100.0 / 400, 0.5);
  ExpectRect(PrintedInk(dpi), QRect(area.topLeft(), QSize(area.width(), area.width() / 2)), "fit",
             2);

  control_.Put("PrintCentre", true);
  ASSERT_EQ(PrintOn600(), TCallValue(int64_t{1}));
  const double free_height_cm = (area.height() - area.width() / 2.0) / dpi * 2.54;
  EXPECT_NEAR(Number("PrintTop"), free_height_cm / 2, 0.02);
  EXPECT_NEAR(Number("PrintLeft"), 0, 0.02);
  const QRect ink = PrintedInk(dpi);
  EXPECT_NEAR(ink.top() - area.top(), area.bottom() - ink.bottom(), 2);
  EXPECT_EQ(control_.Get("PrintFit"), TCallValue(true));
}

TEST_F(PrintMembers, TitleAndCopiesReachTheSpooler) {
  BlackImage(30, 30, 300);
  control_.Put("PrintCopies", int64_t{2});
  const std::string found = PrintedOnTheA4Queue("Velmora control job");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(velmora_test::PdfInfo(found, "Pages"), "2");
  std::filesystem::remove(found);
}

// A landscape job on the queue is turned onto the queue's sheet as the queue turns a job Qt's print
// engine hands over itself: the sheet stays the queue's A4 upright, and the picture, 1 inch
// across and 2 down on the landscape page, lies 2 inches across and 1 down on it.
TEST_F(PrintMembers, ALandscapeJobIsTurnedOntoTheQueuesSheet) {
  BlackImage(300, 600, 300);
  control_.Put("PrintOrientation", int64_t{1});
  const std::string found = PrintedOnTheA4Queue("Velmora landscape job");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(velmora_test::PdfInfo(found, "Page size"), "595 x 842 pts (A4)");
  constexpr int kRenderDpi = 30;
  const QRect ink = InkBounds(velmora_test::RenderPdf(dir_, found, kRenderDpi, 0, 0, 248, 351));
  EXPECT_NEAR(ink.width(), 2 * kRenderDpi, 2) << ink.x() << "," << ink.y();
  EXPECT_NEAR(ink.height(), kRenderDpi, 2) << ink.x() << "," << ink.y();
  std::filesystem::remove(found);
}

// A queue that does not accept jobs: the print is not said to be printed, the caller is told what
// the service said, and the scheduler holds no job for the queue.
TEST_F(PrintMembers, AQueueNotAcceptingJobsIsNotSaidToBePrinted) {
  const velmora_test::RejectingQueue rejecting;
  ASSERT_TRUE(rejecting.Added());
  plat::Printer().SetOutputFileName("");
  BlackImage(30, 30, 300);
  ASSERT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"ZZVelmoraRejecting")}),
            TCallValue(true));
  MemberCall call;
  const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
  EXPECT_NE(outcome.hresult, kSOk);
  EXPECT_EQ(outcome.message, "The printer ZZVelmoraRejecting is not accepting jobs");
  EXPECT_NE(call.result, TCallValue(int64_t{1}));
  EXPECT_EQ(rejecting.Jobs(), "");
}

// A job file written into a temporary folder whose disk has too little room, or none, is not
// handed over: the print fails naming the folder and the cause, the queue gets no job, and no job
// file stays behind.
TEST_F(PrintMembers, AJobFileCutShortByAFullTemporaryFolderIsNotHandedOver) {
  plat::Printer().SetOutputFileName("");
  // Noise, so that the job is far larger than the room left.
  const std::string picture = dir_.File("noise.png");
  ASSERT_TRUE(
      velmora_test::Run("convert -size 600x450 xc:gray +noise Random -depth 8 '" + picture + "'"));
  control_.Call("LoadFromFile", {std::u16string(picture.begin(), picture.end())});
  ASSERT_EQ(control_.Get("ImageWidth"), TCallValue(int64_t{600}));
  ASSERT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"VelmoraPDF")}),
            TCallValue(true));
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "no room at all" : "100 KB of room");
    const velmora::test::FullDisk disk(dir_.File(fill ? "full" : "nearly-full"), "100k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs: " << disk.WhyNotMounted();
    if (fill) {
      ASSERT_TRUE(disk.Fill());
    }
    const std::string jobs = velmora_test::JobsOf(velmora_test::kA4Queue);
    const velmora_test::TemporaryFolder temporary(disk.Folder().string());
    MemberCall call;
    const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
    EXPECT_NE(outcome.hresult, kSOk);
    EXPECT_EQ(outcome.message, "The print could not be prepared: the disk holding " +
                                   disk.Folder().string() + " is full");
    EXPECT_NE(call.result, TCallValue(int64_t{1}));
    EXPECT_EQ(velmora_test::JobsOf(velmora_test::kA4Queue), jobs);
    EXPECT_EQ(disk.Names(), fill ? std::vector<std::string>{"filler"} : std::vector<std::string>{});
  }
}

// A job handed over through a slow link to the scheduler is printed as long as the link keeps
// taking its bytes, however long that takes; through a link that stops once the job is listed, the
// print is given up and says that the service does not answer.
TEST_F(PrintMembers, AJobIsGivenUpOnlyWhenTheLinkToTheServiceStopsTakingIt) {
  constexpr int kLinkBytesPerSecond = 50 * 1024;
  plat::Printer().SetOutputFileName("");
  // Noise: the job is about as large as the picture's bytes.
  const std::string picture = dir_.File("noise.png");
  ASSERT_TRUE(
      velmora_test::Run("convert -size 600x450 xc:gray +noise Random -depth 8 '" + picture + "'"));
  control_.Call("LoadFromFile", {std::u16string(picture.begin(), picture.end())});
  ASSERT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"VelmoraPDF")}),
            TCallValue(true));
  for (const bool stops : {false, true}) {
    SCOPED_TRACE(stops ? "the link stops" : "the link is slow");
    const velmora_test::ScriptServer link(VELMORA_SOURCE_DIR "/tests/print/slow_link.py",
                                          {"631", std::to_string(kLinkBytesPerSecond)});
    ASSERT_GT(link.Port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(link.Port());
    const std::string title = std::string(stops ? "Velmora stopped link " : "Velmora slow link ") +
                              std::to_string(getpid());
    control_.Put("PrintTitle", std::u16string(title.begin(), title.end()));
    const std::string before = velmora_test::JobsOf(velmora_test::kA4Queue);
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!stops || stopped || velmora_test::JobsSince(velmora_test::kA4Queue, before).empty())
        return;
      link.Signal(SIGSTOP);
      stopped = true;
    });
    watch.start(100);
    cupsSetServer(address.c_str());
    MemberCall call;
    const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
    cupsSetServer(nullptr);
    watch.stop();
    link.Signal(SIGCONT);
    if (stops) {
      EXPECT_TRUE(stopped);
      EXPECT_EQ(outcome.message, "The print service does not answer (" + address + ")");
      EXPECT_NE(call.result, TCallValue(int64_t{1}));
      velmora_test::CancelJobs(velmora_test::JobsSince(velmora_test::kA4Queue, before));
    } else {
      EXPECT_EQ(outcome.hresult, kSOk) << outcome.message;
      EXPECT_EQ(call.result, TCallValue(int64_t{1}));
      const std::string found = velmora_test::WaitForPrintedPdf(title);
      EXPECT_FALSE(found.empty()) << "no PDF titled '" << title << "'";
      std::filesystem::remove(found);
    }
  }
}

// Once the whole job is written, the silence of the job's own connection says nothing of the job:
// a link may hold the service's answer to the document back while the service prints the job, or
// take the job's bytes at once and hand them on slowly, as a tunnel or a proxy does. The service
// is asked about the job: the print is said to be printed, the job prints once, and it is never
// cancelled at the service.
TEST_F(PrintMembers, AJobTheServiceSaysItHasIsPrintedWhateverTheLinkHoldsBack) {
  plat::Printer().SetOutputFileName("");
  const struct {
    const char* what;
    int width, height;              // of the noisy picture printed
    std::vector<std::string> link;  // slow_link.py's rate, lifetime and options
  } cases[] = {
      {"the answer to the document held back 20 s", 60, 45, {"0", "60", "--hold-answers", "20"}},
      {"the bytes taken at once and forwarded at 400 KB/s",
       2400,
       1800,
       {std::to_string(400 * 1024), "120", "--takes-at-once"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string picture = dir_.File(std::to_string(c.width) + ".jpg");
    ASSERT_TRUE(velmora_test::Run("convert -size " + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) +
                                  " xc:gray +noise Random -quality 95 '" + picture + "'"));
    control_.Call("LoadFromFile", {std::u16string(picture.begin(), picture.end())});
    ASSERT_EQ(control_.Get("ImageWidth"), TCallValue(int64_t{c.width}));
    ASSERT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"VelmoraPDF")}),
              TCallValue(true));
    const std::string log = dir_.File(std::to_string(c.width) + ".log");
    std::vector<std::string> arguments = {"631"};
    arguments.insert(arguments.end(), c.link.begin(), c.link.end());
    arguments.insert(arguments.end(), {"--log", log});
    const velmora_test::ScriptServer link(VELMORA_SOURCE_DIR "/tests/print/slow_link.py",
                                          arguments);
    ASSERT_GT(link.Port(), 0);
    const std::string title =
        "Velmora held link " + std::to_string(c.width) + " " + std::to_string(getpid());
    control_.Put("PrintTitle", std::u16string(title.begin(), title.end()));
    cupsSetServer(("127.0.0.1:" + std::to_string(link.Port())).c_str());
    MemberCall call;
    const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
    cupsSetServer(nullptr);
    EXPECT_EQ(outcome.hresult, kSOk) << outcome.message;
    EXPECT_EQ(call.result, TCallValue(int64_t{1}));
    const std::string found = velmora_test::WaitForPrintedPdf(title);
    EXPECT_FALSE(found.empty()) << "no PDF titled '" << title << "'";
    std::filesystem::remove(found);
    const std::string operations = velmora_test::StubNoted(log);
    EXPECT_EQ(velmora_test::StubNotedTimes(log, "create-job"), 1) << operations;
    EXPECT_EQ(velmora_test::StubNotedTimes(log, "send-document"), 1) << operations;
    EXPECT_EQ(velmora_test::StubNotedTimes(log, "cancel-job"), 0) << operations;
  }
}

TEST_F(PrintMembers, UnknownPrinterIndexFailsAndKeepsTheImage) {
  BlackImage(40, 30, 300);
  control_.Call("SelectRectangle", {int64_t{1}, int64_t{2}, int64_t{10}, int64_t{12}});
  control_.Put("UseSelection", true);
  control_.Put("PrinterIndex", int64_t{99});
  EXPECT_EQ(control_.Get("PrinterIndex"), TCallValue(int64_t{99}));
  MemberCall call;
  const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
  EXPECT_NE(outcome.hresult, kSOk);
  EXPECT_EQ(outcome.message, "Printer selected is not valid");
  EXPECT_EQ(control_.Get("ImageWidth"), TCallValue(int64_t{40}));
  EXPECT_EQ(control_.Get("SelectionX2"), TCallValue(int64_t{10}));
  EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(PrintMembers, PrinterListMembersFollowTheSpooler) {
  const std::vector<std::string> printers = plat::Printer().Printers();
  const int count = static_cast<int>(printers.size());
  EXPECT_EQ(control_.Get("PrinterCount"), TCallValue(int64_t{count}));
  const int a4 = velmora_test::PrinterIndexOf(velmora_test::kA4Queue);
  EXPECT_EQ(control_.Get("PrinterName", {int64_t{a4}}), TCallValue(std::u16string(u"VelmoraPDF")));
  for (int64_t outside : {int64_t{-1}, int64_t{count}})
    EXPECT_EQ(control_.Get("PrinterName", {outside}), TCallValue(std::u16string())) << outside;
  EXPECT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"VelmoraPDF")}),
            TCallValue(true));
  EXPECT_EQ(control_.Get("PrinterIndex"), TCallValue(int64_t{a4}));
  // Names compare exactly: another case is another name.
  EXPECT_EQ(control_.Call("SelectPrinterByName", {std::u16string(u"velmorapdf")}),
            TCallValue(false));
  EXPECT_EQ(control_.Get("PrinterIndex"), TCallValue(int64_t{a4}));
}

// --- the dialog ---

// Acts on the preview once it is shown.
void OnPreview(const std::function<void(TfPrintPreview&)>& act) {
  velmora_test::WhenShown<TfPrintPreview>(act);
}

template <typename Widget>
Widget* Child(QObject& form, const char* name) {
  Widget* widget = form.findChild<Widget*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

class PrintDialogMembers : public PrintMembers {
 protected:
  // Every setting the dialog can change, as the control reports it.
  std::vector<TCallValue> Settings() {
    std::vector<TCallValue> values;
    for (const char* name :
         {"PrinterIndex", "PrintOrientation", "PrintLeft", "PrintTop", "PrintCopies", "PrintScale",
          "PrintFit", "PrintCentre", "PrintPaperSize", "PrintUnits"})
      values.push_back(control_.Get(name));
    return values;
  }
};

TEST_F(PrintDialogMembers, CancelKeepsEverySettingPrintStoresAllButTheUnits) {
  BlackImage(30, 30, 300);
  control_.Put("UsePrintDialog", true);
  control_.Put("PrintUnits", int64_t{1});  // inches
  control_.Put("PrintLeft", 0.5);
  const std::vector<TCallValue> before = Settings();
  OnPreview([](TfPrintPreview& form) {
    Child<QLineEdit>(form, "edtCopies")->setText("3");
    Child<QPushButton>(form, "btnCancel")->click();
  });
  EXPECT_EQ(control_.Call("PrintImage"), TCallValue(int64_t{2}));
  EXPECT_EQ(Settings(), before);
  EXPECT_FALSE(std::filesystem::exists(pdf_));

  OnPreview([](TfPrintPreview& form) {
    Child<QLineEdit>(form, "edtCopies")->setText("3");
    Child<QLineEdit>(form, "edtScale")->setText("50");
    Child<QPushButton>(form, "btnPrint")->click();
  });
  EXPECT_EQ(control_.Call("PrintImage"), TCallValue(int64_t{1}));
  EXPECT_EQ(control_.Get("PrintCopies"), TCallValue(int64_t{3}));
  EXPECT_EQ(control_.Get("PrintScale"), TCallValue(50.0));
  EXPECT_EQ(control_.Get("PrintUnits"), TCallValue(int64_t{1}));
  EXPECT_NEAR(Number("PrintLeft"), 0.5, 1e-9);
  EXPECT_TRUE(std::filesystem::exists(pdf_));
}

TEST_F(PrintDialogMembers, ScaleOfZeroTypedInTheDialogKeepsThePreviousOne) {
  BlackImage(30, 30, 300);
  control_.Put("UsePrintDialog", true);
  control_.Put("PrintScale", 80.0);
  OnPreview([](TfPrintPreview& form) {
    Child<QLineEdit>(form, "edtScale")->setText("0");
    Child<QPushButton>(form, "btnPrint")->click();
  });
  EXPECT_EQ(control_.Call("PrintImage"), TCallValue(int64_t{1}));
  EXPECT_EQ(control_.Get("PrintScale"), TCallValue(80.0));
}

// The print service went away while the preview was open, stopped or taking the connection and
// never answering: the preview's timer finds nothing to re-read and says nothing, and Print says
// that the service does not answer, naming where it was looked for, with the default printer or
// one chosen. The print client is pointed elsewhere for it: the shared scheduler keeps running.
TEST_F(PrintDialogMembers, PrintSaysThePrintServiceWentAwayWhileThePreviewWasOpen) {
  const velmora_test::ScriptServer hang(VELMORA_SOURCE_DIR "/tests/print/scheduler_stub.py",
                                        {"hang"});
  ASSERT_GT(hang.Port(), 0);
  const std::string stopped = "/nonexistent/velmora-cups.sock";
  const std::string hanging = "127.0.0.1:" + std::to_string(hang.Port());
  BlackImage(30, 30, 300);
  control_.Put("UsePrintDialog", true);
  const int64_t a4 = velmora_test::PrinterIndexOf(velmora_test::kA4Queue);
  for (const std::string& gone : {stopped, hanging}) {
    for (const int64_t index : {int64_t{-1}, a4}) {
      SCOPED_TRACE(gone + ", printer " + std::to_string(index));
      control_.Put("PrinterIndex", index);
      QStringList messages;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          messages << box->text();
          box->close();
        }
      });
      closer.start(20);
      OnPreview([&gone](TfPrintPreview& form) {
        cupsSetServer(gone.c_str());
        QMetaObject::invokeMethod(Child<QTimer>(form, "tmr1"), "timeout");
        Child<QPushButton>(form, "btnPrint")->click();
      });
      MemberCall call;
      const MemberOutcome outcome = control_.Try("PrintImage", Accessor::Call, call);
      cupsSetServer(nullptr);
      EXPECT_EQ(messages, QStringList());
      EXPECT_NE(outcome.hresult, kSOk);
      EXPECT_EQ(outcome.message, "The print service does not answer (" + gone + ")");
      EXPECT_FALSE(std::filesystem::exists(pdf_));
    }
  }
}

// --- settings without a printer ---

TEST(PrintSettingMembers, DefaultsUnitsAndIgnoredValues) {
  TestImageBox box;
  velmora_test::MemberClient control{box};
  EXPECT_EQ(control.Get("UsePrintDialog"), TCallValue(true));
  EXPECT_EQ(control.Get("PrinterIndex"), TCallValue(int64_t{-1}));
  EXPECT_EQ(control.Get("PrintTitle"), TCallValue(std::u16string(u"Tamblin Pictavo")));
  EXPECT_EQ(control.Get("PrintCopies"), TCallValue(int64_t{1}));
  EXPECT_EQ(control.Get("PrintScale"), TCallValue(100.0));
  EXPECT_EQ(control.Get("PrintPaperSize"), TCallValue(int64_t{0}));

  control.Put("PrintUnits", int64_t{1});
  control.Put("PrintLeft", 1.0);
  control.Put("PrintTop", 2.0);
  EXPECT_EQ(control.Get("PrintLeft"), TCallValue(1.0));
  control.Put("PrintUnits", int64_t{0});
  EXPECT_NEAR(std::get<double>(control.Get("PrintLeft")), 2.54, 1e-12);
  EXPECT_NEAR(std::get<double>(control.Get("PrintTop")), 5.08, 1e-12);

  struct Setter {
    const char* name;
    TCallValue good;
  };
  for (const Setter& s : {Setter{"PrintCopies", int64_t{4}}, Setter{"PrintScale", 30.0},
                          Setter{"PrintPaperSize", int64_t{9}}}) {
    control.Put(s.name, s.good);
    const bool is_double = std::holds_alternative<double>(s.good);
    for (int bad : {0, -3}) {
      control.Put(s.name, is_double ? TCallValue(double{bad * 1.0}) : TCallValue(int64_t{bad}));
      EXPECT_EQ(control.Get(s.name), s.good) << s.name << " " << bad;
    }
  }
  EXPECT_EQ(control.Call("PrintImage"), TCallValue(int64_t{0}));  // no image
}

TEST(PrintSettingMembers, SelectPrinterByNameTakesTheLastExactMatch) {
  TImagePrint print;
  const std::vector<std::string> printers = {"Office", "Läser", "Office", "office"};
  EXPECT_TRUE(print.SelectPrinterByName(printers, "Office"));
  EXPECT_EQ(print.PrinterIndex, 2);
  EXPECT_TRUE(print.SelectPrinterByName(printers, "Läser"));
  EXPECT_EQ(print.PrinterIndex, 1);
  for (const char* unknown : {"Nowhere", "OFFICE", ""}) {
    EXPECT_FALSE(print.SelectPrinterByName(printers, unknown)) << unknown;
    EXPECT_EQ(print.PrinterIndex, 1) << unknown;
  }
}

TEST(CaptureMembers, NothingHappensWhereTheScreenCannotBeRead) {
  TestImageBox box;  // the offscreen platform has no screen to read
  velmora_test::MemberClient control{box};
  control.Call("NewImage", {int64_t{5}, int64_t{4}});
  control.Call("CaptureScreen");
  control.Call("CaptureWindow", {int64_t{static_cast<int32_t>(box.View().winId())}});
  EXPECT_EQ(control.Get("ImageWidth"), TCallValue(int64_t{5}));
}

}  // namespace
}  // namespace pictavo
