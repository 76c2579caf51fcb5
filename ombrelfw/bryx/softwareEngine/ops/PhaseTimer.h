// Where a kernel reports the start and end of its phases, so that the whole operation, its outer
// walk and each inner scan can be timed apart. In the image this is the software engine's profiler.
#pragma once

namespace swe {

/// The phases of the argmax kernel, numbered as the profiler's nodes.
enum ArgmaxPhase : int { kAmaxStart = 0, kAmaxOutloop = 1, kAmaxInnerloop = 2 };
inline constexpr int kArgmaxPhases = 3;

class PhaseTimer {
 public:
  virtual void Start(int phase) = 0;
  virtual void Stop(int phase) = 0;

 protected:
  ~PhaseTimer() = default;
};

/// Starts a phase for the life of the scope; nothing when there is no timer.
class [[nodiscard]] TimedPhase {
 public:
  TimedPhase(PhaseTimer* timer, int phase) : timer_(timer), phase_(phase) {
    if (timer_ != nullptr) timer_->Start(phase_);
  }
  ~TimedPhase() {
    if (timer_ != nullptr) timer_->Stop(phase_);
  }
  TimedPhase(const TimedPhase&) = delete;
  TimedPhase& operator=(const TimedPhase&) = delete;

 private:
  PhaseTimer* timer_;
  int phase_;
};

}  // namespace swe
