// The object at the front of an image. Its task serves internal commands, the host's command
// channel and a subclass's extra semaphores, in that order of precedence and one at a time.
//
// A command travels by reference and its answer is the same record. Answers fill the ring in the
// order of the requests, so one that is never given holds up all later ones.
//
// A subclass's constructor ends with Spawn(), and its destructor begins with EndTask().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/owned.h"

namespace vrn {

/// A command of the host's, which lies wholly in host memory. The host can still write to it: copy
/// a field, then check the copy.
struct HostCommand {
  hal::Address address;
  std::span<std::byte> bytes;  ///< With page wiring on, only until the command processor returns.
};

}  // namespace vrn

class CController : public CObject {
 public:
  /// With `internal_first`, host commands wait until one internal command has been processed.
  CController(const char* name, CObject* parent, int priority, bool internal_first,
              vrn::ChannelRef commands, vrn::ChannelRef notifications = {});
  ~CController() override;

  /// Returns when the task runs. The extra semaphores, and one signal of the signal pool for each,
  /// pass to the controller, which resets them now and returns them at its end.
  void Spawn(size_t stack_size, std::span<const os::Semaphore> extra_semaphores = {});

  /// Returns when the task has run CmdInternalProcessor. Callers must not overlap.
  void CmdInternal(uint32_t command);

  /// Answers the oldest unanswered command, from any task. 0, or -1 when there is none.
  int Post(hal::Address record, uint32_t length);

  /// Sends a record on the notification channel and waits for the host's answer, whose length
  /// replaces `word`. 0, or -1 without a channel, a free slot or an answer. Own task only.
  virtual int PostCmdSynchronous(hal::Address record, uint32_t length, uint32_t& word);

  /// Null for a command without a name.
  virtual const char* CmdStringGet(uint32_t /*id*/) const { return nullptr; }
  int PriorityGet() const { return priority_; }
  int Info() const override;

 protected:
  /// Does nothing without a task.
  void EndTask();

  virtual void CmdInternalProcessor(uint32_t /*command*/) {}
  /// `reply_length` starts as the argument of the host's slot. With a result of 0 and a length that
  /// is not 0 the record is answered on return; otherwise that is left to Post.
  virtual int CmdProcessor(const vrn::HostCommand& /*command*/, uint32_t& /*reply_length*/) {
    return 0;
  }
  /// For the extra semaphores, and for an answer on the notification channel that nobody awaited.
  virtual int SignalProcessor(os::Semaphore /*semaphore*/) { return 0; }

  /// Makes PostCmdSynchronous ring again after each `interval`, and give up after `attempts`.
  void NotificationPatienceSet(os::Timeout interval, int attempts);

  vrn::ChannelRef CommandChannelGet() const { return command_ref_; }

 private:
  static constexpr uint32_t kDieRequest = 0xDEADDEAD;

  void TaskWrapper();
  void Task();
  bool ServeInternalCommand();
  void CmdProcess();
  void Process(const vrn::ChannelMessage& request);
  std::optional<vrn::ChannelMessage> AwaitNotificationAnswer();
  std::span<os::Semaphore> ExtraSemaphores() const;

  const int priority_;
  const bool internal_first_;
  const vrn::ChannelRef command_ref_;
  const vrn::ChannelRef notification_ref_;

  os::OwnedSemaphore internal_request_;
  os::OwnedSemaphore internal_done_;
  os::OwnedSemaphore command_doorbell_;
  os::OwnedSemaphore notification_doorbell_;
  /// The first, third and fourth of those, the extra semaphores, and 0.
  std::optional<vrn::HeapArray<os::Semaphore>> wait_list_;

  vrn::ServiceTask task_;
  std::optional<vrn::ChannelClient> commands_;
  std::optional<vrn::ChannelClient> notifications_;
  uint32_t internal_command_ = 0;

  os::Timeout notification_interval_ = os::kForever;
  int notification_attempts_ = 1;
  size_t abandoned_notifications_ = 0;  ///< Their late answers come before the next one's.

  /// The host's record that the task is processing, until it is answered.
  vrn::ScopedHostRecord* processing_ = nullptr;

  size_t commands_processed_ = 0;
  size_t signals_processed_ = 0;
};
