// The peer-to-peer job: one chip session that the host triggers, at a delay in chip time or at an
// event counter of a Bluetooth connection. Every range result goes to the host.
#pragma once

#include <optional>

#include "zizov/ranging/jobs/ZerithJob.h"

namespace zerith {

class AOPZerithP2PJob final : public AOPZerithJob {
 public:
  using Trigger = spu::wire::zerith_supervisor::Trigger;

  AOPZerithP2PJob(const ServiceRequest& request, ZerithJobSupport& support,
                  AOPZerithScheduler& scheduler, ZerithTask* task);
  ~AOPZerithP2PJob() override;

  /// The task that the supervisor made for the job.
  void adoptTask(ZerithTask& task) { task_ = &task; }
  [[nodiscard]] spu::Status start(const Trigger& trigger);
  /// SPMI message 3 from its Bluetooth time on; true when the job took it.
  bool bluetoothTiming(spu::Bytes packet);

  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;
  spu::Status chipResponse(MessageRecord record) override;
  void taskInvalidated(ZerithTask& task) override;

 private:
  [[nodiscard]] ZerithTask* TakeTask();
  void StartOnTiming(const Trigger& trigger, spu::Bytes packet);

  ZerithTask* task_;
  std::optional<Trigger> stored_trigger_;
  bool running_ = false;
  bool destructing_ = false;
};

}  // namespace zerith
