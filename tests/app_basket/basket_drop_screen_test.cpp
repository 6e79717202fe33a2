// A file-list row dropped on the basket by a real drag (xdotool on Xvfb, openbox managing the
// windows): the message that names what was not added closes with its own OK, Enter or Escape,
// and the window takes input again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/browse/basket_list.h"
#include "app/browse/folder_browser.h"
#include "app/browse/folder_pane.h"
#include "app/browse/viewer/viewer_pane.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app_basket/basket_fixture.h"
#include "support/folder_listing.h"
#include "support/qstring_print.h"
#include "support/test_files.h"

namespace {

enum class Closing { OkClicked, Enter, Escape };

QStringList Point(const QPoint& at) {
  return {QString::number(at.x()), QString::number(at.y())};
}

// Moves the mouse as a hand does, xdotool step by step, each step once the program has taken the
// one before: from a timer, which runs inside the drag's and the box's event loops as well.
class Gesture : public QObject {
 public:
  struct Step {
    std::function<QStringList()> commands;  // xdotool's, made when the step starts
    std::function<bool()> taken;            // true once the program has acted on them
  };
  explicit Gesture(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
    timer_.start(20);
    started_.start();
  }
  ~Gesture() override { xdotool_.waitForFinished(10000); }
  bool Done() const { return next_ > steps_.size(); }
  // The program did not take a step within the bound: a box it left open was closed.
  bool TimedOut() const { return timedOut_; }

 private:
  // Far more than a gesture takes on a loaded machine.
  static constexpr qint64 kBoundMs = 30000;

  void Next() {
    if (Done()) return;
    if (started_.elapsed() > kBoundMs) return GiveUp();
    if (xdotool_.state() != QProcess::NotRunning) return;
    if (next_ > 0 && !steps_[next_ - 1].taken()) return;
    if (next_ < steps_.size()) xdotool_.start(QStringLiteral("xdotool"), steps_[next_].commands());
    ++next_;
  }
  // A box open in an event loop of its own would keep the test waiting there for ever.
  void GiveUp() {
    timedOut_ = true;
    next_ = steps_.size() + 1;
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool timedOut_ = false;
  QElapsedTimer started_;
  QProcess xdotool_;
  QTimer timer_;
};

// Counts the events of a kind that a widget receives.
class EventsSeen : public QObject {
 public:
  EventsSeen(QWidget* widget, QEvent::Type type) : widget_(widget), type_(type) {
    widget_->installEventFilter(this);
  }
  ~EventsSeen() override { widget_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }

 private:
  QWidget* widget_;
  QEvent::Type type_;
};

class BasketDropTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { basket_test::SetUpBasketSuite("basket-drop"); }
  void SetUp() override {
    shell::subLoadSetup();
    shell::subDeleteSetup();
    for (const char* picture : {"a_red.png", "b_blue.png"})
      ASSERT_EQ(std::system(
                    ("convert -size 40x30 xc:gray '" + File(picture).toStdString() + "'").c_str()),
                0);
    // A TIFF page 0 pixels wide and 11 high.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/fuzz/corpus/tiff/g3width0.tif"),
                            File("empty.tif")));
    window_ = std::make_unique<shell::MainWindow>();
    window_->resize(900, 700);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    browser_ = browse::AttachFolderBrowser(*window_);
    pane_ = std::make_unique<browse::ViewerPane>(*window_, *browser_);
    ASSERT_TRUE(ListFolderAsTheTreeDoes(*browser_, dir_.path()));
    ASSERT_EQ(window_->lvFolder->topLevelItemCount(), 3);
  }
  void TearDown() override {
    pane_.reset();
    window_.reset();
  }

  QString File(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  QTreeWidgetItem* FileRow(const char* name) const {
    const auto found = window_->lvFolder->findItems(QString::fromUtf8(name), Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  QPoint OnScreen(QTreeWidget* list, QTreeWidgetItem* row) const {
    return list->viewport()->mapToGlobal(list->visualItemRect(row).center());
  }
  // Drags the row with the mouse from the file list onto the basket and answers the message box
  // the drop brings as `closing` says: its text, and whether the answer closed it.
  struct Answered {
    QString text;
    bool closed = false;
  };
  Answered DropAndAnswer(const char* name, Closing closing) {
    QTreeWidgetItem* row = FileRow(name);
    if (row == nullptr) return {};
    QTreeWidget* basket = window_->lvPages;
    const QPoint from = OnScreen(window_->lvFolder, row);
    const QPoint to = basket->viewport()->mapToGlobal(basket->viewport()->rect().center());
    const QPoint started = from + QPoint(0, QApplication::startDragDistance() + 4);
    const EventsSeen moved(window_->lvFolder->viewport(), QEvent::MouseMove);
    const EventsSeen reached(basket->viewport(), QEvent::DragMove);
    QPointer<QMessageBox> box;
    Answered answered;
    const auto command = [](const QString& word, const QStringList& rest = {}) {
      return QStringList{word} + rest;
    };
    Gesture gesture({
        {[&] { return command("mousemove", Point(from)) + command("mousedown", {"1"}); },
         [&] { return row->isSelected(); }},
        // The list takes the first move past the press for the start of a drag, the next for
        // the drag itself; the window system would merge the two if sent together.
        {[&] { return command("mousemove", Point(started)); }, [&] { return moved.count > 0; }},
        {[&] { return command("mousemove", Point(started + QPoint(0, 4))); },
         [&] { return window_->lvFolder->findChild<QDrag*>() != nullptr; }},
        {[&] {
           return command("mousemove", Point((started + to) / 2)) + command("mousemove", Point(to));
         },
         [&] { return reached.count > 0; }},
        // The box is answered once the window manager has given it the keyboard.
        {[&] { return command("mouseup", {"1"}); },
         [&] {
           box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
           return box && box->isActiveWindow();
         }},
        {[&] {
           answered.text = box->text();
           QAbstractButton* ok = box->button(QMessageBox::Ok);
           switch (closing) {
             case Closing::OkClicked:
               return command("mousemove", Point(ok->mapToGlobal(ok->rect().center()))) +
                      command("click", {"1"});
             case Closing::Enter:
               return command("key", {"Return"});
             case Closing::Escape:
               break;
           }
           return command("key", {"Escape"});
         },
         [&] {
           answered.closed = box.isNull() || !box->isVisible();
           return answered.closed;
         }},
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return gesture.Done(); }, 60000));
    EXPECT_FALSE(gesture.TimedOut());
    return answered;
  }
  // A real click on a file-list row selects it: the window takes input. The row is one no drag
  // presses, so that no press makes a double click with the click.
  [[nodiscard]] bool ClickSelects(const char* name) {
    QTreeWidgetItem* row = FileRow(name);
    if (row == nullptr) return false;
    window_->lvFolder->clearSelection();
    const auto selected = [&] {
      return window_->lvFolder->selectedItems() == QList<QTreeWidgetItem*>{row};
    };
    Gesture click({{[&] {
                      return QStringList{"mousemove"} + Point(OnScreen(window_->lvFolder, row)) +
                             QStringList{"click", "1"};
                    },
                    selected}});
    return QTest::qWaitFor([&] { return click.Done(); }, 60000) && !click.TimedOut();
  }

  QTemporaryDir dir_;
  std::unique_ptr<shell::MainWindow> window_;
  browse::FolderBrowser* browser_ = nullptr;
  std::unique_ptr<browse::ViewerPane> pane_;
};

TEST_F(BasketDropTest, TheBoxAfterADropClosesWithItsOwnKeysAndGivesTheWindowBack) {
  struct Case {
    const char* row;
    Closing closing;
    const char* said;
  };
  const Case cases[] = {
      {"a_red.png", Closing::Enter, "a_red.png: it is in the basket already."},
      {"empty.tif", Closing::OkClicked, "empty.tif: the picture has no pixels (0 x 11)"},
      {"empty.tif", Closing::Enter, "empty.tif: the picture has no pixels (0 x 11)"},
      {"empty.tif", Closing::Escape, "empty.tif: the picture has no pixels (0 x 11)"},
  };
  // The duplicate row's first drop adds it without a word.
  window_->lvFolder->clearSelection();
  FileRow("a_red.png")->setSelected(true);
  browser_->AddToBasketHook();
  ASSERT_EQ(window_->lvPages->topLevelItemCount(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SCOPED_TRACE(static_cast<int>(c.closing));
    const Answered answered = DropAndAnswer(c.row, c.closing);
    EXPECT_EQ(answered.text,
              QStringLiteral("Not added to the basket:\r\n") + QString::fromUtf8(c.said));
    EXPECT_TRUE(answered.closed);
    EXPECT_EQ(window_->lvPages->topLevelItemCount(), 1);
    EXPECT_TRUE(ClickSelects("b_blue.png"));
  }
}

}  // namespace
