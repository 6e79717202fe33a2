/*
 * Holds the error globals the report dialog shows and the routines that fill them. RunTrapped
 * turns a thrown AppError or control exception into a TrappedError value. HandleTrapped then
 * either tells a refusal to the user or passes a fault to subGlobalErrorHandler, which copies the
 * version, routine, line, current activity and numbered text into the globals before showing
 * frmErrorReport modally. Routine and activity texts come from the same row lists that define the
 * enums in errors.h, so each enumerator's value indexes its own text.
 */
#include "app/shell/errors.h"

#include <QCoreApplication>
#include <array>

#include "app/shell/error_report.h"
#include "app/shell/ui_service.h"
#include "app/shell/version_record.h"
#include "platform/com/errorinfo.h"

namespace shell {

QString gstrApplicationName;
// Written by SetActivity before each risky stage and copied into gstrErrorActivity when an error
// is recorded, so a report names the last stage begun.
QString gstrCurrentActivity;
QString gstrErrorRoutine;
int16_t gintErrorLine = 0;
QString gstrErrorVersion;
QString gstrErrorActivity;
QString gstrErrorText;

namespace {

// Each row expands to its text and a comma, in the same order the header's enum expansion lists
// the names, so an enumerator cast to size_t is the index of its row.
#define VELMORA_TEXT_ROW(name, text) text,
constexpr std::array kRoutineLabels{VELMORA_ROUTINE_LABELS(VELMORA_TEXT_ROW)};
constexpr std::array kActivityTexts{VELMORA_ACTIVITY_TEXTS(VELMORA_TEXT_ROW)};
#undef VELMORA_TEXT_ROW

// Line numbers are kept in 16 bits, as the report has always shown them.
int16_t ReportLine(uint32_t line) {
  return static_cast<int16_t>(line);
}

}  // namespace

QString RoutineLabel(Routine routine) {
  return QString::fromUtf8(kRoutineLabels[static_cast<size_t>(routine)]);
}

QString ActivityText(Activity activity) {
  return QString::fromUtf8(kActivityTexts[static_cast<size_t>(activity)]);
}

void SetActivity(Activity activity) {
  gstrCurrentActivity = ActivityText(activity);
}

void subInitErrorHandling() {
  gstrApplicationName =
      QCoreApplication::applicationName() + QLatin1Char(' ') + QString::fromUtf8(version::kEdition);
}

void subGlobalErrorHandler(const QString& description, int32_t number, int16_t line,
                           const QString& routine) {
  gstrErrorVersion =
      QStringLiteral("%1.%2.%3").arg(version::kMajor).arg(version::kMinor).arg(version::kRevision);
  gstrErrorRoutine = routine;
  gintErrorLine = line;
  gstrErrorActivity = gstrCurrentActivity;
  // For example, number 91 with description "Object variable not set" gives "91 - Object variable
  // not set".
  gstrErrorText = QString::number(number) + QStringLiteral(" - ") + description;
  frmErrorReport report;
  // exec runs a local event loop and returns only once the dialog has been closed.
  report.exec();
}

std::optional<TrappedError> RunTrapped(const std::function<void()>& body, uint32_t line) {
  // Only these two exception types are caught; any other passes on to the caller of RunTrapped.
  try {
    body();
  } catch (const AppError& e) {
    // AppError carries its own line, and the dynamic_cast sets refusal only for the AppRefusal
    // subclass.
    return TrappedError{QString::fromUtf8(e.what()), e.Number(), ReportLine(e.Line()),
                        dynamic_cast<const AppRefusal*>(&e) != nullptr};
  } catch (const plat::com::EOleException& e) {
    // Control exceptions carry no line, so the caller's line stands in, and the error code becomes
    // the signed 32-bit number the report shows.
    return TrappedError{QString::fromUtf8(e.what()), static_cast<int32_t>(e.ErrorCode()),
                        ReportLine(line), plat::com::IsRefusal(e)};
  }
  return std::nullopt;
}

void TellRefusal(const QString& reason, const QString& file) {
  // For example, reason "Access denied" with file "a.jpg" gives "a.jpg", a CR-LF and then the
  // reason; with no file, or a reason that already contains "a.jpg", the reason stands alone.
  const QString text =
      file.isEmpty() || reason.contains(file) ? reason : file + QStringLiteral("\r\n") + reason;
  Ui().Message(text, QCoreApplication::applicationName(), MessageIcon::Error);
}

void HandleTrapped(const TrappedError& error, Routine routine, const QString& file) {
  if (error.refusal)
    TellRefusal(error.description, file);
  else
    subGlobalErrorHandler(error.description, error.number, error.line, RoutineLabel(routine));
}

void IgnoreErrors(const std::function<void()>& step) {
  (void)RunTrapped(step, 0);
}

}  // namespace shell
