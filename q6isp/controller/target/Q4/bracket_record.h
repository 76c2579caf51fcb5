// The exposure filter's bracketing record as the channel controller fills it from the host's
// bracketing commands, and the bracket tag that the frame-history snapshot carries. The record is
// handed to the exposure filter as its `sAEBracketingParams`; both are the same 0x464 bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/wire/bracketing.h"

namespace q6isp::controller {

inline constexpr size_t kBracketFrames = wire::kBracketMaxFrames;

/// Bracketing modes, as the exposure filter tells them apart.
enum class BracketMode : uint32_t {
  kDefault = 1,  ///< Taken when `bracketMode` is unset.
  kOis = 3,
  kDualOis = 8,
  kDualManual = 9,
  kQvnProjectorManual = 10,
  kQvnDoublet = 11,
  kQvnSecretValidation = 12,
  kProjectorManual = 14,
  kUnified = 15,
  kDualUnified = 16,
  kMultiUnified = 17,
};
/// `bracketMode` while no bracket has named one.
inline constexpr uint32_t kBracketModeUnset = 0xFFFFFFFF;

/// The face-identification part that follows the pattern codes.
struct sBracketFaceIdentification {
  uint32_t patterns[kBracketFrames];  ///< Projector pattern codes, mapped.
  uint32_t words[3];
  uint16_t probes[kBracketFrames];
  uint16_t orders[wire::kBracketMaxPairs];
};
static_assert(sizeof(sBracketFaceIdentification) == 96);

/// The per-frame values of an exposure-value bracket: EV in 8.8 or a code, and the second camera's
/// (or the stabilised frame's) value.
struct sBracketFrameValues {
  uint16_t values[kBracketFrames];
  uint16_t secondValues[kBracketFrames];
};

struct sAEBracketingRecord {
  uint32_t mode;
  uint8_t master;  ///< Bit 31 of the command's channel word.
  uint8_t manual;
  uint8_t kind;  ///< 0.
  uint8_t reserved7;
  uint32_t limitA;  ///< Maximum integration, µs.
  uint32_t limitB;  ///< Maximum gain, 8.8.
  uint8_t frameCount;
  uint8_t reserved17[3];
  union {
    sBracketFrameValues ev;
    uint32_t exposures[kBracketFrames];  ///< µs, of a manual bracket.
  };
  uint16_t gains[kBracketFrames];
  uint32_t slaveExposures[kBracketFrames];
  uint16_t slaveGains[kBracketFrames];
  uint32_t frameWords[kBracketFrames];
  uint16_t focusPositions[kBracketFrames];
  uint16_t focusSeconds[kBracketFrames];
  union {
    sBracketFaceIdentification face;
    ProjectorMode projectors[kBracketFrames];
  };
};
static_assert(sizeof(sAEBracketingRecord) == sizeof(sAEBracketingParams) &&
              offsetof(sAEBracketingRecord, kind) == offsetof(sAEBracketingParams, rgbIRTable) &&
              offsetof(sAEBracketingRecord, frameCount) == offsetof(sAEBracketingParams, count) &&
              offsetof(sAEBracketingRecord, manual) == offsetof(sAEBracketingParams, timeBased) &&
              offsetof(sAEBracketingRecord, master) == 4 &&
              offsetof(sAEBracketingRecord, limitA) == 8 &&
              offsetof(sAEBracketingRecord, frameCount) == 16 &&
              offsetof(sAEBracketingRecord, ev.values) == 20 &&
              offsetof(sAEBracketingRecord, ev.secondValues) == 44 &&
              offsetof(sAEBracketingRecord, gains) == 68 &&
              offsetof(sAEBracketingRecord, slaveExposures) == 92 &&
              offsetof(sAEBracketingRecord, slaveGains) == 140 &&
              offsetof(sAEBracketingRecord, frameWords) == 164 &&
              offsetof(sAEBracketingRecord, focusPositions) == 212 &&
              offsetof(sAEBracketingRecord, focusSeconds) == 236 &&
              offsetof(sAEBracketingRecord, face) == 260 &&
              offsetof(sAEBracketingRecord, face.words) == 308 &&
              offsetof(sAEBracketingRecord, face.probes) == 320 &&
              offsetof(sAEBracketingRecord, face.orders) == 344);
// The exposure filter reads each list where this layer writes it.
static_assert(
    offsetof(sAEBracketingRecord, ev.values) == offsetof(sAEBracketingParams, lists.ev.listA) &&
    offsetof(sAEBracketingRecord, ev.secondValues) ==
        offsetof(sAEBracketingParams, lists.ev.listB) &&
    offsetof(sAEBracketingRecord, exposures) == offsetof(sAEBracketingParams, lists.timeListA) &&
    offsetof(sAEBracketingRecord, gains) == offsetof(sAEBracketingParams, lists.gainListA) &&
    offsetof(sAEBracketingRecord, slaveExposures) ==
        offsetof(sAEBracketingParams, lists.timeListB) &&
    offsetof(sAEBracketingRecord, slaveGains) == offsetof(sAEBracketingParams, lists.gainListB) &&
    offsetof(sAEBracketingRecord, frameWords) == offsetof(sAEBracketingParams, lists.frameWords) &&
    offsetof(sAEBracketingRecord, focusPositions) == offsetof(sAEBracketingParams, focusTracks) &&
    offsetof(sAEBracketingRecord, focusSeconds) ==
        offsetof(sAEBracketingParams, focusTracks) + sizeof(int16_t[kBracketFrames]) &&
    offsetof(sAEBracketingRecord, face.patterns) == offsetof(sAEBracketingParams, faceId.kinds) &&
    offsetof(sAEBracketingRecord, face.words) == offsetof(sAEBracketingParams, faceId.orderMode) &&
    offsetof(sAEBracketingRecord, face.probes) == offsetof(sAEBracketingParams, faceId.patterns) &&
    offsetof(sAEBracketingRecord, face.orders) ==
        offsetof(sAEBracketingParams, faceId.projectorFirst) &&
    offsetof(sAEBracketingRecord, projectors) == offsetof(sAEBracketingParams, frameParameters));

/// One camera's frames of a unified bracket.
struct sUnifiedBracketCamera {
  uint8_t tableMode[kBracketFrames];  ///< The host's exposure type.
  uint8_t secondRatioMode[kBracketFrames];
  uint8_t captureType[kBracketFrames];
  uint16_t exposureRatio[kBracketFrames];
  uint16_t secondRatio[kBracketFrames];
};
static_assert(sizeof(sUnifiedBracketCamera) == 84);

/// The exposure filter's unified bracket as this layer fills it (its `sAEUnifiedBracketingParams`).
struct sAEUnifiedBracketingRecord {
  uint32_t mode;
  uint8_t master;
  uint8_t fixedFrames;
  uint8_t frameCount;
  uint8_t reserved7;
  sUnifiedBracketCamera cameras[2];  ///< The master camera's, then the slave's.
  uint32_t fixedValues[kBracketFrames];
};
static_assert(sizeof(sAEUnifiedBracketingRecord) == sizeof(sAEUnifiedBracketingParams));

/// Fills one camera's frames of a unified bracket from the host's.
inline void FillUnifiedCamera(const wire::sCIspUnifiedBracketFrame* frames, size_t count,
                              sUnifiedBracketCamera& camera) {
  for (size_t i = 0; i < count; ++i) {
    camera.tableMode[i] = frames[i].exposureType;
    camera.secondRatioMode[i] = frames[i].secondRatioMode;
    camera.captureType[i] = frames[i].captureType;
    camera.exposureRatio[i] = frames[i].exposureRatio;
    camera.secondRatio[i] = frames[i].secondRatio;
  }
}

/// The record as the exposure filter takes it.
inline sAEBracketingParams AsAEBracketingParams(const sAEBracketingRecord& record) {
  return std::bit_cast<sAEBracketingParams>(record);
}

/// The record of a manual bracket of one camera (0x0233, 0x024B) in `mode`: each frame's exposure
/// (µs) and gain as the host gives them, marked manual so that the filter takes the frames' times.
inline sAEBracketingRecord ManualBracketRecord(const wire::sCIspCmdChAEBracketingManual& command,
                                               uint32_t mode) {
  sAEBracketingRecord record{};
  const size_t frames = std::min<size_t>(command.frameCount, kBracketFrames);
  record.mode = mode;
  record.master = wire::sCIspControllerCmdHdrCh::kMaster.in(command.head.channel) ? 1 : 0;
  record.manual = 1;
  record.frameCount = static_cast<uint8_t>(frames);
  for (size_t i = 0; i < frames; ++i) {
    record.exposures[i] = command.exposures[i];
    record.gains[i] = command.gains[i];
  }
  return record;
}

/// The record of a dual manual bracket (0x0246, 0x024E): the master camera's frames as a manual
/// bracket's, the second camera's exposures and gains after them. Its mode (9) pairs the two
/// cameras; the manual flag stays clear, since the filter takes a record so marked for one
/// camera's times and would drop the second camera's.
inline sAEBracketingRecord DualManualBracketRecord(
    const wire::sCIspCmdChAEBracketingDualManual& command) {
  sAEBracketingRecord record =
      ManualBracketRecord(command.master, static_cast<uint32_t>(BracketMode::kDualManual));
  record.manual = 0;
  for (size_t i = 0; i < record.frameCount; ++i) {
    record.slaveExposures[i] = command.slaveExposures[i];
    record.slaveGains[i] = command.slaveGains[i];
  }
  return record;
}

/// The host's projector pattern codes as the exposure filter numbers them; the flood (0x1000) is 3,
/// anything unknown 0.
constexpr uint32_t ProjectorPatternCode(int32_t host) {
  switch (host) {
    case 1:
      return 5;
    case 2:
      return 4;
    case 3:
      return 6;
    case 4:
      return 7;
    case wire::kProjectorPatternFlood:
      return 3;
    default:
      return 0;
  }
}

/// The bracket tag of a channel: a sequence number, and which parts of the last bracket are
/// pending. Bits 18-31 belong to others and are kept.
namespace bracket_tag {
inline constexpr base::Field kSequence{.shift = 0, .width = 4};
inline constexpr base::Bit kAEPending{16};
inline constexpr base::Bit kCapturePending{17};
inline constexpr base::Field kKept{.shift = 18, .width = 14};

/// The tag after one more bracket: the next sequence number, the exposure part pending when
/// `exposure`, the capture part when `capture`.
constexpr uint32_t Next(uint32_t tag, bool exposure, bool capture) {
  const uint64_t sequence = (kSequence.in(tag) + 1) & kSequence.max();
  return static_cast<uint32_t>((tag & kKept.mask()) | kSequence.of(sequence) |
                               kAEPending.of(exposure) | kCapturePending.of(capture));
}
}  // namespace bracket_tag

}  // namespace q6isp::controller
