// What an image chooses about its mailbox endpoints. Part of its `ImageConfig`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// One row of an image's endpoint table, `MRL_platform_mbi_config`.
struct mrl_mbi_endpoint_config {
  uint8_t endpoint;
  uint32_t depth;  ///< Messages that may wait unread; one more stops the system.
  const char* name;
  uint8_t options = 0;  ///< Carried along; the router does not look at it.
};

namespace kernel {

struct SyslogConfig {
  uint32_t text_size = 80;  ///< Bytes of text in an entry; a multiple of 4.
  uint32_t staging_entries = 8;
  uint32_t host_entries = 16;
  /// The staging ring is offered to the host as the shared ring, instead of asking for one.
  bool firmware_provides_buffer = false;
  std::span<std::byte> preallocated_buffer = {};
};

struct CrashLogConfig {
  /// The firmware offers a buffer of its own instead of asking the host for one.
  bool _mrl_crashlog_is_local = false;
  std::span<std::byte> _mrl_crashlog_local_buffer = {};  ///< Empty: it comes from the heap.
  uint32_t _mrl_crashlog_requested_size = 0x2000;
};

struct EndpointsConfig {
  /// The kernel serves the rows of endpoints 0, 1, 2 and 4 itself.
  std::span<const mrl_mbi_endpoint_config> table = {};
  uint32_t message_log_entries = 32;  ///< Of the log that `_mrl_mbi_log_create` makes.
  size_t work_loop_stack_size = 2048;
  SyslogConfig syslog = {};
  CrashLogConfig crashlog = {};
  uint32_t report_buffer_size = 16 * 1024;
};

}  // namespace kernel
