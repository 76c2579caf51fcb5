// What the channel controller's construction makes of the board at power-on: the system
// configurator, the resource manager, and the ISP engine with board 174's pools.
#include <array>

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "q6isp/controller/CDSControllerBase.h"

namespace graph_test {
namespace {

/// The engine's register pools on board 174: 31 of 0x98000 bytes.
constexpr uint32_t kEnginePools = 31;

int MakeConfigurator(Construction& built) {
  built.configurator = new CSystemConfiguratorQ8(built.controller->NameAppend("SysConfigurator"),
                                                 built.controller, built.restoreFlag);
  return CSystemConfigurator::instance == built.configurator ? 0 : 1;
}

int MakeResourceManager(Construction& built) {
  built.resourceManager =
      new CIspRTResourceManagerQ8(built.controller->NameAppend("ResourceMgr"), built.controller);
  return CIspRTResourceManager::instance == built.resourceManager ? 0 : 1;
}

int MakeEngine(Construction& built) {
  if (built.configurator == nullptr) return 1;
  built.configurator->CreateISPEngine(kEnginePools);
  return 0;
}

constexpr std::array<Maker, 3> kRows{{
    {"SysConfigurator", Order::kConfigurator, MakeConfigurator},
    {"ResourceMgr", Order::kResourceManager, MakeResourceManager},
    {"ISPEngine", Order::kEngine, MakeEngine},
}};

}  // namespace
}  // namespace graph_test

GRAPH_MAKER(ba, graph_test::kRows);
