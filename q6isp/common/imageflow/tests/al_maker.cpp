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
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/DPC/CDPCVelmoQ5.h"
#include "q6isp/filters/DPC/dpc_records.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "q6isp/wire/lens_shading.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace algo_test {
namespace {

constexpr int kAlgoPriorityOffset = 5;
constexpr int kFlowPriorityOffset = 6;
constexpr unsigned kQueueDepth = 16;
constexpr unsigned kClientSlots = 6;
constexpr size_t kLinkedChannels = kLensShadingChannel + 1;
constexpr unsigned long kSecondaryChannels = 2;
constexpr int kStatsPriority = 255;

// The pools: the carriers as the graph's "algoBuf", and what the frames and carriers hold.
constexpr vrn::PlaneFormat kCarrier[] = {{.size = 120, .alignment = 64}};
constexpr vrn::PlaneFormat kRaw[] = {{.size = 4096}};
constexpr vrn::PlaneFormat kMeta[] = {{.size = sizeof(q6isp::sMetaData)}};
constexpr vrn::PlaneFormat kHost[] = {{.size = 1024}};
constexpr vrn::PlaneFormat kSmall[] = {{.size = 256}};
constexpr vrn::PlaneFormat kDpcStat[] = {
    {.size = dpc::kStatsRecordOffset + sizeof(dpc::sDPCStatsRecord)}};
constexpr vrn::PlaneFormat kDpcOutput[] = {{.size = sizeof(dpc::sDPCOutputBuffer)}};
constexpr vrn::PlaneFormat kLensShading[] = {{.size = sizeof(q6isp::wire::sLensShadingMeta)}};
constexpr int kDpcPriorityOffset = 14;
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
  // One engine client serves every channel here, so that the fixture takes one register shadow
  // of the engine's pool beside the graph's own.
  if (fixture.clients[0] == nullptr) {
    fixture.clients[0] = new CIspEngineClientQ8("AlIspEngClient", parent, kClientSlots, true);
  }
  fixture.clients[channel] = fixture.clients[0];
  // The channels the scenarios use get their flows and block drivers; the others stay as the
  // filter starts, so that the fixture takes little of the image's memory beside the graph.
  if (channel < kLinkedChannels) {
    algo.DownstreamInit(channel, fixture.flow, nullptr, fixture.clients[channel]);
  }
  return status;
}

/// The round trips: defect-pixel statistics to a recorder on one channel and to the defect-pixel
/// filter (and its settings back) on another, lens-shading records in and frames out on a third.
int BindRoundTrips(Fixture& fixture, CObject* parent, int priority) {
  CAlgoControlQ8& algo = *fixture.algo;
  fixture.dpcRecorder = new AlRecorder("AlDpcRecorder", parent, priority);
  fixture.lensShadingRecorder = new AlRecorder("AlLscRecorder", parent, priority);
  CPipe* statistics = PipeOf(parent, "AlAlgoOutDPCStat", kDpcRecordChannel, kPipeDepth);
  int status = algo.BindOutput(kDpcRecordChannel, 0, algo_pin::kOutDpcStat, statistics);
  status |= fixture.dpcRecorder->BindInput(kDpcRecordChannel, 0, 0, statistics);

  auto* dpc = new CDPCVelmoQ5("AlDPC02", parent, priority + kDpcPriorityOffset, kDpcFilterChannel);
  CPipe* toDpc = PipeOf(parent, "AlAlgoOutDPCStat", kDpcFilterChannel, kPipeDepth);
  CPipe* settings = PipeOf(parent, "AlDpcSettingsOut", kDpcFilterChannel, kPipeDepth);
  status |= algo.BindOutput(kDpcFilterChannel, 0, algo_pin::kOutDpcStat, toDpc);
  status |= algo.BindInput(kDpcFilterChannel, algo_pin::kInDpcSettings.port,
                           algo_pin::kInDpcSettings.pin, settings);
  status |= dpc->BindInput(0, toDpc);
  status |= dpc->BindOutput(0, settings);
  status |= dpc->BindBufferPool(0, fixture.dpcOutputs);
  status |= dpc->Start();

  fixture.lensShadingRecords = PipeOf(parent, "AlLSCOut", kLensShadingChannel, kPipeDepth);
  CPipe* toShading = PipeOf(parent, "AlAlgo2LSCIn", kLensShadingChannel, kPipeDepth);
  status |= algo.BindInput(kLensShadingChannel, algo_pin::kInLensShading.port,
                           algo_pin::kInLensShading.pin, fixture.lensShadingRecords);
  status |= algo.BindOutput(kLensShadingChannel, 0, algo_pin::kOutLensShading, toShading);
  status |= fixture.lensShadingRecorder->BindInput(kLensShadingChannel, 0, 0, toShading);
  for (AlRecorder* recorder : {fixture.dpcRecorder, fixture.lensShadingRecorder}) {
    status |= recorder->Start();
    for (size_t channel = 0; channel < kChannels; ++channel) {
      status |= recorder->ChannelStart(channel);
    }
  }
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
  fixture->secondary =
      new CAlgoControlQ8("AlgoCtrlT2", parent, construction.priority + kAlgoPriorityOffset,
                         kQueueDepth, kSecondaryChannels);
  fixture->pair =
      new CAlgoControlBayerProc("AlBayerPair", parent, kChannels, kAlgoControlMappingIdentity);
  status |= fixture->pair->InitHandle(0, fixture->algo, fixture->secondary);
  fixture->statisticsSink = new AlStatisticsSink("AlFEStat", parent, construction.priority);
  fixture->statistics = new CAlgoControlFEStat("AlAlgoCtrlFEStat00", parent, kStatsPriority, 1, 0);
  status |= fixture->statistics->InitHandle(fixture->algo, nullptr, fixture->statisticsSink, 0, 0);
  fixture->flow = new AlFlowDouble("AlVFlow", parent, construction.priority + kFlowPriorityOffset);
  fixture->algoBuf = new CBufferPoolStatic("AlAlgoBuf", parent, kCarriers, kCarrier);
  fixture->raw = new CBufferPoolStatic("AlRaw", parent, kFrameBuffers, kRaw);
  fixture->metaData = new CBufferPoolStatic("AlMeta", parent, kFrameBuffers, kMeta);
  fixture->hostMetaData = new CBufferPoolStatic("AlHostMeta", parent, kFrameBuffers, kHost);
  fixture->companions = new CBufferPoolStatic("AlCompanion", parent, kCompanions, kSmall);
  fixture->carried = new CBufferPoolStatic("AlCarried", parent, kCarried, kSmall);
  fixture->dpcStats = new CBufferPoolStatic("AlDpcStats", parent, kCarriers, kDpcStat);
  fixture->dpcOutputs = new CBufferPoolStatic("AlDpcPool", parent, 4, kDpcOutput);
  fixture->lensShading = new CBufferPoolStatic("AlLscRecords", parent, 2, kLensShading);
  SetBuilt(fixture);
  for (size_t channel = 0; channel < kChannels; ++channel) {
    status |= BindChannel(*fixture, parent, channel);
  }
  status |= BindRoundTrips(*fixture, parent, construction.priority + kFlowPriorityOffset);
  status |= fixture->algo->Start();
  status |= fixture->secondary->Start();
  status |= fixture->statisticsSink->Start();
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
