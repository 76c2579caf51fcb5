// Recording and printing time stamps.
#include "vrn/core/CTimeProfiler.h"

#include <algorithm>
#include <cstring>

CTimeProfiler* CTimeProfiler::instance = nullptr;

CTimeProfiler::CTimeProfiler(const char* name, CObject* parent, int capacity, const Clock& clock)
    : CObject(name, parent), clock_(clock), samples_(std::max(capacity, 1)) {
  instance = this;
}

CTimeProfiler::~CTimeProfiler() {
  if (instance == this) instance = nullptr;
}

void CTimeProfiler::ProfilingBegin() {
  const CScopedLock lock(lock_);
  if (active_) return;
  start_time_ = Now();
  write_index_ = oldest_index_ = 0;
  active_ = true;
}

void CTimeProfiler::ProfilingEnd() {
  const CScopedLock lock(lock_);
  if (!active_) return;
  end_time_ = Now();
  active_ = false;
}

void CTimeProfiler::Mark(const char* label) {
  if (instance != nullptr) instance->Profiling(label);
}

void CTimeProfiler::Profiling(const char* label, uint32_t time) {
  if (!active_) return;
  const CScopedLock lock(lock_);
  Sample& sample = samples_[write_index_];
  sample.time = time;
  std::strncpy(sample.label, label, sizeof(sample.label) - 1);

  write_index_ = Next(write_index_);
  if (write_index_ == oldest_index_) {
    oldest_index_ = Next(oldest_index_);
    start_time_ = samples_[oldest_index_].time;
  }
}

int CTimeProfiler::Show() const {
  const uint32_t end = write_index_;
  int length = CLogger::Print("  Profiling: start #%d (%#x) end #%d (%#x)\n", oldest_index_,
                              start_time_, end, end_time_);
  for (uint32_t index = oldest_index_; index != end; index = Next(index)) {
    const Sample& sample = samples_[index];
    const Sample& previous = samples_[(index == 0 ? samples_.size() : index) - 1];
    length +=
        CLogger::Print("EVT#%d: %s @ %#x, (%f), diff: %d us, delta: %d us\n", index, sample.label,
                       sample.time, static_cast<double>(sample.time) / clock_.frequency(),
                       clock_.to_microseconds(sample.time - start_time_),
                       clock_.to_microseconds(sample.time - previous.time));
  }
  return length;
}

int CTimeProfiler::Info() const {
  const int length = CObject::Info();
  return length + Show();
}
