#pragma once
// Whether the task pane shows what it holds whole: captions within their widgets, the options
// group's caption within its header, and groups within the pane's visible area.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <string>

#include "app/controls/task_pane.h"

namespace edit_test {

// Why a captioned widget would cut its caption off; empty when it shows it whole.
inline std::string Clipped(const QWidget* widget) {
  const QString name = widget->metaObject()->className();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    const int room = label->contentsRect().width() - 2 * std::max(label->margin(), 0);
    const bool fits = label->wordWrap()
                          ? label->heightForWidth(label->width()) <= label->height()
                          : label->fontMetrics().horizontalAdvance(label->text()) <= room;
    return fits ? std::string() : "label \"" + label->text().toStdString() + "\"";
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    // The chosen entry within the box's text field.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (needed <= field.width()) return {};
    return "combo box \"" + combo->currentText().toStdString() + "\" needs " +
           std::to_string(needed) + " has " + std::to_string(field.width());
  }
  const auto* button = qobject_cast<const QAbstractButton*>(widget);
  if (!button || button->text().trimmed().isEmpty()) return {};
  if (qobject_cast<const QPushButton*>(button)) {
    // The caption within the button's frame and margins (its size hint adds a least width).
    const QStyle* style = button->style();
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) +
                       2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                       2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (needed <= button->width()) return {};
    return "push button \"" + button->text().toStdString() + "\" needs " + std::to_string(needed) +
           " has " + std::to_string(button->width());
  }
  if (button->sizeHint().width() <= button->width()) return {};
  return name.toStdString() + " \"" + button->text().toStdString() + "\" needs " +
         std::to_string(button->sizeHint().width()) + " has " + std::to_string(button->width());
}

// The header caption of group `group` ends left of the header's expand button (24 pixels wide,
// 32 pixels from the pane's usable right edge), however far into the header a colour scheme
// starts it (12 pixels at most).
inline void ExpectHeaderCaptionWhole(const velmora::ucTaskPane& pane,
                                     const velmora::BarGroup& group) {
  QFont bold = pane.Font();
  bold.setBold(true);
  const int right = group.rcHeader.left + 12 + QFontMetrics(bold).horizontalAdvance(group.sCaption);
  EXPECT_LE(right, pane.UsableWidth() - 32) << group.sCaption.toStdString();
}

// `widget` lies wholly inside the pane's visible area.
inline void ExpectShownWhole(const QWidget* widget, const QWidget& pane, const std::string& what) {
  const QRect place(widget->mapTo(&pane, QPoint(0, 0)), widget->size());
  EXPECT_TRUE(pane.rect().contains(place))
      << what << " at " << place.x() << "," << place.y() << " " << place.width() << "x"
      << place.height() << " in a pane " << pane.width() << "x" << pane.height();
}

// Every captioned control that `area` shows is whole.
inline void ExpectControlsWhole(const QWidget& area, const std::string& what) {
  for (const QWidget* widget : area.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&area)) continue;
    EXPECT_EQ(Clipped(widget), "") << what;
    EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
        << what << " " << widget->metaObject()->className() << " at " << widget->x() << ","
        << widget->y() << " " << widget->width() << "x" << widget->height();
  }
}

}  // namespace edit_test
