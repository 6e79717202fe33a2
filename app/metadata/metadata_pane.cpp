#include "app/metadata/metadata_pane.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/browse/list_sort.h"
#include "app/controls/popup_menu.h"
#include "app/metadata/attribute_dialogs.h"
#include "app/metadata/control_text.h"
#include "app/metadata/exif_set_file.h"
#include "app/metadata/iptc_fields.h"
#include "app/metadata/iptc_list_dialogs.h"
#include "app/metadata/metadata_dates.h"
#include "app/metadata/metadata_lists.h"
#include "app/metadata/metadata_write.h"
#include "app/shell/busy_pointer.h"
#include "app/shell/control_file_types.h"
#include "app/shell/dialogs.h"
#include "app/shell/errors.h"
#include "app/shell/file_facts.h"
#include "app/shell/main_window.h"
#include "app/shell/ui_service.h"
#include "control/activex/imagebox_interface.h"
#include "platform/com/control_host.h"
#include "platform/com/errorinfo.h"

namespace metadata {

namespace {

using pictavo::ax::ImageBoxProxy;
using shell::Activity;
using shell::Routine;

constexpr char kTag[] = "Tag";
const QString kFfoFilter = QStringLiteral("IPTC File Info (*.ffo)|*.ffo");

QString Title() {
  return QApplication::applicationName();
}

bool Confirmed(const QString& text) {
  return shell::Ui().AskYesNo(text + QStringLiteral("\r\nDo you want to continue?"), Title(),
                              shell::MessageIcon::Information);
}

void ShowError(const QString& text) {
  SayValueRefused(text);
}

// A delete finds nothing of that name in the image: the list showed what it no longer holds.
void SayNotDeleted(const QString& names) {
  ShowError(
      QStringLiteral("Error deleting attribute\r\nThe image holds no EXIF entry %1.").arg(names));
}

// Runs a pane command: a file or field that refuses the change is said once, not reported as an
// error of the program.
template <class Body>
void Command(Routine routine, Body&& body) {
  try {
    shell::Trap(routine, std::forward<Body>(body));
  } catch (const FileRefused& refused) {
    TellRefused(refused);
  }
}

// The selected row of `list`, or null when it has none.
QTreeWidgetItem* SelectedItem(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (!selected.isEmpty()) return selected.front();
  return list->currentItem();
}

QString FileDialog(const QString& title, void (*show)()) {
  return AskForFile(title, kFfoFilter, show);
}

bool IsIptcDate(const QString& label) {
  const IptcField* field = IptcFieldByLabel(label);
  return field && field->kind == IptcKind::Date;
}

QString Extension(const QString& path) {
  shell::gobjFileInfo().FilePath(path);
  return shell::gobjFileInfo().fFileExtention().toLower();
}

// A PSD's EXIF is listed, but a PSD written back carries none: a change to it would be lost, so
// the user is told rather than left wondering why nothing happens.
bool RefusedAsPsdExif(const QString& path) {
  if (Extension(path) != u"psd") return false;
  shell::Ui().Message(QStringLiteral("The EXIF of a PSD file is shown but not written."), Title(),
                      shell::MessageIcon::Information);
  return true;
}

// Asked by every command that would change the shown file's EXIF, before anything changes: a
// PSD's EXIF is not written, and EXIF the control read only in part cannot be written whole.
bool ExifChangeRefused(const QString& path, plat::com::ControlHost* control) {
  if (RefusedAsPsdExif(path)) return true;
  try {
    RefuseExifChangeWhenIncomplete(path, control);
    return false;
  } catch (const FileRefused& refused) {
    TellRefused(refused);
    return true;
  }
}

// Brings the rows of `list` to those of `fresh`, matched by `identity`: a row still there takes
// the fresh text and value, a new one is appended in the fresh order (before a last row without
// identity, a note about the list), a gone one is removed. The rows keep their order and the
// selection, and rows callers hold stay valid.
void UpdateRows(QTreeWidget* list, QTreeWidget& fresh, QString (MetadataRow::*identity)() const) {
  std::vector<QTreeWidgetItem*> incoming;
  QHash<QString, QTreeWidgetItem*> byIdentity;
  while (fresh.topLevelItemCount() > 0) {
    QTreeWidgetItem* item = fresh.takeTopLevelItem(0);
    incoming.push_back(item);
    byIdentity.insert((MetadataRow(item).*identity)(), item);
  }
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
    MetadataRow row(list->topLevelItem(i));
    QTreeWidgetItem* update = byIdentity.take((row.*identity)());
    if (!update) {
      delete list->takeTopLevelItem(i);
      continue;
    }
    row.SetText(MetadataRow(update).Text());
    row.SetValue(MetadataRow(update).Value());
    row.Item()->setToolTip(1, update->toolTip(1));
  }
  const int rows = list->topLevelItemCount();
  const bool noteLast =
      rows > 0 && (MetadataRow(list->topLevelItem(rows - 1)).*identity)().isEmpty();
  for (QTreeWidgetItem* item : incoming) {
    if (byIdentity.contains((MetadataRow(item).*identity)()))
      list->insertTopLevelItem(list->topLevelItemCount() - (noteLast ? 1 : 0), item);
    else
      delete item;
  }
}

// Written while the dialog is open, so that a refused value stays there to be mended. A file
// that refuses the write closes it; the refusal is said once the dialog is gone.
AttributeDialog::Acceptance ExifWrittenWhileOpen(const QString& path,
                                                 plat::com::ControlHost* control,
                                                 std::optional<FileRefused>& refused) {
  return [path, control, &refused](const QString& name, const QString& value) {
    try {
      if (fncUpdateAttribute(path, kExifKind, name, value, control)) return true;
    } catch (const FileRefused& e) {
      refused = WithWayToUnlistedEntries(e, control);
      return true;
    }
    ShowError(ExifValueRefusal(Box(control), name, value));
    return false;
  };
}

// The image may hold an attribute the list has no row for (one too long to list): the add
// replaces it only once the user agrees, and otherwise stays open for another choice.
AttributeDialog::Acceptance AskedBeforeReplacing(plat::com::ControlHost* control,
                                                 AttributeDialog::Acceptance write) {
  return [control, write](const QString& name, const QString& value) {
    const bool kept = KeptExifNames(control).contains(name, Qt::CaseInsensitive);
    const bool held = kept || Box(control).get_ExifValueByName(Arg(name)).Length() > 0;
    if (held && !Confirmed(QStringLiteral("%1 is in the image already, %2: the new value will "
                                          "replace it!")
                               .arg(name, kept ? QStringLiteral("too long to list")
                                               : QStringLiteral("without a row in the list"))))
      return false;
    return write(name, value);
  };
}

}  // namespace

void MetadataPane::Attach(shell::MainWindow* window) {
  w_ = window;
  auto* tabs = w_->tbsMetadata->Tabs();
  // Selection from code (the viewer's PSD case) switches the lists as a click does.
  QObject::connect(tabs, &QTabBar::currentChanged, w_,
                   [this](int index) { shell::IgnoreErrors([&] { tbsMetadata_Click(index); }); });
  velmora::OnClick(w_->lblMetadata, [this] { lblMetadata_Click(); });
  for (QTreeWidget* list : {w_->lvExif, w_->lvIPTC}) {
    list->header()->setSectionsClickable(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
      shell::IgnoreErrors([&] { browse::subSortByColumn(list, column); });
    });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, list,
                     [this] { shell::IgnoreErrors([this] { subEditAttribute(); }); });
  }
  tbsMetadata_Click(tabs->currentIndex());
}

void MetadataPane::subInitMetadataTables() {
  reader_.subInitMetadataTables();
}

void MetadataPane::ReadFileEXIFInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                    const QString& path) {
  reader_.ReadFileEXIFInfo(imageControl, list, path);
}

void MetadataPane::ReadFileIPTCInfo(plat::com::ControlHost* imageControl, QTreeWidget* list,
                                    const QString& path) {
  reader_.ReadFileIPTCInfo(imageControl, list, path);
}

void MetadataPane::cmdEXIFBar_Click(int16_t index) {
  // Without a shown file there is nothing to change, nor to write a change into.
  if (!w_ || ShownPath().isEmpty()) return;
  static void (MetadataPane::*const commands[])() = {
      &MetadataPane::subEditAttribute,   &MetadataPane::subAddExifAttribute,
      &MetadataPane::subDeleteAttribute, &MetadataPane::subClearAllAttributes,
      &MetadataPane::subOpenExifSet,     &MetadataPane::subSaveExifSet};
  if (index < 0 || index >= static_cast<int16_t>(std::size(commands))) return;
  (this->*commands[index])();
}

void MetadataPane::cmdIPTCBar_Click(int16_t index) {
  if (!w_ || ShownPath().isEmpty()) return;
  static void (MetadataPane::*const commands[])() = {
      &MetadataPane::subEditAttribute, &MetadataPane::subImportFileInfo,
      &MetadataPane::subExportFileInfo, &MetadataPane::subDeleteAttribute,
      &MetadataPane::subClearAllAttributes};
  if (index < 0 || index >= static_cast<int16_t>(std::size(commands))) return;
  (this->*commands[index])();
}

void MetadataPane::subOpenExifSet() {
  if (ExifChangeRefused(ShownPath(), w_->ibMain)) return;
  if (fncOpenEXIF(w_->lvExif, w_->ibMain)) ListWhatTheFileHolds();
}

void MetadataPane::subSaveExifSet() {
  fncSaveEXIF(w_->lvExif, w_->ibMain);
}

void MetadataPane::tbsMetadata_Click(int index) {
  const bool exif = index == 0;
  w_->lvExif->setVisible(exif);
  w_->picEXIFBar->setVisible(exif);
  w_->lvIPTC->setVisible(!exif);
  w_->picIPTCBar->setVisible(!exif);
  shell::gbytMetadataTab = exif ? 0 : 1;
}

void MetadataPane::lblMetadata_Click() {
  const bool exif = w_->tbsMetadata->Tabs()->currentIndex() == 0;
  velmora::PopUpBelow(exif ? w_->frmFrameDummy->mnuEXIF : w_->frmFrameDummy->mnuIPTC,
                      w_->lblMetadata);
}

QString MetadataPane::ShownPath() const {
  return w_->PicTiff->property(kTag).toString();
}

QString MetadataPane::ControlPath() const {
  return w_->ibMain->property(kTag).toString();
}

void MetadataPane::subEditAttribute() {
  Command(Routine::FrmMain_subEditAttribute, [this] {
    shell::SetActivity(Activity::EditingMetadata);
    PaneState& state = gPaneState;
    QTreeWidget* list = shell::gbytMetadataTab == 0 ? w_->lvExif : w_->lvIPTC;
    QTreeWidgetItem* item = SelectedItem(list);
    if (!item) return;
    const MetadataRow row(item);
    if (shell::gbytMetadataTab == 0) {
      // A note cannot be edited, but its whole text can be read.
      if (row.IsNote()) {
        shell::Ui().Message(row.Value(), QApplication::applicationName(),
                            shell::MessageIcon::Information);
        return;
      }
      if (RefusedAsPsdExif(ListTag(list)) || row.Key().isEmpty() ||
          ExifChangeRefused(ListTag(list), w_->ibMain))
        return;
      state.gstrAttributeName = row.Tag();
    } else {
      state.gstrAttributeName = row.Text();
    }
    state.gstrAttributeValue = row.Value();
    if (state.gstrAttributeName == u"Supplemental Categories") {
      frmIPTCCategory dialog(*this, w_);
      dialog.subSetup(w_->ibMain);
      dialog.exec();
    } else if (state.gstrAttributeName == u"Keywords") {
      frmIPTCKeywords dialog(*this, w_);
      dialog.subSetup(w_->ibMain);
      dialog.exec();
    } else {
      EditInDialog();
    }
  });
  gPaneState.gbAttributeOK = false;
}

void MetadataPane::EditInDialog() {
  PaneState& state = gPaneState;
  state.gbAttributeOK = false;
  const uint8_t kind = shell::gbytMetadataTab;
  frmExifEditAttribute dialog(state, {}, w_);
  dialog.subSetup();
  std::optional<FileRefused> refused;
  if (kind == kExifKind)
    dialog.SetAcceptance(ExifWrittenWhileOpen(ShownPath(), w_->ibMain, refused));
  dialog.exec();
  if (refused) throw *refused;
  if (!state.gbAttributeOK) return;
  QString shown = state.gstrAttributeValue;
  if (kind != kExifKind) {
    QVariant value = shown;
    if (IsIptcDate(state.gstrAttributeName)) {
      const std::optional<double> date = ParseShownDate(shown);
      if (!date) throw shell::AppError(13, "Type mismatch");
      value = *date;
      shown = ShownShortDate(*date);
    }
    if (!fncUpdateAttribute(ShownPath(), kind, state.gstrAttributeName, value, w_->ibMain)) return;
  }
  QTreeWidget* list = kind == kExifKind ? w_->lvExif : w_->lvIPTC;
  if (QTreeWidgetItem* item = SelectedItem(list)) MetadataRow(item).SetValue(shown);
  ListWhatTheFileHolds();
}

void MetadataPane::subAddExifAttribute() {
  Command(Routine::FrmMain_subAddExifAttribute, [this] {
    shell::SetActivity(Activity::AddingMetadataAttribute);
    const QString path = ShownPath();
    if (path.isEmpty() || shell::gbytMetadataTab != 0) return;
    if (WriteBackFor(path) == WriteBack::ControlOnly || ExifChangeRefused(path, w_->ibMain)) return;
    PaneState& state = gPaneState;
    state.gbAttributeOK = false;
    frmExifNewAttribute dialog(w_->lvExif, state, {}, w_);
    dialog.subSetup();
    std::optional<FileRefused> refused;
    dialog.SetAcceptance(
        AskedBeforeReplacing(w_->ibMain, ExifWrittenWhileOpen(path, w_->ibMain, refused)));
    dialog.exec();
    if (refused) throw *refused;
    if (!state.gbAttributeOK) return;
    MetadataRow row =
        MetadataRow::Add(w_->lvExif, state.gstrAttributeName, state.gstrAttributeName, 1);
    row.SetTag(state.gstrAttributeName);
    row.SetValue(state.gstrAttributeValue);
    ListWhatTheFileHolds();
  });
  gPaneState.gbAttributeOK = false;
}

void MetadataPane::subDeleteAttribute() {
  Command(Routine::FrmMain_subDeleteAttribute, [this] {
    shell::SetActivity(Activity::DeletingMetadataAttribute);
    if (shell::gbytMetadataTab == 0) {
      QTreeWidgetItem* item = SelectedItem(w_->lvExif);
      if (!item || ExifChangeRefused(ListTag(w_->lvExif), w_->ibMain)) return;
      if (MetadataRow(item).IsNote()) return DeleteUnlistedEntries();
      gPaneState.gstrAttributeName = MetadataRow(item).Tag();
      if (!fncDeleteAttribute(gPaneState.gstrAttributeName, w_->ibMain, w_->lvExif))
        SayNotDeleted(gPaneState.gstrAttributeName);
      else
        ListWhatTheFileHolds();
    } else if (shell::gbytMetadataTab == 1) {
      DeleteIptc();
    }
  });
}

// The entries the list does not show are deleted together, once the user has read their names.
void MetadataPane::DeleteUnlistedEntries() {
  const QStringList names = KeptExifNames(w_->ibMain);
  if (names.isEmpty() ||
      !Confirmed(QStringLiteral("The EXIF entries not listed will be deleted from the image: %1.")
                     .arg(names.join(QStringLiteral(", ")))))
    return;
  const MetadataChange change = [&names](const ImageBoxProxy& image) {
    bool deleted = false;
    for (const QString& name : names) deleted |= plat::com::IsTrue(image.ExifDelete(Arg(name)));
    if (deleted) SignExifWrite(image);
    return deleted;
  };
  if (!ChangeAndWriteBack(ListTag(w_->lvExif), w_->ibMain, change))
    SayNotDeleted(names.join(QStringLiteral(", ")));
  else
    ListWhatTheFileHolds();
}

void MetadataPane::DeleteIptc() {
  QTreeWidgetItem* item = SelectedItem(w_->lvIPTC);
  if (!item) return;
  MetadataRow row(item);
  if (row.Value().trimmed().isEmpty()) return;
  const QString label = row.Text();
  gPaneState.gstrAttributeName = label;
  const bool list = label == u"Keywords" || label == u"Supplemental Categories";
  const bool done = list ? fncDeleteIPTC_Keywords_suppCat(ShownPath(), label, w_->ibMain)
                         : fncUpdateAttribute(ShownPath(), 1, label, QString(), w_->ibMain);
  if (!done) {
    ShowError(QStringLiteral("Error deleting the attribute!"));
    return;
  }
  row.SetValue(QString());
  ListWhatTheFileHolds();
}

void MetadataPane::subClearAllAttributes() {
  Command(Routine::FrmMain_subClearAllAttributes, [this] {
    shell::SetActivity(Activity::ClearingAllMetadata);
    MetadataChange change;
    std::function<void()> emptyList;
    if (shell::gbytMetadataTab == 0) {
      if (w_->lvExif->topLevelItemCount() == 0 || ExifChangeRefused(ShownPath(), w_->ibMain))
        return;
      if (!Confirmed(
              QStringLiteral("All EXIF metadata available in the current image will be deleted!")))
        return;
      change = [](const ImageBoxProxy& image) { return image.ExifClear(), true; };
      emptyList = [this] { w_->lvExif->clear(); };
    } else if (shell::gbytMetadataTab == 1) {
      if (w_->lvIPTC->topLevelItemCount() == 0) return;
      if (!Confirmed(
              QStringLiteral("All IPTC metadata available in the current image will be deleted!")))
        return;
      change = [](const ImageBoxProxy& image) { return image.FFO_Clear(), true; };
      emptyList = [this] {
        for (int i = 0; i < w_->lvIPTC->topLevelItemCount(); ++i)
          MetadataRow(w_->lvIPTC->topLevelItem(i)).SetValue(QString());
      };
    } else {
      return;
    }
    if (!plat::com::IsTrue(Box(w_->ibMain).get_ImageLoaded())) {
      change(Box(w_->ibMain));
      emptyList();
      return;
    }
    ChangeAndWriteBack(ShownPath(), w_->ibMain, change);
    emptyList();
    ListWhatTheFileHolds();
  });
}

namespace {

// The most file info a JPEG file carries: one segment, whose length field counts itself.
constexpr qint64 kJpegSegmentPayloadBytes = 65533;
// The bytes of a file-info file before its datasets, with the longest image URL it may hold.
constexpr qint64 kFileInfoHeaderBytes = 9 + 2 * 254;

// Every dataset of a file-info file this program writes goes into the image file's segment, so a
// file whose datasets alone are more than a JPEG's one segment carries cannot be imported into a
// JPEG file: it is refused before it is read, rather than after the long work of reading it.
void RefuseFileInfoTooLargeFor(const QString& image, const QString& file) {
  const qint64 size = QFileInfo(file).size();
  if (WriteBackFor(image) != WriteBack::JpegSegments ||
      size <= kFileInfoHeaderBytes + kJpegSegmentPayloadBytes)
    return;
  throw FileRefused(file, QStringLiteral("Nothing was imported: the file holds %1 bytes of file "
                                         "info, more than the %2 bytes a JPEG file carries. Save "
                                         "the picture as TIFF to import it.")
                              .arg(size)
                              .arg(kJpegSegmentPayloadBytes));
}

}  // namespace

// A file the control rejects, or an image file that cannot be written, is named with the reason
// and changes nothing else.
void MetadataPane::subImportFileInfo() {
  Command(Routine::FrmMain_cmdIPTCBar_Click, [this] {
    if (w_->lvIPTC->topLevelItemCount() == 0) return;
    const ImageBoxProxy box = Box(w_->ibMain);
    if (plat::com::IsTrue(box.get_ImageLoaded()) && plat::com::IsTrue(box.get_HasFileInfo()) &&
        !Confirmed(QStringLiteral(
            "Loading a .ffo file will replace all IPTC metadata of the current image.")))
      return;
    const QString file =
        FileDialog(QStringLiteral("Open IPTC .ffo file"), shell::subShowOpenDialog);
    if (file.isEmpty()) return;
    const QString path = ShownPath();
    RefuseFileInfoTooLargeFor(path, file);
    const shell::BusyPointer busy;
    const MetadataChange change = [&file](const ImageBoxProxy& image) {
      try {
        image.FFO_Load(Arg(file));
      } catch (const plat::com::EOleException& e) {
        throw FileRefused(file, QString::fromUtf8(e.what()));
      }
      // A file without file info leaves nothing to write.
      return plat::com::IsTrue(image.get_HasFileInfo());
    };
    if (!ChangeAndWriteBack(path, w_->ibMain, change)) return;
    w_->lvIPTC->clear();
    metadata::ReadFileIPTCInfo(w_->ibMain, w_->lvIPTC, path);
    ShowWhatTheFileHolds();
  });
}

void MetadataPane::subExportFileInfo() {
  Command(Routine::FrmMain_cmdIPTCBar_Click, [this] {
    const ImageBoxProxy box = Box(w_->ibMain);
    if (w_->lvIPTC->topLevelItemCount() == 0 || !plat::com::IsTrue(box.get_ImageLoaded())) return;
    QString file = FileDialog(QStringLiteral("Save IPTC Information"), shell::subShowSaveDialog);
    if (file.isEmpty()) return;
    if (!file.right(4).toLower().endsWith(u".ffo")) file += QStringLiteral(".ffo");
    try {
      box.FFO_Save(Arg(file));
    } catch (const plat::com::EOleException& e) {
      throw FileRefused(file, QString::fromUtf8(e.what()));
    }
  });
}

void MetadataPane::subUpdateIPTC_Keywords(const QStringList& keywords) {
  Command(Routine::FrmMain_subUpdateIPTC_Keywords, [&] {
    const MetadataChange change = [&keywords](const ImageBoxProxy& image) {
      image.FFO_KeywordsClear();
      for (const QString& keyword : keywords) image.FFO_KeywordsAdd(Arg(keyword));
      return true;
    };
    RewriteIptcList(keywords.join(QLatin1Char(',')), change);
  });
}

void MetadataPane::subUpdateIPTC_Category(const QStringList& categories, const QString& urgency) {
  Command(Routine::FrmMain_subUpdateIPTC_Category, [&] {
    const MetadataChange change = [&categories, &urgency](const ImageBoxProxy& image) {
      image.FFO_SuppCatClear();
      for (const QString& category : categories) image.FFO_SuppCatAdd(Arg(category));
      image.put_FFO_Urgency(urgency == u"None" ? 0 : urgency.toInt());
      return true;
    };
    RewriteIptcList(categories.join(QLatin1Char(',')), change);
  });
}

// TIFF and PSD files take the lists through the same in-place rewrite as every other change.
void MetadataPane::RewriteIptcList(const QString& shown, const MetadataChange& change) {
  ChangeAndWriteBack(ControlPath(), w_->ibMain, change);
  if (QTreeWidgetItem* item = SelectedItem(w_->lvIPTC)) MetadataRow(item).SetValue(shown);
  ListWhatTheFileHolds();
}

void MetadataPane::ListWhatTheFileHolds() {
  const QString path = ShownPath();
  const QString extension = QFileInfo(path).suffix().toLower();
  const bool exif = shell::IsJpegExtension(extension) || shell::IsTiffExtension(extension);
  if (!exif && extension != u"psd") return;
  // The EXIF rows as a fresh read of the file gives them: the control may show the picture
  // processed, whose EXIF describes that picture and not the file's.
  if (exif) {
    QTreeWidget fresh;
    ReadFileEXIFInfoFromFile(&fresh, path);
    UpdateRows(w_->lvExif, fresh, &MetadataRow::Tag);
  }
  QTreeWidget fresh;
  metadata::ReadFileIPTCInfo(w_->ibMain, &fresh, path);
  UpdateRows(w_->lvIPTC, fresh, &MetadataRow::Text);
  ShowWhatTheFileHolds();
}

void MetadataPane::ShowWhatTheFileHolds() {
  const bool exif = w_->lvExif->topLevelItemCount() > 0;
  const bool iptc = plat::com::IsTrue(Box(w_->ibMain).get_HasFileInfo());
  w_->Panel(QStringLiteral("metadata"))->setText(MetadataPanelText(exif, iptc));
  if (!IsPsdFile(ShownPath())) return;
  const OfferedTabs offered = PsdTabsOffered(exif, iptc);
  w_->tbsMetadata->Offer(offered.strip, offered.exifTab);
}

}  // namespace metadata
