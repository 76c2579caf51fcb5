// The frame history of the graph's channel, made and bound as the image flow does:
// CChronelQ5(graph + "Chronel", graph, P + 4, 16, 16); input 0 from "ICOut", output 0 "ChronelOut"
// (depth 16), output 1 "ChronelSink", pool 0 the host-metadata copies, pool 1 the still passes'
// records. The harness plays the capture filter on the input and algorithm control and the sink on
// the outputs.
#include <cstdio>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/tests/tone_shading/cx_rig.h"
#include "q6isp/tests/tone_shading/tone_graph.h"
#include "q6isp/tests/tone_shading/tone_makers.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace chronel_test {

namespace {

constexpr char kLogSource[] = "./q6isp/tests/tone_shading/cx_maker";

constexpr int kInputDepth = 8, kSinkDepth = 32;
constexpr size_t kHostMetaBytes = 1024, kHostMetaBuffers = 8, kMetaBuffers = 6;
constexpr size_t kImageBytes = 64, kHarnessFrames = 40;

Rig rig;

CBufferPool* Pool(const char* name, CObject* parent, size_t count, size_t size) {
  const vrn::PlaneFormat format{.size = size, .alignment = 8};
  return new CBufferPoolStatic(name, parent, count, std::span(&format, 1));
}

CPipe* Drained(const char* name, CObject* parent, int depth) {
  auto* pipe = new CPipe(name, parent, depth);
  pipe->AttachFilter(CPipe::AnonymousConsumer());
  return pipe;
}

void MakeFrameHistory(tone_test::ToneGraph& graph) {
  const size_t ch = graph.channel();
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "%sChronel", graph.NameGet());
  auto* filter =
      new CChronelQ5(name, &graph, graph.priority() + kPriorityAboveGraph, kMaxDepth, kSyncDepth);
  std::snprintf(name, sizeof name, "%sICOut%02zu", graph.NameGet(), ch);
  rig.input = new CPipe(name, &graph, kInputDepth);
  std::snprintf(name, sizeof name, "%sChronelOut%02zu", graph.NameGet(), ch);
  rig.out = Drained(name, &graph, kOutDepth);
  std::snprintf(name, sizeof name, "%sChronelSink%02zu", graph.NameGet(), ch);
  rig.sink = Drained(name, &graph, kSinkDepth);
  rig.hostMetaPool = Pool("CxHostMeta", &graph, kHostMetaBuffers, kHostMetaBytes);
  rig.metaPool = Pool("CxMeta", &graph, kMetaBuffers, sizeof(q6isp::sMetaData));
  rig.images = Pool("CxImages", &graph, kHarnessFrames, kImageBytes);
  rig.records = Pool("CxRecords", &graph, kHarnessFrames, sizeof(q6isp::sMetaData));
  rig.hostBuffers = Pool("CxHost", &graph, kHarnessFrames, kHostMetaBytes);
  VRN_ASSERT(filter->BindInput(ch, 0, 0, rig.input) == 0);
  VRN_ASSERT(filter->BindOutput(ch, 0, 0, rig.out) == 0);
  VRN_ASSERT(filter->BindOutput(ch, 0, 1, rig.sink) == 0);
  VRN_ASSERT(filter->BindBufferPool(ch, 0, 0, rig.hostMetaPool) == 0);
  VRN_ASSERT(filter->BindBufferPool(ch, 0, 1, rig.metaPool) == 0);
  VRN_ASSERT(filter->Start() == 0);
  VRN_ASSERT(filter->ChannelStart(ch) == 0);
  rig.filter = filter;
  graph.Add(filter);
}

}  // namespace

Rig& TheRig() { return rig; }

}  // namespace chronel_test

TONE_MAKER(cx, &chronel_test::MakeFrameHistory);
