// The graph "Flow" as the channel controller builds it: constructed over the test creation table
// (the product table, with the doubles where the capture lines, the flows and the frame history
// are not built yet), every channel's sensor information read and the hardware of the channels
// with a sensor started, as the host's start command does, then the back end, Setup, SetupAE and
// SetupAWB.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_test_creators.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "vrn/os/heap.h"

namespace graph_test {
namespace {

/// The firmware heap in use before the graph and after its set-up, bytes.
size_t heapBeforeGraph = 0, heapAfterSetup = 0;

int NoteHeapBefore(Construction&) {
  heapBeforeGraph = heap_space_allocated();
  return 0;
}
int NoteHeapAfter(Construction&) {
  heapAfterSetup = heap_space_allocated();
  return 0;
}

/// The engine that the configurator's row makes; made here as the configurator makes it when the
/// boot has none, since the back end's and the channels' engine clients need it.
int EnsureEngine(Construction&) {
  if (CIspEngineServer::pGlobalInstance == nullptr && !CIspEngineClientQ8::staticInit) {
    static_cast<void>(isp_engine_support::CreateISPEngine(isp_engine_support::kPoolCount));
  }
  return 0;
}

int MakeGraph(Construction& built) {
  built.graph = new CImageFlowQ8(kGraphName, built.controller, built.priority, built.poolManager,
                                 built.channels, GraphTestCreators());
  return built.graph != nullptr ? 0 : -1;
}

/// What the host's start command does before the controller's set-up: every channel's sensor
/// information, and the hardware of each channel that reports a sensor.
int ReadSensorsAndStartHardware(Construction& built) {
  for (size_t ch = 0; ch < built.channels; ++ch) built.graph->GetSensorInfo(ch);
  for (size_t ch = 0; ch < built.channels; ++ch) {
    if (built.graph->ChannelDescrGet(ch).sensorPresent != 0) built.graph->SetupHardware(ch);
  }
  return 0;
}

int MakeBackEnd(Construction& built) { return built.graph->CreateProcessBackEnd(); }
int RunSetup(Construction& built) { return built.graph->Setup(); }
int RunSetupAE(Construction& built) { return built.graph->SetupAE(); }
int RunSetupAWB(Construction& built) { return built.graph->SetupAWB(); }

constexpr Maker kRows[] = {
    {"heap before the graph", After(Order::kServices, 9), &NoteHeapBefore},
    {"the engine, unless the boot made it", After(Order::kEngine, 1), &EnsureEngine},
    {"graph Flow", Order::kGraph, &MakeGraph},
    {"sensor information and hardware", After(Order::kGraph, 1), &ReadSensorsAndStartHardware},
    {"processing back end", Order::kBackEnd, &MakeBackEnd},
    {"graph Setup", Order::kSetup, &RunSetup},
    {"graph SetupAE", Order::kSetupAE, &RunSetupAE},
    {"graph SetupAWB", Order::kSetupAWB, &RunSetupAWB},
    {"heap after the set-up", After(Order::kSetupAWB, 4), &NoteHeapAfter},
};

}  // namespace

size_t GraphHeapBytes() { return heapAfterSetup - heapBeforeGraph; }
}  // namespace graph_test

GRAPH_MAKER(ga, graph_test::kRows);
