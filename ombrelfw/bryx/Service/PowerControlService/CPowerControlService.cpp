#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"

#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlServiceOmbrelQ8.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./bryx/Service/PowerControlService/CPowerControlService";
constexpr int kSettleMs = 1;
}  // namespace

/// The service of the chips that switch the engine's domains themselves.
CPowerControlService* PowerControlManager(CObject* parent) {
  return new CPowerControlServiceOmbrelQ8("PowerControl_Q8", parent);
}

CPowerControlService* CPowerControlService::Create(eChipId chip, eChipRevision revision,
                                                   CObject* parent) {
  VRN_ASSERT_TEXT(instance == nullptr, "instance == __null");
  if (chip == kChip12 || (chip == kChip10 && revision != kChipRevision0)) {
    instance = PowerControlManager(parent);
  } else {
    instance = new CPowerControlService("dummy", nullptr, false);
  }
  return instance;
}

CPowerControlService::CPowerControlService(const char* name, CObject* parent, bool implemented)
    : CObject(name, parent), mPowerControlServiceCreated(implemented) {
  if (!implemented) return;
  mutex_ = os::AcquireMutex();
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex != (VRNMUTEX) 0");
}

CPowerControlService::~CPowerControlService() {
  VRN_ASSERT(instance);
  instance = nullptr;
  if (mutex_) os::ReturnMutex(mutex_);
}

void CPowerControlService::SetPMUBaseAddress(uint64_t address) {
  if (!mPowerControlServiceCreated) return;
  if (address == 0) {
    TraceLine(*this, "pmusAdress is NULL");
    return;
  }
  ++addressesGiven_;
  if (pmuBase_ != 0) VRN_ERROR("PMU address already set %d", addressesGiven_);
  pmuBase_ = address;
  TraceLine(*this, "PowerControlSet: pAddr=%p", reinterpret_cast<void*>(address));
  os::Sleep(kSettleMs);
  TraceLine(*this, "PowerControlSet: Delay 1ms, pPMUAddress %p", reinterpret_cast<void*>(address));
}

namespace {
int ShouldBeOverloaded() {
  CLogger::Print("MSG: should be overloaded!");
  VRN_ASSERT(0);
  return 0;
}
}  // namespace

void CPowerControlService::Reset() {
  if (mPowerControlServiceCreated) (void)ShouldBeOverloaded();
}

int CPowerControlService::PowerUp() {
  return mPowerControlServiceCreated ? ShouldBeOverloaded() : 1;
}

int CPowerControlService::PowerDown() {
  return mPowerControlServiceCreated ? ShouldBeOverloaded() : 1;
}
