/*
 * Turns SANE's device list into TWAIN source identities and routes each call of the manager's
 * entry point. Entry handles opening and closing the manager, identity queries and the manager's
 * own status itself, and passes a call addressed to the open source's Id through ToSource to
 * TSaneSource. At most one source is open at a time, and while one is, the listing is not
 * refreshed. failure_ keeps the reason a listing, helper or open failed, and answers a status
 * request that names no source.
 */
#include "platform/scan/sane_source_manager.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/scan/sane_dialogs.h"
#include "platform/scan/twain_containers.h"

namespace plat::scan {

namespace {

// The room for text in a TW_STR32, with one byte kept for the terminating zero.
constexpr size_t kNameLength = sizeof(TW_STR32) - 1;
// A device name longer than this leaves too little of the product's name beside it.
constexpr size_t kLongestDeviceSuffix = 16;

// The whole field is zeroed first, so a name cut at kNameLength still ends in a zero byte and no
// earlier bytes remain behind a shorter name.
void CopyName(TW_STR32& field, const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), kNameLength));
}

// strnlen stops at the field's size, so a field with no zero byte is not read past its end.
std::string NameOf(const TW_STR32& field) {
  return std::string(field, strnlen(field, sizeof field));
}

std::string Text(const char* text) {
  return text ? text : "";
}

}  // namespace

// Two passes: the first builds each identity and counts how often each ProductName occurs, counted
// as stored (already cut to fit); the second gives each repeated name a suffix. Ids are 1-based
// positions in SANE's list, so they change when the list does. Example: two devices listed as
// "Acme X1", one named "net:a" and one with a 30-character name, become "Acme X1 net:a" and "Acme
// X1 #2".
std::vector<TSaneSourceManager::TListedSource> ListedSources(const SANE_Device* const* devices) {
  std::vector<TSaneSourceManager::TListedSource> sources;
  std::map<std::string, int> labels;
  for (size_t i = 0; devices && devices[i]; ++i) {
    const SANE_Device& d = *devices[i];
    TSaneSourceManager::TListedSource source;
    source.device = Text(d.name);
    TW_IDENTITY& id = source.identity;
    id.Id = static_cast<TW_UINT32>(i + 1);
    id.Version.MajorNum = 1;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 9;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyName(id.Manufacturer, Text(d.vendor));
    CopyName(id.ProductFamily, Text(d.type));
    const std::string label = Text(d.vendor) + " " + Text(d.model);
    CopyName(id.ProductName, label);
    ++labels[NameOf(id.ProductName)];
    sources.push_back(std::move(source));
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    TW_IDENTITY& id = sources[i].identity;
    if (labels[NameOf(id.ProductName)] < 2) continue;
    const std::string& device = sources[i].device;
    const std::string suffix =
        device.size() <= kLongestDeviceSuffix ? " " + device : " #" + std::to_string(i + 1);
    // The name is shortened so that name and suffix fit in kNameLength; the suffix is at most a
    // space and 16 characters, or " #" and a number, so the subtraction cannot wrap.
    const std::string label = NameOf(id.ProductName).substr(0, kNameLength - suffix.size());
    CopyName(id.ProductName, label + suffix);
  }
  return sources;
}

TSaneSourceManager::~TSaneSourceManager() {
  CloseManager();
}

TW_UINT16 TSaneSourceManager::OpenManager(QObject* parent) {
  // Only one open at a time; parent_ is kept for the sources opened later.
  if (open_) return TWRC_FAILURE;
  open_ = true;
  parent_ = parent;
  return TWRC_SUCCESS;
}

TW_UINT16 TSaneSourceManager::CloseManager() {
  if (!open_) return TWRC_FAILURE;
  // The source is destroyed first, which cancels its page and closes its device, before the
  // manager reads as closed.
  source_.reset();
  open_ = false;
  return TWRC_SUCCESS;
}

void TSaneSourceManager::ListSources() {
  // While a source is open (a page may be being read) the list last made serves.
  if (source_) return;
  // A listing that brought no answer leaves its reason for an acquisition that finds no source.
  session_.List([this](const SANE_Device* const* devices) { sources_ = ListedSources(devices); },
                failure_);
}

TW_UINT16 TSaneSourceManager::Identity(TW_UINT16 message, TW_IDENTITY& identity) {
  switch (message) {
    // GETFIRST refreshes the list and restarts the walk; GETNEXT goes on from next_.
    case MSG_GETFIRST:
      ListSources();
      next_ = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (next_ >= sources_.size()) return TWRC_ENDOFLIST;
      identity = sources_[next_++].identity;
      return TWRC_SUCCESS;
    case MSG_USERSELECT: {
      ListSources();
      // A listing given up offers nothing to choose from; the manager's status says why.
      if (sources_.empty() && !failure_.empty()) return TWRC_FAILURE;
      QStringList names;
      for (const TListedSource& s : sources_)
        names << QString::fromStdString(NameOf(s.identity.ProductName));
      // default_index_ preselects the last choice or the last source opened; a negative result is
      // the user's cancel.
      const int chosen = ChooseSourceDialog(names, default_index_, nullptr);
      if (chosen < 0) return TWRC_CANCEL;
      default_index_ = chosen;
      identity = sources_[static_cast<size_t>(chosen)].identity;
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS:
      return OpenSource(identity);
    case MSG_CLOSEDS:
      if (!source_) return TWRC_FAILURE;
      // Closes the open source whatever the identity names.
      source_.reset();
      return TWRC_SUCCESS;
    default:
      return TWRC_FAILURE;
  }
}

TW_UINT16 TSaneSourceManager::OpenSource(const TW_IDENTITY& identity) {
  // Only one source at a time.
  if (source_) return TWRC_FAILURE;
  // The identity must still name the listed source of its Id: the list may have changed. One
  // not listed because no list came keeps the listing's reason.
  const auto listed = std::find_if(sources_.begin(), sources_.end(), [&](const TListedSource& s) {
    return s.identity.Id == identity.Id &&
           NameOf(s.identity.ProductName) == NameOf(identity.ProductName);
  });
  if (listed == sources_.end()) return TWRC_FAILURE;
  // Cleared only after the listed check, so a source missing because no list came keeps the
  // listing's reason; each failure below leaves its own reason.
  failure_.clear();
  std::shared_ptr<TSaneHelper> session = session_.Helper(failure_);
  if (!session) return TWRC_FAILURE;
  source_ = TSaneSource::Open(std::move(session), listed->device,
                              NameOf(listed->identity.ProductName), parent_, failure_);
  if (!source_) return TWRC_FAILURE;
  source_id_ = identity.Id;
  // The selection dialog will preselect the source last opened.
  default_index_ = static_cast<int>(listed - sources_.begin());
  return TWRC_SUCCESS;
}

// Entry has checked that source_ is set and is the addressee. The DG_IMAGE calls and the source's
// status are matched before the DG_CONTROL gate below.
TW_UINT16 TSaneSourceManager::ToSource(TW_UINT32 group, TW_UINT16 data_type, TW_UINT16 message,
                                       void* data) {
  if (group == DG_CONTROL && data_type == DAT_STATUSUTF8 && message == MSG_GET)
    return source_->Status(*static_cast<TW_STATUSUTF8*>(data));
  if (group == DG_IMAGE && data_type == DAT_IMAGELAYOUT)
    return source_->Layout(message, *static_cast<TW_IMAGELAYOUT*>(data));
  if (group == DG_IMAGE && data_type == DAT_IMAGENATIVEXFER && message == MSG_GET)
    return source_->NativeTransfer(*static_cast<TW_HANDLE*>(data));
  if (group != DG_CONTROL) return TWRC_FAILURE;
  switch (data_type) {
    case DAT_CAPABILITY:
      return source_->Capability(message, *static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE:
      if (message == MSG_ENABLEDS) return source_->Enable(*static_cast<TW_USERINTERFACE*>(data));
      return message == MSG_DISABLEDS ? source_->Disable() : TWRC_FAILURE;
    case DAT_EVENT:
      if (message != MSG_PROCESSEVENT) return TWRC_FAILURE;
      return source_->ProcessEvent(*static_cast<TW_EVENT*>(data));
    case DAT_PENDINGXFERS: {
      auto& pending = *static_cast<TW_PENDINGXFERS*>(data);
      if (message == MSG_ENDXFER) return source_->EndTransfer(pending);
      return message == MSG_RESET ? source_->ResetTransfers(pending) : TWRC_FAILURE;
    }
    default:
      return TWRC_FAILURE;
  }
}

TW_UINT16 TSaneSourceManager::Entry(TW_IDENTITY*, TW_IDENTITY* destination, TW_UINT32 group,
                                    TW_UINT16 data_type, TW_UINT16 message, void* data) {
  // Handled before the open_ check, since opening the manager is what sets it.
  if (group == DG_CONTROL && data_type == DAT_PARENT) {
    if (message == MSG_OPENDSM) return OpenManager(static_cast<QObject*>(data));
    return message == MSG_CLOSEDSM ? CloseManager() : TWRC_FAILURE;
  }
  // Every later call needs data, so none of them dereferences a null pointer.
  if (!open_ || !data) return TWRC_FAILURE;
  if (group == DG_CONTROL && data_type == DAT_IDENTITY)
    return Identity(message, *static_cast<TW_IDENTITY*>(data));
  // A status request naming no source is the manager's own: it reports failure_.
  if (!destination && group == DG_CONTROL && data_type == DAT_STATUSUTF8 && message == MSG_GET)
    return ReplyStatusText(*static_cast<TW_STATUSUTF8*>(data), TWCC_BUMMER, failure_);
  if (!destination || !source_ || destination->Id != source_id_) return TWRC_FAILURE;
  return ToSource(group, data_type, message, data);
}

TSourceManagerFactory SaneSourceManagerFactory() {
  // Each call makes a new manager, with no source open.
  return [] { return std::make_unique<TSaneSourceManager>(); };
}

}  // namespace plat::scan
