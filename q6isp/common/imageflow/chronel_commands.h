// The frame-history filter's commands as its setters post them: the argument area opens with the
// channel word (bits 16-30 a channel mask, bit 31 the multi-camera flag), a flag byte and the
// handler's result word; the command's own arguments follow.
#pragma once

#include <cstddef>
#include <cstdint>

/// Command codes of the frame-history filter, named after the setter that posts them.
enum class eChronelCmd : int {
  PropertyWrite = 1,
  DepthSet = 4,
  SnapShot = 5,
  MSControlEnable = 11,
  SuspendQueue = 12,
  PTSRangeGet = 13,
  BracketingTuningSet = 17,
  EnqueueFrameEnable = 19,
};

/// The start of every channel command's argument area; the arguments follow at byte 20.
struct [[gnu::packed]] sChronelCmdHead {
  uint64_t channel;
  uint8_t flag;
  std::byte pad9[7];
  int32_t result;  ///< The handler's.
};
static_assert(sizeof(sChronelCmdHead) == 20 && offsetof(sChronelCmdHead, result) == 16);

/// A capture request: which stored frames go to the host, and how.
struct sChronelSnapShot {
  static constexpr size_t kMaxFrames = 8;
  /// `bracketTag`: further requests of one capture follow.
  static constexpr uint32_t kKeepCaptureState = 1u << 16;
  /// `bracketTag`: the frames are a bracketed sequence.
  static constexpr uint32_t kBracketed = 1u << 17;

  uint64_t channel;
  uint8_t flag;
  std::byte pad9[7];
  int32_t result;
  uint16_t retain;  ///< Non-zero keeps the captured frames in the queue.
  uint16_t frameCount;
  uint16_t frameStoreType;  ///< 0 oldest, 1 nearest to the time stamp, 2 newest.
  std::byte pad26[6];
  uint64_t timeStamp;
  int32_t bracketMode;  ///< -1: none.
  uint32_t bracketTag;
  uint32_t requestType;  ///< Non-zero selects frames by `frameIndex`.
  int8_t frameIndex[kMaxFrames];
  uint32_t frameType[kMaxFrames];
  uint32_t channelMask;
};
static_assert(sizeof(sChronelSnapShot) == 96 && offsetof(sChronelSnapShot, retain) == 0x14 &&
              offsetof(sChronelSnapShot, timeStamp) == 0x20 &&
              offsetof(sChronelSnapShot, bracketMode) == 0x28 &&
              offsetof(sChronelSnapShot, requestType) == 0x30 &&
              offsetof(sChronelSnapShot, frameIndex) == 0x34 &&
              offsetof(sChronelSnapShot, frameType) == 0x3C &&
              offsetof(sChronelSnapShot, channelMask) == 0x5C);

/// DepthSet: the queue depth and the replacement scheme.
struct sChronelCmdDepthSet {
  sChronelCmdHead head;
  uint16_t depth;
  uint16_t scheme;
};

/// SuspendQueue.
struct sChronelCmdSuspendQueue {
  sChronelCmdHead head;
  uint16_t suspend;
};

/// PTSRangeGet: the time stamps of the oldest and the newest stored frame, answered.
struct sChronelCmdPTSRangeGet {
  sChronelCmdHead head;
  uint64_t oldest;
  uint64_t newest;
};

/// EnqueueFrameEnable.
struct sChronelCmdEnqueueFrameEnable {
  sChronelCmdHead head;
  uint8_t enable;
  uint8_t second;
};

/// BracketingTuningSet: the record stays the caller's until the command is acknowledged.
struct sChronelCmdBracketingTuningSet {
  sChronelCmdHead head;
  const struct sCIspBracketingTuningInfo* tuning;
};

/// MSControlEnable carries no channel.
struct sChronelCmdMSControlEnable {
  uint32_t mask;
};
