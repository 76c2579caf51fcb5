// The core capture filter's face to its projector control: the filter's devices, stream words,
// frame record and host-metadata buffer as the control reads and writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/projector/projector_host.h"

class CImageCaptureCore;

namespace q6isp::projector {

class CoreProjectorHost final : public ProjectorHost {
 public:
  explicit CoreProjectorHost(CImageCaptureCore& filter) : filter_(filter) {}

  const char* Name() const override;
  int DebugLevel() const override;
  uint32_t CameraChannel() const override;
  CStrobeDriver* Strobe() const override;
  bool HasSensor() const override;
  uint32_t SensorExposureTimeUpdate(uint32_t microseconds) override;
  uint32_t SensorExposureReport() override;
  uint64_t SensorClockHz() override;
  uint32_t SensorFrameLength() override;
  uint32_t SensorFrameRateSet(uint16_t rate) override;
  void SensorAnalogGainUpdate(uint16_t gain) override;
  uint16_t SensorMaxFrameRate() override;
  bool SensorDelaysFrameRate() const override;
  bool Streaming() const override;
  int32_t FrameCount() const override;
  uint64_t FrameStartUs() const override;
  uint32_t FramePeriodUs() const override;
  bool ProjectorFrameStartPending() const override;
  SEMA ProjectorSemaphore() const override;
  uint32_t CurrentExposureUs() const override;
  void SetCurrentExposureUs(uint32_t microseconds) override;
  uint32_t FrameRate() const override;
  void SetFrameRate(uint32_t rate) override;
  uint32_t PendingFrameRate() const override;
  void SetPendingFrameRate(uint32_t rate) override;
  uint16_t AnalogGain() const override;
  void SetAnalogGain(uint16_t gain) override;
  void SetStrobeType(uint32_t type) override;
  void RaiseFrameErrors(uint16_t flags) override;
  void ClearInfraredBracketing() override;
  bool InfraredBracketing() const override;
  void AddFloodFrame() override;
  bool HasFrame() const override;
  ProjectorMode& FrameMode() override;
  uint32_t FrameExposureUs() const override;
  void SetFrameExposureUs(uint32_t microseconds) override;
  uint32_t FrameStrobeType() const override;
  void SetFrameStrobeType(uint32_t type) override;
  uint32_t FrameScannerState() const override;
  void SetFrameScannerState(uint32_t state) override;
  uint32_t FrameScannerWindow() const override;
  void SetFrameScannerWindow(uint32_t phase) override;
  void SetFrameTemperature(uint32_t word) override;
  void SetFrameAnalogGain(uint16_t gain) override;
  void SetFrameRateWord(uint16_t rate) override;
  void SetFrameLength(uint32_t lines) override;
  std::byte* ProjectorSection() override;

 private:
  CImageCaptureCore& filter_;
};

}  // namespace q6isp::projector
