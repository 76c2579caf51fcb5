// The neural-engine client and the inert vision and depth filters, made and bound as the channel
// controller and the graph make them: the client "OmbrelClient" at priority 50, held by the
// interim channel controller; key points, the face and attention networks, the depth engine and
// its pattern-correlation processor with the graph's names, priorities and pins.
#include <array>
#include <cstdio>

#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/tests/q6isp_vision/vision_controller.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"

namespace {

using vision_test::kGraphPriority;
using vision_test::Maker;
using vision_test::VisionGraph;

constexpr int kClientPriority = 50;
// Handed unchanged to the constructors of all three vision filters; the two depth filters get 0 in
// the same position.
constexpr unsigned int kFilterDepth = 96;
constexpr int kPipeDepth = 8;
/// The test image's pools of the key-point and depth filters: two small buffers each.
constexpr size_t kPoolBuffers = 2, kPoolBufferSize = 256;
// The pool pins run from 0 to 11, which BindDepthFilters names PDEPool00 to PDEPool11.
constexpr size_t kDepthPools = 12;

// Plain arrays, so that the names can be returned by value. A name over 31 characters would be cut
// short by snprintf, and the same cut name would then serve for making and for finding.
struct Names {
  char key[32], fd[32], ad[32];
};

// Both the making and the binding step build their names here, so the lookup by name in
// BindVisionFilters asks for exactly what MakeVisionFilters registered.
Names FilterNames() {
  Names names{};
  std::snprintf(names.key, sizeof names.key, "%sKey", vision_test::kGraphName);
  std::snprintf(names.fd, sizeof names.fd, "%sFDDcn", vision_test::kGraphName);
  std::snprintf(names.ad, sizeof names.ad, "%sADDcn", vision_test::kGraphName);
  return names;
}

// The cast is unchecked: the name must belong to a filter constructed as this type. A null lookup
// result stays null through the cast, and the callers test for it.
template <typename Filter>
Filter* Made(const char* name) {
  return static_cast<Filter*>(VisionGraph::Filter(name));
}

// The new client is handed straight to the controller, even when the static flag then reports that
// its set-up did not succeed; the row answers -1 in that case.
int MakeClient(VisionGraph& graph) {
  auto* client = new COmbrelClient("OmbrelClient", &graph, kClientPriority);
  vision_test::HoldOmbrelClient(client);
  return COmbrelClient::inited ? 0 : -1;
}

// The pointers are not kept here, since BindVisionFilters finds the filters again by name. The
// answer is 0 in every case, so a missing filter first shows as -1 from the binding step.
int MakeVisionFilters(VisionGraph& graph) {
  const Names names = FilterNames();
  const unsigned long channels = vision_test::kChannels;
  new CKeypointQ8(names.key, &graph, kGraphPriority + 5, kFilterDepth, channels);
  new CFDDcnProcQ8(names.fd, &graph, kGraphPriority + 80, kFilterDepth, channels);
  new CDcnAttnQ8(names.ad, &graph, kGraphPriority + 79, kFilterDepth, channels);
  return 0;
}

// The depth engine is given a pointer to its processor, so both must exist before the two are tied
// together. That pointer is separate from the pipes, which BindDepthFilters joins later.
int MakeDepthFilters(VisionGraph& graph) {
  auto* depth = new CPDEProc("PDE", &graph, kGraphPriority + 12, 0);
  auto* pce = new CPCEAlgoProcessor("PCEAlgoT", &graph, kGraphPriority + 74, 0);
  depth->UpdatePCEAlgoPtr(pce);
  return 0;
}

/// Each binding's result, the first failure kept.
struct Binder {
  // The filter passed in must not be null, as each helper calls through it at once. All pins
  // belong to channel 0.
  VisionGraph& graph;
  int result = 0;
  template <typename Filter>
  void In(Filter* filter, size_t pin, const char* pipe) {
    Keep(filter->BindInput(0, 0, pin, graph.Pipe(pipe, kPipeDepth)));
  }
  template <typename Filter>
  void Out(Filter* filter, size_t pin, const char* pipe) {
    Keep(filter->BindOutput(0, 0, pin, graph.Pipe(pipe, kPipeDepth)));
  }
  template <typename Filter>
  void Pool(Filter* filter, size_t pin, const char* pool) {
    Keep(filter->BindBufferPool(0, 0, pin, graph.Pool(pool, kPoolBuffers, kPoolBufferSize)));
  }
  // A failure does not stop the bindings after it. With statuses 0, -3, 0, -5 the result is -3,
  // which points at the earliest cause.
  void Keep(int status) {
    if (result == 0) result = status;
  }
};

// The face network's two outputs, FDDCN and FDDCN_D, are the attention network's two inputs, so
// the names on both sides must stay alike. PDEDepth comes from output pin 2 of the depth engine.
int BindVisionFilters(VisionGraph& graph) {
  const Names names = FilterNames();
  Binder bind{graph};
  auto* key = Made<CKeypointQ8>(names.key);
  auto* fd = Made<CFDDcnProcQ8>(names.fd);
  auto* ad = Made<CDcnAttnQ8>(names.ad);
  if (key == nullptr || fd == nullptr || ad == nullptr) return -1;
  bind.In(key, 0, "Algo2KEY");
  bind.Out(key, 0, "Key2Algo");
  bind.Pool(key, 0, "keyPool");
  bind.In(fd, 0, "Chronel2FDDcn");
  bind.In(fd, 1, "PDEDepth");
  bind.Out(fd, 0, "FDDCN");
  bind.Out(fd, 1, "FDDCN_D");
  bind.In(ad, 0, "FDDCN");
  bind.In(ad, 1, "FDDCN_D");
  bind.Out(ad, 1, "ADDCN-AE");
  // Starting comes after the last pin is bound, and each filter is started before its channel.
  // Only channel 0 is started, although the filters are made for kChannels.
  for (CMultiFilter* filter : std::array<CMultiFilter*, 3>{key, fd, ad}) {
    bind.Keep(filter->Start());
    bind.Keep(filter->ChannelStart(0));
  }
  return bind.result;
}

// The two filters form a loop: PCEALGOP carries work from the depth engine to the processor, and
// PCEALGO2PDE brings the answer back to input pin 5. The pin numbers have gaps, so they are
// written out rather than counted.
int BindDepthFilters(VisionGraph& graph) {
  Binder bind{graph};
  auto* depth = Made<CPDEProc>("PDE");
  auto* pce = Made<CPCEAlgoProcessor>("PCEAlgoT");
  if (depth == nullptr || pce == nullptr) return -1;
  bind.In(depth, 0, "VFlowZRRscl");
  bind.In(depth, 1, "VFlowSyncBufOut");
  bind.In(depth, 4, "Chronel2SPD");
  bind.In(depth, 5, "PCEALGO2PDE");
  bind.Out(depth, 0, "PDE2Sink");
  bind.Out(depth, 1, "PDE2IC");
  bind.Out(depth, 2, "PDEDepth");
  bind.Out(depth, 4, "PDE2AEIR");
  bind.Out(depth, 5, "PDEDxPDAF");
  bind.Out(depth, 6, "PCEALGOP");
  for (size_t k = 0; k < kDepthPools; ++k) {
    char name[16];
    // Two digits give nine characters, as in PDEPool07, which with the terminator fit the 16
    // bytes.
    std::snprintf(name, sizeof name, "PDEPool%02zu", k);
    bind.Pool(depth, k, name);
  }
  bind.In(pce, 0, "PCEALGOP");
  bind.Out(pce, 0, "PCEALGO2IC");
  bind.Out(pce, 1, "PCEALGO2PDE");
  for (CMultiFilter* filter : std::array<CMultiFilter*, 2>{depth, pce}) {
    bind.Keep(filter->Start());
    bind.Keep(filter->ChannelStart(0));
  }
  return bind.result;
}

// The bind rows need the filters of the make rows: run without them, the lookups give null and the
// bind functions answer -1.
constexpr std::array<Maker, 5> kRows{{
    {"OmbrelClient", Maker::kMake, MakeClient},
    {"inert vision filters", Maker::kMake, MakeVisionFilters},
    {"inert depth filters", Maker::kMake, MakeDepthFilters},
    {"inert vision pins", Maker::kBind, BindVisionFilters},
    {"inert depth pins", Maker::kBind, BindDepthFilters},
}};

}  // namespace

VISION_MAKER(cl, kRows);
