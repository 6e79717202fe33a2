// The pane's commands on the program's main window, on files exiftool wrote and reads back: the
// dispatch of both bars, the tab switch, edit, add, delete and clear of attributes, the keyword
// and category rewrites, the IPTC file-info export and the EXIF set files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/browse/folder_browser.h"
#include "app/browse/folder_pane.h"
#include "app/browse/folder_rows.h"
#include "app/browse/list_sort.h"
#include "app/browse/viewer/viewer.h"
#include "app/browse/viewer/viewer_row.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/exif_set_file.h"
#include "app/metadata/iptc_list_dialogs.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_pane.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_metadata/pane_fixture.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/datetime.h"
#include "platform/com/control_host.h"
#include "support/folder_listing.h"
#include "support/full_disk.h"
#include "support/maker_note_fixture.h"
#include "support/mpf_fixture.h"

namespace {

using metadata::MetadataPane;
using metadata::MetadataRow;

using metadata_test::Bytes;
using metadata_test::CameraJpeg;
using metadata_test::ExifBesideTheEdit;
using metadata_test::ExifTool;
using metadata_test::ExifToolLines;
using metadata_test::ListedRows;
using metadata_test::Shell;
using metadata_test::Told;
using metadata_test::ValidationWarnings;

class MetadataPaneTest : public metadata_test::PaneFixture {};

TEST_F(MetadataPaneTest, TabsSwitchListsAndBarsByClickAndByCode) {
  EXPECT_TRUE(window_->cmdEXIFBar[0]->isEnabled());
  Tab(1);
  EXPECT_TRUE(window_->lvExif->isHidden());
  EXPECT_TRUE(window_->picEXIFBar->isHidden());
  EXPECT_FALSE(window_->lvIPTC->isHidden());
  EXPECT_FALSE(window_->picIPTCBar->isHidden());
  EXPECT_EQ(shell::gbytMetadataTab, 1);
  Tab(0);
  EXPECT_FALSE(window_->lvExif->isHidden());
  EXPECT_TRUE(window_->lvIPTC->isHidden());
  EXPECT_EQ(shell::gbytMetadataTab, 0);
  // A PSD selects the IPTC tab from the viewer's code.
  const QString psd = dir_.filePath(QStringLiteral("layers.psd"));
  ASSERT_EQ(Shell("convert -size 32x32 xc:red '" + psd.toStdString() + "'"), 0);
  Show(psd);
  EXPECT_TRUE(window_->lvExif->isHidden());
  EXPECT_FALSE(window_->lvIPTC->isHidden());
  EXPECT_EQ(shell::gbytMetadataTab, 1);
}

TEST_F(MetadataPaneTest, ToolTipsFollowTheSettingAndTheCaptionOpensTheTabsMenu) {
  shell::gSetup.TooltipOptions.ShowTooltips = 1;
  window_->subUpdateForm();
  EXPECT_EQ(
      window_->cmdEXIFBar[3]->toolTip(),
      QStringLiteral("Empty all EXIF tags from the image ( all EXIF tags will be discarded)"));
  EXPECT_EQ(window_->cmdIPTCBar[2]->toolTip(),
            QStringLiteral("Save the current IPTC tags from the image to file (.FFO)"));
  EXPECT_EQ(window_->lvExif->toolTip(),
            QStringLiteral("List all the available EXIF tags from the current image."));
  shell::gSetup.TooltipOptions.ShowTooltips = 0;
  window_->subUpdateForm();
  EXPECT_TRUE(window_->cmdIPTCBar[0]->toolTip().isEmpty());

  for (const auto& [tab, menu] : {std::pair{0, window_->frmFrameDummy->mnuEXIF},
                                  std::pair{1, window_->frmFrameDummy->mnuIPTC}}) {
    Tab(tab);
    QTest::mouseClick(window_->lblMetadata, Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible()) << tab;
    menu->hide();
  }
}

TEST_F(MetadataPaneTest, IndexesOutsideTheTablesDoNothing) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  for (int16_t index : {-1, 6, 100}) pane_.cmdEXIFBar_Click(index);
  for (int16_t index : {-1, 5, 100}) pane_.cmdIPTCBar_Click(index);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_TRUE(ui_.messages.empty());
}

// Every extension the control reads as JPEG shows the pane with the file's attributes.
TEST_F(MetadataPaneTest, AJpeFileListsItsAttributes) {
  const QString path = ShowJpeg("harbour.jpe");
  EXPECT_EQ(window_->CurrentArrangement(), shell::Arrangement::BrowseMetadataShown);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), QStringLiteral("Ann"));
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
  TypeInNextDialog(QStringLiteral("Bob"));
  Select(window_->lvExif, QStringLiteral("Artist"));
  Exif(0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "Bob");
}

TEST_F(MetadataPaneTest, EditArtistChangesRowAndFile) {
  const QString path = ShowJpeg();
  MetadataRow row = Select(window_->lvExif, QStringLiteral("Artist"));
  TypeInNextDialog(QStringLiteral("Bob"));
  Exif(0);
  EXPECT_EQ(row.Value(), QStringLiteral("Bob"));
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "Bob");
  EXPECT_FALSE(metadata::gPaneState.gbAttributeOK);
}

// After a write the lists show what the file holds: besides the edited value, the software name
// every EXIF write stamps and a date in the form the lists read it, without choosing the file
// again; rows the caller holds stay valid and the selection stays.
TEST_F(MetadataPaneTest, AfterAWriteTheListsShowWhatTheFileHolds) {
  const QString path = ShowJpeg();
  ASSERT_TRUE(window_->lvExif->findItems(QStringLiteral("Software"), Qt::MatchExactly).isEmpty());
  MetadataRow artist = Select(window_->lvExif, QStringLiteral("Artist"));
  TypeInNextDialog(QStringLiteral("Bob"));
  Exif(0);
  EXPECT_EQ(artist.Value(), QString::fromStdString(ExifTool(path, "-EXIF:Artist")));
  EXPECT_EQ(window_->lvExif->currentItem(), artist.Item());
  const std::string software = ExifTool(path, "-EXIF:Software");
  ASSERT_FALSE(software.empty());
  const auto softwareRows =
      window_->lvExif->findItems(QStringLiteral("Software"), Qt::MatchExactly);
  ASSERT_EQ(softwareRows.size(), 1);
  EXPECT_EQ(MetadataRow(softwareRows.front()).Value().toStdString(), software);

  // An IPTC write: the edited row and every other row as the file has them.
  Tab(1);
  MetadataRow city = Select(window_->lvIPTC, QStringLiteral("City"));
  TypeInNextDialog(QStringLiteral("Bergen"));
  Iptc(0);
  EXPECT_EQ(city.Value().toStdString(), ExifTool(path, "-IPTC:City"));
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("Caption")).Value().toStdString(),
            ExifTool(path, "-IPTC:Caption-Abstract"));
  EXPECT_EQ(window_->lvIPTC->topLevelItemCount(), 52);
}

// A camera file whose maker note has a value past the note's byte count, with a thumbnail behind
// it: an IPTC edit leaves the EXIF block byte for byte; an EXIF edit, which stamps the software
// name, keeps the note's values and the file's later EXIF version as exiftool reads them, and
// another edit of the same length leaves the file's size as the first left it.
TEST_F(MetadataPaneTest, WritesKeepTheMakerNoteAndTheExifVersionOfACameraFile) {
  const QString path = dir_.filePath(QStringLiteral("note.jpg"));
  ScratchFile(QStringLiteral("note.py"),
              QByteArray::fromStdString(velmora::test::NikonMakerNoteScript()));
  ASSERT_EQ(Shell("cd '" + dir_.path().toStdString() +
                  "' && convert rose: -strip note.jpg && convert rose: -resize 16x12 -strip "
                  "thumb.jpg && python3 note.py"),
            0);
  ASSERT_EQ(ExifTool(path, "-NEFBitDepth -ExifVersion"), "12\n0230");
  const std::string kept = "-a -G1 -Nikon:all -ExifVersion -ThumbnailImage";
  const std::string before = ExifTool(path, kept);
  const std::set<std::string> warnings = ValidationWarnings(path);
  const std::string block = ExifTool(path, "-b -EXIF");
  Show(path);
  Tab(1);
  Select(window_->lvIPTC, QStringLiteral("City"));
  TypeInNextDialog(QStringLiteral("Bergen"));
  Iptc(0);
  EXPECT_EQ(ExifTool(path, "-IPTC:City"), "Bergen");
  EXPECT_EQ(ExifTool(path, "-b -EXIF"), block);
  Tab(0);
  Select(window_->lvExif, QStringLiteral("Make"));
  TypeInNextDialog(QStringLiteral("NIKON CORPORATION"));
  Exif(0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "NIKON CORPORATION");
  EXPECT_FALSE(ExifTool(path, "-EXIF:Software").empty());
  const qint64 size = QFileInfo(path).size();
  Select(window_->lvExif, QStringLiteral("Make"));
  TypeInNextDialog(QStringLiteral("Nikon Corporation"));
  Exif(0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Nikon Corporation");
  EXPECT_EQ(QFileInfo(path).size(), size);
  EXPECT_EQ(ExifTool(path, kept), before);
  for (const std::string& warning : ValidationWarnings(path))
    EXPECT_TRUE(warnings.contains(warning)) << warning;
}

// A 3D camera's file whose multi-picture index stands between its EXIF segment and its IPTC
// segment: a caption typed in the pane (a change behind the index) and an artist (in front of
// it) leave the second image where the index says.
TEST_F(MetadataPaneTest, WritesKeepTheSecondImageOfAMultiPictureFile) {
  const QString left = dir_.filePath(QStringLiteral("left.jpg"));
  const QString right = dir_.filePath(QStringLiteral("right.jpg"));
  ASSERT_EQ(Shell("convert -size 48x32 gradient:red-blue '" + left.toStdString() +
                  "' && convert -size 40x30 gradient:green-white '" + right.toStdString() +
                  "' && exiftool -q -overwrite_original -Make=Maker -IPTC:City=Oslo '" +
                  left.toStdString() + "'"),
            0);
  const QByteArray second = Bytes(right);
  const auto bytes = [](const QByteArray& data) {
    return velmora::test::TJpegBytes(data.begin(), data.end());
  };
  velmora::test::TJpegParts parts = velmora::test::JpegParts(bytes(Bytes(left)));
  ASSERT_EQ(parts.metadata.size(), 3u);  // JFIF, EXIF, IPTC
  const velmora::test::TJpegBytes file =
      velmora::test::MpfFile({parts.metadata[0], parts.metadata[1]}, {parts.metadata[2]},
                             parts.coded, bytes(second), true);
  const QString path = ScratchFile(
      QStringLiteral("stereo.mpo.jpg"),
      QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
  const auto second_image = [&path] {
    return QByteArray::fromStdString(
        velmora::test::CommandOutput("exiftool -b -MPImage2 '" + path.toStdString() + "'"));
  };
  ASSERT_EQ(second_image(), second);
  Show(path);
  Tab(1);
  Select(window_->lvIPTC, QStringLiteral("Caption"));
  TypeInNextDialog(QStringLiteral("Both eyes"));
  Iptc(0);
  EXPECT_EQ(ExifTool(path, "-IPTC:Caption-Abstract -IPTC:City"), "Both eyes\nOslo");
  EXPECT_EQ(second_image(), second);
  Tab(0);
  Select(window_->lvExif, QStringLiteral("Make"));
  TypeInNextDialog(QStringLiteral("Stereo Maker"));
  Exif(0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Stereo Maker");
  EXPECT_EQ(second_image(), second);
}

// EXIF texts beyond Windows-1252 are listed as the file holds them, and stay so in the file and
// in the list after another attribute is written.
TEST_F(MetadataPaneTest, TextsOfEveryScriptAreListedAsTheFileHoldsThem) {
  const QString path = dir_.filePath(QStringLiteral("scripts.jpg"));
  const std::string file = "'" + path.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size 32x24 xc:skyblue " + file +
                  " && exiftool -q -overwrite_original -Make=Acme '-EXIF:Artist=東京' "
                  "'-EXIF:Copyright=© Łódź' " +
                  file),
            0);
  Show(path);
  const QString artist = QStringLiteral("\u6771\u4EAC");
  const QString copyright = QStringLiteral("\u00A9 \u0141\u00F3d\u017A");
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), artist);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Copyright")).Value(), copyright);
  Select(window_->lvExif, QStringLiteral("Make"));
  TypeInNextDialog(QStringLiteral("Bob"));
  Exif(0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Bob");
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), artist.toStdString());
  EXPECT_EQ(ExifTool(path, "-EXIF:Copyright"), copyright.toStdString());
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), artist);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Copyright")).Value(), copyright);
}

TEST_F(MetadataPaneTest, EditOfAnUnkeyedRowOpensNothing) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  Select(window_->lvExif, QStringLiteral("Exposure Time"));
  Exif(0);  // a dialog would stay open and fail the test's event loop
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(MetadataPaneTest, EditDateCreatedShowsTheShortDate) {
  const QString path = ShowJpeg();
  Tab(1);
  MetadataRow row = Select(window_->lvIPTC, QStringLiteral("Date Created"));
  // The dialog offers a date picker for dates; the menu's command opens it the same way.
  WhenModalOpens([](QDialog* dialog) {
    auto* edit = qobject_cast<metadata::frmExifEditAttribute*>(dialog);
    ASSERT_NE(edit, nullptr);
    edit->ucDateTime->SetDateSelected(plat::EncodeDate(2010, 5, 6));
    edit->cmdOK->click();
  });
  window_->frmFrameDummy->mnuIPTC->actions()[0]->trigger();
  EXPECT_EQ(row.Value(), QStringLiteral("5/6/2010"));
  EXPECT_EQ(ExifTool(path, "-IPTC:DateCreated"), "2010:05:06");
}

TEST_F(MetadataPaneTest, AddWritesTheAttributeAndListsItAsTheFileHoldsIt) {
  const QString path = dir_.filePath(QStringLiteral("plain.jpe"));
  ASSERT_EQ(Shell("convert -size 32x32 xc:tan jpeg:'" + path.toStdString() + "'"), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -Make=Acme '" + path.toStdString() + "'"), 0);
  Show(path);
  WhenModalOpens([](QDialog* dialog) {
    auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
    ASSERT_NE(add, nullptr);
    Pick(add, "DateTimeOriginal");
    add->cmdOK->click();
  });
  Exif(1);
  // The new row as the file has it: the display name, the editable key and icon.
  const auto rows =
      window_->lvExif->findItems(QStringLiteral("Date/Time Original"), Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(MetadataRow(rows.front()).Key(), QStringLiteral("DateTimeOriginal"));
  EXPECT_EQ(MetadataRow(rows.front()).Tag(), QStringLiteral("DateTimeOriginal"));
  EXPECT_EQ(MetadataRow(rows.front()).Icon(), 1);
  EXPECT_NE(ExifTool(path, "-EXIF:DateTimeOriginal"), "");
  // The IPTC tab offers no add.
  Tab(1);
  pane_.cmdEXIFBar_Click(1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MetadataPaneTest, DeleteRemovesTheOnlyExifRowAndItsAttribute) {
  const QString path = ShowJpeg();
  QTreeWidget* list = window_->lvExif;
  const int listed = list->topLevelItemCount();
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (list->topLevelItem(i)->text(0) != u"Artist") delete list->takeTopLevelItem(i);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  Select(list, QStringLiteral("Artist"));
  Exif(2);
  // The list then shows what the file holds: every attribute but the deleted one, and the
  // software name the write stamps.
  EXPECT_TRUE(list->findItems(QStringLiteral("Artist"), Qt::MatchExactly).isEmpty());
  EXPECT_EQ(list->topLevelItemCount(), listed);
  EXPECT_FALSE(list->findItems(QStringLiteral("Software"), Qt::MatchExactly).isEmpty());
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "");
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Acme");
}

TEST_F(MetadataPaneTest, IptcDeleteKeepsTheRowEmptyDatesIncluded) {
  const QString path = ShowJpeg();
  Tab(1);
  for (const char* label : {"City", "Date Created", "Keywords"}) {
    MetadataRow row = Select(window_->lvIPTC, QString::fromLatin1(label));
    ASSERT_FALSE(row.Value().isEmpty()) << label;
    Iptc(3);
    EXPECT_TRUE(row.Value().isEmpty()) << label;
  }
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(ExifTool(path, "-IPTC:City -IPTC:DateCreated -IPTC:Keywords"), "");
  EXPECT_EQ(ExifTool(path, "-IPTC:Caption-Abstract"), "Harbour");
}

TEST_F(MetadataPaneTest, ClearAllAskedNoChangesNothingYesDiscardsAndKeepsXmp) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  ui_.yesNoAnswer = false;
  Exif(3);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            QStringLiteral("All EXIF metadata available in the current image will be deleted!\r\n"
                           "Do you want to continue?"));
  EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_GT(window_->lvExif->topLevelItemCount(), 0);

  ui_.yesNoAnswer = true;
  Exif(3);
  EXPECT_EQ(window_->lvExif->topLevelItemCount(), 0);
  Tab(1);
  Iptc(4);
  for (int i = 0; i < window_->lvIPTC->topLevelItemCount(); ++i)
    EXPECT_TRUE(MetadataRow(window_->lvIPTC->topLevelItem(i)).Value().isEmpty());
  EXPECT_EQ(ExifTool(path, "-EXIF:all -IPTC:all"), "");
  EXPECT_EQ(ExifTool(path, "-XMP:Title"), "Kept");
  EXPECT_EQ(ExifTool(path, "-ImageSize"), "64x48");
}

// The status bar says which kinds of metadata the shown file holds, after a write as after a
// read: exiftool's reading of the file is the referee.
TEST_F(MetadataPaneTest, TheStatusBarFollowsWhatAWriteLeavesInTheFile) {
  const QString path = ShowJpeg();
  QLabel* panel = window_->Panel(QStringLiteral("metadata"));
  EXPECT_EQ(panel->text(), QStringLiteral("Metadata - EXIF IPTC"));
  Exif(3);  // discard all EXIF, answered Yes
  ASSERT_EQ(ExifTool(path, "-EXIF:all"), "");
  ASSERT_NE(ExifTool(path, "-IPTC:City"), "");
  EXPECT_EQ(panel->text(), QStringLiteral("Metadata -  IPTC"));
  Tab(1);
  Iptc(4);  // discard all IPTC
  ASSERT_EQ(ExifTool(path, "-IPTC:all"), "");
  EXPECT_EQ(panel->text(), QStringLiteral("No metadata"));
}

// The pane's questions on the screen as the program shows them: Yes and No, nothing else; No
// leaves the file and the lists as they were.
TEST_F(MetadataPaneTest, QuestionsOfferExactlyYesAndNo) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const int exifRows = window_->lvExif->topLevelItemCount();
  shell::SetUiService(nullptr);
  const struct {
    int tab;
    void (MetadataPane::*command)();
    const char* question;
  } cases[] = {
      {0, &MetadataPane::subClearAllAttributes, "All EXIF metadata available"},
      {0, &MetadataPane::subOpenExifSet, "Loading a .xiff will only overwrite"},
      {1, &MetadataPane::subClearAllAttributes, "All IPTC metadata available"},
      {1, &MetadataPane::subImportFileInfo, "Loading a .ffo file will replace"},
  };
  for (const auto& c : cases) {
    Tab(c.tab);
    ShownMessageBox shown;
    AnswerNextMessageBox(QMessageBox::No, shown);
    (pane_.*c.command)();
    EXPECT_TRUE(shown.text.startsWith(QString::fromLatin1(c.question))) << c.question;
    EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No) << c.question;
    EXPECT_EQ(shown.buttonCount, 2) << c.question;
    EXPECT_EQ(shown.icon, QMessageBox::Information) << c.question;
  }
  shell::SetUiService(&ui_);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(window_->lvExif->topLevelItemCount(), exifRows);
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
}

TEST_F(MetadataPaneTest, ClearAllRewritesTiffAndPsdInPlace) {
  for (const char* name : {"scan.tif", "layers.psd"}) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    const std::string file = "'" + path.toStdString() + "'";
    ASSERT_EQ(Shell("convert -size 40x30 xc:navy " + file), 0);
    ASSERT_EQ(Shell("exiftool -q -overwrite_original -IPTC:City=Oslo -XMP:Title=Kept " + file), 0);
    Show(path);
    Tab(1);
    ASSERT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
    ui_.yesNoAnswer = true;
    Iptc(4);
    EXPECT_EQ(ExifTool(path, "-IPTC:all"), "") << name;
    EXPECT_EQ(ExifTool(path, "-XMP:Title"), "Kept") << name;
    EXPECT_EQ(ExifTool(path, "-ImageSize"), "40x30") << name;
  }
}

TEST_F(MetadataPaneTest, FileInfoImportAsksOnlyOverIptcAndReportsABadFile) {
  // Fields to import, exported from an image that has them.
  const QString path = ShowJpeg();
  const QString info = ExportFileInfo(QStringLiteral("fields.ffo"));
  ASSERT_TRUE(QFile::exists(info));
  // Into an image without IPTC: no question, and the list is read again.
  const QString bare = dir_.filePath(QStringLiteral("bare.jpg"));
  ASSERT_EQ(Shell("convert -size 32x32 xc:tan '" + bare.toStdString() + "'"), 0);
  Show(bare);
  Tab(1);
  ChooseInNextFileDialog(info);
  Iptc(1);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
  EXPECT_EQ(ExifTool(bare, "-IPTC:City"), "Oslo");
  // Now it has IPTC: asked first; a cut-short file is reported and changes nothing.
  const QString cut = ScratchFile(QStringLiteral("cut.ffo"), Bytes(info).left(5));
  const QByteArray before = Bytes(bare);
  ui_.yesNoAnswer = true;
  shell::gstrErrorText.clear();
  ChooseInNextFileDialog(cut);
  CloseErrorReports();
  Iptc(1);
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_TRUE(ui_.messages[0].text.startsWith(u"Loading a .ffo file will replace"));
  EXPECT_TRUE(ui_.messages[1].text.startsWith(cut + QStringLiteral("\r\nInvalid File Info.")))
      << ui_.messages[1].text.toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Bytes(bare), before);
  // The image keeps its IPTC, as the list still shows it.
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  EXPECT_EQ(box.get_FFO_City().Utf8(), "Oslo");
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("City")).Value(), QStringLiteral("Oslo"));
  (void)path;
}

// 4 KB of the same pseudo-random bytes for a seed.
QByteArray RandomBytes(uint32_t seed) {
  QByteArray random(4096, '\0');
  for (char& byte : random) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return random;
}

// An info file (header without URL) holding the given record-2 datasets.
QByteArray InfoFile(std::initializer_list<std::pair<char, QByteArray>> sets) {
  QByteArray bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9);
  for (const auto& [number, value] : sets)
    bytes += QByteArray("\x1C\x02", 2) + number + '\0' + char(value.size()) + value;
  return bytes;
}

// The times an info file gives, opened with the pane's import button, reach a JPEG, a TIFF and a
// PSD with the offset from UTC they were given; a time given without one takes the file's own.
// A later edit of another field keeps them. exiftool reads TimeCreated, then ReleaseTime (2:35).
TEST_F(MetadataPaneTest, AnImportedTimeKeepsItsOffsetFromUtcInEveryFileKind) {
  const struct {
    const char* name;
    QByteArray info;
    const char* read;
  } infos[] = {
      {"offsets east and west", InfoFile({{60, "101500+0100"}, {35, "111500-0530"}}),
       "10:15:00+01:00\n11:15:00-05:30"},
      {"no offsets", InfoFile({{60, "101500"}, {35, "11:15:00"}}),
       "10:15:00+02:00\n11:15:00+02:00"},
  };
  for (const char* name : {"zoned.jpg", "zoned.tif", "zoned.psd"}) {
    for (const auto& info : infos) {
      // A file of its own for each case: the viewer does not read again the file it shows.
      const QString path = dir_.filePath(QString::fromLatin1(info.name) + u'-' + name);
      ASSERT_TRUE(metadata_test::CopyOfMadeOnce(path, name, [](const QString& file) {
        const std::string quoted = "'" + file.toStdString() + "'";
        EXPECT_EQ(Shell("convert -size 32x24 xc:teal " + quoted), 0);
        EXPECT_EQ(Shell("exiftool -q -overwrite_original -IPTC:City=Oslo "
                        "-IPTC:TimeCreated=08:30:00+02:00 -IPTC:ReleaseTime=08:30:00+02:00 " +
                        quoted),
                  0);
      }));
      Show(path);
      Tab(1);
      ui_.yesNoAnswer = true;
      OpenThrough([&] { Iptc(1); }, QStringLiteral("given.ffo"), info.info);
      EXPECT_TRUE(Told(ui_).empty()) << name << " " << info.name;
      EXPECT_EQ(ExifTool(path, "-IPTC:TimeCreated -IPTC:ReleaseTime"), info.read)
          << name << " " << info.name;
      Select(window_->lvIPTC, QStringLiteral("City"));
      TypeInNextDialog(QStringLiteral("Bergen"));
      Iptc(0);
      EXPECT_EQ(ExifTool(path, "-IPTC:City"), "Bergen") << name << " " << info.name;
      EXPECT_EQ(ExifTool(path, "-IPTC:TimeCreated -IPTC:ReleaseTime"), info.read)
          << name << " " << info.name << " after the edit";
    }
  }
}

// An info file exported from a file of record version 4 and imported into files without IPTC
// gives them version 4.
TEST_F(MetadataPaneTest, AnInfoFileRoundTripKeepsTheRecordVersion) {
  const QString source = ShowJpeg();
  ASSERT_EQ(ExifTool(source, "-IPTC:ApplicationRecordVersion"), "4");
  const QString info = ExportFileInfo(QStringLiteral("harbour.ffo"));
  for (const char* name : {"bare.jpg", "bare.tif", "bare.psd"}) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    ASSERT_EQ(Shell("convert -size 32x24 xc:tan '" + path.toStdString() + "'"), 0);
    Show(path);
    Tab(1);
    ChooseInNextFileDialog(info);
    Iptc(1);
    EXPECT_EQ(ExifTool(path, "-IPTC:ApplicationRecordVersion -IPTC:City"), "4\nOslo") << name;
  }
}

TEST_F(MetadataPaneTest, AFileInfoFileThatDoesNotParseWholeIsRefusedAndNamed) {
  const QString path = ShowJpeg();
  Tab(1);
  // A file with a long caption, so that every cut lands inside a dataset.
  const QString info = dir_.filePath(QStringLiteral("long.ffo"));
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  box.put_FFO_Caption(QString(900, QLatin1Char('c')).toStdU16String());
  ChooseInNextFileDialog(info);
  Iptc(2);
  const QByteArray whole = Bytes(info);
  ASSERT_GT(whole.size(), 900);
  Show(path);  // the caption of the file again
  Tab(1);
  std::vector<std::pair<QString, QByteArray>> cases;
  cases.emplace_back(QStringLiteral("random.ffo"), RandomBytes(75));
  for (qsizetype cut = 64; cut < 900; cut += 64)
    cases.emplace_back(QStringLiteral("cut%1.ffo").arg(cut), whole.left(cut));
  cases.emplace_back(QStringLiteral("short.ffo"), whole.left(5));
  const QByteArray before = Bytes(path);
  ui_.threeWayAnswer = shell::Answer::Yes;
  CloseErrorReports();
  for (const auto& [name, bytes] : cases) {
    const QString file = OpenThrough([&] { Iptc(1); }, name, bytes);
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u) << name.toStdString();
    EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u"Invalid File Info.")) << told[0].toStdString();
    EXPECT_TRUE(shell::gstrErrorText.isEmpty())
        << name.toStdString() << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Bytes(path), before) << name.toStdString();
    EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("Caption")).Value(), QStringLiteral("Harbour"))
        << name.toStdString();
  }
}

// A value longer than its IPTC dataset takes is refused in the edit dialog, which keeps it for the
// user to shorten; nothing reaches the image or the file.
TEST_F(MetadataPaneTest, AnIptcValueLongerThanItsDatasetStaysInTheEditDialog) {
  const QString path = ShowJpeg();
  Tab(1);
  const QByteArray before = Bytes(path);
  struct Case {
    const char* label;
    QString typed;
    int limit;
  };
  const Case cases[] = {{"Category", QStringLiteral("FAMILY"), 3},
                        {"Caption", QString(70 * 1024, QLatin1Char('w')), 2000}};
  for (const Case& c : cases) {
    MetadataRow row = Select(window_->lvIPTC, QString::fromUtf8(c.label));
    const QString shown = row.Value();
    ui_.messages.clear();
    WhenModalOpens([&](QDialog* dialog) {
      auto* edit = qobject_cast<metadata::frmExifEditAttribute*>(dialog);
      ASSERT_NE(edit, nullptr);
      edit->txtValue->setText(c.typed);
      QTest::mouseClick(edit->cmdOK, Qt::LeftButton);
      EXPECT_TRUE(edit->isVisible()) << c.label;
      EXPECT_EQ(edit->txtValue->text(), c.typed) << c.label;
      edit->cmdCancel->click();
    });
    Iptc(0);
    ASSERT_EQ(ui_.messages.size(), 1u) << c.label;
    const QString& said = ui_.messages[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.label))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("at most %1 ").arg(c.limit))) << said.toStdString();
    EXPECT_EQ(row.Value(), shown) << c.label;
  }
  EXPECT_EQ(Bytes(path), before);
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  EXPECT_EQ(box.get_FFO_Category().Utf8(), "");
}

// A value the control refuses keeps the add dialog open with what was typed, and the message says
// the form the attribute's value takes; the mended value is then written.
TEST_F(MetadataPaneTest, AddOfARefusedValueKeepsTheDialogAndSaysTheForm) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const QString typed = QStringLiteral("a comment");
  QString textAfterRefusal;
  bool openAfterRefusal = false;
  std::vector<RecordedMessage> refusal;
  WhenModalOpens([&](QDialog* dialog) {
    auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
    ASSERT_NE(add, nullptr);
    Pick(add, "UserComment");
    QTest::keyClicks(add->txtValue, typed);
    QTest::mouseClick(add->cmdOK, Qt::LeftButton);
    openAfterRefusal = add->isVisible();
    textAfterRefusal = add->txtValue->text();
    refusal = ui_.messages;
    EXPECT_EQ(Bytes(path), before);
    add->txtValue->setText(QStringLiteral("48,69"));
    QTest::mouseClick(add->cmdOK, Qt::LeftButton);
  });
  Exif(1);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(textAfterRefusal, typed);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_TRUE(refusal[0].text.startsWith(u"The value is not valid for this attribute!"))
      << refusal[0].text.toStdString();
  EXPECT_TRUE(refusal[0].text.contains(
      u"UserComment takes bytes: two hexadecimal digits a byte, separated by commas"))
      << refusal[0].text.toStdString();
  EXPECT_EQ(ui_.messages.size(), 1u);
  int rows = 0;
  for (int i = 0; i < window_->lvExif->topLevelItemCount(); ++i)
    rows += MetadataRow(window_->lvExif->topLevelItem(i)).Key() == u"UserComment";
  EXPECT_EQ(rows, 1);
  // The bytes typed become a UserComment with its character code, read back as the text.
  EXPECT_EQ(ExifTool(path, "-EXIF:UserComment"), "Hi");
  EXPECT_TRUE(Bytes(path).contains(QByteArray("ASCII\0\0\0Hi", 10)));
}

// Bytes that already begin with a character code are written as typed; bytes beyond ASCII
// without one are refused, as exiftool could not tell what text they are.
TEST_F(MetadataPaneTest, UserCommentBytesKeepOrGetTheirCharacterCode) {
  const struct Case {
    QString typed;
    bool written;
    std::string read;
  } cases[] = {
      {QStringLiteral("48,69,21"), true, "Hi!"},
      {QStringLiteral("55,4E,49,43,4F,44,45,00,48,00,E9,00"), true, "H\u00E9"},
      {QStringLiteral("41,53,43,49,49,00,00,00,4F,4B"), true, "OK"},
      {QStringLiteral("48,E9"), false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "comment" + std::to_string(++n) + ".jpg";
    const QString path = ShowJpeg(name.c_str());
    const QByteArray before = Bytes(path);
    ui_.messages.clear();
    bool refusedAndOpen = false;
    WhenModalOpens([&](QDialog* dialog) {
      auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
      ASSERT_NE(add, nullptr);
      Pick(add, "UserComment");
      add->txtValue->setText(c.typed);
      QTest::mouseClick(add->cmdOK, Qt::LeftButton);
      refusedAndOpen = add->isVisible() && add->txtValue->text() == c.typed;
      if (refusedAndOpen) add->cmdCancel->click();
    });
    Exif(1);
    EXPECT_EQ(refusedAndOpen, !c.written) << c.typed.toStdString();
    if (c.written) {
      EXPECT_EQ(ExifTool(path, "-EXIF:UserComment"), c.read) << c.typed.toStdString();
    } else {
      EXPECT_EQ(Bytes(path), before);
      ASSERT_EQ(ui_.messages.size(), 1u);
      EXPECT_TRUE(ui_.messages[0].text.contains(u"8-byte character code"))
          << ui_.messages[0].text.toStdString();
    }
  }
}

// An EXIF text with characters the file's text cannot hold keeps the add dialog open with what
// was typed, and the message names the attribute and the characters; the mended text is written.
TEST_F(MetadataPaneTest, AddOfTextTheExifCannotHoldNamesTheCharacters) {
  const QString path = dir_.filePath(QStringLiteral("unsigned.jpg"));
  ASSERT_EQ(Shell("convert -size 64x48 xc:skyblue '" + path.toStdString() + "'"), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -Make=Acme '" + path.toStdString() + "'"), 0);
  Show(path);
  const QByteArray before = Bytes(path);
  const QString typed = QStringLiteral("Jos\u00E9 W\u0105s \u65E5\u672C");
  const QString mended = QStringLiteral("Jos\u00E9 Was");
  QString textAfterRefusal;
  bool openAfterRefusal = false;
  QByteArray fileAfterRefusal;
  std::vector<RecordedMessage> refusal;
  WhenModalOpens([&](QDialog* dialog) {
    auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
    ASSERT_NE(add, nullptr);
    Pick(add, "Artist");
    add->txtValue->setText(typed);
    QTest::mouseClick(add->cmdOK, Qt::LeftButton);
    openAfterRefusal = add->isVisible();
    textAfterRefusal = add->txtValue->text();
    fileAfterRefusal = Bytes(path);
    refusal = ui_.messages;
    add->txtValue->setText(mended);
    QTest::mouseClick(add->cmdOK, Qt::LeftButton);
  });
  ui_.messages.clear();
  Exif(1);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(textAfterRefusal, typed);
  EXPECT_EQ(fileAfterRefusal, before);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_TRUE(
      refusal[0].text.contains(QStringLiteral("Artist cannot hold the characters "
                                              "\"\u0105\u65E5\u672C\"")))
      << refusal[0].text.toStdString();
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), mended.toStdString());
}

// The edit dialog does the same with a value the control refuses: it stays open with what was
// typed, the message says the form the attribute's value takes, and the mended value is written.
TEST_F(MetadataPaneTest, EditOfARefusedValueKeepsTheDialogAndSaysTheForm) {
  const QString path = dir_.filePath(QStringLiteral("comment.jpg"));
  const std::string file = "'" + path.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size 64x48 xc:skyblue " + file), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -EXIF:UserComment=Old -EXIF:ExifImageWidth=64 " +
                  file),
            0);
  Show(path);
  // Mended, the value is written; cancelled, row and file stay as they were.
  const struct Case {
    const char* key;
    QString refused;
    const char* form;
    QString mended;  // empty: cancelled
    QString listed;  // the row afterwards, as the file holds it
    const char* tool;
    std::string written;
  } cases[] = {
      {"UserComment", QStringLiteral("a comment"),
       "UserComment takes bytes: two hexadecimal digits a byte, separated by commas",
       QStringLiteral("48,69"), QStringLiteral("41,53,43,49,49,00,00,00,48,69"),
       "-EXIF:UserComment", "Hi"},
      {"PixelXDimension", QStringLiteral("wide"), "PixelXDimension takes a whole number from 0 to",
       QString(), QString(), "-EXIF:ExifImageWidth", "64"},
  };
  for (const Case& c : cases) {
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < window_->lvExif->topLevelItemCount(); ++i)
      if (MetadataRow(window_->lvExif->topLevelItem(i)).Key() == QLatin1String(c.key))
        item = window_->lvExif->topLevelItem(i);
    ASSERT_NE(item, nullptr) << c.key;
    window_->lvExif->setCurrentItem(item);
    const QString shown = MetadataRow(item).Value();
    const QByteArray before = Bytes(path);
    ui_.messages.clear();
    QString textAfterRefusal;
    bool openAfterRefusal = false;
    std::vector<RecordedMessage> refusal;
    WhenModalOpens([&](QDialog* dialog) {
      auto* edit = qobject_cast<metadata::frmExifEditAttribute*>(dialog);
      ASSERT_NE(edit, nullptr);
      edit->txtValue->setText(c.refused);
      QTest::mouseClick(edit->cmdOK, Qt::LeftButton);
      openAfterRefusal = edit->isVisible();
      textAfterRefusal = edit->txtValue->text();
      refusal = ui_.messages;
      EXPECT_EQ(Bytes(path), before) << c.key;
      if (c.mended.isEmpty()) return edit->cmdCancel->click();
      edit->txtValue->setText(c.mended);
      QTest::mouseClick(edit->cmdOK, Qt::LeftButton);
    });
    Exif(0);
    EXPECT_TRUE(openAfterRefusal) << c.key;
    EXPECT_EQ(textAfterRefusal, c.refused) << c.key;
    ASSERT_EQ(refusal.size(), 1u) << c.key;
    EXPECT_TRUE(refusal[0].text.startsWith(u"The value is not valid for this attribute!"))
        << refusal[0].text.toStdString();
    EXPECT_TRUE(refusal[0].text.contains(QLatin1String(c.form))) << refusal[0].text.toStdString();
    EXPECT_EQ(ui_.messages.size(), 1u) << c.key;
    EXPECT_EQ(MetadataRow(item).Value(), c.mended.isEmpty() ? shown : c.listed) << c.key;
    if (c.mended.isEmpty()) {
      EXPECT_EQ(Bytes(path), before) << c.key;
    }
    EXPECT_EQ(ExifTool(path, c.tool), c.written) << c.key;
  }
}

// An info file with a keyword longer than a keyword's dataset takes is refused by name and
// limit; the image and its file keep their IPTC data.
TEST_F(MetadataPaneTest, AFileInfoFileWithAnOverlongKeywordIsRefusedByName) {
  const QString path = ShowJpeg();
  Tab(1);
  const QByteArray before = Bytes(path);
  const QByteArray keyword(75, 'k');
  const QByteArray bytes = QByteArray("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9) +
                           QByteArray("\x1C\x02\x19\x00", 4) + char(keyword.size()) + keyword;
  ui_.yesNoAnswer = true;
  CloseErrorReports();
  const QString file = OpenThrough([&] { Iptc(1); }, QStringLiteral("long.ffo"), bytes);
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(u"The Keywords value")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(u"at most 64 bytes")) << told[0].toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("Keywords")).Value(), QStringLiteral("x"));
}

// An info file of more keywords than a JPEG's one segment carries is refused before it is read,
// naming the limit and the way out: the image and its file keep their IPTC data. A TIFF file
// takes all of it.
TEST_F(MetadataPaneTest, AFileInfoFileLargerThanAJpegCarriesIsRefusedBeforeItIsRead) {
  constexpr int kKeywords = 1500;
  QByteArray info("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9);
  for (int i = 0; i < kKeywords; ++i) {
    const QByteArray keyword = QByteArray::number(i).rightJustified(60, 'k');
    info += QByteArray("\x1C\x02\x19\x00", 4) + char(keyword.size()) + keyword;
  }
  const QString path = ShowJpeg();
  Tab(1);
  const QByteArray before = Bytes(path);
  ui_.yesNoAnswer = true;
  CloseErrorReports();
  const QString file = OpenThrough([&] { Iptc(1); }, QStringLiteral("many.ffo"), info);
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith(file)) << told[0].toStdString();
  for (const QString& part :
       {QStringLiteral("Nothing was imported: the file holds %1 bytes").arg(info.size()),
        QStringLiteral("more than the 65533 bytes a JPEG file carries"),
        QStringLiteral("Save the picture as TIFF to import it")})
    EXPECT_TRUE(told[0].contains(part)) << told[0].toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(pictavo::ax::ImageBoxProxy(window_->ibMain->Dispatch()).get_FFO_KeywordsCount(), 1);
  EXPECT_EQ(Select(window_->lvIPTC, QStringLiteral("Keywords")).Value(), QStringLiteral("x"));

  const QString tiff = dir_.filePath(QStringLiteral("many.tif"));
  ASSERT_EQ(Shell("convert -size 32x24 xc:teal '" + tiff.toStdString() + "'"), 0);
  Show(tiff);
  Tab(1);
  OpenThrough([&] { Iptc(1); }, QStringLiteral("many.ffo"), info);
  EXPECT_TRUE(Told(ui_).empty());
  for (const int item : {0, kKeywords - 1})
    EXPECT_EQ(ExifTool(tiff, "-IPTC:Keywords -listItem " + std::to_string(item)),
              QByteArray::number(item).rightJustified(60, 'k').toStdString());
}

// More keywords than one JPEG segment carries: the message says so, the file stays as it was.
TEST_F(MetadataPaneTest, KeywordsTooLargeForTheSegmentAreSaidToBeSo) {
  const QString path = ShowJpeg();
  Tab(1);
  MetadataRow row = Select(window_->lvIPTC, QStringLiteral("Keywords"));
  const QByteArray before = Bytes(path);
  QStringList keywords;
  for (int i = 0; i < 12000; ++i) keywords << QStringLiteral("keyword %1").arg(i);
  ui_.messages.clear();
  pane_.subUpdateIPTC_Keywords(keywords);
  ASSERT_EQ(ui_.messages.size(), 1u);
  const QString& said = ui_.messages[0].text;
  EXPECT_TRUE(said.contains(path)) << said.toStdString();
  EXPECT_TRUE(said.contains(u"too large for one JPEG segment")) << said.toStdString();
  EXPECT_TRUE(said.endsWith(u"Shorten or delete fields, keywords or categories to make room."))
      << said.toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(row.Value(), QStringLiteral("x"));
  // The image keeps the keywords the file holds: a later write does not carry the refused ones.
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  ASSERT_EQ(box.get_FFO_KeywordsCount(), 1);
  EXPECT_EQ(box.get_FFO_Keywords(0).Utf8(), "x");
}

// A set file over the size a list file may have is refused at once, and the message names the
// limit; the image stays as it was.
TEST_F(MetadataPaneTest, AnExifSetOverTheSizeLimitIsRefusedNamingTheLimit) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const QByteArray row = "\"Artist\",\"" + QByteArray(1000, 'a') + "\"\r\n";
  QByteArray rows;
  while (rows.size() <= 16 * 1024 * 1024) rows += row;
  const QString set = ScratchFile(QStringLiteral("large.xiff"), rows);
  ui_.threeWayAnswer = shell::Answer::Yes;
  ChooseInNextFileDialog(set);
  CloseErrorReports();
  shell::gstrErrorText.clear();
  ui_.messages.clear();
  Exif(4);
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(set)) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("%1 bytes, larger than 16 MB").arg(rows.size())))
      << told[0].toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Bytes(path), before);
}

// A set file of many rows takes a while: meanwhile the waiting pointer shows, no modal window is
// up and the window goes on painting. The file then holds the last value of each attribute.
TEST_F(MetadataPaneTest, ALargeExifSetKeepsTheWindowPaintedUnderTheWaitingPointer) {
  const QString path = ShowJpeg();
  constexpr int kRows = 60000;
  const char* const attributes[] = {"Artist", "Make", "Model"};
  QByteArray rows;
  for (int i = 0; i < kRows; ++i)
    rows += QStringLiteral("\"%1\",\"value %2\"\r\n")
                .arg(QString::fromLatin1(attributes[i % 3]))
                .arg(i)
                .toUtf8();
  const QString set = ScratchFile(QStringLiteral("many.xiff"), rows);
  ui_.threeWayAnswer = shell::Answer::Yes;
  ChooseInNextFileDialog(set);
  CloseErrorReports();
  shell::gstrErrorText.clear();
  ui_.messages.clear();

  // While the import runs under the waiting pointer, the timer asks the file list to paint, and
  // the paint events that come meanwhile are counted.
  struct Watch : QObject {
    bool importing = false;
    int waiting = 0, painted = 0;
    static bool Waiting() {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      return cursor && cursor->shape() == Qt::WaitCursor;
    }
    bool eventFilter(QObject*, QEvent* event) override {
      if (importing && Waiting() && event->type() == QEvent::Paint) ++painted;
      return false;
    }
  } watch;
  window_->lvFolder->viewport()->installEventFilter(&watch);
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!watch.importing || !Watch::Waiting() || QApplication::activeModalWidget() != nullptr)
      return;
    ++watch.waiting;
    window_->lvFolder->viewport()->update();
  });
  ticker.start(20);
  watch.importing = true;
  Exif(4);
  watch.importing = false;
  ticker.stop();

  EXPECT_GE(watch.waiting, 2);
  EXPECT_GE(watch.painted, 1);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Told(ui_).empty());
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"),
            QStringLiteral("value %1").arg(kRows - 3).toStdString());
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), QStringLiteral("value %1").arg(kRows - 2).toStdString());
  EXPECT_EQ(ExifTool(path, "-EXIF:Model"), QStringLiteral("value %1").arg(kRows - 1).toStdString());
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(),
            QStringLiteral("value %1").arg(kRows - 3));
}

TEST_F(MetadataPaneTest, AnExifSetWithABadDateOnRowTwoWritesNothingAndNamesTheRow) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const QString set = ScratchFile(
      QStringLiteral("dates.xiff"),
      "\"Artist\",\"Dee\"\r\n\"DateTime\",\"31/12/2020 10:00:00\"\r\n\"Make\",\"Z\"\r\n");
  ui_.threeWayAnswer = shell::Answer::Yes;
  ChooseInNextFileDialog(set);
  CloseErrorReports();
  shell::gstrErrorText.clear();
  Exif(4);
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(set)) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(u"row 2")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(u"31/12/2020 10:00:00")) << told[0].toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), QStringLiteral("Ann"));
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  EXPECT_EQ(box.get_ExifValueByName(u"Artist").Utf8(), "Ann");
}

TEST_F(MetadataPaneTest, BadExifSetFilesAreRefusedAndTheImageStaysByteIdentical) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const QByteArray good = "\"Artist\",\"Dee\"\r\n\"Make\",\"Z\"\r\n\"Model\",\"M\"\r\n";
  std::vector<std::pair<QString, QByteArray>> cases = {
      {QStringLiteral("random.xiff"), RandomBytes(7)},
      {QStringLiteral("nul.xiff"), QByteArray("\"Artist\",\"a\0b\"\r\n", 16)},
      {QStringLiteral("huge.xiff"),
       "\"Artist\",\"" + QByteArray(100 * 1024 * 1024, 'h') + "\"\r\n"},
      {QStringLiteral("unknown.xiff"), QByteArray("\"NoSuchTag\",\"1\"\r\n")},
  };
  // Cut inside a record; a cut after a record's closing quote or line end leaves whole records.
  for (qsizetype cut = 4; cut < good.size(); cut += 4)
    if (good[cut - 1] != '\n' && good[cut - 1] != '\r')
      cases.emplace_back(QStringLiteral("cut%1.xiff").arg(cut), good.left(cut));
  ui_.threeWayAnswer = shell::Answer::Yes;
  CloseErrorReports();
  for (const auto& [name, bytes] : cases) {
    const QString file = OpenThrough([&] { Exif(4); }, name, bytes);
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u) << name.toStdString() << shell::gstrErrorText.toStdString();
    EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
    EXPECT_TRUE(shell::gstrErrorText.isEmpty())
        << name.toStdString() << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Bytes(path), before) << name.toStdString();
  }
  // Text that is no UTF-8 is read as Windows-1252.
  OpenThrough([&] { Exif(4); }, QStringLiteral("latin.xiff"), "\"Artist\",\"Caf\xE9\"\r\n");
  EXPECT_TRUE(Told(ui_).empty());
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "Caf\xC3\xA9");
}

// A refusal names a value from the file by a short piece of it, however long the field: the
// message box stays a few lines.
TEST_F(MetadataPaneTest, RefusalsQuoteAShortPieceOfALongField) {
  const QString path = ShowJpeg();
  const QString info = ExportFileInfo(QStringLiteral("fields.ffo"));
  const QByteArray before = Bytes(path);
  const QByteArray megabyte(1024 * 1024, 'w');
  const QByteArray longestValue(65533, 'w');  // as long as an EXIF value may be
  const QString quoted = QStringLiteral("\"%1...\"").arg(QString(32, QLatin1Char('w')));
  const struct {
    QString name;
    QByteArray bytes;
    int bar;  // 0 EXIF, 1 IPTC
    QString shown;
  } cases[] = {
      {QStringLiteral("name.xiff"), "\"" + megabyte + "\",\"1\"\r\n", 0, quoted},
      {QStringLiteral("value.xiff"), "\"NoSuchTag\",\"" + longestValue + "\"\r\n", 0, quoted},
      {QStringLiteral("date.xiff"), "\"DateTime\",\"" + longestValue + "\"\r\n", 0, quoted},
      {QStringLiteral("tail.ffo"), Bytes(info) + megabyte, 1, QString()},
  };
  ui_.threeWayAnswer = shell::Answer::Yes;
  ui_.yesNoAnswer = true;
  CloseErrorReports();
  for (const auto& c : cases) {
    const QString file = OpenThrough([&] { c.bar == 0 ? Exif(4) : Iptc(1); }, c.name, c.bytes);
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u) << c.name.toStdString();
    EXPECT_LT(told[0].size(), file.size() + 200) << c.name.toStdString();
    EXPECT_TRUE(told[0].startsWith(file)) << told[0].left(300).toStdString();
    EXPECT_TRUE(told[0].contains(c.shown)) << told[0].left(300).toStdString();
    EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Bytes(path), before) << c.name.toStdString();
  }
}

TEST_F(MetadataPaneTest, AFileThatCannotBeWrittenIsNamedOnceWithTheReason) {
  QDir(dir_.path()).mkdir(QStringLiteral("album"));
  const QString path = ShowJpeg("album/harbour.jpg");
  // The folder goes and a regular file takes its name: the path now runs through a file.
  ASSERT_TRUE(QDir(dir_.path()).rename(QStringLiteral("album"), QStringLiteral("moved")));
  QFile blocker(dir_.filePath(QStringLiteral("album")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString moved = dir_.filePath(QStringLiteral("moved/harbour.jpg"));
  const QByteArray before = Bytes(moved);
  CloseErrorReports();
  shell::gstrErrorText.clear();
  MetadataRow row = Select(window_->lvExif, QStringLiteral("Artist"));
  TypeInNextDialog(QStringLiteral("Bob"));
  Exif(0);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(ui_.messages[0].text.contains(path)) << ui_.messages[0].text.toStdString();
  EXPECT_TRUE(ui_.messages[0].text.contains(u"Not a directory"))
      << ui_.messages[0].text.toStdString();
  EXPECT_TRUE(shell::gstrErrorText.isEmpty()) << shell::gstrErrorText.toStdString();
  EXPECT_EQ(row.Value(), QStringLiteral("Ann"));
  EXPECT_EQ(Bytes(moved), before);
}

TEST_F(MetadataPaneTest, APsdWithExifListsItsExifRows) {
  const QString path = ShowPsdWithExif();
  EXPECT_TRUE(window_->tbsMetadata->isEnabled());
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Make")).Value(), QStringLiteral("Acme"));
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), QStringLiteral("Ann"));
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Date/Time Original")).Value(),
            QStringLiteral("7/4/2003 1:05:09 PM"));
  // A write-back into a PSD carries no EXIF: the rows are for reading.
  EXPECT_TRUE(Select(window_->lvExif, QStringLiteral("Artist")).Key().isEmpty());
  // The IPTC rewrite keeps the EXIF block and writes the records Photoshop reads.
  Tab(1);
  Select(window_->lvIPTC, QStringLiteral("City"));
  TypeInNextDialog(QStringLiteral("Bergen"));
  Iptc(0);
  EXPECT_EQ(ExifTool(path, "-IPTC:City"), "Bergen");
  EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Acme");
  EXPECT_EQ(ExifTool(path, "-validate -warning -a").find("IPTC"), std::string::npos);
}

// The rows of a list as (text, value, tag), in order.
std::vector<std::array<QString, 3>> RowsOf(QTreeWidget* list) {
  std::vector<std::array<QString, 3>> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const MetadataRow row(list->topLevelItem(i));
    rows.push_back({row.Text(), row.Value(), row.Tag()});
  }
  return rows;
}

// Every way to change a PSD's EXIF (a double click on a row, the edit, add, remove and discard
// buttons, a .xiff import) says once that it is not written, asks nothing, opens no dialog,
// leaves the file alone and the list as a fresh read of the file lists it.
TEST_F(MetadataPaneTest, APsdsExifRefusesAChangeWithAWord) {
  const QString path = ShowPsdWithExif();
  const QString set =
      ScratchFile(QStringLiteral("set.xiff"), "\"Artist\",\"Dee\"\r\n\"Copyright\",\"Dee\"\r\n");
  Tab(0);
  const QByteArray before = Bytes(path);
  ui_.yesNoAnswer = true;
  int dialogs = 0;
  QTimer closer;  // a file dialog gets the set file, any other dialog is closed
  QObject::connect(&closer, &QTimer::timeout, [&dialogs, set] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    ++dialogs;
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
      files->selectFile(set);
      static_cast<QDialog*>(files)->accept();
    } else {
      dialog->reject();
    }
  });
  closer.start(20);
  const std::pair<const char*, std::function<void()>> attempts[] = {
      {"double click",
       [&] {
         QTreeWidget* list = window_->lvExif;
         const QRect row = list->visualItemRect(Select(list, QStringLiteral("Artist")).Item());
         // As a mouse sends it: a click, then the second press as a double click.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
       }},
      {"edit button",
       [&] {
         Select(window_->lvExif, QStringLiteral("Make"));
         Exif(0);
       }},
      {"add button", [&] { Exif(1); }},
      {"remove button",
       [&] {
         Select(window_->lvExif, QStringLiteral("Artist"));
         Exif(2);
       }},
      {"discard button", [&] { Exif(3); }},
      {"import button", [&] { Exif(4); }}};
  for (const auto& [name, attempt] : attempts) {
    ui_.messages.clear();
    attempt();
    QTest::qWait(60);
    ASSERT_EQ(ui_.messages.size(), 1u) << name;
    EXPECT_EQ(ui_.messages[0].text,
              QStringLiteral("The EXIF of a PSD file is shown but not written."))
        << name;
    EXPECT_EQ(ui_.messages[0].icon, shell::MessageIcon::Information) << name;
    EXPECT_EQ(Bytes(path), before) << name;
    QTreeWidget fresh;
    pane_.ReadFileEXIFInfo(window_->ibMain, &fresh, path);
    EXPECT_EQ(RowsOf(window_->lvExif), RowsOf(&fresh)) << name;
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist -EXIF:Copyright"), "Ann");
}

// EXIF holding an entry longer than the list shows: the entries behind it are listed, the note
// row about it can be read whole (as a tip, and through Edit), and an EXIF edit and an IPTC
// write-back keep the long entry as the file held it. A PSD's EXIF is shown, never written.
TEST_F(MetadataPaneTest, ExifBehindAnOverlongEntryIsListedAndEditedAndItsNoteRead) {
  for (const char* name : {"long.jpg", "long.tif", "long.psd"}) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(metadata_test::WriteLongDescription(path, 8000, "-IPTC:City=Oslo")) << name;
    const std::string description = ExifTool(path, "-EXIF:ImageDescription");
    ASSERT_EQ(description.size(), 8000u) << name;
    const bool psd = QFileInfo(path).suffix() == u"psd";
    Show(path);
    Tab(0);
    QApplication::processEvents();
    QTreeWidget* list = window_->lvExif;
    EXPECT_EQ(Select(list, QStringLiteral("Artist")).Value(),
              QString::fromStdString(ExifTool(path, "-EXIF:Artist")))
        << name;
    ASSERT_GT(list->topLevelItemCount(), 0) << name;
    const MetadataRow note(list->topLevelItem(list->topLevelItemCount() - 1));
    ASSERT_EQ(note.Text(), QStringLiteral("EXIF entries not listed")) << name;
    EXPECT_TRUE(note.Value().contains(u"ImageDescription holds 8001 values")) << name;
    EXPECT_EQ(note.Item()->toolTip(1), note.Value()) << name;

    const QByteArray before = Bytes(path);
    list->setCurrentItem(note.Item());
    ui_.messages.clear();
    Exif(0);
    ASSERT_EQ(ui_.messages.size(), 1u) << name;
    EXPECT_EQ(ui_.messages[0].text, note.Value()) << name;
    EXPECT_EQ(Bytes(path), before) << name;

    ui_.messages.clear();
    Select(list, QStringLiteral("Artist"));
    if (!psd) TypeInNextDialog(QStringLiteral("Bob"));
    Exif(0);
    QTest::qWait(60);
    if (psd) {
      ASSERT_EQ(ui_.messages.size(), 1u) << name;
      EXPECT_EQ(ui_.messages[0].text,
                QStringLiteral("The EXIF of a PSD file is shown but not written."));
      EXPECT_EQ(Bytes(path), before) << name;
      continue;
    }
    EXPECT_TRUE(ui_.messages.empty()) << name;
    EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "Bob") << name;
    EXPECT_EQ(ExifTool(path, "-EXIF:ImageDescription"), description) << name;
    // The rows the write brought (the program's name) come before the note, which stays last.
    EXPECT_EQ(Select(list, QStringLiteral("Software")).Value(),
              QString::fromStdString(ExifTool(path, "-EXIF:Software")))
        << name;
    EXPECT_EQ(MetadataRow(list->topLevelItem(list->topLevelItemCount() - 1)).Text(), note.Text())
        << name;

    Tab(1);
    Select(window_->lvIPTC, QStringLiteral("Caption"));
    TypeInNextDialog(QStringLiteral("Quay"));
    Iptc(0);
    EXPECT_EQ(ExifTool(path, "-IPTC:Caption-Abstract -IPTC:City"), "Quay\nOslo") << name;
    EXPECT_EQ(ExifTool(path, "-EXIF:ImageDescription -EXIF:Artist"), description + "\nBob") << name;
  }
}

TEST_F(MetadataPaneTest, ATiffWhoseIptcWeWroteValidatesWithoutIptcWarnings) {
  const QString path = dir_.filePath(QStringLiteral("scan.tif"));
  const std::string file = "'" + path.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size 40x30 xc:navy " + file), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -IPTC:City=Oslo " + file), 0);
  Show(path);
  Tab(1);
  Select(window_->lvIPTC, QStringLiteral("Caption"));
  TypeInNextDialog(QStringLiteral("Harbour"));
  Iptc(0);
  Select(window_->lvIPTC, QStringLiteral("Image URL"));
  TypeInNextDialog(QStringLiteral("http://example.org/a"));
  Iptc(0);
  ASSERT_EQ(ExifTool(path, "-IPTC:Caption-Abstract"), "Harbour");
  ASSERT_EQ(ExifTool(path, "-URL"), "http://example.org/a");
  const std::string warnings = ExifTool(path, "-validate -warning -a");
  EXPECT_EQ(warnings.find("IPTC"), std::string::npos) << warnings;
  EXPECT_EQ(ExifTool(path, "-IPTC:City"), "Oslo");
}

TEST_F(MetadataPaneTest, KeywordAndCategoryRewrites) {
  const QString path = ShowJpeg();
  Tab(1);
  MetadataRow keywords = Select(window_->lvIPTC, QStringLiteral("Keywords"));
  pane_.subUpdateIPTC_Keywords({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  EXPECT_EQ(keywords.Value(), QStringLiteral("a,b,c"));
  EXPECT_EQ(ExifTool(path, "-IPTC:Keywords"), "a, b, c");
  MetadataRow categories = Select(window_->lvIPTC, QStringLiteral("Supplemental Categories"));
  pane_.subUpdateIPTC_Category({QStringLiteral("p"), QStringLiteral("q")}, QStringLiteral("3"));
  EXPECT_EQ(categories.Value(), QStringLiteral("p,q"));
  EXPECT_EQ(ExifTool(path, "-IPTC:SupplementalCategories"), "p, q");
  EXPECT_EQ(ExifTool(path, "-IPTC:Urgency -n"), "3");
  pane_.subUpdateIPTC_Category({}, QStringLiteral("None"));
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  EXPECT_EQ(box.get_FFO_Urgency(), 0);
  EXPECT_EQ(ExifTool(path, "-IPTC:SupplementalCategories"), "");
}

namespace {

// What a user does in a keyword or category dialog as it opens, the focus in its box.
void TypeInto(const QString& text) {
  QTest::keyClicks(QApplication::focusWidget(), text);
}
void PressKey(Qt::Key key) {
  QTest::keyClick(QApplication::focusWidget(), key);
}
void ClickButton(QDialog* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) QTest::mouseClick(button, Qt::LeftButton);
}
void ClickEntry(QDialog* dialog, const QString& text) {
  auto* list = dialog->findChild<QListWidget*>();
  const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(found.front()).center());
}

}  // namespace

// In the keyword and category dialogs the typing goes on in the box after Add and after Delete,
// by mouse or by keyboard: the next words land there, and a space in them does not press the
// button again (after Delete, another entry would go); OK writes the list as the user left it.
TEST_F(MetadataPaneTest, AfterAddOrDeleteTheTypingGoesOnInTheBoxAndOkWritesTheList) {
  const QString tagged = dir_.filePath(QStringLiteral("tagged.jpg"));
  const std::string file = "'" + tagged.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size 64x48 xc:teal " + file), 0);
  std::string entries;
  for (const char* entry : {"aquarium", "fish", "family", "sunset"})
    entries += std::string(" -IPTC:Keywords=") + entry + " -IPTC:SupplementalCategories=" + entry;
  ASSERT_EQ(Shell("exiftool -q -overwrite_original" + entries + " " + file), 0);
  const struct {
    const char* row;
    const char* tag;
  } fields[] = {{"Keywords", "-IPTC:Keywords"},
                {"Supplemental Categories", "-IPTC:SupplementalCategories"}};
  const struct {
    const char* steps;
    std::function<void(QDialog*)> act;
    const char* written;
  } ways[] = {
      {"click on Add",
       [](QDialog* dialog) {
         TypeInto(QStringLiteral("reunion"));
         ClickButton(dialog, QStringLiteral("Add"));
         TypeInto(QStringLiteral("second cousins"));
       },
       "aquarium, fish, family, sunset, reunion, second cousins"},
      {"click on fish, click on Delete",
       [](QDialog* dialog) {
         ClickEntry(dialog, QStringLiteral("fish"));
         ClickButton(dialog, QStringLiteral("Delete"));
         TypeInto(QStringLiteral("sea life"));
       },
       "aquarium, family, sunset, sea life"},
      // Back from the box to the list, down to its second entry, on to Delete past the box and
      // Add, and a space to press it.
      {"fish and Delete by keyboard",
       [](QDialog*) {
         for (Qt::Key key : {Qt::Key_Backtab, Qt::Key_Home, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab,
                             Qt::Key_Tab, Qt::Key_Space})
           PressKey(key);
         TypeInto(QStringLiteral("sea life"));
       },
       "aquarium, family, sunset, sea life"},
  };
  int shown = 0;
  for (const auto& field : fields) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(field.row) + ", " + way.steps);
      const QString path = dir_.filePath(QStringLiteral("%1.jpg").arg(++shown));
      ASSERT_TRUE(QFile::copy(tagged, path));
      Show(path);
      Tab(1);
      Select(window_->lvIPTC, QString::fromUtf8(field.row));
      WhenModalOpens([&way](QDialog* dialog) {
        auto* lists = qobject_cast<metadata::IptcListDialog*>(dialog);
        ASSERT_NE(lists, nullptr);
        // The offscreen platform does not hand the keyboard to a new window by itself.
        QApplication::setActiveWindow(dialog);
        way.act(dialog);
        lists->cmdOK->click();
      });
      Iptc(0);
      EXPECT_EQ(ExifTool(path, field.tag), way.written);
    }
  }
}

TEST_F(MetadataPaneTest, FileInfoExportAppendsTheEndingOnlyWhenMissing) {
  ShowJpeg();
  Tab(1);
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {{"info", "info.ffo"}, {"info2.FFO", "info2.FFO"}};
  for (const Case& c : cases) {
    ChooseInNextFileDialog(dir_.filePath(QString::fromLatin1(c.chosen)));
    Iptc(2);
    EXPECT_TRUE(QFile::exists(dir_.filePath(QString::fromLatin1(c.written)))) << c.chosen;
  }
}

TEST_F(MetadataPaneTest, ExifSetSavedAsGoldenBytesAndReadBack) {
  const QString path = ShowJpeg();
  ChooseInNextFileDialog(dir_.filePath(QStringLiteral("set")));
  Exif(5);
  const QByteArray saved = Bytes(dir_.filePath(QStringLiteral("set.xiff")));
  EXPECT_EQ(saved, QByteArray("\"Make\",\"Acme\"\r\n\"Artist\",\"Ann\"\r\n"
                              "\"DateTimeOriginal\",\"7/4/2003 1:05:09 PM\"\r\n"));
  // Loaded back over another value: the keyed row matched ignoring case, an unknown name added.
  const QString set = ScratchFile(QStringLiteral("other.XIFF"),
                                  "  \"artist\" , \"Cy \"\"Q\"\"\"\r\n\"Model\",\"Z, 1\"\n");
  ui_.yesNoAnswer = true;
  ChooseInNextFileDialog(set);
  Exif(4);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), QStringLiteral("Cy \"Q\""));
  EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), "Cy \"Q\"");
  EXPECT_EQ(ExifTool(path, "-EXIF:Model"), "Z, 1");
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Model")).Key(), QStringLiteral("Model"));
}

// A set saved from one picture carries no size to another: the target keeps its own.
TEST_F(MetadataPaneTest, AnExifSetCarriesNoPictureSizeToAnotherPicture) {
  const QString wide = dir_.filePath(QStringLiteral("wide.jpg"));
  const QString tall = dir_.filePath(QStringLiteral("tall.jpg"));
  ASSERT_EQ(Shell("convert -size 160x120 xc:gray '" + wide.toStdString() + "'"), 0);
  ASSERT_EQ(Shell("convert -size 80x100 xc:gray '" + tall.toStdString() + "'"), 0);
  for (const QString& path : {wide, tall})
    ASSERT_EQ(Shell("exiftool -q -overwrite_original -Artist=Ann '-ExifImageWidth<ImageWidth' "
                    "'-ExifImageHeight<ImageHeight' '" +
                    path.toStdString() + "'"),
              0);
  ASSERT_EQ(ExifTool(wide, "-EXIF:ExifImageWidth"), "160");
  Show(wide);
  ChooseInNextFileDialog(dir_.filePath(QStringLiteral("wide.xiff")));
  Exif(5);
  const QByteArray saved = Bytes(dir_.filePath(QStringLiteral("wide.xiff")));
  ASSERT_TRUE(saved.contains("\"PixelXDimension\",\"160\"")) << saved.toStdString();
  Show(tall);
  ui_.yesNoAnswer = true;
  OpenThrough([&] { Exif(4); }, QStringLiteral("carried.xiff"),
              QByteArray(saved).replace("Ann", "Bo"));
  EXPECT_TRUE(Told(ui_).empty());
  EXPECT_EQ(ExifTool(tall, "-EXIF:Artist"), "Bo");
  EXPECT_EQ(ExifTool(tall, "-EXIF:ExifImageWidth -EXIF:ExifImageHeight"), "80\n100");
}

// A set opened into a JPEG whose EXIF holds IFD0 alone (a camera's photo after the pane's clear-all
// and an Artist) makes the EXIF directory a set opened into a JPEG without EXIF makes: the set's
// values with what readers require of the directory, the picture's own size among it.
TEST_F(MetadataPaneTest, AnExifSetMakesTheSameExifDirectoryWhateverTheFileHeldBefore) {
  const QByteArray set =
      "\"DateTimeOriginal\",\"7/4/2003 1:05:09 PM\"\r\n"
      "\"DateTimeDigitized\",\"7/4/2003 1:05:10 PM\"\r\n"
      "\"PixelXDimension\",\"4000\"\r\n\"PixelYDimension\",\"3000\"\r\n";
  const struct {
    const char* name;
    std::string make;
    bool firstIfd0Only;  // cleared in the pane and given an Artist there
  } cases[] = {
      {"plain.jpg", "convert -size 2400x1600 gradient:red-blue -strip plain.jpg", false},
      {"camera.jpg", CameraJpeg("camera.jpg"), true},
  };
  std::vector<std::vector<std::string>> directories;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QString::fromLatin1(c.name));
    ASSERT_EQ(Shell("cd '" + dir_.path().toStdString() + "' && " + c.make), 0);
    Show(path);
    ui_.yesNoAnswer = true;
    if (c.firstIfd0Only) {
      Exif(3);
      AddInDialog("Artist", QStringLiteral("Ann"));
      ASSERT_EQ(ExifTool(path, "-EXIF:Artist"), "Ann");
      ASSERT_EQ(ExifTool(path, "-ExifIFD:all"), "");
    }
    OpenThrough([&] { Exif(4); }, QStringLiteral("set.xiff"), set);
    EXPECT_TRUE(Told(ui_).empty());
    EXPECT_EQ(ExifTool(path, "-EXIF:DateTimeOriginal -EXIF:CreateDate"),
              "2003:07:04 13:05:09\n2003:07:04 13:05:10");
    EXPECT_EQ(ExifTool(path, "-EXIF:ExifImageWidth -EXIF:ExifImageHeight"),
              ExifTool(path, "-File:ImageWidth -File:ImageHeight"));
    for (const std::string& warning : ValidationWarnings(path)) ADD_FAILURE() << warning;
    directories.push_back(ExifToolLines(path, "-a -G1 -s -ExifIFD:all"));
  }
  EXPECT_EQ(directories[1], directories[0]);
}

// Nothing to export is said before any file is opened: a new name stays absent, and a file of
// the user's chosen to be replaced keeps its content.
TEST_F(MetadataPaneTest, ExifSetWithoutEditableRowsWritesNothingAndIsSaid) {
  ShowJpeg();
  QTreeWidget* list = window_->lvExif;
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (!MetadataRow(list->topLevelItem(i)).Key().isEmpty()) delete list->takeTopLevelItem(i);
  const struct {
    const char* name;
    const char* content;  // the user's file already there, or none
  } cases[] = {{"none.XIFF", nullptr}, {"kept.xiff", "\"Artist\",\"Mine\"\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QString::fromLatin1(c.name));
    if (c.content) ScratchFile(QString::fromLatin1(c.name), c.content);
    ui_.messages.clear();
    ChooseInNextFileDialog(path);
    EXPECT_FALSE(metadata::fncSaveEXIF(list, window_->ibMain));
    if (c.content)
      EXPECT_EQ(Bytes(path), QByteArray(c.content));
    else
      EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(ui_.messages[0].text.startsWith(u"There is no user editable EXIF attributes"));
  }
}

// An EXIF set saved over an older one on a disk with no room left: the old file stays byte for
// byte and the message says why. (Written through QSaveFile, some Qt versions reported success
// and left an empty file.)
TEST_F(MetadataPaneTest, ExifSetSavedOnAFullDiskKeepsTheOldFileAndSaysWhy) {
  ShowJpeg();
  const velmora::test::FullDisk disk(dir_.filePath(QStringLiteral("disk")).toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a file system: " << disk.WhyNotMounted();
  std::string old;
  for (int n = 0; n < 30; ++n) old += "\"Artist\",\"Painter " + std::to_string(n) + "\"\r\n";
  const QString path = QString::fromStdString(disk.Put("kept.xiff", old).string());
  ASSERT_TRUE(disk.Fill());
  ui_.messages.clear();
  ChooseInNextFileDialog(path);
  EXPECT_FALSE(metadata::fncSaveEXIF(window_->lvExif, window_->ibMain));
  EXPECT_EQ(Bytes(path), QByteArray::fromStdString(old));
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "The file could not be written! Cannot write file \"" + path + "\": the disk is full");
}

TEST_F(MetadataPaneTest, ExifSetWithAMissingFieldWritesNothingAndNamesTheRow) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const QString set = ScratchFile(QStringLiteral("cut.xiff"), "\"Artist\",\"Dee\"\r\n\"Make\"\r\n");
  ui_.yesNoAnswer = true;
  ChooseInNextFileDialog(set);
  EXPECT_FALSE(metadata::fncOpenEXIF(window_->lvExif, window_->ibMain));
  const std::vector<QString> told = Told(ui_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], set + QStringLiteral("\r\nNothing was written: row 2, it has one "
                                          "field, not two. Correct the row or delete it, and "
                                          "open the file again."));
  EXPECT_EQ(Bytes(path), before);
}

// A row the image cannot take is refused in a sentence that names the row and what to do.
TEST_F(MetadataPaneTest, ARefusedSetRowSaysWhyAndWhatToDo) {
  const QString path = ShowJpeg();
  const QByteArray before = Bytes(path);
  const struct {
    const char* content;
    const char* why;
  } cases[] = {
      {"\"Artist\",\"Dee\"\r\n\"ISOSpeedRatings\",\"fast\"\r\n",
       "row 2, \"ISOSpeedRatings\" cannot be \"fast\""},
      {"\"Artist\",\r\n", "row 1, its value is missing"},
  };
  ui_.yesNoAnswer = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const QString set = ScratchFile(QStringLiteral("refused.xiff"), c.content);
    ChooseInNextFileDialog(set);
    ui_.messages.clear();
    EXPECT_FALSE(metadata::fncOpenEXIF(window_->lvExif, window_->ibMain));
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], set + QStringLiteral("\r\nNothing was written: ") +
                           QString::fromUtf8(c.why) +
                           QStringLiteral(". Correct the row or delete it, and open the file "
                                          "again."));
    EXPECT_EQ(Bytes(path), before);
  }
}

// A write-back changes the file's size and date: the file list's row follows, showing what a new
// listing of the file would show and sorting by the size the file has now, and so does the
// status bar's size of the shown file.
TEST_F(MetadataPaneTest, TheFileListRowFollowsTheFileAfterAWriteBack) {
  const struct {
    const char* name;
    const char* source;
  } files[] = {
      {"grown.jpg", "-size 64x48 xc:skyblue"},  // metadata segments rewritten by the control
      {"grown.tif", "-size 32x32 xc:red"},      // metadata blocks replaced in place
  };
  const QString artist(3000, QLatin1Char('A'));
  for (const auto& file : files) {
    const QString path = dir_.filePath(QString::fromLatin1(file.name));
    const std::string quoted = "'" + path.toStdString() + "'";
    ASSERT_EQ(Shell(std::string("convert ") + file.source + " " + quoted), 0);
    ASSERT_EQ(Shell("exiftool -q -overwrite_original -Artist=Ann " + quoted), 0);
    // Listed too, and larger than the file before the write but smaller after it.
    ScratchFile(QString::fromLatin1(file.name) + QStringLiteral(".bmp"),
                QByteArray(QFileInfo(path).size() + artist.size() / 2, 'x'));
  }
  shell::gSetup.FolderListOptions.View = browse::kDetailsView;
  browse::FolderBrowser* browser = browse::AttachFolderBrowser(*window_);
  ASSERT_TRUE(ListFolderAsTheTreeDoes(*browser, dir_.path()));
  QTreeWidget* list = window_->lvFolder;
  ASSERT_EQ(list->topLevelItemCount(), 4);
  constexpr int kSizeColumn = 2;
  constexpr int kModifiedColumn = 6;
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const QString path = dir_.filePath(QString::fromLatin1(file.name));
    const auto found = list->findItems(QFileInfo(path).fileName(), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem* item = found.front();
    browse::ListViewRow listed(list, item, browse::RowList::FileList);
    viewer_->subShowSelectedItem(listed);
    ASSERT_EQ(viewer_->ShownPath(), path);
    const QString sizeBefore = item->text(kSizeColumn);

    Tab(0);
    Select(window_->lvExif, QStringLiteral("Artist"));
    TypeInNextDialog(artist);
    Exif(0);
    ASSERT_EQ(ExifTool(path, "-EXIF:Artist"), artist.toStdString());

    browse::FolderRowRequest request;
    request.View = browse::kDetailsView;
    request.FileSizeFormat = static_cast<uint8_t>(shell::gSetup.FolderListOptions.FileSizeFormat);
    const browse::FolderRow relisted = browse::MakeFolderRow(path, request);
    EXPECT_NE(item->text(kSizeColumn), sizeBefore);
    EXPECT_EQ(item->text(kSizeColumn), relisted.Size);
    EXPECT_EQ(item->text(kModifiedColumn), relisted.Modified);
    // The status bar tells the shown file's size as the row does.
    const QString status = window_->Panel(QStringLiteral("resolution"))->text();
    EXPECT_TRUE(status.endsWith(QStringLiteral("     ") + relisted.Size))
        << status.toStdString() << " | " << relisted.Size.toStdString();
  }
  // Sorted by size, the rows follow the sizes the files have on disk.
  browse::subSortByColumn(list, kSizeColumn);
  std::vector<qint64> sizes;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    sizes.push_back(
        QFileInfo(list->topLevelItem(i)->data(0, browse::kRowTagRole).toString()).size());
  if (list->header()->sortIndicatorOrder() == Qt::DescendingOrder)
    std::reverse(sizes.begin(), sizes.end());
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
}

}  // namespace

namespace {

// The recorded task that shrinks the picture to fit within width x height.
tasks::TaskRow ResizeToFit(int width, int height) {
  tasks::TaskRow resize;
  resize.Text = QStringLiteral("3");
  resize.Param(1) = QStringLiteral("True");
  resize.Param(2) = QString::number(width);
  resize.Param(3) = QString::number(height);
  return resize;
}

// An Artist edit in the pane on a picture the viewer shows processed (a task resizes it to a
// quarter): the file keeps every tag but the edited one, the software name and the version, the
// text reads back exactly, no check finds a fault the file had not, and the list shows what a
// fresh read of the file gives.
TEST_F(MetadataPaneTest, AnArtistEditOnAProcessedViewChangesOnlyWhatItMayInTheFile) {
  const struct {
    const char* name;
    std::string make;  // ImageMagick and exiftool commands that make the file
    const char* artist;
    bool original = false;  // the original view asked for after the processed one was shown
  } cases[] = {
      {"camera.jpg", CameraJpeg("camera.jpg"), "Bob"},
      {"camera.tif",
       "convert -size 1200x800 gradient:red-blue -strip camera.tif && exiftool -q "
       "-overwrite_original -Make=Cam -Artist=Ann -ExposureTime=0.008 camera.tif",
       "Zürich Grand-mère"},
      {"snapshot.jpg", CameraJpeg("snapshot.jpg"), "Zoë", true},
  };
  tasks_.AppendRow(ResizeToFit(600, 400));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QString::fromLatin1(c.name));
    ASSERT_EQ(Shell("cd '" + dir_.path().toStdString() + "' && " + c.make), 0);
    const std::string before = ExifBesideTheEdit(path);
    const std::set<std::string> warningsBefore = ValidationWarnings(path);
    window_->mbOptimizedView = true;
    Show(path);
    if (c.original) {
      viewer_->mnuPreviewType_Click(1);
      viewer_->mnuPreviewType_Click(0);
    }
    ASSERT_EQ(Select(window_->lvExif, QStringLiteral("Artist")).Value(), QStringLiteral("Ann"));
    TypeInNextDialog(QString::fromUtf8(c.artist));
    Exif(0);

    EXPECT_EQ(ExifTool(path, "-EXIF:Artist"), c.artist);
    EXPECT_EQ(ExifBesideTheEdit(path), before);
    for (const std::string& warning : ValidationWarnings(path))
      EXPECT_TRUE(warningsBefore.contains(warning)) << warning;
    QTreeWidget fresh;
    metadata::ReadFileEXIFInfoFromFile(&fresh, path);
    ASSERT_GT(fresh.topLevelItemCount(), 0);
    EXPECT_EQ(ListedRows(window_->lvExif), ListedRows(&fresh));
  }
}

// A PSD shown without metadata and then given a caption: the pane's tab captions, its lists and
// the status bar tell of the file as the write left it, as a fresh read of it does.
TEST_F(MetadataPaneTest, APsdGivenItsFirstCaptionIsShownAsTheFileNowIs) {
  const QString path = dir_.filePath(QStringLiteral("plain.psd"));
  ASSERT_EQ(Shell("convert -size 32x32 xc:red '" + path.toStdString() + "'"), 0);
  ASSERT_EQ(ExifTool(path, "-EXIF:all -IPTC:all"), "");
  Show(path);
  QLabel* panel = window_->Panel(QStringLiteral("metadata"));
  QTabBar* tabs = window_->tbsMetadata->Tabs();
  ASSERT_EQ(panel->text(), QStringLiteral("No metadata"));
  EXPECT_FALSE(window_->tbsMetadata->isEnabled());
  Select(window_->lvIPTC, QStringLiteral("Caption"));
  TypeInNextDialog(QStringLiteral("Reunion"));
  Iptc(0);
  ASSERT_EQ(ExifTool(path, "-IPTC:Caption-Abstract"), "Reunion");
  ASSERT_EQ(ExifTool(path, "-EXIF:all"), "");
  // IPTC and no EXIF: the IPTC tab is offered, the EXIF tab not.
  EXPECT_TRUE(window_->tbsMetadata->isEnabled());
  EXPECT_TRUE(tabs->isTabEnabled(1));
  EXPECT_FALSE(tabs->isTabEnabled(0));
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(window_->lvExif->topLevelItemCount(), 0);
  EXPECT_EQ(panel->text(), QStringLiteral("Metadata -  IPTC"));
  QTreeWidget fresh;
  metadata::ReadFileIPTCInfo(window_->ibMain, &fresh, path);
  EXPECT_EQ(ListedRows(window_->lvIPTC), ListedRows(&fresh));
  // Another file offers both tabs again; the PSD shown anew gives what it gave after the write.
  const QString other = dir_.filePath(QStringLiteral("other.jpg"));
  ASSERT_EQ(Shell("convert -size 8x8 xc:gray '" + other.toStdString() + "'"), 0);
  Show(other);
  EXPECT_TRUE(window_->tbsMetadata->isEnabled());
  EXPECT_TRUE(tabs->isTabEnabled(0));
  Show(path);
  EXPECT_TRUE(window_->tbsMetadata->isEnabled());
  EXPECT_TRUE(tabs->isTabEnabled(1));
  EXPECT_FALSE(tabs->isTabEnabled(0));
  EXPECT_EQ(panel->text(), QStringLiteral("Metadata -  IPTC"));
}

// The row of `list` whose attribute is `tag`, or null.
QTreeWidgetItem* RowOfTag(const QTreeWidget* list, const QString& tag) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (metadata::MetadataRow(list->topLevelItem(i)).Tag() == tag) return list->topLevelItem(i);
  return nullptr;
}

// The EXIF list shows the shown file as it is on disk in every view: after the processed picture
// of the Optimized view, after the switch to Original and after the row is picked again, never
// the sizes of the picture the tasks made.
TEST_F(MetadataPaneTest, TheExifListShowsTheFileAsOnDiskInEveryView) {
  const QString path = dir_.filePath(QStringLiteral("camera.jpg"));
  ASSERT_EQ(Shell("convert -size 640x480 gradient:red-blue -strip '" + path.toStdString() +
                  "' && exiftool -q -overwrite_original -Make=Cam -Artist=Ann "
                  "-ExifImageWidth=640 -ExifImageHeight=480 '" +
                  path.toStdString() + "'"),
            0);
  tasks_.AppendRow(ResizeToFit(320, 240));
  const auto expectTheFile = [&](const char* when) {
    SCOPED_TRACE(when);
    const QTreeWidgetItem* width = RowOfTag(window_->lvExif, QStringLiteral("PixelXDimension"));
    const QTreeWidgetItem* height = RowOfTag(window_->lvExif, QStringLiteral("PixelYDimension"));
    ASSERT_TRUE(width && height);
    EXPECT_EQ(
        width->text(1).toStdString() + "x" + height->text(1).toStdString(),
        ExifTool(path, "-EXIF:ExifImageWidth") + "x" + ExifTool(path, "-EXIF:ExifImageHeight"));
    QTreeWidget fresh;
    metadata::ReadFileEXIFInfoFromFile(&fresh, path);
    EXPECT_EQ(ListedRows(window_->lvExif), ListedRows(&fresh));
  };
  viewer_->mnuPreviewType_Click(1);
  Show(path);
  const pictavo::ax::ImageBoxProxy box(window_->ibMain->Dispatch());
  ASSERT_NE(box.get_ImageWidth(), 640);  // the tasks changed the picture shown
  expectTheFile("optimized");
  viewer_->mnuPreviewType_Click(0);
  ASSERT_EQ(box.get_ImageWidth(), 640);
  expectTheFile("original");
  viewer_->mnuPreviewType_Click(1);
  Show(path);
  expectTheFile("optimized, picked again");
}

}  // namespace
