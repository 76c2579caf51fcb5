// The classic capture filter's capture start: the reset to configuration 0, the programming of
// the sensor interface and its output DMA for the current sizes, and the capture preparation that
// configures the sensor, the receiver, the first exposure and gains and the frame rate.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_timing.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

// These two values are compared with the sensor's InterfaceType. ReceiverStart programs no
// receiver for any other kind, and MipiLinkStart returns at once unless the kind is MIPI.
constexpr uint32_t kInterfaceMipi = 0;
constexpr uint32_t kInterfaceLpdp = 1;
constexpr uint32_t kCaptureStartDone = 2;
constexpr uint16_t kUnity = 256;

}  // namespace

// Brings the capture state back to configuration 0 and drops what earlier starts left behind. It
// resets the sensor interface but programs no sensor; the next CaptureDataStartExecute does that
// from the values set here.
void CImageCaptureQ3::CaptureDataReset() {
  capture_.configIndex = 0;
  // -1 equals no valid index, so the retained check in SensorConfigurationStart fails and the next
  // start programs the configuration in full.
  capture_.previousConfigIndex = -1;
  // -1 stands for no test pattern, because 0 and above are passed to the sensor as pattern
  // numbers.
  capture_.testPattern = -1;
  capture_.warmStartup = 0;
  capture_.frameRateOverrideNext = 0;
  capture_.frameRate = 1;
  if (sensorInterface_ != nullptr) sensorInterface_->Reset();
  if (sensor_ != nullptr) {
    // Without a configuration 0 the earlier sizes and pixel format stay, and InitProcWindow below
    // works with those.
    if (const sCImageSensorConfig* config = sensor_->ConfigGet(0)) {
      capture_.captureWidth = config->width;
      capture_.captureHeight = config->height;
      capture_.sensorPixelFormat = static_cast<uint32_t>(config->pixelFormat);
    }
  }
  capture_.pipelineWord = 14;
  // Zero tells FrameRateStart that there is no earlier rate to resume, so an override or the
  // sensor's own timing decides.
  capture_.lastStartFrameRate = 0;
  capture_.requestedCaptureSize = 0;
  // The fields are changed in a local copy and stored once, so fields not named here keep their
  // bits.
  uint64_t word = capture_.streamWord;
  word = stream_word::kStreamingMode.with(word, 1);
  word = stream_word::kPixelFormat.with(word, 3);
  word = stream_word::kPackType.with(word, 1);
  word = stream_word::kCompression.with(word, 0);
  word = stream_word::kBit40.with(word, true);
  word = stream_word::kCompressedOutput.with(word, false);
  word = stream_word::kBayerOrder.with(word, BayerFirstPixelConvert(capture_.firstPixelType));
  word = stream_word::kFirstPixel.with(word, capture_.firstPixelType);
  capture_.streamWord = word;
  capture_.fsclCrop = {};
  capture_.fsclScaledWidth = 0;
  capture_.fsclScaledHeight = 0;
  capture_.fullInputRegion = {};
  capture_.preIspCrop = {};
  capture_.sifCrop = {};
  // Has to follow the size update above, since the window is built from the capture width and
  // height.
  InitProcWindow(capture_.captureWidth, capture_.captureHeight);
  capture_.statisticsModeSetting = 1;
}

// Programs the output DMA and the sensor interface from the sizes already stored in capture_, so
// output size, crop and sifrDualBank must be settled before the call. With dual bank each register
// bank covers half the lines: an output height of 3024 gives two regions of 1512.
int CImageCaptureQ3::CaptureDataConfig() {
  const uint32_t width = capture_.outputWidth;
  const uint32_t height = capture_.outputHeight;
  const uint64_t stream = capture_.streamWord;
  const auto format =
      static_cast<eDMAPixelFormat>(DmaPixelFormatOf(stream_word::kPixelFormat.in(stream)));
  const auto pack = static_cast<eFEPixelPackType>(stream_word::kPackType.in(stream));
  const auto compression = static_cast<eDMACompandExpandType>(stream_word::kCompression.in(stream));
  const bool dualBank = capture_.sifrDualBank != 0;
  if (CDMADrv* dma = sifOutputDma_) {
    const uint32_t bankHeight = dualBank ? height / 2 : height;
    dma->RegionSet(0, 0, width, bankHeight);
    dma->Config(width, bankHeight, format, pack, compression);
    if (dualBank) {
      // The second bank gets the same region and format as the first. Bank 0 must be selected
      // again afterwards, or later register writes through this DMA would land in bank 1.
      dma->RegisterBankSelect(kRegisterBank1);
      dma->RegionSet(0, 0, width, bankHeight);
      dma->Config(width, bankHeight, format, pack, compression);
      dma->RegisterBankSelect(kRegisterBank0);
    }
  }
  if (CSensorInterface* sif = sensorInterface_) {
    const unsigned shift = dualBank ? 1 : 0;
    const auto pixelFormat = static_cast<eFEPixelFormat>(capture_.sensorPixelFormat);
    sif->Config(capture_.captureWidth, capture_.captureHeight, pixelFormat);
    // Config above takes the full sensor height, while the source size here counts the lines of
    // one bank, so it is halved with dual bank.
    sif->ConfigFEPSrcSize(capture_.captureWidth, capture_.captureHeight >> shift);
    const wire::sBTRect& crop = capture_.sifCrop;
    const auto x = static_cast<uint16_t>(crop.x.get());
    const auto y = static_cast<uint16_t>(crop.y.get());
    // Crop takes end positions rather than sizes: x 16 with width 4000 passes 4016.
    sif->Crop(x, y, static_cast<uint16_t>(x + crop.width.get()),
              static_cast<uint16_t>((y + crop.height.get()) >> shift));
  }
  return 0;
}

int CImageCaptureQ3::SetOutputSize(const sCImageSensorConfig* /*config*/, unsigned short width,
                                   unsigned short height) {
  capture_.outputWidth = width;
  capture_.outputHeight = height;
  return 0;
}

// With capturePrepInTask_ set, the work goes to CapturePrepStart and the 0 returned says nothing
// about its outcome. Otherwise the preparation has finished when this returns.
int CImageCaptureQ3::CaptureDataStart(unsigned int argument, bool restart) {
  if (capturePrepInTask_ == 0) return CaptureDataStartExecute(argument, restart);
  CapturePrepStart(argument, restart);
  return 0;
}

// Runs the whole preparation in a fixed order, because later steps read what earlier ones store:
// the frame rate feeds the second readout's offset, and the first exposure feeds the second
// readout's exposure. A restart skips the geometry and the focus steps and keeps their earlier
// results. The argument ends up as an addition to the MIPI lane-speed byte.
int CImageCaptureQ3::CaptureDataStartExecute(unsigned int argument, bool restart) {
  // Step 1.
  pause_.startTime = 0;
  // A zero start time means that no pause is running, so StreamResume and UpdateCoolDownState
  // count nothing until the next pause.
  pause_.durations = {};
  pause_.minimum = 0;
  KTraceMarker(KTRACE_EVENT_CaptureDataStartExecute);
  // Stays null without a sensor or when the sensor has no such configuration. The steps that need
  // it are then skipped, but the sensor interface is still started and the result is still 0.
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(capture_.configIndex) : nullptr;
  if (currentMeta_ != nullptr) {
    // The block is a copy, so the change reaches the record through CaptureExposureSet.
    sAECaptureBlock block = CaptureExposureOf(*currentMeta_);
    block.queueChoice = 0;
    CaptureExposureSet(*currentMeta_, block);
  }
  // Step 2.
  if (!restart && config != nullptr) CaptureGeometryStart(*config);
  // Steps 3 to 6.
  KTraceMarker(KTRACE_EVENT_INIT_SENSOR);
  if (sensor_ != nullptr && config != nullptr) {
    sensor_->InputClockSet(SensorInputClockGet(position_));
    SensorConfigurationStart(*config);
    ReceiverStart(*config, argument);
  }
  // Step 7.
  if (!restart && focus_ != nullptr) FocusInit();
  // Must come after SensorConfigurationStart, which compares the two indexes. Set earlier, they
  // would always match and a warm start could keep the wrong configuration.
  capture_.previousConfigIndex = capture_.configIndex;
  capture_.lastStartConfigIndex = capture_.configIndex;
  if (sensor_ != nullptr) sensor_->OutputSizeSet(capture_.captureWidth, capture_.captureHeight);
  // Steps 8 to 13.
  if (sensor_ != nullptr && config != nullptr) {
    // The link is switched on after the frame rate is set and before the first exposure and gains
    // are written. ReceiverStart has already reset the receiver, and a reset after this point
    // would discard the link setup.
    FrameRateStart(*config);
    MipiLinkStart(*config, argument);
    FirstExposureStart(*config);
    SecondReadoutStart(*config);
  }
  // Step 14.
  axiErrors_ = {};
  notArmedCount_ = 0;
  if (!restart && focus_ != nullptr) FocusStart();
  // Steps 15 and 16.
  SensorInterfaceStart();
  frame_.quadraMark = 0;
  frameTimes_.sifGoTime = 0;
  if (config != nullptr) BlackLevelStart(*config);
  // Step 17.
  captureStartTask_ = kCaptureStartDone;
  KTraceMarker(KTRACE_EVENT_CaptureDataStartExecuteDone);
  return 0;
}

// Settles sizes, regions and the dual-bank choice for a first start. The sensor pointer is used
// unchecked because the caller passes a configuration that came from that sensor.
void CImageCaptureQ3::CaptureGeometryStart(const sCImageSensorConfig& config) {
  // Comes first because the input region below and CaptureDataConfig both read the output size.
  SetOutputSize(&config, capture_.configuredOutputWidth, capture_.configuredOutputHeight);
  if (sensor_->IsSifrOnGet(capture_.configIndex) == 0) {
    capture_.sifrDualBank = 0;
    capture_.fullInputRegion = {0, 0, capture_.outputWidth, capture_.outputHeight};
  } else {
    // With the second readout on, the sensor supplies the input region, and dual bank is used only
    // if it was requested.
    sensor_->ImageDataRegionGet(capture_.configIndex, &capture_.fullInputRegion);
    capture_.sifrDualBank = capture_.sifrRequest;
    capture_.sifrActive = 1;
    capture_.sifrExpectedSkipRatio = 1;
  }
  if (sensorInterface_ != nullptr)
    sensorInterface_->EnableFEPDualBankWr(capture_.sifrDualBank != 0);
  // Takes the size of the sensor interface's crop but not its offset, as that crop has already
  // removed it: a crop at 8, 8 of 4000 by 3000 gives 0, 0, 4000, 3000.
  capture_.preIspCrop = {0, 0, capture_.sifCrop.width.get(), capture_.sifCrop.height.get()};
  CaptureDataConfig();
  // The bus receives a plain pointer to this filter for its callback, so the filter has to outlive
  // that registration.
  if (bus_ != nullptr) bus_->RegisterVBlankMargin(&CImageCaptureQ3::GetVBlankMargin, this);
  projector.TestMiscUpdate(true);
  projector.ProjectorStart();
}

// Programming is skipped only if three things hold together: a warm startup, a sensor that still
// has its configuration, and an unchanged index. After CaptureDataReset the comparison is 0
// against -1, so the sensor is programmed. The test pattern and custom settings are applied in
// either case.
void CImageCaptureQ3::SensorConfigurationStart(const sCImageSensorConfig& /*config*/) {
  // Step 4: the configuration, unless a warm start keeps the one the sensor has.
  const bool retained = capture_.warmStartup != 0 && sensorConfigRetained_ != 0 &&
                        capture_.configIndex == capture_.previousConfigIndex;
  if (!retained) {
    sensor_->ConfigSet(static_cast<unsigned long>(capture_.configIndex));
    if (currentMeta_ != nullptr) {
      currentMeta_->linearisation.hdrConfiguration =
          static_cast<uint8_t>(sensor_->IsHDRConfiguration(capture_.configIndex));
    }
  }
  // Step 5.
  if (capture_.testPattern == -1) {
    // The pattern is switched off explicitly, since a retained configuration may still have one
    // running.
    sensor_->TestPatternSet(0, false);
  } else {
    sensor_->TestPatternSet(static_cast<unsigned>(capture_.testPattern), true);
  }
  sensor_->CustomSettingsProgram();
}

// Prepares the receiver that matches the sensor's interface. For MIPI this covers only reset,
// format and size; lanes, speed and power-on follow in MipiLinkStart. LPDP link training happens
// here in full, and is left out in replay.
void CImageCaptureQ3::ReceiverStart(const sCImageSensorConfig& config, unsigned int /*argument*/) {
  const uint32_t kind = sensor_->InterfaceType();
  if (kind == kInterfaceMipi && mipi_ != nullptr) {
    mipi_->Reset();
    mipi_->InterruptEnable(static_cast<eCSI2IntSrc>(0));
    mipi_->DataFormatSet(config.pixelFormat);
    mipi_->ResolSet(capture_.captureWidth, capture_.captureHeight);
    mipi_->ShadowRegistersUpdate();
  } else if (kind == kInterfaceLpdp && lpdp_ != nullptr && frame_.replay == 0) {
    CLogger::Print("%s: sensW: %d, sensH: %d\n", NameGet(), capture_.captureWidth,
                   capture_.captureHeight);
    lpdp_->ResolSet(capture_.captureWidth, capture_.captureHeight);
    const int assignment = sensor_->GetLPDPChannelAssignment(static_cast<int>(position_));
    lpdp_->LinkTraining(static_cast<int>(position_), static_cast<uint16_t>(capture_.configIndex),
                        assignment);
    sensor_->LpdpLinkTraining();
    lpdp_->EqualizationWorkaround();
  }
}

// Picks the rate from the first source that is set: the first-frame request, the rate of the last
// streaming start, the override, then the sensor's present timing. StartStreaming stores its rate
// as the last one, so an override counts only while that stored rate is zero, as after
// CaptureDataReset.
void CImageCaptureQ3::FrameRateStart(const sCImageSensorConfig& config) {
  const uint32_t maximum = config.maxFrameRate;
  sFirstFrameSettings& first = capture_.firstFrame;
  if (first.frameRate != 0) {
    // A request of 60 on a configuration that allows 30 becomes 30. The rate kept is the one
    // FrameRateSet returns, and the request is then cleared so that it serves one start.
    const uint32_t rate = std::min(first.frameRate, maximum);
    capture_.frameRate = sensor_->FrameRateSet(static_cast<unsigned short>(rate));
    first.frameRate = 0;
  } else if (capture_.lastStartFrameRate != 0) {
    const auto last = static_cast<int32_t>(capture_.lastStartFrameRate);
    const int32_t rate = std::min(last, static_cast<int32_t>(maximum));
    capture_.frameRate = sensor_->FrameRateSet(static_cast<unsigned short>(rate));
    capture_.lastStartFrameRate = capture_.frameRate;
  } else if (capture_.frameRateOverride != 0) {
    (void)sensor_->FrameRateSet(
        static_cast<unsigned short>(std::min(capture_.frameRateOverride, maximum)));
    capture_.frameRate = capture_.frameRateOverride;
  } else {
    // Nothing is programmed here; the rate is worked out from the pixel clock, the total line
    // count and the line length.
    capture_.frameRate =
        FrameRateOf(config.pixelClock, sensor_->TotalVSizeGet(), config.lineLength);
  }
}

void CImageCaptureQ3::MipiLinkStart(const sCImageSensorConfig& config, unsigned int argument) {
  if (sensor_->InterfaceType() != kInterfaceMipi || mipi_ == nullptr) return;
  // The configuration's lane count and lane-speed byte: its two mode bytes.
  const auto lanes = static_cast<eCSO2LaneCnt>(config.modeBytes[0]);
  mipi_->DataLaneCountSet(lanes);
  // The argument shifts the configured speed byte: 10 with argument 2 gives 12. The sum is cut to
  // 8 bits. Error recovery passes 0 and so uses the configured speed.
  const auto speed = static_cast<uint8_t>(config.modeBytes[1] + argument);
  mipi_->DphyControl(true, lanes, speed, sensor_->MipiFreqGet(0));
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    // A board without a connectivity entry for this position leaves the polarity settings
    // untouched.
    if (const sChannelConnectivity* link = configurator->ConnectivitiesGet(position_)) {
      mipi_->DphyPolarityControlData(static_cast<uint32_t>(link->linkWord));
      mipi_->DphyPolarityControlClock(link->linkFlag != 0);
    }
  }
  // Switched on last, once lane count, speed and polarity are in place.
  mipi_->OnOff(true);
}

// Chooses the first frame's exposure and gains, programs the sensor and writes the same values to
// the current record. A valid warm-start store wins over the first-frame settings, and those win
// over the initial exposure. Work is done on copies, so the sensor is programmed even without a
// record.
void CImageCaptureQ3::FirstExposureStart(const sCImageSensorConfig& config) {
  q6isp::sMetaData* record = currentMeta_;
  const sWarmStartStore& store = capture_.warmStart;
  sFirstFrameSettings& first = capture_.firstFrame;
  // The record's exposure core, or a scratch one while the stream has no record yet.
  sAEMetaData ae = record != nullptr ? AERecordOf(record->exposure) : sAEMetaData{};
  sAECaptureBlock block = record != nullptr ? CaptureExposureOf(*record) : sAECaptureBlock{};
  // Step 10.
  uint32_t exposure = 0;
  // 0xFFFFFFFF marks an exposure that was not requested. If no source has one, the value stays 0
  // and the sensor's exposure is left alone.
  if (store.valid) {
    exposure = store.exposureUs;
  } else if (first.exposureUs != 0xFFFFFFFF) {
    exposure = first.exposureUs;
  } else if (capture_.initial.exposureUs != 0xFFFFFFFF) {
    exposure = capture_.initial.exposureUs;
  }
  // The strobe settings come from the first-frame request only without a warm-start store; with
  // one, the record keeps its own.
  if (!store.valid) {
    ae.strobeType = first.strobeType;
    if (record != nullptr) record->tail.projectorMode = ProjectorModeConvert(first.strobeType);
    block.strobeWordE = first.strobeWord;
    block.strobeSequenceMarker = first.strobeSequenceMarker;
    block.requestCounter = 0;
  }
  ae.sifrPresent = static_cast<uint8_t>(sensor_->IsSifrOnGet(capture_.configIndex));
  // Step 11.
  if (exposure != 0) {
    exposure = std::min(exposure, GetMaxExposure(static_cast<unsigned>(capture_.configIndex)));
    block.exposureUs = exposure;
    // Converts microseconds to pixel clocks: 600,000,000 Hz and 10,000 us give 6,000,000. The
    // product before the division is 6,000,000,000,000, which needs the 64-bit arithmetic.
    ae.exposure = static_cast<uint32_t>(uint64_t{config.pixelClock} * exposure / 1'000'000);
    sensor_->ExposureUpdate(ae.exposure);
  }
  // Step 12.
  bool gains = false;
  if (store.valid) {
    block.sensorDigitalGain = store.sensorDigitalGain;
    ae.digitalGain = store.ispGain;
    block.compensationGain = store.compensationGain;
    block.hdrSecondary = store.hdrSecondary;
    // The stored gain, scaled to keep the brightness of the stored exposure.
    const float scale =
        exposure == 0 ? 0.0f : static_cast<float>(store.exposureUs) / static_cast<float>(exposure);
    // If 20,000 us was stored but the limit cut the exposure to 10,000, the scale is 2 and a
    // stored gain of 512 becomes 1024. Saturation keeps a large product from wrapping at 16 bits,
    // and the zero case above avoids a division by zero.
    ae.analogGain = base::SaturateCast<uint16_t>(static_cast<float>(store.analogGain) * scale);
    gains = true;
  } else if (first.analogGain != -1) {
    ae.analogGain = static_cast<uint16_t>(first.analogGain);
    const int16_t isp = capture_.initial.ispGain;
    const int16_t digital = capture_.initial.sensorDigitalGain;
    ae.digitalGain = isp != -1 ? static_cast<uint16_t>(isp) : kUnity;
    block.sensorDigitalGain = digital != -1 ? static_cast<uint16_t>(digital) : kUnity;
    // The three gains serve one start. Back at -1, they no longer count as requested.
    first.analogGain = -1;
    capture_.initial.ispGain = -1;
    capture_.initial.sensorDigitalGain = -1;
    gains = true;
  }
  if (gains) {
    // The gain adjustment reads and writes the capture words too.
    std::memcpy(ae.reserved, &block, sizeof(block));
    AdjustAEGains(&ae);
    std::memcpy(&block, ae.reserved, sizeof(block));
    uBTColorEntry16 analog{};
    for (auto& channel : analog.channel) channel = ae.analogGain;
    // Sent after the adjustment so that the sensor gets the same gain as the record, equal for all
    // channels.
    sensor_->AnalogGainUpdate(analog);
  }
  if (record != nullptr) {
    AERecordSet(record->exposure, ae);
    CaptureExposureSet(*record, block);
  }
}

// Derives the second readout's settings from the record that FirstExposureStart has just written,
// so it must run after it. Without a record there is nothing to derive from and it does nothing.
void CImageCaptureQ3::SecondReadoutStart(const sCImageSensorConfig& config) {
  q6isp::sMetaData* record = currentMeta_;
  if (record == nullptr) return;
  sAEMetaData ae = AERecordOf(record->exposure);
  sAECaptureBlock block = CaptureExposureOf(*record);
  const uint32_t clock = config.pixelClock;
  ae.sifrSkip = static_cast<uint8_t>(sensor_->SifrSkipRatioGet());
  // The second readout gets a quarter of the exposure at the same gains: 6,000,000 clocks become
  // 1,500,000.
  ae.sifrExposure = ae.exposure / 4;
  ae.sifrAnalogGain = ae.analogGain;
  ae.sifrDigitalGain = block.sensorDigitalGain.get();
  ae.sifrIspGain = ae.digitalGain;
  // Uses the rate that FrameRateStart stored; with an older rate the offset would belong to a
  // different frame length.
  const uint32_t lines = SifrOffsetLines(capture_.frameRate, clock, config.lineLength);
  ae.sifrRDOffset = sensor_->SifrReadoutOffsetQuery(lines);
  block.clockRate = clock;
  ae.vFrameSize = sensor_->TotalVSizeGet();
  ae.minFrameLength = config.frameLength;
  block.bracketMinimum = sensor_->GetMinVSizeForBracketing();
  ae.splitPDOn = static_cast<uint8_t>(sensor_->SplitPDOnGet());
  AERecordSet(record->exposure, ae);
  CaptureExposureSet(*record, block);
  // The sensor takes both exposures together with the frame length, but only if the configuration
  // has the second readout.
  if (ae.sifrPresent != 0) {
    sensor_->ExposureWithTotalVUpdate(ae.vFrameSize, ae.sifrRDOffset, ae.exposure, ae.sifrExposure);
  }
}

// Connects the sensor interface to this position's input and sets its binning. Without the tuning
// service binning is off and the DMA packing is not touched.
void CImageCaptureQ3::SensorInterfaceStart() {
  CSensorInterface* sif = sensorInterface_;
  if (sif == nullptr) return;
  if (sensor_ != nullptr) {
    sif->InputSet(static_cast<eImageSensorInterface>(sensor_->InterfaceType()),
                  static_cast<unsigned>(position_));
  }
  sif->Enable(false, true);
  const uint32_t height =
      capture_.sifrDualBank != 0 ? capture_.fullInputRegion.height.get() : capture_.outputHeight;
  // The sensor interface's binning (with the tuning service, the position's binning pair).
  if (CTuningParamService::instance == nullptr) {
    sif->BinConfig(false, capture_.outputWidth, height);
    return;
  }
  unsigned int horizontal = 0;
  unsigned int vertical = 0;
  SifBinParamGet(&horizontal, &vertical);
  sif->SifDMAPacked(false);
  // The two parameters are shift counts, so 1 halves a dimension: width 4032 becomes 2016. Binning
  // is on as soon as either is non-zero.
  sif->BinConfig(horizontal != 0 || vertical != 0, capture_.outputWidth >> horizontal,
                 height >> vertical);
}

// Both values are cut to 16 bits, and frameInfo_ must already be set.
void CImageCaptureQ3::HandshakeOutputSizeSet(uint32_t width, uint32_t height) {
  frameInfo_->width = static_cast<uint16_t>(width);
  frameInfo_->height = static_cast<uint16_t>(height);
}

// Places the height above the low 8 bits, so 3024 gives 774144. Zero means that the output is not
// compressed.
uint32_t CImageCaptureQ3::CompressedHeightWordGet() const {
  const bool compressed = stream_word::kCompressedOutput.in(capture_.streamWord);
  return compressed ? uint32_t{capture_.outputHeight} << 8 : 0;
}

void CImageCaptureQ3::BlackLevelStart(const sCImageSensorConfig& config) {
  const uint32_t bits = RawPixelCountGet(config.pixelFormat);
  blackLevel_.Restart();
  // Scales the configured black level to 16 bits: 64 in a 10-bit format is shifted by 6 and gives
  // 4096. Formats above 16 bits get 0, because the shift count would otherwise underflow.
  blackLevel_.SetStaticBlack16(bits <= 16 ? uint32_t{config.blackLevel} << (16 - bits) : 0);
  CTuningParamService* service = CTuningParamService::instance;
  if (service == nullptr || position_ >= kPositionCount) return;
  CSensorTuningParam* tuning = service->ChannelTuningParams(static_cast<uint32_t>(position_));
  if (tuning == nullptr || sensor_ == nullptr) return;
  bool perChannel = false;
  tuning->DynamicBLCSettingGet(static_cast<unsigned short>(capture_.configIndex), &perChannel);
  blackLevel_.SetPerChannelDynamic(perChannel ? 1 : 0);
  // The sensor's own clamp is on exactly when the per-channel dynamic correction is off, so the
  // two do not both act on the black level.
  sensor_->BlackLevelClampEnable(!perChannel);
}
