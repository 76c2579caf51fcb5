// Raw reprocessing: the mode's switch through the dual-stream machine, the configuration of a
// channel that reprocesses, and each reprocessed frame's geometry from its metadata. The input
// section is read only as far as it lies within the metadata the host gave.
#include <cstring>
#include <span>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = "q6isp/controller/target/Q4/raw_reprocess";
constexpr uint16_t kLegacyVersion = 0x417;
constexpr uint16_t kStatSourceVersion = 0x73C;
constexpr const char* kLegacyFirmware[] = {"D5AVE-14.64.00", "Q5ISP-14.63.03"};
/// The input section as far as reprocessing reads it.
constexpr size_t kInputExtent = 0x296;
constexpr size_t kInputWord = 0x14;
/// The result of a raw reprocessing start on a streaming channel: the machine's "rejected".
constexpr int kRawReprocessRefused = 1;
/// The capture filter's streaming mode between streams.
constexpr uint32_t kCaptureOff = 0;

/// The input section's fields, by their offsets.
namespace input {
constexpr size_t kSensorSize = 0x18, kCropFlag = 0x2B, kOutput0 = 0x34, kFirmware = 0x60;
constexpr size_t kModeWord = 0x190, kFsclCrop = 0x194, kFsclOutput = 0x19C, kOutput1 = 0x1B4;
constexpr size_t kFrontEndCrop = 0x1EC, kCropShift = 0x1FC, kLegacySize = 0x200;
constexpr size_t kSensorOrigin = 0x270, kFullSensor = 0x274, kStatSource = 0x295;
}  // namespace input

class Section {
 public:
  explicit Section(std::span<std::byte> bytes) : bytes_(bytes) {}
  uint16_t U16(size_t at) const {
    uint16_t v;
    std::memcpy(&v, bytes_.data() + at, 2);
    return v;
  }
  void SetU16(size_t at, uint16_t v) { std::memcpy(bytes_.data() + at, &v, 2); }
  uint8_t U8(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  bool TextIs(size_t at, const char* text) const {
    return std::strncmp(reinterpret_cast<const char*>(bytes_.data() + at), text,
                        std::strlen(text) + 1) == 0;
  }
  q6isp::wire::sBTRect Rect(size_t at) const {
    return {.x = U16(at), .y = U16(at + 2), .width = U16(at + 4), .height = U16(at + 6)};
  }

 private:
  std::span<std::byte> bytes_;
};

/// The legacy frames' crops: the FSCL origin shifted, or every crop the full sensor.
void LegacyCorrect(Section& s) {
  using namespace input;
  if (s.U8(kCropFlag) == 0) {
    s.SetU16(kFsclCrop, static_cast<uint16_t>(s.U16(kFsclCrop) - s.U16(kCropShift)));
    s.SetU16(kFsclCrop + 2, static_cast<uint16_t>(s.U16(kFsclCrop + 2) - s.U16(kCropShift + 2)));
    return;
  }
  for (size_t origin : {kFsclCrop, kFrontEndCrop, kOutput0}) {
    s.SetU16(origin, 0);
    s.SetU16(origin + 2, 0);
  }
  for (size_t size : {kFsclCrop + 4, kFsclOutput, kFrontEndCrop + 4, kOutput0 + 4}) {
    s.SetU16(size, s.U16(kLegacySize));
    s.SetU16(size + 2, s.U16(kLegacySize + 2));
  }
}

}  // namespace

int CDSControllerQ4::RawReprocessEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const sDSCChannelPipeline& pipe = ChannelInfoQ4Get(channel)->pipeline;
  // The dual-stream machine refuses raw reprocessing of a role that runs; a start that the
  // system configuration sends straight to the DMA start leaves the machine idle, so the
  // streaming channel is refused here, before its graph channel is started a second time.
  if (enable && info.streaming) {
    VRN_ERROR("ch %lu streams: raw reprocessing refused", channel);
    return kRawReprocessRefused;
  }
  info.config.rawReprocessMode = enable ? 1 : 0;
  const bool role0 = dsc::PlaysRole0(channel);
  const dsc::Event event = enable ? (role0 ? dsc::Ch0RawStart : dsc::Ch1RawStart)
                                  : (role0 ? dsc::Ch0RawStop : dsc::Ch1RawStop);
  lastChannel_ = channel;
  const int result = CFSM::PostCallback(dscMachine_, event);
  if (!enable) {
    if (!pipe.skipRawTunables) {
      CSystemConfigurator::instance->UnloadRawReprocessingTunables(static_cast<uint32_t>(channel));
    }
    imageFlow_->RestoreDefautFlowConnection(channel, info.config.flowType);
    // The channel's next start sends the capture start before its streaming mode: left in
    // reprocessing, the capture filter would start no capture and stream an unset sensor.
    if (!info.streaming) StreamingModeSet(channel, kCaptureOff);
  } else {
    info.captureFilter->CaptureStart(channel);
    if (!pipe.skipRawTunables) {
      CSystemConfigurator::instance->LoadRawReprocessingTunables(static_cast<uint32_t>(channel));
    }
  }
  return result;
}

int CDSControllerQ4::RawReprocessConfigurationApply(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  info->config.pipeMode = 0;
  int result = imageFlow_->StatAlgoControlEnable(channel, true);
  result |= imageFlow_->StreamingModeSet(channel, info->config.pipeMode,
                                         info->windows.secondaryStatActive, true);
  result |= UpdateSetFileParams(channel);
  result |= q.statStage->ModeSet(2, true);
  result |= SecondaryStatPipeConfig(info);
  result |= CDSControllerBase::RawReprocessConfigurationApply(info);
  result |= FlowConfigurationApply(info);
  KTraceMarker(KTRACE_EVENT_DSC_3A_ENABLE);
  result |= AEEnable(channel, info->switches.aeEnabled);
  result |= AWBEnable(channel, info->switches.awbEnabled);
  result |= AFFilterStart(channel);
  if (info->windows.useSecondaryStatAF) result |= AFFilterStart(channel == 0 ? 1 : 0);
  return result;
}

int CDSControllerQ4::RawReprocessConfigurationUpdate(sDSCChannelInfo* info,
                                                     q6isp::wire::sCIspMetaDataShared* meta,
                                                     bool force) {
  using namespace input;
  const unsigned long channel = info->channel;
  const uint32_t size = info->captureFilter->MetaDataSizeGet(channel);
  auto* bytes = reinterpret_cast<std::byte*>(meta);
  uint32_t offset = 0;
  std::memcpy(&offset, bytes + kInputWord, sizeof(offset));
  if (size < kInputWord + 4 || offset == 0 || !base::Fits(offset, kInputExtent, size)) {
    VRN_ERROR("reprocessed metadata: input section at %u leaves the %u bytes", offset, size);
    return 0;
  }
  uint16_t version = 0;
  std::memcpy(&version, bytes, sizeof(version));
  Section s(std::span(bytes + offset, kInputExtent));
  const bool legacy = version < kLegacyVersion ||
                      (version == kLegacyVersion && (s.TextIs(kFirmware, kLegacyFirmware[0]) ||
                                                     s.TextIs(kFirmware, kLegacyFirmware[1])));
  if (legacy) LegacyCorrect(s);
  q6isp::sDSCZoomGeometry& zoom = info->zoom;
  sDSCChannelPipeline& pipe = ChannelInfoQ4Get(channel)->pipeline;
  const bool changed = force || s.U16(kSensorSize) != zoom.sensorImageSize[0] ||
                       s.U16(kSensorSize + 2) != zoom.sensorImageSize[1] ||
                       s.U16(kFsclOutput) != pipe.lensShadingSize[0] ||
                       s.U16(kFsclOutput + 2) != pipe.lensShadingSize[1];
  zoom.statSource =
      static_cast<q6isp::StatSource>(version >= kStatSourceVersion ? s.U8(kStatSource) : 0);
  info->windows.statViewRect = q6isp::FollowedCrop(zoom);
  if (!changed) return 0;
  if (s.U16(kModeWord) > 3) {
    zoom.sensorSize[0] = s.U16(kFullSensor);
    zoom.sensorSize[1] = s.U16(kFullSensor + 2);
    zoom.sensorImageSize[0] = s.U16(kFullSensor);
    zoom.sensorImageSize[1] = s.U16(kFullSensor + 2);
  }
  const bool statFromOutput1 = zoom.statSource != q6isp::StatSource::kMain;
  pipe.reprocessOutputCrop = s.Rect(statFromOutput1 ? kOutput1 : kOutput0);
  zoom.besCrop[0] = s.Rect(kOutput0);
  zoom.besCrop[1] = s.Rect(kOutput1);
  const q6isp::wire::sBTRect fscl = s.Rect(kFsclCrop);
  const q6isp::wire::sBTRect frontEnd = s.Rect(kFrontEndCrop);
  zoom.fesCrop = {.x = fscl.x - frontEnd.x,
                  .y = fscl.y - frontEnd.y,
                  .width = fscl.width,
                  .height = fscl.height};
  zoom.fsclOutputSize[0] = s.U16(kFsclOutput);
  zoom.fsclOutputSize[1] = s.U16(kFsclOutput + 2);
  zoom.sensorCrop = {.x = 0, .y = 0, .width = s.U16(kFullSensor), .height = s.U16(kFullSensor + 2)};
  zoom.frontEndCrop = {.x = s.U16(kSensorOrigin) + frontEnd.x,
                       .y = s.U16(kSensorOrigin + 2) + frontEnd.y,
                       .width = frontEnd.width,
                       .height = frontEnd.height};
  return CropRegionSet(info);
}
