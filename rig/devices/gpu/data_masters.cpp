/*
 * Models three work units, vertex, pixel and compute, as timed jobs driven by register writes.
 * Written turns a write into an action: Start takes the job from the registers, and Proceed arms
 * one board timer that ends in Finish or, when a vertex job lacks pages, in Stall; Stop can cut
 * the job short before that. These endings set the sub-queue's bit in an event's detail register,
 * and Update derives the interrupt status and the line from those details. Jobs are kept per unit
 * and sub-queue, and most actions apply to the sub-queue that the unit's select register names at
 * that moment.
 */
#include "rig/devices/gpu/data_masters.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "gpufw/wire/power_registers.h"
#include "gpufw/wire/registers.h"
#include "gpufw/wire/work_layout.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

struct UnitRegisters {
  uint64_t select;
  uint64_t start;
  uint64_t work;
  uint64_t start_time;
  uint64_t end_time;
  uint32_t event;  ///< Index into kEvents.
  uint64_t stop;
  uint64_t outcome;
  uint32_t outcome_bit;
  bool outcome_when_done;  ///< The bit tells of completion rather than of a stop.
};

namespace units = gpufw::wire::dm_regs;

// The unit number doubles as the index into kEvents, so the first three events there must stay in
// the order vertex, pixel, compute. Only the pixel unit's outcome bit means completion.
constexpr UnitRegisters Unit(uint32_t unit, uint64_t work, uint64_t start_time, uint64_t end_time) {
  return {units::kSelect[unit],
          units::kStart[unit],
          work,
          start_time,
          end_time,
          unit,
          units::kStop[unit],
          units::kOutcome[unit],
          units::kOutcomeBit[unit].shift,
          unit == 1};
}

namespace queues = gpufw::wire::queue_regs;
namespace start_regs = gpufw::wire::start_regs;
/// Vertex, pixel, compute. Start and end times are those of the unit's hardware queue: 1, 0, 2.
constexpr UnitRegisters kUnits[3] = {
    Unit(0, start_regs::kVertexWork, queues::kStartTime[1], queues::kEndTime[1]),
    Unit(1, start_regs::kPixelWork, queues::kStartTime[0], queues::kEndTime[0]),
    Unit(2, start_regs::kComputeWork, queues::kStartTime[2], queues::kEndTime[2]),
};
static_assert(kUnits[0].select == 0x100E8 && kUnits[1].stop == 0x16020 &&
              kUnits[2].outcome == 0x1A450 && kUnits[0].outcome_bit == 1);

/// The vertex unit's resume registers: what remains of stopped work, and what was done (ns).
constexpr uint64_t kVertexRemaining = gpufw::wire::vertex_regs::kRemaining,
                   kVertexProgress = gpufw::wire::vertex_regs::kDone;
constexpr uint64_t kComputeResume = units::kComputeResume;
/// A compute sub-queue's mode 3 forces a stop through.
constexpr uint64_t kComputeModes = gpufw::wire::regs::kArbitrationModes;
constexpr uint32_t kForced = gpufw::wire::regs::kComputePreempted;
/// The vertex unit's bound buffer, and what the model reads as the pages its job takes.
constexpr uint64_t kVertexBuffer = units::kVertexBuffer, kVertexPages = start_regs::kVertexPages;
/// The pixel unit's bound buffer, whose pages its work gives back when it is done.
constexpr uint64_t kPixelBuffer = units::kPixelBuffer;
/// A stall is acknowledged with 1, which falls back to 0; the job goes on after memory arrived or
/// after a partial render.
using gpufw::wire::vertex_regs::kResumeAfterMemory, gpufw::wire::vertex_regs::kResumeAfterRender,
    gpufw::wire::vertex_regs::kStallAcknowledge;
/// The answer to a probe of the vertex and pixel start registers: the sub-queue runs, a bit that
/// both units' still-running fields hold.
constexpr uint64_t kProbe = units::kProbe, kRunning = 1u << 17;
static_assert(units::kStillRunning[0].in(kRunning) != 0 &&
              units::kStillRunning[1].in(kRunning) != 0);

// A negative duration would wrap to a huge count, so Ran compares the times before it subtracts
// them.
uint64_t Nanos(Duration duration) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}
constexpr uint64_t kNanosPerMicro = 1000;

// An event's status bit, and its detail register, which holds one bit per sub-queue.
struct Event {
  uint32_t bit;
  uint64_t detail;
};
namespace irq = gpufw::wire::irq_regs;
/// Completion of vertex, pixel and compute work, and the vertex stall for want of pages.
constexpr Event kEvents[4] = {
    {2, irq::kDetails[3]}, {10, irq::kDetails[1]}, {17, irq::kDetails[0]}, {3, irq::kDetails[4]}};
static_assert(kEvents[0].detail == 0x10A38 && kEvents[2].detail == 0x10AC8);
// Comes after the three completion events, which the unit numbers index.
constexpr uint32_t kStallEvent = 3;

using irq::kAcknowledge, irq::kEnable, irq::kStatus;
/// Each detail register is acknowledged 8 bytes above it.
using irq::kDetailAcknowledge;

/// The fault bits of the status, and the details.
constexpr uint64_t kFaultBits = irq::kFault.mask() | irq::kSecondFault.mask(),
                   kPageFaultBit = irq::kFault.mask();
namespace page_fault = gpufw::wire::regs::page_fault;
constexpr uint64_t kPageFaultDetail = page_fault::kDetail,
                   kSecondKindDetail = gpufw::wire::regs::second_kind::kDetail;
/// Per unit, the counter that moves while its work progresses.
constexpr const uint64_t (&kProgressCounters)[3] = gpufw::wire::work_counters::kProgress;
/// Per unit, the register whose bits 8-13 show the selected sub-queue's tag.
constexpr const uint64_t (&kTagRegisters)[3] = units::kKickWord;

}  // namespace

DataMasters::DataMasters(Board& board, Storage& registers, Line& line)
    : board_(board), registers_(registers), line_(line), buffers_(registers, board.bus()) {}

// The value must already be in registers_ when this runs: Update reads the enable mask from there
// and Selected reads the select register, not the argument.
void DataMasters::Written(uint64_t offset, uint64_t value) {
  if (offset == kAcknowledge) {
    Acknowledge(value);
    return;
  }
  if (offset == kEnable) {
    Update();
    return;
  }
  if (offset == gpufw::wire::work_counters::kSelect) {
    CounterSelect(value);
    return;
  }
  if (offset == gpufw::wire::regs::kGroupSelect) {
    GroupSelect(value);
    return;
  }
  if (buffers_.Written(offset, value)) return;
  if (offset == kStallAcknowledge && (value & 1) != 0) {
    StallAcknowledge();
    return;
  }
  if ((offset == kResumeAfterMemory || offset == kResumeAfterRender) && (value & 1) != 0) {
    Resume();
    return;
  }
  for (uint32_t e = 0; e < 4; ++e) {
    if (offset == kEvents[e].detail + kDetailAcknowledge) {
      DetailAcknowledge(e, static_cast<uint32_t>(value));
      return;
    }
  }
  if (offset == kComputeResume && (value & 1) != 0) {
    Start(kCompute, true);
    return;
  }
  if (offset == kComputeModes) {
    ComputeModes();
    return;
  }
  // Taken before the loop below because a compute stop may have to wait for its mode; the loop's
  // own stop test therefore acts only for vertex and pixel.
  if (offset == kUnits[kCompute].stop && (value & 1) != 0) {
    ComputeStop(SelectedSubqueue(kCompute));
    return;
  }
  for (const Unit unit : {kVertex, kPixel, kCompute}) {
    const UnitRegisters& regs = kUnits[unit];
    if (offset == regs.start && (value & 1) != 0) Start(unit, false);
    if (offset == regs.start && value == kProbe && unit != kCompute) Probe(unit);
    if (offset == regs.stop && (value & 1) != 0) Stop(unit, SelectedSubqueue(unit));
    if (offset == regs.select) {
      registers_.Poke64(kTagRegisters[unit], units::kWorkTag.of(tags_[unit][value % 3]));
      Selected(unit);
    }
  }
}

// Only reports the fault; the job itself keeps running unless Hang is called too. The status bit
// has no entry in kEvents, so Update does not derive it from a detail, and it stays until it is
// acknowledged or the power goes off.
void DataMasters::PageFault(Unit unit, uint32_t subqueue, uint32_t requestor, uint32_t tag) {
  tags_[unit][subqueue % 3] = static_cast<uint32_t>(tag & units::kWorkTag.max());
  registers_.Poke64(kPageFaultDetail, page_fault::kValid.mask() |
                                          page_fault::kRequestor.of(requestor) |
                                          page_fault::kTag.of(tag));
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) | kPageFaultBit);
  Update();
}

// Freezes the unit: its timers are cancelled and Ran counts no further than this moment, while the
// jobs still count as running. A stalled job is passed over because its timer has already fired.
// Elsewhere a hung unit's jobs are not cancelled again, and PowerOff ends the state.
void DataMasters::Hang(Unit unit) {
  if (hung_[unit]) return;
  hung_[unit] = true;
  hung_since_[unit] = board_.now();
  for (SubqueueState& state : state_[unit]) {
    if (state.job.running && !state.job.stalled) board_.Cancel(state.job.end);
  }
}

void DataMasters::PowerOff() {
  stops_waiting_ = 0;
  for (const Unit unit : {kVertex, kPixel, kCompute}) {
    for (uint32_t subqueue = 0; subqueue < 3; ++subqueue) {
      SubqueueState& state = state_[unit][subqueue];
      Job& job = state.job;
      if (job.running) {
        // Must come before the state is reset, since Ran needs the job's start and its running
        // flag.
        progress_[unit][subqueue] += Ran(unit, subqueue);
        if (!job.stalled && !hung_[unit]) board_.Cancel(job.end);
        ++lost_;
      }
      state = SubqueueState{};
    }
    // Cleared only after all three sub-queues are done, because Ran and the cancel test above both
    // read it.
    hung_[unit] = false;
  }
  running_ = 0;
  // With the details at zero, the closing Update drops the event bits from the status; the fault
  // bits have no such source and are cleared by hand.
  for (const Event& event : kEvents) registers_.Poke32(event.detail, 0);
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) & ~kFaultBits);
  registers_.Poke64(kPageFaultDetail, 0);
  registers_.Poke64(kSecondKindDetail, 0);
  Update();
}

// Keeps the result within the three sub-queues: a selector of 3 gives 0.
uint32_t DataMasters::SelectedSubqueue(Unit unit) const {
  return (registers_.Peek32(kUnits[unit].select) & 3) % 3;
}

void DataMasters::Start(Unit unit, bool resume) {
  const UnitRegisters& regs = kUnits[unit];
  const uint32_t subqueue = SelectedSubqueue(unit);
  SubqueueState& state = state_[unit][subqueue];
  Job& job = state.job;
  // A busy sub-queue is fatal unless a handler is installed. With one, the new job displaces the
  // old, whose timer must go or it would finish the new job early; the decrement balances the
  // increment further down.
  if (job.running) {
    if (!busy_start_) Fail("a data master was started on a busy sub-queue");
    busy_start_();
    if (!job.stalled && !hung_[unit]) board_.Cancel(job.end);
    --running_;
  }
  job.work = registers_.Peek64(regs.work);
  // The low 32 bits of the work word are the length in microseconds, at least 1: 250 gives 250,000
  // ns, and 0 gives 1,000 ns.
  job.length = std::max<uint64_t>(job.work & 0xFFFFFFFF, 1) * kNanosPerMicro;
  // Where a stopped job went on from: the resume registers as the firmware restored them, or
  // the compute unit's own state of the sub-queue.
  if (unit == kVertex) {
    job.done = registers_.Peek64(kVertexProgress);
  } else {
    job.done = resume && state.stopped ? state.progress : 0;
  }
  // Leaves at least 1 ns to run, so that the unsigned subtraction in Proceed cannot wrap: with a
  // length of 5,000, a restored progress of 9,000 becomes 4,999.
  job.done = std::min(job.done, job.length - 1);
  if (resume) registers_.Poke32(kComputeResume, 0);
  if (unit == kVertex) {
    job.buffer = units::kLoadedBuffer.as<uint32_t>(registers_.Peek32(kVertexBuffer));
    job.pages = registers_.Peek32(kVertexPages);
    // Work that starts again from its beginning takes its pages again.
    if (job.done == 0) job.got = 0;
  }
  // Remembered in the job because Finish gives the pages back to this buffer, whatever the
  // register holds by then.
  if (unit == kPixel)
    job.buffer = units::kLoadedBuffer.as<uint32_t>(registers_.Peek32(kPixelBuffer));
  state.stopped = false;
  job.running = true;
  job.stalled = false;
  registers_.Poke64(regs.start_time, board_.Counter().count());
  ++running_;
  Proceed(unit, subqueue);
}

// Arms the timer for the next slice, from Start or after a stall. A vertex job gets only as far as
// its share of pages: with a length of 100,000 ns and 6 of 8 pages it stops at 75,000, so with
// 30,000 already done it stalls after 45,000 more.
void DataMasters::Proceed(Unit unit, uint32_t subqueue) {
  Job& job = state_[unit][subqueue].job;
  job.start = board_.now();
  // No timer on a hung unit. The start lies after the hang, so Ran gives 0 for this job.
  if (hung_[unit]) return;
  uint64_t until = job.length;
  if (unit == kVertex && job.pages != 0) {
    // Asks only for the pages still lacking. The inner minimum keeps the difference from wrapping
    // when a resumed job needs fewer pages than it already holds.
    job.got += buffers_.Take(job.buffer, job.pages - std::min(job.got, job.pages));
    until = job.length * std::min(job.got, job.pages) / job.pages;
  }
  if (until >= job.length) {
    job.end = board_.After(std::chrono::nanoseconds(job.length - job.done),
                           [this, unit, subqueue] { Finish(unit, subqueue); });
    return;
  }
  job.until = until;
  // If the pages reach less far than the work already done, the delay is 0 and the job stalls at
  // once.
  job.end = board_.After(std::chrono::nanoseconds(until - std::min(until, job.done)),
                         [this, subqueue] { Stall(subqueue); });
}

// Books the slice that is ending. Call it while the job is still marked running and not stalled,
// otherwise Ran gives 0. The counter's increment is cut to 16 bits: a slice of 70,000 microseconds
// adds 4,464. It leaves job.done alone; the caller uses the returned time if it needs it.
uint64_t DataMasters::SliceEnd(Unit unit, uint32_t subqueue, std::vector<Run>& log, bool stopped) {
  Job& job = state_[unit][subqueue].job;
  const uint64_t ran = Ran(unit, subqueue);
  progress_[unit][subqueue] += ran;
  log.push_back({unit, subqueue, job.start, board_.now(), job.work, stopped});
  counters_[unit][subqueue] += static_cast<uint16_t>(ran / kNanosPerMicro);
  return ran;
}

void DataMasters::Stall(uint32_t subqueue) {
  Job& job = state_[kVertex][subqueue].job;
  // The slice may have been noticed a little late; the work stopped where its pages ended.
  (void)SliceEnd(kVertex, subqueue, stalls_, false);
  job.done = std::max(job.done, job.until);
  // The job stays running, so the sub-queue remains busy until Resume, Stop or PowerOff.
  job.stalled = true;
  const Event& event = kEvents[kStallEvent];
  registers_.Poke32(event.detail, registers_.Peek32(event.detail) | 1u << subqueue);
  Update();
}

void DataMasters::StallAcknowledge() { registers_.Poke32(kStallAcknowledge, 0); }

void DataMasters::Resume() {
  const uint32_t subqueue = SelectedSubqueue(kVertex);
  Job& job = state_[kVertex][subqueue].job;
  // A repeated resume is ignored; otherwise a second timer would be armed for the same job.
  if (!job.running || !job.stalled) return;
  job.stalled = false;
  Proceed(kVertex, subqueue);
}

void DataMasters::Finish(Unit unit, uint32_t subqueue) {
  const UnitRegisters& regs = kUnits[unit];
  Job& job = state_[unit][subqueue].job;
  (void)SliceEnd(unit, subqueue, runs_, false);
  if (unit == kPixel) (void)buffers_.Return(job.buffer);
  // A stop still waiting for its forced mode lapses with the job, or it would hit the next job on
  // this sub-queue.
  if (unit == kCompute) stops_waiting_ &= ~(1u << subqueue);
  job.running = false;
  registers_.Poke64(regs.end_time, board_.Counter().count());
  --running_;
  const Event& event = kEvents[regs.event];
  registers_.Poke32(event.detail, registers_.Peek32(event.detail) | 1u << subqueue);
  // The outcome register shows the selected sub-queue alone, so it changes now only if that is the
  // one that finished.
  if (SelectedSubqueue(unit) == subqueue) Selected(unit);
  Update();
}

// While forced_only_ is set, a stop of a running job without the forced mode is only noted in
// stops_waiting_; ComputeModes carries it out once the mode is written.
void DataMasters::ComputeStop(uint32_t subqueue) {
  const uint64_t field =
      gpufw::wire::regs::ComputeMode(subqueue).in(registers_.Peek64(kComputeModes));
  if (forced_only_ && field != kForced && state_[kCompute][subqueue].job.running) {
    stops_waiting_ |= 1u << subqueue;
    return;
  }
  Stop(kCompute, subqueue);
}

void DataMasters::ComputeModes() {
  // Walks a copy of the mask, clearing the lowest set bit each time, so stops_waiting_ can change
  // inside the loop: 0b101 visits sub-queues 0 and 2.
  for (uint32_t rest = stops_waiting_; rest != 0; rest &= rest - 1) {
    const auto subqueue = static_cast<uint32_t>(std::countr_zero(rest));
    if (gpufw::wire::regs::ComputeMode(subqueue).in(registers_.Peek64(kComputeModes)) != kForced)
      continue;
    stops_waiting_ &= ~(1u << subqueue);
    Stop(kCompute, subqueue);
  }
}

// Does nothing for an idle sub-queue, not even an event. A stalled job has no timer left and Stall
// has booked its slice, so it adds no further time.
void DataMasters::Stop(Unit unit, uint32_t subqueue) {
  const UnitRegisters& regs = kUnits[unit];
  SubqueueState& state = state_[unit][subqueue];
  Job& job = state.job;
  if (!job.running) return;
  uint64_t ran = 0;
  if (!job.stalled) {
    if (job.done + Ran(unit, subqueue) >= job.length) return;  // It ends now anyway.
    if (!hung_[unit]) board_.Cancel(job.end);
    ran = SliceEnd(unit, subqueue, stops_, true);
  }
  job.running = false;
  job.stalled = false;
  --running_;
  registers_.Poke64(regs.end_time, board_.Counter().count());
  state.stopped = true;
  state.progress = job.done + ran;
  // A stop raises the same event as completion; the outcome bit that Selected sets tells the two
  // apart.
  const Event& event = kEvents[regs.event];
  registers_.Poke32(event.detail, registers_.Peek32(event.detail) | 1u << subqueue);
  if (SelectedSubqueue(unit) == subqueue) Selected(unit);
  Update();
}

// Shows the selected sub-queue's last result. For stopped vertex work it also loads the resume
// registers: a length of 100,000 ns stopped at 40,000 shows 60,000 remaining. Start reads the
// progress back from there.
void DataMasters::Selected(Unit unit) {
  const UnitRegisters& regs = kUnits[unit];
  const SubqueueState& state = state_[unit][SelectedSubqueue(unit)];
  const bool bit = regs.outcome_when_done ? !state.stopped : state.stopped;
  const uint32_t mask = 1u << regs.outcome_bit;
  const uint32_t outcome = registers_.Peek32(regs.outcome);
  registers_.Poke32(regs.outcome, bit ? outcome | mask : outcome & ~mask);
  if (unit == kVertex && state.stopped) {
    registers_.Poke64(kVertexRemaining, state.job.length - state.progress);
    registers_.Poke64(kVertexProgress, state.progress);
  }
}

// Time of the current slice alone, without job.done. It is 0 when idle or stalled.
uint64_t DataMasters::Ran(Unit unit, uint32_t subqueue) const {
  const Job& job = state_[unit][subqueue].job;
  if (!job.running || job.stalled) return 0;
  const Time until = hung_[unit] ? hung_since_[unit] : board_.now();
  return until > job.start ? Nanos(until - job.start) : 0;
}

// Adds the live slice, since progress_ grows only when a slice ends; the value thus moves while
// work runs.
uint64_t DataMasters::Progress(Unit unit, uint32_t subqueue) const {
  return (progress_[unit][subqueue] + Ran(unit, subqueue)) / kNanosPerMicro;
}

// The answer replaces the probe in the start register itself.
void DataMasters::Probe(Unit unit) {
  const bool running = state_[unit][SelectedSubqueue(unit)].job.running;
  registers_.Poke64(kUnits[unit].start, kProbe | (running ? kRunning : 0));
}

// Splits the selector into a counter base and an index, and leaves the value in the value
// register; an unknown base reads 0. Unlike Progress, counters_ moves only at the end of a slice.
void DataMasters::CounterSelect(uint64_t selector) {
  namespace counters = gpufw::wire::work_counters;
  const uint64_t base = selector & ~counters::kIndex.mask();
  const uint32_t index = static_cast<uint32_t>(counters::kIndex.in(selector));
  uint64_t value = 0;
  for (const Unit unit : {kVertex, kPixel, kCompute}) {
    if (base == kProgressCounters[unit]) value = Progress(unit, index % 3);
  }
  if (base == counters::kVertex || base == counters::kPixel) {
    value = counters_[base == counters::kVertex ? kVertex : kPixel][index % 3];
  }
  for (uint32_t queue = 0; queue < 3; ++queue) {
    if (base == (counters::kCompute[queue] & ~uint64_t{7})) value = counters_[kCompute][queue];
  }
  registers_.Poke64(counters::kValue, value);
}

void DataMasters::GroupSelect(uint64_t group) {
  namespace regs = gpufw::wire::regs;
  const auto found = groups_.find(group);
  // An unknown group reads as zeros, not as the values of the group selected before.
  for (uint32_t i = 0; i < regs::kGroupValueCount; ++i)
    registers_.Poke64(regs::kGroupValues + 8 * i, found == groups_.end() ? 0 : found->second[i]);
}

// Clearing an event's bit here does not last while its detail is nonzero: Update sets it again.
// Such an event goes away through DetailAcknowledge.
void DataMasters::Acknowledge(uint64_t bits) {
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) & ~bits);
  Update();
}

void DataMasters::DetailAcknowledge(uint32_t event, uint32_t bits) {
  const uint64_t detail = kEvents[event].detail;
  registers_.Poke32(detail, registers_.Peek32(detail) & ~bits);
  // What the write stored in the acknowledge register is not a register of its own.
  registers_.Poke32(detail + kDetailAcknowledge, 0);
  Update();
}

// Must follow every change to a detail, the status or the enable mask. An event's bit stays up
// while any sub-queue's bit is left in its detail, and the line follows the enabled status bits as
// a level.
void DataMasters::Update() {
  uint64_t status = registers_.Peek64(kStatus);
  for (const Event& event : kEvents) {
    const uint64_t bit = uint64_t{1} << event.bit;
    status = registers_.Peek32(event.detail) != 0 ? status | bit : status & ~bit;
  }
  registers_.Poke64(kStatus, status);
  line_.Set((status & registers_.Peek64(kEnable)) != 0);
}

}  // namespace rig
