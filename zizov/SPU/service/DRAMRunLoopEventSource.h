// An action that must run while DRAM is accessible: idle, requested, active, and idle again.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/dev/force_wake.h"
#include "zizov/SPU/service/RunLoop.h"

class DRAMRunLoopEventSource : public RunLoopEventSource {
 public:
  /// An action that returns true has failed, which stops the processor.
  void setAction(mrl_event_action action, void* refcon);
  template <auto kMember, typename Object>
  void setAction(Object* object) {
    setAction(spu::ActionOf<kMember, Object>, object);
  }
  /// Without it DRAM stays on after the action, until `release`.
  void setAutoRelease(bool on) { auto_release_ = on; }

  /// Ignored unless the source is idle. Any context.
  void request();
  void release();

  /// Requests of all sources that were not granted within 500 ms. They stay in force.
  static uint32_t timeouts();

 private:
  enum class State : uint32_t { kIdle, kRequested, kActive };

  void AskGate();
  void OnGranted();
  void Run();

  mrl_wake_request grant_;
  _mrl_timer_call timeout_;
  mrl_event_action user_action_ = nullptr;
  void* user_refcon_ = nullptr;
  std::atomic<State> state_ = State::kIdle;
  bool gate_asked_ = false;
  bool auto_release_ = true;
};

/// The image's own source, on the main loop.
namespace spu::dram {

void AttachSharedSource(RunLoop& main_loop);
/// Ignored while an earlier function still waits.
void RunWhenAvailable(void (*function)(void* object), void* object, bool auto_release);
void ReleaseSharedSource();

}  // namespace spu::dram
