#pragma once
// The waiting pointer while the GUI thread works, and the user's input that arrives meanwhile.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

namespace shell {

// Whether events of this type are the user's input: the pointer, the keyboard and what they make.
bool IsUserInput(QEvent::Type type);
// Whether watched is the busy dialog, one of its widgets, or its window on the screen, which the
// window system's input reaches first.
bool InBusyDialog(QObject* watched);

// Shows the waiting pointer over the whole program for its lifetime.
class BusyPointer {
 public:
  BusyPointer();
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// While the GUI thread is held up (a large picture loading), the window system queues the
// user's clicks and keys; handed on afterwards, each would act on whatever lies under the
// pointer by then. When it ends, the input that came in meanwhile is taken from the queue and
// discarded, except the busy dialog's (its Cancel asks the work to stop); other events go on as
// usual. A window that waits for its answer in an event loop of its own meanwhile (a message
// posted before, shown while the queue is taken) gets its input. Its owner shows the waiting
// pointer (BusyPointer).
class InputHeldOff final : public QObject {
 public:
  InputHeldOff();
  ~InputHeldOff() override;
  InputHeldOff(const InputHeldOff&) = delete;
  InputHeldOff& operator=(const InputHeldOff&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The event loops running when the input was held off.
  const int loopLevel_;
};

// Work on the GUI thread that may take seconds: the waiting pointer shows over the program, the
// user's input is held off, and the window goes on painting, as KeepPainted, called from the
// work's loop, lets the other events through every tenth of a second.
class BusyWork {
 public:
  BusyWork();
  void KeepPainted();

 private:
  BusyPointer pointer_;
  InputHeldOff heldOff_;
  QElapsedTimer sincePainted_;
};

}  // namespace shell
