// The boards' camera power supplies, one family: the base classes own the command pipe, the task
// and the device registry; a board class knows which board GPIO indices are the rails, clocks and
// shutdown lines of each camera position, the PMU voltages to program at start, the order in which
// all rails come up and the extra outputs (focus-motor supply, analogue-supply trims, bias DAC).
// Every rail switch goes through CSystemConfigurator::GpioSet, so shared rails are counted.
//
// CmdInit, CmdTurnOnAllRail and the device-power commands run on the supply's task, posted
// through its pipe. A GPIO index that the board's map lacks never stops a sequence: it is logged
// and skipped.
#pragma once

#include <cstdint>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CCD3710;

/// The request word of the device-power commands: the channel in bits 24-31, rail bits below.
namespace power_request {
inline constexpr uint32_t kRailBits = 0x00FF'FFFF;
inline constexpr uint32_t kChannelShift = 24;
inline constexpr uint32_t kSensor = 0x1;       ///< Rail 0.
inline constexpr uint32_t kFocus = 0x4;        ///< Rail 2.
inline constexpr uint32_t kThird = 0x8;        ///< Rail 3.
inline constexpr uint32_t kPhotometer = 0x10;  ///< Rail 4.
/// A request without a settling delay.
inline constexpr uint32_t kNoSettling = 0x20;
}  // namespace power_request

class CPowerSupplyZ7v final : public CPowerSupplyPemberk {
 public:
  CPowerSupplyZ7v(const char* name, CObject* parent);
  ~CPowerSupplyZ7v() override;

  void CmdInit(bool turnOn) override;
  uint32_t CmdTurnOnDevicePower(uint32_t request) override;
  uint32_t CmdTurnOffDevicePower(uint32_t request) override;
  uint32_t ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) override;
  /// The board's TurnOnAllRail, on the task: CmdInit (false), then the power-up script.
  uint32_t CmdTurnOnAllRail() override;
  int MiscOutputSet(ePowerOutputSrc source, float value, int mode, unsigned long channel) override;
  uint16_t ManualConversionRead(uint16_t index, uint16_t source) override;
  int GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) override;
  virtual void EnablePowerRail(bool on, unsigned long channel, uint32_t bits);

  /// The bias DAC, null until the first two-PMU CmdInit.
  CCD3710* VspadGet() const { return pVSPAD; }

 private:
  CCD3710* pVSPAD = nullptr;
};

class CPowerSupplyW905 final : public CPowerSupplyPemberk {
 public:
  CPowerSupplyW905(const char* name, CObject* parent);

  void CmdInit(bool turnOn) override;
  uint32_t CmdTurnOnDevicePower(uint32_t request) override;
  uint32_t CmdTurnOffDevicePower(uint32_t request) override;
  uint32_t ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) override;
  /// The board's TurnOnAllRail, on the task: the power-up script alone.
  uint32_t CmdTurnOnAllRail() override;
  int MiscOutputSet(ePowerOutputSrc source, float value, int mode, unsigned long channel) override;
  uint16_t ManualConversionRead(uint16_t index, uint16_t source) override;
  int GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) override;
  virtual void EnablePowerRail(bool on, unsigned long channel, uint32_t bits);
};

/// Board 174's supply: no PMU; its own rails are ISP pins and the expander.
class CPowerSupplyT8Q final : public CPowerSupply {
 public:
  /// Builds the base with device id 0xFFFF, starts its task and becomes the instance.
  CPowerSupplyT8Q(const char* name, CObject* parent);
  ~CPowerSupplyT8Q() override;

  /// Nothing to do without a PMU: 1, as the PMU boards' supplies answer.
  uint32_t Standby(bool) override { return 1; }

  void CmdInit(bool turnOn) override;
  uint32_t CmdTurnOnDevicePower(uint32_t request) override;
  uint32_t CmdTurnOffDevicePower(uint32_t request) override;
  uint32_t ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) override;
  /// The board's TurnOnAllRail, on the task: CmdInit (false).
  uint32_t CmdTurnOnAllRail() override;
  /// A first word of -1 prints the GPIO table and answers 1; otherwise 0.
  int MeasurementsReadGet(sPowerSupplyMeasurements* record) override;
  int MiscOutputSet(ePowerOutputSrc source, float value, int mode, unsigned long channel) override;
  uint16_t ManualConversionRead(uint16_t index, uint16_t source) override;
  int GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) override;
  virtual void EnablePowerRail(bool on, unsigned long channel, uint32_t bits);
};
