// The system configurator of the current ISP generation, the one the channel controller makes. On
// top of the base it owns the ISP timers and the LPDP receiver, the three SPMI masters to the
// camera power-management chips (PMUs), their GPIO drivers and the twelve I2C buses they bridge,
// the ISP engine's global objects and its two saved register shadows, the PMP register stores for
// clock and bandwidth, the id-clear registers of the memory-cache streams, the multi-scale back
// end's one-time set-up, and the face-depth interrupt that arrives through the PMU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"

class CIspHWRegConfigQ8;
class CSpmiControllerQ8;

class CSystemConfiguratorQ8 : public CSystemConfigurator {
 public:
  static constexpr size_t kSpmiBuses = 3;
  static constexpr size_t kBuses = 16;
  /// Bytes of one id-clear table: one 32-bit register for each stream id 1 to 255.
  static constexpr uint32_t kIdClearTableBytes = 255 * 4;

  CSystemConfiguratorQ8(const char* name, CObject* parent, bool restoreTunables);
  ~CSystemConfiguratorQ8() override;

  uint32_t SpmiControllerInit() override;
  /// Buses 0 to 15; an empty slot 0 to 3 falls back to the base's ISP master.
  CSMBusController* SMBInstanceGet(uint32_t bus) override;
  CSpmiController* SpmiInstanceGet(uint32_t bus) override;
  void SaveHWRegConfigs() override;
  void LoadHWRegConfigs() override;
  void PMPBandWidthRequest(uint32_t readMBs, uint32_t writeMBs) override;
  void PMPFrequencyRequest(eISPClock clock) override;
  void PMPFrequencyRequest(uint32_t mhz) override;
  void CreateISPEngine(uint32_t n) override;
  void DeleteISPEngine() override;
  uint32_t ReservedSlot1() override { return kIdClearTableBytes; }
  void DsIdClrRegClear(uint32_t id, uint32_t value) override;
  uint32_t DsIdClrRegCheck(uint32_t id) override;
  bool IsHWBlockSupported(eISPHWBlock block) override;
  CDebugUtility* GetDebugUtility() override { return debugUtility; }
  uint32_t HalvexInterruptCtrl(bool enable, SEMA semaphore) override;
  uint32_t HalvexIntEventClear() override;
  uint64_t HalvexIntTimeStamp() override;
  uint32_t MaxFESOutputHeightGet() override { return 3'176; }
  uint32_t ReservedSlot4() override { return 2'560; }
  void GpioReset() override;
  bool IsMsBEInitRequried() override { return !msBEInitialised; }
  void MsBEInit(const sMsBEInitParam* param) override;
  /// Adds the PMU of SPMI bus `bus` to the GPIO map, then its bridged I2C buses: 0 or the first
  /// failure.
  virtual uint32_t GpioMapAppendSpmiDev(uint32_t bus, CSpmiController* master);
  /// Makes bridged I2C bus `bus` (4 to 15) on the PMU's chip revision: 0, or 1.
  virtual uint32_t SmbBridgeControllerInit(uint32_t bus, CGPIODriver* pmu);

 private:
  void CreateTimers();
  void AppendBoardGpios();
  bool OnPmuBoard() const;
  /// The id-clear register of `id` in table `table`; zero when the table has no base.
  uint32_t IdClearAddress(size_t table, uint32_t id) const;

  CIspHWRegConfigQ8* savedShadows[2] = {};
  CSpmiControllerQ8* spmi[kSpmiBuses] = {};
  CSMBusController* buses[kBuses] = {};
  CDebugUtility* debugUtility = nullptr;
  bool block0Supported = false;
};
