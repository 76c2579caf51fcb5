// Rounding of the block-setting generators.
#include "q6isp/filters/PDAF/engine/block_rules.h"

#include "base/arithmetic.h"

namespace PDAF::ISP::rules {

int32_t Round(float x) { return base::SaturateCast<int32_t>(x < 0.0F ? x - 0.5F : x + 0.5F); }

}  // namespace PDAF::ISP::rules
