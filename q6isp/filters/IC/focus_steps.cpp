/*
 * Computes one focus step from the request alone and keeps no state, so a stepped move needs the
 * reached position and fraction passed back in. Size and delay are picked first, and fastMove
 * overrides both. Only a fine move then advances by that size; for others it is just reported
 * beside the target.
 */
#include "q6isp/filters/IC/focus_steps.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"

namespace q6isp::ic_focus {

namespace {

/// At the target: the largest step the actuator takes, and a frame at 60 Hz.
constexpr float kLargestStep = 255.0F;
constexpr uint32_t kAtTargetDelayUs = 16667;
/// Small moves: a quarter of the start distance a step, a little under a quarter of the delay.
constexpr float kQuarter = 0.25F;
constexpr float kSmallDelayShare = 0.95F;
constexpr int kSmallMove = 2;
constexpr float kOne = 65536.0F;

}  // namespace

FocusStep NextFocusStep(const FocusStepRequest& request) {
  const int64_t current = request.current;
  const int64_t wanted = int64_t{request.target} << 16;
  const int64_t difference = current - wanted;
  const int delta = std::abs(int{request.startDelta});
  float size = kLargestStep;
  uint32_t delay = kAtTargetDelayUs;
  if (difference != 0 && delta > kSmallMove) {
    const FocusStepping& set = difference > 0 ? request.down : request.up;
    size = static_cast<float>(set.maximumStep);
    delay = set.stepDelayUs;
  } else if (difference != 0) {
    size = static_cast<float>(delta) * kQuarter;
    delay = base::SaturateCast<uint32_t>(static_cast<float>(request.down.stepDelayUs) *
                                         kSmallDelayShare * kQuarter);
  }
  if (request.fastMove) {
    size = kLargestStep;
    delay = std::max(request.down.stepDelayUs, request.up.stepDelayUs);
  }
  FocusStep step{.position = request.target,
                 .fraction = 0,
                 .delayUs = delay,
                 .size = size,
                 .difference = difference,
                 .finished = true};
  if (request.fineAllowed && delta <= kSmallMove && difference != 0) {
    // With startDelta 2 the size is 0.5 and the stride 32768: from 10.0 toward 8, 655360 becomes
    // 622592, position 9 with fraction 32768. The clamp to `wanted` prevents overshoot. A step
    // that lands there still reports unfinished; the next call, with difference 0, reports the
    // end.
    const int64_t stride = base::SaturateCast<int64_t>(size * kOne);
    const int64_t next =
        difference > 0 ? std::max(wanted, current - stride) : std::min(wanted, current + stride);
    step.position = static_cast<uint32_t>(next >> 16);
    step.fraction = static_cast<uint16_t>(next & 0xFFFF);
    step.finished = false;
  }
  return step;
}

}  // namespace q6isp::ic_focus
