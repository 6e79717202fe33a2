#pragma once
// The IPTC file info an image carries, its mapping onto IPTC record-2 datasets and Photoshop
// resource blocks, and the file-info file (.ffo) the control saves and loads on request.
// Texts are held as the IPTC block stores them: Windows-1252, or UTF-8 when the block names that
// character set in its envelope (1:90); dates are DATE values (0 = not set). A time keeps the
// offset from UTC it was read with and the record keeps its version, which a DATE or the fields
// alone cannot carry.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "control/formats/jpeg/photoshop_resources.h"
#include "platform/base/streams.h"

namespace pictavo {

class TFileInfo {
 public:
  bool HasFileInfo = false;
  // The texts (not the URL, which has a block of its own) are UTF-8 rather than Windows-1252.
  bool Utf8 = false;
  std::string Caption, CaptionWriter, Headline, SpecialInstructions, ObjectName;
  double DateCreated = 0;
  std::string City, ProvinceState, CountryName, Category;
  uint8_t Urgency = 0;
  std::string Byline, BylineTitle, Credit, Source, OTR, CopyrightNotice;
  bool CopyrightFlag = false;
  std::string ImageURL;
  std::vector<std::string> Keywords;
  std::vector<std::string> SuppCat;
  double TimeCreated = 0, DateReleased = 0, TimeReleased = 0;
  // The offset from UTC each time was read with ("+0100"), empty when none was given. A time set
  // through the control keeps its field's offset.
  std::string TimeCreatedZone, TimeReleasedZone;
  // The value of the record version dataset (2:0) as read; a new record is version 2.
  std::string RecordVersion = std::string("\x00\x02", 2);
  std::string EditStatus, FixtureIdentifier, ReferenceService;
  double ReferenceDate = 0;
  std::string ReferenceNumber, OriginatingProgram, ProgramVersion, ObjectCycle, Sublocation,
      CountryCode, LocalCaption;
  std::string CustomField1, CustomField2, CustomField3, CustomField4, CustomField5, CustomField6,
      CustomField7, CustomField8, CustomField9, CustomField10, CustomField11, CustomField12,
      CustomField13, CustomField14, CustomField15, CustomField16, CustomField17, CustomField18,
      CustomField19, CustomField20;
  std::string ImageNotes;
  // The datasets of the IPTC block the fields were read from, as it held them (other records,
  // numbers the fields do not model, a time's own form), and the datasets the fields gave when
  // read: a new file gets what the fields leave as read as the block held it, as a write-back
  // keeps it in the file. Empty when no block was read.
  std::string Records, RecordsAsRead;

  void CopyFrom(const TFileInfo& source) { *this = source; }
  // Back to the state of a new object.
  void Clear() { *this = TFileInfo(); }
  // Every field and list back to the state of a new object, as the control's clear has it; the
  // record version, the times' offsets and the datasets read stay, as they tell the form of the
  // image's record and hold what the fields do not model.
  void ClearFields();

  // A text of the fields as UTF-8.
  std::string Utf8Of(const std::string& stored) const;
  // A UTF-8 text in the fields' encoding. Text that Windows-1252 cannot hold turns every text
  // of the fields to UTF-8 first, so that the block stays in one character set.
  std::string StoredForm(const std::string& utf8);

  // Fills the fields from a resource container; does not clear first.
  void FromSegment(const TApp14Segment& container);
  // A new container built from the fields: the IPTC block, then the URL and copyright blocks.
  // The IPTC block holds the datasets read merged with the fields' (plat::MergedIptcDataSets).
  TApp14Segment ToSegment() const;
  // The IPTC datasets the fields give alone, in file form.
  std::string OwnDataSets() const;

  // The file-info file, whose texts are Windows-1252: its datasets replace the fields alone (the
  // datasets read stay). A time it gives without an offset keeps the one its field held: the offset
  // of the image the file info is loaded into. Loading raises EJPEG "Info file not found." for a
  // missing file and "Invalid File Info." for one it cannot read or whose value is longer than its
  // dataset takes (the message names the field and its limit); saving raises EJPEG and writes
  // nothing when the URL is longer than the file's one-byte length field allows, a value is longer
  // than its dataset takes or a text holds characters outside Windows-1252 (the messages name the
  // field).
  void LoadFromFile(const std::string& path);
  void LoadFromStream(plat::TStream& stream);
  void SaveToFile(const std::string& path) const;
  void SaveToStream(plat::TStream& stream) const;

 private:
  // An image file's IPTC block is followed by the URL and copyright blocks, and its times have
  // the form HHMMSS+-HHMM; a file-info file's block stands alone and keeps a time without an
  // offset as it was given.
  enum class TSegmentForm { ImageFile, InfoFile };
  TApp14Segment BuildSegment(TSegmentForm form) const;
  void ConvertTexts(std::string (*convert)(std::string_view));
  // The fields with every text in Windows-1252; raises EJPEG for a text that cannot be.
  TFileInfo InWindows1252() const;
  // Fills the cleared fields from a whole file-info file; raises plat::Exception past its end.
  void ReadInfoFile(const std::vector<uint8_t>& bytes);
};

// The field lists that drive the reader, the writer, the control's members and the tests.
enum class TTextRule { FirstWins, LastWins };

struct TFileInfoText {
  const char* Name;
  std::string TFileInfo::*Field;
  uint8_t DataSet;
  TTextRule Rule;
  // Longest value the dataset takes (the IPTC limit; the largest standard dataset for the
  // custom fields and notes, which have none).
  size_t MaxBytes;
};

enum class TDateKind { Date, TimeOfDay };

struct TFileInfoDate {
  const char* Name;
  double TFileInfo::*Field;
  uint8_t DataSet;
  TDateKind Kind;
  std::string TFileInfo::*Zone;  // the time's offset from UTC; null for a date
};

// The 46 texts kept in IPTC datasets, in the order the writer emits them (ImageURL, the 47th
// text, lives in a resource block of its own).
constexpr size_t kFileInfoTextCount = 46;
std::span<const TFileInfoText> FileInfoTexts();
// The five dates and times, in the order the writer emits them.
std::span<const TFileInfoDate> FileInfoDates();

constexpr uint8_t kKeywordsDataSet = 25;
constexpr uint8_t kSuppCatDataSet = 20;
// Longest single keyword and supplemental category.
constexpr size_t kMaxKeywordBytes = 64;
constexpr size_t kMaxSuppCatBytes = 32;
constexpr uint8_t kUrgencyDataSet = 10;
constexpr uint8_t kRecordVersionDataSet = 0;

// Longest URL the file-info file can hold (its length byte counts one more).
constexpr size_t kMaxInfoFileURL = 254;

}  // namespace pictavo
