/*
 * Maps task ids to display names and task-pane keys through one table, and reaches the seventeen
 * text parameters by number through a table of member pointers. It also converts parameter texts
 * to and from numbers, flags and colours. Every parse goes through TryParseNumber, which accepts
 * only plain decimal text; text it refuses raises Type mismatch. Every integer conversion rounds
 * through RoundedInto and raises Overflow outside the target type. The red-eye helpers read p1 to
 * p4 as an ellipse and p5 to p7 as the picture it was made on.
 */
#include "app/tasks/editing_task.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "app/shell/errors.h"

namespace tasks {

namespace {

// paneKey is matched with letter case by TaskIdOfKey and lowered for the icon key. It can differ
// from name: the Negative task's key is "Invert".
struct TaskKind {
  int32_t id;
  const char* name;  // as the task lists show it
  const char* paneKey;
};

// Both KindOf and TaskIdOfKey scan this table linearly and take the first match, so ids need not
// be contiguous.
constexpr TaskKind kTaskKinds[] = {
    {tskOrientation, "Orientation", "Flip"},
    {tskRotate, "Rotate", "Rotate"},
    {tskResize, "Resize", "Resize"},
    {tskBlur, "Blur", "Blur"},
    {tskContrast, "Contrast", "Contrast"},
    {tskBrightness, "Brightness", "Brightness"},
    {tskSharpen, "Sharpen", "Sharpen"},
    {tskCrop, "Crop", "Crop"},
    {tskWatermark, "Watermark", "Watermark"},
    {tskText, "Text", "Text"},
    {tskNegative, "Negative", "Invert"},
    {tskCanvas, "Canvas", "Canvas"},
    {tskFrame, "Frame", "Frame"},
    {tskMask, "Mask", "Mask"},
    {tskShadow, "Shadow", "Shadow"},
    {tskRedEye, "Red-Eye Correction", "RedEye"},
};

const TaskKind* KindOf(int32_t id) {
  for (const TaskKind& kind : kTaskKinds)
    if (kind.id == id) return &kind;
  return nullptr;
}

// Entry n-1 points at member pN, so Param(n) picks a field without a switch. The order must match
// p1 to p17.
constexpr QString TaskParameters::*kFields[kParameterCount] = {
    &TaskParameters::p1,  &TaskParameters::p2,  &TaskParameters::p3,  &TaskParameters::p4,
    &TaskParameters::p5,  &TaskParameters::p6,  &TaskParameters::p7,  &TaskParameters::p8,
    &TaskParameters::p9,  &TaskParameters::p10, &TaskParameters::p11, &TaskParameters::p12,
    &TaskParameters::p13, &TaskParameters::p14, &TaskParameters::p15, &TaskParameters::p16,
    &TaskParameters::p17};

[[noreturn]] void TypeMismatch() {
  throw shell::AppError(kErrTypeMismatch, "Type mismatch");
}

[[noreturn]] void Overflow() {
  throw shell::AppError(kErrOverflow, "Overflow");
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Parses [blanks][sign]digits[(.|,)digits][blanks] with at least one digit; nothing else (no
// exponent, no "inf"), so a value is always finite and its text is plainly a number.
bool TryParseNumber(const QString& text, double& value) {
  // Surrounding blanks go first. The text becomes UTF-8, so any non-ASCII character fails the scan
  // below.
  std::string s = text.trimmed().toStdString();
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  size_t digits = 0;
  bool separator = false;
  for (size_t k = i; k < s.size(); ++k) {
    if (IsDigit(s[k])) {
      ++digits;
    } else if ((s[k] == '.' || s[k] == ',') && !separator) {
      separator = true;
      s[k] = '.';
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // from_chars refuses a leading "+", so it is dropped; a "-" stays.
  if (s[0] == '+') s.erase(0, 1);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A digit string too large for a double gives result_out_of_range here, so Real reports Type
  // mismatch for it, not Overflow.
  return error == std::errc() && end == s.data() + s.size();
}

template <class T>
T RoundedInto(double value) {
  // nearbyint follows the current rounding mode, by default half to even. For int16_t, 32767.4
  // gives 32767 and passes, while 32767.5 rounds to 32768 and overflows; 2.5 gives 2.
  const double rounded = std::nearbyint(value);
  if (rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max())
    Overflow();
  return static_cast<T>(rounded);
}

}  // namespace

// n runs from 1 to 17: Param(1) is p1.
QString& TaskParameters::Param(int n) {
  return this->*kFields[n - 1];
}

const QString& TaskParameters::Param(int n) const {
  return this->*kFields[n - 1];
}

QString fncTaskName(int32_t id) {
  const TaskKind* kind = KindOf(id);
  return kind ? QString::fromLatin1(kind->name) : QString();
}

// Letter case counts, so "flip" gives 0.
int32_t TaskIdOfKey(const QString& paneKey) {
  for (const TaskKind& kind : kTaskKinds)
    if (paneKey == QLatin1String(kind.paneKey)) return kind.id;
  return 0;
}

QString IconIndexOf(int32_t id) {
  const TaskKind* kind = KindOf(id);
  // For tskRedEye this gives "redeye".
  return kind ? QString::fromLatin1(kind->paneKey).toLower() : QString();
}

EditingTask NewEditingTask(int32_t id) {
  EditingTask task;
  task.Enhancement = id;
  task.IconIndex = IconIndexOf(id);
  return task;
}

QString FlagText(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString CheckText(bool ticked) {
  return ticked ? QStringLiteral("1") : QStringLiteral("0");
}

// The bits are read as signed: system colour 0x80000005 is written as "-2147483643", and Colour
// turns it back.
QString ColourText(uint32_t colour) {
  return QString::number(static_cast<int32_t>(colour));
}

QString RealText(double value) {
  // Fixed notation: the reader takes no exponent. Shortest digits that read back the same value.
  char text[400];
  // to_chars without a precision writes the shortest digits that read back as the same double,
  // with no terminating zero; the length comes from the returned pointer. 7.5 gives "7.5", 12.0
  // gives "12".
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return QString::fromLatin1(text, static_cast<int>(end - text));
}

double Real(const QString& text) {
  double value = 0;
  if (!TryParseNumber(text, value)) TypeMismatch();
  return value;
}

int32_t Whole(const QString& text) {
  return WholeOf(Real(text));
}

int16_t Short(const QString& text) {
  return ShortOf(Real(text));
}

// A non-number and an out-of-range number both become nothing, since each throws AppError.
std::optional<int16_t> TaskIdOf(const QString& text) {
  try {
    return Short(text);
  } catch (const shell::AppError&) {
    return std::nullopt;
  }
}

uint8_t Byte(const QString& text) {
  return RoundedInto<uint8_t>(Real(text));
}

int32_t WholeOf(double value) {
  return RoundedInto<int32_t>(value);
}

int16_t ShortOf(double value) {
  return RoundedInto<int16_t>(value);
}

bool Flag(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  // Text other than True or False must be a number, else Type mismatch: "0,0" is false, "-1" true.
  return Real(trimmed) != 0;
}

std::optional<QRect> RedEyeEllipse(const TaskParameters& p) {
  double left = 0, top = 0, right = 0, bottom = 0;
  // Unlike Real, a parameter that is no number gives nothing here instead of throwing.
  if (!TryParseNumber(p.p1, left) || !TryParseNumber(p.p2, top) || !TryParseNumber(p.p3, right) ||
      !TryParseNumber(p.p4, bottom))
    return std::nullopt;
  constexpr double kLargest = std::numeric_limits<int32_t>::max();
  for (double bound : {left, top, right, bottom})
    if (bound != std::trunc(bound) || bound < 0 || bound > kLargest) return std::nullopt;
  if (right < left || bottom < top) return std::nullopt;
  // Built from two points, both corners are inclusive: (10,20) to (10,20) is a 1 x 1 rectangle.
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

bool RedEyeEllipseEmpty(const TaskParameters& p) {
  // A parameter holding only blanks counts as empty.
  return p.p1.trimmed().isEmpty() && p.p2.trimmed().isEmpty() && p.p3.trimmed().isEmpty() &&
         p.p4.trimmed().isEmpty();
}

void NameRedEyePicture(TaskParameters& p, const TaskPicture& picture) {
  p.p5 = picture.path;
  // The size is written as plain decimal, and RedEyeBelongsTo compares it as text.
  p.p6 = QString::number(picture.size.width());
  p.p7 = QString::number(picture.size.height());
}

void ForgetRedEyePicture(TaskParameters& p) {
  p.p5.clear();
  p.p6.clear();
  p.p7.clear();
}

bool RedEyeNamesPicture(const TaskParameters& p) {
  return !p.p5.trimmed().isEmpty();
}

bool RedEyeBelongsTo(const TaskParameters& p, const TaskPicture& picture) {
  if (!RedEyeNamesPicture(p) || picture.path.isEmpty()) return false;
  const auto absolute = [](const QString& path) {
    // Both paths are made absolute against the current directory and cleaned, so "./x/../b.jpg"
    // and "b.jpg" match; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  };
  // The sizes are compared as trimmed text, so a p6 of "0640" does not match a width of 640.
  return absolute(p.p5.trimmed()) == absolute(picture.path) &&
         p.p6.trimmed() == QString::number(picture.size.width()) &&
         p.p7.trimmed() == QString::number(picture.size.height());
}

// Whole reads the signed range ColourText writes, and the cast restores the unsigned bits.
uint32_t Colour(const QString& text) {
  return static_cast<uint32_t>(Whole(text));
}

}  // namespace tasks
