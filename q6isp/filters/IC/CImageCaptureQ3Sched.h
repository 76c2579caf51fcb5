// What the classic capture filter keeps for its exposure schedule, its focus moves and its
// machines: the schedule's face onto the filter, the multi-step focus record and the pending
// focus update. The members themselves are the filter's (its ic-sched block).
#pragma once

#include <cstdint>

#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/filters/IC/exposure_schedule.h"

class CImageCaptureQ3;
class COisModelDrv;
struct sCICApsFieldCalibration;
enum eDeviceI2CUpdateType : uint32_t;

/// The classic filter as the exposure schedule sees it (CImageCaptureQ3AE_host.cpp).
class Q3ScheduleHost final : public q6isp::ic_exposure::ScheduleHost {
 public:
  explicit Q3ScheduleHost(CImageCaptureQ3& filter) : filter_(filter) {}

  q6isp::sMetaData* FrameRecord() override;
  q6isp::ic_exposure::SensorTiming* Timing() override;
  uint32_t CameraPosition() const override;
  uint32_t StreamingMode() const override;
  bool RawReplayActive() const override;
  bool InfraredCamera() const override;
  bool HasStrobe() const override;
  bool ProjectorStrobe() const override;
  bool HasFocus() const override;
  bool HasLensController() const override;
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
  void FocusPositionUpdate(uint16_t position) override;
  uint16_t FocusPosition() override;
  void StrobeTimed(uint32_t type, uint32_t parameter, uint32_t level, uint32_t exposureUs,
                   const q6isp::ProjectorMode& applied) override;
  void StrobeRow(const q6isp::ProjectorMode& row) override;
  void ProjectorRowStore(const q6isp::ProjectorMode& row) override;
  void ProjectorDeviceOn() override;
  uint32_t ProjectorTableMode(uint32_t strobeType) override;
  void RestartFrameWatchdog(uint32_t milliseconds) override;
  void LensHold() override;
  bool ContextSwitchIdle() const override;
  int ContextsState() const override;
  void PostContexts(int event) override;
  bool FlashIdle() const override;
  void PostFlash(int event) override;
  uint8_t QuadraCaptureEnable() const override;
  uint32_t WatchdogFrames() const override;
  uint32_t FrameRateGet() const override;
  void FrameRateSet(uint32_t rate) override;
  void ContextSlotStore(int slot, const void* result, size_t bytes) override;
  void ContextPendingClear() override;
  bool ReprocessPending() const override;
  bool ReprocessExposure(const q6isp::sAEMetaData& result, uint32_t exposureUs) override;
  void TraceResult(bool focus) override;
  bool FallingSyncSeen() const override;
  q6isp::ic_exposure::SyncTimes SyncTimesGet() const override;
  bool ExposureLogging() const override;

 private:
  CImageCaptureQ3& filter_;
};

namespace q6isp::capture {

/// A focus update waiting for its settle count (an entry of the pending focus list, at most
/// kPendingFocusSize bytes). Of the result the moves read its request word, target, final-move
/// request and focus mode.
struct sTimeSensitiveUpdate {
  uint16_t settleCount;  ///< Frames.
  sAFMetaData result;
};

/// One step parameter set of the multi-step focus record.
struct sFocusStepSet {
  uint16_t slewB;
  uint16_t slewA;
  uint32_t settlingUs;
  uint32_t stepDelayUs;
  uint32_t slewD;
  uint16_t slewF;
  uint16_t slewE;
  uint32_t slewG;
  uint8_t fineStep;
  uint8_t maximumStep;
  uint8_t slewH;
};

/// The multi-step focus record: one a filter with a focus actuator.
struct sMultiStepFocus {
  uint32_t moving;
  uint8_t finalMoveEnable;  ///< ANDed into every position update's final-move request.
  uint16_t start;
  uint16_t target;
  uint16_t resume;  ///< Saved at stop, restored by FocusStart.
  int16_t startDelta;
  sFocusStepSet down;  ///< Moves toward lower positions.
  sFocusStepSet up;
  uint8_t finalMove;
  uint32_t next;
  uint16_t nextFraction;  ///< 16.16.
  uint32_t nextDelayUs;
  uint8_t debugPrint;
  uint8_t frameOverlap;  ///< A frame more when exposure, window and settling overlap.
};

}  // namespace q6isp::capture
