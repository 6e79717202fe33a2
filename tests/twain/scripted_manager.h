/*
 * A test double for the scan source manager interface, driven by a Script that the test and the
 * manager share. ScriptedBackend installs a factory that builds a ScriptedManager around that
 * Script. A test fills in sources, capability replies, feeder blocks and events, runs the code
 * under test, then reads the log. Entry routes each call by group and data type, and most calls
 * append a log entry. Enabling the source queues the scripted events and posts them, and each
 * later DAT_EVENT call hands out one of them.
 */
#pragma once
// A scripted data source manager: a list of sources, capability replies, a feeder of native
// transfers and the source messages to post once a source is enabled. Every call is written
// to a log the tests compare with the sequence they expect.
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/handles.h"
#include "platform/scan/source_manager.h"
#include "platform/scan/twain_containers.h"

namespace velmora_test {

using namespace plat::scan;

// Container type plus the raw block bytes that a GET copies into a fresh memory handle.
struct CapReply {
  uint16_t con_type = 0;
  std::vector<uint8_t> block;
};

// Container blocks as a source lays them out.
inline void PutWord(std::vector<uint8_t>& b, uint16_t v) {
  // Little-endian: the low byte goes first, so 0x1234 is written as 34 12.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutDWord(std::vector<uint8_t>& b, uint32_t v) {
  PutWord(b, static_cast<uint16_t>(v));
  PutWord(b, static_cast<uint16_t>(v >> 16));
}
// TW_FIX32 of a value the tests choose exactly representable.
inline uint32_t Fix(double v) {
  // The whole part goes in the low 16 bits and the fraction in the high 16. For example, Fix(1.5)
  // is 0x80000001, and Fix(-0.25) uses floor -1 and fraction 0.75, giving 0xC000FFFF.
  const double whole = std::floor(v);
  const auto frac = static_cast<uint16_t>((v - whole) * 65536);
  return static_cast<uint16_t>(static_cast<int16_t>(whole)) | (uint32_t{frac} << 16);
}
inline CapReply OneValue(uint16_t type, uint32_t item) {
  CapReply r{TWON_ONEVALUE, {}};
  PutWord(r.block, type);
  PutDWord(r.block, item);
  return r;
}
inline CapReply Enumeration(uint16_t type, std::vector<uint32_t> items, uint32_t current) {
  // The layout is type, count, current index, default index 0, then the items. A UINT16
  // enumeration of two items takes 2+4+4+4+2+2 = 18 bytes.
  CapReply r{TWON_ENUMERATION, {}};
  PutWord(r.block, type);
  PutDWord(r.block, static_cast<uint32_t>(items.size()));
  PutDWord(r.block, current);
  PutDWord(r.block, 0);
  // Only the three 32-bit item types are written as dwords; any other type is cut to a word.
  const bool wide = type == TWTY_FIX32 || type == TWTY_UINT32 || type == TWTY_INT32;
  for (uint32_t item : items)
    wide ? PutDWord(r.block, item) : PutWord(r.block, static_cast<uint16_t>(item));
  return r;
}
inline CapReply Range(uint16_t type, uint32_t min, uint32_t max, uint32_t step, uint32_t current) {
  CapReply r{TWON_RANGE, {}};
  PutWord(r.block, type);
  // The order is min, max, step, default, current, and current fills both of the last two.
  for (uint32_t v : {min, max, step, current, current}) PutDWord(r.block, v);
  return r;
}

struct Script {
  std::vector<std::string> sources;
  std::map<uint16_t, CapReply> caps;
  std::deque<std::vector<uint8_t>> feeder;  // an empty block is a transfer without image
  std::vector<uint16_t> events;             // TWMessage of each posted source message
  std::string user_choice;                  // the source the selection dialog picks
  uint16_t enable_rc = TWRC_SUCCESS;
  uint16_t closeds_rc = TWRC_SUCCESS;
  uint16_t open_rc = TWRC_SUCCESS;
  // When set, an empty block fails, and the source's status says this.
  std::string failure;
  std::vector<std::string> log;

  // Stored at MSG_OPENDSM and used as the target of every posted source message.
  QObject* parent = nullptr;
  // Filled on a successful enable and drained one at a time by DAT_EVENT calls.
  std::deque<uint16_t> pending_events;
  // Cursor for MSG_GETNEXT, set back to 0 by MSG_GETFIRST.
  size_t next_source = 0;
};

inline std::string Hex(uint32_t v) {
  char text[16];
  // Pads to at least four digits, so 0x1A prints as 001A; wider values print in full, up to eight
  // digits.
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

class ScriptedManager : public TSourceManager {
 public:
  explicit ScriptedManager(std::shared_ptr<Script> script) : s_(std::move(script)) {}

  TW_UINT16 Entry(TW_IDENTITY*, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                  void* data) override {
    // Only these two are matched on group as well; every other call is routed by dat alone.
    if (group == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) return Transfer(data);
    if (group == DG_IMAGE && dat == DAT_IMAGELAYOUT) return Layout(msg, data);
    switch (dat) {
      case DAT_PARENT:
        // Any message other than MSG_OPENDSM is logged as CLOSEDSM.
        Log(msg == MSG_OPENDSM ? "OPENDSM" : "CLOSEDSM");
        if (msg == MSG_OPENDSM) s_->parent = static_cast<QObject*>(data);
        return TWRC_SUCCESS;
      case DAT_IDENTITY:
        return Identity(dest, msg, static_cast<TW_IDENTITY*>(data));
      case DAT_CAPABILITY:
        return Capability(msg, static_cast<TW_CAPABILITY*>(data));
      case DAT_USERINTERFACE:
        return UserInterface(msg);
      case DAT_EVENT: {
        auto* event = static_cast<TW_EVENT*>(data);
        Log("PROCESSEVENT");
        // With nothing queued, the reply tells the caller that the event is not the source's.
        if (s_->pending_events.empty()) return TWRC_NOTDSEVENT;
        event->TWMessage = s_->pending_events.front();
        s_->pending_events.pop_front();
        return TWRC_DSEVENT;
      }
      case DAT_STATUSUTF8:
        Log(dest ? "STATUS" : "STATUS manager");
        return ReplyStatusText(*static_cast<TW_STATUSUTF8*>(data), TWCC_BUMMER, s_->failure);
      case DAT_PENDINGXFERS: {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        // MSG_RESET empties the feeder, so it reports 0. Otherwise the count is whatever remains:
        // three blocks with one transferred logs "ENDXFER 2".
        if (msg == MSG_RESET) s_->feeder.clear();
        pending->Count = static_cast<TW_UINT16>(s_->feeder.size());
        Log(msg == MSG_RESET ? "RESET" : "ENDXFER " + std::to_string(pending->Count));
        return TWRC_SUCCESS;
      }
      default:
        // Unhandled calls still reach the log, so a test sees them in the sequence.
        Log("? " + Hex(dat) + " " + Hex(msg));
        return TWRC_FAILURE;
    }
  }

 private:
  void Log(const std::string& entry) { s_->log.push_back(entry); }

  static TW_IDENTITY SourceIdentity(const std::string& name, size_t index) {
    TW_IDENTITY id{};
    // Ids start at 100, so the first listed source gets id 100.
    id.Id = static_cast<TW_UINT32>(100 + index);
    // The identity is zeroed first, so a name shorter than the copy limit stays terminated.
    std::memcpy(id.ProductName, name.data(), std::min<size_t>(name.size(), 33));
    return id;
  }

  TW_UINT16 Identity(TW_IDENTITY* dest, TW_UINT16 msg, TW_IDENTITY* id) {
    switch (msg) {
      case MSG_GETFIRST:
      case MSG_GETNEXT:
        // Enumeration is not logged, and past the last source it returns TWRC_ENDOFLIST until the
        // next MSG_GETFIRST.
        if (msg == MSG_GETFIRST) s_->next_source = 0;
        if (s_->next_source >= s_->sources.size()) return TWRC_ENDOFLIST;
        *id = SourceIdentity(s_->sources[s_->next_source], s_->next_source);
        ++s_->next_source;
        return TWRC_SUCCESS;
      case MSG_USERSELECT: {
        Log("USERSELECT");
        // The choice is matched by exact name; no match answers TWRC_CANCEL, as a dismissed dialog
        // would.
        for (size_t i = 0; i < s_->sources.size(); ++i)
          if (s_->sources[i] == s_->user_choice) {
            *id = SourceIdentity(s_->sources[i], i);
            return TWRC_SUCCESS;
          }
        return TWRC_CANCEL;
      }
      case MSG_OPENDS:
        Log(std::string("OPENDS ") + id->ProductName);
        // Succeeds with open_rc only when no destination is given.
        return dest == nullptr ? s_->open_rc : TWRC_FAILURE;
      case MSG_CLOSEDS:
        Log("CLOSEDS");
        return s_->closeds_rc;
      default:
        return TWRC_FAILURE;
    }
  }

  TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
    if (msg == MSG_SET) {
      const auto block = plat::MemoryOfHandle(cap->hContainer);
      TW_ONEVALUE one{};
      // The container is read as a single value whatever its actual type.
      std::memcpy(&one, block->data(), sizeof one);
      Log("SET " + Hex(cap->Cap) + "=" + Hex(one.Item));
      // A single value the source holds follows what it is set to.
      auto it = s_->caps.find(cap->Cap);
      // Enumeration and range replies keep their scripted current value, so a later GET returns
      // them unchanged.
      if (it != s_->caps.end() && it->second.con_type == TWON_ONEVALUE)
        it->second = OneValue(one.ItemType, one.Item);
      return TWRC_SUCCESS;
    }
    Log("GET " + Hex(cap->Cap));
    const auto it = s_->caps.find(cap->Cap);
    if (it == s_->caps.end()) return TWRC_FAILURE;
    cap->ConType = it->second.con_type;
    // Every GET allocates a new handle holding a copy of the scripted block.
    cap->hContainer = plat::NewMemoryHandle(static_cast<int64_t>(it->second.block.size()));
    *plat::MemoryOfHandle(cap->hContainer) = it->second.block;
    return TWRC_SUCCESS;
  }

  TW_UINT16 UserInterface(TW_UINT16 msg) {
    Log(msg == MSG_ENABLEDS ? "ENABLEDS" : "DISABLEDS");
    if (msg != MSG_ENABLEDS) {
      // Any message other than MSG_ENABLEDS clears the enabled flag and returns enable_rc.
      enabled_ = false;
      return s_->enable_rc;
    }
    // A source enabled already refuses: the call is out of TWAIN's sequence.
    if (enabled_) return TWRC_FAILURE;
    // A scripted refusal leaves the source disabled and queues nothing.
    if (s_->enable_rc != TWRC_SUCCESS) return s_->enable_rc;
    enabled_ = true;
    for (uint16_t event : s_->events) {
      // Queued before posting, so the event is waiting when the posted message is handled.
      s_->pending_events.push_back(event);
      PostSourceMessage(s_->parent, event);
    }
    return TWRC_SUCCESS;
  }

  TW_UINT16 Transfer(void* data) {
    auto* handle = static_cast<TW_HANDLE*>(data);
    if (s_->feeder.empty()) {
      Log("XFER none");
      return TWRC_FAILURE;
    }
    // Copied before pop_front, which would leave a reference to the front dangling.
    const std::vector<uint8_t> dib = s_->feeder.front();
    s_->feeder.pop_front();
    Log("XFER");
    // An empty block means a cancel, unless a failure text is set, in which case it means a
    // failure.
    if (dib.empty()) return s_->failure.empty() ? TWRC_CANCEL : TWRC_FAILURE;
    *handle = plat::NewMemoryHandle(static_cast<int64_t>(dib.size()));
    *plat::MemoryOfHandle(*handle) = dib;
    return TWRC_XFERDONE;
  }

  TW_UINT16 Layout(TW_UINT16 msg, void* data) {
    auto* layout = static_cast<TW_IMAGELAYOUT*>(data);
    if (msg == MSG_SET) {
      // GET returns the last layout set, or an all-zero layout if none was set.
      layout_ = *layout;
      Log("LAYOUT SET");
    } else {
      *layout = layout_;
      Log("LAYOUT GET");
    }
    return TWRC_SUCCESS;
  }

  std::shared_ptr<Script> s_;
  TW_IMAGELAYOUT layout_{};
  bool enabled_ = false;
};

// Stands for a system without the manager's library, for the life of the object.
struct MissingManagerLibrary {
  MissingManagerLibrary() {
    // A factory that yields no manager is how the absent library shows to the code under test.
    SetSourceManagerFactory([]() -> std::unique_ptr<TSourceManager> { return nullptr; });
  }
  // Clears the factory so that later tests start without an installed manager.
  ~MissingManagerLibrary() { SetSourceManagerFactory(nullptr); }
};

// Installs the scripted manager for the life of the object.
struct ScriptedBackend {
  std::shared_ptr<Script> script = std::make_shared<Script>();
  ScriptedBackend() {
    // Each manager shares the backend's Script, so the log survives the manager being destroyed.
    SetSourceManagerFactory([s = script] { return std::make_unique<ScriptedManager>(s); });
  }
  ~ScriptedBackend() { SetSourceManagerFactory(nullptr); }
};

// A packed DIB: 40-byte header, colour table, bottom-up rows padded to 4 bytes.
inline std::vector<uint8_t> PackedDib(int width, int height, int bits, std::vector<uint32_t> table,
                                      const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> b;
  // Header fields are size 40, width, height, planes 1 and bit depth, then compression 0, image
  // size 0, 2835 pixels per metre on each axis, colours used equal to the table size, and
  // important colours 0.
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
    PutDWord(b, v);
  PutWord(b, 1);
  PutWord(b, static_cast<uint16_t>(bits));
  for (uint32_t v : {0u, 0u, 2835u, 2835u, static_cast<uint32_t>(table.size()), 0u}) PutDWord(b, v);
  for (uint32_t entry : table) PutDWord(b, entry);
  // Rows are appended as given, so the caller supplies them bottom-up and already padded; a 2×2
  // 8-bit image needs 8 row bytes.
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

}  // namespace velmora_test
