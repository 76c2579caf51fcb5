// What the channel controller's construction makes of the camera services at power-on: the
// registry, named "Services" after the controller, which creates every service.
#include <array>

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/service/CServices.h"
#include "q6isp/service/MotionService/CMotionService.h"

namespace graph_test {
namespace {

int MakeServices(Construction& built) {
  built.services = new CServices(built.controller->NameAppend("Services"), built.controller);
  return CMotionService::instance != nullptr ? 0 : 1;
}

constexpr std::array<Maker, 1> kRows{{
    {"Services", Order::kServices, MakeServices},
}};

}  // namespace
}  // namespace graph_test

GRAPH_MAKER(sa, graph_test::kRows);
