// The axis's part of the electrostatic-oscillation detector: the high-passed drive input and
// error accumulate energies, the low-passed position counts crossings of the band limits and of
// the inner bands inside them. The detector's state (in the record) decides what is checked.
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"

namespace {

// Steps one axis's three filters, sums the squared high-passed signals and turns them, with the
// counted limit crossings, into a result code from 0 to 5. Filters and sums advance on each call,
// whatever the detector's state; the state decides which checks follow. The detector clears the
// sums and counts through the two reset methods.
sBiquadFilter WithCoefficients(const float (&c)[5], const sBiquadFilter& states) {
  sBiquadFilter filter = states;
  filter.b0 = c[0];
  filter.b1 = c[1];
  filter.b2 = c[2];
  filter.a1 = c[3];
  filter.a2 = c[4];
  return filter;
}

float Step(float x, const float (&c)[5], sBiquadFilter& filter) {
  // Coefficients come from the record on each call while the filter's past samples are kept, so a
  // changed record takes effect at the next step.
  filter = WithCoefficients(c, filter);
  return CalculateBiquadFilter(x, &filter);
}

}  // namespace

int COisControllerLoad::esFilterUpdateAndCheck(int32_t a, int32_t error, int32_t position,
                                               sLCOisEsDetection d, int32_t upper, int32_t lower,
                                               bool buffered) {
  const float e1 = Step(static_cast<float>(a) / 256, d.highPass, es.first);
  const float e2 = Step(static_cast<float>(error) / 256, d.highPass, es.second);
  es.energy1 += e1 * e1;
  es.energy2 += e2 * e2;
  const float p = Step(static_cast<float>(position), d.lowPass, es.position);
  const float previous = es.previousPosition;
  es.previousPosition = p;

  const auto tooEnergetic = [&](int32_t length) {
    // Limits are per step and scale with the length: a limit of 2 over 100 steps allows a sum of
    // 200. Passing either one clears both sums.
    if (es.energy1 > static_cast<float>(length) * d.firstEnergyLimit ||
        es.energy2 > static_cast<float>(d.secondEnergyLimit) * length) {
      es.energy1 = es.energy2 = 0;
      return true;
    }
    return false;
  };
  if (d.state == sLCOisEsDetection::kHolding) return tooEnergetic(d.holdLength) ? 1 : 0;
  if (d.state != sLCOisEsDetection::kChecking && d.state != sLCOisEsDetection::kCheckingBuffered) {
    return 0;
  }
  if (tooEnergetic(d.sectionLength)) return 1;

  const float up = static_cast<float>(upper);
  const float low = static_cast<float>(lower);
  uint32_t* crossings = es.crossings;
  const bool pattern = es.energy2 > static_cast<float>(d.patternEnergy) * d.sectionLength;
  if (!buffered) {
    // A crossing needs the previous sample on the inner side or on the limit itself, so a position
    // that stays outside counts once.
    if (p > up && previous <= up) {
      ++crossings[0];
    } else if (p < low && previous >= low) {
      ++crossings[1];
    }
    if (pattern && es.energy2 > d.endStopRatio * es.energy1) {
      const uint32_t most = crossings[0] > crossings[1] ? crossings[0] : crossings[1];
      return most >= static_cast<uint32_t>(d.crossingCount) ? 4 : 0;
    }
    return 0;
  }
  const float band = static_cast<float>(d.innerBand);
  if (p > up - band && previous <= up - band) {
    ++crossings[2];
    if (p > up && previous <= up) ++crossings[0];
  }
  if (p < low + band && previous >= low + band) {
    ++crossings[3];
    if (p < low && previous >= low) ++crossings[1];
  }
  if (!pattern || !(es.energy2 > d.innerBandRatio * es.energy1)) return 0;
  const uint32_t confirm = static_cast<uint32_t>(d.crossingCount);
  int result = 0;
  // A reported inner count restarts from zero, so the next report needs as many new crossings; the
  // lower side is tested last, so 3 replaces 2.
  if (crossings[2] >= confirm) {
    result = 2;
    crossings[2] = 0;
  }
  if (crossings[3] >= confirm) {
    result = 3;
    crossings[3] = 0;
  }
  // An end-stop result replaces an inner one, and here the lower side goes first. These two counts
  // stay until esFilterReset.
  if (es.energy2 > d.endStopRatio * es.energy1) {
    if (crossings[1] >= confirm) {
      result = 5;
    } else if (crossings[0] >= confirm) {
      result = 4;
    }
  }
  return result;
}

void COisControllerLoad::esFilterReset() {
  // The filter states are kept, so the filters run on without a new transient.
  es.energy1 = es.energy2 = 0;
  for (uint32_t& count : es.crossings) count = 0;
}

void COisControllerLoad::esFilterClearStatesAndReset() {
  esFilterReset();
  ResetBiquadFilter(&es.first);
  ResetBiquadFilter(&es.second);
  ResetBiquadFilter(&es.position);
}
