// An interval timer on a timer call of the kernel. Its counts are microseconds.
#pragma once

#include "kernel/core/timer_call.h"
#include "vrn/os/timer_manager.h"

class CPlatformTimerManager final : public CTimerManager {
 public:
  CPlatformTimerManager(const char* name, CObject* parent, uint32_t min_period_ns,
                        uint32_t max_period_ns, bool is_rtos_timer);
  ~CPlatformTimerManager() override;

  void HWReset() override { HWStop(); }
  void HWStart() override;
  void HWStop() override;
  void HWClearIRQ() override {}
  uint64_t CountInISRGet() const override { return CountGet(); }
  uint64_t CountGet() const override;
  uint64_t CountsToMs(uint64_t counts) const override;

 private:
  _mrl_timer_call call_;
};
