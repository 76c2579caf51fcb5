// The platform description that the image ships with, and its devices.
#pragma once

#include "k4417pmp/main/platform.h"

namespace k4417pmp {

/// The shipped description. Tests start the image's routines with descriptions of their own.
const Platform& ShippedPlatform();
/// Boards 2, 3, 6 and 7 have the battery-side ADC's extended channel list.
void SelectBoard(uint32_t board);

}  // namespace k4417pmp
