/*
 * Tests the trapped-error path. Trap runs a routine, and when it throws it shows the report dialog
 * modally with the routine, activity, line and error text, then returns the routine type's empty
 * value. Each dialog test first queues an action through WhenReportOpens, because Trap blocks
 * until the dialog closes. ReportSending starts one loopback server per suite and points the
 * handler at it through an environment variable. It then reads back the JSON lines the server
 * logs. Message boxes go to RecordingUi instead of the screen, so each test can check what the
 * user was told.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/shell/error_report.h"
#include "app/shell/errors.h"
#include "modal_helper.h"
#include "platform/com/errorinfo.h"
#include "platform/net/http.h"
#include "recording_ui.h"
#include "support/loopback_port.h"

namespace {

using namespace shell;

// Runs act on the report dialog as soon as the handler has opened it.
void WhenReportOpens(std::function<void(QDialog*)> act) {
  // The action is queued with a zero-delay timer, so it runs only once the dialog's own event loop
  // is spinning. It must therefore be queued before the Trap call, not after.
  WhenModalOpens(std::move(act));
}

QString LabelText(QDialog* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  // A label that is absent gives a "<missing name>" text rather than a null dereference, so the
  // comparison fails and names the label.
  return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

void Click(QDialog* dialog, const char* button) {
  QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected application label begins with this name, so it is set before error handling is
    // initialised.
    QCoreApplication::setApplicationName("VelmoraJPEG2000B");
    subInitErrorHandling();
  }
  // RecordingUi registers itself as the UI service on construction and unregisters on destruction,
  // so each test's messages collect here.
  RecordingUi ui_;
};

// The lambda throws before its return, so Trap yields int's default, 0, never 7.
int TrappedRoutine() {
  return Trap(Routine::LoadPic, [] {
    SetActivity(Activity::ReadingSelectedImageFile);
    throw AppError(481, "Invalid picture");
    return 7;
  });
}

TEST_F(ErrorReportTest, TrappedErrorShowsItsFactsAndTheRoutineReturnsItsDefault) {
  // This activity is overwritten by the one the routine sets, so the report shows the latest
  // SetActivity.
  SetActivity(Activity::AddingFilesToBasket);
  // Seven lines up is the throw inside TrappedRoutine; moving either line breaks this expectation.
  const int throwLine = __LINE__ - 7;
  std::map<std::string, QString> shown;
  WhenReportOpens([&](QDialog* dialog) {
    shown["caption"] = dialog->windowTitle();
    for (const char* name : {"lblHeading", "lblApplication", "lblTrappingString", "lblRoutine",
                             "lblLineNumber", "lblSystemError", "Label4", "Label2", "Label1"})
      shown[name] = LabelText(dialog, name);
    // Cancel closes the dialog so Trap can return, and no message box follows.
    Click(dialog, "cmdCancel");
  });
  EXPECT_EQ(TrappedRoutine(), 0);
  EXPECT_EQ(shown["caption"], " Send Error Report");
  EXPECT_EQ(shown["lblHeading"], QCoreApplication::applicationFilePath().section('/', -1) +
                                     " has encountered a problem");
  EXPECT_EQ(shown["lblApplication"], "VelmoraJPEG2000B JPEG 2000 Edition 3.1.0");
  EXPECT_EQ(shown["lblTrappingString"], "Trying to read/view selected image file");
  EXPECT_EQ(shown["lblRoutine"], "LoadPic");
  EXPECT_EQ(shown["lblLineNumber"], QString::number(throwLine));
  EXPECT_EQ(shown["lblSystemError"], "481 - Invalid picture");
  EXPECT_TRUE(shown["Label4"].startsWith("We are sorry for the incovenience."));
  EXPECT_EQ(shown["Label2"], "Your Email address [Optional, but if you want feedback, input one]");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ErrorReportTest, ActivityOfAnEarlierRoutineAndAFailedControlCall) {
  // This routine ends normally and leaves its activity set; the failing routine below sets none,
  // so the report shows this one.
  Trap(Routine::FrmMain_subSetup, [] { SetActivity(Activity::SettingUpMainApplication); });
  QString routine, activity, error, line;
  WhenReportOpens([&](QDialog* dialog) {
    routine = LabelText(dialog, "lblRoutine");
    activity = LabelText(dialog, "lblTrappingString");
    error = LabelText(dialog, "lblSystemError");
    line = LabelText(dialog, "lblLineNumber");
    dialog->reject();
  });
  // For this exception the expected line is that of the Trap call itself, not of the throw further
  // down, unlike the AppError case above.
  const int callLine = __LINE__ + 1;
  const QString result = Trap(Routine::FrmMain_fncReadFile, []() -> QString {
    // 0x8000FFFF read as a signed 32-bit value is 2147549183 − 4294967296 = −2147418113, the
    // number expected in the error text.
    throw plat::com::EOleException("File not found", plat::com::HRESULT(0x8000FFFF), "", "", 0);
  });
  EXPECT_TRUE(result.isEmpty());
  EXPECT_EQ(routine, "FrmMain.fncReadFile");
  EXPECT_EQ(activity, "Setting up Main Application");
  EXPECT_EQ(error, "-2147418113 - File not found");
  EXPECT_EQ(line, QString::number(callLine));
  // The handler leaves the shown error text in this global as well.
  EXPECT_EQ(gstrErrorText, error);
}

TEST_F(ErrorReportTest, IgnoredErrorsLetTheNextStepRun) {
  std::vector<int> ran;
  // The throw is swallowed without a dialog; none is queued, so a report would block the test.
  IgnoreErrors([&] {
    ran.push_back(1);
    throw AppError(5, "first step fails");
  });
  IgnoreErrors([&] { ran.push_back(2); });
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // With nothing thrown, Trap passes the routine's value through.
  EXPECT_EQ(Trap(Routine::LoadPic, [] { return 42; }), 42);
}

// The loopback endpoint; it logs each report it receives into the scratch folder.
class ReportServer {
 public:
  explicit ReportServer(const QString& scratch) : scratch_(scratch) {
    process_.start("python3", {VELMORA_SOURCE_DIR "/tests/app_shell/report_server.py", scratch});
    // The server prints its port as its first line; port_ stays 0 if nothing arrives within the
    // wait.
    if (process_.waitForReadyRead(60000)) port_ = process_.readLine().trimmed().toInt();
  }
  ~ReportServer() {
    // The process is killed and reaped before TearDownTestSuite deletes the scratch folder it
    // writes into.
    process_.kill();
    process_.waitForFinished();
  }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // An HTTP status, or "none" for no answer at all.
  void AnswerWith(const QByteArray& answer) const {
    QFile file(scratch_ + "/status");
    if (file.open(QIODevice::WriteOnly)) file.write(answer);
  }
  // Each test starts with no logged reports and no leftover answer from an earlier case.
  void Forget() const {
    QFile::remove(scratch_ + "/reports.jsonl");
    QFile::remove(scratch_ + "/status");
  }
  QList<QJsonObject> Reports() const {
    QList<QJsonObject> reports;
    QFile log(scratch_ + "/reports.jsonl");
    if (!log.open(QIODevice::ReadOnly)) return reports;
    while (!log.atEnd()) reports.append(QJsonDocument::fromJson(log.readLine()).object());
    return reports;
  }

 private:
  QString scratch_;
  QProcess process_;
  int port_ = 0;
};

class ReportSending : public ErrorReportTest {
 protected:
  // Raises a trapped error, fills the dialog and presses button.
  void Report(const QString& email, const QString& description, const char* button) {
    // The activity is set through the global, so the report carries an ampersand, a newline and a
    // non-ASCII letter that the server must receive verbatim.
    gstrCurrentActivity = activity_;
    WhenReportOpens([=](QDialog* dialog) {
      dialog->findChild<QLineEdit*>("txtEmail")->setText(email);
      dialog->findChild<QPlainTextEdit*>("txtUserDescription")->setPlainText(description);
      Click(dialog, button);
    });
    // The routine fails with a text holding "&", "=" and "#", which checks how each value is
    // encoded in the request.
    Trap(Routine::modSaveOpenImageList_fncOpenImageBasket,
         [] { throw AppError(13, "Type mismatch & more = trouble #1"); });
  }
  static void SetUpTestSuite() {
    scratch_ = new QTemporaryDir;
    server_ = new ReportServer(scratch_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete scratch_;
  }
  void SetUp() override {
    ErrorReportTest::SetUp();
    server_->Forget();
    // Every test points at the suite's server; a test may re-point afterwards, as the server-down
    // test does.
    PointAt(server_->Host());
  }
  void PointAt(const QString& host) { qputenv("VELMORA_ERROR_REPORT_HOST", host.toUtf8()); }
  void TearDown() override { qunsetenv("VELMORA_ERROR_REPORT_HOST"); }

  const QString activity_ =
      "Read exif attribute - 'Artist' with Value 'Zoë & Ann\nx=1' and interpret it";
  static QTemporaryDir* scratch_;
  static ReportServer* server_;
};
QTemporaryDir* ReportSending::scratch_ = nullptr;
ReportServer* ReportSending::server_ = nullptr;

TEST_F(ReportSending, ServerReceivesEveryValueExactlyInOrder) {
  ASSERT_GT(server_->Host().size(), 10) << "the report server did not start";
  const QString description = "Opened a basket,\nthen a=b & c; 50% done #1\n  Łódź ";
  // The padded address arrives trimmed, as the expected EmailFrom value shows.
  Report("  someone@example.invalid  ", description, "cmdSend");

  const QList<QJsonObject> reports = server_->Reports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0]["path"].toString(), "/email/reportError.asp");
  const QJsonArray pairs = reports[0]["pairs"].toArray();
  // Order matters: the version is sent apart from the application name, and the values are
  // compared pair by pair.
  const std::vector<std::pair<QString, QString>> expected = {
      {"ApplicationName", "VelmoraJPEG2000B JPEG 2000 Edition"},
      {"EmailFrom", "someone@example.invalid"},
      {"ApplicationVersion", "3.1.0"},
      {"RoutineName", "modSaveOpenImageList.fncOpenImageBasket"},
      {"ErrorLineNumber", QString::number(gintErrorLine)},
      {"StringMessage", activity_},
      {"Error", "13 - Type mismatch & more = trouble #1"},
      {"UserDescription", description},
  };
  ASSERT_EQ(pairs.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pairs[i][0].toString(), expected[i].first);
    EXPECT_EQ(pairs[i][1].toString(), expected[i].second) << expected[i].first.toStdString();
  }
  EXPECT_GT(gintErrorLine, 0);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(ui_.messages[0].caption, gstrApplicationName);
  EXPECT_EQ(ui_.messages[0].text,
            "Report send. Thank you very much for your time.\r\n\r\n"
            "If you had provided us with a valid email address,\r\n"
            "one of our support staff will attend to this error report,\r\n"
            "and you might get a responce from us");
}

TEST_F(ReportSending, BlankEmailSendsThePlaceholderAndCancelSendsNothing) {
  // Cancel sends nothing and shows nothing, so the log stays empty before the second report.
  Report("   ", "", "cmdCancel");
  EXPECT_TRUE(server_->Reports().isEmpty());
  EXPECT_TRUE(ui_.messages.empty());

  Report("   ", "", "cmdSend");
  const QList<QJsonObject> reports = server_->Reports();
  ASSERT_EQ(reports.size(), 1);
  // A blank email is replaced by PlaceholderEmail(), and an empty description is still sent, as an
  // empty value.
  EXPECT_EQ(reports[0]["pairs"][1][1].toString(), PlaceholderEmail());
  EXPECT_EQ(reports[0]["pairs"][7][1].toString(), "");
}

TEST_F(ReportSending, ServerDownShowsTheMissingConnectionBoxOnly) {
  // Nothing listens on this port, so the connection fails and only the no-connection box appears.
  PointAt(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
  Report("", "nobody listens", "cmdSend");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "No active internet connection detected on your system!");
  EXPECT_EQ(ui_.messages[0].caption, gstrApplicationName);
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
}

// A server that answers with an error, or takes the report and never answers (its bound lowered
// here): the user is told that the report was not sent, and why.
TEST_F(ReportSending, AReportTheServerDidNotTakeIsToldAsNotSent) {
  struct Case {
    QByteArray answer;
    std::string message;
  } cases[] = {
      {"500", "The report was not sent. The server answered with HTTP status 500."},
      {"none",
       "The report was not sent. The server took the request and did not answer within 2 "
       "seconds."},
  };
  const plat::net::Timeouts saved = plat::net::DefaultTimeouts();
  // The bounds are lowered for the whole loop and restored from saved after it.
  plat::net::SetDefaultTimeouts({5, 512, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    server_->Forget();
    ui_.messages.clear();
    server_->AnswerWith(c.answer);
    Report("", "server breaks", "cmdSend");
    // In both cases the server still logs the report; only its answer differs.
    EXPECT_EQ(server_->Reports().size(), 1);
    EXPECT_EQ(ui_.messages.size(), 1u);
    // A failing ASSERT would return before the restore below, so a missing message skips the case
    // instead.
    if (ui_.messages.empty()) continue;  // the bound is restored below
    EXPECT_EQ(ui_.messages[0].text.toStdString(), c.message);
    EXPECT_EQ(ui_.messages[0].caption, gstrApplicationName);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
  }
  plat::net::SetDefaultTimeouts(saved);
}

}  // namespace
