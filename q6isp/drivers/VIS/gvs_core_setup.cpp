// The core's initialisation, output geometry, valid input, lens-shift context and the picture input
// from a frame description.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/VIS/gvs_core.h"

namespace {

constexpr _sQuaternion kIdentity{1.0, 0.0, 0.0, 0.0};
constexpr float kDefaultMarginFraction = 0.05f;
constexpr float kBaseSmoothing = 0.7808f;

/// The gravity-corrected lens position, clamped to 0..255 and rounded.
uint32_t SagCorrected(double position, double k, double g) {
  const double corrected = position - k * g;
  // Written as a negated test so that NaN also becomes 0.
  if (!(corrected > 0.0)) return 0;
  if (corrected > 255.0) return 255;
  return static_cast<uint32_t>(std::lround(corrected));
}

// Derives the margins, output size and warp count. With a margin fraction of 0.05, 1920x1080 gives
// 1920 / 1.1 = 1745, cut to 1744 (a multiple of 16), and 981, cut to 976 (a multiple of 8), so the
// margins are 88 and 52.
void Geometry(_sGVSStorageCore& core, uint32_t w, uint32_t h, uint32_t outW, uint32_t outH) {
  uint32_t outputHeight;
  if (core.outputSizeMode == 1 && core.fixedOutput == 0) {
    // An output wider than the input gives no margin instead of an unsigned wrap.
    core.marginX = w > outW ? (w - outW) >> 1 : 0;
    outputHeight = outH;
  } else {
    const double m = core.marginFraction;
    const auto outputWidth = base::SaturateCast<uint32_t>(w / (2.0 * m + 1.0)) & ~15u;
    core.marginX = (w - std::min(outputWidth, w)) >> 1;
    outputHeight = base::SaturateCast<uint32_t>(h / (2.0 * m + 1.0)) & ~7u;
  }
  // Keeps the subtractions below from wrapping when the requested height exceeds the input.
  outputHeight = std::min(outputHeight, h);
  core.marginY = (h - outputHeight) >> 1;
  core.outputWidth = w - 2 * core.marginX;
  // An odd difference is rounded down to even, so both margins are equal and the output gains a
  // row: 1080 in and 975 out give marginY 52 and 976 rows.
  core.outputRows = h - ((h - outputHeight) & ~1u);
  const uint32_t step = core.transform.rowStep;
  // Rounds up so that a partial last band gets its own warp: 976 rows at a step of 32 need 31,
  // subject to the cap. A step of 0 gives none and avoids the division.
  core.warpsPerFrame = step == 0 ? 0 : std::min((core.outputRows + step - 1) / step, kGVSMaxWarps);
  core.transform.inputWidth = w;
  core.transform.inputHeight = h;
  core.transform.marginX = core.marginX;
  core.transform.marginY = core.marginY;
  // The shift per frame that would cross half the larger margin in ten frames; a margin of 88
  // gives 4.4. AdaptiveFraction measures panning against it.
  core.smoothing.panningScale =
      static_cast<float>(std::max(core.marginX, core.marginY) * 0.5 / 10.0);
}

}  // namespace

// Clears the whole core first, so anything set earlier, including the rings and the hall context,
// is lost. The margins stay 0 until GVSProessInitCore2 or GVSSetupParameters runs.
int GVSProessInitCore(_sGVSStorageCore* core, const _sGVSOptionIn* option) {
  std::memset(static_cast<void*>(core), 0, sizeof *core);
  _sGVSStorageCore& c = *core;
  const _sGVSOptionIn o = *option;
  c.firstFrame = 1;
  c.marginFraction = o.marginFraction != 0.0f ? o.marginFraction : kDefaultMarginFraction;
  c.baseSmoothing = kBaseSmoothing;
  c.baseSmoothing = static_cast<float>(o.smoothingPercent) / 100.0f;
  c.lockedVirtual = kIdentity;
  for (uint32_t k = 0; k < kGVSSampleSlots; ++k) {
    // A zeroed quaternion is no rotation, so each slot needs an explicit identity.
    c.virtualAttitude[k] = kIdentity;
    c.history[k] = kIdentity;
    c.correction[k] = kIdentity;
  }
  // The cosine of a half-angle: 0.99 allows a turn of about 16 degrees between the real and
  // virtual cameras.
  c.angleLimitCosine = 0.99;
  c.transform.warpMode = 5;
  c.transform.carried = 1;
  c.transform.samplesPerFrame = o.samplesPerFrame;
  c.transform.rowStep = o.rowStep;
  c.transform.minScale = 1.0f;
  c.transform.marginLimiting = o.marginLimiting;
  c.adaptiveSmoothing = 1;
  c.smoothing.step = 0.005f;
  c.smoothing.fraction = kBaseSmoothing;
  c.smoothing.floor = 0.4f;
  c.motionLimit = 3.4641016e-4f;
  c.frameRateRatio = 1.0;
  c.characterization.carried32 = 4;
  c.characterization.carried16 = 0x0103;
  // Binning halves the scale and with it each focal length GVSFocalLength returns.
  c.characterization.pixelScale = o.binned != 0 ? o.pixelScale / 2.0f : o.pixelScale;
  // Milliseconds to seconds, read as signed so that an offset may be negative.
  c.timeOffset = static_cast<int32_t>(o.timeOffsetMs) / 1000.0;
  // The low byte alone is kept, so a value of 256 reads as 0.
  c.noDelayLine = static_cast<uint8_t>(o.noDelayLine & 0xFF);
  c.forceFallback = static_cast<uint8_t>(o.forceFallback & 0xFF);
  c.lensShiftEnabled = o.lensShiftEnabled;
  c.fixedOutput = o.fixedOutput;
  c.outputSizeMode = o.outputSizeMode;
  c.motion.found = 1;
  c.previousFound = 1;
  if (o.samplesPerFrame > kGVSMaxSamplesPerFrame || o.rowStep == 0 || o.rowStep > kGVSMaxRowStep) {
    return -1;
  }
  return 0;
}

// Needs GVSProessInitCore first, because the geometry reads the margin fraction and row step it
// stores.
int GVSProessInitCore2(_sGVSStorageCore* core, const _sGVSOptionIn* option) {
  const _sGVSOptionIn o = *option;
  core->fixedOutput = o.fixedOutput;
  core->outputSizeMode = o.outputSizeMode;
  Geometry(*core, o.inputWidth, o.inputHeight, o.outputWidth, o.outputHeight);
  return 0;
}

// Recomputes the geometry for a new size and leaves the smoothing state and rings alone. The
// output size matters just when the size mode is 1 and the output is not fixed.
void GVSSetupParameters(_sGVSStorageCore* core, uint32_t inputWidth, uint32_t inputHeight,
                        uint32_t outputWidth, uint32_t outputHeight) {
  Geometry(*core, inputWidth, inputHeight, outputWidth, outputHeight);
}

void GVSSetupValidInputRect(_sGVSStorageCore* core, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
  core->transform.validInput = {x, y, width, height};
}

// Makes the next hall sample the starting mean, so that positions are measured from it.
void GVSInitHallContext(_sGVSStorageCore* core) {
  core->hall.resetMean = 1;
  core->hall.raw = 0;
}

void GVSUpdateHallContext(_sGVSStorageCore* core, bool resetMean, bool raw) {
  core->hall.resetMean = resetMean;
  core->hall.raw = raw;
}

double GVSFocalLength(const _sCameraCharacterizationData& c, double p) {
  // A position exactly at the knee uses the second segment.
  const bool below = c.lensPositionKnee > p;
  const double a = below ? c.focalOffsetA1 : c.focalOffsetA2;
  const double b = below ? c.focalSlopeB1 : c.focalSlopeB2;
  return (a + b * p) * c.pixelScale;
}

// Fills the metadata and copies the samples; the attitudes and lens shifts are left for
// GVSUpdateCaptureTimes.
void GVSGetPicIn(const _sGVSFrameDesc* frame, _sGVSPicInData* picture) {
  const _sGVSFrameDesc& d = *frame;
  _sGVSPicInData& p = *picture;
  p.meta.lensPosition = d.lensPosition;
  p.meta.effectiveLensPosition = d.lensPosition;
  p.inputWidth = d.inputWidth;
  p.inputHeight = d.inputHeight;
  p.extraMarginX = d.extraMarginX;
  p.extraMarginY = d.extraMarginY;
  const double rows = d.totalRows;
  // Moves the time to the first row in use: with a 30000 us readout over 1200 rows, an offset of
  // 100 rows adds 2.5 ms. Zero rows add nothing.
  p.meta.frameTime =
      d.frameTime + d.timeOffsetNs / 1e9 +
      (rows > 0 ? d.readoutUs * static_cast<double>(d.firstRowOffset) / (rows * 1e6) : 0.0);
  const _sCameraCharacterizationData c = d.characterization;
  p.meta.lensPosition = SagCorrected(d.lensPosition, c.sagCoefficient, d.gravity);
  // Scales sensor rows to the image; a zero denominator gives 0, and so a focal length of 0.
  const double ratio =
      d.totalRowsDenominator > 0 ? static_cast<double>(d.sensorRows) / d.totalRowsDenominator : 0.0;
  p.meta.focalLength = static_cast<float>(GVSFocalLength(c, p.meta.lensPosition) * ratio);
  p.meta.lensShiftRatio = static_cast<float>(ratio);
  p.meta.zoom = d.zoom;
  p.meta.exposureTime = d.exposureTime;
  p.meta.readoutTime = d.readoutUs / 1e6;
  // Zero on both axes leaves the sag correction in ApplySag enabled.
  p.gravityDisable[0] = 0.0f;
  p.gravityDisable[1] = 0.0f;
  p.gravity = d.gravity;
  // The clamped counts bound the copies into the picture's fixed arrays.
  p.motionCount = std::min(d.motionCount, kGVSMaxMotionRecords);
  for (uint32_t i = 0; i < p.motionCount; ++i) p.motion[i] = d.motion[i];
  p.hallCount = std::min(d.hallCount, kGVSMaxHallSamples);
  for (uint32_t i = 0; i < p.hallCount; ++i) p.hall[i] = d.hall[i];
  p.lensList = d.lensList;
  p.lensList.count = std::min(p.lensList.count, kGVSMaxLensList);
}

void GVSPrintOptionIn(const _sGVSOptionIn*) {}
