/*
 * Maps the IPTC record 2 datasets of a Photoshop resource segment onto TFileInfo's fields and
 * back, and reads and writes the same fields as a standalone file-info file. Two tables, kTexts
 * and kDates, drive every pass: FromSegment fills fields from datasets, BuildSegment turns fields
 * into datasets, ConvertTexts and InWindows1252 recode the texts, and the size limits come from
 * them. Texts are held either as Windows-1252 or as UTF-8, per the Utf8 flag, and a record
 * switches to UTF-8 as a whole once any text needs it. When an image's record was read, Records
 * and RecordsAsRead keep its raw datasets and the fields' rendering at read time, so a write can
 * merge changed fields with datasets the fields do not model. A file-info file is parsed into a
 * fresh object and taken over only when it parses whole.
 */
#include "control/formats/jpeg/file_info.h"

#include <array>
#include <cstdio>
#include <utility>

#include "control/formats/jpeg/be_stream.h"
#include "control/formats/jpeg/jpeg_errors.h"
#include "platform/base/datetime.h"
#include "platform/base/iptc_datasets.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace pictavo {

namespace {

using F = TFileInfo;
// FirstWins: the first non-empty value of a repeated dataset fills the field and later ones are
// dropped; LastWins: each later value, empty or not, overwrites it.
constexpr TTextRule kFirst = TTextRule::FirstWins;
constexpr TTextRule kLast = TTextRule::LastWins;

// Columns: name used in messages, member, IPTC dataset number, rule for repeats, and most bytes
// the dataset takes. The order here is the order BuildSegment writes datasets in, and every slot
// must hold an entry, since each pass dereferences each member pointer.
constexpr std::array<TFileInfoText, kFileInfoTextCount> kTexts = {{
    {"Caption", &F::Caption, 120, kFirst, 2000},
    {"CaptionWriter", &F::CaptionWriter, 122, kFirst, 32},
    {"Headline", &F::Headline, 105, kFirst, 256},
    {"SpecialInstructions", &F::SpecialInstructions, 40, kFirst, 256},
    {"ObjectName", &F::ObjectName, 5, kFirst, 64},
    {"City", &F::City, 90, kFirst, 32},
    {"ProvinceState", &F::ProvinceState, 95, kFirst, 32},
    {"CountryName", &F::CountryName, 101, kFirst, 64},
    {"Category", &F::Category, 15, kFirst, 3},
    {"Byline", &F::Byline, 80, kFirst, 32},
    {"BylineTitle", &F::BylineTitle, 85, kFirst, 32},
    {"Credit", &F::Credit, 110, kFirst, 32},
    {"Source", &F::Source, 115, kFirst, 32},
    {"OTR", &F::OTR, 103, kFirst, 32},
    {"CopyrightNotice", &F::CopyrightNotice, 116, kFirst, 128},
    {"EditStatus", &F::EditStatus, 7, kLast, 64},
    {"FixtureIdentifier", &F::FixtureIdentifier, 22, kLast, 32},
    {"ReferenceService", &F::ReferenceService, 45, kLast, 10},
    {"ReferenceNumber", &F::ReferenceNumber, 50, kLast, 8},
    {"OriginatingProgram", &F::OriginatingProgram, 65, kLast, 32},
    {"ProgramVersion", &F::ProgramVersion, 70, kLast, 10},
    {"ObjectCycle", &F::ObjectCycle, 75, kLast, 1},
    {"Sublocation", &F::Sublocation, 92, kLast, 32},
    {"CountryCode", &F::CountryCode, 100, kLast, 3},
    {"LocalCaption", &F::LocalCaption, 121, kLast, 256},
    {"CustomField1", &F::CustomField1, 200, kLast, kMaxDataSetSize},
    {"CustomField2", &F::CustomField2, 201, kLast, kMaxDataSetSize},
    {"CustomField3", &F::CustomField3, 202, kLast, kMaxDataSetSize},
    {"CustomField4", &F::CustomField4, 203, kLast, kMaxDataSetSize},
    {"CustomField5", &F::CustomField5, 204, kLast, kMaxDataSetSize},
    {"CustomField6", &F::CustomField6, 205, kLast, kMaxDataSetSize},
    {"CustomField7", &F::CustomField7, 206, kLast, kMaxDataSetSize},
    {"CustomField8", &F::CustomField8, 207, kLast, kMaxDataSetSize},
    {"CustomField9", &F::CustomField9, 208, kLast, kMaxDataSetSize},
    {"CustomField10", &F::CustomField10, 209, kLast, kMaxDataSetSize},
    {"CustomField11", &F::CustomField11, 210, kLast, kMaxDataSetSize},
    {"CustomField12", &F::CustomField12, 211, kLast, kMaxDataSetSize},
    {"CustomField13", &F::CustomField13, 212, kLast, kMaxDataSetSize},
    {"CustomField14", &F::CustomField14, 213, kLast, kMaxDataSetSize},
    {"CustomField15", &F::CustomField15, 214, kLast, kMaxDataSetSize},
    {"CustomField16", &F::CustomField16, 215, kLast, kMaxDataSetSize},
    {"CustomField17", &F::CustomField17, 216, kLast, kMaxDataSetSize},
    {"CustomField18", &F::CustomField18, 217, kLast, kMaxDataSetSize},
    {"CustomField19", &F::CustomField19, 218, kLast, kMaxDataSetSize},
    {"CustomField20", &F::CustomField20, 219, kLast, kMaxDataSetSize},
    {"ImageNotes", &F::ImageNotes, 230, kLast, kMaxDataSetSize},
}};

// Every TimeOfDay entry names a Zone member: BuildSegment dereferences Zone for each time, and
// ClearFields and LoadFromStream carry zones over.
constexpr std::array<TFileInfoDate, 5> kDates = {{
    {"DateCreated", &F::DateCreated, 55, TDateKind::Date, nullptr},
    {"DateReleased", &F::DateReleased, 30, TDateKind::Date, nullptr},
    {"TimeCreated", &F::TimeCreated, 60, TDateKind::TimeOfDay, &F::TimeCreatedZone},
    {"TimeReleased", &F::TimeReleased, 35, TDateKind::TimeOfDay, &F::TimeReleasedZone},
    {"ReferenceDate", &F::ReferenceDate, 47, TDateKind::Date, nullptr},
}};

// ReadInfoFile refuses a file that does not begin with these two bytes.
constexpr uint8_t kInfoFileMagic0 = 0xAA;
constexpr uint8_t kInfoFileMagic1 = 0x01;
constexpr size_t kInfoFileMinimum = 9;

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Year without leading zeros, then month and day as two digits each.
std::string DateText(double value) {
  plat::DateParts parts = plat::DecodeDateTime(value);
  // For 7 March 2024 this gives "20240307".
  return std::to_string(parts.year) + TwoDigits(parts.month) + TwoDigits(parts.day);
}

// An image file's IPTC time is HHMMSS and the offset from UTC, eleven characters: a time read
// or given without an offset is written as UTC there. A file-info file keeps such a time
// without one, as it was given.
std::string TimeText(double value, const std::string& zone, bool offset_required) {
  plat::DateParts parts = plat::DecodeDateTime(value);
  const std::string time =
      TwoDigits(parts.hour) + TwoDigits(parts.minute) + TwoDigits(parts.second);
  // With zone "+0100", 14:05:09 gives "140509+0100"; without a zone it gives "140509+0000" for an
  // image file and "140509" for a file-info file.
  if (!zone.empty()) return time + zone;
  return offset_required ? time + "+0000" : time;
}

// The digits at [first, first + count) of a text; false when they are not all there or no number.
bool NumberAt(std::string_view text, size_t first, size_t count, int& value) {
  // The first < size test turns a part that is missing altogether into false rather than an empty
  // substring.
  return first < text.size() && plat::TryStrToInt(text.substr(first, count), value);
}

// CCYYMMDD; 0 when the text does not form a valid date.
double ParseDateText(std::string_view text) {
  plat::DateParts parts;
  plat::TDateTime date = 0;
  if (!NumberAt(text, 0, 4, parts.year) || !NumberAt(text, 4, 2, parts.month) ||
      !NumberAt(text, 6, 2, parts.day) || !plat::TryEncodeDateTime(parts, date))
    return 0;
  return date;
}

// The time of day of the standard HHMMSS+-HHMM (its offset is read apart), or of HH:MM:SS as
// earlier versions wrote it.
double ParseTimeText(std::string_view text) {
  // A colon at index 2 marks the older form: "14:05:09" is read at 0, 3 and 6, "140509+0100" at 0,
  // 2 and 4; an offset is never part of the value.
  size_t step = text.size() > 2 && text[2] == ':' ? 3 : 2;
  plat::DateParts parts;
  plat::TDateTime time = 0;
  if (!NumberAt(text, 0, 2, parts.hour) || !NumberAt(text, step, 2, parts.minute) ||
      !NumberAt(text, 2 * step, 2, parts.second) || !plat::TryEncodeDateTime(parts, time))
    return 0;
  return time;
}

// The offset of a time in the standard form HHMMSS+-HHMM ("+0100"); empty for any other text.
std::string ZoneOfTimeText(std::string_view text) {
  constexpr size_t kTime = 6, kZone = 5;
  // Eleven characters with a sign at index 6 and four digits after it: "140509+0100" gives
  // "+0100", while "14:05:09" and "140509" give empty.
  if (text.size() != kTime + kZone || (text[kTime] != '+' && text[kTime] != '-')) return {};
  for (char c : text.substr(kTime + 1))
    if (c < '0' || c > '9') return {};
  return std::string(text.substr(kTime));
}

// Linear search of kTexts; null for a dataset no text field takes.
const TFileInfoText* TextOfDataSet(uint8_t number) {
  for (const TFileInfoText& text : kTexts)
    if (text.DataSet == number) return &text;
  return nullptr;
}

// The field a text dataset fills and the longest value it takes; no name for other datasets.
struct TDataSetLimit {
  const char* Name = nullptr;
  size_t MaxBytes = 0;
};

// Keywords and supplemental categories repeat, so they carry their own per-value limits instead of
// a table entry.
TDataSetLimit LimitOfDataSet(uint8_t number) {
  if (const TFileInfoText* text = TextOfDataSet(number)) return {text->Name, text->MaxBytes};
  if (number == kKeywordsDataSet) return {"Keywords", kMaxKeywordBytes};
  if (number == kSuppCatDataSet) return {"SupplementalCategories", kMaxSuppCatBytes};
  return {};
}

const TFileInfoDate* DateOfDataSet(uint8_t number) {
  for (const TFileInfoDate& date : kDates)
    if (date.DataSet == number) return &date;
  return nullptr;
}

// A value of the record as long as its dataset takes; raises EJPEG naming the field otherwise.
void RequireWithinLimit(const TSegmentData& set) {
  // Datasets with no name here, dates, urgency and the record version among them, pass unchecked.
  const TDataSetLimit limit = LimitOfDataSet(set.DataSet);
  if (limit.Name && set.Value.size() > limit.MaxBytes)
    throw EJPEG(std::string("The ") + limit.Name + " value is " + std::to_string(set.Value.size()) +
                " bytes long; " + limit.Name + " takes at most " + std::to_string(limit.MaxBytes) +
                " bytes.");
}

// Raises EJPEG naming the field when a UTF-8 text has characters Windows-1252 lacks.
void RequireWindows1252(const char* name, const std::string& utf8) {
  // Every character Windows-1252 lacks is gathered and quoted in the message, not only the first.
  const std::u16string outside = plat::CharactersOutsideAnsi(plat::Utf8ToUtf16(utf8));
  if (!outside.empty())
    throw EJPEG(std::string("The ") + name + " value holds \"" + plat::Utf16ToUtf8(outside) +
                "\", which a file-info file cannot store: it keeps Windows-1252 text.");
}

// Plain functions of the signature ConvertTexts takes, so they can be passed as its convert
// pointer.
std::string AnsiToUtf8(std::string_view ansi) {
  return plat::AnsiToUtf8(ansi);
}
std::string Utf8ToAnsi(std::string_view utf8) {
  return plat::Utf8ToAnsi(utf8);
}

}  // namespace

std::span<const TFileInfoText> FileInfoTexts() {
  return kTexts;
}
std::span<const TFileInfoDate> FileInfoDates() {
  return kDates;
}

std::string TFileInfo::Utf8Of(const std::string& stored) const {
  // Stored texts are Windows-1252 unless Utf8 is set, so callers read them through this.
  return Utf8 ? stored : AnsiToUtf8(stored);
}

std::string TFileInfo::StoredForm(const std::string& utf8) {
  if (Utf8) return utf8;
  // While the record is still Windows-1252, a text that fits stays in it; one that does not
  // switches every stored text to UTF-8 first, so the record never mixes encodings. The caller
  // must store the returned value after this call, since the switch rewrites the fields.
  if (plat::CharactersOutsideAnsi(plat::Utf8ToUtf16(utf8)).empty()) return Utf8ToAnsi(utf8);
  ConvertTexts(AnsiToUtf8);
  Utf8 = true;
  return utf8;
}

void TFileInfo::ConvertTexts(std::string (*convert)(std::string_view)) {
  // Only texts, keywords and supplemental categories are recoded; RecordVersion and ImageURL stay
  // as they are.
  for (const TFileInfoText& text : kTexts) this->*(text.Field) = convert(this->*(text.Field));
  for (std::string& keyword : Keywords) keyword = convert(keyword);
  for (std::string& category : SuppCat) category = convert(category);
}

void TFileInfo::ClearFields() {
  // Resets every field but the record version, the raw records with their rendering at read time,
  // and the time zones, so a later write still merges with the image's datasets and keeps the
  // offsets.
  TFileInfo cleared;
  cleared.RecordVersion = RecordVersion;
  cleared.Records = Records;
  cleared.RecordsAsRead = RecordsAsRead;
  for (const TFileInfoDate& date : kDates)
    if (date.Zone) cleared.*(date.Zone) = this->*(date.Zone);
  *this = std::move(cleared);
}

void TFileInfo::FromSegment(const TApp14Segment& container) {
  for (const TBIMSegment& block : container.Blocks) {
    // An IPTC block without datasets ends the read at once: blocks after it are not looked at and
    // RecordsAsRead is not set.
    if (block.ID() == kIptcResourceID && block.DataSets.empty()) return;
    const bool block_utf8 = block.CodedCharacterSet == kUtf8CharacterSet;
    // A UTF-8 block turns the whole record to UTF-8 before its values land, so fields already
    // filled from Windows-1252 blocks are recoded too.
    if (block_utf8 && !Utf8) {
      ConvertTexts(AnsiToUtf8);
      Utf8 = true;
    }
    auto text_of = [&](const std::string& value) {
      // A Windows-1252 value is converted only once the record is UTF-8; otherwise it stays as
      // stored, matching the other fields.
      return Utf8 && !block_utf8 ? AnsiToUtf8(value) : value;
    };
    for (const TSegmentData& set : block.DataSets) {
      if (const TFileInfoText* text = TextOfDataSet(set.DataSet)) {
        std::string& field = this->*(text->Field);
        // An empty field counts as unset, so an empty first value leaves a FirstWins field open to
        // a later dataset, and a FirstWins field already filled before this call keeps its value.
        if (text->Rule == TTextRule::LastWins || field.empty()) field = text_of(set.Value);
      } else if (const TFileInfoDate* date = DateOfDataSet(set.DataSet)) {
        // A date or time that does not parse becomes 0, which BuildSegment leaves out.
        this->*(date->Field) =
            date->Kind == TDateKind::Date ? ParseDateText(set.Value) : ParseTimeText(set.Value);
        if (date->Zone) this->*(date->Zone) = ZoneOfTimeText(set.Value);
      } else if (set.DataSet == kRecordVersionDataSet) {
        RecordVersion = set.Value;
      } else if (set.DataSet == kKeywordsDataSet) {
        Keywords.push_back(text_of(set.Value));
      } else if (set.DataSet == kSuppCatDataSet) {
        SuppCat.push_back(text_of(set.Value));
      } else if (set.DataSet == kUrgencyDataSet) {
        int64_t urgency = 0;
        // Only the low byte is kept: "261" gives 5; text that is no number gives 0, which is not
        // written back.
        Urgency =
            plat::TryStrToInt64(set.Value, urgency) ? static_cast<uint8_t>(urgency & 0xFF) : 0;
      }
    }
    if (block.ID() == kCopyrightFlagResourceID)
      CopyrightFlag = !block.Data.empty() && block.Data[0] == 1;
    else if (block.ID() == kImageURLResourceID)
      ImageURL = block.Data;
    else if (block.ID() == kIptcResourceID && Records.empty())
      Records = block.Records;
  }
  // Snapshot of how the fields render just after reading, which BuildSegment hands to the merge
  // alongside their rendering at write time.
  if (!Records.empty()) RecordsAsRead = OwnDataSets();
}

TApp14Segment TFileInfo::BuildSegment(TSegmentForm form) const {
  const bool image_file = form == TSegmentForm::ImageFile;
  TApp14Segment container;
  container.Header = "Photoshop 3.0";
  TBIMSegment& iptc = container.AddBlock();
  iptc.IDHigh = kIptcResourceID >> 8;
  iptc.IDLow = kIptcResourceID & 0xFF;
  iptc.Name = "Caption";
  // Only a UTF-8 record states its coded character set; a Windows-1252 one states none.
  if (Utf8) iptc.CodedCharacterSet = kUtf8CharacterSet;
  auto add = [&iptc](uint8_t number, std::string value) {
    TSegmentData& set = iptc.AddDataSet();
    set.DataSet = number;
    set.Value = std::move(value);
  };
  // The record version is always the first dataset, written even when empty.
  add(kRecordVersionDataSet, RecordVersion);
  for (const TFileInfoText& text : kTexts)
    if (!(this->*(text.Field)).empty()) add(text.DataSet, this->*(text.Field));
  for (const TFileInfoDate& date : kDates) {
    double value = this->*(date.Field);
    if (value == 0) continue;
    // Each time passes its zone, which kDates guarantees for every TimeOfDay entry.
    add(date.DataSet, date.Kind == TDateKind::Date
                          ? DateText(value)
                          : TimeText(value, this->*(date.Zone), image_file));
  }
  for (const std::string& keyword : Keywords)
    if (!keyword.empty()) add(kKeywordsDataSet, keyword);
  for (const std::string& category : SuppCat)
    if (!category.empty()) add(kSuppCatDataSet, category);
  if (Urgency != 0) add(kUrgencyDataSet, std::to_string(Urgency));
  if (image_file && !Records.empty()) {
    // MergedIptcDataSets gets the raw records as read, the fields' rendering at read time and
    // their rendering now; only image files carry the datasets the fields do not model.
    const std::vector<uint8_t> merged = plat::MergedIptcDataSets(
        AsBytes(Records), AsBytes(RecordsAsRead), AsBytes(iptc.DataSetBytes()));
    iptc.Records.assign(merged.begin(), merged.end());
  }
  if (image_file && !ImageURL.empty()) {
    TBIMSegment& url = container.AddBlock();
    url.IDHigh = kImageURLResourceID >> 8;
    url.IDLow = kImageURLResourceID & 0xFF;
    url.Name = "Image URL";
    url.Data = ImageURL;
  }
  if (image_file && CopyrightFlag) {
    TBIMSegment& flag = container.AddBlock();
    flag.IDHigh = kCopyrightFlagResourceID >> 8;
    flag.IDLow = kCopyrightFlagResourceID & 0xFF;
    flag.Name = "Copyright Flag";
    flag.Data = std::string(1, '\x01');
  }
  return container;
}

TApp14Segment TFileInfo::ToSegment() const {
  return BuildSegment(TSegmentForm::ImageFile);
}

std::string TFileInfo::OwnDataSets() const {
  TFileInfo own = *this;
  // Records is cleared so ToSegment skips the merge and the bytes hold only what the fields
  // produce; the IPTC block is always the first block built.
  own.Records.clear();
  return own.ToSegment().Blocks.front().DataSetBytes();
}

// Throws at the first field whose text Windows-1252 cannot hold; the object itself is never
// changed.
TFileInfo TFileInfo::InWindows1252() const {
  TFileInfo copy = *this;
  if (!Utf8) return copy;
  for (const TFileInfoText& text : kTexts) RequireWindows1252(text.Name, this->*(text.Field));
  for (const std::string& keyword : Keywords) RequireWindows1252("Keywords", keyword);
  for (const std::string& category : SuppCat)
    RequireWindows1252("SupplementalCategories", category);
  copy.ConvertTexts(Utf8ToAnsi);
  copy.Utf8 = false;
  return copy;
}

void TFileInfo::SaveToStream(plat::TStream& stream) const {
  // The count byte holds the URL length plus one, so 254 characters give 255, the most a byte
  // holds.
  if (ImageURL.size() > kMaxInfoFileURL)
    throw EJPEG("The image URL is longer than 254 characters.");
  // The IPTC block alone, datasets without the block header and pad; every value within what
  // the loader takes.
  TBIMSegment iptc = InWindows1252().BuildSegment(TSegmentForm::InfoFile).Blocks.front();
  // Checked after the recoding, so the limits count Windows-1252 bytes, as the loader does.
  for (const TSegmentData& set : iptc.DataSets) RequireWithinLimit(set);
  std::string out;
  out += static_cast<char>(kInfoFileMagic0);
  out += static_cast<char>(kInfoFileMagic1);
  out += static_cast<char>(CopyrightFlag ? 1 : 0);
  // Bytes 3 to 5 are zero; byte 6 is read back as the count n, and the reader takes n - 1
  // characters.
  out.append(3, '\0');
  out += static_cast<char>(ImageURL.size() + 1);
  // Each URL character becomes two bytes with the zero byte first, which the reader's word reads
  // back as the character: "ab" becomes 00 61 00 62.
  for (char c : ImageURL) {
    out += '\0';
    out += c;
  }
  // Two zero bytes end the URL; the reader refuses a file without them.
  out.append(2, '\0');
  std::string block;
  iptc.AppendTo(block);
  // Skips the resource header AppendTo wrote: signature and ID (6 bytes), the name's length byte
  // and text padded to an even total, and the 4-byte size. For "Caption", 7 characters, that is 4
  // + 2 + 1 + 7 + 0 + 4 = 18 bytes.
  size_t header = 4 + 2 + 1 + iptc.Name.size() + (iptc.Name.size() % 2 == 0 ? 1 : 0) + 4;
  out.append(block, header, iptc.DataSize());
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void TFileInfo::SaveToFile(const std::string& path) const {
  plat::WriteFileReplacing(path, [this](plat::TStream& stream) { SaveToStream(stream); });
}

void TFileInfo::LoadFromStream(plat::TStream& stream) {
  std::vector<uint8_t> bytes = stream.ReadRest();
  // The fields are replaced only by a file read to its end: a damaged one leaves them as they were.
  TFileInfo read;
  read.ReadInfoFile(bytes);
  // Zones the file lacks keep their current values, since a file-info file may hold times without
  // an offset; the raw records stay the image's, as the file never carries them.
  for (const TFileInfoDate& date : kDates)
    if (date.Zone && (read.*(date.Zone)).empty()) read.*(date.Zone) = this->*(date.Zone);
  read.Records = Records;
  read.RecordsAsRead = RecordsAsRead;
  *this = std::move(read);
}

namespace {

[[noreturn]] void Invalid(const std::string& why) {
  throw EJPEG("Invalid File Info. " + why);
}

// Reads `what` at the cursor, or says which part of the file ends early.
template <class Read>
auto Within(Read read, const char* what) {
  try {
    // Cursor reads past the end throw plat::Exception; this turns that into an EJPEG naming the
    // part cut short.
    return read();
  } catch (const plat::Exception&) {
    Invalid(std::string("The file ends inside ") + what + ".");
  }
}

}  // namespace

// Every byte must belong to the layout: a file that does not parse whole is refused rather than
// read as far as it happens to make sense, so random bytes never reach an image.
void TFileInfo::ReadInfoFile(const std::vector<uint8_t>& bytes) {
  // Anything shorter cannot hold the fixed header and terminator.
  if (bytes.size() < kInfoFileMinimum)
    Invalid("The file is shorter than " + std::to_string(kInfoFileMinimum) + " bytes.");
  if (bytes[0] != kInfoFileMagic0 || bytes[1] != kInfoFileMagic1)
    Invalid("The file does not begin with the bytes AA 01.");
  plat::TByteCursor cursor = JpegCursor(bytes);
  cursor.Seek(2);
  // Only a byte of 1 sets the flag; bytes 3 to 5 are skipped unread.
  CopyrightFlag = cursor.Byte() == 1;
  cursor.Seek(6);
  const uint8_t n = cursor.Byte();
  // n counts the characters plus one, so n = 1 and n = 0 both mean no URL.
  for (int i = 1; i < n; ++i) {
    const uint16_t pair = Within([&] { return cursor.Word(); }, "the image URL");
    if (pair > 0xFF) Invalid("The image URL holds a character outside 8 bits.");
    ImageURL += static_cast<char>(pair);
  }
  if (Within([&] { return cursor.Word(); }, "the image URL") != 0)
    Invalid("The image URL is not followed by two zero bytes.");
  // A file with no datasets returns here without calling FromSegment, and HasFileInfo stays unset.
  if (cursor.AtEnd()) return;
  TApp14Segment container;
  TBIMSegment& iptc = container.AddBlock();
  iptc.IDHigh = kIptcResourceID >> 8;
  iptc.IDLow = kIptcResourceID & 0xFF;
  while (!cursor.AtEnd()) {
    const size_t at = cursor.Position();
    // Each dataset is the tag, the record number, the dataset number, a two-byte length and the
    // value.
    const auto header = Within([&] { return cursor.Bytes(3); }, "an IPTC dataset's header");
    if (header[0] != kIptcTag || header[1] != kRecord2)
      Invalid("Byte " + std::to_string(at) + " does not begin an IPTC dataset of record 2.");
    const uint16_t length = Within([&] { return cursor.Word(); }, "an IPTC dataset's header");
    // The top bit marks an extended dataset, whose length this file cannot carry.
    if (length & 0x8000)
      Invalid("The IPTC dataset at byte " + std::to_string(at) + " has an extended length.");
    // Sizes are checked before the value is read, against the same limits SaveToStream enforces.
    const TDataSetLimit limit = LimitOfDataSet(header[2]);
    if (limit.Name && length > limit.MaxBytes)
      Invalid(std::string("The ") + limit.Name + " value at byte " + std::to_string(at) + " is " +
              std::to_string(length) + " bytes long; " + limit.Name + " takes at most " +
              std::to_string(limit.MaxBytes) + " bytes.");
    TSegmentData& set = iptc.AddDataSet();
    set.DataSet = header[2];
    set.Value = Within([&] { return cursor.Text(length); }, "an IPTC dataset");
  }
  // The datasets pass through the same mapping as an image's record, read as a Windows-1252 block
  // since none states a character set.
  FromSegment(container);
  HasFileInfo = true;
}
void TFileInfo::LoadFromFile(const std::string& path) {
  // A missing file raises its own message before any read is tried.
  if (!plat::FileExists(path)) throw EJPEG("Info file not found.");
  plat::TMemoryStream stream(plat::ReadWholeFile(path));
  LoadFromStream(stream);
}

}  // namespace pictavo
