// The EXIF and IPTC members: the image's file info and EXIF store through the view's metadata
// part. The file info's texts and lists and the EXIF values cross as UTF-8, the URL and the
// EXIF names as Windows-1252.
#include "control/activex/imagebox.h"
#include "platform/base/text.h"

namespace pictavo {

namespace {

// The metadata part is returned by value and fetched anew in every body; nothing is cached here
// between calls.
TImageMetadata Metadata(TImageBox& box) {
  return box.View().Metadata();
}

// Windows-1252 is used for the image URL and for EXIF names, notes and reasons. The file info's
// texts, list items and EXIF values use the UTF-8 helpers below instead.
std::string Ansi(std::u16string_view text) {
  return plat::Utf16ToAnsi(text);
}

std::u16string FromAnsi(const std::string& text) {
  return plat::AnsiToUtf16(text);
}

// Every file name handed to the metadata part goes through plat::Utf16ToUtf8 directly, not through
// this helper, though the result is the same.
std::string Utf8(std::u16string_view text) {
  return plat::Utf16ToUtf8(text);
}

std::u16string FromUtf8(const std::string& text) {
  return plat::Utf8ToUtf16(text);
}

}  // namespace

// A text of the file info by its field name; three fields answer to a second member name.
#define PICTAVO_TEXT_FIELD(member, field)                           \
  PICTAVO_GET(member)(TImageBox & box) {                            \
    return FromUtf8(Metadata(box).Text(field));                     \
  }                                                                 \
  PICTAVO_PUT(member)(TImageBox & box, std::u16string_view value) { \
    Metadata(box).SetText(field, Utf8(value));                      \
  }
// Each row expands into a getter and a setter keyed by the field name string. FFO_Title,
// FFO_Author and FFO_AuthorsPosition at the end reuse the keys ObjectName, Byline and BylineTitle.
// As a result, setting FFO_Title to "Dawn" makes FFO_ObjectName read "Dawn" too.
PICTAVO_TEXT_FIELD(FFO_Caption, "Caption")
PICTAVO_TEXT_FIELD(FFO_CaptionWriter, "CaptionWriter")
PICTAVO_TEXT_FIELD(FFO_Headline, "Headline")
PICTAVO_TEXT_FIELD(FFO_SpecialInstructions, "SpecialInstructions")
PICTAVO_TEXT_FIELD(FFO_Category, "Category")
PICTAVO_TEXT_FIELD(FFO_Byline, "Byline")
PICTAVO_TEXT_FIELD(FFO_BylineTitle, "BylineTitle")
PICTAVO_TEXT_FIELD(FFO_Credit, "Credit")
PICTAVO_TEXT_FIELD(FFO_Source, "Source")
PICTAVO_TEXT_FIELD(FFO_ObjectName, "ObjectName")
PICTAVO_TEXT_FIELD(FFO_City, "City")
PICTAVO_TEXT_FIELD(FFO_ProvinceState, "ProvinceState")
PICTAVO_TEXT_FIELD(FFO_CountryName, "CountryName")
PICTAVO_TEXT_FIELD(FFO_OTR, "OTR")
PICTAVO_TEXT_FIELD(FFO_CopyrightNotice, "CopyrightNotice")
PICTAVO_TEXT_FIELD(FFO_EditStatus, "EditStatus")
PICTAVO_TEXT_FIELD(FFO_FixtureIdentifier, "FixtureIdentifier")
PICTAVO_TEXT_FIELD(FFO_ReferenceService, "ReferenceService")
PICTAVO_TEXT_FIELD(FFO_ReferenceNumber, "ReferenceNumber")
PICTAVO_TEXT_FIELD(FFO_OriginatingProgram, "OriginatingProgram")
PICTAVO_TEXT_FIELD(FFO_ProgramVersion, "ProgramVersion")
PICTAVO_TEXT_FIELD(FFO_ObjectCycle, "ObjectCycle")
PICTAVO_TEXT_FIELD(FFO_Sublocation, "Sublocation")
PICTAVO_TEXT_FIELD(FFO_CountryCode, "CountryCode")
PICTAVO_TEXT_FIELD(FFO_LocalCaption, "LocalCaption")
PICTAVO_TEXT_FIELD(FFO_CustomField1, "CustomField1")
PICTAVO_TEXT_FIELD(FFO_CustomField2, "CustomField2")
PICTAVO_TEXT_FIELD(FFO_CustomField3, "CustomField3")
PICTAVO_TEXT_FIELD(FFO_CustomField4, "CustomField4")
PICTAVO_TEXT_FIELD(FFO_CustomField5, "CustomField5")
PICTAVO_TEXT_FIELD(FFO_CustomField6, "CustomField6")
PICTAVO_TEXT_FIELD(FFO_CustomField7, "CustomField7")
PICTAVO_TEXT_FIELD(FFO_CustomField8, "CustomField8")
PICTAVO_TEXT_FIELD(FFO_CustomField9, "CustomField9")
PICTAVO_TEXT_FIELD(FFO_CustomField10, "CustomField10")
PICTAVO_TEXT_FIELD(FFO_CustomField11, "CustomField11")
PICTAVO_TEXT_FIELD(FFO_CustomField12, "CustomField12")
PICTAVO_TEXT_FIELD(FFO_CustomField13, "CustomField13")
PICTAVO_TEXT_FIELD(FFO_CustomField14, "CustomField14")
PICTAVO_TEXT_FIELD(FFO_CustomField15, "CustomField15")
PICTAVO_TEXT_FIELD(FFO_CustomField16, "CustomField16")
PICTAVO_TEXT_FIELD(FFO_CustomField17, "CustomField17")
PICTAVO_TEXT_FIELD(FFO_CustomField18, "CustomField18")
PICTAVO_TEXT_FIELD(FFO_CustomField19, "CustomField19")
PICTAVO_TEXT_FIELD(FFO_CustomField20, "CustomField20")
PICTAVO_TEXT_FIELD(FFO_ImageNotes, "ImageNotes")
PICTAVO_TEXT_FIELD(FFO_Title, "ObjectName")
PICTAVO_TEXT_FIELD(FFO_Author, "Byline")
PICTAVO_TEXT_FIELD(FFO_AuthorsPosition, "BylineTitle")

#define PICTAVO_DATE_FIELD(field)                           \
  PICTAVO_GET(FFO_##field)(TImageBox & box) {               \
    return Metadata(box).Date(#field);                      \
  }                                                         \
  PICTAVO_PUT(FFO_##field)(TImageBox & box, double value) { \
    Metadata(box).SetDate(#field, value);                   \
  }
PICTAVO_DATE_FIELD(DateCreated)
PICTAVO_DATE_FIELD(DateReleased)
PICTAVO_DATE_FIELD(TimeReleased)
PICTAVO_DATE_FIELD(ReferenceDate)
PICTAVO_DATE_FIELD(TimeCreated)

PICTAVO_GET(FFO_ImageURL)(TImageBox& box) {
  // The URL is stored as Windows-1252 text, unlike the other file info texts, which are UTF-8.
  return FromAnsi(Metadata(box).ImageURL());
}
PICTAVO_PUT(FFO_ImageURL)(TImageBox& box, std::u16string_view value) {
  Metadata(box).SetImageURL(Ansi(value));
}
PICTAVO_GET(FFO_Urgency)(TImageBox& box) {
  // The stored urgency is a single byte and is widened back to the int32_t result.
  return Metadata(box).Urgency();
}
PICTAVO_PUT(FFO_Urgency)(TImageBox& box, int32_t value) {
  // Only the low byte is kept: 261 is stored as 5, and -1 as 255.
  Metadata(box).SetUrgency(static_cast<uint8_t>(value & 0xFF));
}
PICTAVO_GET(FFO_CopyrightFlag)(TImageBox& box) {
  return Metadata(box).CopyrightFlag();
}
PICTAVO_PUT(FFO_CopyrightFlag)(TImageBox& box, bool value) {
  Metadata(box).SetCopyrightFlag(value);
}

// The members of one IPTC list: FFO_<list>, its count, add, delete, clear and insert.
#define PICTAVO_LIST(list)                                                                     \
  PICTAVO_GET(FFO_##list)(TImageBox & box, int32_t index) {                                    \
    return FromUtf8(Metadata(box).Item(TIptcList::list, index));                               \
  }                                                                                            \
  PICTAVO_PUT(FFO_##list)(TImageBox & box, int32_t index, std::u16string_view value) {         \
    Metadata(box).SetItem(TIptcList::list, index, Utf8(value));                                \
  }                                                                                            \
  PICTAVO_GET(FFO_##list##Count)(TImageBox & box) {                                            \
    return Metadata(box).Count(TIptcList::list);                                               \
  }                                                                                            \
  PICTAVO_CALL(FFO_##list##Add)(TImageBox & box, std::u16string_view item) {                   \
    return Metadata(box).Add(TIptcList::list, Utf8(item));                                     \
  }                                                                                            \
  PICTAVO_CALL(FFO_##list##Delete)(TImageBox & box, int32_t index) {                           \
    Metadata(box).Delete(TIptcList::list, index);                                              \
  }                                                                                            \
  PICTAVO_CALL(FFO_##list##Clear)(TImageBox & box) {                                           \
    Metadata(box).Clear(TIptcList::list);                                                      \
  }                                                                                            \
  PICTAVO_CALL(FFO_##list##Insert)(TImageBox & box, int32_t index, std::u16string_view item) { \
    Metadata(box).Insert(TIptcList::list, index, Utf8(item));                                  \
  }
// Each list yields seven bodies: the indexed property, its count, and add, delete, clear and
// insert. The indexed property and insert take the index before the text, following the row's
// parameter order. Add answers whatever the metadata part's Add returns. Both lists need a
// TIptcList enumerator spelt exactly as the list name.
PICTAVO_LIST(Keywords)
PICTAVO_LIST(SuppCat)

PICTAVO_GET(HasFileInfo)(TImageBox& box) {
  // This reports whether file info is present in the metadata part, and it does not convert any
  // text.
  return Metadata(box).HasFileInfo();
}
PICTAVO_CALL(FFO_Clear)(TImageBox& box) {
  Metadata(box).ClearFileInfo();
}
// Saving and loading file info both take the file name as UTF-8, like the image's own file
// members.
PICTAVO_CALL(FFO_Save)(TImageBox& box, std::u16string_view file_name) {
  Metadata(box).SaveFileInfo(plat::Utf16ToUtf8(file_name));
}
PICTAVO_CALL(FFO_Load)(TImageBox& box, std::u16string_view file_name) {
  Metadata(box).LoadFileInfo(plat::Utf16ToUtf8(file_name));
}

// The EXIF members below work on the image's EXIF store. Names cross in Windows-1252 and values in
// UTF-8.
PICTAVO_GET(ExifCount)(TImageBox& box) {
  return Metadata(box).ExifCount();
}
// The index is passed on unchanged; the metadata part decides what an index out of range yields.
PICTAVO_GET(ExifName)(TImageBox& box, int32_t index) {
  return FromAnsi(Metadata(box).ExifName(index));
}
PICTAVO_GET(ExifValueByIndex)(TImageBox& box, int32_t index) {
  return FromUtf8(Metadata(box).ExifValueByIndex(index));
}
// The name goes in as Windows-1252 and the value comes out as UTF-8, so a single call uses both
// conversions.
PICTAVO_GET(ExifValueByName)(TImageBox& box, std::u16string_view name) {
  return FromUtf8(Metadata(box).ExifValue(Ansi(name)));
}
PICTAVO_CALL(ExifClear)(TImageBox& box) {
  Metadata(box).ExifClear();
}
// ExifDelete answers the metadata part's own result for the name.
PICTAVO_CALL(ExifDelete)(TImageBox& box, std::u16string_view name) {
  return Metadata(box).ExifDelete(Ansi(name));
}
PICTAVO_CALL(ExifSetAttribute)
(TImageBox& box, std::u16string_view name, std::u16string_view argument) {
  // Only the name is converted to Windows-1252; the argument is passed on as UTF-16, and the
  // metadata part reads it as it stands.
  return Metadata(box).ExifSetAttribute(Ansi(name), argument);
}
PICTAVO_GET(ExifIncompleteReason)(TImageBox& box) {
  return FromAnsi(Metadata(box).ExifIncompleteReason());
}
PICTAVO_GET(ExifKeptNote)(TImageBox& box) {
  return FromAnsi(Metadata(box).ExifKeptNote());
}
PICTAVO_GET(ExifKeptCount)(TImageBox& box) {
  // The kept entries have their own count and names, separate from ExifCount and ExifName.
  return Metadata(box).ExifKeptCount();
}
PICTAVO_GET(ExifKeptName)(TImageBox& box, int32_t index) {
  return FromAnsi(Metadata(box).ExifKeptName(index));
}
PICTAVO_GET(ExifConvertUTF8)(TImageBox& box) {
  // This flag is stored in the metadata part and read back unchanged; it is not applied in this
  // file.
  return Metadata(box).ExifConvertUTF8();
}
PICTAVO_PUT(ExifConvertUTF8)(TImageBox& box, bool value) {
  Metadata(box).SetExifConvertUTF8(value);
}
// This member and the ones down to ExifStringToDate use only static or free functions. The box
// parameter therefore stays unnamed, and the answer does not depend on whether an image is loaded.
PICTAVO_CALL(ExifAttributeName)(TImageBox&, int32_t tag) {
  return FromAnsi(TImageMetadata::ExifAttributeName(tag));
}
PICTAVO_CALL(ExifDataCount)(TImageBox&, std::u16string_view name) {
  return TImageMetadata::ExifDataCount(Ansi(name));
}
PICTAVO_CALL(ExifDataType)(TImageBox&, std::u16string_view name) {
  return TImageMetadata::ExifDataType(Ansi(name));
}
// The rational arrives as text and is converted to Windows-1252 before ExifRationalToReal parses
// it.
PICTAVO_CALL(RationalToReal)(TImageBox&, std::u16string_view argument) {
  return ExifRationalToReal(Ansi(argument));
}
// The DATE argument reaches the body as a plain double, per the body-type table.
PICTAVO_CALL(ExifDateToString)(TImageBox&, double argument) {
  return FromAnsi(ExifDateText(argument));
}
PICTAVO_CALL(ExifStringToDate)(TImageBox&, std::u16string_view argument) {
  return ExifTextDate(Ansi(argument));
}

PICTAVO_CALL(OverwriteMetaData)(TImageBox& box, std::u16string_view file_name) {
  // The file name crosses as UTF-8, like the FFO_Save and FFO_Load names.
  Metadata(box).OverwriteMetaData(plat::Utf16ToUtf8(file_name));
}

}  // namespace pictavo
