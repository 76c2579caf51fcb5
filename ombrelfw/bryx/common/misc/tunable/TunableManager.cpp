#include "ombrelfw/bryx/common/misc/tunable/TunableManager.h"

#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/misc/tunable/Q8TunableManager.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "./bryx/common/misc/tunable/TunableManager";

constexpr eOmbrelVersionID kLastVersion = kOmbrelVersion5;

unsigned long Printable(uint64_t address) { return static_cast<unsigned long>(address); }

}  // namespace

tunableVersionType TunableVersionOf(eOmbrelVersionID version) {
  switch (version) {
    case kOmbrelVersion1:
    case kOmbrelVersion4:
      return kTunableVersion3;
    case kOmbrelVersion0:
    case kOmbrelVersion2:
    case kOmbrelVersion3:
    case kOmbrelVersion5:
      return kTunableVersion0;
  }
  VRN_ASSERT(0);
  return kTunableVersion0;
}

TunableManager* TunableManager::Create(eOmbrelVersionID version, CObject* parent) {
  VRN_ASSERT_TEXT(mInstance == nullptr, "mInstance == __null");
  if (version > kLastVersion) {
    mInstance = new TunableManager("dummy", nullptr, 0, false);
  } else {
    mInstance = QzTunableManager(parent, TunableVersionOf(version));
  }
  return mInstance;
}

TunableManager::TunableManager(const char* name, CObject* parent, uint32_t loadedMax,
                               bool hasTunables)
    : CObject(name, parent), mHasTunables(hasTunables), mLoadedTunablesSizeMax(loadedMax) {
  mLoadedTunables = new sLoadedTunable[loadedMax];
  VRN_ASSERT_TEXT(mLoadedTunables != nullptr, "mLoadedTunables != 0");
}

TunableManager::~TunableManager() {
  delete[] mLoadedTunables;
  if (mInstance == this) mInstance = nullptr;
}

hal::Window TunableManager::Map(uint64_t base, uint64_t size) {
  for (size_t i = 0; i < blockCount_; ++i) {
    if (blocks_[i].base == base && blocks_[i].size >= size) return blocks_[i].window;
  }
  VRN_ASSERT(blockCount_ < kBlocks);
  const hal::Window window(CMMU::instance->MapDevice(hal::BusAddress(base), size));
  VRN_ASSERT(window);
  blocks_[blockCount_++] = {.base = base, .size = size, .window = window};
  return window;
}

hal::Window TunableManager::RegistersAt(uint64_t address, uint64_t* offset) {
  for (size_t i = 0; i < blockCount_; ++i) {
    if (address >= blocks_[i].base && address - blocks_[i].base < blocks_[i].size) {
      *offset = address - blocks_[i].base;
      return blocks_[i].window;
    }
  }
  VRN_ASSERT_TEXT(0, "address of a loaded tunable");
  return {};
}

void TunableManager::WriteTunables(const sTunableTable* tunable_table) {
  if (!mHasTunables) {
    VRN_WARNING("Current OMBREL doens't have tunables!");
    return;
  }
  VRN_ASSERT(tunable_table);
  const hal::Window registers = Map(tunable_table->base, tunable_table->extent());
  TraceLine(*this, "Write tunable table [%s] base_addr=%#lx tunable_cnt=%d", tunable_table->name,
            Printable(tunable_table->base), static_cast<int>(tunable_table->count));
  for (uint32_t i = 0; i < tunable_table->count; ++i) {
    const sTunableEntry& entry = tunable_table->entries[i];
    const uint32_t old = registers.read32(entry.offset);
    const uint32_t value = entry.value | (old & ~entry.mask);
    registers.write32(entry.offset, value);
    TraceLine(*this, "[%d] addr=(%#lx) value=(%#x, %#x, %#x)", static_cast<int>(i),
              Printable(tunable_table->base + entry.offset), old, value,
              registers.read32(entry.offset));
  }
}

void TunableManager::LoadTunables(const sTunableTable* tunable_table, bool fresh) {
  if (!mHasTunables) {
    VRN_WARNING("Current OMBREL doens't have tunables!");
    return;
  }
  VRN_ASSERT(tunable_table);
  if (fresh) {
    mLoadedTunablesSize = 0;
    mLoadingComplete = false;
  }
  const hal::Window registers = Map(tunable_table->base, tunable_table->extent());
  TraceLine(*this, "Load tunable table [%s] base_addr=%#lx tunable_cnt=%d", tunable_table->name,
            Printable(tunable_table->base), static_cast<int>(tunable_table->count));
  for (uint32_t i = 0; i < tunable_table->count; ++i) {
    VRN_ASSERT(mLoadedTunablesSize < mLoadedTunablesSizeMax);
    const uint64_t address = tunable_table->base + tunable_table->entries[i].offset;
    sLoadedTunable& loaded = mLoadedTunables[mLoadedTunablesSize++];
    loaded = {.address = address, .value = registers.read32(tunable_table->entries[i].offset)};
    TraceLine(*this, "[%d] addr:value=(%#lx:%#x)", static_cast<int>(i), Printable(address),
              loaded.value);
  }
}

void TunableManager::ReloadTunables() {
  if (!mHasTunables) {
    VRN_WARNING("Current OMBREL doens't have tunables!");
    return;
  }
  if (!mLoadingComplete) {
    VRN_ERROR("Tunable is not loaded!\n");
    return;
  }
  TraceLine(*this, "---------- RELOAD TUNABLES ----------");
  for (uint32_t i = 0; i < mLoadedTunablesSize; ++i) {
    const sLoadedTunable& loaded = mLoadedTunables[i];
    uint64_t offset = 0;
    RegistersAt(loaded.address, &offset).write32(offset, loaded.value);
    TraceLine(*this, "[%d] addr:value=(%#lx:%#x)", static_cast<int>(i), Printable(loaded.address),
              loaded.value);
  }
  TraceLine(*this, "-------------------------------------");
  DSIDSet(mDSID[0], mDSID[1], mDSID[2]);
}

void TunableManager::Reset() { ReloadTunables(); }

void TunableManager::DSIDSet(uint32_t, uint32_t, uint32_t) {}

void TunableManager::StoreDSID(uint32_t a, uint32_t b, uint32_t c) {
  mDSID[0] = a;
  mDSID[1] = b;
  mDSID[2] = c;
}

int TunableManager::Info() const {
  return InfoPrint("%s: tunables %d, loaded %u of %u%s, DSID %u %u %u\n", NameGet(),
                   mHasTunables ? 1 : 0, mLoadedTunablesSize, mLoadedTunablesSizeMax,
                   mLoadingComplete ? "" : " (incomplete)", mDSID[0], mDSID[1], mDSID[2]);
}
