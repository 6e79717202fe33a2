// The files the metadata pane exchanges read back as they were written: an EXIF set (.xiff) saved
// from a camera's photo and a file-info file (.ffo) saved from an image's IPTC fields, opened into
// the same photo and into another, leave those photos holding exactly the values of the first,
// as exiftool reads them. Camera values are what make this hard: blanks that are the whole value
// or pad it, zero bytes behind a text, dates that are no date, user comments of every code.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/metadata/control_text.h"
#include "app/metadata/metadata_lists.h"
#include "app_metadata/exiftool_helpers.h"
#include "app_metadata/pane_fixture.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/test_files.h"

namespace metadata_sets_test {

using metadata::Arg;
using metadata::MetadataRow;
using metadata::Text;
using metadata_test::Bytes;
using metadata_test::Shell;
using metadata_test::Told;
using pictavo::ax::ImageBoxProxy;

// ---- EXIF sets

// One entry of a camera's EXIF block: the attribute's name as the pane keys it, the directory it
// stands in, its tag and field type, and its bytes as a Python expression (P packs numbers in the
// block's byte order).
struct CameraEntry {
  const char* attribute;
  bool inExifDirectory;
  int tag;
  int type;
  std::string bytes;
};

// What the camera of the first photo wrote for each of the attributes a set carries.
std::vector<CameraEntry> FirstCamera() {
  return {
      {"ImageDescription", false, 0x010E, 2, R"(b"Harbour\0")"},
      {"Make", false, 0x010F, 2, R"(b"Acme\0")"},
      {"Model", false, 0x0110, 2, R"(b"Cam 1\0")"},
      {"DateTime", false, 0x0132, 2, R"(b"2024:05:06 07:08:09\0")"},
      {"Artist", false, 0x013B, 2, R"(b"Ann\0")"},
      {"Copyright", false, 0x8298, 2, R"(b"Ann\0")"},
      {"ExifVersion", true, 0x9000, 7, R"(b"0230")"},
      {"DateTimeOriginal", true, 0x9003, 2, R"(b"2024:05:06 07:08:09\0")"},
      {"DateTimeDigitized", true, 0x9004, 2, R"(b"2024:05:06 07:08:10\0")"},
      {"UserComment", true, 0x9286, 7, R"(b"ASCII\0\0\0Hi")"},
      {"PixelXDimension", true, 0xA002, 3, R"(P("H",64))"},
      {"PixelYDimension", true, 0xA003, 3, R"(P("H",48))"},
  };
}

// Another camera's photo, every attribute of the set different from the first's.
std::vector<CameraEntry> SecondCamera() {
  return {
      {"ImageDescription", false, 0x010E, 2, R"(b"Fjord\0")"},
      {"Make", false, 0x010F, 2, R"(b"Other Make\0")"},
      {"Model", false, 0x0110, 2, R"(b"Other 2\0")"},
      {"DateTime", false, 0x0132, 2, R"(b"2011:01:02 03:04:05\0")"},
      {"Artist", false, 0x013B, 2, R"(b"Bo\0")"},
      {"Copyright", false, 0x8298, 2, R"(b"Bo\0")"},
      {"ExifVersion", true, 0x9000, 7, R"(b"0230")"},
      {"DateTimeOriginal", true, 0x9003, 2, R"(b"2011:01:02 03:04:05\0")"},
      {"DateTimeDigitized", true, 0x9004, 2, R"(b"2011:01:02 03:04:06\0")"},
      {"UserComment", true, 0x9286, 7, R"(b"ASCII\0\0\0Other")"},
      {"PixelXDimension", true, 0xA002, 3, R"(P("H",80))"},
      {"PixelYDimension", true, 0xA003, 3, R"(P("H",60))"},
  };
}

// A Python script that puts the entries, as IFD0 and the EXIF directory each with its values
// behind it, in an EXIF block before the picture of `jpeg` (whose JFIF header it drops, as a
// camera writes none).
std::string CameraScript(const QString& jpeg, bool motorola, const std::vector<CameraEntry>& all) {
  std::string ifd0, exif;
  for (const CameraEntry& e : all)
    (e.inExifDirectory ? exif : ifd0) +=
        "(" + std::to_string(e.tag) + "," + std::to_string(e.type) + "," + e.bytes + "),";
  return std::string("import struct\nmm=") + (motorola ? "True" : "False") +
         "\ne=\">\" if mm else \"<\"\ndef P(f,*v): return struct.pack(e+f,*v)\nifd0=[" + ifd0 +
         "]\nexif=[" + exif + "]\npath='" + jpeg.toStdString() + "'\n" +
         R"(SIZE={1:1,2:1,3:2,4:4,5:8,7:1}
def lay(entries,at):
    data_at=at+2+12*len(entries)+4; head=P("H",len(entries)); data=b""
    for tag,typ,val in sorted(entries):
        cnt=len(val)//SIZE[typ]
        if len(val)<=4: head+=P("HHI",tag,typ,cnt)[:8]+val.ljust(4,b"\0"); continue
        head+=P("HHII",tag,typ,cnt,data_at+len(data)); data+=val+b"\0"*(len(val)%2)
    return head+P("I",0)+data
exif_at=8+len(lay(ifd0+[(0x8769,4,P("I",0))],8))
t=(b"MM" if mm else b"II")+P("HI",42,8)+lay(ifd0+[(0x8769,4,P("I",exif_at))],8)+lay(exif,exif_at)
a=b"Exif\0\0"+t
d=open(path,"rb").read(); rest=d[2:]
if rest[:2]==b"\xff\xe0": rest=rest[2+struct.unpack(">H",rest[2:4])[0]:]
open(path,"wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+rest)
)";
}

// The first camera's entries with the case's in place of those of the same attributes.
std::vector<CameraEntry> WithEntries(std::vector<CameraEntry> all,
                                     const std::vector<CameraEntry>& own) {
  for (const CameraEntry& entry : own)
    for (CameraEntry& base : all)
      if (std::string(base.attribute) == entry.attribute) base = entry;
  return all;
}

// The attributes a set carries, by the names exiftool gives them.
const std::map<QString, const char*>& SetAttributes() {
  static const std::map<QString, const char*> names = {
      {QStringLiteral("Make"), "Make"},
      {QStringLiteral("Model"), "Model"},
      {QStringLiteral("DateTime"), "ModifyDate"},
      {QStringLiteral("ImageDescription"), "ImageDescription"},
      {QStringLiteral("Artist"), "Artist"},
      {QStringLiteral("Copyright"), "Copyright"},
      {QStringLiteral("DateTimeOriginal"), "DateTimeOriginal"},
      {QStringLiteral("DateTimeDigitized"), "CreateDate"},
      {QStringLiteral("UserComment"), "UserComment"},
      {QStringLiteral("PixelXDimension"), "ExifImageWidth"},
      {QStringLiteral("PixelYDimension"), "ExifImageHeight"},
  };
  return names;
}

bool DescribesOwnPixels(const QString& attribute) {
  return attribute.startsWith(u"Pixel");
}

// A value as exiftool gives it in JSON: bytes that are no UTF-8 come in base64, and those are the
// Windows-1252 text of older cameras. A value is compared by its characters, whichever of the two
// a file holds it in.
QString TextOfValue(const QString& json) {
  if (!json.startsWith(u"base64:")) return json;
  const QByteArray bytes = QByteArray::fromBase64(json.sliced(7).toLatin1());
  return QStringDecoder("Windows-1252").decode(bytes);
}

// exiftool's values (-b, no print conversion) of the set's attributes in one read, by the pane's
// names; an attribute the file lacks is absent.
std::map<QString, QString> ExifToolValues(const QString& path) {
  std::string args = "exiftool -j -b";
  for (const auto& [attribute, tag] : SetAttributes()) args += std::string(" -EXIF:") + tag;
  const QJsonDocument read = QJsonDocument::fromJson(QByteArray::fromStdString(
      velmora::test::CommandOutput(args + " '" + path.toStdString() + "'")));
  const QJsonObject found = read.array().at(0).toObject();
  std::map<QString, QString> values;
  for (const auto& [attribute, tag] : SetAttributes())
    if (found.contains(QLatin1String(tag)))
      values[attribute] = TextOfValue(found.value(QLatin1String(tag)).toVariant().toString());
  return values;
}

// The values the EXIF list shows in the rows keyed by the set's attributes.
std::map<QString, QString> KeyedRows(const QTreeWidget* list) {
  std::map<QString, QString> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (const MetadataRow row(list->topLevelItem(i)); SetAttributes().contains(row.Key()))
      rows[row.Key()] = row.Value();
  return rows;
}

template <class Map>
Map Without(Map values, const std::function<bool(const QString&)>& dropped) {
  std::erase_if(values, [&](const auto& item) { return dropped(item.first); });
  return values;
}

// The entries that have a value: one without is the same as none.
template <class Map>
Map WithValues(Map values) {
  std::erase_if(values, [](const auto& item) { return item.second.isEmpty(); });
  return values;
}

struct ExifSetCase {
  const char* name;
  std::vector<CameraEntry> own;  // in place of the first camera's
  bool motorola = false;
  // Characters an import must name when it refuses the set (EXIF text holds Windows-1252 only);
  // empty when the set goes through.
  QString refused{};
};

std::vector<ExifSetCase> ExifSetCases() {
  return {
      {"a description of 31 blanks, as a Nikon P6000 writes it",
       {{"ImageDescription", false, 0x010E, 2, R"(b" "*31+b"\0")"}}},
      {"camera padding behind the make and the description",
       {{"Make", false, 0x010F, 2, R"(b"OLYMPUS IMAGING CORP.  \0")"},
        {"ImageDescription", false, 0x010E, 2, R"(b"OLYMPUS DIGITAL CAMERA         \0")"}}},
      {"blanks before and after",
       {{"Artist", false, 0x013B, 2, R"(b"  Ann Lee\0")"},
        {"Model", false, 0x0110, 2, R"(b" E-M5 \0")"}}},
      {"quotes and commas",
       {{"ImageDescription", false, 0x010E, 2, R"(b'He said "hi, there", then left\0')"},
        {"Artist", false, 0x013B, 2, R"(b'"Ann", "Bo"\0')"}}},
      {"a line break and a tab",
       {{"ImageDescription", false, 0x010E, 2, R"(b"First line\nsecond\tcolumn\0")"},
        {"Copyright", false, 0x8298, 2, R"(b"Ann\r\nall rights\0")"}}},
      {"Latin-1 characters in the code page of older cameras",
       {{"Artist", false, 0x013B, 2, R"(b"Caf\xe9 \xa9\0")"}}},
      {"Latin-1 characters in UTF-8",
       {{"ImageDescription", false, 0x010E, 2, R"("Ré © Øy".encode()+b"\0")"}}},
      {"texts padded with zero bytes",
       {{"Make", false, 0x010F, 2, R"(b"NIKON\0\0\0\0\0")"},
        {"Model", false, 0x0110, 2, R"(b"COOLPIX P6000\0\0\0\0\0\0\0")"}}},
      {"a copyright of photographer and editor",
       {{"Copyright", false, 0x8298, 2, R"(b"Ann Photographer\0Ed Editor\0")"}}},
      {"a copyright of an editor alone", {{"Copyright", false, 0x8298, 2, R"(b" \0Ed Editor\0")"}}},
      {"dates of the afternoon and the morning",
       {{"DateTime", false, 0x0132, 2, R"(b"2003:07:04 13:05:09\0")"},
        {"DateTimeOriginal", true, 0x9003, 2, R"(b"1999:12:31 00:00:01\0")"}}},
      {"dates of zeros, as cameras without a clock write them",
       {{"DateTime", false, 0x0132, 2, R"(b"0000:00:00 00:00:00\0")"},
        {"DateTimeOriginal", true, 0x9003, 2, R"(b"0000:00:00 00:00:00\0")"}}},
      {"an empty artist and copyright, as an Olympus C8080WZ leaves the artist",
       {{"Artist", false, 0x013B, 2, R"(b"\0")"}, {"Copyright", false, 0x8298, 2, R"(b"\0")"}}},
      {"dates of blanks", {{"DateTimeDigitized", true, 0x9004, 2, R"(b"    :  :     :  :  \0")"}}},
      {"a user comment in the ASCII code",
       {{"UserComment", true, 0x9286, 7, R"(b'ASCII\0\0\0A "comment", with commas')"}}},
      {"a user comment in the UNICODE code",
       {{"UserComment", true, 0x9286, 7, R"(b"UNICODE\0"+"Grüße".encode("utf-16-le"))"}}},
      {"a user comment in the UNICODE code of a big-endian block",
       {{"UserComment", true, 0x9286, 7, R"(b"UNICODE\0"+"Grüße".encode("utf-16-be"))"}},
       true},
      {"a user comment of zero bytes, its code undefined",
       {{"UserComment", true, 0x9286, 7, R"(b"\0"*8+b"\0"*36)"}}},
      {"a user comment of blanks, its code undefined",
       {{"UserComment", true, 0x9286, 7, R"(b"\0"*8+b" "*36)"}}},
      {"a picture size in long numbers",
       {{"PixelXDimension", true, 0xA002, 4, R"(P("I",64))"},
        {"PixelYDimension", true, 0xA003, 4, R"(P("I",48))"}}},
      {"a text beyond Windows-1252",
       {{"Artist", false, 0x013B, 2, R"("Ωmega 日".encode()+b"\0")"}},
       false,
       QStringLiteral("Ω日")},
  };
}

// The line of the set file that holds the entry's attribute, counting from 1; 0 when none does.
int RowOf(const QString& set, const CameraEntry& entry) {
  const QList<QByteArray> lines = Bytes(set).split('\n');
  const QByteArray name = QByteArray("\"") + entry.attribute + '"';
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(name)) return i + 1;
  return 0;
}

class MetadataSetsTest : public metadata_test::PaneFixture {
 protected:
  QString CameraPhoto(const QString& name, bool motorola, const std::vector<CameraEntry>& all,
                      const char* size) {
    const QString path = dir_.filePath(name);
    const QString script = dir_.filePath(name + QStringLiteral(".py"));
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(CameraScript(path, motorola, all)));
    file.close();
    EXPECT_EQ(Shell(std::string("convert -size ") + size + " xc:teal '" + path.toStdString() +
                    "' && python3 '" + script.toStdString() + "'"),
              0);
    return path;
  }
  // Opens the set into the shown photo as a user does, answering the pane's question yes.
  void OpenSet(const QString& set) {
    ui_.messages.clear();
    ui_.yesNoAnswer = true;
    ChooseInNextFileDialog(set);
    Exif(4);
  }
};

// Every case goes into the photo it was saved from and into another photo: both then hold the
// first photo's values (the other keeps its own picture size), and their lists show them.
TEST_F(MetadataSetsTest, AnExifSetOpensIntoTheSamePhotoAndAnotherWithTheSameValues) {
  CloseErrorReports();
  int number = 0;
  for (const ExifSetCase& c : ExifSetCases()) {
    SCOPED_TRACE(c.name);
    const QString tag = QString::number(++number);
    const QString first = CameraPhoto(QStringLiteral("first%1.jpg").arg(tag), c.motorola,
                                      WithEntries(FirstCamera(), c.own), "64x48");
    const QString second =
        CameraPhoto(QStringLiteral("second%1.jpg").arg(tag), false, SecondCamera(), "80x60");
    const std::map<QString, QString> firstValues = ExifToolValues(first);
    ASSERT_EQ(firstValues.size(), SetAttributes().size()) << "the fixture lacks an attribute";
    Show(first);
    const std::map<QString, QString> firstRows = KeyedRows(window_->lvExif);
    ASSERT_EQ(firstRows.size(), SetAttributes().size()) << "the list lacks an attribute";
    const QString set = dir_.filePath(QStringLiteral("camera%1.xiff").arg(tag));
    ChooseInNextFileDialog(set);
    Exif(5);
    ASSERT_TRUE(QFile::exists(set));

    for (const QString& target : {first, second}) {
      SCOPED_TRACE(target.toStdString());
      Show(target);
      const QByteArray before = Bytes(target);
      const std::map<QString, QString> ownValues = ExifToolValues(target);
      const std::map<QString, QString> ownRows = KeyedRows(window_->lvExif);
      OpenSet(set);
      const std::vector<QString> told = Told(ui_);
      if (!c.refused.isEmpty()) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].contains(QStringLiteral("row %1").arg(RowOf(set, c.own.front()))))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(c.refused)) << told[0].toStdString();
        EXPECT_EQ(Bytes(target), before);
        continue;
      }
      EXPECT_TRUE(told.empty()) << (told.empty() ? std::string() : told[0].toStdString());
      const std::map<QString, QString> values = ExifToolValues(target);
      const std::map<QString, QString> rows = KeyedRows(window_->lvExif);
      EXPECT_EQ(WithValues(Without(values, DescribesOwnPixels)),
                WithValues(Without(firstValues, DescribesOwnPixels)));
      EXPECT_EQ(Without(values, std::not_fn(DescribesOwnPixels)),
                Without(ownValues, std::not_fn(DescribesOwnPixels)));
      EXPECT_EQ(WithValues(Without(rows, DescribesOwnPixels)),
                WithValues(Without(firstRows, DescribesOwnPixels)));
      EXPECT_EQ(Without(rows, std::not_fn(DescribesOwnPixels)),
                Without(ownRows, std::not_fn(DescribesOwnPixels)));
    }
  }
}

// ---- File-info files

using Proxy = const ImageBoxProxy&;

// A member of the control's file info: how it is read as text and set from text.
struct FileInfoMember {
  const char* name;
  std::function<QString(Proxy)> read;
  std::function<void(Proxy, const QString&)> write;
};

#define VELMORA_TEXT_MEMBER(field)                                                      \
  FileInfoMember {                                                                      \
#field, [](Proxy box) { return Text(box.get_FFO_##field()); },                        \
        [](Proxy box, const QString& value) { box.put_FFO_##field(Arg(value)); } \
  }
// Dates and times as whole seconds from the automation dates' day zero: what a file keeps of them.
constexpr double kSecondsADay = 86400;
#define VELMORA_DATE_MEMBER(field)                                                          \
  FileInfoMember {                                                                          \
#field,                                                                                   \
        [](Proxy box) {                                                                       \
          return QString::number(std::llround(box.get_FFO_##field().value * kSecondsADay));   \
        },                                                                                    \
        [](Proxy box, const QString& value) {                                                 \
          box.put_FFO_##field(plat::com::DATE(value.toDouble() / kSecondsADay));              \
        } \
  }

// Lists, read as their count and items in order and set from items separated by line ends.
QString JoinedItems(int32_t count, const std::function<QString(int32_t)>& item) {
  QStringList items;
  for (int32_t i = 0; i < count; ++i) items.append(item(i));
  return QString::number(count) + u'|' + items.join(u'\n');
}

const std::vector<FileInfoMember>& FileInfoMembers() {
  static const std::vector<FileInfoMember> members = {
      VELMORA_TEXT_MEMBER(Caption),
      VELMORA_TEXT_MEMBER(CaptionWriter),
      VELMORA_TEXT_MEMBER(Headline),
      VELMORA_TEXT_MEMBER(SpecialInstructions),
      VELMORA_TEXT_MEMBER(Category),
      VELMORA_TEXT_MEMBER(Byline),
      VELMORA_TEXT_MEMBER(BylineTitle),
      VELMORA_TEXT_MEMBER(Credit),
      VELMORA_TEXT_MEMBER(Source),
      VELMORA_TEXT_MEMBER(ObjectName),
      VELMORA_TEXT_MEMBER(City),
      VELMORA_TEXT_MEMBER(ProvinceState),
      VELMORA_TEXT_MEMBER(CountryName),
      VELMORA_TEXT_MEMBER(OTR),
      VELMORA_TEXT_MEMBER(CopyrightNotice),
      VELMORA_TEXT_MEMBER(ImageURL),
      VELMORA_TEXT_MEMBER(EditStatus),
      VELMORA_TEXT_MEMBER(FixtureIdentifier),
      VELMORA_TEXT_MEMBER(ReferenceService),
      VELMORA_TEXT_MEMBER(ReferenceNumber),
      VELMORA_TEXT_MEMBER(OriginatingProgram),
      VELMORA_TEXT_MEMBER(ProgramVersion),
      VELMORA_TEXT_MEMBER(ObjectCycle),
      VELMORA_TEXT_MEMBER(Sublocation),
      VELMORA_TEXT_MEMBER(CountryCode),
      VELMORA_TEXT_MEMBER(LocalCaption),
      VELMORA_TEXT_MEMBER(CustomField1),
      VELMORA_TEXT_MEMBER(CustomField20),
      VELMORA_TEXT_MEMBER(ImageNotes),
      VELMORA_DATE_MEMBER(DateCreated),
      VELMORA_DATE_MEMBER(TimeCreated),
      VELMORA_DATE_MEMBER(DateReleased),
      VELMORA_DATE_MEMBER(TimeReleased),
      VELMORA_DATE_MEMBER(ReferenceDate),
      {"Urgency", [](Proxy box) { return QString::number(box.get_FFO_Urgency()); },
       [](Proxy box, const QString& value) { box.put_FFO_Urgency(value.toInt()); }},
      {"CopyrightFlag",
       [](Proxy box) { return QString::number(plat::com::IsTrue(box.get_FFO_CopyrightFlag())); },
       [](Proxy box, const QString& value) {
         box.put_FFO_CopyrightFlag(plat::com::ToVariantBool(value == u"1"));
       }},
      {"Keywords",
       [](Proxy box) {
         return JoinedItems(box.get_FFO_KeywordsCount(),
                            [&](int32_t i) { return Text(box.get_FFO_Keywords(i)); });
       },
       [](Proxy box, const QString& value) {
         box.FFO_KeywordsClear();
         for (const QString& item : value.split(u'\n')) box.FFO_KeywordsAdd(Arg(item));
       }},
      {"SupplementalCategories",
       [](Proxy box) {
         return JoinedItems(box.get_FFO_SuppCatCount(),
                            [&](int32_t i) { return Text(box.get_FFO_SuppCat(i)); });
       },
       [](Proxy box, const QString& value) {
         box.FFO_SuppCatClear();
         for (const QString& item : value.split(u'\n')) box.FFO_SuppCatAdd(Arg(item));
       }},
  };
  return members;
}

#undef VELMORA_TEXT_MEMBER
#undef VELMORA_DATE_MEMBER

std::map<QString, QString> FileInfoOf(Proxy box) {
  std::map<QString, QString> read;
  for (const FileInfoMember& member : FileInfoMembers())
    read[QString::fromLatin1(member.name)] = member.read(box);
  return read;
}

void SetFileInfo(Proxy box, const std::map<QString, QString>& values) {
  for (const FileInfoMember& member : FileInfoMembers())
    if (const auto found = values.find(QString::fromLatin1(member.name)); found != values.end())
      member.write(box, found->second);
}

// exiftool's listing of the IPTC datasets and the URL and copyright blocks, by tag.
QJsonObject IptcListing(const QString& path) {
  const QJsonDocument read = QJsonDocument::fromJson(QByteArray::fromStdString(
      velmora::test::CommandOutput("exiftool -j -b -IPTC:all -Photoshop:URL "
                                   "-Photoshop:CopyrightFlag '" +
                                   path.toStdString() + "'")));
  QJsonObject listing = read.array().at(0).toObject();
  listing.remove(QStringLiteral("SourceFile"));
  return listing;
}

struct FileInfoCase {
  const char* name;
  std::map<QString, QString> values;
  // Characters the export must name when it refuses them (the file keeps Windows-1252 text);
  // empty when the file is written.
  QString refused{};
};

// 2003-07-04 and 1999-12-31 as automation dates, and 13:05:09, in seconds.
constexpr qint64 kJuly4 = 37806 * 86400LL;
constexpr qint64 kNewYearsEve = 36525 * 86400LL;
constexpr qint64 kAfternoon = 13 * 3600 + 5 * 60 + 9;

std::vector<FileInfoCase> FileInfoCases() {
  return {
      {"texts of blanks and padded texts",
       {{"Caption", QString(31, u' ')},
        {"City", QStringLiteral("  Oslo  ")},
        {"Headline", QStringLiteral(" ")},
        {"Byline", QStringLiteral("Ann   ")},
        {"ObjectName", QStringLiteral("   Harbour")}}},
      {"texts as long as their datasets take",
       {{"Caption", QString(2000, u'c')},
        {"Headline", QString(256, u'h')},
        {"City", QString(32, u'o')},
        {"ImageURL", QStringLiteral("http://example.org/") + QString(235, u'u')},
        {"CustomField1", QString(3000, u'f')}}},
      {"Latin-1 texts and Windows-1252 beyond Latin-1",
       {{"Caption", QStringLiteral("Café © „quoted“ – 5 €")},
        {"City", QStringLiteral("Zürich")},
        {"CopyrightNotice", QStringLiteral("© Œuvre, Šárka")}}},
      {"texts of quotes, commas and line breaks",
       {{"Caption", QStringLiteral("Line one,\r\n\"line\" two\tend")},
        {"SpecialInstructions", QStringLiteral("a, b, \"c\"")}}},
      {"dates and times",
       {{"DateCreated", QString::number(kJuly4)},
        {"DateReleased", QString::number(kNewYearsEve)},
        {"ReferenceDate", QString::number(kJuly4)},
        {"TimeCreated", QString::number(kAfternoon)},
        {"TimeReleased", QString::number(12 * 3600)}}},
      {"urgency, copyright flag and image URL",
       {{"Urgency", QStringLiteral("8")},
        {"CopyrightFlag", QStringLiteral("1")},
        {"ImageURL", QStringLiteral("http://example.org/ä?a=1,b=2")}}},
      {"keywords and categories with duplicates and commas",
       {{"Keywords", QStringLiteral("harbour\nharbour\nboats, sails\n Oslo ")},
        {"SupplementalCategories", QStringLiteral("a,b\na,b\nSea")}}},
      {"a text beyond Windows-1252",
       {{"Caption", QStringLiteral("Ωmega 日")}, {"City", QStringLiteral("Oslo")}},
       QStringLiteral("Ω日")},
  };
}

// An image with IPTC fields of its own, all of them the control's, shown in the viewer.
QString IptcPhoto(const QString& path, const std::string& tags) {
  EXPECT_EQ(Shell("convert -size 40x30 xc:olive '" + path.toStdString() +
                  "' && exiftool -q -overwrite_original " + tags + " '" + path.toStdString() + "'"),
            0);
  return path;
}

// The fields set through the control are saved to a file and opened into the photo itself and
// into another: both then hold every field as set, and exiftool lists the same datasets in both.
TEST_F(MetadataSetsTest, AFileInfoFileOpensIntoTheSamePhotoAndAnotherWithTheSameFields) {
  CloseErrorReports();
  int number = 0;
  for (const FileInfoCase& c : FileInfoCases()) {
    SCOPED_TRACE(c.name);
    const QString tag = QString::number(++number);
    const QString first =
        IptcPhoto(dir_.filePath(QStringLiteral("first%1.jpg").arg(tag)),
                  "-IPTC:Caption-Abstract=Harbour -IPTC:City=Bergen -IPTC:Keywords=old");
    const QString second = IptcPhoto(dir_.filePath(QStringLiteral("second%1.jpg").arg(tag)),
                                     "-IPTC:Caption-Abstract=Fjord -IPTC:Headline=Other "
                                     "-IPTC:Keywords=older -IPTC:Urgency=2");
    Show(first);
    const ImageBoxProxy box(window_->ibMain->Dispatch());
    SetFileInfo(box, c.values);
    const std::map<QString, QString> set = FileInfoOf(box);
    for (const auto& [member, value] : c.values)
      ASSERT_EQ(set.at(member), member == u"Keywords" || member == u"SupplementalCategories"
                                    ? QString::number(value.count(u'\n') + 1) + u'|' + value
                                    : value)
          << member.toStdString() << " was not taken by the control";
    ui_.messages.clear();
    const QString info = ExportFileInfo(QStringLiteral("fields%1.ffo").arg(tag));
    if (!c.refused.isEmpty()) {
      const std::vector<QString> told = Told(ui_);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(told[0].contains(c.refused)) << told[0].toStdString();
      EXPECT_FALSE(QFile::exists(info));
      continue;
    }
    ASSERT_TRUE(Told(ui_).empty()) << Told(ui_)[0].toStdString();
    ASSERT_TRUE(QFile::exists(info));

    QJsonObject firstListing;
    for (const QString& target : {first, second}) {
      SCOPED_TRACE(target.toStdString());
      Show(target);
      Tab(1);
      ui_.messages.clear();
      ui_.yesNoAnswer = true;
      ui_.threeWayAnswer = shell::Answer::Yes;
      ChooseInNextFileDialog(info);
      Iptc(1);
      EXPECT_TRUE(Told(ui_).empty()) << (Told(ui_).empty() ? "" : Told(ui_)[0].toStdString());
      EXPECT_EQ(FileInfoOf(box), set);
      // The file read again, as the next showing of it gives it.
      Show(target);
      EXPECT_EQ(FileInfoOf(box), set);
      const QJsonObject listing = IptcListing(target);
      if (target == first)
        firstListing = listing;
      else
        EXPECT_EQ(listing, firstListing);
    }
  }
}

}  // namespace metadata_sets_test
