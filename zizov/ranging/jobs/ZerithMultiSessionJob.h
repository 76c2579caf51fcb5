// The multi-session job: a principal session that the host triggers, and up to two chained child
// sessions, each started when a result arrives from its peer. It survives the supervisor's job
// reset. Results with errors are logged and not forwarded.
#pragma once

#include <array>

#include "zizov/ranging/jobs/ZerithJob.h"

namespace zerith {

class ZerithMultiSessionJob final : public AOPZerithJob {
 public:
  using Trigger = spu::wire::zerith_supervisor::Trigger;
  static constexpr size_t kMostChildTasks = 5;

  ZerithMultiSessionJob(const ServiceRequest& request, ZerithJobSupport& support,
                        AOPZerithScheduler& scheduler, ZerithTask* principal);
  ~ZerithMultiSessionJob() override;

  /// The task that the supervisor made for the job.
  void adoptTask(ZerithTask& task) { principal_ = &task; }
  [[nodiscard]] spu::Status start(const Trigger& trigger);
  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;
  void taskInvalidated(ZerithTask& task) override;

 private:
  enum class ChildStatus : uint8_t { kStopped, kRunning, kResultSeen };
  struct Child {
    bool defined = false;
    ChildStatus status = ChildStatus::kStopped;
    uint16_t task_id = 0;
  };

  void OfferToChildren(const RangeResultRecord& record);
  [[nodiscard]] spu::Status ExecuteChainedTask(size_t index, const RangeResultRecord& record);
  Child* ChildOfTask(uint16_t task_id);
  [[nodiscard]] bool AddChildTask(ZerithTask& task);
  void RemoveChildTask(const ZerithTask& task);

  ZerithTask* principal_;
  bool principal_running_ = false;
  bool principal_has_results_ = false;
  std::array<Child, spu::wire::zerith_supervisor::kMostChildren> children_{};
  std::array<ZerithTask*, kMostChildTasks> child_tasks_{};
  size_t child_count_ = 0;
  bool destructing_ = false;
};

}  // namespace zerith
