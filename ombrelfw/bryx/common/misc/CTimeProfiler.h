// The time profiler in this image's form: labelled samples of the engine timer between a begin and
// an end mark, kept in a ring and printed with their distances in ticks and microseconds.
//
// Sample times are the time code's low 32 bits, so a distance is right across one wrap. Once the
// ring is full, each new sample drops the oldest, and the interval then starts at the oldest kept.
// This image creates no profiler of its own: callers go through `instance` and do nothing without
// it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/owned.h"

namespace ombrel {

class CTimeProfiler : public CObject {
 public:
  struct Sample {
    char label[32];  ///< At most 31 characters and a zero.
    uint32_t time;   ///< Ticks, the time code's low half.
  };
  static_assert(sizeof(Sample) == 36);

  /// The ring keeps the last `capacity` - 1 samples.
  CTimeProfiler(const char* name, CObject* parent, size_t capacity);
  ~CTimeProfiler() override;
  CTimeProfiler(const CTimeProfiler&) = delete;
  CTimeProfiler& operator=(const CTimeProfiler&) = delete;

  /// Starts an interval, unless one is running: the ring is emptied.
  void ProfilingBegin();
  void ProfilingEnd();
  /// Records a sample, while an interval runs only.
  void Profiling(const char* label);
  void Profiling(const char* label, uint32_t time);
  /// Prints the interval and each kept sample.
  int Show() const;
  int Info() const override;

  /// Profiling() on the instance, when there is one.
  static void Mark(const char* label);

  static inline CTimeProfiler* instance = nullptr;

 private:
  size_t Next(size_t index) const { return index + 1 == samples_.size() ? 0 : index + 1; }
  size_t Previous(size_t index) const { return (index == 0 ? samples_.size() : index) - 1; }
  int ShowSample(size_t index) const;

  os::OwnedMutex lock_;
  vrn::HeapArray<Sample> samples_;
  size_t write_index_ = 0;
  size_t start_index_ = 0;
  uint32_t start_time_ = 0;
  uint32_t end_time_ = 0;
  bool running_ = false;
};

}  // namespace ombrel
