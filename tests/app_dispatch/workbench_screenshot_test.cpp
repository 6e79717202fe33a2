// What the user sees when work goes wrong, on a real X server, compared with pictures checked by
// eye: the summary a batch conversion ends with, and the marked row of a damaged file with its
// reason on hover. Runs on Xvfb; VELMORA_UPDATE_GOLDEN=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <cstdlib>

#include "app/browse/folder_browser.h"
#include "app/output/batch_jpeg2000.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_shell/screenshot_compare.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace {

// Both reference pictures live in the source tree; the damaged-row test overwrites its own when
// VELMORA_UPDATE_GOLDEN is set, instead of comparing.
const char* const kSummaryGolden =
    VELMORA_SOURCE_DIR "/tests/app_dispatch/golden/batch_summary.png";
const char* const kDamagedGolden = VELMORA_SOURCE_DIR "/tests/app_dispatch/golden/damaged_row.png";

// The path is wrapped in single quotes so a temporary folder with spaces survives the shell; e.g.
// Make("-size 40x30 xc:red", …/sunset.png) runs convert -size 40x30 xc:red '…/sunset.png', and a
// nonzero exit fails with the command shown.
void Make(const std::string& operations, const QString& path) {
  const std::string command = "convert " + operations + " '" + path.toStdString() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class WorkbenchScreenshot : public testing::Test {
 protected:
  // A fixed style and font keep the rendered pixels the same from machine to machine, which the
  // picture comparisons depend on; the library is registered once for the suite, before any test
  // asks for its control.
  static void SetUpTestSuite() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(QFont("DejaVu Sans", 9));
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  }
  // Screenshots grab the real X screen, so any other platform plugin is refused; gSetup is reset
  // so options a test changes, such as BatchNamingOptions, do not carry into the next.
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run on an X server";
    shell::gSetup = shell::DefaultSetupRecord();
  }
  // Each test gets its own fixture, so dir_ is a fresh folder that is removed when the test ends.
  QString File(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// A run of four: two converted, one whose output exists (overwriting off), one damaged file.
TEST_F(WorkbenchScreenshot, BatchSummary) {
  Make("-size 40x30 xc:red", File("sunset.png"));
  Make("-size 40x30 xc:blue", File("harbour.png"));
  Make("-size 40x30 xc:lime", File("meadow.png"));
  QFile broken(File("letter.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The file begins with a PNG header and then breaks off, so it is taken for a PNG and fails
  // while being read.
  broken.write("\x89PNG\r\n\x1a\n cut short");
  broken.close();
  QFile existing(File("meadow.jp2"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("kept");
  existing.close();
  auto& options = shell::gSetup.BatchNamingOptions;
  options.DestinationMode = 0;
  options.Overwrite = 0;
  QList<browse::BasketItem> basket;
  for (const char* name : {"sunset", "harbour", "meadow", "letter"}) {
    const QString path = File(QString::fromUtf8(name) + ".png");
    basket.append({QString::fromUtf8(name), path, -1, {}, {}, {}, path});
  }
  // Needs the registration done in SetUpTestSuite to find the control by its prog id.
  plat::com::ControlHost control;
  control.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  QProgressBar progress;
  QImage picture;
  bool seen = false;
  // fncSaveSinglePage blocks in the summary box's modal loop; this timer fires inside that loop,
  // checks the box once, then accepts it so the call can return; if no box ever opens, seen stays
  // false.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || seen) return;
    seen = true;
    look.stop();
    ExpectWindowMatchesGolden(*box, kSummaryGolden);
    box->accept();
  });
  look.start(20);
  modJPEG2000Common::fncSaveSinglePage(basket, tasks::TaskList(), control, progress, picture);
  EXPECT_TRUE(seen);
}

// The thumbnail view keeps the row of a damaged file, marked, and says why on hover.
TEST_F(WorkbenchScreenshot, DamagedFileRow) {
  ASSERT_TRUE(QDir().mkpath(File("folder")));
  Make("-size 60x40 gradient:orange-purple", File("folder/autumn.png"));
  QFile broken(File("folder/broken.jpg"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\xFF\xD8\xFF not a whole JPEG");
  broken.close();
  // Thumbnail size is global state read by the folder browser, set before the listing starts.
  shell::glThumbWidth = 40;
  shell::glThumbHeight = 40;

  QWidget window;
  window.resize(640, 130);
  shell::DragSourceList list(&window);
  list.setGeometry(0, 0, 640, 130);
  list.setColumnCount(8);
  list.setHeaderLabels({"File Name", "Resolution", "Size", "Pages", "Type", "Date Created",
                        "Date Modified", "Date Accessed"});
  list.setColumnWidth(0, 150);
  QLabel panel;
  QProgressBar bar;
  QPushButton cancel;
  browse::FolderBrowser browser({&list, &panel, &bar, &cancel}, {});
  QSignalSpy ended(&browser, &browse::FolderBrowser::ListingEnded);
  browser.subShowFilesInFolder(File("folder"));
  // The listing may end inside subShowFilesInFolder, and the spy then already holds the signal;
  // waiting only when it is empty avoids a 30 s timeout.
  if (ended.isEmpty()) {
    ASSERT_TRUE(ended.wait(30000));
  }
  ASSERT_EQ(list.topLevelItemCount(), 2);
  QTreeWidgetItem* damaged = list.topLevelItem(1);
  ASSERT_EQ(damaged->text(0), QStringLiteral("broken.jpg"));
  // Sizes and dates change from run to run: the picture shows the name, the mark and the reason.
  for (int column = 1; column < list.columnCount(); ++column) list.hideColumn(column);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect row = list.visualItemRect(damaged);
  // The tooltip is shown directly, 20 px into the row, rather than by a hover, so it does not hang
  // on the hover delay.
  QToolTip::showText(list.viewport()->mapToGlobal(QPoint(row.left() + 20, row.center().y())),
                     damaged->toolTip(0), list.viewport());
  const QImage shot =
      SettledScreenArea(window, QRect(window.mapToGlobal(QPoint(0, 0)), QSize(640, 130)))
          .convertToFormat(QImage::Format_RGB32);
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(shot.save(kDamagedGolden));
    return;
  }
  // Both images are brought to RGB32 so a difference in stored format does not count as different
  // pixels.
  const QImage expected = QImage(kDamagedGolden).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), expected.size());
  // On 640x130 = 83200 pixels, under 0.002 allows at most 166 differing pixels.
  EXPECT_LT(ShareOfDifferentPixels(shot, expected), 0.002);
}

}  // namespace
