// A whole editing session on pictures of every kind the viewer shows: each picture put back (an
// undone preview, the original image, leaving edit mode) is the one shown before, and the very
// one reading the kept snapshot's bytes gives, whether the snapshots lie in files or (where no
// file can be written) in memory; the replay on entering again gives the edited picture once
// more, and the files written of it read back, by ImageMagick, as the pixels shown.
#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <ostream>
#include <string>

#include "app/edit/task_basket.h"
#include "app/shell/main_window.h"
#include "app/shell/run_copies.h"
#include "app/tasks/image_snapshot.h"
#include "edit_fixture.h"
#include "edit_references.h"

namespace edit_test {
namespace {

struct Picture {
  const char* name;
  const char* file;
  std::string make;  // ImageMagick's arguments and output prefix
  std::string afterwards;
};

void PrintTo(const Picture& picture, std::ostream* out) {
  *out << picture.name;
}

const std::string kPhoto = "-size 37x23 plasma:red-blue -seed 7 -blur 0x1";

const Picture kPictures[] = {
    {"colour photo", "photo.jpg", kPhoto + " -density 300 -quality 92", {}},
    {"colour with EXIF", "exif.jpg", kPhoto,
     "exiftool -q -overwrite_original -Artist=Someone -XResolution=150 -YResolution=150 "},
    {"true colour", "true.png", kPhoto + " PNG24:", {}},
    {"16-bit colour", "deep.png", kPhoto + " -depth 16 PNG48:", {}},
    {"with alpha",
     "alpha.png",
     kPhoto + " -alpha set -channel A -evaluate set 60% +channel PNG32:",
     {}},
    {"palette", "palette.gif", kPhoto + " -colors 13", {}},
    {"grey", "grey.png", kPhoto + " -colorspace gray PNG8:", {}},
    {"bilevel", "bilevel.bmp", kPhoto + " -monochrome BMP3:", {}},
    {"colour TIFF", "colour.tif", kPhoto + " -compress none", {}},
};

class EditSequenceTest : public EditModeTest, public testing::WithParamInterface<Picture> {
 protected:
  QString Made(const Picture& p) {
    const QString path = dir_.filePath(QString::fromLatin1(p.file));
    std::string make = p.make;
    const size_t prefix = make.rfind(' ');
    const std::string last = make.substr(prefix + 1);
    const bool prefixed = last.ends_with(':');
    if (prefixed) make.resize(prefix);
    const std::string command = "convert " + make + " " + (prefixed ? last : std::string()) + "'" +
                                path.toStdString() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    if (!p.afterwards.empty()) {
      EXPECT_EQ(std::system((p.afterwards + "'" + path.toStdString() + "'").c_str()), 0);
    }
    return path;
  }
  void ConfirmInvert() {
    edit_->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Invert"));
    edit_->ConfirmTask();
  }
  // What a save reads of the shown picture: its TIFF snapshot (pixels, palette, resolution, EXIF
  // and IPTC data) and its colour format.
  static QByteArray Held(ImageBoxProxy box) {
    return plat::com::ToQVariant(box.WriteBinary(edit::kTiffSnapshot)).toByteArray() +
           QByteArray::number(box.get_ColorFormat());
  }
  // The picture shown is the one reading the snapshot's bytes gives a control.
  void ExpectGivenBackFrom(const QByteArray& snapshot, const char* which) {
    ASSERT_FALSE(snapshot.isEmpty()) << which;
    plat::com::ControlHost fresh;
    fresh.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
    ImageBoxProxy reader(fresh.Dispatch());
    reader.ReadBinary(edit::kTiffSnapshot, plat::com::ToVariant(snapshot));
    EXPECT_TRUE(Held(Box()) == Held(reader)) << which;
  }
  // Both snapshots of edit mode lie in files of the program's temporary folder, or both in
  // memory.
  void ExpectSnapshotsKept(bool inFiles) {
    const tasks::ImageSnapshot& confirmed = edit_->State().gvarConfirmedSnapshot;
    for (const tasks::ImageSnapshot* kept : {&confirmed, &viewer_->View().OriginalSnapshot()}) {
      ASSERT_FALSE(kept->isEmpty());
      EXPECT_EQ(kept->FilePath().startsWith(shell::TempFolder() + QLatin1Char('/')), inFiles)
          << kept->FilePath().toStdString();
    }
  }
  static QStringList SnapshotFiles() {
    return QDir(shell::RunFolder()).entryList({QStringLiteral("snapshot-*")}, QDir::Files);
  }
  // The whole session; snapshots in files when inFiles.
  void WalkTheSession(bool inFiles);

  // The shown picture written by the control as `file`, read back by ImageMagick.
  QImage WrittenAndReadBack(const char* file) {
    const QString path = dir_.filePath(QString::fromLatin1(file));
    Box().SaveToFile(path.toStdU16String());
    EXPECT_TRUE(QFile::exists(path)) << file;
    return ImageMagickOf(path, "", dir_.filePath(QStringLiteral("read-back.png")));
  }
};

void EditSequenceTest::WalkTheSession(bool inFiles) {
  const Picture& picture = GetParam();
  SetOptimizedView(false);
  ShowFile(Made(picture));
  const QImage asRead = Shown();
  ASSERT_FALSE(asRead.isNull());

  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 1);
  const QByteArray original = viewer_->View().OriginalSnapshot().Bytes();
  ConfirmInvert();
  const QImage inverted = Shown();
  ASSERT_EQ(viewer_->Tasks().Count(), 1);
  EXPECT_NE(inverted, asRead);
  ExpectSnapshotsKept(inFiles);
  const QByteArray confirmed = edit_->State().gvarConfirmedSnapshot.Bytes();

  // A preview undone gives the confirmed picture back.
  edit_->eb_ItemClick(velmora::kSpecialGroupKey, QStringLiteral("Invert"));
  edit_->cmdApply->click();
  EXPECT_TRUE(SamePixels(Shown(), asRead)) << "inverted twice";
  edit_->cmdReset->click();
  EXPECT_TRUE(SamePixels(Shown(), inverted)) << "undone";
  ExpectGivenBackFrom(confirmed, "undone");

  // A second task confirmed, then all of them dropped: the picture as read comes back.
  ConfirmInvert();
  ASSERT_EQ(viewer_->Tasks().Count(), 2);
  EXPECT_TRUE(SamePixels(Shown(), asRead));
  edit_->Basket().cmdOriginalImage_Click();
  EXPECT_EQ(viewer_->Tasks().Count(), 0);
  EXPECT_TRUE(SamePixels(Shown(), asRead)) << "original image";
  ExpectGivenBackFrom(original, "original image");

  // Leaving shows the picture as read; entering again replays the task on it.
  ConfirmInvert();
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 0);
  EXPECT_TRUE(SamePixels(Shown(), asRead)) << "left";
  ExpectGivenBackFrom(original, "left");
  edit_->CmdPreviewEdit_Click();
  ASSERT_EQ(edit_->State().glEditMode, 1);
  EXPECT_TRUE(SamePixels(Shown(), inverted)) << "entered again";

  for (const char* file : {"written.tif", "written.bmp", "written.png"})
    EXPECT_TRUE(SamePixels(WrittenAndReadBack(file), Shown())) << file;
  EXPECT_EQ(SnapshotFiles().isEmpty(), !inFiles);
  // The program's snapshot files go with the window; nothing else of the folder does.
  edit_.reset();
  outputs_.reset();
  viewer_.reset();
  EXPECT_TRUE(SnapshotFiles().isEmpty()) << SnapshotFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_P(EditSequenceTest, EveryPictureGivenBackIsTheOneShownBefore) {
  WalkTheSession(true);
}

// No snapshot file can be made where the temporary folder would lie beneath a regular file:
// the snapshots stay in memory and nothing of the session changes.
TEST_P(EditSequenceTest, EveryPictureGivenBackIsTheOneShownBeforeWithoutSnapshotFiles) {
  const QByteArray cache = qgetenv("XDG_CACHE_HOME");
  const QString plain = dir_.filePath(QStringLiteral("plain"));
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("XDG_CACHE_HOME", (plain + QStringLiteral("/cache")).toUtf8());
  WalkTheSession(false);
  qputenv("XDG_CACHE_HOME", cache);
}

INSTANTIATE_TEST_SUITE_P(Pictures, EditSequenceTest, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace edit_test
