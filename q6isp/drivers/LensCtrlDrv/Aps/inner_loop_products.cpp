// The products of the inner-loop plant-model controller: a compensator on the error (a lag, an
// integrator, a proportional term), the inner-loop gain schedule and the inner loop.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"

namespace {

constexpr sInnerLoopParams InnerLoop(float gain) {
  return {.enabled = 1,
          .gain = gain,
          .second = -0.5095f,
          .notch1 = {0, {1.0f, 0.0f, 0.0f, 0.0f}},
          .notch2 = {0, {1.0f, 0.0f, 0.0f, 0.0f}}};
}

}  // namespace

CApsControllerZ7vVU::CApsControllerZ7vVU() {
  Take({.compensator = {.a = {{0.744566143f, 0.108889408f, 0.0f},
                              {0.0f, 1.0f, 0.0f},
                              {0.0f, 0.0f, 0.0f}},
                        .b = {0.272805959f, 0.39914602f, 0.0f},
                        .c = {0.28268227f, 0.41359618f, 0.0f},
                        .d = {1.0362027f, -1.0362027f}},
        .schedule = {0.65f, 0.6f, 1.0f, 6.0f, 5.25f, 6.5f},
        .innerLoop = InnerLoop(6.0f)});
}
const char* CApsControllerZ7vVU::getName() const { return "Z7v Controller VU w/ inner-loop"; }

CApsControllerZ7vBU::CApsControllerZ7vBU() {
  Take({.compensator = {.a = {{0.672024846f, 0.126595378f, 0.0f},
                              {0.0f, 1.0f, 0.0f},
                              {0.0f, 0.0f, 0.0f}},
                        .b = {0.328592271f, 0.385265827f, 0.0f},
                        .c = {0.42794928f, 0.50175929f, 0.0f},
                        .d = {1.3023717f, -1.3023717f}},
        .schedule = {0.55f, 0.75f, 1.0f, 6.0f, 5.5f, 6.5f},
        .innerLoop = InnerLoop(6.0f)});
}
const char* CApsControllerZ7vBU::getName() const { return "Z7v Controller BU w/ inner-loop"; }
