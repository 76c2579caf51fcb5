// The classic filter's exposure source unit: its members over the exposure schedule, and the
// vertical-blank margin that the sensor's bus controller asks before each register write.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"

namespace {

using q6isp::ic_exposure::ExposureSchedule;

/// Update types the margin applies to: exposure, gain, frame length, their pair.
constexpr uint32_t kFirstTimedType = 1;
constexpr uint32_t kLastTimedType = 4;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

/// Microseconds from `reference` to `now` on the 32-bit time code: one less when the code has
/// not moved past the reference (a wrap), as the sensor interface's latched codes are read.
uint32_t MicrosecondsSince(uint64_t now, uint64_t reference) {
  const auto now32 = static_cast<uint32_t>(now);
  const auto reference32 = static_cast<uint32_t>(reference);
  uint32_t ticks = now32 - reference32;
  if (now32 <= reference32) --ticks;
  return ClockToMicroSecondConvert(ticks);
}

}  // namespace

int CImageCaptureQ3::AeControl(unsigned long, void* result, bool) {
  return schedule_.AeControl(static_cast<q6isp::sAEMetaDataExt*>(result));
}
int CImageCaptureQ3::AeControlRegular(unsigned long, void* result, bool) {
  return schedule_.AeControlRegular(static_cast<q6isp::sAEMetaDataExt*>(result));
}
int CImageCaptureQ3::AeControlSequence(unsigned long, void* result, bool) {
  return schedule_.AeControlSequence(static_cast<q6isp::sAEMetaDataExt*>(result));
}
int CImageCaptureQ3::AeControlRepeatIREnque(unsigned long, void* result, bool) {
  return schedule_.AeControlRepeatIREnque(static_cast<q6isp::sAEMetaDataExt*>(result));
}

int CImageCaptureQ3::AEUpdateSplitAndEnque(q6isp::sAEMetaData* result, bool, sUpdateUnit* lead,
                                           unsigned int* strobeExposure, sUpdateUnit* next) {
  return schedule_.AEUpdateSplitAndEnque(result, nullptr, lead, strobeExposure, next);
}
int CImageCaptureQ3::AEUpdateSplitAndEnqueDropBKT(q6isp::sAEMetaData* result, bool) {
  return schedule_.AEUpdateSplitAndEnqueDropBKT(result);
}
int CImageCaptureQ3::AEUpdateTrigger(bool risingSync) {
  return schedule_.AEUpdateTrigger(risingSync);
}
int CImageCaptureQ3::AEUpdateSplitAndEnqueRepeatingIR(q6isp::sAEMetaDataIR* result) {
  return schedule_.AEUpdateSplitAndEnqueRepeatingIR(result);
}
int CImageCaptureQ3::AEUpdateRepeatingIRexp(q6isp::sAEMetaDataIR* result) {
  return schedule_.AEUpdateRepeatingIRexp(result);
}
int CImageCaptureQ3::AEUpdateRepeatingIRVsize(q6isp::sAEMetaDataIR* result) {
  return schedule_.AEUpdateRepeatingIRVsize(result);
}
int CImageCaptureQ3::AEUpdateCancelRepeatingIR(q6isp::sAEMetaDataIR* result) {
  return schedule_.AEUpdateCancelRepeatingIR(result);
}
int CImageCaptureQ3::AERepeatingIRLeadingEntries(q6isp::sAEMetaDataIR* result, sUpdateUnit* lead,
                                                 sUpdateUnit* next, bool cancel) {
  return schedule_.AERepeatingIRLeadingEntries(result, lead, next, cancel);
}
int CImageCaptureQ3::SplitAEIRLeadingBKT(q6isp::sAEMetaDataIR* result, sUpdateUnit* first,
                                         unsigned int* exposure, sUpdateUnit* next) {
  return schedule_.SplitAEIRLeadingBKT(result, first, exposure, next);
}

void CImageCaptureQ3::AdjustExposure(q6isp::sAEMetaData* result, bool compensateGain) {
  schedule_.AdjustExposure(result, compensateGain);
}
uint32_t CImageCaptureQ3::AdjustExposure(unsigned int exposure, unsigned int frameLength) {
  return schedule_.AdjustExposure(exposure, frameLength);
}
void CImageCaptureQ3::AdjustExposureHelper(unsigned int* exposure, unsigned short* gain,
                                           unsigned int frameLength, bool compensateGain,
                                           unsigned short flags, bool splitPD) {
  q6isp::ic_exposure::AdjustExposureHelper(schedule_.LimitsGet(), exposure, gain, frameLength,
                                           compensateGain, flags, splitPD);
}
void CImageCaptureQ3::AdjustAEGains(q6isp::sAEMetaData* result) { schedule_.AdjustAEGains(result); }
void CImageCaptureQ3::AdjustAEGainsHelper(unsigned short* analog, unsigned short* second,
                                          unsigned short* third, unsigned short minimumSecond,
                                          float ceiling) {
  q6isp::ic_exposure::AdjustAEGainsHelper(schedule_.LimitsGet(), analog, second, third,
                                          minimumSecond, ceiling);
}
uint32_t CImageCaptureQ3::GetMinExposure(unsigned int config) {
  return schedule_.GetMinExposure(config);
}
uint32_t CImageCaptureQ3::GetMaxExposure(unsigned int config) {
  return schedule_.GetMaxExposure(config);
}
void CImageCaptureQ3::GetEitParams(q6isp::sAEMetaDataExt* result,
                                   const q6isp::EITUpdateParams* entry,
                                   unsigned int currentFocusPosition,
                                   const q6isp::ProjectorMode* projector,
                                   const q6isp::sAEStrobeEntry* strobe) {
  schedule_.GetEitParams(result, *entry, currentFocusPosition, projector, strobe);
}
void CImageCaptureQ3::SaveEitParams(q6isp::sAEMetaData* out, const q6isp::sAEMetaData* current,
                                    unsigned short flags, unsigned int restoreExposure) {
  schedule_.SaveEitParams(out, current, flags, restoreExposure);
}
void CImageCaptureQ3::SaveExposureParams(q6isp::sAEMetaData* out, const q6isp::sAEMetaData* in) {
  schedule_.SaveExposureParams(out, in);
}
void CImageCaptureQ3::CaptureRequestProcess() { schedule_.CaptureRequestProcess(); }

uint32_t CImageCaptureQ3::GetVBlankMargin(void* owner, eDeviceI2CUpdateType type) {
  auto& filter = *static_cast<CImageCaptureQ3*>(owner);
  CImageSensor* sensor = filter.sensor_;
  const auto kind = static_cast<uint32_t>(type);
  if (kind < kFirstTimedType || kind > kLastTimedType || sensor == nullptr ||
      !sensor->VBlankMarginEnabled() || filter.vblankMarginOn_ == 0) {
    return kNoLimit;
  }
  const sCaptureFrameTimes& times = filter.FrameTimesGet();
  const bool fallingSeen = times.frameEndSeen != 0;
  const auto update = static_cast<eImageSensorUpdateType>(kind);
  if (sensor->IsUpdateAllowed(update, fallingSeen && filter.frameDropped_ == 0) == 0) return 0;

  const sMetaData* frame = filter.FrameRecordGet();
  const q6isp::sAEMetaData exposure =
      frame != nullptr ? q6isp::AERecordOf(frame->exposure) : q6isp::sAEMetaData{};
  const sCImageSensorConfig* config = sensor->ConfigGet(sensor->CurrentConfigGet());
  const uint64_t now = IspTimeCodeGet();
  const q6isp::ic_exposure::MarginInputs in{
      .frameStartTiming = sensor->FrameStartTimingGet() == 1,
      .fallingSeen = fallingSeen,
      .sinceRisingUs = MicrosecondsSince(now, times.frameStartTime),
      .sinceFallingUs = MicrosecondsSince(now, times.frameEndTime),
      .lineTimeUs = sensor->LineTimeGet(),
      .outputHeight = config != nullptr ? config->height : 0u,
      .frameLength = sensor->TotalVSizeGet(),
      .latchLine = sensor->LatchPointLineCountGet(update),
      .latchWindowOverride = filter.latchWindowOverride_ != 0,
      // Only a frame with a second readout reads half its height out when skipping.
      .sifrSkipBelowOne = exposure.sifrPresent != 0 && exposure.sifrSkip < 1};
  return q6isp::ic_exposure::VBlankMarginUs(in);
}
