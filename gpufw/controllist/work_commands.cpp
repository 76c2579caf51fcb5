// The control-list commands that start, finish, stop and preempt work on the data masters' sub-
// queues. A start programs the unit from records that the submission prepared and kicks it (or
// raises the completion event itself); the finish, reached once the list has waited for that
// event, either completes the work (its stamp goes to the `END` that follows) or, when the unit
// stopped part-way, saves the resume state and releases the sub-queue until the slot is bound
// again.
#include "gpufw/wire/work_commands.h"

#include <array>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"

namespace gpufw::controllist {
namespace {

enum Unit : uint32_t { kVertex = 0, kPixel = 1, kCompute = 2 };

namespace buffer_regs = wire::buffer_regs;

/// A buffer descriptor's address, aligned as its base register takes it.
uint64_t BufferAddress(uint64_t base) { return base & ~(buffer_regs::kAlignment - 1); }

namespace units = wire::dm_regs;
constexpr const uint64_t (&kKickWord)[3] = units::kKickWord;
namespace kick_word {
inline constexpr base::Field kLow{.shift = 0, .width = 6}, kHigh{.shift = 8, .width = 24};
}
constexpr const uint64_t (&kStart)[3] = units::kStart;
constexpr uint64_t kComputeResume = units::kComputeResume;
using wire::start_regs::kComputeBlock, wire::start_regs::kPixelBlockA,
    wire::start_regs::kPixelBlockB, wire::start_regs::kVertexBlockA,
    wire::start_regs::kVertexBlockB;

/// How each unit's work ended: the vertex and compute units stopped it part-way, or the pixel
/// unit finished it.
constexpr uint64_t kVertexStopped = units::kOutcome[kVertex],
                   kPixelOutcome = units::kOutcome[kPixel],
                   kComputeOutcome = units::kOutcome[kCompute];
constexpr base::Bit kVertexStoppedBit = units::kOutcomeBit[kVertex],
                    kPixelDoneBit = units::kOutcomeBit[kPixel],
                    kComputeStoppedBit = units::kOutcomeBit[kCompute];
constexpr uint64_t kBufferLevel = wire::pixel_regs::kBufferLevel;
constexpr uint64_t kPartialRenderMark = wire::pixel_regs::kPartialRenderMark,
                   kPixelEventKick = wire::pixel_regs::kEventKick;
constexpr base::Bit kPartialRenderMarkBit = wire::pixel_regs::kPartialRenderMarkBit;
/// How long a compute resume may take before the override sequence, in µs.
constexpr uint32_t kComputeResumeLimitUs = 48;
/// The work kind of a pixel finish that continues a partial render.
constexpr uint32_t kContinuationKind = 1;
constexpr const uint64_t (&kPixelResumeRegisters)[2] = wire::pixel_regs::kRestore;
constexpr uint64_t kVertexSelect = wire::regs::kBankSelects[kVertex],
                   kVertexBufferIndex = units::kVertexBuffer,
                   kPixelBufferIndex = units::kPixelBuffer;
using units::kLoadedBuffer;

uint32_t LevelOf(uint64_t context) {
  const auto* channel = HostRecord<wire::WorkChannel>(context);
  return channel != nullptr ? (base::ReadOnce(channel->level) & 3) : 0;
}

uint8_t& InFlight(Unit unit, uint32_t subqueue) {
  return orvProcessor.state.in_flight[unit == kCompute ? 2 + subqueue : unit];
}

void InFlightStep(Unit unit, uint32_t subqueue, uint32_t level, int step) {
  uint8_t& counters = InFlight(unit, subqueue);
  const uint32_t shift = 2 * level;
  const uint32_t value = ((counters >> shift) + static_cast<uint32_t>(step)) & 3;
  counters = static_cast<uint8_t>((counters & ~(3u << shift)) | value << shift);
}

void Raise(uint32_t event, uint32_t subqueue) {
  orvIrqPending.status |= event;
  orvIrqPending.masks[gpu_event::MaskIndex(event)] |= uint32_t{1} << subqueue;
}

/// Copies `count` values of `width` bytes from the record at `address` to `registers` in order.
bool CopyBlock(uint64_t address, const uint64_t* registers, uint32_t count, unsigned width) {
  const auto block = HostBytes(address, uint64_t{count} * width);
  if (!block) return false;
  const Registers gpu = Gpu();
  for (uint32_t i = 0; i < count; ++i) {
    if (width == 8) {
      gpu.write64(registers[i], *base::Load<base::Le<uint64_t>>(*block, i * 8));
    } else {
      gpu.write32(registers[i], *base::Load<base::Le<uint32_t>>(*block, i * 4));
    }
  }
  return true;
}

template <typename Row>
Row* RowOf(uint64_t rows, uint32_t subqueue) {
  return HostRecord<Row>(rows + subqueue * sizeof(Row));
}

void KickWord(Unit unit, uint32_t high, uint32_t low) {
  Gpu().write32(kKickWord[unit],
                static_cast<uint32_t>(kick_word::kHigh.of(high) | kick_word::kLow.of(low)));
}

struct StartRecord {
  uint64_t rows = 0;
  uint64_t context = 0;
  uint64_t resume = 0;
  uint32_t kick_high = 0, kick_low = 0;
  const wire::GfxRangeList* ranges;
};

/// The operands that every start command carries.
template <typename Record>
StartRecord StartOf(const Record& record) {
  return {.rows = record.rows,
          .context = record.context,
          .resume = record.resume,
          .kick_high = record.kick_high,
          .kick_low = record.kick_low,
          .ranges = &record.ranges};
}

/// The first steps of every start: the in-flight count, the context's binding and the kick word.
void StartCommon(Command& command, Unit unit, const StartRecord& start, bool bind) {
  InFlightStep(unit, command.subqueue, LevelOf(start.context), 1);
  if (bind) OrvArbBind(command.queue, start.context, command.subqueue);
  KickWord(unit, start.kick_high, start.kick_low);
}

/// Once the unit's registers are written: the work's memory ranges, owned by its kick word.
void StartTrackers(const Command& command, Unit unit, const StartRecord& start) {
  TrackersProgram(unit, command.subqueue, *start.ranges, start.kick_high);
}

bool ResumeAsked(uint64_t record) {
  const auto* first = HostRecord<uint32_t>(record);
  return first != nullptr && *first != 0;
}

/// The value for the buffer-level register: the record's, while the current level is below its
/// target or when it is forced; else 0.
uint32_t BufferLevel(uint64_t record) {
  const auto* level = HostRecord<wire::GfxBufferLevel>(record);
  if (level == nullptr) return 0;
  const wire::GfxBufferLevel copy = *level;
  const auto* now = HostRecord<uint32_t>(copy.current);
  const bool below = now != nullptr && copy.target - static_cast<int32_t>(*now) > 0;
  return below || copy.forced != 0 ? uint32_t{copy.value} : 0;
}

/// What every finish does before it knows how the work ended.
struct FinishRecord {
  Unit unit;
  uint64_t rows;
  uint64_t context;
  uint64_t stamp;
  uint32_t value;
  const wire::GfxEventMask* events;
  int32_t skip;
};

/// The operands that every finish command carries.
template <typename Record>
FinishRecord FinishOf(Unit unit, const Record& record) {
  return {.unit = unit,
          .rows = record.rows,
          .context = record.context,
          .stamp = record.stamp,
          .value = record.value,
          .events = &record.events,
          .skip = record.skip};
}

void FinishCommon(Command& command, const FinishRecord& finish, bool unbind) {
  InFlightStep(finish.unit, command.subqueue, LevelOf(finish.context), -1);
  if (unbind) OrvArbUnbind(command.queue, finish.context, command.subqueue);
  if (finish.unit == kCompute) {
    const Registers gpu = Gpu();
    gpu.modify64(wire::regs::kArbitrationModes, wire::regs::ComputeMode(command.subqueue),
                 wire::regs::kComputeFinished);
  }
  if (finish.unit == kPixel) {
    if (auto* row = RowOf<wire::GfxPixelRow>(finish.rows, command.subqueue)) {
      row->kind = 0;
      row->context = 0;
    }
  } else if (auto* row = RowOf<wire::GfxSubqueueRow>(finish.rows, command.subqueue)) {
    row->started = 0;
    row->stall = 0;
    row->context = 0;
  }
}

Flow Completed(Command& command, const FinishRecord& finish, bool signal) {
  command.table.pending_stamp = finish.stamp;
  command.table.pending_value = finish.value;
  orvThreads.background.Post(uint32_t{1} << finish.unit);
  TrackersRelease(finish.unit, command.subqueue, signal ? finish.events : nullptr);
  command.table.waiting &= ~command.Bit();
  return Flow::kNext;
}

Flow Stopped(Command& command, const FinishRecord& finish) {
  TrackersRelease(finish.unit, command.subqueue, nullptr);
  ReleaseStopped(command.table, command.queue, command.subqueue,
                 command.position + static_cast<uint64_t>(int64_t{finish.skip}));
  return Flow::kYield;
}

}  // namespace

void ReleaseStopped(SchedulerTable& table, uint32_t queue, uint32_t subqueue, uint64_t next) {
  const uint32_t slot = table.slot_of[subqueue];
  const auto* entry = slot < kSlots ? HostRecord<wire::DagEntry>(table.slots[slot].entry) : nullptr;
  const uint32_t level =
      entry != nullptr ? static_cast<uint32_t>(wire::DagEntry::kLevel.in(entry->command)) : 3;
  table.skip_stamp = 0;
  ReleaseSubqueue(table, queue, subqueue, next);
  OrvArbUnbindSubqueue(queue, subqueue, level);
}

Flow StartVertex(Command& command) {
  const auto* record = command.FetchAs<wire::GfxStartVertex>();
  if (record == nullptr) return Flow::kFault;
  const StartRecord start = StartOf(*record);
  StartCommon(command, kVertex, start, true);
  const uint32_t buffer = record->buffer;
  if (!OrvPBBindForWork(buffer, true, command.subqueue)) return Flow::kFault;
  if (!CopyBlock(record->block_a, kVertexBlockA, 11, 4) ||
      !CopyBlock(record->block_b, kVertexBlockB, 22, 8))
    return Flow::kFault;
  auto* descriptor = HostRecord<wire::GfxVertexBuffer>(record->descriptor);
  if (descriptor == nullptr) return Flow::kFault;
  StartTrackers(command, kVertex, start);
  const Registers gpu = Gpu();
  if (ResumeAsked(start.resume)) {
    if (!OrvResumeState(kVertex, start.resume, false)) return Flow::kFault;
  } else {
    gpu.write64(buffer_regs::kVertexBase, BufferAddress(descriptor->base));
    gpu.write32(buffer_regs::kVertexLoad, 1);
    descriptor->loaded = 0;
  }
  if (TraceOn(0)) gpu_trace(0, record->trace, command.subqueue);
  const bool by_event = record->by_event != 0;
  if (by_event) {
    Raise(gpu_event::kVertexDone, command.subqueue);
  } else {
    gpu.write32(kStart[kVertex], 1);
  }
  if (auto* row = RowOf<wire::GfxSubqueueRow>(start.rows, command.subqueue))
    *row = {.state = 0, .started = 1, .stall = 0, .context = start.context};
  return Flow::kNext;
}

Flow FinishVertex(Command& command) {
  const auto* record = command.FetchAs<wire::GfxFinishVertex>();
  if (record == nullptr) return Flow::kFault;
  const FinishRecord finish = FinishOf(kVertex, *record);
  const auto* row = RowOf<wire::GfxSubqueueRow>(finish.rows, command.subqueue);
  if (row != nullptr && row->stall == wire::GfxSubqueueRow::kStopped)
    return Stopped(command, finish);
  const Registers gpu = Gpu();
  const bool stopped = kVertexStoppedBit.in(gpu.read32(kVertexStopped));
  if (stopped && record->keep_state == 0) (void)OrvResumeState(kVertex, record->resume, true);
  const uint64_t v = gpu.read64(buffer_regs::kVertexProgress);
  if (auto* result = HostRecord<wire::GfxVertexResult>(record->result)) {
    result->decoded = VertexProgressUnits(v);
    result->raw = v;
  }
  FinishCommon(command, finish, true);
  if (TraceOn(0)) gpu_trace(1, record->trace, command.subqueue);
  if (stopped) return Stopped(command, finish);
  if (auto* counter =
          HostRecord<uint32_t>(record->counter + wire::GfxFinishVertex::kCounterFinished))
    ++*counter;
  return Completed(command, finish, true);
}

/// The pixel unit's buffer, from the descriptor of a pixel start; false when it is not mapped.
bool LoadPixelBuffer(uint64_t address) {
  const auto* descriptor = HostRecord<wire::GfxPixelBuffer>(address);
  if (descriptor == nullptr) return false;
  const Registers gpu = Gpu();
  gpu.write64(buffer_regs::kPixelBase, BufferAddress(descriptor->base));
  gpu.write64(buffer_regs::kPixelSecond, descriptor->second);
  gpu.write32(buffer_regs::kPixelLoad, 1);
  return true;
}

/// The event path of a pixel start: the completion event is raised now, and the unit's event kick
/// repeated while the partial-render mark is set.
void RaisePixelDone(uint32_t subqueue) {
  Raise(gpu_event::kPixelDone, subqueue);
  const Registers gpu = Gpu();
  if (kPartialRenderMarkBit.in(gpu.read32(kPartialRenderMark))) gpu.write32(kPixelEventKick, 1);
}

void FillPixelRow(uint64_t rows, uint32_t subqueue, uint32_t kind, bool by_event,
                  uint64_t context) {
  if (auto* row = RowOf<wire::GfxPixelRow>(rows, subqueue)) {
    row->stopped = 0;
    row->kind = kind;
    row->mark = by_event ? 1 : 0;
    row->context = context;
  }
}

Flow StartPixel(Command& command) {
  const auto* record = command.FetchAs<wire::GfxStartPixel>();
  if (record == nullptr) return Flow::kFault;
  const StartRecord start = StartOf(*record);
  StartCommon(command, kPixel, start, true);
  if (!OrvPBBindForWork(record->buffer, false, command.subqueue)) return Flow::kFault;
  if (!CopyBlock(record->block_a, kPixelBlockA.data(), 16, 4) ||
      !CopyBlock(record->block_b, kPixelBlockB.data(), 42, 8))
    return Flow::kFault;
  if (!LoadPixelBuffer(record->descriptor)) return Flow::kFault;
  StartTrackers(command, kPixel, start);
  if (ResumeAsked(start.resume) && !OrvResumeState(kPixel, start.resume, false))
    return Flow::kFault;
  const Registers gpu = Gpu();
  gpu.write32(kBufferLevel, BufferLevel(record->level));
  const bool reload_a = ResumeAsked(record->reload_a);
  const bool reload = reload_a || ResumeAsked(record->reload_b);
  if (reload) PixelReloadProgram(record->command);
  if (TraceOn(0)) gpu_trace(4, record->trace, command.subqueue);
  auto* kicked = HostRecord<uint32_t>(record->kicked);
  const bool by_event =
      (reload && record->reload_by_event != 0) || (kicked != nullptr && *kicked != 0);
  if (by_event) {
    RaisePixelDone(command.subqueue);
    if (kicked != nullptr) *kicked = 1;
    OrvPixelEventCount();
  } else {
    gpu.write32(kStart[kPixel], 1);
  }
  if (orvSettings.pixel_partial_render) gpu.write32(kPartialRenderMark, 0);
  FillPixelRow(start.rows, command.subqueue,
               reload_a ? wire::GfxPixelRow::kReloaded : wire::GfxPixelRow::kStarted, by_event,
               start.context);
  return Flow::kNext;
}

/// Pixel work that used the parameter buffer loaded for a vertex sub-queue may have freed what a
/// stalled vertex job waits for: the interrupt thread looks at the vertex stalls again.
void ReviveVertexStallOnSharedBuffer() {
  const Registers gpu = Gpu();
  const uint64_t pixel = kLoadedBuffer.in(gpu.read32(kPixelBufferIndex));
  for (uint32_t subqueue = 0; subqueue < 2; ++subqueue) {
    gpu.write32(kVertexSelect, subqueue);
    if (kLoadedBuffer.in(gpu.read32(kVertexBufferIndex)) != pixel) continue;
    if (OrvVertexWorkOutstanding()) orvThreads.interrupt.Post(1);
    return;
  }
}

/// Pixel work that is done but stored nothing, under the partial-render setting: the unit keeps
/// the mark until the next pixel start, and the resume registers start afresh.
void MarkPartialRender(const Command& command, uint32_t trace) {
  if (TraceOn(0)) gpu_trace(47, trace, command.subqueue);
  const Registers gpu = Gpu();
  gpu.write32(kPartialRenderMark, 1);
  gpu.write64(kPixelResumeRegisters[0], 0);
  gpu.write64(kPixelResumeRegisters[1], 0);
  gpu.write32(kPixelEventKick, 1);
}

/// How the first execution of a pixel finish left the work.
enum class PixelOutcome { kDone, kStopped, kWaitStore };

/// The first execution of a pixel finish: the work is done, stopped part-way (its state saved), or
/// waits for its store.
PixelOutcome FirstPixelFinish(Command& command, const wire::GfxFinishPixel& record,
                              wire::GfxPixelRow& row) {
  if (TraceOn(0)) gpu_trace(5, record.trace, command.subqueue);
  const auto* store = HostRecord<uint32_t>(record.store);
  const bool store_pending = store != nullptr && *store != 0;
  const bool done = kPixelDoneBit.in(Gpu().read32(kPixelOutcome));
  const bool partial_render = orvSettings.pixel_partial_render;
  if (!store_pending && !done) {
    (void)OrvResumeState(kPixel, record.resume, true);
    return PixelOutcome::kStopped;
  }
  if (!store_pending && !partial_render) return PixelOutcome::kDone;
  if (!store_pending) MarkPartialRender(command, record.trace);
  row.store_wait = 1;
  command.table.waiting |= command.Bit();
  command.table.wait_event[command.subqueue] = gpu_event::kStoreDone;
  return PixelOutcome::kWaitStore;
}

/// The pixel finish again, parked on the store event: false while the event has not come.
bool StoreDone(Command& command, const wire::GfxFinishPixel& record, wire::GfxPixelRow& row) {
  const uint32_t index = gpu_event::MaskIndex(gpu_event::kStoreDone);
  if ((orvIrqPending.masks[index] & command.Bit()) == 0) {
    command.table.waiting |= command.Bit();
    return false;
  }
  orvIrqPending.masks[index] &= ~command.Bit();
  if (orvIrqPending.masks[index] == 0) orvIrqPending.status &= ~uint64_t{gpu_event::kStoreDone};
  row.store_wait = 0;
  if (TraceOn(0)) {
    gpu_trace(6, record.trace, command.subqueue);
    gpu_trace(23, record.trace, command.subqueue);
  }
  return true;
}

Flow FinishPixel(Command& command) {
  const auto* record = command.FetchAs<wire::GfxFinishPixel>();
  if (record == nullptr) return Flow::kFault;
  const FinishRecord finish = FinishOf(kPixel, *record);
  auto* row = RowOf<wire::GfxPixelRow>(finish.rows, command.subqueue);
  if (row == nullptr) return Flow::kFault;
  bool stopped = false;
  if (row->store_wait == 0) {
    const PixelOutcome outcome = FirstPixelFinish(command, *record, *row);
    if (outcome == PixelOutcome::kWaitStore) return Flow::kYield;
    stopped = outcome == PixelOutcome::kStopped;
  } else if (!StoreDone(command, *record, *row)) {
    return Flow::kYield;
  }
  ReviveVertexStallOnSharedBuffer();
  const auto* kind = HostRecord<uint32_t>(record->kind);
  const bool partial = kind != nullptr && *kind == kContinuationKind;
  FinishCommon(command, finish, true);
  if (stopped) return Stopped(command, finish);
  if (auto* counter = HostRecord<uint32_t>(record->counter)) ++*counter;
  if (partial) {
    OrvPixelPartialDone(record->command);
    command.table.skip_stamp = 1;
    TrackersRelease(kPixel, command.subqueue, nullptr);
    command.table.waiting &= ~command.Bit();
    return Flow::kNext;
  }
  return Completed(command, finish, true);
}

Flow StartPixelResume(Command& command) {
  const auto* record = command.FetchAs<wire::GfxStartPixelResume>();
  if (record == nullptr) return Flow::kFault;
  const StartRecord start = StartOf(*record);
  StartCommon(command, kPixel, start, false);
  orvProcessor.state.bound[1][command.subqueue] = wire::kNoBuffer;
  if (!CopyBlock(record->block_a, kPixelBlockA.data(), 15, 4) ||
      !CopyBlock(record->block_b, kPixelBlockB.data(), 34, 8))
    return Flow::kFault;
  StartTrackers(command, kPixel, start);
  if (ResumeAsked(start.resume) && !OrvResumeState(kPixel, start.resume, false))
    return Flow::kFault;
  const Registers gpu = Gpu();
  gpu.write32(kBufferLevel, BufferLevel(record->level));
  if (TraceOn(0)) gpu_trace(4, record->trace, command.subqueue);
  const bool by_event = record->by_event != 0;
  if (by_event) {
    RaisePixelDone(command.subqueue);
  } else {
    gpu.write32(kStart[kPixel], 1);
  }
  FillPixelRow(start.rows, command.subqueue, wire::GfxPixelRow::kResumed, by_event, start.context);
  return Flow::kNext;
}

Flow FinishPixelResume(Command& command) {
  const auto* record = command.FetchAs<wire::GfxFinishPixelResume>();
  if (record == nullptr) return Flow::kFault;
  const FinishRecord finish = FinishOf(kPixel, *record);
  const bool done = kPixelDoneBit.in(Gpu().read32(kPixelOutcome)) || record->completed != 0;
  if (!done) (void)OrvResumeState(kPixel, record->resume, true);
  FinishCommon(command, finish, false);
  return done ? Completed(command, finish, true) : Stopped(command, finish);
}

Flow StartCompute(Command& command) {
  const auto* record = command.FetchAs<wire::GfxStartCompute>();
  if (record == nullptr) return Flow::kFault;
  const StartRecord start = StartOf(*record);
  StartCommon(command, kCompute, start, true);
  if (!CopyBlock(record->block, kComputeBlock, 6, 8)) return Flow::kFault;
  StartTrackers(command, kCompute, start);
  const bool resume = ResumeAsked(start.resume);
  if (TraceOn(0)) {
    if (resume) gpu_trace(22, record->trace_resume, command.subqueue);
    gpu_trace(7, record->trace, command.subqueue);
  }
  const Registers gpu = Gpu();
  if (resume) {
    OrvHALHandshake(gpu, kComputeResume, 1, gpu, kComputeResume, false, kComputeResumeLimitUs);
  } else {
    gpu.write32(kStart[kCompute], 1);
  }
  // A compute row keeps its started word where a vertex row keeps its stall state.
  if (auto* row = RowOf<wire::GfxSubqueueRow>(start.rows, command.subqueue))
    *row = {.state = 0, .started = 0, .stall = 1, .context = start.context};
  return Flow::kNext;
}

Flow FinishCompute(Command& command) {
  const auto* record = command.FetchAs<wire::GfxFinishCompute>();
  if (record == nullptr) return Flow::kFault;
  const FinishRecord finish = FinishOf(kCompute, *record);
  const auto* row = RowOf<wire::GfxSubqueueRow>(finish.rows, command.subqueue);
  const bool clear = !kComputeStoppedBit.in(Gpu().read32(kComputeOutcome));
  // A row marked stopped ends its work only when the preempt command marked it too (its second
  // word): that work is given up. Work that a stop of the sub-queues ended part-way is saved and
  // resumes when its slot is bound again, as on the other data masters.
  const bool given_up = row != nullptr && row->state == 1 && row->started == 1;
  const bool done = clear || given_up;
  if (auto* resume = HostRecord<uint32_t>(record->resume)) *resume = done ? 0 : 1;
  FinishCommon(command, finish, true);
  if (TraceOn(0)) gpu_trace(8, record->trace, command.subqueue);
  return done ? Completed(command, finish, clear) : Stopped(command, finish);
}

}  // namespace gpufw::controllist
