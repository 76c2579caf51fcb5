// The degraded mode's statistics and episodes: the lagged window's means and variances, the
// spread of the decimated means, the bias chosen when an episode starts and the corrections of
// each later sample.
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"

namespace {

// Turns the lagged sums into a mean and variance per axis, and uses these with the spread of
// decimated means to decide whether a mean can serve as the bias. UpdateStatistics has to run
// before UpdateSpreads, which pushes the means it leaves in meanX and meanY. StartEpisode clears
// the integrals and has ChooseBias set the bias, biasValid and fallback from those members.
// Correct then reads them to pick a formula, and result records which one was used.
struct Moments {
  float mean;
  float variance;
};

Moments Window(const DegradedOISModeBuffer& sum, const DegradedOISModeBuffer& squares, float n) {
  const float mean = sum.sum() / n;
  // Sample variance from running sums alone: for n = 2, a sum of 4 and a sum of squares of 10, the
  // mean is 2 and the variance (10 - 16 + 8) / 1 = 2. A single sample gives 0 instead of dividing
  // by zero.
  const float variance =
      n < 2 ? 0 : (squares.sum() - 2 * mean * sum.sum() + n * mean * mean) / (n - 1);
  return {mean, variance};
}

}  // namespace

/// False while the window holds no sample yet.
bool DegradedOISMode::UpdateStatistics() {
  // The sum takes samples only after lag exchanges, so with a lag of 2 and 5 exchanges it holds 3.
  // The signed type keeps the difference negative, not huge, while fewer than lag samples have
  // arrived.
  int64_t held = static_cast<int64_t>(bufferX.held()) - config.lag;
  if (bufferX.isFull() != 0) held = config.windowLength;
  if (held <= 0) return false;
  const float n = static_cast<float>(held);
  const Moments x = Window(bufferX, bufferXX, n);
  const Moments y = Window(bufferY, bufferYY, n);
  meanX = x.mean;
  varianceX = x.variance;
  meanY = y.mean;
  varianceY = y.variance;
  return true;
}

void DegradedOISMode::UpdateSpreads() {
  // With a decimation of 3, every third call pushes a mean and the other two leave the spreads as
  // they were.
  if (++decimationCounter != config.decimation) return;
  decimationCounter = 0;
  errorFlags |= spreadX.push(meanX);
  errorFlags |= spreadY.push(meanY);
  if (spreadX.isFull() == 0) return;
  currentSpreadX = spreadX.isReady() != 0 ? spreadX.spread() : 0;
  currentSpreadY = spreadY.isReady() != 0 ? spreadY.spread() : 0;
  if (spreadX.isReady() == 0 || spreadY.isReady() == 0)
    errorFlags |= DegradedOISModeSpread::kErrorNotReady;
  if (config.keepBestWindow == 0) return;
  // A lower score is better: a variance of 4 with a spread of 0.5 scores 2 + 1 = 3. Equal scores
  // keep the earlier window, and each axis picks its own.
  const float scoreX = std::sqrt(varianceX) + 2 * currentSpreadX;
  if (scoreX < bestScoreX) {
    bestScoreX = scoreX;
    bestSpreadX = currentSpreadX;
    bestVarianceX = varianceX;
    bestMeanX = meanX;
  }
  const float scoreY = std::sqrt(varianceY) + 2 * currentSpreadY;
  if (scoreY < bestScoreY) {
    bestScoreY = scoreY;
    bestSpreadY = currentSpreadY;
    bestVarianceY = varianceY;
    bestMeanY = meanY;
  }
}

void DegradedOISMode::StartEpisode(float x, float y) {
  elapsed = 0;
  startX = config.inputsAreRates != 0 ? 0 : x;
  startY = config.inputsAreRates != 0 ? 0 : y;
  plainIntegralX = plainIntegralY = 0;
  biasIntegralX = biasIntegralY = 0;
  correctionValueX = correctionValueY = 0;
  result = kEpisodeStart;
  // Clearing drops the filters' history and error flags but keeps their coefficients, so no
  // earlier episode leaks into this one.
  if (config.filterCorrections != 0) {
    correctionX.clear();
    correctionY.clear();
  }
  ChooseBias();
}

void DegradedOISMode::ChooseBias() {
  if (bufferX.isFull() == 0 || spreadX.isFull() == 0) {
    biasValid = 0;
    return;
  }
  float spreadOfX = currentSpreadX, spreadOfY = currentSpreadY;
  float varOfX = varianceX, varOfY = varianceY;
  biasX = meanX;
  biasY = meanY;
  if (config.keepBestWindow != 0) {
    // The current window is used only if it beats the best window's spread and its variance is
    // under the limit.
    if (!(currentSpreadX < bestSpreadX && varianceX < config.varianceLimit)) {
      spreadOfX = bestSpreadX;
      varOfX = bestVarianceX;
      biasX = bestMeanX;
    }
    if (!(currentSpreadY < bestSpreadY && varianceY < config.varianceLimit)) {
      spreadOfY = bestSpreadY;
      varOfY = bestVarianceY;
      biasY = bestMeanY;
    }
  }
  // One bias flag covers both axes, so a single axis at or over a limit rejects the bias for both.
  biasValid = varOfX < config.varianceLimit && varOfY < config.varianceLimit &&
              spreadOfX < config.spreadLimit && spreadOfY < config.spreadLimit;
  if (biasValid == 0) {
    // Fallback looks at the current variances, even where the best window supplied the bias.
    fallback = config.allowFallback != 0 && varianceX < config.fallbackVarianceLimit &&
               varianceY < config.fallbackVarianceLimit;
  }
}

void DegradedOISMode::Correct(float x, float y, float rateX, float rateY) {
  if (config.mode == 1 || config.mode == 3) {
    correctionValueX = plainIntegralX;
    correctionValueY = plainIntegralY;
    result = kPlainIntegral;
    return;
  }
  const bool positions = config.inputsAreRates == 0;
  if (biasValid != 0) {
    if (config.subtractBias != 0) {
      if (positions) {
        // A start of 2, a position of 5, a bias of 4 and 0.5 elapsed give 5 - 2 - 2 = 1.
        correctionValueX = x - startX - elapsed * biasX;
        correctionValueY = y - startY - elapsed * biasY;
      } else {
        biasIntegralX += (rateX - biasX) / config.sampleRate;
        biasIntegralY += (rateY - biasY) / config.sampleRate;
        correctionValueX = biasIntegralX;
        correctionValueY = biasIntegralY;
      }
    } else if (positions) {
      correctionValueX = x - startX;
      correctionValueY = y - startY;
    } else {
      correctionValueX = rateX * elapsed;
      correctionValueY = rateY * elapsed;
    }
    result = kWithBias;
    if (config.filterCorrections != 0) {
      correctionValueX = correctionX.update(correctionValueX);
      correctionValueY = correctionY.update(correctionValueY);
      result = kFilteredWithBias;
    }
    return;
  }
  if (config.allowFallback != 0) {
    // Both outcomes here return before the correction filters, so their values go out unfiltered.
    if (fallback != 0) {
      correctionValueX = plainIntegralX;
      correctionValueY = plainIntegralY;
      result = kPlainIntegral;
    } else {
      correctionValueX = correctionValueY = 0;
      result = kNoBias;
    }
    return;
  }
  correctionValueX = x - startX;
  correctionValueY = y - startY;
  result = kNoBias;
  if (config.filterCorrections != 0) {
    correctionValueX = correctionX.update(correctionValueX);
    correctionValueY = correctionY.update(correctionValueY);
    result = kFilteredNoBias;
  }
}
