#include "ombrelfw/bryx/common/misc/CTimeProfiler.h"

#include <algorithm>
#include <cstring>

#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace ombrel {
namespace {

uint32_t Now() { return static_cast<uint32_t>(IspTimeCodeGet()); }

}  // namespace

CTimeProfiler::CTimeProfiler(const char* name, CObject* parent, size_t capacity)
    : CObject(name, parent), samples_(std::max<size_t>(capacity, 2)) {
  instance = this;
}

CTimeProfiler::~CTimeProfiler() {
  if (instance == this) instance = nullptr;
}

void CTimeProfiler::ProfilingBegin() {
  const CScopedLock lock(lock_);
  if (running_) return;
  start_time_ = Now();
  write_index_ = 0;
  start_index_ = 0;
  running_ = true;
}

void CTimeProfiler::ProfilingEnd() {
  const CScopedLock lock(lock_);
  if (!running_) return;
  end_time_ = Now();
  running_ = false;
}

void CTimeProfiler::Mark(const char* label) {
  if (instance != nullptr) instance->Profiling(label);
}

void CTimeProfiler::Profiling(const char* label) { Profiling(label, Now()); }

void CTimeProfiler::Profiling(const char* label, uint32_t time) {
  const CScopedLock lock(lock_);
  if (!running_) return;
  Sample& sample = samples_[write_index_];
  std::strncpy(sample.label, label, sizeof sample.label - 1);
  sample.label[sizeof sample.label - 1] = '\0';
  sample.time = time;

  write_index_ = Next(write_index_);
  if (write_index_ == start_index_) {
    start_index_ = Next(start_index_);
    start_time_ = samples_[start_index_].time;
  }
}

int CTimeProfiler::Show() const {
  const CScopedLock lock(lock_);
  int printed =
      CLogger::Print("  Profiling: start #%d (%#x) end #%d (%#x)\n", static_cast<int>(start_index_),
                     start_time_, static_cast<int>(write_index_), end_time_);
  for (size_t index = start_index_; index != write_index_; index = Next(index)) {
    printed += ShowSample(index);
  }
  return printed;
}

/// The ring's last slot precedes slot 0, also for the first sample of an interval.
int CTimeProfiler::ShowSample(size_t index) const {
  const Sample& sample = samples_[index];
  const uint32_t since_start = ElapsedTicks(start_time_, sample.time);
  const uint32_t since_previous = ElapsedTicks(samples_[Previous(index)].time, sample.time);
  return CLogger::Print("  %s @ %#x, diff: %#x, microsecond: %d, delta: %d\n", sample.label,
                        sample.time, since_start,
                        static_cast<int>(ClockToMicroSecondConvert(since_start)),
                        static_cast<int>(ClockToMicroSecondConvert(since_previous)));
}

int CTimeProfiler::Info() const { return CObject::Info() + Show(); }

}  // namespace ombrel
