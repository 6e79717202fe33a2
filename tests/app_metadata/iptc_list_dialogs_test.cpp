// The IPTC keyword and category editors filled from a real ImageBox over files exiftool wrote,
// handing their lists to a pane that records what it gets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

#include "app/metadata/iptc_list_dialogs.h"
#include "app_metadata/control_fixture.h"
#include "app_shell/recording_ui.h"
#include "support/qstring_print.h"

namespace {

using metadata::frmIPTCCategory;
using metadata::frmIPTCKeywords;
using metadata::IptcListDialog;

// Stands in for the pane the dialogs hand their lists to. Each override stores what it got, so a
// test can tell a call that never came (nullopt) from a call that handed back an empty list.
class RecordingPane : public metadata::IptcListPane {
 public:
  void subUpdateIPTC_Keywords(const QStringList& list) override { keywords = list; }
  void subUpdateIPTC_Category(const QStringList& list, const QString& urgency) override {
    categories = {list, urgency};
  }
  std::optional<QStringList> keywords;
  std::optional<std::pair<QStringList, QString>> categories;
};

// The texts of the list's rows in row order, so each comparison checks the order as well as the
// entries.
QStringList Entries(const QListWidget* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  return entries;
}

// SetUp makes two JPEGs in the fixture's folder. tagged.jpg gets three keywords (one with a
// space), two supplemental categories and urgency 3. plain.jpg gets no IPTC at all.
class IptcListDialogs : public MetadataControlTest {
 protected:
  void SetUp() override {
    MetadataControlTest::SetUp();
    const std::string tagged = Path("tagged.jpg").toStdString();
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue " + tagged).c_str()), 0);
    // Each repeated -IPTC:Keywords= adds one more dataset in the order given. The keyword test
    // expects that same order back in the list.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -IPTC:Keywords=harbour "
                           "'-IPTC:Keywords=fishing boats' -IPTC:Keywords=dawn "
                           "-IPTC:SupplementalCategories=Travel "
                           "-IPTC:SupplementalCategories=Norway -IPTC:Urgency=3 " +
                           tagged)
                              .c_str()),
              0);
    const std::string plain = Path("plain.jpg").toStdString();
    ASSERT_EQ(std::system(("convert -size 64x48 xc:gray " + plain).c_str()), 0);
  }
  // The dialogs read their entries from this ImageBox in subSetup, so a test loads the file before
  // it calls subSetup.
  void Load(const char* name) { Box().LoadFromFile(Path(name).toStdString()); }
  // Fills the box and clicks its add button, the way a user adds an entry.
  void Add(QLineEdit* box, QPushButton* add, const QString& text) {
    box->setText(text);
    QTest::mouseClick(add, Qt::LeftButton);
  }

  // Each dialog takes this pane by reference in its constructor. As a fixture member it outlives
  // the dialogs the tests make.
  RecordingPane pane_;
};

TEST_F(IptcListDialogs, KeywordsAreListedInTheFilesOrderAndEditedAsTyped) {
  Load("tagged.jpg");
  frmIPTCKeywords dialog(pane_);
  dialog.subSetup(&host_);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Keywords"));
  EXPECT_EQ(Entries(dialog.lstKeywords), (QStringList{"harbour", "fishing boats", "dawn"}));
  // Twice the same, blanks only, and an empty box that adds nothing.
  Add(dialog.txtKeywordAdd, dialog.cmdAddKeyword, QStringLiteral("dawn"));
  // An accepted add clears the box.
  EXPECT_TRUE(dialog.txtKeywordAdd->text().isEmpty());
  Add(dialog.txtKeywordAdd, dialog.cmdAddKeyword, QStringLiteral("dawn"));
  Add(dialog.txtKeywordAdd, dialog.cmdAddKeyword, QStringLiteral("   "));
  Add(dialog.txtKeywordAdd, dialog.cmdAddKeyword, QString());
  // Three entries from the file plus three accepted adds make six. Duplicates and blank text are
  // kept as typed, and the empty text adds nothing.
  EXPECT_EQ(Entries(dialog.lstKeywords),
            (QStringList{"harbour", "fishing boats", "dawn", "dawn", "dawn", "   "}));
  // Delete removes the selected entry, and nothing without a selection.
  dialog.lstKeywords->clearSelection();
  // Clearing the current row as well as the selection leaves Delete with nothing to act on.
  dialog.lstKeywords->setCurrentRow(-1);
  QTest::mouseClick(dialog.cmdDelKeyword, Qt::LeftButton);
  EXPECT_EQ(dialog.lstKeywords->count(), 6);
  // Row 1 is "fishing boats", so the list handed back lacks it.
  dialog.lstKeywords->setCurrentRow(1);
  QTest::mouseClick(dialog.cmdDelKeyword, Qt::LeftButton);
  // Deleting changes only the dialog's list; the pane hears of it only on OK.
  EXPECT_FALSE(pane_.keywords);
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  ASSERT_TRUE(pane_.keywords);
  EXPECT_EQ(*pane_.keywords, (QStringList{"harbour", "dawn", "dawn", "dawn", "   "}));
  EXPECT_FALSE(pane_.categories);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

TEST_F(IptcListDialogs, CategoriesAndUrgencyAreListedAndHandedBackTogether) {
  Load("tagged.jpg");
  frmIPTCCategory dialog(pane_);
  dialog.subSetup(&host_);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Supplementaty Categories"));
  EXPECT_EQ(Entries(dialog.lstSupCats), (QStringList{"Travel", "Norway"}));
  QStringList urgencies;
  for (int i = 0; i < dialog.cboUrgency->count(); ++i) urgencies << dialog.cboUrgency->itemText(i);
  // Eight numbered urgencies then "None", nine in all. The file's urgency 3 selects "3".
  EXPECT_EQ(urgencies, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "None"}));
  EXPECT_EQ(dialog.cboUrgency->currentText(), QStringLiteral("3"));
  // " Fjords " keeps its spaces. It is appended after "Norway" once row 0, "Travel", is deleted.
  Add(dialog.txtSupCatAdd, dialog.cmdAddSupCat, QStringLiteral(" Fjords "));
  dialog.lstSupCats->setCurrentRow(0);
  QTest::mouseClick(dialog.cmdDelSupCat, Qt::LeftButton);
  dialog.cboUrgency->setCurrentText(QStringLiteral("None"));
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  ASSERT_TRUE(pane_.categories);
  EXPECT_EQ(pane_.categories->first, (QStringList{"Norway", " Fjords "}));
  // The urgency is handed back as the combo's text, "None" included.
  EXPECT_EQ(pane_.categories->second, QStringLiteral("None"));
  EXPECT_FALSE(pane_.keywords);
}

// An entry longer than its dataset takes is refused by the field's name and limit and stays in
// the box to be shortened; an entry at the limit is added.
TEST_F(IptcListDialogs, AnEntryLongerThanItsDatasetIsRefusedByNameAndKeptInTheBox) {
  // Collects the messages the dialogs raise instead of showing them. It is cleared per case, so
  // each case counts its own.
  RecordingUi ui;
  Load("tagged.jpg");
  frmIPTCKeywords keywords(pane_);
  keywords.subSetup(&host_);
  frmIPTCCategory categories(pane_);
  categories.subSetup(&host_);
  struct Case {
    QListWidget* list;
    QLineEdit* box;
    QPushButton* add;
    const char* field;
    int limit;
  };
  // Keywords take at most 64 characters, supplemental categories at most 32.
  const Case cases[] = {
      {keywords.lstKeywords, keywords.txtKeywordAdd, keywords.cmdAddKeyword, "Keywords", 64},
      {categories.lstSupCats, categories.txtSupCatAdd, categories.cmdAddSupCat,
       "Supplemental Categories", 32},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    const QStringList before = Entries(c.list);
    // One character over the limit: 65 'k's for keywords, 33 for categories.
    const QString tooLong(c.limit + 1, QLatin1Char('k'));
    Add(c.box, c.add, tooLong);
    EXPECT_EQ(Entries(c.list), before) << c.field;
    EXPECT_EQ(c.box->text(), tooLong) << c.field;
    ASSERT_EQ(ui.messages.size(), 1u) << c.field;
    const QString& said = ui.messages[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.field))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("at most %1 ").arg(c.limit))) << said.toStdString();
    // Exactly the limit is accepted, and no second message follows.
    Add(c.box, c.add, QString(c.limit, QLatin1Char('k')));
    EXPECT_EQ(Entries(c.list), before + QStringList{QString(c.limit, QLatin1Char('k'))}) << c.field;
    EXPECT_TRUE(c.box->text().isEmpty()) << c.field;
    EXPECT_EQ(ui.messages.size(), 1u) << c.field;
  }
}

// What the user types as soon as a dialog opens goes into its box: Enter adds it, and OK keeps
// what was typed but not yet added. An entry OK cannot take keeps the dialog open with its text.
TEST_F(IptcListDialogs, WhatIsTypedAtOnceIsAddedByEnterAndKeptByOk) {
  RecordingUi ui;
  Load("tagged.jpg");
  frmIPTCKeywords keywords(pane_);
  keywords.subSetup(&host_);
  frmIPTCCategory categories(pane_);
  categories.subSetup(&host_);
  struct Case {
    IptcListDialog* dialog;
    QListWidget* list;
    QLineEdit* box;
    int limit;
    // For categories only the list is compared, so both cases check the same way.
    std::function<std::optional<QStringList>()> handedBack;
  };
  const Case cases[] = {
      {&keywords, keywords.lstKeywords, keywords.txtKeywordAdd, 64,
       [this] { return pane_.keywords; }},
      {&categories, categories.lstSupCats, categories.txtSupCatAdd, 32,
       [this] { return pane_.categories ? std::optional(pane_.categories->first) : std::nullopt; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog->windowTitle().toStdString());
    const QStringList before = Entries(c.list);
    c.dialog->show();
    // The offscreen platform does not hand the keyboard to a new window by itself.
    QApplication::setActiveWindow(c.dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
    // Types into whichever widget holds focus. This proves the box took focus when the dialog
    // opened, rather than writing into the box directly.
    const auto type = [](const QString& text) {
      QWidget* typedInto = QApplication::focusWidget();
      ASSERT_NE(typedInto, nullptr);
      QTest::keyClicks(typedInto, text);
    };
    type(QStringLiteral("lighthouse"));
    // Return adds the typed entry and leaves the dialog open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Entries(c.list), before + QStringList{"lighthouse"});
    EXPECT_TRUE(c.dialog->isVisible());

    ui.messages.clear();
    type(QString(c.limit + 1, QLatin1Char('k')));
    // OK with an over-long pending entry raises one message, stays open and hands back nothing.
    QTest::mouseClick(c.dialog->cmdOK, Qt::LeftButton);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(c.dialog->isVisible());
    EXPECT_FALSE(c.handedBack());

    // The user clicks into the box to mend the entry.
    c.box->clear();
    QTest::mouseClick(c.box, Qt::LeftButton);
    type(QStringLiteral("pier"));
    QTest::mouseClick(c.dialog->cmdOK, Qt::LeftButton);
    // OK adds the pending "pier" after "lighthouse" before handing the list back.
    EXPECT_EQ(c.handedBack(), before + QStringList({"lighthouse", "pier"}));
    EXPECT_FALSE(c.dialog->isVisible());
  }
}

TEST_F(IptcListDialogs, CancelAfterEditsCallsNothing) {
  Load("tagged.jpg");
  frmIPTCKeywords keywords(pane_);
  keywords.subSetup(&host_);
  Add(keywords.txtKeywordAdd, keywords.cmdAddKeyword, QStringLiteral("more"));
  keywords.lstKeywords->setCurrentRow(0);
  QTest::mouseClick(keywords.cmdDelKeyword, Qt::LeftButton);
  // Cancel rejects the keyword dialog. The category dialog below is closed through its window
  // instead.
  QTest::mouseClick(keywords.cmdCancel, Qt::LeftButton);
  EXPECT_EQ(keywords.result(), QDialog::Rejected);

  frmIPTCCategory categories(pane_);
  categories.subSetup(&host_);
  Add(categories.txtSupCatAdd, categories.cmdAddSupCat, QStringLiteral("more"));
  categories.cboUrgency->setCurrentText(QStringLiteral("8"));
  categories.show();
  categories.close();
  EXPECT_FALSE(pane_.keywords);
  EXPECT_FALSE(pane_.categories);
  // The dialogs' edits never reached the ImageBox: it still holds the file's three keywords.
  EXPECT_EQ(Box().get_FFO_KeywordsCount(), 3);
}

TEST_F(IptcListDialogs, AnImageWithoutThemOpensEmptyWithUrgencyNone) {
  Load("plain.jpg");
  frmIPTCKeywords keywords(pane_);
  keywords.subSetup(&host_);
  EXPECT_EQ(keywords.lstKeywords->count(), 0);
  // OK on an empty list still calls the pane, with an empty list.
  QTest::mouseClick(keywords.cmdOK, Qt::LeftButton);
  ASSERT_TRUE(pane_.keywords);
  EXPECT_TRUE(pane_.keywords->isEmpty());

  frmIPTCCategory categories(pane_);
  categories.subSetup(&host_);
  EXPECT_EQ(categories.lstSupCats->count(), 0);
  // With no urgency in the file, all nine choices are offered and "None" is current.
  EXPECT_EQ(categories.cboUrgency->count(), 9);
  EXPECT_EQ(categories.cboUrgency->currentText(), QStringLiteral("None"));
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

// Without an image the control has nothing to list; the urgencies are still offered.
TEST_F(IptcListDialogs, AControlWithoutAnImageOpensEmptyEditors) {
  // No file is loaded, so the control holds no image when the dialogs set up.
  frmIPTCKeywords keywords(pane_);
  keywords.subSetup(&host_);
  EXPECT_EQ(keywords.lstKeywords->count(), 0);
  frmIPTCCategory categories(pane_);
  categories.subSetup(&host_);
  EXPECT_EQ(categories.cboUrgency->count(), 9);
  EXPECT_EQ(categories.cboUrgency->currentText(), QStringLiteral("None"));
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

}  // namespace
