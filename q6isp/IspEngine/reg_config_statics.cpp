// Construction of the register shadows and the statics that they share: the two PIO engines, the
// version counter, one buffer pool per table and the register pool in one shared block, the dump
// bundle, the two hardware banks and the default shadow with its tuning.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspUUId.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/reg_config_layout.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBundle.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"
#include "vrn/os/mmu.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace wire = q6isp::wire;

// Builds the objects behind every register copy and takes them down again. Init makes the shared
// objects first, then the two bank objects, then the default shadow, whose construction reads
// hardware bank 0 because that bank is the default at that moment. A shadow built later copies the
// default shadow and ends up sharing its table buffers. One constructor serves three kinds of
// object: a bank has registers and no buffers, a shadow has buffers from the pools, and an object
// made with noMemory has neither. Destroy deletes the shadows before the pools that their buffers
// go back to.
constexpr char kLogSource[] = "q6isp/IspEngine/CIspHWRegConfigQ8";

namespace {

/// "CONF": the shared block of the pools.
constexpr uint32_t kPoolMemoryTag = 0x434F'4E46;
constexpr size_t kPoolAlignment = 64;
/// Two 16-byte PIO packets, each on a 64-byte line, in one zeroed block.
constexpr size_t kPacketBlockBytes = 288;
constexpr unsigned kBundleDirectories = 6, kBundleFiles = 145;

// A table of 3 components with 256 entries each has (3 * 260 - 4) * 4 = 3104 bytes of data. With
// the header that is 3120, which rounds up to an item of 3136 bytes, or 49 lines.
vrn::PlaneFormat TableFormat(uint32_t table) {
  return {.size = reg_config::ItemBytes(reg_config::Table(table)), .alignment = kPoolAlignment};
}
constexpr vrn::PlaneFormat kRegisterFormat{.size = wire::kBankSize, .alignment = kPoolAlignment};

// Static storage, because the pools are handed pointers into this array and outlive the call that
// creates them. The 14-character prefix, an underscore, three digits and the terminator take 19 of
// the 24 bytes.
char tablePoolNames[wire::kTableCount][24];

/// The uncached view of `bytes` of heap memory at `block`: host memory's plain address, or the
/// other view of the processor's own RAM. The engine reads packets written there as they stand.
std::byte* UncachedView(void* block, size_t bytes) {
  const hal::Address address = hal::AddressOf(block);
  const vrn::AddressRange& plain = vrn::kLinkParameters.host_window;
  const vrn::AddressRange cached{BSP_SHARED_CACHED_VIRTUAL_VP(plain.base), plain.size};
  // An address in neither window keeps this conversion, and Resolve below decides whether it can
  // be used.
  hal::Address view = BSP_SHARED_CACHED_VIRTUAL_VP(address);
  if (cached.Contains(address, bytes)) {
    // The distance from the window's start carries over: a block 0x100 past cached.base is seen at
    // plain.base + 0x100.
    view = plain.base + (address - cached.base);
  } else if (plain.Contains(address, bytes)) {
    view = address;
  }
  const auto resolved = hal::Resolve(view, bytes);
  VRN_ASSERT(resolved.has_value());
  return resolved->data();
}

}  // namespace

// The order of the steps matters. AttachSpace sets spaceBase_, which the section records add to
// their offsets, and space_, which tells AttachTables whether to take buffers. The defaults come
// last, since copying them replaces table buffers and group versions that must already exist.
CIspHWRegConfigQ8::CIspHWRegConfigQ8(const char* name, CObject* parent, uint32_t bank,
                                     uint32_t hardwareFlag, bool noMemory)
    : CIspHWRegConfig(name, parent, bank, hardwareFlag) {
  TakeKernelObjects();
  AttachSpace(noMemory);
  for (uint32_t s = 0; s < sectionCount_; ++s) BuildSectionRecord(s);
  AttachTables();
  // The stamps come from the same counter as those of sections and tables. CopyGroupsFrom later
  // compares them to skip groups that did not change.
  for (uint32_t g = 0; g < groupCount_; ++g) groups_[g] = {g, pUUId->Take()};
  if (space_ != nullptr && !IsHardware()) CopyDefaults();
}

// Table buffers may be shared with other shadows, so Release gives up only this object's hold on
// each. The two semaphores and two signals match what TakeKernelObjects acquired.
CIspHWRegConfigQ8::~CIspHWRegConfigQ8() {
  for (sTableRecord& record : tables_) {
    if (record.buffer != nullptr) record.buffer->Release();
    record = {};
  }
  if (spaceBuffer_ != nullptr) spaceBuffer_->Release();
  vrn::Deallocate(packetBlock_);
  CSemaphorePool::instance->Return(writeDone_);
  CSemaphorePool::instance->Return(readDone_);
  CSignalPool::instance->Return();
  CSignalPool::instance->Return();
  if (instance == this) instance = nullptr;
}

void CIspHWRegConfigQ8::TakeKernelObjects() {
  writeDone_ = CSemaphorePool::instance->Acquire();
  readDone_ = CSemaphorePool::instance->Acquire();
  VRN_ASSERT(writeDone_ != 0 && readDone_ != 0);
  VRN_ASSERT(CSignalPool::instance->Acquire() && CSignalPool::instance->Acquire());
  packetBlock_ = _vrnCalloc(1, kPacketBlockBytes);
  VRN_ASSERT(packetBlock_ != nullptr);
  // Rounds up to the next 64-byte line, for example 0x1010 to 0x1040. At most 63 bytes are lost,
  // so the 128 bytes for both packets still fit in the 288-byte block.
  const auto first = (reinterpret_cast<uintptr_t>(packetBlock_) + 63) & ~uintptr_t{63};
  std::byte* uncached = UncachedView(reinterpret_cast<void*>(first), 128);
  // The first packet is used for transfers into a bank and the second for reading tables back.
  // Each is rewritten for the next transfer, so one object can run only one transfer of each kind
  // at a time.
  scratch_[0] = reinterpret_cast<uint32_t*>(uncached);
  scratch_[1] = reinterpret_cast<uint32_t*>(uncached + 64);
}

// Decides where SpaceRead and SpaceWrite lead. A bank works on its hardware window and takes no
// buffer; a shadow holds one register pool buffer for its whole life.
void CIspHWRegConfigQ8::AttachSpace(bool noMemory) {
  if (IsHardware()) {
    spaceBase_ = wire::BankBase(bankId);
    hardwareWindow_ = hal::Window(hal::Address(spaceBase_));
    return;
  }
  if (noMemory) return;
  // Only a warning: the Get below then blocks until another shadow gives its buffer back.
  if (pRegPool->BufferInPoolGet() == 0)
    VRN_WARNING("%s: %s is empty, waiting", NameGet(), pRegPool->NameGet());
  spaceBuffer_ = pRegPool->Get(os::kForever);
  spaceBuffer_->PayloadSet(kRegisterSpaceSize);
  space_ = reinterpret_cast<uint32_t*>(spaceBuffer_->DataGet().data());
  // The PIO engine addresses memory by bus address, so the section records are built on this value
  // and not on the processor's pointer.
  const auto bus = hal::BusAddressOf(space_);
  VRN_ASSERT(bus.has_value());
  spaceBase_ = bus->value();
}

// Records where the section's registers lie, as absolute addresses in this object's own space.
// Users subtract spaceBase_ to get back to register offsets. Two lists are kept: the plain runs,
// which HWCriticalPathCopy searches, and the runs without holes, which LoadSectionIntoBank
// transfers.
void CIspHWRegConfigQ8::BuildSectionRecord(uint32_t section) {
  sSectionRecord& record = sections_[section];
  record = {};
  record.id = section;
  record.version = pUUId->Take();
  record.dirtyLow = kClean;
  record.dirtyHigh = 0;
  const wire::sSectionDesc& row = wire::Sections()[section];
  const auto segments = wire::Segments();
  // Runs: segments joined while their ids follow one another.
  for (uint32_t i = 0; i < row.segmentCount;) {
    // Segments 4, 5, 6 and 9 give two runs, one from the start of 4 to the end of 6 and one for 9
    // alone.
    uint32_t j = i;
    while (j + 1 < row.segmentCount && row.segments[j + 1] == row.segments[j] + 1) ++j;
    const uint32_t first = segments[row.segments[i]].offset;
    // The last field is the offset of a segment's final word, so 4 more gives the end just past
    // it.
    const uint32_t end = segments[row.segments[j]].last + 4;
    if (record.runCount < kRuns) record.runs[record.runCount++] = {spaceBase_ + first, end - first};
    i = j + 1;
  }
  // PIO ranges: the runs with every hole cut out, in the holes' order.
  sRun ranges[kRuns];
  uint32_t count = record.runCount;
  std::copy_n(record.runs, count, ranges);
  for (const wire::sHoleDesc& hole : wire::Holes()) {
    // Both bounds are half open, like the ranges. A hole with offset 0x4000 and last 0x403C covers
    // 0x4000 up to 0x4040.
    const uint64_t low = spaceBase_ + hole.offset, high = spaceBase_ + hole.last + 4;
    sRun cut[kRuns];
    uint32_t kept = 0;
    for (uint32_t r = 0; r < count; ++r) {
      const uint64_t start = ranges[r].address, end = start + ranges[r].size;
      if (end <= low || start >= high) {
        if (kept < kRuns) cut[kept++] = ranges[r];
        continue;
      }
      // A hole inside a range leaves two pieces. Cutting 0x4000-0x4040 out of 0x3000-0x5000 keeps
      // 0x3000-0x4000 here and 0x4040-0x5000 below. A range that lies wholly in the hole leaves
      // nothing.
      if (start < low && kept < kRuns) cut[kept++] = {start, static_cast<uint32_t>(low - start)};
      if (end > high && kept < kRuns) cut[kept++] = {high, static_cast<uint32_t>(end - high)};
    }
    // The next hole is cut out of these pieces, so a range can be split several times.
    std::copy_n(cut, kept, ranges);
    count = kept;
  }
  record.pioRangeCount = count;
  std::copy_n(ranges, count, record.pioRanges);
}

void CIspHWRegConfigQ8::AttachTables() {
  for (uint32_t t = 0; t < tableCount_; ++t) {
    sTableRecord& record = tables_[t];
    record = {};
    record.id = t;
    record.version = pUUId->Take();
    // Banks and objects without memory keep a null buffer and null data, which the transfers test
    // before touching a table.
    if (space_ == nullptr || IsHardware()) continue;
    if (ppTablePool[t]->BufferInPoolGet() == 0)
      VRN_WARNING("%s: %s is empty, waiting", NameGet(), ppTablePool[t]->NameGet());
    record.buffer = ppTablePool[t]->Get(os::kForever);
    std::span<std::byte> bytes = record.buffer->DataGet();
    // A pool item may still hold the table of an earlier shadow. Clearing all of it also covers
    // the header and the spare words, which copies of entries do not write.
    std::memset(bytes.data(), 0, bytes.size());
    record.data = reinterpret_cast<uint32_t*>(bytes.data() + reg_config::kTableHeaderBytes);
  }
}

// Takes over the current default whole: all groups whatever their version, and the result tables
// too. The default is bank 0 while the default shadow itself is being built, and that shadow for
// objects built afterwards.
void CIspHWRegConfigQ8::CopyDefaults() {
  if (pDefaultHWRegValue != nullptr) {
    for (uint32_t s = 0; s < sectionCount_; ++s)
      CopySectionFrom(pDefaultHWRegValue, s, true, true, true);
  }
  for (uint32_t s = 0; s < sectionCount_; ++s) {
    const wire::SectionSharedRegisters& carried = wire::kSectionSharedRegisters[s];
    for (uint32_t i = 0; i < carried.count; ++i) {
      const uint32_t index = carried.registers[i];
      // Runs after the copy, so shared_ agrees with the register space. CopySharedFrom hands on
      // shared_ and not the space when this shadow is the source.
      shared_[index] = SpaceRead(wire::kSharedControlRegisters[index]);
    }
  }
}

// Completion callback of RunPio, which passes its own object and then waits on writeDone_. It uses
// the interrupt form of signal.
int CIspHWRegConfigQ8::PIOCompleteNotify(void* object) {
  KS_ISRsignal(static_cast<CIspHWRegConfigQ8*>(object)->writeDone_);
  return 0;
}

int CIspHWRegConfigQ8::PIOCompleteNotify2(void* object) {
  KS_ISRsignal(static_cast<CIspHWRegConfigQ8*>(object)->readDone_);
  return 0;
}

// Works in two passes. The first adds up the sizes of all pools so that one allocation can hold
// them; the second cuts the block up in the same order, tables first and the registers last. Both
// passes must use the same formats and counts, or the pools would overlap.
void CIspHWRegConfigQ8::CreatePools(uint32_t tablePoolCount, uint32_t regPoolCount) {
  ppTablePool = new CBufferPoolStatic*[kTables]();
  ppMemroyTablePool = new void*[kTables]();
  pMemoryTableSize = new uint32_t[kTables]();
  shareMemorySize = 0;
  for (uint32_t t = 0; t < kTables; ++t) {
    const vrn::PlaneFormat format = TableFormat(t);
    pMemoryTableSize[t] = static_cast<uint32_t>(
        CBufferPoolStatic::PoolSizeGet(tablePoolCount, std::span(&format, 1)));
    shareMemorySize += pMemoryTableSize[t];
  }
  memoryRegSize = static_cast<uint32_t>(
      CBufferPoolStatic::PoolSizeGet(regPoolCount, std::span(&kRegisterFormat, 1)));
  shareMemorySize += memoryRegSize;

  const hal::Address block = CSharedMemory::instance->Malloc(shareMemorySize, kPoolMemoryTag);
  VRN_ASSERT(block);
  const auto bytes = hal::Resolve(block, shareMemorySize);
  VRN_ASSERT(bytes.has_value());
  pSharedMemory = bytes->data();

  hal::Address next = block;
  for (uint32_t t = 0; t < kTables; ++t) {
    const vrn::PlaneFormat format = TableFormat(t);
    std::snprintf(tablePoolNames[t], sizeof(tablePoolNames[t]), "%s_%03d", "IspQ8TablePool",
                  static_cast<int>(t));
    ppMemroyTablePool[t] = bytes->data() + (next - block);
    ppTablePool[t] =
        new CBufferPoolStatic(tablePoolNames[t], CRoot::Instance(), next, pMemoryTableSize[t],
                              tablePoolCount, std::span(&format, 1));
    next += pMemoryTableSize[t];
  }
  pMemroyRegPool = bytes->data() + (next - block);
  pRegPool = new CBufferPoolStatic("IspQ8RegPool", CRoot::Instance(), next, memoryRegSize,
                                   regPoolCount, std::span(&kRegisterFormat, 1));
}

// The constructors below take stamps from pUUId and buffers from the pools, so those must exist
// before the first bank or shadow is built.
void CIspHWRegConfigQ8::Init(uint32_t tablePoolCount, uint32_t regPoolCount) {
  pPioDma = new CPIODMA("myPIODMA", CRoot::Instance(), hal::Window(hal::Address(pio_dma::kBase0)));
  pPioDma2 =
      new CPIODMA("myPIODMA2", CRoot::Instance(), hal::Window(hal::Address(pio_dma::kBase1)));
  pUUId = new CIspUUId("IspQ8UUId", CRoot::Instance());
  // One buffer more than asked for each pool: the default shadow and the two save shadows take
  // theirs before any client, and with n buffers the last channel's client would wait forever.
  CreatePools(tablePoolCount + 1, regPoolCount + 1);

  uint32_t tableBytes = 0;
  for (const wire::sTableDesc& row : wire::Tables()) tableBytes += reg_config::DataBytes(row);
  pDumpBundle =
      new CBundle(kBundleDirectories, kBundleFiles, tableBytes + kRegisterSpaceSize, "Config");

  staticInit = true;
  pHWBank[0] = new CIspHWRegConfigQ8("DefaultQ8HWBank0", CRoot::Instance(), 0, 1);
  pHWBank[1] = new CIspHWRegConfigQ8("DefaultQ8HWBank1", CRoot::Instance(), 1, 1);

  // For the next line only: the default shadow's constructor copies from this pointer and so reads
  // its first values from hardware bank 0.
  pDefaultHWRegValue = pHWBank[0];
  auto* defaults = new CIspHWRegConfigQ8("DefaultQ8HWRegValue", CRoot::Instance(), 0, 0);
  pDefaultHWRegValue = defaults;
  instance = defaults;
  ApplyTuning();
}

// Applies entries of three words each, offset, mask and value, to the default shadow. Shadows
// built later inherit the result through CopyDefaults.
void CIspHWRegConfigQ8::ApplyTuning() {
  // Without a tunable manager, its default mode table (the board's data) all the same.
  const uint32_t* words = q6isp::board174::tunable_tables::kDefault;
  size_t entries = std::size(q6isp::board174::tunable_tables::kDefault) / 3;
  if (CSystemConfigurator::instance != nullptr && TunableManager::instance != nullptr) {
    uint32_t tableWords = 0;
    const sTunableEntry* table =
        TunableManager::instance->GetTunableTable(tableWords, kTunableModeDefault);
    const size_t count = tableWords / 3;
    if (table != nullptr) {
      // A table that exists but has no full entry means no tuning at all; the board's data is used
      // only when there is no table.
      if (count == 0) return;
      words = &table->offset;
      entries = count;
    }
  }
  auto& defaults = *static_cast<CIspHWRegConfigQ8*>(pDefaultHWRegValue);
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t offset = words[3 * i], mask = words[3 * i + 1], value = words[3 * i + 2];
    // The register-space word: a read through a data port would move its table's index.
    const uint32_t current = defaults.SpaceRead(offset);
    // Only bits in the mask change: with current 0xF0F0, mask 0x00FF and value 0x1234 the register
    // becomes 0xF034.
    defaults.WriteRegValue(offset, (value & mask) | (current & ~mask));
  }
}

// Shadows go first, because their destructors release buffers into the pools; then the pools, and
// then the shared block they lie in. Shadows that clients built must be gone before this call for
// the same reason.
void CIspHWRegConfigQ8::Destroy() {
  delete pDefaultHWRegValue;
  pDefaultHWRegValue = nullptr;
  instance = nullptr;
  for (CIspHWRegConfig*& bank : pHWBank) {
    delete bank;
    bank = nullptr;
  }
  delete pUUId;
  pUUId = nullptr;
  if (ppTablePool != nullptr) {
    for (uint32_t t = 0; t < kTables; ++t) delete ppTablePool[t];
  }
  delete[] ppTablePool;
  delete[] ppMemroyTablePool;
  delete[] pMemoryTableSize;
  ppTablePool = nullptr;
  ppMemroyTablePool = nullptr;
  pMemoryTableSize = nullptr;
  delete pRegPool;
  pRegPool = nullptr;
  pMemroyRegPool = nullptr;
  if (pSharedMemory != nullptr) {
    const hal::Address block = hal::AddressOf(pSharedMemory);
    // Empties the cache of this block before it is given back, so that no dirty line is written
    // over the memory once it has another owner.
    WriteBackInvalidateDataCacheRange(block, shareMemorySize);
    CSharedMemory::instance->Free(block);
  }
  pSharedMemory = nullptr;
  delete pDumpBundle;
  pDumpBundle = nullptr;
  delete pPioDma;
  delete pPioDma2;
  pPioDma = nullptr;
  pPioDma2 = nullptr;
  staticInit = false;
}
