// Algorithm control on its own, after the boot's other rows: "AlgoCtrlT" at the graph's priority
// + 5 with a command queue of 16 and six channels, its three block processors attached as the
// graph attaches them, the flow double "AlVFlow" with a channel's pipes and carrier pool bound as
// the graph binds "AlgoOutVFlow", "VFlowAlgDataOut" and "algoBuf", a frame source pipe into each
// channel's in 1.6, and an engine client a channel. The engine is the one the boot made, or one
// made here as the configurator makes it.
#include <cstdio>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/common/imageflow/tests/al_fixture.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace algo_test {
namespace {

constexpr int kAlgoPriorityOffset = 5;
constexpr int kFlowPriorityOffset = 6;
constexpr unsigned kQueueDepth = 16;
constexpr unsigned kClientSlots = 6;

// The pools: the carriers as the graph's "algoBuf", and what the frames and carriers hold.
constexpr vrn::PlaneFormat kCarrier[] = {{.size = 120, .alignment = 64}};
constexpr vrn::PlaneFormat kRaw[] = {{.size = 4096}};
constexpr vrn::PlaneFormat kMeta[] = {{.size = sizeof(q6isp::sMetaData)}};
constexpr vrn::PlaneFormat kHost[] = {{.size = 1024}};
constexpr vrn::PlaneFormat kSmall[] = {{.size = 256}};
constexpr size_t kCarriers = 12, kFrameBuffers = 24, kCompanions = 7 * kFrameBuffers,
                 kCarried = 3 * 12 * 2;

CPipe* PipeOf(CObject* parent, const char* stem, size_t channel, int depth) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof(name), "%s%02zu", stem, channel);
  return new CPipe(name, parent, depth);
}

int BindChannel(Fixture& fixture, CObject* parent, size_t channel) {
  CAlgoControlQ8& algo = *fixture.algo;
  fixture.frames[channel] = PipeOf(parent, "AlChronelOut", channel, kPipeDepth);
  CPipe* toFlow = PipeOf(parent, "AlAlgoOutVFlow", channel, kFlowPipeDepth);
  CPipe* carriers = PipeOf(parent, "AlVFlowAlgDataOut", channel, kPipeDepth);
  int status = algo.BindInput(channel, 1, 6, fixture.frames[channel]);
  status |= algo.BindOutput(channel, 0, 1, toFlow);
  status |= algo.BindInput(channel, 0, 4, carriers);
  status |= fixture.flow->BindInput(channel, 0, 0, toFlow);
  status |= fixture.flow->BindOutput(channel, 0, 1, carriers);
  status |= fixture.flow->BindBufferPool(channel, 0, 6, fixture.algoBuf);
  fixture.frameSemaphores[channel] = os::AcquireSemaphore();
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof(name), "AlIspEngClient%02zu", channel);
  fixture.clients[channel] = new CIspEngineClientQ8(name, parent, kClientSlots, true);
  algo.DownstreamInit(channel, fixture.flow, nullptr, fixture.clients[channel]);
  return status;
}

int Make(graph_test::Construction& construction) {
  if (CIspEngineServer::pGlobalInstance == nullptr && !CIspEngineClientQ8::staticInit) {
    static_cast<void>(isp_engine_support::CreateISPEngine(isp_engine_support::kPoolCount));
  }
  CObject* parent = construction.controller;
  auto* fixture = new Fixture;
  fixture->algo = new CAlgoControlQ8(
      "AlgoCtrlT", parent, construction.priority + kAlgoPriorityOffset, kQueueDepth, kChannels);
  fixture->bayer =
      new CAlgoControlBayerProc("AlBayerProc", parent, kChannels, kAlgoControlMappingIdentity);
  fixture->noiseColour =
      new CAlgoControlNoiClrProc("AlNoiClrProc", parent, kChannels, kAlgoControlMappingIdentity);
  fixture->backEnd =
      new CAlgoControlBESProc("AlBESProc", parent, kChannels, kAlgoControlMappingIdentity);
  int status = fixture->bayer->InitHandle(0, fixture->algo, nullptr);
  status |= fixture->noiseColour->InitHandle(0, fixture->algo, nullptr);
  status |= fixture->backEnd->InitHandle(0, fixture->algo, nullptr);
  fixture->flow = new AlFlowDouble("AlVFlow", parent, construction.priority + kFlowPriorityOffset);
  fixture->algoBuf = new CBufferPoolStatic("AlAlgoBuf", parent, kCarriers, kCarrier);
  fixture->raw = new CBufferPoolStatic("AlRaw", parent, kFrameBuffers, kRaw);
  fixture->metaData = new CBufferPoolStatic("AlMeta", parent, kFrameBuffers, kMeta);
  fixture->hostMetaData = new CBufferPoolStatic("AlHostMeta", parent, kFrameBuffers, kHost);
  fixture->companions = new CBufferPoolStatic("AlCompanion", parent, kCompanions, kSmall);
  fixture->carried = new CBufferPoolStatic("AlCarried", parent, kCarried, kSmall);
  SetBuilt(fixture);
  for (size_t channel = 0; channel < kChannels; ++channel) {
    status |= BindChannel(*fixture, parent, channel);
  }
  status |= fixture->algo->Start();
  status |= fixture->flow->Start();
  for (size_t channel = 0; channel < kChannels; ++channel) {
    status |= fixture->flow->ChannelStart(channel);
  }
  return status;
}

constexpr graph_test::Maker kRows[] = {
    {"algorithm control on its own", graph_test::After(graph_test::Order::kSetupAWB, 5), Make},
};

}  // namespace
}  // namespace algo_test

GRAPH_MAKER(al, algo_test::kRows);
