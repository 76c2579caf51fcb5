// AFE processing on its own, after the boot's other rows: "CfAFEProc0" at the graph's priority
// - 15, channel 0, its frame input bound, and records for its frames.
#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/tests/cf_afe_fixture.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace flow_test {
namespace {

constexpr int kPipeDepth = 8;
constexpr size_t kRecords = 8;
constexpr int kBelowGraph = 15;
constexpr vrn::PlaneFormat kMeta[] = {{.size = sizeof(q6isp::sMetaData)}};

AFEFixture* built = nullptr;

int Make(graph_test::Construction& construction) {
  CObject* parent = construction.controller;
  auto* f = new AFEFixture;
  f->filter = new CAFEProcQ8("CfAFEProc0", parent, construction.priority - kBelowGraph, 0);
  f->frames = new CPipe("CfIC2AFEProc", parent, kPipeDepth);
  f->records = new CBufferPoolStatic("CfAFEMeta", parent, kRecords, kMeta);
  f->semaphoreA = os::AcquireSemaphore();
  int status = f->filter->BindInput(CAFEProc::kFramePin, f->frames);
  status |= f->filter->Setup();
  built = f;
  return status;
}

constexpr graph_test::Maker kRows[] = {
    {"AFE processing on its own", graph_test::After(graph_test::Order::kSetupAWB, 9), Make},
};

}  // namespace

AFEFixture* AFEBuilt() { return built; }

}  // namespace flow_test

GRAPH_MAKER(cf_afe, flow_test::kRows);
