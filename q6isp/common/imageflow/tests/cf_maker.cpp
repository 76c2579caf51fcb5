// The video flow on its own, after the boot's other rows: "CfVFlow" at the graph's priority + 6,
// one channel, its pipes and pools bound as the graph binds them, and an engine client.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/common/imageflow/tests/cf_fixture.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace flow_test {
namespace {

constexpr int kFlowPriorityOffset = 6;
constexpr unsigned kClientSlots = 8;
constexpr int kPipeDepth = 16;
// One plane of 64 × 8 samples at 2 bytes each: the stride is 128 bytes and the size 128 × 8 =
// 1024. The stream and raw pools share this format, so a raw frame fits a stream buffer byte for
// byte.
constexpr vrn::PlaneFormat kFrame[] = {{.size = kStride * kHeight, .stride = kStride}};
constexpr vrn::PlaneFormat kMeta[] = {{.size = sizeof(q6isp::sMetaData)}};
constexpr vrn::PlaneFormat kHost[] = {{.size = 1024}};
constexpr vrn::PlaneFormat kCarrier[] = {{.size = 120, .alignment = 64}};
// The raw, metadata and host pools hold kFrames buffers each; the scenarios' longest burst, ten
// frames, stays below 24.
constexpr size_t kStreams = 4, kCarriers = 12, kFrames = 24;

Fixture* built = nullptr;

// Builds the fixture and ORs the status of each bind and start into one result, so zero means that
// all of them returned zero.
int Make(graph_test::Construction& construction) {
  // Creates an engine only when there is neither a server instance nor an initialised client, so
  // an engine the boot already made is kept. This comes before the fixture's own client is
  // constructed.
  if (CIspEngineServer::pGlobalInstance == nullptr && !CIspEngineClientQ8::staticInit) {
    static_cast<void>(isp_engine_support::CreateISPEngine(isp_engine_support::kPoolCount));
  }
  CObject* parent = construction.controller;
  auto* f = new Fixture;
  f->flow = new CfFlow("CfVFlow", parent, construction.priority + kFlowPriorityOffset,
                       Fixture::kChannels, Fixture::kChannels);
  f->client = new CIspEngineClientQ8("CfIspEngClient", parent, kClientSlots, true);
  f->frames = new CPipe("CfChronelOut", parent, kPipeDepth);
  f->loopBack = new CPipe("CfJobDone", parent, kPipeDepth);
  f->frameOut = new CPipe("CfFlowOut", parent, kPipeDepth);
  f->algDataOut = new CPipe("CfAlgDataOut", parent, kPipeDepth);
  f->streams = new CBufferPoolStatic("CfStreams", parent, kStreams, kFrame);
  f->carriers = new CBufferPoolStatic("CfCarriers", parent, kCarriers, kCarrier);
  f->raw = new CBufferPoolStatic("CfRaw", parent, kFrames, kFrame);
  f->meta = new CBufferPoolStatic("CfMeta", parent, kFrames, kMeta);
  f->host = new CBufferPoolStatic("CfHost", parent, kFrames, kHost);
  int status = f->flow->BindInput(0, 0, CFlowBase::kFrameInput, f->frames);
  status |= f->flow->BindInput(0, 0, CFlowBase::kJobDoneInput, f->loopBack);
  status |= f->flow->BindOutput(0, 0, 0, f->frameOut);
  status |= f->flow->BindOutput(0, 0, 1, f->algDataOut);
  // Only slots 0 and 6 get a pool. The mode 2 scenario relies on slot 2 staying unbound: its frame
  // must wait for a stream buffer.
  status |= f->flow->BindBufferPool(0, 0, 0, f->streams);
  status |= f->flow->BindBufferPool(0, 0, 6, f->carriers);
  // The steps take what the flow sends.
  f->frameOut->AttachFilter(CPipe::AnonymousConsumer());
  f->algDataOut->AttachFilter(CPipe::AnonymousConsumer());
  // Starting follows the binds, so the flow has its pipes and pools before it runs.
  status |= f->flow->Start();
  status |= f->flow->ChannelStart(0);
  // Set last, so Built() gives null until every member is filled in.
  built = f;
  return status;
}

constexpr graph_test::Maker kRows[] = {
    {"the video flow on its own", graph_test::After(graph_test::Order::kSetupAWB, 7), Make},
};

}  // namespace

Fixture* Built() { return built; }
// Replaces the pointer only; the previous fixture is not deleted.
void SetBuilt(Fixture* fixture) { built = fixture; }

}  // namespace flow_test

GRAPH_MAKER(cf, flow_test::kRows);
