#pragma once
// The program's main window with the metadata pane and the viewer, over a scratch folder: the
// fixture of the pane's tests, which drive its bars as a user does and read the files back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/folder_rows.h"
#include "app/browse/viewer/viewer.h"
#include "app/browse/viewer/viewer_row.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_pane.h"
#include "app/shell/errors.h"
#include "app/shell/main_window.h"
#include "app/shell/settings.h"
#include "app/tasks/task_list.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_shell/modal_helper.h"
#include "app_shell/recording_ui.h"

namespace metadata_test {

inline std::string ExifTool(const QString& path, const std::string& args) {
  return ExifToolOutput(path, args);
}

// The messages shown after the pane's own question, if it asked one.
inline std::vector<QString> Told(const RecordingUi& ui) {
  std::vector<QString> told;
  for (const RecordedMessage& m : ui.messages)
    if (!m.text.endsWith(u"Do you want to continue?")) told.push_back(m.text);
  return told;
}

class PaneFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QApplication::setApplicationName(QStringLiteral("VelmoraJPEG2000B"));
    ASSERT_EQ(Shell(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    metadata::SetMetadataService(&pane_);
    shell::subLoadSetup();
    shell::subDeleteSetup();
    window_ = std::make_unique<shell::MainWindow>();
    pane_.Attach(window_.get());
    window_->show();
    viewer_ = std::make_unique<browse::Viewer>(*window_, tasks_, *window_->frmFrameDummy->ibTemp);
  }
  void TearDown() override {
    viewer_.reset();
    window_->close();
    window_.reset();
    metadata::SetMetadataService(nullptr);
  }

  // A JPEG with EXIF and IPTC data, shown in the viewer.
  QString ShowJpeg(const char* name = "harbour.jpg") {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(metadata_test::CopyOfMadeOnce(path, "harbour", [](const QString& jpeg) {
      const std::string file = "'" + jpeg.toStdString() + "'";
      EXPECT_EQ(Shell("convert -size 64x48 xc:skyblue " + file), 0);
      EXPECT_EQ(Shell("exiftool -q -overwrite_original -Make=Acme -Artist=Ann "
                      "'-DateTimeOriginal=2003:07:04 13:05:09' -ExposureTime=0.008 "
                      "-IPTC:Caption-Abstract=Harbour -IPTC:City=Oslo "
                      "-IPTC:DateCreated=2001:02:03 -IPTC:Keywords=x -XMP:Title=Kept " +
                      file),
                0);
    }));
    Show(path);
    return path;
  }
  // A PSD with EXIF (maker, artist, date) and an IPTC city, shown in the viewer.
  QString ShowPsdWithExif() {
    const QString path = dir_.filePath(QStringLiteral("layers.psd"));
    const std::string file = "'" + path.toStdString() + "'";
    EXPECT_EQ(Shell("convert -size 32x32 xc:red " + file), 0);
    EXPECT_EQ(Shell("exiftool -q -overwrite_original -EXIF:Make=Acme -EXIF:Artist=Ann "
                    "'-EXIF:DateTimeOriginal=2003:07:04 13:05:09' -IPTC:City=Oslo " +
                    file),
              0);
    EXPECT_EQ(ExifTool(path, "-EXIF:Make"), "Acme");
    Show(path);
    return path;
  }
  void Show(const QString& path) {
    auto* item = new QTreeWidgetItem(window_->lvFolder, {QFileInfo(path).fileName()});
    item->setData(0, browse::kRowTagRole, path);
    browse::ListViewRow row(window_->lvFolder, item, browse::RowList::FileList);
    viewer_->subShowSelectedItem(row);
  }
  // Selects the row of `list` whose text is `text`.
  metadata::MetadataRow Select(QTreeWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly, 0);
    EXPECT_FALSE(found.isEmpty()) << text.toStdString();
    if (found.isEmpty()) return metadata::MetadataRow(nullptr);
    list->setCurrentItem(found.front());
    return metadata::MetadataRow(found.front());
  }
  void Tab(int index) { window_->tbsMetadata->Tabs()->setCurrentIndex(index); }
  // Answers the next edit dialog with `value` and OK.
  void TypeInNextDialog(const QString& value) {
    WhenModalOpens([value](QDialog* dialog) {
      auto* edit = qobject_cast<metadata::AttributeDialog*>(dialog);
      ASSERT_NE(edit, nullptr);
      edit->txtValue->setText(value);
      edit->cmdOK->click();
    });
  }
  // Adds `name` with `value` through the add dialog.
  void AddInDialog(const char* name, const QString& value) {
    WhenModalOpens([name, value](QDialog* dialog) {
      auto* add = qobject_cast<metadata::frmExifNewAttribute*>(dialog);
      ASSERT_NE(add, nullptr);
      Pick(add, name);
      add->txtValue->setText(value);
      add->cmdOK->click();
    });
    Exif(1);
  }
  // Chooses `name` in the add dialog's list as a click does.
  static void Pick(metadata::frmExifNewAttribute* add, const char* name) {
    const int index = add->cmbAttribute->findText(QString::fromUtf8(name));
    ASSERT_GE(index, 0) << name;
    add->cmbAttribute->setCurrentIndex(index);
    emit add->cmbAttribute->activated(index);
  }
  void ChooseInNextFileDialog(const QString& path) {
    WhenModalOpens([path](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      files->selectFile(path);
      dialog->accept();
    });
  }
  // The error report is a modal window of its own: closed as soon as it opens.
  void CloseErrorReports() {
    QObject::connect(&errorCloser_, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        if (!qobject_cast<QFileDialog*>(dialog)) dialog->reject();
    });
    errorCloser_.start(20);
  }
  // Exports the shown image's IPTC fields to `name` in the scratch folder; the file's path.
  QString ExportFileInfo(const QString& name) {
    Tab(1);
    const QString info = dir_.filePath(name);
    ChooseInNextFileDialog(info);
    Iptc(2);
    return info;
  }
  void Exif(int index) { window_->cmdEXIFBar[static_cast<size_t>(index)]->click(); }
  void Iptc(int index) { window_->cmdIPTCBar[static_cast<size_t>(index)]->click(); }
  // Writes `bytes` to `name` in the scratch folder; the file's path.
  QString ScratchFile(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    return file.fileName();
  }
  // Writes the scratch file and opens it through the file dialog that `command` shows, with no
  // message and no error text left from before; the file's path.
  QString OpenThrough(const std::function<void()>& command, const QString& name,
                      const QByteArray& bytes) {
    const QString path = ScratchFile(name, bytes);
    ui_.messages.clear();
    shell::gstrErrorText.clear();
    ChooseInNextFileDialog(path);
    command();
    return path;
  }

  QTemporaryDir dir_;
  QTimer errorCloser_;
  RecordingUi ui_;
  metadata::MetadataPane pane_;
  tasks::TaskList tasks_;
  std::unique_ptr<shell::MainWindow> window_;
  std::unique_ptr<browse::Viewer> viewer_;
};

}  // namespace metadata_test
