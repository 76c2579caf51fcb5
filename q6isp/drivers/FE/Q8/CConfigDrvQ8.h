// The Q8 ISP's configuration block: for now its reset, its time-code counter and the clock
// frequencies that derive from the 24 MHz system clock. The counter runs at 24 MHz >> mode while
// enabled; the camera's time stamps count in it.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "vrn/core/CObject.h"

class CConfigDrvQ8 final : public CObject {
 public:
  /// The one configuration driver, "Q8ConfigDrv", made on first use under `parent` (the object
  /// tree's root when null).
  static CConfigDrvQ8* Instance(CObject* parent = nullptr);

  /// Brings the block to the state the firmware runs in, after power-on or a resume: the time code
  /// in mode 2, the block's reset done, the default input of destination 572 and the reset mode.
  void Reset();

  /// Mode 2 gives 6 counts a microsecond, the rate that every time stamp of the camera assumes.
  void TimerConfig(bool enable, uint32_t mode);
  /// The low half is read first: that read latches the high half.
  void TimeCodeGet(uint32_t* low, uint32_t* high) const;
  /// Hz.
  uint32_t IspTimestampFrequency() const;
  void IspClockOff();
  /// Time-code counts to microseconds, in single precision, truncated and saturated.
  uint32_t ClockToMicroSecondConvert(uint32_t ticks) const;
  uint32_t IspTimerFrequency() const { return kSystemClockHz; }
  uint32_t IspSMBFrequency() const { return kSystemClockHz; }

  static inline CConfigDrvQ8* instance = nullptr;

 private:
  static constexpr uint32_t kSystemClockHz = q6isp::wire::config_block::kTimeCodeBaseHz;

  CConfigDrvQ8(const char* name, CObject* parent, hal::Window registers);
  ~CConfigDrvQ8() override;

  uint32_t Mode() const;
  /// The register settings of the reset, into the register shadow.
  static void LoadResetSettings();

  const hal::Window registers_;
};
