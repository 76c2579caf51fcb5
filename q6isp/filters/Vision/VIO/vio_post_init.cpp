// The VIO filter's engine side: the client, its DMA managers and request entry, and the PIO area
// of the key-point operations, made when the first channel is enabled and given back when the
// last one is disabled. Both run in the filter's task, so no frame is in flight meanwhile.
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/agent/Q8/agent_buffers.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/owned.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/VIO/vio_post_init";

// PostInit hands this count to the client and then calls TakeManager three times, so the two
// figures have to move together.
constexpr uint32_t kClientSlots = 3;
constexpr eDataSource kKeyPointSource = 18;
constexpr uint32_t kPioTag = 0x474C;  // "GL"

}  // namespace

// Stores the channel's word first and then looks at the whole array, so the engine side follows
// the channels together. With channel 0 on, enabling channel 1 changes only its word; disabling
// channel 0 then keeps the engine, and disabling channel 1 as well gives it back. The channel is
// used as an index as it comes, so it must lie within enable.
void CVioProcQ8::ApplyEnable(unsigned long channel, uint32_t on) {
  enable[channel] = on;
  bool any = false;
  for (const uint32_t e : enable) any = any || e != 0;
  // postInitialised_ makes this act on the change only: repeating a value neither makes a second
  // client nor frees one twice.
  if (any && !postInitialised_) {
    (void)PostInit();
  } else if (!any && postInitialised_) {
    (void)PostDeInit();
  }
}

// Takes a cell from the client's slot pool under the client's lock; the cell's position in the
// pool is the manager's index. With the pool empty the result has a null cell and kNoManager,
// which ReturnManager accepts.
CVioProcQ8::Manager CVioProcQ8::TakeManager() {
  Manager taken;
  CScopedLock guard(client_->LockGet());
  taken.cell = client_->SlotPoolGet()->Get();
  if (taken.cell == nullptr) {
    taken.index = CIspEngineClientQ8::kNoManager;
    return taken;
  }
  taken.index = agent_buffers::IndexIn(*client_->SlotPoolGet(), taken.cell);
  taken.manager = client_->ManagerGet(taken.index);
  // The key-point source must start with none of its DMAs enabled on this manager, whatever was
  // set on it before.
  if (taken.manager != nullptr) taken.manager->DisableAllDMABySource(kKeyPointSource);
  return taken;
}

// Undoes TakeManager. A null cell means nothing was taken, so this may be called for a slot that
// never got a manager.
void CVioProcQ8::ReturnManager(Manager& taken) {
  if (taken.cell == nullptr) return;
  CScopedLock guard(client_->LockGet());
  // The DMAs are turned off, whatever their source, before the cell goes back and under the same
  // lock, so whoever takes the cell next does not find them running.
  if (taken.manager != nullptr) {
    for (uint32_t id = 0; id < isp_engine::kDmaIds; ++id) {
      if (CISPLogicalDMAQ8* dma = taken.manager->GetDma(id, false)) dma->SetEnable(false);
    }
  }
  (void)client_->SlotPoolGet()->Return(taken.cell);
  // Forgets the cell, so that returning the same slot again does nothing.
  taken = {};
}

// Builds in the order of dependence: the client first, because its lock and slot pool serve the
// steps after it. A resource that cannot be had is left null or kNoManager and the result is still
// 0, so users of these fields must test them.
int CVioProcQ8::PostInit() {
  // 1-2: the client and the done interrupt.
  client_ = new CIspEngineClientQ8(NameAppend("IspEngVioClient"), this, kClientSlots, false);
  client_->Unmask(isp_engine::kFrontEndDone);
  interruptHandle_ = client_->InterruptRegister(isp_engine::kFrontEndDone, ISRVisProcDone, this);
  // 3: a request entry, then the managers of slots 0 and 1 and a third.
  {
    // This scope ends before TakeManager is called, as that takes the same lock itself.
    CScopedLock guard(client_->LockGet());
    requestCell_ = CIspEngineClientQ8::pReqIndexPool != nullptr
                       ? CIspEngineClientQ8::pReqIndexPool->Get()
                       : nullptr;
    requestIndex_ = requestCell_ != nullptr
                        ? agent_buffers::IndexIn(*CIspEngineClientQ8::pReqIndexPool, requestCell_)
                        : CIspEngineClientQ8::kNoManager;
  }
  slots_[0] = TakeManager();
  slots_[1] = TakeManager();
  third_ = TakeManager();
  // 4: the PIO area, blocks 0-255 for global operations and 256-511 for local ones.
  pioBlockSize_ = CIspOperationResKeyQ8::GetPIOMemroySize(nullptr, nullptr);
  // Widened before the multiplication, so the product is formed in size_t and not in 32 bits.
  const size_t bytes = size_t{kPioBlocks} * pioBlockSize_;
  if (CSharedMemory::instance != nullptr) {
    pioAddress_ = CSharedMemory::instance->Malloc(bytes, kPioTag);
  }
  const auto area = hal::Resolve(pioAddress_, bytes);
  if (area) {
    pioArea_ = area->data();
    // Local operation i has its block at kOperations + i, so the first local one is block 256.
    localPio_ = pioArea_ + size_t{kOperations} * pioBlockSize_;
  } else {
    VRN_ERROR("Vio: no memory for the operations' PIO area of %zu bytes\n", bytes);
  }
  // DestroyOperations deletes every element of both arrays, so they must hold null until an
  // operation is stored.
  std::memset(globalOps_, 0, sizeof globalOps_);
  std::memset(localOps_, 0, sizeof localOps_);
  // 5.
  postInitialised_ = true;
  return 0;
}

// Deleting null is harmless, so operations that were never made need no test; clearing the
// pointers lets this run again.
void CVioProcQ8::DestroyOperations() {
  for (unsigned i = 0; i < kOperations; ++i) {
    delete globalOps_[i];
    delete localOps_[i];
    globalOps_[i] = localOps_[i] = nullptr;
  }
}

// Gives back what PostInit took. The managers and the interrupt go before the client, since
// returning and unregistering both work through it, and the operations go before the PIO area that
// was made for them.
int CVioProcQ8::PostDeInit() {
  if (client_ != nullptr) {
    {
      CScopedLock guard(client_->LockGet());
      // A cell that is not null can only have come from this pool, so the pool needs no test of
      // its own.
      if (requestCell_ != nullptr) (void)CIspEngineClientQ8::pReqIndexPool->Return(requestCell_);
      requestCell_ = nullptr;
    }
    ReturnManager(third_);
    ReturnManager(slots_[0]);
    ReturnManager(slots_[1]);
    client_->InterruptUnregister(interruptHandle_);
    client_->Mask(isp_engine::kFrontEndDone);
    delete client_;
    client_ = nullptr;
  }
  DestroyOperations();
  if (CSharedMemory::instance != nullptr) CSharedMemory::instance->Free(pioAddress_);
  pioAddress_ = {};
  pioArea_ = localPio_ = nullptr;
  // Lets ApplyEnable build everything anew when a channel is next enabled.
  postInitialised_ = false;
  return 0;
}

// Wakes the waiter on the semaphore that the interrupt itself carries, so no filter state is
// touched here. A status without any of kDoneBits signals nothing, and the result is 1 either way.
int CVioProcQ8::ISRVisProcDone(void*, unsigned int status, eQeltInterruptSource, unsigned int,
                               unsigned int semaphore) {
  if ((status & kDoneBits) != 0) CIspOperationQ8::SignalDone(semaphore);
  return 1;
}
