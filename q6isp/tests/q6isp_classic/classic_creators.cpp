#include "q6isp/tests/q6isp_classic/classic_creators.h"

#include "q6isp/common/imageflow/tests/graph_test_creators.h"
#include "q6isp/tests/q6isp_classic/afe_processing_double.h"
#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/q6isp_classic/frame_history_double.h"

namespace classic_test {
namespace {

CChronelQ5* MakeFrameHistory(const char* name, CObject* parent, int priority, unsigned, unsigned) {
  return new FrameHistoryDouble(name, parent, priority, HostPoolManager());
}

CAFEProcQ8* MakeAFEProcessing(const char* name, CObject* parent, int priority, size_t channel) {
  return new AFEProcessingDouble(name, parent, priority, channel);
}

/// The product's entry where it has one, else the double's.
template <typename Creator>
Creator RealOr(Creator product, Creator stand_in) {
  return product != nullptr ? product : stand_in;
}

sImageFlowCreators Classic() {
  const sImageFlowCreators& product = ImageFlowProductCreators();
  sImageFlowCreators table = graph_test::GraphTestCreators();
  table.dualFront = RealOr(product.dualFront, table.dualFront);
  table.dualPrime = RealOr(product.dualPrime, table.dualPrime);
  table.chronel = MakeFrameHistory;
  table.afeProc = MakeAFEProcessing;
  return table;
}

}  // namespace

const sImageFlowCreators& ClassicCreators() {
  static const sImageFlowCreators table = Classic();
  return table;
}

}  // namespace classic_test
