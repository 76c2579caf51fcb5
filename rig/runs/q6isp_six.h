// The camera image's six channels on board 172, on a board of their own.
#pragma once

#include "rig/runs/run.h"

namespace rig {

/// Phase A streams the rear cameras together for ten seconds, phase B stops the super-wide one
/// and streams on for five: every model frame at the host, in order, and the real time a second
/// of phase A took.
void SixChannelRows(Run& run);

}  // namespace rig
