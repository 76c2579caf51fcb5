// Sending, receiving and acknowledging commands. What senders and the owner's task share changes
// with interrupts masked.
#include "vrn/core/command_port.h"

#include <utility>

#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace vrn {
namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CIOObject";
}

/// A reply semaphore for one call: the port's own, or one from the pool while that is taken.
class CommandPort::ReplyLease {
 public:
  explicit ReplyLease(CommandPort& port) : port_(port) {
    while ((semaphore_ = TryAcquire()) == 0) os::Sleep(1);
  }
  ~ReplyLease() {
    if (semaphore_ == port_.reply_) {
      port_.reply_in_use_ = false;
    } else {
      os::ReturnSemaphore(semaphore_);
    }
  }
  os::Semaphore semaphore() const { return semaphore_; }

 private:
  os::Semaphore TryAcquire() {
    {
      const os::InterruptsMasked masked;
      if (!std::exchange(port_.reply_in_use_, true)) return port_.reply_;
    }
    return os::AcquireSemaphore();
  }

  CommandPort& port_;
  os::Semaphore semaphore_;
};

/// Stands in for a command whose sender may not wait. It is free when neither side holds it.
struct CommandPort::Copy {
  sCIOObjectCmd command;
  bool held_by_sender = true;
  bool held_by_receiver = true;
  bool acknowledged = false;
  Copy* next = nullptr;
};

CommandPort::~CommandPort() {
  while (copies_ != nullptr) delete std::exchange(copies_, copies_->next);
}

bool CommandPort::Send(sCIOObjectCmd& command, os::Timeout timeout) {
  command.synchronous = timeout != os::kNoWait;
  if (!command.synchronous) {
    command.sender = 0;
    return PostCopy(command);
  }
  const ReplyLease reply(*this);
  if (timeout > 0) return SendCopy(command, reply.semaphore(), timeout);
  SendAndWaitOn(command, reply.semaphore());
  return true;
}

bool CommandPort::Send(sCIOObjectCmd& command, const ProgressWait& wait) {
  VRN_ASSERT(wait.quiet > 0);
  command.synchronous = true;
  const ReplyLease reply(*this);
  return SendCopy(command, reply.semaphore(), wait.quiet, &wait);
}

void CommandPort::SendAndWaitOn(sCIOObjectCmd& command, os::Semaphore reply) {
  command.synchronous = true;
  command.sender = os::CurrentTask();
  os::SendAndWait(mailbox_, &command.header, reply, os::kForever);
}

bool CommandPort::PostCopy(const sCIOObjectCmd& command) {
  Copy& copy = TakeCopy();
  copy.command = command;
  copy.held_by_sender = false;
  if (os::Send(mailbox_, &copy.command.header) == os::Delivery::kDone) return true;
  copy.held_by_receiver = false;
  return false;
}

bool CommandPort::SendCopy(sCIOObjectCmd& command, os::Semaphore reply, os::Timeout timeout,
                           const ProgressWait* wait) {
  command.sender = os::CurrentTask();
  Copy& copy = TakeCopy();
  copy.command = command;
  uint32_t seen = wait != nullptr ? wait->progress() : 0;
  os::Delivery delivery = os::SendAndWait(mailbox_, &copy.command.header, reply, timeout);
  // The record stays queued or with the receiver, which still signals `reply` when it acknowledges.
  while (delivery == os::Delivery::kTimedOut && wait != nullptr) {
    const uint32_t now = wait->progress();
    if (now == seen) break;
    seen = now;
    if (os::Wait(reply, timeout)) delivery = os::Delivery::kDone;
  }
  if (delivery != os::Delivery::kDone) {
    {
      const os::InterruptsMasked masked;
      if (delivery == os::Delivery::kRefused) copy.held_by_receiver = false;
      if (!copy.acknowledged) {
        copy.held_by_sender = false;
        return false;
      }
    }
    os::Wait(reply);  // It was acknowledged just as the time ran out.
  }
  std::memcpy(command.arguments, copy.command.arguments, sizeof(command.arguments));
  const os::InterruptsMasked masked;
  copy.held_by_sender = false;
  return true;
}

CommandPort::Copy& CommandPort::TakeCopy() {
  {
    const os::InterruptsMasked masked;
    for (Copy* copy = copies_; copy != nullptr; copy = copy->next) {
      if (copy->held_by_sender || copy->held_by_receiver) continue;
      copy->held_by_sender = copy->held_by_receiver = true;
      copy->acknowledged = false;
      return *copy;
    }
  }
  Copy* copy = new Copy;
  VRN_ASSERT(copy != nullptr);
  const os::InterruptsMasked masked;
  copy->next = std::exchange(copies_, copy);
  return *copy;
}

CommandPort::Copy* CommandPort::FindCopy(const sCIOObjectCmd* command) const {
  Copy* copy = copies_;
  while (copy != nullptr && &copy->command != command) copy = copy->next;
  return copy;
}

void CommandPort::DropCopy(const sCIOObjectCmd* command) {
  if (Copy* copy = FindCopy(command)) copy->held_by_receiver = false;
}

sCIOObjectCmd& CommandPort::Receive() {
  static_assert(offsetof(sCIOObjectCmd, header) == 0);
  auto& command = *reinterpret_cast<sCIOObjectCmd*>(os::Receive(mailbox_));
  DropCopy(std::exchange(unawaited_, nullptr));
  // The owner acknowledges or defers each command before it takes the next; one left owed is
  // released now rather than lost.
  if (current_ != nullptr && SlotOf(current_) == nullptr) Release(current_);
  current_ = nullptr;
  if (command.synchronous) {
    current_ = &command;
  } else {
    unawaited_ = &command;
  }
  return command;
}

void CommandPort::Acknowledge() {
  sCIOObjectCmd* command = std::exchange(current_, nullptr);
  if (command == nullptr) return;
  if (DeferredSlot* slot = SlotOf(command)) *slot = {.generation = slot->generation};
  Release(command);
}

CmdToken CommandPort::Defer() {
  if (current_ == nullptr) return {};
  DeferredSlot* free = nullptr;
  for (DeferredSlot& slot : deferred_) {
    if (slot.command == current_) free = &slot;
  }
  if (free == nullptr) {
    for (DeferredSlot& slot : deferred_) {
      if (slot.command == nullptr) {
        free = &slot;
        free->command = current_;
        ++free->generation;
        free->order = ++deferrals_;
        break;
      }
    }
  }
  if (free == nullptr) return {};
  return TokenOf(free - deferred_.data(), *free);
}

bool CommandPort::Acknowledge(CmdToken token) {
  const size_t index = IndexOf(token);
  if (index == kMaxDeferred) return false;
  sCIOObjectCmd* command = std::exchange(deferred_[index].command, nullptr);
  if (command == current_) current_ = nullptr;
  Release(command);
  return true;
}

bool CommandPort::AcknowledgeNewestDeferred() {
  DeferredSlot* newest = nullptr;
  for (DeferredSlot& slot : deferred_) {
    if (slot.command != nullptr && (newest == nullptr || slot.order > newest->order)) {
      newest = &slot;
    }
  }
  return newest != nullptr && Acknowledge(TokenOf(newest - deferred_.data(), *newest));
}

void CommandPort::AcknowledgeDeferred(CmdToken kept) {
  for (size_t index = 0; index < deferred_.size(); ++index) {
    const CmdToken token = TokenOf(index, deferred_[index]);
    if (token != kept) (void)Acknowledge(token);
  }
}

size_t CommandPort::DeferredCount() const {
  size_t count = 0;
  for (const DeferredSlot& slot : deferred_) count += slot.command != nullptr;
  return count;
}

size_t CommandPort::IndexOf(CmdToken token) const {
  if (!token || token.slot_ > deferred_.size()) return kMaxDeferred;
  const DeferredSlot& slot = deferred_[token.slot_ - 1];
  const bool owed = slot.command != nullptr && slot.generation == token.generation_;
  return owed ? token.slot_ - 1 : kMaxDeferred;
}

CmdToken CommandPort::TokenOf(size_t index, const DeferredSlot& slot) {
  return CmdToken(static_cast<uint8_t>(index + 1), slot.generation);
}

CommandPort::DeferredSlot* CommandPort::SlotOf(const sCIOObjectCmd* command) {
  for (DeferredSlot& slot : deferred_) {
    if (slot.command == command) return &slot;
  }
  return nullptr;
}

/// Signals the sender, unless it has given up waiting; then the copy is merely free again.
void CommandPort::Release(sCIOObjectCmd* command) {
  if (Copy* copy = FindCopy(command)) {
    const os::InterruptsMasked masked;
    copy->held_by_receiver = false;
    if (!copy->held_by_sender) return;
    copy->acknowledged = true;
  }
  os::Acknowledge(&command->header);
}

}  // namespace vrn
