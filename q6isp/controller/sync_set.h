// The synchronised set of a channel when the host names none: its session group's mask, else the
// front pair for channels 2 and 3, else the board's rear pair (channels 0 and 4 on the platform
// that pairs them, 0 and 1 on the others).
#pragma once

#include <cstdint>

class CDSControllerBase;

namespace q6isp::controller {

/// A channel in no session (group 255, or a group number outside the sessions) has no mask of
/// its own.
uint32_t SynchronisedSetDefault(const CDSControllerBase& self, uint32_t channel);

}  // namespace q6isp::controller
