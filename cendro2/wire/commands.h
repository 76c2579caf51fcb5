// The encoder's host commands on "IO" and their completions on "IO_T2H". A command travels by
// reference and is acknowledged at once; what it asked for is answered later by one completion
// record (two for a FLUSH that waits for a frame). Records may lie at any address, so their fields
// have no alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace cendro::wire {

using base::Le;

enum CCENDRO_CMD : uint16_t {
  CCENDRO_CMD_CONFIG = 1,
  CCENDRO_CMD_START = 2,
  /// Printed and dropped.
  CCENDRO_CMD_NONE = 3,
  CCENDRO_CMD_AVC_INIT = 4,
  CCENDRO_CMD_HEVC_INIT = 5,
  CCENDRO_CMD_AVC_ENCODE = 6,
  CCENDRO_CMD_HEVC_ENCODE = 7,
  CCENDRO_CMD_FLUSH = 8,
  CCENDRO_CMD_STOP = 9,
  CCENDRO_CMD_COMPLETE = 10,
  CCENDRO_CMD_POWER_DOWN = 11,
};

enum CENDRO_VIDEO_CODEC_TYPE : uint32_t { kCodecH264 = 0, kCodecHevc = 1 };

/// The largest command record.
inline constexpr uint32_t kMaxCommandSize = 131'072;

/// The start of every command.
struct CommandHeader {
  Le<uint32_t> host_word;  ///< Not read.
  Le<uint16_t> id;
  Le<uint16_t> status;  ///< The firmware writes 0 before it acknowledges.
  Le<uint32_t> client_id;
  Le<uint32_t> codec;
  /// Returned at byte 16 of every completion of the command.
  Le<uint32_t> plane_number;
};
static_assert(sizeof(CommandHeader) == 20);

/// CCENDRO_CMD_CONFIG. The switches are bytes: 0 off, anything else on.
struct ConfigCommand {
  CommandHeader header;
  uint8_t reserved[4];
  uint8_t mcpu_direct_start;
  uint8_t mcpu;
  uint8_t pipe_transcode_overlap;
  uint8_t lrme_overlap;
  Le<uint32_t> clock_gating_address;           ///< Physical, of four registers 8 bytes apart.
  Le<uint32_t> command_doorbell_cadence;       ///< Of the "IO" manager, in microseconds.
  Le<uint32_t> notification_doorbell_cadence;  ///< Of the "IO_T2H" manager.
  /// Handed to every codec controller at INIT; they go into bits 16 to 23 of DMA control words.
  uint8_t channel_options[2];
};
static_assert(sizeof(ConfigCommand) == 42 && offsetof(ConfigCommand, mcpu_direct_start) == 24 &&
              offsetof(ConfigCommand, clock_gating_address) == 28 &&
              offsetof(ConfigCommand, channel_options) == 40);

/// CCENDRO_CMD_FLUSH.
struct FlushCommand {
  CommandHeader header;
  uint8_t reserved[4];
  uint8_t mode;  ///< Only printed.
};
static_assert(offsetof(FlushCommand, mode) == 24);

/// CCENDRO_CMD_COMPLETE: the run of frames of one queue ends at `frame_number`.
struct CompleteCommand {
  CommandHeader header;
  uint8_t reserved[4];
  Le<uint32_t> frame_number;
  Le<uint32_t> queue_index;  ///< 0 or 1.
};
static_assert(sizeof(CompleteCommand) == 32 && offsetof(CompleteCommand, frame_number) == 24);

/// What the flow controller reads of an INIT record; the rest is the codec controller's. The host
/// leaves the record unchanged until the INIT completes.
namespace init_record {
inline constexpr uint32_t kPictureWidth = 0x18;   ///< u32, compared with 4,096.
inline constexpr uint32_t kPictureHeight = 0x1C;  ///< u32, compared with 4,096.
inline constexpr uint32_t kFlowByte = 0x26;       ///< Kept in the client record.
inline constexpr uint32_t kLrmeOverlap = 0x2B21;  ///< u8.
inline constexpr uint32_t kSliceReport = 0x2BE0;  ///< u8.
inline constexpr uint32_t kLrmeInPipe = 0x2BFC;   ///< u32; 1 lets a large picture run LRME inside.
inline constexpr uint32_t kFirmwareRateControl = 0x2C14;  ///< u32.
inline constexpr uint32_t kRateControlInPipe = 0x2C21;    ///< u8.
inline constexpr uint32_t kAvcClientPriority = 14'940;    ///< i32.
inline constexpr uint32_t kHevcClientPriority = 128'152;  ///< i32.
/// Where the fields that the flow controller reads end, in each codec's record.
inline constexpr uint32_t kAvcFlowFieldsEnd = kAvcClientPriority + 4;
inline constexpr uint32_t kHevcFlowFieldsEnd = kHevcClientPriority + 4;
}  // namespace init_record

/// Where an ENCODE record of each codec keeps what the flow controller reads.
struct EncodeLayout {
  uint32_t size;
  /// The bytes that the firmware copies: [0, first_end) and [second_begin, second_end).
  uint32_t first_end;
  uint32_t second_begin;
  uint32_t second_end;
  uint32_t rate_control_update;         ///< CENDRO_PICMGMT_RC_UPDATE_DATA.
  uint32_t picture_management_address;  ///< u32 host address of the picture-management area.
  uint32_t frame_info;                  ///< CENDRO_PICMGMT_FRAMEINFO_DATA.
  /// u32; 2 selects the client's queue 1. None in H.264, whose frames all use queue 0.
  uint32_t queue_selector;
};
inline constexpr uint32_t kNoField = UINT32_MAX;

inline constexpr EncodeLayout kAvcEncode{.size = 5'704,
                                         .first_end = 5'704,
                                         .second_begin = 5'704,
                                         .second_end = 5'704,
                                         .rate_control_update = 0xAC4,
                                         .picture_management_address = 0x1354,
                                         .frame_info = 0x1380,
                                         .queue_selector = kNoField};
inline constexpr EncodeLayout kHevcEncode{.size = 24'632,
                                          .first_end = 0x97C,
                                          .second_begin = 0x5180,
                                          .second_end = 0x6038,
                                          .rate_control_update = 0x5184,
                                          .picture_management_address = 0x5A14,
                                          .frame_info = 0x5A40,
                                          .queue_selector = 0x5890};
inline constexpr uint32_t kQueueOneSelector = 2;

constexpr const EncodeLayout& EncodeLayoutOf(uint32_t codec) {
  return codec == kCodecHevc ? kHevcEncode : kAvcEncode;
}

/// The per-frame information of an ENCODE record.
struct CENDRO_PICMGMT_FRAMEINFO_DATA {
  Le<uint32_t> frame_number;  ///< 0 for a client's first frame.
  Le<uint32_t> frame_type;    ///< 5 asks the firmware to decide; the decision is written back.
  Le<uint64_t> time_stamp;
  uint8_t reserved[8];
  Le<int32_t> time_scale;
  Le<uint32_t> hierarchical_number;  ///< Written back.
};
static_assert(sizeof(CENDRO_PICMGMT_FRAMEINFO_DATA) == 32);

/// What the frame-type decision reads of the rate-control update data; the rate control reads more.
namespace rc_update {
inline constexpr uint32_t kBitRate = 0;
inline constexpr uint32_t kForceKind = 0x48;      ///< u32.
inline constexpr uint32_t kSceneChange = 0x4C;    ///< u8.
inline constexpr uint32_t kIntraBlocks = 0x6F8;   ///< u8.
inline constexpr uint32_t kResetRequest = 0x6F9;  ///< u8.
inline constexpr uint32_t kPassValue = 0x70C;     ///< u32: 1 or 2.
inline constexpr uint32_t kPOnly = 0x711;         ///< u8.
inline constexpr uint32_t kSize = 0x714;
}  // namespace rc_update

/// The picture-management area of a frame, in host memory.
namespace picture_management {
inline constexpr uint32_t kSize = 137'460;
/// An aborted frame gets its number and kAborted here.
inline constexpr uint32_t kAbortFrameNumber = 0x48;
inline constexpr uint32_t kAbortStatus = 0x4C;
inline constexpr uint32_t kAborted = 4;
}  // namespace picture_management

// Completions.

enum CompletionCode : uint16_t {
  kConfigDone = 0x0E01,
  kStartDone = 0x0E02,
  kInitDone = 0x0E04,
  kEncodeDone = 0x0E05,
  kFlushDone = 0x0E06,
  kStopDone = 0x0E07,
  kCompleteDone = 0x0E08,
  kSliceDone = 0x0E09,
};

enum CompletionStatus : uint32_t {
  kDone = 0xEE0000,
  kFailed = 0xEE0001,
  kNotRegistered = 0xEE0002,
  kHeaderBufferTooSmall = 0xEE0003,
  kOutputTooSmall = 0xEE0004,
  kInvalidParameters = 0xEE0005,
  kTranscoderError = 0xEE0007,
};

/// The start of every completion; the whole of all but two.
struct sCCendroCmdCompletion {
  uint8_t reserved0[4];
  Le<uint16_t> code;
  uint8_t reserved1[2];
  Le<uint32_t> client_id;
  uint8_t reserved2[4];
  Le<uint32_t> plane_number;
  uint8_t reserved3[4];
  Le<uint32_t> status;
};
static_assert(sizeof(sCCendroCmdCompletion) == 28);

/// kCompleteDone.
struct sCCendroCompleteCompletion {
  sCCendroCmdCompletion head;  ///< Its status word holds the frame number.
  Le<uint32_t> queue_index;
  Le<uint32_t> status;
};
static_assert(sizeof(sCCendroCompleteCompletion) == 36);

/// kSliceDone: one slice of an HEVC frame that is not yet done.
struct sCCendroSliceCompletion {
  sCCendroCmdCompletion head;  ///< Its status word holds the statistics status.
  Le<uint32_t> slice_number;
};
static_assert(sizeof(sCCendroSliceCompletion) == 32);

/// The completion ring in host-visible memory.
inline constexpr uint32_t kCompletionSlots = 24;
inline constexpr uint32_t kCompletionSlotSize = 256;
inline constexpr uint32_t kCompletionRingTag = 0x4D49'5343;

}  // namespace cendro::wire
