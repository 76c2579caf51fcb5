// Requests that devices raise themselves: a requester writes its request register in the
// power-domain window and rings its line's doorbell. Real-time bandwidth raises DCS through an
// exempt slot on "pm_rt_work"; a clock request raises the device's clock domain on "pm_work",
// dithering between two levels when the clock lies between their frequencies.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/arithmetic.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/core/vm.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/timebase.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;
namespace desc = wp::PmDescription;

// Each handler's start code is followed by its done code, one higher, which lets a trace reader
// pair them. The sums code stands alone.
constexpr uint32_t kCodeRealTime = 0x86030000;
constexpr uint32_t kCodeRealTimeDone = 0x86030001;
constexpr uint32_t kCodeRealTimeSums = 0x860F0000;
constexpr uint32_t kCodeClock = 0x86020008;
constexpr uint32_t kCodeClockDone = 0x86020009;
constexpr uint32_t kCodeDither = 0x8602000A;
constexpr uint32_t kCodeDitherDone = 0x8602000B;
/// Lines below this are the wrapper's own; the highest line a byte can keep.
constexpr uint32_t kFirstRequestLine = 32;
constexpr uint32_t kLastRequestLine = 127;
/// A dwell shorter than this at either level is not dithered.
constexpr uint32_t kShortestDwellUs = 200;
// The values are stored in the doorbell entries of the shared region, so they are part of its
// layout and can't be renumbered freely.
enum DoorbellKind : uint32_t { kRealTimeBandwidth = 1, kClock = 2 };
/// The kernel numbers the wrapper interrupt unit's lines from kWrapperLines.
constexpr uint32_t kWrapperLines = 0x10000;
constexpr base::Field kWrapperLineNumber{.shift = 0, .width = 10};

// An interrupt argument holds the device in the low half and the request slot in the high half:
// device 3, slot 1 is 0x10003. Clock arguments carry the device alone.
uint32_t DeviceOf(uint32_t argument) { return argument & 0xFFFF; }
uint32_t SlotOf(uint32_t argument) { return argument >> 16; }

// Carries a number through the void* that handlers take. The result is not an address and must not
// be dereferenced, only given back to Unpacked.
void* Packed(uint32_t value) { return reinterpret_cast<void*>(uintptr_t{value}); }
uint32_t Unpacked(void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }

/// Where a clock request falls among a device's level clocks: at or above one that it is granted
/// outright, or between levels `lo` and `hi` (`hi` nonzero).
struct ClockPlace {
  uint32_t granted;
  uint8_t level;
  uint32_t lo;
  uint32_t hi;
};

// Expects clocks in ascending order, with 0 for a missing level. With {100, 200, 400}, 50 gets
// level 0, 150 lies between levels 0 and 1, 300 between 1 and 2, and 500 gets level 2. When `hi`
// is set, `granted` and `level` are provisional and pm_clock_request replaces them.
ClockPlace PlaceClock(const std::array<uint16_t, kPmLevels>& f, uint32_t c) {
  if (c <= f[0] || f[1] == 0) return {.granted = f[0], .level = 0, .lo = 0, .hi = 0};
  if (c <= f[1]) return {.granted = f[0], .level = 0, .lo = 0, .hi = 1};
  // With only two levels, a clock above the second can't be reached by dithering, so level 1 is
  // granted outright.
  if (f[2] == 0) return {.granted = f[1], .level = 1, .lo = 0, .hi = 0};
  if (c <= f[2]) return {.granted = f[0], .level = 0, .lo = 1, .hi = 2};
  return {.granted = f[2], .level = 2, .lo = 0, .hi = 0};
}

/// The first device with the host id; device count when none.
uint32_t FindHostId(const PerfManager& pm, uint32_t host_id) {
  for (uint32_t d = 0; d < pm.device_count(); ++d)
    if (pm.config->devices[d].host_id == host_id) return d;
  return pm.device_count();
}

}  // namespace

mrl_interrupt_id WrapperLine(uint32_t line) {
  return static_cast<mrl_interrupt_id>(kWrapperLineNumber.in(line)) | kWrapperLines;
}

// Leaves enabling to the caller, which must first have set up everything that the handler
// dereferences. A failed attach returns before the line is configured.
MRL_status AttachWrapperLine(uint32_t line, void (*handler)(void*), void* argument) {
  MRL_TRY(MRL_interrupt_attach(WrapperLine(line), handler, argument));
  return MRL_dev_wrapper_icu.Configure(WrapperLine(line), MRL_INTERRUPT_AUTO_ACKNOWLEDGE);
}

uint64_t PerfManager::RequestRegister(uint32_t line) const {
  return wp::pd::kRequests + 4 * (uint64_t{request_base} + line);
}

void PerfManager::EnableWrapperLine(uint32_t line, bool on) {
  if (on) {
    MRL_interrupt_enable(WrapperLine(line));
  } else {
    MRL_interrupt_disable(WrapperLine(line));
  }
}

// A zero `clock_line` means none, which can't match because callers pass lines of 32 and up. A
// real-time line counts only while its slot is active. State lines come from the configuration and
// count even before they are enabled.
bool PerfManager::LineInUse(uint32_t line) const {
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDeviceState& state = devices[d];
    if (state.clock_line == line) return true;
    for (uint32_t s = 0; s < 2; ++s)
      if (state.rt_active[s] && state.rt_lines[s] == line) return true;
  }
  for (uint32_t d = 0; d < device_count(); ++d)
    if (config->devices[d].state_line == line) return true;
  return line == ReservedLine();
}

// Describes the doorbell in the shared region, in the first entry whose name is empty. When all
// entries are taken the call does nothing, and the line still works without being listed.
void PerfManager::AddDoorbell(const char* name, uint32_t kind, uint32_t line) {
  const PmpShared& region = State().region();
  const uint64_t area = description + desc::kDoorbells;
  for (uint32_t i = 0; i < desc::kDoorbellCount; ++i) {
    const uint64_t entry = area + desc::kDoorbellStride * i;
    if (region.Load<char>(entry) != '\0') continue;
    std::array<char, desc::kDoorbellNameSize> text{};
    std::snprintf(text.data(), text.size(), "%s", name);
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Stays zero when the power-domain window is not mapped, and the entry is written all the
    // same.
    hal::BusAddress window{};
    const mrl_device* pd = State().platform()->power_domains;
    if (pd != nullptr && pd->is_mapped())
      static_cast<void>(MRL_vm_virt_to_phys(pd->mapped_base() + RequestRegister(line), &window));
    const Doorbell doorbell = DoorbellOf(line);
    region.Store(entry, text);
    region.Store<uint32_t>(entry + desc::kDoorbellKind, kind);
    region.Store<uint64_t>(entry + desc::kDoorbellRegister, window.value());
    region.Store<uint64_t>(entry + desc::kDoorbellPage, doorbell.address.value());
    region.Store<uint32_t>(entry + desc::kDoorbellBit, static_cast<uint32_t>(doorbell.bit));
    return;
  }
}

uint32_t PerfManager::RegisterRealTime(uint32_t host_id, uint32_t line) {
  const uint32_t d = FindHostId(*this, host_id);
  if (d >= device_count()) return 0;
  const PmDevice& device = config->devices[d];
  PmDeviceState& state = devices[d];
  // Slot 0 is filled before slot 1, and pm_rt_request relies on that. The value 2 means that both
  // are taken and is refused below.
  const uint32_t s = !state.rt_active[0] ? 0 : !state.rt_active[1] ? 1 : 2;
  // A line kept in a byte must fit it, and must not take over a line that serves already.
  if ((device.flags & pm_device_flag::kRealTime) == 0 || s > 1 || line < kFirstRequestLine ||
      line > kLastRequestLine || LineInUse(line))
    return 0;
  // Both slots share one record, so it is allocated by the first registration. It stays with the
  // device if a later step fails and is used by the next attempt.
  if (state.real_time == nullptr) {
    state.real_time = static_cast<PmRealTimeRecord*>(std::calloc(1, sizeof(PmRealTimeRecord)));
    if (state.real_time == nullptr) return 0;
  }
  auto* source = static_cast<mrl_event_source*>(std::calloc(1, sizeof(mrl_event_source)));
  if (source == nullptr) return 0;
  const uint32_t argument = d | s << 16;
  // Attaching comes before the slot is marked active, so a failure has only the event source to
  // undo.
  if (AttachWrapperLine(
          line, [](void* packed) { Pm().pm_rt_irq(Unpacked(packed)); }, Packed(argument)) !=
      MRL_ST_OK) {
    std::free(source);
    return 0;
  }
  state.rt_lines[s] = static_cast<uint8_t>(line);
  state.rt_active[s] = true;
  // Channels 0 and 1 count the reads of slots 0 and 1; channels 2 and 3 count their writes.
  if (publishing) {
    if (const HistogramDefinition* channel = device.channels.real_time[s])
      static_cast<void>(HistogramCreate(*channel, device.name));
    if (const HistogramDefinition* channel = device.channels.real_time[s + 2])
      static_cast<void>(HistogramCreate(*channel, device.name));
  }
  *source = {.action =
                 [](void* packed) {
                   Pm().pm_rt_request(Unpacked(packed));
                   return false;
                 },
             .argument = Packed(argument)};
  static_cast<void>(MRL_workloop_add_event_source(&rt_work, source));
  state.rt_sources[s] = source;
  // Clears the register so that a value left there isn't taken for a request.
  PdWrite(RequestRegister(line), 0);
  AddDoorbell(device.name, kRealTimeBandwidth, line);
  // Enabling comes last because pm_rt_irq uses the record and the event source without checking
  // them. In mode off the line stays disabled until EnableRealTimeLines runs.
  if (mode != PmMode::kOff) EnableWrapperLine(line, true);
  return host_id << 16 | line;
}

// The result tells whether to answer at all; `answer` is what to send. An unknown host id returns
// true with 0, while a line out of range or in use returns false, and pm_request then stays
// silent.
bool PerfManager::RegisterClock(uint32_t host_id, uint32_t line, uint32_t& answer) {
  const uint32_t d = FindHostId(*this, host_id);
  answer = 0;
  if (d >= device_count()) return true;
  PmDeviceState& state = devices[d];
  if (line < kFirstRequestLine || line > kLastRequestLine || state.clock_line != 0 ||
      LineInUse(line))
    return false;
  const PmDevice& device = config->devices[d];
  // The record and the dither timer are made once per device, and the timer runs on `work`, the
  // same workloop as the clock requests that arm and cancel it.
  if (state.clock == nullptr) {
    state.clock = static_cast<PmClockRecord*>(std::calloc(1, sizeof(PmClockRecord)));
    state.dither = static_cast<mrl_timer_source*>(std::calloc(1, sizeof(mrl_timer_source)));
    if (state.clock == nullptr || state.dither == nullptr) return false;
    MRL_timer_source_init(
        state.dither,
        [](void* packed) {
          Pm().pm_clock_dither(Unpacked(packed));
          return false;
        },
        Packed(d));
    static_cast<void>(MRL_workloop_add_event_source(&work, &state.dither->source));
  }
  auto* source = static_cast<mrl_event_source*>(std::calloc(1, sizeof(mrl_event_source)));
  if (source == nullptr) return false;
  state.clock_line = static_cast<uint8_t>(line);
  static_cast<void>(
      AttachWrapperLine(line, [](void* packed) { pm_clock_irq(Unpacked(packed)); }, Packed(d)));
  if (publishing && device.channels.clock != nullptr)
    static_cast<void>(HistogramCreate(*device.channels.clock, device.name));
  *source = {.action =
                 [](void* packed) {
                   Pm().pm_clock_request(Unpacked(packed));
                   return false;
                 },
             .argument = Packed(d)};
  state.clock_source = source;
  static_cast<void>(MRL_workloop_add_event_source(&work, source));
  PdWrite(RequestRegister(line), 0);
  AddDoorbell(device.name, kClock, line);
  // Clock lines serve only while the manager is active; otherwise ResumeLoadHandling clears the
  // register and enables the line later.
  if (active()) EnableWrapperLine(line, true);
  answer = host_id << 16 | line;
  return true;
}

// Emits the device's reads and writes summed over both slots, and 1 while a request still waits
// for its acknowledgement.
void PerfManager::TraceRealTime(uint32_t d) {
  const PmRealTimeRecord* record = devices[d].real_time;
  if (record == nullptr) return;
  trace.Emit(
      DeviceCode(config->devices[d].trace_index, kRealTimeRecord),
      {uint32_t{record->read[0]} + record->read[1], uint32_t{record->write[0]} + record->write[1],
       record->time.count() != 0 ? 1u : 0u, 0});
}

// Runs in the interrupt, so it only notes the device and the time and signals; the register is
// read later by pm_rt_request. A second ring before the acknowledgement replaces the time, so the
// delay counts from the latest one.
void PerfManager::pm_rt_irq(uint32_t argument) {
  const uint32_t d = DeviceOf(argument);
  PmDeviceState& state = devices[d];
  pending_rt |= 1u << d;
  state.real_time->time = _mrl_timebase_now();
  TraceRealTime(d);
  static_cast<void>(_mrl_event_source_signal(state.rt_sources[SlotOf(argument)]));
}

// Stores this device's new demand, then sums the demands of all devices, because one DCS level has
// to carry them together. The sum picks the level of the real-time slot.
void PerfManager::pm_rt_request(uint32_t argument) {
  if (mode == PmMode::kOff || dcs >= domain_count()) return;
  trace.Emit(kCodeRealTime, {argument, 0, 0, 0});
  const uint32_t d = DeviceOf(argument);
  const uint32_t s = SlotOf(argument);
  PmDeviceState& state = devices[d];
  const uint32_t request = PdRead(RequestRegister(state.rt_lines[s]));
  state.real_time->read[s] = wp::rt_request::kRead.as<uint16_t>(request);
  state.real_time->write[s] = wp::rt_request::kWrite.as<uint16_t>(request);
  uint32_t read = 0;
  uint32_t write = 0;
  for (uint32_t i = 0; i < device_count(); ++i) {
    const PmDeviceState& other = devices[i];
    // Slot 0 is filled first, so a device without it has no slot 1 either.
    if (other.real_time == nullptr || !other.rt_active[0]) continue;
    read += other.real_time->read[0];
    write += other.real_time->write[0];
    if (other.rt_active[1]) {
      read += other.real_time->read[1];
      write += other.real_time->write[1];
    }
  }
  // A zero threshold is switched off; without the first test it would be reached by any value.
  auto reaches = [](uint32_t value, uint32_t threshold) {
    return threshold != 0 && value >= threshold;
  };
  // The higher level is tested first, and read or write alone is enough. With rt_read {1000, 3000}
  // and no write demand, a read sum of 1800 gives level 1 and 3000 gives level 2.
  const uint8_t level = reaches(read, rt_read[1]) || reaches(write, rt_write[1])   ? 2
                        : reaches(read, rt_read[0]) || reaches(write, rt_write[0]) ? 1
                                                                                   : 0;
  PmDomainState& dram = domain[dcs];
  PmRequestSlot& slot = dram.slots[dram.rt_slot];
  // A level that the domain lacks becomes 0, not the domain's highest.
  const uint8_t allowed = level < domains()[dcs].level_count ? level : 0;
  if (slot.level != allowed) {
    slot.level = allowed;
    pm_arbitrate(1u << dcs);
  }
  // Acknowledges at once only when both the current and the voted level already cover the slot.
  // Otherwise the devices stay marked in `pending_rt`.
  if (slot.level <= dram.current && slot.level <= dram.voted) pm_rt_acknowledge();
  const PmDevice& device = config->devices[d];
  if (publishing) {
    if (const HistogramDefinition* channel = device.channels.real_time[s])
      HistogramCount(*channel, state.real_time->read[s]);
    if (const HistogramDefinition* channel = device.channels.real_time[s + 2])
      HistogramCount(*channel, state.real_time->write[s]);
  }
  trace.Emit(kCodeRealTimeSums, {read, write, 0, 0});
  TraceRealTime(d);
  trace.Emit(kCodeRealTimeDone, {argument, 0, 0, 0});
}

// Acknowledges every pending device, not just the last to ask, since the level was chosen for
// their sum.
void PerfManager::pm_rt_acknowledge() {
  const base::Ticks now = _mrl_timebase_now();
  for (uint32_t d = 0; d < device_count(); ++d) {
    base::Ticks requested_at{};
    {
      // pm_rt_irq sets the bit and the time from interrupt context, so both must be taken without
      // it running in between. The histogram and the trace come after the scope ends, which keeps
      // the masked stretch short.
      const kernel::InterruptsMasked masked;
      if ((pending_rt & (1u << d)) == 0) continue;
      pending_rt &= ~(1u << d);
      if (devices[d].real_time == nullptr) continue;
      requested_at = std::exchange(devices[d].real_time->time, base::Ticks{});
    }
    // The time is zero when DropRealTimeRequests has cleared the record while the bit was still
    // set; there is no delay to count then.
    if (requested_at.count() != 0)
      HistogramCount(request_delay,
                     static_cast<uint32_t>(_mrl_timebase_ticks_to_us(now - requested_at).count()));
    TraceRealTime(d);
  }
}

// Each register is cleared before its line is enabled, so demands from before the mode change are
// not picked up.
void PerfManager::EnableRealTimeLines() {
  const kernel::GateGuard gate(rt_work);
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDeviceState& state = devices[d];
    for (uint32_t s = 0; s < 2; ++s) {
      if (!state.rt_active[s]) continue;
      PdWrite(RequestRegister(state.rt_lines[s]), 0);
      EnableWrapperLine(state.rt_lines[s], true);
    }
  }
}

// Lines are disabled before the records are cleared, so a new ring can't refill them. The slot's
// level drops to 0 here, but arbitration is left to the caller.
void PerfManager::DropRealTimeRequests() {
  const kernel::GateGuard gate(rt_work);
  for (uint32_t d = 0; d < device_count(); ++d) {
    PmDeviceState& state = devices[d];
    for (uint32_t s = 0; s < 2; ++s)
      if (state.rt_active[s]) EnableWrapperLine(state.rt_lines[s], false);
    if (state.real_time != nullptr) *state.real_time = {};
  }
  if (dcs < domain_count() && domain[dcs].rt_slot != kNoSlot)
    domain[dcs].slots[domain[dcs].rt_slot].level = 0;
}

// Arbitrates and traces only when the device's request for its clock domain really changed.
void PerfManager::ApplyClock(uint32_t d) {
  const PmDevice& device = config->devices[d];
  if (UpdateDeviceRequest(d, device.clock_domain)) {
    ArbitrateGated(1u << device.clock_domain);
    TraceSlots(d);
  }
}

void pm_clock_irq(uint32_t d) {
  static_cast<void>(_mrl_event_source_signal(Pm().devices[d].clock_source));
}

// Reads a clock and a period from the register. A clock between two levels is met on average, by
// spending part of each period at the higher level and the rest at the lower one.
void PerfManager::pm_clock_request(uint32_t d) {
  if (!active()) return;
  trace.Emit(kCodeClock, {d, 0, 0, 0});
  const PmDevice& device = config->devices[d];
  const auto& f = device.clocks_mhz;
  // A device without a level-0 clock has nothing to grant.
  if (f[0] == 0) return;
  PmDeviceState& state = devices[d];
  PmClockRecord& clock = *state.clock;
  const uint32_t request = PdRead(RequestRegister(state.clock_line));
  const uint32_t c = wp::clock_request::kClock.in(request);
  const uint32_t p = wp::clock_request::kPeriod.in(request);
  // Ends any earlier dithering before the new request is worked out. With phase 0, a timer event
  // that is already on its way returns at once in pm_clock_dither.
  clock.phase = 0;
  clock.level = 0;
  MRL_timer_cancel(&state.dither->call);
  const ClockPlace place = PlaceClock(f, c);
  uint32_t granted = place.granted;
  clock.level = place.level;
  const uint32_t lo = place.lo;
  const uint32_t hi = place.hi;
  if (hi != 0) {
    // `h` is the time per period at the higher level. With levels of 600 and 1000, a request of
    // 900 and a period of 1000 us, h = 300 * 1000 / 400 = 750, and 750 us at 1000 plus 250 us at
    // 600 average 900. The product is 64 bits wide so that it can't wrap.
    const uint32_t h =
        static_cast<uint32_t>(base::DivideOrZero(uint64_t{c - f[lo]} * p, uint32_t{f[hi]} - f[lo]));
    // Without a period there is nothing to divide, so the request is rounded up to the higher
    // level.
    if (p == 0) {
      granted = f[hi];
      clock.level = static_cast<uint8_t>(hi);
    } else if (h < kShortestDwellUs) {
      // The stay at the higher level would be too short, so the device remains at the lower one
      // and is granted less than it asked for.
      granted = f[lo];
      clock.level = static_cast<uint8_t>(lo);
    } else {
      clock.level = static_cast<uint8_t>(hi);
      // Here the stay at the lower level would be too short, so the higher one is held. `h` can't
      // exceed `p` because the request is at most f[hi]; a request of exactly f[hi] gives p - h =
      // 0 and ends here.
      if (p - h < kShortestDwellUs) {
        granted = f[hi];
      } else {
        granted = c;
        clock.high = static_cast<uint16_t>(h);
        // Phase 2 is the stay at the higher level, 1 the stay at the lower, 0 no dithering. A
        // period starts high, so the first timer runs for `h`.
        clock.phase = 2;
        MRL_timer_call_after(&state.dither->call, base::Micros(h));
      }
    }
  }
  clock.granted = static_cast<uint16_t>(granted);
  clock.period = static_cast<uint16_t>(p);
  ApplyClock(d);
  if (publishing && device.channels.clock != nullptr)
    HistogramCount(*device.channels.clock, granted);
  trace.Emit(kCodeClockDone, {d, clock.granted, clock.level, 0});
}

// Switches to the other level and arms the timer for the stay there, so the two phases alternate
// until a new request or StopLoadHandling ends them. For h = 750 and a period of 1000 the stays
// are 750 and 250 us.
void PerfManager::pm_clock_dither(uint32_t d) {
  PmDeviceState& state = devices[d];
  if (!active() || state.clock == nullptr || state.clock->phase == 0) return;
  trace.Emit(kCodeDither, {d, state.clock->phase, 0, 0});
  PmClockRecord& clock = *state.clock;
  if (clock.phase == 2) {
    clock.phase = 1;
    // One step is enough because PlaceClock only pairs neighbouring levels.
    --clock.level;
    MRL_timer_call_after(&state.dither->call, base::Micros(clock.period - clock.high));
  } else {
    clock.phase = 2;
    ++clock.level;
    MRL_timer_call_after(&state.dither->call, base::Micros(clock.high));
  }
  ApplyClock(d);
  trace.Emit(kCodeDitherDone, {d, clock.phase, clock.level, 0});
}

}  // namespace k4417pmp
