#include "app/output/number_trio.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QScrollBar>
#include <QSlider>

#include "app/shell/text_entry.h"

namespace output {

namespace {

// Moves the caret to the end on entry and clamps the number on leaving.
class TrioBoxFilter : public QObject {
 public:
  TrioBoxFilter(const NumberTrio& trio) : QObject(trio.text), trio_(trio) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      shell::subSelectAllText(trio_.text);
    } else if (event->type() == QEvent::FocusOut) {
      CommitTrioText(trio_);
    }
    return false;
  }

 private:
  NumberTrio trio_;
};

// The spin's arrows and wheel go the way they point: the up arrow and the wheel turned up raise
// the number, as the slider moves right. A bare scroll bar lowers its value toward its top end.
// It takes no focus, so no key reaches it.
void PointArrowsUp(QScrollBar* spin) {
  spin->setFocusPolicy(Qt::NoFocus);
  spin->setInvertedControls(false);
  QObject::connect(spin, &QAbstractSlider::actionTriggered, spin, [spin](int action) {
    using Slider = QAbstractSlider;
    const bool single =
        action == Slider::SliderSingleStepAdd || action == Slider::SliderSingleStepSub;
    const bool page = action == Slider::SliderPageStepAdd || action == Slider::SliderPageStepSub;
    if (!single && !page) return;
    const bool adds = action == Slider::SliderSingleStepAdd || action == Slider::SliderPageStepAdd;
    const int step = single ? spin->singleStep() : spin->pageStep();
    spin->setSliderPosition(spin->value() + (adds ? -step : step));
  });
}

}  // namespace

void ConnectNumberTrio(const NumberTrio& trio) {
  if (trio.slider) {
    trio.slider->setRange(trio.minimum, trio.maximum);
    QObject::connect(trio.slider, &QSlider::valueChanged, trio.text, [trio](int value) {
      trio.text->setText(QString::number(value));
      trio.spin->setValue(value);
    });
  }
  trio.spin->setRange(trio.minimum, trio.maximum);
  PointArrowsUp(trio.spin);
  QObject::connect(trio.spin, &QScrollBar::valueChanged, trio.text, [trio](int value) {
    trio.text->setText(QString::number(value));
    if (trio.slider) trio.slider->setValue(value);
  });
  QObject::connect(trio.text, &QLineEdit::textChanged, trio.text, [trio](const QString& text) {
    if (text.isEmpty()) shell::subSelectAllControlText(trio.text, trio.fallback());
  });
  shell::InstallNumericKeyFilter(trio.text, shell::kNoExtraKey);
  trio.text->installEventFilter(new TrioBoxFilter(trio));
}

void CommitTrioText(const NumberTrio& trio) {
  shell::subClampControlValue(trio.text, static_cast<int16_t>(trio.minimum),
                              static_cast<int16_t>(trio.maximum));
  trio.spin->setValue(trio.text->text().toInt());
}

void SetTrioValue(const NumberTrio& trio, int value) {
  if (trio.slider) trio.slider->setValue(value);
  trio.spin->setValue(value);
  trio.text->setText(QString::number(value));
}

}  // namespace output
