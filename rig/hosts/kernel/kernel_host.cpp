// The host of a kernel image.
#include "rig/hosts/kernel/kernel_host.h"

namespace rig {

// The link base and buffers_ come first, because the endpoint members take references to them when
// they are built.
KernelHost::KernelHost(Core& core, Mailbox& mailbox, Memory memory)
    : MailboxLink(core.board(), mailbox),
      core_(core),
      buffers_(board().bus(), memory.base, memory.size),
      management_(*this),
      crash_log_(*this, buffers_, core),
      syslog_(*this, buffers_, core.image().name),
      trace_(*this, buffers_),
      reports_(*this, buffers_) {
  // The callback holds `this`, so the host must stay where it is for as long as the board may
  // report.
  board().AddReporter([this] { return DescribeForFailure(); });
}

void KernelHost::Reset() {
  MailboxLink::Reset();
  management_.Reset();
  crash_log_.Reset();
  syslog_.Reset();
  trace_.Reset();
}

std::string KernelHost::DescribeForFailure() const {
  const std::optional<CrashLog> log = crash_log_.Inspect();
  // A snapshot doesn't explain a failure, so it is passed over in favour of the latest mailbox
  // words.
  if (log && log->kind() != CrashLog::Kind::kSnapshot) return log->Report(core_);
  const std::string words = DescribeLatestWords();
  return words.empty() ? words : "Latest mailbox words of " + core_.image().name + ":\n" + words;
}

}  // namespace rig
