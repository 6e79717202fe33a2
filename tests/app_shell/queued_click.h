#pragma once
// Half of a mouse click on a button, put in the queue as the window system hands it on: the
// button sees it only when the message loop next runs.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

inline void PostClickHalf(QAbstractButton* button, QEvent::Type type) {
  const QPointF at = QRectF(button->rect()).center();
  QCoreApplication::postEvent(
      button,
      new QMouseEvent(type, at, at, button->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {}));
}
