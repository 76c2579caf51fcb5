// How the graph makes its filters: one creation function a kind, each taking the constructor's
// arguments. The graph takes a table at construction (the product table unless a test image
// passes its own) and asserts on every creation the way it asserts on `new`, so an empty entry is
// a failed creation. The product table names the real classes; the entries of the capture lines,
// the flows and the frame history stay empty until those lines exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CAEVelmo;
class CAEVelmoIR;
class CAFEProcQ8;
class CAFVelmo;
class CAICamProcDervo2;
class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlFEStat;
class CAlgoControlNoiClrProc;
class CAlgoControlQ8;
class CAWBVelmo;
class CBlurM;
class CBufferPoolDynamicManager;
class CChronelQ5;
class CDcnAttnQ8;
class CDepthHistProc;
class CDPCVelmoQ5;
class CFDDcnProcQ8;
class CFEStatQ8;
class CImageCaptureQ8DualFront;
class CImageCaptureQ8DualPrime;
class CImageCaptureQ8MultiSyncCams;
class CIspEngineAgentQ8;
class CIspEngineClientQ8;
class CKeypointQ8;
class CLensController;
class CLSC2;
class CLTMQ8;
class CMotionCaptureBase;
class CNccProcQ8;
class CObject;
class CPCEAlgoProcessor;
class CPDAF;
class CPDEProc;
class CSyncSink;
class CToneCurve;
class CVideoFlowQ8;
class CVioProcQ8;
class CVisionResizeQ8;
class FOD;
enum eAlgoControlMapping : uint32_t;
enum eAEMultiChUseCase : uint32_t;
enum eAWBMultiChUseCase : uint32_t;

template <typename T, typename... Args>
using ImageFlowCreator = T* (*)(const char* name, CObject* parent, Args... args);

/// One creation function a kind; null is a creation that fails.
struct sImageFlowCreators {
  // Made by the base and the constructor.
  ImageFlowCreator<CSyncSink, int, size_t, size_t, size_t, CBufferPoolDynamicManager*> sink;
  ImageFlowCreator<CMotionCaptureBase, int, size_t, bool> motionCapture;
  ImageFlowCreator<CLensController, int, unsigned, size_t> lensController;
  /// (priority, first channel, channel count).
  ImageFlowCreator<CImageCaptureQ8DualPrime, int, size_t, size_t> dualPrime;
  ImageFlowCreator<CImageCaptureQ8MultiSyncCams, int, size_t, size_t> multiSyncCams;
  ImageFlowCreator<CImageCaptureQ8DualFront, int, size_t, size_t> dualFront;
  // The back end.
  ImageFlowCreator<CChronelQ5, int, unsigned, unsigned> chronel;
  ImageFlowCreator<CPDAF, int, size_t> pdaf;
  ImageFlowCreator<CVideoFlowQ8, int, size_t, size_t> videoFlow;  ///< Video and still.
  ImageFlowCreator<CIspEngineAgentQ8, int, int, size_t> userAgent;
  ImageFlowCreator<CKeypointQ8, int, unsigned, unsigned long> keypoint;
  ImageFlowCreator<CFDDcnProcQ8, int, unsigned, unsigned long> fdDcn;
  ImageFlowCreator<CDcnAttnQ8, int, unsigned, unsigned long> adDcn;
  ImageFlowCreator<CAICamProcDervo2, int, unsigned, unsigned long> aiCam;
  ImageFlowCreator<CVioProcQ8, int, unsigned, unsigned long> vio;
  ImageFlowCreator<CPDEProc, int, unsigned> pde;
  ImageFlowCreator<CPCEAlgoProcessor, int, unsigned> pceAlgo;
  ImageFlowCreator<FOD, int, size_t> fod;
  ImageFlowCreator<CNccProcQ8, int, unsigned, unsigned long> ncc;
  ImageFlowCreator<CAFVelmo, int, size_t, size_t> af;
  ImageFlowCreator<CAlgoControlQ8, int, unsigned, size_t> algoControl;
  /// (channel count, mapping); block processors have no task.
  ImageFlowCreator<CAlgoControlBayerProc, size_t, eAlgoControlMapping> bayerProc;
  ImageFlowCreator<CAlgoControlNoiClrProc, size_t, eAlgoControlMapping> noiClrProc;
  ImageFlowCreator<CAlgoControlBESProc, size_t, eAlgoControlMapping> besProc;
  // Exposure and white balance.
  ImageFlowCreator<CAEVelmoIR, int, size_t, eAEMultiChUseCase> aeIR;
  ImageFlowCreator<CAEVelmo, int, eAEMultiChUseCase> ae;
  ImageFlowCreator<CAWBVelmo, int, eAWBMultiChUseCase> awb;
  // Graph-wide per channel (set-up).
  ImageFlowCreator<CFEStatQ8, int, size_t, size_t> feStat;
  ImageFlowCreator<CAFEProcQ8, int, size_t> afeProc;
  // A channel's own (initialisation and channel set-up).
  ImageFlowCreator<CLSC2, int> lsc;
  ImageFlowCreator<CToneCurve, int> toneCurve;
  ImageFlowCreator<CDPCVelmoQ5, int, size_t> dpc;
  ImageFlowCreator<CLTMQ8, int> ltm;
  ImageFlowCreator<CDepthHistProc, int> depthHist;
  /// (priority, 4, channel, variant flag).
  ImageFlowCreator<CVisionResizeQ8, int, unsigned, size_t, bool> visionResize;
  ImageFlowCreator<CAlgoControlFEStat, int, unsigned, size_t> algoCtrlFEStat;
  /// (count, own shadow); the engine client has no priority.
  ImageFlowCreator<CIspEngineClientQ8, uint32_t, bool> ispEngineClient;
  ImageFlowCreator<CBlurM, int, size_t> blurM;
};

/// Makes one object through `creator`; null when the entry is empty or the creation failed.
template <typename T, typename... Args>
T* Make(ImageFlowCreator<T, Args...> creator, const char* name, CObject* parent,
        std::type_identity_t<Args>... args) {
  return creator != nullptr ? creator(name, parent, args...) : nullptr;
}

/// The real image's table.
const sImageFlowCreators& ImageFlowProductCreators();
