// What the metadata pane says and does when a file refuses a change: a refused change leaves the
// image, the lists and the file as they were, and a later write carries only what it asks; every
// refusal names a way out that works in the pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/file_stamp.h"
#include "app/metadata/metadata_lists.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_metadata/pane_fixture.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/types.h"

namespace metadata_refusal_test {

using metadata::MetadataRow;
using metadata_test::Bytes;
using metadata_test::ExifTool;
using metadata_test::Shell;
using metadata_test::Told;

// Of a JPEG segment's 65,533 bytes the comment leaves about 1,300 free: a 1,500-letter value
// does not fit beside it, a short one does.
constexpr int kCommentLetters = 64000;
constexpr int kTooMuch = 1500;

class PaneRefusalTest : public metadata_test::PaneFixture {
 protected:
  // A JPEG whose EXIF nearly fills its segment: a UserComment too long to list, which the image
  // keeps as the file holds it, beside Make, Artist and a date; shown in the viewer.
  QString ShowNearlyFullJpeg() {
    const QString path = dir_.filePath(QStringLiteral("full.jpg"));
    EXPECT_TRUE(metadata_test::CopyOfMadeOnce(path, "full", [](const QString& jpeg) {
      const std::string file = "'" + jpeg.toStdString() + "'";
      const std::string comment = "'" + jpeg.toStdString() + ".txt'";
      EXPECT_EQ(Shell("convert -size 64x48 xc:skyblue " + file), 0);
      EXPECT_EQ(Shell("head -c " + std::to_string(kCommentLetters) + " /dev/zero | tr '\\0' c > " +
                      comment),
                0);
      EXPECT_EQ(Shell("exiftool -q -overwrite_original '-EXIF:UserComment<='" + comment +
                      " -Make=Acme -Artist=Ann '-DateTimeOriginal=2003:07:04 13:05:09' " + file),
                0);
    }));
    Show(path);
    return path;
  }
  pictavo::ax::ImageBoxProxy Box() const {
    return pictavo::ax::ImageBoxProxy(window_->ibMain->Dispatch());
  }
  // The value of the row keyed `key`, or null when no row has that key.
  std::optional<QString> KeyedValue(const QString& key) const {
    for (int i = 0; i < window_->lvExif->topLevelItemCount(); ++i)
      if (const MetadataRow row(window_->lvExif->topLevelItem(i)); row.Key() == key)
        return row.Value();
    return std::nullopt;
  }
  // Every EXIF entry and IPTC field of the image in the viewer, one "name=value" a line.
  std::vector<std::string> ImageMetadata() const {
    const pictavo::ax::ImageBoxProxy box = Box();
    std::vector<std::string> held;
    for (int32_t i = 0; i < box.get_ExifCount(); ++i)
      held.push_back(box.get_ExifName(i).Utf8() + "=" + box.get_ExifValueByIndex(i).Utf8());
    held.push_back("Caption=" + box.get_FFO_Caption().Utf8());
    held.push_back("City=" + box.get_FFO_City().Utf8());
    held.push_back("DateCreated=" + std::to_string(box.get_FFO_DateCreated()));
    for (int32_t i = 0; i < box.get_FFO_KeywordsCount(); ++i)
      held.push_back("Keyword=" + box.get_FFO_Keywords(i).Utf8());
    return held;
  }
  // What the pane says of adding `name` with `value` through the add dialog.
  std::vector<QString> ToldOfAdding(const char* name, const QString& value) {
    ui_.messages.clear();
    AddInDialog(name, value);
    return Told(ui_);
  }
};

// A change the file refuses is said once and undone: the image, the list and the file hold what
// they held; a later change that fits writes only itself, not what was refused before it.
TEST_F(PaneRefusalTest, ARefusedChangeIsUndoneAndNeverReachesTheFileLater) {
  const QString path = ShowNearlyFullJpeg();
  const QByteArray before = Bytes(path);
  const QString description(kTooMuch, u'd');

  std::vector<QString> told = ToldOfAdding("ImageDescription", description);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(u"does not fit in one JPEG segment")) << told[0].toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_FALSE(KeyedValue(QStringLiteral("ImageDescription")));
  EXPECT_EQ(Box().get_ExifValueByName(u"ImageDescription").Utf8(), "");

  ui_.messages.clear();
  Select(window_->lvExif, QStringLiteral("Artist"));
  TypeInNextDialog(QString(kTooMuch, u'a'));
  Exif(0);
  told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(u"does not fit in one JPEG segment")) << told[0].toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(KeyedValue(QStringLiteral("Artist")), QStringLiteral("Ann"));
  EXPECT_EQ(Box().get_ExifValueByName(u"Artist").Utf8(), "Ann");

  // A short comment in place of the long one makes room: only it is written.
  ui_.yesNoAnswer = true;
  AddInDialog("UserComment", QStringLiteral("48,69"));
  EXPECT_EQ(ExifTool(path, "-EXIF:UserComment"), "Hi");
  EXPECT_EQ(ExifTool(path, "-EXIF:ImageDescription"), "");
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist -EXIF:Make"), "Ann\nAcme");
  EXPECT_EQ(KeyedValue(QStringLiteral("Artist")), QStringLiteral("Ann"));
  EXPECT_FALSE(KeyedValue(QStringLiteral("ImageDescription")));
}

// Every command that changes the shown file's metadata, on a file that no longer reads as a JPEG
// when it is written: each says the refusal once and leaves the file, the image's metadata and
// both lists as they were.
TEST_F(PaneRefusalTest, EveryCommandRefusedByTheFileLeavesTheImageAndTheListsAsTheyWere) {
  const struct {
    const char* what;
    int tab;
    const char* row;  // selected first, when not null
    std::function<void()> command;
  } commands[] = {
      {"clear EXIF", 0, nullptr, [this] { Exif(3); }},
      {"clear IPTC", 1, nullptr, [this] { Iptc(4); }},
      {"delete EXIF", 0, "Artist", [this] { Exif(2); }},
      {"delete IPTC", 1, "City", [this] { Iptc(3); }},
      {"edit EXIF", 0, "Artist", [this] { TypeInNextDialog(QStringLiteral("Bob")), Exif(0); }},
      {"edit IPTC", 1, "Caption", [this] { TypeInNextDialog(QStringLiteral("Quay")), Iptc(0); }},
      {"keywords", 1, "Keywords", [this] { pane_.subUpdateIPTC_Keywords({QStringLiteral("y")}); }},
      {"add EXIF", 0, nullptr, [this] { AddInDialog("Model", QStringLiteral("Z1")); }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    const QString path = ShowJpeg((std::string(c.what) + ".jpg").c_str());
    Tab(c.tab);
    if (c.row) Select(c.tab == 0 ? window_->lvExif : window_->lvIPTC, QString::fromLatin1(c.row));
    const std::vector<std::string> held = ImageMetadata();
    const auto exifRows = metadata_test::ListedRows(window_->lvExif);
    const auto iptcRows = metadata_test::ListedRows(window_->lvIPTC);
    QFile file(path);
    ASSERT_TRUE(file.resize(200));
    // Taken as the file the window read, so that the write itself refuses it, not the check
    // for a file changed since it was shown.
    metadata::NoteFileRead(*window_->ibMain, path);
    const QByteArray cut = Bytes(path);
    ui_.messages.clear();
    ui_.yesNoAnswer = true;
    c.command();
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(path)) << told[0].toStdString();
    EXPECT_EQ(Bytes(path), cut);
    EXPECT_EQ(ImageMetadata(), held);
    EXPECT_EQ(metadata_test::ListedRows(window_->lvExif), exifRows);
    EXPECT_EQ(metadata_test::ListedRows(window_->lvIPTC), iptcRows);
  }
}

// A file-info file that holds no field leaves the image's fields as the file holds them: nothing
// is written, and nothing of it waits in the image for a later write.
TEST_F(PaneRefusalTest, AFileInfoFileWithoutFieldsLeavesTheImageAsTheFileHoldsIt) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const std::vector<std::string> held = ImageMetadata();
  Tab(1);
  ui_.yesNoAnswer = true;
  OpenThrough([this] { Iptc(1); }, QStringLiteral("empty.ffo"),
              QByteArray("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9));
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(ImageMetadata(), held);
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
}

// The refusal of a write-back too large for the file's segment names the way out in the pane:
// the largest entry, kept unlisted, is deleted on the row that names it, after a question that
// names it; then the refused change fits.
TEST_F(PaneRefusalTest, ATooLargeWriteBackNamesAWayOutThatWorksInThePane) {
  const QString path = ShowNearlyFullJpeg();
  const QByteArray before = Bytes(path);
  const QString description(kTooMuch, u'd');
  const std::vector<QString> told = ToldOfAdding("ImageDescription", description);
  ASSERT_EQ(told.size(), 1u);
  const std::string said = told[0].toStdString();
  const std::string comment = "UserComment (" + std::to_string(kCommentLetters + 8) + " bytes)";
  EXPECT_NE(said.find("Its largest entry is " + comment +
                      ", which is kept as the file holds it. Delete it, or other entries, to "
                      "make room.\r\nEntries too long to list are deleted with Delete on the "
                      "\"EXIF entries not listed\" row of the EXIF list."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("TIFF"), std::string::npos) << said;
  EXPECT_EQ(Bytes(path), before);

  QTreeWidget* list = window_->lvExif;
  const MetadataRow note(list->topLevelItem(list->topLevelItemCount() - 1));
  ASSERT_EQ(note.Text(), QStringLiteral("EXIF entries not listed"));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    list->setCurrentItem(note.Item());
    ui_.messages.clear();
    ui_.yesNoAnswer = yes;
    Exif(2);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui_.messages[0].text,
              QStringLiteral("The EXIF entries not listed will be deleted from the image: "
                             "UserComment.\r\nDo you want to continue?"));
    if (!yes) {
      EXPECT_EQ(Bytes(path), before);
    }
  }
  EXPECT_EQ(ExifTool(path, "-EXIF:UserComment"), "");
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist -EXIF:Make"), "Ann\nAcme");
  EXPECT_TRUE(
      list->findItems(QStringLiteral("EXIF entries not listed"), Qt::MatchExactly).isEmpty());

  EXPECT_TRUE(ToldOfAdding("ImageDescription", description).empty());
  EXPECT_EQ(ExifTool(path, "-EXIF:ImageDescription"), description.toStdString());
  EXPECT_EQ(KeyedValue(QStringLiteral("ImageDescription")), description);
}

// Delete on the row of an EXIF list read only in part says why nothing can be deleted, and
// writes nothing.
TEST_F(PaneRefusalTest, DeleteOnAnIncompleteListSaysWhyItCannot) {
  const QString path = dir_.filePath(QStringLiteral("huge.tif"));
  ASSERT_TRUE(metadata_test::WriteLongDescription(path, 1100 * 1024));
  Show(path);
  QTreeWidget* list = window_->lvExif;
  ASSERT_GT(list->topLevelItemCount(), 0);
  const MetadataRow note(list->topLevelItem(list->topLevelItemCount() - 1));
  ASSERT_EQ(note.Text(), QStringLiteral("EXIF list incomplete"));
  const QByteArray before = Bytes(path);
  list->setCurrentItem(note.Item());
  ui_.messages.clear();
  Exif(2);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_TRUE(ui_.messages[0].text.contains(u"ImageDescription holds"))
      << ui_.messages[0].text.toStdString();
  EXPECT_TRUE(ui_.messages[0].text.contains(u"cannot be changed"))
      << ui_.messages[0].text.toStdString();
  EXPECT_EQ(Bytes(path), before);
}

// A row whose entry the image no longer holds cannot be deleted: the message says so by name.
TEST_F(PaneRefusalTest, DeleteOfARowTheImageNoLongerHoldsSaysWhy) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  ASSERT_TRUE(plat::com::IsTrue(Box().ExifDelete(u"Artist")));
  Select(window_->lvExif, QStringLiteral("Artist"));
  ui_.messages.clear();
  Exif(2);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("Error deleting attribute\r\nThe image holds no EXIF entry Artist."));
  EXPECT_EQ(Bytes(path), before);
}

// Add offers an attribute the list has no row for; when the image holds it all the same (too
// long to list), the user is asked before it is replaced, and No leaves the dialog open.
TEST_F(PaneRefusalTest, AddAsksBeforeReplacingAnEntryTheImageHolds) {
  const QString path = ShowNearlyFullJpeg();
  const QByteArray before = Bytes(path);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    ui_.messages.clear();
    ui_.yesNoAnswer = yes;
    bool stayedOpen = false;
    WhenModalOpens([&stayedOpen](QDialog* dialog) {
      auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
      ASSERT_NE(add, nullptr);
      Pick(add, "UserComment");
      add->txtValue->setText(QStringLiteral("48,69"));
      add->cmdOK->click();
      stayedOpen = add->isVisible();
      if (stayedOpen) add->cmdCancel->click();
    });
    Exif(1);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui_.messages[0].text,
              QStringLiteral("UserComment is in the image already, too long to list: the new "
                             "value will replace it!\r\nDo you want to continue?"));
    EXPECT_EQ(stayedOpen, !yes);
    if (!yes) {
      EXPECT_EQ(Bytes(path), before);
    }
  }
  EXPECT_EQ(ExifTool(path, "-EXIF:UserComment"), "Hi");
  EXPECT_EQ(KeyedValue(QStringLiteral("UserComment")).has_value(), true);
}

}  // namespace metadata_refusal_test
