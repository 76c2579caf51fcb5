// The core filter's frame records: the next `sMetaData` record from the metadata pool (a copy of
// the previous one, or a stream's first built from defaults), the pre-fetch of the one after it,
// and the release of everything the filter holds for frames.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/os/os.h"

using q6isp::sMetaData;
using q6isp::core::CoreFlagsOf;
using q6isp::core::CoreFlagsSet;
using q6isp::core::sCoreFrameFlags;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// Bytes the pre-fetch clears: the record's first and the one at 2,696 (the focus record's).
constexpr size_t kPrefetchClearA = 0;
constexpr size_t kPrefetchClearB = offsetof(sMetaData, focus);

void Release(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

sMetaData* RecordOf(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const auto bytes = buffer->DataGet();
  return bytes.size() >= sizeof(sMetaData) ? reinterpret_cast<sMetaData*>(bytes.data()) : nullptr;
}

/// The centred half-size window of a frame: half width and height, offsets a quarter.
q6isp::wire::sBTRect CentredHalf(uint32_t width, uint32_t height) {
  return {.x = static_cast<int32_t>(width / 4),
          .y = static_cast<int32_t>(height / 4),
          .width = width / 2,
          .height = height / 2};
}
}  // namespace

void CImageCaptureCore::MetaBufferNextGet() {
  CBufferPool* pool = BufferPoolGet(q6isp::core::core_pool::kMetadata);
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer == nullptr) {
    VRN_ERROR("%s: %s: Meta data buffer unavailable!", NameGet(), "MetaBufferNextGet");
    return;
  }
  buffer->PayloadSet(buffer->PlaneGet().size);
  const auto bytes = buffer->DataGet();
  if (bytes.size() > kPrefetchClearB) {
    bytes[kPrefetchClearA] = std::byte{0};
    bytes[kPrefetchClearB] = std::byte{0};
  }
  os::Reset(ExtraSemaphoreGet(q6isp::core::eCoreExtraSemaphore::kMetaReady));
  Release(held_.nextMetadata);
  held_.nextMetadata = buffer;
}

void CImageCaptureCore::MetaBufferGet() {
  // Step 1: the current record becomes the previous one; without a raw frame in work neither is
  // kept. Each of the two holds a reference of its own, also while they name one buffer.
  Release(held_.previousMetadata);
  held_.previousMetadata = held_.metadata;
  held_.metadata = nullptr;
  currentMeta_ = nullptr;
  if (lineState_.rawBuffer == nullptr) Release(held_.previousMetadata);
  // Step 2.
  CBufferPool* pool = BufferPoolGet(q6isp::core::core_pool::kMetadata);
  if (pool == nullptr) {
    VRN_ERROR("%s: Meta data buffer pool unavailable!\n", NameGet());
    return;
  }
  // Step 3: the pre-fetched buffer first.
  CBuffer* buffer = held_.nextMetadata;
  held_.nextMetadata = nullptr;
  if (buffer == nullptr) buffer = pool->Get(os::kNoWait);
  if (buffer == nullptr) {
    VRN_ERROR("%s: Meta data buffer unavailable!\n", NameGet());
    return;
  }
  // Step 4; "a previous record exists" is decided here, before the new one stands in for it.
  buffer->PayloadSet(buffer->PlaneGet().size);
  sMetaData* const record = RecordOf(buffer);
  const sMetaData* const previous = RecordOf(held_.previousMetadata);
  if (record == nullptr) {
    buffer->Release();
    VRN_ERROR("%s: Meta data buffer unavailable!\n", NameGet());
    return;
  }
  if (held_.previousMetadata == nullptr) {
    buffer->Retain();
    held_.previousMetadata = buffer;
  }
  // Steps 5 and 6.
  if (previous != nullptr && previous != record) {
    std::memcpy(record, previous, sizeof(sMetaData));
  } else if (previous == nullptr) {
    RecordDefaultsFill(*record);
  }
  // Step 7.
  RecordRefresh(*record);
  // Step 8.
  held_.metadata = buffer;
  currentMeta_ = record;
}

// Step 6: the first frame's record.
void CImageCaptureCore::RecordDefaultsFill(sMetaData& record) {
  q6isp::capture::sFrameDefaults defaults;
  defaults.cameraPosition = static_cast<uint8_t>(channel_);
  q6isp::capture::sWarmStartStore stored;
  if (wbStored_ != 0) {
    stored.valid = true;
    std::copy(wbGains_.begin(), wbGains_.end(), stored.awbGain);
    std::copy(wbGains_.begin(), wbGains_.end(), stored.appliedGain);
    std::copy(colourMatrix_.begin(), colourMatrix_.end(), stored.colourMatrix);
    defaults.warmStart = &stored;
  }
  const sCImageSensorConfig* const config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (config != nullptr) {
    defaults.sensor = {.present = true,
                       .blackLevel = config->blackLevel,
                       .bitsPerPixel = RawPixelCountGet(config->pixelFormat),
                       .binning = {config->hBinning, config->vBinning},
                       .sensorId = config->sensorId,
                       .outputWidth = config->width,
                       .outputHeight = config->height};
    defaults.clockRate = config->pixelClock;
    defaults.lineLength = config->lineLength;
    defaults.minFrameLength = config->frameLength;
    defaults.lowestFrameRate = config->minFrameRate;
  }
  // Gains 1.0, the "not set" markers, the white balance and colour matrix.
  q6isp::capture::FrameRecordDefaultsFill(record, defaults);
  if (config != nullptr) {
    record.head.width = config->width;
    record.head.height = config->height;
    record.head.frameRate = config->maxFrameRate;
    const uint32_t bits = RawPixelCountGet(config->pixelFormat);
    record.linearisation.whiteLevel = bits < 32 ? (1U << bits) - 1 : 0;
  }
  // The crop window: the master's own, a slave's the centred half.
  const bool master =
      CSystemConfigurator::instance == nullptr ||
      CSystemConfigurator::instance->MasterChannelGet(static_cast<uint32_t>(channel_)) == channel_;
  const uint32_t width = config != nullptr ? config->width : 0;
  const uint32_t height = config != nullptr ? config->height : 0;
  record.windows.captureCrop = master ? cropWindow_ : CentredHalf(width, height);
  sCoreFrameFlags flags{};
  flags.slinForBlc = slinForBlc_;
  flags.hdr = sensor_ != nullptr && sensor_->IsHDRConfiguration(configIndex_) != 0 ? 1 : 0;
  CoreFlagsSet(record, flags);
}

// Step 7: what every record gets.
void CImageCaptureCore::RecordRefresh(sMetaData& record) {
  // A frame comes from the channel's own interface, whatever the frame before it came from: a
  // replayed frame's raw set-up names the replay input instead, and the statistics engine routes
  // the frame's statistics from the source its record names.
  record.head.dataSource = static_cast<uint32_t>(channel_);
  record.head.decimationFactor = DecimationRatio(record.head.frameRate.get());
  record.head.firstFrames = counters_.startupCountdown > 0 ? 1 : 0;
  record.head.streamWord = captureModeWord_;
  record.head.pipelineWord = captureConfigWord_;
  record.sensor.frameTag = sync_.frameSyncWord;
  sCoreFrameFlags flags = CoreFlagsOf(record);
  flags.startup = record.head.firstFrames;
  flags.zoomOffsets[0] = static_cast<uint32_t>(cropWindow_.x.get());
  flags.zoomOffsets[1] = static_cast<uint32_t>(cropWindow_.y.get());
  flags.splitPD = splitPDFlag_;
  flags.capture = 0;
  flags.skipped = 0;
  flags.lastFrame = 0;
  flags.lensShadingRequest = 0;
  flags.sifrFrame = 0;
  flags.sifrOutput = 0;
  flags.hdrSelector = hdrSelector_;
  CoreFlagsSet(record, flags);
  for (size_t channel = 0; channel < 4; ++channel) {
    for (size_t word = 0; word < 4; ++word) {
      record.sensor.blackLevel[channel][word] =
          dynamicBlackLevel_ != 0 ? blackLevelBlocks_[channel][word] : 0;
    }
  }
  record.windows.statsMode = q6isp::capture::StatisticsModeWord(hdrSelector_);
  // The flash sequence owns the flash block: its words of the frame go into every record.
  q6isp::capture::FlashStateSet(
      record, q6isp::capture::FlashStateOfWords(
                  flashWords_, q6isp::capture::FlashStateOf(record).lastWord.get()));
  std::memset(record.perFrame, 0, sizeof(record.perFrame));
  if (held_.lensShading != nullptr) {
    if (const auto gains = q6isp::capture::LensShadingGainsOf(held_.lensShading->DataGet())) {
      record.head.lensShadingGain[0] = (*gains)[0];
      record.head.lensShadingGain[2] = (*gains)[1];
    }
  }
}

// The pipeline-decimation service's rate of its current configuration set × 256 / the frame
// rate (8.8), not below 1.0; 1.0 without the service or without a rate.
float CImageCaptureCore::DecimationRatio(uint16_t frameRate) const {
  const CPipelineDecimationService* service = CPipelineDecimationService::instance;
  return q6isp::capture::PipelineDecimationFactor(
      service != nullptr ? service->ActiveRate() : std::nullopt, frameRate);
}

void CImageCaptureCore::MetaBufferRelease() {
  // The previous record's reference is its own, also when it is the current record's buffer; the
  // pre-fetched buffer is never the current one (taking it moves its reference).
  Release(held_.previousMetadata);
  Release(held_.nextMetadata);
  Release(held_.metadata);
  currentMeta_ = nullptr;
  Release(held_.highRangeToneSetting);
  // A pending table holds a second reference for its output.
  if (held_.lensShading != nullptr && counters_.lscPending != 0) held_.lensShading->Release();
  counters_.lscPending = 0;
  Release(held_.lensShading);
  Release(held_.previousLensShading);
  Release(held_.toneMapping);
  Release(held_.dhp);
  Release(held_.depth);
  Release(held_.statistics[0]);
  Release(held_.statistics[1]);
  Release(held_.secondHostMetadata);
  Release(held_.hostMetadata);
}

void CImageCaptureCore::BuffersRelease() {
  Release(lineState_.proxyBuffer);
  Release(lineState_.rawBuffer);
  Release(held_.sifr);
  Release(held_.splitPDCompanion);
  Release(lineState_.sideBandBuffer);
  Release(held_.statistics[0]);
  Release(held_.statistics[1]);
  Release(held_.secondHostMetadata);
  Release(held_.hostMetadata);
  lineState_.rawStride = 0;
}
