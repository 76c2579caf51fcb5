// The channel's sensor tuning parameters, reached through the tuning service, for the files that
// cannot take the tuning's headers beside the filters'.
#pragma once

#include <cstdint>

namespace q6isp::controller {

/// Nothing when the channel has no tuning parameters.
void TuningPropertyWrite(uint32_t channel, uint32_t id, uint32_t value);
void TuningPropertyRead(uint32_t channel, uint32_t id, uint32_t* value);

}  // namespace q6isp::controller
