// The player's start: the command-line table, one copy at a time, and what a bare or damaged
// program file does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include "app/output/players/slideshow/slideshow_command.h"
#include "app/output/players/slideshow/slideshow_player.h"
#include "app/output/players/support/player_support.h"
#include "app_shell/modal_helper.h"
#include "slideshow_fixture.h"

namespace players::slideshow {
namespace {

// Each row gives the arguments and the mode and window the parser must return: the switch letter
// is read in either case and the rest of that argument is ignored (/start, /C:1234), a preview
// needs a second argument in decimal or 0x hex or the result is kEnd, and a switch without the
// slash or an empty argument also gives kEnd.
TEST(SlideShowCommandLine, SwitchesSelectTheMode) {
  const struct {
    QStringList arguments;
    Mode mode;
    std::optional<uint64_t> window;
  } cases[] = {
      {{}, Mode::kShow, std::nullopt},
      {{"/S"}, Mode::kShow, std::nullopt},
      {{"/s"}, Mode::kShow, std::nullopt},
      {{"/start", "x"}, Mode::kShow, std::nullopt},
      {{"/c"}, Mode::kConfigure, std::nullopt},
      {{"/C:1234"}, Mode::kConfigure, std::nullopt},
      {{"/p", "123456"}, Mode::kPreview, 123456},
      {{"/P", "0x3a00007"}, Mode::kPreview, 0x3a00007},
      {{"/P"}, Mode::kEnd, std::nullopt},
      {{"/P", "window"}, Mode::kEnd, std::nullopt},
      {{"/P", "-5"}, Mode::kEnd, std::nullopt},
      {{"/X"}, Mode::kEnd, std::nullopt},
      {{"S"}, Mode::kEnd, std::nullopt},
      {{""}, Mode::kEnd, std::nullopt},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommandLine(c.arguments);
    // The joined arguments go into each expectation so a failing row names itself.
    EXPECT_EQ(command.mode, c.mode) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(command.window, c.window) << c.arguments.join(' ').toStdString();
  }
}

// What the message box a routine showed said; the box itself was accepted.
struct SeenBox {
  QString text, title;
  // Question is only a starting value; AcceptNextBox overwrites all three fields when a box is
  // seen.
  QMessageBox::Icon icon = QMessageBox::Question;
};

class SlideShowStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Points the runtime directory at the per-test temporary directory, so nothing a run places
    // there outlives the test; TearDown removes the variable again.
    qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
  }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

  // Writes the bytes to a file of the given name in the temporary directory; that name comes back
  // as the prefix of the messages checked below, Holiday or Holiday.run.
  QString Program(const std::string& bytes, const QString& name = QStringLiteral("Holiday")) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  static bool AnyWindowShown() {
    // Counts any visible top-level widget, so a run that ended early must leave none.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) return true;
    return false;
  }

  // Records and accepts the next message box.
  const SeenBox& AcceptNextBox() {
    // Only registers the handler and returns seen_ by reference: callers bind the reference before
    // RunSlideShow and read it afterwards, once the box has been recorded.
    WhenModalOpens([this](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      // A failed assertion here returns from the handler only, and the box is then not accepted.
      ASSERT_NE(box, nullptr);
      seen_ = {box->text(), box->windowTitle(), box->icon()};
      box->accept();
    });
    return seen_;
  }

  QTemporaryDir dir_;
  SeenBox seen_;
};

TEST_F(SlideShowStart, SecondCopyEndsAtOnce) {
  const QString program = Program(SlideShowPackage({{{40, 30}, Qt::red}}));
  EXPECT_TRUE(PlayerLockPath(program).startsWith(dir_.path() + QStringLiteral("/Holiday")));
  // A lock already held on the program's lock path makes this run the second copy; it must return
  // 0 without showing anything.
  QLockFile first(PlayerLockPath(program));
  ASSERT_TRUE(first.tryLock(0));
  EXPECT_EQ(RunSlideShow(program, {}), 0);
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(SlideShowStart, BarePlayerOrCutShortPackageSaysSoOnStandardError) {
  const std::string package = SlideShowPackage({{{40, 30}, Qt::red}});
  // A file of filler bytes with no package, and a real package short of its last 20 bytes; each
  // must fail with code 1 and exactly this one line on standard error.
  for (const std::string& bytes :
       {std::string(4000, 'P'), package.substr(0, package.size() - 20)}) {
    const QString program = Program(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSlideShow(program, {QStringLiteral("/S")}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Holiday: no slide show is attached, or the file is incomplete\n");
    EXPECT_FALSE(AnyWindowShown());
  }
}

// Tries every length from the end of the player up to one byte short of the whole package, so a
// cut at any single byte must be caught.
TEST_F(SlideShowStart, APackageCutAnywhereBehindThePlayerSaysSoOnStandardError) {
  const std::string package = SlideShowPackage({{{40, 30}, Qt::red}, {{20, 10}, Qt::blue}});
  // The stand-in player of SlideShowPackage is 256 bytes.
  for (size_t length = 256; length < package.size(); ++length) {
    const QString program = Program(package.substr(0, length));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSlideShow(program, {}), 1) << length;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Holiday: no slide show is attached, or the file is incomplete\n")
        << length;
  }
  EXPECT_FALSE(AnyWindowShown());
}

TEST_F(SlideShowStart, DamagedIndexIsReportedInAMessageBox) {
  // Replaces the offset 256 of the first index line by 9e9, also three characters, so the package
  // keeps its length and only the index fails to parse.
  std::string package = SlideShowPackage({{{40, 30}, Qt::red}});
  package.replace(package.find("slide 1;256;"), 12, "slide 1;9e9;");
  const QString program = Program(package, QStringLiteral("Holiday.run"));
  const SeenBox& seen = AcceptNextBox();
  EXPECT_EQ(RunSlideShow(program, {}), 1);
  EXPECT_EQ(seen.text,
            QStringLiteral("Holiday.run: the package is damaged: line 1 of the index has "
                           "offset \"9e9\", which is no number"));
  // The message names the whole file, while the title is Holiday without the .run suffix.
  EXPECT_EQ(seen.title, QStringLiteral("Holiday"));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST_F(SlideShowStart, ConfigureSaysThereIsNothingToConfigure) {
  const QString program = Program(SlideShowPackage({{{40, 30}, Qt::red}}));
  const SeenBox& seen = AcceptNextBox();
  EXPECT_EQ(RunSlideShow(program, {QStringLiteral("/c")}), 0);
  EXPECT_EQ(seen.text, QStringLiteral("No Configurations Can Be Made."));
  EXPECT_EQ(seen.title, QStringLiteral("Config"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// A preview with a window, a preview without one, and a switch with a dash instead of a slash all
// return 0 without opening a window.
TEST_F(SlideShowStart, PreviewAndUnknownSwitchesEndWithoutAWindow) {
  const QString program = Program(SlideShowPackage({{{40, 30}, Qt::red}}));
  for (const QStringList& arguments :
       {QStringList{"/p", "4242"}, QStringList{"/P"}, QStringList{"-s"}}) {
    EXPECT_EQ(RunSlideShow(program, arguments), 0);
    EXPECT_FALSE(AnyWindowShown());
  }
}

}  // namespace
}  // namespace players::slideshow
