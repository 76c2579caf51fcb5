// The mailbox of an I/O object, with the rules that make it safe for any number of senders:
//  - every waiting sender has a reply semaphore to itself, so an acknowledgement wakes no other;
//  - a sender that does not wait, or may time out, sends a copy of its record: what it leaves
//  behind
//    stays valid, and is never acknowledged once the sender has given up.
#pragma once

#include "vrn/core/message.h"
#include "vrn/os/owned.h"

namespace vrn {

class CommandPort {
 public:
  CommandPort() = default;
  ~CommandPort();

  /// Signalled while commands wait.
  os::Semaphore arrival() const { return arrival_; }
  os::Semaphore reply() const { return reply_; }

  /// False when the command was refused or not acknowledged in time.
  [[nodiscard]] bool Send(sCIOObjectCmd& command, os::Timeout timeout);
  void SendAndWaitOn(sCIOObjectCmd& command, os::Semaphore reply);

  // For the owner's task.
  sCIOObjectCmd& Receive();
  /// Releases the sender of the synchronous command received last; does nothing the second time.
  void Acknowledge();
  /// Whether that command still has to be acknowledged.
  bool IsAcknowledgementOwed() const { return owed_ != nullptr; }

 private:
  class ReplyLease;
  struct Copy;

  bool PostCopy(const sCIOObjectCmd& command);
  bool SendCopy(sCIOObjectCmd& command, os::Semaphore reply, os::Timeout timeout);
  Copy& TakeCopy();
  void DropCopy(const sCIOObjectCmd* command);
  Copy* FindCopy(const sCIOObjectCmd* command) const;

  os::OwnedSemaphore arrival_;
  os::OwnedSemaphore reply_;
  os::OwnedMailbox mailbox_{arrival_};
  bool reply_in_use_ = false;
  sCIOObjectCmd* owed_ = nullptr;
  /// The command received last, if nobody waits for it.
  sCIOObjectCmd* unawaited_ = nullptr;
  /// Grows to the most such commands ever outstanding, and is then reused.
  Copy* copies_ = nullptr;
};

}  // namespace vrn
