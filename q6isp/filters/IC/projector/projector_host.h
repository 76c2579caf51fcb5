// What the projector control reads and writes of the capture filter that owns it. Both capture
// lines carry the same control; each gives it this face over its own fields, so the control never
// sees a filter's layout. Every call runs on the filter's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"

class CStrobeDriver;
namespace q6isp {
struct ProjectorMode;
}

namespace q6isp::projector {

class ProjectorHost {
 public:
  virtual ~ProjectorHost() = default;

  // The filter and its devices.
  virtual const char* Name() const = 0;
  /// The filter's debug level: errors log from 10, warnings from 20.
  virtual int DebugLevel() const = 0;
  virtual uint32_t CameraChannel() const = 0;
  virtual CStrobeDriver* Strobe() const = 0;

  // The image sensor; without one, updates do nothing and reports are 0.
  virtual bool HasSensor() const = 0;
  /// 0 when the sensor took the exposure.
  virtual uint32_t SensorExposureTimeUpdate(uint32_t microseconds) = 0;
  /// The exposure the sensor reports it runs, µs.
  virtual uint32_t SensorExposureReport() = 0;
  virtual uint64_t SensorClockHz() = 0;
  virtual uint32_t SensorFrameLength() = 0;  ///< Lines.
  /// The rate the sensor will apply for `rate` (8.8).
  virtual uint32_t SensorFrameRateSet(uint16_t rate) = 0;
  virtual void SensorAnalogGainUpdate(uint16_t gain) = 0;
  /// The sensor configuration's maximum frame rate (8.8).
  virtual uint16_t SensorMaxFrameRate() = 0;
  /// The sensor applies a new frame rate a frame late (the infrared sensors of the front pair).
  virtual bool SensorDelaysFrameRate() const = 0;

  // The stream.
  virtual bool Streaming() const = 0;
  virtual int32_t FrameCount() const = 0;  ///< Negative before the first frame.
  virtual uint64_t FrameStartUs() const = 0;
  virtual uint32_t FramePeriodUs() const = 0;
  /// A projector frame start is due from the projector timer rather than the sensor.
  virtual bool ProjectorFrameStartPending() const = 0;
  virtual SEMA ProjectorSemaphore() const = 0;

  // The filter's exposure words.
  virtual uint32_t CurrentExposureUs() const = 0;  ///< 0xFFFFFFFF: not set.
  virtual void SetCurrentExposureUs(uint32_t microseconds) = 0;
  virtual uint32_t FrameRate() const = 0;  ///< 8.8 frames per second.
  virtual void SetFrameRate(uint32_t rate) = 0;
  virtual uint32_t PendingFrameRate() const = 0;
  virtual void SetPendingFrameRate(uint32_t rate) = 0;
  virtual uint16_t AnalogGain() const = 0;  ///< 8.8.
  virtual void SetAnalogGain(uint16_t gain) = 0;
  virtual void SetStrobeType(uint32_t type) = 0;
  virtual void RaiseFrameErrors(uint16_t flags) = 0;
  virtual void ClearInfraredBracketing() = 0;
  /// The exposure schedule plays infrared brackets, which own the projector's frames.
  virtual bool InfraredBracketing() const = 0;
  /// Queues the flood frame of a manual start where the filter's line does.
  virtual void AddFloodFrame() = 0;

  // The current frame record; the others are called only while HasFrame().
  virtual bool HasFrame() const = 0;
  virtual ProjectorMode& FrameMode() = 0;
  virtual uint32_t FrameExposureUs() const = 0;
  virtual void SetFrameExposureUs(uint32_t microseconds) = 0;
  virtual uint32_t FrameStrobeType() const = 0;
  virtual void SetFrameStrobeType(uint32_t type) = 0;
  virtual uint32_t FrameScannerState() const = 0;  ///< 0xFF: none.
  virtual void SetFrameScannerState(uint32_t state) = 0;
  virtual uint32_t FrameScannerWindow() const = 0;
  virtual void SetFrameScannerWindow(uint32_t phase) = 0;
  virtual void SetFrameTemperature(uint32_t word) = 0;
  virtual void SetFrameAnalogGain(uint16_t gain) = 0;
  virtual void SetFrameRateWord(uint16_t rate) = 0;
  virtual void SetFrameLength(uint32_t lines) = 0;

  /// Section 28 of the host-metadata buffer held for the frame; null with none, or while a
  /// replayed frame's buffer is held.
  virtual std::byte* ProjectorSection() = 0;
};

}  // namespace q6isp::projector
