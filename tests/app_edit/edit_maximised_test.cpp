// Edit mode in a window maximised by a window manager (openbox) on the X server's screen: every
// option panel shows whole, with its buttons, and the message boxes of edit mode show their
// titles whole. With VELMORA_SHOTS set to a folder, the screen is saved there once per panel.
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <chrono>

#include "app_shell/screenshot_compare.h"
#include "edit_fixture.h"
#include "pane_fit.h"

namespace {

using namespace edit_test;

// Saves the whole screen as `name` in the folder VELMORA_SHOTS names, if it names one.
void SaveScreen(const QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
  if (folder.isEmpty()) return;
  const QSize screen = window.screen()->size();
  const QString file = QStringLiteral("%1/%2x%3_%4.png")
                           .arg(folder)
                           .arg(screen.width())
                           .arg(screen.height())
                           .arg(name);
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(SettledGrab([&] { return window.screen()->grabWindow(0); }).save(file))
      << file.toStdString();
}

class MaximisedTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    window_->showMaximized();
    // The window manager has spread the window over the whole free area of the screen (its
    // frame's outer border may lie beyond the screen's edges).
    const QRect free = window_->screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return window_->isMaximized() && window_->frameGeometry().contains(free) &&
             window_->width() == free.width();
    })) << "frame "
        << window_->frameGeometry().width() << "x" << window_->frameGeometry().height() << " on "
        << free.width() << "x" << free.height();
    ASSERT_GT(window_->frameGeometry().height(), window_->height()) << "no window manager";
    SettledGrab([&] { return window_->screen()->grabWindow(0); });  // the last expose events
  }
};

TEST_F(MaximisedTest, EveryPanelShowsWhole) {
  for (size_t i = 0; i < std::size(edit::kTaskItems); ++i) {
    const edit::TaskItem& item = edit::kTaskItems[i];
    SCOPED_TRACE(item.key);
    ClickItem(item.key);
    QApplication::processEvents();
    ASSERT_EQ(TaskPane().ScrollBar()->value(), 0);
    ExpectHeaderCaptionWhole(TaskPane(), *Group(QStringLiteral("Dialog")));
    ExpectHeaderCaptionWhole(TaskPane(), *Group(QStringLiteral("Editing")));
    ExpectControlsWhole(*window_->picDialog, item.key);
    ExpectShownWhole(window_->picDialog, TaskPane(), item.key);
    ExpectShownWhole(edit_->picEditPreview, TaskPane(), item.key);
    SaveScreen(*window_, QStringLiteral("%1_%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(item.key));
  }
}

// A box with a short text is as wide as its title needs beside the title bar's icon and buttons.
TEST_F(MaximisedTest, MessageBoxesShowTheirTitles) {
  shell::SetUiService(nullptr);  // the desktop's boxes
  const QString title = QApplication::applicationName();
  int asked = 0, shown = 0;
  // Each box is measured and answered from its own event loop. Waiting timers also run while a
  // box is still being shown (the task pane it blocks runs them when the pointer leaves it), and
  // a box answered then enters its loop afterwards, hidden, and waits there for ever.
  const int outside = QThread::currentThread()->loopLevel();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QThread::currentThread()->loopLevel() <= outside) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (box == nullptr || !box->isVisible()) continue;
      watch.stop();
      SettledGrab([&] { return box->screen()->grabWindow(0); });  // placed, framed and drawn
      QFont bold = box->font();
      bold.setBold(true);
      EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(title) + 100);
      SaveScreen(*window_, QStringLiteral("message_%1").arg(++shown));
      box->accept();
      return;
    }
  });
  // A box left open fails the test within half a minute, not at the test's time limit.
  constexpr std::chrono::seconds kBoxLimit{30};
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    ADD_FAILURE() << "message box " << asked << " still open after " << kBoxLimit.count() << " s";
    QCoreApplication::exit(1);  // ends every running event loop, the box's too
  });
  for (const QString& text : {QStringLiteral("Error saving task basket!\r\nPlease try again!"),
                              QStringLiteral("Error opening task basket!\r\n"
                                             "Please select a valid task basket file.")}) {
    watch.start(50);
    limit.start(kBoxLimit);
    ++asked;
    shell::Ui().Message(text, title, shell::MessageIcon::Information);
  }
  EXPECT_EQ(shown, 2);
}

}  // namespace
