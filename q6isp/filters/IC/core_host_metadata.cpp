// The core filter's part of each frame's host metadata: the section table it lays out at
// initialisation, and the fill of its fields at every frame start. The writers of the sections
// are the capture lines' one implementation (host_metadata_fill.h); this file gathers what they
// take from the core filter, its record and its devices.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_fill.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

using q6isp::sMetaData;
using q6isp::capture::sHostFrameSource;
namespace mode = q6isp::core::streaming_mode;

namespace {
/// Boot argument 1: the front-end statistics travel in section 11 when it is not 0.
constexpr size_t kBootArgStatistics = 1;
/// The power-measurement block: 0.0, then seven values not measured yet.
constexpr float kNotMeasured = -1000.0F;
/// The per-mode table's rows.
constexpr size_t kModeRows = 13;
/// The exposure-result mode words that enable the projector section with a strobe.
constexpr uint32_t kProjectorResultModes[2] = {1, 2};
}  // namespace

void CImageCaptureCore::HostMetadataSectionInit() {
  uint32_t statistics = 0;
  uint32_t bootArg = 0;
  if (CEnvironment::instance != nullptr &&
      CEnvironment::instance->BootArg(kBootArgStatistics, &bootArg) == 0 && bootArg != 0) {
    statistics = MaxStatSizeGet();
  }
  const uint32_t resultMode = exposureResultMode_;
  const bool projector = (strobe_ != nullptr && (resultMode == kProjectorResultModes[0] ||
                                                 resultMode == kProjectorResultModes[1])) ||
                         ReplayActive();
  const bool power = CPowerSupply::instance != nullptr;
  // The section sizes are the section types' (the host metadata's table), laid out from byte 268.
  hostMetaLayout_ = q6isp::HostMetaDataLayout::Initial(
      {.statisticsSize = statistics, .projector = projector, .powerSupply = power});
  if (power) {
    powerMeasurements_.fill(kNotMeasured);
    powerMeasurements_[0] = 0.0F;
  }
}

bool CImageCaptureCore::HostMetaSectionEnable(unsigned section, bool on) {
  return hostMetaLayout_.Enable(section, on);
}

void* CImageCaptureCore::MetaDataOffsetGet(const void* base, unsigned long section) const {
  auto* bytes = static_cast<std::byte*>(const_cast<void*>(base));
  return bytes + hostMetaLayout_.Offset(static_cast<unsigned>(section));
}

void CImageCaptureCore::UpdateHostMetaData(CBuffer* hostMetadata) {
  if (hostMetadata != nullptr && currentMeta_ != nullptr) {
    sMetaData& record = *currentMeta_;
    sHostFrameSource source = HostSourceGather(record);
    PowerGather(source);
    q6isp::capture::HostMetaDataFill(hostMetadata->DataGet(), hostMetaLayout_, record, source);
    BracketLog(record, source);
    // Section 21's version word goes into the second buffer too.
    if (held_.secondHostMetadata != nullptr &&
        hostMetaLayout_.Enabled(q6isp::wire::kSectionMotionSamples)) {
      const auto second = held_.secondHostMetadata->DataGet();
      const uint32_t offset = hostMetaLayout_.Offset(q6isp::wire::kSectionMotionSamples);
      (void)base::Store(second, base::Le<uint16_t>{1}, offset);
    }
    // Section 23: the DMA output driver's configuration.
    const auto header = base::Load<q6isp::wire::sCIspMetaDataShared>(hostMetadata->DataGet());
    if (sifOutputDma_ != nullptr && header &&
        header->sectionOffset[q6isp::wire::kSectionDMAConfig].get() != 0) {
      sifOutputDma_->DMAConfigInfoGet(
          static_cast<uint32_t>(channel_),
          reinterpret_cast<::sCIspMetaDataShared*>(hostMetadata->DataGet().data()));
    }
  }
  // Step 17, also without a buffer.
  if (currentMeta_ != nullptr) {
    q6isp::core::sCoreFrameFlags flags = q6isp::core::CoreFlagsOf(*currentMeta_);
    flags.bracketLog = 0;
    q6isp::core::CoreFlagsSet(*currentMeta_, flags);
  }
}

// A frame of a bracket or flash sequence is logged with the exposure section's bracket words.
void CImageCaptureCore::BracketLog(const sMetaData& record, const sHostFrameSource& in) const {
  if (!in.live || !hostMetaLayout_.Enabled(q6isp::wire::kSectionAE)) return;
  const q6isp::capture::sAECaptureBlock block = q6isp::capture::CaptureExposureOf(record);
  if (block.sequenceActive == 0 && block.flashFieldD == 0) return;
  const q6isp::sAEMetaData ae = q6isp::AERecordOf(record.exposure);
  const bool active = ae.strobeType != 0 && block.strobeWordE.get() != 0xFFFF'FFFF;
  CLogger::Print("BKTLOG:ch %zu:# %u, bkt (%d, %d, %d, %d, %d), fps %.2f, sifrSkipRatio %d\n",
                 static_cast<size_t>(channel_), static_cast<unsigned>(in.frameCounter),
                 static_cast<int>(block.sequenceActive), static_cast<int>(block.flashFieldD),
                 static_cast<int>(block.strobeWordE.get()), static_cast<int>(ae.strobeType),
                 active ? 1 : 0, static_cast<double>(record.head.frameRate.get()) / 256.0,
                 sensor_ != nullptr ? sensor_->SifrSkipRatioGet() : 0);
}

sHostFrameSource CImageCaptureCore::HostSourceGather(const sMetaData& record) const {
  sHostFrameSource in;
  in.chipId = static_cast<uint16_t>(ChipIDGet());
  in.timestamp = frameTimes_.frameStartTime;
  in.frameCounter = frameTimes_.frameStartCount;
  in.sensor = sensor_ != nullptr;
  in.live = streamingMode_ != mode::kReprocess5 && streamingMode_ != mode::kReprocess6;
  in.replay = ReplayActive();
  in.captureWidth = outputWidth_;
  in.captureHeight = outputHeight_;
  in.streamWord = captureModeWord_;
  in.pipelineWord = captureConfigWord_;
  in.configurationIndex = static_cast<uint8_t>(configIndex_);
  in.lastStartConfiguration = configIndex_;
  in.fwVersion = fwVersion;
  in.fwLinkedTime = fwLinkedTime;
  in.fwToolChain = fwToolChain;
  in.fwRepositories = fwRepositories;
  in.setfileVersion[0] = setfileMainVersion[channel_];
  in.setfileVersion[1] = setfileSubVersion[channel_];
  in.timestampFrequency = IspTimestampFrequency();
  in.cameraPosition = static_cast<uint8_t>(channel_);
  // Section 0 +504: the group's frame-sync word (frame counter, go count, synchronised bit).
  in.frameTag = sync_.frameSyncWord;
  in.focusActuator = focus_ != nullptr;
  in.property509 = static_cast<uint8_t>(frameSkippingInterval);
  in.perChannelBlackLevel = dynamicBlackLevel_;
  in.sifrRequest = q6isp::core::CoreFlagsOf(record).sifrFrame;
  if (held_.lensShading != nullptr) {
    in.lensShading = held_.lensShading->DataGet().first(held_.lensShading->PlaneGet().payload);
  }
  if (focus_ == nullptr && sensor_ != nullptr && !in.replay) {
    bool fixed = false;
    in.fixedFocalLength = sensor_->GetFixedPinHoleFocalLength(fixed);
    in.fixedFocus = fixed ? 1 : 0;
  }
  if (sensor_ == nullptr) return in;
  SensorReportGather(in.report);
  if (strobe_ != nullptr) {
    in.strobe.present = true;
    strobe_->StrobeCurrentGet(&in.strobe.current[0], &in.strobe.current[1]);
    in.strobe.preFlashCct = strobe_->PreFlashCCTEstimateGet();
  }
  return in;
}

void CImageCaptureCore::SensorReportGather(q6isp::capture::sHostSensorReport& r) const {
  const sCImageSensorConfig* const config = sensor_->ConfigGet(configIndex_);
  const sCImageSensorConfig* const config0 = sensor_->ConfigGet(0);
  r.sensorId = sensor_->IDGet();
  r.focusActuatorId = focus_ != nullptr ? focus_->IDGet() : 0;
  r.strobeId = strobe_ != nullptr ? strobe_->IDGet() : 0;
  r.lineTimeUs = sensor_->LineTimeGet();
  r.inverseBinningGain = static_cast<uint16_t>(sensor_->InverseBinningGainFactorGet());
  r.inverseBinningMode = static_cast<uint16_t>(sensor_->InverseBinningGainFlagGet() ? 2 : 1);
  r.temperature = sensorTemperature_;
  r.hdrConfiguration = sensor_->IsHDRConfiguration(configIndex_) != 0;
  r.sifrRatio = static_cast<uint16_t>(sensor_->SIFRRatioGet());
  if (config != nullptr) {
    r.binning[0] = config->hBinning;
    r.binning[1] = config->vBinning;
    r.bitsPerPixel = RawPixelCountGet(config->pixelFormat);
    r.configBlackLevel = config->blackLevel;
    r.configMode = q6isp::capture::SensorConfigMode(
        config->hBinning, config->vBinning, static_cast<uint8_t>(r.inverseBinningMode),
        r.hdrConfiguration, sensor_->IsNonQudraConfiguration(configIndex_) != 0);
  }
  if (config0 != nullptr) {
    r.fullWidth = config0->width;
    r.fullHeight = config0->height;
  }
  sensor_->ImageDataRegionGet(configIndex_, &r.imageDataRegion);
  // The six timing words of the mode from the per-mode table; a zero from its first row.
  if (auxTable_ != nullptr) {
    const q6isp::capture::sICSensorModeEntry& row = auxTable_[r.configMode % kModeRows];
    const q6isp::capture::sICSensorModeEntry& row0 = auxTable_[0];
    uint32_t words[6];
    uint32_t words0[6];
    std::memcpy(words, &row, sizeof(words));
    std::memcpy(words0, &row0, sizeof(words0));
    for (size_t i = 0; i < 6; ++i) r.characterisation[i] = words[i] != 0 ? words[i] : words0[i];
  }
}

// Section 33: the power-supply driver fills the eight-float block; bit 0 of its answer marks a
// failed measurement.
void CImageCaptureCore::PowerGather(sHostFrameSource& in) {
  CPowerSupply* const power = CPowerSupply::instance;
  if (power == nullptr || !hostMetaLayout_.Enabled(q6isp::wire::kSectionPowerMeasurements)) return;
  sPowerSupplyMeasurements measured{};
  std::copy(powerMeasurements_.begin(), powerMeasurements_.end(), measured.values);
  in.powerMeasured = (power->MeasurementsReadGet(&measured) & 1) == 0;
  if (in.powerMeasured) {
    std::copy(std::begin(measured.values), std::end(measured.values), powerMeasurements_.begin());
  }
  std::copy(powerMeasurements_.begin(), powerMeasurements_.end(), in.power.begin());
}
