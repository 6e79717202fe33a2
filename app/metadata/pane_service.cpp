#include "app/metadata/pane_service.h"

#include <QTreeWidget>

#include "app/metadata/control_text.h"
#include "app/metadata/iptc_fields.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_service.h"
#include "app/metadata/metadata_tables.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/errors.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;

// The viewer shows a PSD through the picture loader, which carries no metadata: a control of its
// own reads the file for it.
template <class Use>
void WithFileRead(const QString& path, Use&& use) {
  plat::com::ControlHost reader;
  reader.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  ImageBoxProxy(reader.Dispatch()).LoadFromFile(Arg(path));
  use(reader);
}

// Every IPTC field of `from` that holds a value, written into `to` member by member: the texts
// cross as Unicode, so what Windows-1252 cannot hold arrives whole.
void CopyIptcFields(const ImageBoxProxy& from, const ImageBoxProxy& to) {
  for (const IptcField& field : IptcFields()) {
    if (field.kind == IptcKind::Text) {
      const QString text = field.readText(from);
      if (!text.isEmpty()) field.writeText(to, text);
    } else if (field.kind == IptcKind::Date) {
      const double date = field.readDate(from);
      if (date != 0) field.writeDate(to, date);
    }
  }
  for (int32_t i = 0; i < from.get_FFO_KeywordsCount(); ++i)
    to.FFO_KeywordsAdd(Arg(Text(from.get_FFO_Keywords(i))));
  for (int32_t i = 0; i < from.get_FFO_SuppCatCount(); ++i)
    to.FFO_SuppCatAdd(Arg(Text(from.get_FFO_SuppCat(i))));
  if (from.get_FFO_Urgency() != 0) to.put_FFO_Urgency(from.get_FFO_Urgency());
  if (plat::com::IsTrue(from.get_FFO_CopyrightFlag()))
    to.put_FFO_CopyrightFlag(plat::com::ToVariantBool(true));
}

// The file's IPTC replaces the control's: whole where the control takes it so (with what no
// member carries: a time's offset from UTC, the record version, datasets no field models, which
// a new file saved from the picture keeps then), field by field otherwise. A file the control
// cannot read leaves the fields as they are.
void CopyFileIptc(plat::com::ControlHost* imageControl, const QString& path) {
  shell::IgnoreErrors([&] {
    WithFileRead(path, [&](plat::com::ControlHost& reader) {
      const ImageBoxProxy shown(imageControl->Dispatch());
      const auto whole = plat::com::ComPtr<plat::com::IDispatch>(shown.Dispatch())
                             .As<pictavo::ax::IImageSnapshot>();
      if (whole && whole->ReadFileInfoOf(reader.Dispatch().Get()) == plat::com::S_OK) return;
      shown.FFO_Clear();
      CopyIptcFields(ImageBoxProxy(reader.Dispatch()), shown);
    });
  });
}

// A PSD's EXIF rows are listed for reading only: a write-back into a PSD carries no EXIF.
void ListFileExif(QTreeWidget* list, const QString& path) {
  ReadFileEXIFInfoFromFile(list, path);
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    MetadataRow(list->topLevelItem(i)).MakeReadOnly();
}

}  // namespace

void PaneService::subInitMetadataTables() {
  metadata::subInitMetadataTables();
}

// A picture the control shows processed has EXIF that describes it, not the file: the list shows
// the file's as it is on disk.
void PaneService::ReadFileEXIFInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                   const QString& path) {
  if (IsPsdFile(path))
    ListFileExif(list, path);
  else if (imageControl->property(kShowsProcessedPicture).toBool())
    ReadFileEXIFInfoFromFile(list, path);
  else
    metadata::ReadFileEXIFInfo(imageControl, list, path);
}

void PaneService::ReadFileIPTCInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                   const QString& path) {
  if (IsPsdFile(path)) CopyFileIptc(imageControl, path);
  metadata::ReadFileIPTCInfo(imageControl, list, path);
}

// Reading only: the program installs MetadataPane, which adds the commands.
void PaneService::cmdEXIFBar_Click(int16_t) {}
void PaneService::cmdIPTCBar_Click(int16_t) {}

}  // namespace metadata
