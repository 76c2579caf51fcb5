#include "ombrelfw/bryx/drivers/FE/CConfigDrv.h"

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/mmu.h"

namespace {
constexpr char kLogSource[] = "./bryx/drivers/FE/CConfigDrv";

constexpr uint32_t kNoLine = 0xFFFF;
constexpr CConfigDrvQ7::SourceDescriptor kUnwired{
    .line = kNoLine, .set_offset = 0, .enable_offset = 0, .mask = 0};
/// A handle's bits 8 to 15 are 0; the low byte numbers the node from 1.
constexpr uint32_t kHandleCheckMask = 0xFF00;

hal::Window MapPage(uint64_t physical) {
  const uint64_t page = physical & ~uint64_t{CMMU::wiringPageSize - 1};
  const hal::Address mapped =
      CMMU::instance->MapDevice(hal::BusAddress(page), CMMU::wiringPageSize);
  VRN_ASSERT(mapped);
  return hal::Window(mapped + (physical - page));
}
}  // namespace

CConfigDrv::CConfigDrv(const char* name, CObject* parent, hal::Window registers)
    : CDeviceDriver(name, parent, registers) {
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex != (VRNMUTEX) 0");
  for (size_t i = 0; i < kNodes; ++i) {
    nodes_[i] = {.handle = static_cast<uint32_t>(i + 1),
                 .next = free_,
                 .callback = nullptr,
                 .context = nullptr};
    free_ = &nodes_[i];
  }
  instance = this;
}

CConfigDrv::~CConfigDrv() { instance = nullptr; }

CConfigDrv* CConfigDrv::Instance(CObject* parent) {
  if (instance == nullptr) instance = CConfigDrvQzInit(parent ? parent : CRoot::Instance());
  VRN_ASSERT(instance);
  return instance;
}

uint32_t CConfigDrv::InterruptRegister(eQeltInterruptSource source, Callback callback,
                                       void* context) {
  VRN_ASSERT(source == 0);
  Node* node = free_;
  if (node == nullptr) return 0;
  free_ = node->next;
  node->callback = callback;
  node->context = context;
  node->next = registered_;
  registered_ = node;
  ++registered_count_;
  return node->handle;
}

void CConfigDrv::InterruptUnregister(uint32_t handle) {
  VRN_ASSERT((handle & kHandleCheckMask) == 0);
  for (Node** link = &registered_; *link != nullptr; link = &(*link)->next) {
    Node* node = *link;
    if (node->handle != handle) continue;
    *link = node->next;
    node->next = free_;
    free_ = node;
    --registered_count_;
    return;
  }
}

CConfigDrvQ7::CConfigDrvQ7(const char* name, CObject* parent, hal::Window registers)
    : CConfigDrv(name, parent, registers),
      time_code_(MapPage(ombrel::wire::kTimeCodeLow)),
      frequency_(MapPage(ombrel::wire::kTimerFrequency)) {}

const CConfigDrvQ7::SourceDescriptor& CConfigDrvQ7::DescriptorOf(
    eQeltInterruptSource source) const {
  VRN_ASSERT(source < kSources);
  return kUnwired;
}

uint32_t CConfigDrvQ7::InterruptRegister(eQeltInterruptSource source, Callback callback,
                                         void* context) {
  CScopedLock lock(mutex_);
  return CConfigDrv::InterruptRegister(source, callback, context);
}

void CConfigDrvQ7::InterruptUnregister(uint32_t handle) {
  CScopedLock lock(mutex_);
  const size_t before = RegisteredCount();
  CConfigDrv::InterruptUnregister(handle);
  if (RegisteredCount() < before && RegisteredCount() == 0) IRQDisable(0, DescriptorOf(0).mask);
}

void CConfigDrvQ7::IRQSet(eQeltInterruptSource source) {
  const SourceDescriptor& descriptor = DescriptorOf(source);
  registers_.write32(descriptor.set_offset, descriptor.mask);
}

void CConfigDrvQ7::IRQEnable(eQeltInterruptSource source, uint32_t bits) {
  const SourceDescriptor& descriptor = DescriptorOf(source);
  registers_.set32(descriptor.enable_offset, bits & descriptor.mask);
}

void CConfigDrvQ7::IRQDisable(eQeltInterruptSource source, uint32_t bits) {
  const SourceDescriptor& descriptor = DescriptorOf(source);
  registers_.clear32(descriptor.enable_offset, bits & descriptor.mask);
}

void CConfigDrvQ7::Unmask(eQeltInterruptSource source) {
  const SourceDescriptor& descriptor = DescriptorOf(source);
  if (enable_counts_[source] == 0) {
    IRQEnable(source, descriptor.mask);
    if (descriptor.line != kNoLine)
      CISRManager::instance->Unmask(static_cast<int>(descriptor.line));
  }
  ++enable_counts_[source];
}

void CConfigDrvQ7::Mask(eQeltInterruptSource source) {
  const SourceDescriptor& descriptor = DescriptorOf(source);
  if (enable_counts_[source] == 0) return;
  if (--enable_counts_[source] != 0) return;
  if (descriptor.line != kNoLine) CISRManager::instance->Mask(static_cast<int>(descriptor.line));
  IRQDisable(source, descriptor.mask);
}

void CConfigDrvQ7::TimeCodeGet(uint32_t& low, uint32_t& high) {
  // The high half is read again: a carry out of the low half between the reads would otherwise
  // pair an old high half with a new low one.
  uint32_t first_high = time_code_.read32(4);
  for (;;) {
    low = time_code_.read32(0);
    high = time_code_.read32(4);
    if (high == first_high) return;
    first_high = high;
  }
}

uint32_t CConfigDrvQ7::IspTimerFrequency() { return frequency_.read32(0); }

uint32_t CConfigDrvQ7::ClockToMicroSecondConvert(uint32_t ticks) {
  const uint32_t frequency = IspTimestampFrequency();
  return frequency == 0 ? 0 : ticks / frequency;
}

CConfigDrv* CConfigDrvQzInit(CObject* parent) {
  const hal::Address mapped = CMMU::instance->MapDevice(
      hal::BusAddress(ombrel::wire::kTaskManagerBase), ombrel::wire::kTaskManagerWindow);
  return new CConfigDrvQ7("Q7ConfigDrv", parent, hal::Window(mapped));
}
