/*
 * Writes TWAIN capability containers into memory handles of the handle table, reads back the
 * single value an application sets, packs TW_FIX32 values and passes status text. The three Reply
 * functions each build a fixed head struct and hand it to Reply, which allocates one handle
 * holding the head followed by the items at the width ItemSize gives. The Fix32 functions are
 * inverses over a packing with Whole in the low 16 bits and Frac in the high 16. ReplyStatusText
 * allocates the text handle that TakeStatusText copies out and frees.
 */
#include "platform/scan/twain_containers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/handles.h"

namespace plat::scan {

namespace {

// Four bytes for FIX32, UINT32 and INT32; every other type, including the 8-bit ones and BOOL,
// takes two.
size_t ItemSize(TW_UINT16 item_type) {
  return item_type == TWTY_FIX32 || item_type == TWTY_UINT32 || item_type == TWTY_INT32 ? 4 : 2;
}

template <class Head>
TW_UINT16 Reply(TW_CAPABILITY& capability, TW_UINT16 con_type, const Head& head,
                TW_UINT16 item_type, const std::vector<TW_UINT32>& items) {
  const size_t size = ItemSize(item_type);
  capability.ConType = con_type;
  // The head plus the items: an enumeration of three TWTY_UINT16 items takes 14 + 3 * 2 = 20
  // bytes, while a ONEVALUE takes just its 6, since Item there is always a full TW_UINT32.
  capability.hContainer = NewMemoryHandle(static_cast<int64_t>(sizeof head + items.size() * size));
  uint8_t* at = MemoryOfHandle(capability.hContainer)->data();
  std::memcpy(at, &head, sizeof head);
  at += sizeof head;
  for (const TW_UINT32 item : items) {
    // Items are little-endian, as on the platform TWAIN was made for and on ours.
    std::memcpy(at, &item, size);
    at += size;
  }
  return TWRC_SUCCESS;
}

}  // namespace

TW_UINT16 ReplyOneValue(TW_CAPABILITY& capability, TW_UINT16 item_type, TW_UINT32 item) {
  return Reply(capability, TWON_ONEVALUE, TW_ONEVALUE{item_type, item}, item_type, {});
}

TW_UINT16 ReplyEnumeration(TW_CAPABILITY& capability, TW_UINT16 item_type,
                           const std::vector<TW_UINT32>& items, TW_UINT32 current_index) {
  const TW_ENUMERATION head{item_type, static_cast<TW_UINT32>(items.size()), current_index,
                            current_index};
  return Reply(capability, TWON_ENUMERATION, head, item_type, items);
}

TW_UINT16 ReplyRange(TW_CAPABILITY& capability, TW_UINT16 item_type, TW_UINT32 min, TW_UINT32 max,
                     TW_UINT32 step, TW_UINT32 current) {
  return Reply(capability, TWON_RANGE, TW_RANGE{item_type, min, max, step, current, current},
               item_type, {});
}

std::optional<TW_ONEVALUE> SetValue(const TW_CAPABILITY& capability) {
  const auto block = MemoryOfHandle(capability.hContainer);
  if (capability.ConType != TWON_ONEVALUE || !block || block->size() < sizeof(TW_ONEVALUE))
    return std::nullopt;
  TW_ONEVALUE one{};
  std::memcpy(&one, block->data(), sizeof one);
  // For a 2-byte type only the low half of the 4-byte Item slot is the value, so whatever the
  // upper two bytes hold is dropped.
  if (ItemSize(one.ItemType) == 2) one.Item &= 0xFFFF;
  return one;
}

TW_UINT32 Fix32Of(double value) {
  // The shift gives the floor as Whole and the mask a non-negative Frac: -1.25 scales to -81920,
  // giving Whole -2 and Frac 0xC000, and -2 + 49152 / 65536 = -1.25. 1.5 packs as 0x80000001.
  const auto scaled = static_cast<int64_t>(std::nearbyint(value * 65536.0));
  const auto whole = static_cast<int16_t>(scaled >> 16);
  const auto frac = static_cast<uint16_t>(scaled & 0xFFFF);
  return static_cast<uint16_t>(whole) | (TW_UINT32{frac} << 16);
}

double ValueOfFix32(TW_UINT32 packed) {
  return static_cast<int16_t>(packed & 0xFFFF) + static_cast<uint16_t>(packed >> 16) / 65536.0;
}

TW_FIX32 Fix32Field(double value) {
  const TW_UINT32 packed = Fix32Of(value);
  return {static_cast<TW_INT16>(packed & 0xFFFF), static_cast<TW_UINT16>(packed >> 16)};
}

double ValueOfFix32Field(const TW_FIX32& fix) {
  return ValueOfFix32(static_cast<uint16_t>(fix.Whole) | (TW_UINT32{fix.Frac} << 16));
}

TW_UINT16 ReplyStatusText(TW_STATUSUTF8& status, TW_UINT16 condition, const std::string& text) {
  // Empty text reports TWCC_SUCCESS whatever condition is given, and still gets a one-byte handle
  // holding the closing zero.
  status.Status = {text.empty() ? TWCC_SUCCESS : condition, 0};
  status.Size = static_cast<TW_UINT32>(text.size() + 1);
  status.UTF8string = NewMemoryHandle(status.Size);
  std::memcpy(MemoryOfHandle(status.UTF8string)->data(), text.c_str(), status.Size);
  return TWRC_SUCCESS;
}

std::string TakeStatusText(TW_STATUSUTF8& status) {
  std::string text;
  if (const auto block = MemoryOfHandle(status.UTF8string)) {
    const size_t size = std::min<size_t>(block->size(), status.Size);
    text.assign(reinterpret_cast<const char*>(block->data()), size);
    text.resize(std::strlen(text.c_str()));  // up to its closing zero
  }
  // Freed and zeroed even when no block was found, so a second take finds handle 0.
  FreeMemoryHandle(status.UTF8string);
  status.UTF8string = 0;
  return text;
}

}  // namespace plat::scan
