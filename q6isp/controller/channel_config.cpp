// Selecting a channel's sensor configuration, resetting the channel to it, applying it to the
// pipeline, running a set file's commands, and the master and control-loop set-up.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/hw_info_fields.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = q6isp::controller::log_source::kBase;
/// The initial exposure of a selected configuration, µs.
constexpr unsigned int kInitialExposure = 8333;
/// The sensor whose configuration 3 captures at a quarter of its size.
constexpr uint32_t kQuadSensor = 400;
constexpr uint32_t kQuadConfiguration = 3;
/// A channel without sensor is taken to deliver VGA.
constexpr uint32_t kAbsentWidth = 640;
constexpr uint32_t kAbsentHeight = 480;
/// The auxiliary pyramid property of the controller.
constexpr uint32_t kAuxPyramidProperty = 0x1419;

/// The exposure filter's main-flash parameters of a selected configuration, but for the flash
/// frame count and the flash time: word 0's pre-flash frame limits (bytes 4, 10, 4, 10), then
/// words 1, 2, 4 and 7.
constexpr uint32_t kPreflashFrameLimits = 4u | 10u << 8 | 4u << 16 | 10u << 24;
constexpr uint32_t kMainFlashWord1 = 200;
constexpr uint32_t kMainFlashWord2 = 0;
constexpr uint32_t kMainFlashWord4 = 1;
constexpr uint32_t kMainFlashWord7 = 256;
/// The byte of a configuration's SIFR flags that says SIFR is on.
constexpr size_t kSifrOnByte = 0;
/// The sensor type whose still side-by-side switch follows the channel's.
constexpr uint32_t kSideBySideSensorType = 1;

/// The frames a main flash lasts in the configuration: none without strobe; else the clock word
/// t over r + 1, r the ms of a strobe period (module rate / the strobe's high period) times the
/// line length; 1 when r is 0.
uint32_t FlashFrameCount(const q6isp::sCICHwInfo& hw, const sCICConfigurationGet& cfg) {
  if (hw.strobePresent == 0) return 0;
  const uint32_t period =
      base::DivideOrZero(q6isp::hw_info::LineRate(hw), CStrobeDriver::strobe_hi_period_frames);
  const uint64_t r =
      uint64_t{base::DivideRoundingUp<uint32_t>(1000, period)} * cfg.frameSizeWords[0];
  if (r == 0) return 1;
  return static_cast<uint32_t>(cfg.frameSizeWords[2] / r + 1);
}

/// The set file's header and its command entries.
struct SetFileHeader {
  base::Le<uint32_t> id;
  base::Le<uint32_t> version;
  std::byte reserved[8];
  base::Le<uint32_t> count;
};
static_assert(sizeof(SetFileHeader) == 20);
/// An entry's own length word, then a command record of at least a channel header.
constexpr uint32_t kLeastEntry = sizeof(q6isp::wire::sCIspControllerCmdHdrCh);

/// The frame the sensor delivers in the selected configuration: what the statistics take in and
/// the whole frame that zoom crops against. (A reprocessed raw frame's metadata replaces both.)
void SensorSizeStore(sDSCChannelInfo& info, uint32_t width, uint32_t height) {
  info.zoom.sensorSize[0] = width;
  info.zoom.sensorSize[1] = height;
  info.zoom.sensorImageSize[0] = base::SaturateCast<uint16_t>(width);
  info.zoom.sensorImageSize[1] = base::SaturateCast<uint16_t>(height);
}

}  // namespace

int CDSControllerBase::ChannelConfigSelect(unsigned long channel, int configuration,
                                           bool contextSwitch, uint32_t contextConfiguration) {
  KTraceMarker(KTRACE_EVENT_DSC_CONFIG_SELECT);
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  CICBase* capture = info->captureFilter;
  sCICConfigurationGet& cfg = info->config.cachedConfig;
  const uint32_t oldSize = cfg.width & 0xFFFF;
  q6isp::sCICHwInfo hw{};
  int result = capture != nullptr ? capture->HwInfoGet(channel, &hw, false) : -1;
  const auto n = static_cast<uint32_t>(configuration);
  if (hw.sensorPresent != 0 && capture != nullptr) {
    // A configuration outside the sensor's list is refused before anything changes: the channel
    // would take its index and a start would stream the sensor with none of its registers set.
    sCICConfigurationGet listed{};
    (void)capture->ConfigurationGet(channel, n, &listed,
                                    static_cast<eContextSwitchConfiguration>(-1));
    if (listed.width == 0 || listed.height == 0) {
      VRN_ERROR("[%s] CH = %lu: configuration %u is not the sensor's", NameGet(), channel, n);
      return -1;
    }
    result = capture->ConfigurationSet(channel, n, true);
    result =
        capture->ConfigurationGet(channel, n, &cfg, static_cast<eContextSwitchConfiguration>(-1));
    uint32_t width = cfg.width;
    uint32_t height = cfg.height;
    const bool quad = n == kQuadConfiguration && info->config.sensorId == kQuadSensor;
    if (quad) {
      width /= 2;
      height /= 2;
      result =
          capture->QudraFullResCaptureEnable(channel, static_cast<eCICQudraFullCaptureMode>(2));
    }
    info->config.quadCapture = quad;
    info->config.quadCaptureMode = quad ? 2 : info->config.quadCaptureMode;
    const q6isp::wire::sBTRect full{0, 0, cfg.width, cfg.height};
    // The sensor's output is the configuration's size; the capture size follows it.
    result = capture->CaptureConfig(
        channel, static_cast<uint16_t>(cfg.width), static_cast<uint16_t>(cfg.height), full,
        static_cast<uint16_t>(width), static_cast<uint16_t>(height), true);
    info->pools.rawWidth = cfg.width;
    info->pools.rawHeight = cfg.height;
    info->pools.sensorRawWidth = static_cast<uint16_t>(cfg.width);
    info->pools.sensorRawHeight = static_cast<uint16_t>(cfg.height);
    info->zoom.rawImageWidth = cfg.width;
    info->zoom.rawImageHeight = cfg.height;
    SensorSizeStore(*info, cfg.width, cfg.height);
    info->config.frameRate = cfg.maxFrameRate;
    // The configuration's SIFR switch: the front end halves its frames.
    info->config.sifrEnable = cfg.bytes156[kSifrOnByte] != 0;
    info->config.currentConfig = n;
    if (!contextSwitch) {
      result = AEConfigure(info, configuration, &cfg);
      result = capture->InitExposureTimeSet(channel, kInitialExposure, true);
    }
    result = capture->HighFPSAFConfig(
        channel, info->switches.contextSwitch != 0 && info->switches.highFrameRateFocus);
    // The selection answers what the capture filter answered last, not the exposure filter.
    if (auto* ae = static_cast<CAEBase*>(info->aeFilter)) {
      const sAEMainFlashParams flash{
          .words = {
              kPreflashFrameLimits,
              kMainFlashWord1,
              kMainFlashWord2,
              FlashFrameCount(hw, cfg),
              kMainFlashWord4,
              static_cast<uint32_t>(uint64_t{cfg.frameSizeWords[2]} * 8 / 125),
              info->switches.flashWord,
              kMainFlashWord7,
          }};
      (void)ae->MainFlashParamsSet(channel, &flash, true);
    }
  } else {
    info->config.currentConfig = n;
    info->pools.rawWidth = kAbsentWidth;
    info->pools.rawHeight = kAbsentHeight;
    info->pools.sensorRawWidth = kAbsentWidth;
    info->pools.sensorRawHeight = kAbsentHeight;
    info->zoom.rawImageWidth = kAbsentWidth;
    info->zoom.rawImageHeight = kAbsentHeight;
    SensorSizeStore(*info, kAbsentWidth, kAbsentHeight);
    info->config.bayerFirstPixel = 0;
  }
  const uint32_t shift = info->config.tuningShift;
  if (contextSwitch && contextConfiguration != 0) {
    // The windows scale with the new size.
    const uint32_t newSize = cfg.width & 0xFFFF;
    info->windows.savedBlock = info->windows.block;
    if (oldSize != 0) {
      const uint32_t ratio = static_cast<uint32_t>(256 * uint64_t{newSize} / oldSize);
      for (uint16_t& coordinate : info->windows.block) {
        coordinate = static_cast<uint16_t>(uint32_t{coordinate} * ratio / 256);
      }
    }
  } else if (contextSwitch) {
    info->windows.block = info->windows.savedBlock;
  } else {
    info->windows.block = {};
    info->windows.block[2] = static_cast<uint16_t>(info->pools.rawWidth >> shift);
    info->windows.block[3] = static_cast<uint16_t>(info->pools.rawHeight);
    info->windows.weights[0] = info->windows.weights[1] = 1000;
    info->windows.blockSize[0] = 448;
    info->windows.blockSize[1] = 336;
  }
  info->pools.processingRawWidth = static_cast<uint16_t>(info->pools.sensorRawWidth >> shift);
  info->pools.processingRawHeight = info->pools.sensorRawHeight;
  info->zoom.fsclOutputSize[0] = info->pools.processingRawWidth;
  info->zoom.fsclOutputSize[1] = info->pools.processingRawHeight;
  info->fd.window[0] = info->fd.window[1] = 0;
  info->fd.window[2] = info->fd.window[3] = 1000;
  (void)DetermineFlowType(info);
  if (CProcWindowService* windows = CProcWindowService::instance) {
    const bool still = info->config.sensorType != kSideBySideSensorType || info->zoom.sbsEnable;
    windows->SbsStillEnableSet(static_cast<uint8_t>(channel), still);
  }
  return result;
}

int CDSControllerBase::ChannelReset(unsigned long channel, int configuration) {
  KTraceMarker(KTRACE_EVENT_DSC_CHANNEL_RESET);
  int result = ChannelConfigSelect(channel, configuration, false, 0);
  Set1xZoomFactor(channel);
  (void)InitProcWindowService(channel);
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  const uint32_t width = info->pools.rawWidth;
  const uint32_t height = info->pools.rawHeight;
  const q6isp::wire::sBTRect whole{0, 0, width, height};
  info->zoom.sensorCrop = info->zoom.frontEndCrop = info->zoom.fesCrop = whole;
  for (auto& crop : info->zoom.besCrop) crop = whole;
  // A streaming channel keeps the mode its start chose: the capture filter would take the next
  // frame down the on-the-fly path, which a stream started in another mode never ends, and hold
  // every later command for ever. So does a channel in raw reprocessing, whose capture filter was
  // started for reprocessed frames: its stop would wait for a sensor frame that never comes, and
  // keep the frame's buffers. The channel's next start sets its mode again.
  const bool captureStarted = info->streaming || info->config.rawReprocessMode != 0;
  if (info->captureFilter != nullptr && !captureStarted)
    result = info->captureFilter->StreamingModeSet(channel, 2, true);
  if (info->fd.state == 1) result = FDDisable(info);
  if (info->fd.state == 2) {
    (void)FDStop(info);
    result = FDDisable(info);
  }
  info->config.sensorConfig = info->config.currentConfig;
  // Reprocessed frames carry their recorded raw window again until a zoom command in raw
  // reprocessing takes it away.
  info->zoom.zoomFlagB = true;
  info->config.sifrMode = 0;
  BufferInputConfigure(info);
  KTraceMarker(KTRACE_EVENT_DSC_CONFIG_SELECT_DONE);
  return result;
}

int CDSControllerBase::InitProcWindowService(unsigned long) { return 0; }

int CDSControllerBase::ChannelConfigurationApply(sDSCChannelInfo* info) {
  KTraceMarker(KTRACE_EVENT_DSC_OUTPUTCONFIG_SET);
  (void)OutputConfigSet(info);
  KTraceMarker(KTRACE_EVENT_DSC_CROP_SET);
  (void)CropRegionSet(info);
  int result = StaticDPCSetup(info);
  const size_t channel = static_cast<size_t>(info->channel);
  if (info->config.auxPyramid) {
    (void)PropertyWrite(channel, kAuxPyramidProperty, 1);
    if (imageFlow_ != nullptr) {
      (void)imageFlow_->RequestVHDRRegistrationBuffers(channel, info->pools.rawWidth / 4,
                                                       info->pools.rawHeight / 4);
    }
  }
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::Master3AChannelSet(channel, UseWideAsStats3AMaster(info) ? 0 : channel);
  }
  KTraceMarker(KTRACE_EVENT_DSC_CONFIG_APPLIED);
  return result;
}

int CDSControllerBase::RawReprocessConfigurationApply(sDSCChannelInfo* info) {
  KTraceMarker(KTRACE_EVENT_DSC_OUTPUTCONFIG_SET);
  (void)OutputConfigSet(info);
  (void)CropRegionSet(info);
  const int result = StaticDPCSetup(info);
  KTraceMarker(KTRACE_EVENT_DSC_3A_ENABLE);
  KTraceMarker(KTRACE_EVENT_DSC_CONFIG_APPLIED);
  return result;
}

int CDSControllerBase::MasterChannelReset(unsigned long channel) {
  CSystemConfigurator::MasterChannelSet(channel, static_cast<unsigned long>(-1));
  CSystemConfigurator::Master3AChannelSet(channel, static_cast<unsigned long>(-1));
  if (sDSCChannelInfo* info = ChannelInfoGet(channel)) info->frameSkippingRatio = 0;
  return 0;
}

int CDSControllerBase::SetFileLoad(sDSCChannelInfo* info, const void* image, uint32_t size) {
  const std::span<const std::byte> bytes(static_cast<const std::byte*>(image), size);
  const auto header = base::Load<SetFileHeader>(bytes);
  if (!header) {
    VRN_ERROR("Cmd %#x failed", 0u);
    return -1;
  }
  const size_t channel = static_cast<size_t>(info->channel);
  const int kept = info->captureFilter != nullptr
                       ? info->captureFilter->SetfileInfoSet(channel, header->id, header->version)
                       : -1;
  for (size_t n = 0; n < channelCount_; ++n) {
    channels_[n].config.setFileId[channel] = header->id;
    channels_[n].config.setFileVersion[channel] = header->version;
  }
  const uint32_t count = header->count;
  if (count == 0) return kept;
  // Each entry is its length L and L bytes of a command; it must lie in the image and hold at
  // least the channel word.
  uint64_t at = sizeof(SetFileHeader);
  for (uint32_t n = 0; n < count; ++n) {
    const auto length = base::Load<base::Le<uint32_t>>(bytes, at);
    const uint32_t l = length ? length->get() : 0;
    if (!length || l < kLeastEntry || !base::Fits(at + 4, l, size)) {
      VRN_ERROR("Cmd %#x failed", 0u);
      return -1;
    }
    // The set file is the host's: run a copy, with this channel in its channel word.
    std::byte command[1024];
    if (l > sizeof command) {
      VRN_ERROR("Cmd %#x failed", 0u);
      return -1;
    }
    std::memcpy(command, bytes.data() + at + 4, l);
    auto* record = reinterpret_cast<q6isp::wire::sCIspControllerCmdHdrCh*>(command);
    record->channel = static_cast<uint32_t>(channel);
    uint32_t reply = l;
    uint32_t detail = 0;
    const int result = ChannelCommand(&record->header, l, &reply, &detail, true);
    if (result != 0 || detail != 0) {
      VRN_ERROR("Cmd %#x failed", static_cast<unsigned>(record->header.id.get()));
      return -1;
    }
    at += 4 + uint64_t{l};
  }
  return 0;
}

int CDSControllerBase::ControlLoopInit(unsigned long channel, int) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->captureFilter == nullptr) return -1;
  if (auto* ae = static_cast<CAEVelmo*>(info->aeFilter)) (void)ae->MaxDGSet(channel, 256);
  q6isp::sCICHwInfo hw{};
  int result = info->captureFilter->HwInfoGet(channel, &hw, false);
  if (result != 0) return result;
  // The white-balance filter's answer, 0 without one.
  result = 0;
  if (hw.sensorPresent != 0) {
    q6isp::sCICInfo sensor{};
    result = info->captureFilter->InfoGet(channel, &sensor);
    if (result != 0) return result;
    if (auto* awb = static_cast<CAWBVelmo*>(info->awbFilter)) {
      result = awb->SensorClockFreqSet(channel, sensor.mainClock);
    }
  }
  (void)ConfigABSColorCal(info);
  (void)ConfigDualColorReCalData(info);
  (void)GetIdealColorCalData(info);
  return result;
}
