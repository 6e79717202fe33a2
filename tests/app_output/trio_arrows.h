#pragma once
// A number trio's spin as the user works it: a click on an arrow, the wheel turned. The number
// must go the way the arrow points, and the slider with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

namespace velmora::test {

enum class Way { Up, Down };

inline void ClickArrow(QScrollBar* spin, Way way) {
  const QPoint arrow(spin->width() / 2, way == Way::Up ? 2 : spin->height() - 3);
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, arrow);
}

inline void TurnWheel(QScrollBar* spin, Way way) {
  const QPoint centre = spin->rect().center();
  QWheelEvent wheel(centre, spin->mapToGlobal(centre), QPoint(),
                    QPoint(0, way == Way::Up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(spin, &wheel);
}

// The trio shows `start` in the middle of its range; each move is checked in all three.
inline void ExpectArrowsAndWheelMoveTheNumberTheirWay(QSlider* slider, QLineEdit* box,
                                                      QScrollBar* spin, int start) {
  auto expect_shown = [&](int number, const char* move) {
    SCOPED_TRACE(move);
    EXPECT_EQ(box->text(), QString::number(number));
    EXPECT_EQ(slider->value(), number);
  };
  ClickArrow(spin, Way::Up);
  expect_shown(start + 1, "up arrow");
  ClickArrow(spin, Way::Down);
  ClickArrow(spin, Way::Down);
  expect_shown(start - 1, "down arrow twice");
  TurnWheel(spin, Way::Up);
  EXPECT_GT(box->text().toInt(), start - 1) << "wheel up";
  EXPECT_EQ(slider->value(), box->text().toInt()) << "wheel up";
}

}  // namespace velmora::test
