#include "app/shell/busy_pointer.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "app/shell/busy_dialog.h"

namespace shell {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      return true;
    default:
      return false;
  }
}

bool InBusyDialog(QObject* watched) {
  if (auto* widget = qobject_cast<QWidget*>(watched))
    return dynamic_cast<frmStatus*>(widget->window()) != nullptr;
  if (auto* window = qobject_cast<QWindow*>(watched))
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == window) return dynamic_cast<frmStatus*>(top) != nullptr;
  return false;
}

BusyPointer::BusyPointer() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer() {
  QGuiApplication::restoreOverrideCursor();
}

InputHeldOff::InputHeldOff() : loopLevel_(QThread::currentThread()->loopLevel()) {
  QCoreApplication::instance()->installEventFilter(this);
  // The window system gets the owner's waiting pointer now, not once the thread is free again.
  // Input already waiting came in while the work leading here ran: it is dropped as well.
  QGuiApplication::sync();
}

InputHeldOff::~InputHeldOff() {
  // What the window system queued while the thread was held up is delivered now, through the
  // filter, which drops the input among it.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(this);
}

// The busy dialog's Cancel is meant for the work holding the thread up: a press on it is kept,
// or the work it asks to stop would never hear of it. A box opened since waits in an event loop
// of its own for an answer that only input gives.
bool InputHeldOff::eventFilter(QObject* watched, QEvent* event) {
  return IsUserInput(event->type()) && !InBusyDialog(watched) &&
         QThread::currentThread()->loopLevel() <= loopLevel_;
}

BusyWork::BusyWork() {
  sincePainted_.start();
}

void BusyWork::KeepPainted() {
  constexpr qint64 kPaintEveryMs = 100;
  if (sincePainted_.elapsed() < kPaintEveryMs) return;
  QCoreApplication::processEvents();
  sincePainted_.restart();
}

}  // namespace shell
