// The classic capture filter's host metadata: the directory of a channel's initialisation, the
// header of every buffer the frame path takes, and the once-a-frame fill from what the filter and
// its devices report.
#include <bit>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/environment.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr float kNoMeasurement = -1000.0f;
/// Boot argument 1: the front-end statistics travel in section 11 when it is not 0.
constexpr size_t kBootArgStatistics = 1;
/// The sensor kinds of the infrared sensors that work with a projector.
constexpr uint32_t kProjectorSensorKinds[2] = {1, 2};
constexpr unsigned kLensDebugSection = 12;
constexpr uint32_t kDebugSplitPD = 1u << 1;       ///< Of the stream-debug word.
constexpr uint32_t kDebugHostMetaData = 1u << 4;  ///< Of the stream-debug word.
/// Bytes of the sensor's module information that the frame section reports.
constexpr size_t kModuleWord14 = 14, kModuleWord6 = 6, kModuleBytes54 = 54, kModuleWord46 = 46,
                 kModuleWord48 = 48, kModuleWord64 = 64;

}  // namespace

void CImageCaptureQ3::HostMetadataSectionInit() {
  sHostDirectoryStart start;
  // Section 33 is on whenever the camera's power supply exists.
  powerSupplyPresent_ = CPowerSupply::instance != nullptr;
  start.powerSupply = powerSupplyPresent_;
  uint32_t bootArg = 0;
  if (CEnvironment::instance != nullptr &&
      CEnvironment::instance->BootArg(kBootArgStatistics, &bootArg) == 0 && bootArg != 0) {
    start.statisticsSize = MaxStatSizeGet();
  }
  const uint32_t kind = SensorInfoRecordGet().sensorKind;
  const bool projectorSensor = kind == kProjectorSensorKinds[0] || kind == kProjectorSensorKinds[1];
  start.projector = (projectorSensor && strobe_ != nullptr) || ReplayActive();
  hostMetaLayout_ = q6isp::capture::HostMetadataSectionInit(start);
  if (start.powerSupply) {
    powerStore_.selector = 0;
    for (float& value : powerStore_.values) value = kNoMeasurement;
  }
  hostMetaSize_ = hostMetaLayout_.BufferSize();
  hostMetaInitialised_ = 1;
}

bool CImageCaptureQ3::HostMetaSectionEnable(unsigned section, bool on) {
  if (!hostMetaLayout_.Enable(section, on)) return false;
  hostMetaSize_ = hostMetaLayout_.BufferSize();
  return true;
}

void CImageCaptureQ3::HostMetaBufferPrepare(CBuffer* buffer) {
  buffer->PayloadSet(buffer->PlaneGet().size);
  HostMetaDataBufferInit(buffer->DataGet(), hostMetaLayout_, sensor_ != nullptr);
  if (hostMetaLayout_.Enabled(q6isp::wire::kSectionProjector)) projector.ProjectorMetaUpdate(true);
}

sHostFrameSource CImageCaptureQ3::HostSourceGather(const q6isp::sMetaData& record) {
  sHostFrameSource in;
  const uint32_t mode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  in.chipId = static_cast<uint16_t>(ChipIDGet());
  in.timestamp = record.head.timestamp.get();
  in.frameCounter = frameTimes_.frameStartCount;
  in.sensor = sensor_ != nullptr;
  in.live = mode != 5 && mode != 6;
  in.replay = frame_.replay != 0;
  in.captureWidth = capture_.captureWidth;
  in.captureHeight = capture_.captureHeight;
  in.binningMark = frame_.binningMark;
  in.streamWord = capture_.streamWord;
  in.pipelineWord = capture_.pipelineWord;
  in.configurationIndex = static_cast<uint8_t>(capture_.configIndex);
  in.lastStartConfiguration = static_cast<uint32_t>(capture_.lastStartConfigIndex);
  in.highFpsAF = highFpsAf_;
  in.rawStride = frame_.rawStride;
  in.fwVersion = fwVersion;
  in.fwLinkedTime = fwLinkedTime;
  in.fwToolChain = fwToolChain;
  in.fwRepositories = fwRepositories;
  in.setfileVersion[0] = setfileMainVersion[position_ % kPositionCount];
  in.setfileVersion[1] = setfileSubVersion[position_ % kPositionCount];
  in.timestampFrequency = IspTimestampFrequency();
  in.quadraRequestState = frame_.quadraRequestState;
  in.cameraPosition = static_cast<uint8_t>(position_);
  in.torchSection = hostMetaLayout_.Enabled(13);
  in.torchOn = torchOnTime_;
  in.torchOff = torchOffTime_;
  in.frameTag = frame_.frameTag;
  in.focusActuator = focus_ != nullptr;
  in.previewScaler = previewScaler_;
  in.ntcEnabled = strobeNtcEnable_;
  in.flashPending = flashRequested_ != 0;
  in.lastReachedFocusId = frame_.lastReachedFocusId;
  in.frameRateTransition = frameRateTransition_;
  in.imageOrientation = commandSettings_.imageOrientation;
  in.perChannelBlackLevel = blackLevel_.PerChannelDynamic() ? 1 : 0;
  in.logicalPositionFlag = properties_.logicalFocusPosition != 0;
  in.property509 = static_cast<uint8_t>(projector.FillerCount() + 1);
  in.windows.fsclOutputWidth = capture_.fsclScaledWidth;
  in.windows.fsclOutputHeight = capture_.fsclScaledHeight;
  in.windows.fsclCrop = capture_.fsclCrop;
  in.windows.processingInput = capture_.fullInputRegion;
  in.windows.sifCrop = capture_.sifCrop;
  in.windows.sideBySide = sbsEnable_ != 0;
  in.preFlashStart = preflashStartTime_;
  in.preFlashDone = preflashEndTime_;
  in.syncRing = {};
  in.calibrationPassThrough = calibrationPoint_.passThrough;
  in.calibrationX = calibrationPoint_.x;
  in.calibrationY = calibrationPoint_.y;
  if (held_.lensShading != nullptr) {
    in.lensShading = held_.lensShading->DataGet().first(held_.lensShading->PlaneGet().payload);
  }
  if (strobe_ != nullptr) StrobeReportGather(in.strobe);
  if (sensor_ == nullptr) return in;
  if (focus_ == nullptr || in.replay) {
    bool fixed = false;
    in.fixedFocalLength = sensor_->GetFixedPinHoleFocalLength(fixed);
    in.fixedFocus = fixed ? 1 : 0;
  }
  in.sifrRequest = capture_.sifrRequest;
  const sCImageSensorConfig* config = sensor_->ConfigGet(capture_.configIndex);
  const sCImageSensorConfig* config0 = sensor_->ConfigGet(0);
  sHostSensorReport& r = in.report;
  r.sensorId = sensor_->IDGet();
  r.focusActuatorId = focus_ != nullptr ? focus_->IDGet() : 0;
  r.strobeId = strobe_ != nullptr ? strobe_->IDGet() : 0;
  r.lineTimeUs = sensor_->LineTimeGet();
  r.inverseBinningGain = static_cast<uint16_t>(sensor_->InverseBinningGainFactorGet());
  r.inverseBinningMode = static_cast<uint16_t>(sensor_->InverseBinningGainFlagGet() ? 2 : 1);
  r.temperature = frame_.sensorTemperature;
  r.hdrConfiguration = sensor_->IsHDRConfiguration(capture_.configIndex) != 0;
  r.sifrRatio = static_cast<uint16_t>(sensor_->SIFRRatioGet());
  ModuleReportGather(r);
  if (config != nullptr) {
    r.binning[0] = config->hBinning;
    r.binning[1] = config->vBinning;
    r.bitsPerPixel = RawPixelCountGet(config->pixelFormat);
    r.configBlackLevel = config->blackLevel;
    const bool nonQuadra = sensor_->IsNonQudraConfiguration(capture_.configIndex) != 0;
    r.configMode =
        SensorConfigMode(config->hBinning, config->vBinning,
                         static_cast<uint8_t>(r.inverseBinningMode), r.hdrConfiguration, nonQuadra);
  }
  if (config0 != nullptr) {
    r.fullWidth = config0->width;
    r.fullHeight = config0->height;
  }
  sensor_->ImageDataRegionGet(capture_.configIndex, &r.imageDataRegion);
  if (sensorModes_ != nullptr) {
    const sICSensorModeEntry& row = sensorModes_[r.configMode % kSensorModeCount];
    const sICSensorModeEntry& row0 = sensorModes_[0];
    uint32_t noise[4];
    uint32_t noise0[4];
    std::memcpy(noise, row.noiseModel, sizeof(noise));
    std::memcpy(noise0, row0.noiseModel, sizeof(noise0));
    // Words 0, 1, 3 and 2 of the noise model, then the two ISO words; a zero from row 0.
    const uint32_t words[6] = {noise[0], noise[1], noise[3], noise[2], row.iso[0], row.iso[1]};
    const uint32_t words0[6] = {noise0[0], noise0[1],   noise0[3],
                                noise0[2], row0.iso[0], row0.iso[1]};
    for (size_t i = 0; i < 6; ++i) r.characterisation[i] = words[i] != 0 ? words[i] : words0[i];
  }
  return in;
}

// The module words that the sensor driver reported at discovery, passed through as it gave them,
// and the horizontal scaler shift of the camera's tuning in the current configuration.
void CImageCaptureQ3::ModuleReportGather(sHostSensorReport& report) {
  const auto module = base::BytesOf(SensorInfoRecordGet().module);
  auto word = [&](size_t at) { return base::Load<Le<uint16_t>>(module, at)->get(); };
  report.moduleWord14 = word(kModuleWord14);
  report.moduleWord6 = word(kModuleWord6);
  std::memcpy(report.moduleBytes54.data(), module.data() + kModuleBytes54,
              report.moduleBytes54.size());
  report.moduleWord46 = word(kModuleWord46);
  report.moduleWord48 = word(kModuleWord48);
  report.moduleByte64 = word(kModuleWord64);
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(CameraChannelGet()) : nullptr;
  if (tuning != nullptr) {
    report.horizontalScalerShift =
        static_cast<uint8_t>(tuning->EnableFHS(static_cast<unsigned short>(capture_.configIndex)));
  }
}

void CImageCaptureQ3::StrobeReportGather(sHostStrobeReport& report) const {
  report.present = true;
  strobe_->StrobeCurrentGet(&report.current[0], &report.current[1]);
  report.preFlashCct = strobe_->PreFlashCCTEstimateGet();
  report.mainFlashCurrentLimit = strobe_->CurrentLimitGet(CStrobeDriver::kMainFlashLimit0);
  sPerModuleLEDCalibData calibration{};
  strobe_->GetLEDPerModuleCalibData(&calibration);
  report.ledCalibrationValid = calibration.valid != 0;
  for (size_t i = 0; i < 4; ++i) report.ledCalibration[i] = calibration.values[i];
  report.ntcStatus = static_cast<uint8_t>(strobe_->StrobeNTCStatusGet());
}

void CImageCaptureQ3::UpdateHostMetaData(CBuffer* hostMetadata) {
  if (currentMeta_ == nullptr) return;
  q6isp::sMetaData& record = *currentMeta_;
  if (hostMetadata != nullptr) {
    const uint32_t mode =
        static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
    if (sensor_ != nullptr && mode != 5 && mode != 6) {
      sensor_->SensorAgileMipiTrigger();
      // The frame section's temperature, also kept in the record behind its white-level gain.
      record.sensor.sensorTemperature = base::SaturateCast<int16_t>(frame_.sensorTemperature);
    }
    sHostFrameSource source = HostSourceGather(record);
    ServicesGather(source);
    auto bytes = hostMetadata->DataGet();
    HostMetaDataFill(bytes, hostMetaLayout_, record, source);
    ServiceSectionsFill(bytes);
    if ((projector.StreamDebug() & kDebugHostMetaData) != 0) {
      CLogger::Print("UpdateHostMetaData: %8.8f\n",
                     static_cast<double>(IspTimeCodeGet()) / IspTimestampFrequency());
    }
    SplitPDPrint(record);
    if (hostMetaLayout_.Enabled(13)) {
      torchOnTime_ = 0;
      torchOffTime_ = 0;
    }
  }
  sAECaptureBlock block = CaptureExposureOf(record);
  block.flashDuration = 0;
  CaptureExposureSet(record, block);
}

void CImageCaptureQ3::ServicesGather(sHostFrameSource& in) {
  if (CPowerSupply* power = CPowerSupply::instance;
      power != nullptr && hostMetaLayout_.Enabled(q6isp::wire::kSectionPowerMeasurements)) {
    sPowerSupplyMeasurements measured{.selector = powerStore_.selector};
    for (size_t i = 0; i < powerStore_.values.size(); ++i)
      measured.values[i] = powerStore_.values[i];
    in.powerMeasured = (power->MeasurementsReadGet(&measured) & 1) == 0;
    if (in.powerMeasured) {
      for (size_t i = 0; i < powerStore_.values.size(); ++i)
        powerStore_.values[i] = measured.values[i];
    }
    for (size_t i = 0; i < in.power.size(); ++i) in.power[i] = powerStore_.values[i];
  }
  if (CLensService* lens = CLensService::instance) {
    const auto position = static_cast<uint32_t>(position_);
    in.apsType2 = lens->GetApsType(position) == 2;
    if (in.apsType2) in.apsLogicalPosition = lens->GetLogicalOLPosFromDAC(position);
  }
}

void CImageCaptureQ3::ServiceSectionsFill(std::span<std::byte> buffer) {
  const auto header = base::Load<q6isp::wire::sCIspMetaDataShared>(buffer);
  if (!header) return;
  // Sections 12 and 23 are found through the buffer's own directory.
  const uint32_t lens = header->sectionOffset[kLensDebugSection].get();
  const uint32_t lensSize = kCaptureSectionSizes[kLensDebugSection];
  if (CLensService* service = CLensService::instance;
      service != nullptr && lens != 0 && base::Fits(lens, lensSize, buffer.size())) {
    service->GetLenServiceDebugInfo(buffer.data() + lens, lensSize,
                                    static_cast<uint32_t>(position_));
  }
  const uint32_t dma = header->sectionOffset[q6isp::wire::kSectionDMAConfig].get();
  if (sifOutputDma_ != nullptr && dma != 0) {
    sifOutputDma_->DMAConfigInfoGet(static_cast<uint32_t>(position_),
                                    reinterpret_cast<::sCIspMetaDataShared*>(buffer.data()));
  }
}

void CImageCaptureQ3::SplitPDPrint(const q6isp::sMetaData& record) const {
  const sMetaDataSplitPD& pd = record.splitPD;
  if ((projector.StreamDebug() & kDebugSplitPD) == 0 || pd.splitPDOn == 0 ||
      !hostMetaLayout_.Enabled(q6isp::wire::kSectionSplitPD)) {
    return;
  }
  CLogger::Print("%s SplitPD Host Meta[%d]: %s ROI {%d, %d, %d, %d}, RAW1%d stride %d, {%d %x}\n",
                 NameGet(), static_cast<int>(frameTimes_.frameStartCount), "ON",
                 static_cast<int>(pd.startX.get()), static_cast<int>(pd.startY.get()),
                 static_cast<int>(pd.offsetPitch[1].get()),
                 static_cast<int>(pd.offsetPitch[4].get()), pd.pattern.get() == 2 ? 2 : 0,
                 static_cast<int>(pd.offsetPitch[3].get()), static_cast<int>(pd.lineMask),
                 static_cast<unsigned>(pd.pixelCount.get()));
}

void CImageCaptureQ3::ComputeCameraCalData() {
  if (calibrationValid_ == 0 || sensor_ == nullptr) return;
  const auto* calibrated = sensor_->ConfigGet(calibration_.configurationIndex.get());
  const auto* current = sensor_->ConfigGet(capture_.configIndex);
  if (calibrated == nullptr || current == nullptr) return;
  const sCalibrationConfiguration from{.width = calibrated->width,
                                       .startColumn = calibrated->readoutX,
                                       .startRow = calibrated->readoutY};
  const sCalibrationConfiguration to{.width = current->width,
                                     .startColumn = current->readoutX,
                                     .startRow = current->readoutY,
                                     .binning = {current->hBinning, current->vBinning}};
  calibrationPoint_ = ComputeCameraCalPoint(
      calibration_.scale.get(), calibration_.passThrough.get(), calibration_.pointX.get(),
      calibration_.pointY.get(), calibration_.width.get(), from, to);
}
