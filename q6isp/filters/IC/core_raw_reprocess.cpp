// The core capture filter's raw reprocessing: one raw frame the host hands back with its host
// metadata runs down the filter's output pipe as if the sensor had delivered it. The record is
// brought to the filter's layout and content, converted into the frame's record, and the raw
// input is set up from it; the sensor driver only follows the record's configuration, and the
// camera module is never touched (its devices sit on the dummy bus from the first frame).
#include <algorithm>
#include <array>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/replay/host_metadata_migration.h"
#include "q6isp/filters/IC/replay/host_record.h"
#include "q6isp/filters/IC/replay/replay_conversion.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/core_raw_reprocess";

using q6isp::replay::HostRecord;
using q6isp::wire::kSectionAE;
using q6isp::wire::kSectionInput;

/// The frame's mode while it is reprocessed.
constexpr uint8_t kReprocessMode = 5;
constexpr eRegisterBank kNoSecondBank = 255;
/// The output ports: the frame's main output and the extra buffer's (the tone-mapping pin).
constexpr size_t kMainPort = q6isp::core::core_output::kMain;
constexpr size_t kExtraPort = q6isp::core::core_output::kToneMapping;

// The input section's fields that reprocessing reads.
constexpr size_t kOutputWidth = 24;
constexpr size_t kOutputHeight = 26;
constexpr size_t kConfigurationIndex = 46;
constexpr size_t kCaptureModeWord = 400;
constexpr size_t kSensorCrop = 404;     ///< x, y, width, height: 16 bits each.
constexpr size_t kSecondSize = 412;     ///< The second width and height as one 32-bit value.
constexpr size_t kCropRectangle = 508;  ///< The sensor crop rectangle: x, y, width, height.
/// The exposure section's 32-bit value that a gain-flagged record's gain is scaled from.
constexpr size_t kExposureGainWord = 1313 * 4;

/// Input sources whose frame size is the input section's second one.
constexpr bool SecondSized(int source) { return source == 5 || source == 6 || source == 9; }

/// A rectangle of four 16-bit values at `at` of the input section.
q6isp::wire::sBTRect RectAt(const HostRecord& record, size_t at) {
  q6isp::wire::sBTRect rect{};
  rect.x = record.U16(kSectionInput, at);
  rect.y = record.U16(kSectionInput, at + 2);
  rect.width = record.U16(kSectionInput, at + 4);
  rect.height = record.U16(kSectionInput, at + 6);
  return rect;
}

}  // namespace

// ---- The reprocessing of one frame ----

int CImageCaptureCore::RawImageProcess(CBuffer* raw, CBuffer* metadata, CBuffer* hostMetadata,
                                       CBuffer* third) {
  if (raw == nullptr || metadata == nullptr || hostMetadata == nullptr) return -1;
  auto* const meta = base::View<q6isp::sMetaData>(metadata->DataGet());
  if (meta == nullptr) return -1;
  ReprocessHostMetaTake(hostMetadata);
  ReprocessDevicesDetach();
  AEUpdateTrigger(false);
  HostRecord record(hostMetadata->DataGet());
  ReprocessRecordToLayout(record, hostMetadata->DataGet().size());
  q6isp::replay::HostMetadataUpdate(record);
  ReprocessRecordConvert(record, *meta);
  ReprocessFrameDescribe(record);
  ReprocessInputSetup(raw, metadata, record, *meta);
  ReprocessPost(raw, metadata, hostMetadata, third);
  return 0;
}

void CImageCaptureCore::ReprocessHostMetaTake(CBuffer* hostMetadata) {
  // Step 1: the record is the replay host metadata until the next frame's replaces it.
  if (replayHostMeta_ == hostMetadata) return;
  if (replayHostMeta_ != nullptr) replayHostMeta_->Release();
  replayHostMeta_ = hostMetadata;
  replayHostMeta_->Retain();
}

void CImageCaptureCore::ReprocessHostMetaGiveBack() {
  // A replay keeps its own frame's record here and gives it back at its stop or its last frame.
  // Without one, the record held is the last reprocessed frame's, and its frame reaches the host
  // only once the record is released: the host would never see that frame, nor get its buffers.
  if (ReplaySourceSet() || replayHostMeta_ == nullptr) return;
  replayHostMeta_->Release();
  replayHostMeta_ = nullptr;
}

void CImageCaptureCore::ReprocessDevicesDetach() {
  // Once in a reprocessing run: the capture stop gives the devices their own buses back (the
  // bus-detached flag), so that the camera streams live again.
  if (reprocessDevicesDetached_ != 0) return;
  CSMBusController* const dummy = CSystemConfigurator::instance != nullptr
                                      ? CSystemConfigurator::instance->DummyInstanceGet()
                                      : nullptr;
  if (sensor_ != nullptr) sensor_->SMBusControllerSet(dummy);
  if (focus_ != nullptr) focus_->SMBusControllerSet(dummy);
  if (strobe_ != nullptr) strobe_->SMBusControllerSet(dummy);
  reprocessDevicesDetached_ = 1;
  busDetached_ = 1;
}

q6isp::replay::FilterSections CImageCaptureCore::ReprocessFilterSections() const {
  q6isp::replay::FilterSections sections;
  for (uint32_t k = 0; k < q6isp::replay::kSections; ++k) {
    sections.present[k] = hostMetaLayout_.Enabled(k);
    sections.size[k] = q6isp::wire::kHostMetaDataSectionSize[k];
  }
  return sections;
}

void CImageCaptureCore::ReprocessRecordToLayout(HostRecord& record, size_t size) {
  // Step 3: another version's record is moved to the filter's layout first.
  if (record.Version() != q6isp::replay::kCurrentVersion) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Metadata version not matching, input(%d), current(%d).", record.Version(),
               q6isp::replay::kCurrentVersion);
    if (!q6isp::replay::HostMetadataOffsetAdjust(record, size, ReprocessFilterSections())) {
      VRN_ERROR("%s: reprocessed metadata of %zu bytes not moved to the filter's layout\n",
                NameGet(), size);
    }
  }
  // Step 4: every absent section the filter has takes the filter's place.
  for (uint32_t k = 0; k < q6isp::replay::kSections; ++k) {
    if (record.SectionOffset(k) == 0 && hostMetaLayout_.Enabled(k)) {
      record.SectionOffsetSet(k, hostMetaLayout_.Offset(k));
    }
  }
}

void CImageCaptureCore::ReprocessRecordConvert(const HostRecord& record, q6isp::sMetaData& meta) {
  // Step 5: the converted fields into the frame's record and the filter's raw format word.
  const uint32_t config = record.U8(kSectionInput, kConfigurationIndex);
  const q6isp::replay::ConvertedFrame frame =
      q6isp::replay::HostMetaDataConvert(record, ConfigurationFactsOf(config));
  replayFrame_ = frame;
  replayRawFormat_ = frame.rawFormat;
  meta.head.blackLevel = static_cast<int16_t>(frame.blackLevel16);
  meta.head.blackLevelGain = static_cast<uint16_t>(frame.blackScale);
  q6isp::sAEMetaData ae = q6isp::AERecordOf(meta.exposure);
  ae.exposure = frame.exposure;
  q6isp::AERecordSet(meta.exposure, ae);
  lineState_.rawSampleSize = static_cast<uint8_t>(frame.rawFormat >> 16 & 0xFF);
  lineState_.rawPacking = static_cast<uint8_t>(frame.rawFormat >> 32 & 0xF);
}

void CImageCaptureCore::ReprocessFrameDescribe(const HostRecord& record) {
  // Step 6: the input source once, the frame's size from it.
  if (replayInputSource_ < 0)
    replayInputSource_ = InputSourceGet(record.U16(kSectionInput, kCaptureModeWord));
  const bool second = SecondSized(replayInputSource_);
  frameInfo_.frameNumber = frameTimes_.frameStartCount;
  frameInfo_.width = record.U16(kSectionInput, second ? kSecondSize : kOutputWidth);
  frameInfo_.height = record.U16(kSectionInput, second ? kSecondSize + 2 : kOutputHeight);
  frameInfo_.semaphoreA = static_cast<uint64_t>(EventGet(q6isp::core::eCoreEvent::kAckReady));
  frameInfo_.semaphoreB = static_cast<uint64_t>(EventGet(q6isp::core::eCoreEvent::kAckReadyNext));
}

void CImageCaptureCore::ReprocessInputSetup(CBuffer* raw, CBuffer* metadata, HostRecord& record,
                                            q6isp::sMetaData& meta) {
  // Step 7.
  frameInfo_.captureMode = kReprocessMode;
  reprocessRaw_ = raw;
  reprocessMeta_ = metadata;
  reprocessRecord_ = &record;
  (void)RawImageProcessIOSetup();
  const uint32_t config = record.U8(kSectionInput, kConfigurationIndex);
  if (sensor_ != nullptr) {
    sensor_->ConfigUpdate(config);
    (void)sensor_->UpdateHdrRatio(static_cast<unsigned short>(sensor_->HdrRatioGet()));
    q6isp::wire::sBTRect region{};
    sensor_->ImageDataRegionGet(config, &region);
    meta.head.imageRegion = region;
  }
  (void)RawImageProcessSizeSetup();
  reprocessRecord_ = nullptr;
  ProcessAtSOF();
  q6isp::sAEMetaData ae = q6isp::AERecordOf(meta.exposure);
  if (ae.gainMarker != 0) {
    const uint32_t scaled = record.U32(kSectionAE, kExposureGainWord) << 8;
    ae.blcGain = base::DivideOrZero(scaled, uint32_t{ae.blcGainDivisor});
    q6isp::AERecordSet(meta.exposure, ae);
  }
}

void CImageCaptureCore::ReprocessPost(CBuffer* raw, CBuffer* metadata, CBuffer* hostMetadata,
                                      CBuffer* third) {
  // Step 8: a pending extra buffer goes first, on its own port.
  if (third != nullptr) {
    const std::array<CBuffer*, 1> extra{third};
    (void)PostOn(kExtraPort, extra, q6isp::wire::kFrameMessageWithExtraInfo);
  }
  // Step 9. The extra buffer is released once the main message holds it too.
  UpdateZoomParam();
  const std::array<CBuffer*, 10> slots{
      raw,     metadata, hostMetadata, held_.statistics[0], held_.statistics[1], third, nullptr,
      nullptr, nullptr,  nullptr};
  (void)PostOn(kMainPort, slots, q6isp::wire::kFrameMessageWithExtraInfo);
  if (third != nullptr) third->Release();
  UpdateHostMetaData(hostMetadata);
}

// ---- The base filter's steps ----

int CImageCaptureCore::RawImageProcessIOSetup() {
  if (reprocessMeta_ == nullptr) return -1;
  auto* const meta = base::View<q6isp::sMetaData>(reprocessMeta_->DataGet());
  if (meta == nullptr) return -1;
  meta->head.dataSource = static_cast<uint32_t>(replayInputSource_);
  if ((replayInputSource_ != 5 && replayInputSource_ != 6) || sifInputDma_ == nullptr ||
      reprocessRaw_ == nullptr) {
    return 0;
  }
  const auto format = static_cast<eDMAPixelFormat>(
      q6isp::core_cmd::DmaFormatOf(static_cast<uint32_t>(replayRawFormat_ >> 16 & 0xFF)));
  sifInputDma_->Config(frameInfo_.width, frameInfo_.height, format,
                       static_cast<uint32_t>(replayRawFormat_ >> 32 & 0xF), 0);
  const uint64_t base =
      hal::BusAddressOf(reprocessRaw_->DataGet().data()).value_or(hal::BusAddress{}).value();
  sifInputDma_->DMAConfig(base, reprocessRaw_->PlaneGet().stride, 0, 0);
  sifInputDma_->Enable(true);
  return 0;
}

int CImageCaptureCore::RawImageProcessSizeSetup() {
  const sCImageSensorConfig* const config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (config == nullptr) return -1;
  (void)SetOutputSize(config, config->width, config->height);
  lineState_.crop = {0, 0, config->width, config->height};
  reprocessWindows_.output = cropWindow_;
  return 0;
}

int CImageCaptureCore::RawInputTrigger() {
  if (CConfigDrv::instance == nullptr || replayInputSource_ < 0) return -1;
  const auto source = static_cast<eDataSource>(replayInputSource_);
  const eRegisterBank bank = ReprocessBaseBank();
  return CConfigDrv::instance->SourceGo(source, bank, kNoSecondBank) != 0 ? 0 : -1;
}

int CImageCaptureCore::RawProcessingDone() {
  if (CConfigDrv::instance == nullptr || replayInputSource_ < 0) return -1;
  const auto source = static_cast<eDataSource>(replayInputSource_);
  const eRegisterBank bank = ReprocessBaseBank();
  CConfigDrv::instance->DataDestinationConfig(source, q6isp::wire::kDestinationNone, bank);
  return CConfigDrv::instance->SourceGo(source, bank, kNoSecondBank) != 0 ? 0 : -1;
}

uint8_t CImageCaptureCore::ReprocessBaseBank() const {
  const bool memorySource = replayInputSource_ == 5 || replayInputSource_ == 6;
  return !memorySource && sifIndex_ != 0 ? 1 : 0;
}

void CImageCaptureCore::ReprocessWindowsFromRecord(const HostRecord& record) {
  // The record's input section: the raw crop, the second size after it, the processing window.
  reprocessWindows_.rawCrop = RectAt(record, kSensorCrop);
  reprocessWindows_.secondSize = record.U32(kSectionInput, kSecondSize);
  reprocessWindows_.processing = RectAt(record, kCropRectangle);
  reprocessWindows_.output = cropWindow_;
  lineState_.crop = reprocessWindows_.rawCrop;
}
