// A crash log as the host reads it, and its report for a person.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/wire/crashlog.h"
#include "kernel/wire/register_frame.h"

namespace rig {

class Core;

class CrashLog {
 public:
  using Kind = kernel::wire::crashlog::Kind;

  struct Section {
    uint32_t tag;
    uint32_t version;
    std::vector<std::byte> payload;  ///< With its padding.
  };

  struct Thread {
    kernel::wire::crashlog::ThreadRecord record;
    std::string name;
    bool is_current;
    std::vector<uint64_t> backtrace;
  };

  /// Nothing unless the buffer holds a closed log whose sections and closing copy are in order.
  static std::optional<CrashLog> Parse(std::span<const std::byte> buffer);

  const kernel::wire::crashlog::Header& header() const { return header_; }
  Kind kind() const;
  bool is_truncated() const;
  std::optional<Kind> second_crash() const;

  const std::vector<Section>& sections() const { return sections_; }
  /// The payload of the first section with this tag; empty without one.
  std::span<const std::byte> Payload(uint32_t tag) const;

  // What the kernel's sections say. Each is empty when its section is missing.
  std::string message() const;
  std::string banner() const;
  std::optional<uint64_t> time() const;
  std::optional<kernel::wire::RegisterFrame> registers() const;
  std::vector<uint64_t> backtrace() const;
  std::vector<Thread> threads() const;
  std::vector<kernel::wire::crashlog::LoggedMessage> mailbox_messages() const;
  std::vector<kernel::wire::crashlog::MemoryRange> memory_map() const;

  /// Reason, text, registers, backtrace, threads and latest messages, with `core`'s symbols.
  std::string Report(const Core& core) const;

 private:
  kernel::wire::crashlog::Header header_{};
  std::vector<Section> sections_;
};

}  // namespace rig
