// The core capture filter as the exposure schedule sees it: the frame in work, the sensor and its
// writes, the projector and the flash machine. The core line times its sets its own way
// (CoreLineTiming): every set waits for the rising synchronisation unless a projector unit says
// otherwise, no set is held back a frame, and a failed sensor write is logged while the rest of
// the set still applies.
#pragma once

#include "q6isp/filters/IC/exposure_schedule.h"

class CImageCaptureCore;

namespace q6isp::core {

class CoreScheduleHost final : public ic_exposure::ScheduleHost {
 public:
  explicit CoreScheduleHost(CImageCaptureCore& filter) : filter_(filter) {}

  sMetaData* FrameRecord() override;
  ic_exposure::SensorTiming* Timing() override;
  uint32_t CameraPosition() const override;
  uint32_t StreamingMode() const override;
  bool RawReplayActive() const override;
  bool InfraredCamera() const override { return false; }
  const ic_exposure::LineRules& LineRulesGet() const override { return ic_exposure::kCoreRules; }
  bool ProjectorFrames() const override;
  bool HasStrobe() const override;
  bool ProjectorStrobe() const override;
  bool HasFocus() const override { return false; }
  bool HasLensController() const override { return false; }
  int DebugLevel() const override;
  const char* Name() const override;
  uint32_t PixelRate() const override;
  uint32_t ConfigLineLength() const override;
  unsigned ConfigIndex() const override;
  uint32_t ExposureDelay() override;
  uint32_t GainDelay() override;
  uint32_t HdrDelay(uint16_t ratio, uint16_t last) override;
  bool HdrConfiguration() override;
  uint32_t SensorExtraVB() override;
  uint32_t SifrReadoutOffsetQuery(uint32_t lines) override;
  uint32_t UpdateHdrRatio(uint16_t ratio) override;
  uint32_t HdrRatio() override;
  uint32_t SplitPDOn() override;
  bool HasSplitPD() override;
  void SplitPDLineTimeUpdate(bool on) override;
  uint32_t ExposureWithTotalV(uint32_t frameLength, uint32_t offset, uint32_t exposure,
                              uint32_t second) override;
  uint32_t Exposure(uint32_t exposure, uint32_t second) override;
  uint32_t TotalV(uint32_t frameLength, uint32_t offset) override;
  uint32_t TotalVGet() override;
  uint32_t SplitPDLineLength() override;
  void SifrSkipRatio(uint32_t ratio) override;
  uint32_t AnalogGain(uint16_t gain, uint16_t second) override;
  uint32_t InverseBinningGain(uint16_t factor) override;
  uint32_t DigitalGain(uint16_t gain, uint16_t second) override;
  uint64_t PixelClock() override;
  // The core filter moves its lens from its own focus path, not from exposure sets.
  void FocusPositionUpdate(uint16_t) override {}
  uint16_t FocusPosition() override { return 0; }
  void StrobeTimed(uint32_t type, uint32_t parameter, uint32_t level, uint32_t exposureUs,
                   const ProjectorMode& applied) override;
  void StrobeRow(const ProjectorMode& row) override;
  void ProjectorRowStore(const ProjectorMode& row) override;
  void ProjectorDeviceOn() override;
  uint32_t ProjectorTableMode(uint32_t strobeType) override;
  void RestartFrameWatchdog(uint32_t milliseconds) override;
  void LensHold() override {}
  // The core filter has no context-switch machines.
  bool ContextSwitchIdle() const override { return true; }
  int ContextsState() const override { return 0; }
  void PostContexts(int) override {}
  bool FlashIdle() const override;
  void PostFlash(int event) override;
  uint8_t QuadraCaptureEnable() const override { return 0; }
  uint32_t WatchdogFrames() const override;
  uint32_t FrameRateGet() const override;
  void FrameRateSet(uint32_t rate) override;
  void ContextSlotStore(int, const void*, size_t) override {}
  void ContextPendingClear() override {}
  bool ReprocessPending() const override;
  bool ReprocessExposure(const sAEMetaData& result, uint32_t exposureUs) override;
  void TraceResult(bool focus) override;
  bool FallingSyncSeen() const override;
  ic_exposure::SyncTimes SyncTimesGet() const override;
  bool ExposureLogging() const override;
  bool CoreLineTiming() const override { return true; }

 private:
  CImageCaptureCore& filter_;
};

}  // namespace q6isp::core
