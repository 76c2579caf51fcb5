// The exposure the sensor actually used, fed back from each frame's record; the manual exposure
// setters and small engine flags; and the engine's report.
#include <algorithm>
#include <cstdio>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

/// Gain stages multiplied as 8.8, each taken as at least x1.
uint64_t StagedGain(std::initializer_list<uint64_t> stages) {
  // The product starts at 256, which is x1 in 8.8, so an empty list or stages all at or below x1
  // give exactly 256.
  uint64_t g = 256;
  // The fraction is cut after each stage. For stages 512 and 384 the product goes 256, 512, 768,
  // which is x3. A zero stage counts as 256, so the result is never below x1 and can be divided by
  // or scaled without a zero check.
  for (const uint64_t stage : stages) g = g * std::max<uint64_t>(stage, 256) >> 8;
  return g;
}

}  // namespace

// Rebuilds currentUpdate from what the frame reports. The four gains are folded into one 8.8 gain,
// the EIT becomes exposure times gain times evMinusRatio, and the gain is then split again at
// gainLimit. With exposure 1000, gain 512 and evMinusRatio 256 the EIT is 512 * 1000 / 256 = 2000,
// and the ratio leaves it at 2000.
void CAEAFE::SetCurrentEITUpdateParam(const sAEMetaData* frame) {
  const uint32_t a = frame->analogGain;
  const uint32_t d = frame->digitalGain;
  const uint32_t i = frame->ispGain;
  const uint32_t x = frame->extraGain;
  if (a == 0 || d == 0 || i == 0 || x == 0) {
    // A zero gain is only logged. StagedGain below counts it as x1, so the frame is still used.
    VRN_WARNING("%s: zero gain values in meta data (%d, %d, %d, %d)!", NameGet(), a, d, i, x);
  }
  const uint64_t g = StagedGain({a, d, i, x});
  EITUpdateParams& update = currentUpdate;
  update.exposure = frame->exposure;
  update.EIT = ((g * update.exposure) / 256 * frame->evMinusRatio) / 256;
  // Up to gainLimit the analog gain carries everything. Above it the excess goes to extraGain in
  // 8.8: with gainLimit 4096 and a gain of 6144, analogGain is 4096 and extraGain 384 (x1.5),
  // whose product is again 6144.
  if (g <= gainLimit) {
    update.analogGain = static_cast<uint16_t>(g);
    update.extraGain = 256;
  } else {
    update.analogGain = static_cast<uint16_t>(gainLimit);
    update.extraGain = static_cast<uint32_t>(g * 256 / gainLimit);
  }
  // The EIT can be zero even with a nonzero exposure, for instance when evMinusRatio is zero. The
  // replacement is an exposure of four lines (virtFrmWidth ticks each) with the gain found above
  // and without evMinusRatio, so the EIT ends up nonzero whenever virtFrmWidth is.
  if (update.exposure == 0 || update.EIT == 0) {
    VRN_ERROR("%s: input meta is invalid! Exp (%d)", NameGet(), update.exposure);
    update.exposure = 4 * virtFrmWidth;
    update.EIT = uint64_t{update.exposure} * g / 256;
  }
  // Taken after the fallback, so lastEIT holds the value in use and not a rejected zero.
  lastEIT = update.EIT;
  update.sifrOn = frame->sifrOn;
  update.sifrRDOffset = frame->sifrRDOffset;
  update.sifrExposure = frame->sifrExposure;
  update.sifrSkip = 0;
  // With sifr off, sifrAnalogGain and sifrDigitalGain keep the values of an earlier frame, so
  // sifrOn has to be checked before they are read.
  if (update.sifrOn == 0) return;
  const uint32_t sa = frame->sifrAnalogGain;
  const uint32_t sd = frame->sifrDigitalGain;
  const uint32_t si = frame->sifrIspGain;
  if (sa == 0 || sd == 0 || si == 0) {
    VRN_WARNING("%s: zero sifr gain values in meta data (%d, %d, %d)!", NameGet(), sa, sd, si);
  }
  const uint64_t gs = uint64_t{std::max(sa, 256u)} * std::max(sd, 256u) >> 8;
  // This product is left unshifted, 256 times the 8.8 gain, so that the division by gainLimit
  // below yields an 8.8 ratio directly.
  const uint64_t gss = gs * std::max(si, 256u);
  if (gss / 256 <= gainLimit) {
    update.sifrAnalogGain = static_cast<uint16_t>(gss / 256);
    update.sifrDigitalGain = 256;
  } else {
    update.sifrAnalogGain = static_cast<uint16_t>(gainLimit);
    // Clearing the low byte drops the part below one 8.8 step, which makes this the same split as
    // for the main exposure: a gain of 6144 over a limit of 4096 gives 384.
    update.sifrDigitalGain = static_cast<uint16_t>((gss & ~uint64_t{0xFF}) / gainLimit);
  }
}

// The value is taken only while firstFrame is set; later calls leave the running estimate alone.
void CAEAFE::SetPreSceneBrightness(uint32_t value) {
  if (firstFrame != 0) curSceneBrightnessEstimate = value;
}

void CAEAFE::SetPreviousEITUpdate(int32_t value) { prevSifrSkip = value; }

void CAEAFE::SetIntegrationTime(uint32_t microseconds, bool apply) {
  // Microseconds become clock ticks. At 480000000 Hz, 10000 us are 4800000 ticks; the product
  // before the division exceeds 32 bits, hence the 64-bit multiplication.
  manualIntegrationTime = static_cast<uint32_t>(uint64_t{clockRate} * microseconds / 1000000);
  reconfigure = 1;
  // With apply set, the EIT is updated at once from the gains in appliedExposure. The division by
  // 65536 removes two 8.8 fractions, that of evMinusRatio and that of the gains: 1000 ticks, ratio
  // 256 and gains 512 give 2000.
  if (apply) {
    const uint64_t gains = uint64_t{appliedExposure[2]} * appliedExposure[1] / 256;
    currentUpdate.EIT = uint64_t{manualIntegrationTime} * evMinusRatio * gains / 65536;
  }
}

// The mirror of SetIntegrationTime: here the exposure in appliedExposure[0] is kept, and the new
// gain, capped at maxHighAGC, takes the place of appliedExposure[1]. Only the EIT changes; the
// gain itself is not stored.
void CAEAFE::SetGain(uint16_t gain) {
  const uint64_t gains = uint64_t{std::min<uint32_t>(gain, maxHighAGC)} * appliedExposure[2] / 256;
  currentUpdate.EIT = uint64_t{evMinusRatio} * appliedExposure[0] * gains / 65536;
}

// Modes other than the two tested leave exposureMode as it is, but still request a
// reconfiguration.
void CAEAFE::SetManualMode(uint32_t mode) {
  if (mode == kAEManualIntegration) {
    exposureMode = 6;
  } else if (mode == kAEManualOff) {
    exposureMode = 1;
  }
  reconfigure = 1;
}

void CAEAFE::SetGainConvergenceNormalization(uint8_t value) {
  gainConvergenceNormalization = value != 0;
}

uint8_t CAEAFE::GetGainConvergenceNormalization() const { return gainConvergenceNormalization; }
void CAEAFE::EnableTilesMatrixMetaData(uint32_t value) { tilesMatrixMetaData = value != 0; }

void CAEAFE::SetPseudoYWeight(uint16_t first, uint16_t second, uint16_t third) {
  pseudoYWeights[0] = first;
  pseudoYWeights[1] = second;
  pseudoYWeights[2] = third;
}

int CAEAFE::Info() const {
  int printed = CObject::Info();
  // A generic lambda, so that one helper takes argument lists of different types while adding
  // InfoPrint's results to the total that is returned.
  const auto print = [&](const char* format, auto... arguments) {
    printed += InfoPrint(format, arguments...);
  };
  print("  numTilesX=%d, numTilesY=%d, numTilePixels=%d\n", numTilesX, numTilesY, numTilePixels);
  print("  Metering mode: %d, aeMode %d\n", meteringMode, aeMode);
  print("  floatingWindowEnabled: %d\n", floatingWindowEnabled);
  print("  virtFrmWidth=%d,  virtFrmHeight=%d maxVirtFrmHeight=%d\n", virtFrmWidth, virtFrmHeight,
        maxVirtFrmHeight);
  print(
      "  outlierClipCnt=%d, brightnessConvSpeed=%d, flickerFreq=%d, stableRangeGoOut=%d, "
      "stableRangeGoIn=%d\n",
      outlierClipCnt, brightnessConvSpeed, flickerFreq, stableRangeGoOut, stableRangeGoIn);
  print("  isStable: %s, exposureMode = %d, gainConvSpeed = (l2s %d, s2l %d)\n",
        isStable != 0 ? "YES" : "NO", exposureMode, gainConvSpeed[0], gainConvSpeed[1]);
  print("  contextSwitchMode %d\n", contextSwitchMode);
  print("  maxAGC=%d, maxHighAGC=%d, maxEITOfOneFrame=%lld\n", maxAGC, maxHighAGC,
        static_cast<long long>(maxEITOfOneFrame));
  print("  maxShutterEIT=%lld, maxFlickerEIT=%lld, maxAGCEIT=%lld, maxFrameEIT=%lld\n",
        static_cast<long long>(EITModeRanges.maxShutterEIT),
        static_cast<long long>(EITModeRanges.maxFlickerEIT),
        static_cast<long long>(EITModeRanges.maxAGCEIT),
        static_cast<long long>(EITModeRanges.maxFrameEIT));
  print(" minAG = 0x%x, maxGainCapInIntegration= 0x%x minEITwGainCapInMicroSec %d \n", minAG,
        maxGainCapInIntegration, minEITwGainCapInMicroSec);
  print("  currentEIT=%lld, curSceneBrightnessEstimate=%d, targetSceneBrightness=%d\n",
        static_cast<long long>(currentUpdate.EIT), curSceneBrightnessEstimate,
        targetSceneBrightness);
  print("  exposure=%d, analogGain=%d, digitalGain=%d, vFrameSize=%d\n", currentUpdate.exposure,
        currentUpdate.analogGain, currentUpdate.digitalGain, currentUpdate.vFrameSize);
  print("  strobeManualOverride=%d, manualITime=%d, manualAnalogGain=%d, manualDigitalGain=%d\n",
        strobeManualOverride, manualITime, manualAnalogGain, manualDigitalGain);
  print(" inputTargetBrightness = %d\n", inputTargetBrightness);
  const uint32_t* debug = FdaeDebugParams();
  for (int half = 0; half < 2; ++half) {
    // The twelve debug words are shown as two rows of six. They are zeros when there is no face
    // block.
    const uint32_t* d = debug + 6 * half;
    print(" fdAEDebugParam %d %d %d %d %d %d\n", d[0], d[1], d[2], d[3], d[4], d[5]);
  }
  print("  tileWeights (%d x %d): \n", numTilesX, numTilesY);
  for (uint32_t r = 0; r < std::min(numTilesY, kAEMaxTileRows); ++r) {
    char line[256];
    int used = std::snprintf(line, sizeof line, "   %s ", ":");
    for (uint32_t c = 0; c < std::min(numTilesX, kAEMaxTileColumns); ++c) {
      // snprintf returns the length it wanted to write, so used can pass the end of the buffer.
      // Stopping here keeps the remaining size from wrapping to a huge value. The prefix and a
      // four-digit weight take five characters each, so 50 columns fit in 256 bytes.
      if (used < 0 || static_cast<size_t>(used) >= sizeof line) break;
      used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), "%04d ",
                            tileWeights[r][c]);
    }
    print("%s \n", line);
  }
  const TableSlot& table = tables[0];
  // Only the first table slot is listed, and the count is bounded by the size of its entry array.
  for (uint32_t i = 0; i < std::min<uint32_t>(table.count, kCAETableEntries); ++i) {
    print(" OIS_LONG expGain [%d] (exp %d, gain 0x%x)\n", i,
          static_cast<int>(table.entries[i].eitTicks), table.entries[i].gain);
  }
  return printed;
}
