// What the system configurator will give the drivers, for the driver test images until it exists:
// the board's I2C rows and GPIO map, the channels' connectivity, the bus and timer instances that
// the image registers, the 24 MHz clocks. Any call that the drivers have no business making stops
// the run, naming itself.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"

class CSystemConfiguratorDouble final : public CSystemConfigurator {
 public:
  /// The ISP buses with timing registers; instances go up to kBusNumbers, the buses that channel
  /// records may name.
  static constexpr unsigned kBuses = 4;
  static constexpr unsigned kBusNumbers = 16;
  static constexpr unsigned kTimers = 4;
  static constexpr uint32_t kClockHz = 24'000'000;
  static constexpr unsigned kChannels = 6;

  /// Where a board GPIO index lands: a pin of one of the two GPIO drivers.
  struct GpioRoute {
    enum Driver : uint8_t { kNone, kIspPins, kExpander } driver;
    uint8_t pin;
  };

  explicit CSystemConfiguratorDouble(CObject* parent);
  ~CSystemConfiguratorDouble() override;

  // What the image registers.
  void SMBInstanceSet(uint32_t bus, CSMBusController* controller) { buses_.at(bus) = controller; }
  void DummyInstanceSet(CSMBusController* dummy) { dummy_ = dummy; }
  void SpmiInstanceSet(uint32_t bus, CSpmiController* controller) { spmi_.at(bus) = controller; }
  void ISPTimerSet(unsigned slot, CISPTimer* timer) {
    timers_.at(slot) = {timer, timer != nullptr};
  }
  /// Makes the ISP's four timers "ISPTimer0" to "ISPTimer3" on their blocks and lines, and lends
  /// them from now on.
  void IspTimersAdd();
  void GpioDriversSet(CGPIODriver* pins, CGPIODriver* expander) {
    pins_ = pins;
    expander_ = expander;
  }
  /// The power-redirect word of a channel's connectivity.
  void PowerRedirectSet(unsigned channel, uint32_t word) {
    connectivities_.at(channel).powerRedirect = word;
  }
  /// The scenario's record of a channel, to fill in.
  sChannelConnectivity& ConnectivityOf(unsigned channel) { return connectivities_.at(channel); }
  /// The board's map of GPIO index `gpio`.
  static GpioRoute GpioRouteGet(int gpio);
  /// Lets board `board` use board 174's GPIO map, for a test image whose scenarios wire that
  /// board's positions to the same pins.
  static void T8QGpioMapAlsoFor(uint32_t board) { t8qMapAlso_ = board; }

  CSMBusController* SMBInstanceGet(uint32_t bus) override;
  CSMBusController* DummyInstanceGet() override { return dummy_; }
  CSpmiController* SpmiInstanceGet(uint32_t bus) override;
  uint32_t GetDeviceSMBRegisterMap(unsigned long bus, sSMBSetupRegs* regs) override;
  CISPTimer* ISPTimerGet() override;
  void ISPTimerReturn(CISPTimer* timer) override;
  uint32_t IspTimerFrequency() override { return kClockHz; }
  void GpioSet(int gpio, bool on) override;
  uint32_t GpioRead(int gpio) override;
  void GpioInfo() override;
  /// Both log that this generation has none and answer 0.
  uint32_t GetDeviceSensorResetMap(uint32_t device) override;
  uint32_t GetDeviceSensorClockMap(uint32_t device) override;
  /// The scenario's; null past the last channel.
  const sChannelConnectivity* ConnectivitiesGet(unsigned long channel) override;

  // Not the drivers' to call.
  uint32_t MasterChannelGet(uint32_t) override { Refuse("MasterChannelGet"); }
  uint32_t StatsMasterModeGet() const override { Refuse("StatsMasterModeGet"); }
  uint32_t StatsMasterGet() const override { Refuse("StatsMasterGet"); }
  void StatsMasterModeSet(uint32_t) override { Refuse("StatsMasterModeSet"); }
  void StatsMasterSet(uint32_t) override { Refuse("StatsMasterSet"); }
  void IrRgbModeSet(uint32_t) override { Refuse("IrRgbModeSet"); }
  void PMPControlSetup(const sPMPDescriptor&, const sPMPDescriptor&) override {
    Refuse("PMPControlSetup");
  }
  void DefaultISPClkControlSet(uint8_t, int) override { Refuse("DefaultISPClkControlSet"); }
  void DsIdClrRegBaseSet(const uint32_t (&)[4]) override { Refuse("DsIdClrRegBaseSet"); }
  void GpioSuspend() override { Refuse("GpioSuspend"); }
  void GpioReset() override { Refuse("GpioReset"); }
  void SaveHWRegConfigs() override { Refuse("SaveHWRegConfigs"); }
  void LoadHWRegConfigs() override { Refuse("LoadHWRegConfigs"); }
  void ResetParams() override { Refuse("ResetParams"); }
  sMCacheStream& MCacheStreamGet(uint32_t) override { Refuse("MCacheStreamGet"); }

 private:
  struct TimerSlot {
    CISPTimer* timer;
    bool available;
  };

  [[noreturn]] static void Refuse(const char* call);
  /// The driver behind a route; null for none.
  CGPIODriver* DriverOf(GpioRoute route) const;

  static inline uint32_t t8qMapAlso_ = 0;
  std::array<CSMBusController*, kBusNumbers> buses_{};
  CSMBusController* dummy_ = nullptr;
  std::array<CSpmiController*, 3> spmi_{};
  std::array<TimerSlot, kTimers> timers_{};
  CGPIODriver* pins_ = nullptr;
  CGPIODriver* expander_ = nullptr;
  std::array<sChannelConnectivity, kChannels> connectivities_{};
};
