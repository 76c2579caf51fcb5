// The engine's limits and sensor configuration: the host's setters and getters, the frame size,
// the derived limits (Configure) and the switch to another sensor configuration.
#include <algorithm>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using ae_engine::kLogSource;
using namespace q6isp;

void CAEAFE::SetTileWeights(uint32_t width, uint32_t height, const uint8_t* weights) {
  if (width != 0 && height != 0 && weights != nullptr) {
    for (uint32_t r = 0; r < std::min(height, kAEMaxTileRows); ++r) {
      for (uint32_t c = 0; c < std::min(width, kAEMaxTileColumns); ++c) {
        // The source is indexed by the full width even when columns beyond kAEMaxTileColumns are
        // dropped, so rows stay aligned. A grid larger than the engine's is cropped to its first
        // rows and columns; with a smaller one the remaining weights keep their values.
        tileWeights[r][c] = weights[r * width + c];
      }
    }
  }
  tileWeightsSet = 1;
}

// Sets both ends of the range. A different inner range must therefore be given through
// SetStabilityToStable after this call, or it is overwritten.
void CAEAFE::SetStabilityToUnstable(const uint32_t* value) {
  stableRangeGoOut = *value;
  stableRangeGoIn = *value;
}

void CAEAFE::SetStabilityToStable(const uint32_t* value) { stableRangeGoIn = *value; }
uint32_t CAEAFE::GetStabilityToUnstable() const { return stableRangeGoOut; }
uint32_t CAEAFE::GetStabilityToStable() const { return stableRangeGoIn; }

// A cap above gainLimit is kept as two factors, gainLimit and an 8.8 ratio. With gainLimit 4096, a
// cap of 10240 is stored as 4096 and 640, and GetGainCap returns 640 * 4096 / 256 = 10240.
void CAEAFE::SetGainCap(const uint32_t* value) {
  if (*value <= gainLimit) {
    maxHighAGC = *value;
    gainCapRatio = 256;
  } else {
    maxHighAGC = gainLimit;
    gainCapRatio = static_cast<uint32_t>(uint64_t{*value} * 256 / gainLimit);
  }
  // maxAGC is only ever lowered here; raising the cap later does not bring its former value back.
  // Both caps are final before the ranges are rebuilt.
  maxAGC = std::min(maxAGC, maxHighAGC);
  InitExposureModeRanges(&EITModeRanges);
  LimitsChanged();
}

uint32_t CAEAFE::GetGainCap() const {
  return static_cast<uint32_t>(uint64_t{gainCapRatio} * maxHighAGC / 256);
}

void CAEAFE::SetGainCapMin(uint32_t channel, const uint32_t* value) {
  // The lower bound is applied last, so minAG is at least x1 (256) even if maxAGC is smaller.
  minAG = std::max<uint32_t>(std::min(*value, maxAGC), 256);
  Recompute();
  ExposureGainTableSet(channel, 4, 0, nullptr, 0);
}

uint32_t CAEAFE::GetGainCapMin() const { return minAG; }

void CAEAFE::SetMaxGainCapInIntegration(const uint32_t* value) {
  maxGainCapInIntegration = *value;
  // Zero is kept as a value of its own. Any other value is raised to at least x1 and to the minAG
  // in force at the time of this call.
  if (maxGainCapInIntegration != 0) {
    maxGainCapInIntegration = std::max({maxGainCapInIntegration, 256u, minAG});
  }
  Recompute();
}

uint32_t CAEAFE::GetMaxGainCapInIntegration() const { return maxGainCapInIntegration; }

void CAEAFE::SetMinEITwGainCapInMicroSec(const uint32_t* value) {
  minEITwGainCapInMicroSec = *value;
  Recompute();
}

uint32_t CAEAFE::GetMinEITwGainCapInMicroSec() const { return minEITwGainCapInMicroSec; }

void CAEAFE::SetMaxFrameRateGainLimit(const uint32_t* value) {
  maxAGC = *value;
  Recompute();
}

uint32_t CAEAFE::GetMaxFrameRateGainLimit() const { return maxAGC; }
uint32_t CAEAFE::GetAGC() const { return currentUpdate.analogGain; }
void CAEAFE::SetOutlierClipCount(const uint32_t* value) { outlierClipCnt = *value; }
uint32_t CAEAFE::GetOutlierClipCount() const { return outlierClipCnt; }

void CAEAFE::SetExposureBias(uint32_t bias, uint32_t step, bool relative) {
  // The host's bias is remembered apart from the one in use, so GetExposureBias still reports it
  // after SetExposureBiasInternal has been called with another value.
  hostExposureBias = bias;
  SetExposureBiasInternal(bias, step, relative);
}

void CAEAFE::SetExposureBiasInternal(uint32_t bias, uint32_t step, bool relative) {
  evBiasInternal = bias;
  // A relative bias is stored as an 8.8 ratio to the last absolute one: after an absolute 512, a
  // relative 768 gives 384, x1.5. An absolute bias becomes the new base and resets the ratio to
  // x1. The divisor is at least 1 because the base may still be zero.
  if (relative) {
    evBiasRelative =
        static_cast<uint32_t>(uint64_t{bias} * 256 / std::max<uint32_t>(evBiasBase, 1));
  } else {
    evBiasRelative = 256;
    evBiasBase = bias;
  }
  biasStep = step;
  reconfigure = 1;
}

uint16_t CAEAFE::GetExposureBias() const { return static_cast<uint16_t>(hostExposureBias); }

// Derives two ceilings in ticks: one for a frame of normal length and one for a frame stretched to
// maxVirtFrmHeight. With 1000 ticks a line, heights 2000 and 4000, minimumEIT 0 and a request of
// 3000000 ticks, the first is 2000000 and the second min(3000000, 4000000) = 3000000.
void CAEAFE::SetMaxIntegrationTime(const uint32_t* value) {
  maxIntegrationTimeUs = *value;
  const uint64_t ticks = uint64_t{clockRate} * *value / 1000000;
  maxEITOfOneFrame = std::min(ticks, minimumEIT + uint64_t{virtFrmWidth} * virtFrmHeight);
  // Scales the one-frame limit by the height ratio, so maxEITOfOneFrame has to be set first.
  // Without a frame height the limit is zero rather than a division by zero.
  maxIntegrationTime =
      virtFrmHeight == 0 ? 0 : std::min(ticks, maxEITOfOneFrame * maxVirtFrmHeight / virtFrmHeight);
  Recompute();
  // From now on Configure treats the two limits as ceilings to keep instead of replacing them.
  maxIntegrationTimeSet = 1;
  LimitsChanged();
}

uint32_t CAEAFE::GetMaxIntegrationTime() const {
  if (clockRate == 0) return 0;
  // Half a clock is added so the result rounds to the nearest microsecond; truncation would tend
  // to return less than was set.
  return static_cast<uint32_t>((maxIntegrationTime * 1000000 + clockRate / 2) / clockRate);
}

// Both gains are x1, so the exposure alone carries the EIT. The exposure has 32 bits and the EIT
// 64, so the value must fit in 32 bits for the two to agree.
void CAEAFE::SetInitialEIT(uint64_t eit) {
  currentUpdate.exposure = static_cast<uint32_t>(eit);
  currentUpdate.analogGain = 256;
  currentUpdate.digitalGain = 256;
  currentUpdate.vFrameSize = virtFrmHeight;
  currentUpdate.EIT = eit;
  lastEIT = eit;
}

void CAEAFE::SetTargetBrightness(uint32_t value) {
  inputTargetBrightness = value;
  contextSwitch.targetCopy = value;
}

uint32_t CAEAFE::GetTargetBrightness() const { return inputTargetBrightness; }
void CAEAFE::SetOneFrameAEEnable(bool enable) { oneFrameAEEnable = enable; }

void CAEAFE::SetVirtualFrameSize(uint32_t /*ignored*/, uint32_t height, uint32_t maxHeight,
                                 uint32_t clock) {
  // The clock goes in before Configure, which derives the flicker period from it. A zero clock
  // means the present one stays.
  if (clock != 0) SetClock(clock);
  modeFrameHeight = height;
  modeMaxFrameHeight = maxHeight;
  // Until a valid configuration is active there is no sensor record to index. The mode heights
  // above are still remembered, but no limits are derived.
  if (activeConfiguration >= kEITConfigurations) return;
  const sEITParams& configuration = eitParams[activeConfiguration];
  if (configuration.splitPDSupported != 0) {
    splitPDFrameHeight = SplitPDLines(configuration, height);
    splitPDMaxFrameHeight = SplitPDLines(configuration, maxHeight);
  }
  // The split-PD state is read from the pending update if it applies to a later frame than the
  // current one, since the new size has to suit the mode the sensor is about to run in. Otherwise
  // the current update decides.
  const bool pendingAhead = pendingUpdateValid != 0 && frameMetadata != nullptr &&
                            pendingUpdateFrame > static_cast<uint16_t>(frameAE.frameCounter);
  const EITUpdateParams& reference = pendingAhead ? pendingUpdate : currentUpdate;
  if (configuration.splitPDSupported != 0 && reference.splitPDOn != 0) {
    virtFrmHeight = splitPDFrameHeight;
    maxVirtFrmHeight = splitPDMaxFrameHeight;
  } else {
    virtFrmHeight = height;
    maxVirtFrmHeight = maxHeight;
  }
  sifrTurnoffDirty = sifrMode != 0;
  Configure();
}

// The ceilings are the ticks in a normal and in a stretched frame, plus minimumEIT. Once a maximum
// integration time was set, each is also held to its present value, so a repeated call can lower
// them but not raise them.
void CAEAFE::Configure() {
  uint64_t a = minimumEIT + uint64_t{virtFrmHeight} * virtFrmWidth;
  uint64_t b = minimumEIT + uint64_t{maxVirtFrmHeight} * virtFrmWidth;
  if (maxIntegrationTimeSet != 0) {
    a = std::min(a, maxEITOfOneFrame);
    b = std::min(b, maxIntegrationTime);
  }
  maxEITOfOneFrame = a;
  maxIntegrationTime = b;
  LogFlickerBelow40();
  flickerPeriod = ae_engine::FlickerPeriodTicks(clockRate, flickerFreq);
  Recompute();
  maxFrameTicks = maxVirtFrmHeight * virtFrmWidth;
}

// Loads the record of another sensor configuration and derives the limits from it again. An index
// out of range changes nothing.
void CAEAFE::UpdateEITBoundaries(uint32_t configuration) {
  if (configuration >= kEITConfigurations) return;
  const sEITParams& next = eitParams[configuration];
  modeFrameHeight = next.virtFrmHeight;
  modeMaxFrameHeight = next.maxVirtFrmHeight;
  if (next.splitPDSupported != 0) {
    splitPDFrameHeight = SplitPDLines(next, next.virtFrmHeight);
    splitPDMaxFrameHeight = SplitPDLines(next, next.maxVirtFrmHeight);
  }
  // Saved before they are overwritten, because configurations 2 and 3 scale the old gain cap by
  // the old frame height.
  const uint32_t previousMaxHighAGC = maxHighAGC;
  const uint32_t previousMaxHeight = maxVirtFrmHeight;
  virtFrmWidth = next.virtFrmWidth;
  virtFrmHeight = next.virtFrmHeight;
  maxVirtFrmHeight = next.maxVirtFrmHeight;
  minimumEIT = next.minimumEIT;
  maxAGC = next.maxAGC;
  // Configurations 2 and 3 keep the product of gain cap and longest frame constant: a cap of 4096
  // at 3000 lines becomes 2048 at 6000 lines. A zero height gives a cap of zero.
  if (configuration == 2 || configuration == 3) {
    // Without a previous configuration the record's own cap holds.
    maxHighAGC = activeConfiguration < kEITConfigurations
                     ? static_cast<uint32_t>(base::DivideOrZero(
                           uint64_t{previousMaxHighAGC} * previousMaxHeight, next.maxVirtFrmHeight))
                     : next.maxHighAGC;
  } else {
    maxHighAGC = next.maxHighAGC;
  }
  // Must come before the flicker period and linesPer30fpsFrame, which are both computed from
  // clockRate.
  SetClock(next.clockRate);
  binningGain = next.binningGain;
  modeBinningGain = next.binningGain;
  // The heights just loaded are the ones without split PD, so the flag is cleared to match, and an
  // update prepared under the former limits is dropped.
  currentUpdate.splitPDOn = 0;
  pendingUpdateValid = 0;
  sifrTurnoffDirty = sifrMode != 0;
  maxFrameTicks = next.virtFrmWidth * next.maxVirtFrmHeight;
  // Both limits start over from the new record instead of going through Configure, whose minimum
  // could hold them at the previous configuration's values.
  maxEITOfOneFrame = minimumEIT + uint64_t{next.virtFrmWidth} * next.virtFrmHeight;
  maxIntegrationTime = minimumEIT + uint64_t{next.virtFrmWidth} * next.maxVirtFrmHeight;
  LogFlickerBelow40();
  flickerPeriod = ae_engine::FlickerPeriodTicks(clockRate, flickerFreq);
  Recompute();
  // The extra line makes up for the truncating division. At 480000000 Hz and 8000 ticks a line
  // this is 2000 + 1 = 2001; a zero width gives 1.
  linesPer30fpsFrame = base::DivideOrZero(clockRate, next.virtFrmWidth * 30) + 1;
  // Set last, because the gain cap above still tests the previous value to see whether there was a
  // configuration before.
  activeConfiguration = configuration;
}

void CAEAFE::SetSensorBlanking(uint32_t blanking, uint32_t margin) {
  blankingLines = blanking;
  minFrameLengthMargin = margin;
}

void CAEAFE::SetFixedSifrRDOffset(uint32_t lines) { fixedSifrRDOffset = lines; }

// Stores the caps as given: unlike SetGainCap it neither clamps to gainLimit nor rebuilds the
// ranges.
void CAEAFE::SetAGCs(uint32_t agc, uint32_t highAGC) {
  maxAGC = agc;
  maxHighAGC = highAGC;
}

void CAEAFE::SetVirtualFrameOffsets(uint32_t /*a*/, uint32_t /*b*/) {}
void CAEAFE::SetMinimumEIT(uint64_t value) { minimumEIT = value; }

// Stores the inputs only. The flicker period is derived from them in Configure and
// UpdateEITBoundaries.
void CAEAFE::SetFlickerDetectionData(uint32_t freq, uint32_t clock) {
  flickerFreq = freq;
  clockRate = clock;
  clockTicksPerUs = clock / 1000000;
}

void CAEAFE::EVMinusMinMaxSet(uint16_t minimum, uint16_t maximum) {
  evMinusMinTime = minimum;
  evMinusMaxTime = maximum;
}

void CAEAFE::EVMinusMinMaxGet(uint16_t* minimum, uint16_t* maximum) const {
  *minimum = evMinusMinTime;
  *maximum = evMinusMaxTime;
}

// Mode 1 sets the HDR ratio and requests a reconfiguration, mode 0 sets the largest EV-minus ratio
// without one, and other modes are ignored.
void CAEAFE::SetExposureRatio(uint32_t mode, uint32_t value) {
  if (mode == 1) {
    hdrExposureRatio = static_cast<uint16_t>(value);
    reconfigure = 1;
  } else if (mode == 0) {
    evMinusMaxRatio = value;
  }
}

void CAEAFE::StoreFlickerMetaData(uint32_t status, uint32_t count, const uint32_t* values,
                                  const uint16_t* a, const uint16_t* b) {
  flickerDataCount = static_cast<uint16_t>(count);
  flickerDataStatus = status;
  // At most two entries are kept, while flickerDataCount holds the reported count. For a count of
  // 5 it says 5 with two entries stored, so a reader must bound its own loop.
  for (uint32_t i = 0; i < std::min<uint32_t>(count, 2); ++i) {
    flickerDataValues[i] = values[i];
    flickerDataA[i] = a[i];
    flickerDataB[i] = b[i];
  }
}

void CAEAFE::SetConvergenceSpeed(uint8_t up, uint8_t down) {
  // The saved copies change too, so restoring from them yields the host's latest speeds. Index 0
  // is the l2s speed and index 1 the s2l speed, as Info prints them.
  gainConvSpeed[0] = savedGainConvSpeed[0] = up;
  gainConvSpeed[1] = savedGainConvSpeed[1] = down;
}

void CAEAFE::GetConvergenceSpeed(uint8_t* up, uint8_t* down) const {
  *up = gainConvSpeed[0];
  *down = gainConvSpeed[1];
}

void CAEAFE::SetOperationMode(uint32_t mode) {
  operationMode = mode;
  lastEIT = currentUpdate.EIT;
  reconfigure = 1;
}

uint32_t CAEAFE::GetOperationMode() const { return operationMode; }

void CAEAFE::SetPanoAELimit(int16_t up, int16_t down) {
  panoEVUp = up;
  panoEVDown = down;
}

void CAEAFE::SetMaxDigitalGain(uint32_t value) {
  maxDigitalGain = value;
  digitalGainLimit = value;
}

void CAEAFE::SetBodyDetection(bool enable) { bodyDetection = enable; }

void CAEAFE::SetClock(uint32_t clock) {
  clockRate = clock;
  // The fraction is lost: 19200000 Hz gives 19. The conversions in this class that need accuracy
  // use clockRate itself.
  clockTicksPerUs = clock / 1000000;
}

// Gives the number of split-PD lines that take the same time as the given normal ones. With 8000
// ticks a line and a split-PD line of 10000, 3000 lines become 2400. A zero line length gives
// zero.
uint32_t CAEAFE::SplitPDLines(const sEITParams& configuration, uint32_t lines) {
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{configuration.virtFrmWidth} * lines,
                                                  configuration.splitPDLineLength));
}

void CAEAFE::LimitsChanged() { sifrTurnoffDirty = sifrMode != 0; }

// Only reports the low frequency; the callers go on to compute the flicker period from it all the
// same.
void CAEAFE::LogFlickerBelow40() const {
  if (ae_engine::BelowFortyHz(flickerFreq)) {
    VRN_ERROR("%s: flickerFreq %f < 40", NameGet(),
              static_cast<double>(ae_engine::FrequencyHz(flickerFreq)));
  }
}
