// The current generation's processing graph "Flow": six camera channels (0 rear wide, 1 rear tele,
// 2 front colour, 3 front infrared, 4 rear super-wide, 5 rear depth). The constructor chooses the
// capture line and makes the graph's once-only objects; the back end, the graph-wide pools and
// statistics filters, each channel's filters, pipes and pools follow in the controller's calling
// order: construction; GetSensorInfo and SetupHardware at the host's start; CreateProcessBackEnd,
// Setup, SetupAE, SetupAWB; per channel Init, WaitHardware, BindICMotionCapture, ChannelSetup,
// Bind; and back: Unbind, ChannelTearDown, TeardownHardware, DeInit; TearDown,
// DeleteProcessBackEnd; destruction.
//
// One class over several files, one a concern: construction and back end (CImageFlowQ8.cpp,
// back_end.cpp), set-up and hardware (setup.cpp, channel_init.cpp, hardware.cpp), channel set-up
// (channel_setup*.cpp), tear-down, binding, start and stop, and buffer planning (their own files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/Q8/buffer_records.h"
#include "q6isp/common/imageflow/Q8/creation_table.h"

class CAEVelmoIR;
class CAFEProcQ8;
class CAICamProcDervo2;
class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlNoiClrProc;
class CBlurM;
class CBufferPoolDiscrete;
class CBufferPoolStatic;
class CDcnAttnQ8;
class CFDDcnProcQ8;
class CImageCaptureQ8DualFront;
class CImageCaptureQ8DualPrime;
class CImageCaptureQ8MultiSyncCams;
class CImageCaptureWrapper;
class CIspEngineAgentQ8;
class CIspEngineClientQ8;
class CKeypointQ8;
class CMultiFilter;
class CNccProcQ8;
class CPCEAlgoProcessor;
class CPDEProc;
class CVioProcQ8;
class CVisionResizeQ8;
class FOD;

/// A channel's record of the generation, `chDescrQ8[ch]`.
struct sImageFlowChDescrQ8 {
  CFEStatQ8* hFEStat;
  CVisionResizeQ8* hVisionRes;
  CAlgoControlFEStat* hAlgoCtrlFEStat;
  CIspEngineClientQ8* pIspEngClient;
  CAFEProcQ8* hAFEProc;  ///< Only where the sensor has phase-detection pixels.
  CBlurM* hBlurM;        ///< Only on a focus-capable channel.
  eLocalRawPool localRawPool;
  uint8_t dualStatEnabled;  ///< The channel's capture also feeds the other rear statistics.
  uint8_t dualStatAF;       ///< The secondary binding also routes focus statistics.
  eImageFlowConnectionType flowConnectionType;  ///< The cross connection in force.
  sImageFlowChBuffersQ8 buffers;
};
static_assert(offsetof(sImageFlowChDescrQ8, hBlurM) == 40 &&
              offsetof(sImageFlowChDescrQ8, localRawPool) == 48 &&
              offsetof(sImageFlowChDescrQ8, flowConnectionType) == 56 &&
              offsetof(sImageFlowChDescrQ8, buffers) == 64);

/// The graph-wide descriptor `descrCommon`, allocated zero-filled by Setup.
struct sImageFlowDescrCommon {
  CBufferPool** motionCapturePool;  ///< One entry: CMOTIONCAPTURE_POOL_FRAME, "MotionOut".
  CPipe** motionCaptureOutuPipe;    ///< motionOutputCount entries.
  CBufferPool* motionCaptureInPool;
  CPipe* motionCaptureInPipe;
  hal::Address visSDetKeyBuffer;
  hal::Address pdeDxAfBuffer;
  hal::Address pdeScoreAfBuffer;
  hal::Address pdeGmsLoopInBuffer;
  hal::Address pdeGmsInternalBuffer;
  hal::Address downScaleRawBuffer;
  hal::Address irBuffer;
  sImageFlowCommonBuffersQ8 buffers;
};
static_assert(offsetof(sImageFlowDescrCommon, visSDetKeyBuffer) == 32 &&
              offsetof(sImageFlowDescrCommon, irBuffer) == 80 &&
              offsetof(sImageFlowDescrCommon, buffers) == 88);

class CImageFlowQ8 : public CImageFlow {
 public:
  static constexpr size_t kChannels = 6;
  static constexpr size_t kCommonRawBuffers = 48;
  static constexpr uint32_t CMOTIONCAPTURE_POOL_FRAME = 0;  ///< CMOTIONCAPTURE_POOL_FRAME.

  CImageFlowQ8(const char* name, CObject* parent, int priority, CBufferPoolDynamicManager* pools,
               size_t channelCount,
               const sImageFlowCreators& creators = ImageFlowProductCreators());
  ~CImageFlowQ8() override;

  // Construction and back end.
  int CreateProcessBackEnd() override;
  int DeleteProcessBackEnd() override;
  int SetupAE() override;
  int SetupAWB() override;
  int BindICMotionCapture(size_t ch) override;
  void MotionCaputreInputInfoGet(CBufferPool** pool, CPipe** pipe) override;
  CMotionCaptureBase* MotionCaptureGet() override { return hMotionCapture; }
  CLensController* LensControllerGet() override { return hLensController; }

  // Set-up, initialisation and hardware.
  int Setup() override;
  int TearDown() override;
  int Init(size_t ch) override;
  int DeInit(size_t ch) override;
  int SetupHardware(size_t ch) override;
  int WaitHardware(size_t ch) override;
  int TeardownHardware(size_t ch) override;

  // Channel set-up and tear-down.
  int ChannelSetup(size_t ch, size_t depth) override;
  int ChannelTearDown(size_t ch) override;
  int HITHBufferFree(size_t ch);
  int StatsBufferFree(size_t ch);
  int AFEBufferFree(size_t ch);

  // Binding and connections.
  void Bind(size_t ch) override;
  int Unbind(size_t ch) override;
  int Bind3AControlLoop(size_t ch) override;
  void BindLensController(size_t ch);
  int BindFEStatPrimary(size_t ch) override;
  int BindFEStatSecondary(size_t ch, bool dual, bool withAF) override;
  int DualStatBindingReset(size_t ch) override;
  void BindFE(size_t ch);
  void UnbindFE(size_t ch);
  int BindToneCurve(size_t ch) override;
  int UnbindToneCurve(size_t ch) override;
  int BindLTM(size_t ch) override;
  int UnbindLTM(size_t ch) override;
  int BindDpc(size_t ch) override;
  int UnbindDpc(size_t ch) override;
  void BindVision(size_t ch);
  void UnbindVision(size_t ch);
  /// 0 without the visual-inertial filter, else the bind result.
  int BindVio(size_t ch) override;
  int UnbindVio(size_t ch) override;
  int BindVFlowOutputVio(size_t ch) override;
  int UnbindVFlowOutputVio(size_t ch) override;
  void BindAiCam(size_t ch);
  void UnbindAiCam(size_t ch);
  int BindSink(size_t ch) override;
  int UnbindSink(size_t ch) override;
  int BindDynamicBufferPool(size_t ch, CImageFlowDynamicPooID id, CBufferPool* pool) override;
  int BindInput(size_t ch, eCImageFlowInput input, CPipe* pipe) override;
  int MakeStatsConnection(size_t ch, bool viaAlgoControl);
  int MakeFlowConnection(size_t ch, eImageFlowConnectionType type, bool viaAlgoControl,
                         bool faceNetworkFromAlgo) override;
  int RestoreDefautFlowConnection(size_t ch, eImageFlowConnectionType type) override;
  int StreamingModeSet(size_t ch, eImageFlowStreamingMode mode, bool dual,
                       bool algoEnable) override;
  int FDEnable(size_t ch, unsigned int mask) override;
  int FDDisable(size_t ch, unsigned int mask) override;
  uint32_t FDBufferOutputSize() const override;
  int FDStart(size_t ch, unsigned int mask) override;
  int FDStop(size_t ch, unsigned int mask) override;
  int ImageCaptureNonImageEnable(size_t ch) override;
  int ImageCaptureNonImageDisable(size_t ch) override;
  int ConfigDervo(int mode, size_t ch) override;
  CAlgoControlFEStat* AlgoCtrlFEStatGet(size_t ch) override;
  CFEStatQ8* FEStatGet(size_t ch) override;

  // Start and stop.
  int Start() override;
  int Stop() override;
  int ChannelStart(size_t ch, eStreamingMode mode) override;
  int ChannelStop(size_t ch) override;
  int GeneralProcessStart(size_t ch) override;
  int GeneralProcessStop(size_t ch) override;
  int StatAlgoControlEnable(size_t ch, bool enable) override;
  void StatAlgoControlReset(size_t ch) override;
  int Reset(size_t ch) override;
  void MultiCamSesionStatusGet(sCIspCmdMultiCamSessionStatus* status) override;
  int Info() const override;

  // Buffer planning.
  void AllocateRawBuf(size_t ch, CBufferPoolDiscrete* pool, uint32_t& count, uint32_t& bufferSize,
                      uint32_t wanted, hal::Address* buffers, uint32_t stride, uint32_t width,
                      uint32_t lines);
  int AllocateBufForSplitPD(size_t ch, uint32_t totalBytes, uint32_t packetBytes,
                            uint32_t count) override;
  int ImageCaptureLocalRawOutEnable(size_t ch, uint32_t stride, uint32_t width, uint32_t lines,
                                    uint32_t count, bool withPD, bool still) override;
  int ImageCaptureLocalRawOutDisable(size_t ch) override;
  void LocalRawPoolSelect(size_t ch, eLocalRawPool pool) override;
  int StatsBufferMalloc(size_t ch) override;
  int HITHBufferMalloc(size_t ch);
  int AFEBufferMalloc(size_t ch);
  int RequestMBNRBuffers(size_t ch, uint32_t width, uint32_t lines) override;
  int ReleaseMBNRBuffers();
  int RequestAuxsclPYRBuffers(size_t ch, uint32_t width, uint32_t lines, bool withUV,
                              uint32_t levels, uint32_t format, bool withScale0) override;
  int ReleaseAuxsclPYRBuffers();
  uint32_t AuxSclPYRYOutputStrideGet(uint32_t level) const;
  uint32_t PreviewOutputStrideGet(size_t ch, ePreviewScaler scaler) const;
  int RequestVHDRRegistrationBuffers(size_t ch, uint32_t width, uint32_t lines) override;
  int ReleaseVHDRRegistrationBuffers(size_t ch);
  int AllocateBufForSifr(size_t ch, uint32_t width, uint32_t lines) override;
  void ReleaseBufForSifr(size_t ch) override;
  void ThumbnailBufCountSet(size_t ch, uint32_t count) override;
  void AllocatePDEBuffers() override;
  void AllocateFDMapPool() override {}
  void FreeFDMapPool() override {}
  hal::Address CTFBufferMalloc(size_t ch, uint32_t bufferSize, uint32_t stride,
                               bool shared) override;
  hal::Address CTFBufferMalloc(size_t ch, uint32_t bufferSize, uint32_t stride) override {
    return CTFBufferMalloc(ch, bufferSize, stride, false);
  }
  int CTFBufferFree(size_t ch) override;
  static uint32_t ComputeClrBeTileM$Size(uint32_t lineBytes, uint32_t lines, uint32_t format,
                                         double angleDegrees);
  int RequestClrBeTileBuffers(size_t ch, uint32_t width, uint32_t lines, uint32_t tile,
                              eCIspOutputFormats format) override;
  int ReleaseClrBeTileBuffers();
  void* AuxBackEndGet() override { return hAuxBackEnd; }

  // Read by the controller and the test images.
  bool UsesMultiSyncCams() const { return useMultiSyncCams != 0; }
  /// What the channel controller copies once the back end exists; null where the graph has none.
  struct BackEndRefs {
    CAlgoControl* algoControl;
    CAlgoControlBayerProc* bayerProc;
    CAlgoControlNoiClrProc* noiClrProc;
    CAlgoControlBESProc* besProc;
    CPDAF* pdaf;
    CChronel* chronel;
    CFlowBase* videoFlow;
    CFlowBase* stillFlow;
    CSyncSink* sink;
    CPDEProc* pde;
    CNccProcQ8* ncc;
    FOD* fod;
    CIspEngineAgentQ8* userAgent;
    CFDDcnProcQ8* fdNet;
    CDcnAttnQ8* attnNet;
    CAICamProcDervo2* aiCam;
    CVioProcQ8* vio;
  };
  BackEndRefs BackEndRefsGet() const {
    return {mpAlgoControl,
            hAlgoCtrlBayerProc,
            hAlgoCtrlNoiClrProc,
            hAlgoCtrlBESProc,
            hPDAF,
            hChronel,
            mpVideoFlow,
            mpStillFlow,
            sink,
            hPDEProc,
            hNccProc,
            hFOD,
            hUserAgent,
            hFDDcnProc,
            hADDcnProc,
            hAICamProc,
            hVioProc};
  }
  const sImageFlowChDescrQ8& ChannelDescrQ8Get(size_t ch) const { return chDescrQ8[ch]; }
  const sImageFlowDescrCommon* DescrCommonGet() const { return descrCommon; }
  CBufferPool* AFECommonPoolGet() const { return icAFEBufferPool; }

 private:
  /// Where a channel's capture filter lives: its wrapper and sub-index.
  struct WrapperSlot {
    CImageCaptureWrapper* wrapper;
    size_t subIndex;
  };
  WrapperSlot WrapperOf(size_t ch) const;

  // Construction steps.
  void CreateMotionCapture();
  void ChooseCaptureLine();
  void CreateLensController();
  void CreateClassicRearWrappers();
  void CreateCoreRearWrapper();
  void CreateFrontWrapper();
  void CreateCommonRawPools();
  void DestroyCommonRawPools();

  // Set-up steps.
  void CreateMotionCaptureLinks();
  void CreateGraphPools();
  void CreateStatisticsFilters();
  int DeleteMotionCaptureLinks();
  void FreeCommonBuffers();

  // Initialisation steps.
  void CreateChannelFilters(size_t ch, int afHistoryStatus);
  void AttachChannelToAlgoControl(size_t ch);
  void RecordMemoryDump(size_t ch);
  void LensSetup(size_t ch, CICBase* ic);
  void DepthSetup(size_t ch, CICBase* ic);

  // Channel set-up steps, in their order.
  void AllocateChannelTables(size_t ch);
  void CreateCapturePools(size_t ch);
  void CreateChronelPipes(size_t ch, size_t depth);
  void CreateDepthPipes(size_t ch, size_t depth);
  void CreateCapturePipes(size_t ch, size_t depth);
  void CreateAlgoControlLinks(size_t ch, size_t depth);
  void CreateEnginePipes(size_t ch);
  void CreateBlurMetric(size_t ch);
  void CreateVideoFlowLinks(size_t ch, size_t depth);
  void CreateStillFlowLinks(size_t ch, size_t depth);
  void CreateAgentAndVisionPipes(size_t ch, size_t depth);
  int CreateStatisticsLinks(size_t ch, size_t depth);
  void GiveAlgoControlDistortion(size_t ch);
  void CreateAFEAndOcclusionLinks(size_t ch);
  void CreateVisionResizeLinks(size_t ch);
  void CreateNetworkPipes(size_t ch, size_t depth);

  // Pipes, pools and tables of a channel, created or asserted.
  CPipe* NewChannelPipe(size_t ch, uint8_t kind, size_t pin, const char* base, size_t depth,
                        const char* assertion);
  CBufferPoolStatic* NewStaticPool(const char* name, size_t count, size_t size, size_t alignment,
                                   size_t stride = 0);
  CBufferPoolDiscrete* NewDiscretePool(const char* name, size_t count, size_t planes,
                                       size_t alignment);
  void AllocatePoolArray(size_t ch, uint8_t kind, size_t slots, const char* assertion);
  void AllocatePipeArray(size_t ch, uint8_t kind, size_t pins, const char* assertion);

  CAlgoControlBayerProc* hAlgoCtrlBayerProc = nullptr;
  CAlgoControlNoiClrProc* hAlgoCtrlNoiClrProc = nullptr;
  CAlgoControlBESProc* hAlgoCtrlBESProc = nullptr;
  CIspEngineAgentQ8* hUserAgent = nullptr;
  void* hAuxBackEnd = nullptr;  ///< No operation of this graph sets it.
  CKeypointQ8* hKeypoint = nullptr;
  CFDDcnProcQ8* hFDDcnProc = nullptr;
  void* unreadHandle = nullptr;  ///< Cleared by the back end, read by nothing.
  CDcnAttnQ8* hADDcnProc = nullptr;
  CAICamProcDervo2* hAICamProc = nullptr;
  CVioProcQ8* hVioProc = nullptr;
  CLensController* hLensController = nullptr;
  CMotionCaptureBase* hMotionCapture = nullptr;
  CImageCaptureQ8DualPrime* hICDualPrime = nullptr;
  CImageCaptureQ8DualPrime* hICDualPrimeNew = nullptr;
  CImageCaptureQ8DualFront* hICDualFront = nullptr;
  CImageCaptureQ8MultiSyncCams* hICMultiSyncCams = nullptr;
  CPDEProc* hPDEProc = nullptr;
  CPCEAlgoProcessor* hPCEAlgoProc = nullptr;
  FOD* hFOD = nullptr;
  CNccProcQ8* hNccProc = nullptr;
  CAFVelmo* hAFDualPrime = nullptr;
  CAEVelmo* hAEBCAM = nullptr;
  CAEVelmo* hAEFCAMRGB = nullptr;
  CAEVelmoIR* hAEFCAMIR = nullptr;
  CAWBVelmo* hAWBBCAM = nullptr;
  CAWBVelmo* hAWBFCAMRGB = nullptr;
  hal::Address icAFEBufferMem{};
  CBufferPool* icAFEBufferPool = nullptr;
  CBufferPoolDiscrete* commonRawPool[2] = {};
  hal::Address commonRawBuffer[2][kCommonRawBuffers] = {};
  uint32_t commonRawBufCount[2] = {};
  uint32_t commonRawBufSize[2] = {};
  size_t motionOutputCount = 0;
  uint8_t useMultiSyncCams = 1;
  sImageFlowChDescrQ8* chDescrQ8 = nullptr;
  sImageFlowDescrCommon* descrCommon = nullptr;

  // Tear-down, binding, start and stop, and buffer planning: their private state and steps.
  // (This block belongs to those files; construction and set-up do not touch it.)
  // -- begin tear-down/binding/start/buffers block --
 public:
  /// For the test images: channels started and not stopped, and the tile users' mask.
  uint64_t StartedChannelCountGet() const { return startedChannelCount; }
  uint64_t ClrBeTileChannelMaskGet() const { return clrBeTileChannelMask; }
  static uint32_t FDActiveCountGet() { return fdActiveCnt; }

 private:
  /// The other rear channel of dual statistics and the cross connections: 1 for 0, else 0.
  static constexpr size_t OtherRearChannel(size_t ch) { return ch == 0 ? 1 : 0; }
  /// A channel's table entries; null where the kind's array or the entry is missing.
  CPipe* PipeOf(size_t ch, size_t kind, size_t pin) const;
  CBufferPool* PoolOf(size_t ch, size_t kind, size_t slot) const;
  void StorePool(size_t ch, size_t kind, size_t slot, CBufferPool* pool);
  CBufferPoolDiscrete* DiscretePool(size_t poolId) const;

  // Tear-down steps (channel_teardown.cpp, channel_objects_delete.cpp).
  void ForgetSharedPools(size_t ch);
  void DeleteChannelObjects(size_t ch);
  void DeleteLastChannelPools();
  void FreeChannelTables(size_t ch);

  // Binding steps (bind_*.cpp, flow_connections.cpp).
  bool TakesDepthExposureInput(size_t ch);
  void BindFEStatistics(size_t ch);
  void BindFEFrameHistory(size_t ch);
  void BindFEDepthEngine(size_t ch);
  void BindFEAlgoControl(size_t ch);
  void BindFEFlow(CFlowBase* flow, size_t ch, size_t kind, CPipe* const* inputs, size_t inputCount);
  void BindFEVisionResize(size_t ch);
  void BindStatsConsumers(size_t ch, size_t kind, size_t aePin, size_t afPin, size_t awbPin,
                          size_t lscPin);
  int BindFaceNetworks(size_t ch, bool fromAlgo);
  bool VioRunsOn(size_t ch);

  // Start and stop steps (channel_start.cpp, channel_stop.cpp).
  void StartStatistics(size_t ch);
  void StartChannelProcessing(size_t ch);
  uint32_t CaptureStopTimeoutMs(size_t ch);
  void StopStatisticsSide(size_t ch);
  void StopBackEnd(size_t ch);
  void ReleaseChannelMemories(size_t ch);
  void ReleaseGraphMemoriesAfterStop(size_t ch);

  // Buffer-planning steps (*_buffers.cpp, clr_be_tiles.cpp).
  uint32_t ConfigurationIndexOf(size_t ch);
  uint64_t AFEBufferSizeOf(size_t ch, uint32_t configuration);
  void ReleaseChannelRaw(size_t ch, size_t alignment);
  void InitMsBEOnce(size_t ch);
  hal::Address SharedCTFBufferMalloc(size_t ch, uint64_t size, uint64_t stride);
  hal::Address ChannelCTFBufferMalloc(size_t ch, uint64_t size, uint64_t stride);
  hal::Address CTFReferenceUnavailable(size_t ch);
  hal::Address ChannelCTFReferenceUnavailable(size_t ch);
  void BindCTFPool(size_t ch, CBufferPool* pool);

  uint64_t startedChannelCount = 0;   ///< Channels between ChannelStart and ChannelStop.
  uint64_t clrBeTileChannelMask = 0;  ///< Bit ch: channel ch uses the colour back-end tiles.
  uint64_t ctfChannelMask = 0;        ///< Channels that draw on the shared CTF pool.
  uint8_t ctfShared = 0;              ///< The last CTF request was for the shared pool.
  /// Channels with face detection enabled, over every graph of the image.
  static inline uint32_t fdActiveCnt = 0;
  // -- end tear-down/binding/start/buffers block --
};
