// The control-list commands that start, finish, stop and preempt work on the data masters' sub-
// queues. A start programs the unit from records that the submission prepared and kicks it (or
// raises the completion event itself); the finish, reached once the list has waited for that
// event, either completes the work (its stamp goes to the `END` that follows) or, when the unit
// stopped part-way, saves the resume state and releases the sub-queue until the slot is bound
// again.
#include <array>
#include <atomic>
#include <bit>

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

/// The buffer's address from its descriptor (u64 at 24), aligned as its base register takes it.
uint64_t BufferAddress(std::span<const std::byte> descriptor) {
  return *base::Load<base::Le<uint64_t>>(descriptor, 24) & ~(buffer_regs::kAlignment - 1);
}

constexpr uint64_t kKickWord[3] = {0x10208, 0x10210, 0x10200};
constexpr uint64_t kStart[3] = {0x10100, 0x10040, 0x10180};
constexpr uint64_t kComputeResume = 0x10188;
constexpr uint64_t kVertexBlockA[11] = {0x14C88, 0x10130, 0x10120, 0x10128, 0x14C78, 0x14C68,
                                        0x14C70, 0x14C80, 0x14CA8, 0x10170, 0x10168};
constexpr uint64_t kVertexBlockB[22] = {0x10140, 0x14820, 0x14C98, 0x14CA0, 0x10148, 0x10138,
                                        0x10108, 0x10110, 0x10118, 0x14C38, 0x14C30, 0x14C20,
                                        0x11850, 0x10150, 0x14D98, 0x14DA0, 0x14DA8, 0x14DB0,
                                        0x14DB8, 0x10060, 0x11860, 0x11868};
constexpr uint64_t kComputeBlock[6] = {0x10080, 0x1A420, 0x118D0, 0x10070, 0x118E0, 0x118E8};
/// The pixel unit's register file, one register per block position, for both pixel start
/// commands: block A starts with the pair that the pixel reload also writes; the rest is this
/// tree's fixed choice.
template <size_t kCount>
constexpr std::array<uint64_t, kCount> RegisterRun(std::array<uint64_t, 2> head, uint64_t first,
                                                   uint64_t step) {
  std::array<uint64_t, kCount> run{};
  for (size_t i = 0; i < kCount; ++i) run[i] = i < head.size() ? head[i] : first + (i - 2) * step;
  return run;
}
constexpr auto kPixelBlockA = RegisterRun<16>({0x15378, 0x15380}, 0x15400, 4);
constexpr auto kPixelBlockB = RegisterRun<42>({0x15800, 0x15808}, 0x15810, 8);
static_assert(kPixelBlockA[2] == 0x15400 && kPixelBlockA[15] == 0x15434 &&
              kPixelBlockB[41] == 0x15948);

constexpr uint64_t kVertexStopped = 0x14C60, kPixelOutcome = 0x16038, kComputeOutcome = 0x1A450;
constexpr uint64_t kComputeFields = 0x10918;
constexpr uint64_t kBufferLevel = 0x16090;
/// Bit 0 of the mark: the pixel unit's work is part of a partial render. The kick register is
/// written 1 wherever the mark is set or found set.
constexpr uint64_t kPartialRenderMark = 0x168F0, kPixelEventKick = 0x16928;
constexpr uint64_t kPixelResumeRegisters[2] = {0x16900, 0x168D0};
constexpr uint64_t kVertexSelect = 0x100E8, kVertexBufferIndex = 0x16830,
                   kPixelBufferIndex = 0x16838;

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
  Gpu().write32(kKickWord[unit], high << 8 | (low & 0x3F));
}

/// Memory-range trackers: sixteen shared by all data masters, kept in the root record where the
/// host can read them.
constexpr uint64_t kTrackerStart = 0x17040, kTrackerEnd = 0x17048;

struct Range {
  uint64_t address;
  uint32_t size;
  uint8_t kind;
  uint32_t shift;
};

Range RangeAt(std::span<const std::byte> list, uint32_t i) {
  return {.address = *base::Load<base::Le<uint64_t>>(list, i * 16),
          .size = *base::Load<base::Le<uint32_t>>(list, i * 16 + 8),
          .kind = static_cast<uint8_t>(list[i * 16 + 12]),
          .shift = *base::Load<base::Le<uint16_t>>(list, i * 16 + 14) & 63u};
}

/// The tracker of the same kind and owner that covers `range`, or -1; a tracker that only
/// overlaps it ends the search.
int TrackerCovering(const wire::GfxRootRecord& root, const Range& range, uint32_t owner) {
  for (uint32_t used = root.trackers_of_kind[range.kind]; used != 0; used &= used - 1) {
    const uint32_t t = static_cast<uint32_t>(std::countr_zero(used));
    const wire::GfxRangeTracker& tracker = root.trackers[t];
    if (tracker.owner != owner) continue;
    const uint64_t from = tracker.address, to = from + tracker.size;
    if (from <= range.address && range.address + range.size <= to) return static_cast<int>(t);
    if (range.address < to && from < range.address + range.size) return -1;
  }
  return -1;
}

int TrackerTake(wire::GfxRootRecord& root, const Range& range, uint32_t owner) {
  const uint32_t free = ~root.trackers_in_use & 0xFFFF;
  if (free == 0) return -1;
  const uint32_t t = static_cast<uint32_t>(std::countr_zero(free));
  wire::GfxRangeTracker& tracker = root.trackers[t];
  tracker.kind = range.kind;
  tracker.address = range.address;
  tracker.size = range.size;
  tracker.references = 0;
  tracker.owner = owner;
  root.trackers_in_use |= uint32_t{1} << t;
  root.trackers_of_kind[range.kind] |= static_cast<uint16_t>(1u << t);
  const Registers gpu = Gpu();
  gpu.write64(kTrackerEnd + 16 * t, 0);
  gpu.write64(kTrackerStart + 16 * t, uint64_t{owner} << 33 | uint64_t{range.kind} << 39 |
                                          range.address >> 7 | uint64_t{1} << 47);
  gpu.write64(kTrackerEnd + 16 * t,
              ((range.address + (uint64_t{range.size} >> range.shift)) >> 7) | uint64_t{1} << 33);
  return static_cast<int>(t);
}

void TrackersProgram(Unit unit, uint32_t subqueue, std::span<const std::byte> list,
                     uint32_t owner) {
  if (orvHost.root == nullptr) return;
  wire::GfxRootRecord& root = *orvHost.root;
  const uint32_t count = std::min<uint32_t>(
      base::Load<base::Le<uint32_t>>(list, 256).value_or(base::Le<uint32_t>{}), 16);
  for (uint32_t i = 0; i < count; ++i) {
    const Range range = RangeAt(list, i);
    int t = TrackerCovering(root, range, owner);
    if (t < 0) t = TrackerTake(root, range, owner);
    if (t < 0) continue;  // No tracker left: the range goes untracked.
    root.trackers[t].references += 1;
    root.trackers_of[unit][subqueue] |= uint32_t{1} << t;
  }
}

constexpr uint64_t kEventSignal = 0x13FFC;

/// Counts each event of the finish command's 256-bit mask, highest first, and signals those that
/// reach their target.
void EventsSignal(const std::byte* mask) {
  if (orvHost.root == nullptr) return;
  const Registers units = Window(wire::Window::kUnits);
  for (int word = 3; word >= 0; --word) {
    uint64_t bits = 0;
    std::memcpy(&bits, mask + word * 8, 8);
    while (bits != 0) {
      const uint32_t bit = 63 - static_cast<uint32_t>(std::countl_zero(bits));
      bits &= ~(uint64_t{1} << bit);
      const uint32_t event = static_cast<uint32_t>(word) * 64 + bit;
      wire::GfxCompletionEvent& record = orvHost.root->completion_events[event];
      record.count += 1;
      if (record.count != record.target) continue;
      for (uint32_t unit = 0; unit < 4; ++unit)
        units.write32(kEventSignal + 4 * event + 0x40000 * unit, 1);
      record.target = 0;
      record.count = 0;
    }
  }
}

struct StartRecord {
  uint64_t rows = 0;
  uint64_t context = 0;
  uint64_t resume = 0;
  uint32_t kick_high = 0, kick_low = 0;
  std::span<const std::byte> ranges;
};

/// The first steps of every start: the in-flight count, the context's binding and the kick word.
void StartCommon(Command& command, Unit unit, const StartRecord& start, bool bind) {
  InFlightStep(unit, command.subqueue, LevelOf(start.context), 1);
  if (bind) OrvArbBind(command.queue, start.context, command.subqueue);
  KickWord(unit, start.kick_high, start.kick_low);
}

/// Once the unit's registers are written: the work's memory ranges, owned by its kick word.
void StartTrackers(const Command& command, Unit unit, const StartRecord& start) {
  TrackersProgram(unit, command.subqueue, start.ranges, start.kick_high);
}

bool ResumeAsked(uint64_t record) {
  const auto* first = HostRecord<uint32_t>(record);
  return first != nullptr && *first != 0;
}

uint32_t BufferLevel(uint64_t record) {
  const auto bytes = HostBytes(record, 20);
  if (!bytes) return 0;
  const uint64_t current = *base::Load<base::Le<uint64_t>>(*bytes);
  const auto target = static_cast<int32_t>(*base::Load<base::Le<uint32_t>>(*bytes, 8));
  const uint32_t forced = *base::Load<base::Le<uint32_t>>(*bytes, 12);
  const uint32_t value = *base::Load<base::Le<uint32_t>>(*bytes, 16);
  const auto* now = HostRecord<uint32_t>(current);
  const bool below = now != nullptr && target - static_cast<int32_t>(*now) > 0;
  return below || forced != 0 ? value : 0;
}

/// What every finish does before it knows how the work ended.
struct FinishRecord {
  Unit unit;
  uint64_t rows;
  uint64_t context;
  uint64_t stamp;
  uint32_t value;
  const std::byte* events;
  int32_t skip;
};

void FinishCommon(Command& command, const FinishRecord& finish, bool unbind) {
  InFlightStep(finish.unit, command.subqueue, LevelOf(finish.context), -1);
  if (unbind) OrvArbUnbind(command.queue, finish.context, command.subqueue);
  if (finish.unit == kCompute) {
    const Registers gpu = Gpu();
    const uint32_t shift = 14 + 2 * command.subqueue;
    gpu.write64(kComputeFields,
                (gpu.read64(kComputeFields) & ~(uint64_t{3} << shift)) | uint64_t{2} << shift);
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

void TrackersRelease(uint32_t data_master, uint32_t subqueue, const std::byte* events) {
  if (orvHost.root == nullptr) return;
  wire::GfxRootRecord& root = *orvHost.root;
  const Registers gpu = Gpu();
  for (uint32_t mask = root.trackers_of[data_master][subqueue]; mask != 0; mask &= mask - 1) {
    const uint32_t t = static_cast<uint32_t>(std::countr_zero(mask));
    wire::GfxRangeTracker& tracker = root.trackers[t];
    if (tracker.references == 0) continue;
    tracker.references -= 1;
    if (tracker.references != 0) continue;
    gpu.write64(kTrackerEnd + 16 * t, 0);
    root.trackers_in_use &= ~(uint32_t{1} << t);
    root.trackers_of_kind[tracker.kind] &= static_cast<uint16_t>(~(1u << t));
  }
  root.trackers_of[data_master][subqueue] = 0;
  if (events != nullptr) EventsSignal(events);
}

void ReleaseStopped(SchedulerTable& table, uint32_t queue, uint32_t subqueue, uint64_t next) {
  const uint32_t slot = table.slot_of[subqueue];
  const auto* entry = slot < kSlots ? HostRecord<wire::DagEntry>(table.slots[slot].entry) : nullptr;
  const uint32_t level = entry != nullptr ? static_cast<uint32_t>(entry->command >> 2 & 3) : 3;
  table.skip_stamp = 0;
  ReleaseSubqueue(table, queue, subqueue, next);
  OrvArbUnbindSubqueue(queue, subqueue, level);
}

Flow StartVertex(Command& command) {
  if (!command.Fetch(356)) return Flow::kFault;
  const StartRecord start{.rows = command.U64(28),
                          .context = command.U64(36),
                          .resume = command.U64(68),
                          .kick_high = command.U32(44),
                          .kick_low = command.U32(48),
                          .ranges = command.bytes.subspan(92)};
  StartCommon(command, kVertex, start, true);
  const uint32_t buffer = command.U32(52);
  if (!OrvPBBindForWork(buffer, true, command.subqueue)) return Flow::kFault;
  if (!CopyBlock(command.U64(4), kVertexBlockA, 11, 4) ||
      !CopyBlock(command.U64(12), kVertexBlockB, 22, 8))
    return Flow::kFault;
  const auto descriptor = HostBytes(command.U64(20), 44);
  if (!descriptor) return Flow::kFault;
  StartTrackers(command, kVertex, start);
  const Registers gpu = Gpu();
  if (ResumeAsked(start.resume)) {
    if (!OrvResumeState(kVertex, start.resume, false)) return Flow::kFault;
  } else {
    gpu.write64(buffer_regs::kVertexBase, BufferAddress(*descriptor));
    gpu.write32(buffer_regs::kVertexLoad, 1);
    (void)base::Store(*descriptor, base::Le<uint32_t>(0), 40);
  }
  if (TraceOn(0)) gpu_trace(0, command.U32(64), command.subqueue);
  const bool by_event = command.U32(56) != 0;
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
  if (!command.Fetch(116)) return Flow::kFault;
  const FinishRecord finish{.unit = kVertex,
                            .rows = command.U64(20),
                            .context = command.U64(28),
                            .stamp = command.U64(60),
                            .value = command.U32(68),
                            .events = command.bytes.data() + 76,
                            .skip = static_cast<int32_t>(command.U32(108))};
  const auto* row = RowOf<wire::GfxSubqueueRow>(finish.rows, command.subqueue);
  if (row != nullptr && row->stall == 5) return Stopped(command, finish);
  const Registers gpu = Gpu();
  const bool stopped = base::Bit{1}.in(gpu.read32(kVertexStopped));
  if (stopped && command.U32(40) == 0) (void)OrvResumeState(kVertex, command.U64(44), true);
  const uint64_t v = gpu.read64(buffer_regs::kVertexProgress);
  namespace progress = buffer_regs::vertex_progress;
  const uint64_t decoded =
      progress::kOnes.in(v) + 3 * progress::kThrees.in(v) + 0x1800 * progress::kBlocks.in(v);
  if (const auto result = HostBytes(command.U64(4), 24)) {
    (void)base::Store(*result, base::Le<uint64_t>(decoded));
    (void)base::Store(*result, base::Le<uint64_t>(v), 16);
  }
  FinishCommon(command, finish, true);
  if (TraceOn(0)) gpu_trace(1, command.U32(56), command.subqueue);
  if (stopped) return Stopped(command, finish);
  if (auto* counter = HostRecord<uint32_t>(command.U64(12) + 16)) ++*counter;
  return Completed(command, finish, true);
}

Flow StartPixel(Command& command) {
  if (!command.Fetch(396)) return Flow::kFault;
  const StartRecord start{.rows = command.U64(28),
                          .context = command.U64(60),
                          .resume = command.U64(100),
                          .kick_high = command.U32(76),
                          .kick_low = command.U32(80),
                          .ranges = command.bytes.subspan(132)};
  StartCommon(command, kPixel, start, true);
  if (!OrvPBBindForWork(command.U32(84), false, command.subqueue)) return Flow::kFault;
  if (!CopyBlock(command.U64(4), kPixelBlockA.data(), 16, 4) ||
      !CopyBlock(command.U64(12), kPixelBlockB.data(), 42, 8))
    return Flow::kFault;
  const auto descriptor = HostBytes(command.U64(20), 32);
  if (!descriptor) return Flow::kFault;
  const Registers gpu = Gpu();
  gpu.write64(buffer_regs::kPixelBase, BufferAddress(*descriptor));
  gpu.write64(buffer_regs::kPixelSecond, *base::Load<base::Le<uint64_t>>(*descriptor, 16));
  gpu.write32(buffer_regs::kPixelLoad, 1);
  StartTrackers(command, kPixel, start);
  if (ResumeAsked(start.resume) && !OrvResumeState(kPixel, start.resume, false))
    return Flow::kFault;
  gpu.write32(kBufferLevel, BufferLevel(command.U64(108)));
  const bool reload_a = ResumeAsked(command.U64(36));
  const bool reload = reload_a || ResumeAsked(command.U64(44));
  if (reload) PixelReloadProgram(command.U64(68));
  if (TraceOn(0)) gpu_trace(4, command.U32(96), command.subqueue);
  auto* kicked = HostRecord<uint32_t>(command.U64(52));
  const bool by_event = (reload && command.U32(88) != 0) || (kicked != nullptr && *kicked != 0);
  if (by_event) {
    Raise(gpu_event::kPixelDone, command.subqueue);
    if (base::Bit{0}.in(gpu.read32(kPartialRenderMark))) gpu.write32(kPixelEventKick, 1);
    if (kicked != nullptr) *kicked = 1;
    OrvPixelEventCount();
  } else {
    gpu.write32(kStart[kPixel], 1);
  }
  if (orvSettings.pixel_partial_render) gpu.write32(kPartialRenderMark, 0);
  if (auto* row = RowOf<wire::GfxPixelRow>(start.rows, command.subqueue)) {
    row->stopped = 0;
    row->kind = reload_a ? 3 : 1;
    row->mark = by_event ? 1 : 0;
    row->context = start.context;
  }
  return Flow::kNext;
}

/// Pixel work that used the parameter buffer loaded for a vertex sub-queue may have freed what a
/// stalled vertex job waits for: the interrupt thread looks at the vertex stalls again.
void ReviveVertexStallOnSharedBuffer() {
  const Registers gpu = Gpu();
  const uint32_t pixel = gpu.read32(kPixelBufferIndex) & 0xFF;
  for (uint32_t subqueue = 0; subqueue < 2; ++subqueue) {
    gpu.write32(kVertexSelect, subqueue);
    if ((gpu.read32(kVertexBufferIndex) & 0xFF) != pixel) continue;
    if (OrvVertexWorkOutstanding()) orvThreads.interrupt.Post(1);
    return;
  }
}

/// Pixel work that is done but stored nothing, under the partial-render setting: the unit keeps
/// the mark until the next pixel start, and the resume registers start afresh.
void MarkPartialRender(const Command& command) {
  if (TraceOn(0)) gpu_trace(47, command.U32(4), command.subqueue);
  const Registers gpu = Gpu();
  gpu.write32(kPartialRenderMark, 1);
  gpu.write64(kPixelResumeRegisters[0], 0);
  gpu.write64(kPixelResumeRegisters[1], 0);
  gpu.write32(kPixelEventKick, 1);
}

Flow FinishPixel(Command& command) {
  if (!command.Fetch(156)) return Flow::kFault;
  const FinishRecord finish{.unit = kPixel,
                            .rows = command.U64(52),
                            .context = command.U64(76),
                            .stamp = command.U64(12),
                            .value = command.U32(20),
                            .events = command.bytes.data() + 116,
                            .skip = static_cast<int32_t>(command.U32(148))};
  auto* row = RowOf<wire::GfxPixelRow>(finish.rows, command.subqueue);
  if (row == nullptr) return Flow::kFault;
  const Registers gpu = Gpu();
  bool stopped = false;
  if (row->store_wait == 0) {
    if (TraceOn(0)) gpu_trace(5, command.U32(4), command.subqueue);
    const auto* store = HostRecord<uint32_t>(command.U64(60));
    const bool store_pending = store != nullptr && *store != 0;
    const bool done = base::Bit{0}.in(gpu.read32(kPixelOutcome));
    const bool partial_render = orvSettings.pixel_partial_render;
    if (!store_pending && !done) {
      (void)OrvResumeState(kPixel, command.U64(100), true);
      stopped = true;
    } else if (store_pending || partial_render) {
      if (!store_pending) MarkPartialRender(command);
      row->store_wait = 1;
      command.table.waiting |= command.Bit();
      command.table.wait_event[command.subqueue] = gpu_event::kStoreDone;
      return Flow::kYield;
    }
  } else {
    const uint32_t index = gpu_event::MaskIndex(gpu_event::kStoreDone);
    if ((orvIrqPending.masks[index] & command.Bit()) == 0) {
      command.table.waiting |= command.Bit();
      return Flow::kYield;
    }
    orvIrqPending.masks[index] &= ~command.Bit();
    if (orvIrqPending.masks[index] == 0) orvIrqPending.status &= ~uint64_t{gpu_event::kStoreDone};
    row->store_wait = 0;
    if (TraceOn(0)) {
      gpu_trace(6, command.U32(4), command.subqueue);
      gpu_trace(23, command.U32(4), command.subqueue);
    }
  }
  ReviveVertexStallOnSharedBuffer();
  const auto* kind = HostRecord<uint32_t>(command.U64(68));
  const bool partial = kind != nullptr && *kind == 1;
  FinishCommon(command, finish, true);
  if (stopped) return Stopped(command, finish);
  if (auto* counter = HostRecord<uint32_t>(command.U64(36))) ++*counter;
  if (partial) {
    OrvPixelPartialDone(command.U64(84));
    command.table.skip_stamp = 1;
    TrackersRelease(kPixel, command.subqueue, nullptr);
    command.table.waiting &= ~command.Bit();
    return Flow::kNext;
  }
  return Completed(command, finish, true);
}

Flow StartPixelResume(Command& command) {
  if (!command.Fetch(356)) return Flow::kFault;
  const StartRecord start{.rows = command.U64(28),
                          .context = command.U64(36),
                          .resume = command.U64(68),
                          .kick_high = command.U32(44),
                          .kick_low = command.U32(48),
                          .ranges = command.bytes.subspan(92)};
  StartCommon(command, kPixel, start, false);
  orvProcessor.state.bound[1][command.subqueue] = wire::kNoBuffer;
  if (!CopyBlock(command.U64(4), kPixelBlockA.data(), 15, 4) ||
      !CopyBlock(command.U64(12), kPixelBlockB.data(), 34, 8))
    return Flow::kFault;
  StartTrackers(command, kPixel, start);
  if (ResumeAsked(start.resume) && !OrvResumeState(kPixel, start.resume, false))
    return Flow::kFault;
  const Registers gpu = Gpu();
  gpu.write32(kBufferLevel, BufferLevel(command.U64(76)));
  if (TraceOn(0)) gpu_trace(4, command.U32(84), command.subqueue);
  const bool by_event = command.U32(52) != 0;
  if (by_event) {
    Raise(gpu_event::kPixelDone, command.subqueue);
    if (base::Bit{0}.in(gpu.read32(kPartialRenderMark))) gpu.write32(kPixelEventKick, 1);
  } else {
    gpu.write32(kStart[kPixel], 1);
  }
  if (auto* row = RowOf<wire::GfxPixelRow>(start.rows, command.subqueue)) {
    row->stopped = 0;
    row->kind = 2;
    row->mark = by_event ? 1 : 0;
    row->context = start.context;
  }
  return Flow::kNext;
}

Flow FinishPixelResume(Command& command) {
  if (!command.Fetch(100)) return Flow::kFault;
  const FinishRecord finish{.unit = kPixel,
                            .rows = command.U64(4),
                            .context = command.U64(12),
                            .stamp = command.U64(44),
                            .value = command.U32(52),
                            .events = command.bytes.data() + 60,
                            .skip = static_cast<int32_t>(command.U32(92))};
  const bool done = base::Bit{0}.in(Gpu().read32(kPixelOutcome)) || command.U32(24) != 0;
  if (!done) (void)OrvResumeState(kPixel, command.U64(28), true);
  FinishCommon(command, finish, false);
  return done ? Completed(command, finish, true) : Stopped(command, finish);
}

Flow StartCompute(Command& command) {
  if (!command.Fetch(332)) return Flow::kFault;
  const StartRecord start{.rows = command.U64(20),
                          .context = command.U64(28),
                          .resume = command.U64(52),
                          .kick_high = command.U32(36),
                          .kick_low = command.U32(40),
                          .ranges = command.bytes.subspan(68)};
  StartCommon(command, kCompute, start, true);
  if (!CopyBlock(command.U64(12), kComputeBlock, 6, 8)) return Flow::kFault;
  StartTrackers(command, kCompute, start);
  const bool resume = ResumeAsked(start.resume);
  if (TraceOn(0)) {
    if (resume) gpu_trace(22, command.U32(60), command.subqueue);
    gpu_trace(7, command.U32(48), command.subqueue);
  }
  const Registers gpu = Gpu();
  if (resume) {
    OrvHALHandshake(gpu, kComputeResume, 1, gpu, kComputeResume, false, 48);
  } else {
    gpu.write32(kStart[kCompute], 1);
  }
  if (auto* row = RowOf<wire::GfxSubqueueRow>(start.rows, command.subqueue))
    *row = {.state = 0, .started = 0, .stall = 1, .context = start.context};
  return Flow::kNext;
}

Flow FinishCompute(Command& command) {
  if (!command.Fetch(100)) return Flow::kFault;
  const FinishRecord finish{.unit = kCompute,
                            .rows = command.U64(4),
                            .context = command.U64(12),
                            .stamp = command.U64(44),
                            .value = command.U32(52),
                            .events = command.bytes.data() + 60,
                            .skip = static_cast<int32_t>(command.U32(92))};
  const auto* row = RowOf<wire::GfxSubqueueRow>(finish.rows, command.subqueue);
  const bool clear = !base::Bit{1}.in(Gpu().read32(kComputeOutcome));
  // A row marked stopped ends its work only when the preempt command marked it too (its second
  // word): that work is given up. Work that a stop of the sub-queues ended part-way is saved and
  // resumes when its slot is bound again, as on the other data masters.
  const bool given_up = row != nullptr && row->state == 1 && row->started == 1;
  const bool done = clear || given_up;
  if (!done) {
    if (auto* resume = HostRecord<uint32_t>(command.U64(28))) *resume = 1;
  } else if (auto* resume = HostRecord<uint32_t>(command.U64(28))) {
    *resume = 0;
  }
  FinishCommon(command, finish, true);
  if (TraceOn(0)) gpu_trace(8, command.U32(40), command.subqueue);
  return done ? Completed(command, finish, clear) : Stopped(command, finish);
}

}  // namespace gpufw::controllist
