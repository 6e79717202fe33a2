#include "app/output/close_after_outputs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/ui_service.h"

namespace output {

namespace {

// A window that shows work waited for, with its Cancel: a progress window, or a dialog that stays
// up when rejected (the busy dialog).
bool IsWaitWindow(const QWidget& window) {
  return qobject_cast<const QProgressDialog*>(&window) != nullptr ||
         dynamic_cast<const shell::frmStatus*>(&window) != nullptr;
}

// The questions that wait for an answer are dismissed; a wait window ends the dismissal: it is
// no question, and rejecting it would hide the work that goes on behind it.
void DismissModalDialogs() {
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (IsWaitWindow(*dialog)) return;
    dialog->reject();
    if (dialog->isVisible()) return;
  }
}

// The close is answered at once: the windows of the work it waits for come to the front.
void RaiseWaitWindows() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && IsWaitWindow(*window)) {
      window->raise();
      window->activateWindow();
    }
}

void PressCancel() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* status = dynamic_cast<shell::frmStatus*>(window))
      if (status->isVisible() && status->cmdCancel->isEnabled()) status->cmdCancel->click();
}

class CloseWhenOutputEnds : public QObject {
 public:
  explicit CloseWhenOutputEnds(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    connect(&RunningOutput(), &OutputActivity::RunningChanged, this, [this](bool running) {
      // Queued: the output's own code is still on the stack.
      if (!running && shell::ProgramEnding())
        QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != QEvent::Close || !RunningOutput().Running())
      return false;
    event->ignore();
    shell::SetProgramEnding(true);
    if (RunningOutput().WhenWindowCloses() == AtClose::kCancelled) PressCancel();
    DismissModalDialogs();
    RaiseWaitWindows();
    return true;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CloseAfterOutputs(QWidget& window) {
  new CloseWhenOutputEnds(window);
}

}  // namespace output
