// The local tone-mapping filter of the graph's channel, made and bound as the image flow's channel
// set-up and binding will: CLTMQ8(graph + "LTM" + channel, graph, 120); input 0 detached, input 1
// from "AlgoOutLTM" (depth 2), output 0 to "ltmOut" (depth 3), pool 0 "ltmPool" of twelve
// 96,208-byte buffers; the region-of-interest service (the support's double) for its faces. The
// harness stands in for algorithm control on input 1 and for the frame history on the output.
#include <cstdio>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/tone_shading/lt_rig.h"
#include "q6isp/tests/tone_shading/tone_graph.h"
#include "q6isp/tests/tone_shading/tone_makers.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace ltm_test {

namespace {

constexpr char kLogSource[] = "./q6isp/tests/tone_shading/lt_maker";

constexpr int kAlgoOutDepth = 2;
constexpr int kOutputDepth = 3;
constexpr size_t kPoolBuffers = 12;
constexpr size_t kPoolAlignment = 64;
constexpr size_t kHarnessBuffers = 2;

Rig rig;

CBufferPool* Pool(const char* name, CObject* parent, size_t count, size_t size,
                  size_t alignment = 0) {
  const vrn::PlaneFormat format{.size = size, .alignment = alignment};
  return new CBufferPoolStatic(name, parent, count, std::span(&format, 1));
}

void MakeLocalToneMapping(tone_test::ToneGraph& graph) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "%sLTM%02u", graph.NameGet(), graph.channel());
  auto* filter = new CLTMQ8(name, &graph, CLTM::kTaskPriority);
  std::snprintf(name, sizeof name, "%sAlgoOutLTM%02u", graph.NameGet(), graph.channel());
  rig.input = new CPipe(name, &graph, kAlgoOutDepth);
  std::snprintf(name, sizeof name, "%sltmOut%02u", graph.NameGet(), graph.channel());
  rig.output = new CPipe(name, &graph, kOutputDepth);
  rig.output->AttachFilter(CPipe::AnonymousConsumer());
  std::snprintf(name, sizeof name, "%sLTM%02ultmPool", graph.NameGet(), graph.channel());
  rig.pool = Pool(name, &graph, kPoolBuffers, sizeof(q6isp::sLTMMetaDataBuffer), kPoolAlignment);
  rig.spare = new CPipe("LtWait", &graph, 1);
  rig.spare->AttachFilter(CPipe::AnonymousConsumer());
  rig.statistics = Pool("LtStatistics", &graph, kHarnessBuffers, sizeof(sCLRProcHITHStat));
  rig.metadata = Pool("LtMetaData", &graph, kHarnessBuffers, sizeof(q6isp::sMetaData));
  // The filter asks it for each frame's faces; nothing else in this image does.
  if (CROIService::instance == nullptr)
    CROIService::instance = new CROIService("ROIService", &graph);
  VRN_ASSERT(filter->BindInput(0, nullptr) == 0);
  VRN_ASSERT(filter->BindInput(CLTMQ8::kStatisticsInput, rig.input) == 0);
  VRN_ASSERT(filter->BindOutput(0, rig.output) == 0);
  VRN_ASSERT(filter->BindBufferPool(0, rig.pool) == 0);
  VRN_ASSERT(filter->Start() == 0);
  rig.filter = filter;
  graph.Add(filter);
}

}  // namespace

Rig& TheRig() { return rig; }

}  // namespace ltm_test

TONE_MAKER(lt, &ltm_test::MakeLocalToneMapping);
