// The camera image's main work on board 174: the wide camera streams to the host, each time on a
// board of its own booted afresh with the run's seed.
#pragma once

#include "rig/runs/run.h"

namespace rig {

/// Streams the wide camera (and the front camera beside it) in pipeline modes 3 and 5, then holds
/// exposure, a stalled stream and sensor-interface errors against the models; leaves frame.raw,
/// frame.truth and copy.raw behind.
void StreamRows(Run& run);

}  // namespace rig
