// The main window in-process: one instance, settings kept across runs, the pane arrangements and
// their pixel rules, the viewer buttons and zoom text, and the temp folder clean-up at exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <vector>

#include "app/controls/picture_button.h"
#include "app/controls/splitter.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/paths.h"
#include "app/shell/run_copies.h"
#include "app/shell/settings.h"
#include "app/shell/settings_dialog.h"
#include "app/shell/version_record.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace {

using shell::Arrangement;
using shell::gSetup;
using shell::MainWindow;

// Each test starts with no stored settings and no temp folder, so defaults and first-start
// behaviour show through. The ui_ member records what the window would have told or opened for a
// person; tests read its messages and opened lists instead of waiting on dialogs.
class MainWindowTest : public testing::Test {
 protected:
  // Runs once for the whole suite. The application name set here appears in the single-instance
  // message and its caption, and in the config path that the first test checks.
  static void SetUpTestSuite() {
    QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    // The command must exit with 0; any other status fails the suite's setup before a window is
    // built. Every ImageBoxProxy call below talks to the control in the library named here.
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  }
  // subLoadSetup comes before subDeleteSetup because the file name is only known once loading has
  // named gstrSetupFile. Swapping the two would leave a previous test's record in place.
  void SetUp() override {
    shell::subLoadSetup();  // names the file, so that it can be deleted
    shell::subDeleteSetup();
    // A temp folder left by an earlier test would change what the exit clean-up test finds, and
    // what the refused instance must leave untouched.
    QDir(shell::TempFolder()).removeRecursively();
  }

  // The window shows at 800×600, and pending events are processed before it is returned, so
  // show-time layout has run by the time a test reads geometry. Destroying the returned pointer
  // ends the window; tests that depend on the exit call close() themselves first.
  static std::unique_ptr<MainWindow> Open() {
    auto window = std::make_unique<MainWindow>();
    window->resize(800, 600);
    window->show();
    // Without this, sizes and positions would still be those from before the first layout pass.
    QApplication::processEvents();
    return window;
  }
  // Returns main, right, left, view, in that order. The defaults the tests expect in this order
  // are {70, 30, 50, 50}.
  static std::array<int, 4> Positions(const MainWindow& w) {
    return {w.splMain->SplitterPosition(), w.splRight->SplitterPosition(),
            w.splLeft->SplitterPosition(), w.splView->SplitterPosition()};
  }
  // Looks for the file that subLoadSetup named in SetUp. That file is absent at the start of every
  // test because SetUp deletes it.
  static bool SettingsFileExists() { return QFile::exists(shell::gstrSetupFile); }

  // The event's own button is always the left one, and `buttons` gives what is held. So a release
  // passes NoButton as held while still naming the left button as released. The global position is
  // derived from the local point.
  static void SendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  // Drags the divider's bar by `pixels` toward the right or bottom.
  static void DragBar(velmora::Splitter& divider, int pixels) {
    // The press, move and release go straight to the bar widget with sendEvent, so no window
    // system is involved and the drag takes effect immediately.
    QWidget* bar = divider.Bar();
    // A kHorizontal divider is dragged along y and the other orientation along x.
    const bool across = divider.Orientation() == velmora::Splitter::kHorizontal;
    // Example: pixels = 60 on a kHorizontal divider presses at (1, 1), then moves and releases at
    // (1, 61). On the other orientation it uses (61, 1).
    const QPointF to = across ? QPointF(1, 1 + pixels) : QPointF(1 + pixels, 1);
    SendMouse(bar, QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton);
    SendMouse(bar, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  RecordingUi ui_;
};

// The first QLockFile plays the running instance. tryLock(0) does not wait, so a refusal shows at
// once. The test then checks that the refused start leaves the temp file in place and writes no
// config file.
TEST_F(MainWindowTest, SecondInstanceIsRefusedAndTouchesNothing) {
  QDir().mkpath(shell::TempFolder());
  const QString tempFile = shell::TempFolder() + QStringLiteral("/page0001");
  // Opening a temporary QFile for writing creates an empty file. The file is closed when the
  // temporary dies at the end of the statement.
  QFile(tempFile).open(QIODevice::WriteOnly);
  QLockFile first(shell::InstanceLockPath());
  ASSERT_TRUE(first.tryLock(0));
  QLockFile second(shell::InstanceLockPath());
  // The refusal is reported as a return value plus exactly one recorded message. It is never shown
  // as a real dialog.
  EXPECT_FALSE(shell::fncTakeSingleInstance(second));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("There is already an instance of VelmoraJPEG2000B running!\r\n"
                           "Multiple instance is unsupported."));
  EXPECT_TRUE(ui_.messages[0].caption.startsWith(QStringLiteral("VelmoraJPEG2000B ")));
  EXPECT_EQ(ui_.messages[0].icon, shell::MessageIcon::Error);
  EXPECT_TRUE(QFile::exists(tempFile));
  // No file may appear at this config path: a refused second start must not write settings.
  EXPECT_FALSE(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") +
                             QStringLiteral("/VelmoraJPEG2000B/VelmoraJPEG2000B")));
  first.unlock();
  // The same `second` object succeeds once the holder lets go, so a refusal leaves nothing behind
  // that would block a later try.
  EXPECT_TRUE(shell::fncTakeSingleInstance(second));
}

// An instance that crashed leaves its lock behind; the next start takes it over.
TEST_F(MainWindowTest, StaleLockOfACrashedInstanceIsTakenOver) {
  // The child takes the lock and leaves through _exit. Destructors do not run there, so its
  // QLockFile never removes the file, which is how a crash leaves the lock behind.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A child that cannot get the lock exits with 1, which the status check below turns into a
    // failure.
    QLockFile crashed(shell::InstanceLockPath());
    ::_exit(crashed.tryLock(0) ? 0 : 1);  // ends without unlocking, as a crash would
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Both macros are needed: WEXITSTATUS is only meaningful when WIFEXITED says the child ended
  // normally.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The lock file outlives its dead owner. fncTakeSingleInstance below must take it over without
  // recording any message.
  ASSERT_TRUE(QFile::exists(shell::InstanceLockPath()));
  QLockFile next(shell::InstanceLockPath());
  EXPECT_TRUE(shell::fncTakeSingleInstance(next));
  EXPECT_TRUE(ui_.messages.empty());
}

// First start with no settings file: default divider positions, the Optimized and Best Fit choices
// both in the menus and on the captions, and the status panels' empty-state texts.
TEST_F(MainWindowTest, DefaultsShowTheirCaptionsAndTicks) {
  auto w = Open();
  // Positions are read in the order main, right, left, view.
  EXPECT_EQ(Positions(*w), (std::array<int, 4>{70, 30, 50, 50}));
  EXPECT_EQ(w->cmdPreviewType->text(), QStringLiteral("    Optimized"));
  EXPECT_EQ(w->cmdPreviewView->text(), QStringLiteral("  Best Fit"));
  EXPECT_TRUE(w->mnuPreviewType->actions()[1]->isChecked());
  EXPECT_TRUE(w->mnuPreviewFit->actions()[0]->isChecked());
  EXPECT_TRUE(w->mbOptimizedView);
  EXPECT_TRUE(w->sbMain->isVisible());
  EXPECT_EQ(w->Panel(QStringLiteral("queue"))->text(), QStringLiteral("No files in basket"));
  EXPECT_EQ(w->Panel(QStringLiteral("filename"))->text(), QStringLiteral("No file selected"));
  // The font size list holds 93 entries, and entry 9 of the position list is the mouse-click
  // choice.
  EXPECT_EQ(w->comboFontSize->count(), 93);
  EXPECT_EQ(w->cboPosition->itemText(9), QStringLiteral("Mouse-Click Position"));
}

// The first window changes the dividers, three column widths and both preview menus, then closes,
// which saves them. The second window must come back with all of them.
TEST_F(MainWindowTest, SettingsSurviveARestart) {
  std::array<int, 4> dragged{};
  {
    auto w = Open();
    // Read before the drags, for the width check that follows them. Example: a 500 px view with a
    // 16 px bar gives an image area of 483 px.
    const int vw = w->vsbView->width();
    for (velmora::Splitter* divider : {w->splMain, w->splRight, w->splLeft, w->splView})
      DragBar(*divider, 60);
    dragged = Positions(*w);
    EXPECT_NE(dragged, (std::array<int, 4>{70, 30, 50, 50}));
    // The end of a drag lays the window out again.
    EXPECT_EQ(w->PicViewImage->width(), w->picView->width() - vw - 1);
    // Column indexes and widths are chosen to differ from any default, so a restore cannot pass by
    // accident.
    w->lvFolder->setColumnWidth(2, 137);
    w->lvPages->setColumnWidth(4, 88);
    w->lvExif->setColumnWidth(1, 222);
    w->mnuPreviewType->actions()[0]->setChecked(true);
    w->mnuPreviewFit->actions()[1]->setChecked(true);
    // The close writes the settings. The window is then destroyed at the block's end, before the
    // second one is built.
    w->close();
  }
  // Action 0 of the type menu is Original and action 1 of the fit menu is Actual Size, as the
  // captions checked below show.
  auto w = Open();
  EXPECT_EQ(Positions(*w), dragged);
  EXPECT_EQ(w->lvFolder->columnWidth(2), 137);
  EXPECT_EQ(w->lvPages->columnWidth(4), 88);
  EXPECT_EQ(w->lvExif->columnWidth(1), 222);
  EXPECT_EQ(w->cmdPreviewType->text(), QStringLiteral("    Original"));
  EXPECT_EQ(w->cmdPreviewView->text(), QStringLiteral("  Actual Size"));
  EXPECT_FALSE(w->mbOptimizedView);
}

// A stored pattern whose first two positions are both 10 throws out all four positions. Other
// members of the record still apply. Example: stored {10, 10, 33, 44} opens at {70, 30, 50, 50},
// yet column 0 keeps its stored width of 77.
TEST_F(MainWindowTest, TenTenPatternResetsOnlyThePositions) {
  shell::subLoadSetup();
  // Loading first fills gSetup and names the file; saving then writes the edited record before the
  // window reads it.
  gSetup.SplitterOptions = {10, 10, 33, 44};
  gSetup.FolderListOptions.ColumnWidths[0] = 77;
  shell::subSaveSetup();
  auto w = Open();
  EXPECT_EQ(Positions(*w), (std::array<int, 4>{70, 30, 50, 50}));
  EXPECT_EQ(w->lvFolder->columnWidth(0), 77);
}

TEST_F(MainWindowTest, ToolTipsFollowShowTooltips) {
  struct Case {
    uint8_t value;
    bool shown;
  } cases[] = {{0, false}, {1, true}, {2, false}};
  // Each round writes a fresh record and opens a new window. The previous window dies when `w`
  // goes out of scope at the end of the round. Only value 1 turns tips on; 0 and 2 both leave them
  // empty.
  for (const Case& c : cases) {
    shell::subLoadSetup();
    gSetup.TooltipOptions.ShowTooltips = c.value;
    shell::subSaveSetup();
    auto w = Open();
    EXPECT_EQ(w->ftvBrowse->toolTip(),
              c.shown
                  ? QStringLiteral("Browse for a particular folder where image files are placed.")
                  : QString())
        << int(c.value);
    EXPECT_EQ(w->lvPages->toolTip(),
              c.shown ? QStringLiteral("List all added files or pages in the basket") : QString());
    EXPECT_EQ(w->PicViewImage->toolTip(),
              c.shown ? QStringLiteral("Container for the preview file.") : QString());
  }
}

// Either flag being true shows the metadata pane, as the PSD step shows with IPTC alone. Only both
// false hides it. The last step checks that the pane comes back after being hidden.
TEST_F(MainWindowTest, ArrangementsFollowTheFileShown) {
  auto w = Open();
  struct Step {
    const char* file;
    bool exif, iptc;
    Arrangement expected;
  } steps[] = {{"JPEG", true, true, Arrangement::BrowseMetadataShown},
               {"PSD", false, true, Arrangement::BrowseMetadataShown},
               {"BMP", false, false, Arrangement::BrowseMetadataHidden},
               {"JPEG", true, true, Arrangement::BrowseMetadataShown}};
  for (const Step& s : steps) {
    w->subShowMetadataPane(s.exif, s.iptc);
    EXPECT_EQ(w->CurrentArrangement(), s.expected) << s.file;
    // With the pane hidden, the view takes the whole of the divider's area.
    if (s.expected == Arrangement::BrowseMetadataHidden) {
      EXPECT_EQ(w->picView->size(), w->splView->size()) << s.file;
    }
  }
}

// tb, vw and hh are measured once in the first arrangement. The Edit part below measures its own
// toolbar height, because there the buttons can fit in fewer rows.
TEST_F(MainWindowTest, PaneRectanglesOfEachArrangement) {
  auto w = Open();
  const int tb = w->picToolbarPreview->height();
  const int vw = w->vsbView->width(), hh = w->hsbView->height();
  auto right = [](const QWidget* x) { return x->x() + x->width(); };
  auto bottom = [](const QWidget* x) { return x->y() + x->height(); };

  // Metadata pane shown: 1 px in from the left and below the toolbar.
  EXPECT_EQ(w->PicViewImage->pos(), QPoint(1, tb + 1));
  // The vertical bar ends flush with the view's right edge, while the horizontal bar's bottom
  // stays 1 px above the view's bottom.
  EXPECT_EQ(right(w->vsbView), w->picView->width());
  EXPECT_EQ(bottom(w->hsbView), w->picView->height() - 1);
  EXPECT_FALSE(w->eb->isVisible());

  // Hidden: the image area keeps its corner and height and reaches to the pane's right edge.
  w->subShowMetadataPane(false, false);
  EXPECT_EQ(w->PicViewImage->pos(), QPoint(1, tb + 1));
  EXPECT_EQ(right(w->vsbView), w->picView->width());
  EXPECT_EQ(bottom(w->hsbView), w->picView->height() - 1);

  // Edit: the view pane covers the window above the status bar, the task pane at its right.
  w->subShowMetadataPane(true, true);
  // Taking out these three controls is what CurrentArrangement reports as Edit once subResize has
  // laid the window out again.
  w->splMain->SetLeftOrTopControl(nullptr);
  w->splRight->SetRightOrBottomControl(nullptr);
  w->splView->SetLeftOrTopControl(nullptr);
  w->subResize();
  ASSERT_EQ(w->CurrentArrangement(), Arrangement::Edit);
  // The whole width holds the toolbar in fewer rows than the view beside the metadata pane.
  const int editTb = w->picToolbarPreview->height();
  // The toolbar now spans the whole width, so its buttons can wrap into fewer rows, and the height
  // can only stay the same or shrink.
  EXPECT_LE(editTb, tb);
  EXPECT_EQ(w->picView->geometry(), QRect(0, 0, w->width(), w->height() - w->sbMain->height()));
  // Across the width, the image area gives up room only to the vertical bar and the task pane eb.
  // Down the height, it gives up room only to the toolbar and the horizontal bar.
  EXPECT_EQ(w->PicViewImage->width(), w->picView->width() - vw - w->eb->width());
  EXPECT_EQ(w->PicViewImage->height(), w->picView->height() - editTb - hh);
  EXPECT_TRUE(w->eb->isVisible());
  EXPECT_EQ(w->eb->x(), right(w->vsbView));
  EXPECT_EQ(w->eb->y(), w->PicViewImage->y());
  EXPECT_EQ(w->eb->height(), w->PicViewImage->height());

  // The folder tree and the task list share one rectangle, as do the two metadata lists.
  EXPECT_EQ(w->picFileSystem->geometry(), w->lvEdit->geometry());
  EXPECT_EQ(w->lvExif->geometry(), w->lvIPTC->geometry());
}

// A request below the minimum is clamped, so the window keeps at least 533×400.
TEST_F(MainWindowTest, WindowKeepsItsMinimumSize) {
  auto w = Open();
  // 200×100 lies below the minimum in both directions.
  w->resize(200, 100);
  QApplication::processEvents();
  EXPECT_GE(w->width(), 533);
  EXPECT_GE(w->height(), 400);
}

// Before an image is loaded, save and edit are disabled and the control is hidden. After loading
// and subResize, the buttons are enabled and the control takes the image's own size at 100% zoom.
TEST_F(MainWindowTest, ViewerButtonsFollowImageLoaded) {
  const QString bmp = QDir::tempPath() + QStringLiteral("/r1-main-window.bmp");
  // The BMP is drawn with ImageMagick's convert; the command's exit status must be 0 before the
  // window is opened.
  ASSERT_EQ(std::system(("convert -size 40x30 xc:green BMP3:" + bmp.toStdString()).c_str()), 0);
  auto w = Open();
  EXPECT_FALSE(w->cmdPreviewSave->isEnabled());
  EXPECT_FALSE(w->CmdPreviewEdit->isEnabled());
  EXPECT_FALSE(w->ibMain->isVisible());
  pictavo::ax::ImageBoxProxy(w->ibMain->Dispatch()).LoadFromFile(bmp.toStdString());
  // The load alone is not checked. The relayout is what lets the window read the loaded image.
  w->subResize();
  EXPECT_TRUE(w->cmdPreviewSave->isEnabled());
  EXPECT_TRUE(w->cmdPreviewPrint->isEnabled());
  EXPECT_TRUE(w->CmdPreviewEdit->isEnabled());
  EXPECT_TRUE(w->ibMain->isVisible());
  EXPECT_EQ(w->ibMain->size(), QSize(40, 30));
  // A 40×30 image shown in a larger area stays at 100%, so the status panel reads "100%".
  EXPECT_EQ(w->Panel(QStringLiteral("status"))->text(), QStringLiteral("100%"));
  QFile::remove(bmp);
}

// The captions are read from each header item, in column order.
TEST_F(MainWindowTest, ListsShowTheirColumnCaptions) {
  auto w = Open();
  const std::pair<QTreeWidget*, QStringList> lists[] = {
      {w->lvFolder,
       {"File Name", "Resolution", "Size", "Pages", "Type", "Date Created", "Date Modified",
        "Date Accessed"}},
      {w->lvPages, {"File Name", "Resolution", "Size", "Type", "Path"}},
      {w->lvExif, {"Attribute", "Value"}},
      {w->lvIPTC, {"Attribute", "Value"}},
      {w->lvEdit, {"Confirmed Tasks"}},
  };
  for (const auto& [list, captions] : lists) {
    QStringList shown;
    for (int column = 0; column < list->columnCount(); ++column)
      shown << list->headerItem()->text(column);
    // The comparison of whole lists also checks the column count, so an extra or missing column
    // fails here.
    EXPECT_EQ(shown, captions);
  }
}

// Every key must have an icon label. Only pages and resolution carry an empty pixmap.
TEST_F(MainWindowTest, StatusPanelsCarryTheirIcons) {
  auto w = Open();
  const std::pair<const char*, bool> panels[] = {
      {"filename", true}, {"pages", false}, {"resolution", false}, {"queue", true},
      {"metadata", true}, {"folder", true}, {"status", true}};
  for (const auto& [key, hasIcon] : panels) {
    const QLabel* icon = w->PanelIcon(QString::fromLatin1(key));
    ASSERT_NE(icon, nullptr) << key;
    // A null pixmap counts as no picture.
    EXPECT_EQ(!icon->pixmap().isNull(), hasIcon) << key;
  }
}

// At the smallest window the preview pane is narrow: the buttons keep their full size and stand
// side by side, the row running past the pane's end rather than squeezing them.
// In a view too narrow for one row the buttons break into further rows: each keeps its width,
// none overlaps another, and all stand inside the view above the image area, beside the metadata
// pane or without it, at the first start's size (the screen's) and at the smallest window.
TEST_F(MainWindowTest, PreviewToolbarKeepsEveryButtonWhole) {
  // The window is built without Open so that it keeps the size it chooses for itself with no
  // settings file, which the loop below tests next to the smallest window.
  auto w = std::make_unique<MainWindow>();
  w->show();
  QApplication::processEvents();
  // The size the window picks on a start without settings.
  const QSize firstStart = w->size();
  const QPushButton* row[] = {w->cmdPreviewSave, w->cmdPreviewType,     w->cmdPreviewPrint,
                              w->cmdPreviewView, w->cmdPreviewPrevious, w->cmdPreviewNext,
                              w->CmdPreviewEdit};
  // Two sizes times two pane states give four layouts, each checked button by button.
  for (const QSize size : {firstStart, QSize(200, 100)}) {
    for (const bool metadata : {true, false}) {
      w->resize(size);
      w->subShowMetadataPane(metadata, false);
      QApplication::processEvents();
      const std::string where = std::to_string(w->width()) + (metadata ? " with" : " without");
      // The first button is compared with the toolbar's caption label, so the caption itself must
      // come before every button in reading order.
      QRect previous(w->Label4->geometry());
      for (const QPushButton* button : row) {
        const std::string name = button->text().toStdString() + " at " + where;
        // Each keeps the width its picture and caption were fitted to.
        EXPECT_EQ(button->width(), button->minimumWidth()) << name;
        EXPECT_EQ(button->width(), button->maximumWidth()) << name;
        const QRect inView(button->mapTo(w->picView, QPoint()), button->size());
        EXPECT_TRUE(w->picView->rect().contains(inView)) << name;
        // QRect::bottom() is y + height − 1, so a button may end on the row just above the image
        // area's top, but not on it.
        EXPECT_LE(inView.bottom(), w->PicViewImage->y()) << name;
        EXPECT_TRUE(button->isVisibleTo(w.get())) << name;
        // Reading order: right of the one before on its row, or on a row further down.
        EXPECT_TRUE(button->x() >= previous.right() + 1 || button->y() > previous.bottom()) << name;
        previous = button->geometry();
      }
    }
  }
}

// The metadata pane showing or hiding moves nothing but the image area's right edge, which
// follows the pane: the other panes, the toolbar and the image area's corner and height stay.
TEST_F(MainWindowTest, MetadataPaneLeavesTheOtherPanesInPlace) {
  // Geometry is mapped into window coordinates so that panes with different parents can be
  // compared. Places are recorded with the pane shown; hiding it, then showing it with only EXIF,
  // must leave them unchanged.
  auto w = Open();
  auto placeOf = [&w](const QWidget* pane) {
    return QRect(pane->mapTo(w.get(), QPoint()), pane->size());
  };
  // The panes beside the view and the toolbar's caption and buttons, in a fixed order.
  auto placesOf = [&] {
    std::vector<QRect> places;
    for (const QWidget* pane : std::initializer_list<const QWidget*>{
             w->picBrowse, w->PicFolder, w->PicQueue, w->Label4, w->cmdPreviewSave,
             w->cmdPreviewType, w->cmdPreviewPrint, w->cmdPreviewView, w->cmdPreviewPrevious,
             w->cmdPreviewNext, w->CmdPreviewEdit})
      places.push_back(placeOf(pane));
    return places;
  };
  w->subShowMetadataPane(true, true);
  const auto shown = placesOf();
  const QRect areaShown = placeOf(w->PicViewImage);
  const int splitShown = w->splView->SplitterPosition();
  // With the pane hidden, the right edge of the image area's vertical bar must land where the
  // pane's right edge stood.
  const int paneRight = placeOf(w->PicMetadata).right();

  // Hiding the pane does not move the divider, so showing the pane again restores its width.
  w->subShowMetadataPane(false, false);
  EXPECT_EQ(placesOf(), shown);
  const QRect areaHidden = placeOf(w->PicViewImage);
  EXPECT_EQ(areaHidden.topLeft(), areaShown.topLeft());
  EXPECT_EQ(areaHidden.height(), areaShown.height());
  EXPECT_EQ(placeOf(w->vsbView).right(), paneRight);
  EXPECT_EQ(w->splView->SplitterPosition(), splitShown);

  // Showing the pane again, here with only EXIF, brings back exactly the image area recorded at
  // the start.
  w->subShowMetadataPane(true, false);
  EXPECT_EQ(placesOf(), shown);
  EXPECT_EQ(placeOf(w->PicViewImage), areaShown);
}

// A window state that cannot be written is said once with its file and why, not reported as a
// fault; the record is written anyway.
TEST_F(MainWindowTest, UnwritableWindowStateIsSaidWithItsFileAndTheRecordStillWritten) {
  // A folder blocks the window state file. The settings file is removed first, so finding it again
  // after the close proves that the record was still written.
  auto w = Open();
  const QString stateFile =
      QFileInfo(shell::gstrSetupFile).absolutePath() + QStringLiteral("/window.ini");
  // mkpath on the file's own path leaves a directory where window.ini would be written.
  ASSERT_TRUE(QDir().mkpath(stateFile));  // a folder stands where the file would go
  QFile::remove(shell::gstrSetupFile);
  ui_.messages.clear();
  {
    // The closer is scoped to the close alone. Closed() must stay at 0, because the problem is to
    // be told through one recorded message and never through a modal window.
    const ModalCloser reports;
    w->close();
    EXPECT_EQ(reports.Closed(), 0);
  }
  // The message names the blocked file and the system's reason, reported once.
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "The settings of this session could not be saved. Cannot create file \"" + stateFile +
                "\". Is a directory. The file keeps the settings saved before.");
  EXPECT_TRUE(SettingsFileExists());
  // Removing the folder lets later tests write the window state again.
  EXPECT_TRUE(QDir(stateFile).removeRecursively());
}

// The window comes back maximised when it was maximised at the exit, and normal when it was
// normal; either way it returns to the normal size it had before.
TEST_F(MainWindowTest, MaximisedStateComesBackAtTheNextStart) {
  // Each round sets a normal size of 700×500 before it maximises, so the following window can show
  // both the restored state and the normal size kept behind it.
  for (const bool maximised : {true, false}) {
    {
      auto w = Open();
      w->resize(700, 500);
      if (maximised) w->showMaximized();
      QApplication::processEvents();
      ASSERT_EQ(w->isMaximized(), maximised);
      w->close();
    }
    // The second window sits on the stack and reads what the first one saved when it closed.
    MainWindow again;
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.isMaximized(), maximised) << maximised;
    // Leaving the maximised state must reveal the stored normal size, 700×500, in both rounds.
    again.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(700, 500)) << maximised;
    again.close();
  }
}

// Both metadata toolbars sit in the pane clear of its label and tab strip, top-aligned with the
// EXIF list. Only the EXIF bar shows at start, and with no file shown its buttons are disabled.
TEST_F(MainWindowTest, MetadataToolbarsStandBesideTheLists) {
  auto w = Open();
  for (QWidget* bar : {w->picEXIFBar, w->picIPTCBar}) {
    EXPECT_FALSE(bar->geometry().intersects(w->lblMetadata->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(w->tbsMetadata->geometry()));
    EXPECT_TRUE(w->PicMetadata->rect().contains(bar->geometry()));
    EXPECT_EQ(bar->y(), w->lvExif->y());
  }
  EXPECT_TRUE(w->picEXIFBar->isVisible());
  EXPECT_FALSE(w->picIPTCBar->isVisible());
  for (QPushButton* button : w->cmdEXIFBar) EXPECT_FALSE(button->isEnabled());
}

// The print title is the application name. The manual sits in share/VelmoraJPEG2000B beside the
// binary's folder, and fncAppPath ends with the test binary's folder and a trailing slash.
TEST_F(MainWindowTest, SetUpNamesThePrintTitleAndTheManual) {
  auto w = Open();
  EXPECT_EQ(pictavo::ax::ImageBoxProxy(w->ibMain->Dispatch()).get_PrintTitle().Utf8(),
            "VelmoraJPEG2000B");
  const QFileInfo manual(shell::gstrHelpFile);
  EXPECT_EQ(manual.fileName(), QStringLiteral("Help.html"));
  // cleanPath folds the "/.." so that the two paths compare as text.
  EXPECT_EQ(manual.absolutePath(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/../share/VelmoraJPEG2000B")));
  EXPECT_TRUE(shell::fncAppPath().endsWith(QStringLiteral("app_main/")));
}

// Opening copies the stored thumbnail sizes and basket folder into the shell globals.
// subUpdateForm copies gSetup into them again. The close writes the globals back, so a global
// changed directly (99, /srv/other) is what the next load sees.
TEST_F(MainWindowTest, ThumbnailSizesAndBasketFolderTravelThroughTheWorkingCopies) {
  shell::subLoadSetup();
  gSetup.FolderListOptions.ThumbnailWidth = 55;
  gSetup.FolderListOptions.ThumbnailHeight = 66;
  gSetup.BasketListOptions.ThumbnailWidth = 77;
  gSetup.BasketListOptions.ThumbnailHeight = 88;
  gSetup.BasketListOptions.Folder = QStringLiteral("/srv/baskets");
  shell::subSaveSetup();
  {
    auto w = Open();
    EXPECT_EQ((std::array{shell::glThumbWidth, shell::glThumbHeight, shell::glBasketThumbWidth,
                          shell::glBasketThumbHeight}),
              (std::array<int32_t, 4>{55, 66, 77, 88}));
    EXPECT_EQ(shell::gstrBasketFolder, QStringLiteral("/srv/baskets"));
    // The settings dialog writes gSetup, then asks the window to apply it.
    gSetup.FolderListOptions.ThumbnailWidth = 120;
    w->subUpdateForm();
    EXPECT_EQ(shell::glThumbWidth, 120);
    // Changed only in the globals, not in gSetup, yet the reload below still finds these values.
    shell::glBasketThumbHeight = 99;
    shell::gstrBasketFolder = QStringLiteral("/srv/other");
    w->close();
  }
  // Reloading reads the file written by the close.
  shell::subLoadSetup();
  EXPECT_EQ(gSetup.FolderListOptions.ThumbnailWidth, 120);
  EXPECT_EQ(gSetup.BasketListOptions.ThumbnailHeight, 99);
  EXPECT_EQ(gSetup.BasketListOptions.Folder, QStringLiteral("/srv/other"));
}

// The first window must fit the screen's available area and stay at least 533×400 in size. The
// second window already holds 700×500 after construction, before it is shown.
TEST_F(MainWindowTest, WindowOpensAtTheSizeOfTheLastRun) {
  const QSize room = QGuiApplication::primaryScreen()->availableSize();
  {
    // Built with no settings file, so its size comes from the screen.
    auto w = std::make_unique<MainWindow>();
    EXPECT_TRUE(QRect(QPoint(), room).contains(QRect(QPoint(), w->size())));
    EXPECT_GE(w->width(), 533);
    EXPECT_GE(w->height(), 400);
    w->show();
    w->resize(700, 500);
    QApplication::processEvents();
    w->close();
  }
  // Never shown: the size comes from the stored record alone.
  MainWindow again;
  EXPECT_EQ(again.size(), QSize(700, 500));
}

// A fitting image sits in the middle of the image area in each arrangement, also after the area
// has grown past it (the bars then have nothing to scroll and must not move it).
TEST_F(MainWindowTest, ShownImageStaysCentredAsTheViewChanges) {
  // An odd width of 41 makes the horizontal offset a half in some layouts, which tests the
  // rounding. Example: a 500 px area gives (500 − 41) / 2 = 229.5, and nearbyint rounds it to 230,
  // the even neighbour. A 499 px area gives exactly 229.
  const QString bmp = QDir::tempPath() + QStringLiteral("/r1-centred.bmp");
  // Exit status 0 is required, or the image to load does not exist.
  ASSERT_EQ(std::system(("convert -size 41x30 xc:red BMP3:" + bmp.toStdString()).c_str()), 0);
  auto w = Open();
  pictavo::ax::ImageBoxProxy(w->ibMain->Dispatch()).LoadFromFile(bmp.toStdString());
  for (const bool shown : {true, false, true}) {
    w->subShowMetadataPane(shown, shown);
    const QSize area = w->PicViewImage->contentsRect().size();
    ASSERT_GT(area.width(), 41);
    // The control takes the image's 41×30 size and is placed at half the leftover space in each
    // direction.
    EXPECT_EQ(w->ibMain->geometry(),
              QRect(static_cast<int>(std::nearbyint((area.width() - 41) / 2.0)),
                    static_cast<int>(std::nearbyint((area.height() - 30) / 2.0)), 41, 30))
        << shown;
    // Because the image fits, the bars have nothing to scroll: the horizontal bar is disabled and
    // both stay at 0, so neither can shift the image off centre.
    EXPECT_FALSE(w->hsbView->isEnabled());
    EXPECT_EQ(w->hsbView->value(), 0);
    EXPECT_EQ(w->vsbView->value(), 0);
  }
  QFile::remove(bmp);
}

// The viewer hears ibMain's mouse events, each under its own name with the control's arguments
// in their order (OnMouseDown 3, OnMouseMove 1, OnMouseUp 2).
TEST_F(MainWindowTest, ImageMouseEventsReachTheViewer) {
  // The control's raw events, given by dispid, and the window's signals are each turned into text
  // lines, which must agree in count, order and values.
  const QString bmp = QDir::tempPath() + QStringLiteral("/r1-mouse.bmp");
  ASSERT_EQ(std::system(("convert -size 60x40 xc:blue BMP3:" + bmp.toStdString()).c_str()), 0);
  auto w = Open();
  pictavo::ax::ImageBoxProxy(w->ibMain->Dispatch()).LoadFromFile(bmp.toStdString());
  w->subResize();
  auto line = [](const char* name, const QVariantList& values) {
    QStringList parts{QString::fromLatin1(name)};
    for (const QVariant& v : values) parts << v.toString();
    return parts.join(QLatin1Char(' '));
  };
  QStringList fired, heard;
  // dispid 1 is move, 2 up and 3 down. Any other dispid is ignored, which also leaves the empty
  // name at index 0 unused.
  QObject::connect(w->ibMain, &plat::com::ControlHost::Event,
                   [&](int dispid, const QVariantList& args) {
                     // Indexed by dispid.
                     const char* names[] = {"", "move", "up", "down"};
                     if (dispid >= 1 && dispid <= 3) fired << line(names[dispid], args);
                   });
  QObject::connect(w.get(), &MainWindow::ImageMouseDown, [&](int b, int s, int x, int y) {
    heard << line("down", {b, s, x, y});
  });
  QObject::connect(w.get(), &MainWindow::ImageMouseMove, [&](int s, int x, int y) {
    heard << line("move", {s, x, y});
  });
  QObject::connect(w.get(), &MainWindow::ImageMouseUp, [&](int b, int s, int x, int y) {
    heard << line("up", {b, s, x, y});
  });
  // The events go to the control's own widget, in its coordinates, so the path runs through the
  // control's dispatch and not the window's.
  QWidget* view = w->ibMain->ControlWidget();
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers keys) {
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(view, &event);
  };
  // Right button press with no modifier, then a move with Shift held, then a release with Control
  // held. Each gives the shift argument a different value.
  send(QEvent::MouseButtonPress, {7, 9}, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  send(QEvent::MouseMove, {20, 15}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
  send(QEvent::MouseButtonRelease, {21, 16}, Qt::RightButton, Qt::NoButton, Qt::ControlModifier);
  ASSERT_EQ(fired.size(), 3);
  EXPECT_EQ(heard, fired);
  EXPECT_TRUE(fired[0].startsWith(QStringLiteral("down 2 ")));  // 2: the right button
  EXPECT_TRUE(fired[1].endsWith(QStringLiteral(" 20 15")));
  QFile::remove(bmp);
}

// Zoom text rounds halves to the even neighbour: 12.5 gives 12, 13.5 gives 14, and 33.3 simply
// drops to 33.
TEST(ZoomText, WholePercentHalvesToEven) {
  struct Case {
    double zoom;
    const char* text;
  } cases[] = {{100, "100%"}, {33.3, "33%"}, {12.5, "12%"}, {13.5, "14%"}};
  // Each case compares the whole text, percent sign included.
  for (const Case& c : cases) EXPECT_EQ(shell::ZoomText(c.zoom), QString::fromLatin1(c.text));
}

// The run's own copies go too, with their folder.
TEST_F(MainWindowTest, ExitDeletesOnlyExtensionlessTempFilesAndTheRunsCopies) {
  // At exit, the temp folder loses only files without an extension. tmp4711 goes, while page.tif
  // and scan1_20.tif stay, the second despite its copy-like name. The run folder goes with the
  // copy inside it.
  QDir().mkpath(shell::TempFolder());
  const QString bare = shell::TempFolder() + QStringLiteral("/tmp4711");
  const QString kept = shell::TempFolder() + QStringLiteral("/page.tif");
  const QString keptLikeACopy = shell::TempFolder() + QStringLiteral("/scan1_20.tif");
  // Any copy made during this run lives in this run's own folder.
  const QString run = shell::RunFolder();
  const QString copy = run + QStringLiteral("/scan.tif2_4292.tif");
  for (const QString& path : {bare, kept, keptLikeACopy, copy})
    QFile(path).open(QIODevice::WriteOnly);
  auto w = Open();
  w->close();
  // Deleting the temp files does not stop the settings record from being written, as the check
  // below shows.
  EXPECT_FALSE(QFile::exists(bare));
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_TRUE(QFile::exists(keptLikeACopy));
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_FALSE(QFile::exists(run));
  EXPECT_TRUE(SettingsFileExists());

  // A second window then closes with the temp folder already gone.
  QDir(shell::TempFolder()).removeRecursively();
  auto again = Open();
  EXPECT_TRUE(again->close());  // a missing temp folder is no error
}

// The settings and help buttons sit in a toolbar that is a child of the folder caption, inside its
// width and with a positive x. The help menu lists five entries, the third being a separator.
TEST_F(MainWindowTest, HelpToolbarStandsInTheFolderCaption) {
  auto w = Open();
  // The captions as given, padded further for the pictures.
  EXPECT_TRUE(w->cmdBrowseSettings->text().endsWith(QStringLiteral("     Settings")));
  EXPECT_EQ(w->cmdBrowseSettings->toolTip(), QStringLiteral("Adjust setting"));
  EXPECT_TRUE(w->cmdBrowseAbout->text().endsWith(QStringLiteral("      Help")));
  EXPECT_EQ(w->cmdBrowseAbout->toolTip(), QStringLiteral("Help and other resources"));
  // The toolbar's geometry is relative to lblFolder because the caption is its parent.
  EXPECT_EQ(w->PicToolbarFolder->parentWidget(), w->lblFolder);
  EXPECT_LE(w->PicToolbarFolder->geometry().right(), w->lblFolder->width());
  EXPECT_GT(w->PicToolbarFolder->x(), 0);
  std::vector<QString> captions;
  // Separators are written as "-" so the list can be compared as text.
  for (QAction* item : w->mnuAboutParent->actions())
    captions.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_EQ(captions, (std::vector<QString>{"Tutorials", "Visit Home Page", "-", "Help Manual",
                                            "About Velmora JPEG2000"}));
}

// At a narrow and at a wide left divider, the help menu opens with its top-left corner at the
// button's bottom-left corner, in global coordinates.
TEST_F(MainWindowTest, HelpMenuOpensBelowTheHelpButtonAtAnyDividerPosition) {
  auto w = Open();
  for (int position : {25, 70}) {
    // Each position is followed by subResize and processed events, so the button has moved before
    // the click.
    w->splLeft->SetSplitterPosition(position);
    w->subResize();
    QApplication::processEvents();
    QTest::mouseClick(w->cmdBrowseAbout, Qt::LeftButton);
    ASSERT_TRUE(w->mnuAboutParent->isVisible()) << position;
    // The button is mapped at (0, height): its bottom-left corner on screen.
    EXPECT_EQ(w->mnuAboutParent->pos(),
              w->cmdBrowseAbout->mapToGlobal(QPoint(0, w->cmdBrowseAbout->height())))
        << position;
    w->mnuAboutParent->close();
  }
}

// The manual is handed over also when it is missing: the desktop reports that.
TEST_F(MainWindowTest, HelpItemsHandTheirTargetsToTheDesktop) {
  // Entries 0, 1 and 3 are triggered; 2 is the separator. Their targets reach ui_.opened in
  // trigger order, the manual as a plain path.
  auto w = Open();
  const QString saved = shell::gstrHelpFile;
  // The missing path shows that the manual is handed on without first checking that the file
  // exists.
  shell::gstrHelpFile = QStringLiteral("/nowhere/Help.html");
  for (int item : {0, 1, 3}) w->mnuAboutParent->actions()[item]->trigger();
  // Restored before the checks, so a failing check cannot leave the global changed.
  shell::gstrHelpFile = saved;
  EXPECT_EQ(ui_.opened, (std::vector<QString>{shell::version::kTutorialPage,
                                              shell::version::kHomePage, "/nowhere/Help.html"}));
}

// Entry 4 opens frmAbout as a modal dialog owned by the window. The callback accepts it so that
// the test does not wait.
TEST_F(MainWindowTest, LastHelpItemShowsTheAboutBoxOverTheWindow) {
  auto w = Open();
  QString shown;
  QWidget* owner = nullptr;
  // The callback runs once the modal dialog is open and records its name and parent.
  WhenModalOpens([&](QDialog* dialog) {
    shown = dialog->objectName();
    owner = dialog->parentWidget();
    dialog->accept();
  });
  w->mnuAboutParent->actions()[4]->trigger();
  EXPECT_EQ(shown, QStringLiteral("frmAbout"));
  EXPECT_EQ(owner, w.get());
}

// The settings dialog's OK reaches both lists at once, and the exit writes the values where the
// independent layout script puts those members.
TEST_F(MainWindowTest, SettingsOkAppliesToBothListsAndTheExitStoresThem) {
  // The dialog is driven from inside its own modal loop: tips off, full-row select on, thumbnails
  // 120×96, file size format 1, then OK. The checks that follow show that each value reached both
  // lists and their globals.
  QDir().mkpath(shell::DefaultSetupFolder());  // so the tree can keep it as the last folder
  auto w = Open();
  // The callback gets the dialog as a QDialog, and the cast must succeed for the settings dialog.
  WhenModalOpens([](QDialog* dialog) {
    auto* settings = dynamic_cast<shell::frmSettings*>(dialog);
    ASSERT_NE(settings, nullptr);
    settings->chkAllowTip->setChecked(false);
    settings->chkFolderFullRowSelect->setChecked(true);
    settings->txtFolderThumbnailWidth->setText(QStringLiteral("120"));
    settings->txtFolderThumbnailHeight->setText(QStringLiteral("96"));
    settings->optFileSize[1]->setChecked(true);
    settings->cmdOK->click();
  });
  // Clicking the settings button opens the dialog; the callback above fills it in and clicks OK.
  QTest::mouseClick(w->cmdBrowseSettings, Qt::LeftButton);
  EXPECT_EQ(w->lvFolder->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(w->lvPages->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(shell::glThumbWidth, 120);
  EXPECT_EQ(shell::glBasketThumbWidth, 120);
  EXPECT_EQ(shell::glThumbHeight, 96);
  EXPECT_EQ(shell::glBasketThumbHeight, 96);
  EXPECT_TRUE(w->lvFolder->toolTip().isEmpty());
  w->close();

  // A Python script writes a record to the temporary folder and lists each member with its byte
  // offset, one "name offset" per line. The close's record is then read at those offsets.
  QTemporaryDir dir;
  const QString offsetsFile = dir.filePath("offsets.txt");
  // The script must exit with 0, or no offsets file is read.
  ASSERT_EQ(
      QProcess::execute(
          "python3", {VELMORA_SOURCE_DIR "/tests/app_shell/default_setup_record.py",
                      dir.filePath("default.bin"), shell::DefaultSetupFolder(), "15", offsetsFile}),
      0);
  QFile offsets(offsetsFile);
  ASSERT_TRUE(offsets.open(QIODevice::ReadOnly));
  std::map<QString, int> at;
  // A line that does not split into exactly two parts is skipped, for example the empty text after
  // the final newline.
  for (const QByteArray& line : offsets.readAll().split('\n'))
    if (const QList<QByteArray> parts = line.split(' '); parts.size() == 2)
      at[QString::fromLatin1(parts[0])] = parts[1].toInt();
  QFile stored(shell::gstrSetupFile);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray bytes = stored.readAll();
  // Reads a little-endian 16-bit member: the low byte at the offset, the high byte after it.
  // Example: bytes FF FF read as −1 and 78 00 as 120. at.at throws if the script did not list the
  // member.
  auto i16 = [&](const char* member) {
    const int offset = at.at(QString::fromLatin1(member));
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                static_cast<uint8_t>(bytes[offset + 1]) << 8);
  };
  // Reads a one-byte member at its listed offset.
  auto u8 = [&](const char* member) {
    return static_cast<uint8_t>(bytes[at.at(QString::fromLatin1(member))]);
  };
  EXPECT_EQ(u8("TooltipOptions.ShowTooltips"), 0);
  // Full-row select is stored as −1 in 16 bits for both lists, and the thumbnail sizes given for
  // the folder list also appear under the basket list.
  EXPECT_EQ(i16("FolderListOptions.FullRowSelect"), -1);
  EXPECT_EQ(i16("FolderListOptions.ThumbnailWidth"), 120);
  EXPECT_EQ(i16("FolderListOptions.ThumbnailHeight"), 96);
  EXPECT_EQ(u8("FolderListOptions.FileSizeFormat"), 1);
  EXPECT_EQ(i16("BasketListOptions.FullRowSelect"), -1);
  EXPECT_EQ(i16("BasketListOptions.ThumbnailWidth"), 120);
  EXPECT_EQ(i16("BasketListOptions.ThumbnailHeight"), 96);
}

// Every toolbar button of the window shows its picture while the window lives; the exit takes the
// pictures off again, after the settings are written.
TEST_F(MainWindowTest, ButtonsCarryTheirPicturesUntilTheExit) {
  // While the window lives, every listed button, including each EXIF and IPTC bar button, has a
  // PictureButton. The close writes the settings and then takes every picture off.
  auto w = Open();
  std::vector<QPushButton*> buttons{w->cmdSaveAs,      w->cmdBrowseSettings,  w->cmdBrowseAbout,
                                    w->cmdPreviewView, w->cmdPreviewPrevious, w->cmdPreviewNext,
                                    w->cmdPreviewType, w->cmdPreviewSave,     w->cmdBatchPrint,
                                    w->CmdPreviewEdit, w->cmdPreviewPrint,    w->cmdTwainAcquire,
                                    w->cmdCapture};
  // Both metadata bars add their buttons to the list, so these are checked as well.
  buttons.insert(buttons.end(), w->cmdEXIFBar.begin(), w->cmdEXIFBar.end());
  buttons.insert(buttons.end(), w->cmdIPTCBar.begin(), w->cmdIPTCBar.end());
  for (QPushButton* button : buttons)
    EXPECT_NE(velmora::PictureButton::Of(button), nullptr) << button->toolTip().toStdString();
  // Closing does not destroy the window: `w` still owns it, so its children can be searched after
  // the close.
  w->close();
  EXPECT_TRUE(SettingsFileExists());
  // The search covers every push button the window owns, not only the list above.
  for (QPushButton* button : w->findChildren<QPushButton*>())
    EXPECT_EQ(velmora::PictureButton::Of(button), nullptr);
}

}  // namespace
