#include "app/output/close_after_outputs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include "app/output/output_services.h"
#include "app/shell/busy_dialog.h"
#include "app/shell/ui_service.h"

namespace output {

namespace {

// A dialog that stays up when rejected (the busy dialog) ends the dismissal.
void DismissModalDialogs() {
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    dialog->reject();
    if (dialog->isVisible()) return;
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
    PressCancel();
    DismissModalDialogs();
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
