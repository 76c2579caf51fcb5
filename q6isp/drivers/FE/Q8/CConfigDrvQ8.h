// The Q8 ISP's configuration block: its reset, its time-code counter, the clock frequencies that
// derive from the 24 MHz system clock, and the fan-out of the ISP's interrupt lines to the
// handlers of their sources. The counter runs at 24 MHz >> mode while enabled; the camera's time
// stamps count in it.
#pragma once

#include <array>
#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/wire/config_block.h"

class CConfigDrvQ8 final : public CConfigDrv {
 public:
  /// The one configuration driver, "Q8ConfigDrv", made on first use under `parent` (the object
  /// tree's root when null).
  static CConfigDrvQ8* Instance(CObject* parent = nullptr) {
    return static_cast<CConfigDrvQ8*>(CConfigDrv::Instance(parent));
  }

  /// Unhooks the lines, stops the time code and pulses every block's reset.
  ~CConfigDrvQ8() override;

  /// Brings the block to the state the firmware runs in, after power-on or a resume: the time code
  /// in mode 2, the block's reset done, the default input of destination 572 and the reset mode.
  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }

  /// Serves the sources of ISP line `line` (32-94) in the line map's order: each pending source's
  /// handlers get its pending bits, which are then acknowledged.
  void ServiceRoutine(int line) override;
  int InterruptRegister(eQeltInterruptSource source, InterruptCallback callback,
                        void* context) override;
  /// The source's interrupt is disabled once it has no handler left.
  void InterruptUnregister(int handle) override;
  void IRQSet(eQeltInterruptSource source) override;
  void IRQClearAll(eQeltInterruptSource source) override;
  void IRQEnable(eQeltInterruptSource source, uint32_t bits) override;
  void IRQDisable(eQeltInterruptSource source, uint32_t bits) override;
  /// Starts data source `source` (0-35) from `bank` into its pending destinations; `second`
  /// (255: the same as `bank`) 0 leaves the bank-1 destination words empty. The pending
  /// secondary destinations are used up. The go bit as read back.
  uint32_t SourceGo(eDataSource source, eRegisterBank bank, eRegisterBank second) override;
  /// Adds or removes one destination of the pending go without touching any register.
  void DataDestinationSet(eDataSource source, eDataDestination destination, bool enable) override;
  /// Adds a destination to the pending go, with the input that the source gives it where the
  /// destination block selects one; destination 0 clears the pending destinations.
  void DataDestinationConfig(eDataSource source, eDataDestination destination,
                             eRegisterBank bank) override;
  void InSel(uint32_t selection, eDataDestination destination) override;
  /// Mode 2 gives 6 counts a microsecond, the rate that every time stamp of the camera assumes.
  void TimerConfig(bool enable, uint32_t mode) override;
  /// The low half is read first: that read latches the high half.
  void TimeCodeGet(uint32_t* low, uint32_t* high) const override;
  uint32_t AXIRFEError() override {
    return AcknowledgeAxi(q6isp::wire::config_block::kFrontEndAxiError);
  }
  uint32_t AXIRBEError() override {
    return AcknowledgeAxi(q6isp::wire::config_block::kBackEndAxiError);
  }
  uint32_t AXIWFEError() override {
    return AcknowledgeAxi(q6isp::wire::config_block::kFrontEndAxiError);
  }
  uint32_t AXIWFEError2() override {
    return AcknowledgeAxi(q6isp::wire::config_block::kFrontEndAxiError2);
  }
  uint32_t AXIWBEError() override {
    return AcknowledgeAxi(q6isp::wire::config_block::kBackEndAxiError);
  }
  /// Counted: the first Unmask enables the source and its line, the last Mask disables them.
  void Mask(eQeltInterruptSource source) override;
  void Unmask(eQeltInterruptSource source) override;
  // The sensors' reset, shutdown and receiver clock are the pin drivers' on this generation.
  void SensorReset(unsigned int, bool) override {}
  void SensorShutdown(unsigned int, bool) override {}
  void SensorMIPICSIClockGating(unsigned int, bool) override {}
  void SensorClockEnable(unsigned int channel, bool enable, uint32_t frequency) override;
  void BEIFConfig(unsigned int, eQeltBEIFChromaAlignment, eQeltBEIFPixFormat, int,
                  eQeltBEIFConfigInSel) override {}
  uint32_t CheckProcessingDestinations(uint32_t tries) override;
  /// Hz.
  uint32_t IspTimestampFrequency() const override;
  void IspClockOff() override;
  /// Time-code counts to microseconds, in single precision, truncated and saturated.
  uint32_t ClockToMicroSecondConvert(uint32_t ticks) const override;
  uint32_t IspTimerFrequency() const override { return kSystemClockHz; }
  uint32_t IspSMBFrequency() const override { return kSystemClockHz; }
  /// Sensor interface `sif` (0-4): the low half, then the high half.
  void SensorInterfaceQChainSet(unsigned int sif, uint64_t chain) override;
  /// Both overrides take two 7-bit values with an enable each.
  void SispBWROverride(bool enableA, uint32_t valueA, bool enableB, uint32_t valueB) override;
  void SispLTROverride(bool enableA, uint32_t valueA, bool enableB, uint32_t valueB) override;
  /// 0x100000 / factor, 0 for factor 0.
  void SIFLatencyToleranceFactorSet(unsigned int sif, uint32_t factor) override;

 private:
  friend CConfigDrv* CConfigDrvQzInit(CObject* parent);
  static constexpr uint32_t kSystemClockHz = q6isp::wire::config_block::kTimeCodeBaseHz;

  CConfigDrvQ8(const char* name, CObject* parent, hal::Window registers);

  /// Every ISP line is served by this driver, through the interrupt manager.
  void HookLines();

  uint32_t Mode() const;
  /// The input that `source` gives `destination`'s selection word, where it has one.
  void SelectInputOf(eDataSource source, eDataDestination destination);
  void AddDestination(eDataSource source, eDataDestination destination, bool enable);
  /// The register settings of the reset, into the register shadow.
  static void LoadResetSettings();
  /// Reads an AXI error word and writes the value back, which clears it.
  uint32_t AcknowledgeAxi(uint32_t offset);

  /// The interrupt manager's handle of each ISP line; 0 where it is not hooked.
  std::array<int, q6isp::wire::kIspLineCount> lineHandles{};
  /// One a data source: the secondary destinations of its next go, bits 0-15.
  std::array<uint32_t, q6isp::wire::kDataSourceCount> secondaryDestinations{};
};
