#include "app/metadata/pane_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/metadata/control_text.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_tables.h"
#include "app/shell/errors.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;

bool IsPsd(const QString& path) {
  return QFileInfo(path).suffix().compare(u"psd", Qt::CaseInsensitive) == 0;
}

// The viewer shows a PSD through the picture loader, which carries no metadata: a control of its
// own reads the file for it.
template <class Use>
void WithFileRead(const QString& path, Use&& use) {
  plat::com::ControlHost reader;
  reader.SetControl(QString::fromUtf16(pictavo::ax::kImageBoxProgId));
  ImageBoxProxy(reader.Dispatch()).LoadFromFile(Arg(path));
  use(reader);
}

// The file's IPTC fields replace the control's through an IPTC file-info file. A file the
// control cannot read leaves the fields as they are.
void CopyFileIptc(plat::com::ControlHost* imageControl, const QString& path) {
  shell::IgnoreErrors([&] {
    QTemporaryDir scratch;
    if (!scratch.isValid()) return;
    WithFileRead(path, [&](plat::com::ControlHost& reader) {
      const QString info = scratch.filePath(QStringLiteral("fields.ffo"));
      ImageBoxProxy(reader.Dispatch()).FFO_Save(Arg(info));
      ImageBoxProxy(imageControl->Dispatch()).FFO_Load(Arg(info));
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

void PaneService::ReadFileEXIFInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                   const QString& path) {
  if (IsPsd(path))
    ListFileExif(list, path);
  else
    metadata::ReadFileEXIFInfo(imageControl, list, path);
}

void PaneService::ReadFileIPTCInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                   const QString& path) {
  if (IsPsd(path)) CopyFileIptc(imageControl, path);
  metadata::ReadFileIPTCInfo(imageControl, list, path);
}

// Reading only: the program installs MetadataPane, which adds the commands.
void PaneService::cmdEXIFBar_Click(int16_t) {}
void PaneService::cmdIPTCBar_Click(int16_t) {}

}  // namespace metadata
