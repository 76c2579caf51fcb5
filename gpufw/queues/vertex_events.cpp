// The vertex data master's events on the interrupt thread: a sub-queue that ran out of
// parameter-buffer memory resumes when memory arrived, asks the host for more (event type 7), or
// has the pixel work of its render run ahead as a partial render, and resumes once that is done.
// The same handler runs one control-list pass on request.
//
// The caller holds the interrupt lock. The stall state of a sub-queue is the third word of its row.
#include <bit>

#include "gpufw/access.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/graph/graph.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace {

using wire::GfxParamBuffer;

using enum wire::GfxSubqueueRow::Stall;
// Progress of a host request for memory, kept per ordering class. ReportToHost moves it from kNone
// to kAsked, OrvPBAnswer replaces kAsked with the host's answer, and the next examination of a
// stalled sub-queue in that class acts on the answer and returns it to kNone.
enum Request : uint32_t { kNone = 0, kAsked = 1, kGrown = 2, kDeclined = 3 };

constexpr uint32_t kVertexSubqueues = 2;
namespace vertex_regs = wire::vertex_regs;
constexpr uint64_t kQueueSelect = wire::dm_regs::kSelect[0],
                   kProgress = wire::buffer_regs::kVertexProgress,
                   kKickWord = wire::dm_regs::kKickWord[0], kStop = wire::dm_regs::kStop[0];
/// Vertex state record, per ordering class c at 24 c.
using wire::vertex_state::kClassStride, wire::vertex_state::kExamined,
    wire::vertex_state::kExaminedValue, wire::vertex_state::kRequestState,
    wire::vertex_state::kVerdict;
/// Pixel state record, per class.
constexpr uint32_t kPixelPartials = wire::pixel_state::kPartials,
                   kPixelRequested = wire::pixel_state::kRequested;
// ClassWord and the direct accesses to the pixel state record share one stride, so the two records
// must keep the same spacing per class.
static_assert(wire::pixel_state::kClassStride == kClassStride);
/// Vertex command record.
using wire::vertex_command::kAskHost, wire::vertex_command::kIdentifier,
    wire::vertex_command::kPixelStampIndex, wire::vertex_command::kPixelStampValue,
    wire::vertex_command::kStopFlag, wire::vertex_command::kUsage;
constexpr uint32_t kOwnStampValue = wire::kCommandLayouts[0].stamp_value,
                   kOwnStampIndex = wire::kCommandLayouts[0].stamp_index,
                   kTraceValue = wire::kCommandLayouts[0].trace_value;
constexpr uint32_t kTraceEvent10 = 2, kTraceStall = 3, kTraceEvent20 = 0x29, kTraceResume = 0x1C,
                   kTraceAsked = 0x1F, kTraceStopped = 0x30;
constexpr uint32_t kSourceBegan = 1, kSourceEnded = 2;
constexpr uint64_t kEvents = 0x8, kEvent10 = 0x10, kEventLeavesLow = 0x20;

// One vertex sub-queue with its ordering class. Rows belong to the sub-queue, but the words
// reached through ClassWord belong to the class, so two sub-queues of one class share their
// request state and remembered value.
struct Subqueue {
  uint32_t q;
  uint32_t c;
  DmState state;
  // Rows are 24 bytes apart: for q = 1 the busy word is at rows + 28 and the stall word at rows +
  // 32.
  uint32_t& stall() const { return state.Word(state.layout().rows + 24 * q + 8); }
  uint32_t busy() const { return base::ReadOnce(state.Word(state.layout().rows + 24 * q + 4)); }
  uint32_t& ClassWord(uint32_t offset) const { return state.Word(offset + kClassStride * c); }
};

// The mask keeps the class within 0 to 7, the same eight records that OrvPBAnswer walks.
Subqueue Of(const DmState& state, uint32_t q) {
  const SchedulerTable& table = orvProcessor.tables[kQueueOfDataMaster[0]];
  return {.q = q, .c = table.class_of[q] & 7, .state = state};
}

/// The command running on q and its bytes.
std::optional<std::span<std::byte>> CommandOf(const Subqueue& sub, uint64_t* address) {
  const SchedulerTable& table = sub.state.table();
  const uint32_t slot = table.slot_of[sub.q];
  // A slot number at or above kSlots means that nothing is running on q. Callers must handle the
  // empty result.
  if (slot >= kSlots) return std::nullopt;
  const wire::GfxStagingBlock& staged = sub.state.queue().slots[slot].staged;
  const auto* channel = HostRecord<wire::WorkChannel>(staged.channel);
  if (channel == nullptr) return std::nullopt;
  const uint64_t command = ChannelCommand(*channel, staged.ring_index);
  *address = command;
  return HostBytes(command, wire::kCommandLayouts[0].size);
}

// The load is dereferenced without a check, so the offset must leave four bytes inside the span.
// The offsets used here are fields of the vertex command record, whose full size CommandOf maps.
uint32_t U32(std::span<const std::byte> bytes, uint32_t offset) {
  return *base::Load<base::Le<uint32_t>>(bytes, offset);
}

uint32_t TraceValue(const Subqueue& sub) {
  uint64_t address = 0;
  const auto command = CommandOf(sub, &address);
  return command ? U32(*command, kTraceValue) : 0;
}

GfxParamBuffer* BoundBuffer(uint32_t q) {
  return HostRecord<GfxParamBuffer>(OrvPBRecord(orvProcessor.state.bound[0][q]));
}

// Each register access below that concerns a single sub-queue comes after this write, so keep the
// selection ahead of the reads and writes that depend on it.
void Select(uint32_t q) { Gpu().write32(kQueueSelect, q); }

void Trace(uint32_t event, uint64_t a0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
  if (TraceOn(0)) gpu_trace(event, 0, a0, a1, a2, a3);
}

// A stall is sampled as ended and a resume as began, so the samples bracket the time a command
// really runs. Nothing is sampled unless sampling is enabled and bit 1 of the tracking flags is
// set.
void Sample(uint32_t source, const Subqueue& sub, std::span<const std::byte> command) {
  const wire::GfxRootRecord& root = *orvHost.root;
  if (root.sampling_enabled == 0 || !base::Bit{1}.in(root.tracking_flags)) return;
  orvCounterSample(source, 0, sub.q, U32(command, kIdentifier), U32(command, kTraceValue),
                   command.data());
}

// Drops a verdict recorded against the class once its sub-queue shows an event, and wakes recovery
// only if there was one to drop.
void VerdictClear(const Subqueue& sub) {
  uint32_t& verdict = sub.ClassWord(kVerdict);
  if (base::ReadOnce(verdict) == 0) return;
  base::WriteOnce(verdict, 0u);
  orvThreads.recovery.Post(recovery_event::kRequest);
}

/// Takes q out of the live mask of `event`; the status bit goes when the mask is empty.
void Consume(uint64_t event, uint32_t q) {
  // With mask 0x3, consuming q = 0 leaves 0x2 and the status bit stays; consuming q = 1 then
  // empties the mask and clears the bit. Clearing it earlier would lose the other sub-queue's
  // event.
  uint32_t& mask = orvIrqPending.masks[gpu_event::MaskIndex(static_cast<uint32_t>(event))];
  mask &= ~(1u << q);
  if (mask == 0) orvIrqPending.status &= ~event;
}

uint32_t LiveMask(uint64_t event) {
  return orvIrqPending.masks[gpu_event::MaskIndex(static_cast<uint32_t>(event))] & 3;
}

// Adds one to a 32-bit counter in the render's high-water block. Resumes after memory use offset
// 12 and resumes after a partial render offset 8; both fit the 16 bytes that are checked first. A
// render without a usage record or block is simply not counted.
void HighWaterCount(std::span<const std::byte> command, uint32_t offset) {
  const auto* usage =
      HostRecord<wire::GfxRenderUsage>(*base::Load<base::Le<uint64_t>>(command, kUsage));
  if (usage == nullptr) return;
  if (auto* high = HostBytes(usage->high_water, 16)
                       ? HostRecord<uint32_t>(usage->high_water + offset)
                       : nullptr)
    ++*high;
}

void ResumeAfterMemory(const Subqueue& sub, GfxParamBuffer& buffer,
                       std::span<const std::byte> command) {
  Select(sub.q);
  Trace(kTraceResume, U32(command, kTraceValue), 0, buffer.pages);
  const Registers gpu = Gpu();
  gpu.write32(vertex_regs::kResumeMode, vertex_regs::kModeAfterMemory);
  gpu.write32(vertex_regs::kResumeAfterMemory, 1);
  HighWaterCount(command, 12);
  Sample(kSourceBegan, sub, command);
  // The stall state changes last, once the hardware has been told to resume. From then on Examine
  // passes over this sub-queue until a new event marks it.
  base::WriteOnce(sub.stall(), static_cast<uint32_t>(kRunning));
}

void ReportToHost(const Subqueue& sub, GfxParamBuffer& buffer, std::span<const std::byte> command) {
  Select(sub.q);
  const auto kick = wire::dm_regs::kWorkTag.as<uint32_t>(Gpu().read32(kKickWord));
  // The event carries the count before the increment: a selector of 4 is reported as 4 and left at
  // 5.
  const uint32_t reports = buffer.selector;
  buffer.selector = reports + 1;
  // The class is marked before the event goes out, because OrvPBAnswer changes only classes that
  // read kAsked. Until the answer comes, ExamineStalled returns at once for every sub-queue of the
  // class.
  base::WriteOnce(sub.ClassWord(kRequestState), static_cast<uint32_t>(kAsked));
  Trace(kTraceAsked, U32(command, kTraceValue), kick, buffer.index, reports);
  wire::GfxMemoryNeededEvent event{};
  event.type = wire::GfxEvent::kMemoryNeeded;
  event.kick_bits = kick;
  event.buffer = buffer.index;
  event.reports = reports;
  event.subqueue = sub.q;
  OrvEventPost(std::bit_cast<wire::GfxEvent>(event));
}

// Asks the background thread to run the pixel work early, so that the render's parameter memory
// can be reused. The request word names the pixel stamp to reach, the origin word the vertex
// command that is waiting; ExaminePartial resumes the sub-queue later.
void PartialRenderStart(const Subqueue& sub, GfxParamBuffer& buffer, std::span<std::byte> command) {
  base::WriteOnce(sub.ClassWord(kRequestState), static_cast<uint32_t>(kNone));
  Select(sub.q);
  const uint64_t r = Gpu().read64(kProgress);
  if (auto* usage =
          HostRecord<wire::GfxRenderUsage>(*base::Load<base::Le<uint64_t>>(command, kUsage))) {
    usage->raw_progress = r;
    usage->allocated = VertexProgressUnits(r);
    usage->total += static_cast<uint32_t>(usage->allocated) + usage->extra;
  }
  // ExaminePartial compares this count with partials_done, so it has to rise before the sub-queue
  // enters kPartial.
  ++buffer.partials_requested;
  const DmState pixel = DmState::Of(1);
  const uint32_t stamp_index = U32(command, kPixelStampIndex);
  // Records which stamp the class waits for; ExaminePartial puts all ones back when the partial
  // render is over.
  if (pixel) base::WriteOnce(pixel.Word(kPixelRequested + kClassStride * sub.c), stamp_index);
  const uint32_t pixel_value = *base::Load<base::Le<uint16_t>>(command, kPixelStampValue);
  const uint32_t own_index = static_cast<uint32_t>(command[kOwnStampIndex]);
  const uint32_t own_value = U32(command, kOwnStampValue);
  graph::PartialRenderRequests& requests = graph::orvPartialRenders;
  // Only the low 16 bits are the request's: the rest keep their values.
  const uint32_t keep = ~0xFFFFu;
  namespace word = graph::partial_render;
  requests.request[sub.c] =
      (requests.request[sub.c] & keep) |
      static_cast<uint32_t>(word::kRow.of(stamp_index) | word::kEntry.of(pixel_value) |
                            word::kPending.mask());
  requests.origin[sub.c] =
      (requests.origin[sub.c] & keep) |
      static_cast<uint32_t>(word::kRow.of(own_index) | word::kEntry.of(own_value) |
                            word::kPending.mask());
  if (pixel) {
    uint32_t& count = pixel.Word(kPixelPartials + kClassStride * sub.c);
    base::WriteOnce(count, base::ReadOnce(count) + 1);
  }
  // Posted after both request words are written, so the background thread finds them complete when
  // it wakes.
  orvThreads.background.Post(background_event::kKick1);
  base::WriteOnce(sub.stall(), static_cast<uint32_t>(kPartial));
}

void ExaminePartial(const Subqueue& sub, GfxParamBuffer& buffer,
                    std::span<const std::byte> command) {
  // Equal counts mean that every partial render requested for this buffer has finished. Otherwise
  // the sub-queue stays in kPartial and a later examination looks again.
  if (buffer.partials_done != buffer.partials_requested) return;
  ++buffer.partial_resumes;
  Select(sub.q);
  if (const DmState pixel = DmState::Of(1))
    base::WriteOnce(pixel.Word(kPixelRequested + kClassStride * sub.c), ~0u);
  Trace(kTraceResume, U32(command, kTraceValue), 1, buffer.pages);
  const Registers gpu = Gpu();
  gpu.write32(wire::buffer_regs::kVertexLoad, 1);
  gpu.write32(vertex_regs::kResumeMode, vertex_regs::kModeAfterRender);
  gpu.write32(vertex_regs::kResumeAfterRender, 1);
  HighWaterCount(command, 8);
  Sample(kSourceBegan, sub, command);
  base::WriteOnce(sub.stall(), static_cast<uint32_t>(kRunning));
}

// Decides how a sub-queue short of memory goes on. The checks run in order: an unanswered request
// waits, a stop flag ends the wait, newly arrived memory resumes, and only then is the host asked
// or a partial render started.
void ExamineStalled(const Subqueue& sub, GfxParamBuffer& buffer, uint64_t buffer_address,
                    std::span<std::byte> command) {
  const uint32_t request = base::ReadOnce(sub.ClassWord(kRequestState));
  if (request == kAsked) return;
  // The flag is cleared after use, so one request stops the sub-queue once. Examine ignores
  // kStopped, so nothing here resumes it afterwards.
  if (U32(command, kStopFlag) != 0) {
    Select(sub.q);
    Gpu().write32(kStop, 1);
    base::WriteOnce(sub.stall(), static_cast<uint32_t>(kStopped));
    Trace(kTraceStopped, U32(command, kTraceValue), buffer.page_list);
    (void)base::Store(command, base::Le<uint32_t>(0), kStopFlag);
    return;
  }
  auto* examined =
      HostRecord<base::Le<uint64_t>>(sub.state.address() + kExamined + kClassStride * sub.c);
  uint32_t& remembered = sub.ClassWord(kExaminedValue);
  // The remembered value only has meaning for the buffer it was taken from, so it restarts at 0
  // when another buffer is bound.
  if (examined != nullptr && *examined != buffer_address) {
    *examined = buffer_address;
    base::WriteOnce(remembered, 0u);
  }
  const uint32_t s = base::ReadOnce(remembered);
  // A changed completion value means memory arrived since the last resume. With 4 remembered and 5
  // in the buffer, 5 is stored and the work resumes; if it stalls again while the value is still
  // 5, this test fails and the later steps decide.
  if (s != buffer.completion) {
    base::WriteOnce(remembered, buffer.completion);
    ResumeAfterMemory(sub, buffer, command);
    return;
  }
  // The buffer's two values still differ, so the background thread is woken and the sub-queue
  // stays stalled, without a request to the host.
  if (s != buffer.second) {
    orvThreads.background.Post(background_event::kKick1);
    return;
  }
  switch (request) {
    case kNone:
      if (U32(command, kAskHost) != 0 || base::ReadOnce(orvHost.control->ask_host) != 0) {
        ReportToHost(sub, buffer, command);
      } else {
        PartialRenderStart(sub, buffer, command);
      }
      break;
    // The host's answer is used up here, so a later stall in this class can ask again.
    case kGrown:
      base::WriteOnce(sub.ClassWord(kRequestState), static_cast<uint32_t>(kNone));
      ResumeAfterMemory(sub, buffer, command);
      break;
    case kDeclined:
      PartialRenderStart(sub, buffer, command);
      break;
    default:
      break;
  }
}

void Examine(const DmState& state, uint32_t set) {
  for (uint32_t q = 0; q < kVertexSubqueues; ++q) {
    if ((set >> q & 1) == 0) continue;
    const Subqueue sub = Of(state, q);
    // Only a busy sub-queue in kNeedsMemory or kPartial goes on. One whose command or buffer
    // cannot be reached keeps its stall state and is looked at again on the next call.
    if (sub.busy() != 1) continue;
    const uint32_t stall = base::ReadOnce(sub.stall());
    if (stall != kNeedsMemory && stall != kPartial) continue;
    uint64_t address = 0;
    const auto command = CommandOf(sub, &address);
    const uint64_t buffer_address = OrvPBRecord(orvProcessor.state.bound[0][q]);
    GfxParamBuffer* buffer = BoundBuffer(q);
    if (!command || buffer == nullptr) continue;
    if (stall == kPartial) {
      ExaminePartial(sub, *buffer, *command);
    } else {
      ExamineStalled(sub, *buffer, buffer_address, *command);
    }
  }
}

/// Steps 1 to 4 of kind 0 without the queue flag; answers the sub-queues to examine.
uint32_t EventsHandle(const DmState& state) {
  const uint32_t m3 = LiveMask(kEvents), m4 = LiveMask(kEvent10), m5 = LiveMask(kEventLeavesLow);
  // Without any live event both sub-queues are examined. Each group below replaces the set, so the
  // last group that had events decides the answer.
  uint32_t set = 0x3;
  if (m4 != 0) {
    set = m4;
    for (uint32_t q = 0; q < kVertexSubqueues; ++q) {
      if ((m4 >> q & 1) == 0) continue;
      const Subqueue sub = Of(state, q);
      Consume(kEvent10, q);
      Trace(kTraceEvent10, TraceValue(sub));
      Select(q);
      Gpu().write32(vertex_regs::kEvent10Acknowledge, 1);
      base::WriteOnce(sub.stall(), static_cast<uint32_t>(kOnEvent10));
      VerdictClear(sub);
    }
    if ((orvInterruptMode & 8) != 0) orvThreads.background.Post(background_event::kAllKicks);
  }
  if (m5 != 0) {
    set = LiveMask(kEventLeavesLow);
    for (uint32_t q = 0; q < kVertexSubqueues; ++q) {
      if ((set >> q & 1) == 0) continue;
      Consume(kEventLeavesLow, q);
      Trace(kTraceEvent20, TraceValue(Of(state, q)));
      if (GfxParamBuffer* buffer = BoundBuffer(q)) buffer->low = 0;
    }
  }
  if (m3 != 0) {
    set = LiveMask(kEvents);
    for (uint32_t q = 0; q < kVertexSubqueues; ++q) {
      if ((set >> q & 1) == 0) continue;
      const Subqueue sub = Of(state, q);
      Consume(kEvents, q);
      Trace(kTraceStall, TraceValue(sub));
      Select(q);
      const Registers gpu = Gpu();
      OrvHALHandshake(gpu, vertex_regs::kStallAcknowledge, 1, gpu, vertex_regs::kStallAcknowledge,
                      false, 30);
      // This group runs after the one for kEvent10, so a sub-queue with both events ends in
      // kNeedsMemory and is examined.
      base::WriteOnce(sub.stall(), static_cast<uint32_t>(kNeedsMemory));
      VerdictClear(sub);
      uint64_t address = 0;
      // Taken before Examine runs, because Examine may resume the same command in this call and
      // sample its start.
      if (const auto command = CommandOf(sub, &address)) Sample(kSourceEnded, sub, *command);
    }
  }
  return set;
}

}  // namespace

void OrvCommandPass() {
  if (RecoveryPending()) return;
  if (orvHost.root->sampling_enabled != 0) {
    kernel::RecursiveLockGuard hold(orvLocks.sampling);
    gpu_command_processor();
  } else {
    gpu_command_processor();
  }
}

// Kind 3 runs a control-list pass and kind 0 handles events; other kinds do nothing. A nonzero
// queue flag leaves pending events unconsumed and examines both sub-queues, for a caller that
// knows their conditions may have changed.
void dm_event_handler(uint32_t kind, uint32_t queue_flag) {
  if (kind == 3) {
    OrvCommandPass();
    return;
  }
  if (kind != 0) return;
  const DmState state = DmState::Of(0);
  if (!state) return;
  const uint32_t set = queue_flag != 0 ? 0x3 : EventsHandle(state);
  if (set != 0) Examine(state, set);
}

// Stores the answer for the classes still waiting and resumes nothing itself. A class that has
// moved on keeps its state, so a late or repeated answer has no effect on it.
void OrvPBAnswer(uint32_t answer) {
  const DmState state = DmState::Of(0);
  if (!state) return;
  for (uint32_t c = 0; c < 8; ++c) {
    uint32_t& request = state.Word(kRequestState + kClassStride * c);
    if (base::ReadOnce(request) == kAsked) base::WriteOnce(request, answer);
  }
}

void OrvPBGrow(uint32_t queue, uint32_t value) {
  if (queue >= kVertexSubqueues) {
    orvLog("Buffer grow for queue %u ignored", queue);
    return;
  }
  const uint64_t record = OrvPBRecord(orvProcessor.state.bound[0][queue]);
  // The bound record must resolve before any pages are added; a queue without a buffer is passed
  // over silently.
  if (HostRecord<GfxParamBuffer>(record) != nullptr) (void)OrvPBGrowPages(record, value);
}

}  // namespace gpufw
