// The electrostatic-oscillation detector of the stabiliser loop. Once armed by a large target it
// checks a section of steps: too much energy holds it off for a while, a confirmed crossing
// pattern near an end stop counts as an oscillation, and near the inner bands it may widen the
// driver's dynamic end-stop buffer. The driver reacts to state 4.
#include <algorithm>
#include <cstdlib>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"

namespace {

// Runs the oscillation detector as a state machine, one transition at most per call of EsDetection
// and under the model's lock. Each call first feeds both axes' filters, whose integer results
// these values name, and then lets the state decide what the results mean. A section of checking
// ends in a detection, a hold or a plain reset, and the reset state clears the sums before the
// detector arms again. The counters run on until they are read or a restart clears them.
enum AxisResult : int {
  kNothing = 0,
  kTooEnergetic = 1,
  kInnerPositive = 2,
  kInnerNegative = 3,
  kEndStopPositive = 4,
  kEndStopNegative = 5
};

void Widen(int32_t& entry, const sLCOisEsDetection& d) {
  // An entry of 90 with a step of 20 and a maximum of 100 becomes 100.
  entry = std::min(entry + d.bufferStep, d.bufferMax);
}
}  // namespace

uint32_t COisModelDrv::EsDetection(int32_t a, int32_t b, int32_t c, int32_t d, int32_t errorX,
                                   int32_t errorY, int32_t positionX, int32_t positionY,
                                   sLCDynamicEsBuffer* buffer) {
  CScopedLock guard(lock);
  sLCOisEsDetection& es = esDetection;
  const bool buffered = buffer != nullptr;
  // The margin moves both limits inwards: end stops at 1000 and -1000 with a margin of 50 are
  // checked at 950 and -950. Both axes are checked with the state from before this call's
  // transition.
  const int resultX = loadX->esFilterUpdateAndCheck(
      c, errorX, positionX, es, nvmParamsX.endStopPositive - es.endStopMargin,
      nvmParamsX.endStopNegative + es.endStopMargin, buffered);
  const int resultY = loadY->esFilterUpdateAndCheck(
      d, errorY, positionY, es, nvmParamsY.endStopPositive - es.endStopMargin,
      nvmParamsY.endStopNegative + es.endStopMargin, buffered);

  switch (es.state) {
    // Clearing takes a call of its own, so a large target in this call does not arm a section
    // until the next one.
    case sLCOisEsDetection::kReset:
      loadX->esFilterReset();
      loadY->esFilterReset();
      es.state = sLCOisEsDetection::kArmed;
      break;
    case sLCOisEsDetection::kArmed:
      // One axis beyond the threshold is enough, and the section then covers both axes.
      if (std::abs(a) > es.armThreshold || std::abs(b) > es.armThreshold) {
        es.state = sLCOisEsDetection::kChecking;
        es.countdown = es.sectionLength;
        ++es.sections;
      }
      break;
    case sLCOisEsDetection::kChecking:
    case sLCOisEsDetection::kCheckingBuffered:
      EsCheckingStep(resultX, resultY, buffer);
      break;
    case sLCOisEsDetection::kHolding:
      // Renewed energy on either axis starts the hold again, so it ends after an unbroken quiet
      // stretch. With holdLength = 100 the countdown is set to 99 and the 99th quiet call leaves
      // the state.
      if (resultX == kTooEnergetic || resultY == kTooEnergetic) {
        es.countdown = es.holdLength - 1;
      } else {
        --es.countdown;
      }
      if (es.countdown == 0) es.state = sLCOisEsDetection::kReset;
      break;
    case sLCOisEsDetection::kDetected:
      CLogger::Print(
          "%s: %s ElectroStatic oscillation detected! Occurance %u in the %u checking "
          "sections. \n",
          NameGet(), "EsDetection", es.detected, es.sections);
      es.state = sLCOisEsDetection::kReset;
      break;
    // A restart also clears the filters' past samples, unlike the plain reset, and arms directly
    // because the sums are already zero.
    case sLCOisEsDetection::kRestart:
      loadX->esFilterClearStatesAndReset();
      loadY->esFilterClearStatesAndReset();
      es.detected = 0;
      es.sections = 0;
      es.state = sLCOisEsDetection::kArmed;
      break;
    default:
      break;
  }
  return es.state;
}

/// States 2 and 5: the buffer widens where an axis saw a pattern, then end-stop patterns count,
/// too much energy holds the detector off, and the section runs out.
void COisModelDrv::EsCheckingStep(int resultX, int resultY, sLCDynamicEsBuffer* buffer) {
  sLCOisEsDetection& es = esDetection;
  if (buffer != nullptr) {
    // Each axis widens at most one side per step. Inner and end-stop results widen alike; the
    // difference matters further down, where end-stop results alone count as a detection.
    bool widened = true;
    if (resultX == kInnerPositive || resultX == kEndStopPositive) {
      Widen(buffer->xPositive, es);
    } else if (resultX == kInnerNegative || resultX == kEndStopNegative) {
      Widen(buffer->xNegative, es);
    } else {
      widened = false;
    }
    if (resultY == kInnerPositive || resultY == kEndStopPositive) {
      Widen(buffer->yPositive, es);
      widened = true;
    } else if (resultY == kInnerNegative || resultY == kEndStopNegative) {
      Widen(buffer->yNegative, es);
      widened = true;
    }
    if (widened) es.state = sLCOisEsDetection::kCheckingBuffered;
  }
  const auto endStop = [](int result) {
    return result == kEndStopPositive || result == kEndStopNegative;
  };
  // Both axes confirming in the same step count as one detection.
  if (endStop(resultX) || endStop(resultY)) {
    es.state = sLCOisEsDetection::kDetected;
    ++es.detected;
  }
  if (resultX == kTooEnergetic || resultY == kTooEnergetic) {
    es.state = sLCOisEsDetection::kHolding;
    es.countdown = es.holdLength - 1;
  } else {
    --es.countdown;
  }
  if (es.countdown == 0) es.state = sLCOisEsDetection::kReset;
}

// Reading a counter clears it, so each call reports what was added since the last read. A null
// pointer leaves its counter untouched.
void COisModelDrv::GetEsDetectionCounters(uint32_t* detected, uint32_t* sections) {
  CScopedLock guard(lock);
  if (detected != nullptr) {
    *detected = esDetection.detected;
    esDetection.detected = 0;
  }
  if (sections != nullptr) {
    *sections = esDetection.sections;
    esDetection.sections = 0;
  }
}

void COisModelDrv::ResetEsDetection() {
  CScopedLock guard(lock);
  ResetEsDetectionLocked();
}

// The caller must hold the lock, as ResetEsDetection does. The filters and counters are not
// cleared here but in the next EsDetection call, which finds kRestart.
void COisModelDrv::ResetEsDetectionLocked() {
  esDetection.state = sLCOisEsDetection::kRestart;
  // One axis in recovery is enough to reset both controllers, so that they leave the ramp
  // together.
  if (loadX->getState() == COisControllerLoad::kRecovery ||
      loadY->getState() == COisControllerLoad::kRecovery) {
    loadX->reset();
    loadY->reset();
  }
}

void COisModelDrv::SetOisEsdRecoveryMode(int32_t startX, int32_t startY, int32_t targetX,
                                         int32_t targetY) {
  CScopedLock guard(lock);
  // Repeated requests during a recovery are ignored, so the ramp is not started over. If just one
  // axis is in recovery, both are set again.
  if (loadX->getState() == COisControllerLoad::kRecovery &&
      loadY->getState() == COisControllerLoad::kRecovery) {
    return;
  }
  loadX->setEsdRecoveryModeParmas(startX, targetX);
  loadY->setEsdRecoveryModeParmas(startY, targetY);
}
