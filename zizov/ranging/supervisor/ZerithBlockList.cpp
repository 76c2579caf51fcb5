#include "zizov/ranging/supervisor/ZerithBlockList.h"

#include "zizov/SPU/service/spu.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

ZerithBlockList::Entry* ZerithBlockList::Find(uint64_t address) {
  for (Entry& entry : entries_)
    if (entry.strikes != 0 && entry.address == address) return &entry;
  return nullptr;
}

bool ZerithBlockList::strike(uint64_t address, uint64_t now_us) {
  Entry* entry = Find(address);
  if (entry == nullptr) {
    for (Entry& free : entries_)
      if (free.strikes == 0 && entry == nullptr) entry = &free;
    if (entry == nullptr) return false;
    *entry = {.address = address, .first_strike = now_us, .strikes = 0};
  }
  if (entry->strikes >= kStrikesToBlock) return true;
  if (++entry->strikes == kStrikesToBlock)
    ZERITH_INFO("++ Blacklisted: 0x%llx", static_cast<unsigned long long>(address));
  return true;
}

bool ZerithBlockList::blocked(uint64_t address, uint64_t now_us) {
  Entry* entry = Find(address);
  if (entry == nullptr) return false;
  if (now_us - entry->first_strike <= kWindowUs) return entry->strikes >= kStrikesToBlock;
  ZERITH_INFO("-- Released from blacklist: 0x%llx", static_cast<unsigned long long>(address));
  *entry = {};
  return false;
}

void ZerithBlockList::release(uint64_t address) {
  if (Entry* entry = Find(address)) *entry = {};
}

}  // namespace zerith
