// The classic test image's creation table: the product table, whose capture-line kinds of the
// classic line ("ICWrapperDualFront", "ICWrapperDualPrime", "ICWrapperDualPrimeNew") make the
// real wrappers once they are filled; the graph image's doubles for every kind of the core line
// and the flows, and while a classic kind is still empty for it too; this image's frame history
// (frames to the host) and AFE processing (the hand-shake's signal).
#pragma once

#include "q6isp/common/imageflow/Q8/creation_table.h"

namespace classic_test {

const sImageFlowCreators& ClassicCreators();

}  // namespace classic_test
