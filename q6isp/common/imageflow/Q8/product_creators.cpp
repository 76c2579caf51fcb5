// The real image's creation table: every kind the graph makes, by its real class. An entry that
// is still empty is a kind whose filter does not exist yet: creating one stops the firmware at its
// assertion.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/tone_shading_creators.h"
#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/DPC/CDPCVelmoQ5.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/IC/Q8/wrapper_creators.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Sink/CSyncSink.h"
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"

namespace {

/// A creation function of `T` from the constructor's arguments.
template <typename Base, typename T, typename... Args>
Base* New(const char* name, CObject* parent, Args... args) {
  // `New` returns `Base*` although it builds a `T`, because a function pointer's return type must
  // match its field exactly and is not converted on assignment. For `motionCapture` the conversion
  // from `CMotionCaptureAOP*` to `CMotionCaptureBase*` therefore happens in this return, and `T`
  // must be `Base` or derive from it. The arguments are taken by value and passed on as lvalues,
  // so a constructor that wants an rvalue does not fit. The caller receives a raw pointer from
  // plain `new`; nothing here keeps a second reference to the object.
  return new T(name, parent, args...);
}

// The types after the class are the constructor's arguments behind name and parent, and together
// they fix the signature that the field must accept. For `.pdaf`, `int, size_t` gives a function
// that runs `new CPDAF(name, parent, int, size_t)`. When a constructor changes, its entry, the
// field's type and the callers change together. Designated initialisers must follow the order in
// which the structure declares its fields. A field that is left out still compiles, so a forgotten
// kind shows up only when it is created. The three wrappers, `lsc` and `toneCurve` use functions
// defined elsewhere instead of `New`.
constexpr sImageFlowCreators kProduct = {
    .sink = &New<CSyncSink, CSyncSink, int, size_t, size_t, size_t, CBufferPoolDynamicManager*>,
    .motionCapture = &New<CMotionCaptureBase, CMotionCaptureAOP, int, size_t, bool>,
    .lensController = &New<CLensController, CLensControllerQ8, int, unsigned, size_t>,
    .dualPrime = &q6isp::ic::DualPrimeCreate,
    .multiSyncCams = &q6isp::ic::MultiSyncCamsCreate,
    .dualFront = &q6isp::ic::DualFrontCreate,
    .chronel = &New<CChronelQ5, CChronelQ5, int, unsigned, unsigned>,
    .pdaf = &New<CPDAF, CPDAF, int, size_t>,
    .videoFlow = &New<CVideoFlowQ8, CVideoFlowQ8, int, size_t, size_t>,
    .userAgent = &New<CIspEngineAgentQ8, CIspEngineAgentQ8, int, int, size_t>,
    .keypoint = &New<CKeypointQ8, CKeypointQ8, int, unsigned, unsigned long>,
    .fdDcn = &New<CFDDcnProcQ8, CFDDcnProcQ8, int, unsigned, unsigned long>,
    .adDcn = &New<CDcnAttnQ8, CDcnAttnQ8, int, unsigned, unsigned long>,
    .aiCam = &New<CAICamProcDervo2, CAICamProcDervo2, int, unsigned, unsigned long>,
    .vio = &New<CVioProcQ8, CVioProcQ8, int, unsigned, unsigned long>,
    .pde = &New<CPDEProc, CPDEProc, int, unsigned>,
    .pceAlgo = &New<CPCEAlgoProcessor, CPCEAlgoProcessor, int, unsigned>,
    .fod = &New<FOD, FOD, int, size_t>,
    .ncc = &New<CNccProcQ8, CNccProcQ8, int, unsigned, unsigned long>,
    .af = &New<CAFVelmo, CAFVelmo, int, size_t, size_t>,
    .algoControl = &New<CAlgoControlQ8, CAlgoControlQ8, int, unsigned, size_t>,
    .bayerProc = &New<CAlgoControlBayerProc, CAlgoControlBayerProc, size_t, eAlgoControlMapping>,
    .noiClrProc = &New<CAlgoControlNoiClrProc, CAlgoControlNoiClrProc, size_t, eAlgoControlMapping>,
    .besProc = &New<CAlgoControlBESProc, CAlgoControlBESProc, size_t, eAlgoControlMapping>,
    .aeIR = &New<CAEVelmoIR, CAEVelmoIR, int, size_t, eAEMultiChUseCase>,
    .ae = &New<CAEVelmo, CAEVelmo, int, eAEMultiChUseCase>,
    .awb = &New<CAWBVelmo, CAWBVelmo, int, eAWBMultiChUseCase>,
    .feStat = &New<CFEStatQ8, CFEStatQ8, int, size_t, size_t>,
    .afeProc = &New<CAFEProcQ8, CAFEProcQ8, int, size_t>,
    .lsc = &NewLSC2,
    .toneCurve = &NewToneCurve,
    .dpc = &New<CDPCVelmoQ5, CDPCVelmoQ5, int, size_t>,
    .ltm = &New<CLTMQ8, CLTMQ8, int>,
    .depthHist = &New<CDepthHistProc, CDepthHistProc, int>,
    .visionResize = &New<CVisionResizeQ8, CVisionResizeQ8, int, unsigned, size_t, bool>,
    .algoCtrlFEStat = &New<CAlgoControlFEStat, CAlgoControlFEStat, int, unsigned, size_t>,
    .ispEngineClient = &New<CIspEngineClientQ8, CIspEngineClientQ8, uint32_t, bool>,
    .blurM = &New<CBlurM, CBlurM, int, size_t>,
};

}  // namespace

// The table has internal linkage, so code in other files reaches it through this function. Being
// `constexpr`, it is filled in before any dynamic initialisation runs, and a static constructor
// elsewhere may already call this. The reference stays valid for the whole run, so callers can
// keep it without copying the table, and they must not free it. It is const: a different set of
// creators needs a table of its own, not a change to this one.
const sImageFlowCreators& ImageFlowProductCreators() { return kProduct; }
