// The frame-history filter "Chronel". Every streamed frame of a camera channel passes through it
// on its way from the capture filter to algorithm control: it keeps the channel's most recent
// frames for zero-lag and bracketed capture (the best recent one when the history is one deep),
// forwards each live frame with the one that fell out of the history, counts frames lost on the
// way, passes the tone-mapping and tone-curve buffers through, and sends captured frames out as
// still passes. One class over one file a concern: life and descriptor (CChronel.cpp), the
// pins (chronel_inputs.cpp), storing and the best frame (chronel_store.cpp), the live output
// (chronel_live.cpp), commands (chronel_commands.cpp), capture selection (chronel_capture.cpp),
// still passes (chronel_still.cpp), host metadata (chronel_host_metadata.cpp), general
// processing and the setting cache (chronel_general.cpp).
//
// Invariants: everything below runs on the filter's task; the setters post their command and wait
// for it. A stored entry holds one reference of each buffer in its slots, and every post retains
// what it sends. `depth` of all channels together never exceeds the shared entry pool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Chronel/chronel_records.h"
#include "q6isp/wire/output_commands.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

class CBuffer;
namespace fsm {
class Machine;
}
namespace q6isp {
struct sMetaData;
}

class CChronel;

/// One channel of the frame history. Reset values are those of `ParamReset`.
struct ChChronelDescr {
  CChronel* owner = nullptr;
  uint64_t channel = 0;
  CMsgQueue* frameQueue = nullptr;  ///< The stored frames, oldest first.
  uint32_t bankToggle = 1;
  eBankOpMode bankOpMode = 0;
  uint64_t depth = 0;  ///< 0 keeps nothing, 1 the best recent frame, more the latest frames.
  uint64_t hostMetaPool = 0, metaPool = 0, hueMapPool = 0;
  uint8_t attachEvicted = 0;
  uint32_t settingId = 0;
  /// Index 1 the latest tone-mapping buffer, index 2 the latest tone-curve buffer.
  std::array<CBuffer*, 4> settingBuffers{};
  CMsgQueue* settingCache = nullptr;
  eChronelCaptureMode captureMode = eChronelCaptureMode::kSingle;
  eChronelCaptureMode requestedCaptureMode = eChronelCaptureMode::kSingle;
  uint8_t passPause = 0, passCount = 1, passIndex = 0, passAbort = 0;
  sFrameDescriptor* passFrame = nullptr;
  fsm::Machine* multiPassFsm = nullptr;
  uint32_t windowDrops = 0, frameDropped = 0, exemptFrames = 0;
  uint8_t storedFlag = 0, secondPassEnable = 1, keepInQueue = 0;
  eChronelSelection selectionType = eChronelSelection::kOldest;
  uint8_t suspended = 0, suspendRequest = 0;
  uint32_t captureTag = 0;
  CBuffer* capturedLtm = nullptr;
  CBuffer* capturedMeta = nullptr;
  CBuffer* hueMap = nullptr;
  uint8_t enqueueAll = 0, sysFlag = 0, ltmLocked = 0, bracketIndex = 0;
  uint8_t requestedIndex = 255;  ///< 255: none.
  eChronelSlaveCamProcMode slaveProcMode = 0;
  uint32_t historyState = 1;
  sCIspBracketingTuningInfo bracketingTuning{};
  uint32_t hostMetaMode = 0;
  uint8_t pdeEnable = 0;
};

class CChronel : public CMultiFilter {
 public:
  static constexpr size_t kChannels = 6, kInputPins = 6, kOutputPins = 8, kPoolPins = 3;
  static constexpr size_t kSettingEntries = 12, kSessions = 10;
  /// Bytes. The task used 4,592 on arm64 with board 172's channels streaming, more than 2,048.
  static constexpr size_t kTaskStack = 6144;

  /// Builds the filter with `maxDepth` entries shared by all channels, and spawns its task.
  CChronel(const char* name, CObject* parent, int priority, unsigned maxDepth);
  ~CChronel() override;

  // ---- cc-xh: the setters of the numbered commands (chronel_commands.cpp). Each posts its
  // command, waits without limit and answers the handler's status (0 once acknowledged).
  virtual int Reset(size_t ch);                                                      // 0
  virtual int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value);  // 1
  /// Reads one of the frame history's properties into `value`; an unknown id leaves it.
  virtual int PropertyRead(unsigned long ch, unsigned int id, unsigned int* value);  // 2
  virtual int RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode);             // 3
  /// Drops the stored frames; `depth` frames are kept from then on, replaced by `scheme`.
  int DepthSet(unsigned long ch, uint16_t depth, uint16_t scheme);  // 4
  /// Answers the request's result word: 0 done, 1 refused or nothing to capture.
  virtual int SnapShot(unsigned long ch, sChronelSnapShot* record);              // 5
  virtual int GeneralProcessSessionStart(unsigned int type, uint16_t* session);  // 6
  virtual int GeneralProcessSessionStop(uint16_t session, uint16_t* out);        // 7
  virtual int FlushCapturedFrames(unsigned long ch);                             // 8
  virtual int CaptureConfig(unsigned long ch, unsigned int mode);                // 9
  virtual int FlushMasterSlaveSyncFrames(unsigned long ch);                      // 10
  /// No channel: the mask of channels that the master/slave synchronisation covers.
  int MSControlEnable(unsigned int mask);                // 11
  int SuspendQueue(unsigned long ch, uint16_t suspend);  // 12
  /// Both values are written only when the command was acknowledged.
  int PTSRangeGet(unsigned long ch, unsigned long long* oldest, unsigned long long* newest);  // 13
  virtual int LockLTM(unsigned long ch, bool lock);                                           // 14
  virtual int CmdReleaseInternalBuffers(unsigned long ch);                                    // 15
  virtual int SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode);               // 16
  /// The record must stay valid until the filter has copied it, which it has on return.
  int BracketingTuningSet(unsigned long ch, const sCIspBracketingTuningInfo* tuning);  // 17
  virtual int PDEEnable(unsigned long ch, bool enable, bool flag);                     // 18
  int EnqueueFrameEnable(unsigned long ch, bool enable, bool second);                  // 19
  virtual int MultiCamSessionsCreate(unsigned int active, unsigned int count,
                                     const uint32_t* sessionMasks,
                                     const uint8_t* channelSessions);  // 20

  int Info() const override;

  // ---- cc-xh: read-only views for the channel's owner and its tests.
  const ChChronelDescr& DescriptorGet(size_t ch) const { return descr_[ch]; }
  size_t StoredCountGet(size_t ch) const { return descr_[ch].frameQueue->CountGet(); }
  size_t FreeEntriesGet() const { return entryPool_ != nullptr ? entryPool_->AvailableGet() : 0; }

 protected:
  /// A stand-in of the filter for a test image: the pins only, no pools, no queues and no task.
  /// The stand-in answers every slot itself.
  CChronel(const char* name, CObject* parent, int priority, const Layout& layout);
  /// For a form that adds members of its own and spawns the task itself once they are built.
  struct SpawnLater {};
  CChronel(const char* name, CObject* parent, int priority, unsigned maxDepth, SpawnLater);

  // ---- cc-xh: life (CChronel.cpp)
  void Stopped() override;
  void ChannelStarted(size_t ch) override;
  void ChannelStopped(size_t ch) override;
  /// Writes one channel's reset values; queues, state machine and pools stay.
  virtual void ParamReset(size_t ch);
  /// Prints the synchronisation state; nothing in this form.
  virtual void CurrXHSyncInfo() {}

  // ---- cc-xh: the pins (chronel_inputs.cpp)
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void StreamedFrame(ChChronelDescr& d, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  void SettingBuffer(ChChronelDescr& d, size_t pin, std::span<CBuffer*> buffers,
                     std::span<std::byte> extra);
  void ProcessedFrame(ChChronelDescr& d, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  void DepthEngineFrame(ChChronelDescr& d, std::span<CBuffer*> buffers);
  /// Renews the channel's hue map for a frame whose record asks for one.
  void RenewHueMap(ChChronelDescr& d, const q6isp::sMetaData& record,
                   std::span<CBuffer* const> buffers);

  // ---- cc-xh: storing and the best frame (chronel_store.cpp)
  struct Evicted {
    CBuffer* image = nullptr;
    CBuffer* hostMetaData = nullptr;
    void Set(CBuffer* newImage, CBuffer* newHostMetaData);
    void Release();
  };
  /// Builds an entry of the frame and stores it; `entry` receives an entry that is not stored.
  bool PutFrameInChronel(ChChronelDescr& d, size_t input, std::span<CBuffer* const> buffers,
                         std::span<const std::byte> extra, Evicted& evicted,
                         sFrameDescriptor** entry, bool forceFifo, bool store);
  /// The index of the best candidate (oldest first), -1 when there is none.
  int PickBestChronelFrame(const ChChronelDescr& d, std::span<sFrameDescriptor* const> candidates);
  void ReleaseOneFrame(sFrameDescriptor* entry);
  void FlushChronel(ChChronelDescr& d);
  void ResetCaptureParams(ChChronelDescr& d);
  void ReleaseInternalBuffers(ChChronelDescr& d);
  sFrameDescriptor* NewEntry(size_t input, std::span<CBuffer* const> slots,
                             std::span<const std::byte> extra);
  /// Fills a stored frame's slot 2 with the filter's own host-metadata copy.
  void CopyHostMetaData(ChChronelDescr& d, std::span<CBuffer* const> buffers,
                        sFrameDescriptor& entry);

  // ---- cc-xh: the live output (chronel_live.cpp)
  void OutputPreviewFrame(ChChronelDescr& d, std::span<CBuffer*> buffers,
                          std::span<const std::byte> extra, const Evicted& evicted,
                          size_t outputChannel);
  void CountDrop(ChChronelDescr& d, uint32_t frameNumber);

  // ---- cc-xh: commands (chronel_commands.cpp)
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  /// 0, or 1 when the depth is refused.
  int CmdDepthSet(ChChronelDescr& d, uint16_t depth, uint16_t scheme);
  int CmdPropertyWrite(ChChronelDescr& d, uint32_t id, uint32_t value);
  int CmdPropertyRead(const ChChronelDescr& d, uint32_t id, uint32_t* value) const;
  void CmdSuspendQueue(ChChronelDescr& d, uint16_t suspend);
  void CmdBracketingTuningSet(ChChronelDescr& d, const sCIspBracketingTuningInfo* tuning);
  void CmdPTSRangeGet(const ChChronelDescr& d, sChronelCmdPTSRangeGet& command) const;
  /// The channel that a command's channel word names; null past the last channel.
  ChChronelDescr* DescrOf(uint64_t channelWord);
  /// Entries of the shared pool that other channels' depths do not claim.
  uint64_t DepthRoomFor(const ChChronelDescr& d) const;

  // ---- cc-xh: capture selection (chronel_capture.cpp)
  virtual int CmdSnapShot(ChChronelDescr& d, sChronelSnapShot& request);
  int PickChronelFrame(const ChChronelDescr& d, uint64_t time);
  virtual void FramesProcess(ChChronelDescr& d, int selected, int hold, int count,
                             eAEBracketingMode mode, eCIspCaptureFrameType type);
  void MarkCaptured(ChChronelDescr& d, sFrameDescriptor& frame, int index, int hold,
                    eAEBracketingMode mode, eCIspCaptureFrameType type);
  int IndexedRequest(ChChronelDescr& d, const sChronelSnapShot& request);
  int SelectionRequest(ChChronelDescr& d, const sChronelSnapShot& request);
  void EndRequest(ChChronelDescr& d);

  // ---- cc-xh: still passes (chronel_still.cpp)
  int CaptureProcess(ChChronelDescr& d, sFrameDescriptor* frame, eCIspCaptureFrameType type,
                     size_t outputChannel);
  int Output(ChChronelDescr& d, sFrameDescriptor* frame, sMultiPassProcessing* word,
             eCIspCaptureFrameType type, size_t outputChannel);
  void SetMultiPassPerBracket(ChChronelDescr& d, q6isp::sMetaData& record,
                              sMultiPassProcessing* word);
  void UpdateCaptureMode(ChChronelDescr& d);
  void CmdCaptureConfig(ChChronelDescr& d, uint32_t mode);
  int FSMChMultiPassInit(ChChronelDescr& d);
  int FSMChMultiPassOutput(ChChronelDescr& d);
  bool MultiPassIdle(const ChChronelDescr& d) const;
  bool InQueue(const ChChronelDescr& d, const sFrameDescriptor* frame) const;
  /// The still-capture channel mask of the multi-camera form and its copy for the messages.
  uint32_t stillMask = 0, stillMaskCopy = 0;

  // ---- cc-xh: host metadata (chronel_host_metadata.cpp)
  void FillHostMetaData(const q6isp::sMetaData& record, CBuffer* buffer);
  void GenerateHostMetaData(const q6isp::sMetaData& record, CBuffer* destination, CBuffer* source,
                            const ChChronelDescr& d, bool fresh);
  /// Generates a still pass's own host metadata into a fresh pool buffer; null when none.
  CBuffer* PassHostMetaData(ChChronelDescr& d, q6isp::sMetaData& record, CBuffer* source);

  // ---- cc-xh: general processing and the setting cache (chronel_general.cpp)
  int CacheSetting(ChChronelDescr& d, uint32_t frameNumber);
  void ClearCachedSetting(ChChronelDescr& d);
  void GeneralProcessing(ChChronelDescr& d, std::span<CBuffer*> buffers);
  void GenerateMetaData(ChChronelDescr& d, CBuffer* second, CBuffer* request, CBuffer* metaData);
  int CmdSessionStart(sChronelCmdSessionStart& command);
  int CmdSessionStop(sChronelCmdSessionStop& command);

  // ---- cc-xh: shared helpers
  CPipe* Port(size_t ch, size_t port) const { return OutputGet(ch, 0, port); }
  /// Posts a buffer message on a port; false when it is unbound or full (or, waiting, never).
  bool PostBuffers(size_t ch, size_t port, std::span<CBuffer* const> buffers,
                   std::span<const std::byte> extra, bool wait = false);

  std::array<ChChronelDescr, kChannels> descr_{};
  CPool* entryPool_ = nullptr;
  CPool* settingPool_ = nullptr;
  unsigned maxDepth_ = 0;
  uint64_t sequence_ = 0;
  struct Session {
    eGeneralProcessingType type = eGeneralProcessingType::kFrame;
    uint8_t active = 0;
  };
  std::array<Session, kSessions> sessions_{};
  /// True for the test images' stand-ins, which build none of the above.
  bool standIn_ = false;

 private:
  friend struct ChronelFsm;
  void BuildChannels();
};
