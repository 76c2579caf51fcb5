// The core Q8 layer's per-frame buffers and front-end hand-overs: the raw output's form that the
// shared component reads, the frame's raw request, the SIF binning pair, and the compressed raw
// size, AFE-processing route and vision-resize hand-over through the component.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/capture_settings.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

/// The vision resize filter's answer.
constexpr auto kVisionResizeEvent = q6isp::core::eCoreEvent::kHardware28;
/// The channels with tuning parameters.
constexpr uint64_t kTunedChannels = 6;

}  // namespace

void CImageCaptureCoreQ8::LineStateRefresh() {
  const uint64_t mode = captureModeWord_;
  const uint32_t format =
      q6isp::capture::DmaPixelFormatOf(q6isp::stream_word::kPixelFormat.in(mode));
  lineState_.rawSampleSize = format != kDMARaw8 ? 1 : 0;
  lineState_.rawPacking = static_cast<uint8_t>(q6isp::stream_word::kPackType.in(mode));
  lineState_.rawCompression = q6isp::stream_word::kCompressedOutput.in(mode) ? 1 : 0;
  lineState_.fepDualBankWrite = sifrActive_;
  lineState_.configIndex = configIndex_;
  lineState_.crop = cropWindow_;
  lineState_.sifrControl = props_.sifDmaWord;
  lineState_.property1396 = props_.sifrBufferWord;
  frameSifr_.processedWidth = outputWidth_;
  frameSifr_.processedHeight = outputHeight_;
}

int CImageCaptureCoreQ8::RawBufferRequest(bool request) {
  LineStateRefresh();
  return static_cast<int>(hw_.RawBufferRequest(request));
}

int CImageCaptureCoreQ8::SetOutputSize(const sCImageSensorConfig* /*config*/,
                                       unsigned short /*width*/, unsigned short /*height*/) {
  const sCImageSensorConfig* configured =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (configured == nullptr) return 0;
  lineState_.rawWidth = configured->width;
  lineState_.rawHeight = configured->height;
  return 0;
}

int CImageCaptureCoreQ8::SifBinParamGet(unsigned int* horizontal, unsigned int* vertical) {
  if (channel_ >= kTunedChannels) return -1;
  unsigned int h = 0;
  unsigned int v = 0;
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(channel_)) : nullptr;
  const sSIFBinningConfig* binning =
      tuning != nullptr
          ? tuning->IspConfigurationParamGet(static_cast<unsigned short>(configIndex_))
          : nullptr;
  if (binning != nullptr) {
    h = binning->horizontalBinning;
    v = binning->verticalBinning;
    lineState_.binningMode = static_cast<uint8_t>(binning->binningMode);
  }
  if (horizontal != nullptr) *horizontal = h;
  if (vertical != nullptr) *vertical = v;
  return 0;
}

int CImageCaptureCoreQ8::SifCompressedSizeProcess(CBuffer* hostMeta) {
  hw_.SifCompressedSizeProcess(hostMeta);
  return 0;
}

// The route is the frame's: the AFE-processing filter writes it into the record of each frame
// it takes.
int CImageCaptureCoreQ8::AFEProcSetup(const q6isp::sMetaData* meta) {
  if (meta == nullptr) return 0;
  hw_.AFEProcSetup(afe_route::RouteOf(*meta));
  return 0;
}

int CImageCaptureCoreQ8::VisionResizeSetup() {
  hw_.VisionResizeSetup(held_.metadata, held_.hostMetadata, frameInfo_,
                        EventGet(kVisionResizeEvent), NextMessageSequence());
  return 0;
}
