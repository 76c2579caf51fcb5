// The control-list commands that start and finish work on the data masters' sub-queues, as the
// host's driver writes them, and the records their operands name. A command begins with its word;
// its operands follow at any alignment, little-endian, so every field is a `base::Le` field.
// Pointers are firmware addresses of records that the driver placed in shared memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace gpufw::wire {

// ---- Command words ----------------------------------------------------------------------------

/// A command's opcode is the low six bits of its word. Opcode 0, 41 to 47 and 52 to 63 name no
/// command: the processor steps over them.
namespace opcode {
inline constexpr base::Field kField{.shift = 0, .width = 6};
inline constexpr uint32_t kCount = 64;
enum Opcode : uint8_t {
  WAIT_EVENT = 1,
  SIGNAL = 2,
  REG_WRITE8 = 3,
  REG_WRITE32 = 4,
  REG_WRITE64 = 5,
  REG_WRITE_TABLE = 6,
  REG_READ8 = 7,
  REG_READ32 = 8,
  REG_READ64 = 9,
  REG_POLL32 = 10,
  REG_POLL64 = 11,
  JUMP = 12,
  MEM_WRITE32 = 13,
  MEM_WRITE64 = 14,
  MEM_READ32 = 15,
  MEM_READ64 = 16,
  GPU_VA_MAP = 17,
  MEM_STORE = 18,
  MEM_LOAD = 19,
  SET_CONDITION = 20,
  ALU = 21,
  ADD_IMMEDIATE = 22,
  END = 23,
  TIMESTAMP = 24,
  TRACE = 25,
  PB_SELECT = 26,
  SAVE_STATE = 27,
  RESTORE_STATE = 28,
  SUBCALL = 29,
  SUBRETURN = 30,
  JUMP_RELATIVE = 31,
  WORK_MARK = 32,
  PIXEL_RELOAD = 33,
  REG_COPY = 34,
  START_VERTEX = 35,
  FINISH_VERTEX = 36,
  START_PIXEL = 37,
  FINISH_PIXEL = 38,
  START_PIXEL_RESUME = 39,
  FINISH_PIXEL_RESUME = 40,
  STOP_QUEUES = 48,
  COMPUTE_PREEMPT = 49,
  START_COMPUTE = 50,
  FINISH_COMPUTE = 51,
};
}  // namespace opcode

/// `TIMESTAMP` and `WORK_MARK`: bit 31 of the word gives the begin form; a work mark's data-master
/// tag is in bits 27-30. Their sizes in bytes.
inline constexpr base::Bit kBeginForm{31};
inline constexpr base::Field kWorkMarkTag{.shift = 27, .width = 4};
inline constexpr uint32_t kTimestampSize = 32, kWorkMarkSize = 20;

// ---- What several commands carry ------------------------------------------------------------

/// One memory range that a start command asks the GPU to track.
struct GfxRangeEntry {
  base::Le<uint64_t> address;
  base::Le<uint32_t> size;
  uint8_t kind;
  uint8_t reserved_0d;
  base::Le<uint16_t> shift;  ///< Low 6 bits: `size` is shifted right by it.
};
static_assert(sizeof(GfxRangeEntry) == 16 && offsetof(GfxRangeEntry, shift) == 14);

/// The inline memory-range list of a start command: up to sixteen entries, then their count.
struct GfxRangeList {
  static constexpr uint32_t kEntries = 16;
  GfxRangeEntry entries[kEntries];
  base::Le<uint32_t> count;
  std::byte reserved_104[4];
};
static_assert(sizeof(GfxRangeList) == 264 && offsetof(GfxRangeList, count) == 256);

/// The completion events that a finish signals: bit n of word n / 64 names event n.
struct GfxEventMask {
  static constexpr uint32_t kWords = 4;
  base::Le<uint64_t> words[kWords];
};
static_assert(sizeof(GfxEventMask) == 32);

/// What a start command's buffer-level record asks for register 0x16090.
struct GfxBufferLevel {
  base::Le<uint64_t> current;  ///< Address of the u32 current level; 0 for none.
  base::Le<int32_t> target;
  base::Le<uint32_t> forced;  ///< Non-zero: `value` regardless of the level.
  base::Le<uint32_t> value;
};
static_assert(sizeof(GfxBufferLevel) == 20 && offsetof(GfxBufferLevel, value) == 16);

/// The vertex buffer descriptor of `START_VERTEX`.
struct GfxVertexBuffer {
  std::byte reserved_00[24];
  base::Le<uint64_t> base;  ///< Low 7 bits are dropped.
  std::byte reserved_20[8];
  base::Le<uint32_t> loaded;  ///< Cleared when the base is loaded.
};
static_assert(sizeof(GfxVertexBuffer) == 44 && offsetof(GfxVertexBuffer, loaded) == 40);

/// The pixel buffer descriptor of `START_PIXEL`.
struct GfxPixelBuffer {
  std::byte reserved_00[16];
  base::Le<uint64_t> second;
  base::Le<uint64_t> base;  ///< Low 7 bits are dropped.
};
static_assert(sizeof(GfxPixelBuffer) == 32 && offsetof(GfxPixelBuffer, base) == 24);

/// Where `FINISH_VERTEX` reports how far the vertex data master came.
struct GfxVertexResult {
  base::Le<uint64_t> decoded;  ///< In units.
  std::byte reserved_08[8];
  base::Le<uint64_t> raw;  ///< The progress register as read.
};
static_assert(sizeof(GfxVertexResult) == 24 && offsetof(GfxVertexResult, raw) == 16);

// ---- Start commands -------------------------------------------------------------------------

/// `START_VERTEX` (35).
struct GfxStartVertex {
  base::Le<uint32_t> word;
  base::Le<uint64_t> block_a;     ///< 11 u32 values for the vertex unit.
  base::Le<uint64_t> block_b;     ///< 22 u64 values.
  base::Le<uint64_t> descriptor;  ///< `GfxVertexBuffer`.
  base::Le<uint64_t> rows;        ///< `GfxSubqueueRow` per sub-queue.
  base::Le<uint64_t> context;     ///< The work's `WorkChannel`.
  base::Le<uint32_t> kick_high;   ///< Bits 8-31 of the kick word; also the ranges' owner.
  base::Le<uint32_t> kick_low;    ///< Bits 0-5 of the kick word.
  base::Le<uint32_t> buffer;      ///< Parameter-buffer index.
  base::Le<uint32_t> by_event;    ///< Non-zero: complete by event instead of starting the unit.
  std::byte reserved_3c[4];
  base::Le<uint32_t> trace;
  base::Le<uint64_t> resume;  ///< Vertex resume record; first u32 non-zero: restore it.
  std::byte reserved_4c[8];
  base::Le<uint32_t> trace_second;
  std::byte reserved_58[4];
  GfxRangeList ranges;
};
static_assert(sizeof(GfxStartVertex) == 356 && offsetof(GfxStartVertex, kick_high) == 44 &&
              offsetof(GfxStartVertex, trace) == 64 && offsetof(GfxStartVertex, resume) == 68 &&
              offsetof(GfxStartVertex, trace_second) == 84 &&
              offsetof(GfxStartVertex, ranges) == 92);

/// `START_PIXEL` (37).
struct GfxStartPixel {
  base::Le<uint32_t> word;
  base::Le<uint64_t> block_a;     ///< 16 u32 values for the pixel unit.
  base::Le<uint64_t> block_b;     ///< 42 u64 values.
  base::Le<uint64_t> descriptor;  ///< `GfxPixelBuffer`.
  base::Le<uint64_t> rows;        ///< `GfxPixelRow` per sub-queue.
  base::Le<uint64_t> reload_a;    ///< u32 records; first word non-zero asks for a reload.
  base::Le<uint64_t> reload_b;
  base::Le<uint64_t> kicked;   ///< u32: non-zero once the work was kicked.
  base::Le<uint64_t> context;  ///< The work's `WorkChannel`.
  base::Le<uint64_t> command;  ///< The pixel command record, for the pixel reload program.
  base::Le<uint32_t> kick_high;
  base::Le<uint32_t> kick_low;
  base::Le<uint32_t> buffer;           ///< Parameter-buffer index.
  base::Le<uint32_t> reload_by_event;  ///< With a reload: complete by event.
  std::byte reserved_5c[4];
  base::Le<uint32_t> trace;
  base::Le<uint64_t> resume;  ///< Pixel resume record.
  base::Le<uint64_t> level;   ///< `GfxBufferLevel`.
  std::byte reserved_74[12];
  base::Le<uint32_t> trace_second;
  GfxRangeList ranges;
};
static_assert(sizeof(GfxStartPixel) == 396 && offsetof(GfxStartPixel, context) == 60 &&
              offsetof(GfxStartPixel, kick_high) == 76 &&
              offsetof(GfxStartPixel, reload_by_event) == 88 &&
              offsetof(GfxStartPixel, trace) == 96 && offsetof(GfxStartPixel, level) == 108 &&
              offsetof(GfxStartPixel, trace_second) == 128 &&
              offsetof(GfxStartPixel, ranges) == 132);

/// `START_PIXEL_RESUME` (39).
struct GfxStartPixelResume {
  base::Le<uint32_t> word;
  base::Le<uint64_t> block_a;  ///< 15 u32 values for the pixel unit.
  base::Le<uint64_t> block_b;  ///< 34 u64 values.
  std::byte reserved_14[8];
  base::Le<uint64_t> rows;
  base::Le<uint64_t> context;
  base::Le<uint32_t> kick_high;
  base::Le<uint32_t> kick_low;
  base::Le<uint32_t> by_event;
  std::byte reserved_38[12];
  base::Le<uint64_t> resume;
  base::Le<uint64_t> level;  ///< `GfxBufferLevel`.
  base::Le<uint32_t> trace;
  std::byte reserved_58[4];
  GfxRangeList ranges;
};
static_assert(sizeof(GfxStartPixelResume) == 356 && offsetof(GfxStartPixelResume, by_event) == 52 &&
              offsetof(GfxStartPixelResume, resume) == 68 &&
              offsetof(GfxStartPixelResume, trace) == 84 &&
              offsetof(GfxStartPixelResume, ranges) == 92);

/// `START_COMPUTE` (50).
struct GfxStartCompute {
  base::Le<uint32_t> word;
  std::byte reserved_04[8];
  base::Le<uint64_t> block;    ///< 6 u64 values for the compute unit.
  base::Le<uint64_t> rows;     ///< `GfxSubqueueRow` per sub-queue.
  base::Le<uint64_t> context;  ///< The work's `WorkChannel`.
  base::Le<uint32_t> kick_high;
  base::Le<uint32_t> kick_low;
  std::byte reserved_2c[4];
  base::Le<uint32_t> trace;
  base::Le<uint64_t> resume;  ///< Compute resume record.
  base::Le<uint32_t> trace_resume;
  std::byte reserved_40[4];
  GfxRangeList ranges;
};
static_assert(sizeof(GfxStartCompute) == 332 && offsetof(GfxStartCompute, kick_high) == 36 &&
              offsetof(GfxStartCompute, trace) == 48 && offsetof(GfxStartCompute, resume) == 52 &&
              offsetof(GfxStartCompute, trace_resume) == 60 &&
              offsetof(GfxStartCompute, ranges) == 68);

// ---- Finish commands ------------------------------------------------------------------------

/// `FINISH_VERTEX` (36).
struct GfxFinishVertex {
  /// Of the record at `counter`: the u32 of finished work.
  static constexpr uint32_t kCounterFinished = 16;

  base::Le<uint32_t> word;
  base::Le<uint64_t> result;   ///< `GfxVertexResult`.
  base::Le<uint64_t> counter;  ///< Its u32 at `kCounterFinished` counts finished work.
  base::Le<uint64_t> rows;
  base::Le<uint64_t> context;
  std::byte reserved_24[4];
  base::Le<uint32_t> keep_state;  ///< Non-zero: a stopped unit's state is not saved.
  base::Le<uint64_t> resume;
  std::byte reserved_34[4];
  base::Le<uint32_t> trace;
  base::Le<uint64_t> stamp;  ///< Where the stamp value goes when the work is done.
  base::Le<uint32_t> value;
  std::byte reserved_48[4];
  GfxEventMask events;
  base::Le<int32_t> skip;  ///< From this command, where the list goes on after a stop.
  std::byte reserved_70[4];
};
static_assert(sizeof(GfxFinishVertex) == 116 && offsetof(GfxFinishVertex, keep_state) == 40 &&
              offsetof(GfxFinishVertex, trace) == 56 && offsetof(GfxFinishVertex, stamp) == 60 &&
              offsetof(GfxFinishVertex, events) == 76 && offsetof(GfxFinishVertex, skip) == 108);

/// `FINISH_PIXEL` (38).
struct GfxFinishPixel {
  base::Le<uint32_t> word;
  base::Le<uint32_t> trace;
  std::byte reserved_08[4];
  base::Le<uint64_t> stamp;
  base::Le<uint32_t> value;
  std::byte reserved_18[12];
  base::Le<uint64_t> counter;  ///< Its first u32 counts finished work.
  std::byte reserved_2c[8];
  base::Le<uint64_t> rows;     ///< `GfxPixelRow` per sub-queue.
  base::Le<uint64_t> store;    ///< u32: non-zero while a store is pending.
  base::Le<uint64_t> kind;     ///< u32: 1 for the continuation of a partial render.
  base::Le<uint64_t> context;  ///< The work's `WorkChannel`.
  base::Le<uint64_t> command;  ///< The pixel command record.
  std::byte reserved_5c[8];
  base::Le<uint64_t> resume;
  std::byte reserved_6c[8];
  GfxEventMask events;
  base::Le<int32_t> skip;
  std::byte reserved_98[4];
};
static_assert(sizeof(GfxFinishPixel) == 156 && offsetof(GfxFinishPixel, stamp) == 12 &&
              offsetof(GfxFinishPixel, counter) == 36 && offsetof(GfxFinishPixel, rows) == 52 &&
              offsetof(GfxFinishPixel, command) == 84 && offsetof(GfxFinishPixel, resume) == 100 &&
              offsetof(GfxFinishPixel, events) == 116 && offsetof(GfxFinishPixel, skip) == 148);

/// `FINISH_PIXEL_RESUME` (40).
struct GfxFinishPixelResume {
  base::Le<uint32_t> word;
  base::Le<uint64_t> rows;
  base::Le<uint64_t> context;
  std::byte reserved_14[4];
  base::Le<uint32_t> completed;  ///< Non-zero: the work completed, whatever the unit says.
  base::Le<uint64_t> resume;
  base::Le<uint32_t> trace;
  std::byte reserved_28[4];
  base::Le<uint64_t> stamp;
  base::Le<uint32_t> value;
  std::byte reserved_38[4];
  GfxEventMask events;
  base::Le<int32_t> skip;
  std::byte reserved_60[4];
};
static_assert(sizeof(GfxFinishPixelResume) == 100 &&
              offsetof(GfxFinishPixelResume, completed) == 24 &&
              offsetof(GfxFinishPixelResume, stamp) == 44 &&
              offsetof(GfxFinishPixelResume, events) == 60 &&
              offsetof(GfxFinishPixelResume, skip) == 92);

/// `FINISH_COMPUTE` (51).
struct GfxFinishCompute {
  base::Le<uint32_t> word;
  base::Le<uint64_t> rows;
  base::Le<uint64_t> context;
  std::byte reserved_14[8];
  base::Le<uint64_t> resume;  ///< u32: set to 1 when the work stopped part-way, else 0.
  std::byte reserved_24[4];
  base::Le<uint32_t> trace;
  base::Le<uint64_t> stamp;
  base::Le<uint32_t> value;
  std::byte reserved_38[4];
  GfxEventMask events;
  base::Le<int32_t> skip;
  std::byte reserved_60[4];
};
static_assert(sizeof(GfxFinishCompute) == 100 && offsetof(GfxFinishCompute, resume) == 28 &&
              offsetof(GfxFinishCompute, trace) == 40 && offsetof(GfxFinishCompute, stamp) == 44 &&
              offsetof(GfxFinishCompute, events) == 60 && offsetof(GfxFinishCompute, skip) == 92);

// ---- Stop and preempt commands --------------------------------------------------------------

/// The command word of `STOP_QUEUES` and `COMPUTE_PREEMPT`: the data master, and the sub-queue
/// mask (stop) or number (preempt).
namespace stop_word {
inline constexpr base::Field kDataMaster{.shift = 24, .width = 4},
    kSubqueues{.shift = 28, .width = 4};
}  // namespace stop_word

/// `STOP_QUEUES` (48).
struct GfxStopQueues {
  base::Le<uint32_t> word;
  base::Le<uint64_t> rows;   ///< The data master's rows; the first u32 of each is its stopped flag.
  base::Le<uint64_t> owner;  ///< Only sub-queues whose row names this owner; 0 for any.
  base::Le<uint32_t> blocked;  ///< The slot mask to block while a sub-queue is stopped.
  std::byte reserved_18[4];
};
static_assert(sizeof(GfxStopQueues) == 28 && offsetof(GfxStopQueues, blocked) == 20);

/// `COMPUTE_PREEMPT` (49).
struct GfxComputePreempt {
  base::Le<uint32_t> word;
  base::Le<uint64_t> request;  ///< The compute sub-queue's row.
  base::Le<uint64_t> owner;    ///< Only when the row names this owner; 0 for any.
};
static_assert(sizeof(GfxComputePreempt) == 20 && offsetof(GfxComputePreempt, owner) == 12);

static_assert(alignof(GfxStartVertex) == 1 && alignof(GfxStartPixel) == 1 &&
                  alignof(GfxStartPixelResume) == 1 && alignof(GfxStartCompute) == 1 &&
                  alignof(GfxFinishVertex) == 1 && alignof(GfxFinishPixel) == 1 &&
                  alignof(GfxFinishPixelResume) == 1 && alignof(GfxFinishCompute) == 1 &&
                  alignof(GfxStopQueues) == 1 && alignof(GfxComputePreempt) == 1,
              "a command lies at any alignment in its list");

}  // namespace gpufw::wire
