// Packages built on a real ImageBox created by its ProgID, from small files ImageMagick wrote.
// The players' reader reads them back, ImageMagick judges each JPEG entry cut out of them and
// readelf the whole file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/browse/picture_loader.h"
#include "app/output/close_after_outputs.h"
#include "app/output/executable_builders.h"
#include "app/output/output_services.h"
#include "app/output/package/package_reader.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/termination.h"
#include "app/shell/ui_service.h"
#include "app/tasks/bitmap_merge.h"
#include "app/tasks/editing_task.h"
#include "app/tasks/task_list.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_shell/modal_helper.h"
#include "app_shell/queued_click.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/graphics/pixel_budget.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using browse::BasketItem;
using output::package::PackageKind;
using output::package::PackageReader;

using velmora::test::Quoted;
using velmora::test::ReadAll;
using velmora::test::Shell;
using velmora::test::WriteAll;

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

BasketItem Row(const QString& text, const fs::path& path) {
  BasketItem row;
  row.Text = text;
  row.Tag = QString::fromStdString(path.string());
  return row;
}

std::span<const uint8_t> Bytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Calls act with each window as it is shown.
class OnShow : public QObject {
 public:
  explicit OnShow(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~OnShow() override { QCoreApplication::instance()->removeEventFilter(this); }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
      act_(static_cast<QWidget*>(watched));
    return false;
  }
  std::function<void(QWidget*)> act_;
};

// Every entry under folder, by its path there: its mode and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    std::string state = std::to_string(static_cast<int>(entry.symlink_status().permissions()));
    if (entry.is_regular_file()) state += ' ' + ReadAll(entry.path());
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

class Builders : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = velmora::test::SuiteScratch("executables");
    fs::create_directories(scratch_ / "fixtures");
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
    Shell(VELMORA_REGSVR " -s " PICTAVO_LIBRARY);
    Shell("convert -size 40x30 gradient:red-blue " + Quoted(Fixture("a.png")));
    Shell("convert -size 20x10 plasma:fractal -seed 3 " + Quoted(Fixture("c.bmp")));
    // A format the control does not read: it goes through the picture loader.
    Shell("convert -size 24x16 gradient:green-yellow " + Quoted(Fixture("g.tga")));
    Shell("convert -size 16x16 xc:orange " + Quoted(Fixture("d.png")));
    Shell("convert -size 12x8 xc:navy " + Quoted(Fixture("e.png")));
    WriteAll(Fixture("bad.tga"), "not an image at all");
    // A TIFF page 0 pixels wide, as a file put in the basket may have become since.
    fs::copy_file(VELMORA_SOURCE_DIR "/fuzz/corpus/tiff/g3width0.tif", Fixture("empty.tif"));
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }
  static fs::path Fixture(const std::string& name) { return scratch_ / "fixtures" / name; }

  void SetUp() override {
    work_ = scratch_ / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_);
    host_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    shell::gSetup = shell::DefaultSetupRecord();
    shell::gbCancel = false;
    player_ = ReadAll(SLIDESHOW_PLAYER);
  }

  QString Out(const std::string& name) const {
    return QString::fromStdString((work_ / name).string());
  }
  // Builds into out; returns the names left out, or fails the test on an error.
  QStringList Build(const modScreensaver::PackageJob& job, const QString& out,
                    shell::frmStatus* status = nullptr) {
    QStringList skipped;
    modScreensaver::WritePackage(tools_, QByteArray::fromStdString(player_), job, out, status,
                                 skipped);
    return skipped;
  }

  // The JPEG quality ImageMagick estimates for an entry cut out of the package.
  std::string QualityOf(std::span<const uint8_t> entry) {
    const fs::path cut = work_ / "entry.jpg";
    WriteAll(cut, std::string(reinterpret_cast<const char*>(entry.data()), entry.size()));
    return Output("identify -format '%m %Q' " + Quoted(cut));
  }

  // A builder as its form calls it once the output's name is chosen, and what its messages call
  // what it builds. A single-image build takes the first row's file.
  struct Builder {
    const char* noun;
    bool basket;
    PackageKind kind;
    std::function<void(const QList<BasketItem>&, const QString&)> build;
  };
  std::vector<Builder> EveryBuilder() {
    const QString player = QString::fromUtf8(SLIDESHOW_PLAYER);
    const auto single = [this, player](modScreensaver::Executable what) {
      return [this, player, what](const QList<BasketItem>& rows, const QString& out) {
        modScreensaver::subMakeSingleScreensaver(tools_, what, player, out, rows.at(0).Tag, 75, 0,
                                                 true);
      };
    };
    return {
        {"slide show", true, PackageKind::kSlideShow,
         [this](const QList<BasketItem>& rows, const QString& out) {
           modScreensaver::BuildSlideShow(tools_, rows, {0, 3}, 75, 0, out);
         }},
        {"screensaver", true, PackageKind::kImages,
         [this, player](const QList<BasketItem>& rows, const QString& out) {
           modScreensaver::subGenerateScreenSaver(tools_, rows, player, out, true);
         }},
        {"screensaver", false, PackageKind::kImages,
         single(modScreensaver::Executable::kScreensaver)},
        {"greeting", false, PackageKind::kImages, single(modScreensaver::Executable::kGreeting)}};
  }
  // The basket's builders as their forms call them, the slide show replaying the task list as
  // replay says (the screensaver as its options say), replacing their output without asking.
  std::vector<Builder> BasketBuilders(uint8_t replay) {
    const QString player = QString::fromUtf8(SLIDESHOW_PLAYER);
    return {{"slide show", true, PackageKind::kSlideShow,
             [this, replay](const QList<BasketItem>& rows, const QString& out) {
               modScreensaver::BuildSlideShow(tools_, rows, {0, 3}, 75, replay, out);
             }},
            {"screensaver", true, PackageKind::kImages,
             [this, player](const QList<BasketItem>& rows, const QString& out) {
               modScreensaver::subGenerateScreenSaver(tools_, rows, player, out, false);
             }}};
  }
  // The messages told, leaving out the questions asked.
  std::vector<std::string> Told() const {
    std::vector<std::string> told;
    for (const RecordedMessage& message : ui_.messages)
      if (message.buttons == MessageButtons::Ok) told.push_back(message.text.toStdString());
    return told;
  }

  static fs::path scratch_;
  fs::path work_;
  plat::com::ControlHost host_;
  QImage picture_;
  tasks::TaskList tasks_;
  RecordingUi ui_;
  modScreensaver::BuildTools tools_{host_, picture_, tasks_};
  std::string player_;
};

fs::path Builders::scratch_;

TEST_F(Builders, SlideShowReadsBackWithItsEntriesOptionsAndQuality) {
  const QList<BasketItem> rows = {Row("first", Fixture("a.png")), Row("sec;ond", Fixture("c.bmp")),
                                  Row("third", Fixture("g.tga"))};
  const QString out = Out("Show");
  EXPECT_TRUE(
      Build({rows, 63, 0, output::package::SlideShowOptions{0x00336699, 7}, false}, out).isEmpty());

  const std::string file = ReadAll(out.toStdString());
  ASSERT_EQ(file.compare(0, player_.size(), player_), 0) << "the player comes first, unchanged";
  const PackageReader reader(Bytes(file), PackageKind::kSlideShow);
  ASSERT_EQ(reader.Entries().size(), 3u);
  EXPECT_EQ(reader.Entries()[1].Name, "sec_ond");
  EXPECT_EQ(reader.Options().BackColor, 0x00336699);
  EXPECT_EQ(reader.Options().Interval, 7);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(QualityOf(reader.Entry(k)), "JPEG 63") << k;

  struct stat status {};
  ASSERT_EQ(::stat(out.toUtf8().constData(), &status), 0);
  EXPECT_NE(status.st_mode & 0100, 0u) << "the package is executable";
  const std::string header = Output(std::string(READELF) + " -h " + Quoted(out.toStdString()));
  EXPECT_TRUE(header.find("EXEC (Executable file)") != std::string::npos ||
              header.find("DYN (Position-Independent Executable file)") != std::string::npos)
      << header;
  EXPECT_FALSE(fs::exists(work_ / "Show.lst"));
}

TEST_F(Builders, RowsThatCannotBeReadAreLeftOutAndNamed) {
  const QList<BasketItem> rows = {
      Row("gone", work_ / "deleted.png"), Row("broken", Fixture("bad.tga")),
      Row("swap2", Fixture("empty.tif")), Row("good", Fixture("d.png"))};
  const QString out = Out("saver.scr");
  EXPECT_EQ(Build({rows, 80, 0, std::nullopt, false}, out),
            (QStringList{"gone: the file no longer exists",
                         "broken: the file could not be read as an image",
                         "swap2: the picture has no pixels (0 x 11)"}));
  const std::string file = ReadAll(out.toStdString());
  const PackageReader reader(Bytes(file), PackageKind::kImages);
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_EQ(reader.Entries()[0].Name, "good");
}

// A picture whose EXIF a JPEG cannot carry (an entry too long for its segment, or EXIF read in
// part) is left out and named; the reason is told once under its own file's name, not the
// temporary JPEG's, and no error report comes up.
TEST_F(Builders, APictureWhoseExifAJpegCannotCarryIsLeftOutAndToldByItsName) {
  WriteAll(Fixture("private.tif"), velmora::test::TiffWithPrivateText(70001));
  ASSERT_TRUE(metadata_test::WriteJpegWithUnfollowedExifPointer(
      QString::fromStdString(Fixture("partly.jpg").string())));
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"private.tif", "tag 50000 (70001 bytes)"},
               {"partly.jpg", "ExifOffset points at its directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QList<BasketItem> rows = {Row("private", Fixture(c.file)), Row("good", Fixture("d.png"))};
    ui_.messages.clear();
    shell::gstrErrorText.clear();
    int reports = 0;
    QStringList skipped;
    {
      const ModalCloser closer(20);
      skipped = Build({rows, 80, 0, std::nullopt, false}, Out("saver.scr"));
      reports = closer.Closed();
    }
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].startsWith(u"private: ")) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[0].contains(QString::fromLatin1(c.reason))) << skipped[0].toStdString();
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
    ASSERT_EQ(ui_.messages.size(), 1u);
    const QString& said = ui_.messages[0].text;
    EXPECT_TRUE(said.startsWith(QString::fromStdString(Fixture(c.file).string()) + "\r\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLatin1(c.reason))) << said.toStdString();
    const std::string file = ReadAll(Out("saver.scr").toStdString());
    const PackageReader reader(Bytes(file), PackageKind::kImages);
    ASSERT_EQ(reader.Entries().size(), 1u);
    EXPECT_EQ(reader.Entries()[0].Name, "good");
  }
}

TEST_F(Builders, CancelDuringTheThirdOfFiveRowsKeepsThreeImages) {
  const QList<BasketItem> rows = {Row("1", Fixture("a.png")), Row("2", Fixture("c.bmp")),
                                  Row("3", Fixture("d.png")), Row("4", Fixture("e.png")),
                                  Row("5", Fixture("a.png"))};
  shell::frmStatus status(nullptr);
  // The Cancel press arrives while row 3 is being worked: it completes, the next yield stops.
  int shown = 0;
  QObject::connect(status.pbQueue, &QProgressBar::valueChanged, [&shown](int value) {
    shown = value;
    if (value == 3) shell::gbCancel = true;
  });
  const QString out = Out("Cut");
  Build({rows, 75, 0, output::package::SlideShowOptions{0, 3}, false}, out, &status);
  EXPECT_EQ(shown, 3);
  EXPECT_FALSE(shell::gbCancel);
  const std::string file = ReadAll(out.toStdString());
  const PackageReader reader(Bytes(file), PackageKind::kSlideShow);
  EXPECT_EQ(reader.Entries().size(), 3u);
  EXPECT_EQ(reader.Options().Interval, 3);
}

// SIGTERM during a screensaver build of the basket, as a logout sends it: the build stops as
// Cancel stops it, with the images so far (none: the old file stays, and no error is reported),
// no message box waits, and the window closes once the build has ended.
TEST_F(Builders, SigtermEndsTheBuildAsCancelThenClosesTheWindow) {
  struct Case {
    int signalAfter;  // images in, or -1: before the build starts
    size_t entries;
  };
  const QList<BasketItem> rows = {Row("1", Fixture("a.png")), Row("2", Fixture("c.bmp")),
                                  Row("3", Fixture("d.png")), Row("4", Fixture("e.png"))};
  shell::HoldTermination();
  for (const Case& c : {Case{-1, 0}, Case{2, 2}}) {
    SCOPED_TRACE(c.signalAfter);
    const QString out = Out("saver" + std::to_string(c.entries) + ".scr");
    WriteAll(out.toStdString(), "old");
    QWidget window;
    window.setAttribute(Qt::WA_QuitOnClose, false);
    shell::OnTermination(&window, [&window] { window.close(); });
    output::CloseAfterOutputs(window);
    window.show();
    tools_.owner = &window;
    shell::SetUiService(nullptr);  // the real boxes: none may be shown
    // Closes and names any modal dialog shown (a message box, the error report).
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        shown.append(dialog->windowTitle());
        dialog->reject();
      }
    });
    closer.start(5);
    if (c.signalAfter < 0) ::kill(::getpid(), SIGTERM);
    // At the first row's yield the status window is up: the signal goes once its bar shows the
    // images in.
    QTimer::singleShot(0, [&c] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* status = dynamic_cast<shell::frmStatus*>(top))
          QObject::connect(status->pbQueue, &QProgressBar::valueChanged, [&c](int value) {
            if (value == c.signalAfter) ::kill(::getpid(), SIGTERM);
          });
    });
    bool closedDuringBuild = false;
    {
      const output::OutputRun run;
      modScreensaver::subGenerateScreenSaver(tools_, rows, QString::fromUtf8(SLIDESHOW_PLAYER), out,
                                             false);
      closedDuringBuild = !window.isVisible();
    }
    EXPECT_FALSE(closedDuringBuild);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
    EXPECT_FALSE(shell::gbCancel);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    const std::string file = ReadAll(out.toStdString());
    if (c.entries == 0) {
      EXPECT_EQ(file, "old");
    } else {
      const PackageReader reader(Bytes(file), PackageKind::kImages);
      EXPECT_EQ(reader.Entries().size(), c.entries);
    }
    shell::SetProgramEnding(false);
    shell::SetUiService(&ui_);
  }
}

TEST_F(Builders, AFailedBuildKeepsTheOldFile) {
  const QString out = Out("card");
  WriteAll(out.toStdString(), "the old card");
  struct Case {
    const char* what;
    QList<BasketItem> rows;
    bool single;
  } cases[] = {
      {"no readable image", {Row("broken", Fixture("bad.tga"))}, false},
      {"unreadable single image", {Row("broken", Fixture("bad.tga"))}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Build({c.rows, 75, 0, std::nullopt, c.single}, out);
      ADD_FAILURE() << "an empty package was written";
    } catch (const shell::AppError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), modScreensaver::NoImageMessage());
    }
    EXPECT_EQ(ReadAll(out.toStdString()), "the old card");
  }
}

// Cancel before the first image leaves nothing to build: the old file stays, and no error is
// raised (the error report would tell of a fault where the user only cancelled).
TEST_F(Builders, ACancelBeforeTheFirstImageKeepsTheOldFileAndIsNoError) {
  const QString out = Out("card");
  WriteAll(out.toStdString(), "the old card");
  shell::gbCancel = true;
  EXPECT_TRUE(Build({{Row("a", Fixture("a.png"))}, 75, 0, std::nullopt, false}, out).isEmpty());
  EXPECT_FALSE(shell::gbCancel);
  EXPECT_EQ(ReadAll(out.toStdString()), "the old card");
}

TEST_F(Builders, AFolderThatCannotBeWrittenKeepsNothing) {
  // A path running through a regular file cannot be created, even by root.
  WriteAll(work_ / "plain", "x");
  const QString out = Out("plain/Show");
  EXPECT_THROW(Build({{Row("a", Fixture("a.png"))}, 75, 0, std::nullopt, false}, out),
               shell::AppError);
  EXPECT_EQ(ReadAll(work_ / "plain"), "x");
}

// A build whose file is not written ends with a message that says so and why, after the error
// report; the rows a basket build left out are named, with why, only when its file was written.
// The folder is left as it was: a file there is replaced only by a complete build. A basket build
// cancelled after an image went in ends saying so and how many images its file holds, before the
// rows it left out (a single-image build has no Cancel).
TEST_F(Builders, ABuildWithoutItsFileEndsSayingNothingWasWrittenAndWhy) {
  const auto oldFile = [](const fs::path& folder) {
    WriteAll(folder / "show", "old");
    return folder / "show";
  };
  struct Destination {
    const char* what;
    // Makes what the folder holds and returns the output's path.
    std::function<fs::path(const fs::path& folder)> make;
    bool readable;       // whether the images can be read
    const char* reason;  // why nothing is written ("{out}" for the path), or none: it is
    int cancelAt = 0;    // the row whose end Cancel is pressed at; 0: never
  } destinations[] = {
      // As root, too, no file can be made there.
      {"a folder that is a file",
       [](const fs::path& folder) {
         WriteAll(folder / "afile", "x");
         return folder / "afile" / "show";
       },
       true, "Cannot create file \"{out}\". Not a directory"},
      // Refused by its mode, whoever builds.
      {"a file without write bits",
       [&oldFile](const fs::path& folder) {
         const fs::path out = oldFile(folder);
         fs::permissions(out, fs::perms::owner_read | fs::perms::group_read);
         return out;
       },
       true, "Cannot create file \"{out}\". Permission denied"},
      {"a folder",
       [](const fs::path& folder) {
         fs::create_directory(folder / "show");
         WriteAll(folder / "show" / "inside", "x");
         return folder / "show";
       },
       true, "Cannot create file \"{out}\". Is a directory"},
      {"a file, with no image that can be read", oldFile, false,
       "No image could be added to the executable!"},
      {"a file, replaced", oldFile, true, nullptr},
      {"a file, cancelled after the second row", oldFile, true, nullptr, 2},
  };
  // The second picture's file was deleted after it was put in the basket.
  const QList<BasketItem> readable = {Row("b1", Fixture("a.png")),
                                      Row("b2_alpha", work_ / "deleted.png"),
                                      Row("b3", Fixture("d.png"))};
  const QList<BasketItem> unreadable = {Row("gone", work_ / "deleted.png"),
                                        Row("broken", Fixture("bad.tga"))};
  int folders = 0;
  for (const Builder& builder : EveryBuilder()) {
    for (const Destination& d : destinations) {
      SCOPED_TRACE(std::string(builder.noun) + (builder.basket ? " of the basket" : "") + " into " +
                   d.what);
      const fs::path folder = work_ / std::to_string(++folders);
      fs::create_directories(folder);
      const QString out = QString::fromStdString(d.make(folder).string());
      const std::map<std::string, std::string> before = Snapshot(folder);
      ui_.messages.clear();
      struct Report {
        QString text;
        size_t messagesBefore;
      };
      std::vector<Report> reports;
      {
        const OnShow canceller([&d](QWidget* window) {
          if (auto* status = dynamic_cast<shell::frmStatus*>(window))
            QObject::connect(status->pbQueue, &QProgressBar::valueChanged, [&d](int value) {
              if (d.cancelAt > 0 && value == d.cancelAt) shell::gbCancel = true;
            });
        });
        const OnShow closer([&](QWidget* window) {
          if (window->objectName() != u"frmErrorReport") return;
          reports.push_back({shell::gstrErrorText, ui_.messages.size()});
          // Closed once its own loop runs: exec() would wait for a dialog closed while shown.
          QMetaObject::invokeMethod(window, "reject", Qt::QueuedConnection);
        });
        builder.build(d.readable ? readable : unreadable, out);
      }
      if (d.reason) {
        const QString reason = QString::fromUtf8(d.reason).replace("{out}", out);
        EXPECT_EQ(Snapshot(folder), before);
        EXPECT_EQ(Told(), std::vector<std::string>{"No " + std::string(builder.noun) +
                                                   " was written.\r\n" + reason.toStdString()});
        EXPECT_EQ(reports.size(), 1u);
        for (const Report& report : reports) {
          EXPECT_TRUE(report.text.endsWith(" - " + reason)) << report.text.toStdString();
          EXPECT_LT(report.messagesBefore, ui_.messages.size()) << "the report comes first";
        }
      } else {
        const bool cancelled = builder.basket && d.cancelAt > 0;
        const size_t images = builder.basket ? (cancelled ? 1u : 2u) : 1u;
        std::vector<std::string> told;
        if (builder.basket)
          told.push_back((cancelled ? "The build was cancelled: the " + std::string(builder.noun) +
                                          " holds 1 of 3 images.\n"
                                    : std::string()) +
                         "1 of 3 images could not be converted:\nb2_alpha: the file no longer "
                         "exists");
        EXPECT_EQ(Told(), told);
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(shell::gbCancel);
        const std::string file = ReadAll(out.toStdString());
        const PackageReader reader(Bytes(file), builder.kind);
        EXPECT_EQ(reader.Entries().size(), images);
      }
    }
  }
}

// A picture without pixels is left out by every basket build, with or without the tasks
// replayed, and named with why at the end; no error report comes up.
TEST_F(Builders, APictureWithoutPixelsIsLeftOutAndNamedByEveryBasketBuild) {
  tasks_.Append(tasks::NewEditingTask(tasks::TaskIdOfKey(QStringLiteral("Invert"))));
  const QList<BasketItem> rows = {Row("first", Fixture("a.png")),
                                  Row("swap2", Fixture("empty.tif"))};
  for (uint8_t replay : {0, 1}) {
    shell::gSetup.ScreensaverOptions.ProcessTaskBasket = replay;
    for (const Builder& builder : BasketBuilders(replay)) {
      SCOPED_TRACE(std::string(builder.noun) + (replay ? ", tasks replayed" : ""));
      ui_.messages.clear();
      shell::gstrErrorText.clear();
      int reports = 0;
      const OnShow closer([&reports](QWidget* window) {
        if (window->objectName() != u"frmErrorReport") return;
        ++reports;
        QMetaObject::invokeMethod(window, "reject", Qt::QueuedConnection);
      });
      const QString out = Out("show");
      builder.build(rows, out);
      EXPECT_EQ(reports, 0) << shell::gstrErrorText.toStdString();
      EXPECT_EQ(Told(), std::vector<std::string>{"1 of 2 images could not be converted:\nswap2: "
                                                 "the picture has no pixels (0 x 11)"});
      const std::string file = ReadAll(out.toStdString());
      EXPECT_EQ(PackageReader(Bytes(file), builder.kind).Entries().size(), 1u);
    }
  }
}

// Cancel pressed while the last picture is converted finds nothing left to stop: the build ends
// saying it was cancelled after its last image, and the flag is spent. The same for a press
// whose release comes during the last picture, after the build's last look before it.
TEST_F(Builders, ACancelDuringTheLastPictureIsSaid) {
  struct Case {
    const char* what;
    std::function<void(int value, shell::frmStatus&)> atProgress;
  } cases[] = {
      {"clicked",
       [](int value, shell::frmStatus& s) {
         if (value == 3) QTest::mouseClick(s.cmdCancel, Qt::LeftButton);
       }},
      {"pressed before, released during",
       [](int value, shell::frmStatus& s) {
         if (value == 2) QTest::mousePress(s.cmdCancel, Qt::LeftButton);
         if (value == 3) PostClickHalf(s.cmdCancel, QEvent::MouseButtonRelease);
       }},
  };
  const QList<BasketItem> rows = {Row("1", Fixture("a.png")), Row("2", Fixture("c.bmp")),
                                  Row("3", Fixture("d.png"))};
  for (const Case& c : cases) {
    for (const Builder& builder : EveryBuilder()) {
      if (!builder.basket) continue;
      SCOPED_TRACE(std::string(c.what) + ", " + builder.noun);
      ui_.messages.clear();
      const OnShow canceller([&c](QWidget* window) {
        if (auto* status = dynamic_cast<shell::frmStatus*>(window))
          QObject::connect(status->pbQueue, &QProgressBar::valueChanged,
                           [&c, status](int value) { c.atProgress(value, *status); });
      });
      const QString out = Out("show");
      builder.build(rows, out);
      EXPECT_EQ(Told(),
                std::vector<std::string>{"The build was cancelled after its last image: "
                                         "the " +
                                         std::string(builder.noun) + " holds 3 of 3 images."});
      EXPECT_FALSE(shell::gbCancel);
      const std::string file = ReadAll(out.toStdString());
      EXPECT_EQ(PackageReader(Bytes(file), builder.kind).Entries().size(), 3u);
    }
  }
}

// Delivered once at each run of the message loop (an event posted while the loop delivers waits
// for its next run): calls act until it answers true.
class AtEachLoopRun : public QObject {
 public:
  explicit AtEachLoopRun(std::function<bool()> act) : act_(std::move(act)) { Post(); }

 protected:
  void customEvent(QEvent*) override {
    if (!act_()) Post();
  }

 private:
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
  std::function<bool()> act_;
};

// Cancel clicked while a picture's tasks are replayed, where the build yields inside the
// picture: the build stops before the next picture, or, during the last, says it came after it.
TEST_F(Builders, ACancelWhileAPictureIsConvertedIsNeverLost) {
  tasks_.Append(tasks::NewEditingTask(tasks::TaskIdOfKey(QStringLiteral("Invert"))));
  shell::gSetup.ScreensaverOptions.ProcessTaskBasket = 1;
  const QList<BasketItem> rows = {Row("1", Fixture("a.png")), Row("2", Fixture("c.bmp")),
                                  Row("3", Fixture("d.png")), Row("4", Fixture("e.png")),
                                  Row("5", Fixture("a.png"))};
  const struct {
    QString during;  // the row whose tasks are replayed at the click
    size_t images;
    std::string told;  // after "The build was cancelled"
  } cases[] = {
      {"3", 3, ": the {} holds 3 of 5 images."},
      {"5", 5, " after its last image: the {} holds 5 of 5 images."},
  };
  for (const auto& c : cases) {
    for (const Builder& builder : BasketBuilders(1)) {
      SCOPED_TRACE(builder.noun + (" during " + c.during.toStdString()));
      ui_.messages.clear();
      const AtEachLoopRun clicker([&c] {
        if (shell::gstrCurrentActivity.startsWith(u"Current file")) return false;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* status = dynamic_cast<shell::frmStatus*>(top);
              status && status->isVisible() && status->lblMessage->text() == c.during) {
            QTest::mouseClick(status->cmdCancel, Qt::LeftButton);
            return true;
          }
        return false;
      });
      const QString out = Out("show");
      builder.build(rows, out);
      std::string told = "The build was cancelled" + c.told;
      told.replace(told.find("{}"), 2, builder.noun);
      EXPECT_EQ(Told(), std::vector<std::string>{told});
      EXPECT_FALSE(shell::gbCancel);
      const std::string file = ReadAll(out.toStdString());
      EXPECT_EQ(PackageReader(Bytes(file), builder.kind).Entries().size(), c.images);
    }
  }
}

// A basket build cancelled before an image went in wrote nothing: it names no rows left out.
TEST_F(Builders, ABuildCancelledBeforeItsFirstImageNamesNoRowsLeftOut) {
  // The first picture was deleted after it was put in the basket; Cancel is pressed while it is
  // worked, so the build stops at the second.
  const QList<BasketItem> rows = {Row("b2_alpha", work_ / "deleted.png"),
                                  Row("b1", Fixture("a.png"))};
  const OnShow canceller([](QWidget* window) {
    if (auto* status = dynamic_cast<shell::frmStatus*>(window))
      QObject::connect(status->pbQueue, &QProgressBar::valueChanged, [](int value) {
        if (value == 1) shell::gbCancel = true;
      });
  });
  for (const Builder& builder : EveryBuilder()) {
    if (!builder.basket) continue;
    SCOPED_TRACE(builder.noun);
    const QString out = Out("cancelled");
    WriteAll(out.toStdString(), "old");
    ui_.messages.clear();
    builder.build(rows, out);
    EXPECT_EQ(Told(), std::vector<std::string>());
    EXPECT_EQ(ReadAll(out.toStdString()), "old");
  }
}

TEST_F(Builders, SingleImageIsNamedSingleAndTheTemporaryJpegIsGone) {
  const QString out = Out("saver.scr");
  Build({{Row("g.tga", Fixture("g.tga"))}, 90, 0, std::nullopt, true}, out);
  const std::string file = ReadAll(out.toStdString());
  const PackageReader reader(Bytes(file), PackageKind::kImages);
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_EQ(reader.Entries()[0].Name, "Single");
  EXPECT_EQ(QualityOf(reader.Entry(0)), "JPEG 90");
  EXPECT_FALSE(QFile::exists(shell::TempFolder() + "/temp0001.jpg"));
}

// Once its JPEG is written no image stays behind, whether the control read the file or the
// picture loader handed it over: the next image would otherwise be read beside it.
TEST_F(Builders, NoImageStaysInTheHiddenControlOrThePictureBox) {
  for (const char* name : {"c.bmp", "g.tga"}) {
    Build({{Row(name, Fixture(name))}, 75, 0, std::nullopt, true}, Out("saver.scr"));
    const pictavo::ax::ImageBoxProxy box(host_.Dispatch());
    EXPECT_FALSE(plat::com::IsTrue(box.get_ImageLoaded())) << name;
    EXPECT_TRUE(picture_.isNull()) << name;
  }
}

// A large picture the hidden control reads while another control shows the same file shares the
// pixels already held there instead of decoding a second copy: a JPEG the shown control decoded
// itself, a PNG the picture loader read, where every row the control decodes is equal to the one
// shown. Either way the package holds the same bytes as one built while the file is shown nowhere
// (each decoded on its own).
TEST_F(Builders, APackageOfTheShownPictureHoldsTheBytesOfOneDecodedAlone) {
  // Large enough to be shared: 1700 x 1700 in 24 bits, 2900 x 2900 in 8.
  const std::string photo = "-size 1700x1700 gradient:red-blue -quality 85 ";
  const std::string metadata =
      " && exiftool -q -overwrite_original -Make=Velmora -Orientation#=6 -XResolution=300"
      " -YResolution=300 -ResolutionUnit=inches -Keywords=alpha -Keywords=beta ";
  const std::string png = "-size 1700x1700 gradient:navy-orange -depth 8 ";
  enum class ShownBy { kControl, kPictureLoader };
  struct Case {
    const char* name;
    std::string make;  // the commands after "convert", writing the file named last
    uint8_t replay;
    ShownBy shown_by;
    bool shared;
  } cases[] = {
      {"exif.jpg", photo + "{}" + metadata + "{}", 0, ShownBy::kControl, true},
      {"progressive.jpg", "-size 1700x1700 gradient:navy-orange -interlace Plane {}", 0,
       ShownBy::kControl, true},
      {"grey.jpg", "-size 2900x2900 gradient:white-black -colorspace Gray {}", 0, ShownBy::kControl,
       true},
      {"cmyk.jpg", "-size 1700x1700 gradient:green-yellow -colorspace CMYK {}", 0,
       ShownBy::kControl, true},
      {"cut.jpg", photo + "jpg:{}.whole && head -c 12000 {}.whole > {}", 0, ShownBy::kControl,
       true},
      {"replayed.jpg", photo + "{}" + metadata + "{}", 1, ShownBy::kControl, true},
      {"rgb.png", png + "PNG24:{}", 0, ShownBy::kPictureLoader, true},
      {"replayed.png", png + "PNG24:{}", 1, ShownBy::kPictureLoader, true},
      // 16 bits a sample, of which the loader and the control alike keep the high byte.
      {"deep.png", "-size 1700x1700 gradient:navy-orange -depth 16 PNG48:{}", 0,
       ShownBy::kPictureLoader, true},
      // Clear from the middle down: the loader lays those rows on white, the control does not.
      {"half-clear.png",
       png + "\\( -size 1700x850 xc:white xc:black -append \\) -alpha off -compose CopyOpacity "
             "-composite PNG32:{}",
       0, ShownBy::kPictureLoader, false},
      {"interlaced.png", png + "-interlace PNG PNG24:{}", 0, ShownBy::kPictureLoader, false},
  };
  tasks_.Append(tasks::NewEditingTask(tasks::TaskIdOfKey(QStringLiteral("Invert"))));
  plat::com::ControlHost shownHost;
  shownHost.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  pictavo::ax::ImageBoxProxy shown(shownHost.Dispatch());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = work_ / c.name;
    std::string make = "convert " + c.make;
    for (size_t at; (at = make.find("{}")) != std::string::npos;) make.replace(at, 2, Quoted(file));
    Shell(make);
    const modScreensaver::PackageJob job{{Row(c.name, file)}, 80, c.replay, std::nullopt, true};
    const QString out = Out("greeting");
    Build(job, out);
    const std::string alone = ReadAll(out.toStdString());

    if (c.shown_by == ShownBy::kControl) {
      shown.LoadFromFile(file.string());
    } else {
      int32_t width = 0;
      int32_t height = 0;
      tasks::LoadBitmap(shown, browse::LoadOwnSizeBitmap(QString::fromStdString(file.string()),
                                                         0xFFFFFF, width, height));
    }
    const int64_t held = plat::PixelBytesInUse();
    {
      const pictavo::ax::ImageBoxProxy hidden(host_.Dispatch());
      hidden.LoadFromFile(file.string());
      EXPECT_EQ(plat::PixelBytesInUse() == held, c.shared) << "shared: " << c.shared;
      // A file cut short warns the same as the decode it shares.
      const std::string warning = hidden.get_LastWarning().Utf8();
      EXPECT_EQ(warning, shown.get_LastWarning().Utf8());
      EXPECT_EQ(warning.empty(), std::string(c.name) != "cut.jpg") << warning;
      hidden.Clear();
    }
    Build(job, out);
    const std::string beside = ReadAll(out.toStdString());
    shown.Clear();
    ASSERT_GT(alone.size(), player_.size());
    EXPECT_TRUE(beside == alone) << beside.size() << " bytes against " << alone.size();
  }
}

// The question before an existing output is replaced, as the program shows it.
TEST_F(Builders, AnExistingOutputIsAQuestionWithYesAndNo) {
  const QString out = Out("old.scr");
  WriteAll(out.toStdString(), "old");
  shell::SetUiService(nullptr);
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    ShownMessageBox shown;
    AnswerNextMessageBox(answer, shown);
    EXPECT_EQ(modScreensaver::MayReplace(out, true, "Would You Like To Replace It?"),
              answer == QMessageBox::Yes);
    EXPECT_EQ(shown.text,
              "This File ('" + out + "') Already Exists!\r\nWould You Like To Replace It?");
    EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown.buttonCount, 2);
    EXPECT_EQ(shown.icon, QMessageBox::Question);
  }
  shell::SetUiService(&ui_);
  EXPECT_EQ(ReadAll(out.toStdString()), "old");
}

}  // namespace
