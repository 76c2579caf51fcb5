// The region-of-interest, processing-window and power-control services, as the camera services'
// registry makes them, for as long as the image has no registry row that makes them itself.
#include <array>

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/service/PowerControlService/CPowerControlServiceQ8.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/core/CObject.h"

namespace graph_test {
namespace {

int MakeServices(Construction& built) {
  CObject* parent = built.controller;
  if (CROIService::instance == nullptr) (void)new CROIService("ROI", parent, 35, 5);
  if (CProcWindowService::instance == nullptr)
    (void)new CProcWindowService("ProcWin", parent, 6, 32);
  if (CPowerControlService::instance == nullptr)
    (void)new CPowerControlServiceQ8("ProcPower", parent);
  return 0;
}

constexpr std::array<Maker, 1> kRows{{{"ROI, ProcWin, ProcPower", Order::kServices, MakeServices}}};

}  // namespace
}  // namespace graph_test

GRAPH_MAKER(sb, graph_test::kRows);
