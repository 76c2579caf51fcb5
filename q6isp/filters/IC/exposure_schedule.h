// The classic capture filter's exposure schedule: one exposure result a frame is cut into update
// units, each placed in the row of the main queue set that lies that unit's latency ahead of the
// frame where the result must take effect, and one row is applied at each frame edge. The same
// rows carry focus moves, flash, projector and strobe settings and bracketing sequences; the
// repeating queue set carries the infrared camera's endless cycle of rows.
//
// The schedule is a member of the filter and runs on the filter's task; what it needs of the
// filter, its devices and its sensor it asks through ScheduleHost, so that the same steps run
// against a double in the tests.
//
// Units: exposures in sensor main-clock ticks, frame lengths in lines, gains 8.8, frame rates 8.8
// frames a second, times in microseconds unless named otherwise.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/filters/IC/exposure_limits.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/update_queue.h"

namespace q6isp {
struct sMetaData;
}

namespace q6isp::ic_exposure {

/// Time codes (6 a microsecond) and microseconds of the frame's syncs, for the schedule's logs.
struct SyncTimes {
  uint64_t nowCode;
  uint64_t risingUs;
  uint64_t fallingCode;
};

/// What the schedule asks of its filter and the filter's sensor. Sensor calls answer 0 on
/// success, as the sensor drivers do.
class ScheduleHost {
 public:
  /// The frame in work; null between frames.
  virtual sMetaData* FrameRecord() = 0;
  virtual SensorTiming* Timing() = 0;  ///< Null without a sensor.
  virtual uint32_t CameraPosition() const = 0;
  virtual uint32_t StreamingMode() const = 0;
  virtual bool RawReplayActive() const = 0;
  /// The infrared camera of a projector pair: its failures are logged and its rows always go.
  virtual bool InfraredCamera() const = 0;
  virtual bool HasStrobe() const = 0;
  /// The strobe device is a projector (kinds 4 and 5).
  virtual bool ProjectorStrobe() const = 0;
  virtual bool HasFocus() const = 0;
  virtual bool HasLensController() const = 0;
  virtual int DebugLevel() const = 0;
  virtual const char* Name() const = 0;
  /// The configuration's pixel rate (Hz) and line length.
  virtual uint32_t PixelRate() const = 0;
  virtual uint32_t ConfigLineLength() const = 0;
  virtual unsigned ConfigIndex() const = 0;

  // The sensor's delays and writes.
  virtual uint32_t ExposureDelay() = 0;
  virtual uint32_t GainDelay() = 0;
  virtual uint32_t HdrDelay(uint16_t ratio, uint16_t last) = 0;
  virtual bool HdrConfiguration() = 0;
  virtual uint32_t SensorExtraVB() = 0;
  virtual uint32_t SifrReadoutOffsetQuery(uint32_t lines) = 0;
  virtual uint32_t UpdateHdrRatio(uint16_t ratio) = 0;
  virtual uint32_t HdrRatio() = 0;
  virtual uint32_t SplitPDOn() = 0;
  /// The sensor has a split phase-detection readout.
  virtual bool HasSplitPD() = 0;
  virtual void SplitPDLineTimeUpdate(bool on) = 0;
  virtual uint32_t ExposureWithTotalV(uint32_t frameLength, uint32_t offset, uint32_t exposure,
                                      uint32_t second) = 0;
  virtual uint32_t Exposure(uint32_t exposure, uint32_t second) = 0;
  virtual uint32_t TotalV(uint32_t frameLength, uint32_t offset) = 0;
  virtual uint32_t TotalVGet() = 0;
  virtual uint32_t SplitPDLineLength() = 0;
  virtual void SifrSkipRatio(uint32_t ratio) = 0;
  virtual uint32_t AnalogGain(uint16_t gain, uint16_t second) = 0;
  virtual uint32_t InverseBinningGain(uint16_t factor) = 0;
  virtual uint32_t DigitalGain(uint16_t gain, uint16_t second) = 0;
  virtual uint64_t PixelClock() = 0;

  // The filter's other parts.
  virtual void FocusPositionUpdate(uint16_t position) = 0;
  /// The focus actuator's position; 0 without one.
  virtual uint16_t FocusPosition() = 0;
  virtual void StrobeTimed(uint32_t type, uint32_t parameter, uint32_t level, uint32_t exposureUs,
                           const ProjectorMode& applied) = 0;
  virtual void StrobeRow(const ProjectorMode& row) = 0;
  virtual void ProjectorRowStore(const ProjectorMode& row) = 0;
  /// `ProjectorDeviceControl`(true, 1) after a strobe unit.
  virtual void ProjectorDeviceOn() = 0;
  /// The projector control table's mode for strobe types 3 to 7.
  virtual uint32_t ProjectorTableMode(uint32_t strobeType) = 0;
  virtual void RestartFrameWatchdog(uint32_t milliseconds) = 0;
  virtual void LensHold() = 0;
  /// The context machines: whether "FSMCS" is idle, "FSMCSs"'s state, posts.
  virtual bool ContextSwitchIdle() const = 0;
  virtual int ContextsState() const = 0;
  virtual void PostContexts(int event) = 0;
  virtual bool FlashIdle() const = 0;
  virtual void PostFlash(int event) = 0;
  virtual uint8_t QuadraCaptureEnable() const = 0;
  virtual uint32_t WatchdogFrames() const = 0;
  /// The filter's frame rate, 8.8 frames a second: set at the capture start, then by each
  /// applied frame length.
  virtual uint32_t FrameRateGet() const = 0;
  virtual void FrameRateSet(uint32_t rate) = 0;
  /// The context switch's buffer: the result copied into a slot, and the pending byte.
  virtual void ContextSlotStore(int slot, const void* result, size_t bytes) = 0;
  virtual void ContextPendingClear() = 0;
  /// Whether a raw-reprocessing metadata buffer waits for its exposure.
  virtual bool ReprocessPending() const = 0;
  /// Writes the result's exposure into that buffer and releases it; false when none waits.
  virtual bool ReprocessExposure(const sAEMetaData& result, uint32_t exposureUs) = 0;
  virtual void TraceResult(bool focus) = 0;
  /// The falling sync of the frame in work has been seen.
  virtual bool FallingSyncSeen() const = 0;
  virtual SyncTimes SyncTimesGet() const = 0;
  /// The infrared camera's frames ask for the exposure log.
  virtual bool ExposureLogging() const = 0;
  /// The core line's timing of sets: every set of a split waits for the rising synchronisation
  /// unless a projector unit decides, no set is held back a frame for the classic line's flash
  /// and mode rules, and a failed sensor write is logged while the rest of the set applies.
  virtual bool CoreLineTiming() const { return false; }
  /// How the line bounds exposures and spreads gains.
  virtual const LineRules& LineRulesGet() const { return kClassicRules; }
  /// The frames are the projector's infrared frames: a bracketing result then sets the
  /// infrared-bracketing flag, and each applied set is logged. The classic line asks its camera
  /// kind; the core line its projector's run state.
  virtual bool ProjectorFrames() const { return InfraredCamera(); }

 protected:
  ~ScheduleHost() = default;
};

/// The schedule's state and its steps.
class ExposureSchedule {
 public:
  static constexpr size_t kMaxEntries = 12;
  static constexpr size_t kMaxCameraLists = 3;
  static constexpr int kMaxRows = 5;
  /// Flash type codes with a meaning of their own here.
  static constexpr uint8_t kFlashPerCamera = 17;
  static constexpr uint8_t kFlashCancel = 101;
  /// Of `eventFlags`: the exposure turned the split phase-detection readout on.
  static constexpr uint32_t kSplitPDEventFlag = 0x4000;

  /// The queue sets are the filter's: [0] the main set, [1] the repeating set. They are made
  /// after the schedule, so it holds where they will be.
  using QueueSets = std::array<CImageCaptureAEMultiQ*, 2>;
  ExposureSchedule(ScheduleHost& host, QueueSets& queues) : host_(host), queues_(queues) {}

  // Results.
  int AeControl(sAEMetaDataExt* result);
  int AeControlRegular(sAEMetaDataExt* result);
  int AeControlSequence(sAEMetaDataExt* result);
  int AeControlRepeatIREnque(sAEMetaDataExt* result);
  int AEUpdateSplitAndEnque(sAEMetaData* result, const sAEMetaDataExt* extension, sUpdateUnit* lead,
                            unsigned int* strobeExposure, sUpdateUnit* next);
  int AEUpdateSplitAndEnqueDropBKT(const sAEMetaData* result);
  // The repeating infrared queue.
  int AEUpdateSplitAndEnqueRepeatingIR(sAEMetaDataIR* result);
  int AEUpdateRepeatingIRexp(sAEMetaDataIR* result);
  int AEUpdateRepeatingIRVsize(sAEMetaDataIR* result);
  int AEUpdateCancelRepeatingIR(sAEMetaDataIR* result);
  int AERepeatingIRLeadingEntries(sAEMetaDataIR* result, const sUpdateUnit* lead,
                                  const sUpdateUnit* next, bool cancel);
  int SplitAEIRLeadingBKT(sAEMetaDataIR* result, sUpdateUnit* first, unsigned int* exposure,
                          sUpdateUnit* next);
  // Frame edges.
  int AEUpdateTrigger(bool risingSync);
  void CaptureRequestProcess();

  // Limits.
  Limits LimitsGet() const;
  void AdjustExposure(sAEMetaData* result, bool compensateGain);
  uint32_t AdjustExposure(uint32_t exposure, uint32_t frameLength);
  void AdjustAEGains(sAEMetaData* result);
  uint32_t GetMinExposure(unsigned config);
  uint32_t GetMaxExposure(unsigned config);

  // Restore records.
  void SaveEitParams(sAEMetaData* out, const sAEMetaData* current, uint16_t flags,
                     uint32_t restoreExposure);
  void SaveExposureParams(sAEMetaData* out, const sAEMetaData* in);
  /// The restore record that the capture prepare and the flash sequence build.
  sAEMetaData& RestoreRecord() { return restore_; }
  /// Loads entry `entry` of the result's sequence into its core fields.
  void GetEitParams(sAEMetaDataExt* result, const EITUpdateParams& entry, uint32_t focusPosition,
                    const ProjectorMode* projector, const sAEStrobeEntry* strobe);

  // Settings of the filter (properties and commands).
  uint16_t maxAnalogGain = 0x100;
  uint32_t maxIspGain = kDefaultMaxIspGain;
  uint32_t projectorMinExposure = 0;
  uint8_t projectorLevel = 0xFF;  ///< Kept for strobe type 3.
  uint8_t splitPDLock = 0;        ///< 2 blocks split-PD changes.
  uint8_t flashStabiliser = 0;
  uint8_t flashStabiliserPending = 0;
  uint8_t mainFlashDirect = 0;

  // State that Info and the command processor read.
  uint16_t lastHdrRatio = 0x100;
  uint16_t lastRequestCounter = 0;
  uint16_t lastRequestFlags = 0;
  uint8_t infraredBracket = 0;
  uint8_t quadraRequestState = 0;  ///< 0 idle, 1 requested, 2 waiting, 3 done.
  uint8_t quadraCountdown = 0;
  uint8_t capturePending = 0;
  uint8_t splitPDState = 0;
  uint8_t focusMovePending = 0;
  uint32_t projectorExposureUs = 0;
  uint32_t eventFlags = 0;  ///< Bit 0x4000: split PD enabled by the exposure.
  uint8_t window[40] = {};

 private:
  struct Delays {
    uint32_t exposure;
    uint32_t gain;
    uint32_t hdr;
    uint32_t projector;  ///< P: 1 with a projector row or strobe.
  };
  struct Row {
    sUpdateUnit* units[kUpdateUnitKinds];
  };

  sAEMetaData FrameExposure() const;
  void FrameExposureSet(const sAEMetaData& exposure);
  void ClampResult(sAEMetaData& result, bool compensate);
  void BuildRestore(const sAEMetaDataExt& result);
  void EnqueueEntry(sAEMetaDataExt& result, size_t entry, uint16_t firstCounter);
  Delays DelaysFor(const sAEMetaData& result) const;
  int LastRow(const sAEMetaData& result, const sAEMetaDataExt* extension, const Delays& d,
              int queued, bool* risingFirst) const;
  /// Writes a unit into row `r` of the new rows, or into a queued row when `r` is negative.
  void Place(Row* rows, int queued, int r, eUpdateUnitID kind, const sUpdateUnit& unit,
             uint8_t edge);
  void PlaceMarker(Row* rows, int r, uint8_t edge);
  static sUpdateFrameSettings SettingsOf(const sAEMetaData& result);
  void ApplySettings(const sUpdateFrameSettings& s, sAEMetaData& frame);
  void ApplyFlash(const sUpdateFlash& f, sAEMetaData& frame);
  void ReportReprocessExposure(const sAEMetaData& r);
  uint32_t FrameRateOf(uint32_t frameLength, uint32_t lineLength) const;
  int ApplyRow(sUpdateUnit** row, bool risingSync, bool infrared);
  uint32_t WriteSensor(sUpdateUnit* const* row, bool infrared, bool* failed);
  void UpdateSplitPD(uint8_t wanted);
  void FrameLengthApplied();
  void ApplyStrobe(sUpdateStrobe& strobe, sAEMetaData& frame);
  void LogInfrared(const sAEMetaData& frame, bool risingSync);
  /// The repeating cycle's lead units taken out of its next rows (rows go back to the pool).
  bool TakeRepeatingLeads(sUpdateUnit* lead, sUpdateUnit* next);
  bool IsRepeatingRow(sUpdateUnit* const* row) const;
  void RowApplied(CImageCaptureAEMultiQ& queue, sUpdateUnit** row, bool repeat);
  bool SequenceActive(const sAEMetaData& r) const { return CaptureBlockOf(r).sequenceActive != 0; }

  CImageCaptureAEMultiQ& Main() const { return *queues_[0]; }
  CImageCaptureAEMultiQ& Repeat() const { return *queues_[1]; }

  ScheduleHost& host_;
  QueueSets& queues_;
  sAEMetaData restore_{};
  sAEMetaData preEntry_{};
};

}  // namespace q6isp::ic_exposure
