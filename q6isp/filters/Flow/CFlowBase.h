// The flows' common base: the filter frame of the video and still flows (3 inputs, 7 outputs and
// 28 pool slots a channel), the per-channel record and its state machine, the command set with its
// public setters, the intake of frames with the frame queue and its drop policy, the readiness test
// that gates job preparation, the loop-back that brings the engine's completions onto the flow's
// task, the properties, and the sync output (flow_sync.cpp). The generation (CVideoFlowQ8)
// prepares, programs and completes the jobs.
//
// Everything but the setters and IspEngineCallback runs on the flow's task. The setters run on the
// caller's task, one at a time under the command lock, and wait for the acknowledgement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/filters/Flow/flow_records.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

class CBuffer;
class CIspEngineClientQ8;
class CList;
struct sIspPipelineInfoQ8;
struct sMsMbnrM$ConfigInfo;
namespace fsm {
class Machine;
}

/// `sFlowInFrameRecord`: what the intake notes of a frame beside its buffers.
struct sFlowInFrameRecord {
  /// Bits of `flags`.
  static constexpr base::Bit kKind2{0};             ///< Main output from pool slot 2.
  static constexpr base::Bit kNoRawOutput{1};       ///< The raw frame stays out of the output.
  static constexpr base::Bit kWaitForSlot21{2};     ///< Prepared only with a free slot-21 buffer.
  static constexpr base::Bit kHoldWhilePending{3};  ///< Runs held back while another is pending.

  uint32_t frameNumber;  ///< Word 0 of the `sFrameExtraInfo`.
  uint32_t word1;        ///< Word 1 of the `sFrameExtraInfo`: width low, height high.
  uint8_t flags;
  uint8_t pad9[7];
  sIspPipelineInfoQ8* job;  ///< Built for the frame by GetPplInfo; null when none could be.
};
static_assert(sizeof(sFlowInFrameRecord) == 24 && offsetof(sFlowInFrameRecord, job) == 16);

/// `sBuff`: an entry of a channel's inFrameQ, from the flow's in-frame pool.
struct sBuff {
  static constexpr size_t kBuffers = 14;
  /// Buffers by position in the input message.
  static constexpr size_t kRaw = 0, kMetaData = 1, kDestination = 3;

  uint32_t sourcePipe;
  uint32_t count;
  CBuffer* buffers[kBuffers];
  sFlowInFrameRecord record;
  q6isp::wire::sFrameExtraInfo info;  ///< The frame's record as it came.
};
static_assert(sizeof(sBuff) == 184 && offsetof(sBuff, record) == 120 &&
              offsetof(sBuff, info) == 144);

/// `sFlowDeferredJob`: an engine run held back in a channel's ispJobQ.
struct sFlowDeferredJob {
  uint32_t requestSlot;
  uint32_t dmaManagerIndex;
  uint32_t jobWord;
  uint32_t dataSource;
  uint32_t groupSource;  ///< 0x24 when the job has more than one run, else the run's own source.
  uint8_t lastOfJob;
  uint8_t heldBack;
  uint8_t pad22[2];
};
static_assert(sizeof(sFlowDeferredJob) == 24 && offsetof(sFlowDeferredJob, lastOfJob) == 20);

class CFlowBase;

/// `sFlowSyncRecord`: one frame of a synchronised group on its way to output 2.
struct sFlowSyncRecord {
  static constexpr size_t kBuffers = 4;
  enum State : uint32_t { kNew = 0, kCollecting = 1, kDropped = 2, kComplete = 3, kReleased = 4 };

  CFlowBase* flow;
  uint32_t channel;
  uint32_t state;
  uint32_t count;      ///< Buffers attached.
  uint32_t syncIndex;  ///< 0 or 1: a record with index 0 and the next with index 1 are a pair.
  CBuffer* buffers[kBuffers];
  q6isp::wire::sFrameExtraInfo info;
};
static_assert(sizeof(sFlowSyncRecord) == 96 && offsetof(sFlowSyncRecord, buffers) == 24 &&
              offsetof(sFlowSyncRecord, info) == 56);

class CFlowBase : public CMultiFilter {
 public:
  static constexpr size_t kInputsPerChannel = 3, kOutputsPerChannel = 7, kPoolsPerChannel = 28;
  /// Inputs of a channel.
  static constexpr size_t kFrameInput = 0, kJobDoneInput = 1, kSyncInput = 2;
  static constexpr size_t kInFrameDepth = 8;  ///< inFrameQ, ispJobQ and the job queues.
  static constexpr size_t kPoolRecordsPerChannel = 8;
  static constexpr size_t kSyncQueuePerChannel = 12;
  static constexpr uint32_t kDefaultFrameRate = 30;
  /// Category debug levels.
  static constexpr uint32_t kCategoryKept = 0x100, kCategoryCommand = 0x200, kCategoryDma = 0x400,
                            kCategoryDrop = 0x800;

  /// `CFlowBase::sChannelInfoBase`, the per-channel record; the generation's record begins with it.
  struct sChannelInfoBase {
    uint32_t pplMode;
    uint32_t channel;
    CIspEngineClientQ8* engineClient;
    uint32_t dataSrc;  ///< kFlowNoDataSource when none.
    uint32_t interruptSources[2];
    uint32_t interruptHandles[2];
    sFlowBaseInputConfig input;
    uint32_t mpMode;
    uint32_t msMode;
    uint32_t dstEn;
    uint8_t outStrmCount;
    std::array<uint8_t, kFlowPasses> outSel;
    std::array<uint32_t, 4> reserved;
    uint32_t seqNum;
    uint32_t frameDropped;
    uint32_t recentDrops;
    uint32_t pyramidDrops;
    uint32_t frameRate;
    uint32_t jobPendingCnt;
    uint32_t jobDoneCnt;
    std::array<uint16_t, kFlowPasses> requestSlots;
    std::array<uint8_t, kFlowMultiPassModes> maxP;
    std::array<uint8_t, kFlowMultiStepModes> stepCounts;
    fsm::Machine* fsm;
    CMsgQueue* inFrameQ;
    CFifo* ispJobQ;
    CFifo* pplInfoQ;
    CList* pplInfoQ2;  ///< Jobs of earlier steps kept for a later step.
    CFifo* dmaMgrQ;
    uint16_t completeFrameLimit;
    uint16_t queueThreshold;
    uint16_t oppMissed;
    uint8_t lastPrepareDropped;
    uint32_t framesQueuedComplete;  ///< Compared as u16.
    SEMA frameSemaphore;
    bool extraOutput;  ///< Property 0x2005.
    uint8_t tileGdcFlags[2];
  };

  /// Channel states.
  enum State : int { kIdle = 0, kStartedState = 1, kSetUp = 2, kRunning = 3, kStopping = 4 };
  /// Channel events.
  enum Event : int {
    kObjectStarted = 0,
    kObjectStopped = 1,
    kFlowSetUp = 2,
    kFlowStarted = 3,
    kStopRequested = 4,
    kFlowStopped = 5,
    kFlowExited = 6,
    kLastRunCompleted = 7,
    kStopTimeOut = 8,
  };

  ~CFlowBase() override;

  // The setters (codes in flow_code). Each waits for the flow's acknowledgement.
  int StopFlow(unsigned long ch);
  int ExitFlow(unsigned long ch);
  int UpdateInputConfig(const sFlowBaseInputConfig& input, unsigned long ch);
  int EnableDma(uint32_t block, uint32_t bit, bool enable, unsigned long ch);
  int ConfigOutStreamSelect(eFlowBaseOutStrmSelect group, uint32_t pass, unsigned long ch,
                            bool enable, bool toSink);
  int ConfigOutStream(eFlowBaseOutStrmSelect group, const sFlowBaseOutStrmConfig* streams,
                      uint32_t count, unsigned long ch);
  int EnableSyncOutput(bool enable, unsigned long ch);
  int ConfigureMultiPassMultiStep(uint32_t mpMode, uint32_t passes, uint32_t msMode, uint32_t steps,
                                  unsigned long ch);
  int SetMsMBNRM$Config(const sMsMbnrM$ConfigInfo& config, unsigned long ch);
  int SetPyramidConfig(const sFlowBasePyramidConfig& config, unsigned long ch);
  int EnableTileGDC(bool enable, bool second, unsigned long ch);
  int SetFrameCompanionM$Config(const sFrameCompanionM$ConfigInfo& config,
                                eFlowBaseFrameCompanionGroupID group, unsigned long ch);
  int SetStripConfig(const sFlowBaseStripConfigInfo& config, unsigned long ch);
  /// Sets the object's level and all four category levels; answers the old object level.
  int DbgLevelSet(int level) override;

  // The virtual operations, in slot order.
  virtual int SetupFlow(const sFlowBaseSetupInfo& info, unsigned long ch) = 0;
  virtual int StartFlow(const sFlowBaseStartInfo& info, unsigned long ch) = 0;
  virtual int UpdateAlgData(const sFlowBaseAlgDataInfo& info, void* unused, uint32_t* answer,
                            unsigned long ch) = 0;
  virtual int StartCTF(uint32_t dmaFormat, uint32_t packType, bool enable0, bool enable1,
                       uint16_t sizeLow, uint16_t sizeHigh, unsigned long ch);
  virtual int StopCTF(unsigned long ch, bool release);
  virtual int StatsBufferConfig(const sFlowBaseStatsBufferInfo& info, uint32_t index,
                                unsigned long ch) = 0;
  virtual int Reserved7() { return 0; }
  virtual int EnableBEIF(bool enable, unsigned long ch);
  virtual int EnableOptionalPipeDst(uint32_t mask, unsigned long ch);
  virtual int SetVisProcDmaDstConfig(const sFlowBaseVisProcDmaDstConfigInfo&, unsigned long) {
    return 0;
  }
  virtual int SetHueMapDmaDstConfig(const sFlowBaseHueMapDmaDstConfigInfo&, unsigned long) {
    return 0;
  }
  virtual int PropertyWrite(unsigned long ch, uint32_t id, uint32_t value);
  virtual void CheckSyncBufferQ();
  /// 0 prepared what it could, 2 dropped a frame, 3 waits for a free buffer.
  virtual int PrepareIspEngJob(size_t ch) = 0;
  virtual void ProcessIspEngJobDone(uint32_t jobWord) = 0;
  virtual void DropFrame(sBuff* entry) = 0;
  virtual void DumpHWRegisters(size_t ch, uint32_t offset, uint32_t count, uint16_t slot,
                               bool direct) = 0;
  virtual void DumpHWLutTables(size_t ch, uint32_t table, uint32_t offset, uint32_t count) = 0;
  virtual sIspPipelineInfoQ8* GetPplInfo(const q6isp::wire::sFrameExtraInfo& info, size_t ch) = 0;
  virtual int ExtraSignalProcessor(os::Semaphore semaphore);
  virtual int ExtraCmdProcessor(int code, void* arguments);
  // The command handlers, given the command's arguments (channel first).
  virtual void CmdSetupFlow(const sFlowSetupCommand& command) = 0;
  virtual void CmdExitFlow(size_t ch) = 0;
  virtual void CmdStartFlow(const sFlowStartCommand& command) = 0;
  virtual void CmdStopFlow(size_t ch) = 0;
  virtual void CmdUpdateAlgData(sFlowUpdateCommand& command) = 0;
  virtual void CmdEnableDma(const sFlowEnableDmaCommand& command) = 0;
  virtual void CmdStatsBufferConfig(const sFlowStatsBufferCommand& command) = 0;
  virtual void CmdConfigOutStrm(const sFlowOutStreamCommand& command) = 0;
  virtual void CmdConfigOutStreamSelect(const sFlowOutStreamSelectCommand& command) = 0;
  virtual void CmdStartCTF(const sFlowStartCTFCommand& command) = 0;
  virtual void CmdStopCTF(size_t ch, bool release) = 0;
  virtual void CmdEnableOptionalPipeDst(size_t ch, uint32_t mask);
  virtual void CmdEnableBEIF(size_t, bool) {}
  virtual void CmdSetVIODownScaleFactor(size_t ch, uint16_t factor);
  virtual void CmdSetFrameCompanionM$Config(const sFlowFrameCompanionCommand& command) = 0;
  virtual void CmdSetStripConfig(const sFlowStripCommand&) {}
  /// The generation's current request slot (command 5).
  virtual void CurrentSlotSet(sChannelInfoBase&, uint16_t) {}
  // Commands 19 and 20 keep their records in the generation's channel record.
  virtual void CmdSetMsMBNRConfig(size_t, const sMsMbnrM$ConfigInfo&) {}
  virtual void CmdSetPyramidConfig(size_t, const sFlowBasePyramidConfig&) {}
  /// Code 21. Virtual so that the graph's test images can record it.
  virtual void SetVIODownScaleFactor(unsigned int factor, unsigned long ch);

  /// The engine client's completion handler (status, source, request index, job word): posts
  /// command 7 for a job of this flow into input 1 of its channel; 1 for another flow's job word.
  static int IspEngineCallback(void* context, uint32_t status, eQeltInterruptSource source,
                               uint32_t index, uint32_t jobWord);
  /// The same loop-back for a job that needs no engine run.
  void SendIspEngJobDoneAck(uint32_t jobWord);
  bool IsReadyToPrepare(sChannelInfoBase& channel);
  bool ShouldOutputPreivewStrm(size_t ch, uint32_t frameNumber, uint32_t rate) const;

  uint32_t FlowIdGet() const { return flowId_; }
  int Info() const override;

  /// The class-wide count of flows: the first built gets flow id 0.
  static inline uint32_t msFlowCnt = 0;

 protected:
  /// The flow's task signals: its own wake-up semaphore first.
  static constexpr size_t kMaxSignals = 2;

  CFlowBase(const char* name, CObject* parent, int priority, size_t channels, size_t outChannels,
            size_t inputsPerChannel, size_t outputsPerChannel, size_t poolsPerChannel,
            size_t signals);
  /// The frame alone (pins, no records, task or pools), for a subclass that replaces the flow's
  /// processing: the graph's test images.
  CFlowBase(const char* name, CObject* parent, int priority, const Layout& layout);

  // The framework's hooks and processors.
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t ch) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  /// Holds the command lock around the post.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override;
  using CIOObject::Cmd;

  /// Sends `record` as command `code` and waits.
  template <typename T>
  int Post(int code, T& record) {
    return Call(code, record);
  }

  /// A channel record's state machine and queues; the generation allocates the record.
  void InitChannelInfoBase(sChannelInfoBase& channel, size_t ch);
  void UnInitChannelInfoBase(sChannelInfoBase& channel);
  void PostEvent(sChannelInfoBase& channel, Event event);
  int StateGet(const sChannelInfoBase& channel) const;
  /// Whether the job is the last pass and step of its frame.
  virtual bool JobIsLast(const sIspPipelineInfoQ8& job) const = 0;
  // inFrameQ's entries: the oldest but `index`, the oldest taken out, one back to its pool.
  sBuff* EntryAt(const sChannelInfoBase& channel, size_t index) const;
  sBuff* TakeEntry(sChannelInfoBase& channel);
  void ReturnEntry(sBuff* entry);
  /// Drops the oldest queued frame of the channel (DropFrame, entry back, flag set).
  void DropOldest(sChannelInfoBase& channel);
  /// Whether any channel has a job in ispJobQ or pplInfoQ, or a frame queued.
  bool AnyJobQueued() const;
  bool AnyFrameQueued() const;
  /// pplInfoQ and second pplInfoQ counts over all channels.
  size_t JobsInFlight() const;
  /// ispJobQ and pplInfoQ counts over all channels.
  size_t JobsQueuedEverywhere() const;
  sChannelInfoBase* ChannelInfoGet(size_t ch) const;
  void ChannelInfoSet(size_t ch, sChannelInfoBase* channel);
  os::Semaphore OwnSemaphore() const { return signals_[0]; }

  // The sync output (flow_sync.cpp).
  sFlowSyncRecord* GetSyncBuffer(const q6isp::wire::sFrameExtraInfo& info, size_t ch);
  void StopOutputSync(size_t ch);
  bool SyncOutputEnabled() const { return syncOutputEnabled_ != 0; }
  size_t SyncQueueSize() const;
  size_t SyncInputQueueSize() const;
  void ReleaseSyncBuffers(sFlowSyncRecord& record);

  CPool* DeferredJobPoolGet() const { return deferredJobPool_; }
  uint32_t DmaDebugLevel() const { return dmaLevel_; }
  uint32_t CommandDebugLevel() const { return commandLevel_; }
  uint16_t DropDebugLevel() const { return dropLevel_; }
  uint8_t StartedMask() const { return startedChannels_; }
  void StartedMaskSet(uint8_t mask) { startedChannels_ = mask; }
  uint64_t LastOutputChannel() const { return lastOutputChannel_; }
  void LastOutputChannelSet(uint64_t ch) { lastOutputChannel_ = ch; }
  size_t ChannelCount() const { return channelCount_; }

 private:
  void TakeFrame(sChannelInfoBase& channel, size_t input, std::span<CBuffer*> buffers,
                 std::span<std::byte> extra);
  void ReportDrops(sChannelInfoBase& channel, uint32_t frameNumber, std::span<CBuffer*> buffers);
  void PostJobDone(uint32_t jobWord);
  void TakeSyncInput(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  int RunCommand(int code, void* arguments, size_t length);
  void RunProperty(size_t ch, uint32_t id, uint32_t value);
  void PropertyDebugLevels(uint32_t value);
  void SendSyncRecord(sFlowSyncRecord& record);
  void ForwardSyncInputs();
  static void ReleaseEntryBuffers(sEntry& entry);
  void FlushSyncRecords(size_t ch, bool all);

  const size_t channelCount_;
  sChannelInfoBase** channels_ = nullptr;
  CPool* deferredJobPool_ = nullptr;
  CPool* inFramePool_ = nullptr;
  CPool* syncInputPool_ = nullptr;
  CPool* syncRecordPool_ = nullptr;
  CFifo* syncQueue_ = nullptr;
  CMsgQueue* syncInputQueue_ = nullptr;
  uint32_t syncIndex_ = 0;
  uint8_t syncSkip_ = 0;
  uint8_t syncOutputEnabled_ = 0;
  uint32_t flowId_ = 0;
  uint32_t keptLevel_ = 0;
  uint32_t commandLevel_ = 0;
  uint32_t dmaLevel_ = 0;
  uint16_t dropLevel_ = 0;
  uint8_t startedChannels_ = 0;
  uint64_t lastOutputChannel_ = 0;
  std::array<os::Semaphore, kMaxSignals> signals_{};
  size_t signalCount_ = 0;
  os::Mutex commandLock_ = 0;
  bool counted_ = false;  ///< Counted in msFlowCnt.
};
