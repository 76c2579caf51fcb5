/*
 * Turns each step summary into a record and decides whether to publish it at once or keep it. Step
 * extras only grant publications, which unchanged records use up while the host sleeps.
 */
#include "zizov/motion/elevation/TZStepCounter.h"

#include <cmath>
#include <cstring>

#include "zizov/SPU/service/RunLoop.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {

void TZStepCounter::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  summary_.subscribeOn<&TZStepCounter::OnSummary>(loop, this);
  summary_.listen();
  extras_.subscribeOn<&TZStepCounter::OnExtras>(loop, this);
  extras_.listen();
}

// Set, not added: extras arriving in quick succession still allow two unchanged records.
void TZStepCounter::OnExtras() { extra_publications_ = 2; }

StepCountRecord TZStepCounter::RecordOf(const TZStepSummary& s) {
  StepCountRecord r{};
  r.count = static_cast<uint32_t>(std::max(0, s.count));
  // Clamped before rounding so the result fits 16 bits; fmax also turns a NaN rate into 0.
  r.cadence = static_cast<uint16_t>(std::lround(std::fmin(65535.f, std::fmax(0.f, s.rate * 60))));
  r.time = s.time;
  r.window_steps = s.interval_count;
  r.first_step = s.start_time;
  return r;
}

bool TZStepCounter::Same(const StepCountRecord& a, const StepCountRecord& b) {
  // Time and cadence are left out, so a record differing only in those counts as unchanged.
  return a.count == b.count && a.window_steps == b.window_steps;
}

void TZStepCounter::OnSummary() {
  const StepCountRecord record = RecordOf(summary_.latest());
  if (!service_->hostAwake() && any_ && Same(record, stored_)) {
    if (extra_publications_ == 0) {
      stored_ = record;
      stored_published_ = false;
      return;
    }
    --extra_publications_;
  }
  // The kept record is the older one and goes first, which keeps the published times in order.
  if (!stored_published_) Publish(EventId::kStepCount, stored_);
  Publish(EventId::kStepCount, record);
  stored_ = record;
  stored_published_ = true;
  any_ = true;
}

}  // namespace tz
