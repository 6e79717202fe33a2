#pragma once
// Acts on the modal dialog a routine under test is about to run, once its event loop has started.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

inline void WhenModalOpens(std::function<void(QDialog*)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    act(dialog);
  });
}

// While it lives, closes every modal dialog that opens (the error report the global handler
// shows, say) and counts them.
class ModalCloser {
 public:
  explicit ModalCloser(int periodMs = 5) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++closed_;
        dialog->reject();
      }
    });
    timer_.start(periodMs);
  }
  int Closed() const { return closed_; }

 private:
  QTimer timer_;
  int closed_ = 0;
};

// What the message box a routine under test is about to show offers, after it was answered.
struct ShownMessageBox {
  QMessageBox::StandardButtons buttons;
  int buttonCount = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
};

// Answers the next modal message box with `answer` and records what it offered in `shown`.
inline void AnswerNextMessageBox(QMessageBox::StandardButton answer, ShownMessageBox& shown) {
  WhenModalOpens([answer, &shown](QDialog* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) {
      ADD_FAILURE() << "no message box";
      dialog->reject();
      return;
    }
    shown = {box->standardButtons(), static_cast<int>(box->buttons().size()), box->icon(),
             box->text()};
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      ADD_FAILURE() << "the message box has no button " << answer;
      box->reject();
    }
  });
}
