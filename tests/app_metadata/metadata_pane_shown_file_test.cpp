// The pane and the file it shows: a date picked in the edit dialog is the date written, however
// the user presses OK, and a dialog closed without OK leaves nothing behind; an edit never
// reaches a file another program put in the shown one's place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/controls/month_calendar.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_service.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_metadata/pane_fixture.h"
#include "app_shell/modal_helper.h"

namespace {

using metadata::frmExifEditAttribute;
using metadata::MetadataRow;
using metadata_test::Bytes;
using metadata_test::ExifTool;
using metadata_test::Shell;
using metadata_test::Told;

// The row of `list` whose EXIF name (or, in the IPTC list, whose label) is `name`.
QTreeWidgetItem* RowNamed(QTreeWidget* list, const QString& name) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const MetadataRow row(list->topLevelItem(i));
    if (row.Tag() == name || row.Text() == name) return row.Item();
  }
  return nullptr;
}

class ShownFileTest : public metadata_test::PaneFixture {
 protected:
  // A camera's JPEG taken on 14 July 2008: the three EXIF dates and the IPTC date.
  QString ShowDatedJpeg() {
    const QString path = dir_.filePath(QStringLiteral("dated.jpg"));
    EXPECT_TRUE(metadata_test::CopyOfMadeOnce(path, "dated", [](const QString& jpeg) {
      const std::string file = "'" + jpeg.toStdString() + "'";
      EXPECT_EQ(Shell("convert -size 64x48 xc:tan " + file), 0);
      EXPECT_EQ(Shell("exiftool -q -overwrite_original -Make=Canon '-ModifyDate=2008:07:14 "
                      "20:02:23' '-DateTimeOriginal=2008:05:30 15:56:01' '-CreateDate=2008:07:14 "
                      "20:02:23' -IPTC:DateCreated=2008:07:14 " +
                      file),
                0);
    }));
    Show(path);
    return path;
  }

  // Double-clicks the row named `name` of the list of tab `tab` while `act` handles the edit
  // dialog it opens; the dialog is closed if `act` left it open, which fails the test.
  void EditRow(int tab, const QString& name,
               const std::function<void(frmExifEditAttribute*)>& act) {
    Tab(tab);
    QTreeWidget* list = tab == 0 ? window_->lvExif : window_->lvIPTC;
    QTreeWidgetItem* item = RowNamed(list, name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    list->setCurrentItem(item);
    list->scrollToItem(item);
    QApplication::processEvents();
    bool opened = false;
    WhenModalOpens([&](QDialog* dialog) {
      auto* edit = qobject_cast<frmExifEditAttribute*>(dialog);
      ASSERT_NE(edit, nullptr);
      opened = true;
      // The offscreen platform does not hand the keyboard to a new window by itself.
      QApplication::setActiveWindow(dialog);
      QApplication::processEvents();
      act(edit);
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
    // As a mouse sends it: a click, then the second press as a double click.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(opened);
  }

  // What the dialog's picker shows.
  static QString Shown(frmExifEditAttribute* edit) { return edit->ucDateTime->Text1()->text(); }

  // Opens the picker's calendar with its drop button, clicks day `day` of the month it shows and
  // closes the calendar with Enter.
  static void PickDayInCalendar(frmExifEditAttribute* edit, int day) {
    velmora::ucDateTimePicker* picker = edit->ucDateTime;
    QWidget* drop = picker->btnDrop()->isVisible() ? static_cast<QWidget*>(picker->btnDrop())
                                                   : picker->picDrop();
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    ASSERT_TRUE(picker->DropDownOpen());
    const QDate shown = velmora::DayOf(picker->GetHighlighted());
    velmora::DayCell* cell = nullptr;
    for (velmora::DayCell* c : picker->Panel()->lblDay)
      if (c->date == QDate(shown.year(), shown.month(), day)) cell = c;
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    Key(edit, Qt::Key_Return);
    ASSERT_FALSE(picker->DropDownOpen());
  }

  // A key pressed where the dialog's focus is, as the keyboard sends it.
  static void Key(QWidget* dialog, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : dialog, key);
  }
};

// --- The date dialog ---

struct DateCase {
  const char* what;
  int tab;
  const char* name;
  const char* tag;      // exiftool's name of it
  const char* written;  // what exiftool reads after the 22nd was picked
};

const DateCase kDates[] = {
    {"DateTime", 0, "DateTime", "-EXIF:ModifyDate", "2008:07:22 20:02:23"},
    {"DateTimeDigitized", 0, "DateTimeDigitized", "-EXIF:CreateDate", "2008:07:22 20:02:23"},
    {"IptcDateCreated", 1, "Date Created", "-IPTC:DateCreated", "2008:07:22"},
};

enum class Ok { Click, Enter };

class DateDialog : public ShownFileTest,
                   public testing::WithParamInterface<std::tuple<DateCase, Ok>> {};

// The steps: open the calendar, click the 22nd, Enter closes the calendar, and OK by a
// click or by Enter writes the 22nd; the next dialog opens on the date the file now holds.
TEST_P(DateDialog, TheDateShownAtOkIsWritten) {
  const auto& [c, ok] = GetParam();
  const QString path = ShowDatedJpeg();
  const QString name = QString::fromUtf8(c.name);
  EditRow(c.tab, name, [&, ok = ok](frmExifEditAttribute* edit) {
    EXPECT_EQ(Shown(edit), QStringLiteral("14 Jul 2008"));
    PickDayInCalendar(edit, 22);
    EXPECT_EQ(Shown(edit), QStringLiteral("22 Jul 2008"));
    if (ok == Ok::Click)
      QTest::mouseClick(edit->cmdOK, Qt::LeftButton);
    else
      Key(edit, Qt::Key_Return);
  });
  EXPECT_EQ(ExifTool(path, c.tag), c.written);
  EXPECT_TRUE(Told(ui_).empty());
  EXPECT_EQ(MetadataRow(RowNamed(c.tab == 0 ? window_->lvExif : window_->lvIPTC, name))
                .Value()
                .section(u' ', 0, 0),
            QStringLiteral("7/22/2008"));
  const QByteArray written = Bytes(path);
  // Looked at and left with OK: the file's date, and nothing written.
  EditRow(c.tab, name, [](frmExifEditAttribute* edit) {
    EXPECT_EQ(Shown(edit), QStringLiteral("22 Jul 2008"));
    Key(edit, Qt::Key_Return);
  });
  EXPECT_EQ(Bytes(path), written);
}

INSTANTIATE_TEST_SUITE_P(EveryDate, DateDialog,
                         testing::Combine(testing::ValuesIn(kDates),
                                          testing::Values(Ok::Click, Ok::Enter)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) == Ok::Click ? "ByClick" : "ByEnter");
                         });

// A day picked and then left by Escape, by Cancel or through the frame writes nothing, and the
// next dialog opens on the file's date, not on the day picked before.
TEST_F(ShownFileTest, ADateDialogClosedWithoutOkLeavesNothingBehind) {
  const QString path = ShowDatedJpeg();
  const QByteArray before = Bytes(path);
  const std::vector<std::pair<const char*, std::function<void(frmExifEditAttribute*)>>> closes = {
      {"Escape", [](frmExifEditAttribute* edit) { Key(edit, Qt::Key_Escape); }},
      {"Cancel", [](frmExifEditAttribute* edit) { edit->cmdCancel->click(); }},
      {"frame", [](frmExifEditAttribute* edit) { edit->close(); }},
  };
  for (const DateCase& c : kDates) {
    for (const auto& [how, close] : closes) {
      SCOPED_TRACE(std::string(c.what) + " closed by " + how);
      EditRow(c.tab, QString::fromUtf8(c.name), [&close](frmExifEditAttribute* edit) {
        EXPECT_EQ(Shown(edit), QStringLiteral("14 Jul 2008"));
        PickDayInCalendar(edit, 22);
        close(edit);
      });
      EXPECT_EQ(Bytes(path), before);
    }
  }
  EXPECT_TRUE(Told(ui_).empty());
}

// --- A file another program replaced ---

// Two photos from two cameras, of the same byte size, taken once per test program: B differs
// from A in every tag the issue names.
struct Photos {
  QByteArray a, b;
};

const Photos& TwoPhotos() {
  static const Photos photos = [] {
    QTemporaryDir made;
    const QString a = made.filePath(QStringLiteral("a.jpg"));
    const QString b = made.filePath(QStringLiteral("b.jpg"));
    const std::string fa = "'" + a.toStdString() + "'", fb = "'" + b.toStdString() + "'";
    EXPECT_EQ(Shell("convert -size 64x48 xc:tan " + fa + " && cp " + fa + " " + fb), 0);
    EXPECT_EQ(Shell("exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 40D' "
                    "-FocalLength=135 -Artist=Ann -IPTC:City=Oslo " +
                    fa),
              0);
    EXPECT_EQ(Shell("exiftool -q -overwrite_original -Make=NIKON '-Model=NIKON D70s' "
                    "-FocalLength=50 -MaxApertureValue=3.6 -Artist=Bo -IPTC:City=Rome " +
                    fb),
              0);
    return Photos{Bytes(a), Bytes(b)};
  }();
  return photos;
}

// A's bytes with B's model put in place of A's, the same length: a replacement that keeps the
// size.
QByteArray SameSizeAsA() {
  QByteArray bytes = TwoPhotos().a;
  EXPECT_TRUE(bytes.contains("Canon EOS 40D"));
  return bytes.replace("Canon EOS 40D", "NIKON D70s\0\0\0");
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

struct Replacement {
  const char* how;
  // Puts `bytes` at `path` as another program does.
  std::function<void(const QString& path, const QByteArray& bytes)> put;
  bool sameSize;
};

const Replacement kReplacements[] = {
    {"DeleteAndCopy",
     [](const QString& path, const QByteArray& bytes) {
       ASSERT_TRUE(QFile::remove(path));
       Write(path, bytes);
     },
     false},
    {"RenameOver",
     [](const QString& path, const QByteArray& bytes) {
       Write(path + QStringLiteral(".new"), bytes);
       ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                          QFile::encodeName(path).constData()),
                 0);
     },
     false},
    // Written in place, then given back the old file's times: the same inode, size and time.
    {"InPlaceSameSizeAndTime",
     [](const QString& path, const QByteArray& bytes) {
       const std::string file = "'" + path.toStdString() + "'";
       ASSERT_EQ(Shell("touch -r " + file + " " + file + ".times"), 0);
       Write(path, bytes);
       ASSERT_EQ(Shell("touch -r " + file + ".times " + file + " && rm " + file + ".times"), 0);
     },
     true},
};

class ReplacedFile : public ShownFileTest, public testing::WithParamInterface<Replacement> {
 protected:
  QString ShowA(const QString& name = QStringLiteral("photo.jpg")) {
    const QString path = dir_.filePath(name);
    Write(path, TwoPhotos().a);
    Show(path);
    EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Model")).Value(),
              QStringLiteral("Canon EOS 40D"));
    return path;
  }
  QByteArray B() const { return GetParam().sameSize ? SameSizeAsA() : TwoPhotos().b; }
  // The one message said, naming the file and that it changed.
  void ExpectToldChanged(const QString& path) {
    const std::vector<QString> told = Told(ui_);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(path)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u"changed on disk since it was shown")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u"Nothing was written")) << told[0].toStdString();
    ui_.messages.clear();
  }
  // The pane lists the file as it is now.
  void ExpectShowsB(const QString& path) {
    EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Model")).Value(),
              QString::fromStdString(ExifTool(path, "-EXIF:Model")));
    EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Make")).Value(),
              QString::fromStdString(ExifTool(path, "-EXIF:Make")));
  }
};

// Model edited after the replacement: refused with the message, the file byte for byte B, the
// pane showing B; the next edit is written into B and changes only the Model.
TEST_P(ReplacedFile, AnEditIsRefusedAndTheFileShownAsItIsNow) {
  const QString path = ShowA();
  GetParam().put(path, B());
  Select(window_->lvExif, QStringLiteral("Model"));
  TypeInNextDialog(QStringLiteral("Edited"));
  Exif(0);
  ExpectToldChanged(path);
  EXPECT_EQ(Bytes(path), B());
  ExpectShowsB(path);

  const std::string beside = ExifTool(path, "-EXIF:all --Model --Software -a -G1 -s");
  Select(window_->lvExif, QStringLiteral("Model"));
  TypeInNextDialog(QStringLiteral("Edited"));
  Exif(0);
  EXPECT_TRUE(Told(ui_).empty());
  EXPECT_EQ(ExifTool(path, "-EXIF:Model"), "Edited");
  EXPECT_EQ(ExifTool(path, "-EXIF:all --Model --Software -a -G1 -s"), beside);
  EXPECT_EQ(Select(window_->lvExif, QStringLiteral("Model")).Value(), QStringLiteral("Edited"));
}

// Every other command that writes the shown file asks the same question first.
TEST_P(ReplacedFile, EveryWriteOfThePaneIsRefused) {
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  const QString xiff = dir_.filePath(QStringLiteral("set.xiff"));
  const QString ffo = dir_.filePath(QStringLiteral("info.ffo"));
  const std::vector<Command> commands = {
      {"delete",
       [&] {
         Select(window_->lvExif, QStringLiteral("Artist"));
         Exif(2);
       }},
      {"add", [&] { AddInDialog("Copyright", QStringLiteral("Mine")); }},
      {"clear all EXIF", [&] { Exif(3); }},
      {"EXIF set",
       [&] {
         ChooseInNextFileDialog(xiff);
         Exif(4);
       }},
      {"IPTC field",
       [&] {
         Tab(1);
         Select(window_->lvIPTC, QStringLiteral("City"));
         TypeInNextDialog(QStringLiteral("Paris"));
         Iptc(0);
       }},
      {"IPTC file info",
       [&] {
         Tab(1);
         ChooseInNextFileDialog(ffo);
         Iptc(1);
       }},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    const QString path = ShowA(QString::fromUtf8(command.name) + QStringLiteral(".jpg"));
    if (!QFile::exists(xiff)) {
      ChooseInNextFileDialog(xiff);
      Exif(5);
      ExportFileInfo(QStringLiteral("info.ffo"));
      Tab(0);
      ASSERT_TRUE(QFile::exists(xiff) && QFile::exists(ffo));
    }
    GetParam().put(path, B());
    ui_.messages.clear();
    command.run();
    ExpectToldChanged(path);
    EXPECT_EQ(Bytes(path), B());
    Tab(0);
    ExpectShowsB(path);
  }
}

INSTANTIATE_TEST_SUITE_P(ByEveryWay, ReplacedFile, testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.how); });

// --- A page without pixels ---

// A TIFF page 0 pixels wide is not shown: the status bar says so and why, its row stays
// selected, and the pane offers nothing to edit, so no value shows as set that was not written.
TEST_F(ShownFileTest, APageWithoutPixelsIsSaidNotShownAndOffersNoEdit) {
  const QString path = dir_.filePath(QStringLiteral("fax.tif"));
  ASSERT_TRUE(QFile::copy(
      QStringLiteral(VELMORA_SOURCE_DIR "/tests/app_metadata/files/fax-width0.tif"), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray before = Bytes(path);
  Show(path);
  const QString status = window_->Panel(QStringLiteral("filename"))->text();
  EXPECT_TRUE(status.startsWith(u"Cannot show fax.tif: ")) << status.toStdString();
  EXPECT_TRUE(status.contains(u"no pixels")) << status.toStdString();
  EXPECT_EQ(window_->lvExif->topLevelItemCount(), 0);
  EXPECT_EQ(window_->lvIPTC->topLevelItemCount(), 0);
  // Nothing is shown, so the viewer offers nothing to edit, save or print: an edit of it would
  // have to save a picture without pixels.
  window_->subResize();
  EXPECT_FALSE(window_->CmdPreviewEdit->isEnabled());
  EXPECT_FALSE(window_->cmdPreviewSave->isEnabled());
  EXPECT_FALSE(window_->cmdPreviewPrint->isEnabled());
  // Every command of both bars: none opens a dialog (one that did is closed and counted), says
  // anything or writes.
  int opened = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&opened] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++opened;
      dialog->reject();
    }
  });
  closer.start(20);
  for (int16_t index = 0; index < 6; ++index) {
    Tab(0);
    metadata::Metadata()->cmdEXIFBar_Click(index);
    Tab(1);
    metadata::Metadata()->cmdIPTCBar_Click(index);
  }
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(Bytes(path), before);
}

}  // namespace
