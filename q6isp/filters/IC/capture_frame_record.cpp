// The classic capture filter's frame records: taking the next record from the channel's metadata
// pool (a copy of the last one, or defaults for a stream's first), and releasing what the filter
// holds for frames.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/capture_frame_record";
constexpr size_t kMetadataPool = 4;
constexpr uint32_t kDmaMode = 1;

uint32_t BitsPerPixel(eFEPixelFormat format) { return RawPixelCountGet(format); }

}  // namespace

void CImageCaptureQ3::ReleaseHeld(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

sFrameDefaults CImageCaptureQ3::FrameDefaultsGather(const sCImageSensorConfig* config) const {
  sFrameDefaults in;
  in.cameraPosition = static_cast<uint8_t>(position_);
  in.warmStart = &capture_.warmStart;
  in.zoomRatio = {zoomRatios_[0], zoomRatios_[1], zoomRatios_[2], zoomRatios_[3]};
  const uint32_t firstExposure = capture_.firstFrame.exposureUs;
  in.initialExposureUs = firstExposure == 0xFFFFFFFF ? 0 : firstExposure;
  const sFirstFrameSettings::Kept& kept = capture_.firstFrame.kept;
  in.strobeFlag = kept.exposure != 0 && kept.strobeType != 0 && kept.strobeType != 3;
  if (sensor_ == nullptr || config == nullptr) return in;
  in.frameRate = static_cast<uint16_t>(capture_.frameRateOverride != 0 ? capture_.frameRateOverride
                                                                       : config->maxFrameRate);
  in.sensor = {.present = true,
               .blackLevel = config->blackLevel,
               .bitsPerPixel = BitsPerPixel(config->pixelFormat),
               .binning = {config->hBinning, config->vBinning},
               .sensorId = config->sensorId,
               .outputWidth = config->width,
               .outputHeight = config->height};
  in.clockRate = config->pixelClock;
  in.lineLength = config->lineLength;
  in.minFrameLength = config->frameLength;
  in.lowestFrameRate = config->minFrameRate;
  in.hdrRatio = static_cast<uint16_t>(sensor_->HdrRatioGet());
  in.hdrConfiguration = static_cast<uint8_t>(sensor_->IsHDRConfiguration(capture_.configIndex));
  const size_t mode = SensorModeOf(static_cast<uint32_t>(capture_.configIndex));
  if (sensorModes_ != nullptr && mode < kSensorModeCount) {
    const uint32_t iso = sensorModes_[mode].iso[0];
    in.isoBase = iso != 0 ? iso : sensorModes_[0].iso[0];
  }
  if (focus_ != nullptr) in.focusPosition = focus_->CurrentPositionGet();
  unsigned short x = 0;
  unsigned short y = 0;
  sensor_->ReadOutOffsetGet(&x, &y, capture_.configIndex);
  in.readOutOffset[0] = x;
  in.readOutOffset[1] = y;
  in.sifrReadoutOffset = sensor_->OffsetForSifrRDHeightGet();
  in.sifrSkipRatio = static_cast<uint8_t>(sensor_->SifrSkipRatioGet());
  in.splitPDOn = static_cast<uint8_t>(sensor_->SplitPDOnGet());
  in.sifrOn = static_cast<uint8_t>(sensor_->IsSifrOnGet(capture_.configIndex));
  return in;
}

sFrameRefresh CImageCaptureQ3::FrameRefreshGather() const {
  sFrameRefresh in;
  if (const CPipelineDecimationService* service = CPipelineDecimationService::instance) {
    in.decimationRate = service->ActiveRate();
  }
  in.firstFrames = frame_.firstFrames > 0 ? 1 : 0;
  in.streamWord = capture_.streamWord;
  in.pipelineWord = capture_.pipelineWord;
  in.pixelFormat = static_cast<uint32_t>(stream_word::kPixelFormat.in(capture_.streamWord));
  in.control[0] = frame_.control[0];
  in.control[1] = frame_.control[1];
  in.streamingMode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  in.frameTag = frame_.frameTag;
  in.focus = focus_ != nullptr ? &focusValues_ : nullptr;
  in.statisticsModeSetting = capture_.statisticsModeSetting;
  in.cameraControlROI = cameraControlRoi_;
  return in;
}

void CImageCaptureQ3::MetaBufferGet() {
  // Step 1: the current record becomes the previous one, which survives only in DMA mode while
  // its raw frame is in work.
  const uint32_t mode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  if (held_.previousMetadata != nullptr && held_.previousMetadata != held_.metadata) {
    ReleaseHeld(held_.previousMetadata);
  }
  held_.previousMetadata = held_.metadata;
  held_.metadata = nullptr;
  if (held_.previousMetadata != nullptr && (lineState_.rawBuffer == nullptr || mode != kDmaMode)) {
    ReleaseHeld(held_.previousMetadata);
  }
  currentMetaBuffer_ = nullptr;
  currentMeta_ = nullptr;
  // Step 2.
  CBufferPool* pool = BufferPoolGet(kMetadataPool);
  if (pool == nullptr) {
    VRN_ERROR("%s: Meta data buffer pool unavailable!\n", NameGet());
    return;
  }
  CBuffer* buffer = pool->Get(os::kNoWait);
  if (buffer == nullptr) {
    VRN_ERROR("%s: Meta data buffer unavailable!\n", NameGet());
    return;
  }
  buffer->PayloadSet(buffer->PlaneGet().size);
  auto bytes = buffer->DataGet();
  if (bytes.size() < sizeof(q6isp::sMetaData)) {
    buffer->Release();
    VRN_ERROR("%s: Meta data buffer unavailable!\n", NameGet());
    return;
  }
  auto* record = reinterpret_cast<q6isp::sMetaData*>(bytes.data());
  // Step 3.
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(capture_.configIndex) : nullptr;
  // Steps 4 and 5: a copy of the template, which is the record itself when the previous
  // record's buffer came back from the pool.
  if (templateRecord_ != nullptr) {
    if (templateRecord_ != record) std::memcpy(record, templateRecord_, sizeof(q6isp::sMetaData));
  } else {
    FrameRecordDefaultsFill(*record, FrameDefaultsGather(config));
  }
  // Steps 6 and 7.
  FrameRecordRefresh(*record, FrameRefreshGather());
  // The flash sequence owns the flash block: its words of the frame go into every record.
  FlashStateSet(*record, FlashStateOfWords(flashWords_, FlashStateOf(*record).lastWord.get()));
  templateRecord_ = record;
  // Steps 8 to 10.
  sFrameLensShading lensShading;
  if (held_.lensShading != nullptr) {
    const auto table = held_.lensShading->DataGet();
    lensShading.held = true;
    lensShading.secondReadoutFrame = capture_.sifrActive;
    if (const auto gains = LensShadingGainsOf(table)) {
      lensShading.gain[0] = (*gains)[0];
      lensShading.gain[1] = (*gains)[1];
    }
  }
  sFrameSensor sensor;
  if (config != nullptr) {
    sensor = {.present = true,
              .blackLevel = config->blackLevel,
              .bitsPerPixel = BitsPerPixel(config->pixelFormat),
              .binning = {config->hBinning, config->vBinning}};
  }
  FrameRecordFinish(*record, sensor, lensShading, nullptr);
  // Step 11.
  held_.metadata = buffer;
  currentMetaBuffer_ = buffer;
  currentMeta_ = record;
}

void CImageCaptureQ3::MetaBufferRelease() {
  if (held_.previousMetadata == held_.metadata) held_.previousMetadata = nullptr;
  ReleaseHeld(held_.previousMetadata);
  ReleaseHeld(held_.metadata);
  currentMetaBuffer_ = nullptr;
  currentMeta_ = nullptr;
  ReleaseHeld(held_.awbCompanion);
  if (held_.lensShading != nullptr && held_.lensShadingTwice) held_.lensShading->Release();
  held_.lensShadingTwice = false;
  ReleaseHeld(held_.lensShading);
  ReleaseHeld(held_.previousLensShading);
  ReleaseHeld(held_.toneMapping);
  ReleaseHeld(held_.pin6);
  ReleaseHeld(held_.q8Spare);
  ReleaseHeld(held_.statisticsSide[0]);
  ReleaseHeld(held_.statisticsSide[1]);
  ReleaseHeld(held_.hostMetadata);
}

void* CImageCaptureQ3::MetaDataOffsetGet(const void* hostMetadata, unsigned long section) const {
  auto* base = static_cast<std::byte*>(const_cast<void*>(hostMetadata));
  return base + hostMetaLayout_.Offset(static_cast<unsigned>(section));
}
