// What a picture's file holds beyond the store's fields reaches the files written from it:
// sources made by exiftool, saved through a real ImageBox (by ProgID) as new JPEG, TIFF and PSD
// files and written back in place, with exiftool and tiffinfo as the referees.
#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/metadata/pane_service.h"
#include "app_metadata/control_fixture.h"
#include "app_metadata/exiftool_helpers.h"
#include "support/test_files.h"

namespace new_file_metadata_test {

using metadata_test::ExifToolOutput;
using metadata_test::Shell;

// What the referees say of a TIFF directory's order: libtiff warns on every read of a directory
// whose tags are not ascending, exiftool's validation names the directory.
std::string OrderWarnings(const QString& path) {
  const std::string file = "'" + path.toStdString() + "'";
  return velmora::test::CommandOutput("tiffinfo " + file + " 2>&1 | grep -i 'not sorted'") +
         velmora::test::CommandOutput("exiftool -validate -warning -a -s " + file +
                                      " | grep -i 'out of order'");
}

class NewFileMetadata : public MetadataControlTest {
 protected:
  void Make(const std::string& command) {
    ASSERT_EQ(Shell("cd '" + dir_.path().toStdString() + "' && " + command), 0) << command;
  }
  // The viewer's road for a PSD: the control holds a picture, the pane reads the file's IPTC.
  void ShowThroughThePane(const QString& psd) {
    Make("convert -size 8x8 xc:gray picture.bmp");
    Box().LoadFromFile(Path("picture.bmp").toStdString());
    QTreeWidget list;
    metadata::PaneService().ReadFileIPTCInfo(&host_, &list, psd);
  }
};

const std::string kExiftoolWrites = " && exiftool -q -overwrite_original ";

// IPTC datasets the fields do not model, and a time and a record version in forms the fields
// alone do not carry: every file written reads as the source (a write-back with the caption
// changed), whatever the source's format and the road.
TEST_F(NewFileMetadata, IptcReadsAsInTheSourceInEveryFileWritten) {
  const std::string iptc =
      "-IPTC:TimeCreated=08:30:00+02:00 -IPTC:ExpirationDate=2030:01:02 "
      "-IPTC:ExpirationTime=10:00:00+01:00 -IPTC:DigitalCreationDate=2020:05:06 "
      "-IPTC:DigitalCreationTime=07:00:00-05:00 -IPTC:Contact=Bob -IPTC:City=Oslo "
      "-IPTC:Caption-Abstract=old ";
  const std::string tags =
      "-IPTC:ApplicationRecordVersion -IPTC:TimeCreated -IPTC:ExpirationDate "
      "-IPTC:ExpirationTime -IPTC:DigitalCreationDate -IPTC:DigitalCreationTime -IPTC:Contact "
      "-IPTC:City";
  Make(
      "convert -size 20x16 xc:red s.jpg && convert -size 20x16 xc:red -depth 8 s.tif && "
      "convert -size 20x16 xc:red s.psd" +
      kExiftoolWrites + iptc + "s.jpg s.tif s.psd");
  const std::string source = ExifToolOutput(Path("s.jpg"), tags);
  ASSERT_EQ(source,
            "4\n08:30:00+02:00\n2030:01:02\n10:00:00+01:00\n2020:05:06\n07:00:00-05:00\nBob\nOslo");
  for (const char* from : {"s.jpg", "s.tif", "s.psd"})
    ASSERT_EQ(ExifToolOutput(Path(from), tags), source) << from;

  struct Road {
    const char* name;
    const char* from;
    bool pane;  // the viewer's road: the picture alone, the file's IPTC copied in by the pane
  };
  const Road roads[] = {
      {"a JPEG loaded", "s.jpg", false},
      {"a TIFF loaded", "s.tif", false},
      {"a PSD loaded", "s.psd", false},
      {"a PSD as the viewer shows it", "s.psd", true},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    if (road.pane)
      ShowThroughThePane(Path(road.from));
    else
      Box().LoadFromFile(Path(road.from).toStdString());
    for (const char* target : {"new.jpg", "new.tif", "new.psd"}) {
      Box().SaveToFile(Path(target).toStdString());
      EXPECT_EQ(ExifToolOutput(Path(target), tags), source) << target;
    }
  }

  for (const char* file : {"s.jpg", "s.tif", "s.psd"}) {
    SCOPED_TRACE(file);
    if (QString(file).endsWith(".psd"))
      ShowThroughThePane(Path(file));
    else
      Box().LoadFromFile(Path(file).toStdString());
    ASSERT_TRUE(Update(Path(file), 1, "Caption", QStringLiteral("new")))
        << shell::gstrErrorText.toStdString();
    EXPECT_EQ(ExifToolOutput(Path(file), tags + " -IPTC:Caption-Abstract"), source + "\nnew");
  }
}

// Entries a source keeps in its first directory with tags above the EXIF and GPS pointers' (XP
// texts, an EXIF time offset, a serial number) stand in ascending order in every directory of a
// TIFF the control writes: one page or several, a new file or a write-back; their values read as
// before.
TEST_F(NewFileMetadata, EveryDirectoryOfATiffWrittenIsInAscendingOrder) {
  const std::string tagged =
      "-XPTitle=Title -XPComment=Comment -XPKeywords=quay -Make=Cam -ExposureTime=0.01 "
      "-GPSLatitude=10.5 -GPSLatitudeRef=N -GPSAltitude=12 -IFD0:OffsetTime=+02:00 "
      "-IFD0:CameraSerialNumber=123 ";
  const std::string values =
      "-XPTitle -XPComment -XPKeywords -Make -ExposureTime -GPSLatitude -IFD0:OffsetTime "
      "-IFD0:CameraSerialNumber";
  Make(
      "convert -size 20x16 gradient:red-blue x.jpg && convert -size 20x16 gradient:red-blue "
      "-depth 8 x.tif" +
      kExiftoolWrites + tagged + "x.jpg x.tif");
  const std::string source = ExifToolOutput(Path("x.jpg"), values);
  ASSERT_NE(source.find("+02:00\n123"), std::string::npos) << source;
  ASSERT_EQ(ExifToolOutput(Path("x.tif"), values), source);
  ASSERT_EQ(OrderWarnings(Path("x.tif")), "");

  for (const char* from : {"x.jpg", "x.tif"}) {
    SCOPED_TRACE(from);
    Box().LoadFromFile(Path(from).toStdString());
    Box().SaveToFile(Path("new.tif").toStdString());
    Box().ClearTIF();
    Box().AddToTIF(0);
    Box().AddToTIF(0);
    Box().WriteTIF(Path("pages.tif").toStdString());
    for (const char* written : {"new.tif", "pages.tif"}) {
      EXPECT_EQ(OrderWarnings(Path(written)), "") << written;
      EXPECT_EQ(ExifToolOutput(Path(written), values), source) << written;
    }
    EXPECT_EQ(ExifToolOutput(Path("pages.tif"), "-a -IFD1:XPTitle"), "Title");
  }

  Box().LoadFromFile(Path("new.tif").toStdString());
  ASSERT_TRUE(Update(Path("new.tif"), 1, "Caption", QStringLiteral("new")))
      << shell::gstrErrorText.toStdString();
  EXPECT_EQ(OrderWarnings(Path("new.tif")), "");
  EXPECT_EQ(ExifToolOutput(Path("new.tif"), values + " -IPTC:Caption-Abstract"), source + "\nnew");
}

// A turn or a crop changes the picture's size: a new JPEG's EXIF gives the size it holds, as
// after a resize.
TEST_F(NewFileMetadata, ANewJpegGivesTheSizeOfThePictureItHolds) {
  struct Case {
    const char* name;
    void (*change)(const pictavo::ax::ImageBoxProxy&);
    const char* size;
  };
  const Case cases[] = {
      {"turned a quarter", [](const pictavo::ax::ImageBoxProxy& box) { box.Rotate(90); }, "30\n40"},
      {"turned freely", [](const pictavo::ax::ImageBoxProxy& box) { box.Rotate(45); }, ""},
      {"cropped", [](const pictavo::ax::ImageBoxProxy& box) { box.Crop(2, 3, 21, 12); }, "20\n10"},
      {"resized", [](const pictavo::ax::ImageBoxProxy& box) { box.ResizeImage(20, 15); }, "20\n15"},
  };
  Make("convert -size 40x30 gradient:red-blue c.jpg" + kExiftoolWrites +
       "-ExifImageWidth=40 -ExifImageHeight=30 c.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box().LoadFromFile(Path("c.jpg").toStdString());
    c.change(Box());
    Box().SaveToFile(Path("out.jpg").toStdString());
    const std::string size = ExifToolOutput(Path("out.jpg"), "-File:ImageWidth -File:ImageHeight");
    EXPECT_EQ(ExifToolOutput(Path("out.jpg"), "-EXIF:ExifImageWidth -EXIF:ExifImageHeight"), size);
    if (*c.size) {
      EXPECT_EQ(size, c.size);
    }
  }
}

}  // namespace new_file_metadata_test
