#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineMaster.h"

#include <cstdio>

#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/marlo/CJobTask.h"
#include "vrn/os/owned.h"

namespace ombrel {

COmbrelSwEngineJobPool::COmbrelSwEngineJobPool(COmbrelSwEngineJob* const* jobs, uint32_t count)
    : count_(count) {
  pIndex_ = new CIndexPool(count_);
  VRN_ASSERT_TEXT(nullptr != pIndex_, "__null != pIndex_");
  mutex_ = os::AcquireMutex();
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex_ != (VRNMUTEX) 0");
  pNodes_ = new COmbrelSwEngineJob*[count_];
  VRN_ASSERT(pNodes_);
  for (uint32_t i = 0; i < count_; ++i) {
    pNodes_[i] = jobs[i];
    VRN_ASSERT(pNodes_[i]);
  }
}

COmbrelSwEngineJobPool::~COmbrelSwEngineJobPool() {
  delete[] pNodes_;
  os::ReturnMutex(mutex_);
  delete pIndex_;
}

COmbrelSwEngineJob* COmbrelSwEngineJobPool::Get() {
  const CScopedLock lock(mutex_);
  const size_t id = pIndex_->Get();
  return id < count_ ? pNodes_[id] : nullptr;
}

void COmbrelSwEngineJobPool::Return(uint32_t id) {
  const CScopedLock lock(mutex_);
  VRN_ASSERT(id < count_);
  const int rc = pIndex_->Return(id);
  VRN_ASSERT(rc == 0);
}

uint32_t COmbrelSwEngineJobPool::InUse() const {
  const CScopedLock lock(mutex_);
  return static_cast<uint32_t>(pIndex_->InUseGet());
}

COmbrelSwEngineMaster::COmbrelSwEngineMaster(const Config& cfg) : cfg_(cfg) {
  VRN_ASSERT(cfg.numWorkers <= (8));
  VRN_ASSERT(!pInstance_);
  for (uint32_t i = 0; i < cfg_.numWorkers; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "worker%d", static_cast<int>(i));
    pWorkers_[i] =
        new CJobTask(name, nullptr, kWorkerBasePriority + kWorkerPriorityStep * static_cast<int>(i),
                     static_cast<int>(cfg_.pipeDepth), cfg_.jobSlots, kWorkerStack);
    VRN_ASSERT(pWorkers_[i]);
  }
  for (uint32_t i = 0; i < kJobs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "job%d", static_cast<int>(i));
    jobs_[i] = new COmbrelSwEngineJob(name, nullptr, &JobDone, this, i);
  }
  pJobPool_ = new COmbrelSwEngineJobPool(jobs_, kJobs);
  VRN_ASSERT_TEXT(nullptr != pJobPool_, "__null != pJobPool_");
  pProfiler_ = new CProfileUtility(sSweProfileNodeDesc::names, swe::kArgmaxPhases);
  phases_ = new ProfilerPhases(*pProfiler_);
  pInstance_ = this;
}

COmbrelSwEngineMaster::~COmbrelSwEngineMaster() {
  delete phases_;
  delete pProfiler_;
  for (COmbrelSwEngineJob*& job : jobs_) {
    delete job;
    job = nullptr;
  }
  delete pJobPool_;
  for (CJobTask*& worker : pWorkers_) {
    delete worker;
    worker = nullptr;
  }
  pInstance_ = nullptr;
}

CProfileUtility& COmbrelSwEngineMaster::Profiler() {
  VRN_ASSERT(pInstance_);
  VRN_ASSERT(pInstance_->pProfiler_);
  return *pInstance_->pProfiler_;
}

swe::PhaseTimer& COmbrelSwEngineMaster::Phases() {
  (void)Profiler();
  return *pInstance_->phases_;
}

COmbrelSwEngineJob* COmbrelSwEngineMaster::JobGet() {
  COmbrelSwEngineJob* const job = pJobPool_->Get();
  if (job == nullptr) return nullptr;
  COmbrelSwEngineJob::Config& config = job->config();
  config.callback = {};
  config.opKind = COmbrelSwEngineJob::kNoOp;
  config.operation = {};
  return job;
}

int COmbrelSwEngineMaster::JobSubmit(COmbrelSwEngineJob& job, uint32_t worker, os::Timeout wait) {
  if (worker < cfg_.numWorkers && pWorkers_[worker]->Submit(&job, wait) == 0) return 0;
  pJobPool_->Return(job.config().index);
  return -1;
}

/// On the worker's task, after the job ran or was turned away for want of a slot.
void COmbrelSwEngineMaster::JobDone(void* master, CJob* job, size_t index, int status) {
  auto& self = *static_cast<COmbrelSwEngineMaster*>(master);
  auto& done = *static_cast<COmbrelSwEngineJob*>(job);
  // Read before the job goes back: from then on another caller may fill it.
  const COmbrelSwEngineJob::Callback callback = done.config().callback;
  const int result = status != 0 ? status : done.result();
  self.pJobPool_->Return(static_cast<uint32_t>(index));
  if (callback.routine != nullptr)
    callback.routine(result, &done.config().callback, callback.first, callback.second);
}

}  // namespace ombrel
