/*
 * Starts, paces and stops the sampler's rows. A host request enters through SamplerHostRequest,
 * which stops a row or has sampler_start_row build one from the shared region; the row's timer
 * then signals an event source on the work loop, whose action, sample, runs one Step. The
 * functions share the one static Sampler, and sampler_setup must have created the loop and set the
 * window before a start can succeed. Each running row carries a power hold, which a stop gives
 * back and the power callback drops and retakes around sleep.
 */
#include "k4417pmp/pmp/sampler/sampler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/sampler/sampler_row.h"
#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/message.h"
#include "kernel/arch/power.h"
#include "kernel/core/event_sources.h"
#include "kernel/core/vm.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

namespace area = wire::region::sampler;
namespace sw = wire::sampler;
using kernel::PowerState;

constexpr size_t kStackSize = 1024;
constexpr unsigned kPriority = 17;
constexpr uint32_t kRows = area::kRows;
constexpr uint32_t kShortestPeriod = 10;  ///< µs
/// Domains whose flag, not their level, holds them.
constexpr uint8_t kFlagDomains[] = {75, 76};
constexpr uint32_t kRefusedMode = 3;

struct Sampler {
  const sampler_config* config = nullptr;
  SamplerWindow* window = nullptr;
  mrl_spmi_controller* spmi = nullptr;
  mrl_workloop loop{};
  std::array<sampler_row*, kRows> rows{};
  uint32_t active = 0;
  uint32_t mode = 0;
  bool measure_latency = false;
  uint8_t* saved = nullptr;
  TraceWriter trace;
};
constinit Sampler sampler;

bool IsFlagDomain(uint8_t domain) {
  return std::ranges::find(kFlagDomains, domain) != std::end(kFlagDomains);
}

void Emit(uint32_t code, const std::array<uint32_t, 4>& record) {
  sampler.trace.Emit(code, record);
}

// Without a mapping the size is 0, so the range checks in ReadRegisters fail and register sources
// read 0.
SamplerContext Context() {
  const SamplerWindow& window = *sampler.window;
  return {.window = hal::Window{window.mapped_base},
          .window_size = window.mapped_base ? window.mapped_size : 0,
          .spmi = sampler.spmi,
          .slave = wire::address::kPmuSlave};
}

// The argument is the row's index, not a pointer, so a signal handled after a stop finds the bit
// clear and returns.
bool sample(void* argument) {
  const auto row = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
  if (!base::Bit{row}.in(sampler.active) || sampler.rows[row] == nullptr) return false;
  const uint32_t ticks = sampler.rows[row]->Step(Context(), Emit);
  if (row == 0 && sampler.measure_latency && sampler.config->latency != nullptr) {
    HistogramCount(*sampler.config->latency,
                   static_cast<uint32_t>(_mrl_timebase_ticks_to_us(base::Ticks(ticks)).count()));
  }
  return false;
}

void Arm(sampler_row& row) {
  const base::Ticks period = _mrl_timebase_us_to_ticks(base::Micros(row.period));
  // Masked so that no interrupt falls between reading the clock and setting the deadline, which
  // would shorten the first period.
  const kernel::InterruptsMasked masked;
  MRL_timer_call_at_ticks(&row.timer, _mrl_timebase_now() + period, period);
}

mrl_power_manager* Domains() {
  const Platform* platform = State().platform();
  return platform != nullptr ? platform->power_domains : nullptr;
}

/// Row 0 holds the configured domains at `mode`'s level, keeping what they were.
void HoldDomains(uint32_t mode) {
  mrl_power_manager* domains = Domains();
  if (domains == nullptr) return;
  const auto level = static_cast<mrl_domain_state>(mode);
  for (size_t i = 0; i < sampler.config->domains.size(); ++i) {
    const uint8_t domain = sampler.config->domains[i];
    if (domain == 0) continue;
    if (IsFlagDomain(domain)) {
      bool flag = false;
      static_cast<void>(_mrl_pmgr_get_domain_flag(domains, domain, flag));
      // A set flag is saved as 0, cleared for the hold, and set again by ReleaseDomains, which
      // tests for 0; a clear one is saved as 2 and stays clear.
      sampler.saved[i] = flag ? 0 : 2;
      static_cast<void>(_mrl_pmgr_set_domain_flag(domains, domain, false));
    } else {
      mrl_domain_state state = mrl_domain_state::kOff;
      static_cast<void>(_mrl_pmgr_get_power_state(domains, domain, state));
      sampler.saved[i] = static_cast<uint8_t>(state);
      static_cast<void>(_mrl_pmgr_set_power_state(domains, domain, level));
    }
  }
}

// Reads what HoldDomains saved, so a hold must come first; sampler_stop_row therefore checks the
// recorded mode before calling it.
void ReleaseDomains() {
  mrl_power_manager* domains = Domains();
  if (domains == nullptr) return;
  for (size_t i = 0; i < sampler.config->domains.size(); ++i) {
    const uint8_t domain = sampler.config->domains[i];
    if (domain == 0) continue;
    if (IsFlagDomain(domain)) {
      static_cast<void>(_mrl_pmgr_set_domain_flag(domains, domain, sampler.saved[i] == 0));
    } else {
      static_cast<void>(_mrl_pmgr_set_power_state(domains, domain,
                                                  static_cast<mrl_domain_state>(sampler.saved[i])));
    }
  }
}

void sampler_free_row(sampler_row* row) {
  if (row == nullptr) return;
  // The arrays are raw pointers that the destructor does not release, so Free comes first; the row
  // was placed in calloc memory, hence the explicit destructor and free.
  row->Free();
  row->~sampler_row();
  std::free(row);
}

MRL_status sampler_stop_row(uint32_t index) {
  if (index >= kRows) return MRL_ST_BAD_ARGUMENT;
  sampler_row* row = sampler.rows[index];
  if (row == nullptr || !base::Bit{index}.in(sampler.active)) return MRL_ST_OK;
  // The timer and the loop both point into the row's memory, so both must let go of it before it
  // is freed.
  MRL_timer_cancel(&row->timer);
  {
    const kernel::GateGuard gate(sampler.loop);
    static_cast<void>(MRL_workloop_remove_event_source(&sampler.loop, &row->source));
  }
  _mrl_power_hold_update(false);
  if (index == 0 && sampler.mode != 0) ReleaseDomains();
  sampler_free_row(row);
  sampler.rows[index] = nullptr;
  sampler.active &= ~(1u << index);
  return MRL_ST_OK;
}

/// The period in force, or `kFailed`.
uint32_t sampler_start_row(uint32_t index, uint64_t request) {
  const PmpShared& region = State().region();
  if (sampler.loop.thread == nullptr || sampler.window == nullptr) return sw::kFailed;
  const kernel::GateGuard gate(sampler.loop);
  // The rows' masks lie 8 bytes apart, so row 2 reads 16 bytes past kLayoutMasks; bits beyond the
  // reports are dropped.
  const uint64_t layouts =
      region.Load<uint64_t>(area::kLayoutMasks + 8 * index) & base::LowBits(area::kReports);
  const auto mode = static_cast<uint32_t>(sw::kMode.in(request));
  // Checked before the old row is stopped, so a refusal here leaves a running row untouched; a
  // failure further down leaves it stopped.
  if (layouts == 0 || mode == kRefusedMode) return sw::kFailed;
  static_cast<void>(sampler_stop_row(index));
  void* memory = std::calloc(1, sizeof(sampler_row));
  if (memory == nullptr) return sw::kFailed;
  auto* row = new (memory) sampler_row;
  // A request for 3 µs runs at 10, and the answer says 10.
  row->period = std::max(static_cast<uint32_t>(sw::kPeriod.in(request)), kShortestPeriod);
  row->source = {.action = sample, .argument = reinterpret_cast<void*>(uintptr_t{index})};
  row->timer = {.callback = _mrl_timer_source_signal, .argument = &row->source};
  region.Invalidate(wire::region::kSampler, area::kSize);
  const std::span<const std::byte> bytes = region.Area(wire::region::kSampler, area::kSize);
  // The event source is added last, so when Build fails the loop holds no pointer to the row and
  // freeing it is enough.
  if (bytes.size() != area::kSize ||
      !row->Build(std::span<const std::byte, area::kSize>(bytes.data(), area::kSize), layouts) ||
      MRL_workloop_add_event_source(&sampler.loop, &row->source) != MRL_ST_OK) {
    sampler_free_row(row);
    return sw::kFailed;
  }
  sampler.rows[index] = row;
  if (index == 0) {
    sampler.mode = mode;
    if (mode == 1 || mode == 2) HoldDomains(mode);
    sampler.measure_latency = sw::kMeasureLatency.in(request) && sampler.config->latency != nullptr;
    if (sampler.measure_latency) HistogramClear(*sampler.config->latency);
  }
  _mrl_power_hold_update(true);
  Arm(*row);
  sampler.active |= 1u << index;
  return row->period;
}

// Sleep takes the timers and power holds but leaves the rows in the table, so a wake from retained
// sleep can rearm them without a new request.
void sampler_power_callback(void*, PowerState from, PowerState to) {
  const bool sleeping =
      to == PowerState::kOff || to == PowerState::kSuspended || to == PowerState::kRetainedSleep;
  if (from == PowerState::kRunning && sleeping) {
    const kernel::GateGuard gate(sampler.loop);
    for (sampler_row* row : sampler.rows) {
      if (row == nullptr) continue;
      MRL_timer_cancel(&row->timer);
      _mrl_power_hold_update(false);
    }
  } else if (from == PowerState::kRetainedSleep && to == PowerState::kRunning) {
    const kernel::GateGuard gate(sampler.loop);
    for (sampler_row* row : sampler.rows) {
      if (row == nullptr) continue;
      _mrl_power_hold_update(true);
      // Without a baseline the first step after the wake just stores its values, so the time
      // asleep does not enter a difference or a rate.
      row->DropBaseline();
      Arm(*row);
    }
  }
}

}  // namespace

MRL_status sampler_setup(const sampler_config* config, SamplerWindow* window,
                         mrl_spmi_controller* spmi) {
  if (sampler.loop.thread != nullptr) return MRL_ST_ALREADY_SET;
  if (window != nullptr && !window->mapped) {
    if (window->base) {
      const uint64_t size = window->SizeFor(true);
      // A size of 0 still maps one byte, while mapped_size keeps the 0 that makes register reads
      // answer 0.
      window->mapped_base = MRL_vm_map_device(window->base, std::max<uint64_t>(size, 1));
      if (window->mapped_base) window->mapped_size = size;
    }
    window->mapped = true;
  }
  if (config == nullptr) return MRL_ST_OK;
  sampler.window = window;
  sampler.spmi = spmi;
  sampler.config = config;
  MRL_TRY(MRL_workloop_create(&sampler.loop, "sampler_work", nullptr, kStackSize, kPriority));
  // At least one byte, because calloc may answer null for none and that would look like lack of
  // memory.
  sampler.saved =
      static_cast<uint8_t*>(std::calloc(std::max<size_t>(config->domains.size(), 1), 1));
  if (sampler.saved == nullptr) return MRL_ST_NO_MEMORY;
  if (config->latency != nullptr)
    static_cast<void>(HistogramCreate(*config->latency, "Read Latency"));
  return MRL_power_register_callback(sampler_power_callback, nullptr);
}

uint64_t SamplerHostRequest(uint64_t request) {
  const auto row = static_cast<uint32_t>(sw::kRow.in(request));
  uint32_t result = 0;
  if (sw::kStart.in(request)) {
    result = sampler_start_row(row, request);
  } else {
    static_cast<void>(sampler_stop_row(row));
  }
  // The host reads the area again only after a clean and invalidate.
  State().region().Clean(wire::region::kSampler, area::kSize);
  State().region().Invalidate(wire::region::kSampler, area::kSize);
  // A stop answers period 0; a start puts the period in force or kFailed in the same field.
  return wire::WideWord(wire::Type::kSampler,
                        sw::kEchoed.of(sw::kEchoed.in(request)) | sw::kPeriod.of(result));
}

}  // namespace k4417pmp
