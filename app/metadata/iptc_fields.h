#pragma once
// The IPTC file-info fields by the labels the pane shows: the control member each reads and
// writes, in the order of the IPTC list. The keyword and category lists have no single member.
#include <QString>
#include <span>

namespace pictavo::ax {
class ImageBoxProxy;
}

namespace metadata {

enum class IptcKind { Text, Date, Keywords, SupplementalCategories };

struct IptcField {
  const char* label;
  IptcKind kind;
  bool listed;  // has a row in the IPTC list ("Time Created" and "Time Released" have none)
  // Longest value the field's dataset takes, in bytes: a character of Windows-1252 text, or the
  // UTF-8 bytes of any other; for the two lists, the longest entry. 0: no limit of its own.
  int maxLength;
  QString (*readText)(const pictavo::ax::ImageBoxProxy&);
  void (*writeText)(const pictavo::ax::ImageBoxProxy&, const QString&);
  double (*readDate)(const pictavo::ax::ImageBoxProxy&);
  void (*writeDate)(const pictavo::ax::ImageBoxProxy&, double);
};

// The 52 listed fields in list order, then the two unlisted times.
std::span<const IptcField> IptcFields();
// The field with exactly this label, or null.
const IptcField* IptcFieldByLabel(const QString& label);
// Why `value` (a value or a list entry) does not fit the field of `label`, naming the field and
// its limit; empty when it fits or the label is no field.
QString IptcLengthRefusal(const QString& label, const QString& value);

}  // namespace metadata
