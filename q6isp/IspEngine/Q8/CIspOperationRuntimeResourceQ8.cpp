// What one user holds to run offline operations: its engine client, DMA manager, request
// shadow, done-interrupt registrations, signal and semaphore, and the run steps shared by every
// kind.
#include <cstring>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationQ8";

/// The index of `cell` in `pool`.
uint32_t IndexIn(const CPoolSecured& pool, const void* cell) {
  const auto offset =
      static_cast<const std::byte*>(cell) - static_cast<const std::byte*>(pool.FirstItemGet());
  return static_cast<uint32_t>(static_cast<size_t>(offset) / pool.ItemSizeGet());
}

}  // namespace

int CIspOperationRuntimeResourceQ8::Acquire(Isr isr) {
  client = new CIspEngineClientQ8("OpQ8", nullptr, 1, false);
  {
    CScopedLock guard(client->LockGet());
    managerCell_ = client->SlotPoolGet()->Get();
  }
  if (managerCell_ != nullptr) {
    dmaManagerIndex = IndexIn(*client->SlotPoolGet(), managerCell_);
    dmaManager = client->ManagerGet(dmaManagerIndex);
  } else {
    dmaManagerIndex = CIspEngineClientQ8::kNoManager;
    dmaManager = nullptr;
  }
  firstInterrupt = client->InterruptRegister(isp_engine::kFrontEndDone, isr, this);
  client->Unmask(isp_engine::kFrontEndDone);
  secondInterrupt = client->InterruptRegister(isp_engine::kBackEndDone, isr, this);
  client->Unmask(isp_engine::kBackEndDone);
  {
    CScopedLock guard(client->LockGet());
    requestCell_ = CIspEngineClientQ8::pReqIndexPool->Get();
  }
  if (requestCell_ != nullptr) {
    requestIndex = IndexIn(*CIspEngineClientQ8::pReqIndexPool, requestCell_);
    requestShadow = CIspEngineClientQ8::ppReqList[requestIndex];
  } else {
    requestIndex = CIspEngineClientQ8::kNoManager;
    requestShadow = nullptr;
    if (client->DbgLevelGet() >= vrn::kErrorLevel) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "%s: no request shadow is free, runs are refused", client->NameGet());
    }
  }
  signalTaken_ = CSignalPool::instance->Acquire();
  semaphore = CSemaphorePool::instance->Acquire();
  return 0;
}

int CIspOperationRuntimeResourceQ8::Release() {
  if (client != nullptr) {
    if (requestCell_ != nullptr) {
      CScopedLock guard(client->LockGet());
      (void)CIspEngineClientQ8::pReqIndexPool->Return(requestCell_);
    }
    if (managerCell_ != nullptr) {
      CScopedLock guard(client->LockGet());
      for (uint32_t id = 0; id < isp_engine::kDmaIds; ++id) {
        if (CISPLogicalDMAQ8* dma = dmaManager->ExistingDma(id)) dma->SetEnable(false);
      }
      (void)client->SlotPoolGet()->Return(managerCell_);
    }
    client->InterruptUnregister(firstInterrupt);
    client->Mask(isp_engine::kFrontEndDone);
    client->InterruptUnregister(secondInterrupt);
    client->Mask(isp_engine::kBackEndDone);
    delete client;
    client = nullptr;
  }
  requestCell_ = managerCell_ = nullptr;
  requestShadow = nullptr;
  dmaManager = nullptr;
  if (signalTaken_) CSignalPool::instance->Return();
  signalTaken_ = false;
  if (semaphore != 0) (void)CSemaphorePool::instance->Return(semaphore);
  semaphore = 0;
  return 0;
}

void CIspOperationRuntimeResourceQ8::ClearSlots() {
  timeCode = IspTimeCodeGet();
  std::memset(slots, 0, sizeof(slots));
}

void CIspOperationRuntimeResourceQ8::FillSlot(unsigned slot,
                                              const q6isp::wire::sCIspBuffer& buffer) {
  if (slot >= kMaxSlots) return;
  CIspOperationQ8::_sBufferInfo& info = slots[slot];
  info.stride = buffer.stride;
  info.address = buffer.address;
  info.pixelFormat = buffer.pixelFormat;
  info.width = buffer.width;
  info.height = buffer.height;
  info.valid = 1;
}

CIspOperationQ8::_sBufferInfo** CIspOperationRuntimeResourceQ8::SlotPointers(unsigned count) {
  for (unsigned slot = 0; slot < kMaxSlots; ++slot)
    slotPointers[slot] = slot < count && slots[slot].valid != 0 ? &slots[slot] : nullptr;
  return slotPointers;
}

int CIspOperationRuntimeResourceQ8::Start(CIspOperationQ8& operation, void* extra, uint32_t lane,
                                          uint32_t timeoutTicks) {
  if (timedOut_) KS_pend(semaphore);
  (void)client->StartAnOperatoin(&operation, dmaManagerIndex, static_cast<uint32_t>(semaphore),
                                 extra, 0, lane, false);
  if (timeoutTicks == 0) return KS_wait(semaphore);
  const int status = KS_waitt(semaphore, static_cast<TICKS>(timeoutTicks));
  timedOut_ = status != RC_GOOD;
  return status;
}
