// Where the coefficient calculator finds its constant sets.
#pragma once

#include <cstdint>
#include <iterator>

#include "q6isp/filters/AlgoControl/AlgoMisc.h"

namespace algo_misc {

/// Set `index` (below kBESSets) of the eight-tap or the four-tap kind.
const int16_t* BESSet(unsigned index, bool fourTaps);
/// Set `index`, below kFSCLSets.
const int16_t* FSCLSet(unsigned index);

}  // namespace algo_misc
