// Mailboxes: lists of the senders' own messages.
#include <algorithm>

#include "rtxc/kernel.h"

namespace rtxc {
namespace {

// Passes messages by linking them through their own headers, from `first` to `last`. Send() gives
// a message straight to a waiting receiver or appends it; Receive() takes the oldest or blocks,
// and either way KS_receivew() finds the pointer in the running task's `element`. The watcher
// semaphore follows whether the list holds anything.
Mailbox& MailboxOf(MBOX mailbox) { return Lookup(_mheader, _nmboxes, mailbox); }

void Send(Mailbox& mailbox, RTXCMSG& message, SEMA reply) {
  message = {.next = nullptr, .reply = reply};
  // Clears an earlier acknowledgement, which would otherwise end the wait in SendAndWait() at
  // once.
  Hold(reply, false);
  // A receiver waits only while the list is empty, so handing over here keeps the order and leaves
  // the watcher as it was.
  if (Task* const receiver = mailbox.receivers.front()) {
    receiver->element = &message;
    return Wake(*receiver, RC_GOOD);
  }
  (mailbox.first ? mailbox.last->next : mailbox.first) = &message;
  mailbox.last = &message;
  Hold(mailbox.watcher, true);
}

/// Leaves the message in the running task.
void Receive(Mailbox& mailbox) {
  if (!mailbox.first) return Block(*current, kWaitsForMessage, &mailbox.receivers, kForever);
  current->element = mailbox.first;
  mailbox.first = mailbox.first->next;
  Hold(mailbox.watcher, mailbox.first != nullptr);
}

KSRC SendAndWait(MBOX mailbox, RTXCMSG* message, SEMA reply, TICKS ticks) {
  const SEMA list[] = {reply, 0};
  Call([&] {
    Send(MailboxOf(mailbox), *message, reply);
    WaitForAny(list, ticks);
  });
  return current->result;
}

}  // namespace
}  // namespace rtxc

using rtxc::Call;

void KS_defmboxsema(MBOX number, SEMA semaphore) {
  rtxc::Mailbox& mailbox = rtxc::MailboxOf(number);
  Call([&] {
    mailbox.watcher = semaphore;
    rtxc::Hold(semaphore, mailbox.first != nullptr);
  });
}

void KS_send(MBOX mailbox, RTXCMSG* message, SEMA reply) {
  Call([&] { rtxc::Send(rtxc::MailboxOf(mailbox), *message, reply); });
}

void KS_sendw(MBOX mailbox, RTXCMSG* message, SEMA reply) {
  rtxc::SendAndWait(mailbox, message, reply, rtxc::kForever);
}

KSRC KS_sendt(MBOX mailbox, RTXCMSG* message, SEMA reply, TICKS ticks) {
  // Negative ticks become no wait; -1 would otherwise mean kForever.
  return rtxc::SendAndWait(mailbox, message, reply, std::max(ticks, rtxc::kNoWait));
}

RTXCMSG* KS_receivew(MBOX mailbox) {
  Call([&] { rtxc::Receive(rtxc::MailboxOf(mailbox)); });
  return static_cast<RTXCMSG*>(rtxc::current->element);
}

void KS_ack(RTXCMSG* message) {
  if (message->reply != 0) KS_signal(message->reply);
}

void KS_purgembox(MBOX number) {
  hal::InterruptGuard masked;
  rtxc::Mailbox& mailbox = rtxc::MailboxOf(number);
  // `last` may stay stale: Send() reads it only when `first` is set.
  mailbox.first = nullptr;
  rtxc::Hold(mailbox.watcher, false);
}
