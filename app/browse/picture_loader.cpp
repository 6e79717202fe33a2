#include "app/browse/picture_loader.h"

#include <QColor>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/browse/freeimage.h"
#include "app/shell/errors.h"
#include "platform/base/large_blocks.h"
#include "platform/base/rounding.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/handles.h"
#include "platform/graphics/qimage_view.h"

namespace browse {

namespace {

// Products are taken in single precision, as the ratios are.
int32_t RoundedProduct(int32_t value, float ratio) {
  return static_cast<int32_t>(std::nearbyint(static_cast<float>(value) * ratio));
}

int32_t RoundHalfEven(double value) {
  return static_cast<int32_t>(plat::RoundHalfEven(value));
}

// Types whose files carry no signature: FreeImage cannot tell them by content, so their
// extension decides.
bool HasNoSignature(const QString& extension) {
  return extension == "wbmp" || extension == "wbm";
}

bool IsMetafile(const QString& extension) {
  return extension == "emf" || extension == "wmf";
}

bool TakesQtRoute(const QString& extension) {
  static const QStringList kQtTypes = {"tiff", "tif", "gif", "jpeg", "jpg", "jpe", "png", "bmp"};
  return kQtTypes.contains(extension);
}

QString LowerExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf('.');
  return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

QImage LoadThroughFreeImage(const QString& path, ScaleMode mode, int32_t boxWidth,
                            int32_t boxHeight, uint32_t backColor, int32_t& outWidth,
                            int32_t& outHeight) {
  int32_t format = -1;
  QImage picture = fncLoadPictureFromFile(path, format);
  outWidth = picture.width();
  outHeight = picture.height();
  if (mode == kOwnSize) return picture;
  return fncScaleLoadedPicture(std::move(picture), mode, boxWidth, boxHeight, backColor);
}

// One step of LoadPic, true when it gave a picture: an overflow or an invalid picture gives
// none, so the next step runs; other errors go on to the report.
bool FallingThrough(const std::function<bool()>& step) {
  try {
    return step();
  } catch (const shell::AppError& error) {
    if (error.Number() != kOverflow && error.Number() != kInvalidPicture) throw;
    return false;
  }
}

// The report is a dialog, so a worker thread leaves it to the GUI thread.
void ReportLoadPicError(const shell::TrappedError& error) {
  const auto report = [error] {
    shell::subGlobalErrorHandler(error.description, error.number, error.line,
                                 shell::RoutineLabel(shell::Routine::LoadPic));
  };
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;  // no program to show it
  if (QThread::currentThread() == application->thread())
    report();
  else
    QMetaObject::invokeMethod(application, report, Qt::QueuedConnection);
}

QColor ColorFromBgr(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Reducing works on premultiplied colour and would make a premultiplied copy of the picture; an
// opaque 32-bit picture is the same bytes in that form, so it takes it at once. Enlarging
// weighs the colours in the form it is given, so every other picture keeps the one it had.
QImage::Format ScalingFormat(const QImage& image, QSize target) {
  const bool reduced = target.width() < image.width() && target.height() < image.height();
  return reduced && image.format() == QImage::Format_RGB32 ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_ARGB32;
}

// The reader as the loader uses it, the stored size also handed back through the out sizes;
// an invalid size when Qt cannot tell it.
QSize StoredSize(QImageReader& reader, int32_t& outWidth, int32_t& outHeight) {
  reader.setAutoTransform(false);
  const QSize stored = reader.size();
  if (!stored.isValid()) return stored;
  outWidth = stored.width();
  outHeight = stored.height();
  return stored;
}

// The 8-bit format that holds the samples of a 16-bit format; Format_Invalid for any other.
QImage::Format EightBitFormatOf(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGBX64:
      return QImage::Format_RGB32;
    case QImage::Format_RGBA64:
      return QImage::Format_ARGB32;
    case QImage::Format_RGBA64_Premultiplied:
      return QImage::Format_ARGB32_Premultiplied;
    case QImage::Format_Grayscale16:
      return QImage::Format_Grayscale8;
    default:
      return QImage::Format_Invalid;
  }
}

// The 8-bit form of a picture of 16-bit samples, each sample's high byte as it is: Qt's own
// conversion rounds, which the control's readers and the README's rule do not. Any other
// picture as it is.
QImage WithHighBytes(QImage image) {
  const QImage::Format format = EightBitFormatOf(image.format());
  if (format == QImage::Format_Invalid) return image;
  QImage narrow(image.size(), format);
  const bool grey = format == QImage::Format_Grayscale8;
  for (int y = 0; y < image.height(); ++y) {
    if (grey) {
      const auto* from = reinterpret_cast<const quint16*>(image.constScanLine(y));
      uchar* to = narrow.scanLine(y);
      for (int x = 0; x < image.width(); ++x) to[x] = static_cast<uchar>(from[x] >> 8);
      continue;
    }
    const auto* from = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(narrow.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      to[x] = qRgba(from[x].red() >> 8, from[x].green() >> 8, from[x].blue() >> 8,
                    from[x].alpha() >> 8);
  }
  return narrow;
}

// How many bytes of canvas one band of rows takes on its way into a bitmap.
constexpr int kBandBytes = 1 << 20;

}  // namespace

void fncFitSize(int32_t SourceWidth, int32_t SourceHeight, int32_t BoxWidth, int32_t BoxHeight,
                int32_t& OutWidth, int32_t& OutHeight) {
  if (SourceWidth <= BoxWidth && SourceHeight <= BoxHeight) {
    OutWidth = SourceWidth;
    OutHeight = SourceHeight;
    return;
  }
  const float widthRatio = static_cast<float>(BoxWidth) / static_cast<float>(SourceWidth);
  const float heightRatio = static_cast<float>(BoxHeight) / static_cast<float>(SourceHeight);
  if (widthRatio < heightRatio) {
    OutWidth = BoxWidth;
    OutHeight = RoundedProduct(SourceHeight, widthRatio);
  } else {
    OutWidth = RoundedProduct(SourceWidth, heightRatio);
    OutHeight = BoxHeight;
  }
}

QRect KeepAspectRect(int32_t ImageWidth, int32_t ImageHeight, int32_t BoxWidth, int32_t BoxHeight) {
  const double imageAspect = static_cast<double>(ImageWidth) / ImageHeight;
  const double boxAspect = static_cast<double>(BoxWidth) / BoxHeight;
  const int32_t width = boxAspect < imageAspect ? BoxWidth : RoundHalfEven(BoxHeight * imageAspect);
  const int32_t height =
      boxAspect < imageAspect ? RoundHalfEven(BoxWidth / imageAspect) : BoxHeight;
  return QRect(RoundHalfEven((BoxWidth - width) / 2.0), RoundHalfEven((BoxHeight - height) / 2.0),
               width, height);
}

QSize CanvasSize(QSize image, ScaleMode Mode, int32_t BoxWidth, int32_t BoxHeight) {
  if (Mode == kOwnSize) return image;
  if (Mode == kExactBox) return QSize(BoxWidth, BoxHeight);
  int32_t width = 0;
  int32_t height = 0;
  fncFitSize(image.width(), image.height(), BoxWidth, BoxHeight, width, height);
  return QSize(width, height);
}

QImage DrawOnCanvas(QImage image, QSize canvas, uint32_t BackColor, bool KeepAspect) {
  if (image.isNull() || canvas.isEmpty()) return {};
  QImage picture(canvas, QImage::Format_RGB32);
  picture.fill(ColorFromBgr(BackColor));
  const QRect target =
      KeepAspect ? KeepAspectRect(image.width(), image.height(), canvas.width(), canvas.height())
                 : QRect(QPoint(0, 0), canvas);
  // Smooth scaling needs full colour: palette and bilevel images are widened first. A picture
  // handed over whole is widened in place where it can be (32-bit colour can), so that a picture
  // of hundreds of megapixels is not held twice.
  image = WithHighBytes(std::move(image));
  image.convertTo(ScalingFormat(image, target.size()));
  const QImage scaled =
      image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&picture);
  painter.drawImage(target.topLeft(), scaled);
  painter.end();
  return picture;
}

QImage ReadFilePage(const QString& Path, int page, uint32_t BackColor) {
  QImageReader reader(Path);
  reader.setAutoTransform(false);
  if (page < 1 || !reader.jumpToImage(page - 1)) return {};
  QImage image = reader.read();
  const QSize size = image.size();
  return DrawOnCanvas(std::move(image), size, BackColor, false);
}

QImage fncLoadScaledPicture(const QString& Path, ScaleMode Mode, int32_t BoxWidth,
                            int32_t BoxHeight, uint32_t BackColor, bool KeepAspect,
                            int32_t& OutWidth, int32_t& OutHeight) {
  QImageReader reader(Path);
  const QSize stored = StoredSize(reader, OutWidth, OutHeight);
  if (!stored.isValid()) return {};
  const QSize canvas = CanvasSize(stored, Mode, BoxWidth, BoxHeight);
  if (canvas.isEmpty()) return {};
  const QSize drawn =
      KeepAspect
          ? KeepAspectRect(stored.width(), stored.height(), canvas.width(), canvas.height()).size()
          : canvas;
  // JPEG decodes at reduced scale, far less work for a small box. Other readers scale after
  // decoding, and bilevel images lose their colours that way, so they are left to the smooth
  // scaling below.
  if (reader.format() == "jpeg" && drawn.width() < stored.width() &&
      drawn.height() < stored.height())
    reader.setScaledSize(drawn);
  return DrawOnCanvas(reader.read(), canvas, BackColor, KeepAspect);
}

QImage fncScaleLoadedPicture(QImage Picture, ScaleMode Mode, int32_t BoxWidth, int32_t BoxHeight,
                             uint32_t BackColor) {
  if (Picture.isNull()) return {};
  const QSize canvas = CanvasSize(Picture.size(), Mode, BoxWidth, BoxHeight);
  return DrawOnCanvas(std::move(Picture), canvas, BackColor, true);
}

QImage fncScalePicture(uint32_t Handle, int32_t SourceWidth, int32_t SourceHeight,
                       int32_t HandleType, int32_t BoxWidth, int32_t BoxHeight, ScaleMode Mode,
                       uint32_t BackColor, bool KeepAspect) {
  if (HandleType != kBitmapHandle) return {};
  const std::shared_ptr<plat::TBitmap> bitmap = plat::BitmapOfHandle(Handle);
  if (!bitmap) return {};
  return DrawOnCanvas(plat::ToQImage(*bitmap),
                      CanvasSize(QSize(SourceWidth, SourceHeight), Mode, BoxWidth, BoxHeight),
                      BackColor, KeepAspect);
}

namespace {

// The routes of LoadPic in turn, each step saying whether it gave a picture: Qt's readers for
// their types and metafiles, FreeImage for the rest and whenever Qt gives nothing.
void TryRoutes(const QString& path, const std::function<bool()>& qtStep,
               const std::function<void()>& freeImageStep) {
  const QString extension = LowerExtension(path);
  const bool metafile = IsMetafile(extension);
  const std::optional<shell::TrappedError> error = shell::RunTrapped(
      [&] {
        if (!metafile && !HasNoSignature(extension) && FileTypeByContent(path) < 0) return;
        bool read = false;
        if (metafile || TakesQtRoute(extension)) read = FallingThrough([&] { return qtStep(); });
        if (!read)
          FallingThrough([&] {
            freeImageStep();
            return true;
          });
      },
      __LINE__);
  if (error) ReportLoadPicError(*error);
}

}  // namespace

QImage LoadPic(const QString& Path, ScaleMode Mode, int32_t MaxWidth, int32_t MaxHeight,
               uint32_t BackColor, int32_t& OutWidth, int32_t& OutHeight,
               const QtLoadRoute& QtRoute) {
  QImage picture;
  TryRoutes(
      Path,
      [&] {
        picture = QtRoute(Path, Mode, MaxWidth, MaxHeight, BackColor, true, OutWidth, OutHeight);
        return !picture.isNull();
      },
      [&] {
        picture =
            LoadThroughFreeImage(Path, Mode, MaxWidth, MaxHeight, BackColor, OutWidth, OutHeight);
      });
  return picture;
}

QImage fncReadPicture(const QString& Path, int32_t& OutWidth, int32_t& OutHeight) {
  QImageReader reader(Path);
  const QSize stored = StoredSize(reader, OutWidth, OutHeight);
  if (!stored.isValid() || stored.isEmpty()) return {};
  return reader.read();
}

namespace {

// The bitmap FromQImage gives of the image drawn on a canvas of the background by DrawOnCanvas.
plat::TBitmap BitmapOnBackground(QImage image, QSize canvas, uint32_t BackColor) {
  if (image.isNull() || canvas.isEmpty()) return {};
  // At its own size the picture covers the whole canvas and is not scaled, so each pixel is
  // drawn on the background alone and a band of rows gives the same colours as the whole.
  if (image.size() != canvas || image.devicePixelRatio() != 1.0)
    return plat::FromQImage(DrawOnCanvas(std::move(image), canvas, BackColor, true));
  const int width = image.width();
  const int bandRows = std::max(1, kBandBytes / (4 * width));
  plat::TBitmap bitmap(0, 0, plat::TPixelFormat::pf24bit);
  bitmap.SetSizeForDecoding(width, image.height());
  // Rows drawn go back to the system only from an image held here alone.
  const bool owned = image.isDetached();
  const uchar* released = image.constBits();
  for (int top = 0; top < image.height(); top += bandRows) {
    const int rows = std::min(bandRows, image.height() - top);
    const QImage band =
        DrawOnCanvas(image.copy(0, top, width, rows), QSize(width, rows), BackColor, true)
            .convertToFormat(QImage::Format_BGR888);
    for (int y = 0; y < rows; ++y)
      std::memcpy(bitmap.ScanLine(top + y), band.constScanLine(y), 3 * static_cast<size_t>(width));
    if (!owned) continue;
    const uchar* drawnTo = image.constScanLine(top + rows - 1) + image.bytesPerLine();
    plat::ReleaseWholePages(released, drawnTo);
    released = drawnTo;
  }
  return bitmap;
}

}  // namespace

plat::TBitmap LoadOwnSizeBitmap(const QString& Path, uint32_t BackColor, int32_t& OutWidth,
                                int32_t& OutHeight, const QtReadRoute& QtRoute) {
  QImage picture;
  FiBitmap colour;
  TryRoutes(
      Path,
      [&] {
        picture = QtRoute(Path, OutWidth, OutHeight);
        return !picture.isNull();
      },
      [&] {
        int32_t format = -1;
        colour = fncLoadFullColorBitmap(Path, format);
        const QSize stored = fncBitmapSize(colour.get());
        OutWidth = stored.width();
        OutHeight = stored.height();
      });
  if (colour) return fncFullColorToBitmap(std::move(colour));
  return BitmapOnBackground(std::move(picture), QSize(OutWidth, OutHeight), BackColor);
}

QString NoPixelsReason(int32_t Width, int32_t Height) {
  return QStringLiteral("the picture has no pixels (%1 x %2)").arg(Width).arg(Height);
}

}  // namespace browse
