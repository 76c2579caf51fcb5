// The host of a kernel image: it serves endpoints 0 to 4 by itself, as the operating system's
// driver would, and carries the image's own endpoints for whoever speaks their protocol.
//
//   KernelHost host(core, mailbox, {.base = 0x8'0000'0000, .size = 16 * base::kMiB});
//   core.Start();
//   host.AwaitBoot();
//   const HostBuffer page = host.Allocate(4096);
//   const uint64_t reply = host.Call(6, page.address);
//
// When a run fails, its report gains the image's crash log and the latest words of the mailbox.
#pragma once

#include <cstdint>

#include "rig/cores/core.h"
#include "rig/devices/kernel/mailbox.h"
#include "rig/hosts/kernel/crash_log_host.h"
#include "rig/hosts/kernel/host_buffers.h"
#include "rig/hosts/kernel/mailbox_link.h"
#include "rig/hosts/kernel/management_host.h"
#include "rig/hosts/kernel/report_host.h"
#include "rig/hosts/kernel/syslog_host.h"
#include "rig/hosts/kernel/trace_host.h"

namespace rig {

class KernelHost : public MailboxLink {
 public:
  /// RAM of the board, from which the host takes its buffers.
  struct Memory {
    uint64_t base;
    uint64_t size;
  };

  KernelHost(Core& core, Mailbox& mailbox, Memory memory);

  /// Waits for the handshake and the power-up, after a start or a wake.
  void AwaitBoot(Duration limit = kReplyLimit) { management_.AwaitRunning(limit); }
  /// To be called when the image is loaded afresh.
  void Reset();

  HostBuffer Allocate(uint64_t size) { return buffers_.Allocate(size); }

  HostBuffers& buffers() { return buffers_; }
  ManagementHost& management() { return management_; }
  CrashLogHost& crash_log() { return crash_log_; }
  SyslogHost& syslog() { return syslog_; }
  TraceHost& trace() { return trace_; }
  ReportHost& reports() { return reports_; }

 private:
  std::string DescribeForFailure() const;

  Core& core_;
  HostBuffers buffers_;
  ManagementHost management_;
  CrashLogHost crash_log_;
  SyslogHost syslog_;
  TraceHost trace_;
  ReportHost reports_;
};

}  // namespace rig
