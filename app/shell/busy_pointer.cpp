#include "app/shell/busy_pointer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace shell {

namespace {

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

}  // namespace

BusyPointer::BusyPointer() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer() {
  QGuiApplication::restoreOverrideCursor();
}

InputHeldOff::InputHeldOff() {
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

bool InputHeldOff::eventFilter(QObject*, QEvent* event) {
  return IsUserInput(event->type());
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
