// The vision agent's life, its operations and its buffer sets.
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/agent/Q8/agent_buffers.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {
// Runs vision buffer sets on the engine. The metadata of a set's one buffer names an operation
// list, a run list, a third buffer and an array of image buffers; BufferProcessor copies these,
// updates the global operations from the list, has RunList start the run entries, and then HandOn
// posts the buffers downstream and releases them. Run entry j uses bank j % 2: that bank's DMA
// manager, completion semaphore and extra record. The interrupt handlers raise the semaphore
// RunList waits on. The engine client must exist before the request shadow and managers are taken,
// and it is deleted last.
constexpr char kLogSource[] = "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8";
namespace wire = q6isp::wire;

constexpr uint32_t kClientSlots = 2;
constexpr eDataSource kVisionSource = 18;
constexpr uint32_t kLane = 1;
constexpr uint32_t kGlobalPioTag = 0x474C'4750;  // "GLGP"
constexpr uint32_t kSparePioTag = 0x4750'474D;   // "GPGM"
// One packet for each global and each local operation; AllocatePio puts the globals in the first
// half and the locals in the second.
constexpr unsigned kPioSlots = 2 * CIspEngineAgentVisionQ8::kOperations;
constexpr unsigned kSparePioSlots = 3;
/// The extra record of a run of seven buffers: where the results go.
constexpr uint32_t kResultWidth = 64, kResultFormat = 8;

// The user agent writes the arrival time through sMetaDataHead, while this agent copies the same
// bytes as sVisionBuffers. The two layouts must agree, or the stamp would land on another field.
static_assert(offsetof(CIspEngineAgentVisionQ8::sVisionBuffers, time) ==
                  offsetof(q6isp::sMetaDataHead, timestamp) &&
              sizeof(q6isp::sMetaDataHead::timestamp) == sizeof(uint64_t));

using agent_buffers::IndexIn;
using agent_buffers::MetadataOf;

/// The byte offset of entry `position` of a list, when the list holds it.
std::optional<uint32_t> OffsetOf(const wire::sCIspCmdChGeneralProcessListHeader* list,
                                 uint32_t size, uint32_t position) {
  // Word 0 of a list is its count, so entry 2 has its offset at byte 12 and the list must be at
  // least 16 bytes long. The 64-bit sum keeps a huge position from wrapping round to a small slot.
  const uint64_t slot = sizeof(uint32_t) * (1 + uint64_t{position});
  if (list == nullptr || slot + sizeof(uint32_t) > size) return std::nullopt;
  uint32_t offset;
  std::memcpy(&offset, reinterpret_cast<const std::byte*>(list) + slot, sizeof offset);
  return offset;
}

// Copies a T out of a block if it lies wholly inside, so entries need no particular alignment.
template <typename T>
bool CopyAt(const void* base, uint32_t size, uint32_t offset, T& out) {
  // Compares by subtraction because offset + sizeof(T) could wrap: with size 100, offset
  // 0xFFFFFFF0 already fails the first test.
  if (offset > size || sizeof(T) > size - offset) return false;
  std::memcpy(&out, static_cast<const std::byte*>(base) + offset, sizeof out);
  return true;
}

// The stated count is cut to what the bytes can hold: a list of 20 bytes has room for (20 - 4) / 4
// = 4 offsets, even if its count says 100. A null or too short list counts as empty.
uint32_t ListCount(const wire::sCIspCmdChGeneralProcessListHeader* list, uint32_t size) {
  if (list == nullptr || size < sizeof(uint32_t)) return 0;
  return std::min<uint32_t>(list->count, (size - sizeof(uint32_t)) / sizeof(uint32_t));
}

// A status without any of the done bits raises nothing, so a waiting RunList stays asleep.
void SignalBank(unsigned int status, uint32_t bits, unsigned int semaphore) {
  if ((status & bits) != 0) CIspOperationQ8::SignalDone(semaphore);
}
}  // namespace

CIspEngineAgentVisionQ8::CIspEngineAgentVisionQ8(const char* name, CObject* parent, int priority,
                                                 int, size_t channels)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, 1, 1, 0) {
  DbgLevelSet(kDebugLevel);
  // Needed before Initialization, which spawns the task; the first buffer set sizes the packet
  // memory from it.
  pioSize_ = CIspOperationResKeyQ8::sharedMemorySize();
  Initialization();
}

CIspEngineAgentVisionQ8::~CIspEngineAgentVisionQ8() {
  EndTask();
  // Whatever is still queued belongs to this agent and is deleted with it.
  for (CFifo& fifo : fifos_) {
    while (void* item = fifo.Get()) delete static_cast<CObject*>(item);
  }
  // The operations go before the shared memory freed below, since their packets lie in it.
  for (unsigned i = 0; i < kOperations; ++i) {
    delete global_[i];
    delete local_[i];
  }
  if (CSharedMemory::instance != nullptr) {
    CSharedMemory::instance->Free(pioBlock_);
    CSharedMemory::instance->Free(sparePio_);
  }
  if (client_ != nullptr) {
    {
      // The inner block ends the lock before ReturnManager, which takes the same lock itself.
      CScopedLock guard(client_->LockGet());
      if (requestCell_ != nullptr) (void)CIspEngineClientQ8::pReqIndexPool->Return(requestCell_);
    }
    ReturnManager(third_);
    ReturnManager(banks_[0]);
    ReturnManager(banks_[1]);
    // The handles came from this client, so they are given back while it still exists.
    client_->InterruptUnregister(frontEndHandle_);
    client_->InterruptUnregister(backEndHandle_);
    delete client_;
  }
}

// Takes everything the agent keeps for its life, and spawns the task last so that it finds the
// client, request shadow, managers and semaphores in place.
void CIspEngineAgentVisionQ8::Initialization() {
  client_ = new CIspEngineClientQ8(NameAppend("IspEngVisionClient"), this, kClientSlots, false);
  client_->Unmask(isp_engine::kFrontEndDone);
  frontEndHandle_ = client_->InterruptRegister(isp_engine::kFrontEndDone, ISRVisProcDoneFe, this);
  client_->Unmask(isp_engine::kBackEndDone);
  backEndHandle_ = client_->InterruptRegister(isp_engine::kBackEndDone, ISRVisProcDoneBe, this);
  {
    // The index pool and the request list are static members of the client class, so the lock
    // covers both taking the cell and looking up its shadow.
    CScopedLock guard(client_->LockGet());
    requestCell_ = CIspEngineClientQ8::pReqIndexPool->Get();
    if (requestCell_ != nullptr) {
      // The cell itself carries no number: its position in the pool is the index into ppReqList.
      requestIndex_ = IndexIn(*CIspEngineClientQ8::pReqIndexPool, requestCell_);
      request_ = CIspEngineClientQ8::ppReqList[requestIndex_];
    } else {
      requestIndex_ = CIspEngineClientQ8::kNoManager;
      VRN_ERROR("%s: no request shadow is free\n", NameGet());
    }
  }
  third_ = TakeManager();
  banks_[0] = TakeManager();
  banks_[1] = TakeManager();
  // The task takes both semaphores with their signals and returns them when it ends.
  os::Semaphore extra[2];
  for (unsigned b = 0; b < 2; ++b) {
    (void)CSignalPool::instance->Acquire();
    bankSemaphores_[b] = CSemaphorePool::instance->Acquire();
    extra[b] = bankSemaphores_[b];
  }
  Spawn(kStackBytes, extra);
  (void)Setup();
}

// Takes one slot of the client and finds its manager by the cell's position in the pool. When no
// slot is free the bank keeps a null cell, which ReturnManager takes as nothing to give back.
CIspEngineAgentVisionQ8::Bank CIspEngineAgentVisionQ8::TakeManager() {
  Bank bank;
  CScopedLock guard(client_->LockGet());
  bank.cell = client_->SlotPoolGet()->Get();
  if (bank.cell == nullptr) {
    bank.index = CIspEngineClientQ8::kNoManager;
    return bank;
  }
  bank.index = IndexIn(*client_->SlotPoolGet(), bank.cell);
  bank.manager = client_->ManagerGet(bank.index);
  // The bank starts with no DMA of this source left enabled from earlier use of the manager.
  if (bank.manager != nullptr) bank.manager->DisableAllDMABySource(kVisionSource);
  return bank;
}

void CIspEngineAgentVisionQ8::ReturnManager(Bank& bank) {
  if (bank.cell == nullptr) return;
  CScopedLock guard(client_->LockGet());
  // Switches off every DMA the manager has before the slot becomes free for another user; ids
  // without one are passed over.
  for (uint32_t id = 0; id < isp_engine::kDmaIds; ++id) {
    if (CISPLogicalDMAQ8* dma = bank.manager->GetDma(id, false)) dma->SetEnable(false);
  }
  (void)client_->SlotPoolGet()->Return(bank.cell);
  // Emptying the bank makes a second return do nothing.
  bank = {};
}

// Needs no context: the semaphore to raise arrives as an argument. Only the front-end done bits
// count here, and the back-end handler below does the same with its own bits.
int CIspEngineAgentVisionQ8::ISRVisProcDoneFe(void*, unsigned int status, eQeltInterruptSource,
                                              unsigned int, unsigned int semaphore) {
  SignalBank(status, kFrontEndDoneBits, semaphore);
  return 1;
}

int CIspEngineAgentVisionQ8::ISRVisProcDoneBe(void*, unsigned int status, eQeltInterruptSource,
                                              unsigned int, unsigned int semaphore) {
  SignalBank(status, kBackEndDoneBits, semaphore);
  return 1;
}

void CIspEngineAgentVisionQ8::Started() { (void)FilterStarted(); }
void CIspEngineAgentVisionQ8::Stopped() { (void)FilterStopped(); }
int CIspEngineAgentVisionQ8::FilterStarted() { return 0; }
int CIspEngineAgentVisionQ8::FilterStopped() { return 0; }
int CIspEngineAgentVisionQ8::SignalProcessor(os::Semaphore) { return 0; }

// Only prints: nothing of this firmware switches the overlapped runs on.
void CIspEngineAgentVisionQ8::SetDualBank(bool on) {
  CLogger::Print("GPVis: dual bank %s\n", on ? "On" : "Off");
}

// Called on the first buffer set. Both blocks are requested together, so a non-null pioBlock_
// means the work is already done.
bool CIspEngineAgentVisionQ8::AllocatePio() {
  if (pioBlock_) return true;
  if (CSharedMemory::instance == nullptr) return false;
  pioBlock_ = CSharedMemory::instance->Malloc(size_t{kPioSlots} * pioSize_, kGlobalPioTag);
  sparePio_ = CSharedMemory::instance->Malloc(size_t{kSparePioSlots} * pioSize_, kSparePioTag);
  const auto bytes = hal::Resolve(pioBlock_, size_t{kPioSlots} * pioSize_);
  // On failure globalPio_ stays null, and BufferProcessor takes that as the sign to drop sets.
  if (!bytes) {
    VRN_ERROR("%s: no memory for the operations' packets\n", NameGet());
    return false;
  }
  globalPio_ = bytes->data();
  // The local packets start right after the global ones, so local operation i uses slot
  // kOperations + i.
  localPio_ = globalPio_ + size_t{kOperations} * pioSize_;
  return true;
}

// Two bounds checks: the offset must lie in the list's table, and the entry it points to must lie
// wholly inside the list.
bool CIspEngineAgentVisionQ8::EntryOf(const wire::sCIspCmdChGeneralProcessListHeader* list,
                                      uint32_t size, uint32_t position,
                                      wire::sCIspVisionOperationEntry& entry) const {
  const auto offset = OffsetOf(list, size, position);
  return offset && CopyAt(list, size, *offset, entry);
}

// Sets up the operation in a slot from a list entry, reusing the object when there is one. Returns
// null when the slot holds another type, and the callers then leave their updated mark unset.
CIspOperationResKeyQ8* CIspEngineAgentVisionQ8::Apply(CIspOperationResKeyQ8*& slot,
                                                      const wire::sCIspVisionOperationEntry& entry,
                                                      std::byte* pio, bool print) {
  if (slot != nullptr) {
    if (slot->OperationTypeGet() != CIspOperationQ8::kResKey) {
      VRN_WARNING("GPVis: Move operation into the right pool");
      return nullptr;
    }
    // An operation keeps the packet slot it was made with.
    slot->CommonInit(&entry.config, const_cast<void*>(slot->PioBufferGet()), pioSize_);
    return slot;
  }
  // Only a new operation takes the packet address passed in, and only a new one is printed, so
  // repeated lists do not fill the log.
  slot = new CIspOperationResKeyQ8("KeyOp", this, &entry.config, pio, pioSize_);
  if (print) InfoKeyConfig(entry.config, 255);
  return slot;
}

// Global operations are found by the index inside their entry, not by list position, and they stay
// in global_ for later buffer sets until an entry with the same index sets them up anew.
void CIspEngineAgentVisionQ8::CheckAndUpdateAnGlobalOp(
    wire::sCIspCmdChGeneralProcessListHeader* list, unsigned int size) {
  const uint32_t count = ListCount(list, size);
  for (uint32_t p = 0; p < count; ++p) {
    wire::sCIspVisionOperationEntry entry;
    if (!EntryOf(list, size, p, entry)) {
      VRN_WARNING("GPVis: list entry %u lies outside the list\n", p);
      continue;
    }
    // An entry without an index is no global operation; a run entry can still reach it by its list
    // position as a local one.
    if (entry.type != CIspOperationQ8::kResKey || entry.index == entry.kNone) continue;
    if (entry.index >= kOperations) {
      VRN_WARNING("GPVis: operation %u at entry %u is out of range\n", entry.index, p);
      continue;
    }
    // Global operations outlive the list: each takes the packet slot of its index, since a later
    // list may put another operation at the same position.
    if (Apply(global_[entry.index], entry, globalPio_ + size_t{pioSize_} * entry.index, false) !=
        nullptr) {
      globalUpdated_[entry.index] = 1;
    }
  }
}

// For a local operation the index is both the list position and the slot in local_.
CIspOperationResKeyQ8* CIspEngineAgentVisionQ8::UpdateAnLocalOp(
    wire::sCIspCmdChGeneralProcessListHeader* list, unsigned int index, unsigned int size) {
  if (index >= kOperations) {
    VRN_WARNING("GPVis: local operation %u is out of range\n", index);
    return nullptr;
  }
  // Set up at most once a buffer set: when two run entries name local operation 3, the second gets
  // the object the first one prepared.
  if (localUpdated_[index] != 0) return local_[index];
  wire::sCIspVisionOperationEntry entry;
  if (!EntryOf(list, size, index, entry)) {
    VRN_WARNING("GPVis: local operation %u has no list entry\n", index);
    return nullptr;
  }
  CIspOperationResKeyQ8* operation =
      Apply(local_[index], entry, localPio_ + size_t{pioSize_} * index, true);
  if (operation != nullptr) localUpdated_[index] = 1;
  return operation;
}

void CIspEngineAgentVisionQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                              std::span<std::byte>) {
  const size_t channel = ChannelOfIndex(input);
  CTimeProfiler::Mark(GetString_eKTraceEventLog(kTraceEvent));
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, kTraceEvent, static_cast<uint32_t>(KS_inqtask()), 0,
                                         0);
  }
  const uint64_t start = IspTimeCodeGet();
  // The packet memory is allocated here, in the agent's task, and not at construction.
  if (setsReceived_++ == 0) {
    firstTime_ = start;
    (void)AllocatePio();
  }
  CBuffer* first = buffers.empty() ? nullptr : buffers[0];
  sVisionBuffers set{};
  const std::span<std::byte> metadata = MetadataOf(first);
  // Without packet memory, or with metadata too short for the record, the set is dropped and
  // nothing is posted downstream.
  if (first == nullptr || globalPio_ == nullptr || metadata.size() < sizeof set) {
    if (first != nullptr) first->Release();
    lastTime_ = IspTimeCodeGet();
    return;
  }
  std::memcpy(&set, metadata.data(), sizeof set);
  // RunEntry and HandOn index the array by this count, so it must not exceed the array's real
  // length.
  set.arrayCount = std::min<uint32_t>(set.arrayCount, kArrayBuffers);
  const std::span<std::byte> listBytes = MetadataOf(set.list);
  // Points into the list buffer's metadata, so it is good only until HandOn releases that buffer;
  // UpdateAnLocalOp reads it while the runs are started.
  list_ = reinterpret_cast<wire::sCIspCmdChGeneralProcessListHeader*>(listBytes.data());
  listSize_ = static_cast<uint32_t>(listBytes.size());
  CheckAndUpdateAnGlobalOp(list_, listSize_);
  // Local operations belong to one list, so those of the set before must be set up again from this
  // one.
  std::memset(localUpdated_, 0, sizeof localUpdated_);
  const uint64_t prepared = IspTimeCodeGet();
  RunList(set);
  const uint64_t ran = IspTimeCodeGet();
  // Must follow RunList, which waits for its runs: until then the engine may still be reading or
  // writing these buffers.
  HandOn(channel, set);
  first->Release();
  lastTime_ = IspTimeCodeGet();
  // Splits the time of a set into preparing the operations, running them and handing on.
  preparationTime_ += prepared - start;
  runTime_ += ran - prepared;
  handOnTime_ += lastTime_ - ran;
}

void CIspEngineAgentVisionQ8::RunList(const sVisionBuffers& buffers) {
  const std::span<std::byte> runBytes = MetadataOf(buffers.runList);
  const auto* runs =
      reinterpret_cast<const wire::sCIspCmdChGeneralProcessListHeader*>(runBytes.data());
  const uint32_t size = static_cast<uint32_t>(runBytes.size());
  const uint32_t count = ListCount(runs, size);
  int lastBank = -1;
  // A bad entry is skipped and the rest still run, but j goes on counting, so the bank follows the
  // position in the list and not the number of runs started.
  for (uint32_t j = 0; j < count; ++j) {
    wire::sCIspVisionRunEntry entry;
    const auto offset = OffsetOf(runs, size, j);
    if (!offset || !CopyAt(runs, size, *offset, entry)) {
      VRN_WARNING("GPVis: run entry %u lies outside the run list\n", j);
      continue;
    }
    // A refused entry started nothing, so no completion would come to end a wait for it.
    if (!RunEntry(buffers, entry, j)) continue;
    const unsigned bank = j % 2;
    // With dualBank_ at 0 each run is waited for before the next starts, so one is in flight at a
    // time. Otherwise the next run starts first and the wait is for the one before it: with
    // entries 0, 1 and 2 all started, run 1 starts on bank 1 and then bank 0 is waited for, and
    // run 2 starts on bank 0 and then bank 1 is waited for.
    if (dualBank_ == 0) {
      (void)KS_wait(bankSemaphores_[bank]);
    } else if (lastBank >= 0) {
      (void)KS_wait(bankSemaphores_[bank ^ 1]);
    }
    lastBank = static_cast<int>(bank);
  }
  if (dualBank_ != 0) (void)KS_wait(bankSemaphores_[lastBank >= 0 ? lastBank : 1]);
}

// F18: an entry that names a missing operation, an operation or buffer out of range, or more than
// seven buffers is skipped.
bool CIspEngineAgentVisionQ8::RunEntry(const sVisionBuffers& buffers,
                                       const wire::sCIspVisionRunEntry& entry, uint32_t j) {
  // The kLocal flag shares the word with the index. A flagged entry is looked up in this set's
  // list, while an unflagged one takes a global operation, which an earlier set may have made.
  const uint32_t index = entry.operation & ~wire::sCIspVisionRunEntry::kLocal;
  CIspOperationResKeyQ8* operation = nullptr;
  if ((entry.operation & wire::sCIspVisionRunEntry::kLocal) != 0) {
    // UpdateAnLocalOp checks the range itself; the global branch has to do it here.
    operation = UpdateAnLocalOp(list_, index, listSize_);
  } else if (index < kOperations) {
    operation = global_[index];
  }
  const uint32_t count = entry.descriptorCount;
  // The first reason found is kept and also stops the descriptor loop, so a count above seven
  // never indexes the arrays below.
  const char* refused = nullptr;
  if (operation == nullptr) {
    refused = "names no operation";
  } else if (count > wire::sCIspVisionRunEntry::kMaxDescriptors) {
    refused = "has more than seven buffers";
  }
  CIspOperationQ8::_sBufferInfo records[wire::sCIspVisionRunEntry::kMaxDescriptors] = {};
  CIspOperationQ8::_sBufferInfo* slots[wire::sCIspVisionRunEntry::kMaxDescriptors] = {};
  for (uint32_t d = 0; refused == nullptr && d < count; ++d) {
    const wire::sCIspVisionBufferDescriptor& descriptor = entry.descriptors[d];
    const uint32_t buffer = descriptor.buffer & ~wire::sCIspVisionBufferDescriptor::kOwnGeometry;
    // A null entry within the count is refused in the same way as an index past it.
    if (buffer >= buffers.arrayCount || buffers.array[buffer] == nullptr) {
      refused = "names a buffer out of range";
      break;
    }
    const vrn::Plane plane = buffers.array[buffer]->PlaneGet(0);
    const auto bus = hal::Translate(plane.address);
    CIspOperationQ8::_sBufferInfo& record = records[d];
    const uint64_t base = bus ? bus->value() : 0;
    // With this flag the geometry comes from the buffer's own plane and the descriptor's is
    // ignored. Height is the payload in whole rows: 4,096 bytes at a stride of 64 give 64, and a
    // stride of 0 gives 0 instead of a division by zero.
    if ((descriptor.buffer & wire::sCIspVisionBufferDescriptor::kOwnGeometry) != 0) {
      record.address = base;
      record.stride = plane.stride;
      record.pixelFormat = 4;
      record.width = 0;
      record.height = plane.stride == 0 ? 0 : plane.payload / plane.stride;
    } else {
      // Here the descriptor describes a region that starts at its byte offset into the buffer.
      record.address = base + descriptor.offset;
      record.stride = descriptor.stride;
      record.height = descriptor.height;
      record.width = descriptor.width;
      record.pixelFormat = descriptor.pixelFormat;
    }
    record.valid = 1;
    slots[d] = &record;
  }
  // Refusal comes before any bank state is touched, so a bad entry disturbs neither the extra
  // record nor the DMA manager.
  if (refused != nullptr) {
    VRN_WARNING("GPVis: run entry %u %s, skipped\n", j, refused);
    return false;
  }
  // Must be the same choice as in RunList, which waits on this bank's semaphore.
  const unsigned bank = j % 2;
  // The engine reads the results back into it after the run: it lives with its bank.
  wire::sCIspBuffer& extra = extras_[bank];
  extra = {};
  // Only a run with all seven buffers has a result slot to describe; a run with fewer passes a
  // null extra record.
  const bool withExtra = operation->OperationTypeGet() == CIspOperationQ8::kResKey &&
                         count == wire::sCIspVisionRunEntry::kMaxDescriptors;
  if (withExtra) {
    uint16_t slotIndex;
    std::memcpy(
        &slotIndex,
        reinterpret_cast<const std::byte*>(&entry) + wire::sCIspVisionRunEntry::kExtraSlotOffset,
        sizeof slotIndex);
    // Describes the result buffer as a single row of 64, at the address already worked out for its
    // slot.
    extra = {.address = records[CIspOperationResKeyQ8::kResultSlot].address,
             .reserved = 1,
             .width = kResultWidth,
             .height = 1,
             .stride = kResultWidth,
             .pixelFormat = kResultFormat,
             .slotIndex = slotIndex,
             .tail = 0};
  }
  // The DMAs are set up on the bank's manager before the start, which names the same manager by
  // index and gives the semaphore to raise on completion.
  operation->PrepareDMANew(banks_[bank].manager, slots, count, true);
  (void)client_->StartAnOperatoin(operation, banks_[bank].index,
                                  static_cast<uint32_t>(bankSemaphores_[bank]),
                                  withExtra ? &extra : nullptr, 0, kLane, false);
  // True tells RunList that a run was started on this bank and has to be waited for.
  return true;
}

// Posts the three list buffers in one message and then the array in groups. The posts do not wait
// for room in the pipe, so a slow receiver cannot hold up this task.
void CIspEngineAgentVisionQ8::HandOn(size_t channel, const sVisionBuffers& buffers) {
  CPipe* pipe = OutputGet(channel, 0, 0);
  if (pipe != nullptr) {
    // Message numbers are kept to 16 bits, so 65,535 is followed by 0.
    CBuffer* const lists[] = {buffers.list, buffers.runList, buffers.third};
    (void)pipe->Post(vrnMsg::Buffers(messageSequence_++ & 0xFFFF, lists), os::kNoWait);
    for (uint32_t first = 0; first < buffers.arrayCount; first += kBuffersPerHandOn) {
      // Starts as nulls, so a last group that is not full ends in empty places; an array count of
      // 0 posts no group.
      CBuffer* message[kBuffersPerHandOn] = {};
      for (uint32_t k = 0; k < kBuffersPerHandOn && first + k < buffers.arrayCount; ++k) {
        message[k] = buffers.array[first + k];
      }
      (void)pipe->Post(vrnMsg::Buffers(messageSequence_++ & 0xFFFF, message), os::kNoWait);
    }
  }
  // The agent's hold on the buffers ends here even when no pipe is bound. Nulls are possible in
  // both the lists and the array.
  for (CBuffer* buffer : {buffers.list, buffers.runList, buffers.third}) {
    if (buffer != nullptr) buffer->Release();
  }
  for (uint32_t k = 0; k < buffers.arrayCount; ++k) {
    if (buffers.array[k] != nullptr) buffers.array[k]->Release();
  }
}
