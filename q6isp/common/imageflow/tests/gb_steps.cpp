// The graph's start, stop, unbinding and tear-down of a channel, and the buffer
// requests the controller makes while it configures one, for the scenarios to
// select: each takes the channel in a and answers the graph's result.
#include <array>
#include <cstdint>

#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {
namespace {

CImageFlowQ8* Graph() {
  Construction* built = graph_test::Built();
  return built != nullptr ? built->graph : nullptr;
}

template <typename Step>
uint64_t OnChannel(uint64_t ch, Step step) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || ch >= kChannels) return kBadArgument;
  return static_cast<uint64_t>(static_cast<int64_t>(step(*graph, static_cast<size_t>(ch))));
}

/// b: the capture streaming mode.
uint64_t Start(uint64_t ch, uint64_t mode, uint64_t) {
  return OnChannel(ch, [mode](CImageFlowQ8& g, size_t c) {
    return g.ChannelStart(c, static_cast<eStreamingMode>(mode));
  });
}
uint64_t Stop(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.ChannelStop(c); });
}
uint64_t Unbind(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.Unbind(c); });
}
uint64_t TearDown(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.ChannelTearDown(c); });
}
/// The channel controller's tear-down half: unbinding, then the graph's channel
/// tear-down.
uint64_t Down(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) {
    const int result = g.Unbind(c);
    return result | g.ChannelTearDown(c);
  });
}
/// b: width | lines << 32; c: output format | tile argument << 32.
uint64_t Tiles(uint64_t ch, uint64_t size, uint64_t format) {
  return OnChannel(ch, [size, format](CImageFlowQ8& g, size_t c) {
    return g.RequestClrBeTileBuffers(
        c, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
        static_cast<uint32_t>(format >> 32),
        static_cast<eCIspOutputFormats>(static_cast<uint32_t>(format)));
  });
}
uint64_t MBNR(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.RequestMBNRBuffers(c, 0, 0); });
}
uint64_t GraphStart(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  return graph != nullptr ? static_cast<uint64_t>(graph->Start()) : kBadArgument;
}
uint64_t GraphStop(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  return graph != nullptr ? static_cast<uint64_t>(graph->Stop()) : kBadArgument;
}
/// The started channels' count, and the tile users' mask << 32.
uint64_t Counts(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr) return kBadArgument;
  return graph->StartedChannelCountGet() | graph->ClrBeTileChannelMaskGet() << 32;
}
/// The graph's shared buffers: tiles, then "SBSLow", "SBSHigh", pyramid Y, UV
/// and scale 0, a byte each.
uint64_t SharedBuffers(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || graph->DescrCommonGet() == nullptr) return kBadArgument;
  const sImageFlowCommonBuffersQ8& b = graph->DescrCommonGet()->buffers;
  return b.clrBeTileBufCount | b.sbsLowBufCount << 8 | b.sbsHighBufCount << 16 |
         b.pyrYBufCount << 24 | b.pyrUVBufCount << 32 | b.pyrScale0BufCount << 40;
}
/// b: stride | width << 32; c: lines | count << 32 | still << 62 | withPD
/// << 63.
uint64_t Raw(uint64_t ch, uint64_t shape, uint64_t lines) {
  return OnChannel(ch, [shape, lines](CImageFlowQ8& g, size_t c) {
    return g.ImageCaptureLocalRawOutEnable(
        c, static_cast<uint32_t>(shape), static_cast<uint32_t>(shape >> 32),
        static_cast<uint32_t>(lines & 0xFFFF'FFFF), static_cast<uint32_t>(lines >> 32 & 0xFFFF),
        (lines >> 63 & 1) != 0, (lines >> 62 & 1) != 0);
  });
}
/// b: the eLocalRawPool the channel's capture filter writes to (0: the common
/// pools).
uint64_t RawPool(uint64_t ch, uint64_t pool, uint64_t) {
  return OnChannel(ch, [pool](CImageFlowQ8& g, size_t c) {
    g.LocalRawPoolSelect(c, static_cast<eLocalRawPool>(static_cast<int32_t>(pool)));
    return 0;
  });
}
/// b: size | stride << 32; c: shared. Answers whether a reference buffer came
/// back.
uint64_t TemporalReference(uint64_t ch, uint64_t shape, uint64_t shared) {
  return OnChannel(ch, [shape, shared](CImageFlowQ8& g, size_t c) {
    return g.CTFBufferMalloc(c, static_cast<uint32_t>(shape), static_cast<uint32_t>(shape >> 32),
                             shared != 0)
               ? 1
               : 0;
  });
}
/// The host's id-clear table bases as 0x3203 gives them: a = bases 0 | 1 << 32,
/// b = 2 | 3 << 32.
uint64_t IdClearBases(uint64_t first, uint64_t second, uint64_t) {
  if (CSystemConfigurator::instance == nullptr) return kBadArgument;
  const uint32_t bases[CSystemConfigurator::kIdClearTables] = {
      static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32),
      static_cast<uint32_t>(second), static_cast<uint32_t>(second >> 32)};
  CSystemConfigurator::instance->DsIdClrRegBaseSet(bases);
  return 0;
}

constexpr std::array<DrvStep, 15> kRows{{
    {"gbstart", Start},
    {"gbstop", Stop},
    {"gbunbind", Unbind},
    {"gbtear", TearDown},
    {"gbdown", Down},
    {"gbtiles", Tiles},
    {"gbmbnr", MBNR},
    {"gbgstart", GraphStart},
    {"gbgstop", GraphStop},
    {"gbcount", Counts},
    {"gbshared", SharedBuffers},
    {"gbidclr", IdClearBases},
    {"gbraw", Raw},
    {"gbrawsel", RawPool},
    {"gbctf", TemporalReference},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(gb, graph_test::kRows);
