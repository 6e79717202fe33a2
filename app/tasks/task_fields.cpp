#include "app/tasks/task_fields.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/shell/errors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/system_colors.h"

namespace tasks {

namespace {

enum class Kind {
  Number,    // rounded as the replay converts it, within the field's range
  Flag,      // "True", "False" or a number
  Colour,    // 0x00BBGGRR, or a system colour, as signed decimal text
  FontName,  // a face name the drawing keeps whole
};

// Which records of a task read a field: all, or those whose selector parameter (an earlier field
// of the same task, checked before) reads as the test asks.
enum class Test { Always, True, False, Equals, Differs };

struct Range {
  double minimum, maximum;
};

constexpr Range kShort{std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
constexpr Range kWhole{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
constexpr Range kByte{0, std::numeric_limits<uint8_t>::max()};
constexpr Range kPositive{1, std::numeric_limits<int32_t>::max()};
// The sliders of 0 to 100: brightness and contrast beyond them the control refuses, a merge
// beyond them would be more than opaque or less than invisible.
constexpr Range kPercent{0, 100};
// The merge styles: centre, single, tile, wrap.
constexpr Range kMergeStyle{0, 3};
// The sliders of blur and sharpen; a level beyond them the control refuses.
constexpr Range kLevel{1, 10};
// A canvas margin or a frame width: the boxes' range.
constexpr Range kBorder{0, 800};
// The eight frame, mask and shadow pictures.
constexpr Range kPicture{0, 7};

// The tasks a field belongs to, one bit each: Of(tskContrast) | Of(tskBrightness).
using Tasks = uint32_t;
constexpr Tasks Of(int32_t id) {
  return Tasks{1} << id;
}

struct Field {
  Tasks tasks;
  int param;
  const char* name;
  Kind kind;
  Range range = {};
  bool optional = false;  // an empty text reads as "not given"
  int selector = 0;
  Test test = Test::Always;
  int value = 0;  // of Equals and Differs
};

constexpr Field NumberField(Tasks tasks, int param, const char* name, Range range) {
  return {tasks, param, name, Kind::Number, range};
}
constexpr Field FlagField(Tasks tasks, int param, const char* name) {
  return {tasks, param, name, Kind::Flag};
}
constexpr Field ColourField(Tasks tasks, int param, const char* name) {
  return {tasks, param, name, Kind::Colour};
}
constexpr Field Optional(Field field) {
  field.optional = true;
  return field;
}
constexpr Field When(Field field, int selector, Test test, int value = 0) {
  field.selector = selector;
  field.test = test;
  field.value = value;
  return field;
}

// Each task's fields in parameter order, a selector before the fields it decides about. Left
// out are the fields the replay makes something of whatever they hold (an orientation other than
// "0" flips vertically; a watermark picture that is gone merges nothing, as on a machine without
// it; a text position beyond the nine anchors keeps the last position; the text itself) and those
// it never reads (the zoom flags of Watermark p8 and Text p2).
constexpr Field kTaskFields[] = {
    FlagField(Of(tskRotate), 1, "resample flag"),
    NumberField(Of(tskRotate), 2, "angle", kShort),
    ColourField(Of(tskRotate), 3, "back colour"),

    FlagField(Of(tskResize), 1, "mode"),
    When(NumberField(Of(tskResize), 2, "width", kPositive), 1, Test::True),
    When(NumberField(Of(tskResize), 3, "height", kPositive), 1, Test::True),
    When(NumberField(Of(tskResize), 2, "percent", {1, kShort.maximum}), 1, Test::False),

    NumberField(Of(tskBlur) | Of(tskSharpen), 1, "amount", kLevel),

    NumberField(Of(tskContrast) | Of(tskBrightness), 1, "value", kPercent),
    FlagField(Of(tskContrast) | Of(tskBrightness), 2, "red flag"),
    FlagField(Of(tskContrast) | Of(tskBrightness), 3, "green flag"),
    FlagField(Of(tskContrast) | Of(tskBrightness), 4, "blue flag"),

    FlagField(Of(tskCrop), 1, "key-in flag"),
    When(NumberField(Of(tskCrop), 2, "shape", kShort), 1, Test::True),
    When(NumberField(Of(tskCrop), 3, "left", kWhole), 1, Test::True),
    When(NumberField(Of(tskCrop), 4, "top", kWhole), 1, Test::True),
    When(NumberField(Of(tskCrop), 5, "right", kWhole), 1, Test::True),
    When(NumberField(Of(tskCrop), 6, "bottom", kWhole), 1, Test::True),
    When(Optional(ColourField(Of(tskCrop), 7, "back colour")), 1, Test::True),
    When(NumberField(Of(tskCrop), 2, "left", kWhole), 1, Test::False),
    When(NumberField(Of(tskCrop), 3, "top", kWhole), 1, Test::False),
    When(NumberField(Of(tskCrop), 4, "right", kWhole), 1, Test::False),
    When(NumberField(Of(tskCrop), 5, "bottom", kWhole), 1, Test::False),
    When(Optional(NumberField(Of(tskCrop), 6, "viewer width", kPositive)), 1, Test::False),
    When(Optional(NumberField(Of(tskCrop), 7, "viewer height", kPositive)), 1, Test::False),

    FlagField(Of(tskWatermark), 1, "transparent flag"),
    NumberField(Of(tskWatermark), 2, "transparency", kPercent),
    NumberField(Of(tskWatermark), 3, "style", kMergeStyle),
    ColourField(Of(tskWatermark), 5, "transparent colour"),
    When(NumberField(Of(tskWatermark), 6, "viewer top", kWhole), 3, Test::Equals, 1),
    When(NumberField(Of(tskWatermark), 7, "viewer left", kWhole), 3, Test::Equals, 1),
    Optional(NumberField(Of(tskWatermark), 16, "left", kWhole)),
    Optional(NumberField(Of(tskWatermark), 17, "top", kWhole)),

    FlagField(Of(tskText), 1, "anti-alias flag"),
    FlagField(Of(tskText), 3, "transparent flag"),
    NumberField(Of(tskText), 4, "angle", kShort),
    NumberField(Of(tskText), 5, "justification", {0, 2}),
    {Of(tskText), 6, "font name", Kind::FontName},
    NumberField(Of(tskText), 7, "font size", {0, 200}),
    FlagField(Of(tskText), 8, "bold flag"),
    FlagField(Of(tskText), 9, "italic flag"),
    FlagField(Of(tskText), 10, "underline flag"),
    ColourField(Of(tskText), 11, "colour"),
    ColourField(Of(tskText), 12, "background colour"),
    NumberField(Of(tskText), 13, "orientation", kByte),
    NumberField(Of(tskText), 14, "position", kShort),
    When(NumberField(Of(tskText), 16, "left", kWhole), 14, Test::Equals, 9),
    When(NumberField(Of(tskText), 17, "top", kWhole), 14, Test::Equals, 9),

    ColourField(Of(tskCanvas), 1, "colour"),
    NumberField(Of(tskCanvas), 2, "left", kBorder),
    NumberField(Of(tskCanvas), 3, "top", kBorder),
    NumberField(Of(tskCanvas), 4, "right", kBorder),
    NumberField(Of(tskCanvas), 5, "bottom", kBorder),

    ColourField(Of(tskFrame), 1, "back colour"),
    NumberField(Of(tskFrame), 2, "style", kByte),
    When(NumberField(Of(tskFrame), 3, "picture", kPicture), 2, Test::Equals, 0),
    When(NumberField(Of(tskFrame), 4, "canvas flag", kByte), 2, Test::Equals, 0),
    When(NumberField(Of(tskFrame), 3, "width", kBorder), 2, Test::Differs, 0),

    FlagField(Of(tskMask), 1, "transparent flag"),
    NumberField(Of(tskMask), 2, "transparency", kPercent),
    NumberField(Of(tskMask), 3, "picture", kPicture),

    NumberField(Of(tskShadow), 1, "picture", kPicture),
};

// A number as the replay rounds it; nothing for a text that is no number.
std::optional<double> Rounded(const QString& text) {
  try {
    return std::nearbyint(Real(text));
  } catch (const shell::AppError&) {
    return std::nullopt;
  }
}

bool IsFlag(const QString& text) {
  try {
    (void)tasks::Flag(text);
    return true;
  } catch (const shell::AppError&) {
    return false;
  }
}

constexpr Range kColour{0, 0xFFFFFF};
// The system colours as the signed numbers their texts hold.
constexpr Range kSystemColour{kWhole.minimum, kWhole.minimum + plat::kSystemColorCount - 1};
constexpr int kLongestFontName = plat::TLogFont::kFaceNameLength - 1;

bool Within(std::optional<double> value, Range range) {
  return value && *value >= range.minimum && *value <= range.maximum;
}

bool Holds(const Field& field, const QString& text) {
  switch (field.kind) {
    case Kind::Number:
      return Within(Rounded(text), field.range);
    case Kind::Flag:
      return IsFlag(text);
    case Kind::Colour:
      return Within(Rounded(text), kColour) || Within(Rounded(text), kSystemColour);
    case Kind::FontName:
      return !text.isEmpty() && text.size() <= kLongestFontName;
  }
  return false;
}

QString FromTo(Range range) {
  return QStringLiteral("from %1 to %2")
      .arg(static_cast<int64_t>(range.minimum))
      .arg(static_cast<int64_t>(range.maximum));
}

QString Expected(const Field& field) {
  switch (field.kind) {
    case Kind::Number:
      return QStringLiteral("a number ") + FromTo(field.range);
    case Kind::Flag:
      return QStringLiteral("True, False or a number");
    case Kind::Colour:
      return QStringLiteral("a colour %1 or a system colour %2")
          .arg(FromTo(kColour), FromTo(kSystemColour));
    case Kind::FontName:
      return QStringLiteral("a font name of 1 to %1 characters").arg(kLongestFontName);
  }
  return QString();
}

// The replay reads the parameters without surrounding blanks.
QString Value(const TaskParameters& p, int param) {
  return p.Param(param).trimmed();
}

bool BelongsTo(const Field& field, int32_t id) {
  return id >= 0 && id < 32 && (field.tasks & Of(id)) != 0;
}

// Whether the record's replay reads the field. Its selector was checked already.
bool Read(const Field& field, const TaskParameters& p) {
  if (field.test == Test::Always) return true;
  const QString selector = Value(p, field.selector);
  switch (field.test) {
    case Test::True:
      return IsFlag(selector) && tasks::Flag(selector);
    case Test::False:
      return IsFlag(selector) && !tasks::Flag(selector);
    case Test::Equals:
      return Rounded(selector) == field.value;
    case Test::Differs:
      return Rounded(selector) != field.value;
    case Test::Always:
      break;
  }
  return true;
}

}  // namespace

std::optional<QString> ParameterFault(int32_t id, const TaskParameters& p) {
  for (const Field& field : kTaskFields) {
    if (!BelongsTo(field, id) || !Read(field, p)) continue;
    const QString value = Value(p, field.param);
    if ((field.optional && value.isEmpty()) || Holds(field, value)) continue;
    return QStringLiteral("the %1 %2 (p%3) %4 is not %5")
        .arg(fncTaskName(id), QLatin1String(field.name))
        .arg(field.param)
        .arg(shell::QuotedExcerpt(value), Expected(field));
  }
  return std::nullopt;
}

}  // namespace tasks
