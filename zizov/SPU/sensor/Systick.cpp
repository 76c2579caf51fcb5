// The systick slots: their timers, their phase lock to a sensor and their watchdogs.
#include "zizov/SPU/sensor/Systick.h"

#include <algorithm>
#include <cstdio>

#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/hub_hooks.h"
#include "zizov/SPU/service/spu.h"

/// One client's tick. The slot's fields belong to the systick loop once the client is in.
struct SystickSlot {
  // Kept in `flags` beside the client's options, so the assignment in `enable` drops a pending
  // sync until `ApplyPeriod` sets it again.
  static constexpr uint32_t kFirstSyncPending = 1 << 0;

  SystickClient* client = nullptr;
  SPUServiceDescriptor* linked = nullptr;  ///< The sensor that paces phase-locked ticks.
  // The mode in force, worked out by `ApplyPeriod` from `configured_mode` and the sensor's period.
  uint32_t active_mode = SystickClient::kStopped;
  uint32_t configured_mode = SystickClient::kPeriodic;
  uint32_t interval = 0;  ///< µs.
  // The linked sensor's period in µs. UINT32_MAX means none was reported yet; that and 0 both
  // leave the configured mode in charge.
  uint32_t requested_period = UINT32_MAX;
  base::Micros deadline{};
  base::Micros early_deadline{};
  bool enabled = false;
  bool periodic = false;
  uint32_t flags = 0;
  uint32_t index = 0;
  TimerEventSource timer;
  TimeoutEventSource watchdog;
  base::Micros last_watchdog{};
  base::Micros last_sync{};
  std::atomic<bool> watchdog_running{true};

  void ApplyPeriod();
  void Rebase(base::Micros time);
  void UpdateEarlyDeadline();
  void Tick(base::Micros time);
  void PetWatchdog(base::Micros now);
  bool OnTimer();
  bool OnWatchdog();
};

namespace {

constinit std::array<SystickSlot, Systick::kSlots> slots{};
constinit mrl_lock slot_lock{};
constinit Systick* the_service = nullptr;

}  // namespace

// The client's side.

void SystickClient::init(RunLoopEventSource& source, bool direct, ModeHandler handler,
                         void* refcon) {
  source_ = &source;
  direct_ = direct;
  mode_handler_ = handler;
  refcon_ = refcon;
}

void SystickClient::enable(const Options& options) {
  SPU_ASSERT(slot_ != nullptr);
  slot_->interval = options.interval;
  slot_->periodic = options.periodic;
  slot_->flags = options.flags;
  slot_->configured_mode = options.mode;
  // Must be set before `ApplyPeriod`, which does nothing for a slot that is not enabled.
  slot_->enabled = true;
  slot_->timer.setInterval(base::Micros{options.interval}, options.periodic);
  if ((options.flags & kWatchdog) != 0) slot_->PetWatchdog(SPU_get_current_timestamp());
  slot_->ApplyPeriod();
}

void SystickClient::setInterval(uint32_t period) {
  SPU_ASSERT(slot_ != nullptr);
  // Stored even while the slot is disabled, so a later `enable` starts out with the sensor's
  // current period.
  slot_->requested_period = period;
  slot_->ApplyPeriod();
}

void SystickClient::rebase(base::Micros time) {
  SPU_ASSERT(slot_ != nullptr);
  slot_->Rebase(time);
}

void SystickClient::OnTick(base::Micros time) {
  // Stored first, because a direct action runs inside this call.
  tick_time_ = time;
  if (direct_) {
    (void)source_->action(source_->argument);
  } else {
    source_->signal();
  }
}

void SystickClient::OnModeChange(uint32_t mode) {
  mode_ = mode;
  if (mode_handler_ != nullptr) mode_handler_(refcon_, mode);
}

// The slot's steps.

void SystickSlot::ApplyPeriod() {
  if (!enabled) return;
  const uint32_t period = requested_period;
  // Stopped in every case; only the periodic branch starts it again, so a phase-locked slot is not
  // ticked by its timer as well.
  timer.stop();
  // The sensor can pace the client only if it samples at least as often as the client ticks. For
  // an interval of 10000, a period of 2500 or 10000 locks, and 20000 falls back to the configured
  // mode.
  if (period != 0 && period != UINT32_MAX && period <= interval) {
    active_mode = SystickClient::kPhaseLocked;
    if ((flags & SystickClient::kSyncOnReconfiguration) != 0) flags |= kFirstSyncPending;
  } else if (configured_mode == SystickClient::kPhaseLocked) {
    active_mode = SystickClient::kPhaseLocked;
  } else if (configured_mode == SystickClient::kPeriodic) {
    active_mode = SystickClient::kPeriodic;
    deadline = SPU_get_current_timestamp() + base::Micros{interval};
    timer.start();
  } else {
    active_mode = SystickClient::kStopped;
  }
  UpdateEarlyDeadline();
  // Comes last, so a handler that calls back into the client finds the mode and deadlines already
  // settled.
  client->OnModeChange(active_mode);
}

void SystickSlot::Rebase(base::Micros time) {
  deadline = time + base::Micros{interval};
  UpdateEarlyDeadline();
}

/// A phase-locked tick takes the sample nearest its deadline.
void SystickSlot::UpdateEarlyDeadline() {
  early_deadline = deadline;
  if (active_mode != SystickClient::kPhaseLocked) return;
  const uint32_t period = requested_period == UINT32_MAX ? interval : requested_period;
  // Half a sensor period early: for a deadline of 50000 and a period of 4000, the first sample
  // from 48000 on is taken. The limit of one interval keeps a slow sensor from pulling this back
  // beyond the time the deadline was counted from.
  early_deadline = deadline - base::Micros{std::min(interval, period / 2)};
}

void SystickSlot::Tick(base::Micros time) {
  // Cleared before the client hears of the tick, so a direct action that calls `enable` again
  // stays enabled. `Rebase` also precedes `OnTick`, so a `rebase` made by the action is not
  // overwritten.
  if (!periodic) enabled = false;
  if ((flags & SystickClient::kWatchdog) != 0 && watchdog_running) PetWatchdog(time);
  Rebase(time);
  client->OnTick(time);
}

void SystickSlot::PetWatchdog(base::Micros now) {
  // Keeps ticks from arming the watchdog again while it is suspended.
  if (!watchdog_running) return;
  last_watchdog = now;
  watchdog.cancel();
  watchdog.arm(Systick::kWatchdogPeriod);
}

bool SystickSlot::OnTimer() {
  // In periodic mode the early deadline equals the deadline, so the tick carries its nominal time
  // and lateness does not add up: a timer served at 110300 for 110000 still sets the next deadline
  // to 120000. The mode test ignores a timer event left over from before a switch to phase lock.
  if (enabled && active_mode == SystickClient::kPeriodic) Tick(early_deadline);
  return false;
}

bool SystickSlot::OnWatchdog() {
  // Sent before the assertion, which does not return.
  SPU_service_broadcast(spu::broadcast_code::kSystick, 0);
  std::array<char, 48> text;
  std::snprintf(text.data(), text.size(), "Systick Watchog%u not pet !", index);
  SPU_assert_failed_message(__FILE_NAME__, __LINE__, text.data());
}

// The service.

Systick::Systick() { the_service = this; }

Systick& Systick::service() {
  if (the_service == nullptr)
    SPU_assert_failed_message(__FILE_NAME__, __LINE__, "systick service is not available");
  return *the_service;
}

Systick::Status Systick::init(RunLoop& loop) {
  loop_ = &loop;
  // Event sources are bound to the static slots and not to clients, so they are registered once,
  // before any client has a slot.
  for (uint32_t i = 0; i < kSlots; ++i) {
    SystickSlot& slot = slots[i];
    slot.index = i;
    slot.timer.init<&SystickSlot::OnTimer>(&slot);
    slot.watchdog.init<&SystickSlot::OnWatchdog>(&slot);
    loop.addEventSource(slot.timer);
    loop.addEventSource(slot.watchdog);
  }
  return SPUService::init(loop);
}

void Systick::systemReady(RunLoop&) {}

void Systick::addClient(SystickClient& client) {
  if (client.slot_ != nullptr) return;
  SystickSlot* slot = nullptr;
  {
    // Search and claim share one lock, so two clients added at once cannot take the same slot. The
    // slot keeps a pointer, so the client must outlive its use of it.
    ScopedLock lock(slot_lock);
    const auto free = std::ranges::find(slots, nullptr, &SystickSlot::client);
    if (free == slots.end())
      SPU_assert_failed_message(__FILE_NAME__, __LINE__, "too many systick clients");
    slot = &*free;
    slot->client = &client;
    slot->requested_period = UINT32_MAX;
    slot->configured_mode = SystickClient::kPeriodic;
    slot->active_mode = SystickClient::kStopped;
  }
  client.slot_ = slot;
  slot->linked = SPU_service_find_by_name("accel");
}

void Systick::suspendWatchdogs(uint32_t reason, bool suspend) {
  if (suspend) {
    suspended_.fetch_or(reason);
    for (SystickSlot& slot : slots) {
      // Cleared before the cancel, so a tick in between does not arm the watchdog again.
      slot.watchdog_running = false;
      slot.watchdog.cancel();
    }
    return;
  }
  const uint32_t before = suspended_.fetch_and(~reason);
  // Watchdogs resume only when the last reason goes. With reasons 1 and 2 set, clearing 1 leaves 2
  // and returns here; clearing 2 then goes on. A resume with nothing suspended changes nothing.
  if (before == 0 || (before & ~reason) != 0) return;
  for (SystickSlot& slot : slots) {
    // Has to come before `PetWatchdog`, which returns early otherwise; each flagged client then
    // gets a full new period.
    slot.watchdog_running = true;
    if (slot.client != nullptr && (slot.flags & SystickClient::kWatchdog) != 0)
      slot.PetWatchdog(SPU_get_current_timestamp());
  }
}

void Systick::broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) {
  const auto* sender = static_cast<const SPUServiceDescriptor*>(context.identity());
  // Senders without an identity are dropped, so a slot whose `linked` is null cannot match one by
  // accident.
  if (sender == nullptr || context.is_external()) return;
  if (code == spu::broadcast_code::kSensorTick) {
    SampleTime(sender, base::Micros{argument});
  } else if (code == spu::broadcast_code::kSensorRateChanged && argument == 64) {
    SensorInterval(sender, data);
  }
}

/// A sensor's newest sample paces the slots that are locked to it.
void Systick::SampleTime(const SPUServiceDescriptor* sender, base::Micros time) {
  for (SystickSlot& slot : slots) {
    if (slot.client == nullptr || slot.linked != sender ||
        slot.active_mode != SystickClient::kPhaseLocked || !slot.enabled)
      continue;
    slot.last_sync = time;
    if ((slot.flags & SystickSlot::kFirstSyncPending) != 0) {
      // Cleared before the tick, so a new request made by a direct action survives. This first
      // sample ticks whatever the deadline says, and `Rebase` then counts the next one from it.
      slot.flags &= ~SystickSlot::kFirstSyncPending;
      slot.Tick(time);
    } else if (time >= slot.early_deadline) {
      slot.Tick(time);
    }
  }
}

void Systick::SensorInterval(const SPUServiceDescriptor* sender, Bytes data) {
  const std::optional<uint32_t> period = base::Load<uint32_t>(data, 0);
  if (!period) return;
  for (SystickSlot& slot : slots) {
    // Goes through the client's `setInterval`, so each slot chooses its mode anew; a period of 0
    // returns it to the configured one.
    if (slot.client != nullptr && slot.linked == sender) slot.client->setInterval(*period);
  }
}

void spu::hooks::SuspendSystickWatchdogs(uint32_t reason, bool suspend) {
  // Without a service the call is dropped and its reason is not remembered.
  if (the_service != nullptr) the_service->suspendWatchdogs(reason, suspend);
}
