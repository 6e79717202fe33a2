#pragma once
// Acting on a window that a modal loop shows (a dialog's exec, a wait that pumps events), from
// inside that loop.
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace velmora_test {

// Runs action on the first visible top-level widget of the given object name, or with a child
// of that name, once the event loop shows one.
inline void WhenShown(const QString& name, std::function<void(QWidget&)> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      const bool named = top->objectName() == name || top->findChild<QWidget*>(name);
      if (!top->isVisible() || !named) continue;
      timer->stop();
      timer->deleteLater();
      action(*top);
      return;
    }
  });
  timer->start();
}

}  // namespace velmora_test
