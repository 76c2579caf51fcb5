// The system configurator: the board's clocks, pins, buses, channel connectivity, ISP timers and
// engine, and the memory-cache stream table that the back channel keeps. Declared here for its
// callers; it is built with the processing graph, and until then `instance` stays null, which every
// caller tests first.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CISPTimer;
class CSMBusController;
class CSpmiController;
struct sSMBSetupRegs;

class CSystemConfigurator : public CObject {
 public:
  /// One memory-cache stream, as the host granted it.
  struct sMCacheStream {
    uint32_t size;  ///< Bytes.
    uint8_t count;  ///< Data-stream ids in use, 1 to 3.
    uint8_t ids[3];
    uint8_t active;
  };
  struct sPMPDescriptor {
    uint64_t scratch;
    uint64_t interrupt_register;
    uint32_t bit;
  };

  // Channels and statistics masters.
  virtual uint32_t MasterChannelGet(uint32_t channel) = 0;
  virtual uint32_t StatsMasterModeGet() const = 0;
  virtual uint32_t StatsMasterGet() const = 0;
  virtual void StatsMasterModeSet(uint32_t mode) = 0;
  virtual void StatsMasterSet(uint32_t channel) = 0;
  virtual void IrRgbStereoDepthSet(uint32_t enable) = 0;

  // Clocks and the power-management processor.
  virtual void PMPControlSetup(const sPMPDescriptor& clock, const sPMPDescriptor& bandwidth) = 0;
  virtual void DefaultISPClkControlSet(uint8_t clock, int flag) = 0;
  virtual void DsIdClrRegBaseSet(const uint32_t (&registers)[4]) = 0;

  // Buses: null for one that the board does not have.
  virtual CSMBusController* SMBInstanceGet(uint32_t bus) = 0;
  virtual CSpmiController* SpmiInstanceGet(uint32_t bus) = 0;
  /// The bus without hardware that drivers are switched to when a channel runs without one.
  virtual CSMBusController* DummyInstanceGet() { return nullptr; }
  /// Fills the bus's setup record from the board's table: 0, or 1 for a bus outside 0-3.
  virtual uint32_t GetDeviceSMBRegisterMap(unsigned long /*bus*/, sSMBSetupRegs* /*regs*/) {
    return 1;
  }

  // ISP timers, lent and taken back; null when none is free.
  virtual CISPTimer* ISPTimerGet() { return nullptr; }
  virtual void ISPTimerReturn(CISPTimer* /*timer*/) {}
  /// Hz of the ISP timers' clock.
  virtual uint32_t IspTimerFrequency() { return 0; }

  /// Switches a board GPIO, counting the users of shared pins.
  virtual void GpioSet(int /*gpio*/, bool /*on*/) {}

  // Suspend and resume.
  virtual void GpioSuspend() = 0;
  virtual void GpioReset() = 0;
  virtual void SaveHWRegConfigs() = 0;
  virtual void LoadHWRegConfigs() = 0;
  virtual void ResetParams() = 0;

  virtual sMCacheStream& MCacheStreamGet(uint32_t stream) = 0;

  static inline CSystemConfigurator* instance = nullptr;

 protected:
  using CObject::CObject;
};
