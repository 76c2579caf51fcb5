// The kernel trace: 32-byte event records in a ring that the host drains through endpoint 3.
//
// Recording takes no lock and may be done from any context. In an image that has neither a ring nor
// an early buffer it does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/status.h"
#include "kernel/wire/trace.h"

using mrl_trace_record = kernel::wire::trace::Record;

struct mrl_trace_config {
  uint32_t ring_entries;  ///< One of them always stays free.
  /// The host is called when no more than this many slots are free.
  uint32_t notify_threshold;
  bool enabled = true;  ///< Whether recording is on before the host says so.
  uint32_t time_type = 0;
  /// Takes the place of the event that fills the ring; 0 for none.
  uint32_t overflow_code = 0;
  /// The firmware has the ring and the filter, and tells the host where. Else the host supplies
  /// them.
  bool owns_buffers = false;
  /// Owned buffers, 4 KiB-aligned. Empty ones come from the heap.
  std::span<std::byte> ring = {};
  std::span<std::byte> filter = {};
};

/// Sets up the ring, serves endpoint 3 and holds notifications back while the co-processor sleeps.
MRL_status MRL_trace_init(const mrl_trace_config& config);

/// Keeps the latest events in `records`, for a debugger, until the ring exists.
void MRL_trace_set_early_buffer(std::span<mrl_trace_record> records);

void MRL_trace(uint32_t code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
