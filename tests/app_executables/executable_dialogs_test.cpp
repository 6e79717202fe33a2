// The option forms of the generated executables, driven through their controls: what they load
// from and store into the settings, how their number boxes correct what is typed, and what
// Generate does when the file dialog is cancelled or the player cannot be extracted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/output/executable_dialogs.h"
#include "app/output/package/package_reader.h"
#include "app/shell/dialogs.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Sends a FocusOut event straight to the box, so its correction of typed text runs without a shown
// window or a real change of focus; NumberBoxesCorrectWhatIsTyped and the slide-show build rely on
// this.
void Leave(QLineEdit* box) {
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(box, &out);
}

class ExecutableForms : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own scratch folder, and the cache is pointed inside it, so whatever a
    // build extracts lands where TearDown removes it.
    folder_ = velmora::test::SuiteScratch("executable-forms");
    ::setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
    // Tests write into the global setup record, so it is reset to defaults before each one to keep
    // tests independent.
    shell::gSetup = shell::DefaultSetupRecord();
    // Answers the file dialog as the test says; closes any other modal window (the error
    // report), counting it.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      // The timer keeps firing while a modal dialog runs its own event loop, so a blocking click()
      // on Generate returns once this handler has closed the dialog.
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        dialogTitles_.push_back(files->windowTitle());
        dialogFilters_.push_back(files->nameFilters());
        // The title and filters are recorded before the dialog is answered, so a cancelled dialog
        // still shows up in dialogTitles_ and dialogFilters_.
        if (chosen_.isEmpty()) return files->reject();
        files->selectFile(chosen_);
        return static_cast<QDialog*>(files)->accept();
      }
      // Any modal window that is not the file dialog is taken to be an error report; tests compare
      // this count with the messages seen by ui_.
      ++reports_;
      dialog->reject();
    });
    closer_.start(5);
  }
  void TearDown() override { fs::remove_all(folder_); }

  QString Path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }

  fs::path folder_;
  plat::com::ControlHost host_;
  QImage picture_;
  tasks::TaskList tasks_;
  // tools_ is built from host_, picture_ and tasks_, which are declared above it and so are
  // constructed first; moving tools_ above them would hand it unbuilt members.
  modScreensaver::BuildTools tools_{host_, picture_, tasks_};
  RecordingUi ui_;
  QTimer closer_;
  QString chosen_;  // empty: the file dialog is cancelled
  QStringList dialogTitles_;
  QList<QStringList> dialogFilters_;
  int reports_ = 0;
};

TEST_F(ExecutableForms, GenerateStoresTheChoicesBeforeTheFileDialogAndExitStoresNothing) {
  shell::gSetup.GreetingOptions.Quality = 42;
  shell::gSetup.GreetingOptions.ProcessTaskBasket = 0;
  {
    // Cancel is pressed here and the form is destroyed at the end of this block; the checks after
    // it show that neither the slider nor the checkbox change reached the settings.
    output::frmGreetingDemo form(nullptr, tools_, Path("shown.png"));
    EXPECT_EQ(form.sldQuality->value(), 42);
    EXPECT_EQ(form.tTransition->text(), "42");
    EXPECT_EQ(form.tTransitionD->value(), 42);
    EXPECT_FALSE(form.chkProcessTaskBasket->isChecked());
    form.sldQuality->setValue(77);
    EXPECT_EQ(form.tTransition->text(), "77");
    form.chkProcessTaskBasket->setChecked(true);
    form.cmdCancel->click();
  }
  EXPECT_EQ(shell::gSetup.GreetingOptions.Quality, 42);
  EXPECT_EQ(shell::gSetup.GreetingOptions.ProcessTaskBasket, 0);

  output::frmGreetingDemo form(nullptr, tools_, Path("shown.png"));
  // Setting the spin box also moves the slider, so the text box, spin box and slider stay linked
  // in both directions.
  form.tTransitionD->setValue(77);
  EXPECT_EQ(form.sldQuality->value(), 77);
  form.chkProcessTaskBasket->setChecked(true);
  // chosen_ is still empty, so the file dialog is cancelled; the choices are stored anyway,
  // because they were stored before the dialog opened.
  form.cmdGenerate->click();  // the file dialog is cancelled
  EXPECT_EQ(dialogTitles_, QStringList{"Save as greeting image"});
  EXPECT_EQ(shell::gSetup.GreetingOptions.Quality, 77);
  EXPECT_EQ(shell::gSetup.GreetingOptions.ProcessTaskBasket, 1);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(reports_, 0);
}

TEST_F(ExecutableForms, NumberBoxesCorrectWhatIsTyped) {
  output::frmScreensaverDemo saver(nullptr, tools_, Path("shown.png"), {});
  struct Case {
    const char* typed;
    const char* shown;
  } quality[] = {{"0", "1"}, {"150", "100"}, {"", "1"}, {"55", "55"}};
  for (const Case& c : quality) {
    SCOPED_TRACE(c.typed);
    // setText skips the box's key filtering, so 0 and 150 reach the correction that runs on
    // focus-out.
    saver.tTransition->setText(c.typed);
    Leave(saver.tTransition);
    EXPECT_EQ(saver.tTransition->text(), c.shown);
    EXPECT_EQ(saver.sldQuality->value(), QString(c.shown).toInt());
  }

  shell::gSetup.SlideShowSettings.Interval = 5;
  output::frmSlideShow show(nullptr, tools_, {});
  EXPECT_EQ(show.txtInterval->text(), "5");
  EXPECT_EQ(show.vsInterval->value(), 5);
  // Interval text is typed key by key, so the box's input rules apply: an empty box becomes 3, 0
  // becomes 1, and 12 ends as 1, not as the upper bound 9.
  const Case interval[] = {{"", "3"}, {"0", "1"}, {"12", "1"}, {"9", "9"}};
  for (const Case& c : interval) {
    SCOPED_TRACE(c.typed);
    show.txtInterval->clear();
    QTest::keyClicks(show.txtInterval, c.typed);
    Leave(show.txtInterval);
    EXPECT_EQ(show.txtInterval->text(), c.shown);
    EXPECT_EQ(show.vsInterval->value(), QString(c.shown).toInt());
  }
  QTest::keyClicks(show.txtInterval, "x");
  EXPECT_EQ(show.txtInterval->text(), "9") << "only digits are taken";
}

// A number typed and Generate pressed with Enter, the focus still in the box: what is stored is
// the number clamped into the box's range, and the box shows it.
TEST_F(ExecutableForms, EnterGeneratesWithTheNumberTheBoxShows) {
  auto& settings = shell::gSetup;
  struct Case {
    const char* form;
    const char* typed;
    int stored;
  } cases[] = {{"greeting", "0", 1},        {"greeting", "500", 100}, {"greeting", "64", 64},
               {"screensaver", "500", 100}, {"screensaver", "0", 1},  {"slide show", "0", 1},
               {"slide show", "7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.typed);
    // The settings are reset to values that differ from every expected result, so a stored value
    // can only come from this case.
    settings.GreetingOptions.Quality = 50;
    settings.ScreensaverOptions.Quality = 50;
    settings.SlideShowSettings.Interval = 5;
    std::unique_ptr<QDialog> form;
    QLineEdit* box = nullptr;
    // The stored option fields are int16_t; the pointer lets one loop body check whichever form
    // the case builds.
    const int16_t* stored = nullptr;
    // c.form is a const char*, so it is compared through std::string; comparing the pointers would
    // never match.
    if (c.form == std::string("slide show")) {
      auto* show = new output::frmSlideShow(nullptr, tools_, {});
      box = show->txtInterval;
      stored = &settings.SlideShowSettings.Interval;
      form.reset(show);
    } else if (c.form == std::string("greeting")) {
      auto* greeting = new output::frmGreetingDemo(nullptr, tools_, Path("shown.png"));
      box = greeting->tTransition;
      stored = &settings.GreetingOptions.Quality;
      form.reset(greeting);
    } else {
      auto* saver = new output::frmScreensaverDemo(nullptr, tools_, Path("shown.png"), {});
      box = saver->tTransition;
      stored = &settings.ScreensaverOptions.Quality;
      form.reset(saver);
    }
    // Return only reaches the form's default button when the window is shown and active, so the
    // test waits for activation before typing.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    box->setFocus();
    // Selecting all first means the typed digits replace the starting value instead of being added
    // to it.
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(c.typed));
    ASSERT_EQ(box->text(), QString::fromLatin1(c.typed));
    // Return presses Generate while the box still has focus; the file dialog is cancelled, and the
    // stored value must already be the clamped one, for example 500 stored as 100.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_FALSE(form->isVisible()) << "Enter generates";
    EXPECT_EQ(*stored, c.stored);
    EXPECT_EQ(box->text(), QString::number(c.stored));
  }
}

TEST_F(ExecutableForms, SlideShowLoadsItsSettings) {
  auto& settings = shell::gSetup.SlideShowSettings;
  settings.BackColor = 0x000080FF;  // orange, as 0x00BBGGRR
  settings.Quality = 64;
  settings.ProcessTaskBasket = 0;
  output::frmSlideShow show(nullptr, tools_, {});
  EXPECT_EQ(show.sldQuality->value(), 64);
  EXPECT_EQ(show.lblQuality->text(), "64");
  // The slide show's ProcessTaskBasket setting appears in the checkbox named
  // chkProcessEditingList.
  EXPECT_FALSE(show.chkProcessEditingList->isChecked());
  // 0x000080FF read as 0x00BBGGRR gives RR=FF, GG=80, BB=00, which is #ff8000 in the button's
  // style sheet.
  EXPECT_TRUE(show.cmdPageBackgroundColor->styleSheet().contains("#ff8000"))
      << show.cmdPageBackgroundColor->styleSheet().toStdString();
  show.sldQuality->setValue(12);
  EXPECT_EQ(show.lblQuality->text(), "12");
}

TEST_F(ExecutableForms, APlayerThatCannotBeExtractedBuildsNothing) {
  // This program carries only the slide-show player, so these extractions fail.
  struct Case {
    int32_t saveType;  // -1: the greeting form
    const char* chosen;
    const char* title;
    const char* built;
  } cases[] = {{-1, "card", "Save as greeting image", "card"},
               {0, "saver", "Save as single-image screensaver", "saver.scr"},
               {1, "saver.scr.txt", "Save as screensaver", "saver.scr.txt.scr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ui_.messages.clear();
    dialogTitles_.clear();
    reports_ = 0;
    chosen_ = Path(c.chosen);
    if (c.saveType < 0) {
      output::frmGreetingDemo form(nullptr, tools_, Path("shown.png"));
      form.cmdGenerate->click();
    } else {
      output::frmScreensaverDemo form(nullptr, tools_, Path("shown.png"), {});
      form.bSaveType = c.saveType;
      form.cmdGenerate->click();
    }
    EXPECT_EQ(dialogTitles_, QStringList{c.title});
    // A failed extraction leads to exactly one error window and one recorded message, and leaves
    // neither the chosen name nor the extended name on disk.
    EXPECT_EQ(reports_, 1) << "the extraction's error is reported";
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "There was an error!\r\nPlease try again.");
    EXPECT_FALSE(fs::exists(folder_ / c.chosen));
    EXPECT_FALSE(fs::exists(folder_ / c.built));
  }
  // A name that already ends in .scr in any letter case is returned unchanged.
  EXPECT_EQ(output::WithScreensaverExtension("saver.SCR"), "saver.SCR");
}

TEST_F(ExecutableForms, ASlideShowGeneratedThroughItsFormPlaysItsOptions) {
  ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  // Registers the control library and loads the image box into the host, so the build can read the
  // picture.
  ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  host_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  const std::string image = (folder_ / "red.png").string();
  // Uses ImageMagick to write a 20 by 10 red image, the only picture the test needs.
  ASSERT_EQ(std::system(("convert -size 20x10 xc:red '" + image + "'").c_str()), 0);
  browse::BasketItem row;
  row.Text = "red";
  row.Tag = QString::fromStdString(image);

  shell::gSetup.SlideShowSettings.BackColor = 0x00112233;
  // The same row is given twice, so the package must hold two entries.
  output::frmSlideShow show(nullptr, tools_, {row, row});
  show.txtInterval->setText("7");
  // The 7 only counts once the box has lost focus, and Create then stores it, as the settings
  // check below shows.
  Leave(show.txtInterval);
  chosen_ = Path("Holiday");
  show.cmdCreate->click();

  EXPECT_EQ(dialogTitles_, QStringList{"Save Slide As..."});
  EXPECT_EQ(shell::gSetup.SlideShowSettings.Interval, 7);
  QFile file(chosen_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the name is taken as typed";
  const QByteArray bytes = file.readAll();
  // The saved file is read back as a slide-show package to check that its entries and options
  // match the form's.
  const output::package::PackageReader reader(
      {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())},
      output::package::PackageKind::kSlideShow);
  EXPECT_EQ(reader.Entries().size(), 2u);
  EXPECT_EQ(reader.Options().BackColor, 0x00112233);
  EXPECT_EQ(reader.Options().Interval, 7);
  EXPECT_TRUE(file.permissions() & QFileDevice::ExeOwner);
  // Create must not leave its plugin.tmp behind in the temp folder.
  EXPECT_FALSE(QFile::exists(shell::TempFolder() + "/plugin.tmp"));
}

// The player a greeting or screensaver is built on is extracted into the program's cache for
// that build only. The test program carries no such player: one is lent to it for this test.
TEST_F(ExecutableForms, AGreetingOrScreensaverBuildLeavesNoPlayerInTheCache) {
  ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  host_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  const std::string image = (folder_ / "red.png").string();
  ASSERT_EQ(std::system(("convert -size 20x10 xc:red '" + image + "'").c_str()), 0);
  fs::copy_file(SLIDESHOW_PLAYER, folder_ / "player");
  QFile qrc(Path("lent.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::WriteOnly));
  // Both aliases point at the same slide-show player, which gives the program greeting and
  // screensaver players for this test.
  qrc.write(
      "<RCC><qresource prefix=\"/PLUGINS\"><file alias=\"GREETING\">player</file>"
      "<file alias=\"SCREENSAVER\">player</file></qresource></RCC>");
  qrc.close();
  const std::string rcc = std::string(QT_RCC) + " -binary '" + (folder_ / "lent.qrc").string() +
                          "' -o '" + (folder_ / "lent.rcc").string() + "'";
  ASSERT_EQ(std::system(rcc.c_str()), 0);
  // Once the binary resource is registered, the build finds both players under the /PLUGINS
  // prefix.
  ASSERT_TRUE(QResource::registerResource(Path("lent.rcc")));
  // The guard unregisters the resource when the test ends, including when an ASSERT returns early,
  // so later tests see no lent player.
  const auto unlend = qScopeGuard([this] { QResource::unregisterResource(Path("lent.rcc")); });
  browse::BasketItem row;
  row.Text = "red";
  row.Tag = QString::fromStdString(image);

  struct Case {
    int32_t saveType;  // -1: the greeting form
    const char* chosen;
    const char* built;
  } cases[] = {{-1, "card", "card"}, {0, "single", "single.scr"}, {1, "basket", "basket.scr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    chosen_ = Path(c.chosen);
    if (c.saveType < 0) {
      // The greeting is built from the red image, so extraction and build can finish.
      output::frmGreetingDemo form(nullptr, tools_, row.Tag);
      form.cmdGenerate->click();
    } else {
      output::frmScreensaverDemo form(nullptr, tools_, row.Tag, {row, row});
      form.bSaveType = c.saveType;
      form.cmdGenerate->click();
    }
    EXPECT_TRUE(fs::exists(folder_ / c.built));
    EXPECT_EQ(reports_, 0);
    // After each successful build the temp folder must be empty; the message lists any files that
    // remain.
    EXPECT_TRUE(QDir(shell::TempFolder()).entryList(QDir::Files).isEmpty())
        << QDir(shell::TempFolder()).entryList(QDir::Files).join(' ').toStdString();
  }
}

// Greetings and slide shows are named as typed, without an extension: the save dialog's filters
// show the ones the user made before.
TEST_F(ExecutableForms, TheSaveDialogShowsEarlierGreetingsAndSlideShows) {
  // The names cover a greeting without an extension, a slide show with a space in its name, and
  // one ending in .exe; every filter has to match all of them.
  const QStringList outputs = {"card", "Holiday Show", "greeting.exe"};
  {
    output::frmGreetingDemo form(nullptr, tools_, Path("shown.png"));
    form.cmdGenerate->click();
  }
  {
    output::frmSlideShow show(nullptr, tools_, {});
    show.cmdCreate->click();
  }
  // Both file dialogs are cancelled, since chosen_ is empty, but each records its filters first.
  ASSERT_EQ(dialogFilters_.size(), 2u);
  for (const QStringList& filters : dialogFilters_) {
    ASSERT_FALSE(filters.isEmpty());
    for (const QString& filter : filters) {
      // Takes the text after the last "(" and drops the final ")": "Images (*.png *.jpg)" gives
      // "*.png *.jpg", which QDir::match treats as separate patterns.
      const QString patterns = filter.section('(', -1).chopped(1);
      for (const QString& name : outputs)
        EXPECT_TRUE(QDir::match(patterns, name))
            << filter.toStdString() << " hides " << name.toStdString();
    }
  }
}

}  // namespace
