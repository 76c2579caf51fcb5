// The controller's small multi-camera computations: the size of a synchronised group, the wide
// camera as statistics master, the session switch and bits, the second camera's frame skipping,
// the sensors' data rates, the largest front-end output, the preview decimation and the
// validation of a metering window.
#include <algorithm>
#include <bit>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/wire/pdaf_properties.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = q6isp::controller::log_source::kBase;
/// The capture filter's property that sets its frame-skipping ratio.
constexpr unsigned int kFrameSkipProperty = 0x509;
/// The decimation stage of the preview.
constexpr uint16_t kPreviewStage = 17;
/// One 8.8 frame rate unit of 10 frames a second, less one: rounds a division up.
constexpr uint32_t kTenFps = 2560;

}  // namespace

uint32_t CDSControllerBase::WindowParamsValidate(const q6isp::wire::sCIspRectNormalized& window) {
  const uint32_t x = window.x;
  const uint32_t y = window.y;
  const uint32_t width = window.width;
  const uint32_t height = window.height;
  const bool invalid = x > 999 || y > 999 || width == 0 || height == 0 || width > 1000 ||
                       height > 1000 || x + width > 1000 || y + height > 1000;
  return invalid ? 1 : 0;
}

uint32_t CDSControllerBase::GetNumberOfChannelsInSync(unsigned long channel) {
  const uint8_t group = channel < kMaxChannels ? cameraGroup[channel] : kNoGroup;
  // A channel in no session (or a group beyond the table) has no mask of its own.
  const uint32_t mask = group < kMaxSessions ? sessionMask[group] : 0;
  if (mask != 0) return static_cast<uint32_t>(std::popcount(mask));
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const uint32_t synchronised =
      configurator != nullptr ? configurator->MultiCamChannelMaskGet() : 0;
  return (synchronised >> channel & 1) != 0 ? 2 : 1;
}

bool CDSControllerBase::UseWideAsStats3AMaster(const sDSCChannelInfo*) const {
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr && configurator->StatsMasterModeGet() != 0 &&
         configurator->StatsMasterGet() == 0 && multiCamSync != 0;
}

int CDSControllerBase::EnableMultiCamSession(bool enable,
                                             q6isp::wire::sCIspCmdMultiCamSessionCreate*) {
  multiCamEnabled = enable ? 1 : 0;
  if (!enable) {
    multiCamCount = 0;
    multiCamMask = 0;
    sessionCount = 0;
    std::fill(std::begin(cameraGroup), std::end(cameraGroup), kNoGroup);
    std::fill(std::begin(sessionMask), std::end(sessionMask), 0u);
  }
  return 0;
}

void CDSControllerBase::SetMultiCamBit(uint32_t channel, uint32_t, bool set) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return;
  info->multiCamEnable = set;
  if (!set) info->multiCamWord = 0xFFFFFFFF;
}

int CDSControllerBase::SlaveCameraFrameSkippingControl(sDSCChannelInfo* info) {
  if (multiCamSync == 0) return 0;
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const uint32_t channel = static_cast<uint32_t>(info->channel);
  const uint32_t master =
      configurator != nullptr
          ? const_cast<CSystemConfigurator*>(configurator)->MasterChannelGet(channel)
          : channel;
  const uint32_t second = master == 0 ? 1 : master == 1 ? 0 : 3;
  sDSCChannelInfo* slave = ChannelInfoGet(second);
  const sDSCChannelInfo* leader = ChannelInfoGet(std::min<uint32_t>(master, 2));
  if (slave == nullptr || leader == nullptr || !slave->slaveFrameSkipping) return 0;
  const uint32_t ratio = (leader->config.frameRate + kTenFps - 1) / kTenFps;
  slave->frameSkippingRatio = ratio;
  if (ratio == 0) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning, "skipRatio=0 ch%d\n",
               static_cast<int>(second));
  }
  if (slave->captureFilter == nullptr) return -1;
  return slave->captureFilter->PropertyWrite(second, kFrameSkipProperty, ratio);
}

int CDSControllerBase::MaxDataRateGet(uint32_t channelMask, uint32_t channelCount,
                                      uint64_t* rates) {
  multiCamCount = channelCount;
  multiCamMask = channelMask;
  for (uint32_t n = 0; n < channelCount_; ++n) {
    if ((channelMask >> n & 1) == 0) continue;
    CICBase* capture = channels_[n].captureFilter;
    CImageSensor* sensor = capture != nullptr ? capture->ImageSensorGet() : nullptr;
    if (sensor == nullptr) {
      rates[n] = 0;
      constexpr const char* kLogSource = q6isp::controller::log_source::kBaseChannelCmd;
      VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "Possible error: maxDataRate[%d]= %lld sensor not detected!", static_cast<int>(n),
                 0LL);
      continue;
    }
    const uint64_t laneRate =
        sensor->InterfaceType() != 0 ? sensor->LpdpFreqGet(0) : sensor->MipiFreqGet(0);
    // The mode record's lane word counts the lanes less one.
    const sCImageSensorConfig* mode = sensor->ConfigGet(0);
    const uint64_t lanes = mode != nullptr ? uint64_t{mode->modeFlags} + 1 : 1;
    rates[n] = laneRate * lanes;
  }
  return 0;
}

void CDSControllerBase::GetMaxFESOutputSize(unsigned long* width, unsigned long* height) {
  *width = 0;
  *height = 0;
  bool allSynchronised = multiCamMask != 0;
  for (uint32_t n = 0; n < channelCount_; ++n) {
    if ((multiCamMask >> n & 1) == 0) continue;
    *width = std::max<unsigned long>(*width, channels_[n].zoom.fsclOutputSize[0]);
    *height = std::max<unsigned long>(*height, channels_[n].zoom.fsclOutputSize[1]);
    if (n >= kMaxChannels || cameraGroup[n] == kNoGroup) allSynchronised = false;
  }
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (!allSynchronised && configurator != nullptr) {
    *width = configurator->MaxFESOutputWidthGet(0);
    *height = configurator->MaxFESOutputHeightGet();
  }
  Print("GetMaxFESOutputSize():W=%ld,H=%ld,bHasNoneSyncCh=%d,activeChMask=%#x,activeChCnt=%d\n",
        static_cast<long>(*width), static_cast<long>(*height), allSynchronised ? 0 : 1,
        multiCamMask, static_cast<int>(multiCamCount));
}

void CDSControllerBase::SetPreviewFrameRate(uint16_t frameRate) {
  previewFrameRate = frameRate;
  CPipelineDecimationService* decimation = CPipelineDecimationService::instance;
  const uint32_t fps = frameRate >> 8;
  if (decimation == nullptr || decimation->rowRate == nullptr) return;
  const int32_t active = decimation->activeRow;
  const float current = active >= 0 && static_cast<uint32_t>(active) < decimation->numRows
                            ? decimation->rowRate[active]
                            : 0.0f;
  if (!(current > static_cast<float>(fps))) return;
  const uint32_t ratio = base::SaturateCast<uint32_t>(current / static_cast<float>(fps));
  int32_t slot = -1;
  int32_t row = -1;
  (void)decimation->AddOrModifyOneConfig(kPreviewStage, 0, 1, ratio, slot, row);
}

int CDSControllerBase::PipelineDutyCyclControlInit(unsigned long channel, const uint32_t* entries,
                                                   unsigned long count, uint32_t mode) {
  constexpr const char* kLogSource = q6isp::controller::log_source::kBase3A;
  CPipelineDecimationService* decimation = CPipelineDecimationService::instance;
  if (decimation == nullptr) return -1;
  // The state pair {slot, mode}: the slot is found by search, the mode is the caller's.
  int32_t slot = -1;
  int32_t state = static_cast<int32_t>(mode);
  const auto configure = [&](uint32_t id, uint32_t a, uint32_t b) {
    slot = -1;
    const int result = decimation->AddOrModifyOneConfig(
        static_cast<uint16_t>(id), static_cast<uint32_t>(channel), a, b, slot, state);
    if (result == -1) VRN_ERROR("Duty cycle control configuration failed!");
    return result;
  };
  for (unsigned long n = 0; n < count; ++n) {
    (void)configure(entries[3 * n], entries[3 * n + 1], entries[3 * n + 2]);
  }
  if (previewFrameRate == 0xFFFF || state == 0) return 0;
  uint32_t rate = 0;
  switch (state) {
    case 1:
      rate = 240;
      break;
    case 2:
      rate = 60;
      break;
    case 3:
      rate = 120;
      break;
    default:
      break;
  }
  const uint32_t ratio = rate == 0 ? 1 : base::DivideOrZero(rate, uint32_t{previewFrameRate} >> 8);
  return configure(kPreviewStage, 1, ratio);
}
