// The scheduler's task pool and its answers to the chip, with no chip in reach: starts cannot be
// queued, so a triggered task waits for the chip for ever unless the chip answers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/ranging/supervisor/ZerithLog.h"
#include "zizov/ranging/supervisor/ZerithScheduler.h"

namespace zerith {
namespace {

namespace sv = spu::wire::zerith_supervisor;

class Recorder final : public AOPZerithServiceHandle::Delegate, public ZerithTaskOwner {
 public:
  void handleChipMessage(AOPZerithServiceHandle::MessageKind, spu::Bytes) override {}
  void sendNotification(const sv::Notification& record) override { notified.push_back(record); }
  void commandQueueDrained() override {}
  void taskInvalidated(ZerithTask& task) override { invalidated.push_back(task.id); }
  void taskRunning(ZerithTask& task) override { running.push_back(task.id); }

  std::vector<sv::Notification> notified;
  std::vector<uint16_t> invalidated, running;
};

/// A session response of the chip: opcode, error code and session id.
std::array<std::byte, 24> Confirmation(uint16_t opcode, uint16_t error, uint16_t session) {
  std::array<std::byte, 24> message{};
  const sv::ChipMessageHead head{
      .header = sv::ChipHeader(sv::kClassResponse, opcode), .status = error, .session = session};
  std::memcpy(message.data(), &head, sizeof(head));
  return message;
}

class SchedulerTest : public testing::Test {
 protected:
  SchedulerTest() { request.mac_mode = 17; }

  Recorder recorder;
  AOPZerithServiceHandle handle;
  AOPZerithScheduler scheduler{handle, recorder, [] { return uint64_t{1234}; }};
  sv::ServiceRequest request{};
};

TEST_F(SchedulerTest, ThirtySixTasksFitAndEachCarriesItsIdInItsParameters) {
  std::vector<ZerithTask*> tasks;
  for (size_t i = 0; i < AOPZerithScheduler::kTasks; ++i) {
    request.ticket = static_cast<uint16_t>(100 + i);
    tasks.push_back(scheduler.initTask(request, recorder));
    ASSERT_NE(tasks.back(), nullptr);
    EXPECT_EQ(tasks.back()->id, i);
    EXPECT_EQ(tasks.back()->parameters[20], i);
    EXPECT_EQ(tasks.back()->state, TaskState::kWaitingTrigger);
  }
  EXPECT_EQ(scheduler.initTask(request, recorder), nullptr);
  ASSERT_EQ(scheduler.invalidateTask(*tasks[7]), spu::kOk);
  EXPECT_EQ(recorder.invalidated, std::vector<uint16_t>{7});
  EXPECT_EQ(scheduler.initTask(request, recorder)->id, 7u) << "the lowest free slot";
}

TEST_F(SchedulerTest, AStartThatCannotBeQueuedFailsAndASecondTriggerIsRefused) {
  ZerithTask& task = *scheduler.initTask(request, recorder);
  EXPECT_EQ(scheduler.execTask(task, 1000, 5), spu::kError);
  EXPECT_EQ(task.state, TaskState::kWaitingFW);
  ASSERT_EQ(recorder.notified.size(), 1u);
  EXPECT_EQ(recorder.notified[0].code, 4u);
  EXPECT_EQ(recorder.notified[0].value1, spu::kNotReady);
  EXPECT_EQ(scheduler.execTask(task, 1000, 5), spu::kError);
  EXPECT_EQ(recorder.notified.size(), 1u) << "refused before anything is queued";
}

TEST_F(SchedulerTest, TheChipsConfirmationRunsOrFreesTheTask) {
  ZerithTask& task = *scheduler.initTask(request, recorder);
  (void)scheduler.execTask(task, 1000, 5);
  ASSERT_EQ(scheduler.firmwareResponse(Confirmation(17, 0, task.id)), spu::kOk);
  EXPECT_EQ(task.state, TaskState::kRunning);
  EXPECT_EQ(task.start_time, 1234u);
  EXPECT_EQ(recorder.running, std::vector<uint16_t>{task.id});
  EXPECT_EQ(scheduler.firmwareResponse(Confirmation(17, 0, task.id)), spu::kError)
      << "not waiting for the chip any more";

  ZerithTask& second = *scheduler.initTask(request, recorder);
  (void)scheduler.execTask(second, 1000, 5);
  EXPECT_EQ(scheduler.firmwareResponse(Confirmation(17, 3, second.id)), spu::kError);
  EXPECT_EQ(scheduler.task(second.id), nullptr);
  EXPECT_EQ(recorder.invalidated, std::vector<uint16_t>{second.id});
  EXPECT_EQ(scheduler.rangeComplete(second.id), spu::kError);
  EXPECT_EQ(scheduler.rangeComplete(task.id), spu::kOk);
  EXPECT_EQ(scheduler.allocated(), 0u);
}

TEST_F(SchedulerTest, AReleasedTaskNeverCallsItsFormerOwner) {
  ZerithTask& task = *scheduler.initTask(request, recorder);
  (void)scheduler.execTask(task, 1000, 5);
  ASSERT_EQ(scheduler.firmwareResponse(Confirmation(17, 0, task.id)), spu::kOk);
  const uint16_t id = task.id;
  (void)scheduler.invalidateTask(task);  // running: waits for the chip's confirmation
  scheduler.releaseTask(task);
  EXPECT_EQ(scheduler.allocated(), 0u);
  EXPECT_EQ(scheduler.firmwareResponse(Confirmation(3, 0, id)), spu::kError);
  EXPECT_TRUE(recorder.invalidated.empty());
}

}  // namespace
}  // namespace zerith

// The scheduler alone: a handle that queues nothing, and the hub's log, locks and clock.

namespace zerith {
spu::Status AOPZerithServiceHandle::send(spu::Bytes) { return spu::kNotReady; }
spu::Status AOPZerithServiceHandle::rangeDisable(uint16_t, uint8_t) { return spu::kOk; }
}  // namespace zerith

void SPU_log(uint32_t, const char*, int, const char*, ...) {}
void zerith::Log(uint32_t, const char*, int, const char*, ...) {}
MRL_status MRL_lock_lock(mrl_lock*) { return MRL_ST_OK; }
MRL_status MRL_lock_unlock(mrl_lock*) { return MRL_ST_OK; }
void spu::SignalSource(void*) {}
