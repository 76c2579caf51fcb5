// The filter side of the debug and trace records (q6isp/wire/pdaf_debug.h): the test value that
// every debug record carries, and the ROI entries that both records share.
#pragma once

#include <cstdint>

#include "q6isp/wire/pdaf_debug.h"

namespace PDAF {

/// Set by the filter's test property; copied into every debug record.
extern uint32_t test;

namespace Debug {
/// The ROI manager's ten object slots as record entries.
void PackRoiEntries(const ROIManager& rois, RoiEntry* entries);
}  // namespace Debug

}  // namespace PDAF
