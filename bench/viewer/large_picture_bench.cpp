// A 16000 x 16000 24-bit JPEG clicked in the workbench's file list: the time from the click to
// the picture fitted and painted in the viewer, and the peak memory of the whole workbench
// (window built, folder listed, picture shown), beside the same file loaded by a bare ImageBox
// created by ProgID. Each side runs in a fresh child process, so its peak memory is its own; the
// two sides run in turn for a few rounds, each child after the same pause, and their median
// times are compared. The picture is written once into the temporary folder by cjpeg from a
// generated pattern.
//
// With --roads, one workbench child walks every road a user takes with the picture (and with the
// same picture as a PNG) and prints each road's peak and what stays resident after moving on to
// a small picture, against the goal.
#include <sys/mman.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/browse/folder_pane.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/controls/task_pane_model.h"
#include "app/edit/edit_mode.h"
#include "app/metadata/metadata_pane.h"
#include "app/output/batch_services.h"
#include "app/output/executable_builders.h"
#include "app/output/executable_services.h"
#include "app/output/output_pane.h"
#include "app/output/output_services.h"
#include "app/output/save_preview.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "bench/child_run.h"
#include "bench/printed_messages.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace {

namespace fs = std::filesystem;
using velmora::bench::InChild;
using velmora::bench::Measured;
using velmora::bench::PrintedMessages;

constexpr int kSide = 16000;
constexpr double kRawMegabytes = 1e-6 * kSide * kSide * 3;

fs::path Folder() {
  static const fs::path folder = fs::temp_directory_path() / "velmora-bench-large-picture";
  return folder;
}

// VELMORA_BENCH_ROUNDS sets how many times each side runs (default 5); medians are compared.
int Rounds() {
  const char* text = std::getenv("VELMORA_BENCH_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

fs::path GeneratedPicture() {
  return Folder() / "panorama.jpg";
}

// VELMORA_BENCH_PICTURE names another 16000 x 16000 picture to click instead (a PNG, say).
std::string PicturePath() {
  const char* given = std::getenv("VELMORA_BENCH_PICTURE");
  return given != nullptr && *given != '\0' ? std::string(given) : GeneratedPicture().string();
}

// Smooth shading with fine grain, streamed as a PPM into cjpeg.
void WriteJpeg(const fs::path& target, int side) {
  if (fs::exists(target)) return;
  const std::string partial = target.string() + ".part";
  const std::string command = std::string(CJPEG) + " -quality 90 -outfile '" + partial + "'";
  std::FILE* pipe = ::popen(command.c_str(), "w");
  if (pipe == nullptr) throw std::runtime_error(command + " failed");
  std::fprintf(pipe, "P6\n%d %d\n255\n", side, side);
  std::vector<uint8_t> row(3 * side);
  uint32_t state = 1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      state = state * 1103515245u + 12345u;
      const int grain = static_cast<int>(state >> 29);
      row[3 * x] = static_cast<uint8_t>(120 + 100 * std::sin(x / 900.0) + grain);
      row[3 * x + 1] = static_cast<uint8_t>(120 + 100 * std::cos(y / 700.0) + grain);
      row[3 * x + 2] = static_cast<uint8_t>(120 + 100 * std::sin((x + y) / 1500.0) + grain);
    }
    std::fwrite(row.data(), 1, row.size(), pipe);
  }
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  fs::rename(partial, target);
}

void WritePicture() {
  fs::create_directories(Folder());
  if (!fs::exists(PicturePath())) WriteJpeg(GeneratedPicture(), kSide);
}

// The generated picture as a PNG (djpeg into pnmtopng), in a folder of its own.
fs::path GeneratedPng() {
  const fs::path png = Folder() / "png" / "panorama.png";
  if (fs::exists(png)) return png;
  fs::create_directories(png.parent_path());
  const std::string partial = png.string() + ".part";
  const std::string command = std::string(DJPEG) + " -pnm '" + GeneratedPicture().string() +
                              "' | " + PNMTOPNG + " > '" + partial + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
  fs::rename(partial, png);
  return png;
}

// What a child measured itself, handed back through memory both processes share.
struct ChildFigures {
  double seconds = 0;
  double peakBeforeClickMegabytes = 0;  // the workbench's, once the folder is listed
};

ChildFigures& Shared() {
  static auto* figures = static_cast<ChildFigures*>(::mmap(
      nullptr, sizeof(ChildFigures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  return *figures;
}

// A memory figure of this process's status (VmHWM, VmRSS), in MB.
double StatusMegabytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0) return 1.024e-3 * std::stod(line.substr(length));
  return 0;
}

// This process's peak resident set so far, in MB.
double PeakMegabytesSoFar() {
  return StatusMegabytes("VmHWM:");
}

template <typename Work>
double Seconds(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The application a child's work runs in.
struct ChildApplication {
  int argc = 1;
  char name[20] = "bench_large_picture";
  char* argv[2] = {name, nullptr};
  QApplication app{argc, argv};
};

bool ControlAlone() {
  const ChildApplication child;
  plat::com::ControlHost control;
  control.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  pictavo::ax::ImageBoxProxy box(control.Dispatch());
  Shared().seconds = Seconds([&] { box.LoadFromFile(PicturePath()); });
  return box.get_ImageWidth() == kSide;
}

QTreeWidgetItem* RowOf(QTreeWidget* list, const QString& path) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->data(0, browse::kRowTagRole).toString() == path)
      return list->topLevelItem(i);
  return nullptr;
}

// The folder listed as the tree lists it; false when the listing did not end.
bool ListFolder(browse::FolderBrowser& browser, const QString& folder) {
  bool listed = false;
  QObject::connect(&browser, &browse::FolderBrowser::ListingEnded,
                   [&](const QString& ended, bool complete) {
                     listed = listed || (ended == folder && complete);
                   });
  browser.ftvBrowse_FolderSelected(folder);
  for (int waits = 0; !listed && waits < 6000; ++waits) QTest::qWait(10);
  return listed;
}

// The workbench as the program builds it, with default settings, offscreen.
struct BuiltWorkbench {
  BuiltWorkbench() {
    QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    shell::subLoadSetup();
    metadata::SetMetadataService(&metadataPane);
    output::RegisterBatchConversion();
    output::RegisterExecutableBuilders();
    output::RegisterSavePreview();
    window = std::make_unique<shell::MainWindow>();
    metadataPane.Attach(window.get());
    browser = browse::AttachFolderBrowser(*window);
    viewer = std::make_unique<browse::ViewerPane>(*window, *browser);
    outputs = std::make_unique<output::OutputPane>(*window, *viewer, browser);
    editing = std::make_unique<edit::EditMode>(*window, *viewer, outputs->ViewerMenu());
    window->resize(1280, 900);
    window->show();
    QApplication::processEvents();
  }
  ~BuiltWorkbench() {
    editing.reset();
    outputs.reset();
    viewer.reset();
    window.reset();
  }
  // A click on the file's row in the file list; the time until the viewer names it as shown and
  // the window has been repainted, or a negative time when it is not listed or never shown.
  double Click(const QString& path) {
    QTreeWidget* list = window->lvFolder;
    QTreeWidgetItem* row = RowOf(list, path);
    if (row == nullptr) return -1;
    list->scrollToItem(row);
    QApplication::processEvents();
    const QPoint at = list->visualItemRect(row).center();
    bool shown = false;
    const double seconds = Seconds([&] {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      shown = QTest::qWaitFor([&] { return viewer->View().ShownPath() == path; }, 600000);
      window->repaint();
    });
    return shown ? seconds : -1;
  }
  int ShownWidth() const {
    return pictavo::ax::ImageBoxProxy(window->ibMain->Dispatch()).get_ImageWidth();
  }

  metadata::MetadataPane metadataPane;
  std::unique_ptr<shell::MainWindow> window;
  browse::FolderBrowser* browser = nullptr;
  std::unique_ptr<browse::ViewerPane> viewer;
  std::unique_ptr<output::OutputPane> outputs;
  std::unique_ptr<edit::EditMode> editing;
};

// A click on the picture's row in the file list.
bool Workbench() {
  const ChildApplication child;
  BuiltWorkbench bench;
  const QString path = QString::fromStdString(PicturePath());
  if (!ListFolder(*bench.browser, QFileInfo(path).absolutePath())) return false;
  Shared().peakBeforeClickMegabytes = PeakMegabytesSoFar();
  Shared().seconds = bench.Click(path);
  return Shared().seconds >= 0 && bench.ShownWidth() == kSide;
}

// The peak resident set (VmHWM) starts again from what is resident now.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double ResidentMegabytes() {
  return StatusMegabytes("VmRSS:");
}

fs::path SmallPictureBeside(const fs::path& large) {
  return large.parent_path() / "small.jpg";
}

fs::path OutputFolder() {
  return Folder() / "out";
}

// The formats the save dialog offers, by the extension it names each with, but JPEG 2000: its
// encoder holds the picture as 32-bit samples several times over (as the batch does), so it is
// saved only when VELMORA_BENCH_SAVE names it (the formats to save, separated by commas).
QStringList SavedFormats() {
  const QString chosen = qEnvironmentVariable("VELMORA_BENCH_SAVE");
  return chosen.isEmpty()
             ? QStringList{"tif", "bmp", "gif", "jpg", "png", "pcx", "psd", "pdf", "wbm"}
             : chosen.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The roads every other road starts from: the picture listed, shown, left and shown again.
bool RoadToThePicture(const std::string& road) {
  return road == "list its folder" || road == "show it" ||
         road == "show it again after a small picture";
}

// VELMORA_BENCH_ROADS (words separated by commas) walks only the roads whose names hold one of
// them, besides the roads to the picture.
bool RoadChosen(const std::string& road) {
  const QString chosen = qEnvironmentVariable("VELMORA_BENCH_ROADS");
  if (chosen.isEmpty() || RoadToThePicture(road)) return true;
  for (const QString& word : chosen.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (QString::fromStdString(road).contains(word.trimmed())) return true;
  return false;
}

struct RoadPeak {
  std::string road;
  double megabytes;
  bool ok;
};

// Every road a user takes with the picture in one workbench: each road's peak, counted from what
// the workbench held when it started; what stays resident after moving on to a small picture.
bool Roads() {
  const ChildApplication child;
  PrintedMessages ui;
  shell::SetUiService(&ui);
  BuiltWorkbench bench;
  auto& naming = shell::gSetup.BatchNamingOptions;
  naming.DestinationMode = 1;
  naming.DestinationFolder = QString::fromStdString(OutputFolder().string());
  naming.Overwrite = 1;
  fs::remove_all(OutputFolder());
  fs::create_directories(OutputFolder());

  const QString path = QString::fromStdString(PicturePath());
  const QString small = QString::fromStdString(SmallPictureBeside(PicturePath()).string());
  std::vector<RoadPeak> peaks;
  const auto walk = [&](const std::string& road, const std::function<bool()>& work) {
    if (!RoadChosen(road)) return;
    ResetPeak();
    const bool ok = work();
    peaks.push_back({road, PeakMegabytesSoFar(), ok});
    std::printf("  %-44s peak %6.0f MB %s\n", road.c_str(), peaks.back().megabytes,
                ok ? "" : "(failed)");
    std::fflush(stdout);
  };
  const auto settledResident = [] {
    QTest::qWait(2000);
    return ResidentMegabytes();
  };
  walk("list its folder",
       [&] { return ListFolder(*bench.browser, QFileInfo(path).absolutePath()); });
  const double before = settledResident();
  walk("show it", [&] { return bench.Click(path) >= 0 && bench.ShownWidth() == kSide; });
  const bool movedOn = bench.Click(small) >= 0;
  const double afterMovingOn = settledResident();
  walk("show it again after a small picture",
       [&] { return movedOn && bench.Click(path) >= 0 && bench.ShownWidth() == kSide; });
  for (const QString& extension : SavedFormats()) {
    const QString saved = QString::fromStdString((OutputFolder() / "saved.").string()) + extension;
    walk("save it as " + extension.toStdString(), [&] {
      const bool written = output::fncSavePreviewImage(*bench.window->ibMain, saved);
      QFile::remove(saved);
      return written;
    });
  }
  QImage pictureBox;
  modScreensaver::BuildTools tools{*bench.window->ibTemp, pictureBox, bench.viewer->Tasks(),
                                   bench.window.get()};
  const auto single = [&](modScreensaver::Executable what, const char* player, const char* output) {
    const QString target = QString::fromStdString((OutputFolder() / output).string());
    modScreensaver::subMakeSingleScreensaver(
        tools, what, modScreensaver::fncGetExtractPluginPath(QString::fromLatin1(player)), target,
        path, 75, 0, false);
    return QFile::remove(target);
  };
  const browse::BasketItem row{QFileInfo(path).completeBaseName(), path, -1, {}, {}, {}, path};
  walk("build a greeting",
       [&] { return single(modScreensaver::Executable::kGreeting, "GREETING", "greeting"); });
  walk("build a screensaver", [&] {
    return single(modScreensaver::Executable::kScreensaver, "SCREENSAVER", "saver.scr");
  });
  walk("build a slide show", [&] {
    QFile player(QStringLiteral(":/PLUGINS/SLIDESHOW"));
    if (!player.open(QIODevice::ReadOnly)) return false;
    modScreensaver::PackageJob job;
    job.rows = {row};
    job.options = output::package::SlideShowOptions{};
    const QString target = QString::fromStdString((OutputFolder() / "show").string());
    QStringList skipped;
    modScreensaver::WritePackage(tools, player.readAll(), job, target, nullptr, skipped);
    return QFile::remove(target) && skipped.isEmpty();
  });
  // The batch's encoder holds the picture as 32-bit samples, several times over: over 7 GB with
  // this picture, so the road is walked only when asked for (VELMORA_BENCH_BATCH=1).
  if (qEnvironmentVariableIntValue("VELMORA_BENCH_BATCH") == 1)
    walk("run the batch over it", [&] {
      QProgressBar progress;
      output::Outputs().fncSaveSinglePage({row}, bench.viewer->Tasks(), *bench.window->ibTemp,
                                          progress, pictureBox);
      return !fs::is_empty(OutputFolder());
    });
  walk("enter edit mode and confirm a task", [&] {
    bench.editing->CmdPreviewEdit_Click();
    bench.editing->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Invert"));
    bench.editing->ConfirmTask();
    const bool recorded = bench.viewer->Tasks().Count() == 1;
    bench.editing->CmdPreviewEdit_Click();
    return recorded;
  });
  const bool movedOnAtEnd = bench.Click(small) >= 0;
  const double afterAll = settledResident();

  const double goal = 2 * kRawMegabytes;
  std::printf("%-46s %8s %10s\n", "road", "peak MB", "goal MB");
  for (const RoadPeak& peak : peaks)
    std::printf("%-46s %8.0f %10.0f %s\n", peak.road.c_str(), peak.megabytes, goal,
                !peak.ok                 ? "FAILED"
                : peak.megabytes <= goal ? "met"
                                         : "NOT MET");
  const auto printResident = [&](const char* when, double resident, bool ok) {
    std::printf("%-46s %8.0f %10.0f %s\n", when, resident, before + 100,
                !ok                        ? "FAILED"
                : resident <= before + 100 ? "met"
                                           : "NOT MET");
  };
  std::printf("resident before the first show: %.0f MB\n", before);
  printResident("resident after moving on to a small picture", afterMovingOn, movedOn);
  printResident("resident after moving on, every road walked", afterAll, movedOnAtEnd);
  shell::SetUiService(nullptr);
  return true;
}

struct Side {
  Measured whole;
  ChildFigures figures;
  double PeakMegabytes() const { return whole.peakMegabytes * 1.048576; }  // MiB to MB
};

// How long each child waits to start. On a virtual machine that hands freed memory back to its
// host, a child started at once gets the pages the child before it just freed, still backed, and
// a child started later gets pages the host must supply anew, several times slower to touch: the
// control alone, which reaches its load in a moment, would get the workbench's pages, while the
// workbench, which builds its window and lists the folder first, would not. After a pause longer
// than the guest takes to hand memory back (about two seconds), both sides start alike.
constexpr std::chrono::seconds kSettle{5};

Side Run(bool (*body)()) {
  std::this_thread::sleep_for(kSettle);
  Side side;
  Shared() = {};
  side.whole = InChild(body);
  side.figures = Shared();
  if (!side.whole.ok) throw std::runtime_error("a run failed");
  return side;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// Walks the roads with the generated JPEG and its PNG (or with VELMORA_BENCH_PICTURE alone), each
// picture in a workbench child of its own, with a small picture written beside it.
int WalkRoads() {
  std::vector<std::string> pictures = {PicturePath()};
  if (qEnvironmentVariableIsEmpty("VELMORA_BENCH_PICTURE"))
    pictures.push_back(GeneratedPng().string());
  std::printf(
      "goal: every road's peak at most twice the 24-bit pixels (%.0f MB); after moving on "
      "to a small picture, at most 100 MB more resident than before the first show\n",
      2 * kRawMegabytes);
  bool ok = true;
  for (const std::string& picture : pictures) {
    qputenv("VELMORA_BENCH_PICTURE", QByteArray::fromStdString(picture));
    WriteJpeg(SmallPictureBeside(picture), 480);
    std::printf("picture: %s, %.0f MB on disk\n", picture.c_str(),
                1e-6 * static_cast<double>(fs::file_size(picture)));
    std::this_thread::sleep_for(kSettle);
    const Measured walked = InChild(Roads);
    std::printf("whole workbench child: peak %.0f MB, %.0f s\n", walked.peakMegabytes * 1.048576,
                walked.seconds);
    ok = ok && walked.ok;
  }
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WritePicture();
  // The workbench starts from its default settings, not from the user's.
  const fs::path home = Folder() / "home";
  fs::remove_all(home);
  qputenv("XDG_CONFIG_HOME", (home / "config").string().c_str());
  qputenv("XDG_CACHE_HOME", (home / "cache").string().c_str());
  if (std::system((std::string(VELMORA_REGSVR) + " -s " + PICTAVO_LIBRARY).c_str()) != 0) return 1;
  Shared() = {};  // mapped before any child is forked, so they all share it
  if (argc > 1 && std::string(argv[1]) == "--roads") return WalkRoads();
  const int rounds = Rounds();
  std::printf("picture: %s, %.0f MB on disk, %.0f MB of 24-bit pixels\n", PicturePath().c_str(),
              1e-6 * static_cast<double>(fs::file_size(PicturePath())), kRawMegabytes);
  std::printf("%-6s %12s %14s %6s %15s %17s %17s\n", "round", "control s", "workbench s", "ratio",
              "control peak MB", "workbench peak MB", "before click MB");
  std::vector<double> control, workbench, peaks;
  for (int round = 1; round <= rounds; ++round) {
    // In turn, so that a change in the machine's load falls on both sides alike.
    const Side alone = Run(ControlAlone);
    const Side clicked = Run(Workbench);
    control.push_back(alone.figures.seconds);
    workbench.push_back(clicked.figures.seconds);
    peaks.push_back(clicked.PeakMegabytes());
    std::printf("%-6d %12.2f %14.2f %6.2f %15.0f %17.0f %17.0f\n", round, alone.figures.seconds,
                clicked.figures.seconds, clicked.figures.seconds / alone.figures.seconds,
                alone.PeakMegabytes(), clicked.PeakMegabytes(),
                clicked.figures.peakBeforeClickMegabytes);
  }
  const double ratio = Median(workbench) / Median(control);
  const double peak = *std::max_element(peaks.begin(), peaks.end());
  std::printf("median click to fitted %.2f s, control alone %.2f s: ratio %.2f (goal <= 2.0) %s\n",
              Median(workbench), Median(control), ratio, ratio <= 2.0 ? "met" : "NOT MET");
  std::printf("largest workbench peak %.0f MB (goal <= %.0f, twice the pixels) %s\n", peak,
              2 * kRawMegabytes, peak <= 2 * kRawMegabytes ? "met" : "NOT MET");
  return 0;
}
