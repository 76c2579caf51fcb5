// The multi-camera distortion driver as the multi-camera capture wrapper makes it: one instance
// under the graph, reachable through `CDistMultiDrv::ms_distMultiDrv`.
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"

namespace lens_motion {
namespace {

int MakeDistortion(LensMotionGraph&) {
  CDistMultiDrv::ms_distMultiDrv = new CDistMultiDrv("DistMultiDrv", Graph());
  return CDistMultiDrv::ms_distMultiDrv != nullptr ? 0 : -1;
}

constexpr Maker kRows[] = {{"DistMultiDrv", Maker::kMake, &MakeDistortion}};

}  // namespace
}  // namespace lens_motion

LENS_MOTION_MAKER(ds, lens_motion::kRows);
