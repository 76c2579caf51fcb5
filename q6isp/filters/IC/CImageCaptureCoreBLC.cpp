// The core filter's per-frame black level and range-expansion curves, the intrinsics of the
// current configuration, and the small services other concerns call: the script-line parser, the
// sensor's secure-boot script, the flash sequence's completion signals and a slave's white
// balance from its master.
//
// The black level's rings and arithmetic are the dynamic black level's (ic_black_level.h): its
// first ring holds the sensor's readings (A), its second output the second set of the same call
// (B), its second readout the SIFR readings (C). The core line averages rings A and B and reports
// the newest of A and C.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/ic_properties.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

/// The host-metadata section of the raw black-level readings.
constexpr unsigned long kBlackLevelSection = 7;
/// Without a reading the white range is the whole 16-bit scale.
constexpr int32_t kFullWhiteRange = 65535;
constexpr int kScriptParametersInvalid = -2;
constexpr int kFlashFocusDone = 6;
constexpr int kFlashWhiteBalanceDone = 7;

/// The readings as section 7 carries them: rings A, B and C.
struct sBlackLevelSectionReadings {
  q6isp::sBlackLevelSample a;
  q6isp::sBlackLevelSample b;
  q6isp::sBlackLevelSample c;
};
static_assert(sizeof(sBlackLevelSectionReadings) == 60);

int* ValuesOf(q6isp::sBlackLevelSample& sample) { return sample.channel; }

q6isp::sMetaData* RecordOf(CBuffer* metadata) {
  return metadata != nullptr ? reinterpret_cast<q6isp::sMetaData*>(metadata->DataGet().data())
                             : nullptr;
}

}  // namespace

// ---- Black level ----

q6isp::CDynamicBlackLevel CImageCaptureCore::InitialBlackLevel() {
  q6isp::CDynamicBlackLevel level;
  // The averaging window starts empty until code 73 sets 1 to 64: a window of 0 averages the
  // newest reading alone, so the ring index never passes the window.
  level.SetWindowLength(0);
  level.SetSecondAverage(q6isp::CDynamicBlackLevel::SecondAverage::kSecondOutput);
  return level;
}

unsigned CImageCaptureCore::RawBitsGet() const {
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(static_cast<unsigned long>(configIndex_)) : nullptr;
  return config != nullptr ? RawPixelCountGet(config->pixelFormat) : 10;
}

int32_t CImageCaptureCore::TuningPedestalGet(const q6isp::sMetaData& record) const {
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->TuningParamsByID(record.sensor.tuningParamId) : nullptr;
  return tuning != nullptr ? tuning->BLCOffsetAdjustmentGet(&record) : 0;
}

void CImageCaptureCore::ComputeBLC() {
  if (streamingMode_ == q6isp::core::streaming_mode::kReprocess5 ||
      streamingMode_ == q6isp::core::streaming_mode::kReprocess6 || ReplayActive()) {
    return;
  }
  q6isp::sMetaData* record = FrameRecordGet();
  if (record == nullptr) return;
  const bool sifrOn =
      sensor_ != nullptr && sensor_->IsSifrOnGet(static_cast<unsigned long>(configIndex_)) != 0;
  const q6isp::sMetaData* previous = RecordOf(held_.previousMetadata);
  // Without reading or dynamic black level, or before a first record, the words keep what the
  // window last gave and the white range is the whole scale.
  const bool reading = blackLevel_.Enabled() && previous != nullptr;
  if (reading) {
    BlackLevelRead(*previous, sifrOn);
    const unsigned bits = RawBitsGet();
    blackLevel_.TakeLatest(bits);
    blackLevel_.Advance(bits);
  }
  const int32_t base = blackLevel_.WriteGroups(*record);
  const int32_t whiteRange = reading ? kFullWhiteRange - base : kFullWhiteRange;
  const int64_t divisor =
      int64_t{whiteRange} - TuningPedestalGet(*record) - int64_t{blackLevel_.StaticBlack16()};
  record->sensor.whiteLevelGain = static_cast<uint16_t>(
      base::DivideOrZero(int64_t{q6isp::CDynamicBlackLevel::kWhiteLevelNumerator}, divisor));
}

void CImageCaptureCore::BlackLevelRead(const q6isp::sMetaData& previous, bool sifrOn) {
  const q6isp::sBlackLevelReadMode mode = blackLevel_.ReadMode();
  blackLevel_.SlotA() = {};
  blackLevel_.SlotC() = {};
  if (sensor_ != nullptr) {
    sensor_->ReadBlackLevel(ValuesOf(blackLevel_.SlotA()), ValuesOf(blackLevel_.SlotC()),
                            mode.uniform, mode.perChannel, blackLevel_.FullDynamic());
  }
  (void)blackLevel_.TrackGain(q6isp::AERecordOf(previous.exposure).analogGain);
  blackLevel_.SlotB() = {};
  if (sifrOn && previous.tail.secondReadoutOn != 0) {
    sensor_->ReadEVMBlackLevel(ValuesOf(blackLevel_.SlotB()), mode.uniform, mode.perChannel);
  }
  CBuffer* host = held_.hostMetadata;
  if (host == nullptr || !hostMetaLayout_.Enabled(kBlackLevelSection)) return;
  const sBlackLevelSectionReadings readings{
      .a = blackLevel_.SlotA(),
      .b = blackLevel_.SlotC(),
      .c = sifrOn ? blackLevel_.SlotB() : q6isp::sBlackLevelSample{}};
  std::memcpy(MetaDataOffsetGet(host->DataGet().data(), kBlackLevelSection), &readings,
              sizeof readings);
}

void CImageCaptureCore::HDRSlinCurveUpdate(const sSensorHDRInfo* info) {
  q6isp::sMetaData* record = FrameRecordGet();
  if (info == nullptr || record == nullptr) return;
  const int32_t pedestal =
      CTuningParamService::instance != nullptr && blackLevel_.PerChannelDynamic()
          ? TuningPedestalGet(*record)
          : 0;
  q6isp::HDRSlinCurvesWrite(*info, RawBitsGet(), blackLevel_.Override(), pedestal, *record);
}

// ---- Intrinsics of the current configuration ----

void CImageCaptureCore::ComputeCameraCalData() {
  if (calibration_.present == 0 || sensor_ == nullptr) return;
  const q6isp::sCameraCalibrationData& c = calibration_.record;
  const sCImageSensorConfig* calibrated = sensor_->ConfigGet(c.configurationIndex.get());
  const sCImageSensorConfig* current = sensor_->ConfigGet(static_cast<unsigned long>(configIndex_));
  if (calibrated == nullptr || current == nullptr) return;
  const q6isp::capture::sCalibrationConfiguration from{.width = calibrated->width,
                                                       .startColumn = calibrated->readoutX,
                                                       .startRow = calibrated->readoutY};
  const q6isp::capture::sCalibrationConfiguration to{
      .width = current->width,
      .startColumn = current->readoutX,
      .startRow = current->readoutY,
      .binning = {current->hBinning, current->vBinning}};
  calibration_.current = q6isp::capture::ComputeCameraCalPoint(
      c.scale.get(), c.passThrough.get(), c.pointX.get(), c.pointY.get(), c.width.get(), from, to);
}

// ---- Services ----

int CImageCaptureCore::ParseScriptCmd(char* text, void* values, int maximum, int mode) {
  return q6isp::ParseScriptLine(text, values, maximum, mode);
}

int CImageCaptureCore::CmdSensorSecureBootSeqSet(void* filter, unsigned long channel, size_t,
                                                 const void* arguments) {
  auto& self = *static_cast<CImageCaptureCore*>(filter);
  const auto& area = *static_cast<const q6isp::sCICCommandArea*>(arguments);
  uint32_t length = 0;
  uint32_t address = 0;
  std::memcpy(&length, area.arguments, sizeof length);
  std::memcpy(&address, area.arguments + sizeof length, sizeof address);
  if (self.sensor_ == nullptr) return 0;
  // The script lies in host memory: only a span inside the host window is handed on.
  const auto script = q6isp::HostScriptSpan(address, length);
  if (!script) {
    CLogger::Print("%s ERROR: ch %lu, script parameters invalid %x %u\n",
                   "CmdSensorSecureBootSeqSet", channel, address, length);
    return kScriptParametersInvalid;
  }
  (void)self.sensor_->SecureBootSeqSet(script->data(), length);
  return 0;
}

void CImageCaptureCore::SignalFlashAWBDone(bool done) {
  // The same flags the white-balance results mark: the frame carries them (NewFrameProcessing).
  wbDoneFlags_ |= done ? 1 : 0;
  if (done && fsmFlash_ != nullptr && CFSM::Get(fsmFlash_) != 0) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashWhiteBalanceDone);
  }
}

void CImageCaptureCore::SignalFlashAFDone(bool done) {
  afDone_ |= done ? 1 : 0;
  // The focus-done event goes to a running sequence whatever `done` says.
  if (fsmFlash_ != nullptr && CFSM::Get(fsmFlash_) != 0) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashFocusDone);
  }
}

void CImageCaptureCore::SlaveAWBGainUpdate(const q6isp::sSlaveCameraAWBParam* master) {
  q6isp::sMetaData* record = FrameRecordGet();
  if (master == nullptr || record == nullptr || record->awb.flashLock != 0) return;
  q6isp::sAWBMetaData& awb = record->awb;
  // R, G twice, B; the calibrated gains likewise; the calibration gains R and B.
  awb.wbGain[0] = static_cast<uint16_t>(master->gain[0].get());
  awb.wbGain[1] = static_cast<uint16_t>(master->gain[1].get());
  awb.wbGain[2] = static_cast<uint16_t>(master->gain[1].get());
  awb.wbGain[3] = static_cast<uint16_t>(master->gain[2].get());
  awb.calWBGain[0] = static_cast<uint16_t>(master->calGain[0].get());
  awb.calWBGain[1] = static_cast<uint16_t>(master->calGain[1].get());
  awb.calWBGain[2] = static_cast<uint16_t>(master->calGain[1].get());
  awb.calWBGain[3] = static_cast<uint16_t>(master->calGain[2].get());
  awb.appliedColorCalGain[0] = master->sensorCalGainR.get();
  awb.appliedColorCalGain[1] = master->sensorCalGainB.get();
  awb.cct = master->cct.get();
  // The two colour-temperature floats, also as × 4,096 integers.
  awb.wpPair[0] = base::SaturateCast<int32_t>(master->colorRatioX.get() * 4096.0F);
  awb.wpPair[1] = base::SaturateCast<int32_t>(master->colorRatioY.get() * 4096.0F);
  awb.frameFlags = static_cast<uint32_t>(master->valid);
  const uint32_t g[3] = {awb.wbGain[0], awb.wbGain[1], awb.wbGain[3]};
  const uint32_t smallest = *std::min_element(std::begin(g), std::end(g));
  const uint32_t largest = *std::max_element(std::begin(g), std::end(g));
  awb.gainRatio = static_cast<uint16_t>(base::DivideOrZero(largest * 4096, smallest));
}
