// The core capture filter as its time-of-flight sequencer sees it: the face of
// q6isp/filters/IC/tof/tof_host.h over the filter's devices, records and words. One a filter
// class, as the sequencer is; it serves the filter that started the sequencer.
#pragma once

#include "q6isp/filters/IC/tof/tof_host.h"

class CImageCaptureCore;

namespace q6isp::core {

class CoreTofHost final : public q6isp::tof::TofHost {
 public:
  constexpr CoreTofHost() = default;
  void Serve(CImageCaptureCore& filter) { filter_ = &filter; }

  const char* Name() const override;
  int DebugLevel() const override;
  uint32_t TraceFlags() const override;
  void RaiseErrorBits(uint32_t bits) override;
  void SetFrameRateWords(uint32_t rate, uint32_t count) override;
  void SetSequenceActive(bool active) override;
  bool SequenceActive() const override;
  uint32_t BiasDebugWord() const override;
  void SetBiasDebugWord(uint32_t word) override;
  CTOFSensor* TofSensor() override;
  CStrobeDriver* Laser() override;
  uint32_t LaserType() const override;
  CNVStorage* CalibrationStorage() override;
  void PowerOutputSet(ePowerOutputSrc output, float value) override;
  CISPTimer* IspTimer(bool take) override;
  uint32_t FrameStartCount() const override;
  uint8_t SensorTemperatureByte() const override;
  q6isp::tof::FrameMetadata FrameMetadataGet() override;
  std::byte* HostMetadataSection(uint32_t section) override;
  void RetrainLinkReceiver() override {}
  void DelayMs(uint32_t milliseconds) override;
  uint64_t TimeCode() const override;
  void SignalTimerEvent() override;

 private:
  CImageCaptureCore* filter_ = nullptr;
};

}  // namespace q6isp::core
