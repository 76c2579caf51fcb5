// The core capture filter's capture preparation: the reset to configuration 0, the programming of
// the sensor interface and its output DMA for the configured size, and the start sequence that
// configures the sensor, its link, the frame rate, the first exposure and gains, the second
// readout and the black level. The sequence runs on the filter's task, or in "Capture_start"
// when the filter starts asynchronously; then the filter's task keeps serving its events and the
// capture-start-done event finishes the command.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_timing.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/ic_manual_exposure.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

using namespace q6isp;
using namespace q6isp::capture;
namespace mode = q6isp::core_cmd::capture_mode;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";
constexpr uint32_t kInterfaceMipi = 0;
constexpr uint32_t kInterfaceLpdp = 1;
constexpr uint32_t kCaptureStartDone = 2;
constexpr uint32_t kResetConfiguration = 14;
constexpr uint16_t kUnity = 256;
// Marks a 32-bit manual or initial setting as not given; the 16-bit gains use 0xFFFF for the same
// purpose.
constexpr uint32_t kNone = 0xFFFF'FFFF;
/// The readout time of the second readout: 7.8 ms from 59 frames a second on, else 16.086 ms.
constexpr uint32_t kSifrFastRate = 59;
/// The lens controller's start message: seven buffers, the record second.
constexpr size_t kLensControllerBuffers = 7;
constexpr size_t kTofPoolPort = 0;

// Keeps the low half and does not saturate: 65,536 becomes 0.
uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value); }

}  // namespace

// Returns the filter to configuration 0 and takes the sensor size and pixel format from it.
// Without a sensor or that configuration the earlier size and format stay, and the processing
// window is then initialised from them.
void CImageCaptureCore::CaptureDataReset() {
  // Step 1.
  configIndex_ = 0;
  start_.selectorA = -1;
  start_.selectorB = -1;
  // A placeholder: StartFrameRate replaces it at the next start that has a sensor and a
  // configuration.
  frameRate_ = 1;
  if (sensorInterface_ != nullptr) (void)sensorInterface_->Reset();
  // Step 2.
  uint32_t rawOrder = 0;
  if (sensor_ != nullptr) {
    if (const sCImageSensorConfig* config = sensor_->ConfigGet(0)) {
      start_.sensorWidth = config->width;
      start_.sensorHeight = config->height;
      start_.pixelFormat = static_cast<uint32_t>(config->pixelFormat);
    }
  }
  // The colour order survives the reset. It enters the mode word twice, once converted to the
  // first-pixel form and once as it stands.
  rawOrder = start_.rawColourOrder;
  // Step 3.
  start_.configuredFrameRate = 0;
  captureConfigWord_ = kResetConfiguration;
  // Built from zero, so a field not set below, such as the compression that CaptureDataConfig
  // reads, falls back to 0.
  uint64_t word = 0;
  word = mode::kColourOrder.with(word,
                                 BayerFirstPixelConvert(static_cast<eFEFirstPixelType>(rawOrder)));
  word = mode::kStreamingMode.with(word, core::streaming_mode::kDma);
  word = mode::kPixelFormat.with(word, 3);
  word = mode::kRawColourOrder.with(word, rawOrder);
  word = mode::kPacking.with(word, 1);
  word = mode::kStreamFlag.with(word, 1);
  captureModeWord_ = word;
  windows_.sensorCrop = {};
  start_.digitalOffset[0] = 0;
  start_.digitalOffset[1] = 0;
  windows_.ispInputCrop = {};
  windows_.ispInputSize = {};
  // Step 4.
  InitProcWindow(start_.sensorWidth, start_.sensorHeight);
  hdrSelector_ = 1;
}

// Programs the output DMA and the sensor interface purely from stored state: output size, mode
// word, crop and sifrActive_. StartGeometry therefore settles these before it calls here. A
// missing DMA or interface is skipped and the result is still 0.
int CImageCaptureCore::CaptureDataConfig() {
  const uint32_t width = outputWidth_;
  const uint32_t height = outputHeight_;
  const uint64_t word = captureModeWord_;
  const auto format = static_cast<eDMAPixelFormat>(
      core_cmd::DmaFormatOf(static_cast<uint32_t>(mode::kPixelFormat.in(word))));
  const auto pack = static_cast<eFEPixelPackType>(mode::kPacking.in(word));
  const auto compression = static_cast<eDMACompandExpandType>(mode::kCompression.in(word));
  const bool sifr = sifrActive_ != 0;
  // Step 1: with the second readout, plane 1 and then plane 0, each half the height.
  if (CDMADrv* dma = sifOutputDma_) {
    // A height of 1080 gives two planes of 540 with the second readout, or one of 1080 without it.
    const uint32_t planeHeight = sifr ? height / 2 : height;
    const int planes = sifr ? 2 : 1;
    // Counting down leaves register bank 0 selected when the loop ends. Without the second readout
    // no bank is selected here.
    for (int plane = planes - 1; plane >= 0; --plane) {
      if (sifr) dma->RegisterBankSelect(plane == 1 ? kRegisterBank1 : kRegisterBank0);
      dma->RegionSet(0, 0, width, planeHeight);
      dma->Config(width, planeHeight, format, pack, compression);
    }
  }
  // Step 2.
  if (CSensorInterface* sif = sensorInterface_) {
    const unsigned shift = sifr ? 1 : 0;
    const wire::sBTRect& crop = windows_.ispInputCrop;
    const auto x0 = Low16(static_cast<uint32_t>(crop.x.get()));
    const auto y0 = Low16(static_cast<uint32_t>(crop.y.get()));
    sif->Config(start_.sensorWidth, start_.sensorHeight,
                static_cast<eFEPixelFormat>(start_.pixelFormat));
    sif->ConfigFEPSrcSize(Low16(width), Low16(height >> shift));
    // The last two arguments are end positions, not sizes: x 16 with width 1920 gives a right edge
    // of 1936.
    sif->Crop(x0, y0, Low16(x0 + crop.width.get()), Low16((y0 + crop.height.get()) >> shift));
  }
  return 0;
}

// In asynchronous mode 0 means only that the task was started, not that the capture is prepared.
// If the task can't be started, the sequence runs here and has finished on return.
int CImageCaptureCore::CaptureDataStart(unsigned int argument, bool restart) {
  if (asyncStart_ == 0) return CaptureDataStartExecute(argument, restart);
  if (!CaptureStartTaskSpawn(argument, restart)) return CaptureDataStartExecute(argument, restart);
  return 0;
}

// Runs the whole sequence in a fixed order, because later steps read what earlier ones leave in
// start_, frameRate_ and the current metadata. Steps that need a sensor or configuration are
// skipped when it is absent, and the result is 0 in each case. With restart set, StartGeometry is
// left out and the geometry of the earlier start stands.
int CImageCaptureCore::CaptureDataStartExecute(unsigned int argument, bool restart) {
  // Step 1.
  pause_.startTime = 0;
  pause_.minimum = core::sCoreStreamPause::kNoMinimum;
  pause_.lengths = {};
  KTraceMarker(KTRACE_EVENT_CaptureDataStartExecute);
  // Step 2.
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  // Step 3.
  if (!restart) StartGeometry();
  // Steps 4 to 7.
  KTraceMarker(KTRACE_EVENT_INIT_SENSOR);
  if (sensor_ != nullptr) {
    sensor_->InputClockSet(SensorInputClockGet(sifIndex_));
    // nvmLoadDone limits the load to one: later starts skip it for as long as that flag stays set.
    if (start_.nvmLoadRequest != 0 && start_.nvmLoadDone == 0) {
      sensor_->NVMDataLoadFromSensor(0, start_.nvmOffset);
      start_.nvmLoadDone = 1;
    }
    StartSensorConfiguration();
  }
  // Steps 8 to 10.
  StartTimeOfFlight();
  if (sensor_ != nullptr && config != nullptr) StartReceiver(argument);
  StartFocus();
  // Step 11.
  start_.lastStartedConfig = static_cast<int32_t>(configIndex_);
  start_.hostMetadataConfig = configIndex_;
  if (sensor_ != nullptr) sensor_->OutputSizeSet(start_.sensorWidth, start_.sensorHeight);
  // Steps 12 to 16.
  if (sensor_ != nullptr && config != nullptr) {
    // The order matters: StartFrameRate leaves frameRate_, StartFirstExposure writes exposure and
    // gains to the metadata, and StartSifrDefaults derives the second readout from both.
    StartFrameRate(*config);
    StartMipiLink(*config, argument);
    StartFirstExposure(*config);
    StartSifrDefaults(*config);
  }
  // Step 17.
  counters_.lastAEUpdateRequest = 0;
  counters_.lastAEUpdateCounter = 0;
  counters_.missedArmCount = 0;
  // A raw buffer still held from earlier is given back before the new stream. Clearing the pointer
  // prevents a second release of the same reference.
  if (held_.leftoverRaw != nullptr) {
    held_.leftoverRaw->Release();
    held_.leftoverRaw = nullptr;
  }
  StartSensorInterface();
  // Step 18.
  if (config != nullptr) StartBlackLevel(*config);
  // Step 19.
  std::memset(start_.streamFlags, 0, sizeof(start_.streamFlags));
  // Both states are set after the last preparation step, so neither reports done while hardware is
  // still being programmed.
  start_.captureTaskState = kCaptureStartDone;
  captureStartState_ = kCaptureStartDone;
  KTraceMarker(KTRACE_EVENT_CaptureDataStartExecuteDone);
  return 0;
}

// The output size comes first, then sifrActive_ and the sensor crop, and only then
// CaptureDataConfig, which splits height and planes by sifrActive_. Deciding sifrActive_ later
// would program the DMA for the previous layout.
void CImageCaptureCore::StartGeometry() {
  SetOutputSize(sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr,
                start_.requestedWidth, start_.requestedHeight);
  const bool sifrOn = sensor_ != nullptr && sensor_->IsSifrOnGet(configIndex_) != 0;
  if (sifrOn) {
    sensor_->ImageDataRegionGet(configIndex_, &windows_.sensorCrop);
    // A configuration with a second readout only makes it possible; sifrRequest_ decides whether
    // it is active. The crop comes from the sensor's image region in either case.
    sifrActive_ = sifrRequest_;
    start_.sifrInUse = 1;
  } else {
    sifrActive_ = 0;
    windows_.sensorCrop = {0, 0, outputWidth_, outputHeight_};
  }
  // Dual-bank writing has to agree with the two banks that CaptureDataConfig fills when the second
  // readout is active.
  if (sensorInterface_ != nullptr) sensorInterface_->EnableFEPDualBankWr(sifrActive_ != 0);
  start_.digitalOffset[0] = 0;
  start_.digitalOffset[1] = 0;
  start_.secondCrop[0] = Low16(windows_.sensorCrop.width.get());
  start_.secondCrop[1] = Low16(windows_.sensorCrop.height.get());
  (void)CaptureDataConfig();
  // The callback is registered with this as its context, so the filter has to outlive the
  // registration.
  if (bus_ != nullptr) bus_->RegisterVBlankMargin(&CImageCaptureCore::GetVBlankMargin, this);
  projector.TestMiscUpdate(true);
  projector.ProjectorStart();
}

// Needs a sensor; the caller checks. The test pattern and custom settings are written even when
// the configuration itself is retained.
void CImageCaptureCore::StartSensorConfiguration() {
  // Step 6: the configuration, unless a warm start keeps the one the sensor has.
  const bool retained = plain_.warmStartup != 0 && start_.sensorWarmStart != 0 &&
                        static_cast<int32_t>(configIndex_) == start_.lastStartedConfig;
  // lastStartedConfig still names the previous start here, since CaptureDataStartExecute updates
  // it only after this call. With both warm flags set, index 3 after 3 skips ConfigSet, while
  // index 4 after 3 programs it.
  if (!retained) {
    sensor_->ConfigSet(configIndex_);
    if (currentMeta_ != nullptr) {
      currentMeta_->linearisation.hdrConfiguration =
          static_cast<uint8_t>(sensor_->IsHDRConfiguration(configIndex_));
    }
  }
  // Step 7.
  if (start_.testPattern == -1) {
    // -1 stands for no pattern. Switching it off explicitly also clears a pattern left on a sensor
    // whose configuration was retained.
    sensor_->TestPatternSet(0, false);
  } else {
    sensor_->TestPatternSet(static_cast<unsigned>(start_.testPattern), true);
  }
  // Comes after ConfigSet so that the custom settings are applied on top of the configuration.
  sensor_->CustomSettingsProgram();
}

void CImageCaptureCore::StartTimeOfFlight() {
  // Step 8: a buffer of pool port 0 is taken once and given back when the sequence asks; then
  // the sequence's preload frames and first frames are written to the sensor for the stream.
  if (tofSensor_ == nullptr || !TofFrameSeqActiveGet()) return;
  if (CBufferPool* pool = PoolGet(kTofPoolPort)) {
    // kNoWait keeps an empty pool from stalling the start; the step then goes on without a buffer.
    if (CBuffer* buffer = pool->Get(os::kNoWait)) buffer->Release();
  }
  (void)TofFrameSeqConfigureHW();
}

// Prepares the receiver that matches the sensor's link, once the sensor has its configuration. The
// MIPI branch sets only format and size; StartMipiLink adds lanes and PHY and switches it on after
// the frame rate is set. The LPDP branch trains the link here, except during replay. Any other
// interface type does nothing.
void CImageCaptureCore::StartReceiver(unsigned int /*argument*/) {
  // Step 9.
  const uint32_t kind = sensor_->InterfaceType();
  if (kind == kInterfaceMipi && mipi_ != nullptr) {
    (void)mipi_->Reset();
    mipi_->InterruptEnable(static_cast<eCSI2IntSrc>(0));
    mipi_->DataFormatSet(static_cast<eFEPixelFormat>(start_.pixelFormat));
    mipi_->ResolSet(start_.sensorWidth, start_.sensorHeight);
    // Called after format and resolution, so the update covers both.
    mipi_->ShadowRegistersUpdate();
  } else if (kind == kInterfaceLpdp && lpdp_ != nullptr && !ReplayActive()) {
    CLogger::Print("%s: sensW: %d, sensH: %d\n", NameGet(), start_.sensorWidth,
                   start_.sensorHeight);
    lpdp_->ResolSet(start_.sensorWidth, start_.sensorHeight);
    (void)sensor_->LpdpFreqGet(0);
    const auto channel = static_cast<int>(channel_);
    lpdp_->LinkTraining(channel, static_cast<uint16_t>(configIndex_),
                        sensor_->GetLPDPChannelAssignment(channel));
    (void)sensor_->LpdpLinkTraining();
    lpdp_->EqualizationWorkaround();
  }
}

void CImageCaptureCore::StartFocus() {
  // Step 10: the lens controller learns the record of the first frame.
  if (focus_ == nullptr) return;
  CPipe* pipe = OutputPipeGet(core::core_output::kLensController);
  if (pipe == nullptr) return;
  CBuffer* buffers[kLensControllerBuffers] = {};
  // Only the second slot is filled; the other six stay null.
  buffers[1] = held_.metadata;
  // A full pipe must not hold up the capture: the post does not wait, and a failure is logged
  // while the start continues.
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait) != 0) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "%s: LensController focus start failed\n", NameGet());
  }
}

// Picks one source for the rate, in this order: a pending manual request, the configured rate, the
// initial rate, and finally the rate that follows from the sensor's present frame length. Needs a
// sensor.
void CImageCaptureCore::StartFrameRate(const sCImageSensorConfig& config) {
  // Step 12, the first rule that applies.
  const uint32_t maximum = config.maxFrameRate;
  // Rates are 8.8 fixed point and are capped before they reach the sensor: a request of 15,360 (60
  // frames a second) against a maximum of 7,680 sends 7,680.
  const auto apply = [&](uint32_t rate) {
    return sensor_->FrameRateSet(static_cast<unsigned short>(std::min(rate, maximum)));
  };
  if (manual_.requestedFrameRate != 0) {
    frameRate_ = Low16(apply(manual_.requestedFrameRate));
    // The request is used once; the next start falls through to the other sources unless a new one
    // arrives.
    manual_.requestedFrameRate = 0;
  } else if (start_.configuredFrameRate != 0) {
    // The sensor's answer replaces the configured rate, so the next start begins from what the
    // sensor granted. CaptureDataReset clears it.
    start_.configuredFrameRate = apply(start_.configuredFrameRate);
    frameRate_ = Low16(start_.configuredFrameRate);
  } else if (manual_.initialFrameRate != 0) {
    (void)apply(manual_.initialFrameRate);
    frameRate_ = Low16(manual_.initialFrameRate);
  } else {
    // For example, 480 MHz with 3,200 lines of 5,000 clocks is 16,000,000 clocks a frame, which
    // gives 7,680, or 30 frames a second.
    frameRate_ = Low16(FrameRateOf(config.pixelClock, sensor_->TotalVSizeGet(), config.lineLength));
  }
}

void CImageCaptureCore::StartMipiLink(const sCImageSensorConfig& config, unsigned int argument) {
  // Step 13.
  if (sensor_->InterfaceType() != kInterfaceMipi || mipi_ == nullptr) return;
  const auto lanes = static_cast<eCSO2LaneCnt>(config.modeBytes[0]);
  mipi_->DataLaneCountSet(lanes);
  // The argument is an offset on the configuration's own virtual channel: base 1 with argument 1
  // selects 2.
  const auto virtualChannel = static_cast<uint8_t>(config.modeBytes[1] + argument);
  mipi_->DphyControl(true, lanes, virtualChannel, sensor_->MipiFreqGet(0));
  // Without a configurator, or without an entry for this channel, the polarity settings are left
  // alone.
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    if (const sChannelConnectivity* link = configurator->ConnectivitiesGet(channel_)) {
      mipi_->DphyPolarityControlData(static_cast<uint32_t>(link->linkWord));
      mipi_->DphyPolarityControlClock(link->linkFlag != 0);
    }
  }
  // Switched on last, when lane count, PHY and polarity are in place.
  mipi_->OnOff(true);
}

// Works on copies of the metadata's exposure record and capture block, then stores both at the
// end. Without metadata it starts from zeroed copies and still programs the sensor. Needs a
// sensor.
void CImageCaptureCore::StartFirstExposure(const sCImageSensorConfig& config) {
  sMetaData* record = currentMeta_;
  sAEMetaData ae = record != nullptr ? AERecordOf(record->exposure) : sAEMetaData{};
  sAECaptureBlock block = record != nullptr ? CaptureExposureOf(*record) : sAECaptureBlock{};
  // Step 14.
  uint32_t exposure = 0;
  // Stored values win over manual ones, and manual over initial. If the choice ends at 0, neither
  // the sensor's exposure nor the recorded one is changed.
  if (stored_.valid) {
    exposure = stored_.exposureUs;
  } else if (manual_.exposureUs != 0 && manual_.exposureUs != kNone) {
    exposure = manual_.exposureUs;
  } else if (manual_.initialExposure != kNone) {
    exposure = manual_.initialExposure;
  }
  // The strobe override applies only without stored values; with them the record keeps its strobe
  // type and projector mode.
  if (!stored_.valid) {
    ae.strobeType = strobeOverride_[0];
    if (record != nullptr) record->tail.projectorMode = ProjectorModeConvert(strobeOverride_[0]);
  }
  ae.sifrPresent = static_cast<uint8_t>(sensor_->IsSifrOnGet(configIndex_));
  if (exposure != 0) {
    // The cap is applied in microseconds before the conversion, so the record's microseconds and
    // clocks describe the same exposure. At 480 MHz, 10,000 µs is 4,800,000 clocks.
    exposure = std::min(exposure, GetMaxExposure(configIndex_));
    block.exposureUs = exposure;
    ae.exposure = static_cast<uint32_t>(ExposureClocks(config.pixelClock, exposure));
    (void)sensor_->ExposureUpdate(ae.exposure);
  }
  // Step 15.
  bool gains = false;
  if (stored_.valid) {
    block.sensorDigitalGain = stored_.sensorDigitalGain;
    ae.digitalGain = stored_.ispGain;
    block.compensationGain = stored_.compensationGain;
    block.hdrSecondary = stored_.hdrSecondary;
    // The stored gain, scaled so that a capped exposure keeps the stored brightness.
    const uint64_t scaled =
        base::DivideOrZero(uint64_t{stored_.analogGain} * stored_.exposureUs, uint64_t{exposure});
    // A stored gain of 512 at 30,000 µs, capped to 20,000 µs, becomes 768. Results beyond 16 bits
    // saturate instead of wrapping.
    ae.analogGain = base::SaturateCast<uint16_t>(scaled);
    gains = true;
  } else if (manual_.analogGain != 0 && manual_.analogGain != 0xFFFF) {
    ae.analogGain = manual_.analogGain;
    const uint16_t sensorDigital = static_cast<uint16_t>(manual_.analogAndSensorGain >> 16);
    // 0 and 0xFFFF both mean that the gain was not given, and 256 is used in its place. The sensor
    // digital gain comes from the upper half of the combined word.
    ae.digitalGain = manual_.ispGain != 0 && manual_.ispGain != 0xFFFF ? manual_.ispGain : kUnity;
    block.sensorDigitalGain =
        sensorDigital != 0 && sensorDigital != 0xFFFF ? sensorDigital : kUnity;
    // The manual gains are used once: marking them as not given stops a later start from applying
    // them again.
    manual_.analogGain = 0xFFFF;
    manual_.ispGain = 0xFFFF;
    manual_.analogAndSensorGain = kNone;
    gains = true;
  }
  if (gains) {
    // AdjustAEGains sees only the exposure record, and the block lives in its reserved bytes. It
    // is copied in before the call and out afterwards so that changes to its gains are kept.
    std::memcpy(ae.reserved, &block, sizeof(block));
    AdjustAEGains(&ae);
    std::memcpy(&block, ae.reserved, sizeof(block));
    uBTColorEntry16 analog{};
    // Each colour channel gets the same gain.
    for (auto& channel : analog.channel) channel = ae.analogGain;
    (void)sensor_->AnalogGainUpdate(analog);
  }
  if (record != nullptr) {
    // The block goes second because it overlays the record's reserved bytes; in the other order
    // the record's older copy would overwrite it.
    AERecordSet(record->exposure, ae);
    CaptureExposureSet(*record, block);
  }
}

// Derives the second readout's defaults from the exposure and gains that StartFirstExposure
// stored, and records the frame timing. Without metadata there is nothing to derive from, and the
// sensor is left as it is.
void CImageCaptureCore::StartSifrDefaults(const sCImageSensorConfig& config) {
  // Step 16.
  sMetaData* record = currentMeta_;
  if (record == nullptr) return;
  sAEMetaData ae = AERecordOf(record->exposure);
  sAECaptureBlock block = CaptureExposureOf(*record);
  const uint32_t clock = config.pixelClock;
  ae.sifrSkip = static_cast<uint8_t>(sensor_->SifrSkipRatioGet());
  // A main exposure of 4,800,000 clocks gives 1,200,000 here, with the same gains.
  ae.sifrExposure = ae.exposure / 4;
  ae.sifrAnalogGain = ae.analogGain;
  ae.sifrDigitalGain = block.sensorDigitalGain.get();
  ae.sifrIspGain = ae.digitalGain;
  // A rate set for the group takes precedence over the filter's own.
  const uint32_t rate = start_.groupFrameRate != 0 ? start_.groupFrameRate : frameRate_;
  // Only two rates are passed on, 59 frames a second or 0, to select one of the two offsets. At
  // 480 MHz and 4,800 clocks a line, the fast one is about 780 lines and the slow one about 1,608.
  const uint32_t lines = SifrOffsetLines((rate >> 8) >= kSifrFastRate ? kSifrFastRate << 8 : 0,
                                         clock, config.lineLength);
  ae.sifrRDOffset = sensor_->SifrReadoutOffsetQuery(lines);
  block.clockRate = clock;
  ae.vFrameSize = sensor_->TotalVSizeGet();
  ae.minFrameLength = config.frameLength;
  block.bracketMinimum = sensor_->GetMinVSizeForBracketing();
  ae.splitPDOn = static_cast<uint8_t>(sensor_->SplitPDOnGet());
  AERecordSet(record->exposure, ae);
  CaptureExposureSet(*record, block);
  // Read again so that ae holds the block just stored; otherwise the next AERecordSet would put
  // the old reserved bytes back.
  ae = AERecordOf(record->exposure);
  ScheduleFieldsOf(ae).sifrExposureUs = ClocksToMicroseconds(ae.sifrExposure, clock);
  AERecordSet(record->exposure, ae);
  // The defaults are recorded in any case, but the sensor is programmed with them only when the
  // configuration has the second readout.
  if (ae.sifrPresent != 0) {
    (void)sensor_->ExposureWithTotalVUpdate(ae.vFrameSize, ae.sifrRDOffset, ae.exposure,
                                            ae.sifrExposure);
  }
}

void CImageCaptureCore::StartSensorInterface() {
  // Step 17.
  CSensorInterface* sif = sensorInterface_;
  if (sif == nullptr) return;
  if (sensor_ != nullptr) {
    sif->InputSet(static_cast<eImageSensorInterface>(sensor_->InterfaceType()),
                  static_cast<unsigned>(channel_));
  }
  sif->Enable(false, true);
  // With the second readout active, the height is that of the sensor's image region, not of the
  // whole configuration.
  const uint32_t height = sifrActive_ != 0 ? windows_.sensorCrop.height.get() : start_.sensorHeight;
  // Binning comes from the tuning service, so without it the interface gets the full size with
  // binning off.
  if (CTuningParamService::instance == nullptr) {
    sif->BinConfig(false, start_.sensorWidth, height);
    return;
  }
  unsigned int horizontal = 0;
  unsigned int vertical = 0;
  (void)SifBinParamGet(&horizontal, &vertical);
  // The binning values are shifts: 1 halves a width of 4,032 to 2,016, and 0 keeps it. Either one
  // being nonzero turns binning on.
  sif->BinConfig(horizontal != 0 || vertical != 0, start_.sensorWidth >> horizontal,
                 height >> vertical);
}

void CImageCaptureCore::StartBlackLevel(const sCImageSensorConfig& config) {
  // Step 18.
  start_.binningShift = 0;
  const uint32_t bits = RawPixelCountGet(config.pixelFormat);
  // Scales the level to 16 bits: 64 in a 10-bit format becomes 64 << 6, or 4,096. Formats above 16
  // bits give 0, which avoids a negative shift.
  start_.blackLevel16 = bits <= 16 ? uint32_t{config.blackLevel} << (16 - bits) : 0;
  start_.frameGain[0] = kUnity;
  start_.frameGain[1] = 0;
  CTuningParamService* service = CTuningParamService::instance;
  // Without the service, a sensor or tuning for this channel, the sensor's clamp setting is not
  // touched.
  if (service == nullptr || sensor_ == nullptr) return;
  CSensorTuningParam* tuning = service->ChannelTuningParams(static_cast<uint32_t>(channel_));
  if (tuning == nullptr) return;
  // Starts false, so the clamp is enabled unless the tuning asks for dynamic black level.
  bool dynamic = false;
  tuning->DynamicBLCSettingGet(Low16(configIndex_), &dynamic);
  (void)sensor_->BlackLevelClampEnable(!dynamic);
}
