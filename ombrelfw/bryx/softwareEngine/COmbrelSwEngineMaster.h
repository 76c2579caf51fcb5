// The software engine: a pool of worker tasks that run operation kernels on the co-processor's own
// CPU, and the 128 jobs that carry the work to them. A caller takes a job from the pool, fills its
// configuration and submits it to a worker; once the worker has run it, the job goes back to the
// pool and its callback is called. One master exists, created by the controller.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/common/misc/CProfileUtility.h"
#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineJob.h"
#include "ombrelfw/bryx/softwareEngine/ops/PhaseTimer.h"
#include "vrn/os/os.h"

class CIndexPool;
class CJobTask;

namespace ombrel {

/// The jobs and the index pool that hands them out, under one mutex.
class COmbrelSwEngineJobPool {
 public:
  COmbrelSwEngineJobPool(COmbrelSwEngineJob* const* jobs, uint32_t count);
  ~COmbrelSwEngineJobPool();
  COmbrelSwEngineJobPool(const COmbrelSwEngineJobPool&) = delete;
  COmbrelSwEngineJobPool& operator=(const COmbrelSwEngineJobPool&) = delete;

  /// The oldest free job; null when all are taken.
  COmbrelSwEngineJob* Get();
  void Return(uint32_t id);
  uint32_t InUse() const;

 private:
  static constexpr char kLogSource[] = "./bryx/softwareEngine/COmbrelSwEngineMaster";

  uint32_t count_;
  COmbrelSwEngineJob** pNodes_ = nullptr;
  CIndexPool* pIndex_ = nullptr;
  os::Mutex mutex_ = 0;
};

class COmbrelSwEngineMaster {
 public:
  static constexpr uint32_t kMaxWorkers = 8;
  static constexpr uint32_t kJobs = 128;

  struct Config {
    uint32_t numWorkers;  ///< At most kMaxWorkers.
    uint32_t pipeDepth;   ///< Of each worker's input pipe.
    uint32_t jobSlots;    ///< Per worker.
  };

  explicit COmbrelSwEngineMaster(const Config& cfg);
  virtual ~COmbrelSwEngineMaster();
  COmbrelSwEngineMaster(const COmbrelSwEngineMaster&) = delete;
  COmbrelSwEngineMaster& operator=(const COmbrelSwEngineMaster&) = delete;

  static CProfileUtility& Profiler();
  /// The profiler as the kernels report their phases to it.
  static swe::PhaseTimer& Phases();

  /// A free job, its operation cleared; null when all are taken.
  COmbrelSwEngineJob* JobGet();
  /// Hands the job to worker `worker`. 0; -1 when the worker's pipe stayed full, and the job is
  /// back in the pool without its callback.
  int JobSubmit(COmbrelSwEngineJob& job, uint32_t worker, os::Timeout wait);
  uint32_t WorkerCount() const { return cfg_.numWorkers; }
  uint32_t JobsInUse() const { return pJobPool_->InUse(); }

  static inline COmbrelSwEngineMaster* pInstance_ = nullptr;

 private:
  static constexpr char kLogSource[] = "./bryx/softwareEngine/COmbrelSwEngineMaster";
  static constexpr int kWorkerBasePriority = 60, kWorkerPriorityStep = 4;
  static constexpr size_t kWorkerStack = 16384;

  class ProfilerPhases final : public swe::PhaseTimer {
   public:
    explicit ProfilerPhases(CProfileUtility& profiler) : profiler_(profiler) {}
    void Start(int phase) override { profiler_.startNode(phase); }
    void Stop(int phase) override { profiler_.stopNode(phase); }

   private:
    CProfileUtility& profiler_;
  };

  static void JobDone(void* master, CJob* job, size_t index, int status);

  Config cfg_;
  COmbrelSwEngineJob* jobs_[kJobs] = {};
  COmbrelSwEngineJobPool* pJobPool_ = nullptr;
  CJobTask* pWorkers_[kMaxWorkers] = {};
  CProfileUtility* pProfiler_ = nullptr;
  ProfilerPhases* phases_ = nullptr;
};

/// The profiler's node names, by phase.
struct sSweProfileNodeDesc {
  static constexpr const char* names[swe::kArgmaxPhases] = {"amaxStart", "amaxOutloop",
                                                            "amaxInnerloop"};
};

}  // namespace ombrel
