#pragma once
// A main window built as the program builds it (viewer, outputs, edit mode) with a picture
// shown, for the edit mode tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/browse/folder_pane.h"
#include "app/browse/viewer/viewer_menu.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/browse/viewer/viewer_row.h"
#include "app/controls/themed_task_pane.h"
#include "app/edit/edit_mode.h"
#include "app/output/output_pane.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/error_report.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/editing_task.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/control_pixels.h"
#include "support/qstring_print.h"
#include "support/try_wait.h"

namespace edit_test {

using edit::EditMode;
using pictavo::ax::ImageBoxProxy;
using shell::Arrangement;

constexpr int kInvert = 11;

// Closes every error report the global handler opens, counting them.
class ReportCloser {
 public:
  ReportCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* report = qobject_cast<shell::frmErrorReport*>(QApplication::activeModalWidget())) {
        ++count;
        report->reject();
      }
    });
    timer_.start(5);
  }
  int count = 0;

 private:
  QTimer timer_;
};

// Acts once on the busy dialog of the next long operation, as soon as it is on screen, while the
// operation runs; `act` gets the dialog.
class WhileBusy {
 public:
  explicit WhileBusy(std::function<void(shell::frmStatus&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* status = dynamic_cast<shell::frmStatus*>(window);
        if (!status || !status->isVisible()) continue;
        timer_.stop();
        seen = true;
        act_(*status);
        return;
      }
    });
    timer_.start(0);
  }
  bool seen = false;

 private:
  std::function<void(shell::frmStatus&)> act_;
  QTimer timer_;
};

class EditModeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  }
  void SetUp() override {
    shell::subLoadSetup();
    shell::subDeleteSetup();
    // The window lists its last folder a moment after it shows, and a listing clears the rows a
    // test puts in the file list: it lists an empty folder of the test's, and is waited for.
    const QString startFolder = dir_.filePath(QStringLiteral("listed-at-start"));
    ASSERT_TRUE(QDir().mkpath(startFolder));
    shell::gSetup.BrowseOptions.LastFolder = startFolder;
    window_ = std::make_unique<shell::MainWindow>();
    window_->resize(900, 650);
    window_->show();
    browse::FolderBrowser* browser = browse::AttachFolderBrowser(*window_);
    QSignalSpy listed(browser, &browse::FolderBrowser::ListingEnded);
    viewer_ = std::make_unique<browse::ViewerPane>(*window_, *browser);
    outputs_ = std::make_unique<output::OutputPane>(*window_, *viewer_, browser);
    edit_ = std::make_unique<EditMode>(*window_, *viewer_, outputs_->ViewerMenu());
    VELMORA_TRY_VERIFY(!listed.isEmpty());
  }
  void TearDown() override {
    edit_.reset();
    outputs_.reset();
    viewer_.reset();
    window_.reset();
  }

  // Shows a picture in the viewer: by default 40 x 30, red on the left half, blue on the right.
  // `format` is ImageMagick's output prefix ("PNG24:" for true colour).
  void ShowPicture(const std::string& make = "-size 20x30 xc:red -size 20x30 xc:blue +append",
                   const std::string& format = "") {
    path_ = dir_.filePath(QStringLiteral("shown.png"));
    const std::string command =
        "convert " + make + " -depth 8 " + format + "'" + path_.toStdString() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ShowFile(path_);
  }
  // Shows a file in the viewer as a click on its row in the file list does.
  void ShowFile(const QString& path) {
    auto* item = new QTreeWidgetItem(window_->lvFolder, {QFileInfo(path).fileName()});
    item->setData(0, browse::kRowTagRole, path);
    browse::ListViewRow row(window_->lvFolder, item, browse::RowList::FileList);
    viewer_->View().subShowSelectedItem(row);
    ASSERT_EQ(viewer_->View().ShownPath(), path);
  }
  ImageBoxProxy Box() const { return ImageBoxProxy(window_->ibMain->Dispatch()); }
  QImage Shown() {
    ImageBoxProxy box = Box();
    return Pixels(box);
  }
  plat::com::SharedBytes Snapshot() {
    return plat::com::SharedBytes(Box().WriteBinary(pictavo::ax::TxGraphicsFormat(7)));
  }
  velmora::ucTaskPane& TaskPane() const {
    return static_cast<velmora::ThemedTaskPane&>(edit_->Pane()).Pane();
  }
  // The normal group with `key`; nullptr if the pane has none.
  const velmora::BarGroup* Group(const QString& key) const {
    const velmora::PaneModel& model = TaskPane().Model();
    for (int n = 1; n <= model.m_GroupCount; ++n)
      if (model.m_Groups[static_cast<size_t>(n)].sKey == key)
        return &model.m_Groups[static_cast<size_t>(n)];
    return nullptr;
  }
  QString DialogCaption() const {
    const velmora::BarGroup* dialog = Group(QStringLiteral("Dialog"));
    return dialog != nullptr ? dialog->sCaption : QString();
  }
  void SetOptimizedView(bool optimized) { window_->mbOptimizedView = optimized; }
  // Chooses a task as the user does: a left click on its item in the pane.
  void ClickItem(const char* key) {
    velmora::ucTaskPane& pane = TaskPane();
    const velmora::BarGroup& tasks = pane.Model().m_SpecialGroup;
    for (int i = 1; i <= tasks.iItemCount; ++i) {
      const velmora::BarItem& item = tasks.Items[static_cast<size_t>(i)];
      if (item.sKey != QLatin1String(key)) continue;
      const QPoint centre = item.rcItem.ToQRect().center();
      QTest::mouseMove(&pane, centre);
      QTest::mouseClick(&pane, Qt::LeftButton, Qt::NoModifier, centre);
      return;
    }
    FAIL() << "no item " << key;
  }
  static void LeaveBox(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
  }

  QTemporaryDir dir_;
  QString path_;
  RecordingUi ui_;
  std::unique_ptr<shell::MainWindow> window_;
  std::unique_ptr<browse::ViewerPane> viewer_;
  std::unique_ptr<output::OutputPane> outputs_;
  std::unique_ptr<EditMode> edit_;
};

class PanelTest : public EditModeTest {
 protected:
  void SetUp() override {
    EditModeTest::SetUp();
    ShowPicture("-size 400x300 xc:gray");
    edit_->CmdPreviewEdit_Click();
    ASSERT_EQ(edit_->State().glEditMode, 1);
  }
  void Choose(const char* key) {
    edit_->eb_ItemClick(velmora::kSpecialGroupKey, QString::fromLatin1(key));
  }
  edit::TaskPanels& P() { return edit_->Panels(); }
};

}  // namespace edit_test
