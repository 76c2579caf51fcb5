// The VIO and NCC filters as the processing graph makes and binds them: "<graph>Vio" at priority
// 50 with value 96, "NCC" at the graph's base priority + 12 with value 8, six channels each. Each
// VIO channel takes "VFlowVIOOut<c>" and posts to "Vio2Sink<c>"; the NCC filter's channel 0 takes
// "VIS2NCC" and posts to "NCC2Algo". The harness's steps stand at the pipes' other ends.
#include <array>
#include <cstdio>

#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/tests/q6isp_vision/vs_harness.h"
#include "vrn/core/CPipe.h"

namespace vision_test {
namespace {

constexpr int kVioPriority = 50;
constexpr unsigned kVioValue = 96;
constexpr int kNccPriorityOffset = 12;
constexpr unsigned kNccValue = 8;
constexpr int kPipeDepth = 4;

int MakeVio(VisionGraph& graph) {
  auto* vio = new CVioProcQ8(graph.NameAppend("Vio"), &graph, kVioPriority, kVioValue, kChannels);
  vs::SetVio(vio);
  return 0;
}

int MakeNcc(VisionGraph& graph) {
  auto* ncc =
      new CNccProcQ8("NCC", &graph, kGraphPriority + kNccPriorityOffset, kNccValue, kChannels);
  vs::SetNcc(ncc);
  return 0;
}

int BindVio(VisionGraph& graph) {
  CVioProcQ8* vio = vs::Vio();
  for (size_t c = 0; c < kChannels; ++c) {
    char in[16], out[16];
    std::snprintf(in, sizeof in, "VFlowVIOOut%zu", c);
    std::snprintf(out, sizeof out, "Vio2Sink%zu", c);
    CPipe* sink = graph.Pipe(out, kPipeDepth);
    sink->AttachFilter(CPipe::AnonymousConsumer());
    if (vio->BindInput(c, 0, 0, graph.Pipe(in, kPipeDepth)) != 0 ||
        vio->BindOutput(c, 0, 0, sink) != 0) {
      return -1;
    }
  }
  if (vio->Start() != 0) return -2;
  for (size_t c = 0; c < kChannels; ++c) {
    if (vio->ChannelStart(c) != 0) return -3;
  }
  return 0;
}

int BindNcc(VisionGraph& graph) {
  CNccProcQ8* ncc = vs::Ncc();
  CPipe* algo = graph.Pipe("NCC2Algo", kPipeDepth);
  algo->AttachFilter(CPipe::AnonymousConsumer());
  if (ncc->BindInput(0, 0, 0, graph.Pipe("VIS2NCC", kPipeDepth)) != 0 ||
      ncc->BindOutput(0, 0, 0, algo) != 0 || ncc->Start() != 0 || ncc->ChannelStart(0) != 0) {
    return -1;
  }
  return 0;
}

constexpr std::array<Maker, 4> kRows{{
    {"vio", Maker::kMake, MakeVio},
    {"ncc", Maker::kMake, MakeNcc},
    {"vio pipes", Maker::kBind, BindVio},
    {"ncc pipes", Maker::kBind, BindNcc},
}};

}  // namespace
}  // namespace vision_test

VISION_MAKER(vs, vision_test::kRows);
