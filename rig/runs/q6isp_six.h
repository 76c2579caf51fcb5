// The camera image's six channels on board 172, on a board of their own.
#pragma once

#include "rig/runs/run.h"

namespace rig {

/// Beside the hub streaming motion, phase A streams channels 0-4 together for ten seconds, phase
/// B stops the infrared and super-wide cameras and starts the time-of-flight camera for five:
/// every frame at the host, in order, the time-of-flight camera's sequence, every hub sample, and
/// the real time a second of phase A took.
void SixChannelRows(Run& run);

}  // namespace rig
