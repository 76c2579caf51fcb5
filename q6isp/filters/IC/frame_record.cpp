// The classic capture filter's frame record: the defaults of a stream's first record and the
// refresh that every record gets, defaults or copy of the previous one.
#include "q6isp/filters/IC/frame_record.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "q6isp/wire/lens_shading.h"

namespace q6isp::capture {
namespace {

constexpr uint16_t kUnityGain = 256;
constexpr uint32_t kLensShadingUnity = 8192;
constexpr uint16_t kColourUnity = 4096;
constexpr uint32_t kFramesWithoutSensor = 1632;  ///< Lines of a record built without a sensor.
constexpr size_t kCaptureBlockOffset = offsetof(sAEMetaData, reserved);
constexpr size_t kProjectorWordsOffset = offsetof(sMetaData, reserved7976);

std::span<std::byte> ExposureBytes(sMetaData& record) {
  return base::WritableBytesOf(record.exposure);
}

/// The exposure core's defaults that name their own fields.
void ExposureCoreDefaults(sAEMetaData& ae, const sFrameDefaults& in, uint32_t exposureClocks) {
  ae.status = 0;
  ae.exposure = exposureClocks;
  ae.analogGain = kUnityGain;
  ae.digitalGain = kUnityGain;
  ae.ispGain = kUnityGain;
  ae.binningGain = kUnityGain;
  ae.hdrExposureRatio = in.sensor.present ? in.hdrRatio : 0x800;
  ae.strobeType = 0;
  ae.sifrRDOffset = in.sifrReadoutOffset;
  ae.sifrExposure = exposureClocks / 4;
  ae.sifrAnalogGain = kUnityGain;
  ae.sifrDigitalGain = kUnityGain;
  ae.sifrIspGain = kUnityGain;
  ae.sifrSkip = in.sifrSkipRatio;
  ae.splitPDOn = in.splitPDOn;
  ae.minFrameLength = in.minFrameLength;
}

/// Lines of the first exposure: at least the configuration's minimum, at most the frame length of
/// its lowest rate; 1632 without a sensor.
uint32_t DefaultFrameLength(const sFrameDefaults& in, uint32_t exposureClocks) {
  if (!in.sensor.present) return kFramesWithoutSensor;
  const uint32_t lines = base::DivideOrZero(exposureClocks, in.lineLength);
  const uint64_t slowest = base::DivideOrZero(
      base::DivideOrZero(uint64_t{in.clockRate} << 8, uint64_t{in.lowestFrameRate}),
      uint64_t{in.lineLength});
  return static_cast<uint32_t>(
      std::min<uint64_t>(std::max(lines, in.minFrameLength), std::max<uint64_t>(slowest, 0)));
}

// The block is cleared first, so the fields not named here start at zero; the ones below are those
// whose neutral or unset value is something else.
void CaptureBlockDefaults(sAECaptureBlock& block, const sFrameDefaults& in) {
  block = {};
  block.exposureUs = in.initialExposureUs;
  block.sensorDigitalGain = kUnityGain;
  block.limitWords[0] = 60;
  block.limitWords[1] = 180;
  block.binningUnity = kColourUnity;
  block.flashTypeCode = sAECaptureBlock::kNoFlashType;
  block.flashValueA = kUnityGain;
  block.flashPair[0] = 180;
  block.flashPair[1] = 200;
  block.hdrSecondary = kUnityGain;
  block.hdrFollowing = kUnityGain;
  block.pairZeroMinusOne[1] = -1;
  block.unsetMarker[0] = sAECaptureBlock::kUnset;
  block.unsetMarker[1] = sAECaptureBlock::kUnset;
  block.isoBase = in.isoBase;
  block.strobeParameterC = 0xFFFFFFFF;
  block.strobeWordE = 0xFFFFFFFF;
  block.unityScale = 1.0f;
  block.sifrFactor = kUnityGain;
  block.sifrRatio = kColourUnity;
}

void ExposureDefaults(sMetaData& record, const sFrameDefaults& in) {
  // Microseconds to clocks: 96 MHz * 10,000 us / 1,000,000 = 960,000. The product needs 64 bits.
  const uint32_t clocks = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{in.clockRate} * in.initialExposureUs, uint64_t{1'000'000}));
  sAEMetaData ae = AERecordOf(record.exposure);
  std::memset(&ae, 0, sizeof(ae));
  ExposureCoreDefaults(ae, in, clocks);
  ae.vFrameSize = DefaultFrameLength(in, clocks);
  AERecordSet(record.exposure, ae);
  sAECaptureBlock block;
  CaptureBlockDefaults(block, in);
  // The block lies in the reserved bytes of the AE record, so it is stored after that record,
  // whose zeroed bytes would otherwise replace it.
  CaptureExposureSet(record, block);
}

void FocusDefaults(sMetaData& record, const sFrameDefaults& in) {
  sAFMetaData& af = record.focus.result;
  af.valid = 1;
  // Both positions start equal, so the first record shows no lens movement.
  af.position = static_cast<uint16_t>(in.focusPosition);
  af.previousPosition = static_cast<uint16_t>(in.focusPosition);
  af.minusOne = -1;
  af.lastSlaveWindowId = -1;
}

// The counterpart of WarmStartStoreFrom for the colour values: a field added to one must be added
// to the other. reserved204 tells the two sources apart, 0 for restored values and 1 for the fixed
// defaults.
void AwbFromStore(sAWBMetaData& awb, wire::sBTRGGB16& head, const sWarmStartStore& store) {
  for (size_t i = 0; i < 4; ++i) {
    awb.wbGain[i] = store.awbGain[i];
    awb.calWBGain[i] = store.appliedGain[i];
    awb.normalizedGain[i] = store.furtherGain[i];
  }
  awb.gainRatio = store.globalColourGain;
  awb.ratioUnit = store.globalColourGainNext;
  for (size_t i = 0; i < 9; ++i) awb.ccm[i] = store.colourMatrix[i];
  awb.appliedColorCalGain[0] = store.redBlueGain[0];
  awb.appliedColorCalGain[1] = store.redBlueGain[1];
  head = {store.headColourGain[0], store.headColourGain[1], store.headColourGain[2],
          store.headColourGain[3]};
  awb.reserved204 = 0;
}

void AwbFixedDefaults(sAWBMetaData& awb, wire::sBTRGGB16& head) {
  for (size_t i = 0; i < 4; ++i) {
    awb.wbGain[i] = awb_defaults::kGain[i];
    awb.calWBGain[i] = awb_defaults::kGain[i];
    awb.normalizedGain[i] = awb_defaults::kFurtherGain[i];
  }
  awb.gainRatio = awb_defaults::kGlobalColourGain;
  for (size_t i = 0; i < 9; ++i) awb.ccm[i] = awb_defaults::kColourMatrix[i];
  awb.appliedColorCalGain[0] = awb_defaults::kRedBlueGain;
  awb.appliedColorCalGain[1] = awb_defaults::kRedBlueGain;
  head = {awb_defaults::kGain[0], awb_defaults::kGain[1], awb_defaults::kGain[2],
          awb_defaults::kGain[3]};
  awb.reserved204 = 1;
}

// Takes the colour values of an earlier record when a valid warm start store is given, and the
// fixed defaults otherwise. The null test must come before `valid` is read.
void AwbDefaults(sMetaData& record, const sFrameDefaults& in) {
  sAWBMetaData& awb = record.awb;
  awb.manualGainTag = awb_defaults::kUnsetMarker;
  awb.manualCCTTag = awb_defaults::kUnsetMarker;
  awb.hostSectionPresent = 1;
  if (in.warmStart != nullptr && in.warmStart->valid) {
    AwbFromStore(awb, record.head.colourGains, *in.warmStart);
  } else {
    AwbFixedDefaults(awb, record.head.colourGains);
  }
  // Runs last because it replaces the head's gains from either source; the gains in the AWB block
  // stay as they were set.
  if (in.colourCalibration) {
    const auto& gain = in.colourCalibrationGain;
    record.head.colourGains = {gain[0], gain[1], gain[2], gain[3]};
  }
}

void WindowAndSensorDefaults(sMetaData& record, const sFrameDefaults& in) {
  record.windows.readOutOffsetX = in.readOutOffset[0];
  record.windows.readOutOffsetY = in.readOutOffset[1];
  record.windows.scale[0] = 1024;
  record.windows.scale[1] = 1024;
  record.sensor.tuningParamId = in.sensor.present ? in.sensor.sensorId : 0;
  record.sensor.linearisationRequest = in.linearisationRequest;
  record.sensor.whiteLevelGain = kUnityGain;
  record.sensor.strobeOn = in.strobeOn;
  record.sensor.strobeFlag = in.strobeFlag;
  record.sensor.outputWidth = in.sensor.outputWidth;
  record.sensor.outputHeight = in.sensor.outputHeight;
  record.linearisation.hdrConfiguration = in.hdrConfiguration;
  record.linearisation.kneeLevel = 0xFFFF;
  for (size_t i = 0; i < 4; ++i) record.tail.zoomRatio[i] = in.zoomRatio[i];
  record.tail.secondReadoutOn = in.sifrOn;
  record.tail.unityScale = 1.0f;
  record.tail.unityGain = kColourUnity;
  record.tail.unityRatio[0] = 1.0f;
  record.tail.unityRatio[1] = 1.0f;
}

/// The two per-frame flag bytes of the focus record that the statistics filter reads.
void ClearStatisticsFlags(sAFMetaData& af) {
  af.newStatsFlags[0] = 0;
  af.newStatsFlags[1] = 0;
}

/// The AWB block's master-change flag, which the statistics filter sets, and the byte after it.
void ClearMasterChange(sAWBMetaData& awb) {
  awb.pad205[0] = std::byte{0};
  awb.pad205[1] = std::byte{0};
}

// One level per group is spread over its four channels, and four or more are taken channel by
// channel. With a count of 0, 2 or 3 the levels become 0, which also clears those of a copied
// record.
void BlackLevelGroups(sMetaDataSensor& sensor, const sFrameRefresh& in) {
  for (size_t group = 0; group < 4; ++group) {
    for (size_t channel = 0; channel < 4; ++channel) {
      uint32_t value = 0;
      if (in.blackLevelCount == 1) value = in.blackLevel[group][0];
      if (in.blackLevelCount >= 4) value = in.blackLevel[group][channel];
      sensor.blackLevel[group][channel] = value;
    }
  }
}

void FocusValues(sMetaData& record, const sFrameRefresh& in) {
  sAFMetaData& af = record.focus.result;
  // Cleared before the null test, so a record without focus data loses the old flags too. Its
  // remaining focus values then stay as they were.
  ClearStatisticsFlags(af);
  if (in.focus == nullptr) return;
  record.focus.sensitivity = in.focus->sensitivity;
  for (size_t i = 0; i < 3; ++i) record.focus.defaultFocus[i] = in.focus->defaultFocus[i];
  record.focus.logicalFocusPosition = in.focus->logicalFocusPosition;
}

}  // namespace

// Returns a copy, so an edit takes effect only through FlashStateSet. The bit cast also makes the
// build fail if the block and the record's flash section ever differ in size.
sFlashStateBlock FlashStateOf(const sMetaData& record) {
  return std::bit_cast<sFlashStateBlock>(record.flash);
}

void FlashStateSet(sMetaData& record, const sFlashStateBlock& block) {
  record.flash = std::bit_cast<sMetaDataFlash>(block);
}

sFlashStateBlock FlashStateDefaults() {
  sFlashStateBlock block{};
  for (auto& word : block.stageWord) word = sFlashStateBlock::kStageDefault;
  return block;
}

// The three stage words have a fixed order: flash, white balance, focus. The last word comes from
// the caller, and FrameRecordRefresh sets it back to 0 on the record.
sFlashStateBlock FlashStateOfWords(const capture_flash::sFlashFrameWords& words,
                                   uint32_t lastWord) {
  sFlashStateBlock block{};
  block.strengthRatio = words.strengthRatio;
  block.ratioBase = words.ratioBase;
  block.frameCounter = words.frameCounter;
  block.lastFrame = words.lastFrame;
  block.thirdByte = words.thirdByte;
  block.requestByte = words.requestByte;
  block.mainParameters[0] = words.mainParameters[0];
  block.mainParameters[1] = words.mainParameters[1];
  block.stageWord[0] = words.flashStage;
  block.stageWord[1] = words.whiteBalanceStage;
  block.stageWord[2] = words.focusStage;
  block.preflashOn = words.preflashOn;
  block.secondPreflash[0] = words.secondPreflash[0];
  block.secondPreflash[1] = words.secondPreflash[1];
  block.whiteBalanceDone = words.whiteBalanceDone;
  block.whitePoint[0] = words.whitePoint[0];
  block.whitePoint[1] = words.whitePoint[1];
  block.ledType = words.ledType;
  block.metadataWord = words.metadataWord;
  block.readoutUs = words.readoutUs;
  block.lastWord = lastWord;
  return block;
}

// Also a copy: callers load the block, change a field and store the whole with CaptureExposureSet,
// which keeps the other fields.
sAECaptureBlock CaptureExposureOf(const sMetaData& record) {
  return *base::Load<sAECaptureBlock>(base::BytesOf(record.exposure), kCaptureBlockOffset);
}

void CaptureExposureSet(sMetaData& record, const sAECaptureBlock& block) {
  (void)base::Store(ExposureBytes(record), block, kCaptureBlockOffset);
}

sFrameProjectorWords ProjectorWordsOf(const sMetaData& record) {
  return *base::Load<sFrameProjectorWords>(base::BytesOf(record), kProjectorWordsOffset);
}

void ProjectorWordsSet(sMetaData& record, const sFrameProjectorWords& words) {
  (void)base::Store(base::WritableBytesOf(record), words, kProjectorWordsOffset);
}

// Returns the base profile's peak gain first and the adjusted one second. A table too short for
// either gives no value at all, so a caller never gets half a pair.
std::optional<std::array<uint32_t, 2>> LensShadingGainsOf(std::span<const std::byte> table) {
  constexpr size_t kBase = offsetof(wire::sLensShadingMeta, baseProfile.peakGain);
  constexpr size_t kAdjusted = offsetof(wire::sLensShadingMeta, adjustedProfile.peakGain);
  const auto base = base::Load<Le<uint32_t>>(table, kBase);
  const auto adjusted = base::Load<Le<uint32_t>>(table, kAdjusted);
  if (!base || !adjusted) return std::nullopt;
  return std::array<uint32_t, 2>{base->get(), adjusted->get()};
}

// Scales the level to 16 bits: 64 on a 10-bit sensor becomes 64 << 6 = 4096. Depths over 16 bits
// would make the shift negative and give 0 instead.
int16_t BlackLevel16(const sFrameSensor& sensor) {
  if (!sensor.present || sensor.bitsPerPixel > 16) return 0;
  return static_cast<int16_t>(sensor.blackLevel << (16 - sensor.bitsPerPixel));
}

// The gain that stretches the range above black back to full scale, in 1/256 steps. For 10 bits
// and a black level of 64 it is 1024 * 256 / (1024 - 64) = 273. No sensor, or 24 bits and more,
// gives unity; a black level at or over full scale makes the divisor 0 rather than wrapping
// around.
uint16_t BlackLevelGain(const sFrameSensor& sensor) {
  if (!sensor.present || sensor.bitsPerPixel >= 24) return kUnityGain;
  const uint64_t full = uint64_t{1} << sensor.bitsPerPixel;
  const uint64_t divisor = full > sensor.blackLevel ? full - sensor.blackLevel : 0;
  return static_cast<uint16_t>(base::DivideOrZero(full << 8, divisor));
}

// The clearing must come first: the helpers set just the fields with a default of their own and
// rely on zero in the others.
void FrameRecordDefaultsFill(sMetaData& record, const sFrameDefaults& defaults) {
  std::memset(&record, 0, sizeof(record));
  record.head.valid = 1;
  record.head.flashMark = 1;
  record.head.cameraPosition = defaults.cameraPosition;
  record.head.frameRate = defaults.frameRate;
  for (auto& gain : record.head.lensShadingGain) gain = kLensShadingUnity;
  FlashStateSet(record, FlashStateDefaults());
  ExposureDefaults(record, defaults);
  FocusDefaults(record, defaults);
  AwbDefaults(record, defaults);
  WindowAndSensorDefaults(record, defaults);
}

// The service rate is in hertz and the frame rate in 1/256 Hz, hence the 256: 60 with 7680 gives
// 2.0. A service slower than the frames, such as 15 with 7680, would give 0.5 and is raised to 1.
// A missing rate or a zero frame rate gives 1 as well.
float PipelineDecimationFactor(std::optional<float> serviceRate, uint16_t frameRate) {
  if (!serviceRate || frameRate == 0) return 1.0f;
  const float factor = *serviceRate * 256.0f / static_cast<float>(frameRate);
  return factor < 1.0f ? 1.0f : factor;
}

// Sets the per-frame values and clears the marks that a copied record would carry over. It does
// not set head.frameRate, which must already be in the record when the decimation factor is
// computed from it.
void FrameRecordRefresh(sMetaData& record, const sFrameRefresh& in) {
  sAECaptureBlock block = CaptureExposureOf(record);
  block.compensationGain = kUnityGain;
  CaptureExposureSet(record, block);
  sMetaDataHead& head = record.head;
  head.decimationFactor = PipelineDecimationFactor(in.decimationRate, head.frameRate.get());
  head.firstFrames = in.firstFrames;
  head.streamWord = in.streamWord;
  head.pipelineWord = in.pipelineWord;
  head.pixelFormat = in.pixelFormat;
  record.sensor.quadraFrame = 0;
  head.controlA = in.control[0];
  head.controlB = in.control[1];
  record.windows.altCropFlag = in.streamingMode == 7 ? 0 : 1;
  record.sensor.frameTag = in.frameTag;
  FocusValues(record, in);
  ClearMasterChange(record.awb);
  BlackLevelGroups(record.sensor, in);
  // The setting is translated rather than copied: 0 becomes 2, while 1 and 4 become 0.
  record.windows.statsMode = StatisticsModeWord(in.statisticsModeSetting);
  record.tail.clearedByte = 0;
  record.tail.reprocessed = 0;
  record.tail.reprocessedStatistics = 0;
  record.tail.builtinLinearisation = 0;
  record.sensor.one116 = 1;
  // Loaded, changed and stored whole, so the flash stages of a copied record survive.
  sFlashStateBlock flash = FlashStateOf(record);
  flash.lastWord = 0;
  FlashStateSet(record, flash);
  std::memset(record.perFrame, 0, sizeof(record.perFrame));
  record.tail.clearedFlag = 0;
  record.tail.cameraControlROI = in.cameraControlROI;
  record.tail.one = 1;
  record.sensor.one112 = 1;
  record.tail.eight = 8;
}

// Completes the record with the lens shading, black level and binning values. Without a sensor the
// black level and binning are 0 and the gain is unity.
void FrameRecordFinish(sMetaData& record, const sFrameSensor& sensor,
                       const sFrameLensShading& lensShading, const uint32_t* projectorExposureUs) {
  sMetaDataHead& head = record.head;
  head.secondReadoutFrame = lensShading.held ? lensShading.secondReadoutFrame : 0;
  if (lensShading.held) {
    // The two gains go to slots 0 and 2. When no lens shading is held, the record keeps the gains
    // it has, which are 8192 after the defaults.
    head.lensShadingGain[0] = lensShading.gain[0];
    head.lensShadingGain[2] = lensShading.gain[1];
  }
  head.blackLevel = BlackLevel16(sensor);
  head.blackLevelGain = BlackLevelGain(sensor);
  head.binningHorizontal = sensor.present ? sensor.binning[0] : 0;
  head.binningVertical = sensor.present ? sensor.binning[1] : 0;
  ClearStatisticsFlags(record.focus.result);
  // Clears bits 2 and 3 and keeps the others: 0x000F becomes 0x0003.
  record.awb.resultValid &= static_cast<uint16_t>(~0x000C);
  // A null pointer means no projector exposure, and the recorded exposure time stays.
  if (projectorExposureUs != nullptr) {
    sAECaptureBlock block = CaptureExposureOf(record);
    block.exposureUs = *projectorExposureUs;
    CaptureExposureSet(record, block);
  }
  record.tail.clearedWord = 0;
}

// Saves a record's colour and exposure values for a later stream's first record. AwbDefaults reads
// back the colour part.
void WarmStartStoreFrom(sWarmStartStore& store, const q6isp::sMetaData& record) {
  const sAWBMetaData& awb = record.awb;
  for (size_t i = 0; i < 4; ++i) {
    store.awbGain[i] = awb.wbGain[i].get();
    store.appliedGain[i] = awb.calWBGain[i].get();
    store.furtherGain[i] = awb.normalizedGain[i].get();
  }
  store.globalColourGain = awb.gainRatio.get();
  store.globalColourGainNext = awb.ratioUnit.get();
  for (size_t i = 0; i < 9; ++i) store.colourMatrix[i] = awb.ccm[i].get();
  store.redBlueGain[0] = awb.appliedColorCalGain[0].get();
  store.redBlueGain[1] = awb.appliedColorCalGain[1].get();
  const wire::sBTRGGB16& head = record.head.colourGains;
  store.headColourGain[0] = head.r.get();
  store.headColourGain[1] = head.gr.get();
  store.headColourGain[2] = head.gb.get();
  store.headColourGain[3] = head.b.get();
  const sAEMetaData ae = AERecordOf(record.exposure);
  const sAECaptureBlock block = CaptureExposureOf(record);
  store.exposureClocks = ae.exposure;
  store.exposureUs = block.exposureUs.get();
  store.analogGain = ae.analogGain;
  store.sensorDigitalGain = block.sensorDigitalGain.get();
  // Taken from digitalGain, where the trigger's ApplySettings records the ISP gain, and not from
  // the AE record's own ispGain field.
  store.ispGain = ae.digitalGain;
  store.compensationGain = block.compensationGain.get();
  store.hdrSecondary = block.hdrSecondary.get();
  // Set once the fields are filled; until then AwbDefaults ignores the store and uses the fixed
  // defaults.
  store.valid = true;
}

}  // namespace q6isp::capture
