// Jobs, and the task that runs them one at a time in the order of their arrival.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/heap_array.h"

class CJob : public CObject {
 public:
  using Completion = void (*)(void* data, CJob* job, size_t length, int status);

  /// `completion` may be null.
  CJob(const char* name, CObject* parent, Completion completion, void* data, size_t length)
      : CObject(name, parent), completion_(completion), data_(data), length_(length) {}

  /// The job's work. Both run on the job task.
  virtual void Processor() = 0;
  /// With 0, or with -1 when the job was not run for want of a slot.
  virtual void Done(int status);

 private:
  Completion completion_;
  void* data_;
  size_t length_;
};

/// A job reaches it as a data message whose first word is the job's address.
class CJobTask : public CFilter {
 public:
  CJobTask(const char* name, CObject* parent, int priority, int pipe_depth, size_t slot_count,
           size_t stack_size);
  ~CJobTask() override;

  /// 0, or -1 when the pipe stayed full.
  int Submit(CJob* job, os::Timeout wait);
  CPipe& Input() { return input_; }

 protected:
  virtual void BeforeStartJob(CJob*) {}
  virtual void AfterJobProcessed(CJob*) {}

  void DataProcessor(size_t input, std::span<std::byte> payload) override;

 private:
  struct Slot {
    enum class State : uint32_t { kUnused = 0, kRunning = 3 };
    State state;
    CJob* job;
  };

  CPipe input_;
  vrn::HeapArray<Slot> slots_;
  CFifo free_slots_;
};
