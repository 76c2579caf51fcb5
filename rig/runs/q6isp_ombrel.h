// The camera beside the neural engine's real image: the `with ombrelfw:` rows, each group on a
// board booted afresh.
#pragma once

#include "rig/runs/run.h"

namespace rig {

void OmbrelRows(Run& run);

}  // namespace rig
