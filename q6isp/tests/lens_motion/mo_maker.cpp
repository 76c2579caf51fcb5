// The motion-capture filter as the graph makes and binds it: "MotionCaptureAOP" after the graph's
// name, channel count + 4 consumers ("MotionOut0" to "MotionOut3", then "Motion2LensController0"
// to "...5"), its input "MotionIn" with the input pool, and the output pool of motion records.
// "MoSink" stands in for the consumer of "MotionOut0" and keeps what it was given. The
// video-stabilisation driver of channel 0 is made as algorithm control will.
#include <cstdio>
#include <cstring>

#include "q6isp/drivers/VIS/CVisCtrlDrv.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/tests/lens_motion/mo_sink.h"

namespace lens_motion {
namespace {

constexpr size_t kMotionOutputs = 4;
constexpr size_t kConsumers = kChannels + kMotionOutputs;
constexpr int kInputDepth = 3, kOutputDepth = 8;
constexpr size_t kPoolBuffers = 16;

int MakeMotionCapture(LensMotionGraph&) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "%s%s", kGraphName, "MotionCaptureAOP");
  auto* filter =
      new CMotionCaptureAOP(name, Graph(), CMotionCaptureAOP::kPriority, kConsumers, false);
  new MoSink(Graph());
  new MoI2cWriter(Graph());
  // Algorithm control's stabilisation driver of channel 0.
  new CVisCtrlDrv("VisCtrlDrv0", Graph(), 0);
  return filter == CMotionCaptureAOP::instance ? 0 : -1;
}

int BindMotionCapture(LensMotionGraph& graph) {
  CMotionCaptureAOP* filter = CMotionCaptureAOP::instance;
  if (filter == nullptr || MoSink::instance == nullptr) return -1;
  int failed = filter->BindInput(0, graph.Pipe("MotionIn", kInputDepth));
  failed |= filter->BindBufferPool(
      0, graph.Pool("CMOTIONCAPTURE_POOL_FRAME", kPoolBuffers, sizeof(sMotionDataMeta)));
  for (size_t n = 0; n < kConsumers; ++n) {
    char pipe[vrn::kNameSize];
    if (n < kMotionOutputs) {
      std::snprintf(pipe, sizeof pipe, "MotionOut%zu", n);
    } else {
      std::snprintf(pipe, sizeof pipe, "Motion2LensController%zu", n - kMotionOutputs);
    }
    failed |= filter->BindOutput(n, graph.Pipe(pipe, kOutputDepth));
  }
  failed |= MoSink::instance->BindInput(0, graph.Pipe("MotionOut0", kOutputDepth));
  // The graph starts its filters once they are bound.
  failed |= filter->Start();
  failed |= MoSink::instance->Start();
  return failed;
}

constexpr Maker kRows[] = {
    {"MotionCaptureAOP", Maker::kMake, &MakeMotionCapture},
    {"MotionCaptureAOP pipes", Maker::kBind, &BindMotionCapture},
};

}  // namespace
}  // namespace lens_motion

LENS_MOTION_MAKER(mo, lens_motion::kRows);
