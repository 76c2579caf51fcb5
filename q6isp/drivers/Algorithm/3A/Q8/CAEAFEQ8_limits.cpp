// Sensor configurations for context switching, the queries the exposure filter answers, and the
// limits a bracket puts on the engine while it runs.
#include <algorithm>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

// The index must be below kEITParamsRecords. An index out of range changes nothing, not even
// maxIntegrationTimeSet. The record is copied before the flag is cleared, so the caller keeps
// ownership of params, which must not be null for an index in range.
void CAEAFE::SetEITBoundaries(uint32_t configuration, const sEITParams* params) {
  if (configuration >= kEITParamsRecords) return;
  eitParams[configuration] = *params;
  maxIntegrationTimeSet = 0;
}

// The result points into the engine's own table, so a later SetEITBoundaries for the same index
// changes what the caller sees. An index out of range gives null, which callers must check.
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
  // Ticks become whole milliseconds, rounded down: 4,800,000 ticks at 480 MHz give 10. A clock
  // rate of zero gives 0.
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

// Zero for either argument means that no limit of that kind is set. Values are saved before they
// are overwritten, so each call should be paired with one RestoreBracketingConstraints before the
// next call.
void CAEAFE::SetBracketingConstraints(uint32_t maxIntegrationMs, uint32_t maxGain) {
  StoreAEParams(&flashOffRecord);
  savedEvMinusRatio = evMinusRatio;
  BracketingConstraintState& saved = bracketingConstraints;
  if (maxIntegrationMs != 0) {
    saved.maxEITOfOneFrame = maxEITOfOneFrame;
    saved.maxIntegrationTime = maxIntegrationTime;
    saved.integrationSaved = 1;
    // The 64-bit product matters: 100 ms at 480 MHz is 48,000,000 ticks, but the product before
    // the division is 48,000,000,000.
    const uint64_t ticks = uint64_t{clockRate} * maxIntegrationMs / 1000;
    // One frame holds at most its width times its height in ticks, plus minimumEIT. With a width
    // of 10,000, a height of 3,000 and minimumEIT 0, a request for 48,000,000 ticks is cut to
    // 30,000,000.
    const uint64_t limit = std::min(ticks, minimumEIT + uint64_t{virtFrmWidth} * virtFrmHeight);
    maxEITOfOneFrame = limit;
    // The one-frame limit is stretched to the tallest permitted frame and then held to the
    // request. With a maximum height of 6,000, the 30,000,000 ticks above become 60,000,000, so
    // the request of 48,000,000 wins.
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
  // The ranges are rebuilt after both kinds of limit are in place, so one pass covers them.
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
  // The ranges must be rebuilt from the restored limits. Clearing the flags makes a second restore
  // leave the limits alone.
  if (restored) {
    InitExposureModeRanges(&EITModeRanges);
    saved.integrationSaved = 0;
    saved.gainSaved = 0;
  }
  // These two run even when no limit was saved, because SetBracketingConstraints saves the ratio
  // whatever its arguments are.
  reconfigure = 1;
  evMinusRatio = savedEvMinusRatio;
}

void CAEAFE::AdjustBracketingVsizeForFocus(uint32_t first, uint32_t last,
                                           const sAEBracketingParams* params,
                                           sAEMetaDataExt* result, const sMetaData* meta) {
  const sAEMetaData frame = meta != nullptr ? AERecordOf(meta->exposure) : frameAE;
  // The camera flag puts the master's track on the first set of records, as the EV lists.
  const bool firstIsA = frame.cameraFlag != 0;
  // Tracks are indexed by the frame's number in the whole bracket, while the records are indexed
  // by slot, counted from `first`.
  const int16_t* tracks[2] = {params->focusTracks[firstIsA ? 0 : 1],
                              params->focusTracks[firstIsA ? 1 : 0]};
  EITUpdateParams* sets[2] = {result->records.sets.a, result->records.sets.b};
  uint8_t& flaggedFrames = result->bracketFlag;
  flaggedFrames = 0;
  const uint32_t end = std::min<uint32_t>(last, kAEBracketFrames);
  bool previousLengthened = false;
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t slot = i - first;
    bool lengthened = false;
    for (uint32_t s = 0; s < 2; ++s) {
      // The |= operator does not short-circuit, so the second set is placed even when the first
      // has already been lengthened.
      lengthened |= PlaceFocusFrame(sets[s], tracks[s], i, slot, i + 1 < end, frame.exposure);
    }
    EITUpdateParams& a = sets[0][slot];
    EITUpdateParams& b = sets[1][slot];
    // Both sets must share one frame length, so the longer wins.
    a.vFrameSize = b.vFrameSize = std::max(a.vFrameSize, b.vFrameSize);
    const bool marked = a.bracketValue != 0 || b.bracketValue != 0;
    // The flag goes to the frame after a lengthened one, where the lens has arrived. For a track
    // of 0, 50, 50, 0 in both sets, frames 0 and 2 are lengthened, and frames 1 and 3 are flagged
    // if they carry a bracket value.
    const bool flagged = i > first && previousLengthened && marked;
    a.focusFrame = b.focusFrame = flagged;
    if (flagged) ++flaggedFrames;
    previousLengthened = lengthened;
  }
  // A bracket that starts away from the rest position waits for the lens on its first frame.
  if (sets[0][0].focusPosition != 0 || sets[1][0].focusPosition != 0) {
    // The loop never flags slot 0, so this increment cannot count a frame twice.
    sets[0][0].focusFrame = sets[1][0].focusFrame = 1;
    ++flaggedFrames;
  }
}

bool CAEAFE::PlaceFocusFrame(EITUpdateParams* set, const int16_t* track, uint32_t frame,
                             uint32_t slot, bool hasNext, uint32_t frameIntegration) {
  EITUpdateParams& record = set[slot];
  const int16_t position = track[frame];
  // The first slot is compared with the rest position 0, which also avoids reading before the
  // track.
  const int16_t previous = slot == 0 ? 0 : track[frame - 1];
  record.focusPosition = position;
  if (position != previous) {
    record.status |= ae_status::kFocusMoved;
  } else {
    // Clearing the bit matters when a record is reused, since an old move would otherwise remain
    // marked.
    record.status &= static_cast<uint16_t>(~ae_status::kFocusMoved);
  }
  // The lens moves during the frame before the new position: its integration and 16 ms more.
  uint64_t moving = 0;
  if (hasNext) {
    if (track[frame + 1] == position) return false;
    moving = set[slot + 1].exposure;
  } else {
    // On the last frame the lens goes back to rest, so a position of 0 needs no extra time. There
    // is no next record to read, so the caller's frame integration stands in.
    if (position == 0) return false;
    moving = frameIntegration;
  }
  const uint64_t w = virtFrmWidth;
  const uint64_t settle = uint64_t{clockRate} * 16000 / 1000000;
  // Each part is rounded up to whole lines by itself. At 480 MHz and a width of 10,000, settling
  // takes 7,680,000 ticks or 768 lines, and a move of 4,800,001 ticks takes 481, so 1,249 lines
  // are added. The sum builds on the existing size, so a record must be placed once per fill.
  record.vFrameSize += static_cast<uint32_t>(base::DivideOrZero(moving + w - 1, w) +
                                             base::DivideOrZero(settle + w - 1, w));
  return true;
}
