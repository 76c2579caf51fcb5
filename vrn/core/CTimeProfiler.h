// Labelled time stamps between a begin and an end mark, kept in a ring and printed with their
// distances. Counter values have 32 bits, so a difference is right across one wrap.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/owned.h"

class CTimeProfiler : public CObject {
 public:
  struct Clock {
    uint64_t (*read)();
    uint32_t (*frequency)();  ///< Counts per second.
    uint32_t (*to_microseconds)(uint32_t counts);
  };

  /// The ring keeps the last `capacity` - 1 samples.
  CTimeProfiler(const char* name, CObject* parent, int capacity, const Clock& clock);
  ~CTimeProfiler() override;

  void ProfilingBegin();
  void ProfilingEnd();
  void QuickProfilingBegin() { quick_start_time_ = Now(); }
  uint32_t QuickStartTimeGet() const { return quick_start_time_; }
  /// Records a sample, between ProfilingBegin and ProfilingEnd only.
  void Profiling(const char* label) { Profiling(label, Now()); }
  void Profiling(const char* label, uint32_t time);
  /// Profiling() on the image's profiler, if it has one.
  static void Mark(const char* label);

  /// Prints the samples to the log.
  int Show() const;
  int Info() const override;

  /// The profiler constructed last.
  static CTimeProfiler* instance;

 private:
  struct Sample {
    char label[64];
    uint32_t time;
  };

  uint32_t Now() const { return static_cast<uint32_t>(clock_.read()); }
  uint32_t Next(uint32_t index) const { return index + 1 == samples_.size() ? 0 : index + 1; }

  os::OwnedMutex lock_;
  Clock clock_;
  vrn::HeapArray<Sample> samples_;
  uint32_t write_index_ = 0;
  uint32_t oldest_index_ = 0;
  uint32_t start_time_ = 0;
  uint32_t end_time_ = 0;
  uint32_t quick_start_time_ = 0;
  bool active_ = false;
};
