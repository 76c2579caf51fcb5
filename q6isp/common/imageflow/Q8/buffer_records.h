// The buffer bookkeeping of the current generation's graph: what the buffer planning reserves for
// a channel and for the whole graph, and what the tear-down releases. A channel's record is
// cleared by its initialisation.
#pragma once

#include <cstddef>
#include <cstdint>

/// A channel's buffers, behind its statistics and HITH pools.
struct sImageFlowChBuffersQ8 {
  void* statsOutputBuffer;  ///< Shared memory behind "FEStatsAll".
  size_t statsOutputBufferSize;
  void* hithOutputBuffer;  ///< Firmware heap behind "VFlowhithStat".
  size_t hithOutputBufferSize;
  void* hithOutputBufferStill;  ///< Firmware heap behind "SFlowhithStat".
  size_t hithOutputBufferStillSize;
};

/// The graph-wide shared buffers the buffer planning reserves (thumbnail, hue map, depth, CTF
/// and others); the graph's tear-down frees each one recorded.
struct sImageFlowCommonBuffersQ8 {
  static constexpr size_t kMost = 64;
  void* buffer[kMost];
};
