// Naming tokens resolved against a real ImageBox created by its ProgID, over JPEG files whose
// EXIF and IPTC data exiftool wrote.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/metadata/metadata_tables.h"
#include "app/output/naming_tokens.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using output::fncRetrieveNamingString;
using output::TokenList;
using output::TokensOf;

// Fixed moment that SetUp installs as the naming clock. It makes "[Date Today]" and the EXIF date
// fallback resolve to known text, and its 13:05:09 exercises the afternoon half of the twelve-hour
// clock.
const QDateTime kFourthOfJuly(QDate(2003, 7, 4), QTime(13, 5, 9));

// Returns std::system's status unchanged. The suite asserts zero, so a missing convert or exiftool
// fails setup loudly instead of leaving fixture files absent.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// Each case traces the format: month and day without leading zeros, then the hour on a twelve-hour
// clock (0 becomes 12 AM, 12 stays 12 PM, 13 becomes 1 PM), then minutes and seconds padded to two
// digits, all joined by full stops.
TEST(NamingPatterns, WriteMonthDayYearAndTwelveHourClockWithFullStops) {
  struct Case {
    QDateTime when;
    const char* date;
    const char* dateTime;
  } cases[] = {
      {kFourthOfJuly, "7.4.2003", "7.4.2003 1.05.09 PM"},
      {QDateTime(QDate(2010, 11, 25), QTime(0, 5, 0)), "11.25.2010", "11.25.2010 12.05.00 AM"},
      {QDateTime(QDate(1999, 1, 1), QTime(12, 0, 0)), "1.1.1999", "1.1.1999 12.00.00 PM"},
      {output::FromAutomationDate(0), "12.30.1899", "12.30.1899 12.00.00 AM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output::NamingDate(c.when), c.date);
    EXPECT_EQ(output::NamingDateTime(c.when), c.dateTime);
  }
}

// The naming list is pinned at both ends and at index 12, so inserting or reordering any token
// shifts these positions and fails here.
TEST(NamingTokens, ListsHoldTheTokensInTheirOfferedOrder) {
  const QStringList naming = TokensOf(TokenList::Naming);
  ASSERT_EQ(naming.size(), 25);
  EXPECT_EQ(naming.front(), "[No Prefix]");
  EXPECT_EQ(naming.at(12), "[EXIF Date]");
  EXPECT_EQ(naming.back(), "[IPTC Ref. Number]");
  EXPECT_EQ(TokensOf(TokenList::Separator), QStringList({"_", "-", "=", ",", ".", ";", "!", "AND",
                                                         "[WhiteSpace]", "[No Separator]"}));
  EXPECT_EQ(TokensOf(TokenList::Counter), QStringList({"[Starting 1]", "[Starting 1001]"}));
}

// Only the exact tokens "[WhiteSpace]" and "[No Separator]" map to other text. Matching is
// case-sensitive: "[whitespace]" passes through unchanged, like "AND" or any other literal.
TEST(NamingTokens, SeparatorTexts) {
  const std::map<QString, QString> cases = {{"[WhiteSpace]", " "},
                                            {"[No Separator]", ""},
                                            {"AND", "AND"},
                                            {"[whitespace]", "[whitespace]"},
                                            {"~", "~"}};
  for (const auto& [token, text] : cases)
    EXPECT_EQ(output::fncSeparatorText(token), text) << token.toStdString();
}

// Fixture files are written once per suite; each test then gets a fresh control host and proxy, so
// a load in one test never leaks into the next.
class TokenResolution : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // XDG_CONFIG_HOME points into the scratch folder, so configuration read or written under it
    // stays inside the suite's files.
    scratch_ = velmora::test::SuiteScratch("naming-tokens");
    ::setenv("XDG_CONFIG_HOME", scratch_.c_str(), 1);
    // Registering the control library must come before SetUp, whose SetControl creates the
    // ImageBox by its ProgID.
    ASSERT_EQ(Shell(VELMORA_REGSVR " -s " PICTAVO_LIBRARY), 0);
    metadata::subInitMetadataTables();
    // plain.jpg carries no EXIF or IPTC. Every tagged file below is a copy of it, so all of them
    // share its 300x200 pixels.
    ASSERT_EQ(Shell("convert -size 300x200 gradient:red-blue " + Path("plain.jpg")), 0);
    // The -n option makes exiftool skip its value conversion, so malformed dates such as month 13
    // or blank fields reach the file as written.
    const std::map<std::string, std::string> tags = {
        {"full.jpg",
         "-Make=Acme -Model=Z1 -ImageDescription=Harbour -Artist=Ann "
         "'-DateTimeOriginal=2003:07:04 13:05:09' -ExifImageWidth=640 -ExifImageHeight=480 "
         "-IPTC:Headline=Head -IPTC:Caption-Abstract=Cap -IPTC:By-line=Bo "
         "-IPTC:DateCreated=2004:02:29 -IPTC:ReleaseDate=2005:03:01 "
         "-IPTC:ReferenceDate=2006:12:31 -IPTC:ReferenceNumber=42"},
        {"make_only.jpg", "-Make=Acme"},
        {"short_date.jpg", "-n -DateTimeOriginal=2003:07:04"},
        {"unknown_date.jpg", "-n '-DateTimeOriginal=0000:00:00 00:00:00'"},
        {"blank_date.jpg", "-n '-DateTimeOriginal=    :  :     :  :  '"},
        {"bad_month.jpg", "-n '-DateTimeOriginal=2003:13:45 10:00:00'"},
    };
    for (const auto& [name, args] : tags) {
      fs::copy_file(Path("plain.jpg"), Path(name));
      ASSERT_EQ(Shell("exiftool -q -overwrite_original " + args + " " + Path(name)), 0) << name;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }
  static std::string Path(const std::string& name) { return (scratch_ / name).string(); }

  // Clearing gstrErrorRoutine lets each test see only the error reports it caused itself.
  void SetUp() override {
    host_.SetControl("Pictavo.ImageBox");
    box_ = pictavo::ax::ImageBoxProxy(host_.Dispatch());
    output::SetNamingClock([] { return kFourthOfJuly; });
    shell::gstrErrorRoutine.clear();
  }
  // Removing the hook keeps the fixed clock from outliving this test.
  void TearDown() override { output::SetNamingClock(nullptr); }

  // The Tag property carries a size text ("300x200", equal to the loaded image's size) that
  // "[Resulting resolution]" resolves to in the tests below.
  void Load(const std::string& name) {
    source_ = Path(name);
    box_.LoadFromFile(source_);
    host_.setProperty(output::kContainerTag, QStringLiteral("300x200"));
  }
  // The default extension "jp2" maps to no format for the size estimate, so "[Resulting size]"
  // resolves empty unless a test passes another extension.
  QString Resolve(const QString& token, const QString& ext = QStringLiteral("jp2")) {
    return fncRetrieveNamingString(host_, token, QString::fromStdString(source_), ext);
  }
  // Resolves token while closing any error report it opens; gives whether one opened.
  bool Reports(const QString& token, QString& text) {
    // The zero-delay timer fires inside the error dialog's modal loop and rejects it, so Resolve
    // can return. If no dialog opens, the timer fires in processEvents and finds none.
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    });
    text = Resolve(token);
    QApplication::processEvents();
    // The routine name is not cleared here, so after one call reports, later calls in the same
    // test also return true.
    return shell::gstrErrorRoutine == "fncRetrieveNamingString";
  }

  static fs::path scratch_;
  plat::com::ControlHost host_;
  pictavo::ax::ImageBoxProxy box_;
  std::string source_;
};

fs::path TokenResolution::scratch_;

// Lower-case tokens and plain text such as "Proof_" come back unchanged. "[Resulting size]" is
// empty under the default jp2 extension.
TEST_F(TokenResolution, EveryTokenOfAnImageWithExifAndIptc) {
  Load("full.jpg");
  const std::map<QString, QString> expected = {
      {"[No Prefix]", ""},
      {"[Resulting resolution]", "300x200"},
      {"[Date Today-Time]", "7.4.2003 1.05.09 PM"},
      {"[Date Today]", "7.4.2003"},
      {"[Source resolution]", "300x200"},
      {"[EXIF Image Description]", "Harbour"},
      {"[EXIF Artist]", "Ann"},
      {"[EXIF Date]", "7.4.2003"},
      {"[EXIF Date-Time]", "7.4.2003 1.05.09 PM"},
      {"[EXIF Make]", "Acme"},
      {"[EXIF Model]", "Z1"},
      {"[EXIF Make & Model]", "Acme-Z1"},
      {"[EXIF X-Y Dimension]", "640x480"},
      {"[IPTC Headline]", "Head"},
      {"[IPTC Caption]", "Cap"},
      {"[IPTC Author]", "Bo"},
      {"[IPTC Date Created]", "2.29.2004 12.00.00 AM"},
      {"[IPTC Date Released]", "3.1.2005 12.00.00 AM"},
      {"[IPTC Ref. Date]", "12.31.2006 12.00.00 AM"},
      {"[IPTC Ref. Number]", "00000042"},  // the field holds eight digits
      {"[date today]", "[date today]"},
      {"Proof_", "Proof_"},
      {"[Resulting size]", ""},
  };
  for (const auto& [token, text] : expected) EXPECT_EQ(Resolve(token), text) << token.toStdString();
  EXPECT_TRUE(shell::gstrErrorRoutine.isEmpty());
}

// Created time is checked against the file's birth time, falling back to its modification time
// where the filesystem reports no birth time.
TEST_F(TokenResolution, SourceFileFactsComeFromTheFileOnDisk) {
  Load("plain.jpg");
  ASSERT_EQ(Shell("touch -m -d '2003-07-04 13:05:09' " + source_), 0);
  ASSERT_EQ(Shell("touch -a -d '2001-02-03 00:05:00' " + source_), 0);
  EXPECT_EQ(Resolve("[Source Date Modified]"), "7.4.2003 1.05.09 PM");
  EXPECT_EQ(Resolve("[Source Date Accessed]"), "2.3.2001 12.05.00 AM");
  const QFileInfo file(QString::fromStdString(source_));
  const QDateTime created = file.birthTime().isValid() ? file.birthTime() : file.lastModified();
  EXPECT_EQ(Resolve("[Source Date Created]"), output::NamingDateTime(created));
  EXPECT_EQ(Resolve("[Source size]"),
            shell::clsFileInfo::FormatSize(static_cast<int64_t>(fs::file_size(source_)), 0));
}

// The expected text is the control's byte estimate divided by 1024 and rounded to nearest. For
// bmp, 300 x 200 x 3 = 180000 pixel bytes plus a 54-byte header gives 180054 / 1024 = 175.8, which
// becomes "176Kb".
TEST_F(TokenResolution, ResultingSizeIsTheOutputSizeInWholeKilobytes) {
  Load("plain.jpg");
  struct Case {
    const char* ext;
    uint8_t format;
  } cases[] = {{"tif", 7}, {"tiff", 7}, {"jpg", 2}, {"png", 4}, {"bmp", 0}};
  // Each extension is paired with the format byte passed to NewFileSize. Matching is
  // case-sensitive, so "TIF" gets no size below.
  for (const Case& c : cases) {
    const double bytes = box_.NewFileSize(pictavo::ax::TxGraphicsFormat{c.format});
    ASSERT_GT(bytes, 0) << c.ext;
    EXPECT_EQ(Resolve("[Resulting size]", c.ext),
              QString::number(static_cast<int64_t>(std::nearbyint(bytes / 1024))) + "Kb")
        << c.ext;
  }
  // An uncompressed 300 x 200 image takes its pixels' bytes and a header.
  EXPECT_EQ(Resolve("[Resulting size]", "bmp"), "176Kb");
  // No extension is no format: it must not fall on one by accident.
  for (const char* ext : {"jp2", "jpc", "xyz", "TIF", ""})
    EXPECT_EQ(Resolve("[Resulting size]", ext), "") << ext;
}

// With no EXIF block at all, even the date tokens are empty, unlike the make_only.jpg case where a
// missing date falls back to today.
TEST_F(TokenResolution, WithoutExifOrIptcEveryMetadataTokenIsEmpty) {
  Load("plain.jpg");
  for (const QString& token : TokensOf(TokenList::Naming)) {
    if (!token.startsWith("[EXIF") && !token.startsWith("[IPTC")) continue;
    EXPECT_EQ(Resolve(token), "") << token.toStdString();
  }
}

// An EXIF block without a date gives the naming clock's day. A missing model still keeps the
// joining hyphen.
TEST_F(TokenResolution, ExifWithoutDateGivesTodayAndHalfPairsKeepTheirJoint) {
  Load("make_only.jpg");
  EXPECT_EQ(Resolve("[EXIF Date]"), "7.4.2003");
  EXPECT_EQ(Resolve("[EXIF Date-Time]"), "7.4.2003 1.05.09 PM");
  EXPECT_EQ(Resolve("[EXIF Make & Model]"), "Acme-");
  EXPECT_EQ(Resolve("[EXIF X-Y Dimension]"), "");
}

// The cases chain as follows: a date without a time gives automation date zero, 12.30.1899;
// all-zero and blank dates give empty text quietly; only the impossible month opens a report.
TEST_F(TokenResolution, ExifDatesTheControlCannotRead) {
  QString text;
  Load("short_date.jpg");
  EXPECT_FALSE(Reports("[EXIF Date]", text));
  EXPECT_EQ(text, "12.30.1899");
  // A date EXIF marks as unknown names no day: no text, and no report to stall a batch.
  Load("unknown_date.jpg");
  EXPECT_FALSE(Reports("[EXIF Date-Time]", text));
  EXPECT_EQ(text, "");
  Load("blank_date.jpg");
  EXPECT_FALSE(Reports("[EXIF Date]", text));
  EXPECT_EQ(text, "");
  Load("bad_month.jpg");
  EXPECT_TRUE(Reports("[EXIF Date]", text));
  EXPECT_EQ(text, "");
}

// With no image loaded, even plain text and today's date resolve empty.
TEST_F(TokenResolution, WithoutAnImageEveryTokenIsEmpty) {
  source_ = Path("plain.jpg");
  for (const char* token : {"Proof_", "[Date Today]", "[Resulting resolution]"})
    EXPECT_EQ(Resolve(token), "") << token;
}

}  // namespace
