/*
 * Computes and assembles the exposure records of a bracket from the state behind ae_. A requested
 * EIT is limited and split into exposure and gains, then Finish() derives the ratios from what the
 * record really achieves and stores it in its slot. End() runs after the frames are finished,
 * because it links each record to its successor's ratio before handing the result to
 * GetMetaData(). Ratios and gains are fixed point with 256 as 1.0.
 */
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "vrn/os/environment.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8";
constexpr uint32_t kUnity = 256;
}  // namespace

uint32_t AEPlatformId() {
  return CEnvironment::instance == nullptr ? 0 : CEnvironment::instance->PlatformId();
}

uint64_t AEBracketSequence::Clamp(uint64_t eit) const {
  // Both factors are in 1/256: maxEIT 1000 with scale 512 and cap ratio 128 gives 2000, then 1000.
  // The upper limit is tested first and wins even if it lies below minimumEIT.
  const uint64_t reach = (ae_.maxEIT * ae_.csEITScale >> 8) * ae_.gainCapRatio >> 8;
  if (eit > reach) return reach;
  return std::max(eit, ae_.minimumEIT);
}

uint64_t AEBracketSequence::SplitInput(uint64_t eit) const {
  // Takes evMinusRatio out beforehand, as the EIT of a record is computed with that ratio: at 512
  // the input is half the clamped EIT.
  return base::DivideOrZero(Clamp(eit) * kUnity, uint64_t{ae_.evMinusRatio});
}

q6isp::EITUpdateParams AEBracketSequence::Split(uint64_t eit, uint32_t tableType,
                                                uint32_t frameArgument, int32_t sifrSkip,
                                                uint32_t extra, SplitFlags flags,
                                                float sifrRatio) const {
  // Starts from a copy of the current update, so fields that the split does not set carry over
  // into the record.
  q6isp::EITUpdateParams record = ae_.currentUpdate;
  ae_.SetParamsToMeetTargetEIT(eit, tableType, &record, flags.noIntegrationLimit, flags.unclamped,
                               frameArgument, extra, sifrRatio, sifrSkip);
  return record;
}

uint64_t AEBracketSequence::TargetBrightnessEIT(uint64_t eit, bool relative) const {
  // As the per-frame update takes its bias: held, the relative bias on top of the base one.
  const uint64_t relativeBias = ae_.aeHold ? ae_.evBiasRelative : kUnity;
  const uint64_t bias = ae_.aeHold ? ae_.evBiasBase : ae_.evBiasInternal;
  // The multiplication binds before the mask, so the low eight bits of the biased target are
  // dropped. Bias 256 and target 50 give 12800; a scene estimate of 25 then makes q 512, which
  // doubles the EIT.
  const uint64_t wanted =
      std::max<uint64_t>(kUnity, bias * ae_.inputTargetBrightness & ~uint64_t{0xFF});
  const uint64_t q =
      std::max<uint64_t>(1, wanted / std::max<uint32_t>(ae_.curSceneBrightnessEstimate, 5));
  return relative ? relativeBias * eit * q >> 16 : q * eit >> 8;
}

uint32_t AEBracketSequence::TargetBrightnessGainCap(bool anyPlatformOf194To196) const {
  const uint32_t platform = AEPlatformId();
  const bool platformMatches =
      anyPlatformOf194To196 ? platform >= 194 && platform <= 196 : platform == 196;
  return ae_.frameAE.cameraChannel == 0 && platformMatches ? kTargetBrightnessMaxGain : 0;
}

uint32_t AEBracketSequence::EvRatio(uint64_t base, uint64_t realised, bool floor) {
  // A base of 2000 over a realised 1000 gives 512. A realised EIT of 0 gives ratio 0, or 1 with
  // the floor.
  const uint32_t ratio = realised == 0
                             ? 0
                             : base::SaturateCast<uint32_t>(static_cast<float>(base) /
                                                            static_cast<float>(realised) * 256.0f);
  return floor ? std::max<uint32_t>(ratio, 1) : ratio;
}

int16_t AEBracketSequence::EvStep(uint64_t realised, uint64_t requested) {
  // In 1/256 of a stop: twice the requested EIT gives 256, half gives -256.
  return base::SaturateCast<int16_t>(
      std::log2(static_cast<float>(realised) / static_cast<float>(requested)) * 256.0f);
}

void AEBracketSequence::Finish(q6isp::EITUpdateParams& record, uint64_t baseEIT, uint32_t index,
                               uint32_t count, bool ratioFloor, q6isp::EITUpdateParams* set,
                               uint32_t slot) {
  ae_.appliedExposure[0] = record.exposure;
  ae_.appliedExposure[1] = record.analogGain;
  ae_.appliedExposure[2] = record.digitalGain;
  record.status = q6isp::ae_status::kIntegration;
  // The EIT must be recomputed from the record before the ratio, which compares the base with the
  // realised value rather than the requested one.
  record.EIT = CAEAFE::ComputeEIT(&record, ae_.evMinusRatio);
  record.evRatio = EvRatio(baseEIT, record.EIT, ratioFloor);
  record.frameIndex = static_cast<uint8_t>(index);
  record.firstFrame = index == 0;
  record.lastFrame = index + 1 == count;
  // A slot past the set is dropped, though appliedExposure has already taken this frame's values.
  if (slot < kFrames) set[slot] = record;
}

void AEBracketSequence::End(uint32_t frames, bool bothSets, uint8_t mode, uint8_t copiedValue,
                            const q6isp::sMetaData* meta, q6isp::wire::sCIspMetaDataSharedAE* host,
                            q6isp::wire::sCIspMetaDataSharedCTMStats* colour) {
  frames = std::min(frames, kFrames);
  auto chain = [frames](q6isp::EITUpdateParams* set) {
    for (uint32_t i = 0; i < frames; ++i) {
      // Ratios 256, 512, 1024 give next ratios 512, 1024, 0; the last frame has no successor.
      set[i].nextEvRatio = i + 1 < frames ? set[i + 1].evRatio : 0;
      set[i].focusFrameFlag = 0;
    }
  };
  chain(result_->records.sets.a);
  if (bothSets) chain(result_->records.sets.b);
  result_->bracketHeld = 1;
  result_->core.held = 1;
  result_->bracketFlag = 0;
  result_->bracketingMode = mode;
  result_->frameCount = static_cast<uint8_t>(frames);
  result_->copiedValue = copiedValue;
  result_->zero = 0;
  ae_.GetMetaData(meta, result_, host, nullptr, colour);
}

int32_t AEBracketSequence::UnifiedSifrSkip() const {
  if (ae_.pendingUpdateValid) return ae_.prevSifrSkip;
  // Without a pending update the previous skip counts just on the first frame after a master
  // switch, and if not negative; otherwise the current update's sifrOn stands in.
  const int32_t used = ae_.masterSwitchFirstFrame && ae_.prevSifrSkip >= 0
                           ? ae_.prevSifrSkip
                           : static_cast<int32_t>(ae_.currentUpdate.sifrOn);
  VRN_LOG_AT(ae_.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "%s: Calling with no history, skip (%d, %d), final used %d\n", ae_.NameGet(),
             ae_.prevSifrSkip, static_cast<int>(ae_.currentUpdate.sifrOn), used);
  return used;
}

q6isp::EITUpdateParams AEBracketSequence::FixedFrame(uint32_t lines) const {
  q6isp::EITUpdateParams frame = ae_.currentUpdate;
  frame.status = kFixedFrameStatus;
  frame.vFrameSize = lines;
  frame.exposure = kFixedFrameExposure;
  frame.analogGain = kUnity;
  frame.digitalGain = kUnity;
  frame.extraGain = kUnity;
  frame.evRatio = kUnity;
  frame.evStep = 0;
  frame.sifrOn = 0;
  frame.sifrSkip = 0;
  frame.sifrExposure = 0;
  // At unity gain the first product is the exposure itself, so evMinusRatio alone scales the EIT.
  frame.EIT = (uint64_t{frame.extraGain} * kFixedFrameExposure >> 8) * ae_.evMinusRatio >> 8;
  return frame;
}
