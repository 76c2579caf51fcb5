// The filter's per-frame black level (at every rising sync) and the HDR linearisation curves (at
// every start of frame): the sensor's optical-black readings go through the dynamic black level's
// window into the frame record, and the white-level gain follows from what is left of the range.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBuffer.h"

namespace {

/// Streaming modes that carry no raw readout of their own.
constexpr uint8_t kReplayModeA = 5;
constexpr uint8_t kReplayModeB = 6;
/// Mode 1 captures the previous frame's raw data while the current one starts.
constexpr uint8_t kOnTheFlyMode = 1;

/// The host-metadata section that carries the raw black-level readings.
constexpr uint32_t kBlackLevelSection = 7;

/// The readings as the host is given them: main readout, its second output, second readout.
struct sHostBlackLevelReadings {
  q6isp::sBlackLevelSample main;
  q6isp::sBlackLevelSample secondOutput;
  q6isp::sBlackLevelSample secondReadout;
};
static_assert(sizeof(sHostBlackLevelReadings) == 60);

int* ValuesOf(q6isp::sBlackLevelSample& sample) { return reinterpret_cast<int*>(&sample); }

}  // namespace

int32_t CImageCaptureQ3::TuningBlackAdjustment(const q6isp::sMetaData& record) const {
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->TuningParamsByID(record.sensor.tuningParamId) : nullptr;
  return tuning != nullptr ? tuning->BLCOffsetAdjustmentGet(&record) : 0;
}

q6isp::sMetaData* CImageCaptureQ3::RecordOf(const CBuffer* metadata) {
  return metadata != nullptr ? reinterpret_cast<q6isp::sMetaData*>(metadata->DataGet().data())
                             : nullptr;
}

std::byte* CImageCaptureQ3::BlackLevelSectionGet() {
  const CBuffer* host = held_.hostMetadata;
  if (host == nullptr || !HostMetaLayoutGet().Enabled(kBlackLevelSection)) return nullptr;
  return static_cast<std::byte*>(MetaDataOffsetGet(host->DataGet().data(), kBlackLevelSection));
}

void CImageCaptureQ3::ComputeBLC() {
  if (streamingMode_ == kReplayModeA || streamingMode_ == kReplayModeB ||
      ReplayFrameCountGet() != 0)
    return;
  int32_t black = 0;
  if (blackLevel_.Enabled()) {
    q6isp::sMetaData* record =
        streamingMode_ == kOnTheFlyMode ? RecordOf(held_.previousMetadata) : FrameRecordGet();
    if (record != nullptr) black = BlackLevelSample(*record);
  }
  q6isp::sMetaData* current = FrameRecordGet();
  if (current == nullptr) return;
  current->sensor.whiteLevelGain =
      blackLevel_.WhiteLevelGain(black, TuningBlackAdjustment(*current));
}

int32_t CImageCaptureQ3::BlackLevelSample(q6isp::sMetaData& record) {
  const unsigned bits = RawPixelCountGet(static_cast<eFEPixelFormat>(capture_.sensorPixelFormat));
  const q6isp::sBlackLevelReadMode mode = blackLevel_.ReadMode();
  blackLevel_.SlotA() = {};
  blackLevel_.SlotC() = {};
  if (sensor_ != nullptr) {
    sensor_->ReadBlackLevel(ValuesOf(blackLevel_.SlotA()), ValuesOf(blackLevel_.SlotC()),
                            mode.uniform, mode.perChannel, blackLevel_.FullDynamic());
  }
  (void)blackLevel_.TrackGain(q6isp::AERecordOf(record.exposure).analogGain);

  const bool secondReadout =
      sensor_ != nullptr &&
      sensor_->IsSifrOnGet(static_cast<unsigned long>(capture_.configIndex)) != 0;
  blackLevel_.SlotB() = {};
  if (secondReadout && record.tail.pdBuffer != 0) {
    sensor_->ReadEVMBlackLevel(ValuesOf(blackLevel_.SlotB()), mode.uniform, mode.perChannel);
  }
  if (std::byte* section = BlackLevelSectionGet()) {
    const sHostBlackLevelReadings readings{
        .main = blackLevel_.SlotA(),
        .secondOutput = blackLevel_.SlotC(),
        .secondReadout = secondReadout ? blackLevel_.SlotB() : q6isp::sBlackLevelSample{}};
    std::memcpy(section, &readings, sizeof readings);
  }
  blackLevel_.TakeLatest(bits);
  blackLevel_.Advance(bits);
  return blackLevel_.WriteGroups(record);
}

void CImageCaptureQ3::HDRSlinCurveUpdate(const sSensorHDRInfo* info) {
  q6isp::sMetaData* record = FrameRecordGet();
  if (info == nullptr || record == nullptr) return;
  const unsigned bits = RawPixelCountGet(static_cast<eFEPixelFormat>(capture_.sensorPixelFormat));
  const int32_t adjustment =
      CTuningParamService::instance != nullptr && blackLevel_.PerChannelDynamic()
          ? TuningBlackAdjustment(*record)
          : 0;
  q6isp::HDRSlinCurvesWrite(*info, bits, blackLevel_.Override(), adjustment, *record);
  // The exposure-change compensation gain of the frame's exposure record is unity.
  constexpr size_t kCompensationGain = offsetof(q6isp::sAEMetaData, reserved) +
                                       offsetof(q6isp::capture::sAECaptureBlock, compensationGain);
  const base::Le<uint16_t> unity{0x100};
  std::memcpy(reinterpret_cast<std::byte*>(&record->exposure) + kCompensationGain, &unity,
              sizeof unity);
}
