/*
 * Runs an action on its run loop once the DRAM gate has been granted. A request holds the
 * processor awake, starts a timeout and asks the gate; the grant signals the source, and the loop
 * then calls Run, which takes a DRAM reference around the action. The atomic state decides who
 * acts: request proceeds from idle alone, and release undoes what the state it replaced had taken.
 * One shared source serves functions handed in from elsewhere, one at a time.
 */
#include "zizov/SPU/service/DRAMRunLoopEventSource.h"

#include "kernel/arch/power.h"
#include "zizov/SPU/app/DRAMAccess.h"
#include "zizov/SPU/board/wake_controls.h"
#include "zizov/SPU/service/log.h"

namespace {

constexpr base::Micros kGrantTimeout = base::Milliseconds(500);

constinit std::atomic<uint32_t> timeouts_seen = 0;
constinit std::atomic<uint32_t> active_sources = 0;

mrl_wake_gate& DramGate() { return spu::wake_control::Gate(spu::wake_control::kDram); }

}  // namespace

uint32_t DRAMRunLoopEventSource::timeouts() { return timeouts_seen; }

void DRAMRunLoopEventSource::setAction(mrl_event_action function, void* refcon) {
  user_action_ = function;
  user_refcon_ = refcon;
  // A timeout is merely counted: the request stays in force, and a later grant still runs the
  // action.
  timeout_ = {.callback = [](void*) { ++timeouts_seen; }, .argument = this};
  grant_.on_ready = mrl_callback<>::To<&DRAMRunLoopEventSource::OnGranted>(this);
  init<&DRAMRunLoopEventSource::Run>(this);
}

void DRAMRunLoopEventSource::request() {
  State expected = State::kIdle;
  // The exchange lets one caller through, so the power hold and the gate are taken once for each
  // cycle.
  if (!state_.compare_exchange_strong(expected, State::kRequested)) return;
  _mrl_power_hold_update(true);
  MRL_timer_call_after(&timeout_, kGrantTimeout);
  AskGate();
}

void DRAMRunLoopEventSource::AskGate() {
  gate_asked_ = true;
  MRL_dev_control(&DramGate(), MRL_WAKE_ASSERT_ASYNC, &grant_);
}

void DRAMRunLoopEventSource::OnGranted() {
  MRL_timer_cancel(&timeout_);
  signal();
}

void DRAMRunLoopEventSource::Run() {
  const State state = state_.load();
  SPU_ASSERT_VALUE(state != State::kActive, static_cast<uint32_t>(state));
  // A release may come between the grant's signal and this call. The request is then gone, and the
  // action must not run.
  if (state == State::kIdle) return;
  state_ = State::kActive;
  ++active_sources;
  spu::dram::TakeReference();
  SPU_ASSERT(!user_action_(user_refcon_));
  if (auto_release_) release();
}

void DRAMRunLoopEventSource::release() {
  // The exchange hands the old state to one caller, so a second release finds kIdle and gives
  // nothing back twice.
  const State state = state_.exchange(State::kIdle);
  // Run takes the DRAM reference, so a request released before it ran has none to drop. Its timer,
  // power hold and gate are still given back below.
  if (state == State::kActive) {
    --active_sources;
    spu::dram::DropReference();
  }
  if (state == State::kIdle) return;
  MRL_timer_cancel(&timeout_);
  MRL_timer_cancel(&grant_.poll);
  _mrl_power_hold_update(false);
  if (gate_asked_) MRL_dev_control(&DramGate(), MRL_WAKE_DEASSERT);
  gate_asked_ = false;
}

namespace spu::dram {
namespace {

struct Deferred {
  void (*function)(void*) = nullptr;
  void* object = nullptr;
};

constinit DRAMRunLoopEventSource shared_source{};
constinit Deferred deferred{};

bool RunDeferred(void*) {
  // Copied out before the slot is emptied, since the call below still needs both pointers.
  const Deferred now = deferred;
  deferred = {};
  if (now.function != nullptr) now.function(now.object);
  // True would count as a failure and stop the processor in Run.
  return false;
}

}  // namespace

void AttachSharedSource(RunLoop& main_loop) {
  shared_source.setAction(RunDeferred, nullptr);
  main_loop.addEventSource(shared_source);
}

void RunWhenAvailable(void (*function)(void* object), void* object, bool auto_release) {
  if (deferred.function != nullptr) return;
  // The slot is filled before the request, because the action may run as soon as the gate is
  // granted. With auto_release false, ReleaseSharedSource must come before the next function is
  // handed in, since request acts on an idle source alone.
  deferred = {function, object};
  shared_source.setAutoRelease(auto_release);
  shared_source.request();
}

void ReleaseSharedSource() { shared_source.release(); }

}  // namespace spu::dram
