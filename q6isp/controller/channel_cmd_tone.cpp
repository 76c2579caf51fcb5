// The tone-curve filter's calls of the command families, in a unit of their own: its driver's
// records cannot meet the exposure filter's in one unit.
#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

namespace q6isp::controller {

int ToneCurvePropertyWrite(const CommandCall& call, unsigned int id, unsigned int value) {
  CToneCurve* tone = call.info->toneCurveFilter;
  return tone != nullptr ? tone->PropertyWrite(id, value, -1) : kFailed;
}

}  // namespace q6isp::controller
