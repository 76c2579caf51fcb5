// The processing back end: the graph's, the general-process pools and the dummy video pool, and
// the back end's references that the command layers use.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/link/CBufferPoolDynamicManager.h"

namespace {

CBufferPoolStatic* OnePlanePool(const vrn::Name& name, CObject* parent, size_t count,
                                size_t planeSize, size_t alignment) {
  const vrn::PlaneFormat plane{.size = planeSize, .alignment = alignment};
  return new CBufferPoolStatic(name, parent, count, std::span(&plane, 1));
}

}  // namespace

int CDSControllerQ8::ProcessBackEndInit() {
  const int result = flowQ8_->CreateProcessBackEnd();
  genProIODescrPool_ = OnePlanePool(NameAppend("ControllerGenProIODescrBP"), this, kIODescriptors,
                                    kIODescriptorBytes, kPoolAlignment);
  BackEndReferencesCopy();
  KTraceMarker(KTRACE_EVENT_COMPONENTS_CREATED);
  videoDummyPool_ =
      new CVideoBufferPoolDynamicDummy(NameAppend("BPVideoDummy"), this, poolManager_,
                                       sharedCached_, kVideoDummyPool, kVideoDummyBuffers, false);
  genProcInfoPool_ = OnePlanePool(NameAppend("ControllerGenProcInfo"), this, kProcessInfos,
                                  kProcessInfoBytes, kPoolAlignment);
  backEndInitialised_ = true;
  return result;
}

void CDSControllerQ8::BackEndReferencesCopy() {
  const CImageFlowQ8::BackEndRefs refs = flowQ8_->BackEndRefsGet();
  algoControl_ = refs.algoControl;
  bayerProc_ = refs.bayerProc;
  noiClrProc_ = refs.noiClrProc;
  besProc_ = refs.besProc;
  pdaf_ = refs.pdaf;
  chronel_ = refs.chronel;
  videoFlow_ = refs.videoFlow;
  stillFlow_ = refs.stillFlow;
  syncSink_ = refs.sink;
  depthFilter_ = refs.pde;
  crossCorrelation_ = refs.ncc;
  fingerOcclusion_ = refs.fod;
  fod_ = refs.fod;  // The two-channel layer's finger-occlusion commands.
  userAgent_ = refs.userAgent;
  faceNetwork_ = refs.fdNet;
  attentionNetwork_ = refs.attnNet;
  aiCam_ = refs.aiCam;
  // The host's AI-camera properties (group 0x1B00) reach the graph's filter.
  aiCam = refs.aiCam;
  vio_ = refs.vio;
  // This generation has no face-detection processor and no targets of properties 20 and 21.
  fdProcessor_ = nullptr;
  propertyTarget20_ = nullptr;
  propertyTarget21_ = nullptr;
}

int CDSControllerQ8::ProcessBackEndDeInit() {
  if (!backEndInitialised_) return 0;
  delete genProIODescrPool_;
  genProIODescrPool_ = nullptr;
  delete videoDummyPool_;
  videoDummyPool_ = nullptr;
  delete genProcInfoPool_;
  genProcInfoPool_ = nullptr;
  aiCam = nullptr;
  const int result = flowQ8_->DeleteProcessBackEnd();
  // The graph has cleared its references to the filters it deleted; the controller's copies go
  // with them, so that no later command or suspend reaches a freed filter.
  BackEndReferencesCopy();
  backEndInitialised_ = false;
  return result;
}
