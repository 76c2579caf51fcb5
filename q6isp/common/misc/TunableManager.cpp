// The tunable manager's generation-independent half: creation by chip, the table walks that apply
// and check entries at a register base, the per-pipe save lists and their restore, and the
// counter operations that a generation must supply.
#include "q6isp/common/misc/TunableManager.h"

#include <new>

#include "hal/registers.h"
#include "q6isp/common/misc/Q8TunableManager.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/misc/TunableManager";

/// The chips that have a manager.
constexpr eChipId kManagedChips[] = {6, 9, 10, 11, 12};

// Each window starts at the register itself, which is why the accesses in this file use offset 0.
hal::Window RegistersAt(uint64_t address) { return hal::Window{hal::Address(address)}; }

}  // namespace

TunableManager* TunableManager::Create(eChipId chip, uint32_t pipes, CObject* parent) {
  // An existing manager is returned before the chip is looked at, so the arguments of a later call
  // have no effect.
  if (instance != nullptr) return instance;
  for (const eChipId managed : kManagedChips) {
    // The base constructor stores the new object in instance, so nothing needs to be assigned
    // here.
    if (chip == managed) return new QzTunableManager(parent, pipes);
  }
  return nullptr;
}

// A failed allocation is tolerated: the list pointers stay null, and the methods that use them
// test for that, so tables can still be loaded but nothing is recorded or restored.
TunableManager::TunableManager(const char* name, CObject* parent, uint32_t pipes)
    : CObject(name, parent), pipeCount(pipes) {
  saveLists = new (std::nothrow) sSaveList[pipes];
  for (uint32_t pipe = 0; saveLists != nullptr && pipe < pipes; ++pipe) {
    saveLists[pipe].entries = new (std::nothrow) sSaveList::sEntry[kSaveListEntries];
  }
  instance = this;
}

TunableManager::~TunableManager() {
  for (uint64_t pipe = 0; saveLists != nullptr && pipe < pipeCount; ++pipe) {
    delete[] saveLists[pipe].entries;
  }
  delete[] saveLists;
  // The pointer is cleared only if it still names this object, so destroying a manager that
  // another has replaced leaves the newer one reachable.
  if (instance == this) instance = nullptr;
}

// Entries are applied in table order, each with its own read and write, and none goes into a save
// list. An entry has three words, so 1,605 words make 535 entries, and a remainder of one or two
// words is ignored.
void TunableManager::LoadStaticTunables(uint64_t base, const sTunableEntry* table, uint32_t words) {
  for (uint32_t i = 0; i < words / 3; ++i) {
    const sTunableEntry& entry = table[i];
    const hal::Window registers = RegistersAt(base + entry.offset);
    const uint32_t old = registers.read32(0);
    // Bits outside the mask keep their old state: with old 0xFF, mask 0x0F and value 0x05 the
    // register becomes 0xF5.
    registers.write32(0, (entry.value & entry.mask) | (old & ~entry.mask));
  }
}

// Here a word is 64 bits, so the division by three still gives the number of entries.
void TunableManager::LoadStaticTunables(uint64_t base, const sTunableEntry64* table,
                                        uint32_t words) {
  for (uint32_t i = 0; i < words / 3; ++i) {
    const sTunableEntry64& entry = table[i];
    const hal::Window registers = RegistersAt(base + entry.offset);
    const uint64_t old = registers.read64(0);
    registers.write64(0, (entry.value & entry.mask) | (old & ~entry.mask));
  }
}

// The walk goes on after a mismatch so that one call logs all differences, and an empty table
// counts as matching.
bool TunableManager::CheckStaticTunableTable(uint64_t base, const sTunableEntry* table,
                                             uint32_t words) const {
  bool matched = true;
  for (uint32_t i = 0; i < words / 3; ++i) {
    const sTunableEntry& entry = table[i];
    const uint64_t address = base + entry.offset;
    const uint32_t masked = RegistersAt(address).read32(0) & entry.mask;
    // Only the register side is masked, so a table value must have no bits outside its mask to
    // match: mask 0x0F with value 0x05 can match, value 0x15 cannot.
    if (masked == entry.value) continue;
    CLogger::Log("Mismatch @ %#lx: %#x vs. %#x\n", static_cast<unsigned long>(address), entry.value,
                 masked);
    matched = false;
  }
  return matched;
}

bool TunableManager::CheckStaticTunableTable(uint64_t base, const sTunableEntry64* table,
                                             uint32_t words) const {
  bool matched = true;
  for (uint32_t i = 0; i < words / 3; ++i) {
    const sTunableEntry64& entry = table[i];
    const uint64_t address = base + entry.offset;
    const uint64_t masked = RegistersAt(address).read64(0) & entry.mask;
    if (masked == entry.value) continue;
    CLogger::Log("Mismatch @ %#lx: %#llx vs. %#llx\n", static_cast<unsigned long>(address),
                 static_cast<unsigned long long>(entry.value),
                 static_cast<unsigned long long>(masked));
    matched = false;
  }
  return matched;
}

// Call this before writing the register, since the value it reads is the one kept for the restore.
// The value is returned even when it cannot be recorded, as for a pipe out of range.
uint32_t TunableManager::TunableRegisterRead(uint32_t pipe, uint64_t base, uint64_t offset) {
  const uint64_t address = base + offset;
  const uint32_t value = RegistersAt(address).read32(0);
  if (saveLists == nullptr || pipe >= pipeCount) return value;
  sSaveList& list = saveLists[pipe];
  // Bounded by construction: a mode table has fewer entries than the list has room, and only a
  // pipe's first load records.
  if (list.complete == 0 && list.entries != nullptr && list.count < kSaveListEntries) {
    // The absolute address is stored, so the restore needs no base. Earlier records are not
    // searched, so a register read twice takes two entries.
    list.entries[list.count++] = {address, value};
  }
  return value;
}

// Setting the flag freezes the list and makes it usable by RestoreTunables. The base never clears
// it, so later loads in other modes do not overwrite the first record.
void TunableManager::CompleteLoading(uint32_t pipe) {
  if (saveLists != nullptr && pipe < pipeCount) saveLists[pipe].complete = 1;
}

void TunableManager::RestoreTunables(uint32_t pipe) {
  if (saveLists == nullptr || pipe >= pipeCount) return;
  const sSaveList& list = saveLists[pipe];
  // A list still filling is not written back, because it would restore only part of the registers.
  if (list.complete == 0 || list.entries == nullptr) return;
  for (uint32_t i = 0; i < list.count; ++i) {
    // Whole registers were recorded, so they are written without a mask. The list is left as it is
    // and can be restored again.
    RegistersAt(list.entries[i].address).write32(0, list.entries[i].value);
  }
}

int TunableManager::Info() const {
  CObject::Info();
  // The base's bandwidth answers do not change the plan; a generation's overrides read it.
  auto& self = const_cast<TunableManager&>(*this);
  CLogger::Log("tunableMode =%d, BWR=%d\n", static_cast<int>(tunableMode),
               static_cast<int>(self.GetRTBWR()));
  for (uint32_t channel = 0; channel < 6; ++channel) {
    // The base's GetRTBWR leaves both references untouched, so these zeros are what gets printed
    // for it, next to its fixed total of 2408.
    uint32_t read = 0;
    uint32_t write = 0;
    const uint32_t total = self.GetRTBWR(channel, read, write);
    CLogger::Log("  ch=%ld, BWR=%d, rBWR=%d, wBWR=%d\n", static_cast<long>(channel),
                 static_cast<int>(total), static_cast<int>(read), static_cast<int>(write));
    DumpRTDmaConfig(channel);
  }
  return 0;
}

// The operations below end here when a generation leaves them out: the call logs an error and
// returns without touching a register.
void TunableManager::NotOverridden() const {
  VRN_ERROR("This function should be override in child class");
}

// Q8TunableManager overrides only DumpDmaInfo of this group, so on it the other five calls just
// log.
void TunableManager::ReadSifQStat(uint32_t) { NotOverridden(); }
void TunableManager::SelectDma(uint32_t) { NotOverridden(); }
void TunableManager::ReadDmaStallCnt() { NotOverridden(); }
void TunableManager::DumpDmaInfo(bool) { NotOverridden(); }
void TunableManager::EnablePerfMonitorCounters(uint32_t) { NotOverridden(); }
void TunableManager::DisablePerfMonitorCounters(uint32_t) { NotOverridden(); }
