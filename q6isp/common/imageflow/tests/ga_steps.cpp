// The graph's channel steps as the channel controller calls them, for the scenarios to select:
// each takes the channel in a and answers the graph's result. "gaup" runs a channel's set-up half
// in the controller's order (Init, WaitHardware, BindICMotionCapture, ChannelSetup with the
// controller's depth, Bind).
#include <array>
#include <cstdint>

#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/graph_channel_steps.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/graph_test_creators.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/os/heap.h"

namespace graph_test {

/// The firmware heap that the graph's construction and the controller's set-up took (ga_maker).
size_t GraphHeapBytes();

namespace {

/// The channel controller's FIFO depth, the pipes' depth D.
constexpr uint64_t kControllerDepth = 3;

uint64_t SensorInfo(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.GetSensorInfo(c); });
}
uint64_t SetupHardware(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.SetupHardware(c); });
}
uint64_t Init(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.Init(c); });
}
uint64_t WaitHardware(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.WaitHardware(c); });
}
uint64_t BindMotion(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.BindICMotionCapture(c); });
}
/// b: the depth; 0 is the controller's.
uint64_t ChannelSetup(uint64_t ch, uint64_t depth, uint64_t) {
  const size_t d = depth != 0 ? depth : kControllerDepth;
  return OnChannel(ch, [d](CImageFlowQ8& g, size_t c) { return g.ChannelSetup(c, d); });
}
uint64_t Bind(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) {
    g.Bind(c);
    return 0;
  });
}
uint64_t ChannelUp(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) {
    int result = g.Init(c);
    result |= g.WaitHardware(c);
    result |= g.BindICMotionCapture(c);
    result |= g.ChannelSetup(c, kControllerDepth);
    g.Bind(c);
    return result;
  });
}
uint64_t TeardownHardware(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.TeardownHardware(c); });
}
uint64_t DeInit(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.DeInit(c); });
}
/// The controller's tear-down: the graph's TearDown, then its back end deleted.
uint64_t GraphTearDown(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr) return kBadArgument;
  graph->TearDown();
  return static_cast<uint64_t>(static_cast<int64_t>(graph->DeleteProcessBackEnd()));
}
/// The channel's descriptor flags: inited (bit 0), an AFE processing filter (1), a blur metric
/// (2), a depth histogram (3), tables allocated (4).
uint64_t ChannelState(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) {
    const sImageFlowChDescr& channel = g.ChannelDescrGet(c);
    const sImageFlowChDescrQ8& q8 = g.ChannelDescrQ8Get(c);
    return (channel.inited != 0 ? 1 : 0) | (q8.hAFEProc != nullptr ? 2 : 0) |
           (q8.hBlurM != nullptr ? 4 : 0) | (channel.hDepthHist != nullptr ? 8 : 0) |
           (channel.pool != nullptr ? 16 : 0);
  });
}
uint64_t SetupCount(uint64_t, uint64_t, uint64_t) { return CImageFlow::channelSetupCnt; }
/// An AFE processing filter's answers for bank a, as the graph makes one for channel 0: pipe
/// interrupt | processor interrupt << 8 | real-time DMA << 16.
uint64_t AFEBank(uint64_t bank, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || bank > 1) return kBadArgument;
  CAFEProcQ8* afe = GraphTestCreators().afeProc("gaAFEProc", graph, 100, 0);
  const uint32_t b = static_cast<uint32_t>(bank);
  const uint64_t answer =
      afe->PipeIRQSourceGet(b) | afe->ProcIRQSourceGet(b) << 8 | afe->RTDmaClientGet(b) << 16;
  delete afe;
  return answer;
}
/// The firmware heap in use now (a = 0), or what the graph took at boot (a = 1), bytes.
uint64_t Heap(uint64_t which, uint64_t, uint64_t) {
  return which == 0 ? heap_space_allocated() : GraphHeapBytes();
}

constexpr std::array<DrvStep, 15> kRows{{
    {"gaend", GraphTearDown},
    {"gaafe", AFEBank},
    {"gaheap", Heap},
    {"gasensor", SensorInfo},
    {"gasethw", SetupHardware},
    {"gainit", Init},
    {"gawaithw", WaitHardware},
    {"gamotion", BindMotion},
    {"gasetup", ChannelSetup},
    {"gabind", Bind},
    {"gaup", ChannelUp},
    {"gatearhw", TeardownHardware},
    {"gadeinit", DeInit},
    {"gastate", ChannelState},
    {"gacount", SetupCount},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(ga, graph_test::kRows);
