// The core filter's exposure pipeline: an exposure result is dispatched by its sequence type,
// bounded to what the sensor can set, its gain spread over the three stages, cut into update
// units that lie their sensor latencies ahead, and mirrored into the frame's record for the host
// metadata; the trigger applies the next due set at each synchronisation; the bus controller
// asks how long its writes may take before the next latch.
//
// The units, the trigger and the repeating infrared cycle are the shared exposure schedule's
// (exposure_schedule.h) with the core line's timing; this file holds the core line's entry and
// its regular and sequence handlers.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

namespace flags = q6isp::ae_update;
namespace mode = q6isp::ae_mode;
using q6isp::CaptureBlockOf;
using q6isp::sAEMetaData;
using q6isp::sAEMetaDataExt;
using q6isp::ScheduleFieldsOf;
using q6isp::ic_exposure::ExposureSchedule;

constexpr int kFlashExposureResult = 5;
constexpr uint16_t kUnityGain = 0x100;
constexpr uint16_t kRestoreFlags = 0x17E;
constexpr uint16_t kRestoreProjectorFlags = 0x57E;
constexpr uint8_t kBracketModeNoRestore = 101;
constexpr uint8_t kBracketModePerCamera = 17;
/// The core filter moves no lens from its exposure sets: the lens base is 0.
constexpr int32_t kLensBase = 0;
constexpr int32_t kLensOffsetMax = 255;

// The result's bracketing bytes, by their roles in this pipeline.
uint8_t& CaptureFlag(sAEMetaData& r) { return ScheduleFieldsOf(r).flashFire; }
uint8_t& RestoreFlag(sAEMetaData& r) { return CaptureBlockOf(r).lastOfSequence; }
uint8_t& PassThroughFlag(sAEMetaData& r) { return CaptureBlockOf(r).flashFieldC; }
uint8_t& LeadingUpdateFlag(sAEMetaData& r) { return ScheduleFieldsOf(r).bracketPreEntry; }
uint8_t& LeadingCopyMark(sAEMetaData& r) { return ScheduleFieldsOf(r).flashSuppressed; }
uint8_t BracketMode(const sAEMetaData& r) { return CaptureBlockOf(r).flashTypeCode; }
bool Bracketing(const sAEMetaData& r) { return CaptureBlockOf(r).sequenceActive != 0; }

/// The digital gain the exposure filter placed in the ISP-gain field becomes the sensor's.
void MoveIspGain(sAEMetaData& r) {
  CaptureBlockOf(r).sensorDigitalGain = r.digitalGain;
  r.digitalGain = kUnityGain;
}

/// Update types that the vertical-blank margin applies to.
constexpr uint32_t kFirstTimedType = kI2CUpdateExposure;
constexpr uint32_t kLastTimedType = kI2CUpdateExposureAndFrameLength;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

/// Microseconds from `reference` to `now`, ISP time codes.
int64_t MicrosecondsSince(uint64_t now, uint64_t reference) {
  return now >= reference ? static_cast<int64_t>((now - reference) / 6) : 0;
}

}  // namespace

// ---- Entry ----

int CImageCaptureCore::AeControl(unsigned long size, void* result, bool flag) {
  if (result == nullptr || size == 0) return 0;
  auto* r = static_cast<sAEMetaDataExt*>(result);
  int status = 0;
  switch (r->core.manualValue) {
    case mode::kRegular:
    case mode::kRegularMoved:
      MoveIspGain(r->core);
      status = AeControlRegular(size, result, flag);
      break;
    case mode::kManual:
      status = AeControlRegular(size, result, flag);
      break;
    case mode::kSequence:
      status = AeControlSequence(size, result, flag);
      break;
    default:
      status = AeControlRepeatIREnque(size, result, flag);
      break;
  }
  ExposureMirror(r->core);
  return status;
}

void CImageCaptureCore::ExposureMirror(const sAEMetaData& r) {
  q6isp::sMetaData* record = FrameRecordGet();
  if (record == nullptr) return;
  sAEMetaData frame = q6isp::AERecordOf(record->exposure);
  CaptureBlockOf(frame).secondaryFlags &= static_cast<uint16_t>(~1u);
  if (r.status == 0 || alwaysMirror_ != 0) {
    // The statistics summary: its words, the statistics bytes and tile counts, the tile block,
    // the flicker and target values.
    frame.meanBrightness = r.meanBrightness;
    frame.luxEstimate = r.luxEstimate;
    frame.lux = r.lux;
    frame.luxLow = r.luxLow;
    frame.luxHigh = r.luxHigh;
    frame.isStable = r.isStable;
    frame.atMaxGain = r.atMaxGain;
    frame.numTilesX = r.numTilesX;
    frame.numTilesY = r.numTilesY;
    std::memcpy(frame.tileBrightness, r.tileBrightness, sizeof frame.tileBrightness);
    frame.flickerFreq = r.flickerFreq;
    frame.targetBrightness = r.targetBrightness;
  }
  frame.settleFlag = r.settleFlag;
  // The exposure region, when the result has one.
  if (std::any_of(std::begin(r.statsGeometry), std::end(r.statsGeometry),
                  [](uint32_t word) { return word != 0; })) {
    std::copy(std::begin(r.statsGeometry), std::end(r.statsGeometry),
              std::begin(frame.statsGeometry));
  }
  std::memcpy(frame.centreWeights, r.centreWeights, sizeof frame.centreWeights);
  std::copy(std::begin(r.flashTiming), std::end(r.flashTiming), std::begin(frame.flashTiming));
  frame.aeValid = r.aeValid;
  q6isp::AERecordSet(record->exposure, frame);
}

// ---- The regular handler ----

int CImageCaptureCore::AeControlRegular(unsigned long, void* result, bool flag) {
  if (FrameRecordGet() == nullptr) return 0;
  scheduleHost_.TraceResult(false);
  auto& ext = *static_cast<sAEMetaDataExt*>(result);
  sAEMetaData& r = ext.core;
  const bool bracketing = Bracketing(r);
  const size_t entries =
      bracketing ? std::min<size_t>(ext.frameCount, ExposureSchedule::kMaxEntries) : 1;
  const auto base = static_cast<uint16_t>(CaptureBlockOf(r).requestCounter);

  if ((r.status & flags::kWindow) != 0) {
    std::memcpy(schedule_.window, ScheduleFieldsOf(r).window, sizeof schedule_.window);
  }
  if (CaptureBlockOf(r).captureRequest != 0) scheduleHost_.PostFlash(kFlashExposureResult);

  if (streamingMode_ != q6isp::core::streaming_mode::kReprocess5 &&
      streamingMode_ != q6isp::core::streaming_mode::kReprocess6) {
    const q6isp::EITUpdateParams* list = bracketing ? BracketListGet(ext) : nullptr;
    const size_t count = bracketing && list == nullptr ? 0 : entries;
    for (size_t i = 0; i < count; ++i) {
      if (bracketing) BracketEntryExpand(ext, list[i], i);
      if (CaptureFlag(r) != 0) RestorePrepare(ext);
      RegularEntryEnqueue(ext, flag, static_cast<uint16_t>(base + i));
      if (bracketing && RestoreFlag(r) == 1 && BracketMode(r) != kBracketModeNoRestore) {
        CaptureBlockOf(restore_.core).requestCounter = CaptureBlockOf(r).requestCounter + 1;
        (void)AEUpdateSplitAndEnque(&restore_.core, flag, nullptr, nullptr, nullptr);
      }
      (void)ExposureWaitingMetaFill(r, ExposureUs(r.exposure));
    }
  }
  schedule_.lastRequestCounter = static_cast<uint16_t>(base + entries);

  if ((streamingMode_ == q6isp::core::streaming_mode::kReprocess5 ||
       streamingMode_ == q6isp::core::streaming_mode::kReprocess6) &&
      exposureWaitingMeta_ != nullptr) {
    schedule_.AdjustExposure(&r, r.manualValue != mode::kManual);
    MoveIspGain(r);
    schedule_.AdjustAEGains(&r);
    (void)ExposureWaitingMetaFill(r, ExposureUs(r.exposure));
  }
  return 1;
}

const q6isp::EITUpdateParams* CImageCaptureCore::BracketListGet(const sAEMetaDataExt& ext) const {
  if (BracketMode(ext.core) != kBracketModePerCamera) return ext.records.sets.a;
  // Up to three lists, each tagged with a camera channel: the last of this camera, else the
  // first.
  const auto& lists = ext.records.channels;
  const int32_t count = std::min<int32_t>(lists.channelCount, ExposureSchedule::kMaxCameraLists);
  if (count <= 0) return nullptr;
  const q6isp::EITUpdateParams* chosen = lists.block[0].records;
  for (int32_t k = 0; k < count; ++k) {
    if (lists.block[k].channel == channel_) chosen = lists.block[k].records;
  }
  return chosen;
}

void CImageCaptureCore::BracketEntryExpand(sAEMetaDataExt& ext, const q6isp::EITUpdateParams& entry,
                                           size_t index) {
  const q6isp::sAEStrobeEntry& strobe = ext.strobe.entries[index];
  schedule_.GetEitParams(&ext, entry, 0,
                         (entry.status & flags::kProjectorRow) != 0 ? &strobe.projector : nullptr,
                         (entry.status & flags::kStrobe) != 0 ? &strobe : nullptr);
  // The lens offset result: the entry's offset from the lens base, within 0 to 255.
  ScheduleFieldsOf(ext.core).focusPosition = static_cast<uint16_t>(
      std::clamp<int32_t>(int32_t{kLensBase} + entry.focusPosition, 0, kLensOffsetMax));
  if (sensor_ != nullptr) ext.core.vFrameSize += sensor_->SensorExtraVBGet();
}

void CImageCaptureCore::RestorePrepare(const sAEMetaDataExt& ext) {
  const sAEMetaData applied = q6isp::AERecordOf(FrameRecordGet()->exposure);
  const bool projector = (ext.core.status & flags::kStrobe) != 0;
  schedule_.SaveEitParams(&restore_.core, &applied,
                          projector ? kRestoreProjectorFlags : kRestoreFlags,
                          ScheduleFieldsOf(ext.core).projectorExposureUs);
  CaptureFlag(restore_.core) = 0;
  RestoreFlag(restore_.core) = 0;
  PassThroughFlag(restore_.core) = 0;
  schedule_.AdjustExposure(&restore_.core, true);
}

void CImageCaptureCore::RegularEntryEnqueue(sAEMetaDataExt& ext, bool flag, uint16_t counter) {
  sAEMetaData& r = ext.core;
  if ((r.status & flags::kPreFlashType) != 0 && PassThroughFlag(r) == 0) return;
  if (Bracketing(r) && LeadingUpdateFlag(r) != 0) {
    leading_ = ext;
    LeadingCopyMark(leading_.core) = 1;
    if (CaptureFlag(r) == 1) CaptureFlag(r) = 0;
    (void)AEUpdateSplitAndEnque(&leading_.core, flag, nullptr, nullptr, nullptr);
  }
  q6isp::sMetaData* record = FrameRecordGet();
  sAEMetaData applied = q6isp::AERecordOf(record->exposure);
  if (r.manualValue != mode::kManual) {
    CaptureBlockOf(r).statisticsWord = CaptureBlockOf(applied).statisticsWord.get();
  }
  if (r.status >= 2) schedule_.AdjustExposure(&r, r.manualValue != mode::kManual);
  schedule_.AdjustAEGains(&r);
  applied.status |= r.status;
  CaptureBlockOf(applied).secondaryFlags |= r.status;
  q6isp::AERecordSet(record->exposure, applied);
  schedule_.lastRequestFlags = applied.status;
  CaptureBlockOf(r).requestCounter = counter;
  (void)AEUpdateSplitAndEnque(&r, flag, nullptr, nullptr, nullptr);
}

// ---- The sequence handler ----

int CImageCaptureCore::AeControlSequence(unsigned long, void* result, bool flag) {
  if (FrameRecordGet() == nullptr) return 0;
  scheduleHost_.TraceResult(false);
  auto& ext = *static_cast<sAEMetaDataExt*>(result);
  sAEMetaData& r = ext.core;
  const auto base = static_cast<uint16_t>(CaptureBlockOf(r).requestCounter);
  const size_t entries = std::min<size_t>(ext.frameCount, ExposureSchedule::kMaxEntries);
  for (size_t i = 0; i < entries; ++i) {
    BracketEntryExpand(ext, ext.records.sets.a[i], i);
    q6isp::sMetaData* record = FrameRecordGet();
    sAEMetaData applied = q6isp::AERecordOf(record->exposure);
    CaptureBlockOf(r).statisticsWord = CaptureBlockOf(applied).statisticsWord.get();
    if (r.status >= 2) schedule_.AdjustExposure(&r, true);
    MoveIspGain(r);
    schedule_.AdjustAEGains(&r);
    applied.status |= r.status;
    CaptureBlockOf(applied).secondaryFlags |= r.status;
    q6isp::AERecordSet(record->exposure, applied);
    CaptureBlockOf(r).requestCounter = static_cast<uint16_t>(base + i);
    (void)AEUpdateSplitAndEnque(&r, flag, nullptr, nullptr, nullptr);
  }
  schedule_.lastRequestCounter = static_cast<uint16_t>(CaptureBlockOf(r).requestCounter);
  schedule_.lastRequestFlags = r.status;
  return 1;
}

int CImageCaptureCore::AeControlRepeatIREnque(unsigned long, void* result, bool) {
  if (FrameRecordGet() == nullptr) return 0;
  return schedule_.AeControlRepeatIREnque(static_cast<sAEMetaDataExt*>(result));
}

// ---- Split, trigger, capture request ----

int CImageCaptureCore::AEUpdateSplitAndEnque(sAEMetaData* result, bool, sUpdateUnit* projectorUnit,
                                             unsigned int* projectorExposure,
                                             sUpdateUnit* settingsUnit) {
  return schedule_.AEUpdateSplitAndEnque(result, nullptr, projectorUnit, projectorExposure,
                                         settingsUnit);
}

int CImageCaptureCore::AEUpdateSplitAndEnqueDropBKT(sAEMetaData* result, bool) {
  return schedule_.AEUpdateSplitAndEnqueDropBKT(result);
}

void CImageCaptureCore::AEUpdateTrigger(bool rising) {
  if (schedule_.AEUpdateTrigger(rising) == 0) return;
  // The margin answers no limit after a trigger at the rising synchronisation.
  lastTriggerRising_ = rising ? 1 : 0;
}

void CImageCaptureCore::CaptureRequestProcess() { captureRequest_ = 0; }

// ---- The metadata buffer that waits for its exposure ----

uint32_t CImageCaptureCore::ExposureUs(uint32_t exposure) const {
  const uint64_t clock = sensor_ != nullptr ? sensor_->MainClockGet() : 0;
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{exposure} * 1'000'000, clock));
}

bool CImageCaptureCore::ExposureWaitingMetaFill(const sAEMetaData& result, uint32_t exposureUs) {
  CBuffer* waiting = exposureWaitingMeta_;
  if (waiting == nullptr) return false;
  auto* record = reinterpret_cast<q6isp::sMetaData*>(waiting->DataGet().data());
  sAEMetaData exposure = q6isp::AERecordOf(record->exposure);
  exposure.exposure = result.exposure;
  exposure.exposureTimeUs = static_cast<float>(exposureUs);
  CaptureBlockOf(exposure).exposureUs = exposureUs;
  exposure.analogGain = result.analogGain;
  CaptureBlockOf(exposure).sensorDigitalGain = CaptureBlockOf(result).sensorDigitalGain.get();
  exposure.digitalGain = result.digitalGain;
  q6isp::AERecordSet(record->exposure, exposure);
  metaFilled_ = 1;
  exposureWaitingMeta_ = nullptr;
  waiting->Release();
  return true;
}

// ---- Limits ----

void CImageCaptureCore::AdjustAEGains(sAEMetaData* result) { schedule_.AdjustAEGains(result); }
void CImageCaptureCore::AdjustAEGainsHelper(unsigned short* analog, unsigned short* isp,
                                            unsigned short* digital, unsigned short minimumIsp,
                                            float maxAnalogOverride) {
  q6isp::ic_exposure::AdjustAEGainsHelper(schedule_.LimitsGet(), analog, isp, digital, minimumIsp,
                                          maxAnalogOverride);
}
void CImageCaptureCore::AdjustExposure(sAEMetaData* result, bool compensate) {
  schedule_.AdjustExposure(result, compensate && result->manualValue != mode::kManual);
}
uint32_t CImageCaptureCore::AdjustExposure(unsigned int exposure, unsigned int frameLength) {
  return schedule_.AdjustExposure(exposure, frameLength);
}
uint32_t CImageCaptureCore::AdjustExposureHelper(unsigned int* exposure, unsigned short* gain,
                                                 unsigned int frameLength, bool compensate,
                                                 unsigned short ignored, bool splitReadout) {
  const q6isp::ic_exposure::Limits limits = schedule_.LimitsGet();
  q6isp::ic_exposure::AdjustExposureHelper(limits, exposure, gain, frameLength, compensate, ignored,
                                           splitReadout);
  return q6isp::ic_exposure::MinExposure(limits, limits.config);
}
uint32_t CImageCaptureCore::GetMinExposure(unsigned int configuration) {
  return schedule_.GetMinExposure(configuration);
}
uint32_t CImageCaptureCore::GetMaxExposure(unsigned int configuration) {
  return schedule_.GetMaxExposure(configuration);
}
void CImageCaptureCore::SaveExposureParams(sAEMetaData* destination, const sAEMetaData* source) {
  schedule_.SaveExposureParams(destination, source);
}
void CImageCaptureCore::ExposureLimitsSet(uint16_t maxAnalogGain, uint32_t maxIspGain,
                                          uint32_t projectorMinimum) {
  schedule_.maxAnalogGain = maxAnalogGain;
  schedule_.maxIspGain = maxIspGain;
  schedule_.projectorMinExposure = projectorMinimum;
}

// ---- The vertical-blank margin ----

uint32_t CImageCaptureCore::GetVBlankMargin(void* filter, eDeviceI2CUpdateType type) {
  auto& self = *static_cast<CImageCaptureCore*>(filter);
  const auto kind = static_cast<uint32_t>(type);
  if (kind < kFirstTimedType || kind > kLastTimedType) return kNoLimit;
  CImageSensor* sensor = self.sensor_;
  if (sensor == nullptr || sensor->IsStreamingGet() == 0 || self.marginCheck_ == 0 ||
      self.lastTriggerRising_ != 0) {
    return kNoLimit;
  }
  const bool readoutStarted = self.frameTimes_.readoutStarted != 0;
  const auto update = static_cast<eImageSensorUpdateType>(kind);
  if (sensor->IsUpdateAllowed(update, readoutStarted && self.frameSending_ == 0) == 0) return 0;

  const q6isp::sMetaData* record = self.FrameRecordGet();
  const sAEMetaData applied =
      record != nullptr ? q6isp::AERecordOf(record->exposure) : sAEMetaData{};
  const sCImageSensorConfig* config = sensor->ConfigGet(sensor->CurrentConfigGet());
  const uint64_t now = IspTimeCodeGet();
  const q6isp::ic_exposure::MarginInputs in{
      .frameStartTiming = sensor->FrameStartTimingGet() == 1,
      .fallingSeen = readoutStarted,
      .sinceRisingUs = MicrosecondsSince(now, self.lastRisingSyncTime_),
      .sinceFallingUs = MicrosecondsSince(now, self.lastFrameStartSyncTime_),
      .lineTimeUs = sensor->LineTimeGet(),
      .outputHeight = config != nullptr ? config->height : 0u,
      .frameLength = applied.vFrameSize,
      .latchLine = sensor->LatchPointLineCountGet(update),
      .latchWindowOverride = false,
      .sifrSkipBelowOne = applied.sifrSkip < 1};
  return q6isp::ic_exposure::VBlankMarginUs(in);
}
