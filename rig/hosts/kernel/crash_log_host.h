// The host's side of endpoint 1. It supplies the crash buffer and reads each log that it is told
// of.
#pragma once

#include <optional>
#include <vector>

#include "rig/cores/core.h"
#include "rig/hosts/kernel/crash_log.h"
#include "rig/hosts/kernel/host_buffers.h"
#include "rig/hosts/kernel/mailbox_link.h"

namespace rig {

class CrashLogHost {
 public:
  CrashLogHost(MailboxLink& link, HostBuffers& buffers, Core& core);

  /// Asks for a log, which the co-processor outlives, and waits for it.
  CrashLog Snapshot();
  /// Asks for a log and a stop, and waits for both.
  CrashLog Stop();
  void Clear();

  /// Expects the co-processor to stop, waits until it has, and answers the log that it left.
  CrashLog AwaitCrash(Duration limit = kReplyLimit);

  /// The logs that the firmware has announced.
  const std::vector<CrashLog>& logs() const { return logs_; }

  /// What the crash buffer holds now. Works as a debugger would, so also before the handshake and
  /// in an image without this endpoint.
  std::optional<CrashLog> Inspect() const;

  void Reset() { buffer_ = {}; }

 private:
  void OnWord(uint64_t word);
  void Request(kernel::wire::crashlog::Request request);

  MailboxLink& link_;
  HostBuffers& buffers_;
  Core& core_;
  HostBuffer buffer_;
  std::vector<CrashLog> logs_;
};

}  // namespace rig
