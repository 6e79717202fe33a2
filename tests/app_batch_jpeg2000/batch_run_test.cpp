// Whole batch runs on a real ImageBox created by its ProgID, over small files ImageMagick and
// exiftool wrote; OpenJPEG's own tools judge every output.
#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "app/output/batch_jpeg2000.h"
#include "app/output/batch_names.h"
#include "app/output/close_after_outputs.h"
#include "app/output/encode_queue.h"
#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/errors.h"
#include "app/shell/settings.h"
#include "app/shell/termination.h"
#include "app/shell/ui_service.h"
#include "app/tasks/task_list.h"
#include "app_output/openjpeg_referee.h"
#include "app_output/rate_pictures.h"
#include "app_shell/queued_click.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/workers.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"
#include "support/qstring_print.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using browse::BasketItem;

using velmora::test::Quoted;
using velmora::test::ReadAll;
using velmora::test::Shell;
using velmora::test::WriteAll;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Every regular file below root, with its bytes.
std::map<fs::path, std::string> FilesBelow(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[entry.path()] = ReadAll(entry.path());
  return files;
}

BasketItem Row(const QString& text, const fs::path& path) {
  BasketItem row;
  row.Text = text;
  row.Tag = QString::fromStdString(path.string());
  return row;
}

class BatchRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = velmora::test::SuiteScratch("batch-jpeg2000");
    fs::create_directories(scratch_ / "fixtures");
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    Shell(VELMORA_REGSVR " -s " PICTAVO_LIBRARY);
    // 40 x 30 and 20 x 10 pictures with detail in every channel.
    Shell("convert -size 40x30 gradient:red-blue -swirl 90 -depth 8 " + Quoted(Fixture("a.ppm")));
    Shell("convert " + Quoted(Fixture("a.ppm")) + " " + Quoted(Fixture("a.png")));
    Shell("convert -size 20x10 plasma:fractal -seed 3 " + Quoted(Fixture("c.bmp")));
    Shell("convert -size 24x16 gradient:green-yellow " + Quoted(Fixture("g.tga")));
    WriteAll(Fixture("bad.tga"), "not an image at all");
    // PPM bytes under a JPEG name: the control refuses them, the loader does not.
    Shell("convert -size 18x12 gradient:white-black ppm:" + Quoted(Fixture("fake.jpg")));
    Shell("convert " + Quoted(Fixture("a.png")) + " " + Quoted(Fixture("meta.jpg")));
    Shell("exiftool -q -overwrite_original '-Artist=../../etc/x' '-IPTC:Headline=a/b' " +
          Quoted(Fixture("meta.jpg")));
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }
  static fs::path Fixture(const std::string& name) { return scratch_ / "fixtures" / name; }

  void SetUp() override {
    work_ = scratch_ / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_ / "src");
    fs::create_directories(work_ / "out");
    host_.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    shell::gSetup = shell::DefaultSetupRecord();
    Options().DestinationMode = 1;
    Options().DestinationFolder = QString::fromStdString((work_ / "out").string());
    shell::gbCancel = false;
    shell::gstrErrorRoutine.clear();
    QObject::connect(&progress_, &QProgressBar::valueChanged,
                     [this](int value) { progress_values_.push_back(value); });
    // Closes the error report the global handler opens, counting it.
    QObject::connect(&modal_closer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++reports_;
        dialog->reject();
      }
    });
    modal_closer_.start(5);
  }
  void TearDown() override { ::unsetenv(plat::kWorkersVariable); }

  static output::BatchOptions& Options() { return shell::gSetup.BatchNamingOptions; }
  fs::path Src(const std::string& name) {
    const fs::path path = work_ / "src" / name;
    if (!fs::exists(path)) fs::copy_file(Fixture(name), path);
    return path;
  }
  fs::path Out(const std::string& name) const { return work_ / "out" / name; }

  bool Run(const QList<BasketItem>& basket, const tasks::TaskList& taskList = {}) {
    return modJPEG2000Common::fncSaveSinglePage(basket, taskList, host_, progress_, picture_);
  }
  // The summary shown after the run, or "" when none was.
  QString Summary() const { return ui_.messages.empty() ? QString() : ui_.messages.back().text; }

  static void ExpectImage(const fs::path& path, int width, int height) {
    const velmora::test::Decoded decoded =
        velmora::test::DecodeWithOpenJpeg(path.string(), path.parent_path().string());
    EXPECT_EQ(decoded.width, width) << path;
    EXPECT_EQ(decoded.height, height) << path;
  }

  static fs::path scratch_;
  fs::path work_;
  plat::com::ControlHost host_;
  QProgressBar progress_;
  QImage picture_;
  RecordingUi ui_;
  QTimer modal_closer_;
  int reports_ = 0;
  std::vector<int> progress_values_;
};

fs::path BatchRun::scratch_;

TEST_F(BatchRun, NamesOverEveryModeKeepGapsOfSkippedEntries) {
  const QList<BasketItem> basket = {Row("first", Src("a.png")), Row("broken", Src("bad.tga")),
                                    Row("third", Src("c.bmp"))};
  struct Case {
    int16_t mode;
    const char* counterStart;
    uint8_t format;
    std::string first, third;
    const char* suffix = "End";
  } cases[] = {
      {0, "", 0, "first.jp2", "third.jp2"},
      {0, "", 1, "first.jpc", "third.jpc"},
      {2, "[Starting 1]", 0, "Sample1.jp2", "Sample3.jp2"},
      {2, "[Starting 1001]", 0, "Sample1001.jp2", "Sample1003.jp2"},
      {2, "7", 1, "Sample7.jpc", "Sample9.jpc"},
      {1, "", 0, "40x30_first_End.jp2", "20x10_third_End.jp2"},
      // An empty suffix takes its separator with it.
      {1, "", 0, "40x30_first.jp2", "20x10_third.jp2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    fs::remove_all(work_ / "out");
    fs::create_directories(work_ / "out");
    Options().RenameMode = c.mode;
    Options().CounterStart = QString::fromUtf8(c.counterStart);
    Options().Jpeg2000Format = c.format;
    Options().Prefix = QStringLiteral("[Source resolution]");
    Options().Separator2 = QStringLiteral("_");
    Options().Suffix = QString::fromUtf8(c.suffix);
    ASSERT_TRUE(Run(basket));
    EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({c.first, c.third}));
    ExpectImage(Out(c.first), 40, 30);
    ExpectImage(Out(c.third), 20, 10);
    EXPECT_EQ(Summary(),
              "2 converted, 0 skipped (exists), 1 failed\n\nbroken: the file could not be read as "
              "an image");
  }
  EXPECT_EQ(reports_, 0);
}

// A page of a multipage file loads its page file from the program's temp folder, yet its output
// goes beside the multipage file, where the user looks for it.
TEST_F(BatchRun, SourceFolderModeWritesBesideEachEntryAndPagesBesideTheirMultipageFile) {
  const fs::path temp =
      fs::path(qEnvironmentVariable("XDG_CACHE_HOME").toStdString()) / "VelmoraJPEG2000B" / "temp";
  fs::create_directories(temp);
  Shell("convert " + Quoted(Fixture("c.bmp")) + " " + Quoted(temp / "page_1.tif"));
  Shell("convert " + Quoted(Fixture("c.bmp")) + " " + Quoted(Fixture("c.bmp")) + " " +
        Quoted(work_ / "src" / "scan.tif"));
  BasketItem page = Row("scan (page 1)", temp / "page_1.tif");
  page.Path = QString::fromStdString((work_ / "src" / "scan.tif").string());
  Options().DestinationMode = 0;
  ASSERT_TRUE(Run({Row("first", Src("a.png")), page}));
  ExpectImage(work_ / "src" / "first.jp2", 40, 30);
  ExpectImage(work_ / "src" / "scan (page 1).jp2", 20, 10);
  EXPECT_EQ(NamesIn(temp), std::set<std::string>({"page_1.tif"}));
  EXPECT_TRUE(NamesIn(work_ / "out").empty());
  fs::remove_all(temp);
}

// A transparent picture converts as the viewer shows it: laid on white. ImageMagick flattens the
// source on white, and its PSNR against the decoded output judges the pixels.
TEST_F(BatchRun, TransparentPicturesAreLaidOnWhite) {
  const struct {
    const char* name;
    const char* make;
  } cases[] = {
      {"rgba.png", "-size 40x30 radial-gradient:'rgba(255,0,0,1)-rgba(0,0,255,0)' PNG32:"},
      {"palette.png",
       "-size 40x30 xc:none -fill red -draw 'rectangle 5,5 20,20' -fill blue "
       "-draw 'circle 30,15 30,25' PNG8:"},
  };
  Options().Jpeg2000.Compression = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = work_ / "src" / c.name;
    Shell(std::string("convert ") + c.make + Quoted(source));
    Shell("convert " + Quoted(source) + " -background white -flatten -alpha off " +
          Quoted(work_ / "flat.ppm"));
    const std::string stem = fs::path(c.name).stem().string();
    ASSERT_TRUE(Run({Row(QString::fromStdString(stem), source)}));
    const fs::path written = Out(stem + ".jp2");
    ExpectImage(written, 40, 30);
    Shell(std::string(OPJ_DECOMPRESS) + " -i " + Quoted(written) + " -o " +
          Quoted(work_ / "decoded.ppm") + " > /dev/null");
    const std::string psnr = "compare -metric PSNR " + Quoted(work_ / "decoded.ppm") + " " +
                             Quoted(work_ / "flat.ppm") + " null: 2>&1";
    FILE* pipe = ::popen(psnr.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    const std::string value(buffer, got);
    // "inf" for identical pictures, else the ratio in dB.
    EXPECT_TRUE(value.rfind("inf", 0) == 0 || std::stod(value) >= 40) << value;
  }
}

TEST_F(BatchRun, HostileNamesAllLandDirectlyInTheChosenFolder) {
  WriteAll(work_ / "x.jp2", "sentinel");
  fs::create_directories(work_ / "etc");
  WriteAll(work_ / "etc" / "x_.jp2", "sentinel");
  Options().RenameMode = 1;
  Options().Prefix = QStringLiteral("[EXIF Artist]");
  Options().Suffix = QStringLiteral("[IPTC Headline]");
  const QList<BasketItem> basket = {
      Row("../x", Src("a.png")),
      Row("..", Src("a.png")),
      Row("a/b", Src("a.png")),
      Row(QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), Src("a.png")),
      Row("line\nbreak\r", Src("a.png")),
      Row(QString(300, QLatin1Char('c')), Src("a.png")),
      Row("plain", Src("meta.jpg")),
  };
  const std::map<fs::path, std::string> outside = FilesBelow(work_);
  ASSERT_TRUE(Run(basket)) << shell::gstrErrorText.toStdString();
  const std::set<std::string> written = NamesIn(work_ / "out");
  EXPECT_EQ(written.size(), basket.size());
  EXPECT_TRUE(written.count(".._.._etc_x_plain_a_b.jp2"));
  EXPECT_TRUE(written.count(".._x.jp2"));  // no separator beside the empty prefix and suffix
  for (const std::string& name : written) {
    EXPECT_LE(name.size(), 255u);
    ExpectImage(Out(name), 40, 30);
  }
  std::map<fs::path, std::string> after = FilesBelow(work_);
  std::erase_if(after, [&](const auto& file) { return file.first.parent_path() == work_ / "out"; });
  EXPECT_EQ(after, outside);
  EXPECT_EQ(Summary(), "7 converted, 0 skipped (exists), 0 failed");
}

TEST_F(BatchRun, OverwriteOffSkipsAnExistingFileAndStillAdvances) {
  WriteAll(Out("first.jp2"), "keep");
  Options().Overwrite = 0;
  const QList<BasketItem> basket = {Row("first", Src("a.png")), Row("second", Src("c.bmp"))};
  ASSERT_TRUE(Run(basket));
  EXPECT_EQ(ReadAll(Out("first.jp2")), "keep");
  ExpectImage(Out("second.jp2"), 20, 10);
  EXPECT_EQ(progress_.maximum(), 2);
  EXPECT_EQ(progress_values_.back(), 2);
  EXPECT_FALSE(progress_.isVisible());
  EXPECT_EQ(Summary(), "1 converted, 1 skipped (exists), 0 failed");  // not a failure

  Options().Overwrite = 1;
  ASSERT_TRUE(Run(basket));
  ExpectImage(Out("first.jp2"), 40, 30);
}

// Run under the busy dialog, as the window runs it: the dialog names the entry being worked on,
// in basket order, and still names the last one while the summary is up.
TEST_F(BatchRun, TheBusyDialogNamesTheEntryBeingConverted) {
  shell::frmStatus status(nullptr);
  status.show();
  ASSERT_TRUE(status.lblMessage->text().isEmpty());
  const QList<BasketItem> basket = {Row("first", Src("a.png")), Row("second", Src("c.bmp")),
                                    Row("third", Src("g.tga"))};
  const QStringList names = {"first", "second", "third"};
  std::vector<qsizetype> named;
  QObject::connect(status.pbQueue, &QProgressBar::valueChanged, [&](int done) {
    if (done > 0) named.push_back(names.indexOf(status.lblMessage->text()));
  });
  ASSERT_TRUE(modJPEG2000Common::fncSaveSinglePage(basket, {}, host_, *status.pbQueue, picture_));
  EXPECT_EQ(Summary(), "3 converted, 0 skipped (exists), 0 failed");
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
  EXPECT_GE(named.front(), 0);
  EXPECT_EQ(status.lblMessage->text(), "third");
}

TEST_F(BatchRun, LosslessPassesRate25AndKeepsThePixelsAfterTheTasks) {
  tasks::TaskList negative;
  negative.Append(tasks::NewEditingTask(tasks::tskNegative));
  Options().Jpeg2000.Compression = 0;
  Options().ProcessTaskBasket = 1;
  ASSERT_TRUE(Run({Row("neg", Src("a.png"))}, negative));
  EXPECT_NE(velmora::test::DumpWithOpenJpeg(Out("neg.jp2").string()).find("qmfbid=1"),
            std::string::npos);  // the reversible 5/3 wavelet
  const velmora::test::Decoded source = velmora::test::ReadPnm(Fixture("a.ppm").string());
  const velmora::test::Decoded written =
      velmora::test::DecodeWithOpenJpeg(Out("neg.jp2").string(), work_.string());
  ASSERT_EQ(written.samples.size(), source.samples.size());
  for (size_t i = 0; i < source.samples.size(); ++i)
    ASSERT_EQ(written.samples[i], 255 - source.samples[i]) << "sample " << i;

  Options().Jpeg2000.Compression = 1;
  Options().Jpeg2000.Rate = 10;
  Options().ProcessTaskBasket = 0;
  ASSERT_TRUE(Run({Row("lossy", Src("a.png"))}, negative));
  EXPECT_NE(velmora::test::DumpWithOpenJpeg(Out("lossy.jp2").string()).find("qmfbid=1"),
            std::string::npos);  // lossy too: the reversible code stream cut to the rate
  const velmora::test::Decoded lossy =
      velmora::test::DecodeWithOpenJpeg(Out("lossy.jp2").string(), work_.string());
  ASSERT_EQ(lossy.samples.size(), source.samples.size());
  // Without the replay the image keeps its tones: near the source, far from the negative.
  int64_t error = 0;
  for (size_t i = 0; i < source.samples.size(); ++i)
    error += std::abs(int{lossy.samples[i]} - int{source.samples[i]});
  EXPECT_LT(error / static_cast<int64_t>(source.samples.size()), 16);
}

// 16-bit colour and grey pages under LZW with horizontal differencing (which the control does
// not decode), written by ImageMagick from raw samples of ours whose low bytes would round the
// high byte up as often as not: the lossless output holds the high byte of every sample, as the
// README says.
TEST_F(BatchRun, SixteenBitSamplesKeepTheirHighByte) {
  constexpr int kWidth = 50;
  constexpr int kHeight = 30;
  for (const int channels : {3, 1}) {
    const std::string name = channels == 3 ? "colour" : "grey";
    std::string pnm = std::string(channels == 3 ? "P6" : "P5") + "\n" + std::to_string(kWidth) +
                      " " + std::to_string(kHeight) + "\n65535\n";
    std::vector<uint8_t> high_bytes;
    for (int i = 0; i < kWidth * kHeight * channels; ++i) {
      const auto high = static_cast<uint8_t>((i * 7) % 251);
      pnm += static_cast<char>(high);
      pnm += static_cast<char>((i * 73 + 41) % 256);
      high_bytes.push_back(high);
    }
    const fs::path source = work_ / "src" / (name + ".pnm");
    const fs::path tiff = work_ / "src" / (name + ".tif");
    WriteAll(source, pnm);
    Shell("convert " + Quoted(source) + " -compress lzw -define tiff:predictor=2 " + Quoted(tiff));
    const std::string info = velmora::test::CommandOutput("tiffinfo " + Quoted(tiff));
    ASSERT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    ASSERT_NE(info.find("Predictor: horizontal differencing"), std::string::npos) << info;

    Options().Jpeg2000.Compression = 0;
    ASSERT_TRUE(Run({Row(QString::fromStdString(name), tiff)}));
    const velmora::test::Decoded written =
        velmora::test::DecodeWithOpenJpeg(Out(name + ".jp2").string(), work_.string());
    // A grey picture may come out as three equal components.
    const size_t repeat = static_cast<size_t>(written.channels / channels);
    ASSERT_EQ(written.samples.size(), high_bytes.size() * std::max<size_t>(repeat, 1)) << name;
    int differing = 0;
    for (size_t i = 0; i < written.samples.size(); ++i)
      differing += written.samples[i] != high_bytes[i / repeat];
    EXPECT_EQ(differing, 0) << name << ": of " << written.samples.size() << " samples";
  }
}

// The batch's rate over pictures that compress very differently without loss: one run a rate.
TEST_F(BatchRun, LossyIsNeverLargerThanLosslessAndFallsWithTheRate) {
  QList<BasketItem> basket;
  for (const velmora::test::RatePicture& picture : velmora::test::RatePictures()) {
    const fs::path source = work_ / "src" / (picture.name + ".png");
    Shell("convert " + picture.magick + " " + Quoted(source));
    basket.append(Row(QString::fromStdString(picture.name), source));
  }
  Options().Overwrite = 1;
  std::map<std::string, std::map<int, uintmax_t>> sizes;
  for (int rate = 1; rate <= velmora::test::kLosslessRate; ++rate) {
    const bool lossless = rate == velmora::test::kLosslessRate;
    Options().Jpeg2000.Compression = lossless ? 0 : 1;
    Options().Jpeg2000.Rate = static_cast<int16_t>(lossless ? 20 : rate);
    ASSERT_TRUE(Run(basket));
    for (const velmora::test::RatePicture& picture : velmora::test::RatePictures())
      sizes[picture.name][rate] = fs::file_size(Out(picture.name + ".jp2"));
  }
  for (const auto& [picture, by_rate] : sizes)
    velmora::test::ExpectSizesFallWithTheRate(picture, by_rate);
  EXPECT_EQ(reports_, 0);
}

// A photo cut short converts as far as it decodes; the summary names it as damaged.
TEST_F(BatchRun, AJpegCutAtHalfIsNamedAsDamagedInTheSummary) {
  const fs::path whole = work_ / "src" / "whole.jpg";
  Shell("convert -size 200x150 plasma:fractal -seed 7 -quality 90 " + Quoted(whole));
  const std::string bytes = ReadAll(whole);
  WriteAll(work_ / "src" / "half.jpg", bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(Run({Row("whole", whole), Row("half", work_ / "src" / "half.jpg")}));
  EXPECT_EQ(Summary(),
            "2 converted, 0 skipped (exists), 0 failed\n\n"
            "half: converted from damaged data: Premature end of JPEG file");
  EXPECT_EQ(ui_.messages.back().icon, shell::MessageIcon::Exclamation);
  ExpectImage(Out("whole.jp2"), 200, 150);
  ExpectImage(Out("half.jp2"), 200, 150);  // the lower part as the decoder filled it in
  EXPECT_EQ(reports_, 0);
}

// Cut anywhere, a JPEG is either converted with its damage named or reported as failed without
// an output; none is counted as a clean conversion.
TEST_F(BatchRun, AJpegCutAnywhereIsNeverConvertedSilently) {
  const fs::path full = work_ / "src" / "full.jpg";
  Shell("convert -size 64x48 plasma:fractal -seed 9 -quality 85 " + Quoted(full));
  const std::string bytes = ReadAll(full);
  QList<BasketItem> basket;
  std::vector<std::string> names;
  for (const size_t length : {size_t{2}, size_t{40}, bytes.size() / 4, bytes.size() / 2,
                              bytes.size() * 3 / 4, bytes.size() - 2}) {
    const std::string name = "cut" + std::to_string(length);
    WriteAll(work_ / "src" / (name + ".jpg"), bytes.substr(0, length));
    basket.append(Row(QString::fromStdString(name), work_ / "src" / (name + ".jpg")));
    names.push_back(name);
  }
  ASSERT_TRUE(Run(basket));
  const QString summary = Summary();
  int damagedCount = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bool damaged =
        summary.contains(QString::fromStdString(name + ": converted from damaged data: "));
    const bool failed =
        summary.contains(QString::fromStdString(name + ": the file could not be read as an image"));
    EXPECT_NE(damaged, failed) << summary.toStdString();
    EXPECT_EQ(fs::exists(Out(name + ".jp2")), damaged);
    damagedCount += damaged ? 1 : 0;
  }
  EXPECT_GE(damagedCount, 3);  // every cut inside the scan
  EXPECT_TRUE(summary.startsWith(QStringLiteral("%1 converted, 0 skipped (exists), %2 failed")
                                     .arg(damagedCount)
                                     .arg(static_cast<int>(names.size()) - damagedCount)))
      << summary.toStdString();
  EXPECT_EQ(reports_, 0);
}

TEST_F(BatchRun, OtherFilesGoThroughThePictureLoaderAndControlFailuresAreRetriedThere) {
  {
    pictavo::ax::ImageBoxProxy box(host_.Dispatch());
    EXPECT_THROW(box.LoadFromFile(Fixture("fake.jpg").string()), plat::com::EOleException);
  }
  const QList<BasketItem> basket = {Row("good tga", Src("g.tga")), Row("broken", Src("bad.tga")),
                                    Row("fake jpeg", Src("fake.jpg"))};
  ASSERT_TRUE(Run(basket));
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"good tga.jp2", "fake jpeg.jp2"}));
  ExpectImage(Out("good tga.jp2"), 24, 16);
  ExpectImage(Out("fake jpeg.jp2"), 18, 12);
  EXPECT_EQ(picture_.size(), QSize(18, 12));  // the loader's last picture stays
  EXPECT_EQ(host_.property("Tag").toString(), "18x12");
  EXPECT_EQ(Summary(),
            "2 converted, 0 skipped (exists), 1 failed\n\nbroken: the file could not be read as an "
            "image");
  EXPECT_EQ(reports_, 0);
}

// A basket row outlives its file: the summary names that cause, as the status bar does, and
// keeps "could not be read" for a file that is there.
TEST_F(BatchRun, ARowWhoseFileWasDeletedIsSaidToNoLongerExist) {
  const QList<BasketItem> basket = {
      Row("first", Src("a.png")), Row("gone jpeg", work_ / "src" / "gone.jpg"),
      Row("gone png", work_ / "src" / "gone.png"), Row("broken", Src("bad.tga"))};
  ASSERT_FALSE(fs::exists(work_ / "src" / "gone.jpg"));
  ASSERT_TRUE(Run(basket));
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"first.jp2"}));
  EXPECT_EQ(Summary(),
            "1 converted, 0 skipped (exists), 3 failed\n\ngone jpeg: the file no longer exists\n"
            "gone png: the file no longer exists\nbroken: the file could not be read as an image");
  EXPECT_EQ(reports_, 0);
}

// A TIFF put in the basket whose file became a page 0 pixels wide: it is named by its row, with
// why, beside the others converted, and no error report comes up.
TEST_F(BatchRun, ARowWhosePictureHasNoPixelsIsNamedWithWhy) {
  fs::copy_file(VELMORA_SOURCE_DIR "/fuzz/corpus/tiff/g3width0.tif", work_ / "src" / "swap2.tif");
  const QList<BasketItem> basket = {Row("first", Src("a.png")),
                                    Row("swap2", work_ / "src" / "swap2.tif"),
                                    Row("third", Src("c.bmp"))};
  ASSERT_TRUE(Run(basket));
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"first.jp2", "third.jp2"}));
  EXPECT_EQ(Summary(),
            "2 converted, 0 skipped (exists), 1 failed\n\nswap2: the picture has no pixels (0 x "
            "11)");
  EXPECT_EQ(reports_, 0);
}

TEST_F(BatchRun, ClashingNamesAndTheEntrysOwnFileAreNotWritten) {
  Options().DestinationMode = 0;
  Options().Overwrite = 1;
  Shell(std::string(OPJ_COMPRESS) + " -i " + Quoted(Fixture("a.ppm")) + " -n 3 -o " +
        Quoted(work_ / "src" / "own.jp2") + " > /dev/null");
  const std::string own = ReadAll(work_ / "src" / "own.jp2");
  const QList<BasketItem> basket = {Row("same", Src("a.png")), Row("same", Src("c.bmp")),
                                    Row("own", work_ / "src" / "own.jp2")};
  ASSERT_TRUE(Run(basket));
  ExpectImage(work_ / "src" / "same.jp2", 40, 30);  // the first in basket order
  EXPECT_EQ(ReadAll(work_ / "src" / "own.jp2"), own);
  EXPECT_EQ(picture_.size(), QSize(40, 30));  // the .jp2 entry was read, then refused
  EXPECT_EQ(Summary(),
            "1 converted, 0 skipped (exists), 2 failed\n\n"
            "same: an earlier image of this run has the same output name\n"
            "own: the output would replace its own file");
}

class BatchRunOneWorker : public BatchRun {
 protected:
  void SetUp() override {
    BatchRun::SetUp();
    ::setenv(plat::kWorkersVariable, "1", 1);
    for (int i = 1; i <= 5; ++i)
      basket_.append(Row(QStringLiteral("e%1").arg(i), Src(i % 2 ? "a.png" : "c.bmp")));
  }
  // Runs action once, when the progress first shows two finished entries.
  void AfterSecondEntry(std::function<void()> action) {
    QObject::connect(&progress_, &QProgressBar::valueChanged, [action](int value) {
      if (value == 2) action();
    });
  }
  QList<BasketItem> basket_;
};

TEST_F(BatchRunOneWorker, CancelStopsBeforeTheNextEntryAndKeepsWholeFiles) {
  plat::com::ControlHost ibMain;
  ibMain.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  pictavo::ax::ImageBoxProxy shown(ibMain.Dispatch());
  shown.LoadFromFile(Fixture("c.bmp").string());
  const QList<BasketItem> before = basket_;
  AfterSecondEntry([] { shell::gbCancel = true; });
  ASSERT_TRUE(Run(basket_));
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"e1.jp2", "e2.jp2"}));
  ExpectImage(Out("e1.jp2"), 40, 30);
  ExpectImage(Out("e2.jp2"), 20, 10);
  EXPECT_FALSE(shell::gbCancel);
  EXPECT_FALSE(progress_.isVisible());
  EXPECT_EQ(basket_, before);
  EXPECT_EQ(shown.get_ImageWidth(), 20);
  EXPECT_EQ(shown.get_ImageHeight(), 10);
  EXPECT_EQ(reports_, 0);
}

TEST_F(BatchRunOneWorker, AnEncoderFailureEndsTheRunWithOneReportAndKeepsTheFilesWritten) {
  // The chosen folder turns into a regular file: every later output path runs through it.
  AfterSecondEntry([this] {
    fs::rename(work_ / "out", work_ / "kept");
    WriteAll(work_ / "out", "a file");
  });
  EXPECT_FALSE(Run(basket_));
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(shell::gstrErrorRoutine, "fncSaveSinglePage");
  EXPECT_EQ(NamesIn(work_ / "kept"), std::set<std::string>({"e1.jp2", "e2.jp2"}));
  ExpectImage(work_ / "kept" / "e1.jp2", 40, 30);
  ExpectImage(work_ / "kept" / "e2.jp2", 20, 10);
  EXPECT_FALSE(progress_.isVisible());
}

TEST_F(BatchRun, AFlagLeftSetElsewhereDoesNotStopTheRun) {
  shell::gbCancel = true;
  ASSERT_TRUE(Run({Row("first", Src("a.png"))}));
  ExpectImage(Out("first.jp2"), 40, 30);
  EXPECT_FALSE(shell::gbCancel);
}

TEST_F(BatchRun, ABadCounterEndsTheRunWithOneReport) {
  Options().RenameMode = 2;
  Options().CounterStart = QStringLiteral("seven");
  EXPECT_FALSE(Run({Row("first", Src("a.png")), Row("second", Src("c.bmp"))}));
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(shell::gstrErrorRoutine, "fncSaveSinglePage");
  EXPECT_TRUE(shell::gstrErrorText.contains("Type mismatch")) << shell::gstrErrorText.toStdString();
  EXPECT_TRUE(NamesIn(work_ / "out").empty());
  EXPECT_FALSE(progress_.isVisible());
}

TEST_F(BatchRun, AnEmptyBasketDoesNothing) {
  progress_.setMaximum(7);
  EXPECT_TRUE(Run({}));
  EXPECT_EQ(progress_.maximum(), 7);
  EXPECT_TRUE(progress_values_.empty());
  EXPECT_EQ(reports_, 0);
}

// Holds every encode as it begins a stage until released; once `count` are held, `action` runs
// on the GUI thread, which then waits in the run's event loop.
class HeldEncodes {
 public:
  using Stage = velmora::TEncodeProgress::Stage;
  HeldEncodes(Stage stage, int count, std::function<void()> action) {
    output::SetEncodeStageHook([this, stage, count, action](Stage begun) {
      if (begun != stage) return;
      std::unique_lock lock(mutex_);
      if (++held_ == count) QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
      released_signal_.wait(lock, [this] { return released_; });
    });
  }
  ~HeldEncodes() {
    Release();
    output::SetEncodeStageHook({});
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    released_signal_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_signal_;
  int held_ = 0;
  bool released_ = false;
};

// Runs under the busy dialog with entries e1 .. e<entries> and the given workers, as the window
// runs it.
class BatchRunUnderDialog : public BatchRun {
 protected:
  void Start(int entries, int workers) {
    ::setenv(plat::kWorkersVariable, std::to_string(workers).c_str(), 1);
    basket_.clear();
    for (int i = 1; i <= entries; ++i)
      basket_.append(Row(QStringLiteral("e%1").arg(i), Src(i % 2 ? "a.png" : "c.bmp")));
  }
  bool RunUnder(shell::frmStatus& status) {
    return modJPEG2000Common::fncSaveSinglePage(basket_, {}, host_, *status.pbQueue, picture_);
  }
  // Releases held once Cancel has done its work: the release is queued behind the click.
  static void ReleaseAfterCancel(shell::frmStatus& status, HeldEncodes& held) {
    QObject::connect(
        status.cmdCancel, &QPushButton::clicked, &status, [&held] { held.Release(); },
        Qt::QueuedConnection);
  }
  QList<BasketItem> basket_;
};

// Cancel clicked while encodes run: those encoding stop and write nothing, nothing more is read,
// and the summary says so. Also when every entry had been handed over (the run only waited for
// the encodes). The dialog named the first entry being encoded, not the one to be read next.
TEST_F(BatchRunUnderDialog, CancelStopsTheEncodesInFlightAndTheEntriesNotStarted) {
  struct Case {
    int entries;
    int workers;
  };
  for (const Case& c : {Case{5, 2}, Case{3, 4}}) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.workers << " workers");
    fs::remove_all(work_ / "out");
    fs::create_directories(work_ / "out");
    ui_.messages.clear();
    Start(c.entries, c.workers);
    shell::frmStatus status(nullptr);
    status.show();
    QString named;
    HeldEncodes held(HeldEncodes::Stage::Samples, std::min(c.entries, c.workers), [&] {
      named = status.lblMessage->text();
      QTest::mouseClick(status.cmdCancel, Qt::LeftButton);
    });
    ReleaseAfterCancel(status, held);
    ASSERT_TRUE(RunUnder(status));
    EXPECT_EQ(named, "e1");
    EXPECT_TRUE(NamesIn(work_ / "out").empty());
    EXPECT_EQ(Summary(), QStringLiteral("0 converted, 0 skipped (exists), 0 failed\n"
                                        "%1 not converted: the run was cancelled.")
                             .arg(c.entries));
    EXPECT_FALSE(shell::gbCancel);
    EXPECT_EQ(reports_, 0);
  }
}

// An encode already writing its file when Cancel comes completes it, whole, and is counted.
TEST_F(BatchRunUnderDialog, AnEncodeWritingItsFileAtCancelCompletesItAndIsCounted) {
  Start(3, 1);
  shell::frmStatus status(nullptr);
  status.show();
  HeldEncodes held(HeldEncodes::Stage::Writing, 1,
                   [&] { QTest::mouseClick(status.cmdCancel, Qt::LeftButton); });
  ReleaseAfterCancel(status, held);
  ASSERT_TRUE(RunUnder(status));
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"e1.jp2"}));
  ExpectImage(Out("e1.jp2"), 40, 30);
  EXPECT_EQ(Summary(),
            "1 converted, 0 skipped (exists), 0 failed\n2 not converted: the run was cancelled.");
}

// Cancel pressed while the last entry is converted finds nothing left to stop: the summary says
// it came after the last image, and the flag is spent. Also when its click is only half taken.
TEST_F(BatchRunUnderDialog, ACancelDuringTheLastEntryIsSaidAndSpent) {
  struct Case {
    const char* what;
    std::function<void(shell::frmStatus&)> press;
  } cases[] = {
      {"clicked", [](shell::frmStatus& s) { QTest::mouseClick(s.cmdCancel, Qt::LeftButton); }},
      // Pressed now, its release still waiting in the queue when the encode ends.
      {"released later",
       [](shell::frmStatus& s) {
         QTest::mousePress(s.cmdCancel, Qt::LeftButton);
         PostClickHalf(s.cmdCancel, QEvent::MouseButtonRelease);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_ / "out");
    fs::create_directories(work_ / "out");
    ui_.messages.clear();
    Start(2, 2);
    shell::frmStatus status(nullptr);
    status.show();
    // Both entries, the last handed over, are held as they write their files.
    HeldEncodes held(HeldEncodes::Stage::Writing, 2, [&] {
      c.press(status);
      held.Release();
    });
    ASSERT_TRUE(RunUnder(status));
    EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"e1.jp2", "e2.jp2"}));
    EXPECT_EQ(Summary(),
              "2 converted, 0 skipped (exists), 0 failed\nThe run was cancelled after its last "
              "image.");
    EXPECT_FALSE(shell::gbCancel);
    EXPECT_EQ(reports_, 0);
  }
}

// SIGTERM during a batch, as a logout sends it: the window's close cancels the run as Cancel
// does, shows no message box (none waits for an answer nobody gives), and closes the window once
// the run has ended.
TEST_F(BatchRunUnderDialog, SigtermCancelsTheRunThenClosesTheWindowWithoutABox) {
  Start(5, 2);
  shell::SetUiService(nullptr);  // the real boxes: the modal closer counts any shown
  QWidget window;
  window.setAttribute(Qt::WA_QuitOnClose, false);
  shell::HoldTermination();
  shell::OnTermination(&window, [&window] { window.close(); });
  output::CloseAfterOutputs(window);
  window.show();
  bool closedDuringRun = false;
  {
    const output::OutputRun run;
    shell::BusyDialogSession session(&window);
    HeldEncodes held(HeldEncodes::Stage::Samples, 2, [] { ::kill(::getpid(), SIGTERM); });
    ReleaseAfterCancel(session.Dialog(), held);
    modJPEG2000Common::fncSaveSinglePage(basket_, {}, host_, *session.Dialog().pbQueue, picture_);
    closedDuringRun = !window.isVisible();
  }
  EXPECT_FALSE(closedDuringRun);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
  EXPECT_TRUE(NamesIn(work_ / "out").empty());
  EXPECT_EQ(reports_, 0);
  EXPECT_FALSE(shell::gbCancel);
  shell::SetProgramEnding(false);
  shell::SetUiService(&ui_);
}

// The application quits while the run waits for an encode: the wait no longer has an event loop
// to run, yet it ends (it does not spin) and the run completes.
TEST_F(BatchRunUnderDialog, AQuitDuringTheRunDoesNotLeaveItsWaitsSpinning) {
  Start(3, 1);
  shell::frmStatus status(nullptr);
  std::unique_ptr<HeldEncodes> held;
  held = std::make_unique<HeldEncodes>(HeldEncodes::Stage::Samples, 1, [&] {
    QCoreApplication::exit(0);
    held->Release();
  });
  ASSERT_TRUE(RunUnder(status));
  // exec() makes the event loops run again.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_EQ(NamesIn(work_ / "out"), std::set<std::string>({"e1.jp2", "e2.jp2", "e3.jp2"}));
  EXPECT_EQ(Summary(), "3 converted, 0 skipped (exists), 0 failed");
}

}  // namespace
