// The tone and shading package's maker: the lens-shading filter "LSC2" and the tone-curve filter
// of the graph's channel, with the pools their outputs take (the shading record, 157,120 bytes;
// the curve record, 4,644) and the pipes the harness plays algorithm control on.
#include <cstdio>
#include <span>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/tests/tone_shading/tone_graph.h"
#include "q6isp/tests/tone_shading/tone_makers.h"
#include "q6isp/tests/tone_shading/ts_wiring.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace ts {
namespace {

constexpr int kPipeDepth = 4;
constexpr int kShadingPriority = 81;  // the graph's priority + 81
// On the graph's base of 37 this gives 43, against 118 for the shading filter; the depth and
// occlusion filters use it too.
constexpr int kTonePriority = 6;
constexpr size_t kHostRecordSize = 4416;  // whole cache lines
// 64 + 6,144 = 6,208 bytes, which is also a whole number of 64-byte units.
constexpr size_t kCellStatisticsSize = 64 + 768 * 4 * 2;

Wiring wired;

CBufferPool* Pool(const char* name, CObject* parent, size_t count, size_t size) {
  // A single plane per buffer, aligned to 64 bytes.
  const vrn::PlaneFormat format{.size = size, .alignment = 64};
  return new CBufferPoolStatic(name, parent, count, std::span(&format, 1));
}

CPipe* Consumed(const char* name, CObject* parent) {
  auto* pipe = new CPipe(name, parent, kPipeDepth);
  pipe->AttachFilter(CPipe::AnonymousConsumer());
  return pipe;
}

void Make(tone_test::ToneGraph& graph) {
  const int base = graph.priority();
  char name[vrn::kNameSize];
  // Channel 0 gives "LSC20", the name under which the stack scenario looks up this filter's task.
  std::snprintf(name, sizeof name, "LSC2%u", static_cast<unsigned>(graph.channel()));
  wired.lsc = new CLSC2(name, &graph, base + kShadingPriority);
  wired.lscFrames = new CPipe("LSCFrames", &graph, kPipeDepth);
  wired.lscStatistics = new CPipe("LSCStatistics", &graph, kPipeDepth);
  wired.lscOut = Consumed("LSCOut", &graph);
  static_cast<void>(wired.lsc->BindInput(0, wired.lscFrames));
  static_cast<void>(wired.lsc->BindInput(1, wired.lscStatistics));
  static_cast<void>(wired.lsc->BindOutput(0, wired.lscOut));
  static_cast<void>(
      wired.lsc->BindBufferPool(0, Pool("LSCRecords", &graph, 3, CLSC2::kOutputBufferSize)));
  graph.Add(wired.lsc);

  std::snprintf(name, sizeof name, "ToneCurve%u", static_cast<unsigned>(graph.channel()));
  wired.tone = new CToneCurve(name, &graph, base + kTonePriority);
  wired.toneFrames = new CPipe("ToneFrames", &graph, kPipeDepth);
  wired.toneOut[0] = Consumed("ToneCurveOut", &graph);
  wired.toneOut[1] = Consumed("ToneRatioOut", &graph);
  static_cast<void>(wired.tone->BindInput(0, wired.toneFrames));
  static_cast<void>(wired.tone->BindOutput(0, wired.toneOut[0]));
  static_cast<void>(wired.tone->BindOutput(1, wired.toneOut[1]));
  // One pool of two records is bound, at index 0, although the filter has two outputs.
  static_cast<void>(
      wired.tone->BindBufferPool(0, Pool("ToneRecords", &graph, 2, CToneCurve::kOutputBufferSize)));
  graph.Add(wired.tone);

  // The depth channel's filter and the finger-occlusion filter over six channels.
  wired.depth = new CDepthHistProc("DepthHist", &graph, base + kTonePriority);
  // The depth filter gets neither pipe nor pool here; it is only listed and kept in the wiring.
  graph.Add(wired.depth);
  wired.fod = new FOD("FOD", &graph, base + kTonePriority, 6);
  wired.fodFrames = new CPipe("FODFrames", &graph, kPipeDepth);
  wired.fodOut = Consumed("FODOut", &graph);
  static_cast<void>(wired.fod->BindInput(0, 0, 0, wired.fodFrames));
  static_cast<void>(wired.fod->BindOutput(0, 0, 0, wired.fodOut));
  // Of the six channels only channel 0 is started, once its input and output are bound.
  static_cast<void>(wired.fod->ChannelStart(0));
  graph.Add(wired.fod);

  // These four pools are bound to no filter here; they are handed out through wiring().
  wired.metadata = Pool("TSMetaData", &graph, 4, sizeof(q6isp::sMetaData));
  wired.statistics = Pool("TSHistograms", &graph, 2, sizeof(sRGBHistStats));
  wired.host = Pool("TSHostMeta", &graph, 2, kHostRecordSize);
  wired.cellStatistics = Pool("TSCellStats", &graph, 2, kCellStatisticsSize);
}

}  // namespace

// Returns the static itself, not a copy; Make() must have run before its pointers are used.
Wiring& wiring() { return wired; }

}  // namespace ts

// Stays at global scope because tone_graph.cpp declares the kToneMaker_ names there; inside
// namespace ts it would define a different variable and the table's reference would not link.
TONE_MAKER(ts, &ts::Make);
