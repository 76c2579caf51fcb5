// One job of the software engine: an operation kernel and its two tensors, run on the CPU by one of
// the master's worker tasks. The tensors belong to whoever fills the job until its callback runs.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/softwareEngine/ops/OpReduce.h"
#include "vrn/marlo/CJobTask.h"

namespace ombrel {

class COmbrelSwEngineJob final : public CJob {
 public:
  enum OpKind : uint32_t { kNoOp = 0, kReduce = 1 };

  /// Called on the worker's task once the job is done: with 0, or -1 when the job was refused or
  /// not run, the job's callback record and its two arguments.
  struct Callback {
    void (*routine)(int status, const Callback* record, uint64_t first, uint64_t second);
    uint64_t first;
    uint64_t second;
  };

  struct Config {
    const char* name;
    uint32_t index;  ///< In the master's job pool.
    Callback callback;
    uint32_t opKind;  ///< An OpKind.
    swe::ReduceRequest operation;
  };

  COmbrelSwEngineJob(const char* name, CObject* parent, Completion completion, void* master,
                     uint32_t index);

  Config& config() { return config_; }
  /// What the kernel answered the last time the job ran.
  int result() const { return result_; }

  void Processor() override;

 private:
  static constexpr char kLogSource[] = "./bryx/softwareEngine/COmbrelSwEngineJob";

  Config config_{};
  int result_ = 0;
};

}  // namespace ombrel
