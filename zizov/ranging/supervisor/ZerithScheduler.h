// The chip's ranging sessions. Each is a task whose slot index is the chip's session id; the
// scheduler starts a session when its job triggers it, follows the chip's confirmations, suspends
// and invalidates sessions, and tells the owning job of every change of state.
//
// A task is in at most one list, the one of its state: waiting for its trigger, waiting for the
// chip, suspended, or one of three runnable lists chosen by its priority class. The lock guards the
// pool and the lists; the owner's callbacks run with it released.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/ranging/supervisor/ZerithServiceHandle.h"
#include "zizov/wire/zerith_supervisor.h"

namespace zerith {

struct ZerithTask;

/// The job that owns a task.
class ZerithTaskOwner {
 public:
  virtual void taskInvalidated(ZerithTask&) {}
  virtual void taskRunning(ZerithTask&) {}
  virtual void taskStateChanged(ZerithTask&) {}

 protected:
  ~ZerithTaskOwner() = default;
};

enum class TaskState : uint8_t {
  kNone = 0,
  kInvalid = 1,
  kWaitingTrigger = 2,
  kWaitingFW = 3,
  kRunnable = 4,
  kRunning = 5,
  kSuspended = 6,
};
const char* TaskStateName(TaskState state);

struct ZerithTask {
  ZerithTaskOwner* owner;
  uint16_t id;
  uint16_t ticket;
  uint64_t start_time;  ///< Always-on µs at which the chip confirmed the start.
  uint8_t priority_class;
  TaskState state;
  TaskState pending;
  int8_t list;  ///< The list the task is in, or kNoList.
  uint8_t request_byte;
  uint64_t trigger_time;  ///< Chip ticks.
  uint32_t trigger_value;
  uint32_t mac_mode;
  uint8_t job_type;
  std::array<uint8_t, spu::wire::zerith_supervisor::kSessionParameterBytes> parameters;

  /// The session start command's offsets within the parameters, which it begins at byte 16.
  static constexpr size_t kStartCommandOffset = 16, kSessionIdAt = 20, kTriggerTimeAt = 42,
                          kTriggerValueAt = 50, kPeerAddressAt = 56;
  uint64_t peerAddress() const;
  void setPeerAddress(uint64_t address);
};

/// A FIFO of task ids over a fixed pool.
class ZerithTaskList {
 public:
  static constexpr size_t kCapacity = 36;

  [[nodiscard]] bool add(uint16_t task);
  [[nodiscard]] bool remove(uint16_t task);
  bool contains(uint16_t task) const;
  size_t count() const { return count_; }

 private:
  static constexpr int8_t kEnd = -1;
  struct Entry {
    int8_t task = kEnd;  ///< kEnd when the entry is free.
    int8_t next = kEnd;
  };
  std::array<Entry, kCapacity> pool_{};
  int8_t head_ = kEnd;
  int8_t tail_ = kEnd;
  size_t count_ = 0;
};

class AOPZerithScheduler {
 public:
  static constexpr size_t kTasks = 36;
  static constexpr int8_t kNoList = -1;

  /// The always-on time in µs.
  using Clock = uint64_t (*)();
  static uint64_t HubTime() { return SPU_get_current_timestamp().count(); }

  AOPZerithScheduler(AOPZerithServiceHandle& handle,
                     AOPZerithServiceHandle::Delegate& notifications, Clock clock = HubTime)
      : handle_(handle), notifications_(notifications), clock_(clock) {}

  ZerithTask* initTask(const spu::wire::zerith_supervisor::ServiceRequest& request,
                       ZerithTaskOwner& owner);
  [[nodiscard]] spu::Status execTask(ZerithTask& task, uint64_t trigger_time,
                                     uint32_t trigger_value);
  [[nodiscard]] spu::Status suspendTask(ZerithTask& task);
  [[nodiscard]] spu::Status invalidateTask(ZerithTask& task);
  [[nodiscard]] spu::Status rangeComplete(uint16_t task_id);
  TaskState taskState(const ZerithTask& task) const { return task.state; }
  /// For a job that goes away while its task may still be confirmed by the chip: the task
  /// forgets its owner and its slot is freed, so no callback reaches the job afterwards.
  void releaseTask(ZerithTask& task);

  /// The allocated task of a session id, or null.
  ZerithTask* task(uint16_t session);
  /// A session response (3, 16, 17 or 19) from the chip, after its job has seen it.
  [[nodiscard]] spu::Status firmwareResponse(spu::Bytes message);
  size_t allocated() const;

 private:
  enum ListId : int8_t { kWaitingTrigger, kWaitingFW, kSuspended, kRunnable0 };
  static constexpr size_t kLists = kRunnable0 + 3;

  int8_t ListFor(const ZerithTask& task) const;
  [[nodiscard]] bool AddToList(ZerithTask& task);
  void RemoveFromList(ZerithTask& task);
  void MoveTo(ZerithTask& task, TaskState state);
  [[nodiscard]] spu::Status FreeTask(ZerithTask& task);
  [[nodiscard]] spu::Status QueueStart(ZerithTask& task);

  AOPZerithServiceHandle& handle_;
  AOPZerithServiceHandle::Delegate& notifications_;
  const Clock clock_;
  mrl_lock lock_;
  std::array<ZerithTask, kTasks> tasks_{};
  std::array<bool, kTasks> allocated_{};
  std::array<ZerithTaskList, kLists> lists_{};
};

}  // namespace zerith
