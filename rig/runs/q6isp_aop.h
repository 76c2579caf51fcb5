// The camera beside the real aopfw on board 172: the links, motion and its rate, stabilisation
// from the hub, and suspend, on a board of their own.
#pragma once

#include "rig/runs/run.h"

namespace rig {

/// The `with aopfw:` rows.
void AopRows(Run& run);

}  // namespace rig
