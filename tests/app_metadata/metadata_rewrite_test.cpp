// Metadata changes written into TIFF and PSD files in place, through the pane's routines and a
// real ImageBox: pages, compressions, pixels, layers and every block the control does not model
// stay; the new values are read by exiftool, the pages by tiffinfo and tiffcmp, the layers by
// identify. Files that cannot be rewritten are reported and left byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/metadata/metadata_tables.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/errors.h"
#include "app_metadata/control_fixture.h"
#include "app_metadata/exiftool_helpers.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/maker_note_fixture.h"

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
  }
  return out;
}

std::string Tag(const QString& path, const std::string& tag) {
  std::string out = Output("exiftool -s3 -" + tag + " '" + path.toStdString() + "'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

using metadata_test::Bytes;

// The lines of a listing that contain `key`.
std::string Lines(const std::string& listing, const std::string& key) {
  std::string kept;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    if (line.find(key) != std::string::npos) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

// A PSD file from its layer section on: everything but the header, colour data and resources.
QByteArray PsdLayersAndImage(const QByteArray& psd) {
  auto u32 = [&](qsizetype at) {
    return (uint32_t(uint8_t(psd[at])) << 24) | (uint32_t(uint8_t(psd[at + 1])) << 16) |
           (uint32_t(uint8_t(psd[at + 2])) << 8) | uint32_t(uint8_t(psd[at + 3]));
  };
  const qsizetype resources = 26 + 4 + u32(26);
  return psd.mid(resources + 4 + u32(resources));
}

class MetadataRewrite : public MetadataControlTest {
 protected:
  void Shell(const std::string& command) {
    Output("cd '" + dir_.path().toStdString() + "' && " + command);
  }

  // A little-endian TIFF, source.tif, with IFD0, EXIF and GPS entries and an IPTC caption.
  QByteArray CameraTiff() {
    Shell(
        "convert -size 20x20 gradient:red-blue -depth 8 source.tif && exiftool -q "
        "-overwrite_original -Make=Cam '-DateTimeOriginal=2001:01:01 10:00:00' "
        "-ExposureTime=1/250 -FNumber=2.8 -GPSLatitude=10.5 -GPSLatitudeRef=N -GPSAltitude=100 "
        "-IPTC:Caption-Abstract=Old source.tif");
    return Bytes(Path("source.tif"));
  }

  // Three pages (LZW, JPEG, Group 4) with an EXIF directory, a Canon maker note whose value
  // lies at an offset from the header, XMP, an ICC profile and IPTC.
  QString ThreePageTiff() {
    Shell(
        "convert -size 40x30 gradient:red-blue -depth 8 -compress lzw p1.tif && "
        "convert -size 40x30 -seed 3 plasma:fractal -depth 8 -compress jpeg p2.tif && "
        "convert -size 40x30 pattern:checkerboard -monochrome -compress group4 p3.tif && "
        "tiffcp p1.tif p2.tif p3.tif pages.tif");
    const std::string note = velmora::test::CanonMakerNoteScript(false, "IMG:TEST TIFF");
    QFile script(Path("note.py"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray::fromStdString(note));
    script.close();
    Shell(
        "convert -size 8x8 xc:red note.jpg && python3 note.py && "
        "exiftool -q -overwrite_original -tagsfromfile note.jpg -Make -MakerNotes "
        "'-ICC_Profile<=/usr/share/color/icc/ghostscript/srgb.icc' -XMP-dc:Title=kept "
        "'-DateTimeOriginal=2001:01:01 10:00:00' -InteropIndex=R98 -IPTC:Caption-Abstract=Old "
        "pages.tif && "
        "cp pages.tif original.tif");
    return Path("pages.tif");
  }

  // Every page of the rewritten file decodes to the original's pixels. (tiffcmp cannot read
  // pages of downsampled JPEG data, so ImageMagick decodes them.)
  void ExpectSamePixels() {
    for (int page = 0; page < 3; ++page) {
      const std::string index = "[" + std::to_string(page) + "]";
      Shell("convert original.tif" + index + " before.ppm && convert pages.tif" + index +
            " after.ppm");
      EXPECT_EQ(Bytes(Path("after.ppm")), Bytes(Path("before.ppm"))) << "page " << page;
    }
  }
};

TEST_F(MetadataRewrite, ATiffKeepsItsPagesPixelsAndEverythingTheControlDoesNotModel) {
  const QString path = ThreePageTiff();
  ASSERT_EQ(Tag(path, "CanonImageType"), "IMG:TEST TIFF");
  const std::string pages =
      Lines(Output("tiffinfo '" + path.toStdString() + "' 2>/dev/null"), "Compression Scheme");
  ASSERT_EQ(pages,
            "  Compression Scheme: LZW\n  Compression Scheme: JPEG\n"
            "  Compression Scheme: CCITT Group 4\n");
  const std::string xmp = Output("exiftool -b -XMP '" + path.toStdString() + "'");
  const std::string icc = Output("exiftool -b -ICC_Profile '" + path.toStdString() + "'");
  ASSERT_FALSE(xmp.empty());
  ASSERT_FALSE(icc.empty());
  const std::string validate = "exiftool -validate -warning -a -s '" + path.toStdString() + "'";
  const std::string warnings = Output(validate);

  Box().LoadFromFile(path.toStdString());
  Box().Invert();  // an unconfirmed change of the shown image never reaches the file
  ASSERT_TRUE(Update(path, 0, "DateTimeOriginal", QStringLiteral("7/4/2003 1:05:09 PM")));
  ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("New caption")));
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();

  EXPECT_EQ(
      Lines(Output("tiffinfo '" + path.toStdString() + "' 2>/dev/null"), "Compression Scheme"),
      pages);
  ExpectSamePixels();
  EXPECT_EQ(Tag(path, "DateTimeOriginal"), "2003:07:04 13:05:09");
  EXPECT_EQ(Tag(path, "IPTC:Caption-Abstract"), "New caption");
  EXPECT_EQ(Tag(path, "Software"), "VelmoraJPEG2000B");
  EXPECT_EQ(Tag(path, "Make"), "Canon");
  EXPECT_EQ(Tag(path, "CanonImageType"), "IMG:TEST TIFF");
  EXPECT_EQ(Tag(path, "InteropIndex"), "R98 - DCF basic file (sRGB)");
  EXPECT_EQ(Output("exiftool -b -XMP '" + path.toStdString() + "'"), xmp);
  EXPECT_EQ(Output("exiftool -b -ICC_Profile '" + path.toStdString() + "'"), icc);
  // No new warning, but the one for the IPTC copy inside the Photoshop resources, which the
  // control's TIFF writer puts there beside the IPTC entry.
  std::string added = Lines(Output(validate), "Warning   ");
  const std::string kIptcCopy =
      "Warning                         : [minor] Non-standard IPTC at TIFF-IFD0-Photoshop-IPTC\n";
  if (const size_t at = added.find(kIptcCopy); at != std::string::npos)
    added.erase(at, kIptcCopy.size());
  EXPECT_EQ(added, Lines(warnings, "Warning   "));
  // Every old byte is still there: the new directory and blocks only follow them.
  EXPECT_TRUE(Bytes(path).mid(8).startsWith(Bytes(Path("original.tif")).mid(8)));
}

TEST_F(MetadataRewrite, AnEmptiedStoreLeavesNoExifInTheTiff) {
  const QString path = ThreePageTiff();
  Box().LoadFromFile(path.toStdString());
  Box().ExifClear();
  ASSERT_TRUE(Update(path, 1, "City", QStringLiteral("Oslo")));
  EXPECT_EQ(Tag(path, "IPTC:City"), "Oslo");
  EXPECT_EQ(Tag(path, "DateTimeOriginal"), "");
  EXPECT_EQ(Tag(path, "CanonImageType"), "");
  EXPECT_EQ(Tag(path, "Make"), "");
  EXPECT_EQ(Tag(path, "XMP-dc:Title"), "kept");
  ExpectSamePixels();
}

// The control writes its TIFF little-endian: its entries are turned round for a big-endian file,
// except the IPTC data, which is a byte stream.
TEST_F(MetadataRewrite, ABigEndianTiffGetsValuesInItsOwnByteOrder) {
  const QString path = Path("motorola.tif");
  Shell(
      "convert -size 20x20 gradient:red-blue -depth 8 little.tif && "
      "tiffcp -B little.tif motorola.tif && exiftool -q -overwrite_original -Make=Cam "
      "-LensModel=Lens motorola.tif && cp motorola.tif original.tif");
  Box().LoadFromFile(path.toStdString());
  ASSERT_TRUE(Update(path, 0, "Artist", QStringLiteral("Ann")));
  ASSERT_TRUE(Update(path, 0, "FNumber", QStringLiteral("28/10")));
  ASSERT_TRUE(Update(path, 1, "Keywords", QString()));
  ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Harbour")));
  EXPECT_EQ(Tag(path, "ExifByteOrder"), "Big-endian (Motorola, MM)");
  EXPECT_EQ(Tag(path, "Artist"), "Ann");
  EXPECT_EQ(Tag(path, "FNumber"), "2.8");
  EXPECT_EQ(Tag(path, "Make"), "Cam");
  EXPECT_EQ(Tag(path, "LensModel"), "Lens");
  EXPECT_EQ(Tag(path, "IPTC:Caption-Abstract"), "Harbour");
  Shell("convert original.tif before.ppm && convert motorola.tif after.ppm");
  EXPECT_EQ(Bytes(Path("after.ppm")), Bytes(Path("before.ppm")));
}

TEST_F(MetadataRewrite, ALayeredPsdKeepsItsLayersImageDataAndXmp) {
  const QString path = Path("layered.psd");
  Shell(
      "convert -size 40x30 xc:white \\( -size 20x10 xc:blue \\) \\( -size 10x10 xc:green \\) "
      "layered.psd && exiftool -q -overwrite_original -XMP-dc:Title=kept layered.psd");
  const std::string identify =
      "identify -format '%s %m %g %z %[colorspace]\\n' '" + path.toStdString() + "'";
  const std::string layers = Output(identify);
  ASSERT_EQ(std::count(layers.begin(), layers.end(), '\n'), 3) << layers;  // composite, 2 layers
  const QByteArray before = Bytes(path);
  const std::string xmp = Output("exiftool -b -XMP '" + path.toStdString() + "'");
  ASSERT_FALSE(xmp.empty());

  Box().LoadFromFile(path.toStdString());
  ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Quay")));
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();

  EXPECT_EQ(Tag(path, "IPTC:Caption-Abstract"), "Quay");
  EXPECT_EQ(Output(identify), layers);
  EXPECT_EQ(PsdLayersAndImage(Bytes(path)), PsdLayersAndImage(before));
  EXPECT_EQ(Output("exiftool -b -XMP '" + path.toStdString() + "'"), xmp);
}

// Numbers of a little-endian TIFF.
uint32_t Le(const QByteArray& tiff, qsizetype at, int bytes) {
  uint32_t number = 0;
  for (int i = 0; i < bytes; ++i) number |= uint32_t(uint8_t(tiff[at + i])) << 8 * i;
  return number;
}
void PutLe(QByteArray& tiff, qsizetype at, int bytes, uint32_t number) {
  for (int i = 0; i < bytes; ++i) tiff[at + i] = char(number >> 8 * i);
}

// Where the first directory of a little-endian TIFF has its entry for `tag`.
qsizetype EntryAt(const QByteArray& tiff, uint16_t tag) {
  const qsizetype first = Le(tiff, 4, 4);
  for (qsizetype entry = first + 2; entry < first + 2 + 12 * qsizetype(Le(tiff, first, 2));
       entry += 12)
    if (Le(tiff, entry, 2) == tag) return entry;
  ADD_FAILURE() << "no entry " << tag;
  return 0;
}

constexpr uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825;

// Where the first directory's pointer `tag` of a little-endian TIFF leads.
uint32_t PointerOf(const QByteArray& tiff, uint16_t tag) {
  return Le(tiff, EntryAt(tiff, tag) + 8, 4);
}

// The TIFF with the `bytes` bytes at `at` of its first directory's entry for `tag` set to `value`.
QByteArray WithEntryChanged(QByteArray tiff, uint16_t tag, qsizetype at, int bytes,
                            uint32_t value) {
  PutLe(tiff, EntryAt(tiff, tag) + at, bytes, value);
  return tiff;
}

// The first directory of a little-endian TIFF moved to its end with one more entry, first or
// last: `tag` as a LONG that leads to `leads`.
QByteArray WithPointerAdded(QByteArray tiff, uint16_t tag, uint32_t leads, bool first) {
  const qsizetype from = Le(tiff, 4, 4), count = Le(tiff, from, 2);
  QByteArray entry(12, '\0');
  PutLe(entry, 0, 2, tag);
  PutLe(entry, 2, 2, 4);
  PutLe(entry, 4, 4, 1);
  PutLe(entry, 8, 4, leads);
  QByteArray entries = tiff.mid(from + 2, 12 * count);
  entries.insert(first ? 0 : entries.size(), entry);
  if (tiff.size() % 2 != 0) tiff.append('\0');
  const qsizetype at = tiff.size();
  tiff += tiff.mid(from, 2) + entries + tiff.mid(from + 2 + 12 * count, 4);
  PutLe(tiff, at, 2, uint32_t(count + 1));
  PutLe(tiff, 4, 4, uint32_t(at));
  return tiff;
}

// The TIFF with the directory whose offset stands at `pointerAt` and the one the first
// directory's pointer `next` leads to moved to its end, the second right behind the first, whose
// count is raised by `by`; zero bytes behind them, enough for that count.
QByteArray WithCountRaised(QByteArray tiff, qsizetype pointerAt, uint16_t next, uint16_t by) {
  const auto move = [&tiff](qsizetype at) {
    const qsizetype from = Le(tiff, at, 4);
    const QByteArray directory = tiff.mid(from, 2 + 12 * Le(tiff, from, 2) + 4);
    if (tiff.size() % 2 != 0) tiff.append('\0');
    const qsizetype to = tiff.size();
    tiff += directory;
    PutLe(tiff, at, 4, uint32_t(to));
    return to;
  };
  const qsizetype raised = move(pointerAt);
  move(EntryAt(tiff, next) + 8);
  PutLe(tiff, raised, 2, Le(tiff, raised, 2) + by);
  tiff.append(QByteArray(12 * by + 64, '\0'));
  return tiff;
}

// A TIFF whose EXIF or GPS pointer has a type other than LONG that its load follows (IFD, SLONG),
// or whose first directory holds two EXIF pointers that lead to one directory, or two of which one
// leads nowhere (past the file, where no directory stands, or back to a directory read already):
// an EXIF date and a caption are
// written in place, and everything exiftool read of its EXIF stays. One whose pointer
// no reader follows, or with two pointers of one tag that lead to two directories (exiftool reads
// both, warning of the duplicate), is read in part, which the control says: a write would lose
// a directory, and is refused with that reason, the file left byte for byte.
TEST_F(MetadataRewrite, ATiffWhosePointersHaveOtherTypesIsWritten) {
  const QByteArray source = CameraTiff();
  const std::string kExif = "-a -G1 -s -n -EXIF:all --DateTimeOriginal '";
  const std::string found = Output("exiftool " + kExif + Path("source.tif").toStdString() + "'");
  ASSERT_NE(found.find("GPSAltitude"), std::string::npos) << found;
  const uint32_t exif = PointerOf(source, kExifPointer), gps = PointerOf(source, kGpsPointer);
  const auto typed = [&source](uint16_t tag, uint16_t type) {
    return WithEntryChanged(source, tag, 2, 2, type);
  };
  const struct {
    const char* name;
    QByteArray tiff;
    const char* refused = nullptr;  // what the refusal says; nothing where the file is written
  } rows[] = {
      {"EXIF pointer of type IFD", typed(kExifPointer, 13)},
      {"GPS pointer of type IFD", typed(kGpsPointer, 13)},
      {"EXIF pointer of type SLONG", typed(kExifPointer, 9)},
      {"two EXIF pointers to one directory", WithPointerAdded(source, kExifPointer, exif, false)},
      {"two EXIF pointers, the first at 0xFFFFFFFF",
       WithPointerAdded(source, kExifPointer, 0xFFFFFFFF, true)},
      {"two EXIF pointers, the second past the file",
       WithPointerAdded(source, kExifPointer, 0x00FFFFFF, false)},
      {"two GPS pointers, the first one byte into the GPS directory",
       WithPointerAdded(source, kGpsPointer, gps + 1, true)},
      {"two GPS pointers, the second back to the EXIF directory",
       WithPointerAdded(source, kGpsPointer, exif, false)},
      {"GPS pointer of type RATIONAL", typed(kGpsPointer, 5), "GPSInfo points at its directory"},
      {"the only EXIF pointer 14 bytes into its directory",
       WithEntryChanged(source, kExifPointer, 8, 4, exif + 14),
       "ExifOffset points at a place that holds no directory of its kind"},
      {"two EXIF pointers, the GPS directory's first",
       WithPointerAdded(source, kExifPointer, gps, true), "ExifOffset stands more than once"},
      {"two EXIF pointers, the camera's first", WithPointerAdded(source, kExifPointer, gps, false),
       "ExifOffset stands more than once"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = Path("pointer.tif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(row.tiff);
    file.close();
    Box().LoadFromFile(path.toStdString());
    EXPECT_EQ(Box().get_ExifIncompleteReason().Length() > 0, row.refused != nullptr);
    if (row.refused) {
      try {
        Update(path, 1, "Caption", QStringLiteral("New caption"));
        ADD_FAILURE() << "written";
      } catch (const metadata::FileRefused& refused) {
        EXPECT_TRUE(refused.Reason().contains(QString::fromUtf8(row.refused)))
            << refused.Reason().toStdString();
      }
      EXPECT_EQ(Bytes(path), row.tiff);
      continue;
    }
    ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("New caption")));
    EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Tag(path, "IPTC:Caption-Abstract"), "New caption");
    ASSERT_TRUE(Update(path, 0, "DateTimeOriginal", QStringLiteral("7/4/2003 1:05:09 PM")));
    EXPECT_EQ(Tag(path, "DateTimeOriginal"), "2003:07:04 13:05:09");
    // The pane writes the software's name with an EXIF change.
    EXPECT_EQ(Output("exiftool " + kExif + path.toStdString() + "' --Software"), found);
    EXPECT_EQ(Output("exiftool -a -s3 -warning '" + path.toStdString() + "'"), "");
  }
}

// A TIFF whose only EXIF or GPS pointer leads into IFD0 (two bytes in, at an entry's start), back
// to IFD0, or into the header, where exiftool reads no directory (or IFD0 again), or whose second
// pointer leads into a directory read already (at any offset), standing before the camera's entry
// or behind it, where exiftool reads the file's directory once, or whose IFD0 or EXIF directory
// counts more entries than it holds with the next directory right behind: the control's load
// says nothing is unread, a caption and an EXIF date are written in place, and exiftool reads
// every entry it read in the file's directories, the directory the pointer misses none.
TEST_F(MetadataRewrite, ATiffWhosePointerLeadsIntoADirectoryReadAlreadyIsWritten) {
  const QByteArray source = CameraTiff();
  const std::string kExif = "-a -G1 -s -n -EXIF:all --DateTimeOriginal --Software";
  const std::vector<std::string> found = metadata_test::ExifToolLines(Path("source.tif"), kExif);
  ASSERT_EQ(metadata_test::WithoutGroups(found, {"GPS"}).size() + 4, found.size());
  const uint32_t ifd0 = Le(source, 4, 4);
  const uint32_t exif = PointerOf(source, kExifPointer), gps = PointerOf(source, kGpsPointer);
  const auto leading = [&source](uint16_t tag, uint32_t to) {
    return WithEntryChanged(source, tag, 8, 4, to);
  };
  // The first directory moved to the end with a second pointer that leads `into` bytes into it.
  const auto into_itself = [&source](uint16_t tag, uint32_t into, bool first) {
    QByteArray tiff = WithPointerAdded(source, tag, 0, first);
    const uint32_t moved = Le(tiff, 4, 4);
    const qsizetype entry = moved + 2 + 12 * (first ? 0 : Le(tiff, moved, 2) - 1);
    PutLe(tiff, entry + 8, 4, moved + into);
    return tiff;
  };
  const struct {
    const char* name;
    QByteArray tiff;
    const char* missed = nullptr;  // the group whose directory no pointer leads to
    bool refereed = true;          // exiftool reads the file's directories once
  } rows[] = {
      {"the EXIF pointer into IFD0", leading(kExifPointer, ifd0 + 2), "ExifIFD"},
      {"the EXIF pointer back to IFD0", leading(kExifPointer, ifd0), "ExifIFD", false},
      {"the EXIF pointer into the header", leading(kExifPointer, 4), "ExifIFD"},
      {"the GPS pointer into IFD0", leading(kGpsPointer, ifd0 + 2), "GPS"},
      {"the GPS pointer back to IFD0", leading(kGpsPointer, ifd0), "GPS"},
      {"the GPS pointer into the header", leading(kGpsPointer, 4), "GPS"},
      {"a second EXIF pointer into the EXIF directory, first",
       WithPointerAdded(source, kExifPointer, exif + 14, true)},
      {"a second EXIF pointer into the EXIF directory, last",
       WithPointerAdded(source, kExifPointer, exif + 14, false)},
      {"a second GPS pointer into the GPS directory, first",
       WithPointerAdded(source, kGpsPointer, gps + 14, true)},
      {"a second GPS pointer one byte into the GPS directory, last",
       WithPointerAdded(source, kGpsPointer, gps + 1, false)},
      {"a second GPS pointer into the EXIF directory, first",
       WithPointerAdded(source, kGpsPointer, exif + 14, true)},
      {"a second EXIF pointer into IFD0, first", into_itself(kExifPointer, 2, true)},
      {"a second EXIF pointer back to IFD0, last", into_itself(kExifPointer, 0, false), nullptr,
       false},
      {"a second GPS pointer into IFD0, last", into_itself(kGpsPointer, 14, false)},
      {"a second EXIF pointer 12 bytes into the EXIF directory, first",
       WithPointerAdded(source, kExifPointer, exif + 12, true)},
      {"a second EXIF pointer 12 bytes into the EXIF directory, last",
       WithPointerAdded(source, kExifPointer, exif + 12, false)},
      {"a second GPS pointer 4 bytes into the GPS directory, first",
       WithPointerAdded(source, kGpsPointer, gps + 4, true)},
      {"IFD0 counting 1 more, the EXIF directory right behind",
       WithCountRaised(source, 4, kExifPointer, 1)},
      {"IFD0 counting 2000 more, the EXIF directory right behind",
       WithCountRaised(source, 4, kExifPointer, 2000)},
      {"the EXIF directory counting 1 more, the GPS directory right behind",
       WithCountRaised(source, EntryAt(source, kExifPointer) + 8, kGpsPointer, 1)},
      {"the EXIF directory counting 2 more, the GPS directory right behind",
       WithCountRaised(source, EntryAt(source, kExifPointer) + 8, kGpsPointer, 2)},
  };
  const auto written = [this](const QString& path, uint8_t kind, const char* name,
                              const QString& value) {
    try {
      return Update(path, kind, name, value);
    } catch (const metadata::FileRefused& refused) {
      ADD_FAILURE() << refused.Reason().toStdString();
      return false;
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> expected =
        row.missed ? metadata_test::WithoutGroups(found, {row.missed}) : found;
    const QString path = Path("pointer.tif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(row.tiff);
    file.close();
    if (row.refereed) {
      EXPECT_EQ(metadata_test::ExifToolLines(path, kExif), expected);
    }
    Box().LoadFromFile(path.toStdString());
    EXPECT_EQ(Box().get_ExifIncompleteReason().Utf8(), "");
    if (!written(path, 1, "Caption", QStringLiteral("New caption"))) continue;
    EXPECT_EQ(Tag(path, "IPTC:Caption-Abstract"), "New caption");
    EXPECT_EQ(metadata_test::ExifToolLines(path, kExif), expected);
    if (!written(path, 0, "DateTimeOriginal", QStringLiteral("7/4/2003 1:05:09 PM"))) continue;
    EXPECT_EQ(Tag(path, "DateTimeOriginal"), "2003:07:04 13:05:09");
    // The date goes into the file's EXIF directory, or into one made anew where no pointer led.
    const std::vector<std::string> dated = metadata_test::ExifToolLines(path, kExif);
    if (row.missed && std::string_view(row.missed) == "ExifIFD") {
      EXPECT_EQ(metadata_test::WithoutGroups(dated, {"ExifIFD"}), expected);
    } else {
      EXPECT_EQ(dated, expected);
    }
    EXPECT_EQ(Output("exiftool -a -s3 -warning '" + path.toStdString() + "'"), "");
  }
}

TEST_F(MetadataRewrite, FilesThatCannotBeRewrittenAreReportedAndLeftAlone) {
  Shell(
      "convert -size 20x20 xc:red -depth 8 plain.tif && tiffcp -8 plain.tif big.tif && "
      "convert -size 20x20 xc:red damaged.psd && "
      "head -c 60 damaged.psd > cut.psd && mv cut.psd damaged.psd");
  Box().LoadFromFile(Path("plain.tif").toStdString());
  Box().put_FFO_Caption(u"Before");
  for (const char* name : {"big.tif", "damaged.psd"}) {
    const QString path = Path(name);
    const QByteArray before = Bytes(path);
    try {
      Update(path, 1, "Caption", QStringLiteral("Kept in memory"));
      ADD_FAILURE() << name;
    } catch (const metadata::FileRefused& refused) {
      EXPECT_EQ(refused.File(), path);
      EXPECT_TRUE(refused.Reason().startsWith(u"The metadata could not be written to this file. "))
          << refused.Reason().toStdString();
    }
    EXPECT_EQ(Bytes(path), before) << name;
  }
  EXPECT_EQ(Box().get_FFO_Caption().Utf8(), "Before");
}

}  // namespace

namespace {

// Texts with characters no 8-bit code page holds, which the control's EXIF store cannot keep,
// stay in the file as they were while other attributes and fields are written; a text the user
// changes is written as given.
TEST_F(MetadataRewrite, TextsTheControlCannotHoldStayAsTheFileHasThem) {
  for (const char* name : {"scripts.tif", "scripts.jpg"}) {
    SCOPED_TRACE(name);
    const QString path = Path(name);
    Shell(std::string("convert -size 20x20 gradient:red-blue -depth 8 ") + name +
          " && exiftool -q -overwrite_original '-EXIF:Artist=日本の写真家 Łukasz' "
          "'-EXIF:Copyright=© Ægir' -EXIF:Make=Cam " +
          name);
    const std::string artist = Tag(path, "EXIF:Artist");
    const std::string copyright = Tag(path, "EXIF:Copyright");
    Box().LoadFromFile(path.toStdString());
    ASSERT_TRUE(Update(path, 0, "Make", QStringLiteral("Maker")));
    ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Harbour")));
    EXPECT_EQ(Tag(path, "EXIF:Artist"), artist);
    EXPECT_EQ(Tag(path, "EXIF:Copyright"), copyright);
    EXPECT_EQ(Tag(path, "EXIF:Make"), "Maker");
    ASSERT_TRUE(Update(path, 0, "Copyright", QStringLiteral("© Ægir 2003")));
    EXPECT_EQ(Tag(path, "EXIF:Copyright"), "© Ægir 2003");
    EXPECT_EQ(Tag(path, "EXIF:Artist"), artist);
  }
}

}  // namespace
