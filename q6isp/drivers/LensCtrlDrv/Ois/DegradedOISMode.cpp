// The degraded mode's configuration, reset and per-sample update. Phases are the stabiliser modes:
// 7 passes the bases through and primes the correction filters; a change from 7 to 1 or 8 starts
// an episode, during which 1 and 8 add corrections to the bases.
#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"

#include <bit>
#include <cmath>

namespace {

// b0 and b1 differ only in sign, so they cancel for a constant input and the output settles to
// zero. The second-order terms are zero to match order 1.
constexpr DegradedOISModeIIRFilterConfigParams kHighPass{
    .order = 1,
    .b0 = std::bit_cast<float>(0x3F7ECBFBu),
    .b1 = std::bit_cast<float>(0xBF7ECBFBu),
    .b2 = 0,
    .a0 = 1,
    .a1 = std::bit_cast<float>(0xBF7D97F6u),
    .a2 = 0,
};

// Any other phase makes update drop the collected history.
bool Active(uint32_t phase) { return phase == 1 || phase == 7 || phase == 8; }

}  // namespace

DegradedOISModeConfigParams DegradedOISMode::Defaults() {
  DegradedOISModeConfigParams c{};
  c.inputsAreRates = 1;
  // At the default rate of 200 samples a second, this window spans one second.
  c.windowLength = 200;
  c.lag = 60;
  c.spreadLength = 10;
  c.correctionFilter = kHighPass;
  c.sampleRate = 200.0f;
  c.varianceLimit = std::bit_cast<float>(0x47363F64u);
  c.spreadLimit = std::bit_cast<float>(0x429E6661u);
  c.decimation = 15;
  c.mode = 0;
  c.subtractBias = 1;
  c.allowFallback = 1;
  c.filterCorrections = 1;
  c.keepBestWindow = 0;
  // Four times varianceLimit, so the fallback tolerates twice the standard deviation.
  c.fallbackVarianceLimit = std::bit_cast<float>(0x48363F64u);
  c.driftRateX = c.driftRateY = std::bit_cast<float>(0x42D7F0A4u);
  c.prefilterInputs = 1;
  c.prefilter = kHighPass;
  // All three at zero mark the denominator as unset, which makes setParams borrow the one of the
  // correction filter.
  c.prefilter.a0 = c.prefilter.a1 = c.prefilter.a2 = 0;
  return c;
}

DegradedOISMode::DegradedOISMode(const char* name, CObject* parent) : CObject(name, parent) {
  const DegradedOISModeConfigParams defaults = Defaults();
  // Configuration comes first because reset derives its starting values from the limits in config.
  // reset clears errorFlags but not valid, so a rejected configuration still stops update.
  setParams(&defaults);
  reset();
}

void DegradedOISMode::setParams(const DegradedOISModeConfigParams* c) {
  config = *c;
  // Stays 0 until every part has accepted its settings. The first failure returns at once, leaving
  // the parts before it already reconfigured, and update refuses to run until a later call
  // succeeds.
  valid = 0;
  for (DegradedOISModeBuffer* buffer : {&bufferX, &bufferY, &bufferXX, &bufferYY}) {
    buffer->setParams(c->windowLength, c->lag);
    if (buffer->errors() != 0) {
      errorFlags |= buffer->errors();
      return;
    }
  }
  for (DegradedOISModeSpread* window : {&spreadX, &spreadY}) {
    if (const uint32_t error = window->setParams(c->spreadLength)) {
      errorFlags |= error;
      return;
    }
  }
  for (DegradedOISModeIIRFilter* filter : {&correctionX, &correctionY}) {
    if (const uint32_t error = filter->setParams(&c->correctionFilter)) {
      errorFlags |= error;
      return;
    }
  }
  // The prefilters' denominator is not part of the configuration: a prefilter whose own is
  // unset takes the correction filters' one.
  DegradedOISModeIIRFilterConfigParams prefilter = c->prefilter;
  if (prefilter.a0 == 0 && prefilter.a1 == 0 && prefilter.a2 == 0) {
    prefilter.a0 = c->correctionFilter.a0;
    prefilter.a1 = c->correctionFilter.a1;
    prefilter.a2 = c->correctionFilter.a2;
  }
  for (DegradedOISModeIIRFilter* filter : {&prefilterX, &prefilterY}) {
    if (const uint32_t error = filter->setParams(&prefilter)) {
      errorFlags |= error;
      return;
    }
  }
  // The limits must be strictly positive, and a NaN fails these comparisons too. The rate test
  // also protects the division below.
  if (c->sampleRate > 0 && c->varianceLimit > 0 && c->spreadLimit > 0 &&
      c->fallbackVarianceLimit > 0) {
    samplePeriod = 1 / c->sampleRate;
    inverseN = 1.0f / static_cast<float>(c->windowLength);
    inverseNMinus1 = 1.0f / static_cast<float>(c->windowLength - 1);
    valid = 1;
  } else {
    errorFlags |= kErrorLimits;
  }
}

// Clears the history and results but keeps config and valid. previousPhase is not touched: the
// first sample after a reset skips Sample and then overwrites it, so an old phase 7 cannot start
// an episode.
void DegradedOISMode::reset() {
  previousX = previousY = 0;
  testOffsetX = testOffsetY = 0;
  sampleCount = 0;
  decimationCounter = 0;
  for (DegradedOISModeBuffer* buffer : {&bufferX, &bufferY, &bufferXX, &bufferYY}) {
    buffer->clear();
  }
  spreadX.clear();
  spreadY.clear();
  for (DegradedOISModeIIRFilter* filter : {&correctionX, &correctionY, &prefilterX, &prefilterY}) {
    filter->clear();
  }
  meanX = meanY = varianceX = varianceY = 0;
  biasX = biasY = 0;
  plainIntegralX = plainIntegralY = biasIntegralX = biasIntegralY = 0;
  correctionValueX = correctionValueY = 0;
  outputValueX = outputValueY = 0;
  offsetInputX = offsetInputY = 0;
  result = kInactive;
  errorFlags = 0;
  // Twice the limit is a placeholder that lies above the limit, so no window counts as good before
  // one has been measured.
  bestSpreadX = bestSpreadY = currentSpreadX = currentSpreadY = 2 * config.spreadLimit;
  bestVarianceX = bestVarianceY = 2 * config.varianceLimit;
  // The score is a standard deviation plus a spread, so its placeholder is built the same way from
  // the doubled limits.
  bestScoreX = bestScoreY = std::sqrt(2 * config.varianceLimit) + 2 * config.spreadLimit;
  fallback = 0;
  biasValid = 0;
  resetDone = 1;
}

// With an invalid configuration or an inactive phase the outputs are not written, so the caller
// must check the result or set them beforehand.
void DegradedOISMode::update(const DegradedOISModeInputs* in, float* outputX, float* outputY) {
  if (valid == 0) {
    result = kInvalidConfiguration;
    errorFlags |= kErrorInvalid;
    return;
  }
  if (!Active(in->phase)) {
    // resetDone limits the work to the first of a run of inactive samples.
    if (resetDone == 0) reset();
    result = kInactive;
    return;
  }
  resetDone = 0;
  float x = in->inputX;
  float y = in->inputY;
  if (config.mode == 2 || config.mode == 3) OffsetInputs(x, y);
  // The first active sample has no predecessor to form a difference with, so it is only recorded,
  // and the outputs receive the zeros that reset left.
  if (sampleCount != 0) Sample(x, y, *in);
  *outputX = outputValueX;
  *outputY = outputValueY;
  previousPhase = in->phase;
  // Stored after any test offset was added, so the next difference compares like with like.
  previousX = x;
  previousY = y;
  ++sampleCount;
}

/// Modes 2 and 3 add a drifting test offset to the (prefiltered) inputs.
void DegradedOISMode::OffsetInputs(float& x, float& y) {
  if (config.prefilterInputs != 0) {
    x = prefilterX.update(x);
    y = prefilterY.update(y);
  }
  x += testOffsetX;
  y += testOffsetY;
  offsetInputX = x;
  offsetInputY = y;
  // The offset advances after its use, so the first sample gets none. At 200 samples a second it
  // grows by 1/200 of the drift rate each time and equals the full rate after 200 samples.
  testOffsetX += config.driftRateX / config.sampleRate;
  testOffsetY += config.driftRateY / config.sampleRate;
}

void DegradedOISMode::Sample(float x, float y, const DegradedOISModeInputs& in) {
  float rateX = x;
  float rateY = y;
  // Inputs that are not rates are differentiated: at 200 samples a second, a step from 1.00 to
  // 1.01 gives a rate of 2.
  if (config.inputsAreRates == 0) {
    rateX = (x - previousX) * config.sampleRate;
    rateY = (y - previousY) * config.sampleRate;
  }
  // Values and squares enter together, so all four windows cover the same samples.
  bufferX.exchange(rateX);
  bufferY.exchange(rateY);
  bufferXX.exchange(rateX * rateX);
  bufferYY.exchange(rateY * rateY);
  // A false return skips the phase handling, and update then hands out the output values already
  // held.
  if (!UpdateStatistics()) return;
  UpdateSpreads();
  if (in.phase == 7) {
    if (config.filterCorrections != 0) {
      // The filters are fed the input itself, not the rate, so they have history when an episode
      // begins.
      correctionX.push(x);
      correctionY.push(y);
    }
    outputValueX = in.baseX;
    outputValueY = in.baseY;
    result = kPassThrough;
    return;
  }
  // update stores previousPhase only after this method returns, so this holds just for the first
  // sample after phase 7. That sample sets up the episode and still passes the bases through
  // uncorrected.
  if (previousPhase == 7) {
    StartEpisode(x, y);
    outputValueX = in.baseX;
    outputValueY = in.baseY;
    return;
  }
  elapsed += samplePeriod;
  if (config.allowFallback != 0 || config.mode == 1 || config.mode == 3) {
    // Sums the rate without its mean over time: a rate of 3 with a mean of 1 adds 2 / 200 = 0.01.
    plainIntegralX += (rateX - meanX) / config.sampleRate;
    plainIntegralY += (rateY - meanY) / config.sampleRate;
  }
  // Runs before the sums below, which read the correction values.
  Correct(x, y, rateX, rateY);
  outputValueX = in.baseX + correctionValueX;
  outputValueY = in.baseY + correctionValueY;
}
