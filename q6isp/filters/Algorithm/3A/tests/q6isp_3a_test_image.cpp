// The 3A test image on board 174: what the processing graph, the capture line, algorithm control
// and the command interface will do around the exposure and white-balance filters, done here by
// stand-ins and service doubles. The target task makes the doubles, the filters "AE" (`CAEVelmo`,
// use case 5: channels 0, 1, 4 and 5), "AEIR" (`CAEVelmoIR`, use case 1: channel 3) and
// "AWBBRGB" (`CAWBVelmo`, use case 4: channels 0, 1 and 4), and the controller "3ATest", through
// which the scenario drives them in lock step (wire.h).
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/Algorithm/3A/tests/camera_service_doubles.h"
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/configurator_double.h"
#include "q6isp/filters/Algorithm/3A/tests/test_controller.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"
#include "q6isp/filters/Algorithm/3A/tests/wire.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {

/// Boot argument kServicesArgument, when non-zero, names the doubles to make (bit 31 set: none).
uint32_t ServicesWanted() {
  uint32_t wanted = 0;
  if (CEnvironment::instance->BootArg(test3a::kServicesArgument, &wanted) != 0 || wanted == 0) {
    return test3a::service::kDefault;
  }
  return wanted & ~test3a::kNoServices;
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  new test3a::ConfiguratorDouble(root);
  test3a::CreateServiceDoubles(root, ServicesWanted());
  auto* capture = new test3a::CaptureStandIn(root);
  auto* commands = new test3a::CommandStandIn();
  test3a::CreateExposureFilters(root, *capture, *commands);
  test3a::CreateWhiteBalanceFilter(root, *capture, *commands);
  CLogger::Log("%s", test3a::kFiltersUp);
  new test3a::TestController(root, *capture, *commands);
  CLogger::Log("%s", test3a::kReady);
  os::Terminate(os::kThisTask);
}
