#include "app/output/executable_builders.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <functional>
#include <memory>
#include <sstream>

#include "app/browse/picture_handover.h"
#include "app/browse/picture_loader.h"
#include "app/output/batch_jpeg2000.h"
#include "app/output/package/package_writer.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/shell/ui_service.h"
#include "app/shell/written_files.h"
#include "app/tasks/replay.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/streams.h"
#include "platform/com/control_host.h"

namespace modScreensaver {

namespace {

using output::package::PackageWriter;
using shell::Routine;

// What a failing member of the image control raises: the picture goes through the loader.
constexpr int32_t kControlFailure = static_cast<int32_t>(0x8000FFFF);
constexpr uint32_t kWhite = 0xFFFFFF;
// "Path/File access error": a package that could not be written.
constexpr int32_t kFileAccessError = 75;

// Runs body, turning a write the platform refused, or a package that would grow too large, into
// the error the routines report.
void AsAppError(const std::function<void()>& body) {
  try {
    body();
  } catch (const shell::AppError&) {
    throw;
  } catch (const plat::com::EOleException&) {
    throw;
  } catch (const std::exception& e) {
    throw shell::AppError(kFileAccessError, e.what());
  }
}

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw shell::AppError(shell::kErrInvalidProcedureCall, "File not found: " + path.toStdString());
  return file.readAll();
}

std::span<const uint8_t> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

bool LoadInto(BuildTools& tools, pictavo::ax::ImageBoxProxy& box, const QString& path) {
  if (modJPEG2000Common::LoadsDirectly(path)) {
    const std::optional<shell::TrappedError> error =
        shell::RunTrapped([&] { box.LoadFromFile(path.toStdString()); }, __LINE__);
    if (!error) return true;
    if (error->number != kControlFailure)
      throw shell::AppError(error->number, error->description.toStdString(), error->line);
  }
  int32_t width = 0;
  int32_t height = 0;
  QImage picture = browse::LoadPic(path, browse::kOwnSize, -1, -1, kWhite, width, height);
  if (picture.isNull()) return false;
  tools.pTemp = std::move(picture);
  browse::HandOverPicture(tools.ibTemp, tools.pTemp);
  return true;
}

// Once its JPEG is written, the image is held nowhere: the next image would otherwise be read
// beside it, and an idle program would keep it.
void ReleaseImage(BuildTools& tools) {
  pictavo::ax::ImageBoxProxy(tools.ibTemp.Dispatch()).Clear();
  tools.pTemp = QImage();
}

// picture is the file whose image ibTemp holds as read.
void Replay(BuildTools& tools, const tasks::TaskPicture& picture) {
  plat::com::ControlHost maskScaler;
  maskScaler.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  tasks::subProcessTaskBasket(tools.taskList, tools.ibTemp, maskScaler, false, 0, picture);
}

// The execute bits a new file gets: those the umask allows.
mode_t AllowedExecuteBits() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0111 & ~mask;
}

void WriteExecutable(const QString& path, const std::string& bytes) {
  const std::string target = path.toStdString();
  plat::WriteFileReplacing(target, [&](plat::TStream& out) {
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  });
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0)
    ::chmod(target.c_str(), (status.st_mode & 07777) | AllowedExecuteBits());
}

// A file in the program's temporary folder, which is made when missing.
QString TempFile(const QString& name) {
  QDir folder(shell::TempFolder());
  folder.mkpath(QStringLiteral("."));
  return folder.filePath(name);
}

void ShowStatus(shell::frmStatus* status, const QString& text, bool progressShown) {
  if (!status) return;
  status->lblStatus->setText(text);
  status->pbQueue->setVisible(progressShown);
}

// The basket row loop of a package: true when row `i` went in; else why goes to `why`.
bool AddRow(BuildTools& tools, PackageWriter& writer, const PackageJob& job, int i, QString& why) {
  const browse::BasketItem& row = job.rows.at(i - 1);
  if (!QFileInfo(row.Tag).isFile()) {
    why = modJPEG2000Common::UnreadReason(row.Tag);
    return false;
  }
  const QString jpeg =
      SaveTempJPEG(tools, row.Tag, static_cast<int16_t>(i), job.quality, job.replayFlag, &why);
  if (jpeg.isEmpty()) return false;
  const QByteArray bytes = ReadWhole(jpeg);
  QFile::remove(jpeg);
  shell::gstrCurrentActivity = QStringLiteral("Current file - '") + row.Tag + QLatin1Char('\'');
  writer.AddEntry(job.single ? output::package::kSingleEntryName : row.Text.toStdString(),
                  Bytes(bytes));
  return true;
}

int WriteAndReplace(BuildTools& tools, const QByteArray& player, const PackageJob& job,
                    const QString& outPath, shell::frmStatus* status, QStringList& skipped,
                    bool* lateCancel);

}  // namespace

QString NoImageMessage() {
  return QStringLiteral("No image could be added to the executable!");
}

QString fncGetExtractPluginPath(const QString& name) {
  return shell::Trap(Routine::fncGetExtractPluginPath, [&] {
    shell::gstrCurrentActivity =
        QStringLiteral("Extracting plugin '") + name + QStringLiteral("' from resource file");
    const QByteArray player = ReadWhole(QStringLiteral(":/PLUGINS/") + name);
    const QString path = TempFile(QStringLiteral("plugin.tmp"));
    AsAppError([&] { WriteExecutable(path, player.toStdString()); });
    return path;
  });
}

QString SaveTempJPEG(BuildTools& tools, const QString& path, int16_t imageNumber, int16_t quality,
                     uint8_t replayFlag, QString* why) {
  const QString temp =
      TempFile(QStringLiteral("temp000") + QString::number(imageNumber) + QStringLiteral(".jpg"));
  bool saved = false;
  QString pixelless;
  const std::optional<shell::TrappedError> error = shell::RunTrapped(
      [&] {
        pictavo::ax::ImageBoxProxy box(tools.ibTemp.Dispatch());
        box.put_ColorFormat(static_cast<pictavo::ax::TxColorFormat>(0));
        if (!LoadInto(tools, box, path)) return;
        // No JPEG can be made of it: the row is left out with why, not through the error report.
        if (box.get_ImageWidth() <= 0 || box.get_ImageHeight() <= 0) {
          pixelless = browse::NoPixelsReason(box.get_ImageWidth(), box.get_ImageHeight());
          return;
        }
        if (replayFlag == 1)
          Replay(tools, {path, QSize(box.get_ImageWidth(), box.get_ImageHeight())});
        if (!box.get_ImageLoaded()) return;
        box.put_JPEGQuality(quality);
        box.SaveToFile(temp.toStdString());
        saved = true;
      },
      __LINE__);
  ReleaseImage(tools);
  if (saved) return temp;
  QFile::remove(temp);
  // A picture whose metadata the JPEG cannot carry is named by its own file, not the temporary's.
  if (error) shell::HandleTrapped(*error, Routine::modScreensaver_SaveTempJPEG, path);
  if (why)
    *why = error                 ? error->description
           : pixelless.isEmpty() ? modJPEG2000Common::UnreadReason(path)
                                 : pixelless;
  return {};
}

int WritePackage(BuildTools& tools, const QByteArray& player, const PackageJob& job,
                 const QString& outPath, shell::frmStatus* status, QStringList& skipped,
                 bool* lateCancel) {
  int images = 0;
  AsAppError(
      [&] { images = WriteAndReplace(tools, player, job, outPath, status, skipped, lateCancel); });
  return images;
}

namespace {

int WriteAndReplace(BuildTools& tools, const QByteArray& player, const PackageJob& job,
                    const QString& outPath, shell::frmStatus* status, QStringList& skipped,
                    bool* lateCancel) {
  std::ostringstream bytes;
  PackageWriter writer(bytes, Bytes(player));
  int added = 0;
  if (status) {
    status->pbQueue->setMaximum(static_cast<int>(job.rows.size()));
    status->pbQueue->setValue(0);
  }
  ShowStatus(status, status ? status->lblStatus->text() : QString(), true);
  bool cancelled = false;
  for (int i = 1; i <= job.rows.size() && !cancelled; ++i) {
    if (status) status->lblMessage->setText(job.rows.at(i - 1).Text);
    cancelled = !job.single && shell::TakeCancel();
    if (cancelled) break;
    QString why;
    if (AddRow(tools, writer, job, i, why))
      ++added;
    else
      skipped.append(job.rows.at(i - 1).Text + QStringLiteral(": ") + why);
    if (status) status->pbQueue->setValue(i);
  }
  // A Cancel pressed during the last image found nothing left to stop: the end says so.
  const bool late = !job.single && !cancelled && shell::TakeCancel();
  if (lateCancel) *lateCancel = late;
  // Cancelled before an image went in: there is nothing to build, and nothing went wrong.
  if (added == 0 && cancelled) return 0;
  if (added == 0)
    throw shell::AppError(shell::kErrInvalidProcedureCall, NoImageMessage().toStdString());
  ShowStatus(status, QStringLiteral("Saving Options..."), false);
  if (job.options) writer.AddSlideShowOptions(*job.options);
  writer.Finish();
  WriteExecutable(outPath, bytes.str());
  shell::AnnounceFileWritten(outPath);
  return added;
}

}  // namespace

bool MayReplace(const QString& path, bool ask, const QString& question) {
  if (!ask || !QFileInfo::exists(path)) return true;
  return shell::Ui().AskYesNo(
      QStringLiteral("This File ('") + path + QStringLiteral("') Already Exists!\r\n") + question,
      shell::gstrApplicationName, shell::MessageIcon::Question);
}

namespace {

QString Noun(Executable what) {
  // In the order of Executable.
  static constexpr const char* kNouns[] = {"slide show", "screensaver", "greeting"};
  return QString::fromLatin1(kNouns[static_cast<size_t>(what)]);
}

// How a package build ended: with its file of `images` images, or without it (0), stopped by
// error or by a cancel before its first image (no error).
struct BuildEnd {
  int images = 0;
  std::optional<shell::TrappedError> error;
  bool lateCancel = false;  // Cancel came during the last image
};

// Runs build (which tells how many images its file holds) as a trapping routine: an error is
// reported under routine's label.
BuildEnd RunReported(Routine routine, const std::function<int()>& build,
                     uint32_t line = __builtin_LINE()) {
  BuildEnd end;
  end.error = shell::RunTrapped([&] { end.images = build(); }, line);
  if (end.error) shell::HandleTrapped(*end.error, routine);
  return end;
}

// The last word on a build of `total` rows. The rows left out are named only beside a file that
// was written: without one, they would read as the only images missing from it. A build stopped
// by an error ends saying, after the error report, that nothing was written and why. A file whose
// images and rows left out together are fewer than the rows was cut short by a cancel: that is
// said first, with what the file holds, as the rows named after it are not all that it lacks;
// a cancel during the last image, which found nothing left to stop, is said the same way. A
// cancel before the first image says nothing, as the user stopped it and nothing changed.
void TellEnd(Executable what, const BuildEnd& end, const QStringList& skipped, int total) {
  if (end.error) {
    shell::Ui().Message(QStringLiteral("No ") + Noun(what) + QStringLiteral(" was written.\r\n") +
                            end.error->description,
                        shell::gstrApplicationName, shell::MessageIcon::Exclamation);
    return;
  }
  if (end.images == 0) return;
  QStringList lines;
  const bool cutShort = end.images + skipped.size() < total;
  if (cutShort || end.lateCancel)
    lines << QStringLiteral("The build was cancelled") +
                 (cutShort ? QString() : QStringLiteral(" after its last image")) +
                 QStringLiteral(": the ") + Noun(what) +
                 QStringLiteral(" holds %1 of %2 images.").arg(end.images).arg(total);
  if (!skipped.isEmpty()) lines << modJPEG2000Common::UnconvertedSummary(skipped, total);
  if (!lines.isEmpty())
    shell::Ui().Message(lines.join(QLatin1Char('\n')), shell::gstrApplicationName,
                        shell::MessageIcon::Information);
}

// A basket build under the status window.
void BuildBasket(BuildTools& tools, const QByteArray& player, const PackageJob& job,
                 const QString& outPath, const QString& firstStatus, Routine routine,
                 Executable what) {
  QStringList skipped;
  // A flag another operation left set would stop this build before its first image.
  shell::gbCancel = false;
  BuildEnd end;
  {
    shell::BusyDialogSession session(tools.owner);
    shell::frmStatus& status = session.Dialog();
    status.lblStatus->setText(firstStatus);
    status.pbQueue->setVisible(false);
    bool lateCancel = false;
    end = RunReported(routine, [&] {
      return WritePackage(tools, player, job, outPath, &status, skipped, &lateCancel);
    });
    end.lateCancel = lateCancel;
  }
  TellEnd(what, end, skipped, static_cast<int>(job.rows.size()));
}

QString SlideShowName() {
  for (;;) {
    shell::gstrDlgTitle = QStringLiteral("Save Slide As...");
    // Slide shows carry no extension: the dialog lists every file to show the earlier ones.
    shell::gstrDlgFilter = QString::fromLatin1(kEveryFile);
    shell::gstrDlgFileName.clear();
    shell::glDlgFlags = 5;
    shell::subShowSaveDialog();
    const QString name = shell::gstrDlgFileName;
    if (name.isEmpty()) return {};
    if (MayReplace(name, true, QStringLiteral("Would You Like To Overwrite It?"))) return name;
  }
}

}  // namespace

void MkSlideShow(BuildTools& tools, const QList<browse::BasketItem>& basket,
                 const output::package::SlideShowOptions& options, int16_t quality,
                 uint8_t replayFlag) {
  const QString name = SlideShowName();
  if (!name.isEmpty()) BuildSlideShow(tools, basket, options, quality, replayFlag, name);
}

void BuildSlideShow(BuildTools& tools, const QList<browse::BasketItem>& basket,
                    const output::package::SlideShowOptions& options, int16_t quality,
                    uint8_t replayFlag, const QString& outPath) {
  const QString player = fncGetExtractPluginPath(QStringLiteral("SLIDESHOW"));
  if (player.isEmpty()) return;
  QByteArray playerBytes;
  shell::Trap(Routine::modScreensaver_MkSlideShow, [&] { playerBytes = ReadWhole(player); });
  QFile::remove(player);
  if (playerBytes.isEmpty()) return;
  BuildBasket(tools, playerBytes, {basket, quality, replayFlag, options, false}, outPath,
              QStringLiteral("Loading plugin..."), Routine::modScreensaver_MkSlideShow,
              Executable::kSlideShow);
}

void subGenerateScreenSaver(BuildTools& tools, const QList<browse::BasketItem>& basket,
                            const QString& templatePath, const QString& outPath, bool ask) {
  if (!MayReplace(outPath, ask, QStringLiteral("Would You Like To Replace It?"))) return;
  QByteArray player;
  shell::Trap(Routine::modScreensaver_subGenerateScreenSaver,
              [&] { player = ReadWhole(templatePath); });
  if (player.isEmpty()) return;
  const auto& saver = shell::gSetup.ScreensaverOptions;
  BuildBasket(tools, player, {basket, saver.Quality, saver.ProcessTaskBasket, std::nullopt, false},
              outPath, QStringLiteral("Loading Template..."),
              Routine::modScreensaver_subGenerateScreenSaver, Executable::kScreensaver);
}

void subMakeSingleScreensaver(BuildTools& tools, Executable what, const QString& templatePath,
                              const QString& outPath, const QString& imagePath, int16_t quality,
                              uint8_t replayFlag, bool ask) {
  if (!MayReplace(outPath, ask, QStringLiteral("Would You Like To Replace It?"))) return;
  browse::BasketItem row;
  row.Text = QFileInfo(imagePath).fileName();
  row.Tag = imagePath;
  QStringList skipped;
  const BuildEnd end = RunReported(Routine::subMakeSingleScreensaver, [&] {
    return WritePackage(tools, ReadWhole(templatePath),
                        {{row}, quality, replayFlag, std::nullopt, true}, outPath, nullptr,
                        skipped);
  });
  TellEnd(what, end, skipped, 1);
}

}  // namespace modScreensaver
