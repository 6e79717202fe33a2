#pragma once
// What the main window asks of the metadata subsystem (EXIF and IPTC). The subsystem installs its
// implementation at start-up; until one is installed the metadata lists stay empty and their
// command buttons are disabled.
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

class QTreeWidget;
namespace plat::com {
class ControlHost;
}

namespace metadata {

// The image control's property that is true while it shows the file's picture processed (tasks
// replayed on it, or put back from a snapshot): its metadata then describe that picture, and
// changes are written into the file from the file's own metadata.
inline constexpr char kShowsProcessedPicture[] = "ShowsProcessedPicture";
// Said by whoever puts into the image control a picture other than the file's own as read, until
// the next file is read.
inline void MarkShowsProcessedPicture(QObject& imageControl) {
  imageControl.setProperty(kShowsProcessedPicture, true);
}

// The status bar's "metadata" panel: which of the two kinds of metadata the shown file holds.
inline QString MetadataPanelText(bool exif, bool iptc) {
  if (!exif && !iptc) return QStringLiteral("No metadata");
  return QStringLiteral("Metadata - ") + (exif ? QStringLiteral("EXIF") : QString()) +
         (iptc ? QStringLiteral(" IPTC") : QString());
}

// Which of the metadata tabs a PSD offers (every other file offers both): the strip once the
// file holds metadata, the EXIF tab once there are EXIF rows to show.
struct OfferedTabs {
  bool strip;
  bool exifTab;
};
inline OfferedTabs PsdTabsOffered(bool exif, bool iptc) {
  return {exif || iptc, exif};
}

class MetadataService {
 public:
  virtual ~MetadataService() = default;
  // Names the program in written tags and fills the attribute-name tables; called once at set-up.
  virtual void subInitMetadataTables() = 0;
  // Lists the EXIF attributes of the image the control holds; the list's data keeps `path`.
  virtual void ReadFileEXIFInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                const QString& path) = 0;
  virtual void ReadFileIPTCInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                const QString& path) = 0;
  // 0 edit, 1 create, 2 remove, 3 discard all, 4 import (.xiff), 5 export.
  virtual void cmdEXIFBar_Click(int16_t index) = 0;
  // 0 edit, 1 import (.ffo), 2 export, 3 remove, 4 discard all.
  virtual void cmdIPTCBar_Click(int16_t index) = 0;
  // After another of the program's roads (a save over it) wrote the shown file: the lists show
  // what the file holds now, the user's rows kept. Nothing while only reading is installed.
  virtual void ListWhatTheFileHolds() {}
  // False while the two command entries above do nothing: the bar buttons stay disabled.
  virtual bool PaneCommandsReady() const { return true; }
};

// The installed implementation, or null while none is.
MetadataService* Metadata();
// Installs an implementation (null removes it); the caller keeps ownership.
void SetMetadataService(MetadataService* service);

}  // namespace metadata
