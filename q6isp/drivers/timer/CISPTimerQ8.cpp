// The current generation's register forms of the ISP timers.
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"

namespace {

namespace timer = q6isp::wire::isp_timer;

struct SourceRow {
  eTimerInterruptSource source;
  uint32_t bits;
};
constexpr SourceRow kSources[] = {
    {kTimerInterrupt1, timer::kTargetReached.mask()},
    {kTimerInterrupt16, timer::kSourceEight.mask()},
    {kTimerInterrupt256, timer::kSourceTwelve.mask()},
    {kTimerInterruptAll, timer::kAllSources},
    {kTimerInterruptFourth, timer::kSourceZero.mask()},
};

struct TriggerRow {
  eExternalTriggerSource source;
  uint32_t field;  ///< Bits 20-24.
};
constexpr TriggerRow kTriggers[] = {
    {kExternalTriggerSource2, 1},
    {kExternalTriggerSource3, 0},
    {kExternalTriggerSource4, 2},
    {kExternalTriggerSource5, 3},
};

}  // namespace

uint32_t CISPTimerQ8::SourceBits(eTimerInterruptSource source) {
  for (const SourceRow& row : kSources) {
    if (row.source == source) return row.bits;
  }
  return 0;
}

void CISPTimerQ8::Clear() { CISPTimer::Clear(); }
void CISPTimerQ8::Enable(bool on) { CISPTimer::Enable(on); }
void CISPTimerQ8::ModeConfig(eTrigger trigger, eAutoReload reload) {
  CISPTimer::ModeConfig(trigger, reload);
}

void CISPTimerQ8::TriggerSelect(eExternalTriggerSource source, eExternalTriggerEdge edge) {
  uint32_t config = registerBase.read32(timer::kConfig);
  for (const TriggerRow& row : kTriggers) {
    if (row.source == source) config = timer::kTriggerSource.with(config, row.field);
  }
  if (edge == kExternalTriggerEdge1 || edge == kExternalTriggerEdge0) {
    config = timer::kTriggerEdge.with(config, edge == kExternalTriggerEdge1);
  }
  registerBase.write32(timer::kConfig, config);
}

void CISPTimerQ8::ClockDivisorSet(uint8_t divisor) {
  const uint32_t config = registerBase.read32(timer::kConfig) & ~timer::kDivisor.mask();
  registerBase.write32(timer::kConfig, config | divisor);
}

uint32_t CISPTimerQ8::TickGet() { return CISPTimer::TickGet(); }
void CISPTimerQ8::SetTarget(uint32_t target) { CISPTimer::SetTarget(target); }

void CISPTimerQ8::InterruptEnable(eTimerInterruptSource source) {
  registerBase.set32(timer::kInterruptEnable, SourceBits(source));
}

void CISPTimerQ8::InterruptDisable(eTimerInterruptSource source) {
  registerBase.clear32(timer::kInterruptEnable, SourceBits(source));
}

void CISPTimerQ8::ClearInt() { CISPTimer::ClearInt(); }

void CISPTimerQ8::ClearAllInt() {
  registerBase.write32(timer::kInterruptStatus, timer::kAllSources);
}

int CISPTimerQ8::Info() const {
  int printed = CISPTimer::Info();
  const hal::Window regs = registerBase;
  printed += InfoPrint("  CONFIG REG = 0x%x\n", regs.read32(timer::kConfig));
  printed += InfoPrint("  CONTROL REG = 0x%x\n", regs.read32(timer::kControl));
  printed += InfoPrint("  TIMER VAL REG = 0x%x\n", regs.read32(timer::kValue));
  printed += InfoPrint("  TARGET REG = 0x%x\n", regs.read32(timer::kTarget));
  printed += InfoPrint("  INT EN REG = 0x%x\n", regs.read32(timer::kInterruptEnable));
  printed += InfoPrint("  INT STATUS REG = 0x%x\n", regs.read32(timer::kInterruptStatus));
  return printed;
}
