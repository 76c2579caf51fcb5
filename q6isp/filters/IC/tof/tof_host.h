// What the depth camera's frame sequencer reads and writes of the capture filter that owns it.
// Both capture lines carry one sequencer a filter class; each filter gives it this face over its
// own fields and devices, so the sequencer never sees a filter's layout. Every call runs on the
// filter's task, except SignalTimerEvent, which the ISP timer's interrupt calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CISPTimer;
class CNVStorage;
class CStrobeDriver;
class CTOFSensor;

namespace q6isp::tof {

/// The frame's sensor metadata record (the buffer that travels beside the raw frame) and the
/// place of its time-of-flight section, as the sensor's metadata layout gives it.
struct FrameMetadata {
  std::byte* record = nullptr;  ///< Null: the frame has none.
  size_t size = 0;
  std::byte* tofSection = nullptr;  ///< Inside `record`; null without one.
};

class TofHost {
 public:
  virtual ~TofHost() = default;

  // The filter.
  virtual const char* Name() const = 0;
  /// The filter's debug level: errors log from 10, warnings from 20.
  virtual int DebugLevel() const = 0;
  /// The filter's trace bits (bit 5: projector temperatures).
  virtual uint32_t TraceFlags() const = 0;
  /// Sets bits of the filter's error word.
  virtual void RaiseErrorBits(uint32_t bits) = 0;
  /// The filter's initial frame-rate word (8.8) and frame-count word.
  virtual void SetFrameRateWords(uint32_t rate, uint32_t count) = 0;
  /// The filter's sequence-active flag.
  virtual void SetSequenceActive(bool active) = 0;
  virtual bool SequenceActive() const = 0;
  /// The filter's bias debug word, handed to the bias loop with every frame.
  virtual uint32_t BiasDebugWord() const = 0;
  virtual void SetBiasDebugWord(uint32_t word) = 0;

  // Devices; null where the filter has none.
  virtual CTOFSensor* TofSensor() = 0;
  virtual CStrobeDriver* Laser() = 0;
  virtual uint32_t LaserType() const = 0;  ///< 12: a time-of-flight laser.
  virtual CNVStorage* CalibrationStorage() = 0;
  /// The camera power supply's `MiscOutputSet(output, value, -1, -1)`; nothing without a supply.
  virtual void PowerOutputSet(ePowerOutputSrc output, float value) = 0;
  /// The filter's ISP timer; with `take`, taken from the configurator the first time. Null when
  /// the filter has none (or none is free).
  virtual CISPTimer* IspTimer(bool take) = 0;

  // The frame.
  virtual uint32_t FrameStartCount() const = 0;
  /// The sensor driver's last temperature byte.
  virtual uint8_t SensorTemperatureByte() const = 0;
  virtual FrameMetadata FrameMetadataGet() = 0;
  /// Section `section` of the frame's host-metadata buffer; null without a buffer, without the
  /// section, or while the host-metadata service is off.
  virtual std::byte* HostMetadataSection(uint32_t section) = 0;

  /// The classic line's agile clock change: the link receiver retrains the filter's LPDP link
  /// with the sensor's channel assignment for it.
  virtual void RetrainLinkReceiver() = 0;
  /// Blocks the filter's task for `milliseconds`.
  virtual void DelayMs(uint32_t milliseconds) = 0;

  // Time and the timer's signal.
  virtual uint64_t TimeCode() const = 0;  ///< ISP time code, 6 a microsecond.
  /// Raises the filter's fake-frame-sync signal (interrupt context).
  virtual void SignalTimerEvent() = 0;
};

}  // namespace q6isp::tof
