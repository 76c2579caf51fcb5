// The current generation's tunable manager: applying the static tables, loading a mode table per
// pipe (through the engine's default register image too), and the static-table check.
#include "q6isp/common/misc/Q8TunableManager.h"

#include "hal/registers.h"
#include "q6isp/IspEngine/CIspHWRegConfig.h"
#include "q6isp/common/misc/Q8/q8_tunable_tables.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "vrn/core/CLogger.h"

namespace {

// Writes register tables in two layers: static tables that go to fixed block addresses, and one
// mode table per pipe that is merged into the registers under a mask. LoadTunables drives the
// second layer. It skips a pipe that already holds the mode, updates the engine's default register
// image when the mode changes, and keeps the power domain on while it touches registers. The mode
// is shared by both pipes but the loaded flags are per pipe, so a change of mode makes both pipes
// due for loading.
constexpr char kLogSource[] = "q6isp/common/misc/Q8/Q8TunableManager";

using namespace q8_tunables;

/// The power domain that a mode table's registers lie in.
constexpr _ePowerDomainId kTunablePowerDomain = kPowerDomainWarpEngine;

// Table sizes are kept in bytes but passed on in words: 48 bytes are 12 words here and 6 in
// Words64.
constexpr uint32_t Words(uint32_t bytes) { return bytes / sizeof(uint32_t); }
constexpr uint32_t Words64(uint32_t bytes) { return bytes / sizeof(uint64_t); }

/// Holds the tunables' power domain on while a mode table is applied, when it was off.
class PowerDomainHold {
 public:
  // Switches the domain on only if it was off, and remembers that. With no service the flag stays
  // false, so the destructor never uses the null pointer.
  PowerDomainHold() {
    service_ = CPowerControlService::instance;
    if (service_ != nullptr && service_->GetPowerStatus(kTunablePowerDomain) == 0) {
      switchedOn_ = true;
      service_->PowerControl(kTunablePowerDomain, true);
    }
  }
  ~PowerDomainHold() {
    // A domain that was already on belongs to someone else's use and is left on.
    if (switchedOn_) service_->PowerControl(kTunablePowerDomain, false);
  }
  // A copy would carry the flag with it and switch the domain off twice.
  PowerDomainHold(const PowerDomainHold&) = delete;
  PowerDomainHold& operator=(const PowerDomainHold&) = delete;

 private:
  CPowerControlService* service_ = nullptr;
  bool switchedOn_ = false;
};

}  // namespace

Q8TunableManager::Q8TunableManager(CObject* parent, uint32_t pipes)
    : TunableManager("Q8TunableMgr", parent, pipes) {
  // The class is named because virtual calls in a constructor do not reach a derived class; this
  // version runs in any case.
  Q8TunableManager::ReLoadAllTunables();
  for (sRTDmaConfig& record : rtDmaConfig) record = {};
}

void Q8TunableManager::ApplyStaticTables() {
  for (const uint64_t base : kStaticBases) {
    LoadStaticTunables(base, mTunableTableStatic, Words(mTunableTableStaticSize));
  }
  for (const uint64_t base : kHalvexBases) {
    LoadStaticTunables(base, mTunableTableHalvex, Words(mTunableTableHalvexSize));
  }
  LoadStaticTunables(kIspAXI2AFBase, mTunableTableIspAXI2AF, Words(mTunableTableIspAXI2AFSize));
  // This table has 64-bit entries, so its length is counted with Words64; Words would give twice
  // the count.
  LoadStaticTunables(kObkKorvashBase, mTunableTableObkKorvash,
                     Words64(mTunableTableObkKorvashSize));
  LoadStaticTunables(kOBKWrapBase, mTunableTableOBKWrap, Words(mTunableTableOBKWrapSize));
  for (const uint64_t base : kPIODMABases) {
    LoadStaticTunables(base, mTunableTablePIODMA, Words(mTunableTablePIODMASize));
  }
  for (const uint64_t base : kSMBBases) {
    LoadStaticTunables(base, mTunableTableSMB, Words(mTunableTableSMBSize));
  }
  for (const uint64_t base : kMIPICSI2ISPBases) {
    LoadStaticTunables(base, mTunableTableMIPICSI2ISP, Words(mTunableTableMIPICSI2ISPSize));
  }
  LoadStaticTunables(kISPCtrlR1UBase, mTunableTableISPCtrlR1U, Words(mTunableTableISPCtrlR1USize));
  LoadStaticTunables(kIspCpuDpeBase, mTunableTableIspCpuDpe, Words(mTunableTableIspCpuDpeSize));
}

// Clearing the flags and setting the mode before the two loads matters. The cleared flags stop
// LoadTunables from returning early, and the equal mode makes it skip the default image, so the
// registers are rewritten without touching that image.
void Q8TunableManager::ReLoadAllTunables() {
  ApplyStaticTables();
  EnableDPE();
  loaded[0] = 0;
  loaded[1] = 0;
  tunableMode = kTunableModeDefault;
  LoadTunables(0, kTunableModeDefault);
  LoadTunables(1, kTunableModeDefault);
}

// Reapplies one group of static tables and leaves the rest alone. Each known kind returns from its
// case, so the error is reached only by a value outside the two.
void Q8TunableManager::ReLoadStaticTunables(eStaticTunables kind) {
  switch (kind) {
    case kStaticTunablesStatic:
      for (const uint64_t base : kStaticBases) {
        LoadStaticTunables(base, mTunableTableStatic, Words(mTunableTableStaticSize));
      }
      return;
    case kStaticTunablesHalvex:
      for (const uint64_t base : kHalvexBases) {
        LoadStaticTunables(base, mTunableTableHalvex, Words(mTunableTableHalvexSize));
      }
      return;
  }
  VRN_ERROR("unsupported staticTunable=%d", static_cast<int>(kind));
}

void Q8TunableManager::EnableDPE() {
  hal::Window{hal::Address(kDpeEnable[0])}.set32(0, 0x1);
  hal::Window{hal::Address(kDpeEnable[1])}.set32(0, 0x1);
  hal::Window{hal::Address(kDpeEnable[2])}.set32(0, 0x3);
}

// Pairs each mode's register table with its DMA settings. Modes that share a pair are still
// different modes to LoadTunables, so going from Default to Default2 loads the same table again.
// An unknown mode gives two null pointers, which callers have to test.
Q8TunableManager::sModeTables Q8TunableManager::ModeTablesOf(eTunableMode mode) {
  switch (mode) {
    case kTunableModeDefault:
    case kTunableModeDefault2:
      return {mTunableTableDefault, mRTDmaConfigDefault};
    case kTunableModeM2M:
    case kTunableModeM2M2:
      return {mTunableTableM2M, mRTDmaConfigM2M};
    case kTunableModeQVN:
      return {mTunableTableQVN, mRTDmaConfigQVN};
    case kTunableModeM2MStats0:
      return {mTunableTableM2MStats0, mRTDmaConfigM2MStats0};
    case kTunableModeM2MStats1:
      return {mTunableTableM2MStats1, mRTDmaConfigM2MStats1};
    default:
      return {nullptr, nullptr};
  }
}

void Q8TunableManager::LogUnsupportedMode(uint32_t mode) const {
  VRN_ERROR("unsupported tunableMode=%d", static_cast<int>(mode));
}

// All mode tables have the same length. For an unsupported mode the word count is left as the
// caller set it, so test the pointer before using the count.
const sTunableEntry* Q8TunableManager::GetTunableTable(uint32_t& words, eTunableMode mode) {
  const sModeTables tables = ModeTablesOf(mode);
  if (tables.table == nullptr) {
    LogUnsupportedMode(mode);
    return nullptr;
  }
  words = kModeTableWords;
  return tables.table;
}

// Merges the table into the image of default register values, so that the image agrees with what
// ApplyModeTable writes to the pipe. Without a manager, a table or an image it does nothing.
void Q8TunableManager::ApplyToDefaultImage(eTunableMode mode) {
  CIspHWRegConfig* image = CIspHWRegConfig::pDefaultHWRegValue;
  uint32_t words = 0;
  const sTunableEntry* table =
      instance != nullptr ? instance->GetTunableTable(words, mode) : nullptr;
  if (table == nullptr || image == nullptr) return;
  // An entry takes three words, so the word count divided by 3 is the number of entries.
  for (uint32_t i = 0; i < words / 3; ++i) {
    const sTunableEntry& entry = table[i];
    const uint32_t old = image->ReadRegValue(entry.offset);
    // Only masked bits change: with value 0x12, mask 0x0F and old content 0xA5 the result is 0x02
    // | 0xA0 = 0xA2.
    image->WriteRegValue(entry.offset, (entry.value & entry.mask) | (old & ~entry.mask));
  }
}

void Q8TunableManager::ApplyModeTable(uint32_t pipe, const sTunableEntry* table) {
  // The mask keeps the index within the two pipe bases; LoadTunables masks its flag index the same
  // way.
  const uint64_t base = kPipeBase[pipe & 1];
  // The null test in the loop condition makes an unsupported mode write nothing.
  for (uint32_t i = 0; table != nullptr && i < kModeTableWords / 3; ++i) {
    const sTunableEntry& entry = table[i];
    const uint32_t old = TunableRegisterRead(pipe, base + entry.offset, 0);
    hal::Window{hal::Address(base + entry.offset)}.write32(
        0, (entry.value & entry.mask) | (old & ~entry.mask));
  }
}

void Q8TunableManager::LoadTunables(uint32_t pipe, eTunableMode mode) {
  uint8_t& pipeLoaded = loaded[pipe & 1];
  // Both conditions are needed: the flag alone would miss a change of mode, and the mode alone
  // would skip a pipe that was not loaded since the last change.
  if (pipeLoaded != 0 && mode == tunableMode) return;
  // Say both pipes hold Default and pipe 0 is asked for QVN. Both flags are cleared, the image is
  // updated and pipe 0 is written. A later QVN request for pipe 1 finds the mode equal but its
  // flag 0, so it writes pipe 1 and leaves the image alone.
  if (mode != tunableMode) {
    loaded[0] = 0;
    loaded[1] = 0;
    ApplyToDefaultImage(mode);
  }
  const sModeTables tables = ModeTablesOf(mode);
  if (tables.table == nullptr) {
    LogUnsupportedMode(mode);
  } else {
    // Changed only for a supported mode, so otherwise the last valid DMA settings stay active.
    activeRTDmaConfig = tables.dma;
  }
  tunableMode = mode;
  {
    // The inner block ends the hold right after the table is applied, so a domain switched on for
    // this is off again before CompleteLoading runs. Both the reads and the writes of the merge
    // fall within the hold.
    const PowerDomainHold hold;
    ApplyModeTable(pipe, tables.table);
  }
  pipeLoaded = 1;
  CompleteLoading(pipe);
}

// Costs nothing when the pipe already holds the default mode, because LoadTunables returns at
// once.
void Q8TunableManager::RestoreTunables(uint32_t pipe) { LoadTunables(pipe, kTunableModeDefault); }

bool Q8TunableManager::CheckStaticTunables() {
  struct sCheck {
    const char* heading;
    uint64_t base;
    const sTunableEntry* table;
    uint32_t bytes;
  };
  // A row with a null table stands for the 64-bit table, whose entries do not fit the pointer type
  // of this struct. The tables written to kStaticBases and kHalvexBases have no row, so the result
  // says nothing about them.
  const sCheck checks[] = {
      {"Checking ISPAXI2AF tunable table\n", kIspAXI2AFBase, mTunableTableIspAXI2AF,
       mTunableTableIspAXI2AFSize},
      {"Checking OBK Korvash tunable table\n", kObkKorvashBase, nullptr, 0},
      {"Checking OBKWRAP tunable table\n", kOBKWrapBase, mTunableTableOBKWrap,
       mTunableTableOBKWrapSize},
      {"Checking PIODMA0 tunable table\n", kPIODMABases[0], mTunableTablePIODMA,
       mTunableTablePIODMASize},
      {"Checking PIODMA1 tunable table\n", kPIODMABases[1], mTunableTablePIODMA,
       mTunableTablePIODMASize},
      {"Checking ISP SMB0 tunable table\n", kSMBBases[0], mTunableTableSMB, mTunableTableSMBSize},
      {"Checking ISP SMB1 tunable table\n", kSMBBases[1], mTunableTableSMB, mTunableTableSMBSize},
      {"Checking ISP SMB2 tunable table\n", kSMBBases[2], mTunableTableSMB, mTunableTableSMBSize},
      {"Checking ISP SMB3 tunable table\n", kSMBBases[3], mTunableTableSMB, mTunableTableSMBSize},
      {"Checking ISP MIPICSI2ISP0 tunable table\n", kMIPICSI2ISPBases[0], mTunableTableMIPICSI2ISP,
       mTunableTableMIPICSI2ISPSize},
      {"Checking ISP MIPICSI2ISP1 tunable table\n", kMIPICSI2ISPBases[1], mTunableTableMIPICSI2ISP,
       mTunableTableMIPICSI2ISPSize},
      {"Checking ISPCTRL_R1U tunable table\n", kISPCtrlR1UBase, mTunableTableISPCtrlR1U,
       mTunableTableISPCtrlR1USize},
      {"Checking ISP CPU DPE tunable table\n", kIspCpuDpeBase, mTunableTableIspCpuDpe,
       mTunableTableIspCpuDpeSize},
  };
  bool all = true;
  for (const sCheck& check : checks) {
    CLogger::Log("%s", check.heading);
    // The one 64-bit table is checked with 64-bit reads.
    const bool matched = check.table != nullptr
                             ? CheckStaticTunableTable(check.base, check.table, Words(check.bytes))
                             : CheckStaticTunableTable(check.base, mTunableTableObkKorvash,
                                                       Words64(mTunableTableObkKorvashSize));
    if (matched) CLogger::Log("Matched!\n");
    // Each check has already run by this point, so a mismatch does not stop the later tables from
    // being checked and logged.
    all = all && matched;
  }
  return all;
}
