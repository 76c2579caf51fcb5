// The lines of the configuration summary that every platform prints alike.
#pragma once

#include <cstddef>

#include "vrn/os/pools.h"

namespace vrn {

/// The line under a region's base.
void PrintSize(PrintFunction print, size_t size);
void PrintHeap(PrintFunction print);
void PrintBuild(PrintFunction print);

}  // namespace vrn
