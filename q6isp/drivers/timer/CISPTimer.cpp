// The ISP timers: start, expiration and stop, and the older generation's register forms.
#include "q6isp/drivers/timer/CISPTimer.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "vrn/os/interrupts.h"

namespace {

namespace timer = q6isp::wire::isp_timer;

/// One clock period in ns, rounded: (4e9 / F + 2) / 4.
uint32_t MinimumPeriod(uint32_t hz) {
  return static_cast<uint32_t>((base::DivideOrZero(uint64_t{4'000'000'000}, hz) + 2) / 4);
}

/// (1e9 * 2^32) / F ns, at most 0xFFFFFFFF.
uint32_t MaximumPeriod(uint32_t hz) {
  const uint64_t ns = hz == 0 ? UINT64_MAX : (uint64_t{1'000'000'000} << 32) / hz;
  return static_cast<uint32_t>(std::min<uint64_t>(ns, UINT32_MAX));
}

/// The period in clock ticks rounded to the nearest tick, or all ones past the counter.
uint32_t TargetFor(uint32_t periodNs, uint32_t hz) {
  const uint64_t quarters = uint64_t{periodNs} * hz / 250'000'000 + 2;
  if (quarters >= 0x3'FFFF'FFFC) return UINT32_MAX;
  return static_cast<uint32_t>(quarters / 4);
}

}  // namespace

CISPTimer::CISPTimer(const char* name, CObject* parent, hal::Window registerBase, int line,
                     uint32_t clockHz)
    : CDeviceDriver(name, parent, registerBase),
      interruptLine(static_cast<uint32_t>(line)),
      minPeriod(MinimumPeriod(clockHz)),
      maxPeriod(MaximumPeriod(clockHz)),
      clockFrequency(clockHz) {
  interruptHandle = static_cast<uint32_t>(CISRManager::instance->Register(line, &TimerISR, this));
  // The base forms: the derived ones are not in force yet.
  ClockDivisorSet(0);
  Enable(false);
  InterruptDisable(kTimerInterruptAll);
  ClearAllInt();
}

CISPTimer::~CISPTimer() {
  if (interruptHandle != 0) CISRManager::instance->Unregister(static_cast<int>(interruptHandle));
  interruptHandle = 0;
}

uint32_t CISPTimer::Start(uint32_t periodNs, int count, Callback callback, void* context,
                          eTrigger trigger, eExternalTriggerSource source,
                          eExternalTriggerEdge edge) {
  if (count == 0 || started != 0) return kRefused;
  this->callback = callback;
  this->context = context;
  expirationCount = 0;
  interruptCount = 0;
  currentPeriod = std::min(std::max(periodNs, minPeriod), maxPeriod);
  remainingCount = count;
  ModeConfig(trigger, kAutoReloadOn);
  TriggerSelect(source, edge);
  SetTarget(TargetFor(currentPeriod, clockFrequency));
  InterruptEnable(kTimerInterrupt1);
  started = 1;
  Enable(true);
  return 0;
}

void CISPTimer::Stop() {
  if (started != 0) Halt();
}

void CISPTimer::Halt() {
  Enable(false);
  InterruptDisable(kTimerInterruptAll);
  ClearAllInt();
  callback = nullptr;
  remainingCount = 0;
  started = 0;
}

int CISPTimer::TimerISR(void* argument) {
  auto& self = *static_cast<CISPTimer*>(argument);
  self.ClearInt();
  self.interruptCount += 1;
  self.expirationCount += 1;
  if (self.callback != nullptr) self.callback(self.expirationCount, self.context);
  if (self.remainingCount >= 1) {
    self.remainingCount -= 1;
    if (self.remainingCount == 0 && self.started != 0) self.Halt();
  }
  return 1;
}

int CISPTimer::Info() const {
  int printed = CDeviceDriver::Info();
  printed += InfoPrint("  Interrupt line = %lu [handle = %lu]\n",
                       static_cast<unsigned long>(interruptLine),
                       static_cast<unsigned long>(interruptHandle));
  printed += InfoPrint("  Interrupt Cnt = %d\n", static_cast<int>(interruptCount));
  if (started == 0) {
    printed += InfoPrint("  started = NO\n");
  } else if (remainingCount > 0 && callback != nullptr) {
    printed += InfoPrint("  started = YES [%ld to go]\n", static_cast<long>(remainingCount));
  } else {
    printed += InfoPrint("  started = %s\n", "YES [indefinite]");
  }
  if (started != 0 && callback != nullptr) {
    printed += InfoPrint("  call-back = %p\n", reinterpret_cast<void*>(callback));
  }
  printed += InfoPrint("  max period [ns] = %ld\n", static_cast<long>(maxPeriod));
  printed += InfoPrint("  min period [ns] = %ld\n", static_cast<long>(minPeriod));
  printed += InfoPrint("  cur period [ns] = %ld\n", static_cast<long>(currentPeriod));
  return printed;
}

void CISPTimer::Clear() { registerBase.set32(timer::kControl, timer::kClear.mask()); }

void CISPTimer::Enable(bool on) {
  if (on) {
    CISRManager::instance->Unmask(static_cast<int>(interruptLine));
    registerBase.set32(timer::kControl, timer::kEnable.mask());
  } else {
    CISRManager::instance->Mask(static_cast<int>(interruptLine));
    registerBase.clear32(timer::kControl, timer::kEnable.mask());
  }
}

void CISPTimer::ModeConfig(eTrigger trigger, eAutoReload reload) {
  uint32_t config = registerBase.read32(timer::kConfig);
  config = timer::kExternalTrigger.with(config, trigger == kTriggerExternal);
  config = timer::kAutoReload.with(config, reload == kAutoReloadOn);
  registerBase.write32(timer::kConfig, config);
}

void CISPTimer::TriggerSelect(eExternalTriggerSource source, eExternalTriggerEdge edge) {
  uint32_t config = registerBase.read32(timer::kConfig);
  switch (source) {
    case kExternalTriggerSource0:
    case kExternalTriggerSource1:
    case kExternalTriggerSource2:
    case kExternalTriggerSource3:
      config = timer::kTriggerSourceOlder.with(config, uint32_t{source} >> 20);
      break;
    default:
      break;
  }
  if (edge == kExternalTriggerEdge1 || edge == kExternalTriggerEdge0) {
    config = timer::kTriggerEdgeOlder.with(config, edge == kExternalTriggerEdge1);
  }
  registerBase.write32(timer::kConfig, config);
}

void CISPTimer::ClockDivisorSet(uint8_t divisor) {
  const uint32_t config = registerBase.read32(timer::kConfig) & ~timer::kDivisorOlder.mask();
  registerBase.write32(timer::kConfig, config | divisor);
}

uint32_t CISPTimer::TickGet() { return registerBase.read32(timer::kValue); }

void CISPTimer::SetTarget(uint32_t target) {
  registerBase.write32(timer::kTarget, target);
  Clear();
}

void CISPTimer::InterruptEnable(eTimerInterruptSource source) {
  registerBase.set32(timer::kInterruptEnable, source);
}

void CISPTimer::InterruptDisable(eTimerInterruptSource source) {
  registerBase.clear32(timer::kInterruptEnable, source);
}

void CISPTimer::ClearInt() {
  registerBase.write32(timer::kInterruptStatus, registerBase.read32(timer::kInterruptStatus));
}

void CISPTimer::ClearAllInt() {
  registerBase.write32(timer::kInterruptStatus, timer::kAllSourcesOlder);
}
