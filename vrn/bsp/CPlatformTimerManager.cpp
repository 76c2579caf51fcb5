#include "vrn/bsp/CPlatformTimerManager.h"

#include <algorithm>

#include "base/time.h"
#include "hal/cpu.h"
#include "vrn/bsp/wire/interrupt_controller.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/os/os.h"
#include "vrn/platform/printed.h"

using namespace bsp::wire::controller;
namespace sysreg = hal::sysreg;

namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr uint64_t kTicksPerCount = 256;

constexpr uint64_t ToCounts(uint64_t ticks) {
  return (ticks + kTicksPerCount / 2) / kTicksPerCount;
}

}  // namespace

CPlatformTimerManager::CPlatformTimerManager(const char* name, CObject* parent,
                                             uint32_t min_period_ns, uint32_t max_period_ns,
                                             int interrupt, bool drives_kernel_clock)
    : CTimerManager(name, parent, min_period_ns, max_period_ns, interrupt, drives_kernel_clock),
      virtual_(interrupt == bsp::wire::interrupt::kVirtualTimer),
      controller_(hal::Address(bsp::wire::kInterruptControllerBase) +
                  (virtual_ ? kVirtualTimerOffset : 0)) {
  HWStop();
  HWReset();
}

CPlatformTimerManager::~CPlatformTimerManager() { Stop(); }

void CPlatformTimerManager::WriteControl(base::Bit state) {
  virtual_ ? hal::Write<sysreg::kCntvCtl>(state.mask())
           : hal::Write<sysreg::kCntpCtl>(state.mask());
  hal::InstructionBarrier();
}

void CPlatformTimerManager::Reload() {
  virtual_ ? hal::Write<sysreg::kCntvTval>(reload_) : hal::Write<sysreg::kCntpTval>(reload_);
  hal::InstructionBarrier();
}

void CPlatformTimerManager::HWReset() {
  HWStop();
  HWClearIRQ();
  reload_ = std::max<uint64_t>(uint64_t{base::kCounterHz} * period_ns_ / kNanosPerSecond, 1);
}

void CPlatformTimerManager::HWStart() {
  const os::InterruptsMasked masked;
  WriteControl(hal::timer_control::kMasked);
  controller_.write32(kTimerUnmask, kTimerEvent.mask());
  controller_.update32(kTimerRouting, kTimerRoute, kTimerRouteToCore);
  Reload();
  WriteControl(hal::timer_control::kEnable);
}

void CPlatformTimerManager::HWStop() {
  const os::InterruptsMasked masked;
  WriteControl(hal::timer_control::kMasked);
}

void CPlatformTimerManager::HWClearIRQ() {
  const os::InterruptsMasked masked;
  count_ += ToCounts(reload_);
  Reload();
  controller_.write32(kTimerUnmask, kTimerEvent.mask());
}

uint64_t CPlatformTimerManager::CountGet() const {
  const os::InterruptsMasked masked;
  const uint32_t left = virtual_ ? hal::Read<sysreg::kCntvTval>() : hal::Read<sysreg::kCntpTval>();
  return count_ + ToCounts(left > reload_ ? 0 : reload_ - left);
}

uint64_t CPlatformTimerManager::CountsToMs(uint64_t counts) const {
  return counts * kTicksPerCount * kMillisecondsPerSecond / base::kCounterHz;
}

int CPlatformTimerManager::Info() const {
  int printed = CTimerManager::Info();
  printed += InfoPrint("  Base address = %p\n", vrn::Printed(controller_.base()));
  return printed + InfoPrint("  Reload mechanism = %s\n", "Manual");
}
