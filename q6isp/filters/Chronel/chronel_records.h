// The frame history's records: its command codes and argument areas as the setters post them, the
// capture request, the property ids, the stored-frame entry, the multi-pass word of a still pass
// and the host's general-processing request. A channel command's area opens with the channel word
// (bits 0-15 the channel, 16-30 a channel mask, 31 the multi-camera flag), a flag byte and the
// handler's result word; the command's own arguments follow at byte 20.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "vrn/core/CMsgQueue.h"

struct sCIspBracketingTuningInfo;

/// Command codes of the frame-history filter; codes above 20 are reported and ignored.
enum class eChronelCmd : int {
  Reset = 0,
  PropertyWrite = 1,
  PropertyRead = 2,
  RegisterBankOpModeSet = 3,
  DepthSet = 4,
  SnapShot = 5,
  GeneralProcessSessionStart = 6,
  GeneralProcessSessionStop = 7,
  FlushCapturedFrames = 8,
  CaptureConfig = 9,
  FlushMasterSlaveSyncFrames = 10,
  MSControlEnable = 11,
  SuspendQueue = 12,
  PTSRangeGet = 13,
  LockLTM = 14,
  CmdReleaseInternalBuffers = 15,
  SlaveCameraProcessingConfig = 16,
  BracketingTuningSet = 17,
  PDEEnable = 18,
  EnqueueFrameEnable = 19,
  MultiCamSessionsCreate = 20,
};
inline constexpr int kChronelLastCmd = 20;

/// The frame history's properties (commands 1 and 2).
namespace chronel_property {
inline constexpr uint32_t kAttachEvicted = 0xd00;
inline constexpr uint32_t kMSControl = 0xd01;  ///< Multi-camera form.
inline constexpr uint32_t kPassPause = 0xd02;
inline constexpr uint32_t kStoredFlag = 0xd03;
inline constexpr uint32_t kSecondPassEnable = 0xd04;  ///< Write only.
inline constexpr uint32_t kSuspended = 0xd05;         ///< Write only.
inline constexpr uint32_t kEnqueueAll = 0xd06;        ///< Write only.
inline constexpr uint32_t kStillMask = 0xd07;         ///< Multi-camera form.
}  // namespace chronel_property

/// The channel word of a channel command.
namespace chronel_channel_word {
inline constexpr base::Field kChannel{.shift = 0, .width = 16};
inline constexpr base::Field kMask{.shift = 16, .width = 15};
inline constexpr base::Bit kMultiCamera{31};
}  // namespace chronel_channel_word

using eBankOpMode = uint32_t;

/// `captureMode`: 1 runs two capture-mode passes a still.
enum class eChronelCaptureMode : uint32_t { kSingle = 0, kTwoPass = 1, kThird = 2 };
/// `slaveProcMode` of a slave camera; 0 processes it with the group.
using eChronelSlaveCamProcMode = uint32_t;
/// `selectionType`: which stored frame a capture takes, and the replacement scheme.
enum class eChronelSelection : uint32_t { kOldest = 0, kNearest = 1, kNewest = 2 };
/// General-processing session types.
enum class eGeneralProcessingType : uint32_t { kFrame = 0, kStrip = 1, kStripPair = 2 };
/// The capture frame type of a still pass: the main image, the SIFR image, or both.
enum eCIspCaptureFrameType : uint32_t { kCaptureMain = 0, kCaptureSifr = 1, kCaptureMainSifr = 2 };
/// A bracketing mode; -1 none.
using eAEBracketingMode = int32_t;
inline constexpr eAEBracketingMode kNoBracketing = -1;

/// The start of every channel command's argument area.
struct [[gnu::packed]] sChronelCmdHead {
  uint64_t channel;
  uint8_t flag;
  std::byte pad9[7];
  int32_t result;  ///< The handler's.
};
static_assert(sizeof(sChronelCmdHead) == 20 && offsetof(sChronelCmdHead, result) == 16);

/// The capture request (command 5): which stored frames go to the still output, and how.
struct sChronelSnapShot {
  static constexpr size_t kMaxFrames = 8;
  /// `bracketTag`: further requests of one capture follow; the capture state is kept.
  static constexpr uint32_t kKeepCaptureState = 1u << 16;
  /// `bracketTag`: the frames are a bracketed sequence.
  static constexpr uint32_t kBracketed = 1u << 17;

  uint64_t channel;
  uint8_t flag;
  std::byte pad9[7];
  int32_t result;
  uint16_t retain;          ///< Non-zero keeps the captured frames in the queue.
  uint16_t frameCount;      ///< Frames requested.
  uint16_t frameStoreType;  ///< `eChronelSelection`.
  std::byte pad26[6];
  uint64_t timeStamp;  ///< The request time, in the record's time base.
  int32_t bracketMode;
  uint32_t bracketTag;
  uint32_t requestType;  ///< Non-zero selects frames by `frameIndex`.
  int8_t frameIndex[kMaxFrames];
  uint32_t frameType[kMaxFrames];  ///< `eCIspCaptureFrameType` of each indexed frame.
  uint32_t channelMask;
};
static_assert(sizeof(sChronelSnapShot) == 96 && offsetof(sChronelSnapShot, retain) == 0x14 &&
              offsetof(sChronelSnapShot, frameCount) == 0x16 &&
              offsetof(sChronelSnapShot, frameStoreType) == 0x18 &&
              offsetof(sChronelSnapShot, timeStamp) == 0x20 &&
              offsetof(sChronelSnapShot, bracketMode) == 0x28 &&
              offsetof(sChronelSnapShot, bracketTag) == 0x2C &&
              offsetof(sChronelSnapShot, requestType) == 0x30 &&
              offsetof(sChronelSnapShot, frameIndex) == 0x34 &&
              offsetof(sChronelSnapShot, frameType) == 0x3C &&
              offsetof(sChronelSnapShot, channelMask) == 0x5C);

/// Commands 0, 8, 10, 15: the channel only.
struct sChronelCmdChannel {
  sChronelCmdHead head;
};
/// Commands 1 and 2 (the value is answered by 2), 3, 9, 14, 16, 18, 19: one or two values.
struct sChronelCmdValue {
  sChronelCmdHead head;
  uint32_t first;
  uint32_t second;
};
static_assert(sizeof(sChronelCmdValue) == 28);
/// Command 4.
struct [[gnu::packed]] sChronelCmdDepthSet {
  sChronelCmdHead head;
  uint16_t depth;
  uint16_t scheme;
  std::byte pad24[4];
};
static_assert(sizeof(sChronelCmdDepthSet) == 28 && offsetof(sChronelCmdDepthSet, scheme) == 22);
/// Command 5: a copy of the request; its result word is the answer.
struct sChronelCmdSnapShot {
  sChronelSnapShot request;
};
/// Command 6.
struct sChronelCmdSessionStart {
  int32_t result;
  uint32_t type;  ///< `eGeneralProcessingType`.
  uint16_t session;
  std::byte pad10[10];
};
static_assert(sizeof(sChronelCmdSessionStart) == 20);
/// Command 7.
struct sChronelCmdSessionStop {
  int32_t result;
  uint16_t session;
  uint16_t openCount;
  std::byte pad8[8];
};
static_assert(sizeof(sChronelCmdSessionStop) == 16);
/// Command 11, without a channel.
struct sChronelCmdMSControlEnable {
  uint32_t mask;
  std::byte pad4[8];
};
static_assert(sizeof(sChronelCmdMSControlEnable) == 12);
/// Command 12.
struct [[gnu::packed]] sChronelCmdSuspendQueue {
  sChronelCmdHead head;
  uint16_t suspend;
  std::byte pad22[6];
};
static_assert(sizeof(sChronelCmdSuspendQueue) == 28);
/// Command 13: the time stamps of the oldest and the newest stored frame, answered.
struct [[gnu::packed]] sChronelCmdPTSRangeGet {
  sChronelCmdHead head;
  uint64_t oldest;
  uint64_t newest;
};
static_assert(sizeof(sChronelCmdPTSRangeGet) == 36);
/// Command 17: the record stays the caller's until the command is acknowledged.
struct [[gnu::packed]] sChronelCmdBracketingTuningSet {
  sChronelCmdHead head;
  const sCIspBracketingTuningInfo* tuning;
};
static_assert(sizeof(sChronelCmdBracketingTuningSet) == 28);
/// Command 20, without a channel: the sync groups of the cameras.
struct sChronelCmdMultiCamSessions {
  static constexpr size_t kGroups = 3, kChannels = 6;
  uint8_t enable;
  uint8_t count;
  std::byte pad2[2];
  uint32_t masks[kGroups];
  uint8_t groups[kChannels];  ///< The group of each channel; 255 none.
  std::byte pad22[10];
};
static_assert(sizeof(sChronelCmdMultiCamSessions) == 32 &&
              offsetof(sChronelCmdMultiCamSessions, groups) == 16);

/// One stored frame: a buffer entry of the framework's message queue, so that it travels through
/// CMsgQueue, with the frame-history's own words after it. The pairing entries of the
/// multi-camera form and the setting-cache entries use the same layout.
struct sFrameDescriptor {
  static constexpr size_t kSlots = 10;  ///< Of the 14 references, those in use.

  /// The stored entry that `queued` came from: the queue hands back what was put.
  static sFrameDescriptor* Of(sEntry* queued) {
    return reinterpret_cast<sFrameDescriptor*>(queued);
  }
  sEntry::Buffers& frame() { return entry.buffers; }
  const sEntry::Buffers& frame() const { return entry.buffers; }

  sEntry entry;
  /// How often the frame met a newer one in the one-deep history.
  uint64_t survivalCount;
  std::byte pad216[3];
  uint8_t liveOutput;  ///< A pairing entry that goes out as a live frame.
  /// The entry's last word: a pairing entry's history word, a setting entry's frame number.
  uint32_t tag;
};
static_assert(sizeof(sFrameDescriptor) == 216 && offsetof(sFrameDescriptor, survivalCount) == 200 &&
              offsetof(sFrameDescriptor, tag) == 212);
using sMSFrameDescriptor = sFrameDescriptor;

/// Slots of a stored frame.
namespace chronel_slot {
inline constexpr size_t kHistoryImage = 0, kMetaData = 1, kHostMetaData = 2, kHueMap = 3;
inline constexpr size_t kFour = 4, kEvictedImage = 5, kSifr = 6, kSeven = 7, kLtm = 8, kNine = 9;
}  // namespace chronel_slot

/// The multi-pass word of a still pass (`sMultiPassProcessing`).
namespace multi_pass {
inline constexpr base::Field kCount{.shift = 0, .width = 4};
inline constexpr base::Field kIndex{.shift = 4, .width = 4};
inline constexpr base::Bit kFirstOfTwo{8};
inline constexpr base::Field kKind{.shift = 12, .width = 4};
inline constexpr base::Bit kCaptureMode1{16};
inline constexpr base::Bit kHostMetaDataPass{17};
inline constexpr base::Bit kSubMode2{18};
/// Pass kinds.
inline constexpr uint32_t kPlain = 0, kCaptureModePass = 1, kSecondPassStill = 2, kShortOrSifr = 3,
                          kSecondTuningKind = 4;
}  // namespace multi_pass
using sMultiPassProcessing = uint32_t;

/// The host's general-processing request, plane 0 of a request's fourth buffer.
struct sGeneralProcessRequest {
  static constexpr size_t kMaxOutputs = 5;
  struct Output {
    std::byte leading[20];
    base::Le<uint16_t> kind;
    std::byte trailing[18];
  };

  base::Le<uint16_t> session;
  std::byte pad2[2];
  base::Le<uint32_t> requestId;
  base::Le<uint32_t> sensorOffset;        ///< From the record's start; 0 none.
  base::Le<uint32_t> regenerationOffset;  ///< 0 none.
  std::byte pad16[8];
  base::Le<uint16_t> width;
  base::Le<uint16_t> height;
  base::Le<uint16_t> pixelFormat;
  base::Le<uint16_t> flag;  ///< Non-zero sets bit 32 of the format word.
  std::byte pad32[16];
  base::Le<uint32_t> outputCount;  ///< At most kMaxOutputs are read.
  std::byte pad52[4];
  Output outputs[kMaxOutputs];
};
static_assert(sizeof(sGeneralProcessRequest::Output) == 40 &&
              offsetof(sGeneralProcessRequest::Output, kind) == 20 &&
              offsetof(sGeneralProcessRequest, sensorOffset) == 8 &&
              offsetof(sGeneralProcessRequest, width) == 24 &&
              offsetof(sGeneralProcessRequest, flag) == 30 &&
              offsetof(sGeneralProcessRequest, outputCount) == 48 &&
              offsetof(sGeneralProcessRequest, outputs) == 56 &&
              sizeof(sGeneralProcessRequest) == 256);

/// The request's sensor section.
struct sGeneralProcessSensor {
  base::Le<uint32_t> sensorId;
  base::Le<uint32_t> noise[4];
  base::Le<uint16_t> firstPixel;  ///< 0-3; above 3 reads as 1.
  base::Le<uint16_t> blackLevel;
  base::Le<uint16_t> bitDepth;
  base::Le<uint16_t> whiteLevel;
  base::Le<uint16_t> gains[2];
  uint8_t rangeExpansion;
  std::byte pad33[3];
  base::Le<uint16_t> tuningIndex;
  std::byte pad38[2];
};
static_assert(sizeof(sGeneralProcessSensor) == 40 &&
              offsetof(sGeneralProcessSensor, firstPixel) == 20 &&
              offsetof(sGeneralProcessSensor, rangeExpansion) == 32 &&
              offsetof(sGeneralProcessSensor, tuningIndex) == 36);

/// The request's regeneration section: how exposure, white balance, tone curve and local tone
/// mapping are obtained (0 from the cache or default, 1 regenerate, 2 given).
struct sGeneralProcessRegeneration {
  static constexpr size_t kFiveBytes = 5;
  uint8_t exposureMode;
  uint8_t whiteBalanceMode;
  uint8_t toneCurveMode;
  uint8_t ltmMode;
  std::byte pad4[4];
  base::Le<uint16_t> exposureGain;
  base::Le<uint16_t> wbGains[3];
  base::Le<uint16_t> colourMatrix[9];
  std::byte pad34[515];
  uint8_t flag;
  std::byte pad550;
  uint8_t fiveBytes[kFiveBytes];
  std::byte pad556[4];
  base::Le<uint32_t> exposureRatio;
  uint8_t bracketFlag;
  uint8_t bracketMode;
  std::byte pad566[2];
};
static_assert(sizeof(sGeneralProcessRegeneration) == 568 &&
              offsetof(sGeneralProcessRegeneration, exposureGain) == 8 &&
              offsetof(sGeneralProcessRegeneration, colourMatrix) == 16 &&
              offsetof(sGeneralProcessRegeneration, flag) == 549 &&
              offsetof(sGeneralProcessRegeneration, fiveBytes) == 551 &&
              offsetof(sGeneralProcessRegeneration, exposureRatio) == 560 &&
              offsetof(sGeneralProcessRegeneration, bracketMode) == 565);
