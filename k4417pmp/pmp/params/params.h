// The parameter table at the start of the shared region: each registered provider's descriptor,
// then every parameter that has a value now, with its id, value and key. The host sets a
// parameter by its index there; the firmware resolves the index from its own copy of the table,
// never from what the host can write.
#pragma once

#include <cstdint>

namespace k4417pmp {

inline constexpr uint32_t kMostParameters = 112;

/// Lists every provider's parameters; the set-up's last step.
void ParamTableFill();
/// The value now in force, or `kNoParameter`.
uint32_t ParamTableSet(uint32_t index, uint32_t value);

}  // namespace k4417pmp
