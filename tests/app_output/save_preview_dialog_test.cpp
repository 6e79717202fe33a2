// "Image document" in the viewer's save menu on a real main window: the save dialog, the save and
// what the user is told, on a real X server.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/folder_rows.h"
#include "app/browse/row_tag.h"
#include "app/browse/viewer/viewer_menu.h"
#include "app/output/encode_progress.h"
#include "app/output/save_preview.h"
#include "app/shell/busy_dialog.h"
#include "app/tasks/task_list.h"
#include "app_dispatch/output_fixture.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_shell/screenshot_compare.h"
#include "control/activex/imagebox_interface.h"
#include "support/maker_note_fixture.h"
#include "support/test_files.h"

namespace {

using velmora_test::OutputFixture;

// Answers each modal window as it opens: the save dialog through `save`, a message box through
// `message`, and any other (the error report) by closing it, counting it.
class ModalAnswers : public QObject {
 public:
  std::function<void(QFileDialog*)> save;
  std::function<void(QMessageBox*)> message = [](QMessageBox* box) { box->accept(); };
  int saveDialogs = 0;
  int reports = 0;

  ModalAnswers() {
    connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
    timer_.start(10);
  }

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == answered_) return;
    answered_ = modal;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      ++saveDialogs;
      save(dialog);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      message(box);
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
      ++reports;
      other->reject();
    }
  }

  QTimer timer_;
  QPointer<QWidget> answered_;
};

void SaveAs(QFileDialog* dialog, const QString& path) {
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
  static_cast<QDialog*>(dialog)->accept();
}

class SavePreviewDialogTest : public OutputFixture {
 protected:
  void SetUp() override {
    OutputFixture::SetUp();
    output::Outputs().fncSavePreviewToFile_Dialog = nullptr;
    output::RegisterSavePreview();
    AddRow(QStringLiteral("shown"), "orange", 40, 30);
    ShowRow(0);
  }
  void ChooseImageDocument() {
    QMenu* menu = outputs_->ViewerMenu().mnuSavePreviewAsParent();
    emit menu->aboutToShow();
    QAction* item = menu->actions().at(0);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  }
};

TEST_F(SavePreviewDialogTest, ImageDocumentOpensTheDialogAndSavesInTheChosenType) {
  ModalAnswers answers;
  QString title;
  answers.save = [&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    dialog->setDirectory(dir_.path());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("saved.bmp");
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    types->showPopup();
    types->view()->setCurrentIndex(types->model()->index(6, 0));  // PNG
    QTest::keyClick(types->view(), Qt::Key_Return);
    static_cast<QDialog*>(dialog)->accept();
  };
  ChooseImageDocument();
  EXPECT_EQ(answers.saveDialogs, 1);
  EXPECT_EQ(title, "Save preview to an image format");
  QProcess identify;
  identify.start("identify", {"-format", "%m %w %h", File("saved.png")});
  ASSERT_TRUE(identify.waitForFinished());
  EXPECT_EQ(identify.readAllStandardOutput(), "PNG 40 30");
  EXPECT_EQ(answers.reports, 0);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SavePreviewDialogTest, CancelWritesNothingAndShowsNothing) {
  ModalAnswers answers;
  answers.save = [](QFileDialog* dialog) { dialog->reject(); };
  const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
  ChooseImageDocument();
  EXPECT_EQ(answers.saveDialogs, 1);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
  EXPECT_EQ(answers.reports, 0);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SavePreviewDialogTest, PathThroughAFileIsToldOnceWithTheReason) {
  QFile plain(File("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ModalAnswers answers;
  answers.save = [&](QFileDialog* dialog) { SaveAs(dialog, File("plain") + "/x.png"); };
  ChooseImageDocument();
  EXPECT_EQ(answers.reports, 0);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "Cannot create file \"" + File("plain") + "/x.png\". Not a directory");
  EXPECT_EQ(ui_.messages[0].caption, "VelmoraJPEG2000B");
  EXPECT_EQ(QFileInfo(File("plain")).size(), 0);
}

TEST_F(SavePreviewDialogTest, SgiIsRefusedWithItsOwnMessageOnly) {
  ModalAnswers answers;
  answers.save = [&](QFileDialog* dialog) { SaveAs(dialog, File("picture.sgi")); };
  ChooseImageDocument();
  EXPECT_EQ(answers.reports, 0);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "This format can be read but not saved.");
  EXPECT_FALSE(QFileInfo::exists(File("picture.sgi")));
}

// The two messages as the user sees them.
TEST_F(SavePreviewDialogTest, MessagesOnTheScreen) {
  shell::SetUiService(nullptr);
  const std::string golden = VELMORA_SOURCE_DIR "/tests/app_output/golden/";
  // The message names the folder: a fixed one, so that the picture does not change with the
  // scratch folder's name.
  const QString plain = QStringLiteral("/tmp/velmora-save-golden-plain");
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  for (const auto& [name, shot] :
       {std::pair<QString, std::string>{File("picture.sgi"), "save_refused_message.png"},
        std::pair<QString, std::string>{plain + "/x.png", "save_failed_message.png"}}) {
    ModalAnswers answers;
    int boxes = 0;
    answers.save = [&, name = name](QFileDialog* dialog) { SaveAs(dialog, name); };
    answers.message = [&, shot = shot](QMessageBox* box) {
      ++boxes;
      ExpectWindowMatchesGolden(*box, (golden + shot).c_str());
      box->accept();
    };
    ChooseImageDocument();
    EXPECT_EQ(boxes, 1) << shot;
  }
}

using Stage = velmora::TEncodeProgress::Stage;

// Holds a JPEG 2000 save on its worker as each stage begins, until the test lets it go on.
class HeldStages {
 public:
  HeldStages() {
    output::SetEncodeStageHook([this](Stage stage) { Hold(stage); });
  }
  ~HeldStages() {
    output::SetEncodeStageHook({});
    const std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  // The stage the worker is held at, if it is.
  std::optional<Stage> Held() {
    const std::lock_guard guard(lock_);
    return held_;
  }
  void GoOn() {
    const std::lock_guard guard(lock_);
    held_.reset();
    changed_.notify_all();
  }

 private:
  void Hold(Stage stage) {
    std::unique_lock guard(lock_);
    held_ = stage;
    changed_.wait(guard, [this] { return !held_ || released_; });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Stage> held_;
  bool released_ = false;
};

// What the window showed while the save was held at a stage.
struct Seen {
  Stage stage;
  QString message;  // the busy dialog's item line
  int barMaximum;   // 0: a busy bar
  bool painted;     // the main window painted anew while the save was held
  bool otherOutputsOff;
};

shell::frmStatus* ShownBusyDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = dynamic_cast<shell::frmStatus*>(widget); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A JPEG 2000 save of the shown image runs on a worker: at each stage the window repaints, the
// busy dialog names the file and the stage, the samples' share fills its bar, and no other output
// can start. Cancel during the encode writes nothing and leaves the earlier file as it was, with
// no message; without it the file is written.
TEST_F(SavePreviewDialogTest,
       Jpeg2000SaveShowsItsStagesWhileTheWindowPaintsAndCancelWritesNothing) {
  struct Case {
    const char* name;
    bool cancel;  // pressed while the encode is held
  };
  for (const Case& c : {Case{"saved", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.name);
    const QString target = File(QString::fromLatin1(c.name) + QStringLiteral(".jp2"));
    const QByteArray earlier("an earlier file of this name");
    {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(earlier);
    }
    const QStringList filesBefore = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    ui_.messages.clear();
    HeldStages stages;
    std::vector<Seen> seen;
    std::vector<int> shares;
    QPointer<shell::frmStatus> busy;
    PaintCount paints(window_->lvFolder->viewport());
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      const std::optional<Stage> held = stages.Held();
      if (!held || (!seen.empty() && seen.back().stage == *held)) return;
      busy = ShownBusyDialog();
      if (busy == nullptr) return;
      if (seen.empty())
        QObject::connect(busy->pbQueue, &QProgressBar::valueChanged,
                         [&](int value) { shares.push_back(value); });
      const QString stageText = output::StageText(*held);
      const bool told =
          QTest::qWaitFor([&] { return busy->lblMessage->text().endsWith(stageText); });
      const int paintedBefore = paints.count;
      window_->lvFolder->viewport()->update();
      const bool painted = QTest::qWaitFor([&] { return paints.count > paintedBefore; });
      seen.push_back({*held, told ? busy->lblMessage->text() : QString(), busy->pbQueue->maximum(),
                      painted, output::RunningOutput().Running()});
      if (c.cancel && *held == Stage::Encoding) busy->cmdCancel->click();
      stages.GoOn();
    });
    driver.start(10);
    ModalAnswers answers;
    answers.save = [&](QFileDialog* dialog) { SaveAs(dialog, target); };
    ChooseImageDocument();
    driver.stop();

    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].stage, Stage::Samples);
    EXPECT_EQ(seen[1].stage, Stage::Encoding);
    for (const Seen& at : seen) {
      SCOPED_TRACE(output::StageText(at.stage).toStdString());
      EXPECT_EQ(at.message, QString::fromLatin1(c.name) + QStringLiteral(".jp2 - ") +
                                output::StageText(at.stage));
      EXPECT_EQ(at.barMaximum, at.stage == Stage::Samples ? 100 : 0);
      EXPECT_TRUE(at.painted);
      EXPECT_TRUE(at.otherOutputsOff);
    }
    // The bar counted the samples up to the whole picture before the encode.
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(*std::max_element(shares.begin(), shares.end()), 100);
    EXPECT_TRUE(busy.isNull() || !busy->isVisible());
    EXPECT_FALSE(output::RunningOutput().Running());
    EXPECT_FALSE(shell::gbCancel);
    EXPECT_EQ(answers.reports, 0);
    // Only the question whether to replace the earlier file; no word of a failure.
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].text.startsWith(QFileInfo(target).fileName() +
                                                QStringLiteral(" already exists.")));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    if (c.cancel) {
      EXPECT_EQ(seen.size(), 2u);
      EXPECT_EQ(written.readAll(), earlier);
    } else {
      EXPECT_EQ(seen.back().stage, Stage::Writing);
      QProcess identify;
      identify.start("identify", {"-format", "%m %w %h", target});
      ASSERT_TRUE(identify.waitForFinished());
      EXPECT_EQ(identify.readAllStandardOutput(), "JP2 40 30");
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
  }
}

// The density of a picture as the outside tools read it: every resolution tag exiftool knows,
// by its group (the JFIF header and IFD0, the PNG's pHYs chunk, ...) and name, and tiffinfo's
// line for a TIFF file.
using StatedTags = std::map<std::string, std::map<std::string, std::string>>;
StatedTags StatedDensity(const QString& path) {
  QProcess exiftool;
  exiftool.start(QStringLiteral("exiftool"),
                 {"-a", "-G1", "-s", "-XResolution", "-YResolution", "-ResolutionUnit",
                  "-PixelsPerUnitX", "-PixelsPerUnitY", "-PixelUnits", "-PixelsPerMeterX",
                  "-PixelsPerMeterY", "-HorizontalResolution", "-VerticalResolution", path});
  EXPECT_TRUE(exiftool.waitForFinished());
  StatedTags stated;
  for (const QByteArray& line : exiftool.readAllStandardOutput().split('\n')) {
    const int group_end = line.indexOf(']');
    const int colon = line.indexOf(':');
    if (!line.startsWith('[') || group_end < 0 || colon < group_end) continue;
    stated[line.mid(1, group_end - 1).toStdString()]
          [line.mid(group_end + 1, colon - group_end - 1).trimmed().toStdString()] =
              line.mid(colon + 1).trimmed().toStdString();
  }
  if (path.endsWith(QStringLiteral(".tif"))) {
    QProcess tiffinfo;
    tiffinfo.start(QStringLiteral("tiffinfo"), {path});
    EXPECT_TRUE(tiffinfo.waitForFinished());
    for (const QByteArray& line : tiffinfo.readAllStandardOutput().split('\n')) {
      if (line.contains("Resolution"))
        stated["tiffinfo"]["Resolution"] = line.trimmed().toStdString();
    }
  }
  return stated;
}

// The EXIF directory the window's JPEG save adds (it writes the "Software" attribute) states the
// JFIF header's density; the rest is the density the control's own save states.
void ExpectSameDensity(StatedTags window, const StatedTags& control) {
  if (window.count("JFIF") && window.count("IFD0") && !control.count("IFD0")) {
    EXPECT_EQ(window["IFD0"], window["JFIF"]);
    window.erase("IFD0");
  }
  EXPECT_EQ(window, control);
}

// exiftool's warnings about a file.
std::string ValidationWarnings(const QString& path) {
  return metadata_test::ExifToolOutput(path, "-validate -warning -a");
}

class WindowDensityTest : public OutputFixture {
 protected:
  void SetUp() override {
    OutputFixture::SetUp();
    output::Outputs().fncSavePreviewToFile_Dialog = nullptr;
    output::RegisterSavePreview();
  }
  // Clicks the file's row in the file list as a user does, and waits for the viewer to show it.
  void ClickInFileList(const QString& path) {
    QTreeWidget* list = window_->lvFolder;
    const QList<QTreeWidgetItem*> rows =
        list->findItems(QFileInfo(path).fileName(), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1) << path.toStdString();
    list->scrollToItem(rows.front());
    const QRect rect = list->visualItemRect(rows.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 10, rect.center().y()));
    for (int waits = 0; ShownTag() != path && waits < 300; ++waits) QTest::qWait(20);
    ASSERT_EQ(ShownTag(), path);
  }
  // "Image document" from the viewer's save menu, the path typed into the save dialog; the
  // messages the save gives stay in ui_, and no error report comes up.
  void ChooseImageDocumentAs(const QString& path) {
    ModalAnswers answers;
    answers.save = [&](QFileDialog* dialog) { SaveAs(dialog, path); };
    QMenu* menu = outputs_->ViewerMenu().mnuSavePreviewAsParent();
    emit menu->aboutToShow();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(answers.saveDialogs, 1);
    EXPECT_EQ(answers.reports, 0) << path.toStdString() << shell::gstrErrorText.toStdString();
  }
  // The same, saying nothing.
  void SaveFromTheDialog(const QString& path) {
    ChooseImageDocumentAs(path);
    EXPECT_TRUE(ui_.messages.empty()) << path.toStdString();
  }
  // The same file read and written by the control's own members, with no window in between.
  void SaveThroughTheControl(const QString& source, const QString& path) {
    pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
    box.LoadFromFile(source.toStdString());
    box.SaveToFile(path.toStdString());
  }
};

// Pictures the window shows through the picture loader, each saved in the six types that carry a
// density, from the save dialog: every output states the density that the same file states when
// the control reads and writes it itself, and a save in the source's own type states the
// source's; exiftool finds nothing wrong in them that it does not find in the control's.
TEST_F(WindowDensityTest, TheShownFilesDensityIsSavedWhateverRoadShowedIt) {
  struct Source {
    const char* name;
    std::string make;  // ImageMagick's operations, then exiftool's, for the file
    std::string exiftool;
  };
  const Source sources[] = {
      {"inch300.png", "-size 24x16 xc:orange -units PixelsPerInch -density 300", ""},
      {"aspect1to4.png", "-size 24x16 xc:teal",
       "-PNG-pHYs:PixelsPerUnitX=1 -PNG-pHYs:PixelsPerUnitY=4 -PNG-pHYs:PixelUnits#=0"},
      {"metric200x100.png", "-size 24x16 xc:olive -units PixelsPerCentimeter -density 200x100", ""},
      {"inch300.bmp", "-size 24x16 xc:navy -units PixelsPerInch -density 300 -type truecolor", ""},
      {"inch96.psd", "-size 24x16 xc:maroon -units PixelsPerInch -density 96", ""},
  };
  QTemporaryDir saved;
  for (const Source& source : sources) {
    const QString path = File(QString::fromLatin1(source.name));
    Make(source.make, path);
    if (!source.exiftool.empty()) {
      ASSERT_EQ(metadata_test::Shell("exiftool -q -overwrite_original " + source.exiftool + " '" +
                                     path.toStdString() + "'"),
                0);
    }
  }
  SettleFolderBrowser();
  for (const Source& source : sources) {
    const QString path = File(QString::fromLatin1(source.name));
    const QString stem = QFileInfo(path).completeBaseName() + "_" + QFileInfo(path).suffix();
    for (const char* type : {"jpg", "tif", "png", "bmp", "pcx", "psd"}) {
      SCOPED_TRACE(std::string(source.name) + " as " + type);
      const QString window = saved.filePath(stem + "_window." + type);
      const QString control = saved.filePath(stem + "_control." + type);
      ClickInFileList(path);
      SaveFromTheDialog(window);
      SaveThroughTheControl(path, control);
      ASSERT_TRUE(QFileInfo::exists(window));
      const StatedTags stated = StatedDensity(control);
      EXPECT_FALSE(stated.empty());
      ExpectSameDensity(StatedDensity(window), stated);
      if (QFileInfo(path).suffix() == QLatin1String(type)) {
        EXPECT_EQ(StatedDensity(window), StatedDensity(path));
      }
      EXPECT_EQ(ValidationWarnings(window), ValidationWarnings(control));
      // The control has read the file itself meanwhile: the next click shows it anew.
      window_->PicTiff->setProperty("Tag", QString());
      window_->ibMain->setProperty("Tag", QString());
    }
  }
}

// tiffdump's line for tag 50000 of a file.
std::string PrivateTextEntry(const QString& path) {
  QProcess tiffdump;
  tiffdump.start(QStringLiteral("tiffdump"), {path});
  EXPECT_TRUE(tiffdump.waitForFinished());
  for (const QByteArray& line : tiffdump.readAllStandardOutput().split('\n'))
    if (line.startsWith("50000 ")) return line.left(line.indexOf('<')).trimmed().toStdString();
  return {};
}

// A picture whose EXIF a JPEG cannot carry, saved from the dialog as JPEG: one message with the
// program's title names the file, the entry, the limit and the way out, which is not to remove
// an entry the metadata pane does not list; no error report, no "try again", nothing written.
// Saved as TIFF, as the message says, the entry is kept whole.
TEST_F(WindowDensityTest, ExifTooLargeForAJpegIsToldOnceWithTheEntryAndTheWayOut) {
  constexpr uint32_t kTextBytes = 70001;
  const QString source = File(QStringLiteral("private.tif"));
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(velmora::test::TiffWithPrivateText(kTextBytes)));
  }
  ASSERT_EQ(PrivateTextEntry(source), "50000 (0xc350) ASCII (2) 70001");
  ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
  ASSERT_NO_FATAL_FAILURE(ClickInFileList(source));
  QTemporaryDir saved;
  const QString jpeg = saved.filePath(QStringLiteral("out.jpg"));
  ui_.messages.clear();
  ChooseImageDocumentAs(jpeg);
  ASSERT_EQ(ui_.messages.size(), 1u);
  const QString& said = ui_.messages[0].text;
  EXPECT_EQ(ui_.messages[0].caption, "VelmoraJPEG2000B");
  EXPECT_TRUE(said.startsWith(jpeg + QStringLiteral("\r\n"))) << said.toStdString();
  for (const char* part :
       {"does not fit in one JPEG segment", "at most 65533",
        "tag 50000 (70001 bytes), which is kept as the file holds it", "Save the picture as TIFF"})
    EXPECT_TRUE(said.contains(QString::fromLatin1(part))) << part << "\n" << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("Remove"))) << said.toStdString();
  EXPECT_TRUE(QDir(saved.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  ui_.messages.clear();
  const QString tiff = saved.filePath(QStringLiteral("out.tif"));
  SaveFromTheDialog(tiff);
  EXPECT_EQ(PrivateTextEntry(tiff), "50000 (0xc350) ASCII (2) 70001");
}

// A PSD as photo programs write it: 96 dpi in its resolution resource and its EXIF, EXIF in its
// resources, and IPTC.
void MakeTaggedPsd(const QString& path) {
  ASSERT_EQ(metadata_test::Shell("convert -size 24x16 xc:orange -units PixelsPerInch -density 96 "
                                 "-depth 8 '" +
                                 path.toStdString() +
                                 "' && exiftool -q -overwrite_original "
                                 "'-EXIF:ModifyDate=2020:01:02 03:04:05' -EXIF:Orientation#=1 "
                                 "-EXIF:XResolution=96 -EXIF:YResolution=96 "
                                 "-EXIF:ResolutionUnit=inches -EXIF:ExifVersion=0221 "
                                 "-EXIF:ColorSpace#=1 -IPTC:City=Oslo '" +
                                 path.toStdString() + "'"),
            0);
}

std::string IdentifiedDensity(const QString& path) {
  return velmora::test::CommandOutput("identify -format '%x %y %U' '" + path.toStdString() + "'");
}

// A PSD the window shows through the picture loader, saved as JPEG and TIFF from the dialog:
// the file states the density and carries the EXIF and IPTC that the same file read and saved
// by the control itself does.
TEST_F(WindowDensityTest, APsdSavedAsJpegOrTiffKeepsItsDensityAndMetadata) {
  const QString path = File(QStringLiteral("tagged.psd"));
  ASSERT_NO_FATAL_FAILURE(MakeTaggedPsd(path));
  ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
  const std::string tags =
      "-EXIF:ModifyDate -EXIF:Orientation -EXIF:ExifVersion -EXIF:ColorSpace -IPTC:City";
  QTemporaryDir saved;
  for (const char* type : {"jpg", "tif"}) {
    SCOPED_TRACE(type);
    const QString window = saved.filePath(QStringLiteral("window.") + type);
    const QString control = saved.filePath(QStringLiteral("control.") + type);
    ASSERT_NO_FATAL_FAILURE(ClickInFileList(path));
    SaveFromTheDialog(window);
    SaveThroughTheControl(path, control);
    ASSERT_TRUE(QFileInfo::exists(window));
    EXPECT_EQ(IdentifiedDensity(control), "96 96 PixelsPerInch");
    EXPECT_EQ(IdentifiedDensity(window), IdentifiedDensity(control));
    ExpectSameDensity(StatedDensity(window), StatedDensity(control));
    EXPECT_EQ(metadata_test::ExifToolOutput(control, tags),
              "2020:01:02 03:04:05\nHorizontal (normal)\n0221\nsRGB\nOslo");
    EXPECT_EQ(metadata_test::ExifToolOutput(window, tags),
              metadata_test::ExifToolOutput(control, tags));
    // The control has read the file itself meanwhile: the next click shows it anew.
    window_->PicTiff->setProperty("Tag", QString());
    window_->ibMain->setProperty("Tag", QString());
  }
}

// A picture whose EXIF is read in part saves from the window in every type that carries no EXIF;
// as a JPEG or TIFF file it is refused in one message that gives the reason and the types that
// work, without an error report, and nothing is written.
TEST_F(WindowDensityTest, APictureWithExifReadInPartSavesInTheTypesThatCarryNoExif) {
  const QString path = File(QStringLiteral("partly.jpg"));
  ASSERT_TRUE(metadata_test::WriteJpegWithUnfollowedExifPointer(path));
  ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
  ASSERT_NO_FATAL_FAILURE(ClickInFileList(path));
  QTemporaryDir saved;
  const struct {
    const char* file;
    const char* identified;
  } written[] = {{"out.bmp", "BMP3"}, {"out.png", "PNG"},   {"out.gif", "GIF"},
                 {"out.pcx", "PCX"},  {"out.wbmp", "WBMP"}, {"out.jp2", "JP2"},
                 {"out.psd", "PSD"},  {"out.pdf", nullptr}};
  for (const auto& row : written) {
    SCOPED_TRACE(row.file);
    const QString file = saved.filePath(QString::fromLatin1(row.file));
    SaveFromTheDialog(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    if (row.identified) {
      const std::string prefix = QFileInfo(file).suffix() == u"wbmp" ? "wbmp:" : "";
      EXPECT_EQ(velmora::test::CommandOutput("identify -format '%m' " + prefix + "'" +
                                             file.toStdString() + "'"),
                row.identified);
    } else {
      QFile pdf(file);
      ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
      EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
  }
  for (const char* name : {"refused.jpg", "refused.tif"}) {
    SCOPED_TRACE(name);
    const QString file = saved.filePath(QString::fromLatin1(name));
    ui_.messages.clear();
    ChooseImageDocumentAs(file);
    ASSERT_EQ(ui_.messages.size(), 1u);
    const QString& said = ui_.messages[0].text;
    EXPECT_EQ(ui_.messages[0].caption, "VelmoraJPEG2000B");
    for (const char* part :
         {"ExifOffset points at its directory", "cannot be saved as a JPEG or TIFF",
          "BMP, GIF, PCX, PNG, PSD, WBMP, PDF or JPEG 2000"})
      EXPECT_TRUE(said.contains(QString::fromLatin1(part))) << part << "\n" << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
  }
}

// What a new file is to carry of a camera's JPEG, as exiftool reads it, one "[group] name: value"
// a line: the maker note, the interoperability directory, the thumbnail, entries of the first and
// the EXIF directory, the IPTC and the density.
std::vector<std::string> CarriedTags(const QString& path) {
  return metadata_test::ExifToolLines(
      path,
      "-a -G1 -s -Nikon:all -InteropIFD:all -IFD1:ThumbnailImage -IFD0:Make -IFD0:Model "
      "-IFD0:XResolution -ExifIFD:ExposureTime -ExifIFD:FocalLength -JFIF:XResolution -IPTC:City");
}

// A camera's JPEG in the folder of `path`, in colour or grey: a maker note of Nikon's form, an
// interoperability directory and a thumbnail, IPTC and 180 dpi.
void MakeCameraJpeg(const QString& path, bool grey) {
  const QFileInfo file(path);
  QFile script(file.dir().filePath(QStringLiteral("note.py")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QByteArray::fromStdString(
      velmora::test::CameraBlockScript({.note = "nikon", .fullExif = true})));
  script.close();
  ASSERT_EQ(
      metadata_test::Shell(
          "cd '" + file.dir().path().toStdString() +
          "' && convert rose: -resize 96x64! -units PixelsPerInch -density 180 " +
          (grey ? "-colorspace Gray " : "") +
          "-strip note.jpg && convert rose: -resize 16x12 -strip thumb.jpg && python3 note.py && "
          "exiftool -q -overwrite_original -IPTC:City=Oslo note.jpg && rm note.py thumb.jpg "
          "&& mv note.jpg '" +
          file.fileName().toStdString() + "'"),
      0);
}

// A camera's JPEG shown in either preview type, with or without tasks, saved from the dialog as a
// new JPEG, over itself or as a new TIFF: however the picture reached the view, the file keeps
// what a new file of its type keeps of the source. A new JPEG keeps the maker note and the
// interoperability directory, and the thumbnail while the picture is the one it shows; a new TIFF
// none of the three. The other EXIF entries, the IPTC and the density go into every one.
TEST_F(WindowDensityTest, ACameraJpegSavedFromTheViewKeepsWhatANewFileOfItsTypeKeeps) {
  enum class View { Original, Optimized, OptimizedAfterOriginal };
  struct Road {
    const char* name;
    bool grey;  // the camera's picture in grey, which the control holds at 8 bits
    View view;
    bool tasks;
    const char* saved;  // the new file's type, or nullptr to save over the shown file
  };
  const Road roads[] = {
      {"Original, a new JPEG", false, View::Original, false, "jpg"},
      {"Original, over itself", false, View::Original, false, nullptr},
      {"Original, a new TIFF", false, View::Original, false, "tif"},
      {"Optimized without tasks, a new JPEG", false, View::Optimized, false, "jpg"},
      {"Optimized with tasks, a new JPEG", false, View::Optimized, true, "jpg"},
      {"Optimized with tasks, over itself", false, View::Optimized, true, nullptr},
      {"Optimized with tasks, a new TIFF", false, View::Optimized, true, "tif"},
      {"Optimized with tasks after Original, a new JPEG", false, View::OptimizedAfterOriginal, true,
       "jpg"},
      {"grey, Original, a new JPEG", true, View::Original, false, "jpg"},
      {"grey, Optimized without tasks, a new JPEG", true, View::Optimized, false, "jpg"},
      {"grey, Optimized with tasks, over itself", true, View::Optimized, true, nullptr},
  };
  const QString made[] = {File(QStringLiteral("camera.jpg")), File(QStringLiteral("grey.jpg"))};
  std::vector<std::string> source[2];
  for (const bool grey : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(MakeCameraJpeg(made[grey], grey));
    source[grey] = CarriedTags(made[grey]);
    for (const char* group : {"Nikon", "InteropIFD", "IFD1", "IPTC", "JFIF"})
      ASSERT_NE(metadata_test::WithoutGroups(source[grey], {group}), source[grey]) << group;
  }
  for (size_t i = 0; i < std::size(roads); ++i)
    ASSERT_TRUE(QFile::copy(made[roads[i].grey], File(QStringLiteral("camera%1.jpg").arg(i))));
  ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
  QTemporaryDir saved;
  browse::Viewer& viewer = pane_->View();
  constexpr int kOriginal = 0, kOptimized = 1;
  for (size_t i = 0; i < std::size(roads); ++i) {
    const Road& road = roads[i];
    SCOPED_TRACE(road.name);
    tasks::TaskList& list = pane_->Tasks();
    list = {};
    if (road.tasks) {
      // A text, the negative, and a frame of 3 black pixels around the picture.
      const std::pair<const char*, QStringList> rows[] = {
          {"10",
           {"False", "True", "False", "0", "0", "Arial", "14", "True", "False", "False", "0",
            "16777215", "0", "9", "Oslo", "5", "5"}},
          {"11", {}},
          {"13", {"0", "1", "3"}},
      };
      for (const auto& [id, parameters] : rows) {
        tasks::TaskRow row;
        row.Text = QString::fromLatin1(id);
        for (int n = 1; n <= parameters.size(); ++n) row.Param(n) = parameters[n - 1];
        list.AppendRow(row);
      }
    }
    viewer.mnuPreviewType_Click(kOptimized);
    const QString shown = File(QStringLiteral("camera%1.jpg").arg(i));
    ASSERT_NO_FATAL_FAILURE(ClickInFileList(shown));
    if (road.view != View::Optimized) viewer.mnuPreviewType_Click(kOriginal);
    if (road.view == View::OptimizedAfterOriginal) viewer.mnuPreviewType_Click(kOptimized);
    const QString target =
        road.saved ? saved.filePath(QStringLiteral("camera%1.").arg(i) + road.saved) : shown;
    ui_.messages.clear();
    ChooseImageDocumentAs(target);
    EXPECT_EQ(ui_.messages.size(), road.saved ? 0u : 1u);  // over itself: the question only
    std::vector<std::string> kept = source[road.grey];
    if (road.tasks) kept = metadata_test::WithoutGroups(kept, {"IFD1"});
    if (road.saved && std::string_view(road.saved) == "tif")
      kept = metadata_test::WithoutGroups(kept, {"Nikon", "InteropIFD", "IFD1", "JFIF"});
    EXPECT_EQ(CarriedTags(target), kept);
  }
}

// A TIFF whose EXIF directory holds a camera's maker note, shown in either preview type and saved
// from the dialog as a new JPEG: the note, whose offsets count from where it stood in the TIFF,
// stays out, and the rest of the EXIF and the IPTC go in.
TEST_F(WindowDensityTest, ATiffSourcesMakerNoteStaysOutOfANewJpegFromEitherView) {
  const QString camera = File(QStringLiteral("camera.jpg"));
  ASSERT_NO_FATAL_FAILURE(MakeCameraJpeg(camera, false));
  const QString tiff = File(QStringLiteral("noted.tif"));
  ASSERT_EQ(metadata_test::Shell(
                "convert rose: '" + tiff.toStdString() +
                "' && exiftool -q -overwrite_original -tagsFromFile '" + camera.toStdString() +
                "' -MakerNotes -Make -ExposureTime -IPTC:City '" + tiff.toStdString() + "'"),
            0);
  const std::string tags = "-a -G1 -s -Nikon:all -IFD0:Make -ExifIFD:ExposureTime -IPTC:City";
  const std::vector<std::string> source = metadata_test::ExifToolLines(tiff, tags);
  ASSERT_NE(metadata_test::WithoutGroups(source, {"Nikon"}), source);
  ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
  QTemporaryDir saved;
  for (const int view : {1, 0}) {  // the Optimized view as read, then the Original one
    SCOPED_TRACE(view);
    pane_->View().mnuPreviewType_Click(1);
    ASSERT_NO_FATAL_FAILURE(ClickInFileList(tiff));
    pane_->View().mnuPreviewType_Click(view);
    const QString jpeg = saved.filePath(QStringLiteral("view%1.jpg").arg(view));
    SaveFromTheDialog(jpeg);
    EXPECT_EQ(metadata_test::ExifToolLines(jpeg, tags),
              metadata_test::WithoutGroups(source, {"Nikon"}));
  }
}

// The file list shows the folder the picture is saved into: the file written appears in the list,
// or its row follows it, when the save ends.
class SaveIntoListedFolder : public SavePreviewDialogTest {
 protected:
  void SetUp() override {
    SavePreviewDialogTest::SetUp();
    // Enough rows of thumbnails for the list to scroll.
    Make("-size 10x10 xc:gray -duplicate 29 +adjoin", File(QStringLiteral("f%02d.png")));
    ASSERT_NO_FATAL_FAILURE(SettleFolderBrowser());
    ASSERT_EQ(List()->topLevelItemCount(), 31);
    ASSERT_GT(List()->verticalScrollBar()->maximum(), 0);
  }
  QTreeWidget* List() const { return window_->lvFolder; }
  QTreeWidgetItem* Listed(const QString& name) const {
    const QList<QTreeWidgetItem*> found = List()->findItems(name, Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
  }
  // Saves the shown picture through the dialog under a name in the listed folder.
  void SaveShownAs(const QString& name) {
    ModalAnswers answers;
    answers.save = [&](QFileDialog* dialog) { SaveAs(dialog, File(name)); };
    ChooseImageDocument();
    ASSERT_EQ(answers.saveDialogs, 1);
    ASSERT_EQ(answers.reports, 0);
  }
  static std::string Identify(const QString& path) {
    QProcess identify;
    identify.start("identify", {"-format", "%m %w %h", path});
    EXPECT_TRUE(identify.waitForFinished());
    return identify.readAllStandardOutput().toStdString();
  }
  // The file's facts as a listing would give them now.
  browse::FolderRow Relisted(const QString& name) const {
    browse::FolderRowRequest request;
    request.FileSizeFormat = static_cast<uint8_t>(shell::gSetup.FolderListOptions.FileSizeFormat);
    return browse::MakeFolderRow(File(name), request);
  }
  // Runs the event loop until `done` holds; false when it never did.
  static bool Eventually(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
  static constexpr int kResolutionColumn = 1;
  static constexpr int kSizeColumn = 2;
  static constexpr int kModifiedColumn = 6;
};

// A new name above the rows in view: the row is listed in name order, the rows in view and the
// highlighted row stay.
TEST_F(SaveIntoListedFolder, ANewFileIsListedInNameOrderAndTheViewStays) {
  QTreeWidgetItem* highlighted = Listed(QStringLiteral("f05.png"));
  velmora_test::OutputFixture::ClickRow(List(), highlighted);
  ASSERT_EQ(ShownTag(), File(QStringLiteral("f05.png")));
  List()->verticalScrollBar()->setValue(List()->verticalScrollBar()->maximum());
  QTreeWidgetItem* top = List()->itemAt(0, 0);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(List()->indexOfTopLevelItem(top), 0);

  ASSERT_NO_FATAL_FAILURE(SaveShownAs(QStringLiteral("a_new.png")));
  EXPECT_EQ(Identify(File(QStringLiteral("a_new.png"))), "PNG 10 10");
  ASSERT_TRUE(Eventually([&] { return Listed(QStringLiteral("a_new.png")) != nullptr; }));
  QTreeWidgetItem* added = Listed(QStringLiteral("a_new.png"));
  EXPECT_EQ(List()->indexOfTopLevelItem(added), 0);
  EXPECT_EQ(List()->topLevelItemCount(), 32);
  EXPECT_EQ(added->data(0, browse::kRowTagRole).toString(), File(QStringLiteral("a_new.png")));
  EXPECT_EQ(added->text(kSizeColumn), Relisted(QStringLiteral("a_new.png")).Size);
  EXPECT_TRUE(Eventually([&] { return added->text(kResolutionColumn) == "10 x 10"; }))
      << added->text(kResolutionColumn).toStdString();
  EXPECT_EQ(List()->currentItem(), highlighted);
  EXPECT_EQ(List()->selectedItems(), QList<QTreeWidgetItem*>{highlighted});
  EXPECT_EQ(List()->itemAt(0, 0), top);
}

// A file replaced: its row shows the new size, date and picture; nothing else moves.
TEST_F(SaveIntoListedFolder, AReplacedFileShowsItsNewFactsAndTheViewStays) {
  QTreeWidgetItem* highlighted = Listed(QStringLiteral("shown.png"));
  velmora_test::OutputFixture::ClickRow(List(), highlighted);
  ASSERT_EQ(ShownTag(), File(QStringLiteral("shown.png")));
  const int scrolled = List()->verticalScrollBar()->maximum() / 2;
  List()->verticalScrollBar()->setValue(scrolled);
  QTreeWidgetItem* replaced = Listed(QStringLiteral("f20.png"));
  ASSERT_EQ(replaced->text(kResolutionColumn), "10 x 10");
  const QString sizeBefore = replaced->text(kSizeColumn);
  ASSERT_EQ(sizeBefore, Relisted(QStringLiteral("f20.png")).Size);

  ASSERT_NO_FATAL_FAILURE(SaveShownAs(QStringLiteral("f20.png")));
  EXPECT_EQ(Identify(File(QStringLiteral("f20.png"))), "PNG 40 30");
  const browse::FolderRow relisted = Relisted(QStringLiteral("f20.png"));
  ASSERT_NE(relisted.Size, sizeBefore);
  EXPECT_TRUE(Eventually([&] { return replaced->text(kSizeColumn) == relisted.Size; }))
      << replaced->text(kSizeColumn).toStdString();
  EXPECT_EQ(replaced->text(kModifiedColumn), relisted.Modified);
  EXPECT_TRUE(Eventually([&] { return replaced->text(kResolutionColumn) == "40 x 30"; }))
      << replaced->text(kResolutionColumn).toStdString();
  EXPECT_EQ(List()->topLevelItemCount(), 31);
  EXPECT_EQ(Listed(QStringLiteral("f20.png")), replaced);
  EXPECT_EQ(List()->currentItem(), highlighted);
  EXPECT_EQ(List()->selectedItems(), QList<QTreeWidgetItem*>{highlighted});
  EXPECT_EQ(List()->verticalScrollBar()->value(), scrolled);
}

}  // namespace
