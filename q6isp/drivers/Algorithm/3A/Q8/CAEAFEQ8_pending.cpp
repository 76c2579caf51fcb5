// Operations of the engine whose bodies belong with the flash-metering and unified-bracketing
// files. Until those files give them, these keep the engine whole: the unified forms carry the
// current exposure. Each body moves to its own file.
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

void CAEAFE::AdjustBracketingVsizeForFocus(uint32_t /*first*/, uint32_t /*last*/,
                                           const sAEBracketingParams* /*params*/,
                                           sAEMetaDataExt* /*result*/, const sMetaData* /*meta*/) {}
