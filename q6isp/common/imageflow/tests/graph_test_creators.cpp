/*
 * Builds the graph's creation table by taking the product's table and replacing eight of its
 * makers with ones that construct doubles. Each maker has the signature of its table entry and
 * returns the double as the product base type, so the graph creates it without knowing the
 * difference. The first request assembles the table, and later requests share it.
 */
#include "q6isp/common/imageflow/tests/graph_test_creators.h"

#include "q6isp/common/imageflow/tests/capture_doubles.h"
#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/common/imageflow/tests/side_doubles.h"
#include "q6isp/common/imageflow/tests/video_flow_double.h"

namespace graph_test {
namespace {

using namespace doubles;

// The pool manager is accepted only to fit the table's signature; the double is built without it.
CSyncSink* MakeSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
                    size_t pins, CBufferPoolDynamicManager*) {
  return new SyncSinkDouble(name, parent, priority, channels, ports, pins);
}

CImageCaptureQ8DualPrime* MakeDualPrime(const char* name, CObject* parent, int priority,
                                        size_t first, size_t count) {
  return new DualPrimeDouble(name, parent, priority, first, count);
}

CImageCaptureQ8MultiSyncCams* MakeMultiSyncCams(const char* name, CObject* parent, int priority,
                                                size_t first, size_t count) {
  return new MultiSyncCamsDouble(name, parent, priority, first, count);
}

CImageCaptureQ8DualFront* MakeDualFront(const char* name, CObject* parent, int priority,
                                        size_t first, size_t count) {
  return new DualFrontDouble(name, parent, priority, first, count);
}

CChronelQ5* MakeChronel(const char* name, CObject* parent, int priority, unsigned a, unsigned b) {
  return new ChronelDouble(name, parent, priority, a, b);
}

CVideoFlowQ8* MakeVideoFlow(const char* name, CObject* parent, int priority, size_t a, size_t b) {
  return new VideoFlowDouble(name, parent, priority, a, b);
}

// The unnamed number and flag are dropped, so the double cannot tell apart requests that differ
// only in them.
CVisionResizeQ8* MakeVisionResize(const char* name, CObject* parent, int priority, unsigned,
                                  size_t channel, bool) {
  return new VisionResizeDouble(name, parent, priority, channel);
}

CAFEProcQ8* MakeAFEProc(const char* name, CObject* parent, int priority, size_t channel) {
  return new AFEProcDouble(name, parent, priority, channel);
}

// The table comes by value, so the assignments change a copy and leave the product's own table as
// it was. An entry not assigned here keeps the product's maker.
sImageFlowCreators WithDoubles(sImageFlowCreators table) {
  table.sink = MakeSink;
  table.dualPrime = MakeDualPrime;
  table.multiSyncCams = MakeMultiSyncCams;
  table.dualFront = MakeDualFront;
  table.chronel = MakeChronel;
  table.videoFlow = MakeVideoFlow;
  table.visionResize = MakeVisionResize;
  table.afeProc = MakeAFEProc;
  return table;
}

}  // namespace

// The static is initialised once, on the first call, and the reference stays valid afterwards, so
// callers may keep it.
const sImageFlowCreators& GraphTestCreators() {
  static const sImageFlowCreators table = WithDoubles(ImageFlowProductCreators());
  return table;
}

}  // namespace graph_test
