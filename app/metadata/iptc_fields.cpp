/*
 * A fixed table of the IPTC fields, with lookup by label and a length check for values. Two macros
 * turn a control member name into lambdas around the proxy's get_ and put_ accessors: text entries
 * convert through Text and Arg, and date entries pass the control's date through as a double. The
 * keyword and category entries carry four null accessors, so callers must go by kind before
 * calling any. IptcLengthRefusal looks the label up in the same table and measures the value in
 * characters or in UTF-8 bytes.
 */
#include "app/metadata/iptc_fields.h"

#include <algorithm>

#include "app/metadata/control_text.h"
#include "control/activex/imagebox_interface.h"
#include "platform/base/text.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;

// The custom fields and the notes have no limit of their own: they take what one standard dataset
// holds (its 16-bit length's top bit marks an extended dataset). The URL is kept in a resource
// block of its own.
constexpr int kMaxDataSet = 32767;
// IptcLengthRefusal accepts any length for a limit of 0; every date entry takes it too.
constexpr int kNoLimit = 0;

// clang-format off
#define VELMORA_IPTC_TEXT(label, member, limit)                                            \
  {label, IptcKind::Text, true, limit,                                                    \
   [](const ImageBoxProxy& box) { return Text(box.get_##member()); },                      \
   [](const ImageBoxProxy& box, const QString& value) { box.put_##member(Arg(value)); },   \
   nullptr, nullptr}
// Date entries leave both text accessors null; `listed` is false just for the two times at the end
// of the table.
#define VELMORA_IPTC_DATE(label, member, listed)                                            \
  {label, IptcKind::Date, listed, kNoLimit, nullptr, nullptr,                               \
   [](const ImageBoxProxy& box) { return static_cast<double>(box.get_##member()); },         \
   [](const ImageBoxProxy& box, double value) { box.put_##member(plat::com::DATE(value)); }}

// IptcFields hands this array out as it stands, so its order is the list's: 52 listed entries,
// then the two unlisted times. For Keywords (64) and Supplemental Categories (32) the limit
// applies to each entry.
const IptcField kFields[] = {
    VELMORA_IPTC_TEXT("Caption", FFO_Caption, 2000),
    VELMORA_IPTC_TEXT("Caption Writer", FFO_CaptionWriter, 32),
    VELMORA_IPTC_TEXT("Headline", FFO_Headline, 256),
    VELMORA_IPTC_TEXT("Special Instructions", FFO_SpecialInstructions, 256),
    {"Keywords", IptcKind::Keywords, true, 64, nullptr, nullptr, nullptr, nullptr},
    VELMORA_IPTC_TEXT("Category", FFO_Category, 3),
    {"Supplemental Categories", IptcKind::SupplementalCategories, true, 32,
     nullptr, nullptr, nullptr, nullptr},
    VELMORA_IPTC_TEXT("By (Author)", FFO_Byline, 32),
    VELMORA_IPTC_TEXT("By Title (Author's Position)", FFO_BylineTitle, 32),
    VELMORA_IPTC_TEXT("Credit", FFO_Credit, 32),
    VELMORA_IPTC_TEXT("Source", FFO_Source, 32),
    VELMORA_IPTC_TEXT("Object Name (Title)", FFO_ObjectName, 64),
    VELMORA_IPTC_TEXT("City", FFO_City, 32),
    VELMORA_IPTC_TEXT("Province/State", FFO_ProvinceState, 32),
    VELMORA_IPTC_TEXT("Country Name", FFO_CountryName, 64),
    VELMORA_IPTC_TEXT("Original Transmission Reference (OTR)", FFO_OTR, 32),
    VELMORA_IPTC_TEXT("Copyright Notice", FFO_CopyrightNotice, 128),
    VELMORA_IPTC_TEXT("Image URL", FFO_ImageURL, kNoLimit),
    VELMORA_IPTC_DATE("Date Created", FFO_DateCreated, true),
    VELMORA_IPTC_TEXT("Edit Status", FFO_EditStatus, 64),
    VELMORA_IPTC_TEXT("Fixture Identifier", FFO_FixtureIdentifier, 32),
    VELMORA_IPTC_DATE("Date Released", FFO_DateReleased, true),
    VELMORA_IPTC_TEXT("Reference Service", FFO_ReferenceService, 10),
    VELMORA_IPTC_DATE("Reference Date", FFO_ReferenceDate, true),
    VELMORA_IPTC_TEXT("Reference Number", FFO_ReferenceNumber, 8),
    VELMORA_IPTC_TEXT("Originating Program", FFO_OriginatingProgram, 32),
    VELMORA_IPTC_TEXT("Program Version", FFO_ProgramVersion, 10),
    VELMORA_IPTC_TEXT("Object Cycle", FFO_ObjectCycle, 1),
    VELMORA_IPTC_TEXT("Sublocation", FFO_Sublocation, 32),
    VELMORA_IPTC_TEXT("Country Code", FFO_CountryCode, 3),
    VELMORA_IPTC_TEXT("Local Caption", FFO_LocalCaption, 256),
    VELMORA_IPTC_TEXT("Custom Field 1", FFO_CustomField1, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 2", FFO_CustomField2, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 3", FFO_CustomField3, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 4", FFO_CustomField4, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 5", FFO_CustomField5, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 6", FFO_CustomField6, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 7", FFO_CustomField7, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 8", FFO_CustomField8, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 9", FFO_CustomField9, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 10", FFO_CustomField10, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 11", FFO_CustomField11, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 12", FFO_CustomField12, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 13", FFO_CustomField13, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 14", FFO_CustomField14, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 15", FFO_CustomField15, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 16", FFO_CustomField16, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 17", FFO_CustomField17, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 18", FFO_CustomField18, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 19", FFO_CustomField19, kMaxDataSet),
    VELMORA_IPTC_TEXT("Custom Field 20", FFO_CustomField20, kMaxDataSet),
    VELMORA_IPTC_TEXT("Image Notes", FFO_ImageNotes, kMaxDataSet),
    VELMORA_IPTC_DATE("Time Released", FFO_TimeReleased, false),
    VELMORA_IPTC_DATE("Time Created", FFO_TimeCreated, false),
};
#undef VELMORA_IPTC_TEXT
#undef VELMORA_IPTC_DATE
// clang-format on

}  // namespace

// A span over the static table, valid for the program's whole run.
std::span<const IptcField> IptcFields() {
  return kFields;
}

// A linear search with a case-sensitive comparison against the Latin-1 labels; the first match
// wins.
const IptcField* IptcFieldByLabel(const QString& label) {
  const auto found =
      std::find_if(std::begin(kFields), std::end(kFields),
                   [&](const IptcField& field) { return label == QLatin1String(field.label); });
  return found == std::end(kFields) ? nullptr : found;
}

QString IptcLengthRefusal(const QString& label, const QString& value) {
  const IptcField* field = IptcFieldByLabel(label);
  // An unknown label or a limit of 0, as on every date, refuses nothing.
  if (!field || field->maxLength == 0) return {};
  // Text that Windows-1252 holds takes a byte a character; any other is stored as UTF-8.
  if (plat::CharactersOutsideAnsi(value.toStdU16String()).empty()) {
    // Counted in UTF-16 units, one for each Windows-1252 character: "ABCD" in "Category" (limit 3)
    // gives 4 and is refused with "takes at most 3 characters; the value has 4."
    const qsizetype length = value.size();
    if (length <= field->maxLength) return {};
    return QStringLiteral("\"%1\" takes at most %2 characters; the value has %3.")
        .arg(label)
        .arg(field->maxLength)
        .arg(length);
  }
  // Here the UTF-8 length counts: "日本" in "Country Code" (limit 3) is 2 characters but 6 bytes, so
  // it is refused with "needs 6 in UTF-8".
  const qsizetype bytes = value.toUtf8().size();
  if (bytes <= field->maxLength) return {};
  return QStringLiteral("\"%1\" takes at most %2 bytes; the value needs %3 in UTF-8.")
      .arg(label)
      .arg(field->maxLength)
      .arg(bytes);
}

}  // namespace metadata
