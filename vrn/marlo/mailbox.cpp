// The first word of a message holds its sender's reply semaphore; every send writes it. The
// receiver never runs between a message's queueing and its announcement: an announcement that came
// after its message was taken would send the receiver into a wait on an empty mailbox.
#include "vrn/marlo/mailbox.h"

#include "kernel/core/scheduler.h"

namespace {

void SetReply(os::MailHeader& message, mrl_semaphore* reply) {
  message.kernel_words[0] = reinterpret_cast<uintptr_t>(reply);
}

void Announce(const OSMAILBOX& mailbox) {
  if (mailbox.arrival) MRL_semaphore_signal(mailbox.arrival);
}

}  // namespace

MRL_status os_mailbox_queue_init(OSMAILBOX* mailbox, uint32_t count) {
  if (!mailbox) return MRL_ST_BAD_ARGUMENT;
  mailbox->arrival = nullptr;
  return MRL_queue_init(&mailbox->queue, count, sizeof(os::MailHeader*));
}

MRL_status os_mailbox_queue_destroy(OSMAILBOX* mailbox) {
  MRL_queue_destroy(&mailbox->queue);
  return MRL_ST_OK;
}

void os_mailbox_defsema(OSMAILBOX* mailbox, mrl_semaphore* arrival) { mailbox->arrival = arrival; }

MRL_status os_mailbox_queue_send(OSMAILBOX* mailbox, os::MailHeader* message,
                                 mrl_semaphore* reply) {
  if (!mailbox || !message) return MRL_ST_BAD_ARGUMENT;
  SetReply(*message, reply);
  const kernel::SchedulerPause queued_and_announced_as_one;
  const MRL_status status = MRL_queue_try_add(&mailbox->queue, &message);
  if (status == MRL_ST_OK) Announce(*mailbox);
  return status;
}

MRL_status os_mailbox_queue_sendw(OSMAILBOX* mailbox, os::MailHeader* message,
                                  mrl_semaphore* reply) {
  if (!mailbox || !message || !reply) return MRL_ST_BAD_ARGUMENT;
  _mrl_queue& queue = mailbox->queue;
  while (os_mailbox_queue_send(mailbox, message, reply) == MRL_ST_FULL) {
    if (const MRL_status status = MRL_semaphore_wait(&queue.space); status != MRL_ST_OK)
      return status;
    // Signals do not add up: another sender may be waiting for room that is there already.
    if (MRL_queue_count(&queue) + 2 < queue.cells) MRL_semaphore_signal(&queue.space);
  }
  return MRL_semaphore_wait(reply);
}

MRL_status os_mailbox_queue_sendt(OSMAILBOX* mailbox, os::MailHeader* message, base::Micros timeout,
                                  mrl_semaphore* reply) {
  if (!reply) return MRL_ST_BAD_ARGUMENT;
  const MRL_status status = os_mailbox_queue_send(mailbox, message, reply);
  return status == MRL_ST_OK ? MRL_semaphore_wait_timeout(reply, timeout) : status;
}

MRL_status os_mailbox_queue_receivew(OSMAILBOX* mailbox, os::MailHeader** message) {
  if (!mailbox || !message) return MRL_ST_BAD_ARGUMENT;
  const MRL_status status = MRL_queue_remove(&mailbox->queue, message);
  // Signals do not add up, so two sends may have left only one.
  if (mailbox->arrival) MRL_semaphore_try(mailbox->arrival);
  if (!_mrl_queue_is_empty(&mailbox->queue)) Announce(*mailbox);
  return status;
}

void os_mailbox_ack(const os::MailHeader* message) {
  if (auto* const reply = reinterpret_cast<mrl_semaphore*>(message->kernel_words[0]))
    MRL_semaphore_signal(reply);
}
