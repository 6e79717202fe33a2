// IPTC written back into JPEG, TIFF and PSD files, and saved into new ones, with exiftool as the
// referee: the datasets a change did not touch read as before (other character sets, the
// envelope record, numbers the control does not model, a time with its own zone), the changed
// ones read as typed, a JPEG keeps the order of its segments, and no output earns a warning its
// source did not have. A PSD takes the road the viewer gives it: the picture alone in the
// control, the file's IPTC copied in by the pane.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/pane_service.h"
#include "app_metadata/control_fixture.h"
#include "app_metadata/exiftool_helpers.h"

namespace {

// The lines of `text` that start with `prefix`.
std::string LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, prefix.size(), prefix) == 0)
      kept += text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return kept;
}

// What exiftool reads for an IPTC tag, every dataset of it.
std::string Iptc(const QString& path, const std::string& tag) {
  return metadata_test::ExifToolOutput(path, "-a -IPTC:" + tag);
}

// The kinds of a JPEG file's metadata segments, in file order ("APP0 APP1 APP13").
std::string AppSegments(const QString& path) {
  std::string kinds;
  const std::string listing = LinesStartingWith(
      velmora::test::CommandOutput("exiftool -v1 '" + path.toStdString() + "'"), "JPEG APP");
  size_t start = 0;
  while ((start = listing.find("JPEG ", start)) != std::string::npos) {
    start += 5;
    const size_t end = listing.find(' ', start);
    kinds += (kinds.empty() ? "" : " ") + listing.substr(start, end - start);
  }
  return kinds;
}

std::string Warnings(const QString& path) {
  return LinesStartingWith(velmora::test::CommandOutput("exiftool -validate -warning -a -s '" +
                                                        path.toStdString() + "' 2>&1"),
                           "Warning");
}

enum class Road {
  Pane,     // a PSD the viewer shows as a picture: the pane copies the file's IPTC in
  Loaded,   // the control loads the file itself (JPEG, TIFF)
  SavedAs,  // the control loads `make`'s file and saves it under `file`
};

struct Edit {
  const char* label;
  QVariant value;
  const char* tag;       // the exiftool tag that shows it
  std::string expected;  // what exiftool reads for it
};

struct IptcCase {
  const char* name;
  const char* file;
  std::string make;  // shell command run in the scratch folder that makes `file` (or source.png)
  Road road;
  std::vector<Edit> edits;
  std::vector<std::string> kept;  // exiftool IPTC tags that read as before
  std::string segments;           // a JPEG's metadata segments afterwards; empty: not checked
};

constexpr double kTimeOfDay = (15 * 3600 + 20) / 86400.0;  // 15:00:20

const std::string kLayeredPsd =
    "convert -size 40x30 xc:white \\( -size 20x10 xc:blue \\) \\( -size 10x10 xc:green \\) ";
const std::string kTagged = " && exiftool -q -overwrite_original ";
const std::string kUtf8Iptc =
    " -charset iptc=UTF8 -IPTC:CodedCharacterSet=UTF8 '-IPTC:Caption-Abstract=José Wąs 日本' "
    "'-IPTC:City=Łódź Škoda Œuvre' -IPTC:Keywords=harbour -IPTC:Keywords=quay ";
const std::string kEnvelopeAndOthers =
    " -IPTC:Destination=desk -IPTC:EnvelopeNumber=12345678 -IPTC:Contact=Bob "
    "-IPTC:TimeCreated=14:39:47+02:00 ";

std::vector<IptcCase> Cases() {
  const std::vector<std::string> utf8_kept = {"CodedCharacterSet", "Caption-Abstract", "City",
                                              "Keywords"};
  const std::vector<std::string> envelope_kept = {"Destination", "EnvelopeNumber", "Contact",
                                                  "TimeCreated"};
  return {
      {"a UTF-8 PSD by exiftool, headline edited",
       "a.psd",
       kLayeredPsd + "a.psd" + kTagged + kUtf8Iptc + "a.psd",
       Road::Pane,
       {{"Headline", QStringLiteral("new headline"), "Headline", "new headline"}},
       utf8_kept,
       ""},
      {"a UTF-8 PSD whose fields Windows-1252 holds keeps its character set",
       "m.psd",
       kLayeredPsd + "m.psd" + kTagged +
           "-charset iptc=UTF8 -IPTC:CodedCharacterSet=UTF8 -IPTC:Caption-Abstract=Café "
           "-IPTC:Contact=Łukasz m.psd",
       Road::Pane,
       {{"Headline", QStringLiteral("Crème"), "Headline", "Crème"}},
       {"CodedCharacterSet", "Caption-Abstract", "Contact"},
       ""},
      {"a PSD whose UTF-8 texts were typed in the pane, then its headline",
       "b.psd",
       kLayeredPsd + "b.psd" + kTagged +
           "-IPTC:Caption-Abstract=plain -IPTC:Keywords=harbour "
           "-IPTC:Keywords=quay b.psd",
       Road::Pane,
       {{"Caption", QStringLiteral("José Wąs 日本"), "Caption-Abstract", "José Wąs 日本"},
        {"City", QStringLiteral("Łódź Škoda Œuvre"), "City", "Łódź Škoda Œuvre"},
        {"Headline", QStringLiteral("new headline"), "Headline", "new headline"}},
       {"Keywords"},
       ""},
      {"a PSD's envelope, unmodelled datasets and zoned time",
       "c.psd",
       kLayeredPsd + "c.psd" + kTagged + kEnvelopeAndOthers + "-IPTC:Caption-Abstract=old c.psd",
       Road::Pane,
       {{"Caption", QStringLiteral("Quay"), "Caption-Abstract", "Quay"}},
       envelope_kept,
       ""},
      {"a TIFF in UTF-8 with an envelope",
       "d.tif",
       "convert -size 20x20 xc:red -depth 8 d.tif" + kTagged + kUtf8Iptc + kEnvelopeAndOthers +
           "d.tif",
       Road::Loaded,
       {{"Headline", QStringLiteral("new headline"), "Headline", "new headline"}},
       {"CodedCharacterSet", "Caption-Abstract", "City", "Keywords", "Destination",
        "EnvelopeNumber", "Contact", "TimeCreated"},
       ""},
      {"a JFIF JPEG's envelope and zoned time",
       "e.jpg",
       "convert -size 20x20 xc:red e.jpg" + kTagged + kEnvelopeAndOthers +
           "-IPTC:Caption-Abstract=old e.jpg",
       Road::Loaded,
       {{"City", QStringLiteral("Oslo"), "City", "Oslo"}},
       envelope_kept,
       "APP0 APP13"},
      {"a camera JPEG keeps EXIF right behind SOI",
       "f.jpg",
       "convert -size 20x20 xc:red f.jpg" + kTagged +
           "-JFIF:all= -EXIF:Make=Cam -IPTC:Caption-Abstract=old f.jpg",
       Road::Loaded,
       {{"Caption", QStringLiteral("Quay"), "Caption-Abstract", "Quay"}},
       {},
       "APP1 APP13"},
      {"new IPTC goes after the file's metadata segments",
       "g.jpg",
       "convert -size 20x20 xc:red g.jpg" + kTagged +
           "-EXIF:Make=Cam '-ICC_Profile<=/usr/share/color/icc/ghostscript/srgb.icc' g.jpg",
       Road::Loaded,
       {{"Caption", QStringLiteral("Quay"), "Caption-Abstract", "Quay"}},
       {},
       "APP0 APP1 APP2 APP13"},
      {"a UTF-8 JPEG's dataset the control does not model",
       "h.jpg",
       "convert -size 20x20 xc:red h.jpg" + kTagged + kUtf8Iptc + "-IPTC:Contact=Łukasz h.jpg",
       Road::Loaded,
       {{"Headline", QStringLiteral("new headline"), "Headline", "new headline"}},
       {"CodedCharacterSet", "Caption-Abstract", "City", "Keywords", "Contact"},
       "APP0 APP13"},
      {"a Windows-1252 JPEG an edit turns UTF-8 keeps its other texts readable",
       "n.jpg",
       "convert -size 20x20 xc:red n.jpg" + kTagged +
           "-IPTC:Caption-Abstract=Café '-IPTC:Contact=Zoë Müller' n.jpg",
       Road::Loaded,
       {{"City", QStringLiteral("Łódź"), "City", "Łódź"}},
       {"Caption-Abstract", "Contact"},
       "APP0 APP13"},
      {"a time created written back",
       "i.jpg",
       "convert -size 20x20 xc:red i.jpg" + kTagged + "-IPTC:Caption-Abstract=old i.jpg",
       Road::Loaded,
       {{"Time Created", kTimeOfDay, "TimeCreated", "15:00:20+00:00"}},
       {"Caption-Abstract"},
       "APP0 APP13"},
      {"a time created saved to JPEG",
       "j.jpg",
       "convert -size 20x20 xc:red source.png",
       Road::SavedAs,
       {{"Time Created", kTimeOfDay, "TimeCreated", "15:00:20+00:00"}},
       {},
       ""},
      {"a time created saved to TIFF",
       "k.tif",
       "convert -size 20x20 xc:red source.png",
       Road::SavedAs,
       {{"Time Created", kTimeOfDay, "TimeCreated", "15:00:20+00:00"}},
       {},
       ""},
      {"a time created saved to PSD",
       "l.psd",
       "convert -size 20x20 xc:red source.png",
       Road::SavedAs,
       {{"Time Created", kTimeOfDay, "TimeCreated", "15:00:20+00:00"}},
       {},
       ""},
  };
}

class IptcWriteBack : public MetadataControlTest {
 protected:
  // The viewer's road for a PSD: the control holds only a picture, the pane reads the file.
  void ShowThroughThePane(const QString& path) {
    Box().LoadFromFile(Path("picture.bmp").toStdString());
    list_.clear();
    metadata::PaneService().ReadFileIPTCInfo(&host_, &list_, path);
  }
  // The files `stem`.jpg, `stem`.tif and `stem`.psd, each made with exiftool's `tags` set, and the
  // picture the pane's road shows; their paths.
  std::vector<QString> FilesTagged(const std::string& stem, const std::string& tags) {
    EXPECT_EQ(
        std::system(
            ("convert -size 8x8 xc:gray '" + Path("picture.bmp").toStdString() + "'").c_str()),
        0);
    std::vector<QString> paths;
    for (const std::string& make :
         {"convert -size 20x20 xc:red " + stem + ".jpg",
          "convert -size 20x20 xc:red -depth 8 " + stem + ".tif", kLayeredPsd + stem + ".psd"}) {
      const std::string file = make.substr(make.rfind(' ') + 1);
      EXPECT_EQ(std::system(("cd '" + dir_.path().toStdString() + "' && " + make +
                             " && exiftool -q -overwrite_original " + tags + " " + file)
                                .c_str()),
                0);
      paths.push_back(Path(file.c_str()));
    }
    return paths;
  }
  // The file shown as the viewer shows it: a PSD through the pane, any other loaded by the control.
  void Show(const QString& path) {
    if (path.endsWith(QStringLiteral(".psd")))
      ShowThroughThePane(path);
    else
      Box().LoadFromFile(path.toStdString());
  }
  QString Listed(const char* label) const {
    for (int i = 0; i < list_.topLevelItemCount(); ++i) {
      const MetadataRow row(list_.topLevelItem(i));
      if (row.Text() == QLatin1String(label)) return row.Value();
    }
    return QStringLiteral("(no row)");
  }

  QTreeWidget list_;
};

TEST_F(IptcWriteBack, WhatAChangeDidNotTouchStaysAndTheChangeReadsAsTyped) {
  ASSERT_EQ(std::system(
                ("convert -size 8x8 xc:gray '" + Path("picture.bmp").toStdString() + "'").c_str()),
            0);
  for (const IptcCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QString path = Path(c.file);
    ASSERT_EQ(std::system(("cd '" + dir_.path().toStdString() + "' && " + c.make).c_str()), 0);
    const QString source = c.road == Road::SavedAs ? Path("source.png") : path;
    std::map<std::string, std::string> before;
    for (const std::string& tag : c.kept) {
      before[tag] = Iptc(path, tag);
      ASSERT_FALSE(before[tag].empty()) << tag;
    }
    const std::string warnings = c.road == Road::SavedAs ? std::string() : Warnings(path);

    if (c.road == Road::Pane) {
      ShowThroughThePane(path);
      // The pane lists what the file holds.
      if (before.count("Caption-Abstract")) {
        EXPECT_EQ(Listed("Caption").toStdString(), before["Caption-Abstract"]);
      }
    } else {
      Box().LoadFromFile(source.toStdString());
    }
    for (const Edit& edit : c.edits) {
      if (c.road == Road::SavedAs) {
        const metadata::IptcField* field = metadata::IptcFieldByLabel(edit.label);
        ASSERT_NE(field, nullptr);
        field->writeDate(Box(), edit.value.toDouble());
      } else {
        ASSERT_TRUE(Update(path, 1, edit.label, edit.value)) << edit.label;
        EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();
      }
      // The window shows another file, then this one again.
      if (c.road == Road::Pane) ShowThroughThePane(path);
    }
    if (c.road == Road::SavedAs) Box().SaveToFile(path.toStdString());

    for (const Edit& edit : c.edits) {
      EXPECT_EQ(Iptc(path, edit.tag), edit.expected) << edit.tag;
    }
    for (const auto& [tag, value] : before) {
      EXPECT_EQ(Iptc(path, tag), value) << tag;
    }
    if (c.road == Road::Pane) {
      for (const Edit& edit : c.edits) {
        EXPECT_EQ(Listed(edit.label), edit.value.toString()) << edit.label;
      }
    }
    if (!c.segments.empty()) {
      EXPECT_EQ(AppSegments(path), c.segments);
    }
    EXPECT_EQ(Warnings(path), warnings);
  }
}

// The bytes that hold a file's Photoshop resources: of a TIFF, the value of the Photoshop entry
// of its first directory as tiffdump prints it (its older directories stay in the file); of a
// JPEG or PSD, the whole file, which keeps no older copy of them.
QByteArray PhotoshopData(const QString& path) {
  if (!path.endsWith(QStringLiteral(".tif"))) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  const QByteArray dump = QByteArray::fromStdString(
      velmora::test::CommandOutput("tiffdump -m 1000000 '" + path.toStdString() + "'"));
  const qsizetype entry = dump.indexOf("\n34377 (0x8649)");
  const qsizetype from = dump.indexOf('<', entry), to = dump.indexOf('>', from);
  if (entry < 0 || from < 0 || to < 0) return {};
  QByteArray bytes;
  for (const QByteArray& value : dump.mid(from + 1, to - from - 1).split(' '))
    bytes += static_cast<char>(value.toUInt(nullptr, 0));
  return bytes;
}

// Every Photoshop resource block of one kind among those bytes, as they stand there ("8BIM", the
// kind, the name padded to even, the size and the data padded to even), one after another.
std::string ResourceBlocks(const QString& path, uint16_t id) {
  const QByteArray bytes = PhotoshopData(path);
  const QByteArray head = QByteArray("8BIM") + char(id >> 8) + char(id & 0xFF);
  std::string blocks;
  for (qsizetype at = bytes.indexOf(head); at >= 0; at = bytes.indexOf(head, at + 1)) {
    qsizetype end = at + 6;
    if (end >= bytes.size()) break;
    const int name = static_cast<uint8_t>(bytes[end]);
    end += 1 + name + (name + 1) % 2;
    if (end + 4 > bytes.size()) break;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<uint8_t>(bytes[end + i]);
    end = std::min<qsizetype>(end + 4 + size + size % 2, bytes.size());
    blocks += bytes.mid(at, end - at).toStdString();
  }
  return blocks;
}

// A caption written back into a file whose Photoshop resources hold a copyright flag of false
// (which the control writes no block for) and a URL: both stay as the file holds them, byte for
// byte, in JPEG, TIFF and PSD files; the flag set afterwards reads as set.
TEST_F(IptcWriteBack, ResourcesAChangeDidNotTouchStayByteForByte) {
  for (const QString& path :
       FilesTagged("r",
                   "-IPTC:Caption-Abstract=old -Photoshop:CopyrightFlag=False "
                   "-Photoshop:URL=http://example.com/a")) {
    SCOPED_TRACE(path.toStdString());
    const std::string flag = ResourceBlocks(path, 0x040A), url = ResourceBlocks(path, 0x040B);
    ASSERT_FALSE(flag.empty());
    ASSERT_FALSE(url.empty());
    const std::string warnings = Warnings(path);
    Show(path);
    ASSERT_TRUE(Update(path, 1, "Caption", QStringLiteral("Quay")));
    EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();
    EXPECT_EQ(Iptc(path, "Caption-Abstract"), "Quay");
    EXPECT_EQ(ResourceBlocks(path, 0x040A), flag);
    EXPECT_EQ(ResourceBlocks(path, 0x040B), url);
    EXPECT_EQ(Warnings(path), warnings);

    Show(path);
    const metadata::MetadataChange set_flag = [](const pictavo::ax::ImageBoxProxy& image) {
      image.put_FFO_CopyrightFlag(plat::com::ToVariantBool(true));
      return true;
    };
    ASSERT_TRUE(metadata::ChangeAndWriteBack(path, &host_, set_flag));
    EXPECT_EQ(metadata_test::ExifToolOutput(path, "-Photoshop:CopyrightFlag"), "True");
    EXPECT_EQ(ResourceBlocks(path, 0x040B), url);
    EXPECT_EQ(Iptc(path, "Caption-Abstract"), "Quay");
  }
}

// ---- A resource set whose last block has no pad byte

// Four bytes, big-endian, as resource blocks store sizes.
QByteArray Long(uint32_t value) {
  QByteArray out;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>(value >> shift);
  return out;
}

// A resource block with no name; an odd size gets the pad byte only when `padded`.
QByteArray Block(uint16_t id, const QByteArray& data, bool padded) {
  QByteArray block = QByteArray("8BIM") + char(id >> 8) + char(id & 0xFF) + QByteArray(2, '\0') +
                     Long(static_cast<uint32_t>(data.size())) + data;
  if (padded && data.size() % 2 != 0) block += '\0';
  return block;
}

QByteArray IptcDataSet(uint8_t number, const QByteArray& value) {
  return QByteArray("\x1C\x02") + char(number) + char(value.size() >> 8) + char(value.size()) +
         value;
}

uint32_t Number(const QByteArray& bytes, qsizetype at, int size, bool big) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << 8 * (big ? size - 1 - i : i);
  return value;
}

void PutNumber(QByteArray& bytes, qsizetype at, int size, bool big, uint32_t value) {
  for (int i = 0; i < size; ++i)
    bytes[at + i] = static_cast<char>(value >> 8 * (big ? size - 1 - i : i));
}

// The file with `resources` in place of its Photoshop resources: a JPEG's APP13 segment, a
// PSD's image resources section, the value of a TIFF's Photoshop entry (put at the file's end).
QByteArray WithResources(QByteArray file, const QByteArray& resources) {
  if (file.startsWith("8BPS")) {
    const qsizetype section = 26 + 4 + Number(file, 26, 4, true);
    const uint32_t old = Number(file, section, 4, true);
    return file.left(section) + Long(static_cast<uint32_t>(resources.size())) + resources +
           file.mid(section + 4 + old);
  }
  if (file.startsWith("\xFF\xD8")) {
    const qsizetype payload = file.indexOf("Photoshop 3.0"), at = payload - 4;
    const QByteArray head("Photoshop 3.0\0", 14);
    const qsizetype size = head.size() + resources.size() + 2;
    return file.left(at) + "\xFF\xED" + char(size >> 8) + char(size) + head + resources +
           file.mid(payload + Number(file, at + 2, 2, true) - 2);
  }
  const bool big = file.startsWith("MM");
  const uint32_t first = Number(file, 4, 4, big);
  for (uint32_t i = 0, count = Number(file, first, 2, big); i < count; ++i) {
    const qsizetype entry = first + 2 + 12 * i;
    if (Number(file, entry, 2, big) != 34377) continue;
    file.append(file.size() % 2, '\0');
    PutNumber(file, entry + 4, 4, big, static_cast<uint32_t>(resources.size()));
    PutNumber(file, entry + 8, 4, big, static_cast<uint32_t>(file.size()));
    return file + resources;
  }
  ADD_FAILURE() << "no Photoshop entry";
  return file;
}

// A caption written twice into a file whose resource set ends in a block of odd size, with or
// without its pad byte, of another kind or the IPTC block itself: both captions read back in
// exiftool and in the control, the keywords stay, every other block keeps its bytes (an odd one
// gains at most its pad byte), and no warning appears that the file did not have, in JPEG, TIFF
// and PSD files.
TEST_F(IptcWriteBack, ACaptionBehindAnOddLastResourceBlockReadsBack) {
  const QByteArray resolution =
      Block(0x03ED, QByteArray("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16), true);
  const QByteArray records = IptcDataSet(0, QByteArray("\0\x02", 2)) +
                             IptcDataSet(120, "Old caption!") + IptcDataSet(25, "kept keyword");
  ASSERT_EQ(records.size() % 2, 1);
  const struct {
    const char* name;
    QByteArray odd;  // the last block
    bool iptc;
  } lasts[] = {
      {"another kind, no pad byte", Block(0x2710, "7 bytes", false), false},
      {"another kind, padded", Block(0x2710, "7 bytes", true), false},
      {"the IPTC block, no pad byte", Block(0x0404, records, false), true},
      {"the IPTC block, padded", Block(0x0404, records, true), true},
  };
  for (const QString& path : FilesTagged("o", "-Photoshop:URL=http://a.b/c")) {
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray plain = made.readAll();
    made.close();
    for (const auto& last : lasts) {
      SCOPED_TRACE(path.toStdString() + ", last block " + last.name);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(WithResources(plain, resolution + last.odd));
      file.close();
      const std::string warnings = Warnings(path);
      const std::string keywords = Iptc(path, "Keywords");
      for (const char* caption : {"Second", "Third"}) {
        SCOPED_TRACE(caption);
        Show(path);
        ASSERT_TRUE(Update(path, 1, "Caption", QString::fromUtf8(caption)));
        EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty()) << shell::gstrErrorText.toStdString();
        EXPECT_EQ(Iptc(path, "Caption-Abstract"), caption);
        EXPECT_EQ(Box().get_FFO_Caption().Utf8(), caption);
        Box().LoadFromFile(path.toStdString());
        EXPECT_EQ(Box().get_FFO_Caption().Utf8(), caption);
        EXPECT_EQ(Iptc(path, "Keywords"), keywords);
        EXPECT_EQ(ResourceBlocks(path, 0x03ED), resolution.toStdString());
        if (!last.iptc) {
          const std::string odd = ResourceBlocks(path, 0x2710);
          EXPECT_EQ(odd.substr(0, last.odd.size()), last.odd.toStdString());
          EXPECT_LE(odd.size(), static_cast<size_t>(last.odd.size()) + 1);
        }
        std::istringstream now(Warnings(path));
        for (std::string warning; std::getline(now, warning);)
          EXPECT_NE(warnings.find(warning), std::string::npos) << warning;
      }
    }
  }
}

}  // namespace
