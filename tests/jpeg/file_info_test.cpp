/*
 * Tests how TFileInfo moves metadata fields between the IPTC datasets of a resource container
 * (TApp14Segment holding TBIMSegment blocks) and a separate info file. Fields are filled by hand
 * or read with FromSegment or LoadFromStream, then written back with ToSegment, APP13Bytes or
 * SaveToStream, and the tests compare the bytes or the fields that come back. The cases cover how
 * times and their UTC offsets are written, which duplicate dataset is kept, and how datasets the
 * fields do not model are preserved. They also check that damaged or over-long info files are
 * refused without touching the fields, and that text switches between Windows-1252 and UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/file_info.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "platform/base/datetime.h"

namespace pictavo {
namespace {

using Bytes = std::string;

Bytes Str(const plat::TMemoryStream& stream) {
  // Copies the stream's bytes into a string so they can be compared with byte literals and
  // searched with find and substr.
  return Bytes(stream.Bytes().begin(), stream.Bytes().end());
}

// Wraps plat::EncodeDateTime so a call can give only a date; the time parts default to zero, which
// is how the time-only values below are built.
double Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return plat::EncodeDateTime({y, m, d, h, mi, s, 0});
}

// Builds a block with IDs 4 and 4, which FromSegment reads as IPTC. Each pair becomes a dataset
// number and raw value, kept in the given order with duplicates intact, so tests can feed exact
// input without building a real container.
TBIMSegment IptcBlock(std::initializer_list<std::pair<uint8_t, Bytes>> sets) {
  TBIMSegment block;
  block.IDHigh = 4;
  block.IDLow = 4;
  for (const auto& [number, value] : sets) block.DataSets.push_back({number, value});
  return block;
}

// With only a caption set, both outputs must hold the same 15 dataset bytes. Inside the APP13
// segment they start at offset 36 and gain a pad byte. In the info file they follow a fixed 9-byte
// header unpadded.
TEST(FileInfo, CaptionOnlyGivesTheDocumentedDatasetsAndInfoFile) {
  TFileInfo info;
  info.Caption = "abc";
  const Bytes datasets = Bytes(
      "\x1C\x02\x00\x00\x02\x00\x02\x1C\x02\x78\x00\x03"
      "abc",
      15);
  Bytes segment = info.ToSegment().APP13Bytes();
  // The first four bytes of the APP13 output are skipped; the signature string follows them.
  EXPECT_EQ(segment.substr(4, 14), Bytes("Photoshop 3.0\0", 14));
  EXPECT_EQ(segment.substr(36), datasets + '\0');  // the odd block size gets a pad byte
  plat::TMemoryStream file;
  info.SaveToStream(file);
  EXPECT_EQ(Str(file), Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9) + datasets);
}

// Every field of the tables survives the trip through a resource container and the info file.
TEST(FileInfo, EveryFieldRoundTripsThroughContainerAndInfoFile) {
  // Every field is filled with a distinct value so that a swapped or dropped field shows up in the
  // loop at the end.
  TFileInfo info;
  // Each as long as its dataset allows at most, ending in a character outside ASCII.
  for (const TFileInfoText& text : FileInfoTexts())
    info.*(text.Field) = std::string(text.Name).substr(0, text.MaxBytes - 1) + "\xE9";
  // The index i makes each date or time field different: date fields differ by day, time fields by
  // seconds.
  for (size_t i = 0; i < FileInfoDates().size(); ++i) {
    const TFileInfoDate& date = FileInfoDates()[i];
    info.*(date.Field) = date.Kind == TDateKind::Date
                             ? Date(2004, 5, 6 + static_cast<int>(i))
                             : Date(1899, 12, 30, 9, 5, static_cast<int>(i));
  }
  // The repeated "one" checks that duplicate keywords survive in order rather than being merged.
  info.Keywords = {"one", "two", "one"};
  info.SuppCat = {"cat"};
  info.Urgency = 7;
  info.ImageURL = "http://example.invalid/x";
  info.CopyrightFlag = true;
  info.HasFileInfo = true;

  TFileInfo from_container;
  TApp14Segment container;
  // The first four bytes of the APP13 output are dropped before LoadFromAPP13, as is also done at
  // the end of the file.
  container.LoadFromAPP13(AsBytes(info.ToSegment().APP13Bytes().substr(4)));
  from_container.FromSegment(container);
  // HasFileInfo is set by hand on the container copy, so the shared check at the end tests the
  // flag only on the info-file path.
  from_container.HasFileInfo = true;

  plat::TMemoryStream file;
  info.SaveToStream(file);
  // The stream must be rewound after saving, or the load would start at the end and read nothing.
  file.SetPosition(0);
  TFileInfo from_file;
  from_file.LoadFromStream(file);

  // The same expectations are applied to both copies, so the two paths must agree field by field.
  for (const TFileInfo* copy : {&from_container, &from_file}) {
    for (const TFileInfoText& text : FileInfoTexts())
      EXPECT_EQ(copy->*(text.Field), info.*(text.Field)) << text.Name;
    for (const TFileInfoDate& date : FileInfoDates())
      EXPECT_DOUBLE_EQ(copy->*(date.Field), info.*(date.Field)) << date.Name;
    EXPECT_EQ(copy->Keywords, info.Keywords);
    EXPECT_EQ(copy->SuppCat, info.SuppCat);
    EXPECT_EQ(copy->Urgency, 7);
    EXPECT_EQ(copy->ImageURL, info.ImageURL);
    EXPECT_TRUE(copy->CopyrightFlag);
    EXPECT_TRUE(copy->HasFileInfo);
  }
}

// The date field is written as eight digits and the time as eleven characters with an offset. The
// date part of TimeCreated is dropped, so only its clock time reaches the output.
TEST(FileInfo, DatesAndTimesUseTheirTextForms) {
  TFileInfo info;
  info.DateCreated = Date(2004, 5, 6, 13, 0, 0);
  info.TimeCreated = Date(2010, 1, 1, 9, 5, 0);
  TApp14Segment container = info.ToSegment();
  const auto& sets = container.Block(0).DataSets;
  // The first dataset is the record version (see the version test below), so the date and time are
  // at indices 1 and 2.
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[1].DataSet, 55);
  EXPECT_EQ(sets[1].Value, "20040506");
  EXPECT_EQ(sets[2].DataSet, 60);
  EXPECT_EQ(sets[2].Value, "090500+0000");
}

// Both the colon form and the compact form with an offset parse to the same clock time; the offset
// is not applied to the value. An hour of 25 or text too short to parse leaves the time at 0.
TEST(FileInfo, ReadsTimesInBothForms) {
  struct Case {
    Bytes text;
    double expected;
  };
  const Case cases[] = {
      {"09:05:07", Date(1899, 12, 30, 9, 5, 7)},
      {"090507+0100", Date(1899, 12, 30, 9, 5, 7)},
      {"235959-0500", Date(1899, 12, 30, 23, 59, 59)},
      {"25:00:00", 0},
      {"ab", 0},
  };
  for (const Case& c : cases) {
    TApp14Segment container;
    container.Blocks.push_back(IptcBlock({{60, c.text}}));
    TFileInfo info;
    info.FromSegment(container);
    EXPECT_DOUBLE_EQ(info.TimeCreated, c.expected) << c.text;
  }
}

// A time read with an offset from UTC is written with it, in image files and info files alike;
// one without an offset gets "+0000" only where the image file's form needs eleven characters.
TEST(FileInfo, TimesKeepTheOffsetTheyWereReadWith) {
  // Each case reads one time dataset and writes it both ways. The image form always carries an
  // offset; the info form keeps exactly what was read, with colons removed.
  struct Case {
    uint8_t dataset;
    Bytes read;
    Bytes in_image_file;
    Bytes in_info_file;
  };
  const Case cases[] = {
      {60, "101500+0100", "101500+0100", "101500+0100"},
      {60, "101500-0530", "101500-0530", "101500-0530"},
      {35, "235959+1400", "235959+1400", "235959+1400"},
      {60, "101500", "101500+0000", "101500"},
      {35, "10:15:00", "101500+0000", "101500"},
  };
  for (const Case& c : cases) {
    TApp14Segment container;
    container.Blocks.push_back(IptcBlock({{c.dataset, c.read}}));
    TFileInfo info;
    info.FromSegment(container);
    TApp14Segment written = info.ToSegment();
    const auto& sets = written.Block(0).DataSets;
    // The two datasets are the version and the single time.
    ASSERT_EQ(sets.size(), 2u) << c.read;
    EXPECT_EQ(sets[1].DataSet, c.dataset);
    EXPECT_EQ(sets[1].Value, c.in_image_file) << c.read;
    plat::TMemoryStream file;
    info.SaveToStream(file);
    // A single length byte with a zero high byte is enough here, because every expected value is
    // shorter than 256 bytes.
    const Bytes time = Bytes(1, '\x1C') + '\x02' + char(c.dataset) + '\0' +
                       char(c.in_info_file.size()) + c.in_info_file;
    // Offset 16 is the 9-byte header plus the 7-byte version dataset (see the version test), so
    // the time dataset comes next.
    EXPECT_EQ(Str(file).substr(16), time) << c.read;
  }
}

// A time an info file gives without an offset takes the one the image held; one it gives with an
// offset keeps its own. A time set afterwards keeps its field's offset.
TEST(FileInfo, AnInfoFileTimeWithoutAnOffsetTakesTheImagesOwn) {
  TApp14Segment container;
  container.Blocks.push_back(IptcBlock({{60, "083000+0200"}, {35, "083000+0200"}}));
  TFileInfo info;
  info.FromSegment(container);
  // The 9-byte header is followed by two time datasets of 11 and 16 bytes, 27 in all. The first
  // time has no offset and so takes the image's +0200; the second keeps its own -0300.
  const Bytes bytes = Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9) + Bytes(
                                                                             "\x1C\x02\x3C\x00\x06"
                                                                             "101500"
                                                                             "\x1C\x02\x23\x00\x0B"
                                                                             "111500-0300",
                                                                             27);
  plat::TMemoryStream file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  info.LoadFromStream(file);
  // Setting TimeReleased after the load must keep the -0300 offset that field already holds, as
  // the second expectation shows.
  info.TimeReleased = Date(1899, 12, 30, 12, 0, 0);
  TApp14Segment written = info.ToSegment();
  const auto& sets = written.Block(0).DataSets;
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[1].Value, "101500+0200");
  EXPECT_EQ(sets[2].Value, "120000-0300");
}

// The record version a file holds is written back as it was; a record made new is version 2.
TEST(FileInfo, TheRecordVersionIsKeptAsRead) {
  // A record built from nothing writes its version dataset first, with the value below.
  EXPECT_EQ(TFileInfo().ToSegment().Block(0).DataSets.front().Value, Bytes("\x00\x02", 2));
  TApp14Segment container;
  // A version other than the default, read from the block, must be written back unchanged by
  // ToSegment and by the info file.
  container.Blocks.push_back(IptcBlock({{0, Bytes("\x00\x04", 2)}, {120, "abc"}}));
  TFileInfo info;
  info.FromSegment(container);
  EXPECT_EQ(info.ToSegment().Block(0).DataSets.front().Value, Bytes("\x00\x04", 2));
  plat::TMemoryStream file;
  info.SaveToStream(file);
  // In the info file the version dataset sits directly after the 9-byte header and takes 7 bytes.
  EXPECT_EQ(Str(file).substr(9, 7), Bytes("\x1C\x02\x00\x00\x02\x00\x04", 7));
  file.SetPosition(0);
  TFileInfo loaded;
  loaded.LoadFromStream(file);
  EXPECT_EQ(loaded.ToSegment().Block(0).DataSets.front().Value, Bytes("\x00\x04", 2));
}

// A dataset in file form: tag, record, number, 16-bit length, value.
Bytes DataSet(uint8_t record, uint8_t number, const Bytes& value) {
  return Bytes{'\x1C', static_cast<char>(record), static_cast<char>(number), '\0',
               static_cast<char>(value.size())} +
         value;
}

// The block a file held gives a new file the datasets the fields do not model and those the
// fields leave as read, as the block held them; a changed field is written as the fields give it.
// A clear and a file-info file change the fields alone; the file-info file holds the fields alone.
TEST(FileInfo, ANewFileKeepsTheDatasetsOfTheBlockReadThatTheFieldsLeave) {
  // The expiration dataset is not modelled by a field, while the city and time datasets are.
  const Bytes expiration = DataSet(2, 37, "20300102");
  const Bytes time = DataSet(2, 60, "083000+0200");
  TApp14Segment read;
  read.LoadFromResources(AsBytes([&] {
    TBIMSegment block = IptcBlock({});
    // The raw Records are set directly so that the block holds a record-1 dataset ahead of record
    // 2, exactly as a file would.
    block.Records = DataSet(1, 90, "\x1B%G") + DataSet(2, 0, Bytes("\x00\x04", 2)) + expiration +
                    DataSet(2, 90, "Oslo") + time;
    Bytes out;
    block.AppendTo(out);
    return out;
  }()));
  TFileInfo info;
  info.FromSegment(read);
  ASSERT_EQ(info.City, "Oslo");
  // With no field changed, ToSegment reproduces the block's records byte for byte.
  EXPECT_EQ(info.ToSegment().Block(0).DataSetBytes(), read.Block(0).Records);
  // OwnDataSets holds only what the fields give, so the unmodelled expiration dataset is absent
  // from it.
  EXPECT_EQ(info.OwnDataSets().find(expiration), Bytes::npos);

  info.City = "Bergen";
  // Changing the city rewrites only that dataset, in its original place; the others, including the
  // time, stay as read.
  const Bytes changed = info.ToSegment().Block(0).DataSetBytes();
  EXPECT_EQ(changed, DataSet(1, 90, "\x1B%G") + DataSet(2, 0, Bytes("\x00\x04", 2)) + expiration +
                         DataSet(2, 90, "Bergen") + time);

  info.ClearFields();
  // ClearFields drops the city and time datasets but leaves the record-1 dataset, the version and
  // the expiration that came from the block.
  EXPECT_EQ(info.ToSegment().Block(0).DataSetBytes(),
            DataSet(1, 90, "\x1B%G") + DataSet(2, 0, Bytes("\x00\x04", 2)) + expiration);

  plat::TMemoryStream file;
  info.City = "Bergen";
  info.SaveToStream(file);
  // The info file holds only what the fields give, so the expiration dataset is not in it.
  EXPECT_EQ(Str(file).find(expiration), Bytes::npos);
  file.SetPosition(0);
  info.City.clear();
  // Loading an info file changes only the fields; the block read earlier still supplies the
  // expiration dataset to ToSegment.
  info.LoadFromStream(file);
  EXPECT_EQ(info.City, "Bergen");
  EXPECT_NE(info.ToSegment().Block(0).DataSetBytes().find(expiration), Bytes::npos);
}

// For Caption the first of the repeated datasets is kept, for FixtureIdentifier the last.
TEST(FileInfo, FirstOrLastDatasetWinsAsTheFieldSays) {
  TApp14Segment container;
  container.Blocks.push_back(
      IptcBlock({{120, "first"}, {120, "second"}, {22, "one"}, {22, "two"}, {10, "300"}}));
  TFileInfo info;
  info.FromSegment(container);
  EXPECT_EQ(info.Caption, "first");
  EXPECT_EQ(info.FixtureIdentifier, "two");
  EXPECT_EQ(info.Urgency, 44);
}

TEST(FileInfo, AnEmptyIptcBlockEndsTheReading) {
  TApp14Segment container;
  container.Blocks.push_back(IptcBlock({}));
  // AddBlock returns a reference to the block it appends, so the flag block can be filled in place
  // after the empty IPTC block.
  TBIMSegment& flag = container.AddBlock();
  flag.IDHigh = 4;
  flag.IDLow = 10;
  flag.Data = "\x01";
  TFileInfo info;
  info.FromSegment(container);
  EXPECT_FALSE(info.CopyrightFlag);
}

TEST(FileInfo, SavingAnInfoFileKeepsFlagAndUrlAndLoadingRestoresThem) {
  TFileInfo info;
  info.CopyrightFlag = true;
  info.ImageURL = "ab";
  plat::TMemoryStream file;
  info.SaveToStream(file);
  // Saving must not change the fields it writes out.
  EXPECT_TRUE(info.CopyrightFlag);
  EXPECT_EQ(info.ImageURL, "ab");
  // Because of the flag and URL, the first 13 bytes are expected to differ from the plain 9-byte
  // header used elsewhere.
  EXPECT_EQ(Str(file).substr(0, 13), Bytes("\xAA\x01\x01\x00\x00\x00\x03\x00"
                                           "a\x00"
                                           "b\x00\x00",
                                           13));
  file.SetPosition(0);
  TFileInfo loaded;
  loaded.LoadFromStream(file);
  EXPECT_TRUE(loaded.CopyrightFlag);
  EXPECT_EQ(loaded.ImageURL, "ab");
}

TEST(FileInfo, InfoFileErrors) {
  TFileInfo info;
  info.ImageURL.assign(kMaxInfoFileURL + 1, 'u');
  plat::TMemoryStream out;
  // A URL one character past kMaxInfoFileURL makes the save throw, while one exactly at the limit
  // saves.
  EXPECT_THROW(info.SaveToStream(out), EJPEG);
  info.ImageURL.resize(kMaxInfoFileURL);
  EXPECT_NO_THROW(info.SaveToStream(out));

  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each case breaks an info file in one way, named by its label, and each must throw EJPEG.
  const Case cases[] = {
      {"eight bytes", Bytes(8, '\0')},
      {"no AA 01 in front", Bytes("\xAB\x01\x00\x00\x00\x00\x01\x00\x00", 9)},
      {"url character over 8 bits", Bytes("\xAA\x01\x00\x00\x00\x00\x02\x01"
                                          "a\x00\x00",
                                          11)},
      {"url not closed by two zeros", Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x07", 9)},
      {"bytes that are no dataset", Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00\x1C\x03\x78"
                                          "\x00\x01x",
                                          15)},
      {"extended dataset", Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00\x1C\x02\x78\x80\x01"
                                 "x",
                                 15)},
      {"dataset header cut", Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00\x1C\x02", 11)},
      {"url past the end", Bytes("\xAA\x01\x00\x00\x00\x00\x09\x00"
                                 "a",
                                 9)},
      {"dataset past the end", Bytes("\xAA\x01\x00\x00\x00\x00\x01\x00\x00\x1C\x02\x78\x00\x09"
                                     "ab",
                                     16)},
  };
  // Fields are set before the loads, so the checks after each failure show that a refused file
  // leaves them untouched.
  info.City = "Oslo";
  info.Keywords = {"fjord"};
  info.HasFileInfo = true;
  for (const Case& c : cases) {
    plat::TMemoryStream stream(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    try {
      info.LoadFromStream(stream);
      ADD_FAILURE() << c.what;
    } catch (const EJPEG& e) {
      // The control's message, then why.
      EXPECT_TRUE(std::string_view(e.what()).starts_with("Invalid File Info. ")) << c.what;
      // The prefix is 19 characters, so a length above 20 means the reason adds at least two more.
      EXPECT_GT(std::string_view(e.what()).size(), 20u) << c.what;
    }
    // A damaged file leaves the fields as they were.
    EXPECT_EQ(info.City, "Oslo") << c.what;
    EXPECT_EQ(info.Keywords, std::vector<std::string>{"fjord"}) << c.what;
    // The URL is still the one cut to kMaxInfoFileURL in the save check above.
    EXPECT_EQ(info.ImageURL, std::string(kMaxInfoFileURL, 'u')) << c.what;
    EXPECT_TRUE(info.HasFileInfo) << c.what;
  }
  try {
    // A missing file gives its own fixed message, without the "Invalid File Info. " prefix.
    info.LoadFromFile((std::filesystem::temp_directory_path() / "no-such-file.ffo").string());
    ADD_FAILURE();
  } catch (const EJPEG& e) {
    EXPECT_STREQ(e.what(), "Info file not found.");
  }
}

// An info file whose value is longer than its IPTC dataset allows is refused as a whole, naming
// the field and its limit; a value at the limit is read.
TEST(FileInfo, InfoFileValuesLongerThanTheirDatasetAreRefusedByName) {
  struct Case {
    uint8_t dataset;
    const char* name;
    size_t limit;
  };
  const Case cases[] = {
      {25, "Keywords", 64},  {15, "Category", 3},    {20, "SupplementalCategories", 32},
      {5, "ObjectName", 64}, {120, "Caption", 2000},
  };
  const Bytes head("\xAA\x01\x00\x00\x00\x00\x01\x00\x00", 9);
  // Writes the 16-bit length high byte first. For Caption at 2000 the two bytes are 7 and 208,
  // since 7 * 256 + 208 = 2000.
  auto file_with = [&](uint8_t dataset, size_t length) {
    Bytes bytes = head + "\x1C\x02" + static_cast<char>(dataset) + static_cast<char>(length >> 8) +
                  static_cast<char>(length & 0xFF) + Bytes(length, 'v');
    return plat::TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  };
  for (const Case& c : cases) {
    TFileInfo info;
    plat::TMemoryStream fits = file_with(c.dataset, c.limit);
    EXPECT_NO_THROW(info.LoadFromStream(fits)) << c.name;
    EXPECT_TRUE(info.HasFileInfo) << c.name;
    // City is set after the accepted load, so its survival proves that the refused load changed
    // nothing.
    info.City = "Oslo";
    plat::TMemoryStream too_long = file_with(c.dataset, c.limit + 1);
    try {
      info.LoadFromStream(too_long);
      ADD_FAILURE() << c.name;
    } catch (const EJPEG& e) {
      const std::string_view text = e.what();
      EXPECT_TRUE(text.starts_with("Invalid File Info. ")) << text;
      EXPECT_NE(text.find(std::string("The ") + c.name + " value"), std::string_view::npos) << text;
      EXPECT_NE(text.find("at most " + std::to_string(c.limit) + " bytes"), std::string_view::npos)
          << text;
    }
    EXPECT_EQ(info.City, "Oslo") << c.name;
  }
}

// What the info file is saved with, its load takes: a value longer than its dataset takes, or
// text the file's Windows-1252 cannot hold, is refused by the field's name and nothing is
// written.
TEST(FileInfo, InfoFileSaveRefusesWhatItsLoadWouldRefuse) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this function pointer, so each case can set its own fields.
    void (*fill)(TFileInfo&);
    const char* said;
  };
  const Case cases[] = {
      {"Category", [](TFileInfo& i) { i.Category = "ABCD"; }, "at most 3 bytes"},
      {"ObjectCycle", [](TFileInfo& i) { i.ObjectCycle = "aa"; }, "at most 1 bytes"},
      {"Caption", [](TFileInfo& i) { i.Caption = Bytes(2001, 'c'); }, "at most 2000 bytes"},
      {"Keywords",
       [](TFileInfo& i) {
         i.Keywords = {"k", Bytes(65, 'k')};
       },
       "at most 64 bytes"},
      {"SupplementalCategories", [](TFileInfo& i) { i.SuppCat = {Bytes(33, 's')}; },
       "at most 32 bytes"},
      {"City",
       [](TFileInfo& i) {
         // StoredForm of text that Windows-1252 cannot hold should produce a value the info file
         // refuses, and the message must quote that text.
         i.City = i.StoredForm("\u65E5\u672C");
         i.Caption = "x";
       },
       "\"\u65E5\u672C\""},
      {"Keywords", [](TFileInfo& i) { i.Keywords = {i.StoredForm("W\u0105s")}; }, "\"\u0105\""},
  };
  for (const Case& c : cases) {
    TFileInfo info;
    c.fill(info);
    plat::TMemoryStream file;
    try {
      info.SaveToStream(file);
      ADD_FAILURE() << c.name << " saved";
      // This runs only if the save wrongly succeeded; it then checks that the load at least
      // accepts what was written.
      plat::TMemoryStream written(file.Bytes());
      TFileInfo back;
      EXPECT_NO_THROW(back.LoadFromStream(written)) << c.name;
    } catch (const EJPEG& e) {
      const std::string_view text = e.what();
      EXPECT_TRUE(text.starts_with(std::string("The ") + c.name + " value")) << text;
      EXPECT_NE(text.find(c.said), std::string_view::npos) << text;
      // A refused save must leave the stream empty, with no partial header or datasets.
      EXPECT_EQ(file.Size(), 0) << c.name;
    }
  }
}

// Text Windows-1252 holds stays in it; other text turns the whole block to UTF-8 and the
// envelope's character set says so ahead of record 2; the reader honours it and keeps a block
// without it in Windows-1252.
TEST(FileInfo, TextsKeepOneCharacterSetPerBlock) {
  TFileInfo info;
  // Text that Windows-1252 can hold is stored as single bytes, so Utf8 stays false and no record-1
  // dataset is written.
  info.Keywords = {info.StoredForm("Grand-m\u00E8re")};
  EXPECT_FALSE(info.Utf8);
  EXPECT_EQ(info.Keywords[0], "Grand-m\xE8re");
  EXPECT_EQ(info.ToSegment().APP13Bytes().find("\x1C\x01"), Bytes::npos);
  // One keyword outside Windows-1252 switches the whole block to UTF-8, and the keyword already
  // stored is converted too, as the next expectation shows.
  info.Keywords.push_back(info.StoredForm("uro \u65E5\u672C"));
  EXPECT_TRUE(info.Utf8);
  EXPECT_EQ(info.Keywords, (std::vector<std::string>{"Grand-m\u00E8re", "uro \u65E5\u672C"}));
  const Bytes app13 = info.ToSegment().APP13Bytes();
  // The eight bytes are the record-1 character-set dataset; it must come before the first record-2
  // dataset.
  const size_t envelope = app13.find(Bytes("\x1C\x01\x5A\x00\x03\x1B%G", 8));
  ASSERT_NE(envelope, Bytes::npos);
  EXPECT_LT(envelope, app13.find("\x1C\x02"));
  TApp14Segment container;
  // As in the round-trip test, the first four bytes of the APP13 output are skipped before
  // loading.
  container.LoadFromAPP13(
      std::span(reinterpret_cast<const uint8_t*>(app13.data()) + 4, app13.size() - 4));
  TFileInfo back;
  back.FromSegment(container);
  EXPECT_TRUE(back.Utf8);
  EXPECT_EQ(back.Keywords, info.Keywords);
  // Utf8Of gives the UTF-8 form of a stored value; here it matches the text the keyword was given.
  EXPECT_EQ(back.Utf8Of(back.Keywords[0]), "Grand-m\u00E8re");
  // A Windows-1252 block read after a UTF-8 one joins the fields' UTF-8.
  TApp14Segment latin;
  latin.Blocks.push_back(IptcBlock({{90, "Z\xFCrich"}}));
  // The same object, already in UTF-8, reads a block without the character-set dataset; that text
  // is taken as Windows-1252 and converted into the fields' UTF-8.
  back.FromSegment(latin);
  EXPECT_EQ(back.City, "Z\u00FCrich");
}

}  // namespace
}  // namespace pictavo
