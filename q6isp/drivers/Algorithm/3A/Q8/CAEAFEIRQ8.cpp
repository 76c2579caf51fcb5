// The infrared engine's state: construction, initialisation, its limits and properties, and the
// face-identification exposure the flows keep.
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace {

constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kUnity = 256;
constexpr uint32_t kMaxIntegrationUs = 16'666;
constexpr uint32_t kProjectorIntegrationUs = 2'940;
constexpr uint32_t kRecordConstant = 637'500;
constexpr uint32_t kPropertyMinIntegration = 274;
constexpr uint32_t kPropertyFloodOnFaceId = 269;

}  // namespace

// While the base constructor runs, virtual calls resolve to the base class, so the infrared
// overrides take effect only through the explicit calls in this body.
CAEAFEIR::CAEAFEIR(const char* name, CObject* parent) : CAEAFE(name, parent) {
  // The colour engine's construction ran its own initialisation; this one's follows it.
  Initialize();
  // Must follow Initialize, because the record converts the frame length, exposure and integration
  // limit in force at this moment.
  initIRMeta();
  faceIdExposure.stored = 0;
}

CAEAFEIR::~CAEAFEIR() = default;

// Clearing the whole record first leaves the lowest and nominal frame rates and the largest EIT at
// zero until InitExposureModeRanges fills them.
void CAEAFEIR::initIRMeta() {
  sAEIRMetaData& record = irAEMetaData;
  record = {};
  record.frameRate = static_cast<uint16_t>(VsizeToFrameRate(currentUpdate.vFrameSize));
  record.measuredIntegration = ExposureToExpTimeUS(currentUpdate.exposure);
  record.longestIntegration = ExposureToExpTimeUS(maxIntegrationTime);
  record.defaultTargets[0] = kTarget;
  record.defaultTargets[1] = kTarget;
  record.targetBrightness = kTarget;
  inputTargetBrightness = kTarget;
  record.unity = 1.0f;
  record.projectorLevels[0] = kProjectorLevel;
  record.projectorLevels[1] = kProjectorLevel;
  record.constant = kRecordConstant;
  // The next exposure starts as the measured one with both gains at 256, which is 1.0 in 8.8.
  record.nextIntegration = record.measuredIntegration;
  record.nextAnalogGain = kUnity;
  record.nextDigitalGain = kUnity;
  record.unityWord = kUnity;
  record.eitUs = static_cast<float>(record.nextIntegration);
  record.faceAverage = -1;
  record.histogramPercentile = -1;
}

// The body does not touch the face-identification exposure or call initIRMeta, so code that needs
// a fresh record must call that separately.
void CAEAFEIR::Initialize() {
  CAEAFE::Initialize();
  // Drops any minimum written earlier through property 274.
  minIntegrationTime[0] = 0;
  minIntegrationTime[1] = 0;
  inputTargetBrightness = kTarget;
  contextSwitch.targetCopy = kTarget;
  miscValues[0] = 0xFFFFFFFF;
  miscValues[1] = 0;
  miscValues[2] = 0;
  miscKind2 = 0;
  const uint32_t longest = kMaxIntegrationUs;
  SetMaxIntegrationTime(&longest);
  forcedProjector = 0;
  forcedFlood = 0;
  secretProbeCounter = 0;
}

void CAEAFEIR::InitExposureModeRanges(q6isp::EITModeRanges* ranges) {
  CAEAFE::InitExposureModeRanges(ranges);
  irAEMetaData.longestIntegration = ExposureToExpTimeUS(maxIntegrationTime);
  // Adding half the divisor rounds to the nearest tick, and the 64-bit product is needed: at a 24
  // MHz clock, 2,940 us is 70,560 ticks, but the product is about 7e10.
  projectorIntegration = static_cast<uint32_t>(
      (uint64_t{clockRate} * kProjectorIntegrationUs + kMicrosPerSecond / 2) / kMicrosPerSecond);
  // Same formula as VsizeToFrameRate, narrowed to 16 bits, so a rate of 256 fps or more would
  // wrap.
  const auto rate = [this](uint32_t lines) {
    return static_cast<uint16_t>(base::DivideOrZero(
        uint64_t{clockRate} * kUnity, uint64_t{virtFrmWidth} * std::max<uint32_t>(lines, 1)));
  };
  irAEMetaData.lowestFrameRate = rate(maxVirtFrmHeight);
  irAEMetaData.nominalFrameRate = rate(virtFrmHeight);
  // The longest integration in microseconds over the same limit in ticks is the length of a tick,
  // which turns maxEIT into microseconds; a zero limit would divide by zero.
  irAEMetaData.largestEIT = maxIntegrationTime == 0
                                ? 0.0f
                                : static_cast<float>(maxEIT) *
                                      static_cast<float>(irAEMetaData.longestIntegration) /
                                      static_cast<float>(maxIntegrationTime);
}

// With a 24 MHz clock, 800 clocks a line and 1,000 lines, the result is 7,680, or 30 fps in 8.8.
// Zero lines count as one.
uint32_t CAEAFEIR::VsizeToFrameRate(uint32_t lines) const {
  return static_cast<uint32_t>(base::DivideOrZero(
      uint64_t{clockRate} * kUnity, uint64_t{virtFrmWidth} * std::max<uint32_t>(lines, 1)));
}

// The inverse has the same form, as lines and rate share one product: 7,680 gives back 1,000 lines
// in that example.
uint32_t CAEAFEIR::FrameRateToVsize(uint32_t frameRate) const {
  return static_cast<uint32_t>(base::DivideOrZero(
      uint64_t{clockRate} * kUnity, uint64_t{virtFrmWidth} * std::max<uint32_t>(frameRate, 1)));
}

// Rounds to the nearest microsecond: at 24 MHz, 100 ticks give 4.
uint32_t CAEAFEIR::ExposureToExpTimeUS(uint64_t ticks) const {
  return static_cast<uint32_t>(
      base::DivideOrZero(ticks * kMicrosPerSecond + clockRate / 2, uint64_t{clockRate}));
}

// Only the flag is cleared; the other fields keep their old values, so they mean something only
// while it is set.
void CAEAFEIR::ResetQVNAEParams() { faceIdExposure.stored = 0; }

void CAEAFEIR::initQVNAEParams(uint32_t integrationUs, uint16_t gain, eStrobeType strobe) {
  sAEIRMetaData& record = irAEMetaData;
  record.measuredIntegration = integrationUs;
  record.nextIntegration = integrationUs;
  record.nextAnalogGain = gain;
  record.nextDigitalGain = kUnity;
  // The gain is 8.8, so 512 with 5,000 us gives 10,000.
  record.eitUs = static_cast<float>(gain) * static_cast<float>(integrationUs) / 256.0f;
  record.projectorPower = strobe == kStrobeProjector ? kProjectorLevel : 0;
}

// Keeps the next exposure, not the measured one, with its time converted to ticks at the current
// clock; the digital gain is not kept.
void CAEAFEIR::StoreQVNAEParams(bool projector) {
  faceIdExposure.integrationTicks = static_cast<uint32_t>(
      (uint64_t{clockRate} * irAEMetaData.nextIntegration + kMicrosPerSecond / 2) /
      kMicrosPerSecond);
  faceIdExposure.gain = irAEMetaData.nextAnalogGain;
  faceIdExposure.strobeKind = projector ? kStrobeProjector : kStrobeNone;
  faceIdExposure.faceValue = faceMetric;
  faceIdExposure.stored = 1;
}

void CAEAFEIR::SetMiscAEParams(const sAEIRMiscParam* params) {
  switch (params->kind) {
    case 0:
      miscValues[0] = params->value[0];
      miscValues[1] = params->value[1];
      break;
    case 1:
      miscValues[2] = params->value[0];
      break;
    case 2:
      // Only the low byte survives, so 256 is stored as 0.
      miscKind2 = static_cast<uint8_t>(params->value[0]);
      break;
    default:
      break;
  }
}

void CAEAFEIR::PropertyWrite(uint32_t id, uint32_t value) {
  if (id == kPropertyMinIntegration) {
    // One property write sets both minimums.
    minIntegrationTime[0] = value;
    minIntegrationTime[1] = value;
  } else if (id == kPropertyFloodOnFaceId) {
    floodOnFaceId = value != 0;
  } else {
    CAEAFE::PropertyWrite(id, value);
  }
}

void CAEAFEIR::PropertyRead(uint32_t id, uint32_t* value) {
  if (id == kPropertyFloodOnFaceId) {
    *value = floodOnFaceId;
  } else {
    CAEAFE::PropertyRead(id, value);
  }
}
