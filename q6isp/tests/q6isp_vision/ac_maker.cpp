// The AI-camera filter "FlowAICam" as the graph makes it (priority 123, reserved 96, six channels),
// bound per channel to the harness's frame pipe on input pin 0, its metadata pool and its output
// pipe, which the harness reads.
#include <array>
#include <cstdio>

#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/tests/q6isp_vision/ac_harness.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/wire/aicam_metadata.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr int kPriority = 123;
constexpr unsigned kReserved = 96;
constexpr size_t kMetadataBuffers = 4;
constexpr int kPipeDepth = 8;
constexpr size_t kReplayChannel = 1;

int Make(vision_test::VisionGraph& graph) {
  ac_test::filter = new CAICamProcDervo2(ac_test::kFilterName, &graph, kPriority, kReserved,
                                         vision_test::kChannels);
  return ac_test::filter != nullptr ? 0 : -1;
}

int Bind(vision_test::VisionGraph& graph) {
  CAICamProcDervo2* filter = ac_test::filter;
  for (size_t ch = 0; ch < vision_test::kChannels; ++ch) {
    char name[24];
    std::snprintf(name, sizeof name, "AICamIn%zu", ch);
    CPipe* in = graph.Pipe(name, kPipeDepth);
    std::snprintf(name, sizeof name, "AICamOut%zu", ch);
    CPipe* out = graph.Pipe(name, kPipeDepth);
    std::snprintf(name, sizeof name, "AICamMeta%zu", ch);
    // Channel 1's buffers also hold the debug block, for the replay-data scenarios.
    const size_t size = ch == kReplayChannel ? q6isp::wire::kAICamMetaWithDebugSize + 64
                                             : CAICamProcDervo2::MetaDataSize();
    CBufferPool* pool = graph.Pool(name, ch == kReplayChannel ? 2 : kMetadataBuffers, size);
    if (in == nullptr || out == nullptr || pool == nullptr) return -1;
    out->AttachFilter(CPipe::AnonymousConsumer());
    if (filter->BindInput(ch, 0, 0, in) != 0 || filter->BindOutput(ch, 0, 0, out) != 0 ||
        filter->BindBufferPool(ch, 0, 0, pool) != 0) {
      return -1;
    }
    ac_test::inputs[ch] = in;
    ac_test::outputs[ch] = out;
  }
  return filter->Start();
}

constexpr std::array<vision_test::Maker, 2> kRows{{
    {"AICam", vision_test::Maker::kMake, Make},
    {"AICam pins", vision_test::Maker::kBind, Bind},
}};

}  // namespace

VISION_MAKER(ac, kRows);
