#include "app/shell/ui_service.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>

#include "app/shell/desktop_opener.h"

namespace shell {
namespace {

QMessageBox::Icon ToBoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

bool gEnding = false;

// What closing a box answers: Cancel where it has one, else No, else OK.
int ClosingAnswer(QMessageBox::StandardButtons buttons) {
  if (buttons.testFlag(QMessageBox::Cancel)) return QMessageBox::Cancel;
  if (buttons.testFlag(QMessageBox::No)) return QMessageBox::No;
  return QMessageBox::Ok;
}

// What a window manager's title bar takes beside the title: the window's icon and its buttons.
constexpr int kTitleBarRoom = 120;

// A message box sizes itself to its text; one with a short text would be narrower than its
// title, which the window manager then cuts off. The box is made as wide as the title needs.
int ShowBox(MessageIcon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons) {
  if (gEnding) return ClosingAnswer(buttons);
  QMessageBox box(ToBoxIcon(icon), caption, text, buttons);
  QFont title = box.font();
  title.setBold(true);
  const int width = QFontMetrics(title).horizontalAdvance(caption) + kTitleBarRoom;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return box.exec();
}

class DesktopUi final : public UiService {
 public:
  void Message(const QString& text, const QString& caption, MessageIcon icon) override {
    ShowBox(icon, caption, text, QMessageBox::Ok);
  }
  bool Ask(const QString& text, const QString& caption, MessageIcon icon) override {
    return ShowBox(icon, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  }
  bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon) override {
    // Escape answers No: a box with a No button makes it the escape button.
    return ShowBox(icon, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  Answer AskYesNoCancel(const QString& text, const QString& caption, MessageIcon icon) override {
    switch (
        ShowBox(icon, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes:
        return Answer::Yes;
      case QMessageBox::No:
        return Answer::No;
      default:
        return Answer::Cancel;
    }
  }
  void OpenWithShell(const QString& target) override { OpenOnDesktop(target); }
};

UiService* g_replacement = nullptr;

}  // namespace

void OpenOnDesktop(const QString& target) {
  desktop::OpenOnDesktop(target, [](const QString& text) {
    Ui().Message(text, QCoreApplication::applicationName(), MessageIcon::Exclamation);
  });
}

void SetProgramEnding(bool ending) {
  gEnding = ending;
}

bool ProgramEnding() {
  return gEnding;
}

UiService& Ui() {
  static DesktopUi desktop;
  return g_replacement ? *g_replacement : desktop;
}

void SetUiService(UiService* service) {
  g_replacement = service;
}

}  // namespace shell
