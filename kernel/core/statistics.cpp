// The channels are published anew whenever the host powers up and has supplied a fresh buffer.
// In the per-thread channels the last rows stand for the handlers: interrupts, and in the time
// channels also supervisor calls and fast interrupts.
#include "kernel/core/statistics.h"

#include <array>
#include <utility>

#include "kernel/arch/hibernate.h"
#include "kernel/arch/power.h"
#include "kernel/core/heap.h"
#include "kernel/core/thread_record.h"
#include "kernel/core/wire/statistics.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace kernel::statistics {
namespace {

namespace channel = wire::statistics;

// Two tick totals, awake and asleep, share one mark: the routine that closes an interval adds the
// time since `last_change` to one total and moves the mark on. On a cold power-up the power
// callback publishes the channels and registers the crash-log section; from then on the read
// callbacks compute a figure when it is asked for, holding the thread list lock for per-thread
// rows. `Start` has to come first, because it sets the mark and the row count that the channels
// are built with.
constexpr uint32_t kDefaultRows = 32, kMostRows = 256;
constexpr uint32_t kPercent = 100;

constinit base::Ticks awake_total, asleep_total, last_change;
constinit uint32_t row_count = kDefaultRows;

// Reads and moves the mark in one step, so that a tick lands in one total only: with the mark at
// 100 and `now` at 130 it returns 30, and the next interval begins at 130.
base::Ticks SinceLastChange(base::Ticks now) { return now - std::exchange(last_change, now); }

struct HandlerRow {
  uint32_t trace_id;
  const char* name;
};
/// From the last row backwards.
constexpr std::array<HandlerRow, 3> kHandlerRows{
    {{MRL_TRACE_ID_IRQ, "IRQ"}, {MRL_TRACE_ID_SVC, "SVC"}, {MRL_TRACE_ID_FIQ, "FIQ"}}};

// Its own inverse, so it also turns a distance from the end into a row: of 32 rows, row 31 gives 0
// and distance 2 gives row 29. An argument of `row_count` or more would wrap.
uint32_t RowsFromEnd(uint32_t row) { return row_count - 1 - row; }

/// The thread of a row, whose name the row gets. The thread list must be locked.
const _mrl_thread* NameThreadRow(uint64_t channel_id, uint32_t row) {
  const _mrl_thread* const thread = _mrl_thread_list.At(row);
  // Slots are reused, so the name is set again at each read; an empty slot or a nameless thread
  // gets an empty string rather than its predecessor's name.
  _mrl_ioreport_set_value(channel_id, row, thread && thread->name ? thread->name : "");
  return thread;
}

template <uint64_t kChannel>
uint64_t ReadStack(void*, uint32_t row) {
  // Ended threads are freed under this same lock, so a stack cannot vanish while it is being
  // measured.
  const LockGuard guard(_mrl_thread_list_lock);
  std::span<const std::byte> stack;
  if (RowsFromEnd(row) == 0) {
    stack = arch::InterruptStack();
  } else if (const _mrl_thread* const thread = NameThreadRow(kChannel, row)) {
    stack = thread->stack;
  }
  return kChannel == channel::kUsedStack ? StackBytesUsed(stack) : stack.size();
}

template <uint64_t kChannel, mrl_trace_kind kKind>
uint64_t ReadTime(void*, uint32_t row) {
  // The lock is taken before interrupts are masked, because a thread that blocks while masked
  // stops the system.
  const LockGuard guard(_mrl_thread_list_lock);
  // A thread's table index is both its row and its trace id. The handlers cover the last three
  // rows: of 32, threads show in rows 0 to 28.
  uint32_t trace_id = row;
  if (RowsFromEnd(row) < kHandlerRows.size()) {
    trace_id = kHandlerRows[RowsFromEnd(row)].trace_id;
  } else {
    NameThreadRow(kChannel, row);
  }

  const InterruptsMasked mask;
  const mrl_trace_interval* const interval = _mrl_tracekit_record_for(trace_id, kKind);
  if (!interval) return 0;
  base::Ticks time = interval->total;
  // A start other than zero marks an interval that is still open and not yet in the total: total
  // 500, start 1000 and now 1030 give 530 ticks. The mask keeps the interval from changing between
  // these reads.
  if (interval->start != base::Ticks()) time += armv8_timebase.Now() - interval->start;
  return armv8_timebase.ToMicros(time).count();
}

uint64_t ReadPowerState(void*, uint32_t state, uint64_t* microseconds) {
  const InterruptsMasked mask;
  // The processor is awake while this runs, so the open interval belongs to the awake total,
  // whichever state is asked for.
  awake_total += SinceLastChange(armv8_timebase.Now());
  const bool awake = state == channel::kAwakeState;
  *microseconds = armv8_timebase.ToMicros(awake ? awake_total : asleep_total).count();
  return awake ? _mrl_arch_wake_count() : _mrl_arch_sleep_count();
}

template <auto kFigure>
void PublishSimple(uint64_t id, const char* name) {
  // The figure is a template argument because a lambda converts to a plain callback pointer only
  // when it captures nothing.
  MRL_ioreport_add_simple_channel(
      {id, name, "Power"}, [](void*) -> uint64_t { return kFigure(); }, nullptr);
}

void PublishPowerState() {
  static constexpr std::array<const char*, 2> kStates{"Asleep", "Awake"};
  const mrl_ioreport_descriptor descriptor{.id = channel::kPowerState,
                                           .group = "Power state",
                                           .subgroup = "Power",
                                           .value_count = kStates.size()};
  MRL_ioreport_add_state_channel(descriptor, ReadPowerState, nullptr);
  _mrl_ioreport_set_values_from_start(channel::kPowerState, kStates);
}

void PublishRows(mrl_ioreport_descriptor descriptor, mrl_ioreport_array_callback read,
                 uint32_t handler_rows) {
  descriptor.value_count = row_count;
  MRL_ioreport_add_array_channel(descriptor, read, nullptr);
  // The smaller count keeps `RowsFromEnd` from wrapping when there are fewer rows than handlers:
  // with 2 rows, IRQ and SVC are named and FIQ is left out.
  for (uint32_t from_end = 0; from_end < std::min(handler_rows, row_count); ++from_end) {
    _mrl_ioreport_set_value(descriptor.id, RowsFromEnd(from_end), kHandlerRows[from_end].name);
  }
}

void PublishChannels() {
  PublishSimple<_mrl_platform_busy_percent>(channel::kDutyCycle, "Duty cycle");
  PublishSimple<_mrl_arch_sleep_count>(channel::kSleepCount, "Sleep count");
  PublishSimple<_mrl_arch_wake_count>(channel::kWakeCount, "Wake count");
  PublishPowerState();
  PublishSimple<MRL_heap_free>(channel::kFreeHeap, "Free heap");
  PublishSimple<MRL_heap_size>(channel::kTotalHeap, "Total heap");
  PublishRows({channel::kUsedStack, "Used stack"}, ReadStack<channel::kUsedStack>, 1);
  PublishRows({channel::kTotalStack, "Total stack"}, ReadStack<channel::kTotalStack>, 1);
  if (!kImageConfig.statistics.time_channels) return;

  PublishRows({channel::kThreadTime, "Thread time", "Performance"},
              ReadTime<channel::kThreadTime, MRL_TRACE_RUN_TIME>, kHandlerRows.size());
  PublishRows({channel::kMaskedTime, "IRQ disabled time", "Performance"},
              ReadTime<channel::kMaskedTime, MRL_TRACE_MASKED_TIME>, kHandlerRows.size());
}

size_t WriteCrashSection(void*, std::span<std::byte> space) {
  SectionPayload payload(space);
  payload.Append(wire::crashlog::Statistics{
      .sleep_count = _mrl_arch_sleep_count(),
      .wake_count = _mrl_arch_wake_count(),
      .duty_cycle_percent = static_cast<uint8_t>(_mrl_platform_busy_percent()),
  });
  return payload.size();
}

void _mrl_stats_power_callback(void*, PowerState from, PowerState to) {
  if (to != PowerState::kRunning || !IsCold(from)) return;
  PublishChannels();
  constexpr auto kSection = wire::crashlog::kStatisticsSection;
  MRL_crashlog_register_handler(kSection.tag, kSection.version, WriteCrashSection, nullptr);
}

}  // namespace

void Start(base::Ticks now, uint32_t thread_channel_count) {
  last_change = now;
  // A count out of range is replaced, not clamped: 300 gives 32 rows, not 256. At least one row
  // remains, so there is a last row for IRQ.
  const bool in_range = thread_channel_count >= 1 && thread_channel_count <= kMostRows;
  row_count = in_range ? thread_channel_count : kDefaultRows;
  static constinit mrl_once registered;
  _mrl_once(&registered, [] { MRL_power_register_callback(_mrl_stats_power_callback, nullptr); });
}

// Closes an awake interval, so it belongs before the sleep; `NoteWake` closes the sleep itself.
// Swapped or skipped calls would charge time to the wrong total.
void NoteSleep(base::Ticks now) { awake_total += SinceLastChange(now); }
void NoteWake(base::Ticks now) { asleep_total += SinceLastChange(now); }

}  // namespace kernel::statistics

uint32_t _mrl_platform_busy_percent() {
  using namespace kernel::statistics;
  const base::Ticks life = awake_total + asleep_total;
  // Counts closed intervals only. Multiplying first keeps the fraction: 30 awake and 10 asleep
  // give 3000 / 40 = 75. While both totals are zero the answer is 100, which also avoids a
  // division by zero.
  return life == base::Ticks() ? kPercent : static_cast<uint32_t>(awake_total * kPercent / life);
}
