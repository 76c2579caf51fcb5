// The focus test image on board 174: what the system configurator, the processing graph, the
// capture line and the channel controller will do around the focus, phase-detection and
// blur-metric filters, done here by stand-ins: the configurator's double with the I2C master of
// the channel's focus actuator, the camera services' doubles, the graph stand-in "Flow", the
// capture filter's focus loop, and the harness "DrvHarness", whose steps the scenarios run over the
// debug agent. The filters are made by the harness's "mkfocus" step, as the graph's set-up makes
// them once the channels' sensors are known.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./q6isp/focus_image";

namespace smb = q6isp::wire::i2c_master;

/// The master of the focus actuator's bus; every other bus is the dummy's.
void AddFocusBus(CSystemConfiguratorDouble& configurator) {
  auto* dummy = new CSMBusControllerDummy("DummySmb", &configurator);
  configurator.DummyInstanceSet(dummy);
  for (unsigned bus = 0; bus < smb::kCount; ++bus) configurator.SMBInstanceSet(bus, dummy);
  const unsigned bus = focus_test::board::kFocusBus;
  auto* controller = new CSMBusController(
      "Smb0", &configurator, hal::Window(hal::Address(smb::Base(bus))),
      static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
  controller->SetSMBRegisters(bus, false);
  configurator.SMBInstanceSet(bus, controller);
}

/// The board's AF statistics rows and tensor values, in the tuning the frames name (their tuning
/// identifier stays 0), as the sensor's tuning would carry them.
void InstallBoardTuning() {
  namespace board = focus_test::board;
  focus_services::tuning::AfStats stats{
      .rows = {},
      .tensorThreshold = board::kAfStats.tensorThreshold,
      .tensorTuningCount = board::kAfStats.tensorTuningCount,
      .defaultMatrixPosition = board::kAfStats.defaultMatrixPosition};
  for (size_t row = 0; row < board::AfStatsTuning::kRows; ++row) {
    const board::AfStatsRow& from = board::kAfStats.rows[row];
    stats.rows[row] = {.stepNumerator = from.stepNumerator,
                       .pad2 = {},
                       .kneePosition = from.knee,
                       .slope = from.slope,
                       .stepMultiplier = from.stepMultiplier};
  }
  VRN_ASSERT(focus_services::tuning::AfStatsSet(0, stats));
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  AddFocusBus(*configurator);
  // The camera services that the focus filters ask for: regions, overlays, motion, the lens,
  // noise and the sensor's tuning.
  focus_services::CreateFocusServiceDoubles(root);
  InstallBoardTuning();
  new focus_test::FocusGraph(root);
  focus_test::CaptureSet(new focus_test::FocusCaptureStandIn(root));
  new DrvHarness(root);
  CLogger::Log("%s", focus_test::kReady);
  os::Terminate(os::kThisTask);
}
