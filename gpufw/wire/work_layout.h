// The host-shared records of the work engine: work channels and their command records, the
// dependency entries, completion records and stamps, the data masters' state records with their
// hardware-queue records and completion tracking, the firmware's event ring and the parameter
// buffers. The firmware and the rig's model of the driver both read them from here.
//
// Offsets that the driver does not fix are this tree's own choices and are marked so. Fields that
// lie off their alignment are `base::Le` fields, copied out once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace gpufw::wire {

using base::Le;

// ---- Work channels ---------------------------------------------------------------------------

/// Of a row of the dependency graph and of a stamp index.
inline constexpr uint32_t kDagRows = 128;
inline constexpr uint32_t kDagEntries = 128;

/// The channel information record: the consumed read index goes back to the host here.
struct GfxChannelInfo {
  uint32_t consumed;  ///< Firmware: the read index once every entry before it is retired.
  std::byte reserved_04[12];
  uint32_t dispatched;  ///< Host: what it has handed to the firmware.
  std::byte reserved_14[0x3C];
  uint32_t ring_size;  ///< Entries of the ring.
  std::byte reserved_54[4];
};
static_assert(sizeof(GfxChannelInfo) == 88 && offsetof(GfxChannelInfo, ring_size) == 80);

/// A channel's completion records, ordered by stamp value.
struct GfxCompletionList {
  uint64_t head;
  uint64_t tail;
  uint32_t force;  ///< Non-zero: every record counts as ready.
  uint32_t reserved_14;
};
static_assert(sizeof(GfxCompletionList) == 24 && offsetof(GfxCompletionList, force) == 16);

/// A work channel: a ring of command-record addresses. Also the work's context record.
struct WorkChannel {
  uint64_t info;  ///< `GfxChannelInfo`.
  uint64_t ring;  ///< Firmware addresses of command records, `ring_size` of them.
  std::byte reserved_10[8];
  uint64_t entries;  ///< 128 `DagEntry`.
  uint32_t read;     ///< Firmware.
  uint32_t write;    ///< From the kick.
  uint32_t level;    ///< Priority level 0 (highest) to 3.
  std::byte reserved_2c[0x10];
  uint32_t counted;       ///< Non-zero: counted in the counted-work words.
  int32_t compute_queue;  ///< -1 until the tracking chooses one.
  uint32_t context;       ///< GPU context identifier.
  std::byte reserved_48[0x0C];
  uint32_t tracked;
  // This tree's choices of offset: `completions` to `allowed_mask`, `stopped` and from
  // `wait_class` on.
  GfxCompletionList completions;
  uint32_t arbitration_mask;
  uint32_t allowed_mask;  ///< The shared allowed-sub-queue mask word of its slots.
  uint32_t kicked;
  uint32_t stopped;
  uint32_t preemptions;  ///< Times the compute watchdog stopped this channel's work.
  uint32_t previous_average;
  uint32_t average;
  uint32_t channel_index;  ///< 33: none.
  uint32_t time_key;
  uint32_t epoch;
  uint32_t pending_jobs;
  uint32_t flag;
  uint32_t accumulated;
  uint32_t wait_class;
  /// Class, index into the table's four mask words, explicit sub-queue bit or -1.
  int32_t mask_selector[3];
  uint32_t submitted;  ///< Jobs placed on a hardware queue.
  uint32_t reserved_b8[2];
};
static_assert(offsetof(WorkChannel, entries) == 24 && offsetof(WorkChannel, read) == 32 &&
              offsetof(WorkChannel, level) == 40 && offsetof(WorkChannel, counted) == 60 &&
              offsetof(WorkChannel, compute_queue) == 64 && offsetof(WorkChannel, context) == 68 &&
              offsetof(WorkChannel, tracked) == 84 && offsetof(WorkChannel, kicked) == 120 &&
              offsetof(WorkChannel, preemptions) == 0x80 &&
              offsetof(WorkChannel, previous_average) == 132 &&
              offsetof(WorkChannel, channel_index) == 140 && offsetof(WorkChannel, flag) == 156 &&
              offsetof(WorkChannel, accumulated) == 160 && sizeof(WorkChannel) == 192);

/// An entry of the dependency graph, in the channel's entry buffer.
struct DagEntry {
  static constexpr base::Field kDependents{.shift = 0, .width = 13};
  static constexpr base::Bit kHasDependents{13};
  static constexpr base::Field kRow{.shift = 14, .width = 7};
  static constexpr base::Bit kPolled{21};
  static constexpr base::Field kBarriers{.shift = 22, .width = 3};
  static constexpr base::Bit kContinuation{0};
  static constexpr base::Field kServedClass{.shift = 1, .width = 30};
  /// Of `flags`: bit 31 is not the graph's, and is kept when the others are replaced.
  static constexpr uint32_t kKeptFlags = 0x80000000;
  /// Of `command`: the class and the priority level beside the record's address.
  static constexpr base::Field kClass{.shift = 0, .width = 2}, kLevel{.shift = 2, .width = 2},
      kTags{.shift = 0, .width = 4};
  static constexpr uint32_t kAppended = 0, kSubmitted = 2, kRetired = 3;
  static constexpr uint32_t kMarker = 0xABCDABC0;

  uint32_t waits;
  uint32_t state;
  uint32_t links;
  uint32_t flags;
  uint64_t command;  ///< Class in bits 0-1, priority level in bits 2-3.
  uint64_t attachment;
  uint32_t ring_index;
  uint32_t reserved_24;
};
static_assert(sizeof(DagEntry) == 40 && offsetof(DagEntry, ring_index) == 32);

// ---- Command records -------------------------------------------------------------------------

enum class CommandType : uint32_t {
  kVertex = 0,
  kPixel = 1,
  kPixelResume = 2,
  kCompute = 3,
  kBarrier = 4,
  kAttachment = 5,
  kAttachmentLong = 6,
};

struct GfxBarrier {
  Le<uint32_t> type;
  Le<uint64_t> stamp;  ///< Firmware address of the awaited u32.
  Le<uint32_t> value;
  uint8_t producer;  ///< Stamp index of the producing row.
  std::byte reserved_11[3];
  Le<uint32_t> consumer;  ///< Entry index of the waiting work; low 7 bits.
  Le<uint32_t> reserved_18;
  Le<uint32_t> poll_only;
};
static_assert(sizeof(GfxBarrier) == 32 && offsetof(GfxBarrier, consumer) == 20);

/// The stamp that a command writes when it is retired.
struct GfxStampEntry {
  Le<uint64_t> address;
  Le<uint64_t> information;
  Le<uint32_t> value;
  Le<uint32_t> bit;  ///< 0 to 127, the bit of the type-1 event.
};
static_assert(sizeof(GfxStampEntry) == 24);

/// Where each kind of work command keeps what the firmware reads. 0 marks a field the kind lacks.
struct CommandLayout {
  uint32_t size;
  uint32_t stamp_index;  ///< u8.
  uint32_t stamp_value;  ///< u32.
  uint32_t list;         ///< u64 control-list address.
  uint32_t list_length;  ///< u32.
  uint32_t auxiliary;    ///< u64 address, u32 length at +8.
  uint32_t completion;   ///< u64 completion-record address.
  uint32_t trace_value;
  uint32_t stamp_entry;
  uint32_t stamp_slot;
  uint32_t kick_bits;
  uint32_t size_word;
  uint32_t extra;  ///< u8 (compute).
};
inline constexpr CommandLayout kCommandLayouts[4] = {
    {1440, 1392, 1388, 0x464, 0x46C, 0, 12, 0x57C, 0x55C, 0x574, 0x578, 0x588, 0},
    {2208, 2132, 2128, 12, 20, 0x848, 24, 0x860, 0x81C + 36, 0x858, 0x85C, 0x884, 0},
    {1576, 1480, 1476, 0x490, 0x498, 0x5BC, 8, 0x5D4, 0x49C + 280, 0x5CC, 0x5D0, 0x608, 0},
    {688, 644, 640, 0x1E8, 0x1F0, 0, 12, 0x290, 0x270, 0x288, 0x28C, 0x298, 0x26F},
};
inline constexpr uint32_t kBarrierSize = 32, kAttachmentSizes[2] = {24, 32};
/// The byte of each attachment type that holds its consumer's entry index.
inline constexpr uint32_t kAttachmentEntry[2] = {20, 28};
/// The command's pixel fields of a partial render and of a stop request (kind 1).
namespace pixel_command {
inline constexpr uint32_t kContinuation = 0x808, kStopRequest = 0x80C, kStopped = 0x810,
                          kStopAsked = 0x818, kTag = 0x850, kParamBuffer = 0x20, kUsage = 0x28;
}
/// The vertex command's fields (kind 0): its GPU context, its parameter buffer (index, record), its
/// usage record, its scratch range in the context (address u64, byte count u32), the note of its
/// render's pixel work (stamp index u32, stamp value u16), its identifier, and the ask-host and
/// stop flags.
namespace vertex_command {
inline constexpr uint32_t kContext = 4, kParamBuffer = 0x14, kParamBufferRecord = 0x18,
                          kUsage = 0x20;
inline constexpr uint32_t kScratch = 0x454, kScratchBytes = 0x45C;
inline constexpr uint32_t kPixelStampIndex = 0x47C, kPixelStampValue = 0x480;
inline constexpr uint32_t kIdentifier = 0x538, kAskHost = 0x54C, kStopFlag = 0x558;
}  // namespace vertex_command
/// The class (data master) that runs each work type.
inline constexpr uint32_t kCommandClass[4] = {0, 1, 1, 2};

/// The record that groups the stamps of commands; complete when `retired` reaches `target`.
struct GfxCompletionRecord {
  uint32_t selector;
  uint32_t context;
  uint32_t target;
  uint32_t retired;
  uint32_t progress_target;
  uint32_t progress[3];
  uint32_t kick_bits;
  struct Stamps {
    uint32_t mask;
    Le<uint64_t> entries[4];  ///< The host names eight slots; 4-7 would overlap the next mask.
  } __attribute__((packed)) stamps[3];
  uint32_t on_list;
  Le<uint64_t> next;
  Le<uint64_t> previous_next;  ///< The address of the field that points here.
  /// The stamp value of the command that put the record on its list; this tree's choice of
  /// offset, as the list's order needs one.
  Le<uint32_t> stamp_value;
};
static_assert(offsetof(GfxCompletionRecord, stamps) == 36 &&
              offsetof(GfxCompletionRecord, on_list) == 144 &&
              offsetof(GfxCompletionRecord, previous_next) == 156 &&
              offsetof(GfxCompletionRecord, stamp_value) == 164);
/// Stamp slots that fit their 32 bytes.
inline constexpr uint32_t kStampSlots = 4;

/// A render's memory use, named by its pixel command; and the high-water record it names.
struct GfxRenderUsage {
  Le<uint64_t> allocated;  ///< The decoded vertex progress; its low 32 bits count.
  Le<uint32_t> extra;
  std::byte reserved_0c[4];
  Le<uint64_t> raw_progress;
  std::byte reserved_18[8];
  Le<uint64_t> high_water;  ///< `GfxHighWater`.
  Le<uint32_t> total;
};
static_assert(offsetof(GfxRenderUsage, extra) == 8 &&
              offsetof(GfxRenderUsage, raw_progress) == 16 &&
              offsetof(GfxRenderUsage, high_water) == 32 && offsetof(GfxRenderUsage, total) == 40);

struct GfxHighWater {
  uint32_t memory;
  uint32_t pages;
  uint32_t reserved_08;
  uint32_t reserved_0c;
  std::byte reserved_10[16];
  uint32_t reset;  ///< Non-zero: start again from 0.
};
static_assert(offsetof(GfxHighWater, reset) == 32);

// ---- Event ring ------------------------------------------------------------------------------

struct GfxEvent {
  static constexpr uint32_t kStamps = 1, kFault = 4, kMemoryNeeded = 7, kWorkStopped = 8;

  Le<uint32_t> type;
  std::byte payload[52];
};
static_assert(sizeof(GfxEvent) == 56);

/// The entries of the firmware-to-host event ring; its indices are a `GfxRingIndices`.
struct GfxEventRing {
  static constexpr uint32_t kEntries = 256;
  GfxEvent entries[kEntries];
};
static_assert(sizeof(GfxEventRing) == 256 * 56);

struct GfxStampsEvent {
  Le<uint32_t> type;
  Le<uint64_t> bits[2];
  std::byte reserved_14[36];
};
static_assert(sizeof(GfxStampsEvent) == 56);

struct GfxMemoryNeededEvent {
  Le<uint32_t> type;
  Le<uint32_t> kick_bits;
  Le<uint32_t> buffer;
  Le<uint32_t> reports;
  Le<uint32_t> subqueue;
  std::byte reserved_14[36];
};
static_assert(sizeof(GfxMemoryNeededEvent) == 56);

struct GfxWorkStoppedEvent {
  Le<uint32_t> type;
  Le<uint32_t> zero;
  Le<uint32_t> subtype;
  Le<uint64_t> tag;  ///< Halves swapped.
  std::byte reserved_14[36];
};
static_assert(sizeof(GfxWorkStoppedEvent) == 56);

/// A fatal fault, reported before the firmware waits for the host's acknowledgement.
struct GfxFaultEvent {
  static constexpr uint32_t kUnknownCommand = 0xFFFFFFFF;
  static constexpr uint8_t kNoSlot = 16;

  Le<uint32_t> type;
  Le<uint64_t> halt_token;  ///< Before this fault's increment.
  Le<uint32_t> command;     ///< The faulting command's identifier.
  Le<uint64_t> zero_10;
  Le<uint32_t> context;  ///< Of the faulting channel, 0 when unknown.
  Le<uint32_t> zero_1c;
  Le<uint32_t> flags;
  /// One byte a hardware queue (vertex, pixel, compute, firmware): bit 0 enabled, bit 1
  /// preempting, bit 2 busy, bits 3-7 the selected slot.
  uint8_t queues[4];
  Le<uint64_t> vertex_commands[2];
};
static_assert(sizeof(GfxFaultEvent) == 56 && offsetof(GfxFaultEvent, context) == 24 &&
              offsetof(GfxFaultEvent, queues) == 36 &&
              offsetof(GfxFaultEvent, vertex_commands) == 40);

// ---- Data-master state records ---------------------------------------------------------------

/// A queue slot's staged work.
struct GfxStagingBlock {
  Le<uint32_t> priority;  ///< Base priority | level << 30.
  Le<uint64_t> list;
  Le<uint64_t> resume;  ///< 0; the power-down keeps a running list's position here.
  Le<uint64_t> auxiliary;
  Le<uint32_t> auxiliary_length;
  Le<uint64_t> channel;
  Le<uint32_t> ring_index;
  Le<uint32_t> reserved_2c;
  Le<uint64_t> entry;  ///< The work's `DagEntry`.
  Le<uint32_t> extra;
  Le<uint32_t> reserved_3c;
};
static_assert(sizeof(GfxStagingBlock) == 64 && offsetof(GfxStagingBlock, entry) == 48);

struct GfxSlotEntry {
  uint8_t slot;
  uint8_t reclaimed;
  std::byte reserved_02[2];
  GfxStagingBlock staged;
  Le<uint64_t> next;  ///< Of the in-flight list; this tree's choice of offset.
  std::byte reserved_4c[12];
};
static_assert(sizeof(GfxSlotEntry) == 88 && offsetof(GfxSlotEntry, next) == 68);

inline constexpr uint32_t kQueueSlots = 16, kNoSlot = 16;

/// A hardware queue's slots as the host sees them.
struct GfxHardwareQueue {
  uint32_t number;
  GfxStagingBlock staging;
  uint32_t chosen;
  uint32_t reserved_48;
  uint32_t free;
  GfxSlotEntry slots[kQueueSlots];
  Le<uint64_t> list_head[2];
  uint32_t active;
  uint32_t initialised;
};
static_assert(offsetof(GfxHardwareQueue, chosen) == 68 && offsetof(GfxHardwareQueue, slots) == 80 &&
              offsetof(GfxHardwareQueue, list_head) == 1488 &&
              offsetof(GfxHardwareQueue, initialised) == 1508);

/// The completion-tracking record of a data master.
struct GfxTracking {
  static constexpr uint32_t kFreeEntry = 0x4003FF, kMarker = 0xABCDABCD, kNoPosition = 0x20;
  static constexpr uint32_t kChannels = 32;

  Le<uint64_t> channels[kChannels];
  Le<uint32_t> entries[kChannels];
  uint8_t positions[kChannels];
  Le<uint32_t> next_slot[2];  ///< Sixteen 4-bit links.
  Le<uint32_t> submissions;
  Le<uint32_t> not_submitted;
  Le<uint32_t> free_channels;
  Le<uint32_t> free_positions;
  Le<uint32_t> ticks;
  Le<uint32_t> epoch;
  Le<uint32_t> resort;
  Le<uint32_t> jobs;
  uint8_t lanes[12];  ///< Per priority level; a row of four per compute queue.
  Le<uint32_t> toggle;
  Le<uint32_t> counted;
  Le<uint32_t> hold;
  Le<uint32_t> marker;
};
static_assert(offsetof(GfxTracking, entries) == 256 && offsetof(GfxTracking, positions) == 384 &&
              offsetof(GfxTracking, submissions) == 424 && offsetof(GfxTracking, jobs) == 452 &&
              offsetof(GfxTracking, lanes) == 456 && offsetof(GfxTracking, counted) == 472 &&
              offsetof(GfxTracking, marker) == 480);

/// Where each data master's state record keeps what the work engine uses.
struct DataMasterLayout {
  uint32_t queue;     ///< `GfxHardwareQueue`.
  uint32_t tracking;  ///< `GfxTracking`: base priority, allowed slots, host request in it.
  uint32_t rows;      ///< The sub-queue row array.
  uint32_t row_size;
  uint32_t halts[3];  ///< One per ordering class; 0 ends the list.
  uint32_t check_counters[3];
  uint32_t halt_count;
};
inline constexpr DataMasterLayout kDataMasterLayouts[3] = {
    {0x24, 0xFBC, 0xCBC, 24, {0xEFC}, {0xF00}, 1},
    {0x28, 0xEA4, 0xCC0, 32, {0xE40, 0xE58}, {0xE44, 0xE5C}, 2},
    {0x20, 0xDE8, 0xCB8, 24, {0xD54, 0xD6C, 0xD84}, {0xD58, 0xD70, 0xD88}, 3},
};
/// The tracking record's words that the submission reads as its own (same bytes).
inline constexpr uint32_t kBasePriority = 424, kAllowedSlots = 428, kHostRequest = 432;
/// Vertex state record, per ordering class c at `kClassStride` c: the memory-request state, the
/// parameter buffer last examined (u64 address) with its completion value then, and the progress
/// verdict.
namespace vertex_state {
inline constexpr uint32_t kRequestState = 0xE3C, kExamined = 0xE44, kExaminedValue = 0xE4C,
                          kVerdict = 0xEFC, kClassStride = 24;
}
/// Pixel state record, per ordering class or request at `kClassStride`: partial renders requested
/// and served, and the stamp index of the requested pixel work; and the arbitration-mode flag.
namespace pixel_state {
inline constexpr uint32_t kPartials = 0xD80, kServed = 0xD84, kRequested = 0xD90, kClassStride = 24;
inline constexpr uint32_t kModeFlag = 0xEA0;
}  // namespace pixel_state
/// Compute state record: the arbitration-mode flag, and the word that asks for a stop once the
/// GPU is up again.
namespace compute_state {
inline constexpr uint32_t kModeFlag = 0xDE4, kStopAtPowerUp = 0xFC4;
}
/// Pixel state record: pixel starts that completed by event.
inline constexpr uint32_t kPixelEventStarts = 36;
/// Vertex state record: the stall words that let pixel and compute submit while quiescing.
inline constexpr uint32_t kVertexStallWords[2] = {0xCC4, 0xCDC};
/// The size of a state record as this tree lays it out.
inline constexpr uint32_t kDataMasterStateSize = 0x1200;

/// The row of a vertex or compute sub-queue.
struct GfxSubqueueRow {
  /// Of `stall`: how a vertex sub-queue's stall stands.
  enum Stall : uint32_t {
    kRunning = 0,
    kNeedsMemory = 1,
    kOnEvent10 = 2,
    kPartial = 4,
    kStopped = 5
  };

  uint32_t state;  ///< Also the stopped flag.
  uint32_t started;
  uint32_t stall;  ///< Vertex; compute keeps `started` here.
  Le<uint64_t> context;
  uint32_t reserved_14;
};
static_assert(sizeof(GfxSubqueueRow) == 24 && offsetof(GfxSubqueueRow, context) == 12);

struct GfxPixelRow {
  /// Of `kind`: started, resumed, or started with its reload record A set; 0 when idle.
  static constexpr uint32_t kStarted = 1, kResumed = 2, kReloaded = 3;

  uint32_t stopped;
  uint32_t store_wait;
  uint32_t reserved_08[2];
  uint32_t mark;  ///< Also the busy word.
  uint32_t kind;
  Le<uint64_t> context;
};
static_assert(sizeof(GfxPixelRow) == 32 && offsetof(GfxPixelRow, context) == 24);

/// The firmware's own command queue in the root record, from byte 0xF8 to 0x7A4.
struct GfxFirmwareQueueArea {
  static constexpr uint32_t kRootOffset = 0xF8;
  static constexpr uint32_t kBufferSize = 0x2000, kChunkSize = 512, kUsedChunks = 0xFFFF0000;

  uint32_t enabled;
  uint32_t committed;  ///< Offset in the buffer of the next batch.
  uint32_t write;
  uint32_t batch_ready;
  Le<uint64_t> buffer;
  uint32_t buffer_size;
  uint32_t number;
  uint32_t chosen;
  GfxStagingBlock staging;  ///< Its `list` is the last ended batch.
  GfxHardwareQueue queue;
  Le<uint64_t> chunk;  ///< The current chunk; 0 for none.
  Le<uint64_t> chunk_base;
  uint32_t chunk_bit;
  uint32_t used_chunks;
  uint16_t chunk_size;
  std::byte reserved_666[6];
  uint32_t held[kQueueSlots];  ///< Chunks held by each slot.
};
static_assert(offsetof(GfxFirmwareQueueArea, buffer) == 0x108 - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, chosen) == 0x118 - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, staging) == 0x11C - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, queue) == 0x15C - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, chunk) == 0x744 - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, used_chunks) == 0x758 - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, chunk_size) == 0x75C - 0xF8 &&
              offsetof(GfxFirmwareQueueArea, held) == 0x764 - 0xF8 &&
              sizeof(GfxFirmwareQueueArea) <= 0x7A4 - 0xF8);

// ---- Arbitration --------------------------------------------------------------------------

/// The work counters: a selector written to `kSelect` makes `kValue` read that 16-bit counter.
namespace work_counters {
inline constexpr uint64_t kSelect = 0x1EC00, kValue = 0x1EC08;
inline constexpr base::Field kIndex{.shift = 48, .width = 2};
inline constexpr uint64_t kVertex = 0x10960, kPixel = 0x10978;
/// The compute queues' bases: this tree's choice, as the host's configuration names none.
inline constexpr uint64_t kCompute[3] = {0x10990, 0x109A8, 0x109C0};
/// What the pipe trace reads of the compute queues: the third word lies 8 bytes below its base.
inline constexpr uint64_t kComputeTraced[3] = {0x10990, 0x109A8, 0x109B8};
/// By data master: the counter that moves while the unit's work progresses, by sub-queue.
inline constexpr uint64_t kProgress[3] = {0x10C38, 0x10C10, 0x10C60};
}  // namespace work_counters

// ---- Parameter buffers -----------------------------------------------------------------------

inline constexpr uint32_t kParamBuffers = 127, kNoBuffer = 127;

struct GfxParamBuffer {
  uint32_t completion;
  uint32_t reserved_04;
  uint32_t index;
  uint32_t loaded;
  uint32_t second;
  Le<uint64_t> page_list;
  uint32_t reserved_1c;
  uint32_t pages;
  uint32_t ring_size;
  uint32_t consumer;
  uint32_t reset_start;
  uint64_t ring;
  uint64_t ring_control;  ///< Its u32 at 4 is the host's producer index.
  uint32_t reserved_40;
  uint32_t head;
  uint32_t tail;
  uint32_t full;
  uint32_t granule;
  uint32_t in_use;
  uint32_t reserved_58;
  Le<uint64_t> host_completion;
  uint32_t selector;
  uint32_t partials_requested;
  uint32_t partials_done;
  uint32_t partial_resumes;
  uint32_t low;
  uint32_t threshold_selected;
  uint32_t threshold_default;
  std::byte reserved_80[8];
};
static_assert(offsetof(GfxParamBuffer, page_list) == 20 && offsetof(GfxParamBuffer, pages) == 32 &&
              offsetof(GfxParamBuffer, ring) == 48 && offsetof(GfxParamBuffer, head) == 68 &&
              offsetof(GfxParamBuffer, granule) == 80 &&
              offsetof(GfxParamBuffer, host_completion) == 92 &&
              offsetof(GfxParamBuffer, selector) == 100 && offsetof(GfxParamBuffer, low) == 116 &&
              offsetof(GfxParamBuffer, threshold_default) == 124 && sizeof(GfxParamBuffer) == 136);

/// The GPU's descriptor of a parameter buffer.
struct GfxPbDescriptor {
  static constexpr base::Bit kLow{0};
  static constexpr base::Field kAddressLow{.shift = 3, .width = 29};  ///< Address bits 7-35.
  static constexpr base::Field kPages{.shift = 0, .width = 22};
  static constexpr base::Field kAddressHigh{.shift = 28, .width = 4};  ///< Address bits 36-39.
  static constexpr base::Bit kFull{31};

  uint32_t words[4];
};
static_assert(sizeof(GfxPbDescriptor) == 16);

/// 32 KiB page numbers; a block-ring entry describes 128 KiB.
inline constexpr uint32_t kPageShift = 15, kBlockBytes = 0x20000;

}  // namespace gpufw::wire
