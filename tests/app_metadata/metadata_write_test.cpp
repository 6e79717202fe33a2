// Changes from the metadata pane reach the control and the file: the write-back rule by
// extension, EXIF values and dates as the lists show them, the "Software" stamp, IPTC fields,
// deletes, and the refusals and errors that leave the file as it was. exiftool reads the files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_tables.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/errors.h"
#include "app_metadata/control_fixture.h"
#include "app_metadata/exiftool_helpers.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace {

using metadata::WriteBack;

using metadata_test::Bytes;
using metadata_test::Shell;

// What exiftool reads for one tag (its value alone, as written in the file).
std::string ExifTool(const QString& path, const std::string& tag) {
  return metadata_test::ExifToolOutput(path, "-n -" + tag);
}

TEST(WriteBackRule, ByTheExtensionInAnyCase) {
  const std::pair<const char*, WriteBack> cases[] = {
      {"/p/a.jpg", WriteBack::JpegSegments},    {"/p/a.JPG", WriteBack::JpegSegments},
      {"/p/a.jpeg", WriteBack::JpegSegments},   {"/p/a.jpe", WriteBack::JpegSegments},
      {"/p/a.tif", WriteBack::InPlace},         {"/p/a.TIFF", WriteBack::InPlace},
      {"/p/a.psd", WriteBack::InPlace},         {"/p/a.png", WriteBack::ControlOnly},
      {"/p/a", WriteBack::ControlOnly},         {"/p.jpg/a", WriteBack::ControlOnly},
      {"/p/a.jpg.bak", WriteBack::ControlOnly},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(metadata::WriteBackFor(QString::fromUtf8(path)), expected) << path;
}

class MetadataWrite : public MetadataControlTest {
 protected:
  // A JPEG written by ImageMagick, tagged by exiftool, loaded into the control.
  QString Jpeg(const QString& name, const std::string& tags = "-Artist=Ann") {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(metadata_test::CopyOfMadeOnce(path, tags, [&tags](const QString& jpeg) {
      EXPECT_EQ(Shell("convert -size 40x30 gradient:red-blue 'JPG:" + jpeg.toStdString() + "'"), 0);
      EXPECT_EQ(Shell("exiftool -q -overwrite_original " + tags + " '" + jpeg.toStdString() + "'"),
                0);
    }));
    Box().LoadFromFile(path.toStdString());
    return path;
  }
};

TEST_F(MetadataWrite, AnExifChangeReachesTheFileStampedWithTheProgram) {
  const QString path = Jpeg(QStringLiteral("upper.JPG"));
  ASSERT_TRUE(Update(path, 0, "Artist", QStringLiteral("Bea")));
  EXPECT_EQ(ExifTool(path, "Artist"), "Bea");
  EXPECT_EQ(ExifTool(path, "Software"), "VelmoraJPEG2000B");
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

TEST_F(MetadataWrite, DatesAsTheListsShowThemAndInExifForm) {
  const QString path = Jpeg(QStringLiteral("dates.jpg"));
  const std::pair<QVariant, const char*> cases[] = {
      {QStringLiteral("7/4/2003 1:05:09 PM"), "2003:07:04 13:05:09"},
      {QStringLiteral("12/31/1999 12:00:00 AM"), "1999:12:31 00:00:00"},
      {QStringLiteral("2/29/2004"), "2004:02:29 00:00:00"},
      {QStringLiteral("2001:02:03 04:05:06"), "2001:02:03 04:05:06"},
      {QVariant(37806.5), "2003:07:04 12:00:00"},
  };
  for (const auto& [value, stored] : cases) {
    ASSERT_TRUE(Update(path, 0, "DateTime", value)) << value.toString().toStdString();
    EXPECT_EQ(ExifTool(path, "ModifyDate"), stored) << value.toString().toStdString();
  }
}

TEST_F(MetadataWrite, AValueTheControlRefusesChangesNothingWithoutAReport) {
  const QString path = Jpeg(QStringLiteral("refused.jpg"));
  const QByteArray before = Bytes(path);
  EXPECT_FALSE(Update(path, 0, "NoSuchAttribute", QStringLiteral("x")));
  EXPECT_FALSE(Update(path, 0, "PixelXDimension", QStringLiteral("wide")));
  EXPECT_EQ(Bytes(path), before);
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
  EXPECT_EQ(Box().get_ExifValueByName("Software").Utf8(), "");
}

TEST_F(MetadataWrite, ADateThatIsNoDateIsReportedAndNothingIsWritten) {
  const QString path = Jpeg(QStringLiteral("nodate.jpg"));
  const QByteArray before = Bytes(path);
  for (const char* text : {"", "yesterday", "2/30/2004", "13:61"}) {
    shell::gstrErrorRoutine.clear();
    EXPECT_FALSE(Update(path, 0, "DateTimeOriginal", QString::fromUtf8(text))) << text;
    EXPECT_EQ(shell::gstrErrorRoutine, QStringLiteral("modMetadata.fncUpdateAttribute")) << text;
  }
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(MetadataWrite, IptcFieldsByTheirLabels) {
  const QString path = Jpeg(QStringLiteral("iptc.jpg"));
  ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Quay")));
  ASSERT_TRUE(Update(path, 1, "Date Created", QStringLiteral("2/29/2004")));
  ASSERT_TRUE(Update(path, 1, "By (Author)", QStringLiteral("Cy")));
  EXPECT_EQ(ExifTool(path, "IPTC:Caption-Abstract"), "Quay");
  EXPECT_EQ(ExifTool(path, "IPTC:DateCreated"), "2004:02:29");
  EXPECT_EQ(ExifTool(path, "IPTC:By-line"), "Cy");
  ASSERT_TRUE(Update(path, 1, "Time Created", QStringLiteral("1:05:09 PM")));
  EXPECT_EQ(ExifTool(path, "IPTC:TimeCreated").substr(0, 8), "13:05:09");
  // An emptied date is unset: it is not written at all.
  ASSERT_TRUE(Update(path, 1, "Date Created", QString()));
  EXPECT_EQ(ExifTool(path, "IPTC:DateCreated"), "");
  EXPECT_EQ(Box().get_FFO_DateCreated(), 0.0);
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

// "Keywords" writes no member, but what the pane changed in the control is written back.
TEST_F(MetadataWrite, TheKeywordsLabelOnlyWritesBack) {
  const QString path = Jpeg(QStringLiteral("keywords.jpg"));
  Box().FFO_KeywordsAdd("a");
  ASSERT_TRUE(Update(path, 1, "Keywords", QStringLiteral("ignored")));
  EXPECT_EQ(ExifTool(path, "IPTC:Keywords"), "a");
}

TEST_F(MetadataWrite, OtherFilesKeepTheChangeInTheControlOnly) {
  const QString path = dir_.filePath(QStringLiteral("plain.png"));
  ASSERT_EQ(Shell("convert -size 20x20 xc:red '" + path.toStdString() + "'"), 0);
  Box().LoadFromFile(path.toStdString());
  const QByteArray before = Bytes(path);
  ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Memory")));
  ASSERT_TRUE(Update(path, 0, "Artist", QStringLiteral("Dee")));
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Box().get_FFO_Caption().Utf8(), "Memory");
  EXPECT_EQ(Box().get_ExifValueByName("Artist").Utf8(), "Dee");
}

TEST_F(MetadataWrite, ADamagedTiffIsReportedAndTheFileAndTheImageLeftUnchanged) {
  const QString good = dir_.filePath(QStringLiteral("good.tif"));
  ASSERT_EQ(Shell("convert -size 20x20 xc:red '" + good.toStdString() + "'"), 0);
  Box().LoadFromFile(good.toStdString());
  const QString damaged = dir_.filePath(QStringLiteral("damaged.tif"));
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("II*\0\xff\xff\0\0", 8));  // its first directory lies outside the file
  file.close();
  const QByteArray before = Bytes(damaged);
  try {
    Update(damaged, 1, "Caption", QStringLiteral("Kept"));
    ADD_FAILURE();
  } catch (const metadata::FileRefused& refused) {
    EXPECT_EQ(refused.File(), damaged);
    EXPECT_EQ(refused.Reason(), QStringLiteral("The metadata could not be written to this file. "
                                               "damaged.tif: TIFF file is truncated"));
  }
  EXPECT_EQ(Bytes(damaged), before);
  // Nothing of the change stays in the image for a later write to carry.
  EXPECT_EQ(Box().get_FFO_Caption().Utf8(), "");
}

TEST_F(MetadataWrite, DeletingAnAttributeRemovesItFromFileAndList) {
  const QString path = Jpeg(QStringLiteral("delete.jpg"), "-Artist=Ann -Make=Acme");
  QTreeWidget list;
  metadata::ReadFileEXIFInfo(&host_, &list, path);
  const int rows = list.topLevelItemCount();
  QTreeWidgetItem* artist = nullptr;
  for (int i = 0; i < rows; ++i)
    if (metadata::MetadataRow(list.topLevelItem(i)).Tag() == u"Artist")
      artist = list.topLevelItem(i);
  ASSERT_NE(artist, nullptr);

  list.setCurrentItem(artist);
  EXPECT_FALSE(metadata::fncDeleteAttribute(QStringLiteral("Model"), &host_, &list));
  EXPECT_EQ(list.topLevelItemCount(), rows);

  // With no image the file named by the list is read first.
  Box().Clear();
  ASSERT_TRUE(metadata::fncDeleteAttribute(QStringLiteral("Artist"), &host_, &list));
  EXPECT_EQ(list.topLevelItemCount(), rows - 1);
  EXPECT_FALSE(metadata::fncIsAttributeNotListed(&list, QStringLiteral("Make")));
  EXPECT_EQ(ExifTool(path, "Artist"), "");
  EXPECT_EQ(ExifTool(path, "Make"), "Acme");
  EXPECT_EQ(ExifTool(path, "Software"), "VelmoraJPEG2000B");
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

// EXIF the control read only in part (an entry past what it keeps, which only a TIFF can hold):
// a change or a delete is refused with the control's reason before the control changes, and the
// file stays byte for byte.
TEST_F(MetadataWrite, AChangeToExifReadOnlyInPartIsRefusedAndWritesNothing) {
  for (const char* name : {"long.tif"}) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(metadata_test::WriteLongDescription(path, 1200000)) << name;
    Box().LoadFromFile(path.toStdString());
    const int32_t listed = Box().get_ExifCount();
    const QByteArray before = Bytes(path);
    QTreeWidget list;
    metadata::ReadFileEXIFInfo(&host_, &list, path);
    const std::function<void()> changes[] = {
        [&] { Update(path, 0, "Model", QStringLiteral("Z")); },
        [&] { metadata::fncDeleteAttribute(QStringLiteral("ImageWidth"), &host_, &list); },
    };
    for (const auto& change : changes) {
      try {
        change();
        ADD_FAILURE() << name << ": not refused";
      } catch (const metadata::FileRefused& refused) {
        EXPECT_EQ(refused.File(), path);
        EXPECT_TRUE(refused.Reason().contains(u"ImageDescription holds 1200001 values"))
            << refused.Reason().toStdString();
      }
      EXPECT_EQ(Bytes(path), before) << name;
      EXPECT_EQ(Box().get_ExifCount(), listed) << name;
      EXPECT_EQ(ExifTool(path, "Artist"), "Ann") << name;
    }
  }
}

TEST_F(MetadataWrite, EmptyingKeywordsAndCategories) {
  const QString path =
      Jpeg(QStringLiteral("lists.jpg"),
           "-IPTC:Keywords=a -IPTC:Keywords=b -IPTC:SupplementalCategories=x -IPTC:City=Oslo");
  const QByteArray before = Bytes(path);
  EXPECT_FALSE(metadata::fncDeleteIPTC_Keywords_suppCat(path, QStringLiteral("City"), &host_));
  EXPECT_EQ(Bytes(path), before);
  ASSERT_TRUE(metadata::fncDeleteIPTC_Keywords_suppCat(path, QStringLiteral("Keywords"), &host_));
  EXPECT_EQ(ExifTool(path, "IPTC:Keywords"), "");
  EXPECT_EQ(ExifTool(path, "IPTC:SupplementalCategories"), "x");
  ASSERT_TRUE(metadata::fncDeleteIPTC_Keywords_suppCat(
      path, QStringLiteral("Supplemental Categories"), &host_));
  EXPECT_EQ(ExifTool(path, "IPTC:SupplementalCategories"), "");
  EXPECT_EQ(ExifTool(path, "IPTC:City"), "Oslo");
}

TEST_F(MetadataWrite, AJpegThatCannotBeRewrittenIsReportedAndTheChangeUndone) {
  const QString path = Jpeg(QStringLiteral("gone.jpg"));
  QFile::remove(path);
  try {
    Update(path, 1, "Caption", QStringLiteral("Lost?"));
    ADD_FAILURE();
  } catch (const metadata::FileRefused& refused) {
    EXPECT_EQ(refused.File(), path);
    EXPECT_EQ(refused.Reason(), QStringLiteral("File not found: gone.jpg"));
  }
  EXPECT_EQ(Box().get_FFO_Caption().Utf8(), "");
}

// The IPTC text fields with a limit of their own (the custom fields and notes take what a
// standard dataset holds), with exiftool as the referee of the limits: at its limit every field
// validates, one character more is refused by name and limit, exiftool finds each such value too
// long, and the control's info-file reader holds the same limits.
TEST_F(MetadataWrite, IptcTextsAreHeldToTheirDatasetLimits) {
  constexpr int kStandardDataSetMost = 32767;
  const QString path = Jpeg(QStringLiteral("limits.jpg"));
  std::vector<const metadata::IptcField*> limited;
  for (const metadata::IptcField& field : metadata::IptcFields())
    if (field.kind == metadata::IptcKind::Text && field.maxLength > 0 &&
        field.maxLength < kStandardDataSetMost)
      limited.push_back(&field);
  ASSERT_GE(limited.size(), 20u);
  const auto value = [](int length) { return QString(length, QLatin1Char('7')); };

  for (const metadata::IptcField* field : limited)
    ASSERT_TRUE(Update(path, 1, field->label, value(field->maxLength))) << field->label;
  Box().FFO_KeywordsAdd(value(64).toStdU16String());
  Box().FFO_SuppCatAdd(value(32).toStdU16String());
  ASSERT_TRUE(Update(path, 1, "Keywords", QString()));
  const std::string valid = metadata_test::ExifToolOutput(path, "-validate -warning -a");
  EXPECT_EQ(valid.find("IPTC"), std::string::npos) << valid;

  const QByteArray before = Bytes(path);
  for (const metadata::IptcField* field : limited) {
    try {
      Update(path, 1, field->label, value(field->maxLength + 1));
      ADD_FAILURE() << field->label;
    } catch (const metadata::FileRefused& refused) {
      EXPECT_TRUE(refused.Reason().contains(QString::fromUtf8(field->label)))
          << refused.Reason().toStdString();
      EXPECT_TRUE(refused.Reason().contains(QStringLiteral("at most %1 ").arg(field->maxLength)))
          << refused.Reason().toStdString();
    }
  }
  EXPECT_EQ(Bytes(path), before);

  const pictavo::ax::ImageBoxProxy box = Box();
  for (const metadata::IptcField* field : limited)
    field->writeText(box, value(field->maxLength + 1));
  box.OverwriteMetaData(path.toStdU16String());
  const std::string warnings = metadata_test::ExifToolOutput(path, "-validate -warning -a");
  size_t too_long = 0;
  for (size_t at = warnings.find("too long"); at != std::string::npos;
       at = warnings.find("too long", at + 1))
    ++too_long;
  EXPECT_EQ(too_long, limited.size()) << warnings;

  const std::u16string info = Path("field.ffo").toStdU16String();
  for (const metadata::IptcField* field : limited) {
    box.FFO_Clear();
    box.FFO_KeywordsAdd(u"a keyword that makes the file long enough");
    field->writeText(box, value(field->maxLength));
    box.FFO_Save(info);
    EXPECT_NO_THROW(box.FFO_Load(info)) << field->label;
    // Too long to load, the value is not saved either: the file keeps what loads.
    field->writeText(box, value(field->maxLength + 1));
    try {
      box.FFO_Save(info);
      ADD_FAILURE() << field->label;
    } catch (const plat::com::EOleException& e) {
      EXPECT_NE(
          std::string(e.what()).find("at most " + std::to_string(field->maxLength) + " bytes"),
          std::string::npos)
          << e.what();
    }
    EXPECT_NO_THROW(box.FFO_Load(info)) << field->label;
    EXPECT_EQ(field->readText(box), value(field->maxLength)) << field->label;
  }
}

// Text of any script reaches the file through the pane's IPTC and EXIF routes and exiftool
// reads it back as typed; what an EXIF text cannot hold is refused and nothing is written.
TEST_F(MetadataWrite, TextOfEveryScriptIsWrittenAsTypedOrRefused) {
  struct Case {
    uint8_t kind;
    const char* label;
    QString typed;
    const char* tag;
    bool written;
  };
  const Case cases[] = {
      {1, "City", QStringLiteral("Z\u00FCrich"), "IPTC:City", true},
      {1, "By (Author)", QStringLiteral("Jos\u00E9 W\u0105s \u65E5\u672C"), "IPTC:By-line", true},
      {1, "Caption", QStringLiteral("\u0141\u00F3d\u017A \u0160koda \u0152uvre"),
       "IPTC:Caption-Abstract", true},
      {1, "Headline", QStringLiteral("\u6771\u4EAC\u306E\u591C"), "IPTC:Headline", true},
      {0, "Artist", QStringLiteral("Jos\u00E9 \u00C5str\u00F6m"), "EXIF:Artist", true},
      {0, "Artist", QStringLiteral("Jos\u00E9 W\u0105s \u65E5\u672C"), "EXIF:Artist", false},
      {0, "Copyright", QStringLiteral("\u6771\u4EAC"), "EXIF:Copyright", false},
  };
  for (const Case& c : cases) {
    const QString path = Jpeg(QStringLiteral("script.jpg"),
                              "-Artist=Ann -Copyright=Kept -IPTC:Keywords=Grand-m\u00E8re");
    const QByteArray before = Bytes(path);
    EXPECT_EQ(Update(path, c.kind, c.label, c.typed), c.written) << c.label;
    if (c.written) {
      EXPECT_EQ(ExifTool(path, c.tag), c.typed.toStdString()) << c.label;
      EXPECT_EQ(ExifTool(path, "IPTC:Keywords"), "Grand-m\u00E8re") << c.label;
    } else {
      EXPECT_EQ(Bytes(path), before) << c.label;
      const QString said = metadata::ExifValueRefusal(Box(), QString::fromUtf8(c.label), c.typed);
      EXPECT_TRUE(
          said.contains(QString::fromUtf8(c.label) + QStringLiteral(" cannot hold the characters")))
          << said.toStdString();
      EXPECT_TRUE(said.contains(c.typed.contains(u'W') ? QStringLiteral("\"\u0105\u65E5\u672C\"")
                                                       : QStringLiteral("\"\u6771\u4EAC\"")))
          << said.toStdString();
    }
    EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << c.label;
  }
}

// The keyword lists take text of any script too, and the file's other texts stay readable.
TEST_F(MetadataWrite, KeywordsOfEveryScriptAreAllWritten) {
  const QString path = Jpeg(QStringLiteral("keywords.jpg"), "-IPTC:City=Z\u00FCrich");
  Box().FFO_KeywordsClear();
  Box().FFO_KeywordsAdd(u"Grand-m\u00E8re");
  Box().FFO_KeywordsAdd(u"uro \u65E5\u672C");
  ASSERT_TRUE(Update(path, 1, "Keywords", QString()));
  EXPECT_EQ(metadata_test::ExifToolOutput(path, "-sep '|' -IPTC:Keywords"),
            "Grand-m\u00E8re|uro \u65E5\u672C");
  EXPECT_EQ(ExifTool(path, "IPTC:City"), "Z\u00FCrich");
  const std::string valid = metadata_test::ExifToolOutput(path, "-validate -warning -a");
  EXPECT_EQ(valid.find("IPTC"), std::string::npos) << valid;
}

// A limit is in bytes: text stored as UTF-8 counts its bytes.
TEST_F(MetadataWrite, IptcLimitsCountTheBytesOfUtf8Text) {
  const QString path = Jpeg(QStringLiteral("bytes.jpg"));
  const QByteArray before = Bytes(path);
  const QString eleven(11, QChar(0x6771));  // 33 bytes in UTF-8, City takes 32
  try {
    Update(path, 1, "City", eleven);
    ADD_FAILURE() << "written";
  } catch (const metadata::FileRefused& refused) {
    EXPECT_TRUE(refused.Reason().contains(u"at most 32 bytes")) << refused.Reason().toStdString();
  }
  EXPECT_EQ(Bytes(path), before);
  ASSERT_TRUE(Update(path, 1, "City", eleven.left(10)));
  EXPECT_EQ(ExifTool(path, "IPTC:City"), eleven.left(10).toStdString());
}

// Two edits in a row through the pane's write routine give the file that the same two edits give
// with the file loaded again between them, whatever way the file takes the metadata.
TEST_F(MetadataWrite, TwoEditsInARowGiveTheFileOfTwoEditsWithALoadBetween) {
  const struct {
    const char* file;
    const char* make;  // the command that makes it, the file's name last
    uint8_t kind = 0;  // EXIF's Artist, or IPTC's City (a PSD's EXIF is not written)
  } sources[] = {
      {"plain.jpg", "convert -size 40x30 gradient:red-blue"},
      {"plain.tif", "convert -size 40x30 gradient:red-blue"},
      {"offsets.tif",
       "convert -size 40x30 gradient:red-blue offsets.tif && exiftool -q -overwrite_original "
       "-EXIF:OffsetTime=+02:00 -EXIF:DateTimeOriginal='2020:06:01 10:00:00' offsets.tif && "
       "exiftool -q -overwrite_original -EXIF:ExifVersion="},
      {"plain.psd", "convert -size 40x30 gradient:red-blue", 1},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.file);
    const QString made = Path(source.file);
    ASSERT_EQ(Shell("cd '" + dir_.path().toStdString() + "' && " + source.make + " " + source.file),
              0);
    const QString one = Path("one") + QFileInfo(made).suffix().prepend(u'.');
    const QString fresh = Path("fresh") + QFileInfo(made).suffix().prepend(u'.');
    QFile::remove(one);
    QFile::remove(fresh);
    ASSERT_TRUE(QFile::copy(made, one));
    ASSERT_TRUE(QFile::copy(made, fresh));
    const char* label = source.kind == 0 ? "Artist" : "City";
    Box().LoadFromFile(one.toStdString());
    for (const char* value : {"Ann", "Bob"})
      ASSERT_TRUE(Update(one, source.kind, label, QString::fromUtf8(value)));
    for (const char* value : {"Ann", "Bob"}) {
      Box().LoadFromFile(fresh.toStdString());
      ASSERT_TRUE(Update(fresh, source.kind, label, QString::fromUtf8(value)));
    }
    EXPECT_EQ(metadata_test::Bytes(one), metadata_test::Bytes(fresh));
    EXPECT_EQ(ExifTool(one, label), "Bob");
    std::set<std::string> added;
    std::ranges::set_difference(metadata_test::ValidationWarnings(one),
                                metadata_test::ValidationWarnings(made),
                                std::inserter(added, added.end()));
    EXPECT_EQ(added, std::set<std::string>{});
  }
}

}  // namespace
