// The main-flash frame: its exposure from the pre-flash and the predicted brightness (or the
// slow-sync exposure, or the host's manual one), the three-frame sequence of the capture, and the
// flash setters.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_metering.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_state.h"
#include "q6isp/drivers/Algorithm/3A/Q8/flash_exposure_rules.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

namespace {

constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kUnity = 256;
/// The strobe's timing words of a main-flash frame.
constexpr uint32_t kFlashTimingA = 1'000;
constexpr uint32_t kFlashTimingB = 3'600;
/// A main-flash frame ends its integration this long before the frame's end.
constexpr uint64_t kFlashEndGapUs = 3'600;
constexpr uint32_t kLongestManualUs = 300'000;
/// The bracketing mode of the three-frame flash sequence.
constexpr uint8_t kFlashSequence = 101;
constexpr uint16_t kStatusKeepMask = 0xFFFE;

/// Main-flash words.
enum Word {
  kWorkingTarget = 0,
  kTarget = 1,
  kMinLines = 2,
  kMinRatio = 4,
  kMaxIntegration = 5,
  kMaxAnalog = 6,
  kMaxDigital = 7
};

// Multiplying before dividing keeps the precision, and the remainder is dropped: 4,800,000 ticks
// at 480,000,000 per second give 10,000 microseconds.
uint32_t Micros(uint64_t ticks, uint32_t clockRate) {
  return static_cast<uint32_t>(base::DivideOrZero(ticks * kMicrosPerSecond, uint64_t{clockRate}));
}

}  // namespace

// Needs a filled pre-flash record and a current predicted brightness. Each branch sets the
// exposure, gains, frame size and first timing word of the result; the shared tail derives the
// rest from them.
void CAEAFE::AdjustParamsForMainFlash(q6isp::sAEMetaData* result) {
  // A bias of 256 leaves the target unchanged, while 384 with a target of 100 gives 150.
  flashTargetLuminance = hostExposureBias * mainFlashParams[kWorkingTarget] / kUnity;
  const float scaled =
      std::trunc(LuxShiftScale(luxCalcShift) * static_cast<float>(flashTargetLuminance) *
                 static_cast<float>(luxCalcMultiplier));
  const float denominator = static_cast<float>(preflashRecord.update.EIT) * 100000.0f;
  // A pre-flash record with zero EIT would divide by zero, so it yields the ceiling of 65,535, the
  // same limit that caps an ordinary result.
  flashTargetLux =
      denominator > 0 ? std::min(65535.0f, static_cast<float>(binningGain) / 256.0f *
                                               static_cast<float>(clockRate) * scaled / denominator)
                      : 65535.0f;

  if (slowSyncFlag != 0) {
    // The slow-sync exposure as flash metering chose it.
    const AEFlashMeteringState& slow = flashMetering;
    const uint32_t integration = base::SaturateCast<uint32_t>(slow.integration);
    result->analogGain = base::SaturateCast<uint16_t>(slow.gain);
    result->digitalGain = kUnity;
    result->exposure = integration;
    // The frame must hold the integration but never gets shorter than virtFrmHeight: 3,000,000
    // ticks at a width of 1,000 need 3,000 lines, which win over a height of 2,400.
    result->vFrameSize = std::max<uint32_t>(
        static_cast<uint32_t>(base::DivideOrZero(integration, virtFrmWidth)), virtFrmHeight);
    result->flashTiming[0] = Micros(base::SaturateCast<uint64_t>(slow.flashTime), clockRate);
    result->flashTimeValid = 1;
    currentUpdate.analogGain = result->analogGain;
    currentUpdate.digitalGain = kUnity;
    currentUpdate.exposure = integration;
    currentUpdate.vFrameSize = result->vFrameSize;
    // Computed last, since it depends on the exposure and gains just copied into the same record.
    currentUpdate.EIT = ComputeEIT(&currentUpdate, evMinusRatio);
    preflashActive = 0;
  } else {
    // The ratio is fixed point with 256 as 1.0: a target of 50 against a prediction of 100 gives
    // 128. A prediction of zero leaves the exposure unscaled, and the floor of 1 keeps a tiny
    // quotient from becoming zero.
    const uint32_t ratio =
        predictedBrightness == 0.0f
            ? kUnity
            : std::max<uint32_t>(1, base::SaturateCast<uint32_t>(
                                        std::round(flashTargetLux * 256.0f / predictedBrightness)));
    AdjustEITParams(result, ratio);
    // The low 16 bits are the time and any higher bit marks it valid: 0x10320 gives 0x320 with the
    // flag set, while 0x320 alone gives the same time with the flag clear.
    result->flashTiming[0] = property267 & 0xFFFF;
    result->flashTimeValid = property267 > 0xFFFF;
  }

  // Placed after the branches because both of them decide result->exposure.
  result->flashTiming[1] = Micros(result->exposure, clockRate);
  result->flashTiming[2] = kFlashTimingA;
  result->flashTiming[3] = kFlashTimingB;
  result->flashToneFactor = toneFactors[0];
  toneFactors[1] = toneFactors[0];
  // No short exposure on the main-flash frame; the one being read out is skipped.
  currentUpdate.sifrOn = 0;
  currentUpdate.sifrSkip = slowSyncFlag != 0 || preflashRecord.update.sifrOn != 0;
  currentUpdate.sifrAnalogGain = kUnity;
  currentUpdate.sifrDigitalGain = kUnity;
  currentUpdate.sifrRDOffset = fixedSifrRDOffset;
  currentUpdate.sifrExposure = 4 * virtFrmWidth;
  result->sifrOn = 0;
  result->sifrSkip = currentUpdate.sifrSkip;
  result->sifrAnalogGain = kUnity;
  result->sifrDigitalGain = kUnity;
  result->sifrRDOffset = fixedSifrRDOffset;
  result->sifrExposure = currentUpdate.sifrExposure;
  mainFlashActive = 1;
}

void CAEAFE::AdjustEITParams(q6isp::sAEMetaData* result, uint32_t ratio) {
  const q6isp::EITUpdateParams& preflash = preflashRecord.update;
  q6isp::ae::FlashExposure start{.integration = preflash.exposure,
                                 .analogGain = preflash.analogGain,
                                 .digitalGain = preflash.digitalGain};
  result->flashPowerFraction = 0;
  // Cleared for every frame, so that only the test below can request configuration 0.
  restoreConfiguration = -1;

  // Leave binning when the flash makes the scene bright enough for the full resolution.
  if ((activeConfiguration == 1 || activeConfiguration == 2) && contextSwitchMode != 3) {
    // The step in integration that makes up for the lost binning: a mode gain of 64 gives b = 4,
    // and the starting integration is then multiplied by 4.
    const uint64_t b = base::DivideOrZero(uint64_t{kUnity}, uint64_t{modeBinningGain});
    const uint64_t brightness = std::max<uint32_t>(preflashRecord.meteredBrightness, 1);
    // Both factors are scaled by 256, hence the two divisions. With flashKp 512, flashKm 256 and
    // brightness 128 the left side is 256 times maxEIT, to be compared with 160 times the current
    // EIT when b is 4.
    const uint64_t flashScale = uint64_t{flashKp} * flashKm / kUnity;
    if ((flashScale * brightness / kUnity) * maxEIT > currentUpdate.EIT * b * 40) {
      restoreConfiguration = 0;
      binningGain = kUnity;
      start.integration *= b;
    }
  }

  const q6isp::ae::MainFlashLimits limits{.minIntegrationLines = mainFlashParams[kMinLines],
                                          .minEitRatio = mainFlashParams[kMinRatio],
                                          .maxIntegration = mainFlashParams[kMaxIntegration],
                                          .maxAnalogGain = mainFlashParams[kMaxAnalog],
                                          .maxDigitalGain = mainFlashParams[kMaxDigital]};
  const q6isp::ae::MainFlashSplit split = q6isp::ae::SplitMainFlash(
      start, ratio, limits, virtFrmWidth, predictedBrightness, flashOnlyBrightness);
  result->flashPowerFraction = split.powerFraction;

  const uint32_t integration = base::SaturateCast<uint32_t>(split.exposure.integration);
  result->exposure = integration;
  result->analogGain = static_cast<uint16_t>(split.exposure.analogGain);
  result->digitalGain = static_cast<uint16_t>(split.exposure.digitalGain);
  result->vFrameSize = currentUpdate.vFrameSize;
  currentUpdate.exposure = integration;
  currentUpdate.analogGain = result->analogGain;
  currentUpdate.digitalGain = result->digitalGain;
  // Each product is divided by 256 before the next factor, which keeps the intermediate values
  // small. An integration of 10,000 with analog gain 512 and the other factors at 256 gives
  // 20,000.
  currentUpdate.EIT =
      ((((uint64_t{result->analogGain} * integration / kUnity) * result->digitalGain / kUnity) *
        currentUpdate.extraGain / kUnity) *
       evMinusRatio) /
      kUnity;

  // AdjustParamsForMainFlash rewrites these two flags only after this call returns, so the test
  // sees their earlier values. Moving those writes ahead of the call would change which frames are
  // shortened.
  if (currentUpdate.sifrSkip == 0 && currentUpdate.sifrOn == 0) {
    // The integration ends 3.6 ms before the frame does.
    const uint64_t lines = currentUpdate.vFrameSize > blankingLines
                               ? uint64_t{currentUpdate.vFrameSize} - blankingLines
                               : 0;
    const uint64_t gap = uint64_t{clockRate} * kFlashEndGapUs / kMicrosPerSecond;
    const uint64_t frame = lines * virtFrmWidth;
    // At 480 MHz the gap is 1,728,000 ticks, so a usable frame of 20,000,000 ticks allows
    // 18,272,000. The comparison guards the unsigned subtraction: a frame no longer than the gap
    // gives 0 instead of wrapping.
    currentUpdate.exposure = static_cast<uint32_t>(
        std::min<uint64_t>(currentUpdate.exposure, frame > gap ? frame - gap : 0));
  }
  preflashActive = 0;
}

// Works on a result whose frame size is already set, because it only ever lengthens the frame.
// Without the override nothing is touched.
void CAEAFE::ManualFlashExposureOverride(q6isp::sAEMetaData* result) {
  if (strobeManualOverride == 0) return;
  // The limit is stored back in the member, so later readers see the capped time as well.
  manualITime = std::min(manualITime, kLongestManualUs);
  const uint64_t t = uint64_t{clockRate} * manualITime / kMicrosPerSecond;
  const uint64_t lines = blankingLines + base::DivideOrZero(t, uint64_t{virtFrmWidth});
  uint64_t required = lines;
  if (currentUpdate.sifrSkip == 0 && currentUpdate.sifrOn == 0) {
    // At 480 MHz and a width of 10,000, the longest time is 144,000,000 ticks or 14,400 lines.
    // With 100 blanking lines and 172 for the gap, the frame needs 14,672.
    required += base::DivideOrZero(uint64_t{clockRate} * kFlashEndGapUs / kMicrosPerSecond,
                                   uint64_t{virtFrmWidth});
  }
  if (required > result->vFrameSize) result->vFrameSize = static_cast<uint32_t>(required);
  result->analogGain = manualAnalogGain;
  result->digitalGain = manualDigitalGain;
  result->exposure = static_cast<uint32_t>(t);
  result->flashTiming[0] = 0;
  result->flashTimeValid = 0;
  result->flashTiming[1] = Micros(t, clockRate);
  currentUpdate.exposure = static_cast<uint32_t>(t);
  currentUpdate.analogGain = manualAnalogGain;
  currentUpdate.vFrameSize = result->vFrameSize;
  mainFlashActive = 1;
}

// Call this once result->core holds the final main-flash frame, since frame 2 and the status of
// all three frames are taken from it.
void CAEAFE::AddRestoreParamsForMainFlash(q6isp::sAEMetaDataExt* result,
                                          const q6isp::sFlashAEParams* record) {
  const q6isp::EITUpdateParams& preflash = preflashRecord.update;
  const q6isp::sAEMetaData& flash = result->core;
  q6isp::EITUpdateParams* frames = result->records.sets.a;
  const auto sequenceFields = [&](q6isp::EITUpdateParams& frame, int16_t index) {
    frame.bracketingMode = kFlashSequence;
    frame.evRatio = kUnity;
    frame.nextEvRatio = kUnity;
    frame.focusPosition = index;
    frame.splitPDOn = preflash.splitPDOn;
  };

  // Frame 1 replays the pre-flash exposure.
  q6isp::EITUpdateParams replay = preflash;
  replay.status = flash.status;
  replay.sifrOn = 0;
  replay.sifrSkip = preflash.sifrOn != 0;
  sequenceFields(replay, kUnity);
  frames[0] = replay;

  // Frame 2 is the main-flash frame.
  q6isp::EITUpdateParams main = currentUpdate;
  // The mask clears bit 0, so of the three frames only the replay can carry that bit.
  main.status = flash.status & kStatusKeepMask;
  main.exposure = flash.exposure;
  main.analogGain = flash.analogGain;
  main.digitalGain = flash.digitalGain;
  main.vFrameSize = flash.vFrameSize;
  main.sifrExposure = flash.sifrExposure;
  main.sifrAnalogGain = flash.sifrAnalogGain;
  main.sifrDigitalGain = flash.sifrDigitalGain;
  main.sifrRDOffset = flash.sifrRDOffset;
  main.extraGain = kUnity;
  main.sifrOn = 0;
  main.sifrSkip = 0;
  sequenceFields(main, 1);
  frames[1] = main;

  // Frame 3 restores the ambient exposure.
  q6isp::EITUpdateParams ambient = (record != nullptr ? record : &ambientRecord)->update;
  ambient.status = flash.status & kStatusKeepMask;
  ambient.sifrOn = 0;
  ambient.sifrSkip = 0;
  sequenceFields(ambient, 2);
  frames[2] = ambient;

  result->frameCount = 3;
  result->bracketHeld = 0;
  result->bracketFlag = 0;
  result->bracketingMode = kFlashSequence;
  result->copiedValue = 1;
  result->zero = 0;
}

// The target is stored twice, in its own slot and as the working target that the exposure
// calculation reads. words[0] of the input is ignored.
void CAEAFE::SetMainFlashParamsSet(const q6isp::sAEMainFlashParams* params) {
  for (int word = kTarget; word <= kMaxDigital; ++word) mainFlashParams[word] = params->words[word];
  mainFlashParams[kWorkingTarget] = params->words[kTarget];
}

// Word 1 reports the working target rather than the stored one, and words[0] of the output is left
// untouched.
void CAEAFE::GetMainFlashParams(q6isp::sAEMainFlashParams* params) const {
  params->words[kTarget] = mainFlashParams[kWorkingTarget];
  for (int word = kMinLines; word <= kMaxDigital; ++word)
    params->words[word] = mainFlashParams[word];
}

void CAEAFE::SetManualFlashExposure(const q6isp::sAEFlashManualExposure* manual) {
  strobeManualOverride = manual->strobeManualOverride;
  manualITime = manual->manualITime;
  manualAnalogGain = manual->manualAnalogGain;
  manualDigitalGain = manual->manualDigitalGain;
}

void CAEAFE::SetMeteringMode(uint32_t mode) {
  meteringMode = mode;
  // The results are dropped on every call, even when the mode stays the same.
  sceneDynamicResults = {};
}
