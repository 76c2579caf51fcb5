// The exposure filter's per-channel records and the frame fields it reads. The channel context is
// the state machine's owner; the channel record holds the engine and what the commands set. Both
// are touched only on the filter's task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/common/ae_records.h"
#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CFlickerDetection.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/message.h"

namespace q6isp {

/// The flash block of a frame's metadata as the exposure engine reads it: the flash level pair
/// first.
struct sFlashMetaData {
  uint32_t levelPair[2];
  std::byte rest[76];
};
static_assert(sizeof(sFlashMetaData) == sizeof(sMetaDataFlash));

/// The frame fields that the exposure filter reads besides the exposure record: they follow the
/// white-balance fields in the metadata's per-frame area, which every new record clears, so a
/// field that nobody sets for a frame reads 0.
struct sAEFrameInputs {
  uint32_t frameIndex;   ///< 24 bits used: the frame-index watermark compares them.
  uint32_t channelMask;  ///< Channels whose frames this one stands for (auto-resume).
  uint32_t afMode;       ///< 2: a fast focus sweep runs.
  uint8_t capturePipe;   ///< 5 or 6: a frame fed again from memory.
  uint8_t lockExempt;
  uint8_t captureSuppress[2];
  uint8_t bracketingLast;
  uint8_t bracketingMode;
  std::byte pad18[2];
};
inline constexpr size_t kAEFrameInputsOffset = (sizeof(sAWBFrameInputs) + 7) / 8 * 8;
static_assert(kAEFrameInputsOffset + sizeof(sAEFrameInputs) <= sizeof(sMetaData::perFrame));

inline sAEFrameInputs LoadAEFrameInputs(const sMetaData& meta) {
  sAEFrameInputs inputs;
  std::memcpy(&inputs, meta.perFrame + kAEFrameInputsOffset, sizeof(inputs));
  return inputs;
}
inline void StoreAEFrameInputs(sMetaData& meta, const sAEFrameInputs& inputs) {
  std::memcpy(meta.perFrame + kAEFrameInputsOffset, &inputs, sizeof(inputs));
}

}  // namespace q6isp

/// The exposure machine's states and events.
namespace ae_fsm {
enum State : int {
  kStopped = 0,
  kStreaming = 1,
  kPreflash1 = 2,
  kPreflash1Settled = 3,
  kPreflash2 = 4,
  kPreflash2Settled = 5,
  kMainFlash = 6,
  kBracketing = 7,
  kBracketingSkip1 = 8,
  kBracketingSkip2 = 9,
  kForceToStable = 10,
  kRepeatSequence = 11,
};
enum Event : int {
  kStart = 0,
  kStop = 1,
  kPreflash1Frame = 2,
  kPreflash1Start = 3,
  kPreflash2Frame = 4,
  kPreflash2Start = 5,
  kMainFlashFrame = 6,
  kNormalFrame = 7,
  kBracketingStart = 8,
  kBracketingDone = 9,
  kForceToStableStart = 10,
  kForceToStableDone = 11,
  kRepeatStart = 12,
  kRepeatDone = 13,
};
/// `m_staAEFSMDefinition`; its procedures take the channel context.
extern const sCFSMElem m_staAEFSMDefinition[];
}  // namespace ae_fsm

/// The input buffers of a frame, by role.
enum eAEInputBuffer : size_t { kAEStatistics = 0, kAEMetadata = 1, kAEHostMetadata = 2 };

struct sAEChannelContext {
  CAEVelmo* filter;
  size_t channel;
  uint64_t bufferCount;
  CBuffer* buffers[vrn::kMaxBuffersPerMessage];
  size_t dataLength;
  std::byte data[vrn::kBufferExtraSize];
  CFlickerDetection* flicker;
  // Flash.
  uint8_t mainFlash[4];  ///< Pre-flash 1 minimum and maximum frames, pre-flash 2 the same.
  int32_t minCounter;
  int32_t maxCounter;
  uint32_t preflashIndex;
  uint32_t flashLevel[2];
  // Bracketing.
  uint32_t bracketIssued;
  uint32_t bracketBatchEnd;
  uint32_t bracketTotal;
  uint64_t bracketEIT;
  uint8_t bracketingActive;
  uint32_t bracketWait;
  // Flicker: 16.16 Hz.
  uint32_t forcedFrequency;  ///< 0: none forced.
  uint32_t hostFrequency;
  uint32_t frequencyInUse;
  // Counters.
  uint32_t framesSkipped;
  /// Frames that counted a force-to-stable down; read by its caller.
  uint32_t forceToStableFrames;
  uint32_t lastOutputFlags;
  uint32_t lastIncomingCounter;
  uint32_t lastStatus;
  uint32_t lastRequest;
  uint32_t updatesSent;
  // Flags.
  uint8_t suspendRequested;
  uint8_t frameIndexAhead;
  uint8_t previousAEValid;
  uint8_t resumeReported;
  uint8_t biasChangedWhileLocked;
  uint8_t intermediateGainOutput;
  uint8_t restoreMarker;
  uint8_t forceToStablePending;  ///< The converge-and-save caller waits.
  uint32_t biasStep;
  // Of the last frame, for a lock request between frames.
  uint32_t lastAFMode;
  uint8_t lastLockExempt;
  uint8_t lastAEValid;
  uint8_t slaveForceUpdate;
  uint8_t slaveUpdateByte;
};

struct sCAERec {
  CAEVelmo* filter;
  size_t channel;
  CAEAFE* engine;
  fsm::Machine* fsm;
  CBuffer* output;
  q6isp::sAEMetaDataExt* result;
  // The pending manual exposure-gain set.
  uint8_t manualPending;
  q6isp::CAEManualExposureGainSet manual;
  q6isp::sAEBracketingParams bracketing;
  q6isp::sAEUnifiedBracketingParams unifiedBracketing;
  q6isp::sAEMultiChUnifiedBracketingParams multiChBracketing;
  q6isp::sFlashAEParams saved;
  q6isp::EITUpdateParams bracketBackup;
  uint32_t virtualFrameSize[4];
  uint32_t operationMode;
  uint32_t frameCounter;
  uint8_t restart;
  uint16_t frameId;
  uint8_t suspended;
  uint8_t property270;
  uint8_t sessionId;  ///< 255: none.
  uint8_t eitSet;
  uint8_t stopped;
  uint8_t flashRestorePending;
  uint8_t manualFlashSet;
  uint8_t configurationByte;
  uint8_t expGainTableSource;
  uint64_t lockEIT;
  q6isp::SensorConfigParams sensorConfig;
  float focalScaleBase;
  float focalScale;
  q6isp::sEITParams eitParams;
  uint8_t master;
  float lineTime;  ///< µs.
  float frameTime;
  float fourLineTime;
  float secondLineTime;
  float secondFourLineTime;
  uint32_t fixedReadoutOffset;  ///< Lines.
  uint32_t flickerHold;
  uint32_t previousLux;
  q6isp::SlaveUpdateParams slaves[3];
  uint32_t slaveCount;
};

/// What the filter's sources reach inside CAEVelmo.
struct AEFilterAccess {
  static sAEChannelContext* Context(CAEVelmo& f, size_t channel) {
    return channel < CAEVelmo::kMaxChannels ? f.context[channel] : nullptr;
  }
  static sCAERec* Rec(CAEVelmo& f, size_t channel) {
    return channel < CAEVelmo::kMaxChannels ? f.rec[channel] : nullptr;
  }
  static uint8_t& AutoResumeMask(CAEVelmo& f) { return f.autoResumeMask; }
  static uint8_t& AutoResumeChannel(CAEVelmo& f) { return f.autoResumeChannel; }
  static FrameNumberMark& Watermark(CAEVelmo& f) { return f.frameIndexWatermark; }
  static uint32_t ProcessFrequency(const CAEVelmo& f) { return f.processFrequency; }
  static int DbgLevel(const CAEVelmo& f) { return f.DbgLevelGet(); }
  static const char* Name(const CAEVelmo& f) { return f.NameGet(); }
  static size_t ChannelCount(const CAEVelmo& f) { return f.ChannelCountGet(); }
  static CPipe* Output(const CAEVelmo& f, size_t channel) { return f.OutputGet(channel, 0, 0); }
  static void Defer(CAEVelmo& f) { f.CmdDeferringRequest(); }
  static void Acknowledge(CAEVelmo& f) { f.CmdAcknowledge(); }
  static size_t NextMessageSequence(CAEVelmo& f) { return f.NextMessageSequence(); }
  static void InitChannel(CAEVelmo& f, size_t channel) { f.InitChannel(channel); }
  static uint32_t& ProcessFrequencyRef(CAEVelmo& f) { return f.processFrequency; }
};

// The frame work of the exposure filter (CAEVelmoProcess.cpp), shared with its machine.
namespace ae_frame {

q6isp::sMetaData* Metadata(const sAEChannelContext& context);
/// Whether the engine runs on this frame.
bool RunProcess(CAEVelmo& filter, size_t channel, const q6isp::sMetaData& meta, bool preflash,
                bool skip, uint32_t captureType);
q6isp::wire::sCIspMetaDataShared* HostRecord(const sAEChannelContext& context, size_t* size);
/// The host's exposure and tone-statistics sections of the frame, or null.
q6isp::wire::sCIspMetaDataSharedAE* HostAE(const sAEChannelContext& context);
q6isp::wire::sCIspMetaDataSharedCTMStats* HostCTM(const sAEChannelContext& context);
const q6isp::_FE_3A_Stats_Q8* Statistics(const sAEChannelContext& context);

/// The per-frame body; answers whether the engine ran.
bool Process(sAEChannelContext& context, bool preflash, bool skip, bool lockedOnly);
/// Statistics, the frame's exposure record and the brightness estimate, without an update.
void EstimateSceneBrightness(sAEChannelContext& context);
void ProcessMatchingSlave(sAEChannelContext& context, const q6isp::sMetaData& meta);
void ProcessMatchingSlaveBracketing(sAEChannelContext& context, const q6isp::sMetaData& meta,
                                    uint32_t mode);
/// Posts the channel's result buffer on its output pipe.
void PostResult(sAEChannelContext& context);
/// Clears the result's one-shot request fields; the bracket count too unless `keepBracketCount`.
void ClearOneShotFields(q6isp::sAEMetaDataExt& result, bool keepBracketCount);
/// Stores the engine's state as the channel's saved set and restores it, for lock and resume.
void StoreAEParams(sCAERec& rec);
void ResumeChannel(CAEVelmo& filter, size_t channel);

}  // namespace ae_frame

// Commands that the machine and the frame path share (ae_command_handlers.cpp).
namespace ae_commands {
void UpdateSuspendHelper(CAEVelmo& filter, size_t channel);
}  // namespace ae_commands
