// The processing graph's base: for up to six camera channels it holds the handles of the filters
// that work on each channel, the pipes between them and the pools that feed them, and it builds the
// part of a channel's graph that every generation shares (the 3A control loop around the capture
// filter). The generation (CImageFlowQ8) derives from it and overrides most of the operations, in
// the slot order below, which the channel controller relies on.
//
// Invariants: every pipe and pool the graph makes is its child in the object tree; a channel's
// `pool` and `pipe` tables have kFilterKinds entries, and the arrays of kinds 0 to 10 exist from
// the common set-up to the common tear-down. Everything runs on the channel controller's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

class CAEVelmo;
class CAFVelmo;
class CAlgoControl;
class CAWBVelmo;
class CBufferPool;
class CBufferPoolDynamicManager;
class CChronel;
class CDepthHistProc;
class CDPCVelmo;
class CFlowBase;
class CICBase;
class CLSC;
class CLTM;
class CPDAF;
class CPipe;
class CSyncSink;
class CToneCurve;
class CAlgoControlFEStat;
class CFEStatQ8;
class CMotionCaptureBase;
class CLensController;
struct sCIspCmdMultiCamSessionStatus;
struct sImageFlowCreators;

/// The capture filters' streaming mode (the capture line's own values).
using eStreamingMode = uint32_t;
/// The register-bank mode the graph gives capture, frame history and statistics.
using eImageFlowStreamingMode = uint32_t;
/// A cross connection of two channels' flows (the controller's values).
using eImageFlowConnectionType = uint32_t;
/// The output formats of the back end (the host's values).
using eCIspOutputFormats = uint32_t;
/// A preview scaler of the video flow.
using ePreviewScaler = uint32_t;

/// Filter kinds: they index a channel's `pool` and `pipe` tables.
enum eImageFlowFilter : uint8_t {
  FILTER_IC = 0,
  FILTER_AE = 1,
  FILTER_AF = 2,
  FILTER_AWB = 3,
  FILTER_LSC = 4,
  FILTER_CHRONEL = 5,
  FILTER_TONECURVE = 6,
  FILTER_DPC = 7,
  FILTER_LTM = 8,
  FILTER_PDAF = 9,
  FILTER_DEPTHHIST = 10,
  FILTER_FESTAT = 11,
  FILTER_PDEPROC = 12,
  FILTER_PCEALGO = 13,
  // 14 has no filter.
  FILTER_BEFDPROC = 15,
  FILTER_VIDEOFLOW = 16,
  // 17 has no filter.
  FILTER_STILLFLOW = 18,
  FILTER_ALGOCONTROL = 19,
  FILTER_ISPENGINE = 20,
  FILTER_USERAGENT = 21,
  FILTER_FOD = 22,
  FILTER_VISRESIZE = 23,
  FILTER_FDDCN = 24,
  FILTER_ADDCN = 25,
  FILTER_QVNDCN = 26,
  FILTER_KEY = 27,
  // 28 has no filter.
  FILTER_VIO = 29,
  FILTER_NCC = 30,
  FILTER_AFEPROC = 31,
  FILTER_BLURM = 32,
};
inline constexpr size_t kFilterKinds = 33;

/// Channel numbers follow the camera positions.
enum eImageFlowChannel : uint8_t {
  CIMAGEFLOW_RCAM_WIDE = 0,
  CIMAGEFLOW_RCAM_TELE = 1,
  CIMAGEFLOW_FCAM_RGB = 2,
  CIMAGEFLOW_FCAM_IR = 3,
  CIMAGEFLOW_RCAM_SWIDE = 4,
  CIMAGEFLOW_RCAM_DEPTH = 5,
};

/// Graph-wide pools, the indices of `buffPools`.
enum eImageFlowBufferPool : uint8_t {
  BUFFPOOL_THUMBNAIL,
  BUFFPOOL_ZR_META,
  BUFFPOOL_HUEMAP,
  BUFFPOOL_DPC_STAT,
  BUFFPOOL_RGBHIST,
  BUFFPOOL_STATIC_DPC,
  Q8BUFFPOOL_VISSDET_KEY,
  Q8BUFFPOOL_PDE,
  Q8BUFFPOOL_AF_DX,
  Q8BUFFPOOL_AF_SCORE,
  Q8BUFFPOOL_PDE_ALGO,
  Q8BUFFPOOL_PDE_INTERNAL,
  Q8BUFFPOOL_DOWNSCALE_RAW,
  Q8BUFFPOOL_IR_PDE,
  Q8BUFFPOOL_HPP,
  Q8BUFFPOOL_MESH,
  Q8BUFFPOOL_ALGO_BUF,
  Q8BUFFPOOL_SBS_LOW,
  Q8BUFFPOOL_SBS_HIGH,
  Q8BUFFPOOL_AUXSCL_PYR_Y,
  Q8BUFFPOOL_AUXSCL_PYR_UV,
  Q8BUFFPOOL_CLRBE_TILE,
  Q8BUFFPOOL_AUXSCL_PYR_SCALE0,
  Q8BUFFPOOL_CTF,
  BUFFPOOL_COUNT,
};

/// Pools that the buffer-pool manager feeds from host buffers, named by where they land.
enum CImageFlowDynamicPooID : uint32_t {
  kDynamicPoolICSlot5 = 0,
  kDynamicPoolICSlot0 = 3,
  kDynamicPoolICSlot6 = 4,
  kDynamicPoolChronelAndICSlot10 = 8,
  kDynamicPoolICSlot9 = 26,
};

/// Inputs from outside the graph; 0 is the host's frame input.
enum eCImageFlowInput : uint32_t {
  kImageFlowInputHostFrame = 0,
  /// The channel's general-process requests, which the frame history serves.
  kImageFlowInputGeneralProcess = 3,
};

/// The common raw pools of the rear capture line; -1 is none.
enum eLocalRawPool : int32_t {
  RAW_POOL_NONE = -1,
  RAW_POOL_COMMON_DUAL_PRIME = 0,
  RAW_POOL_COMMON_DUAL_PRIME_STILL = 1,
};

/// One channel's descriptor `chDescr[ch]`, zero-filled at construction.
struct sImageFlowChDescr {
  eImageFlowStreamingMode streamingMode;
  uint32_t sensorKind;
  uint8_t sensorPresent;
  uint8_t sensorFlagA;
  uint8_t focusCapable;
  uint8_t sensorFlagB;
  uint32_t depth;  ///< Pipe depth D, from the common set-up.
  CICBase* hIC;
  CAEVelmo* hAE;
  CAFVelmo* hAF;
  CAWBVelmo* hAWB;  ///< Null on channels without white balance.
  CLSC* hLSC;
  void* spareHandle;
  CLTM* hLTM;
  CToneCurve* hGammaCurve;
  CDPCVelmo* hDpc;
  CBufferPool*** pool;         ///< kFilterKinds entries, each the kind's array of slots.
  CPipe*** pipe;               ///< kFilterKinds entries, each the kind's array of pins.
  CDepthHistProc* hDepthHist;  ///< Channel 5 only.
  uint8_t inited;
  uint8_t channelStarted;
  uint8_t generalProcessActive;
  uint8_t statAlgoEnable;
  uint8_t fdEnabled;
  uint8_t spareFlag;
  uint8_t aiCamBound;
  uint8_t fdPermitted;
  uint8_t commonHRBuffer;
};
static_assert(offsetof(sImageFlowChDescr, sensorKind) == 4 &&
              offsetof(sImageFlowChDescr, sensorPresent) == 8 &&
              offsetof(sImageFlowChDescr, sensorFlagB) == 11 &&
              offsetof(sImageFlowChDescr, depth) == 12 && offsetof(sImageFlowChDescr, hIC) == 16 &&
              offsetof(sImageFlowChDescr, hLSC) == 48 && offsetof(sImageFlowChDescr, hDpc) == 80 &&
              offsetof(sImageFlowChDescr, pool) == 88 && offsetof(sImageFlowChDescr, pipe) == 96 &&
              offsetof(sImageFlowChDescr, hDepthHist) == 104 &&
              offsetof(sImageFlowChDescr, inited) == 112 &&
              offsetof(sImageFlowChDescr, commonHRBuffer) == 120 &&
              sizeof(sImageFlowChDescr) == 128);

class CImageFlow : public CObject {
 public:
  static constexpr uint32_t rawAlignment = 64;
  static constexpr uint32_t rawCompAlignment = 128;
  static constexpr uint32_t fdAlignment = 8;
  /// Serialises the creation of engine clients between channels.
  static inline os::Mutex mutex{};
  static inline size_t channelSetupCnt = 0;
  /// Never created by this generation: stays null (see the buffer planning).
  static inline CBufferPool* fdMapPool = nullptr;

  CImageFlow(const char* name, CObject* parent, int priority, CBufferPoolDynamicManager* pools,
             size_t channelCount, const sImageFlowCreators& creators);
  ~CImageFlow() override;

  // Virtual operations, in the controller's slot order.
  int Info() const override;
  virtual int Bind3AControlLoop(size_t ch);
  virtual void AllocateFDMapPool() {}
  virtual void FreeFDMapPool() {}
  virtual int CreateProcessBackEnd() { return 0; }
  virtual int DeleteProcessBackEnd() { return 0; }
  virtual int SetupHardware(size_t ch) = 0;
  virtual int WaitHardware(size_t ch) = 0;
  virtual int TeardownHardware(size_t ch) = 0;
  virtual int Setup() = 0;
  virtual int SetupAE() = 0;
  virtual int SetupAWB() = 0;
  virtual int TearDown() = 0;
  virtual int Init(size_t ch) = 0;
  virtual int DeInit(size_t ch) = 0;
  virtual int ChannelSetup(size_t ch, size_t depth) = 0;
  virtual int ChannelTearDown(size_t ch) = 0;
  virtual void Bind(size_t ch) = 0;
  virtual int Unbind(size_t ch) = 0;
  virtual int BindSink(size_t ch) = 0;
  virtual int UnbindSink(size_t ch) = 0;
  virtual int BindToneCurve(size_t) { return 0; }
  virtual int UnbindToneCurve(size_t) { return 0; }
  virtual int BindLTM(size_t) { return 0; }
  virtual int UnbindLTM(size_t) { return 0; }
  virtual int BindDpc(size_t) { return 0; }
  virtual int UnbindDpc(size_t) { return 0; }
  virtual int BindVio(size_t) { return 0; }
  virtual int UnbindVio(size_t) { return 0; }
  virtual int BindVFlowOutputVio(size_t) { return 0; }
  virtual int UnbindVFlowOutputVio(size_t) { return 0; }
  virtual int BindICMotionCapture(size_t) { return 0; }
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int ChannelStart(size_t ch, eStreamingMode mode) = 0;
  virtual int ChannelStop(size_t ch) = 0;
  virtual int BindDynamicBufferPool(size_t ch, CImageFlowDynamicPooID id, CBufferPool* pool);
  virtual int BindInput(size_t ch, eCImageFlowInput input, CPipe* pipe);
  virtual uint32_t FDBufferOutputSize() const = 0;
  virtual int FDEnable(size_t ch, unsigned int mask) = 0;
  virtual int FDDisable(size_t ch, unsigned int mask) = 0;
  virtual int FDStart(size_t ch, unsigned int mask) = 0;
  virtual int FDStop(size_t ch, unsigned int mask) = 0;
  virtual int ImageCaptureLocalRawOutEnable(size_t ch, uint32_t stride, uint32_t width,
                                            uint32_t lines, uint32_t count, bool withPD,
                                            bool still) = 0;
  virtual int BindFEStatPrimary(size_t ch) = 0;
  virtual int DualStatBindingReset(size_t ch) = 0;
  virtual int BindFEStatSecondary(size_t ch, bool dual, bool withAF) = 0;
  virtual int ImageCaptureLocalRawOutDisable(size_t ch) = 0;
  virtual int ImageCaptureNonImageEnable(size_t ch) = 0;
  virtual int ImageCaptureNonImageDisable(size_t ch) = 0;
  virtual int MakeFlowConnection(size_t ch, eImageFlowConnectionType type, bool viaAlgoControl,
                                 bool faceNetworkFromAlgo) = 0;
  virtual int RestoreDefautFlowConnection(size_t ch, eImageFlowConnectionType type) = 0;
  virtual int StreamingModeSet(size_t ch, eImageFlowStreamingMode mode, bool dual,
                               bool algoEnable) = 0;
  virtual eImageFlowStreamingMode StreamingModeGet(size_t ch) const;
  virtual int StatsBufferMalloc(size_t ch) = 0;
  virtual void MotionCaputreInputInfoGet(CBufferPool** pool, CPipe** pipe);
  virtual int GeneralProcessStart(size_t ch) = 0;
  virtual int GeneralProcessStop(size_t ch) = 0;
  virtual CMotionCaptureBase* MotionCaptureGet() = 0;
  virtual CLensController* LensControllerGet() = 0;
  virtual CAlgoControlFEStat* AlgoCtrlFEStatGet(size_t ch) = 0;
  virtual CFEStatQ8* FEStatGet(size_t ch) = 0;
  virtual void* AuxBackEndGet() = 0;
  virtual int ConfigDervo(int, size_t) { return 0; }
  virtual int RequestClrBeTileBuffers(size_t, uint32_t, uint32_t, uint32_t, eCIspOutputFormats) {
    return 0;
  }
  virtual hal::Address CTFBufferMalloc(size_t, uint32_t, uint32_t) { return {}; }
  virtual hal::Address CTFBufferMalloc(size_t, uint32_t, uint32_t, bool) { return {}; }
  virtual int CTFBufferFree(size_t) { return 0; }
  virtual int StatAlgoControlEnable(size_t, bool) { return 0; }
  virtual void StatAlgoControlReset(size_t) {}
  virtual CFlowBase* VideoFlowGet() const { return mpVideoFlow; }
  virtual CFlowBase* StillFlowGet() const { return mpStillFlow; }
  virtual int RequestMBNRBuffers(size_t, uint32_t, uint32_t) { return 0; }
  virtual int RequestAuxsclPYRBuffers(size_t, uint32_t, uint32_t, bool, uint32_t, uint32_t, bool) {
    return 0;
  }
  virtual int RequestVHDRRegistrationBuffers(size_t, uint32_t, uint32_t) { return 0; }
  virtual void EmptyOperation() {}
  virtual void AllocatePDEBuffers() = 0;
  virtual int AllocateBufForSifr(size_t, uint32_t, uint32_t) { return 0; }
  virtual void ReleaseBufForSifr(size_t) {}
  virtual void LocalRawPoolSelect(size_t, eLocalRawPool) {}
  virtual void ThumbnailBufCountSet(size_t, uint32_t) {}
  virtual int AllocateBufForSplitPD(size_t, uint32_t, uint32_t, uint32_t) { return -1; }
  virtual void MultiCamSesionStatusGet(sCIspCmdMultiCamSessionStatus*) {}
  virtual void EnableCommonHRBuffer(size_t ch, bool on);
  /// A channel's reset: its filters' state and its capture channel's. Before the first system
  /// start has made the back end and after a system stop has deleted it, no channel is set up,
  /// and a reset is nothing (0).
  virtual int Reset(size_t ch);
  virtual uint32_t GetDepthMetaDataBufferSize(size_t ch);
  /// The back end (frame history, algorithm control and the filters of the processing) exists.
  bool BackEndPresent() const { return hChronel != nullptr && mpAlgoControl != nullptr; }

  // Accessors of a channel's filters; the caller passes a valid channel.
  CICBase* ICGet(size_t ch) const { return chDescr[ch].hIC; }
  CAEVelmo* AEGet(size_t ch) const { return chDescr[ch].hAE; }
  CAFVelmo* AFGet(size_t ch) const { return chDescr[ch].hAF; }
  CAWBVelmo* AWBGet(size_t ch) const { return chDescr[ch].hAWB; }
  CLSC* LSCGet(size_t ch) const { return chDescr[ch].hLSC; }
  CDepthHistProc* DepthHistProcGet(size_t ch) const { return chDescr[ch].hDepthHist; }
  size_t ChannelCountGet() const { return channelCount; }
  /// The graph's base priority; its filters run at offsets from it.
  int BasePriorityGet() const { return priority; }
  /// The channel's sensor word: bit 0 set when it has a sensor.
  uint64_t SensorWordGet(size_t ch) const {
    return ch < channelCount ? chDescr[ch].sensorPresent : 0;
  }
  const sImageFlowChDescr& ChannelDescrGet(size_t ch) const { return chDescr[ch]; }
  CBufferPool* GraphPoolGet(eImageFlowBufferPool id) const { return buffPools[id]; }
  CSyncSink* SinkGet() const { return sink; }

  /// Copies the capture filter's sensor information into the channel's descriptor.
  int GetSensorInfo(size_t ch);
  int BindNotificationChannel(size_t ch, CPipe* pipe);

 protected:
  int ChannelSetupCommon(size_t ch, size_t depth, bool extraBuffer);
  int ChannelTearDownCommon(size_t ch);
  int Unbind3AControlLoop(size_t ch);

  /// The graph name + suffix, cut to 31 characters.
  vrn::Name GraphName(const char* suffix) const { return NameAppend(suffix); }
  /// The graph name + suffix + two-digit channel.
  vrn::Name ChannelName(const char* suffix, size_t ch) const {
    return NameAppend(suffix, static_cast<int>(ch));
  }

  const sImageFlowCreators& creators;
  size_t channelCount;
  int priority;
  CBufferPoolDynamicManager* poolManager;
  CSyncSink* sink = nullptr;
  CPDAF* hPDAF = nullptr;
  CChronel* hChronel = nullptr;
  CFlowBase* mpVideoFlow = nullptr;
  CFlowBase* mpStillFlow = nullptr;
  CAlgoControl* mpAlgoControl = nullptr;
  sImageFlowChDescr* chDescr = nullptr;
  CBufferPool* buffPools[BUFFPOOL_COUNT] = {};

 private:
  void CreateCommonPipes(size_t ch, size_t depth);
  void CreateCommonPools(size_t ch, size_t depth, bool extraBuffer);
};
