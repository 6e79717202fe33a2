/*
 * Reads and changes the IPTC file info and EXIF store of the document's image through Info() and
 * Exif(), which are nullptr without an image. In that case getters return empty, 0 or false, and
 * changes do nothing. Text and date fields are found by name in the FileInfoTexts and
 * FileInfoDates tables, which give pointers to members that the generic GetField and SetField use.
 * Texts pass through StoredForm when written and through Utf8Of when read.
 */
#include "control/engine/view/image_metadata.h"

#include <vector>

#include "control/engine/raster/glue/jpeg_glue.h"
#include "control/formats/jpeg/exif.h"
#include "control/formats/jpeg/file_info.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

namespace pictavo {

namespace {

// Linear search of the table for the exact name, giving a pointer to the TFileInfo member. An
// unknown name throws EListError with that name.
std::string TFileInfo::*TextField(std::string_view field) {
  for (const TFileInfoText& text : FileInfoTexts())
    if (field == text.Name) return text.Field;
  throw plat::EListError("No such file info text: " + std::string(field));
}

double TFileInfo::*DateField(std::string_view field) {
  for (const TFileInfoDate& date : FileInfoDates())
    if (field == date.Name) return date.Field;
  throw plat::EListError("No such file info date: " + std::string(field));
}

// Any value other than Keywords selects SuppCat.
std::vector<std::string> TFileInfo::*ListField(TIptcList list) {
  return list == TIptcList::Keywords ? &TFileInfo::Keywords : &TFileInfo::SuppCat;
}

[[noreturn]] void IndexOutOfBounds(int32_t index) {
  throw plat::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// A field setter's one rule: the change marks the file info as present.
template <class T>
void SetField(TFileInfo* info, T TFileInfo::*field, T value) {
  // Setting through this helper is what sets HasFileInfo, and only after the value is stored.
  if (!info) return;
  info->*field = std::move(value);
  info->HasFileInfo = true;
}

template <class T>
T GetField(const TFileInfo* info, T TFileInfo::*field) {
  // Without file info the value-initialised T is returned: an empty string, 0 or false.
  return info ? info->*field : T{};
}

// Text before the first '='. For "ImageWidth=640" this gives "ImageWidth". A line without '=' is
// returned whole, because find gives npos and substr then takes everything.
std::string NameOf(const std::string& line) {
  return line.substr(0, line.find('='));
}

}  // namespace

bool TImageMetadata::HasFileInfo() const {
  return GetField(Info(), &TFileInfo::HasFileInfo);
}
std::string TImageMetadata::Text(std::string_view field) const {
  const TFileInfo* info = Info();
  return info ? info->Utf8Of(info->*TextField(field)) : std::string();
}
void TImageMetadata::SetText(std::string_view field, const std::string& value) {
  // The field is looked up before the image is checked, so an unknown name throws even when there
  // is no image.
  std::string TFileInfo::*text = TextField(field);
  if (TFileInfo* info = Info()) SetField(info, text, info->StoredForm(value));
}
double TImageMetadata::Date(std::string_view field) const {
  // DateField is evaluated as an argument, so an unknown name throws with or without an image.
  // Text, by contrast, looks its field up only when there is file info.
  return GetField(Info(), DateField(field));
}
void TImageMetadata::SetDate(std::string_view field, double value) {
  SetField(Info(), DateField(field), value);
}
std::string TImageMetadata::ImageURL() const {
  return GetField(Info(), &TFileInfo::ImageURL);
}
void TImageMetadata::SetImageURL(const std::string& url) {
  SetField(Info(), &TFileInfo::ImageURL, url);
}
uint8_t TImageMetadata::Urgency() const {
  return GetField(Info(), &TFileInfo::Urgency);
}
void TImageMetadata::SetUrgency(uint8_t urgency) {
  SetField(Info(), &TFileInfo::Urgency, urgency);
}
bool TImageMetadata::CopyrightFlag() const {
  return GetField(Info(), &TFileInfo::CopyrightFlag);
}
void TImageMetadata::SetCopyrightFlag(bool on) {
  SetField(Info(), &TFileInfo::CopyrightFlag, on);
}

std::string TImageMetadata::Item(TIptcList list, int32_t index) const {
  const TFileInfo* info = Info();
  if (!info) return {};
  // The image check comes first, so without an image a negative index gives an empty text instead
  // of throwing.
  if (index < 0) IndexOutOfBounds(index);
  const std::vector<std::string>& items = info->*ListField(list);
  return static_cast<size_t>(index) < items.size() ? info->Utf8Of(items[index]) : std::string();
}

void TImageMetadata::SetItem(TIptcList list, int32_t index, const std::string& value) {
  TFileInfo* info = Info();
  if (!info) return;
  if (index < 0) IndexOutOfBounds(index);
  std::vector<std::string>& items = info->*ListField(list);
  if (static_cast<size_t>(index) < items.size()) items[index] = info->StoredForm(value);
}

int32_t TImageMetadata::Count(TIptcList list) const {
  return Info() ? static_cast<int32_t>((Info()->*ListField(list)).size()) : 0;
}

int32_t TImageMetadata::Add(TIptcList list, const std::string& value) {
  TFileInfo* info = Info();
  if (!info) return 0;
  std::string stored = info->StoredForm(value);
  std::vector<std::string>& items = info->*ListField(list);
  items.push_back(std::move(stored));
  info->HasFileInfo = true;
  // The new item is last. With two items already stored, the size becomes 3 and 2 is returned.
  return static_cast<int32_t>(items.size() - 1);
}

void TImageMetadata::Delete(TIptcList list, int32_t index) {
  TFileInfo* info = Info();
  if (!info) return;
  if (index < 0) IndexOutOfBounds(index);
  std::vector<std::string>& items = info->*ListField(list);
  // Erasing shifts every later item down by one index.
  if (static_cast<size_t>(index) < items.size()) items.erase(items.begin() + index);
}

void TImageMetadata::Clear(TIptcList list) {
  if (TFileInfo* info = Info()) (info->*ListField(list)).clear();
}

void TImageMetadata::Insert(TIptcList list, int32_t index, const std::string& value) {
  TFileInfo* info = Info();
  if (!info) return;
  std::vector<std::string>& items = info->*ListField(list);
  // index may equal the size, which appends. With 3 items, 0 to 3 are accepted and 4 throws.
  // Unlike Delete, an index past the end fails here.
  if (index < 0 || static_cast<size_t>(index) > items.size()) IndexOutOfBounds(index);
  items.insert(items.begin() + index, info->StoredForm(value));
  info->HasFileInfo = true;
}

void TImageMetadata::ClearFileInfo() {
  if (TFileInfo* info = Info()) info->ClearFields();
}
void TImageMetadata::SaveFileInfo(const std::string& file_name) const {
  if (const TFileInfo* info = Info()) info->SaveToFile(file_name);
}
void TImageMetadata::LoadFileInfo(const std::string& file_name) {
  if (TFileInfo* info = Info()) info->LoadFromFile(file_name);
}
bool TImageMetadata::ReadFileInfoOf(const TImageMetadata& source) {
  // Both images must be present, or nothing is copied.
  if (!Info() || !source.Info()) return false;
  Info()->CopyFrom(*source.Info());
  return true;
}
bool TImageMetadata::ReadMetadataOf(const TImageMetadata& source) {
  // The file info is copied first. A true result means both images exist, so the EXIF store is
  // then copied as well.
  if (!ReadFileInfoOf(source)) return false;
  Exif()->CopyFrom(*source.Exif());
  return true;
}
bool TImageMetadata::ReadExifBlockOf(const TImageMetadata& source) {
  if (!Exif() || !source.Exif()) return false;
  Exif()->TakeBlockOf(*source.Exif());
  return true;
}

int32_t TImageMetadata::ExifCount() const {
  return Exif() ? static_cast<int32_t>(Exif()->Tags.size()) : 0;
}

std::string TImageMetadata::ExifName(int32_t index) const {
  const TExif* exif = Exif();
  // A negative index or one at or past Tags.size() gives an empty name.
  if (!exif || index < 0 || static_cast<size_t>(index) >= exif->Tags.size()) return {};
  return NameOf(exif->Tags[index]);
}

std::string TImageMetadata::ExifValueByIndex(int32_t index) const {
  const std::string name = ExifName(index);
  // An empty name, which also covers an index out of range, skips the lookup. Otherwise the value
  // is found by the entry's name.
  return name.empty() ? std::string() : Exif()->Value(name);
}

std::string TImageMetadata::ExifValue(std::string_view name) const {
  return Exif() ? Exif()->Value(name) : std::string();
}
void TImageMetadata::ExifClear() {
  if (TExif* exif = Exif()) exif->Clear();
}
bool TImageMetadata::ExifDelete(std::string_view name) {
  return Exif() && Exif()->DeleteAttribute(name);
}
bool TImageMetadata::ExifSetAttribute(std::string_view name, std::u16string_view value) {
  return Exif() && Exif()->SetAttribute(name, value);
}
std::string TImageMetadata::ExifIncompleteReason() const {
  return Exif() ? Exif()->UnreadReason() : std::string();
}
std::string TImageMetadata::ExifKeptNote() const {
  return Exif() ? Exif()->KeptNote() : std::string();
}
int32_t TImageMetadata::ExifKeptCount() const {
  return Exif() ? static_cast<int32_t>(Exif()->Kept.size()) : 0;
}
std::string TImageMetadata::ExifKeptName(int32_t index) const {
  const TExif* exif = Exif();
  if (!exif || index < 0 || static_cast<size_t>(index) >= exif->Kept.size()) return {};
  return exif->Kept[static_cast<size_t>(index)].Name;
}
bool TImageMetadata::ExifConvertUTF8() const {
  // Without an image this reports true, the value a fresh store has.
  return !Exif() || Exif()->ConvertUTF8;
}
void TImageMetadata::SetExifConvertUTF8(bool on) {
  if (TExif* exif = Exif()) exif->ConvertUTF8 = on;
}

std::string TImageMetadata::ExifAttributeName(int32_t tag) {
  // Only 0 to 65535 are looked up; 70000, for example, gives an empty name. The temporary TExif
  // makes the tables usable without an image.
  return tag < 0 || tag > 65535 ? std::string() : TExif().AttributeNameOf(tag);
}
int32_t TImageMetadata::ExifDataCount(std::string_view name) {
  return TExif().AttributeDataCount(name);
}
uint8_t TImageMetadata::ExifDataType(std::string_view name) {
  // Only the low byte is kept: 0x0105 gives 5.
  return static_cast<uint8_t>(TExif().AttributeDataType(name) & 0xFF);
}

void TImageMetadata::OverwriteMetaData(const std::string& file_name) {
  // file_name is checked before the document is asked to write into it.
  glue::RequireFileToRewrite(file_name);
  document_.OverwriteMetaData(file_name);
}

// Thin wrappers over the EXIF text conversions, so callers need no EXIF headers.
double ExifRationalToReal(std::string_view text) {
  return RationalToReal(text);
}
std::string ExifDateText(double date) {
  return ExifDateToString(date);
}
double ExifTextDate(std::string_view text) {
  return ExifStringToDate(text);
}

}  // namespace pictavo
