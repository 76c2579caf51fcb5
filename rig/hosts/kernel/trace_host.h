// The host's side of endpoint 3. Once started, it drains the trace ring whenever the firmware
// calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kernel/wire/trace.h"
#include "rig/hosts/kernel/host_buffers.h"
#include "rig/hosts/kernel/mailbox_link.h"

namespace rig {

class TraceHost {
 public:
  using Record = kernel::wire::trace::Record;

  TraceHost(MailboxLink& link, HostBuffers& buffers);

  /// Finds or supplies the ring, and turns notifications and recording on.
  void Start();

  /// Reads what the ring holds, frees it, and answers every record so far.
  const std::vector<Record>& Drain();
  /// The same, but only those with this code.
  std::vector<Record> Drain(uint32_t code);
  void ForgetRecords() { records_.clear(); }

  /// Lets the events whose code has the same upper half pass, or drops them.
  void SetFilter(uint32_t code, bool passes);
  void SetRecording(bool on);
  /// Empties the ring without reading it.
  void ResetRing();

  /// A host that does not drain lets the ring fill.
  void SetDrainsWhenCalled(bool drains) { drains_when_called_ = drains; }
  unsigned calls() const { return calls_; }
  uint32_t ring_entries() const { return ring_.bytes.size() / sizeof(Record); }
  std::optional<uint32_t> time_type() const { return time_type_; }

  void Reset();

 private:
  void OnWord(uint64_t word);
  void Send(kernel::wire::trace::HostType type, uint64_t payload = 0);
  HostBuffer FirmwareBuffer(uint64_t address, uint64_t size) const;

  MailboxLink& link_;
  HostBuffers& buffers_;
  HostBuffer ring_;
  HostBuffer filter_;
  uint32_t read_index_ = 0;
  std::vector<Record> records_;
  bool drains_when_called_ = true;
  unsigned calls_ = 0;
  std::optional<uint32_t> time_type_;
};

}  // namespace rig
