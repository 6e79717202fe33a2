// A 16000 x 16000 24-bit JPEG clicked in the workbench's file list: the time from the click to
// the picture fitted and painted in the viewer, and the peak memory of the whole workbench
// (window built, folder listed, picture shown), beside the same file loaded by a bare ImageBox
// created by ProgID. Each side runs in a fresh child process, so its peak memory is its own; the
// two sides run in turn for a few rounds, each child after the same pause, and their median
// times are compared. The picture is written once into the temporary folder by cjpeg from a
// generated pattern.
#include <sys/mman.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/browse/folder_pane.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/edit/edit_mode.h"
#include "app/metadata/metadata_pane.h"
#include "app/output/output_pane.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "bench/child_run.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace {

namespace fs = std::filesystem;
using velmora::bench::InChild;
using velmora::bench::Measured;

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
void WritePicture() {
  fs::create_directories(Folder());
  if (fs::exists(PicturePath())) return;
  const std::string partial = GeneratedPicture().string() + ".part";
  const std::string command = std::string(CJPEG) + " -quality 90 -outfile '" + partial + "'";
  std::FILE* pipe = ::popen(command.c_str(), "w");
  if (pipe == nullptr) throw std::runtime_error(command + " failed");
  std::fprintf(pipe, "P6\n%d %d\n255\n", kSide, kSide);
  std::vector<uint8_t> row(3 * kSide);
  uint32_t state = 1;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      state = state * 1103515245u + 12345u;
      const int grain = static_cast<int>(state >> 29);
      row[3 * x] = static_cast<uint8_t>(120 + 100 * std::sin(x / 900.0) + grain);
      row[3 * x + 1] = static_cast<uint8_t>(120 + 100 * std::cos(y / 700.0) + grain);
      row[3 * x + 2] = static_cast<uint8_t>(120 + 100 * std::sin((x + y) / 1500.0) + grain);
    }
    std::fwrite(row.data(), 1, row.size(), pipe);
  }
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  fs::rename(partial, GeneratedPicture());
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

// This process's peak resident set so far (VmHWM), in MB.
double PeakMegabytesSoFar() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return 1.024e-3 * std::stod(line.substr(6));
  return 0;
}

template <typename Work>
double Seconds(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ControlAlone() {
  int argc = 1;
  char name[] = "bench_large_picture";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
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

// The workbench as the program builds it, a click on the picture's row in the file list.
bool Workbench() {
  int argc = 1;
  char name[] = "bench_large_picture";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
  shell::subLoadSetup();
  metadata::MetadataPane metadataPane;
  metadata::SetMetadataService(&metadataPane);
  auto window = std::make_unique<shell::MainWindow>();
  metadataPane.Attach(window.get());
  browse::FolderBrowser* browser = browse::AttachFolderBrowser(*window);
  auto viewer = std::make_unique<browse::ViewerPane>(*window, *browser);
  auto outputs = std::make_unique<output::OutputPane>(*window, *viewer, browser);
  auto editing = std::make_unique<edit::EditMode>(*window, *viewer, outputs->ViewerMenu());
  window->resize(1280, 900);
  window->show();
  QApplication::processEvents();
  const QString path = QString::fromStdString(PicturePath());
  if (!ListFolder(*browser, QFileInfo(path).absolutePath())) return false;
  QTreeWidget* list = window->lvFolder;
  QTreeWidgetItem* row = RowOf(list, path);
  if (row == nullptr) return false;
  list->scrollToItem(row);
  QApplication::processEvents();
  const QPoint at = list->visualItemRect(row).center();
  Shared().peakBeforeClickMegabytes = PeakMegabytesSoFar();
  Shared().seconds = Seconds([&] {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The show may end after the click returns; a show that never comes fails the run.
    if (!QTest::qWaitFor([&] { return viewer->View().ShownPath() == path; }, 600000)) return;
    window->repaint();
  });
  const bool shown =
      viewer->View().ShownPath() == path &&
      pictavo::ax::ImageBoxProxy(window->ibMain->Dispatch()).get_ImageWidth() == kSide;
  editing.reset();
  outputs.reset();
  viewer.reset();
  window.reset();
  return shown;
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

int main() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WritePicture();
  // The workbench starts from its default settings, not from the user's.
  const fs::path home = Folder() / "home";
  fs::remove_all(home);
  qputenv("XDG_CONFIG_HOME", (home / "config").string().c_str());
  qputenv("XDG_CACHE_HOME", (home / "cache").string().c_str());
  if (std::system((std::string(VELMORA_REGSVR) + " -s " + PICTAVO_LIBRARY).c_str()) != 0) return 1;
  Shared() = {};  // mapped before any child is forked, so they all share it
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
