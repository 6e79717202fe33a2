// A metadata edit in the pane after edit mode or the task basket put a picture of their own into
// the viewer: the file keeps what it held but the edited attribute, and the list shows the file.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/edit/task_basket.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_pane.h"
#include "app/output/output_services.h"
#include "app/output/save_preview.h"
#include "app/shell/errors.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_shell/modal_helper.h"
#include "edit_fixture.h"
#include "support/maker_note_fixture.h"

namespace edit_test {
namespace {

using metadata_test::ExifToolOutput;

class EditMetadataTest : public EditModeTest {
 protected:
  // Installed before the window is built, as the program does.
  void SetUp() override {
    metadata::SetMetadataService(&pane_);
    EditModeTest::SetUp();
    pane_.Attach(window_.get());
  }
  void TearDown() override {
    EditModeTest::TearDown();
    metadata::SetMetadataService(nullptr);
  }
  // A camera's JPEG made in the scratch folder; its path.
  QString CameraFile(const std::string& name) {
    EXPECT_EQ(metadata_test::Shell("cd '" + dir_.path().toStdString() + "' && " +
                                   metadata_test::CameraJpeg(name)),
              0);
    return dir_.filePath(QString::fromStdString(name));
  }
  // Enters edit mode, previews and confirms a flip, or a resize to a quarter, and leaves edit
  // mode with "Finish".
  void ConfirmAFlipInEditMode() { ConfirmInEditMode(false); }
  void ConfirmAResizeInEditMode() { ConfirmInEditMode(true); }
  void ConfirmInEditMode(bool resize) {
    edit_->CmdPreviewEdit_Click();
    ASSERT_EQ(edit_->State().glEditMode, 1);
    edit::TaskPanels& panels = edit_->Panels();
    edit_->eb_ItemClick(velmora::kSpecialGroupKey,
                        resize ? QStringLiteral("Resize") : QStringLiteral("Flip"));
    if (resize) {
      panels.optResize->button(0)->click();
      panels.txtResizeWidth->setText(QStringLiteral("600"));
      panels.txtResizeHeight->setText(QStringLiteral("400"));
    } else {
      panels.optFlip->button(0)->click();
    }
    viewer_->Mouse().mbTaskOptionsChanged = true;
    edit_->cmdApply->click();
    edit_->cmdOK->click();  // confirms
    ASSERT_EQ(viewer_->Tasks().Count(), 1);
    edit_->cmdOK->click();  // "Finish"
    ASSERT_EQ(edit_->State().glEditMode, 0);
  }
  void EditArtist(const QString& artist) {
    window_->tbsMetadata->Tabs()->setCurrentIndex(0);
    const auto found = window_->lvExif->findItems(QStringLiteral("Artist"), Qt::MatchExactly, 0);
    ASSERT_FALSE(found.isEmpty());
    window_->lvExif->setCurrentItem(found.front());
    ASSERT_EQ(found.front()->text(1), QStringLiteral("Ann"));
    WhenModalOpens([artist](QDialog* dialog) {
      auto* edit = qobject_cast<metadata::AttributeDialog*>(dialog);
      ASSERT_NE(edit, nullptr);
      edit->txtValue->setText(artist);
      edit->cmdOK->click();
    });
    window_->cmdEXIFBar[0]->click();
  }

  metadata::MetadataPane pane_;
};

// Each way edit mode or the basket leaves the viewer a picture that is not the file as read: the
// resized picture of the "Optimized" view, the image as read put back from its snapshot for the
// "Original" view, a basket row shown, a new basket. An Artist edit afterwards changes in the
// file only the attribute, the software name and the version, no check finds a fault the file
// had not, and the list shows what a fresh read of the file gives.
TEST_F(EditMetadataTest, AnArtistEditAfterEditModeOrTheBasketChangesOnlyWhatItMayInTheFile) {
  const struct {
    const char* name;
    bool optimized;
    bool tasksRecordedBefore;  // on another file, so that only `road` changes the shown picture
    std::function<void()> road;
  } cases[] = {
      {"edit mode left in the original view", false, false, [this] { ConfirmAFlipInEditMode(); }},
      {"edit mode left in the optimized view", true, false, [this] { ConfirmAResizeInEditMode(); }},
      {"a basket row shown", false, true,
       [this] {
         QTreeWidgetItem* row = window_->lvEdit->topLevelItem(0);
         ASSERT_NE(row, nullptr);
         window_->lvEdit->setCurrentItem(row);
         emit window_->lvEdit->itemClicked(row, 0);
       }},
      {"a new basket", false, true, [this] { edit_->Basket().cmdEditBar_Click(0); }},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetOptimizedView(c.optimized);
    viewer_->Tasks().Clear();
    edit_->Basket().subShowTasks();
    if (c.tasksRecordedBefore) {
      ShowFile(CameraFile("before" + std::to_string(++made) + ".jpg"));
      ConfirmAFlipInEditMode();
    }
    const QString path = CameraFile("camera" + std::to_string(++made) + ".jpg");
    const std::string before = metadata_test::ExifBesideTheEdit(path);
    const std::set<std::string> warningsBefore = metadata_test::ValidationWarnings(path);
    ShowFile(path);
    c.road();
    EditArtist(QStringLiteral("Bob"));

    EXPECT_EQ(ExifToolOutput(path, "-EXIF:Artist"), "Bob");
    EXPECT_EQ(metadata_test::ExifBesideTheEdit(path), before);
    for (const std::string& warning : metadata_test::ValidationWarnings(path))
      EXPECT_TRUE(warningsBefore.contains(warning)) << warning;
    QTreeWidget fresh;
    metadata::ReadFileEXIFInfoFromFile(&fresh, path);
    ASSERT_GT(fresh.topLevelItemCount(), 0);
    EXPECT_EQ(metadata_test::ListedRows(window_->lvExif), metadata_test::ListedRows(&fresh));
  }
}

// A picture whose EXIF is read in part goes through edit mode, left in either view, without an
// error report: its snapshots keep the EXIF as read, so that the picture still says what was
// left unread (and a save as JPEG or TIFF is still refused for it).
TEST_F(EditMetadataTest, APictureWithExifReadInPartIsEditedAndKeepsItsExifAsRead) {
  const ModalCloser reports;
  for (const bool optimized : {false, true}) {
    SCOPED_TRACE(optimized ? "optimized view" : "original view");
    SetOptimizedView(optimized);
    viewer_->Tasks().Clear();
    edit_->Basket().subShowTasks();
    const QString path =
        dir_.filePath(optimized ? QStringLiteral("optimized.jpg") : QStringLiteral("original.jpg"));
    ASSERT_TRUE(metadata_test::WriteJpegWithUnfollowedExifPointer(path));
    ShowFile(path);
    const std::string reason = Box().get_ExifIncompleteReason().Utf8();
    ASSERT_FALSE(reason.empty());
    ConfirmAFlipInEditMode();
    EXPECT_EQ(reports.Closed(), 0) << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Box().get_ExifIncompleteReason().Utf8(), reason);
    EXPECT_EQ(Box().get_ExifValueByName("Make").Utf8(), "Cam");
  }
}

// What a new JPEG is to carry of a camera's file beside its pixels, as exiftool reads it: the
// maker note, the interoperability directory, the thumbnail, entries of the first and the EXIF
// directory.
std::vector<std::string> CameraTags(const QString& path) {
  return metadata_test::ExifToolLines(
      path,
      "-a -G1 -s -Nikon:all -InteropIFD:all -IFD1:ThumbnailImage -IFD0:Make "
      "-ExifIFD:ExposureTime");
}

// A camera's JPEG flipped in edit mode, left in either view and saved from the viewer's save menu
// as a new JPEG: the file keeps the maker note and the interoperability directory whichever
// picture the view shows, and the thumbnail only where the view shows the picture as read (the
// "Original" view puts it back), not the flipped one.
TEST_F(EditMetadataTest, ACameraJpegEditedInEditModeSavesAsANewJpegWithItsMakerNote) {
  output::Outputs().fncSavePreviewToFile_Dialog = nullptr;
  output::RegisterSavePreview();
  QFile script(dir_.filePath(QStringLiteral("note.py")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QByteArray::fromStdString(
      velmora::test::CameraBlockScript({.note = "nikon", .fullExif = true})));
  script.close();
  for (const bool optimized : {false, true}) {
    SCOPED_TRACE(optimized ? "optimized view" : "original view");
    SetOptimizedView(optimized);
    viewer_->Tasks().Clear();
    edit_->Basket().subShowTasks();
    const QString name = optimized ? QStringLiteral("optimized") : QStringLiteral("original");
    ASSERT_EQ(metadata_test::Shell("cd '" + dir_.path().toStdString() +
                                   "' && convert rose: -strip note.jpg && convert rose: -resize "
                                   "16x12 -strip thumb.jpg && python3 note.py && mv note.jpg " +
                                   name.toStdString() + ".jpg"),
              0);
    const QString path = dir_.filePath(name + QStringLiteral(".jpg"));
    const std::vector<std::string> source = CameraTags(path);
    for (const char* group : {"Nikon", "InteropIFD", "IFD1"})
      ASSERT_NE(metadata_test::WithoutGroups(source, {group}), source) << group;
    ShowFile(path);
    ConfirmAFlipInEditMode();
    const QString saved = dir_.filePath(name + QStringLiteral("-saved.jpg"));
    WhenModalOpens([&](QDialog* dialog) {
      ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(saved);
      dialog->accept();
    });
    QMenu* menu = outputs_->ViewerMenu().mnuSavePreviewAsParent();
    emit menu->aboutToShow();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(CameraTags(saved),
              optimized ? metadata_test::WithoutGroups(source, {"IFD1"}) : source);
  }
}

}  // namespace
}  // namespace edit_test
