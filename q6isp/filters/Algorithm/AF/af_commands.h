// The focus filter's command set: codes 0 to 25 of the focus base (CAFBase) and 26 to 44 of the
// focus filter (CAFVelmo), the body every command carries after its code, and the records callers
// hand over. Small records travel as copies. Lists, tables and host records stay in the caller's
// memory and travel by address; those commands always run at once, while the caller still waits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp::wire {
struct sCIspAFScoreHistory;
struct sFocusPeakTrackingSpeedTable;
}  // namespace q6isp::wire
using q6isp::wire::sCIspAFScoreHistory;
using q6isp::wire::sFocusPeakTrackingSpeedTable;

enum eCAFCmd : uint32_t {
  kAFReset = 0,
  kAFUpdateSuspend = 1,
  kAFUpdateResume = 2,
  kAFPropertyWrite = 3,
  kAFPropertyRead = 4,
  kAFWindowWeightSet = 5,
  kAFWindowWeightGet = 6,
  kAFSearchPositionSet = 7,
  kAFSearchPositionGet = 8,
  kAFEarlyOutParamSet = 9,
  kAFEarlyOutParamGet = 10,
  kAFOneShot = 11,
  kAFPeakPredictEnable = 12,
  kAFManualPositionSet = 13,
  kAFFocusNowHintFWParamsSet = 14,
  kAFFocusNowHintFWParamsGet = 15,
  kAFNewCBAFStatsParamsSet = 16,
  kAFNewCBAFStatsParamsGet = 17,
  kAFNewCBAFSearchParamsSet = 18,
  kAFNewCBAFSearchParamsGet = 19,
  kAFQuadraneParamsSet = 20,
  kAFQuadraneParamsGet = 21,
  kAFFocusRangeRestrictionModeSet = 22,
  kAFFocusRangeRestrictionModeGet = 23,
  kAFFocusNowHintPreFlashFWGet = 24,
  kAFAllocateAFHistoryBuffers = 25,
  kAFFocusPosOverride = 26,
  kAFPeakTrackingEnable = 27,
  kAFPeakTrackingStart = 28,
  kAFFocusModeSet = 29,
  kAFFocusModeGet = 30,
  kAFMatrixModeConfigSet = 31,
  kAFMatrixModeConfigGet = 32,
  kAFMatrixModeDebugGet = 33,
  kAFScanHistoryGet = 34,
  kAFContinuousFocusEnable = 35,
  kAFPDAFEnable = 36,
  kAFFocusHint = 37,
  kAFFocusAndSuspendForBracket = 38,
  kAFFocusAndSuspendForBracketParams = 39,
  kAFFocusNow = 40,
  kAFFocusSlavePosGet = 41,
  kAFFocusSlaveDistGet = 42,
  kAFFocusMultiCamBehaviorSet = 43,
  kAFFocusPeakTrackingSpeedTableSet = 44,
};
inline constexpr size_t kAFCmdCount = 45;

/// How the partner camera follows this one (code 43, property 0x732).
enum eCAF_FOCUS_MULTICAM_BEHAVIOR : uint32_t {
  kCAFMultiCamIndependent = 0,  ///< Each camera focuses on its own; the slave follows the master.
  kCAFMultiCamFollow = 1,       ///< The partner takes over focus hints and focus-now requests.
};

/// The start of every command body: the absolute channel as the caller gave it, and whether the
/// handler runs when the task takes the command (1) or at the next frame trigger (0).
struct sAFCmdHead {
  uint64_t channel;
  uint8_t immediate;
  uint8_t reserved[7];
};
static_assert(sizeof(sAFCmdHead) == 16);

/// A command body: the head, then the payload.
template <typename Payload>
struct sAFCmd {
  sAFCmdHead head;
  Payload payload;
};
struct sAFCmdNone {
  sAFCmdHead head;
};

/// The largest payload, and the body that a parked entry keeps when its sender waits.
inline constexpr size_t kAFCmdMaxPayload = 140;
inline constexpr size_t kAFCmdWaitBody = sizeof(sAFCmdHead) + kAFCmdMaxPayload;
static_assert(kAFCmdWaitBody == 156);

/// The payload size each code declares. The message length word is the code word, the head and
/// this: 0x14, 0x1C, 0x24, 0x2C or 0x44. A smaller payload leaves the rest undefined.
inline constexpr uint8_t kAFCmdPayloadSize[kAFCmdCount] = {
    0, 0, 0, 8, 8, 16, 16, 16, 8,  8,  8,  0,  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8,  8,  8,  16, 16, 48, 24, 8, 8, 0, 8, 8, 8, 8, 8, 8, 8,
};
constexpr uint8_t AFCmdLength(uint32_t code) {
  return static_cast<uint8_t>(sizeof(int32_t) + sizeof(sAFCmdHead) + kAFCmdPayloadSize[code]);
}
static_assert(AFCmdLength(kAFReset) == 0x14 && AFCmdLength(kAFPropertyWrite) == 0x1C &&
              AFCmdLength(kAFWindowWeightSet) == 0x24 && AFCmdLength(kAFScanHistoryGet) == 0x2C &&
              AFCmdLength(kAFMatrixModeDebugGet) == 0x44 && AFCmdLength(kAFFocusHint) == 0x14);

// Records that callers hand over.

/// Code 7 copies it; the list itself stays in the caller's memory.
struct sAFSearchPos {
  uint8_t* positions;  ///< Lens codes 0-255 in visiting order.
  uint16_t count;
  uint8_t reserved[6];
};
static_assert(sizeof(sAFSearchPos) == 16 && offsetof(sAFSearchPos, count) == 8);

struct sAFEarlyOutParams {
  uint8_t param[4];
};
static_assert(sizeof(sAFEarlyOutParams) == 4);

struct sAFFocusNowHintFWParams {
  uint8_t enable;
};
struct sAFNewCBAFStatsParams {
  uint8_t enable;
};
/// The five switches of the search on the new contrast statistics.
struct sAFNewCBAFSearchParams {
  uint8_t switches[5];
};
struct sAFQuadraneParams {
  uint8_t enable;
};
struct sAFFocusRangeRestrictionModeParams {
  uint8_t mode;  ///< 0 full range, 1 far half, 2 near 40 %.
};
struct sAFFocusNowHintPreFlashFWParams {
  uint8_t result;   ///< Answer: pre-flash focus is needed.
  uint8_t request;  ///< The partner's search counts too.
};
static_assert(sizeof(sAFNewCBAFSearchParams) == 5 && sizeof(sAFFocusNowHintPreFlashFWParams) == 2);

// Payloads of the codes whose arguments are not one of the records above.
namespace af_args {

struct Property {  ///< Codes 3 and 4.
  uint32_t id;
  uint32_t value;  ///< Read: the answer.
};
struct WindowWeights {  ///< Codes 5 and 6.
  uint8_t weights[16];
};
struct SearchPositionGet {  ///< Code 8: filled in place.
  sAFSearchPos* positions;
};
struct ManualPosition {  ///< Code 13.
  uint16_t mode;
  uint8_t reserved[2];
  uint32_t position;
};
struct U8 {
  uint8_t value;
};
struct U16 {
  uint16_t value;
};
struct U32 {
  uint32_t value;
};
struct I32 {
  int32_t value;
};
struct PeakTrackingStart {  ///< Code 28.
  uint32_t direction;
  uint32_t speedMode;
};
struct MatrixModeConfig {  ///< Codes 31 and 32: record bytes 12 to 21.
  uint16_t values[5];
};
/// Code 33: where the engine writes its matrix-mode debug buffers, and the three words it answers.
struct MatrixModeDebug {
  void* buffers[5];      ///< Record bytes 12, 76, 92, 108 and 148.
  uint32_t resultWord;   ///< To record byte 2708.
  uint16_t resultHalf;   ///< To record byte 2712.
  uint16_t resultSpare;  ///< Not copied back.
};
struct ScanHistory {  ///< Code 34.
  uint32_t* count;
  uint16_t* positions;
  sCIspAFScoreHistory* history;
};
struct ContinuousFocus {  ///< Code 35.
  uint8_t enable;
  uint8_t mode;  ///< 1 single AF, 2 peak tracking, 0 automatic.
};
struct Address {  ///< Codes 40 and 44.
  const void* record;
};

static_assert(sizeof(ManualPosition) == 8 && offsetof(ManualPosition, position) == 4);
static_assert(sizeof(MatrixModeDebug) == 48 && sizeof(ScanHistory) == 24);

}  // namespace af_args

// Reply sizes of the commands that write into host records of a size the caller alone knows. The
// channel controller refuses a host record shorter than these.

/// Code 8: the position list the engine copies back (one byte a position).
inline constexpr size_t kAFSearchPositionGetListBytes = 256;
/// Code 33: the whole matrix-mode debug record, its last result at byte 2712.
inline constexpr size_t kAFMatrixModeDebugReplyBytes = 2714;
/// Code 34: count at 12, 256 positions at 16, the 16 window histories of 2,052 bytes at 528.
inline constexpr size_t kAFScoreHistoryBytes = 16 * 2052;
inline constexpr size_t kAFScanHistoryReplyBytes = 528 + kAFScoreHistoryBytes;
static_assert(kAFScanHistoryReplyBytes == 33360);
