// The focus filter's result, which each frame's metadata carries and the capture line's focus
// movement applies. Three writers share it, each in its own block: the focus engine's metadata
// operations, the focus filter's per-frame step, and the capture line's focus movement.
//
// Hand-shake: the focus engine sets `lensRequest` when a step asks for a move; the capture line
// sets `focusRequestWord` while a move is outstanding and echoes the applied record, with the
// request count, into the frame that was exposed after the move settled. An echoed record whose two
// request words AND to 0 has nothing outstanding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

struct sAFMetaData {
  static constexpr size_t kWindows = 16;
  static constexpr uint16_t kKind = 3;
  static constexpr size_t kReportedBanks = 2;  ///< Filter banks 2 and 3.
  static constexpr size_t kChannelMeans = 5;   ///< Per-window statistics reported.
  static constexpr size_t kFollowWords = 5;

  // The focus engine's block.
  Le<uint16_t> kind;      ///< kKind.
  Le<uint16_t> position;  ///< The reported lens position, logical 0 to 255.
  uint8_t valid;          ///< 1.
  uint8_t afDone;         ///< A search completed with this result.
  uint8_t decided;        ///< The one-shot scan has ended and its position is decided.
  uint8_t pad7;
  Le<uint32_t> oneShotState;
  Le<uint32_t> peakTrackingState;
  Le<uint32_t> pdafState;  ///< A phase-detection status.
  uint8_t pdafInProcess;
  std::byte pad21[3];
  // The last phase-detection result as the engine keeps it.
  Le<uint64_t> pdafResultScore;
  Le<uint32_t> pdafResultWord;
  Le<uint16_t> pdafResultPosition;  ///< 0xFFFF: none.
  std::byte pad38[2];
  Le<uint32_t> largestWindowWidth;  ///< Of the enabled statistics windows, pixels.
  Le<uint64_t> windowScore[kWindows];
  Le<uint64_t> filterWindowScore[kReportedBanks][kWindows];
  Le<float> channelMean[kChannelMeans][kWindows];
  uint8_t windowWeight[kWindows];
  Le<uint16_t> oneShotFlag;
  Le<uint16_t> peakTrackingFlag;
  Le<uint16_t> pdafFlag;
  Le<uint16_t> previousPosition;  ///< Also the capture line's previous target.
  Le<uint16_t> firstSearchPosition;
  std::byte pad774[2];
  Le<uint64_t> designatedWindowScore;
  Le<uint32_t> focusActivity;  ///< 0 idle, 1 peak tracking approaches its target, 2 searching.
  Le<uint32_t> focusStatus;    ///< 0 to 5.
  Le<uint16_t> designatedWindowIndex;
  std::byte pad794[2];
  Le<uint32_t> manualState;
  Le<uint16_t> manualFlag;
  std::byte pad802[2];
  Le<uint32_t> reportedManualRequestId;
  Le<int32_t> lastSlaveWindowId;
  Le<int32_t> minusOne;  ///< -1.
  Le<uint16_t> follow[kFollowWords];
  uint8_t requestByte;  ///< The single-focus request.
  uint8_t pad827;

  // The focus filter's block.
  Le<uint16_t> lensRequest;       ///< Set by the engine when a step asks for a lens move.
  Le<uint16_t> focusRequestWord;  ///< The capture line's: set while a move is outstanding.
  /// The low half of the capture line's 32-bit focus request id, `requestIdHigh` its high half.
  Le<uint16_t> requestCount;
  Le<uint16_t> requestIdHigh;
  uint8_t afDoneReport;  ///< A completed flash focus.
  std::byte pad837[3];
  Le<uint32_t> pdafFocusRect[4];
  Le<uint16_t> pdafControlWord;
  Le<uint16_t> pdafVerticalMode;
  Le<uint16_t> statsUsed;
  uint8_t cafEnabled;
  uint8_t pdafEnabled;
  Le<uint32_t> pdafRoi[4];
  uint8_t bracketLock;
  uint8_t panning;
  uint8_t focusMapSectionPresent;
  uint8_t inFlash;
  uint8_t anyChannelBusy;
  uint8_t pad885;
  Le<uint16_t> channelBusy;
  uint8_t newStatsFlags[9];
  uint8_t matrixDefaultUnused;
  Le<int16_t> afStatsScale[3];
  uint8_t cbafDebugPresent;
  uint8_t blurDebugPresent;
  std::byte pad906[2];
  Le<uint32_t> focusNowMode;
  Le<int16_t> afWinOut[4][kWindows];  ///< x, y, width, height.
  Le<uint16_t> afWinFlags[3];         ///< Grid, secondary, pyramid.
  std::byte pad1046[2];
  Le<uint32_t> afWinTop;
  Le<int32_t> roiType;
  Le<uint16_t> focusRoiNorm[4];

  // The capture line's block.
  Le<uint16_t> secondFlagWord;
  Le<uint16_t> resumePosition;
  uint8_t lensMoving;
  uint8_t moveQueued;
  uint8_t finalMoveRequest;
  uint8_t fastMove;
  Le<uint32_t> focusMode;  ///< Mode 4 waits one more frame.
  uint8_t configHold;
  uint8_t lensSettle;  ///< The lens is still settling for this frame.
  uint8_t preFlashFocusRequest;
  uint8_t flashFocusRequest;
  // The focus movement's own fields. In a request they are the focus filter's; in a frame's record
  // the focus movement keeps them (`position` is the request's target and the frame's lens
  // position in effect, `lensRequest` and `focusRequestWord` the request and pending bits).
  uint8_t afValid;              ///< A request was taken for the frame.
  uint8_t afFlags;              ///< OR of the flag bytes of the requests taken.
  uint8_t afForceFlag;          ///< The move is made in one step of the largest size.
  uint8_t afExtraFrame;         ///< The move settles one frame later.
  Le<uint32_t> afPositionId;    ///< The host's identifier of the position in effect.
  Le<uint32_t> afStopPosition;  ///< Where the lens stood when the channel last stopped.
  Le<uint16_t> afReferencePosition;
  Le<uint16_t> afLargeMoveThreshold;  ///< Codes from `afReferencePosition`.
  Le<uint32_t> afWindowEnd;           ///< Thousandths of the frame height.
  Le<uint32_t> afMoveMode;            ///< 4: one more frame of settling.
  Le<uint32_t> positionRequest;       ///< The position-request word; 0xFFFFFFFF at stream start.
  uint8_t leadingFlag;      ///< Set: the record carries the focus section of the frame before.
  uint8_t captureMode;      ///< 0 no focus, 5 and 6 no moves, 8 parked.
  uint8_t focusContext[2];  ///< Kept by each frame when a request is copied in.
  std::byte reserved1112[40];
};
static_assert(sizeof(sAFMetaData) == 1152);
static_assert(
    offsetof(sAFMetaData, oneShotState) == 8 && offsetof(sAFMetaData, pdafResultScore) == 24 &&
    offsetof(sAFMetaData, largestWindowWidth) == 40 && offsetof(sAFMetaData, windowScore) == 44 &&
    offsetof(sAFMetaData, filterWindowScore) == 172 && offsetof(sAFMetaData, channelMean) == 428 &&
    offsetof(sAFMetaData, windowWeight) == 748 && offsetof(sAFMetaData, oneShotFlag) == 764 &&
    offsetof(sAFMetaData, designatedWindowScore) == 776 &&
    offsetof(sAFMetaData, manualState) == 796 &&
    offsetof(sAFMetaData, reportedManualRequestId) == 804 && offsetof(sAFMetaData, follow) == 816 &&
    offsetof(sAFMetaData, requestByte) == 826 && offsetof(sAFMetaData, lensRequest) == 828 &&
    offsetof(sAFMetaData, requestCount) == 832 && offsetof(sAFMetaData, pdafFocusRect) == 840 &&
    offsetof(sAFMetaData, statsUsed) == 860 && offsetof(sAFMetaData, pdafRoi) == 864 &&
    offsetof(sAFMetaData, channelBusy) == 886 && offsetof(sAFMetaData, newStatsFlags) == 888 &&
    offsetof(sAFMetaData, afStatsScale) == 898 && offsetof(sAFMetaData, focusNowMode) == 908 &&
    offsetof(sAFMetaData, afWinOut) == 912 && offsetof(sAFMetaData, afWinTop) == 1048 &&
    offsetof(sAFMetaData, focusRoiNorm) == 1056 && offsetof(sAFMetaData, secondFlagWord) == 1064 &&
    offsetof(sAFMetaData, focusMode) == 1072 && offsetof(sAFMetaData, lensSettle) == 1077);
static_assert(offsetof(sAFMetaData, afValid) == 1080 &&
              offsetof(sAFMetaData, afPositionId) == 1084 &&
              offsetof(sAFMetaData, afReferencePosition) == 1092 &&
              offsetof(sAFMetaData, afWindowEnd) == 1096 &&
              offsetof(sAFMetaData, positionRequest) == 1104 &&
              offsetof(sAFMetaData, leadingFlag) == 1108 &&
              offsetof(sAFMetaData, focusContext) == 1110);

/// A focus move that waits for the lens to settle: an entry of the capture filter's pending-focus
/// pool, counted down once a frame and applied to the frame's metadata when it reaches 0.
struct sTimeSensitiveUpdate {
  base::Le<int16_t> settleCountdown;  ///< Frames.
  std::byte reserved2[6];
  sAFMetaData result;  ///< The focus result that asked for the move.
  std::byte reserved1160[8];
};
static_assert(sizeof(sTimeSensitiveUpdate) == 1168 && offsetof(sTimeSensitiveUpdate, result) == 8);

}  // namespace q6isp
