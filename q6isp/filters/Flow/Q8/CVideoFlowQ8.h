// The Q8 generation's flow, "VFlow" and "SFlow" of the graph: one class over one file a concern.
// Construction and the command handlers (CVideoFlowQ8.cpp, flow_commands_q8.cpp), the job record of
// each arriving frame and its preparation into up to three engine runs (job_preparation.cpp), the
// per-block DMA set-ups (dma_*.cpp), and completion with the outputs (job_completion.cpp,
// frame_outputs.cpp). Every member runs on the flow's task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/Flow/CFlowBase.h"

class CBufferPool;
class CISPLogicalDMAManagerQ8;
class CISPLogicalDMAQ8;
struct sFlowAlgDataRecord;

/// One DMA manager of a channel: taken from the engine client's pool at set-up, returned at exit.
struct sFlowDmaManager {
  static constexpr size_t kBlocks = 14;
  CISPLogicalDMAManagerQ8* manager;
  void* cell;                             ///< The engine client's slot-pool item.
  uint32_t index;                         ///< In the engine client's pool.
  std::array<uint32_t, kBlocks> enables;  ///< Per block, the enable word last programmed.
};

/// Blocks of `dmaEnInfo`.
namespace flow_block {
inline constexpr size_t kSensorInput = 0, kRscl = 1, kStats = 2, kBayer = 3, kRsm = 4, kNoi = 5,
                        kClr = 6, kBes = 7, kPyramid = 8, kVision = 9, kBlock10 = 10, kHueMap = 11,
                        kBlock12 = 12, kFusion = 13, kCount = 14;
}  // namespace flow_block

/// A persistent table with its parameter words, as the job keeps it.
using sFlowPersistentTable = sFlowBasePersistentTables::Table;

/// `CVideoFlowQ8::sIspPipelineInfoQ8`: one job, from the flow's job-record pool.
struct sIspPipelineInfoQ8 {
  static constexpr size_t kRuns = 3;
  static constexpr size_t kGroupRecords = 3;

  /// The job's output buffers.
  struct Outputs {
    CBuffer* stream0;
    CBuffer* stream1;
    CBuffer* clr;    ///< Colour-processor output.
    CBuffer* bayer;  ///< Bayer-processor output.
    CBuffer* rscl0;
    CBuffer* rscl1;
    CBuffer* stats0;
    CBuffer* stats1;
    CBuffer* rsclPool0;  ///< Pool-10 buffers of the raw scaler's two paths.
    CBuffer* rsclPool1;
    CBuffer* rawSide;  ///< Pool-18 raw side output of the Bayer processor.
    CBuffer* rsm;
    CBuffer* msnr;
    CBuffer* clrSide[2];  ///< Pool-8 side buffers of the colour processor.
    CBuffer* tile;        ///< Pool-27 colour output of the tile path.
    CBuffer* vision[3];   ///< Vision-pipe outputs.
    CBuffer* pyramidLuma;
    CBuffer* pyramidChroma;
    CBuffer* pyramidCopy;
    CBuffer* hueMap;
  };

  uint32_t pplMode;
  uint32_t dataSrc;
  sBuff* frame;  ///< The inFrameQ entry, once dequeued.
  sFlowBaseInputConfig input;
  std::array<std::array<sFlowBaseOutStrmConfig, kGroupRecords>, kFlowOutGroups> groups;
  uint32_t jobId;
  uint32_t seqNum;
  uint16_t requestSlot;
  uint8_t passId;
  uint8_t stepId;
  uint8_t outSel;
  uint8_t allRunsDone;
  uint32_t mpMode;
  uint32_t msMode;
  uint8_t last;
  sFlowSyncRecord* syncRecord;
  // The temporal filter's history for this job.
  uint8_t ctfEnable[2];
  uint8_t ctfReset;
  uint32_t ctfSize;
  uint32_t ctfDmaFormat;
  uint32_t ctfPackType;
  CBuffer* ctfRead;
  CBuffer* ctfWrite;
  uint32_t dstEn;
  sMsMbnrM$ConfigInfo mbnr;
  sFlowBasePyramidConfig pyramid;
  uint16_t tileGdcFlags;
  std::array<sFlowDmaManager*, kRuns> managers;
  std::array<uint32_t, kRuns> runSources;
  std::array<uint32_t, kRuns> runJobWords;
  std::array<uint8_t, kRuns> heldBack;
  uint8_t runsDone;
  uint8_t runCount;
  std::array<uint32_t, flow_block::kCount> dmaEnInfo;
  std::array<sFlowPersistentTable, sFlowBasePersistentTables::kTables> persistent;
  uint8_t persistentTrailing;
  std::array<sFlowBaseStatsBufferInfo, 2> stats;
  sFlowBaseVisProcDmaDstConfigInfo visProc;
  sFlowBaseHueMapDmaDstConfigInfo hueMap;
  Outputs out;
  uint8_t companionDropped;
  uint8_t vioExponent;
  uint16_t pyramidWidth;
  uint16_t pyramidHeight;
  uint16_t tileGdcParams[2];
  sFlowBaseStripConfigInfo strip;
};

class CVideoFlowQ8 : public CFlowBase {
 public:
  using sIspPipelineInfoQ8 = ::sIspPipelineInfoQ8;
  static constexpr size_t kStackSize = 9216;
  static constexpr size_t kDmaManagers = 7;
  static constexpr size_t kStatsHolders = 2;

  /// `CVideoFlowQ8::sChannelInfoQ8`: the base record and what the command handlers fill.
  struct sChannelInfoQ8 : sChannelInfoBase {
    uint16_t currentSlot;
    CBuffer* carriedBayer;
    sMsMbnrM$ConfigInfo mbnr;
    sFlowBasePyramidConfig pyramid;
    uint16_t vioFactor;
    uint8_t vioExponent;
    uint16_t pyramidWidth;
    uint16_t pyramidHeight;
    sIspPipelineInfoQ8* step1Job;  ///< Remembered in multi-step modes 3 and 5.
    std::array<std::array<sFlowBaseOutStrmConfig, 2>, kFlowOutGroups> groups;
    /// The third back-end scaler stream of a three-record command 11.
    sFlowBaseOutStrmConfig thirdScalerStream;
    std::array<uint32_t, flow_block::kCount> dmaEnInfo;
    uint8_t ctfEnable[2];
    uint8_t ctfReset;
    uint32_t ctfSize;
    uint32_t ctfDmaFormat;
    uint32_t ctfPackType;
    std::array<CBuffer*, 2> ctfHistory;  ///< [0] is read by the next job, [1] written.
    std::array<sFlowPersistentTable, sFlowBasePersistentTables::kTables> persistent;
    uint8_t persistentTrailing;
    std::array<sFlowBaseStatsBufferInfo*, kStatsHolders> statsHolders;
    sFlowBaseVisProcDmaDstConfigInfo visProc;
    sFlowBaseHueMapDmaDstConfigInfo hueMap;
    std::array<uint32_t, kFlowFrameCompanionGroups> frameCompanion;
    sFlowBaseStripConfigInfo strip;
    std::array<sFlowDmaManager, kDmaManagers> dmaManagers;
    size_t dmaManagersTaken;
    uint64_t lastOutputTime;  ///< For the cadence of the timing log.
  };

  CVideoFlowQ8(const char* name, CObject* parent, int priority, size_t channels,
               size_t outChannels);
  ~CVideoFlowQ8() override;

  // The generation's setters of codes 0, 1, 4, 9, 26 and 27.
  int SetupFlow(const sFlowBaseSetupInfo& info, unsigned long ch) override;
  int StartFlow(const sFlowBaseStartInfo& info, unsigned long ch) override;
  int UpdateAlgData(const sFlowBaseAlgDataInfo& info, void* unused, uint32_t* answer,
                    unsigned long ch) override;
  int StatsBufferConfig(const sFlowBaseStatsBufferInfo& info, uint32_t index,
                        unsigned long ch) override;
  int SetVisProcDmaDstConfig(const sFlowBaseVisProcDmaDstConfigInfo& info,
                             unsigned long ch) override;
  int SetHueMapDmaDstConfig(const sFlowBaseHueMapDmaDstConfigInfo& info, unsigned long ch) override;
  int Info() const override;

  /// The channel's record; null for a channel out of range.
  const sChannelInfoQ8* ChannelQ8Get(size_t ch) const;
  /// Job records in use.
  size_t JobRecordsInUse() const;

 protected:
  /// The frame alone, for the graph's test images (see CFlowBase).
  CVideoFlowQ8(const char* name, CObject* parent, int priority, const Layout& layout);

  // Job preparation (job_preparation.cpp).
  sIspPipelineInfoQ8* GetPplInfo(const q6isp::wire::sFrameExtraInfo& info, size_t ch) override;
  int PrepareIspEngJob(size_t ch) override;
  // Completion and outputs (job_completion.cpp, frame_outputs.cpp).
  void ProcessIspEngJobDone(uint32_t jobWord) override;
  void DropFrame(sBuff* entry) override;
  void DumpHWRegisters(size_t ch, uint32_t offset, uint32_t count, uint16_t slot,
                       bool direct) override;
  void DumpHWLutTables(size_t, uint32_t, uint32_t, uint32_t) override {}
  int ExtraCmdProcessor(int code, void* arguments) override;
  // The command handlers (flow_commands_q8.cpp).
  void CmdSetupFlow(const sFlowSetupCommand& command) override;
  void CmdExitFlow(size_t ch) override;
  void CmdStartFlow(const sFlowStartCommand& command) override;
  void CmdStopFlow(size_t ch) override;
  void CmdUpdateAlgData(sFlowUpdateCommand& command) override;
  void CmdEnableDma(const sFlowEnableDmaCommand& command) override;
  void CmdStatsBufferConfig(const sFlowStatsBufferCommand& command) override;
  void CmdConfigOutStrm(const sFlowOutStreamCommand& command) override;
  void CmdConfigOutStreamSelect(const sFlowOutStreamSelectCommand& command) override;
  void CmdStartCTF(const sFlowStartCTFCommand& command) override;
  void CmdStopCTF(size_t ch, bool release) override;
  void CmdEnableOptionalPipeDst(size_t ch, uint32_t mask) override;
  void CmdSetVIODownScaleFactor(size_t ch, uint16_t factor) override;
  void CmdSetFrameCompanionM$Config(const sFlowFrameCompanionCommand& command) override;
  void CmdSetStripConfig(const sFlowStripCommand& command) override;

  sChannelInfoQ8& Q8(size_t ch) const;
  bool JobIsLast(const sIspPipelineInfoQ8& job) const override;
  void CurrentSlotSet(sChannelInfoBase& channel, uint16_t slot) override;
  void CmdSetMsMBNRConfig(size_t ch, const sMsMbnrM$ConfigInfo& config) override;
  void CmdSetPyramidConfig(size_t ch, const sFlowBasePyramidConfig& config) override;

 private:
  // Set-up and exit (flow_commands_q8.cpp).
  uint32_t DstEnWithScalerRule(const sChannelInfoQ8& channel, uint32_t dstEn) const;
  void SetupPipelineMode(sChannelInfoQ8& channel, size_t ch);
  void RegisterEngineInterrupts(sChannelInfoQ8& channel, bool withCallback);
  bool TakeDmaManagers(sChannelInfoQ8& channel);
  void ReturnDmaManagers(sChannelInfoQ8& channel);
  void DrainPendingRuns(sChannelInfoQ8& channel);
  void ReleasePersistent(sChannelInfoQ8& channel);
  void StorePersistent(sChannelInfoQ8& channel, const sFlowBasePersistentTables& tables);

  // Job preparation (job_preparation.cpp).
  void CopyChannelIntoJob(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void TakeCtfHistory(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void DeriveDmaEnables(const sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) const;
  /// One frame of the channel; true when another may follow, else `result` says why not.
  bool PrepareOne(sChannelInfoQ8& channel, int& result);
  int TakeScalerOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, const sBuff& entry,
                        bool& bypass);
  int TakeSideOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, bool& rsclMissing);
  /// Gives back the output buffers the job took.
  static void ReleaseOutputs(sIspPipelineInfoQ8& job);
  /// Whether the direct path's stream-0 buffer holds the job's whole input.
  static bool DirectCopyFits(const sIspPipelineInfoQ8& job);
  void ProgramDmas(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void StartRuns(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, const sBuff& entry);
  void DeferRun(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job, size_t run);
  void StartDeferred(sChannelInfoQ8& channel, const sFlowDeferredJob& run, bool grouped);
  void AttachSyncBuffers(sIspPipelineInfoQ8& job, CBuffer* image, CBuffer* meta, CBuffer* second,
                         CBuffer* vision);
  CBuffer* TakeBuffer(size_t ch, size_t slot) const;
  bool SlotHasFree(size_t ch, size_t slot) const;
  bool SlotBound(size_t ch, size_t slot) const;

  // The block set-ups (dma_*.cpp).
  void PrepareDmaRaw2Yuv(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaYuv2Yuv(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaYuvReplay(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaDirect(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaSif2BesBitPerfect(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaHueMap(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaStats(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaRsclProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaBayerProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaRsmProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaMsProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaFuseProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaNoiProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaClrProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaBesProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaAuxPyrProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PrepareDmaVisProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  /// The current run's manager; its cached word for `block` compared with the job's, the
  /// destinations' DMAs disabled on a change.
  CISPLogicalDMAManagerQ8* BlockManager(sIspPipelineInfoQ8& job, size_t block,
                                        std::span<const eDataDestination> destinations);
  /// Adds a run of `source` with the next job word on a further DMA manager.
  bool AddRun(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, uint32_t source);
  void Register(const sIspPipelineInfoQ8& job, uint32_t source, eDataDestination destination);

  // Completion and outputs.
  sIspPipelineInfoQ8* FindJob(sChannelInfoQ8& channel, uint32_t jobWord, size_t& position);
  void CompleteHead(sChannelInfoQ8& channel);
  void StartHeldBackAfterCompletion(sChannelInfoQ8& channel);
  void FinishJob(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void OutputFrame(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void OutputAlgData(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void OutputFDPyr(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void PostFrameOutput(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job);
  void PostSideOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job);
  void FreePplResource(sIspPipelineInfoQ8& job, sChannelInfoQ8& channel);
  void FreeSecondQueueJobs(sChannelInfoQ8& channel, uint32_t seqNum);
  void DropCompanion(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job, uint8_t step);
  bool PostCarrier(sChannelInfoQ8& channel, const sIspPipelineInfoQ8* job,
                   const sFlowAlgDataRecord& record);
  sFlowAlgDataRecord AlgDataRecordOf(const sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job,
                                     uint32_t frameNumber, bool dropped) const;
  void PostDropped(sChannelInfoQ8& channel, const sBuff& entry);
  /// The pass and step of a frame as its job record takes them; whether they are its frame's last.
  uint8_t PassOf(const q6isp::wire::sFrameExtraInfo& info) const;
  bool IsLastOf(const sChannelInfoQ8& channel, uint8_t passId, uint8_t stepId) const;
  void InfoChannel(size_t ch) const;
  void ReturnDeferredRuns(sChannelInfoQ8& channel);

  CPool* jobPool_ = nullptr;
};
