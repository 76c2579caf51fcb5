// The mailbox of an I/O object, with the rules that make it safe for any number of senders:
//  - every waiting sender has a reply semaphore to itself, so an acknowledgement wakes no other;
//  - a sender that does not wait, or may time out, sends a copy of its record: what it leaves
//    behind stays valid, and is never acknowledged once the sender has given up;
//  - a synchronous command stays owed until it is acknowledged, also when the owner defers it and
//    takes other commands meanwhile (up to kMaxDeferred at a time): its record, or the copy that
//    stands in for it, stays valid until then.
#pragma once

#include <array>
#include <cstdint>

#include "base/function_ref.h"
#include "vrn/core/message.h"
#include "vrn/os/owned.h"

namespace vrn {

/// A wait for an answer that the receiver gives only as its work moves on, such as a frame that it
/// takes: the sender waits spans of `quiet` for as long as `progress` reads another count at the
/// end of each, and gives up after the first span in which the count stood still.
struct ProgressWait {
  os::Timeout quiet;
  base::FunctionRef<uint32_t()> progress;
};

/// How a sender waits for its answer: a time-out as CommandPort::Send takes it, or a ProgressWait,
/// which must outlive the call that it is passed to.
class CmdWait {
 public:
  CmdWait(os::Timeout timeout) : timeout_(timeout) {}  // NOLINT(google-explicit-constructor)
  CmdWait(const ProgressWait& wait)                    // NOLINT(google-explicit-constructor)
      : timeout_(wait.quiet), progress_(&wait) {}

  os::Timeout timeout() const { return timeout_; }
  const ProgressWait* progress() const { return progress_; }

 private:
  os::Timeout timeout_;
  const ProgressWait* progress_ = nullptr;
};

/// Names one deferred command until it is acknowledged. The default token names none.
class CmdToken {
 public:
  constexpr CmdToken() = default;
  explicit operator bool() const { return slot_ != 0; }
  bool operator==(const CmdToken&) const = default;

 private:
  friend class CommandPort;
  constexpr CmdToken(uint8_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
  uint8_t slot_ = 0;  ///< 1 + the index in the deferred table.
  /// Wide enough that a token kept after its command was released never names a later one.
  uint32_t generation_ = 0;
};

class CommandPort {
 public:
  CommandPort() = default;
  ~CommandPort();

  /// Signalled while commands wait.
  os::Semaphore arrival() const { return arrival_; }
  os::Semaphore reply() const { return reply_; }

  /// False when the command was refused or not acknowledged in time.
  [[nodiscard]] bool Send(sCIOObjectCmd& command, os::Timeout timeout);
  /// False when the command was refused or not acknowledged while the receiver moved on.
  [[nodiscard]] bool Send(sCIOObjectCmd& command, const ProgressWait& wait);
  void SendAndWaitOn(sCIOObjectCmd& command, os::Semaphore reply);

  // For the owner's task.
  sCIOObjectCmd& Receive();
  /// Releases the sender of the synchronous command received last; does nothing the second time.
  void Acknowledge();
  /// Whether that command still has to be acknowledged.
  bool IsAcknowledgementOwed() const { return current_ != nullptr; }

  static constexpr size_t kMaxDeferred = 4;
  /// Keeps the command received last owed past the next Receive. Answers its token (the same one
  /// when asked again), or none when nothing is owed or kMaxDeferred are deferred already.
  CmdToken Defer();
  /// Releases the sender of a deferred command; false when the token names none that is owed.
  bool Acknowledge(CmdToken token);
  /// Releases the one deferred last; false when none is.
  bool AcknowledgeNewestDeferred();
  /// Releases every deferred command but `kept`.
  void AcknowledgeDeferred(CmdToken kept = {});
  bool IsDeferred(CmdToken token) const { return IndexOf(token) < kMaxDeferred; }
  size_t DeferredCount() const;

 private:
  class ReplyLease;
  struct Copy;

  struct DeferredSlot {
    sCIOObjectCmd* command = nullptr;
    uint32_t generation = 0;
    /// When the slot was filled, for AcknowledgeNewestDeferred.
    uint32_t order = 0;
  };

  /// The slot that `token` names while its command is owed, or kMaxDeferred.
  size_t IndexOf(CmdToken token) const;
  static CmdToken TokenOf(size_t index, const DeferredSlot& slot);
  DeferredSlot* SlotOf(const sCIOObjectCmd* command);
  void Release(sCIOObjectCmd* command);

  bool PostCopy(const sCIOObjectCmd& command);
  bool SendCopy(sCIOObjectCmd& command, os::Semaphore reply, os::Timeout timeout,
                const ProgressWait* wait = nullptr);
  Copy& TakeCopy();
  void DropCopy(const sCIOObjectCmd* command);
  Copy* FindCopy(const sCIOObjectCmd* command) const;

  os::OwnedSemaphore arrival_;
  os::OwnedSemaphore reply_;
  os::OwnedMailbox mailbox_{arrival_};
  bool reply_in_use_ = false;
  /// The synchronous command received last, while it is owed.
  sCIOObjectCmd* current_ = nullptr;
  std::array<DeferredSlot, kMaxDeferred> deferred_{};
  uint32_t deferrals_ = 0;
  /// The command received last, if nobody waits for it.
  sCIOObjectCmd* unawaited_ = nullptr;
  /// Grows to the most such commands ever outstanding, and is then reused.
  Copy* copies_ = nullptr;
};

}  // namespace vrn
