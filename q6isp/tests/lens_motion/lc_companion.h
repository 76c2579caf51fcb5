// The capture filter's focus state machine that the lens-and-motion steps hand to a channel as its
// companion: a channel with one gets no AF driver of its own, and its lens control driver reads
// the machine's state with each motion record.
#pragma once

namespace fsm {
class Machine;
}

namespace lens_motion {

/// One machine for the image, made at the first call, at rest (state 0); null without the
/// platform's state-machine service.
fsm::Machine* FocusCompanion();

}  // namespace lens_motion
