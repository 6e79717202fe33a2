/*
 * Puts data on and takes data from the GUI application's clipboard for callers that work with
 * numbered formats and handles. Named formats get numbers from one process-wide table guarded by a
 * mutex. Each number maps back to a name, and each name to a MIME type under which the bytes
 * travel in a QMimeData. Each write copies every format the clipboard already holds into a new
 * QMimeData and adds one more, so successive SetClipboardData calls build up content until
 * EmptyClipboard clears it. Reads first ask ClipboardOwnerAnswers whether the holder responds, and
 * throw EClipboardError instead of letting Qt wait when it does not.
 */
#include "platform/graphics/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/clipboard_owner.h"
#include "platform/graphics/qimage_view.h"

namespace plat {

namespace {

// Both directions of the registry, kept in step under one lock: numbers gives a name's format,
// names gives a format's name.
struct FormatTable {
  std::mutex lock;
  std::map<std::string, uint16_t> numbers;
  std::map<uint16_t, std::string> names;
};

// A function-local static, so the table is built on first use whatever the order of static
// initialisation, and its construction is thread-safe.
FormatTable& Formats() {
  static FormatTable table;
  return table;
}

// Formats other programs know travel under their MIME type; the rest under Qt's name for a
// registered format.
QString MimeTypeOf(const std::string& name) {
  // Only this one name maps to a standard type; every other name gets the wrapper form.
  if (name == "GIF Image") return QStringLiteral("image/gif");
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
      .arg(QString::fromStdString(name));
}

QClipboard* SystemClipboard() {
  // Null when there is no application object, or it is not a QGuiApplication; every caller then
  // reports failure or nothing found.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

// A copy of what the clipboard holds now, to add one more format to.
std::unique_ptr<QMimeData> CurrentContent(QClipboard& clipboard) {
  // Copying every format with its data is what lets a new format be added beside the others
  // instead of replacing them.
  auto copy = std::make_unique<QMimeData>();
  if (const QMimeData* now = clipboard.mimeData())
    for (const QString& format : now->formats()) copy->setData(format, now->data(format));
  return copy;
}

// A few seconds: the time a user waits for a paste before thinking the program hangs.
constexpr std::chrono::seconds kOwnerAnswerBound{3};

// The clipboard, once it is known that whoever holds it answers.
const QMimeData* AnsweredContent(QClipboard& clipboard) {
  // The check runs before mimeData(), so a holder that is silent costs one bounded wait rather
  // than Qt's repeated waits.
  if (!ClipboardOwnerAnswers(kOwnerAnswerBound))
    throw EClipboardError(
        "The clipboard cannot be read: the program holding it did not answer within " +
        std::to_string(kOwnerAnswerBound.count()) + " seconds");
  return clipboard.mimeData();
}

THandle BitmapHandleOf(const QImage& image) {
  // The conversion gives three bytes a pixel in red, green, blue order whatever the source format;
  // the loop swaps the outer bytes into the bitmap's blue, green, red order. For example, a pure
  // red pixel read as 255 0 0 is written as 0 0 255.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  TBitmap bitmap(rgb.width(), rgb.height(), TPixelFormat::pf24bit);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* in = rgb.constScanLine(y);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      out[x * 3] = in[x * 3 + 2];
      out[x * 3 + 1] = in[x * 3 + 1];
      out[x * 3 + 2] = in[x * 3];
    }
  }
  return NewBitmapHandle(bitmap);
}

}  // namespace

uint16_t RegisterClipboardFormat(const std::string& name) {
  FormatTable& table = Formats();
  std::lock_guard guard(table.lock);
  auto found = table.numbers.find(name);
  if (found != table.numbers.end()) return found->second;
  // Numbers count up from 0xC000 in order of first registration: the first name gets 0xC000, the
  // second 0xC001. A name registered again returns its first number without growing the table.
  const auto number = static_cast<uint16_t>(0xC000 + table.numbers.size());
  table.numbers.emplace(name, number);
  table.names.emplace(number, name);
  return number;
}

std::string ClipboardFormatName(uint16_t format) {
  FormatTable& table = Formats();
  std::lock_guard guard(table.lock);
  auto found = table.names.find(format);
  // CF_BITMAP is never entered in the table, so it yields the empty string, which callers treat as
  // an unregistered format.
  return found == table.names.end() ? std::string() : found->second;
}

bool EmptyClipboard() {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  clipboard->clear();
  return true;
}

bool SetClipboardData(uint16_t format, THandle data) {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  std::unique_ptr<QMimeData> content = CurrentContent(*clipboard);
  // Bitmaps go through Qt's image slot rather than a named MIME type.
  if (format == CF_BITMAP) {
    std::shared_ptr<TBitmap> bitmap = BitmapOfHandle(data);
    if (!bitmap) return false;
    content->setImageData(ToQImage(*bitmap));
    // The clipboard takes ownership of the QMimeData, hence release(). The caller's handle is
    // freed only after this point, and every earlier return leaves it untouched.
    clipboard->setMimeData(content.release());
    DeleteBitmapHandle(data);
    return true;
  }
  const std::string name = ClipboardFormatName(format);
  std::shared_ptr<TMemoryBlock> block = MemoryOfHandle(data);
  if (name.empty() || !block) return false;
  content->setData(MimeTypeOf(name), QByteArray(reinterpret_cast<const char*>(block->data()),
                                                static_cast<qsizetype>(block->size())));
  clipboard->setMimeData(content.release());
  FreeMemoryHandle(data);
  return true;
}

THandle GetClipboardData(uint16_t format) {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* content = clipboard ? AnsweredContent(*clipboard) : nullptr;
  // Having no clipboard and having no data on it both give 0.
  if (!content) return 0;
  if (format == CF_BITMAP)
    return content->hasImage() ? BitmapHandleOf(qvariant_cast<QImage>(content->imageData())) : 0;
  const std::string name = ClipboardFormatName(format);
  if (name.empty() || !content->hasFormat(MimeTypeOf(name))) return 0;
  const QByteArray bytes = content->data(MimeTypeOf(name));
  const THandle handle = NewMemoryHandle(bytes.size());
  // An empty payload still yields a handle of size zero; skipping the copy means no empty buffer
  // is touched.
  if (!bytes.isEmpty()) std::memcpy(MemoryOfHandle(handle)->data(), bytes.data(), bytes.size());
  return handle;
}

QImage ClipboardImage() {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* content = clipboard ? AnsweredContent(*clipboard) : nullptr;
  // A null QImage results both when there is no clipboard and when imageData() holds no image.
  return content ? qvariant_cast<QImage>(content->imageData()) : QImage();
}

}  // namespace plat
