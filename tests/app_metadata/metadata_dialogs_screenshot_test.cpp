// The attribute and IPTC list dialogs as a user sees them on a real X server, each against a
// picture checked by eye: the edit dialog once with the text box and once with the date picker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/controls/month_calendar.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/iptc_list_dialogs.h"
#include "app/metadata/metadata_tables.h"
#include "app_controls/window_manager.h"
#include "app_shell/screenshot_compare.h"
#include "platform/base/datetime.h"
#include "platform/com/control_host.h"
#include "support/qstring_print.h"
#include "support/try_wait.h"

namespace {

#define GOLDEN(name) VELMORA_SOURCE_DIR "/tests/app_metadata/golden/" name

class NoPane : public metadata::IptcListPane {
 public:
  void subUpdateIPTC_Keywords(const QStringList&) override {}
  void subUpdateIPTC_Category(const QStringList&, const QString&) override {}
};

class MetadataDialogsScreenshot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ASSERT_EQ(std::system(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
    metadata::subInitMetadataTables();
  }

  velmora::ucDateTimePicker::Clock Clock() const {
    return [] { return plat::EncodeDateTime({2024, 3, 15, 14, 7, 5}); };
  }
  static void Add(QLineEdit* box, QPushButton* add, const char* text) {
    box->setText(QString::fromUtf8(text));
    QTest::mouseClick(add, Qt::LeftButton);
  }

  metadata::PaneState state_;
  NoPane pane_;
};

TEST_F(MetadataDialogsScreenshot, EditDialogWithTheTextBox) {
  state_ = {QStringLiteral("Artist"), QStringLiteral("Ann Lee"), false};
  metadata::frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  ExpectWindowMatchesGolden(dialog, GOLDEN("edit_attribute_text.png"));
}

TEST_F(MetadataDialogsScreenshot, EditDialogWithThePicker) {
  state_ = {QStringLiteral("DateTimeOriginal"), QStringLiteral("7/4/2003 1:05:09 PM"), false};
  metadata::frmExifEditAttribute dialog(state_, Clock());
  dialog.subSetup();
  ExpectWindowMatchesGolden(dialog, GOLDEN("edit_attribute_date.png"));
}

TEST_F(MetadataDialogsScreenshot, AddDialogWithATextAttributeChosen) {
  QTreeWidget lvExif;
  metadata::frmExifNewAttribute dialog(&lvExif, state_, Clock());
  dialog.subSetup();
  dialog.cmbAttribute->setCurrentIndex(4);
  emit dialog.cmbAttribute->activated(4);
  dialog.txtValue->setText(QStringLiteral("Ann Lee"));
  ExpectWindowMatchesGolden(dialog, GOLDEN("add_attribute.png"));
}

// Both attribute dialogs under a window manager, their calendars open: each calendar sits on the
// picker's bottom border, and stays there when the window manager moves the dialog.
TEST_F(MetadataDialogsScreenshot, CalendarsFollowTheirDialogsMovedByTheWindowManager) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  velmora::WindowManager openbox;
  ASSERT_TRUE(openbox.Running());
  state_ = {QStringLiteral("DateTimeOriginal"), QStringLiteral("7/4/2003 1:05:09 PM"), false};
  metadata::frmExifEditAttribute edit(state_, Clock());
  edit.subSetup();
  QTreeWidget lvExif;
  metadata::frmExifNewAttribute add(&lvExif, state_, Clock());
  add.subSetup();
  const int dateTime = add.cmbAttribute->findText(QStringLiteral("DateTimeOriginal"));
  add.cmbAttribute->setCurrentIndex(dateTime);
  emit add.cmbAttribute->activated(dateTime);
  const struct {
    metadata::AttributeDialog* dialog;
    const char* golden;
  } cases[] = {{&edit, GOLDEN("edit_attribute_calendar.png")},
               {&add, GOLDEN("add_attribute_calendar.png")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    metadata::AttributeDialog& dialog = *c.dialog;
    velmora::ucDateTimePicker& picker = *dialog.ucDateTime;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    picker.DropDown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.Panel()));
    const QPoint border = picker.mapTo(&dialog, QPoint(0, picker.height() - 1));
    const auto panelAt = [&] { return velmora::AbsolutePosition(picker.Panel()->winId()); };
    const auto expectedAt = [&] {
      const std::optional<QPoint> dialogAt = velmora::AbsolutePosition(dialog.winId());
      return dialogAt ? std::optional<QPoint>(*dialogAt + border) : std::nullopt;
    };
    VELMORA_TRY_VERIFY(panelAt().has_value() && panelAt() == expectedAt());

    const std::optional<QPoint> before = velmora::AbsolutePosition(dialog.winId());
    velmora::RunTool(QStringLiteral("xdotool"),
                     {QStringLiteral("windowmove"), QString::number(dialog.winId()),
                      QStringLiteral("420"), QStringLiteral("300")});
    VELMORA_TRY_VERIFY(velmora::AbsolutePosition(dialog.winId()) != before);
    VELMORA_TRY_VERIFY(panelAt().has_value() && panelAt() == expectedAt());
    EXPECT_TRUE(picker.DropDownOpen());

    const QRect area = dialog.frameGeometry() | picker.Panel()->frameGeometry();
    ExpectImageMatchesGolden(SettledScreenArea(dialog, area), c.golden);
    picker.CloseAll();
    dialog.hide();
  }
}

TEST_F(MetadataDialogsScreenshot, KeywordDialog) {
  metadata::frmIPTCKeywords dialog(pane_);
  for (const char* keyword : {"harbour", "fishing boats", "dawn"})
    Add(dialog.txtKeywordAdd, dialog.cmdAddKeyword, keyword);
  dialog.lstKeywords->setCurrentRow(1);
  dialog.txtKeywordAdd->setText(QStringLiteral("gulls"));
  ExpectWindowMatchesGolden(dialog, GOLDEN("iptc_keywords.png"));
}

TEST_F(MetadataDialogsScreenshot, CategoryDialog) {
  plat::com::ControlHost host;
  host.SetControl(QStringLiteral("Pictavo.ImageBox"));
  metadata::frmIPTCCategory dialog(pane_);
  dialog.subSetup(&host);
  for (const char* category : {"Travel", "Norway"})
    Add(dialog.txtSupCatAdd, dialog.cmdAddSupCat, category);
  dialog.cboUrgency->setCurrentText(QStringLiteral("3"));
  ExpectWindowMatchesGolden(dialog, GOLDEN("iptc_categories.png"));
}

// The keyword and category dialogs under a window manager, driven by the X server's own pointer
// and keyboard: after Add and after Delete, by mouse or by keyboard, the words typed next land in
// the box, and a space in them presses no button (after Delete, another entry would go). Each
// step waits for the dialog to have taken the one before.
TEST_F(MetadataDialogsScreenshot, TheTypingGoesOnInTheBoxAfterAddAndDelete) {
  velmora::WindowManager openbox;
  ASSERT_TRUE(openbox.Running());
  const auto xdotool = [](const QStringList& arguments) {
    velmora::RunTool(QStringLiteral("xdotool"), arguments);
  };
  const auto click = [&xdotool](const QWidget* widget, QPoint at) {
    const QPoint screen = widget->mapToGlobal(at);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screen.x()),
             QString::number(screen.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  const auto clickButton = [&click](const QDialog& dialog, const QString& text) {
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == text) click(button, button->rect().center());
  };
  // The window the X server sends the keys to; empty while none has them.
  const auto keyboardWindow = [] {
    return velmora::RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
        .trimmed();
  };
  const auto focusText = [] {
    const auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    return button ? button->text() : QString();
  };
  const struct {
    const char* steps;
    std::function<void(const QDialog&, const QListWidget&, const QLineEdit&)> act;
    QStringList entries;
    const char* typed;
  } ways[] = {
      {"click on Add",
       [&](const QDialog& dialog, const QListWidget& list, const QLineEdit& box) {
         xdotool({QStringLiteral("type"), QStringLiteral("reunion")});
         VELMORA_TRY_COMPARE(box.text(), QStringLiteral("reunion"));
         clickButton(dialog, QStringLiteral("Add"));
         VELMORA_TRY_COMPARE(list.count(), 5);
       },
       {"aquarium", "fish", "family", "sunset", "reunion"},
       "second cousins"},
      {"click on fish, click on Delete",
       [&](const QDialog& dialog, const QListWidget& list, const QLineEdit&) {
         click(list.viewport(), list.visualItemRect(list.item(1)).center());
         VELMORA_TRY_VERIFY(list.currentRow() == 1 && list.currentItem()->isSelected());
         clickButton(dialog, QStringLiteral("Delete"));
         VELMORA_TRY_COMPARE(list.count(), 3);
       },
       {"aquarium", "family", "sunset"},
       "sea life"},
      // Back from the box to the list, down to its second entry, on past the box and Add to
      // Delete, and a space to press it.
      {"fish and Delete by keyboard",
       [&](const QDialog&, const QListWidget& list, const QLineEdit&) {
         xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab"), QStringLiteral("Home"),
                  QStringLiteral("Down"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                  QStringLiteral("Tab")});
         VELMORA_TRY_COMPARE(focusText(), QStringLiteral("Delete"));
         EXPECT_EQ(list.currentRow(), 1);
         xdotool({QStringLiteral("key"), QStringLiteral("space")});
         VELMORA_TRY_COMPARE(list.count(), 3);
       },
       {"aquarium", "family", "sunset"},
       "sea life"},
  };
  QString closed;  // the dialog of the case before
  for (bool keywords : {true, false}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(keywords ? "Keywords, " : "Categories, ") + way.steps);
      // Once the window that had the keyboard is gone, the window manager gives it to another
      // window (its own, when none is left to take it); a click before would race with that.
      VELMORA_TRY_VERIFY(!keyboardWindow().isEmpty() && keyboardWindow() != closed);
      std::unique_ptr<metadata::IptcListDialog> dialog;
      if (keywords)
        dialog = std::make_unique<metadata::frmIPTCKeywords>(pane_);
      else
        dialog = std::make_unique<metadata::frmIPTCCategory>(pane_);
      auto* list = dialog->findChild<QListWidget*>();
      auto* box = dialog->findChild<QLineEdit*>();
      list->addItems({"aquarium", "fish", "family", "sunset"});
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kTryWaitMs));
      VELMORA_TRY_VERIFY(velmora::AbsolutePosition(dialog->winId()) ==
                         dialog->mapToGlobal(QPoint(0, 0)));
      // A click into the box, so that the window manager gives the dialog the keyboard.
      click(box, box->rect().center());
      VELMORA_TRY_VERIFY(keyboardWindow() == QString::number(dialog->winId()) &&
                         QApplication::activeWindow() == dialog.get() &&
                         QApplication::focusWidget() == box);
      way.act(*dialog, *list, *box);
      ASSERT_FALSE(HasFatalFailure());
      xdotool({QStringLiteral("type"), QString::fromUtf8(way.typed)});
      VELMORA_TRY_COMPARE(box->text(), QString::fromUtf8(way.typed));
      EXPECT_EQ(dialog->Entries(), way.entries);
      closed = QString::number(dialog->winId());
    }
  }
}

}  // namespace
