// The shown file written by the program itself (the save dialog over it, in the explorer view or
// in edit mode) or replaced by another program: the metadata pane writes after the program's own
// save, a refusal keeps the user's tab and row, and the status bar tells of the file as shown.
// The window is driven by mouse and keyboard; exiftool reads the files back.
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QTabBar>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/file_stamp.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_pane.h"
#include "app/output/save_preview.h"
#include "app/shell/file_facts.h"
#include "app_metadata/exiftool_helpers.h"
#include "edit_fixture.h"
#include "platform/base/datetime.h"
#include "support/folder_listing.h"

namespace edit_test {
namespace {

using metadata_test::ExifToolOutput;
using metadata_test::Shell;

constexpr char kListed[] = "listed-at-start";

// A camera's photo of `width` x `height` pixels: maker, model, artist, a date and an IPTC
// caption and city, as exiftool writes them.
void MakePhoto(const QString& path, int width, int height, const std::string& model,
               const std::string& caption) {
  const std::string file = "'" + path.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                  " gradient:tan-navy " + file),
            0);
  ASSERT_EQ(
      Shell("exiftool -q -overwrite_original -Make=Canon '-Model=" + model +
            "' -Artist=Ann '-ModifyDate=2008:07:14 20:02:23' '-ComponentsConfiguration#=1 2 3 0' "
            "-InteropIndex=R98 '-IPTC:Caption-Abstract=" +
            caption + "' -IPTC:City=Oslo " + file),
      0);
}

// What another program does: writes the new file beside the shown one and renames it over.
void ReplaceAsAnotherProgram(const QString& path, int width, int height) {
  const QString beside = path + QStringLiteral(".new.jpg");
  MakePhoto(beside, width, height, "NIKON D70s", "Quay");
  ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()),
            0);
}

class ShownFileWrittenTest : public EditModeTest {
 protected:
  // The photo is listed in the file list, so that its row carries the listing's resolution and
  // size.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QString::fromLatin1(kListed))));
    photo_ = dir_.filePath(QString::fromLatin1(kListed) + QStringLiteral("/") + photoName_);
    MakePhoto(photo_, 100, 68, "Canon EOS 40D", "Harbour");
    metadata::SetMetadataService(&pane_);
    EditModeTest::SetUp();
    pane_.Attach(window_.get());
    output::RegisterSavePreview();
    auto* browser = window_->findChild<browse::FolderBrowser*>();
    ASSERT_NE(browser, nullptr);
    const QString folder = QFileInfo(photo_).absolutePath();
    if (browser->CurrentFolder() != folder || PhotoRow() == nullptr) {
      QSignalSpy listed(browser, &browse::FolderBrowser::ListingEnded);
      browser->ftvBrowse_FolderSelected(folder);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty() && PhotoRow() != nullptr; }));
    }
    QTreeWidgetItem* row = PhotoRow();
    ASSERT_NE(row, nullptr);
    // The resolution follows the row from a worker.
    ASSERT_TRUE(QTest::qWaitFor([row] { return !row->text(1).isEmpty(); }));
  }
  void TearDown() override {
    EditModeTest::TearDown();
    metadata::SetMetadataService(nullptr);
  }

  QTreeWidgetItem* PhotoRow() const { return RowNamed(photoName_); }
  QTreeWidgetItem* RowNamed(const QString& name) const {
    const auto found = window_->lvFolder->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // A click on the photo's row in the file list.
  void ShowPhoto() { ClickRow(photoName_, photo_); }
  // A click on the file list's row `name`, which shows `path`.
  void ClickRow(const QString& name, const QString& path) {
    QTreeWidget* list = window_->lvFolder;
    QTreeWidgetItem* row = RowNamed(name);
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->View().ShownPath() == path; }));
  }
  // A second photo beside the first, listed with it; its path.
  QString ListAnotherPhoto(const QString& name, int width, int height) {
    const QString path = QFileInfo(photo_).absoluteDir().filePath(name);
    MakePhoto(path, width, height, "Canon PowerShot", "Pier");
    auto* browser = window_->findChild<browse::FolderBrowser*>();
    EXPECT_TRUE(ListFolderAsTheTreeDoes(*browser, QFileInfo(photo_).absolutePath()));
    for (const QString& listed : {name, photoName_}) {
      QTreeWidgetItem* row = RowNamed(listed);
      EXPECT_NE(row, nullptr) << listed.toStdString();
      if (row) {
        EXPECT_TRUE(QTest::qWaitFor([row] { return !row->text(1).isEmpty(); }));
      }
    }
    return path;
  }
  // Drags a row of the file list onto the basket with the mouse: pressed on the row and moved
  // past the drag distance, which starts the list's drag, then dropped on the basket below its
  // rows. The offscreen platform ends a drag at once, so the drop the window system would
  // deliver meanwhile is handed to the basket after it; the drag takes the mouse release, which
  // never reaches the list, so the test lets it go over a label.
  void DragToBasket(QTreeWidgetItem* row) {
    QTreeWidget* list = window_->lvFolder;
    list->scrollToItem(row);
    const QPoint from = list->visualItemRect(row).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(list->viewport(), from + QPoint(1, 0));
    QTest::mouseMove(list->viewport(), from + QPoint(QApplication::startDragDistance() + 10, 0));
    const QPoint below = window_->lvPages->viewport()->rect().bottomRight() - QPoint(8, 8);
    viewer_->Basket().lvPages_OLEDragDrop(list, below);
    QTest::mouseRelease(window_->lblQueue, Qt::LeftButton);
  }
  // A click on tab `index` of the metadata pane.
  void ClickTab(int index) {
    QTabBar* tabs = window_->tbsMetadata->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }
  QTreeWidget* ListOfTab(int index) const { return index == 0 ? window_->lvExif : window_->lvIPTC; }
  // Where in the window the row named `name` (its EXIF name or IPTC label) of `list` is,
  // scrolled into view.
  QPoint PlaceOfRow(QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      const metadata::MetadataRow row(item);
      if (row.Tag() != name && row.Text() != name) continue;
      list->scrollToItem(item);
      QApplication::processEvents();
      return list->viewport()->mapTo(window_.get(), list->visualItemRect(item).center());
    }
    ADD_FAILURE() << "no row " << name.toStdString();
    return {};
  }
  // The edit dialog the next command opens: `value` typed over its text, then Enter.
  void TypeInNextDialog(const QString& value) {
    WhenModalOpens([value](QDialog* dialog) {
      auto* edit = qobject_cast<metadata::AttributeDialog*>(dialog);
      ASSERT_NE(edit, nullptr);
      // The offscreen platform does not hand the keyboard to a new window by itself.
      QApplication::setActiveWindow(dialog);
      edit->txtValue->setFocus();
      edit->txtValue->selectAll();
      QTest::keyClicks(edit->txtValue, value);
      QTest::keyClick(edit->txtValue, Qt::Key_Return);
      EXPECT_FALSE(dialog->isVisible());
    });
  }
  // Double-clicks whatever the window shows at `at`, where the user aims at a row.
  void DoubleClickAt(QPoint at) {
    QWidget* target = window_->childAt(at);
    ASSERT_NE(target, nullptr);
    const QPoint local = target->mapFrom(window_.get(), at);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
  }
  // The same, `value` typed into the edit dialog it opens.
  void EditAt(QPoint at, const QString& value) {
    TypeInNextDialog(value);
    DoubleClickAt(at);
  }
  // The row named `name` chosen by typing its first letters into the list, then the bar's edit
  // button pressed with the space bar.
  void EditByKeyboard(int tab, const QString& name, const QString& value) {
    QTreeWidget* list = ListOfTab(tab);
    list->setFocus();
    list->keyboardSearch(QString());
    QTest::keyClicks(list, name);
    ASSERT_NE(list->currentItem(), nullptr);
    ASSERT_EQ(list->currentItem()->text(0), name);
    TypeInNextDialog(value);
    QPushButton* edit = tab == 0 ? window_->cmdEXIFBar[0] : window_->cmdIPTCBar[0];
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Space);
  }
  // "Image document" of the viewer's save menu: the dialog answered with the shown file's own
  // path and type, Yes to replace it.
  void SaveOverTheShownFile() {
    ui_.yesNoAnswer = true;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!files) return;
      answer.stop();
      files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(photo_);
      auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      const int type =
          types->findText(QFileInfo(photo_).suffix().toUpper().left(3), Qt::MatchStartsWith);
      EXPECT_GE(type, 0);
      types->setCurrentIndex(type);
      emit types->textActivated(types->currentText());
      static_cast<QDialog*>(files)->accept();
    });
    answer.start(10);
    const QByteArray before = Bytes();
    QMenu* menu = outputs_->ViewerMenu().mnuSavePreviewAsParent();
    emit menu->aboutToShow();
    menu->actions().at(0)->trigger();
    ASSERT_NE(Bytes(), before) << "the save wrote the file";
  }
  QByteArray Bytes() const {
    QFile file(photo_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  std::string Exif(const char* tag) const { return ExifToolOutput(photo_, tag); }
  // Every tag exiftool reads in the file but the model, the writer's name and the file's own
  // size and times.
  std::string AllBesideTheModel() const {
    return Exif(
        "-a -G1 -s -all --Model --Software --FileSize --FileModifyDate --FileAccessDate "
        "--FileInodeChangeDate");
  }
  // The messages said, the pane's questions left out.
  std::vector<QString> Said() const {
    std::vector<QString> said;
    for (const RecordedMessage& m : ui_.messages)
      if (m.buttons == MessageButtons::Ok) said.push_back(m.text);
    return said;
  }
  QString ResolutionPanel() const { return window_->Panel(QStringLiteral("resolution"))->text(); }
  QString SizeOfPhoto() const {
    return shell::clsFileInfo::FormatSize(QFileInfo(photo_).size(),
                                          shell::gSetup.FolderListOptions.FileSizeFormat);
  }

  metadata::MetadataPane pane_;
  // The photo's name in the listed folder; its type by the extension.
  QString photoName_ = QStringLiteral("photo.jpg");
  QString photo_;
};

// --- The program's own save over the shown file ---

struct OwnSave {
  const char* name;
  const char* file;
  bool inEditMode;
  bool optimized;  // the "Optimized" view, with a confirmed flip recorded
  bool byKeyboard;
};

class OwnSaveTest : public ShownFileWrittenTest, public testing::WithParamInterface<OwnSave> {
 protected:
  OwnSaveTest() { photoName_ = QString::fromLatin1(GetParam().file); }
};

// Saved over with the save dialog, then Model edited in the pane: written, nothing said, the
// rest of the file's metadata as the save left it.
TEST_P(OwnSaveTest, AnEditAfterTheSaveIsWritten) {
  const OwnSave& c = GetParam();
  SetOptimizedView(c.optimized);
  ShowPhoto();
  if (c.inEditMode) {
    QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);
    ASSERT_EQ(edit_->State().glEditMode, 1);
    if (c.optimized) {
      edit_->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Flip"));
      edit_->Panels().optFlip->button(0)->click();
      viewer_->Mouse().mbTaskOptionsChanged = true;
      edit_->cmdApply->click();
      edit_->cmdOK->click();
      ASSERT_EQ(viewer_->Tasks().Count(), 1);
    }
  }
  SaveOverTheShownFile();
  if (c.inEditMode) {
    QTest::mouseClick(window_->CmdPreviewEdit, Qt::LeftButton);  // "Finish"
    ASSERT_EQ(edit_->State().glEditMode, 0);
  }
  ASSERT_EQ(Exif("-EXIF:Model"), "Canon EOS 40D") << "the save kept the model";
  const std::string beside = AllBesideTheModel();
  ui_.messages.clear();
  ClickTab(0);
  if (c.byKeyboard)
    EditByKeyboard(0, QStringLiteral("Model"), QStringLiteral("Edited"));
  else
    EditAt(PlaceOfRow(window_->lvExif, QStringLiteral("Model")), QStringLiteral("Edited"));
  EXPECT_TRUE(Said().empty()) << Said().front().toStdString();
  EXPECT_EQ(Exif("-EXIF:Model"), "Edited");
  EXPECT_EQ(AllBesideTheModel(), beside);
  EXPECT_EQ(Exif("-IPTC:Caption-Abstract"), "Harbour");
}

void PrintTo(const OwnSave& road, std::ostream* out) {
  *out << road.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoad, OwnSaveTest,
    testing::Values(OwnSave{"ExplorerViewByMouse", "photo.jpg", false, false, false},
                    OwnSave{"ExplorerViewByKeyboard", "photo.jpg", false, false, true},
                    OwnSave{"TiffByMouse", "photo.tif", false, false, false},
                    OwnSave{"EditModeOriginalView", "photo.jpg", true, false, false},
                    OwnSave{"EditModeOptimizedViewByKeyboard", "photo.jpg", true, true, true}),
    [](const testing::TestParamInfo<OwnSave>& info) { return info.param.name; });

// Each other road of the program that writes the shown file, one after another on the same
// file, each followed by a Model edit: every edit is written and nothing is refused.
TEST_F(ShownFileWrittenTest, EveryWriteOfTheProgramLeavesThePaneAbleToWrite) {
  const QString ffo = dir_.filePath(QStringLiteral("info.ffo"));
  const QString xiff = dir_.filePath(QStringLiteral("set.xiff"));
  const auto choose = [](const QString& file) {
    WhenModalOpens([file](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      files->selectFile(file);
      dialog->accept();
    });
  };
  const struct {
    const char* name;
    std::function<void()> write;
    const char* tag;  // what exiftool reads of the write
    const char* written;
  } roads[] = {
      {"save dialog", [this] { SaveOverTheShownFile(); }, "-EXIF:Artist", "Ann"},
      {"date dialog",
       [this] {
         ClickTab(0);
         const QPoint date = PlaceOfRow(window_->lvExif, QStringLiteral("DateTime"));
         WhenModalOpens([](QDialog* dialog) {
           auto* edit = qobject_cast<metadata::frmExifEditAttribute*>(dialog);
           ASSERT_NE(edit, nullptr);
           edit->ucDateTime->SetDateSelected(plat::EncodeDate(2008, 7, 22));
           QTest::mouseClick(edit->cmdOK, Qt::LeftButton);
         });
         DoubleClickAt(date);
       },
       "-EXIF:ModifyDate", "2008:07:22 20:02:23"},
      {"file info import",
       [&] {
         ClickTab(1);
         choose(ffo);
         window_->cmdIPTCBar[2]->click();  // export, then import what was exported
         choose(ffo);
         window_->cmdIPTCBar[1]->click();
       },
       "-IPTC:City", "Oslo"},
      {"EXIF set",
       [&] {
         ClickTab(0);
         choose(xiff);
         window_->cmdEXIFBar[5]->click();  // saved, then opened
         choose(xiff);
         window_->cmdEXIFBar[4]->click();
       },
       "-EXIF:Make", "Canon"},
      {"keywords", [this] { pane_.subUpdateIPTC_Keywords({QStringLiteral("quay")}); },
       "-IPTC:Keywords", "quay"},
      {"delete",
       [this] {
         ClickTab(0);
         window_->lvExif->setCurrentItem(
             window_->lvExif->itemAt(window_->lvExif->viewport()->mapFrom(
                 window_.get(), PlaceOfRow(window_->lvExif, QStringLiteral("Artist")))));
         window_->cmdEXIFBar[2]->click();
       },
       "-EXIF:Artist", ""},
  };
  ShowPhoto();
  ui_.yesNoAnswer = true;
  int edits = 0;
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    const std::optional<metadata::FileStamp> before = metadata::StampOf(photo_, 0);
    ASSERT_TRUE(before);
    ui_.messages.clear();
    road.write();
    // Written, though an import of what the file holds may leave the same bytes.
    EXPECT_FALSE(before->SameFileAs(*metadata::StampOf(photo_, 0)));
    EXPECT_EQ(Exif(road.tag), road.written);
    const QString model = QStringLiteral("Edited %1").arg(++edits);
    ClickTab(0);
    EditAt(PlaceOfRow(window_->lvExif, QStringLiteral("Model")), model);
    EXPECT_TRUE(Said().empty()) << Said().front().toStdString();
    EXPECT_EQ(Exif("-EXIF:Model"), model.toStdString());
  }
}

// --- A file another program replaced ---

// On the IPTC tab, Caption edited after another program replaced the file: refused; the pane
// stays on the IPTC tab with Caption the current row, so that the user's next double click at
// the same place edits Caption and writes it, leaving Make alone.
TEST_F(ShownFileWrittenTest, ARefusalKeepsTheTabAndTheRow) {
  ShowPhoto();
  ClickTab(1);
  const QPoint caption = PlaceOfRow(window_->lvIPTC, QStringLiteral("Caption"));
  ReplaceAsAnotherProgram(photo_, 480, 360);
  ui_.messages.clear();
  EditAt(caption, QStringLiteral("Lost"));
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_TRUE(Said()[0].contains(u"changed on disk since it was shown")) << Said()[0].toStdString();
  EXPECT_EQ(Exif("-IPTC:Caption-Abstract"), "Quay");

  EXPECT_EQ(window_->tbsMetadata->Tabs()->currentIndex(), 1);
  EXPECT_TRUE(window_->lvIPTC->isVisible());
  EXPECT_FALSE(window_->lvExif->isVisible());
  const QTreeWidgetItem* current = window_->lvIPTC->currentItem();
  EXPECT_TRUE(current && current->text(0) == u"Caption" && current->text(1) == u"Quay");

  ui_.messages.clear();
  EditAt(caption, QStringLiteral("Pier"));
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(Exif("-IPTC:Caption-Abstract"), "Pier");
  EXPECT_EQ(Exif("-EXIF:Make -EXIF:Model"), "Canon\nNIKON D70s");
}

// The same by keyboard on the EXIF tab: the row the user was on stays current.
TEST_F(ShownFileWrittenTest, ARefusalByKeyboardKeepsTheExifRow) {
  ShowPhoto();
  ClickTab(0);
  ReplaceAsAnotherProgram(photo_, 480, 360);
  ui_.messages.clear();
  EditByKeyboard(0, QStringLiteral("Artist"), QStringLiteral("Lost"));
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(window_->tbsMetadata->Tabs()->currentIndex(), 0);
  ASSERT_NE(window_->lvExif->currentItem(), nullptr);
  EXPECT_EQ(window_->lvExif->currentItem()->text(0), QStringLiteral("Artist"));
  ui_.messages.clear();
  TypeInNextDialog(QStringLiteral("Bo"));
  QTest::keyClick(window_->cmdEXIFBar[0], Qt::Key_Space);
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(Exif("-EXIF:Artist -EXIF:Model"), "Bo\nNIKON D70s");
}

// The status bar's resolution panel after the file shown again, and after a write: the size and
// the dimensions of the file as it is, not of the row as the listing made it.
TEST_F(ShownFileWrittenTest, TheStatusBarTellsOfTheFileShown) {
  ShowPhoto();
  const QString before = ResolutionPanel();
  ASSERT_TRUE(before.contains(u"100")) << before.toStdString();
  ReplaceAsAnotherProgram(photo_, 480, 360);
  ClickTab(0);
  ui_.messages.clear();
  EditAt(PlaceOfRow(window_->lvExif, QStringLiteral("Artist")), QStringLiteral("Lost"));
  ASSERT_EQ(Said().size(), 1u);
  QString panel = ResolutionPanel();
  EXPECT_TRUE(panel.startsWith(u"480 x 360", Qt::CaseInsensitive)) << panel.toStdString();
  EXPECT_TRUE(panel.endsWith(QStringLiteral("     ") + SizeOfPhoto()))
      << panel.toStdString() << " | " << SizeOfPhoto().toStdString();
  // The file list's row follows the file too.
  EXPECT_EQ(PhotoRow()->text(2), SizeOfPhoto());
  EXPECT_TRUE(QTest::qWaitFor([this] { return PhotoRow()->text(1).startsWith(u"480 "); }))
      << PhotoRow()->text(1).toStdString();

  ui_.messages.clear();
  EditAt(PlaceOfRow(window_->lvExif, QStringLiteral("Artist")), QStringLiteral("Bo"));
  ASSERT_TRUE(Said().empty());
  ASSERT_EQ(Exif("-EXIF:Artist"), "Bo");
  panel = ResolutionPanel();
  EXPECT_TRUE(panel.startsWith(u"480 x 360", Qt::CaseInsensitive)) << panel.toStdString();
  EXPECT_TRUE(panel.endsWith(QStringLiteral("     ") + SizeOfPhoto()))
      << panel.toStdString() << " | " << SizeOfPhoto().toStdString();
}

// --- The row the user highlights ---

// A row of the file list dragged onto the basket is the row highlighted: the viewer, the pane and
// the status bar show its file, and the pane's next edit goes into it, not into the file shown
// before. The "folder" panel names the listed folder, as after the add button.
TEST_F(ShownFileWrittenTest, ARowDraggedToTheBasketIsShownAndEdited) {
  const QString other = ListAnotherPhoto(QStringLiteral("other.jpg"), 64, 48);
  ShowPhoto();
  DragToBasket(RowNamed(QStringLiteral("other.jpg")));
  ASSERT_EQ(window_->lvPages->topLevelItemCount(), 1);
  EXPECT_EQ(window_->lvFolder->currentItem(), RowNamed(QStringLiteral("other.jpg")));
  EXPECT_EQ(viewer_->View().ShownPath(), other);
  EXPECT_EQ(window_->Panel(QStringLiteral("filename"))->text(), QStringLiteral("other.jpg"));
  EXPECT_TRUE(ResolutionPanel().startsWith(u"64 x 48", Qt::CaseInsensitive))
      << ResolutionPanel().toStdString();
  EXPECT_EQ(window_->Panel(QStringLiteral("folder"))->text(),
            window_->findChild<browse::FolderBrowser*>()->CurrentFolder());

  ClickTab(0);
  ui_.messages.clear();
  EditAt(PlaceOfRow(window_->lvExif, QStringLiteral("Model")), QStringLiteral("Edited"));
  EXPECT_TRUE(Said().empty()) << Said().front().toStdString();
  EXPECT_EQ(ExifToolOutput(other, "-EXIF:Model"), "Edited");
  EXPECT_EQ(Exif("-EXIF:Model"), "Canon EOS 40D");
}

// A file another program changed while another was shown, then picked again with the mouse or
// the arrow keys: the status bar gives its size on disk and the size of its picture as read, and
// its row in the file list follows.
TEST_F(ShownFileWrittenTest, AFileChangedElsewhereIsToldAsItIsWhenPickedAgain) {
  const struct {
    const char* name;
    std::function<void()> change;
    int width, height;
    bool byKeyboard;
  } cases[] = {
      {"20,000 bytes appended",
       [this] {
         QFile file(photo_);
         ASSERT_TRUE(file.open(QIODevice::Append));
         ASSERT_EQ(file.write(QByteArray(20000, '\0')), 20000);
       },
       100, 68, false},
      {"replaced by a larger picture", [this] { ReplaceAsAnotherProgram(photo_, 480, 360); }, 480,
       360, true},
  };
  const QString other = ListAnotherPhoto(QStringLiteral("other.jpg"), 64, 48);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPhoto();
    const qint64 before = QFileInfo(photo_).size();
    c.change();
    ASSERT_NE(QFileInfo(photo_).size(), before);
    ClickRow(QStringLiteral("other.jpg"), other);
    if (c.byKeyboard) {
      ASSERT_EQ(window_->lvFolder->itemBelow(RowNamed(QStringLiteral("other.jpg"))), PhotoRow());
      QTest::keyClick(window_->lvFolder, Qt::Key_Down);
      ASSERT_TRUE(QTest::qWaitFor([&] { return viewer_->View().ShownPath() == photo_; }));
    } else {
      ShowPhoto();
    }
    const QString panel = ResolutionPanel();
    EXPECT_TRUE(
        panel.startsWith(QStringLiteral("%1 x %2").arg(c.width).arg(c.height), Qt::CaseInsensitive))
        << panel.toStdString();
    EXPECT_TRUE(panel.endsWith(QStringLiteral("     ") + SizeOfPhoto()))
        << panel.toStdString() << " | " << SizeOfPhoto().toStdString();
    EXPECT_EQ(PhotoRow()->text(2), SizeOfPhoto());
  }
}

// --- The program's own save, and the lists ---

class CameraTiffTest : public ShownFileWrittenTest {
 protected:
  CameraTiffTest() { photoName_ = QStringLiteral("photo.tif"); }
  // The EXIF list's values by attribute.
  static std::map<QString, QString> Values(const QTreeWidget& list) {
    std::map<QString, QString> values;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const metadata::MetadataRow row(list.topLevelItem(i));
      values[row.Tag().isEmpty() ? row.Text() : row.Tag()] = row.Value();
    }
    return values;
  }
};

// A camera's TIFF compressed with LZW, saved over itself from the viewer: the save writes it
// uncompressed under this program's name, and the EXIF list then shows the file as written, as a
// fresh read of it lists it and as exiftool reads it; the IPTC list too.
TEST_F(CameraTiffTest, AfterTheOwnSaveTheListsShowTheFileAsWritten) {
  const std::string file = "'" + photo_.toStdString() + "'";
  ASSERT_EQ(Shell("convert -size 100x68 gradient:tan-navy -depth 8 -compress lzw " + file), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 40D' "
                  "'-Software=Firmware 1.0.3' '-DateTimeOriginal=2008:07:14 20:02:23' "
                  "-IPTC:Caption-Abstract=Harbour " +
                  file),
            0);
  ASSERT_EQ(Exif("-IFD0:Compression -IFD0:Software"), "LZW\nFirmware 1.0.3");
  ShowPhoto();
  ASSERT_EQ(Values(*window_->lvExif)[QStringLiteral("Software")], QStringLiteral("Firmware 1.0.3"));

  SaveOverTheShownFile();
  ASSERT_NE(Exif("-IFD0:Compression"), "LZW");
  const std::string software = Exif("-IFD0:Software");
  ASSERT_NE(software, "Firmware 1.0.3");
  QTreeWidget fresh;
  metadata::ReadFileEXIFInfoFromFile(&fresh, photo_);
  const std::map<QString, QString> listed = Values(*window_->lvExif);
  EXPECT_EQ(listed, Values(fresh));
  EXPECT_EQ(listed.at(QStringLiteral("Software")).toStdString(), software);
  const QList<QTreeWidgetItem*> caption =
      window_->lvIPTC->findItems(QStringLiteral("Caption"), Qt::MatchExactly);
  ASSERT_EQ(caption.size(), 1);
  EXPECT_EQ(caption[0]->text(1).toStdString(), Exif("-IPTC:Caption-Abstract"));
}

}  // namespace
}  // namespace edit_test
