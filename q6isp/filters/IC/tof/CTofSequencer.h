// The depth camera's frame sequencer. The host describes frames (complete register images for one
// of the sensor's four banks), offset frames (changes to a bank's current frame) and sequences of
// frame numbers that play in a loop; the sequencer keeps them in fixed pools, builds the sequences,
// writes each frame into its bank as the previous one completes, keeps the bank-context cycle, the
// laser and the frame timing (agile clocking, the internal frame sync) in step, and generates the
// built-in and compliance sequences.
//
// One sequencer a capture-filter class, statically allocated (~380 kB), serving the class's one
// depth camera: the classic and the core line never share one. Both lines run this one code; the
// differences are rows of `TofLineTraits`. One file a concern:
//   tof_sequencer.cpp    start-up, frames, offset frames, preloads, the lists, sequences, reset
//   tof_validate.cpp     frame durations and the blanking check of every frame
//   tof_playback.cpp     the hardware configuration, frame writes, bank images and contexts
//   tof_frame_done.cpp   the per-frame step, the metadata, the self-test report, temperatures
//   tof_agile.cpp        agile clocking: new tick counts for a new clock
//   tof_fsync.cpp        the internal frame sync and its timer
//   tof_builtin.cpp      the built-in sequences; tof_compliance.cpp the compliance mode
//
// Invariants: the new-frames and runtime-update lists are strictly ascending with unique frame
// numbers; a record is in exactly one of its pool's free list, a list, a chain or a preload slot;
// a record back in its pool is zero but for its kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/tof/CTofVbdCtrlLoop.h"
#include "q6isp/filters/IC/tof/tof_host.h"
#include "q6isp/filters/IC/tof/tof_lock.h"
#include "q6isp/wire/tof.h"
#include "q6isp/wire/tof_frames.h"

namespace q6isp::tof {

/// Which capture line a sequencer serves.
enum class eTofLine : uint8_t { kClassic, kCore };

/// Node kinds.
inline constexpr uint32_t kTofFullFrame = 1;
inline constexpr uint32_t kTofOffsetFrame = 2;
inline constexpr uint32_t kTofBanks = 4;

/// The head of every node.
struct sCIspTofFrameSeqHeader {
  sCIspTofFrameSeqHeader* next;
  uint32_t kind;
  uint32_t frameNumber;
  sCIspTofBankCommandParams params;
};

/// A full frame: the copy in the sensor's layout, the host's (as validation corrected it) and
/// its durations in seconds.
struct sCIspTofFrameSeqFrame {
  sCIspTofFrameSeqHeader header;
  union {
    sCIspTofFrameConfigHw current;
    sCIspTofFrameConfigES1 es1;
  } hw;
  sCIspTofFrameConfig host;
  float tpSeconds;
  float teSeconds;
};

/// An offset frame: what changes against the bank's current frame.
struct sCIspTofFrameSeqOffsetFrame {
  sCIspTofFrameSeqHeader header;
  uint32_t flags;  ///< tof_offset_flags.
  sCIspTofBankXyShiftParams shift;
  uint8_t bankBytes[2];
  union {
    sCIspTofGlobalConfig current;
    sCIspTofGlobalConfigES1 es1;
  } hwGlobal;
  sCIspTofGlobalConfig hostGlobal;
  /// Agile clocking's TE and TP for the sensor, byte-swapped; valid with flags bit 0.
  sCIspTofOffsetFrameInternal agile;
};

/// The compliance mode's timer list: the period until the next frame sync and the entry after.
struct sTofTimerEntry {
  const sTofTimerEntry* next;
  uint32_t periodMs;
};

/// The compliance block: reloaded from its template by every compliance command.
struct sTofComplianceBlock {
  sCIspTofFrameConfig frame;
  sCIspTofFrameSequences sequences;
  sCIspTofBankCommandParams params;
  sTofTimerEntry timers[2];
  const sTofTimerEntry* currentTimer;
  int32_t mode;  ///< -1: none.
  uint8_t oneShot;
  uint16_t oneShotLastFrame;
  uint32_t timerStartLatency;  ///< Time codes the last timer start took.
};

/// The differences between the two lines' copies.
struct TofLineTraits {
  uint8_t tbcCountdownLess;  ///< The countdown after a sequence set is TBC minus this.
  bool resetCopiesImages;    ///< Reset copies current/next from last-applied (else zeroes).
  bool agileRuntimeFrames;   ///< Runtime updates get the agile durations.
  bool stateTimeScale;       ///< Scales by the state's time scale (else 50/51 in double).
  double blankingMs[2];      ///< Minimum blanking of sub-frames 0 and 1 (and rep 0: [1]).
  bool logsFrameNumber;      ///< The validation log adds " FNUM=%u".
  bool statePllMultiplier;   ///< Durations use the state's PLL copy (else the sensor's).
  bool laserEnableMask;      ///< Banks can be exposed without the laser.
  bool dnlWhenIdle;          ///< The self-test report runs without a sequence (else after one).
  /// Each failing sub-frame lowers TE at once (else one correction with the smallest multiplier).
  bool correctsEachSubFrame;
};
inline constexpr TofLineTraits kTofCoreLine{
    .tbcCountdownLess = 0,
    .resetCopiesImages = true,
    .agileRuntimeFrames = true,
    .stateTimeScale = true,
    .blankingMs = {0.33, 0.4},
    .logsFrameNumber = true,
    .statePllMultiplier = true,
    .laserEnableMask = true,
    .dnlWhenIdle = true,
    .correctsEachSubFrame = true,
};
inline constexpr TofLineTraits kTofClassicLine{
    .tbcCountdownLess = 1,
    .resetCopiesImages = false,
    .agileRuntimeFrames = false,
    .stateTimeScale = false,
    .blankingMs = {0.33, 0.33},
    .logsFrameNumber = false,
    .statePllMultiplier = false,
    .laserEnableMask = false,
    .dnlWhenIdle = false,
    .correctsEachSubFrame = false,
};

/// The time-of-flight section of a frame's sensor metadata record.
struct sTofMetaSection {
  base::Le<uint32_t> valid;  ///< 5, or 0 when the frame did not match.
  sCIspTofFrameConfig bank;  ///< The completed frame's bank image (host order).
  uint8_t layout;
  uint8_t bankIndex;
  base::Le<uint16_t> pllMultiplier;
  base::Le<uint32_t> biasVoltage;  ///< f32 bits.
  base::Le<uint16_t> updateCounter;
};
static_assert(sizeof(sTofMetaSection) == 2062 && offsetof(sTofMetaSection, layout) == 2052 &&
              offsetof(sTofMetaSection, pllMultiplier) == 2054 &&
              offsetof(sTofMetaSection, updateCounter) == 2060);

/// What the sensor's metadata record says of the frame.
namespace tof_frame_meta {
inline constexpr size_t kFrameNumber = 4;  ///< u16.
inline constexpr size_t kTemperature = 8;  ///< u8 code.
inline constexpr size_t kRawBias = 12;     ///< u16.
inline constexpr size_t kSubFrameFlagA = 7;
inline constexpr size_t kSubFrameFlagB = 63127;
inline constexpr uint8_t kSubFrameBit = 0x80;
inline constexpr size_t kBytes = kSubFrameFlagB + 1;
}  // namespace tof_frame_meta

class CTofSequencer {
 public:
  static constexpr size_t kFrames = 16;
  static constexpr size_t kOffsetFrames = 730;
  static constexpr size_t kMaxSequences = sCIspTofFrameSequences::kMaxSequences;
  static constexpr float kDefaultTimeScale = 0.98039216F;  ///< 50/51.
  static constexpr uint32_t kDefaultFSyncRate = 30;

  explicit constexpr CTofSequencer(const TofLineTraits& traits) : traits_(traits) {}
  ~CTofSequencer();
  CTofSequencer(const CTofSequencer&) = delete;
  CTofSequencer& operator=(const CTofSequencer&) = delete;

  // Frames and sequences.
  uint32_t TofFrameSeqInit(TofHost& host, CTofVbdCtrlLoop& loop);
  uint32_t TofInitModuleNVM();
  uint32_t TofFrameSeqAddFrame(const sCIspTofBankCommandParams* params,
                               const sCIspTofFrameConfig* frame, uint32_t frameNumber, bool scale);
  uint32_t TofFrameSeqAddOffsetFrame(const sCIspTofBankCommandParams* params,
                                     const sCIspTofBankXyShiftParams* shift,
                                     const uint8_t* bankBytes, const sCIspTofGlobalConfig* global,
                                     uint32_t frameNumber, uint32_t flags);
  uint32_t TofPreloadFrame(const sCIspTofBankCommandParams* params,
                           const sCIspTofFrameConfig* frame, bool scale);
  uint32_t TofFrameSeqCreateSequence(const sCIspTofFrameSequences* sequences);
  void TofFrameSeqReset(bool all);
  void TofFrameSeqInsertSorted(sCIspTofFrameSeqHeader** list, sCIspTofFrameSeqHeader* node);
  sCIspTofFrameSeqHeader* TofFrameSeqExtractSequence(sCIspTofFrameSeqHeader** list,
                                                     const sCIspTofFrameSequence* sequence);

  // Records and validation.
  void ValidateFrameConfig(sCIspTofFrameSeqFrame* frame, bool scale);
  float TofGetFrameDuration(uint32_t ticks, const sCIspTofPriModulation* modulation, uint8_t rep,
                            uint8_t index, bool baseClock);

  // Playback.
  uint32_t TofFrameSeqConfigureHW();
  uint32_t TofFrameSeqSetFrame(sCIspTofFrameSeqHeader* node);
  uint32_t TofFrameSeqSetHwTbcConfig(uint32_t skip);
  void TofFrameSeqUpdateFWBankConfig(const sCIspTofFrameSeqHeader* node);
  static void TofCopyOffsetFrameFields(const sCIspTofGlobalConfig* from, sCIspTofGlobalConfig* to,
                                       uint32_t flags);
  uint32_t TofFrameSeqOnFrameDone();
  void TofUpdateTempMeasurements(uint8_t);
  uint32_t SetTofBankOverride(uint32_t param1, uint32_t param2);
  void TofUseFrameConfigLaserIntensity(bool use) { useFrameLaserIntensity_ = use ? 1 : 0; }
  bool IsDnlActive();

  // Frame timing.
  uint32_t TofCurrAgileFreqArraySet(uint64_t index, const uint32_t* words, uint32_t count);
  void TofAgileClockingParamsUpdate();
  void TofFrameSeqUpdateFramesDuration(const sCIspTofAgileClockingParams* params);
  void TofUpdateFrameDuration(sCIspTofFrameSeqFrame* frame,
                              const sCIspTofAgileClockingParams* params);
  void TofUpdateOffsetFrameDuration(sCIspTofFrameSeqOffsetFrame* frame,
                                    const sCIspTofAgileClockingParams* params);
  void TofSetInternalFSync(uint32_t mode);
  uint32_t TofGetInternalFSync() const { return internalFSyncMode_; }
  void TofEnableInternalFSync(bool enable);
  void TofSetInternalFSyncFPS(uint32_t rate) { internalFSyncRate_ = rate; }
  uint32_t TofGetInternalFSyncFPS() const { return internalFSyncRate_; }
  uint32_t TofStartInternalFSyncTimer();
  static void TofTimerISRCallBack(uint64_t expirations, void* sequencer);
  void TofOnFakeFSyncTimer();

  // Built-in sequences and the compliance mode.
  uint32_t TofConfigureBuiltinSequence(uint32_t id, uint32_t intensity, uint32_t byteA,
                                       uint32_t byteB, uint32_t banks);
  uint32_t TofStartComplianceMode(uint32_t mode, bool oneShot);

  // The bias loop.
  uint32_t TofInitCtrlLoop();

  // What the filter and its properties read.
  bool Initialised() const { return host_ != nullptr; }
  uint32_t SequenceCount() const { return sequenceCount_; }
  uint8_t Tbc() const { return tbc_; }
  uint8_t TbcCountdown() const { return tbcCountdown_; }
  float TimeScale() const { return timeScale_; }
  uint16_t PllMultiplier() const { return pllMultiplier_; }
  uint32_t AgileUpdateState() const { return agileUpdateState_; }
  int32_t ComplianceMode() const { return compliance_.mode; }
  const sTofComplianceBlock& Compliance() const { return compliance_; }
  uint32_t PreloadMask() const { return preloadMask_; }
  int32_t LaserOverride() const { return laserOverride_; }
  uint16_t BankUpdateCount(uint32_t bank) const { return bankUpdates_[bank]; }
  uint8_t BankLaserEnabled(uint32_t bank) const { return laserEnable_[bank]; }
  const sCIspTofFrameSeqHeader* CurrentFrame() const { return current_; }
  const sCIspTofFrameSeqHeader* NewFrames() const { return newFrames_; }
  const sCIspTofFrameSeqHeader* RuntimeUpdates() const { return runtimeUpdates_; }
  const sCIspTofFrameSeqHeader* SequenceHead(uint32_t i) const { return table_[i].head; }
  const sCIspTofFrameConfig& NextImage(uint32_t bank) const { return nextImage_[bank]; }
  const sCIspTofFrameConfig& CurrentImage(uint32_t bank) const { return currentImage_[bank]; }
  const sCIspTofFrameConfig& LastApplied(uint32_t bank) const { return lastApplied_[bank]; }
  const sCIspTofFrameSeqFrame& PreloadSlot(uint32_t bank) const { return preload_[bank]; }
  size_t FreeFrames() const { return CountOf(freeFrames_); }
  size_t FreeOffsetFrames() const { return CountOf(freeOffsetFrames_); }
  uint8_t BuiltinToggle() const { return builtinToggle_; }
  uint8_t DnlBank() const { return dnlBank_; }
  bool UseFrameLaserIntensity() const { return useFrameLaserIntensity_ != 0; }
  const sTofCalData& CalData() const { return calData_; }

 private:
  struct SequenceEntry {
    sCIspTofFrameSequence record;
    sCIspTofFrameSeqHeader* head;
  };

  // Pools and lists.
  static size_t CountOf(const sCIspTofFrameSeqHeader* list);
  sCIspTofFrameSeqFrame* TakeFrame();
  sCIspTofFrameSeqOffsetFrame* TakeOffsetFrame();
  void ReturnNode(sCIspTofFrameSeqHeader* node);
  void ReturnChain(sCIspTofFrameSeqHeader* head);
  void ChainPools();
  void ClearPlayback();
  bool RangeOverlaps(const sCIspTofFrameSequences& sequences) const;
  void AdoptFirstFrames(bool rememberBanks);
  void PutBackExtracted(uint32_t count);
  void BuildHwCopy(sCIspTofFrameSeqFrame& frame) const;
  void BuildHwGlobal(sCIspTofFrameSeqOffsetFrame& frame) const;
  uint32_t FindRunningSequence(uint32_t frameNumber) const;

  // Playback.
  const sCIspTofFrameSeqHeader* NextInPlayback(const sCIspTofFrameSeqHeader* node,
                                               uint32_t* sequence, uint32_t* repeat) const;
  void Advance();
  bool Streaming();
  bool HardwareLayoutCurrent() const { return hardwareLayout_ != 0; }
  void PauseOnce(bool* paused);
  uint32_t WriteFrame(sCIspTofFrameSeqFrame& frame, bool* changed, uint16_t* intensity);
  uint32_t WriteOffsetFrame(const sCIspTofFrameSeqOffsetFrame& frame, bool* changed,
                            uint16_t* intensity, bool* intensityCounts);
  void ApplyOffsetToNext(const sCIspTofFrameSeqOffsetFrame& frame, sCIspTofFrameConfig& next);
  void SetBankLaser(uint32_t bank);
  void LaserForCurrent(const sCIspTofFrameSeqHeader* previous, const sCIspTofFrameSeqHeader* now,
                       uint16_t* readBack);
  void FillMetadata(const FrameMetadata& meta, const sCIspTofFrameSeqHeader* previous,
                    uint16_t readBack);
  void ResyncBankContext();
  void OneShotCheck(const sCIspTofFrameSeqHeader* previous);
  void FeedBiasLoop(const FrameMetadata& meta);
  void SwapRuntimeUpdate();
  uint32_t WriteNextFrame(const sCIspTofFrameSeqHeader* completed);
  void DnlReport();
  uint8_t TbcModeByte() const { return HardwareLayoutCurrent() ? 3 : 4; }

  // Timing.
  double TickPeriod(bool baseClock);
  float TimeScaleFor() const;
  void RecomputeAfterPllChange();
  uint32_t BlankingCorrected(uint32_t tp, uint32_t te, uint8_t rep, uint8_t ma, uint8_t mb,
                             double tick) const;
  void ReportModeCrossing(uint32_t mode);
  bool HasFramesOrPreloads() const;
  void RestartTimer(uint64_t periodNs, bool recordLatency);

  // Built-in sequences.
  void BuiltinWorkingFrames(uint32_t id);
  void BuiltinOffsetSteps(uint32_t id, uint32_t banks, uint32_t first, uint32_t* last);
  void BuiltinFrameSync(uint32_t id);
  sCIspTofBankCommandParams BankParams(uint8_t bank) const;

  const TofLineTraits& traits_;
  TofHost* host_ = nullptr;
  CTofVbdCtrlLoop* loop_ = nullptr;
  TofLock sequenceLock_;
  TofLock runtimeLock_;
  uint32_t hardwareLayout_ = 0;

  // The sequencer state, cleared at start.
  uint8_t tbcCountdown_ = 0;
  uint8_t tbc_ = 0;
  uint8_t useFrameLaserIntensity_ = 0;
  uint8_t agileActive_ = 0;
  uint8_t firstFrame_ = 1;
  uint8_t metadataInSync_ = 1;
  uint8_t dnlBank_ = 0;
  uint8_t dnlBusy_ = 0;
  uint16_t pllMultiplier_ = 0;
  uint32_t sequenceCount_ = 0;
  uint32_t currentSequence_ = 0;
  uint32_t currentRepeat_ = 0;
  uint32_t preloadMask_ = 0;
  int32_t laserOverride_ = -1;
  uint32_t agileUpdateState_ = 0;
  float timeScale_ = kDefaultTimeScale;
  uint32_t internalFSyncMode_ = 0;
  uint32_t internalFSyncRate_ = kDefaultFSyncRate;
  uint32_t dnlCount_ = 0;
  bool cycleBoundary_ = false;  ///< The last frame done ended a bank-context cycle.
  uint64_t timerInterruptTime_ = 0;
  sCIspTofFrameSeqHeader* freeFrames_ = nullptr;
  sCIspTofFrameSeqHeader* freeOffsetFrames_ = nullptr;
  sCIspTofFrameSeqHeader* newFrames_ = nullptr;
  sCIspTofFrameSeqHeader* runtimeUpdates_ = nullptr;
  uint16_t bankUpdates_[kTofBanks] = {};
  sCIspTofFrameSeqHeader* current_ = nullptr;
  sCIspTofFrameSeqHeader* previous_ = nullptr;
  uint8_t* calibrationBuffer_ = nullptr;
  sCIspTofBankXyShiftParams previousShift_[kTofBanks] = {};
  float bankTpSeconds_[kTofBanks] = {};
  float bankTeSeconds_[kTofBanks] = {};
  /// Each bank's first node in sequence 0, or sequence 0's own first node for its bank.
  sCIspTofFrameSeqHeader* firstFrameOfBank_[kTofBanks] = {};
  sCIspTofAgileClockingParams agile_{};
  sTofCalData calData_{};
  SequenceEntry table_[kMaxSequences] = {};
  sTofComplianceBlock compliance_{};
  sCIspTofFrameConfig builtinFrames_[kTofBanks] = {};
  uint8_t builtinToggle_ = 0;
  uint8_t laserEnable_[kTofBanks] = {1, 1, 1, 1};
  sCIspTofFrameConfig currentImage_[kTofBanks] = {};
  sCIspTofFrameConfig nextImage_[kTofBanks] = {};
  sCIspTofFrameConfig lastApplied_[kTofBanks] = {};
  sCIspTofFrameSeqFrame preload_[kTofBanks] = {};
  sCIspTofFrameSeqFrame frames_[kFrames] = {};
  sCIspTofFrameSeqOffsetFrame offsetFrames_[kOffsetFrames] = {};
};

}  // namespace q6isp::tof
