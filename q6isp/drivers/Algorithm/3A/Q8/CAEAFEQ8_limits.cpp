// Sensor configurations for context switching, the queries the exposure filter answers, and the
// limits a bracket puts on the engine while it runs.
#include <algorithm>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

void CAEAFE::SetEITBoundaries(uint32_t configuration, const sEITParams* params) {
  if (configuration >= kEITParamsRecords) return;
  eitParams[configuration] = *params;
  maxIntegrationTimeSet = 0;
}

const sEITParams* CAEAFE::GetEITBoundaries(uint32_t configuration) const {
  if (configuration >= kEITParamsRecords) return nullptr;
  return &eitParams[configuration];
}

void CAEAFE::ConfigureContextSwitch(uint32_t mode) {
  contextSwitchMode = mode;
  reconfigure = 1;
}

void CAEAFE::SetContextSwitchTransitionPoint(uint32_t value) {
  contextSwitch.transitionPoint = value;
}

void CAEAFE::SetBinningGainLuxThreshold(uint32_t low, uint32_t high) {
  binningLuxThreshold[0] = low;
  binningLuxThreshold[1] = high;
}

void CAEAFE::SetPreFrame(uint32_t* /*value*/) {
  CLogger::Log("%s: TO BE IMPLEMENTED!\n", "SetPreFrame");
}

void CAEAFE::GetPreFrame(uint32_t* /*value*/) {
  CLogger::Log("%s: TO BE IMPLEMENTED!\n", "GetPreFrame");
}

void CAEAFE::GetControlParam(sAEControlParam* params) const {
  params->brightnessConvSpeed = brightnessConvSpeed;
  params->stableRangeGoOut = stableRangeGoOut;
  params->outlierClipCnt = outlierClipCnt;
  params->maxEITOfOneFrameMs =
      static_cast<uint32_t>(base::DivideOrZero(maxEITOfOneFrame * 1000, uint64_t{clockRate}));
  params->virtFrmWidth = virtFrmWidth;
  params->virtFrmHeight = virtFrmHeight;
  params->maxVirtFrmHeight = maxVirtFrmHeight;
  params->maxAGC = maxAGC;
  params->maxHighAGC = maxHighAGC;
  params->flickerFreq = flickerFreq;
  params->meteringMode = meteringMode;
  params->luxCalcMultiplier = luxCalcMultiplier;
  params->luxCalcShift = luxCalcShift;
}

void CAEAFE::GetStability(bool* stable, bool* dark, bool* bright) const {
  *stable = isStable != 0;
  *dark = unstableDark != 0;
  *bright = unstableBright != 0;
}

void CAEAFE::SetBracketingConstraints(uint32_t maxIntegrationMs, uint32_t maxGain) {
  StoreAEParams(&flashOffRecord);
  savedEvMinusRatio = evMinusRatio;
  BracketingConstraintState& saved = bracketingConstraints;
  if (maxIntegrationMs != 0) {
    saved.maxEITOfOneFrame = maxEITOfOneFrame;
    saved.maxIntegrationTime = maxIntegrationTime;
    saved.integrationSaved = 1;
    const uint64_t ticks = uint64_t{clockRate} * maxIntegrationMs / 1000;
    const uint64_t limit = std::min(ticks, minimumEIT + uint64_t{virtFrmWidth} * virtFrmHeight);
    maxEITOfOneFrame = limit;
    maxIntegrationTime =
        std::min(ticks, base::DivideOrZero(limit * maxVirtFrmHeight, uint64_t{virtFrmHeight}));
  }
  if (maxGain != 0) {
    saved.maxAGC = maxAGC;
    saved.maxHighAGC = maxHighAGC;
    saved.gainSaved = 1;
    maxAGC = maxGain;
    maxHighAGC = maxGain;
  }
  if (maxIntegrationMs != 0 || maxGain != 0) InitExposureModeRanges(&EITModeRanges);
}

void CAEAFE::RestoreBracketingConstraints() {
  BracketingConstraintState& saved = bracketingConstraints;
  const bool restored = saved.integrationSaved != 0 || saved.gainSaved != 0;
  if (saved.integrationSaved != 0) {
    maxEITOfOneFrame = saved.maxEITOfOneFrame;
    maxIntegrationTime = saved.maxIntegrationTime;
  }
  if (saved.gainSaved != 0) {
    maxAGC = saved.maxAGC;
    maxHighAGC = saved.maxHighAGC;
  }
  if (restored) {
    InitExposureModeRanges(&EITModeRanges);
    saved.integrationSaved = 0;
    saved.gainSaved = 0;
  }
  reconfigure = 1;
  evMinusRatio = savedEvMinusRatio;
}

// The bracket record that the exposure filter keeps carries no focus tracks, so a bracket has no
// lens move to make room for: its frames keep their lengths.
void CAEAFE::AdjustBracketingVsizeForFocus(uint32_t /*first*/, uint32_t /*last*/,
                                           const sAEBracketingParams* /*params*/,
                                           sAEMetaDataExt* /*result*/, const sMetaData* /*meta*/) {}
