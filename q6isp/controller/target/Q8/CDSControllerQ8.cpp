// The generation's channel controller: its factory, construction and destruction. Construction
// builds, in this order, what every channel runs on; a child that cannot be made stops the
// firmware with its own assertion, so no step checks for failure.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace {

constexpr int kNeuralClientPriority = 50;
/// Boot argument 16, bit 5: check every DMA range against the MMU.
constexpr size_t kDebugBootArgument = 16;
constexpr uint32_t kDmaSanityCheckBit = 1u << 5;

/// The ISP engine's priority on each board.
int EnginePriority(uint32_t board) {
  switch (board) {
    case 172:
    case 173:
      return 34;
    case 174:
      return 31;
    case 175:
      return 32;
    default:
      return 50;
  }
}

}  // namespace

CDSControllerBase* CDSControllerQ8::ControllerCreate(const char* name, CObject* parent,
                                                     int priority, bool sharedCached,
                                                     CBufferPoolDynamicManager* poolManager,
                                                     size_t channelCount, bool printFlag,
                                                     bool restoreFlag,
                                                     const sImageFlowCreators& creators) {
  return new CDSControllerQ8(name, parent, priority, sharedCached, poolManager, channelCount,
                             printFlag, restoreFlag, creators);
}

CDSControllerQ8::CDSControllerQ8(const char* name, CObject* parent, int priority, bool sharedCached,
                                 CBufferPoolDynamicManager* poolManager, size_t channelCount,
                                 bool printFlag, bool restoreFlag,
                                 const sImageFlowCreators& creators)
    : CDSControllerQ4(name, parent, priority, sharedCached, poolManager, channelCount, printFlag,
                      restoreFlag, false) {
  backEndInitialised_ = false;
  ConfiguratorCreate();
  ResourceManagerCreate();
  EngineCreate();
  CommonInitialization();
  ChannelRecordsQ4Create();
  DualStreamMachineCreate();
  KTraceMarker(KTRACE_EVENT_MSC_FSM_CREATED);
  GraphCreate(priority, creators);
  NeuralClientCreate();
  KTraceMarker(KTRACE_EVENT_DSC_CREATED);
}

CDSControllerQ8::~CDSControllerQ8() {
  if (backEndInitialised_) ProcessBackEndDeInit();
  delete ombrelClient;
  ombrelClient = nullptr;
  delete flowQ8_;
  flowQ8_ = nullptr;
  imageFlow_ = nullptr;
}

void CDSControllerQ8::ConfiguratorCreate() {
  configurator_ = new CSystemConfiguratorQ8(NameAppend("SysConfigurator"), this, restore_);
  KTraceMarker(KTRACE_EVENT_MSC_SYSCONFIG_CREATED);
}

void CDSControllerQ8::ResourceManagerCreate() {
  resourceManager_ = new CIspRTResourceManagerQ8(NameAppend("ResourceMgr"), this);
}

void CDSControllerQ8::EngineCreate() {
  const int priority = EnginePriority(CEnvironment::instance->PlatformId());
  uint32_t debug = 0;
  if (CEnvironment::instance->BootArg(kDebugBootArgument, &debug) == 0 &&
      (debug & kDmaSanityCheckBit) != 0 && CMMU::instance != nullptr) {
    CMMU::instance->EnableDMASanityCheck(true);
  }
  configurator_->CreateISPEngine(static_cast<uint32_t>(priority));
}

void CDSControllerQ8::GraphCreate(int priority, const sImageFlowCreators& creators) {
  flowQ8_ = new CImageFlowQ8("Flow", this, priority, poolManager_, ChannelCountGet(), creators);
  imageFlow_ = flowQ8_;
  motionCapture = flowQ8_->MotionCaptureGet();
  lensController = flowQ8_->LensControllerGet();
  for (size_t ch = 0; ch < ChannelCountGet(); ++ch) {
    ChannelInfoGet(ch)->captureFilter = flowQ8_->ICGet(ch);
  }
}

void CDSControllerQ8::NeuralClientCreate() {
  ombrelClient = new COmbrelClient("OmbrelClient", this, kNeuralClientPriority);
}
