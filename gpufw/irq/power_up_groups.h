// The register groups of the power-up sequence, in their order.
#pragma once

namespace gpufw::power_up {

/// Groups 1 to 15.
void WriteGroups();

}  // namespace gpufw::power_up
