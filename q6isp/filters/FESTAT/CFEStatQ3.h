// The working statistics filter: its task, its command processor and the state machine that
// takes a camera channel's frames through the front-end statistics block. Commands run at once
// while the filter is stopped and at the next frame start while it streams; in bank mode 1 a
// command runs once for each register bank. A frame is programmed when it arrives, and it ends
// when every statistic that the frame was expected to give has been collected, or when a stop
// times out after 250 ms.
//
// The generation's filter binds the statistics driver and owns the interrupts; without a driver
// the commands are acknowledged and dropped. Everything runs in the filter's task, except the
// generation's interrupt handlers, which only update the collected words and signal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/FESTAT/fe_stat_commands.h"
#include "q6isp/filters/FESTAT/fe_stat_driver.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

class CBuffer;
class CPipelineDecimationService;
struct _clkblk;
namespace q6isp {
struct sMetaData;
}
using q6isp::sMetaData;
struct sCIspMetaDataShared;
struct sCFSMElem;
namespace fsm {
class Machine;
}

/// The statistics of one frame: bits of the expected and collected masks.
namespace fe_stat_bit {
inline constexpr uint32_t kAE = 1, kAWB = 2, kAF = 4, kLTM = 8, kHR = 16, kAll = 32;
}

/// One frame in the filter's hands.
struct sProcessingFrameDescr {
  sEntry* entry;         ///< The frame's buffer references, from the input queue.
  uint32_t mode;         ///< The metadata's processing mode.
  uint32_t bank;         ///< 1 when the frame's register bank is not 0.
  CBuffer* stats;        ///< The statistics buffer, when pool 0 gave one.
  CBuffer* rawOut;       ///< The raw output target, when one was taken.
  std::byte* statsArea;  ///< The header, then the DMA areas.
  size_t statsAreaSize;
};

class CFEStatQ3 : public CFEStat {
 public:
  static constexpr size_t kStackSize = 6144;
  static constexpr size_t kSemaphores = 9;
  static constexpr int kStopTimeoutMs = 250;
  /// Below this many free entries of pool A, a command parked while streaming pushes out the
  /// oldest parked one.
  static constexpr size_t kParkedReserve = 8;

  enum State : int {
    kOff = 0,
    kInitialized = 1,
    kStopped = 2,
    kReady = 3,
    kProcessing = 4,
    kProcessingNext = 5,
    kStopping = 6,
    kStoppingNext = 7,
  };
  enum Event : int {
    kSetup = 0,
    kStart = 3,
    kStop = 4,
    kCommand = 5,
    kInput = 7,
    kInputNext = 8,
    kAEStatsDone = 9,
    kAWBStatsDone = 10,
    kAFStatsDone = 11,
    kLTMStatsDone = 12,
    kHRStatsDone = 13,
    kProcessingDone = 14,
    kAllStatsDone = 15,
    kTearDown = 16,
    kHwReset = 17,
  };
  /// The roles of the nine signal semaphores.
  enum Semaphore : size_t {
    kSemIgnored0 = 0,
    kSemIgnored1 = 1,
    kSemAE = 2,
    kSemAWB = 3,
    kSemAF = 4,
    kSemLTM = 5,
    kSemHR = 6,
    kSemAll = 7,
    kSemStopTimeout = 8,
  };
  /// The statistics words, one pair per statistic.
  enum Statistic : size_t { kStatAE, kStatAWB, kStatAF, kStatLTM, kStatHR, kStatCount };

  CFEStatQ3(const char* name, CObject* parent, int priority, size_t queueDepth, size_t channel);
  ~CFEStatQ3() override;

  int Info() const override;
  void DMAInfo() override;

  // The generation's hooks, in their slot order. Empty ones are the generation's to fill.
  virtual void MetaDataProcess(sProcessingFrameDescr* slot);
  virtual void MetaDataProcessAFBayerYFilter(sMetaData*) {}
  virtual void InterruptsRegister() {}
  virtual void InterruptsUnregister() {}
  virtual void InterruptsMask();
  virtual void InterruptsUnmask();
  virtual void UpdateMiscStatDMASize();
  virtual void StatHdrBufferFill();
  virtual void StatInterruptSelect() {}
  virtual void AEStatsProcess() {}
  virtual void AFStatsProcess() {}
  virtual void AWBStatsProcess() {}
  virtual void LTMStatsProcess();
  virtual void HDRStatsProcess();
  virtual void Reset();
  virtual void HwReset();
  virtual void ConfigAWBWindow4FD();
  virtual void ConfigAFTile(sMetaData*) {}
  virtual void ConfigAFTile(q6isp::wire::sBTRect*, bool) {}
  virtual void OverlayOutlineGet() {}
  virtual void OverlayNodeSet() {}
  virtual void DecimationProcess(sProcessingFrameDescr*) {}
  virtual void SetDefaultPreISPCrop(uint32_t, uint32_t, uint32_t, uint32_t) {}
  virtual void InputProcessPDP(sMetaData*, const void*) {}
  virtual void UpdateHostMetaAFWindow(sProcessingFrameDescr*) {}
  virtual void ConfigRTDMAs(sProcessingFrameDescr*) {}
  virtual void AssignStatDrv(size_t) {}
  virtual void RegDump();

  using CFEStat::Reset;

  /// Where the filter is; for tests and the debug agent.
  int StateGet() const;
  uint32_t ExpectedMaskGet() const { return expectedMask; }
  uint32_t CollectedMaskGet() const { return collectedMask; }
  /// The header that the next statistics buffer takes.
  const q6isp::_FE_3A_Stats_Q8& StatHdrGet() const { return *statHdr; }

 protected:
  // The framework's hooks.
  void SetupExecute() override;
  void TearDownExecute() override;
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t, std::span<std::byte>) override {}
  int CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void StateMachineInfo() const override;

  /// Sets the defaults, takes the kernel objects and starts the task; the generation calls it once
  /// its drivers are known.
  void Initialization();
  int CmdProcessorCommon(int code, size_t length, size_t replyLength, void* arguments);

  // The command queues.
  void CommandProcess();
  void FlushCommandQueues();
  /// Runs one command entry for the frame's bank, and again for the other bank in bank mode 1.
  void RunEntryBothBanks(sEntry* entry);
  void RunEntry(sEntry* entry);
  void ReturnEntry(sEntry* entry);
  void BuffRefFree(sEntry* entry);
  /// Keeps the parked queue from taking the last entries of pool A.
  void ParkCommand(sEntry* entry);

  // State-machine procedures and actions.
  int Ready(int repeat);
  int WaitForStats(int repeat);
  int EventReset();
  int EventHwReset();
  int EventCmdStopped();
  int EventCmd();
  int EventStart();
  int EventStopInReady();
  int EventStopping();
  int EventStop();
  int EventBufferDropped();
  int InputProcess();
  int EventInputQueue();
  int InputProcessNext();
  int EventAEStatCollected();
  int EventAWBStatCollected();
  int EventAFStatCollected();
  int EventLTMStatCollected();
  int EventHRStatCollected();
  int EventAEStatCollectedStopping();
  int EventAWBStatCollectedStopping();
  int EventAFStatCollectedStopping();
  int EventLTMStatCollectedStopping();
  int EventHRStatCollectedStopping();
  int EventAllStatCollected();
  int ProcessCompleted();
  int ProcessCompletedToNext();
  void Post(Event event);
  static void CmdRejected(void* owner, int result);
  /// Points a queued gamma set at the filter's own copy of its table.
  void KeepGammaTable(fe_stat::Gamma& record);
  /// Masks, unregisters, disconnects a re-fed source, flushes and acknowledges the stop.
  void FinishStop();

  // Frame processing.
  void InputProcessCommon(sProcessingFrameDescr* slot);
  void OutputPrepare();
  void StartRefedSource(const sProcessingFrameDescr* slot);
  /// Places the slot's statistics area in the host metadata or in a buffer of pool 0.
  void PlaceStatsArea(sProcessingFrameDescr* slot);
  /// Takes the raw pixel output's target for the frame and programs its DMA.
  void RawPixelOutput(sProcessingFrameDescr* slot, const sMetaData* meta, uint32_t W, uint32_t H);
  /// The end of a frame's programming, with or without statistics: its phase-detection pixels,
  /// the floating window, the route, the capture filter's signal and the host's DMA records.
  /// `extra` is the input's message data.
  void FinishProgramming(sProcessingFrameDescr* slot, sMetaData* meta, const void* extra);
  /// Sends the frame's source to the statistics destinations and selects their inputs.
  void RouteEngine(sProcessingFrameDescr* slot, const sMetaData* meta);
  /// False when the output is not bound or refused the message.
  bool PostMessage(size_t output, const vrnMsg& message);
  void UpdateLocalHistogram();
  /// The sensor linearisation of a frame: its own curve, or the built-in one for a rebuilt frame.
  void SensorLinearisation(const sMetaData& meta, bool bypass);
  /// The IBLC gain of the frame's ISP gain; a gain beyond the stage's range scales the
  /// record's compensation gain in place.
  uint16_t IBLCGain(sMetaData& meta);
  bool IsLinkedChannel() const;
  /// The metadata's bracket-capture flags of a frame.
  struct BracketFlags {
    bool frame = false;
    bool continuing = false;
    bool last = false;
  };
  void ConfigAFWindow4BracketCapture(const BracketFlags& flags);
  void ConfigAFWindow4FD(const sMetaData* metadata);
  bool TakeInput(sProcessingFrameDescr* slot);
  sMetaData* MetaOf(const sProcessingFrameDescr* slot) const;
  /// The register bank of the slot's input, from its message data.
  uint32_t BankOf(const sProcessingFrameDescr* slot) const;
  uint32_t DataSourceGet() const { return statIndex == 0 ? 5 : 6; }

  // Command handlers, one a code; each takes the command's argument record.
  using Handler = void (CFEStatQ3::*)(void* record);
  static const Handler kCommands[fe_stat::kLastCode + 1];
  static void EntryTrampoline(void* owner, int code, size_t length, const void* arguments);
  void RunHandler(int code, void* record);
  /// Moves the commands at the head of the input queue to the pending queue.
  void MoveQueuedCommands();
  void StopTimedOut();
  static const sCFSMElem* StatsFSMDefinition();

  void CmdReset(void* record);
  void CmdModeSet(void* record);
  void CmdAEWindowSet(void* record);
  void CmdAEWindowGet(void* record);
  void CmdAEWindowEnable(void* record);
  void CmdAFWindowSet(void* record);
  void CmdAFWindowGet(void* record);
  void CmdAFWindowEnable(void* record);
  void CmdAFWindowsSet(void* record);
  void CmdAWBWindowSet(void* record);
  void CmdAWBWindowGet(void* record);
  void CmdAWBWindowEnable(void* record);
  void CmdDPRConfig(void* record);
  void CmdComponentEnable(void* record);
  void CmdComponentRegionSet(void* record);
  void CmdComponentRegionGet(void* record);
  void CmdAWBAEPixelFilterSel(void* record);
  void CmdTilePixelFilterSel(void* record);
  void CmdTileIntervalSet(void* record);
  void CmdConfigGet(void* record);
  void CmdLSCConfig(void* record);
  void CmdPixelFilterConfig(void* record);
  void CmdBLCConfig(void* record);
  void CmdIBLCConfig(void* record);
  void CmdAFIBLCConfig(void* record);
  void CmdCSCConfigSet(void* record);
  void CmdCSCConfigGet(void* record);
  void CmdCSC2ConfigSet(void* record);
  void CmdCSC2ConfigGet(void* record);
  void CmdColorHistConfigSet(void* record);
  void CmdColorHistConfigGet(void* record);
  void CmdCSCGammaSet(void* record);
  void CmdHist0ConfigSet(void* record);
  void CmdHist0ConfigGet(void* record);
  void CmdHist1ConfigSet(void* record);
  void CmdHist1ConfigGet(void* record);
  void CmdStatRawOutputConfig(void* record);
  void CmdInputSizeConfig(void* record);
  void CmdColorHistCapture(void* record);
  void CmdAF4FDWindowSet(void* record);
  void CmdCropScaleWindowSet(void* record);
  void CmdAF2DFilterCoefSet(void* record);
  void CmdAF2DFilterCoefGet(void* record);
  void CmdStatInDMAGo(void*) {}
  void CmdThumbnailConfigSet(void* record);
  void CmdThumbnailDownsampleSet(void* record);
  void CmdLocalhistConfigSet(void* record);
  void CmdModeGet(void* record);
  void CmdAFHorzFiltCoefSet(void* record);
  void CmdAFHorzFiltEnableSet(void* record);
  void CmdAFHorzFiltSumModeSet(void* record);
  void CmdAFHorzFiltThdSet(void* record);
  void CmdAFWindow4BracketCaptureSet(void* record);
  void CmdFPNSConfigSet(void* record);
  void CmdFPNSSizeSet(void* record);
  void CmdRegisterBankOpModeSet(void* record);
  void CmdLocalHistMetaDataEnable(void* record);
  void CmdSlinMemSet(void* record);
  void CmdAFFloatingWindowSet(void* record);
  void CmdStatsOutputConfig(void* record);
  void CmdDecimationConfig(void* record);
  void CmdAF4FDEnableSet(void* record);
  void CmdDecimationClipPreserveSet(void* record);
  void CmdAFBayerYSumModeSet(void* record);
  void CmdAFSumEnableSet(void* record);
  void CmdAFSum2EnableSet(void* record);
  void CmdAFCountValidPixEnableSet(void* record);
  void CmdAFCamYSumModeSet(void* record);
  void CmdAFCamYOutputFunctionSet(void* record);
  void CmdAFBayerYOutputFunctionSet(void* record);
  void CmdAFWindow4BracketCaptureConfigured(void* record);
  void CmdPdpInfoSet(void* record);
  void CmdStatZoomUpdate(void* record);
  void CmdRawAvgModeEnable(void* record);
  void CmdAF4FDSourceSet(void* record);
  void CmdAF4FDSourceGet(void* record);
  void CmdPreScaleSet(void* record);
  void CmdTileSetup(void* record);
  void CmdAFTileSetup(void* record);

  // Windows: coordinates and programming.
  uint32_t HScale() const { return preScaleH >> shiftH; }
  uint32_t VScale() const { return preScaleV >> shiftV; }
  bool CropSet() const { return preISPCrop->width != 0 && preISPCrop->height != 0; }
  bool CropActive() const;
  /// Back from statistics-engine to input coordinates; `origin` adds the crop's.
  sBTRect ToInput(const sBTRect& engine, bool origin) const;
  void AdjustWindowForPreISPCrop(const sBTRect& rect, sBTRect* out) const;
  /// A window moved into the pre-ISP crop when it is active, with the frame it lies in.
  struct WindowInFrame {
    int32_t x0, y0;
    uint32_t w0, h0;
    uint32_t W, H;
  };
  WindowInFrame PlaceInFrame(const sBTRect& rect) const;
  void ConfigAFWindow(uint32_t index, const sBTRect& rect);
  void ConfigAWBWindow(uint32_t index, const sBTRect& rect);
  void UpdateAFWindow(const sBTRect& rect, uint32_t index);
  void ConfigAF4Floating(const sBTRect& rect);
  void ValidateFloatingWindow();

  // Regions.
  struct Region {
    uint32_t x0, y0, x1, y1;
  };
  Region ConvertRegion(const sBTRect& rect) const;
  int GetAdjustedPreISPCropInput(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;
  void StatHdrTileOffsetUpdate();
  void ComponentRegionProgram(uint32_t component, const sBTRect& rect);
  uint32_t SizeWordOf(const sBTRect& rect) const;
  void ApplyLSCConfig(const sCLSCConfig& config);
  void TileIntervalStore(uint16_t a, uint16_t b);
  void ThumbnailProgram(const sBTRect& rect);
  /// The stored FPNS configuration with its coordinate words scaled.
  sCFEStatFPNSConfig ScaledFPNS() const;

  // The task's objects.
  os::Semaphore semaphores[kSemaphores] = {};
  CMsgQueue replayQueue;
  char fsmName[32] = {};
  fsm::Machine* fsm = nullptr;
  _clkblk* stopTimer = nullptr;
  sEntry* currentCmd = nullptr;
  bool initialised = false;

  eStreamingMode streamingMode = 2;
  eBankOpMode bankOpMode = 0;
  int statIndex = -1;

  // The drivers, bound by the generation.
  CFEStatsDrvQ8* statDrv = nullptr;
  CDMADrvQ8Src* rawInDma = nullptr;
  CDMADrvQ8Dst* rawOutDma = nullptr;
  CGOCDrvQ8* blc = nullptr;
  CGOCDrvQ8* iblc = nullptr;
  CGOCDrvQ8* afiblc = nullptr;
  CLSCDrvQ8* lsc = nullptr;
  CPDPDrvQ8* pdp = nullptr;
  CPipelineDecimationService* decimationService = nullptr;

  // Frames.
  q6isp::_FE_3A_Stats_Q8* statHdr = nullptr;
  sProcessingFrameDescr* currentSlot = nullptr;
  sProcessingFrameDescr* nextSlot = nullptr;
  uint32_t expectedMask = 0;
  uint32_t collectedMask = 0;
  uint8_t waitingSecondPart = 0;
  uint32_t firstPartSeen = 0;
  uint32_t frameCounter = 0;
  uint64_t expectedStats[kStatCount] = {};
  uint64_t collectedStats[kStatCount] = {};
  uint8_t headerRefill = 1;
  uint32_t totalStatsSize = 0;
  uint8_t lastControlA = 0;
  uint8_t changePending = 0;
  uint8_t firstFrameAfterStop = 1;
  uint8_t metaBytes[2] = {};
  /// The frame's three output messages: AE/AF/HR, AWB, frame done.
  vrnMsg message1{};
  vrnMsg message2{};
  vrnMsg message3{};

  // Coordinates.
  uint32_t inputWidth = 0;
  uint32_t inputHeight = 0;
  sBTRect emptyCrop{};
  sBTRect* preISPCrop = &emptyCrop;
  uint32_t preScaleH = 0x10000;
  uint32_t preScaleV = 0x10000;
  uint16_t maxWidth = 0;
  uint16_t maxHeight = 0;
  uint8_t shiftH = 0;
  uint8_t shiftV = 0;

  // Windows.
  sBTRect aeRect[q6isp::kAEAWBWindows] = {};
  sBTRect afRect[q6isp::kAFWindows] = {};
  struct FaceWindow {
    uint16_t index = 65535;
    uint16_t scale = 4096;
    uint8_t enable = 0;
    uint8_t changed = 0;
    uint32_t region[4] = {};  ///< Per mille of the processing window's output.
    sBTRect rect{};
    sBTRect home{};
    float size = 0;
    uint32_t valid = 0;
  } face;
  uint8_t fdUseSource = 0;
  uint64_t fdSourceChannel = 0;
  uint16_t floatingIndex = 65535;
  sBTRect floatingRect{};
  sBTRect faceAWBRect{};
  sBTRect bracketRect[q6isp::kAFWindows] = {};
  struct SavedWindow {
    uint8_t enable;
    sBTRect rect;
  } savedAF[q6isp::kAFWindows] = {};
  uint8_t bracketConfigured = 0;
  uint8_t bracketRestorePending = 0;
  uint8_t overlay = 0;
  sCFEStatAFWindowsSet* afWindowsCopy = nullptr;
  /// The gamma table a queued gamma set runs with (`fe_stat::kGammaEntries` entries).
  uint16_t* gammaCopy = nullptr;

  // Regions and blocks.
  sBTRect componentRect[kComponentCount] = {};
  uint16_t tileInterval[2] = {};  ///< First, second.
  uint16_t thumbnailFactor[2] = {};
  uint16_t localHistBlock[2] = {};
  uint16_t lscInterval[2] = {};
  uint32_t lscOffset = 0;   ///< x | y << 16.
  uint32_t lscSpacing = 0;  ///< x | y << 16.
  sCFEStatFPNSConfig fpnsConfig{};
  uint32_t blcGainReciprocal[4] = {};
  uint32_t blackLevel0[4] = {};
  uint32_t blackLevel1[4] = {};
  int16_t baseCCM[9] = {};
  int16_t baseCSC2[9] = {};
  int16_t lumaWeights[3] = {};
  int16_t afHorzCoef[16] = {};
  uint16_t cropScaleValue[2] = {};
  sBTRect cropScaleWindow{};
  uint8_t cropScaleSet = 0;
  uint8_t decimation[2] = {};  ///< Requested, horizontal and vertical.
  uint8_t decimationChanged[2] = {};
  uint8_t preScaleChanged[2] = {};
  uint8_t rawAvgMode = 0;
  std::byte pdpSensor[48] = {};
  uint8_t localHistMeta = 0;
  sCFEStatsOutConfig outConfig{};
  int32_t rawOutSource = 7;
  int32_t rawOutDestination = 0;
  uint32_t* histCaptureTarget = nullptr;
  uint8_t histCaptureRequest = 0;
};
