// A worker: its task runs one job at a time, a plain function of two 64-bit arguments sent as
// command 0, so that work can run in another task than the caller's. Jobs of one worker run in
// the order they came; a job holds no lock, so what it shares it guards itself.
#pragma once

#include <cstdint>

#include "vrn/core/CFilter.h"
#include "vrn/os/owned.h"

class CParallelTaskProc final : public CFilter {
 public:
  using Job = void (*)(uint64_t first, uint64_t second);

  /// The arguments of command 0.
  struct JobCommand {
    uint64_t reserved;
    Job job;
    uint64_t first;
    uint64_t second;
  };
  static_assert(sizeof(JobCommand) == 32 && offsetof(JobCommand, job) == 8);
  static constexpr int kRunJob = 0;

  /// Serves commands from now on, neither set up nor started.
  CParallelTaskProc(const char* name, CObject* parent, int priority);
  ~CParallelTaskProc() override;

  int Info() const override { return CIOObject::Info(); }

 protected:
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  os::OwnedMutex lock_;
  [[maybe_unused]] uint8_t flag_ = 0;  ///< Kept for the worker's users; it runs no code.
};
