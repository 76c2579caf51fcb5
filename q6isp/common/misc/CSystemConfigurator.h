// The system configurator: the board's clocks, pins, buses, channel connectivity, ISP timers and
// engine, and the memory-cache stream table that the back channel keeps. Declared here for its
// callers; it is built with the processing graph, and until then `instance` stays null, which every
// caller tests first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/misc/channel_connectivity.h"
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
  /// The 3A master channel of the channel's multi-camera group, or the channel itself.
  virtual uint32_t Master3AChannelGet(uint32_t channel) { return channel; }
  /// One bit per channel: the channels whose exposure follows the frame-index watermark.
  virtual uint32_t Master3AChannelMaskGet() const { return 0; }
  /// One bit per channel: the channels of a multi-camera group, whose white balance lets an
  /// older frame pass by the engine and matches slaves without a session.
  virtual uint32_t MultiCamChannelMaskGet() const { return 0; }
  /// Bit c: channel c takes its face detections from its master channel.
  virtual uint32_t SharedFDChannelMaskGet() const { return 0; }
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
  /// The level of a board GPIO in bit 0.
  virtual uint32_t GpioRead(int /*gpio*/) { return 0; }
  /// Prints the state of every GPIO of the board's map.
  virtual void GpioInfo() {}
  /// Offsets in the sensor-control registers of a device's reset and clock words.
  virtual uint32_t GetDeviceSensorResetMap(uint32_t /*device*/) { return 0; }
  virtual uint32_t GetDeviceSensorClockMap(uint32_t /*device*/) { return 0; }

  /// The channel's connectivity; the channel must be below the board's channel count.
  virtual const sChannelConnectivity* ConnectivitiesGet(unsigned long /*channel*/) {
    return nullptr;
  }

  // Suspend and resume.
  virtual void GpioSuspend() = 0;
  virtual void GpioReset() = 0;
  virtual void SaveHWRegConfigs() = 0;
  virtual void LoadHWRegConfigs() = 0;
  virtual void ResetParams() = 0;

  virtual sMCacheStream& MCacheStreamGet(uint32_t stream) = 0;
  /// Advanced once by each engine apply step that tags a DMA of the rotating stream (1).
  uint8_t mcacheRotationCounter = 0;
  /// Which local tone-mapping driver the LTM filter runs: the current generation's filter sets it
  /// to 1 when it is made, and its property 0x202 stores and reads it.
  uint32_t ltmSelection = 0;

  /// Whether the board's ISP has the optional hardware block `block`.
  virtual bool IsHWBlockSupported(uint32_t /*block*/) { return false; }

  // The memory-cache stream id-clear registers, by stream id (1 and up; 0 is none).
  /// Replaces the two low bits of the id's register in each table by those of `value`.
  virtual void DsIdClrRegClear(uint32_t /*id*/, uint32_t /*value*/) {}
  /// The OR of the two low bits of the id's register over the tables.
  virtual uint32_t DsIdClrRegCheck(uint32_t /*id*/) { return 0; }

  /// The start-up flag of the construction: the front-end statistics drivers then pulse their
  /// block reset when they are made.
  bool BlockResetAtStart() const { return blockResetAtStart; }

  static inline CSystemConfigurator* instance = nullptr;

 protected:
  using CObject::CObject;

  bool blockResetAtStart = false;
};
