// An interval timer on one of the processor's two generic timers. It counts in units of 256 periods
// of the system counter, whatever the ISP's clock is.
#pragma once

#include "hal/registers.h"
#include "vrn/os/timer_manager.h"

class CPlatformTimerManager final : public CTimerManager {
 public:
  /// `interrupt` selects the physical or the virtual timer.
  CPlatformTimerManager(const char* name, CObject* parent, uint32_t min_period_ns,
                        uint32_t max_period_ns, int interrupt, bool drives_kernel_clock);
  ~CPlatformTimerManager() override;

  void HWReset() override;
  void HWStart() override;
  void HWStop() override;
  void HWClearIRQ() override;
  uint64_t CountInISRGet() const override { return CountGet(); }
  uint64_t CountGet() const override;
  uint64_t CountsToMs(uint64_t counts) const override;
  int Info() const override;

 private:
  void WriteControl(base::Bit state);
  void Reload();

  const bool virtual_;
  /// The interrupt controller's registers for this timer.
  const hal::Window controller_;
  uint32_t reload_ = 0;  ///< Counter periods in one of ours.
  uint64_t count_ = 0;
};
