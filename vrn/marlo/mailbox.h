// The framework's mailbox: a kernel queue of pointers to records, and a semaphore that stays
// signalled while records wait, so that a task can wait for its mailbox among other semaphores.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "kernel/core/queue.h"
#include "vrn/os/os.h"

struct OSMAILBOX {
  _mrl_queue queue;
  mrl_semaphore* arrival = nullptr;
};

[[nodiscard]] MRL_status os_mailbox_queue_init(OSMAILBOX* mailbox, uint32_t count);
MRL_status os_mailbox_queue_destroy(OSMAILBOX* mailbox);
void os_mailbox_defsema(OSMAILBOX* mailbox, mrl_semaphore* arrival);

/// MRL_ST_FULL when there is no room. `reply` may be null.
[[nodiscard]] MRL_status os_mailbox_queue_send(OSMAILBOX* mailbox, os::MailHeader* message,
                                               mrl_semaphore* reply);
/// Waits for room, then for the acknowledgement.
MRL_status os_mailbox_queue_sendw(OSMAILBOX* mailbox, os::MailHeader* message,
                                  mrl_semaphore* reply);
/// Does not wait for room. After MRL_ST_TIMED_OUT the message is still queued or being handled.
[[nodiscard]] MRL_status os_mailbox_queue_sendt(OSMAILBOX* mailbox, os::MailHeader* message,
                                                base::Micros timeout, mrl_semaphore* reply);

MRL_status os_mailbox_queue_receivew(OSMAILBOX* mailbox, os::MailHeader** message);
/// Signals the reply semaphore that the message was sent with, if any.
void os_mailbox_ack(const os::MailHeader* message);
