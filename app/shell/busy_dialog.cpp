/*
 * Shows a modeless progress dialog and runs a loop under it, and the two share one cancel flag,
 * gbCancel. The Cancel button's handler sets the flag. TakeCancel first lets queued events
 * through, then reads the flag and clears it. RunWithBusyDialog clears the flag and keeps a
 * BusyDialogSession open for the run; for each item it updates the message, checks the flag and
 * the caller's stop request, and then runs the item. BusyDialogShown looks for a visible dialog of
 * this type among the top-level widgets.
 */
#include "app/shell/busy_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace shell {

// Set true by the Cancel handler; TakeCancel and RunWithBusyDialog set it back to false.
bool gbCancel = false;

namespace {

void YieldToMessageLoop() {
  // Delivers pending events, such as a Cancel click waiting in the queue, while the caller's work
  // holds the thread.
  QCoreApplication::processEvents();
}

}  // namespace

frmStatus::frmStatus(QWidget* owner)
    : QDialog(owner),
      lblStatus(new QLabel(QStringLiteral("Please wait..... your request is being processed"))),
      lblMessage(new QLabel),
      pbQueue(new QProgressBar),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"))) {
  setWindowTitle(QStringLiteral("Processing..."));
  // Modeless, so show() returns at once and the work goes on; the dialog gets its input only when
  // the work yields.
  setModal(false);
  lblMessage->setMinimumWidth(320);
  pbQueue->setTextVisible(false);
  cmdCancel->setDefault(true);
  cmdCancel->setAutoDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus);
  layout->addWidget(lblMessage);
  layout->addWidget(pbQueue);
  layout->addLayout(buttons);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// The work in flight may take seconds to finish: the dialog says at once that the press was
// taken, and a second press has nothing left to ask.
void frmStatus::cmdCancel_Click() {
  lblStatus->setText(QStringLiteral("Please wait...... cancelling operaration"));
  lblMessage->setText(QStringLiteral("Cancelling..."));
  cmdCancel->setEnabled(false);
  // repaint draws the new texts and the disabled button at once, not on some later paint event.
  repaint();
  YieldToMessageLoop();
  gbCancel = true;
}

BusyDialogSession::BusyDialogSession(QWidget* owner) : dialog_(std::make_unique<frmStatus>(owner)) {
  dialog_->show();
}

BusyDialogSession::~BusyDialogSession() {
  dialog_->hide();
}

bool BusyDialogShown() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
    return dynamic_cast<const frmStatus*>(window) != nullptr && window->isVisible();
  });
}

bool TakeCancel() {
  YieldToMessageLoop();
  if (!gbCancel) return false;
  gbCancel = false;
  return true;
}

BusyRunEnd RunWithBusyDialog(QWidget* owner, int count, const std::function<QString(int)>& itemText,
                             const std::function<void(int, frmStatus&)>& processItem,
                             const std::function<bool()>& stopRequested) {
  // A Cancel pressed after the last check of an earlier operation must not stop this one.
  gbCancel = false;
  BusyDialogSession session(owner);
  for (int i = 0; i < count; ++i) {
    session.Dialog().lblMessage->setText(itemText(i));
    // Checked before item i runs, so a Cancel found here means items i to count - 1 are never
    // processed.
    if (TakeCancel()) return BusyRunEnd::kCancelled;
    if (stopRequested && stopRequested()) return BusyRunEnd::kCancelled;
    processItem(i, session.Dialog());
  }
  // With count 3 and Cancel pressed during item 2, the loop ends and this check gives
  // kCancelledAfterLast. With count 0 nothing is checked and the result is kFinished.
  return count > 0 && TakeCancel() ? BusyRunEnd::kCancelledAfterLast : BusyRunEnd::kFinished;
}

}  // namespace shell
