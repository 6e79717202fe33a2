// The main window with the metadata pane installed, as the program starts it, showing a JPEG
// with EXIF and IPTC data through the viewer: both lists filled, against a picture checked by eye.
// The folder tree shows the machine's own folders, so its rectangle is blanked before comparing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/browse/viewer/viewer.h"
#include "app/browse/viewer/viewer_row.h"
#include "app/controls/picture_button.h"
#include "app/metadata/metadata_pane.h"
#include "app/metadata/metadata_tables.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_controls/window_manager.h"
#include "app_shell/recording_ui.h"
#include "app_shell/screenshot_compare.h"
#include "platform/com/control_host.h"
#include "support/try_wait.h"

namespace {

constexpr QSize kWindowSize(1000, 700);

class MetadataPaneScreenshot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  }
  void SetUp() override {
    QObject::connect(&modalWatch_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a modal window opened: " << modal->windowTitle().toStdString();
        modal->close();
      }
    });
    modalWatch_.start(50);
    metadata::SetMetadataService(&service_);
    shell::subLoadSetup();
    shell::subDeleteSetup();
    window_ = std::make_unique<shell::MainWindow>();
    service_.Attach(window_.get());
    window_->resize(kWindowSize);
    window_->show();
    QApplication::processEvents();
    viewer_ = std::make_unique<browse::Viewer>(*window_, tasks_, *window_->frmFrameDummy->ibTemp);
  }
  void TearDown() override {
    viewer_.reset();
    window_->close();
    window_.reset();
    metadata::SetMetadataService(nullptr);
    modalWatch_.stop();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text.toStdString();
  }

  void Show(const QString& path) {
    auto* item = new QTreeWidgetItem(window_->lvFolder, {QStringLiteral("harbour.jpg")});
    item->setData(0, browse::kRowTagRole, path);
    browse::ListViewRow row(window_->lvFolder, item, browse::RowList::FileList);
    viewer_->subShowSelectedItem(row);
  }
  QImage Drawn() const {
    QApplication::processEvents();
    QImage shot = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* machineDependent :
         {static_cast<QWidget*>(window_->ftvBrowse), static_cast<QWidget*>(window_->lvFolder)})
      QPainter(&shot).fillRect(
          QRect(machineDependent->mapTo(window_.get(), QPoint()), machineDependent->size()),
          Qt::black);
    return shot;
  }

  QTemporaryDir dir_;
  RecordingUi ui_;
  QTimer modalWatch_;
  metadata::MetadataPane service_;
  tasks::TaskList tasks_;
  std::unique_ptr<shell::MainWindow> window_;
  std::unique_ptr<browse::Viewer> viewer_;
};

TEST_F(MetadataPaneScreenshot, AJpegWithExifAndIptcFillsBothLists) {
  const QString path = dir_.filePath(QStringLiteral("harbour.jpg"));
  const std::string file = path.toStdString();
  ASSERT_EQ(std::system(("convert -size 160x120 xc:skyblue -fill orange -draw "
                         "'rectangle 20,20 100,80' " +
                         file)
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Make=Acme -Model=Z1 -Artist=Ann "
                         "'-DateTimeOriginal=2003:07:04 13:05:09' -ExposureTime=0.008 "
                         "-FNumber=2.8 -EXIF:Flash#=16 -IPTC:Caption-Abstract=Harbour "
                         "-IPTC:Keywords=a -IPTC:Keywords=b -IPTC:City=Oslo " +
                         file)
                            .c_str()),
            0);
  EXPECT_EQ(metadata::gstrSoftwareName, QStringLiteral("VelmoraJPEG2000B"));
  Show(path);
  EXPECT_GT(window_->lvExif->topLevelItemCount(), 5);
  EXPECT_EQ(window_->lvIPTC->topLevelItemCount(), 52);
  QImage exif = Drawn();
  window_->tbsMetadata->Tabs()->setCurrentIndex(1);
  EXPECT_TRUE(window_->lvExif->isHidden());
  QImage iptc = Drawn();
  for (const auto& [shot, name] :
       {std::pair{exif, "metadata_pane_exif.png"}, std::pair{iptc, "metadata_pane_iptc.png"}}) {
    const QString golden = QStringLiteral(VELMORA_SOURCE_DIR "/tests/app_metadata/golden/") +
                           QString::fromLatin1(name);
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
      ASSERT_TRUE(shot.save(golden));
      continue;
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), expected.size()) << name;
    EXPECT_LT(ShareOfDifferentPixels(shot, expected), 0.002) << name;
  }
}

// Maximised under a window manager, every button of both metadata toolbars is whole inside the
// pane and on the screen.
TEST_F(MetadataPaneScreenshot, MaximisedTheToolbarsAreWhole) {
  velmora::WindowManager openbox;
  ASSERT_TRUE(openbox.Running());
  window_->showMaximized();
  VELMORA_TRY_VERIFY(window_->isMaximized() && window_->width() > kWindowSize.width());
  SettledGrab([&] { return window_->screen()->grabWindow(0); });  // placed, framed and drawn
  const QRect pane(window_->PicMetadata->mapToGlobal(QPoint()), window_->PicMetadata->size());
  const QRect screen = window_->screen()->availableGeometry();
  for (int tab : {0, 1}) {
    window_->tbsMetadata->Tabs()->setCurrentIndex(tab);
    QApplication::processEvents();
    const auto& buttons =
        tab == 0
            ? std::vector<QPushButton*>(window_->cmdEXIFBar.begin(), window_->cmdEXIFBar.end())
            : std::vector<QPushButton*>(window_->cmdIPTCBar.begin(), window_->cmdIPTCBar.end());
    for (QPushButton* button : buttons) {
      const QRect onScreen(button->mapToGlobal(QPoint()), button->size());
      EXPECT_TRUE(pane.contains(onScreen)) << tab;
      EXPECT_TRUE(screen.contains(onScreen)) << tab;
      EXPECT_FALSE(button->isHidden());
      // Every dark pixel of the button's picture is dark on the button too: nothing is cut.
      const QImage picture = velmora::PictureButton::Of(button)->Picture();
      const QImage face = button->grab().toImage();
      const int top = (face.height() - picture.height() + 1) / 2;
      int cut = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          if (qGray(picture.pixel(x, y)) < 100 && qGray(face.pixel(5 + x, top + y)) > 150) ++cut;
      EXPECT_EQ(cut, 0) << tab;
    }
    if (const char* shots = std::getenv("VELMORA_SHOTS_DIR"))
      window_->screen()->grabWindow(0).save(
          QString::fromLocal8Bit(shots) +
          (tab == 0 ? QStringLiteral("/metadata_pane_maximised_exif.png")
                    : QStringLiteral("/metadata_pane_maximised_iptc.png")));
  }
}

}  // namespace
