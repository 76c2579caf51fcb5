// The flash rows of the camera image's run.
#pragma once

#include "rig/runs/run.h"

namespace rig {

/// Board 174's wide camera set up with its LM3566 pair: the limited torch, the NTC status and a
/// refused colour table; then a flash request on the streaming wide camera and on the front camera
/// beside it. Each on a board booted afresh.
void FlashRows(Run& run);

}  // namespace rig
