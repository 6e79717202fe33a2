// The parameter texts of recorded tasks, as a task basket file brings them: every conversion
// either gives a value or raises one of its two errors, and a number read back from the text
// the preview writes for it is the same number; a red-eye ellipse read from them lies on an image;
// the check of a record's values answers for every task without an error, in a short text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QString>

#include "app/shell/errors.h"
#include "app/tasks/editing_task.h"
#include "app/tasks/task_fields.h"

namespace {

template <class Conversion>
void Convert(Conversion&& conversion) {
  try {
    conversion();
  } catch (const shell::AppError& e) {
    if (e.Number() != tasks::kErrTypeMismatch && e.Number() != tasks::kErrOverflow) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Convert([&] {
    const double value = tasks::Real(text);
    if (!std::isfinite(value) || tasks::Real(tasks::RealText(value)) != value) std::abort();
    const int32_t whole = tasks::Whole(text);
    if (whole != static_cast<int32_t>(std::nearbyint(value))) std::abort();
  });
  Convert([&] { (void)tasks::Short(text); });
  Convert([&] { (void)tasks::Byte(text); });
  Convert([&] { (void)tasks::Flag(text); });
  // A red-eye ellipse read from the text in every bound: one on the image or none.
  tasks::TaskParameters eye;
  eye.p1 = eye.p2 = text;
  eye.p3 = eye.p4 = QStringLiteral("2147483647");
  if (const std::optional<QRect> ellipse = tasks::RedEyeEllipse(eye)) {
    if (ellipse->left() < 0 || ellipse->top() < 0) std::abort();
    if (ellipse->right() < ellipse->left() || ellipse->bottom() < ellipse->top()) std::abort();
    if (ellipse->left() != tasks::Whole(text)) std::abort();
  }
  // The text in every field, and in every field but the first (which selects what the rest mean).
  for (const bool selector : {true, false}) {
    tasks::TaskParameters p;
    for (int n = 1; n <= tasks::kParameterCount; ++n) p.Param(n) = text;
    if (!selector) p.p1 = QStringLiteral("True");
    for (int32_t id = tasks::tskOrientation; id <= tasks::tskRedEye; ++id) {
      const std::optional<QString> fault = tasks::ParameterFault(id, p);
      if (fault && fault->size() > 300) std::abort();
    }
  }
  return 0;
}
