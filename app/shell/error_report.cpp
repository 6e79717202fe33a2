/*
 * Shows a modal dialog with the last trapped error, taken from the gstrError globals and
 * gintErrorLine. The user may add an email address and a description. On Send, all the fields are
 * percent-encoded into the query of a report URL and requested over HTTP. The transfer runs on a
 * worker thread while a nested event loop keeps the GUI answering. The outcome is shown in a
 * message box: no connection, sent, or not sent with a reason. The server host comes from an
 * environment variable when it is set, and from the version record otherwise.
 */
#include "app/shell/error_report.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "app/shell/errors.h"
#include "app/shell/ui_service.h"
#include "app/shell/version_record.h"
#include "platform/base/exceptions.h"
#include "platform/net/http.h"

namespace shell {
namespace {

const char* const kSentMessage =
    "Report send. Thank you very much for your time.\r\n\r\n"
    "If you had provided us with a valid email address,\r\n"
    "one of our support staff will attend to this error report,\r\n"
    "and you might get a responce from us";
const char* const kNoConnection = "No active internet connection detected on your system!";
const char* const kNotSent = "The report was not sent.";
constexpr int kTextWidth = 440;
// Narrower than kTextWidth because each value sits beside its caption in the grid.
constexpr int kValueWidth = 320;

QString Encoded(const QString& value) {
  // The encoded text holds only ASCII, so fromLatin1 loses nothing; for example, "a b&c" becomes
  // "a%20b%26c".
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The transfer runs on a worker thread while this thread keeps serving its event loop.
plat::net::HttpResponse PerformWhileResponsive(const plat::net::HttpRequest& request) {
  plat::net::HttpResponse response;
  // The worker writes response, and this thread reads it only after wait(), so the two threads
  // never use it at the same time.
  std::unique_ptr<QThread> worker(QThread::create([&] { response = plat::net::Perform(request); }));
  QEventLoop loop;
  // Connected before start, so a worker that finishes at once still ends the loop; quit runs in
  // this thread's loop.
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  // finished can be emitted before the thread has fully ended. wait() makes sure it has ended
  // before the unique_ptr deletes the QThread.
  worker->wait();
  return response;
}

// What kept a report that reached the server from arriving: its answer, or what ended the
// transfer.
std::string WhyNotSent(const plat::net::HttpResponse& response) {
  // A complete answer is reported by its status, for example "The server answered with HTTP status
  // 500". Any other failure is reported by the transfer's error text.
  if (response.answered && response.complete)
    return "The server answered with HTTP status " + std::to_string(response.status);
  return response.error;
}

QLabel* AddCaptionedValue(QGridLayout* grid, const char* name, const char* caption,
                          const char* valueName) {
  // Each call puts its caption and value one row below the pairs added before.
  const int row = grid->rowCount();
  auto* label = new QLabel(QString::fromUtf8(caption));
  label->setObjectName(QString::fromUtf8(name));
  auto* value = new QLabel;
  value->setObjectName(QString::fromUtf8(valueName));
  value->setWordWrap(true);
  value->setFixedWidth(kValueWidth);
  grid->addWidget(label, row, 0, Qt::AlignTop);
  grid->addWidget(value, row, 1);
  return value;
}

QLabel* AddText(QVBoxLayout* column, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setObjectName(QString::fromUtf8(name));
  label->setWordWrap(true);
  label->setFixedWidth(kTextWidth);
  column->addWidget(label);
  return label;
}

}  // namespace

QString BuildReportUrl(const QString& host, const ErrorReport& report) {
  // Written in this order, and only the first key lacks an "&"; the keys go in as they stand and
  // only the values are encoded.
  const std::pair<const char*, QString> fields[] = {
      {"ApplicationName=", report.applicationName},
      {"&EmailFrom=", report.email},
      {"&ApplicationVersion=", report.version},
      {"&RoutineName=", report.routine},
      {"&ErrorLineNumber=", QString::number(report.line)},
      {"&StringMessage=", report.activity},
      {"&Error=", report.errorText},
      {"&UserDescription=", report.userDescription},
  };
  QString url = QStringLiteral("http://") + host + QStringLiteral("/email/reportError.asp?");
  for (const auto& [key, value] : fields) url += QLatin1String(key) + Encoded(value);
  return url;
}

QString ErrorReportHost() {
  // qgetenv returns an empty array both when the variable is unset and when it is empty, so either
  // case uses version::kErrorReportHost.
  const QByteArray configured = qgetenv("VELMORA_ERROR_REPORT_HOST");
  return configured.isEmpty() ? QString::fromUtf8(version::kErrorReportHost)
                              : QString::fromUtf8(configured);
}

QString PlaceholderEmail() {
  // Sent as the sender address when the user leaves the email field blank.
  return QStringLiteral("anonymous@velmora.invalid");
}

bool SendReport(const QString& url, const QString& message) {
  plat::net::HttpRequest request;
  request.url = url.toStdString();
  const plat::net::HttpResponse response = PerformWhileResponsive(request);
  // Checked before any status, so an unreachable server gives the connection message and false.
  if (response.unreachable) {
    Ui().Message(QString::fromUtf8(kNoConnection), gstrApplicationName, MessageIcon::Error);
    return false;
  }
  // Only a 2xx status counts as arrived, so a 302 or 404 reply reports "not sent".
  const bool arrived = response.answered && response.status >= 200 && response.status < 300;
  if (arrived)
    Ui().Message(message, gstrApplicationName, MessageIcon::Information);
  else
    Ui().Message(QString::fromStdString(plat::WithReason(kNotSent, WhyNotSent(response))),
                 gstrApplicationName, MessageIcon::Error);
  return arrived;
}

frmErrorReport::frmErrorReport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmErrorReport"));
  setWindowTitle(QStringLiteral(" Send Error Report"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  // Empty here; subShowReport writes the program's name into it.
  lblHeading_ = AddText(column, "lblHeading", "");
  QFont headingFont = lblHeading_->font();
  headingFont.setBold(true);
  lblHeading_->setFont(headingFont);
  AddText(column, "Label4",
          "We are sorry for the incovenience. We have created an error report that you can send "
          "to us. We will treat this report as confidential and anonymous. To help us diagnose "
          "the cause of this error and improve this software, please describe what you were "
          "doing when this error occurred, and send this report to us.");
  auto* grid = new QGridLayout;
  lblApplication_ = AddCaptionedValue(grid, "Label5", "Application:", "lblApplication");
  lblTrappingString_ = AddCaptionedValue(grid, "Label6", "Trapping String:", "lblTrappingString");
  lblRoutine_ = AddCaptionedValue(grid, "Label8", "Routine:", "lblRoutine");
  lblLineNumber_ = AddCaptionedValue(grid, "Label11", "Line:", "lblLineNumber");
  lblSystemError_ = AddCaptionedValue(grid, "Label13", "System error:", "lblSystemError");
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  AddText(column, "Label2", "Your Email address [Optional, but if you want feedback, input one]");
  txtEmail_ = new QLineEdit;
  txtEmail_->setObjectName(QStringLiteral("txtEmail"));
  column->addWidget(txtEmail_);
  AddText(column, "Label1",
          "Describe the steps leading to this error as well as your system configuration. (eg. "
          "Win XP)  - [Optional]");
  txtUserDescription_ = new QPlainTextEdit;
  txtUserDescription_->setObjectName(QStringLiteral("txtUserDescription"));
  txtUserDescription_->setFixedHeight(60);
  column->addWidget(txtUserDescription_);
  AddText(column, "Label3",
          "Sending this report to us will help resolve this bug/issue in upcoming release. It "
          "should take a few seconds to submit this error report online.");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cmdSend_ = new QPushButton(QStringLiteral("&Send"));
  cmdSend_->setObjectName(QStringLiteral("cmdSend"));
  cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"));
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addWidget(cmdSend_);
  buttons->addWidget(cmdCancel_);
  column->addLayout(buttons);
  // Wrapped labels of a fixed width take the height their text needs.
  column->setSizeConstraint(QLayout::SetFixedSize);
  connect(cmdSend_, &QPushButton::clicked, this, &frmErrorReport::cmdSend_Click);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmErrorReport::cmdCancel_Click);
  // Filled once, during construction, so the dialog shows the error that was current when it was
  // built.
  subShowReport();
}

void frmErrorReport::subShowReport() {
  lblHeading_->setText(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                       QStringLiteral(" has encountered a problem"));
  lblApplication_->setText(gstrApplicationName + QLatin1Char(' ') + gstrErrorVersion);
  lblLineNumber_->setText(QString::number(gintErrorLine));
  lblRoutine_->setText(gstrErrorRoutine);
  lblSystemError_->setText(gstrErrorText);
  lblTrappingString_->setText(gstrErrorActivity);
}

ErrorReport frmErrorReport::CollectReport() const {
  const QString email = txtEmail_->text().trimmed();
  // The address is trimmed, so one made of spaces only is replaced by PlaceholderEmail.
  return ErrorReport{gstrApplicationName, email.isEmpty() ? PlaceholderEmail() : email,
                     gstrErrorVersion,    gstrErrorRoutine,
                     gintErrorLine,       gstrErrorActivity,
                     gstrErrorText,       txtUserDescription_->toPlainText()};
}

void frmErrorReport::cmdSend_Click() {
  const QString url = BuildReportUrl(ErrorReportHost(), CollectReport());
  // Hidden first, so the modal dialog is out of the way while the request runs and its message box
  // is shown.
  hide();
  SendReport(url, QString::fromUtf8(kSentMessage));
  // Accepted whatever SendReport returned; its message box has already told the user the outcome.
  accept();
}

void frmErrorReport::cmdCancel_Click() {
  // Closes the dialog without building or sending anything.
  reject();
}

}  // namespace shell
